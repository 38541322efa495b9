/*
 * Holds the edge filters to values computed separately: OpenCV's Sobel derivatives, a Roberts
 * cross written out by hand, and direct calls of the filters that DibEdgeFilter dispatches to. The
 * filters work in place, so the expected gradients come from an untouched copy. Inner pixels are
 * compared with the gradient, and the border lines with the already filtered neighbours they copy.
 */
#include "imaging/DibConvolve.h"
#include "imaging/DibEdges.h"

#include "FilterImages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace filter_test;

namespace {

// Truncates instead of rounding and caps at 255: (1, 1) gives 1, (3, 4) gives 5, and (1020, 1020)
// gives 255.
int Magnitude(int a, int b)
{
    return std::min(255, int(std::sqrt(double(a) * a + double(b) * b)));
}

TEST(DibEdgeSobel, MagnitudeOfOpenCvSobelInsideAndCopiedBorders)
{
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const DibHandle before = RandomImage(11, 9, bits, 3);
        const DibHandle image = Clone(before.get());
        ASSERT_EQ(DibEdgeSobel(image.get()), 1);
        cv::Mat gx, gy;
        // Signed 16 bits are needed because a 3 x 3 Sobel sum over bytes ranges from -1020 to
        // 1020.
        cv::Sobel(ToMat(before.get()), gx, CV_16S, 1, 0, 3);
        cv::Sobel(ToMat(before.get()), gy, CV_16S, 0, 1, 3);
        const int channels = bits / 8;
        // The outer lines are left out, as OpenCV extends the image there while the filter copies
        // neighbours.
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 10; ++x)
                for (int c = 0; c < channels; ++c) {
                    const int i = x * channels + c;
                    ASSERT_EQ(At(image.get(), x, y, c), Magnitude(gx.ptr<short>(y)[i], gy.ptr<short>(y)[i]))
                        << x << ", " << y;
                }
        // The first and last column copy their inner neighbours, then the top and
        // bottom rows theirs.
        for (int y = 0; y < 9; ++y)
            for (int c = 0; c < channels; ++c) {
                EXPECT_EQ(At(image.get(), 0, y, c), At(image.get(), 1, y, c));
                EXPECT_EQ(At(image.get(), 10, y, c), At(image.get(), 9, y, c));
            }
        // Columns come first and rows second, so a corner ends up with the value of the nearest
        // inner pixel.
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(At(image.get(), x, 0), At(image.get(), x, 1));
            EXPECT_EQ(At(image.get(), x, 8), At(image.get(), x, 7));
        }
    }
}

TEST(DibEdgeSobel, UniformImageTurnsBlackBordersIncluded)
{
    // The gradients are 0 throughout, so a border left uncopied would still show 173.
    const DibHandle image = Uniform(7, 5, 24, 173);
    ASSERT_EQ(DibEdgeSobel(image.get()), 1);
    const DibHandle black = Uniform(7, 5, 24, 0);
    EXPECT_EQ(PixelBytes(image.get()), PixelBytes(black.get()));
}

TEST(DibEdgeRoberts, CrossGradientOfEachPixelWithItsRightAndLowerNeighbours)
{
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const DibHandle before = RandomImage(9, 6, bits, 8);
        const DibHandle image = Clone(before.get());
        ASSERT_EQ(DibEdgeRoberts(image.get()), 1);
        const int channels = bits / 8;
        const PackedDib* b = before.get();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < channels; ++c) {
                    // Both diagonals read the untouched copy. With 10 and 40 above 20 and 50, d1
                    // is -20, d2 is -40 and the result is 44.
                    const int d1 = At(b, x, y + 1, c) - At(b, x + 1, y, c);
                    const int d2 = At(b, x, y, c) - At(b, x + 1, y + 1, c);
                    ASSERT_EQ(At(image.get(), x, y, c), Magnitude(d1, d2)) << x << ", " << y;
                }
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(At(image.get(), 8, y), At(image.get(), 7, y));
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(At(image.get(), x, 5), At(image.get(), x, 4));
    }
}

TEST(DibEdges, ImagesTooSmallForTheGradientStayAsTheyAre)
{
    // Sobel needs three pixels each way and Roberts two; each row falls short in one direction or
    // both and still reports 1.
    const struct
    {
        int width, height;
        int (*filter)(PackedDib*);
    } rows[] = {{2, 5, DibEdgeSobel}, {5, 2, DibEdgeSobel}, {1, 1, DibEdgeSobel}, {1, 4, DibEdgeRoberts},
                {4, 1, DibEdgeRoberts}};
    for (const auto& row : rows) {
        const DibHandle image = RandomImage(row.width, row.height, 24, 2);
        const Bytes before = PixelBytes(image.get());
        EXPECT_EQ(row.filter(image.get()), 1);
        EXPECT_EQ(PixelBytes(image.get()), before);
    }
    EXPECT_EQ(DibEdgeSobel(nullptr), 0);
    EXPECT_EQ(DibEdgeRoberts(nullptr), 0);
}

TEST(DibEdgeFilter, KindsReachTheirFilters)
{
    const DibHandle source = RandomImage(16, 12, 24, 4);
    // Runs the dispatcher with 2 passes and strength 7 on one clone and the direct call on
    // another. The Sobel and Roberts kinds must equal one plain call, so both numbers have no
    // effect on them.
    const auto same = [&](auto direct, int sizeIndex, int kind) {
        const DibHandle a = Clone(source.get()), b = Clone(source.get());
        EXPECT_EQ(DibEdgeFilter(a.get(), sizeIndex, 2, 7, kind), 1) << kind;
        direct(b.get());
        EXPECT_EQ(PixelBytes(a.get()), PixelBytes(b.get())) << "kind " << kind << " size " << sizeIndex;
    };
    same([](PackedDib* d) { DibEdgeSobel(d); }, 0, 0);
    same([](PackedDib* d) { DibEdgeRoberts(d); }, 0, 1);
    // Kind 2 accepts size index 9, so it does not depend on a valid size; for kinds 3, 5 and 6 the
    // indices 1, 2 and 0 pick 5x5, 7x7 and 3x3.
    same([](PackedDib* d) { DibConvolve(d, FindBuiltinKernel(u"sculpt "), 2, 7); }, 9, 2);
    same([](PackedDib* d) { DibConvolve(d, FindBuiltinKernel(u"laplace 5x5"), 2, 7); }, 1, 3);
    same([](PackedDib* d) { DibConvolve(d, FindBuiltinKernel(u"horzedge 7x7"), 2, 7); }, 2, 5);
    same([](PackedDib* d) { DibConvolve(d, FindBuiltinKernel(u"vertedge 3x3"), 2, 7); }, 0, 6);

    const DibHandle image = Clone(source.get());
    const Bytes before = PixelBytes(image.get());
    for (const auto& [sizeIndex, kind] : {std::pair{0, 4}, {0, 7}, {0, -1}, {3, 3}, {-1, 5}}) {
        EXPECT_EQ(DibEdgeFilter(image.get(), sizeIndex, 1, 10, kind), 0) << kind;
        EXPECT_EQ(PixelBytes(image.get()), before);
    }
}

} // namespace
