/*
 * Turns the page's choices into one call to a histogram mapping, a convolution or a rank filter
 * and returns its result unchanged. Numbers that index a table are range-checked first.
 */
#include "imaging/DibEnhance.h"

#include "imaging/DibConvolve.h"
#include "imaging/DibHistogramMap.h"
#include "imaging/DibRankFilter.h"

namespace {

int DibEnhanceMapping(PackedDib* dib, int tileSize, int local, int mapping)
{
    // Both tables keep the same order, so a mapping number means the same operation for the whole
    // image and for tiles.
    static int (*const whole[])(PackedDib*) = {DibEqualize, DibEqualizeLog, DibEqualizeExp, DibStretch};
    static int (*const tiled[])(PackedDib*, int) = {DibLocalEqualize, DibLocalEqualizeLog, DibLocalEqualizeExp,
                                                    DibLocalStretch};
    if (mapping < 0 || mapping > 3)
        return 0;
    switch (local) {
    case 0: return whole[mapping](dib);
    case 1: return tiled[mapping](dib, tileSize);
    default: return 0;
    }
}

} // namespace

int DibEnhanceFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int tileSize, int rankPercent,
                     int kind, int local, int mapping)
{
    // The kernels of the convolution kinds 0, 1, 2, 3 and 5 by size index.
    static const char16_t* const kernels[6][3] = {
        {u"lopass 3x3", u"lopass 5x5", u"lopass 7x7"},
        {u"hipass 3x3", u"hipass 5x5", u"hipass 7x7"},
        {u"gauss 3x3", u"gauss 5x5", u"gauss 7x7"},
        {u"higauss 5x5", u"higauss 7x7", u"higauss 9x9"},
        {},
        {u"unsharp 3x3", u"unsharp 5x5", u"unsharp 7x7"},
    };
    // Comes before the size check because mappings use no size index. The empty table row 4 only
    // keeps kind 5 at its own index.
    if (kind == 4)
        return DibEnhanceMapping(dib, tileSize, local, mapping);
    if (sizeIndex < 0 || sizeIndex > 2)
        return 0;
    switch (kind) {
    case 0: case 1: case 2: case 3: case 5:
        return DibConvolve(dib, FindBuiltinKernel(kernels[kind][sizeIndex]), passes, strength);
    // Size index 1 gives a window of 3 + 2 * 1 = 5; the median is rank 50 percent.
    case 7: return DibRankFilter(dib, 3 + 2 * sizeIndex, passes, 50);
    case 8: return DibRankFilter(dib, 3 + 2 * sizeIndex, passes, rankPercent);
    default: return 0;
    }
}
