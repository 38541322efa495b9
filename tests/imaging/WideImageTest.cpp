// Images whose rows are longer than 65535 bytes filter like any other.

#include "imaging/DibConvolve.h"
#include "imaging/DibEdges.h"
#include "imaging/DibHistogramMap.h"
#include "imaging/DibMorphology.h"
#include "imaging/DibRankFilter.h"

#include "FilterImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace filter_test;

namespace {

// Checks that filters give the same pixels on rows of 66000 bytes as on short ones. A random
// 24-bit pattern is repeated eleven times across a wide image, each filter in the table runs on
// fresh copies of both, and the last repeat in the wide result is compared row by row with the
// filtered pattern.
constexpr int kPattern = 2000;
constexpr int kWide = 22000; // 66000 bytes a row
constexpr int kHeight = 9;

TEST(WideImages, RightPartFiltersLikeThePatternItRepeats)
{
    const DibHandle pattern = RandomImage(kPattern, kHeight, 24, 31);
    const DibHandle wide = MakeImage(kWide, kHeight, 24, [&](int x, int y, int c) { return At(pattern.get(), x % kPattern, y, c); });
    // Without a stride past 65535 the comparison would say nothing about long rows; 22000 * 3 =
    // 66000 is already a multiple of 4.
    ASSERT_GT(DibStride(wide.get()), 65535u);

    const struct
    {
        std::string label;
        std::function<int(PackedDib*)> filter;
        int margin; // columns at the pattern's left edge that see other neighbours in the wide image
    } rows[] = {
        {"gauss 5x5, vector path", [](PackedDib* d) { return DibConvolve(d, FindBuiltinKernel(u"gauss 5x5"), 2, 10); }, 4},
        {"gauss 5x5, plain path",
         [](PackedDib* d) { return DibConvolve(d, FindBuiltinKernel(u"gauss 5x5"), 2, 10, DibPath::Plain); },
         4},
        {"median 5", [](PackedDib* d) { return DibRankFilter(d, 5, 1, 50); }, 2},
        {"dilation Square 5x5", [](PackedDib* d) { return DibDilateRgbKernel(d, GetBuiltinKernel(30), 1); }, 2},
        {"erosion Circle 7x7", [](PackedDib* d) { return DibErodeRgbKernel(d, GetBuiltinKernel(2), 1); }, 3},
        {"Sobel", [](PackedDib* d) { return DibEdgeSobel(d); }, 1},
        {"Roberts", [](PackedDib* d) { return DibEdgeRoberts(d); }, 0},
        {"local equalisation in tiles of 4", [](PackedDib* d) { return DibLocalEqualize(d, 4); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The filters change the image they are given, so each table row needs its own copies.
        const DibHandle small = Clone(pattern.get()), large = Clone(wide.get());
        ASSERT_EQ(row.filter(small.get()), 1);
        ASSERT_EQ(row.filter(large.get()), 1);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* a = DibRow(small.get(), y) + 3 * row.margin;
            // The last repeat starts at column 20000, byte 60000, and runs to byte 66000, across
            // the 65535 mark. Its right edge is the image edge in both images, so only the left
            // margin is skipped.
            const std::uint8_t* b = DibRow(large.get(), y) + 3 * (kWide - kPattern + row.margin);
            ASSERT_EQ(Bytes(a, a + 3 * (kPattern - row.margin)), Bytes(b, b + 3 * (kPattern - row.margin))) << y;
        }
    }
}

} // namespace
