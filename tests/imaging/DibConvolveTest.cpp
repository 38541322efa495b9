/*
 * Checks DibConvolve against two references: a model built on OpenCV's correlation, and the
 * filter's own plain path. The model spreads the kernel's cell list over a dense grid, lets OpenCV
 * sum in doubles and then does the integer steps by hand. Because the filter writes into the image
 * it is given, the tests clone the image or save its bytes first and compare afterwards. The
 * result code is 1 also when nothing had to change, and 0 for a null argument or a failed
 * allocation.
 */
#include "imaging/DibConvolve.h"

#include "FilterImages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace filter_test;

namespace {

// A kernel made at run time, owning its arrays through vectors.
struct OwnKernel
{
    std::vector<KernelCell> cells;
    std::vector<std::int32_t> values;
    KERNAL record{};

    // The vectors are moved in before the record is filled, as the record holds bare pointers into
    // them. A copied object would keep pointing at the arrays of the first one, so the tests pass
    // the address of a record whose owner stays alive. There must be one value per cell, since the
    // count comes from the cells alone.
    OwnKernel(int width, int height, int anchorX, int anchorY, int bias, std::vector<KernelCell> c,
              std::vector<std::int32_t> v)
        : cells(std::move(c)), values(std::move(v))
    {
        record = {width, height, anchorX, anchorY, int(cells.size()), bias, cells.data(), u"test", values.data()};
    }
};

// What DibConvolve must give inside its window positions, from OpenCV's correlation
// of a double copy of the image with the kernel's grid; the division, the blend, the
// bias and the clamp are done here.
cv::Mat Expected(const PackedDib* dib, const KERNAL& k, int strength)
{
    cv::Mat grid = cv::Mat::zeros(k.height, k.width, CV_64F);
    std::int64_t sum = 0;
    for (int i = 0; i < k.count; ++i) {
        // dy counts upwards, so it is subtracted: with anchor (0, 1) the cell (0, 1) lands in row
        // 0 and the cell (1, 0) in row 1, column 1. Adding instead of assigning makes a repeated
        // cell count again; two cells of weight 3 give 6.
        grid.at<double>(k.anchorY - k.cells[i].dy, k.anchorX + k.cells[i].dx) += k.values[i];
        sum += k.values[i];
    }
    cv::Mat source, sums;
    ToMat(dib).convertTo(source, CV_64F);
    // filter2D correlates without flipping the grid, so the grid is laid out as the window lies on
    // the image. The constant border affects only positions whose window leaves the image, and
    // ExpectConvolved does not read those.
    cv::filter2D(source, sums, CV_64F, grid, cv::Point(k.anchorX, k.anchorY), 0, cv::BORDER_CONSTANT);
    cv::Mat original = ToMat(dib);
    cv::Mat out(original.size(), original.type());
    const int channels = original.channels();
    for (int y = 0; y < out.rows; ++y)
        for (int i = 0; i < out.cols * channels; ++i) {
            // The sums are whole numbers held in doubles; rounding here leaves the division below
            // as an integer one that truncates towards zero. With a weight sum of -6 a total of
            // 100 gives -16.
            int s = int(std::lround(sums.ptr<double>(y)[i]));
            const int o = original.ptr<std::uint8_t>(y)[i];
            if (sum != 0)
                s /= int(sum);
            // Strength counts in tenths and blends after the division but before the bias. For a
            // pixel of 100 and a filtered value of 150, strength 4 gives 120 and strength -3 gives
            // 85.
            if (strength != 10)
                s = o + strength * (s - o) / 10;
            out.ptr<std::uint8_t>(y)[i] = std::uint8_t(std::clamp(s + k.bias, 0, 255));
        }
    return out;
}

// Compares the filtered image with the expectation where the whole kernel fits and
// with the original elsewhere; the padding stays.
void ExpectConvolved(const PackedDib* before, const PackedDib* after, const KERNAL& k, int strength)
{
    const cv::Mat expected = Expected(before, k, strength);
    const cv::Mat original = ToMat(before), result = ToMat(after);
    const int w = before->biWidth, h = before->biHeight, channels = original.channels();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The window reaches anchorX columns to the left and width - 1 - anchorX to the right.
            // A 3 x 2 kernel with anchor (0, 1) on 23 x 17 pixels therefore covers x 0 to 20 and y
            // 1 to 16.
            const bool inside = x >= k.anchorX && x <= w - k.width + k.anchorX && y >= k.anchorY &&
                                y <= h - k.height + k.anchorY;
            for (int c = 0; c < channels; ++c) {
                const int want = (inside ? expected : original).ptr<std::uint8_t>(y)[x * channels + c];
                const int got = result.ptr<std::uint8_t>(y)[x * channels + c];
                if (want != got && ++wrong <= 3)
                    ADD_FAILURE() << "at (" << x << ", " << y << ") channel " << c << ": " << got << ", want "
                                  << want << (inside ? "" : " (margin)");
            }
        }
    // At 24 bits 23 pixels fill 69 bytes of a 72-byte row, and the three left over must still hold
    // the fill value.
    const std::size_t stride = DibStride(after), rowBytes = std::size_t(w) * std::size_t(channels);
    for (int y = 0; y < h; ++y)
        for (std::size_t i = rowBytes; i < stride; ++i)
            ASSERT_EQ(DibBits(after)[std::size_t(y) * stride + i], kPadding);
}

