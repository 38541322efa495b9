#include "libs/ostimar/ostimar.h"

#include "imaging/PackedDib.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstring>
#include <random>

namespace {

using Bgr = std::array<std::uint8_t, 3>;

void SetPixel(PackedDib* dib, int x, int y, Bgr c)
{
    std::uint8_t* p = DibRow(dib, y) + 3 * x;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

Bgr Pixel(const PackedDib* dib, int x, int y)
{
    const std::uint8_t* p = DibRow(dib, y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Quadrants of 3 x 2 pixels in four colours; a width of 6 pads each row to 20 bytes.
DibHandle Quadrants()
{
    DibHandle dib(DibCreate(6, 4, 24));
    const Bgr colours[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(dib.get(), x, y, colours[(y / 2) * 2 + x / 3]);
    return dib;
}

TEST(OstimarResize, ReductionAveragesEachCoveredAreaInPictureOrder)
{
    DibHandle source = Quadrants();
    // One pixel of the middle row of the top-left quadrant differs: the area
    // average must see it.
    SetPixel(source.get(), 1, 0, {40, 20, 30});
    DibHandle target(DibCreate(2, 2, 24));
    ASSERT_EQ(ostimar_resize(source.get(), target.get(), 0), 0);
    EXPECT_EQ(Pixel(target.get(), 0, 0), (Bgr{15, 20, 30}));
    EXPECT_EQ(Pixel(target.get(), 1, 0), (Bgr{40, 50, 60}));
    EXPECT_EQ(Pixel(target.get(), 0, 1), (Bgr{70, 80, 90}));
    EXPECT_EQ(Pixel(target.get(), 1, 1), (Bgr{100, 110, 120}));
    EXPECT_EQ(target->biWidth, 2); // the header is the caller's
}

// Halving takes a path of its own; its samples must be OpenCV's area average's,
// rounding included, at widths that end inside and outside its eight-pixel steps,
// with padded and unpadded rows, and where a source row ends the block.
TEST(OstimarResize, HalvingGivesTheAreaAverageSampleForSample)
{
    std::mt19937 random(7);
    for (const int halfWidth : {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 100, 257}) {
        const int halfHeight = halfWidth % 5 + 1;
        DibHandle source(DibCreate(2 * halfWidth, 2 * halfHeight, 24));
        cv::Mat pixels(2 * halfHeight, 2 * halfWidth, CV_8UC3);
        for (int y = 0; y < pixels.rows; ++y) {
            for (int x = 0; x < 3 * pixels.cols; ++x)
                pixels.ptr(y)[x] = std::uint8_t(random());
            std::memcpy(DibRow(source.get(), y), pixels.ptr(y), 3 * std::size_t(pixels.cols));
        }
        DibHandle target(DibCreate(halfWidth, halfHeight, 24));
        ASSERT_EQ(ostimar_resize(source.get(), target.get(), 0), 0);
        cv::Mat expected;
        cv::resize(pixels, expected, cv::Size(halfWidth, halfHeight), 0, 0, cv::INTER_AREA);
        for (int y = 0; y < halfHeight; ++y)
            ASSERT_EQ(std::memcmp(DibRow(target.get(), y), expected.ptr(y), 3 * std::size_t(halfWidth)), 0)
                << halfWidth << " x " << halfHeight << ", row " << y;
    }
}

TEST(OstimarResize, EnlargementKeepsFlatAreasFlat)
{
    DibHandle source = Quadrants();
    DibHandle target(DibCreate(12, 8, 24));
    ASSERT_EQ(ostimar_resize(source.get(), target.get(), 0), 0);
    EXPECT_EQ(Pixel(target.get(), 0, 0), (Bgr{10, 20, 30}));
    EXPECT_EQ(Pixel(target.get(), 11, 7), (Bgr{100, 110, 120}));
}

TEST(OstimarResize, RefusesWhatItCannotResample)
{
    DibHandle source = Quadrants();
    DibHandle target(DibCreate(2, 2, 24));
    DibHandle grey(DibCreate(6, 4, 8));
    DibHandle deep(DibCreate(2, 2, 48));
    EXPECT_EQ(ostimar_resize(nullptr, target.get(), 0), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(ostimar_resize(source.get(), nullptr, 0), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(ostimar_resize(source.get(), target.get(), 1), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(ostimar_resize(grey.get(), target.get(), 0), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(ostimar_resize(source.get(), deep.get(), 0), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(Pixel(target.get(), 0, 0), (Bgr{0, 0, 0})); // untouched
}

} // namespace
