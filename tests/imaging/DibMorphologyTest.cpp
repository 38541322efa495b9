#include "imaging/DibMorphology.h"

#include "FilterImages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace filter_test;

namespace {

// The built-in elements of the morphological page by element index.
const int kElements[] = {28, 24, 4, 5, 1, 2, 3};

TEST(DibMorphFilter, KindsByDepth)
{
    const DibHandle grey = RandomImage(17, 13, 8, 1), colour = RandomImage(17, 13, 24, 1);
    for (const PackedDib* source : {grey.get(), colour.get()})
        for (int kind = 0; kind <= 10; ++kind) {
            const int bits = source->biBitCount;
            SCOPED_TRACE("kind " + std::to_string(kind) + " at " + std::to_string(bits) + " bits");
            const DibHandle image = Clone(source);
            const int want = kind == 10 ? 0 : bits == 24 && kind >= 6 ? 0 : 1;
            EXPECT_EQ(DibMorphFilter(image.get(), bits, 1, 10, 3, 1, kind, 50), want);
            // Kinds that do nothing leave every byte.
            if (want == 0 || kind == 9)
                EXPECT_EQ(PixelBytes(image.get()), PixelBytes(source));
            else
                EXPECT_NE(PixelBytes(image.get()), PixelBytes(source));
        }
    // Depths other than 8 and 24, a bit count not the image's, indices outside the lists.
    const DibHandle image = Clone(grey.get());
    const Bytes before = PixelBytes(image.get());
    EXPECT_EQ(DibMorphFilter(image.get(), 24, 1, 10, 0, 0, 0, 50), 0);
    EXPECT_EQ(DibMorphFilter(image.get(), 8, 1, 10, 7, 0, 0, 50), 0);
    EXPECT_EQ(DibMorphFilter(image.get(), 8, 1, 10, -1, 0, 2, 50), 0);
    EXPECT_EQ(DibMorphFilter(image.get(), 8, 1, 10, 0, 3, 4, 50), 0);
    EXPECT_EQ(DibMorphFilter(image.get(), 8, 1, 10, 0, -1, 6, 50), 0);
    EXPECT_EQ(DibMorphFilter(image.get(), 8, 1, 10, 0, 0, -1, 50), 0);
    EXPECT_EQ(PixelBytes(image.get()), before);
    for (const int bits : {1, 4, 32, 48}) {
        const DibHandle other(DibCreate(9, 9, bits));
        EXPECT_EQ(DibMorphFilter(other.get(), bits, 1, 10, 0, 0, 1, 50), 0) << bits;
    }
    EXPECT_EQ(DibMorphFilter(nullptr, 8, 1, 10, 0, 0, 0, 50), 0);
}

TEST(Morphology, NothingToGrowOrShrink)
{
    const KERNAL* ring = GetBuiltinKernel(21);
    for (const int bits : {8, 24}) {
        const DibHandle black = Uniform(9, 8, bits, 0), white = Uniform(9, 8, bits, 255);
        const Bytes blackBytes = PixelBytes(black.get()), whiteBytes = PixelBytes(white.get());
        EXPECT_EQ(bits == 8 ? DibDilateGreyKernel(black.get(), ring, 3) : DibDilateRgbKernel(black.get(), ring, 3), 1);
        EXPECT_EQ(bits == 8 ? DibErodeGreyKernel(white.get(), ring, 3) : DibErodeRgbKernel(white.get(), ring, 3), 1);
        EXPECT_EQ(PixelBytes(black.get()), blackBytes);
        EXPECT_EQ(PixelBytes(white.get()), whiteBytes);
    }
    // A maximum of 0 is not written: with "Ring 3x3", which leaves out the pixel
    // itself, a lone bright pixel keeps its value while its ring takes it on.
    const DibHandle lone = MakeImage(7, 7, 8, [](int x, int y, int) { return x == 3 && y == 3 ? 200 : 0; });
    ASSERT_EQ(DibDilateGreyKernel(lone.get(), ring, 1), 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(At(lone.get(), x, y), (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 200 : 0) << x << ", " << y;
    // The routines keep to their own depth.
    const DibHandle colour = Uniform(5, 5, 24, 9);
    EXPECT_EQ(DibErodeGreyKernel(colour.get(), ring, 1), 0);
}

TEST(Morphology, Square2x2GrowsLeftAndUp)
{
    // A bright 3 x 3 square at columns 4-6, rows 3-5 from the top. Erosion with the
    // same element then shrinks it from the right and from below.
    const DibHandle image = MakeImage(10, 9, 8, [](int x, int y, int) { return x >= 4 && x <= 6 && y >= 3 && y <= 5 ? 200 : 10; });
    ASSERT_EQ(DibDilateGreyKernel(image.get(), GetBuiltinKernel(28), 1), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(image.get(), x, y), x >= 3 && x <= 6 && y >= 2 && y <= 5 ? 200 : 10) << x << ", " << y;
    ASSERT_EQ(DibErodeGreyKernel(image.get(), GetBuiltinKernel(28), 1), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(image.get(), x, y), x >= 3 && x <= 5 && y >= 2 && y <= 4 ? 200 : 10) << x << ", " << y;
}

TEST(Morphology, OpeningRemovesSpecksAndClosingFillsThem)
{
    const KERNAL* cross = GetBuiltinKernel(5);
    for (const int bits : {8, 24}) {
        // A bright speck of one pixel on dark ground, and a dark one on bright ground.
        const DibHandle bright = MakeImage(9, 9, bits, [](int x, int y, int) { return x == 4 && y == 4 ? 220 : 30; });
        const DibHandle dark = MakeImage(9, 9, bits, [](int x, int y, int) { return x == 4 && y == 4 ? 30 : 220; });
        const auto open = bits == 8 ? DibMorphOpenGrey : DibMorphOpenRgb;
        const auto close = bits == 8 ? DibMorphCloseGrey : DibMorphCloseRgb;
        ASSERT_EQ(open(bright.get(), cross, 1), 1);
        ASSERT_EQ(close(dark.get(), cross, 1), 1);
        EXPECT_EQ(PixelBytes(bright.get()), PixelBytes(Uniform(9, 9, bits, 30).get()));
        EXPECT_EQ(PixelBytes(dark.get()), PixelBytes(Uniform(9, 9, bits, 220).get()));
    }
}

TEST(Morphology, ErosionAndDilationAgreeWithOpenCvAwayFromTheBorders)
{
    std::vector<int> indices(std::begin(kElements), std::end(kElements));
    indices.push_back(22); // "Ring 5x5", without its centre
    for (const int bits : {8, 24})
        for (const int index : indices)
            for (const bool dilate : {false, true}) {
                const KERNAL* k = GetBuiltinKernel(index);
                SCOPED_TRACE(std::to_string(index) + (dilate ? " dilate " : " erode ") + std::to_string(bits));
                // Values 1 to 254: every extreme is written.
                std::mt19937 random{unsigned(index)};
                const DibHandle before = MakeImage(31, 27, bits, [&](int, int, int) { return 1 + int(random() % 254); });
                const DibHandle image = Clone(before.get());
                const auto filter = bits == 8 ? (dilate ? DibDilateGreyKernel : DibErodeGreyKernel)
                                              : (dilate ? DibDilateRgbKernel : DibErodeRgbKernel);
                ASSERT_EQ(filter(image.get(), k, 1), 1);
                // The element in picture rows: dy up becomes rows up.
                const int R = 5;
                cv::Mat element = cv::Mat::zeros(2 * R + 1, 2 * R + 1, CV_8U);
                int reach = 0;
                for (int i = 0; i < k->count; ++i) {
                    element.at<std::uint8_t>(R - k->cells[i].dy, R + k->cells[i].dx) = 1;
                    reach = std::max({reach, std::abs(k->cells[i].dx), std::abs(k->cells[i].dy)});
                }
                cv::Mat want;
                if (dilate)
                    cv::dilate(ToMat(before.get()), want, element, cv::Point(R, R));
                else
                    cv::erode(ToMat(before.get()), want, element, cv::Point(R, R));
                const cv::Mat got = ToMat(image.get());
                const int channels = bits / 8;
                for (int y = reach; y < 27 - reach; ++y)
                    for (int i = reach * channels; i < (31 - reach) * channels; ++i)
                        ASSERT_EQ(got.ptr(y)[i], want.ptr(y)[i]) << i / channels << ", " << y;
            }
}

// The plain path reads every cell of the element for every pixel; the run path must
// give the very same bytes: one-pixel and odd-sized images at both depths, elements
// with holes, lopsided ones, long rows, repeated cells and cells beyond the image,
// several passes, pictures shared among threads (wide ones in bands of fewer rows
// than the element has), and values 0 and 255 that the filters do not write.
TEST(Morphology, RunsOfCellsGiveThePlainPathsBytes)
{
    std::mt19937 random(122);
    std::vector<std::vector<KernelCell>> elements;
    for (const int index : {30, 28, 24, 4, 5, 1, 2, 3, 21, 22}) {
        const KERNAL* k = GetBuiltinKernel(index);
        elements.emplace_back(k->cells, k->cells + k->count);
    }
    for (int i = 0; i < 8; ++i) {
        // About half the cells of a grid of up to 9 x 9, its anchor anywhere in it.
        const int w = 1 + int(random() % 9), h = 1 + int(random() % 9);
        const int ax = int(random() % unsigned(w)), ay = int(random() % unsigned(h));
        std::vector<KernelCell> cells;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (random() % 2)
                    cells.push_back({x - ax, ay - y});
        if (cells.empty())
            cells.push_back({w - 1 - ax, 0});
        elements.push_back(cells);
    }
    std::vector<KernelCell> row;
    for (int dx = -11; dx <= 7; ++dx)
        row.push_back({dx, 0});
    elements.push_back(row);
    std::vector<KernelCell> rectangle; // 3 x 9, away from its anchor
    for (int dy = -3; dy <= 5; ++dy)
        for (int dx = -4; dx <= -2; ++dx)
            rectangle.push_back({dx, dy});
    elements.push_back(rectangle);
    elements.push_back({{-40, 0}, {0, 0}, {3, -2}, {0, 45}, {2, 1}});
    elements.push_back({{1, 0}, {0, 0}, {1, 0}, {0, 0}, {0, -1}});

    const struct
    {
        int width, height;
    } sizes[] = {{1, 1}, {1, 9}, {13, 1}, {15, 7}, {17, 13}, {31, 5}, {33, 29}, {65, 3}, {37, 601}, {7001, 6}};
    int round = 0;
    for (const int bits : {8, 24})
        for (const auto& size : sizes)
            for (std::size_t e = 0; e < elements.size(); ++e)
                for (const bool dilate : {false, true}) {
                    const int passes = 1 + round++ % 3;
                    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at " +
                                 std::to_string(bits) + " bits, element " + std::to_string(e) +
                                 (dilate ? " dilated " : " eroded ") + std::to_string(passes) + " times");
                    const DibHandle before = MakeImage(size.width, size.height, bits, [&](int, int, int) {
                        const unsigned pick = random() % 8;
                        return pick == 0 ? 0 : pick == 1 ? 255 : int(random() % 256);
                    });
                    const auto filter = bits == 8 ? (dilate ? DibDilateGrey : DibErodeGrey)
                                                  : (dilate ? DibDilateRgb : DibErodeRgb);
                    const std::vector<KernelCell>& cells = elements[e];
                    const DibHandle plain = Clone(before.get()), runs = Clone(before.get());
                    ASSERT_EQ(filter(plain.get(), cells.data(), int(cells.size()), passes, DibPath::Plain), 1);
                    ASSERT_EQ(filter(runs.get(), cells.data(), int(cells.size()), passes, DibPath::Fastest), 1);
                    ASSERT_EQ(PixelBytes(runs.get()), PixelBytes(plain.get()));
                }

    // Without the memory for its rows the filter reports failure and changes nothing.
    const DibHandle image = RandomImage(37, 601, 24, 5);
    const Bytes bytes = PixelBytes(image.get());
    DibFailNextAllocation();
    EXPECT_EQ(DibDilateRgbKernel(image.get(), GetBuiltinKernel(30), 1), 0);
    EXPECT_EQ(PixelBytes(image.get()), bytes);
}

TEST(Morphology, GradientIsDilationLessErosionOverTheCellsInside)
{
    const DibHandle before = RandomImage(19, 14, 8, 3);
    const DibHandle image = Clone(before.get());
    ASSERT_EQ(DibMorphGradient(image.get(), GetBuiltinKernel(30)), 1);
    cv::Mat want;
    cv::morphologyEx(ToMat(before.get()), want, cv::MORPH_GRADIENT, cv::Mat::ones(5, 5, CV_8U));
    const cv::Mat got = ToMat(image.get());
    EXPECT_EQ(cv::countNonZero(got != want), 0);

    const Bytes bytes = PixelBytes(image.get());
    DibFailNextAllocation();
    EXPECT_EQ(DibMorphGradient(image.get(), GetBuiltinKernel(30)), 0);
    EXPECT_EQ(PixelBytes(image.get()), bytes);
}

TEST(Morphology, IndexedImagesGoThroughTheNearestTableEntry)
{
    // 16 entries: greys 0, 17, ..., 255 in reverse order, so index and level differ.
    DibHandle image(DibCreate(6, 1, 8, 16));
    RGBQUAD* table = DibColorTable(image.get());
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t v = std::uint8_t(255 - 17 * i);
        table[i] = {v, v, v, 0};
    }
    const std::uint8_t indices[6] = {15, 10, 8, 7, 3, 0}; // levels 0, 85, 119, 136, 204, 255
    std::memcpy(DibBits(image.get()), indices, 6);
    // Range 0..255, threshold 50 %: 127. Above it the entry nearest to white (0),
    // else the one nearest to black (15).
    ASSERT_EQ(DibBinarize(image.get(), 50), 1);
    const std::uint8_t want[6] = {15, 15, 15, 0, 0, 0};
    EXPECT_EQ(Bytes(DibBits(image.get()), DibBits(image.get()) + 6), Bytes(want, want + 6));

    // Weighted dilation picks the brightest level among the pixel and its right
    // neighbour and writes it back as an index of the table.
    std::memcpy(DibBits(image.get()), indices, 6);
    const KernelCell cells[] = {{0, 0}, {-1, 0}}; // reflected: the pixel and the one to its right
    const std::int32_t weights[] = {0, 0};
    ASSERT_EQ(DibDilateWeighted(image.get(), cells, weights, 2), 1);
    const std::uint8_t dilated[6] = {10, 8, 7, 3, 0, 0};
    EXPECT_EQ(Bytes(DibBits(image.get()), DibBits(image.get()) + 6), Bytes(dilated, dilated + 6));
}

TEST(DibDistanceMap, OneRowDistances)
{
    // A single background pixel inside an object: 0, 10, 20 ... on both sides, the
    // row's ends counting as trunc(sqrt(41)) = 6 pixels away from background.
    DibHandle row = MakeImage(41, 1, 8, [](int x, int, int) { return x == 20 ? 0 : 255; });
    ASSERT_EQ(DibDistanceMap(row.get()), 1);
    for (int x = 0; x < 41; ++x) {
        const int left = x < 20 ? 6 + 1 + x : x - 20;
        const int right = x > 20 ? 6 + 41 - x : 20 - x;
        const int d = x == 0 ? left : std::min(left, right);
        EXPECT_EQ(At(row.get(), x, 0), std::min(10 * d, 255)) << x;
    }
    EXPECT_EQ(At(row.get(), 19, 0), 10);
    EXPECT_EQ(At(row.get(), 21, 0), 10);
    EXPECT_EQ(At(row.get(), 0, 0), 70);

    // Long runs count past the pixels' 8 bits: the far end of a 400-pixel run is
    // still far from the background at its start.
    DibHandle longRun = MakeImage(400, 1, 8, [](int x, int, int) { return x == 0 ? 0 : 255; });
    ASSERT_EQ(DibDistanceMap(longRun.get()), 1);
    for (int x = 1; x < 400; ++x)
        ASSERT_EQ(At(longRun.get(), x, 0), std::min(10 * std::min(x, 420 - x), 255)) << x;
}

TEST(DibDistanceMap, EuclideanDistanceOfOpenCv)
{
    // Objects well inside a background frame, so the row ends play no part.
    std::mt19937 random(4);
    const DibHandle before = MakeImage(40, 30, 8, [&](int x, int y, int) {
        const bool frame = x < 2 || y < 2 || x >= 38 || y >= 28;
        return frame || random() % 23 == 0 ? 0 : 255;
    });
    const DibHandle image = Clone(before.get());
    ASSERT_EQ(DibDistanceMap(image.get()), 1);
    cv::Mat distance;
    cv::distanceTransform(ToMat(before.get()), distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(At(image.get(), x, y), std::min(255, 10 * int(distance.at<float>(y, x) + 1e-4))) << x << ", " << y;
}

TEST(DibThin, ThinsToLinesAndKeepsLoosePixels)
{
    // A bar 7 rows high, a lone pixel and a pixel with one neighbour, threshold 50 %:
    // everything at least 128 is object.
    const DibHandle image = MakeImage(24, 15, 8, [](int x, int y, int) {
        if (y >= 3 && y <= 9 && x >= 3 && x <= 17)
            return 200;
        if ((x == 21 && y == 12) || (y == 12 && (x == 5 || x == 6)))
            return 255;
        return 40;
    });
    ASSERT_EQ(DibThin(image.get(), 50), 1);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_TRUE(At(image.get(), x, y) == 0 || At(image.get(), x, y) == 255);
    EXPECT_EQ(At(image.get(), 21, 12), 255);
    EXPECT_EQ(At(image.get(), 5, 12), 255);
    EXPECT_EQ(At(image.get(), 6, 12), 255);
    // The bar leaves lines one pixel wide: no 2 x 2 block of line pixels, some line.
    int line = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 23; ++x) {
            line += At(image.get(), x, y) == 255;
            EXPECT_FALSE(At(image.get(), x, y) && At(image.get(), x + 1, y) && At(image.get(), x, y + 1) &&
                         At(image.get(), x + 1, y + 1))
                << x << ", " << y;
        }
    EXPECT_GT(line, 10);
}

TEST(DibThin, SmallImagesAreOnlyBinarisedAndFailureLeavesTheImage)
{
    const DibHandle before = RandomImage(30, 4, 8, 5);
    const DibHandle image = Clone(before.get());
    ASSERT_EQ(DibThin(image.get(), 30), 1);
    const int t = 30 * 255 / 100;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(At(image.get(), x, y), 255 - At(before.get(), x, y) <= t ? 255 : 0);

    const Bytes bytes = PixelBytes(before.get());
    DibFailNextAllocation();
    EXPECT_EQ(DibThin(before.get(), 30), 0);
    EXPECT_EQ(PixelBytes(before.get()), bytes);
}

} // namespace