TEST(DibConvolve, AgreesWithOpenCvCorrelation)
{
    // A user kernel whose sum is negative, with the anchor off centre.
    const OwnKernel negative(3, 2, 0, 1, 0, {{0, 1}, {1, 1}, {2, 1}, {1, 0}, {2, 0}}, {-1, -2, -1, -3, 1});
    // A cell listed twice counts twice; the grid cells not listed take no part.
    const OwnKernel twice(3, 3, 1, 1, 7, {{-1, 1}, {0, 0}, {0, 0}, {1, -1}}, {2, 3, 3, 1});
    const struct
    {
        std::string label;
        const KERNAL* kernel;
        int strength;
    } rows[] = {
        {"laplace 3x3, weights summing to 0", FindBuiltinKernel(u"laplace 3x3"), 10},
        {"negative sum", &negative.record, 10},
        {"cell listed twice, bias", &twice.record, 10},
        {"gauss 5x5", FindBuiltinKernel(u"gauss 5x5"), 10},
        {"higauss 9x9", FindBuiltinKernel(u"higauss 9x9"), 10},
        {"sculpt", FindBuiltinKernel(u"sculpt "), 10},
        {"hipass 5x5 at strength 4", FindBuiltinKernel(u"hipass 5x5"), 4},
        {"unsharp 3x3 at strength 15", FindBuiltinKernel(u"unsharp 3x3"), 15},
        {"vertedge 7x7 at strength -3", FindBuiltinKernel(u"vertedge 7x7"), -3},
    };
    for (const int bits : {8, 24})
        for (const auto& row : rows) {
            SCOPED_TRACE(row.label + " at " + std::to_string(bits) + " bits");
            ASSERT_NE(row.kernel, nullptr);
            const DibHandle before = RandomImage(23, 17, bits, 5);
            const DibHandle image = Clone(before.get());
            ASSERT_EQ(DibConvolve(image.get(), row.kernel, 1, row.strength), 1);
            ExpectConvolved(before.get(), image.get(), *row.kernel, row.strength);
        }
}

TEST(DibConvolve, StrengthZeroAddsOnlyTheBias)
{
    const DibHandle image = MakeImage(9, 7, 24, [](int x, int y, int c) { return 20 * x + y + c; });
    const DibHandle before = Clone(image.get());
    // With strength 0 the blend yields the old pixel, so only the bias of 128 remains: 22 at (1,
    // 1) becomes 150, and 146 at (7, 5) is clamped to 255.
    ASSERT_EQ(DibConvolve(image.get(), FindBuiltinKernel(u"sculpt "), 1, 0), 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 1 && x <= 7 && y >= 1 && y <= 5;
            const int o = At(before.get(), x, y, 1);
            EXPECT_EQ(At(image.get(), x, y, 1), inside ? std::min(o + 128, 255) : o) << x << ", " << y;
        }
}

