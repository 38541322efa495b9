/*
 * Replaces pixels with the strength of the local change around them, or passes the image to a
 * named convolution kernel; DibEdgeFilter chooses by kind. Both gradient filters walk a row byte
 * by byte and look bpp bytes aside, so a colour channel is compared only with itself, then fill
 * the border from finished inner pixels. Row 0 is the bottom of the picture, so the row below lies
 * one stride lower in memory.
 */
#include "imaging/DibEdges.h"

#include "imaging/DibConvolve.h"
#include "imaging/FilterSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace imaging_detail;

namespace {

// The clamp comes before the cast because a larger double does not fit the byte: 30 and 40 give
// 50, while 300 and 400 give 500, stored as 255. Fractions are cut off.
std::uint8_t Magnitude(int a, int b)
{
    const double m = std::sqrt(double(a) * a + double(b) * b);
    return std::uint8_t(std::min(m, 255.0));
}

} // namespace

int DibEdgeSobel(PackedDib* dib)
{
    if (!dib)
        return 0;
    if (!IsGreyOrRgb(dib) || dib->biWidth < 3 || dib->biHeight < 3)
        return 1;
    // Each result overwrites a pixel that later neighbours, perhaps in another slice, still need,
    // so sources are read from this copy.
    const PixelCopy copy(dib);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);
    const std::ptrdiff_t stride = std::ptrdiff_t(DibStride(dib));
    const std::ptrdiff_t bpp = dib->biBitCount / 8;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(RowBytes(dib));
    const int height = dib->biHeight;

    ParallelRows(1, height - 1, MinRowsPerSlice(std::size_t(rowBytes), 8), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* mid = copy.Data() + y * stride;
            const std::uint8_t* below = mid - stride;
            const std::uint8_t* above = mid + stride;
            std::uint8_t* out = pixels + y * stride;
            for (std::ptrdiff_t i = bpp; i < rowBytes - bpp; ++i) {
                const int a = below[i - bpp], b = below[i], c = below[i + bpp];
                const int d = above[i - bpp], e = above[i], f = above[i + bpp];
                const int l = mid[i - bpp], r = mid[i + bpp];
                // With 0 in the left column and 10 in the other two, gv is 0 and gh is 20 + 10 +
                // 10 = 40.
                const int gv = 2 * (b - e) + a + c - d - f;
                const int gh = 2 * (r - l) + c + f - a - d;
                out[i] = Magnitude(gv, gh);
            }
            std::memcpy(out + rowBytes - bpp, out + rowBytes - 2 * bpp, std::size_t(bpp));
            std::memcpy(out, out + bpp, std::size_t(bpp));
        }
    });
    // Needs rows 1 and height - 2 complete, side columns included, which also settles the corners.
    std::memcpy(pixels + (height - 1) * stride, pixels + (height - 2) * stride, std::size_t(rowBytes));
    std::memcpy(pixels, pixels + stride, std::size_t(rowBytes));
    return 1;
}

int DibEdgeRoberts(PackedDib* dib)
{
    if (!dib)
        return 0;
    if (!IsGreyOrRgb(dib) || dib->biWidth < 2 || dib->biHeight < 2)
        return 1;
    std::uint8_t* pixels = DibBits(dib);
    const std::ptrdiff_t stride = std::ptrdiff_t(DibStride(dib));
    const std::ptrdiff_t bpp = dib->biBitCount / 8;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(RowBytes(dib));
    // From the top row down and left to right, each pixel reads only itself, the
    // pixel to its right and the row below, none of which is written yet: in place
    // is the same as from a copy.
    for (int y = dib->biHeight - 1; y >= 1; --y) {
        std::uint8_t* row = pixels + y * stride;
        const std::uint8_t* below = row - stride;
        for (std::ptrdiff_t i = 0; i < rowBytes - bpp; ++i) {
            // Differences along the two diagonals: 10 20 above 10 50 gives -10 and -40, stored as
            // 41.
            const int d1 = below[i] - row[i + bpp];
            const int d2 = row[i] - below[i + bpp];
            row[i] = Magnitude(d1, d2);
        }
        std::memcpy(row + rowBytes - bpp, row + rowBytes - 2 * bpp, std::size_t(bpp));
    }
    std::memcpy(pixels, pixels + stride, std::size_t(rowBytes));
    return 1;
}

int DibEdgeFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int kind)
{
    static const char16_t* const laplace[] = {u"laplace 3x3", u"laplace 5x5", u"laplace 7x7"};
    static const char16_t* const horizontal[] = {u"horzedge 3x3", u"horzedge 5x5", u"horzedge 7x7"};
    static const char16_t* const vertical[] = {u"vertedge 3x3", u"vertedge 5x5", u"vertedge 7x7"};
    // Guards the table lookups below; kinds 0, 1 and 2 ignore the size index.
    const bool sized = sizeIndex >= 0 && sizeIndex <= 2;
    switch (kind) {
    case 0: return DibEdgeSobel(dib);
    case 1: return DibEdgeRoberts(dib);
    case 2: return DibConvolve(dib, FindBuiltinKernel(u"sculpt "), passes, strength);
    case 3: return sized ? DibConvolve(dib, FindBuiltinKernel(laplace[sizeIndex]), passes, strength) : 0;
    case 5: return sized ? DibConvolve(dib, FindBuiltinKernel(horizontal[sizeIndex]), passes, strength) : 0;
    case 6: return sized ? DibConvolve(dib, FindBuiltinKernel(vertical[sizeIndex]), passes, strength) : 0;
    default: return 0;
    }
}
