// The count tables of the histogram dialog on small images of each depth.

#include "imageui/dialogs/HistogramTables.h"

#include <gtest/gtest.h>

namespace {

TEST(HistogramTables, CountsEveryChannelOfIndexedAndRgbImages)
{
    // A 4-bit image of 3 x 2 pixels with indices 0, 1, 2 / 1, 1, 0, and the same
    // colours in a 24-bit image: both give the same tables.
    const RGBQUAD colours[3] = {{0, 0, 0, 0}, {10, 20, 200, 0}, {255, 255, 255, 0}};
    // Colour 1 appears three times, colour 0 twice and colour 2 once; the counts below follow from
    // that.
    const int indices[2][3] = {{0, 1, 2}, {1, 1, 0}};
    DibHandle indexed(DibCreate(3, 2, 4, 16));
    DibHandle rgb(DibCreate(3, 2, 24));
    for (int i = 0; i < 3; ++i)
        DibColorTable(indexed.get())[i] = colours[i];
    for (int y = 0; y < 2; ++y) {
        std::uint8_t* row = DibRow(indexed.get(), y);
        // Two pixels share a byte, the left one in the high half: indices 0, 1, 2 become the bytes
        // 0x01 and 0x20.
        row[0] = std::uint8_t(indices[y][0] << 4 | indices[y][1]);
        row[1] = std::uint8_t(indices[y][2] << 4);
        for (int x = 0; x < 3; ++x) {
            const RGBQUAD& c = colours[indices[y][x]];
            DibRow(rgb.get(), y)[3 * x] = c.rgbBlue;
            DibRow(rgb.get(), y)[3 * x + 1] = c.rgbGreen;
            DibRow(rgb.get(), y)[3 * x + 2] = c.rgbRed;
        }
    }
    for (const PackedDib* image : {indexed.get(), rgb.get()}) {
        HistogramTables t;
        t.Compute(image);
        EXPECT_EQ(t.counts[HistogramTables::Red][200], 3);
        EXPECT_EQ(t.counts[HistogramTables::Green][20], 3);
        EXPECT_EQ(t.counts[HistogramTables::Blue][10], 3);
        // int(0.36 × 200 + 0.53 × 20 + 0.11 × 10) = int(83.7)
        EXPECT_EQ(t.counts[HistogramTables::Luminance][83], 3);
        EXPECT_EQ(t.counts[HistogramTables::Luminance][0], 2);
        EXPECT_EQ(t.maxima[HistogramTables::Luminance], 3);
        // The sums run upwards through the levels: the last holds all 6 pixels, and level 82 holds
        // just the two black ones below 83.
        EXPECT_EQ(t.sums[HistogramTables::Luminance][255], 6);
        EXPECT_EQ(t.sums[HistogramTables::Luminance][82], 2);
        // Both ends of a range count.
        EXPECT_EQ(t.RangeCount(HistogramTables::Luminance, 83, 83), 3);
        // Two black pixels and three of level 83 make 5. In red, three of level 200 and the white
        // one make 4.
        EXPECT_EQ(t.RangeCount(HistogramTables::Luminance, 0, 83), 5);
        EXPECT_EQ(t.RangeCount(HistogramTables::Red, 200, 255), 4);
    }
}

// A 32-bit image and a null pointer are passed over without an error, leaving the tables at zero.
TEST(HistogramTables, OtherDepthsAndEmptyImagesAddNothing)
{
    DibHandle deep(DibCreate(4, 4, 32));
    HistogramTables t;
    t.Compute(deep.get());
    t.Compute(nullptr);
    EXPECT_EQ(t.maxima, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(t.sums[0][255], 0);
    // A total of 0 gives 0 percent instead of a division by zero.
    EXPECT_EQ(HistogramPercent(5, 0), 0.0);
    EXPECT_DOUBLE_EQ(HistogramPercent(1, 8), 12.5);
}

} // namespace