TEST(DibConvolve, PassesAndRefusals)
{
    const KERNAL* gauss = FindBuiltinKernel(u"gauss 3x3");
    const DibHandle image = RandomImage(12, 10, 24, 9);
    const Bytes before = PixelBytes(image.get());
    EXPECT_EQ(DibConvolve(image.get(), gauss, 0, 10), 1);
    EXPECT_EQ(PixelBytes(image.get()), before);

    // Two passes are one pass on the result of the other, margins included.
    const DibHandle twice = Clone(image.get());
    ASSERT_EQ(DibConvolve(twice.get(), gauss, 2, 10), 1);
    ASSERT_EQ(DibConvolve(image.get(), gauss, 1, 10), 1);
    ASSERT_EQ(DibConvolve(image.get(), gauss, 1, 10), 1);
    EXPECT_EQ(PixelBytes(twice.get()), PixelBytes(image.get()));

    // Other depths are left as they are; no image or no kernel is nothing done.
    const DibHandle deep(DibCreate(5, 5, 48));
    std::memset(DibBits(deep.get()), 7, DibStride(deep.get()) * 5);
    const Bytes deepBefore = PixelBytes(deep.get());
    EXPECT_EQ(DibConvolve(deep.get(), gauss, 1, 10), 1);
    EXPECT_EQ(PixelBytes(deep.get()), deepBefore);
    EXPECT_EQ(DibConvolve(nullptr, gauss, 1, 10), 0);
    EXPECT_EQ(DibConvolve(image.get(), nullptr, 1, 10), 0);

    // Smaller than the kernel: nothing to compute.
    const DibHandle tiny = RandomImage(4, 4, 8, 1);
    const Bytes tinyBefore = PixelBytes(tiny.get());
    // No window position exists, yet this counts as success, unlike the null arguments above.
    EXPECT_EQ(DibConvolve(tiny.get(), FindBuiltinKernel(u"gauss 5x5"), 1, 10), 1);
    EXPECT_EQ(PixelBytes(tiny.get()), tinyBefore);

    // Without memory for the working copy the image stays.
    const Bytes imageBefore = PixelBytes(image.get());
    // Armed after the snapshot and directly before the filter, so that the filter's own allocation
    // is the one that fails.
    DibFailNextAllocation();
    EXPECT_EQ(DibConvolve(image.get(), gauss, 1, 10), 0);
    EXPECT_EQ(PixelBytes(image.get()), imageBefore);
}

TEST(DibConvolve, VectorPathEqualsPlainPath)
{
    // Weights large enough for 32-bit sums, summing to a negative number.
    const OwnKernel heavy(3, 3, 1, 1, -40,
                          {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}},
                          {9000, -70000, 3, 1 << 20, -(1 << 21), 5, -6, 7, 123456});
    std::vector<const KERNAL*> kernels;
    for (int i = 0; i < kBuiltinKernelCount; ++i)
        kernels.push_back(GetBuiltinKernel(i));
    for (const char16_t* name : {u"gauss 3x3", u"gauss 5x5", u"gauss 7x7"})
        kernels.push_back(FindBuiltinKernel(name));
    // The absolute weights add up to 3348205, so with pixels up to 255 a total stays within
    // 853792275 and fits 32 signed bits.
    kernels.push_back(&heavy.record);
    for (const int bits : {24, 8}) {
        // Rows hold 61 or 183 samples, neither a multiple of 16, so code that works in blocks of
        // 16 has a remainder at each row end.
        const DibHandle source = RandomImage(61, 23, bits, 77);
        for (const KERNAL* k : kernels)
            for (const int strength : {10, 0, 7, 13}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(k->width) + "x" +
                             std::to_string(k->height) + " strength " + std::to_string(strength) + " cells " +
                             std::to_string(k->count));
                const DibHandle plain = Clone(source.get()), vector = Clone(source.get());
                // The second pass takes the first result as its input, so the two paths must agree
                // on margins as well as on filtered pixels.
                ASSERT_EQ(DibConvolve(plain.get(), k, 2, strength, DibPath::Plain), 1);
                ASSERT_EQ(DibConvolve(vector.get(), k, 2, strength, DibPath::Fastest), 1);
                EXPECT_EQ(PixelBytes(vector.get()), PixelBytes(plain.get()));
            }
    }
}

} // namespace
