// The histogram graph's arithmetic: level mapping, tick rows, logarithmic curves,
// marker positions, hits and the range a dropped marker leaves.

#include "histogram/HistogramGraphMath.h"

#include <gtest/gtest.h>

using namespace histogram_graph;

namespace {

const PlotRect kRect{0, 0, 300, 120, 20};   // plot bottom 100

TEST(HistogramGraphMath, LevelsAndPixelsTruncate)
{
    EXPECT_EQ(LevelToX(kRect, 255, 128), 150);   // 150.58
    EXPECT_EQ(LevelToX(kRect, 255, 255), 300);
    EXPECT_EQ(XToLevel(kRect, 255, 150), 127);   // 127.5
    EXPECT_EQ(XToLevel(kRect, 255, -5), 0);
    EXPECT_EQ(XToLevel(kRect, 255, 400), 255);
    const PlotRect shifted{10, 0, 310, 120, 20};
    EXPECT_EQ(LevelToX(shifted, 65535, 65535), 310);
    EXPECT_EQ(XToLevel(shifted, 65535, 160), 32767);
}

TEST(HistogramGraphMath, TickRowsByBitDepth)
{
    const struct
    {
        int bits;
        std::array<unsigned, 4> ticks;
    } cases[] = {{8, {50, 100, 150, 200}},          {9, {50, 100, 150, 200}},
                 {10, {200, 400, 600, 800}},        {12, {800, 1600, 2400, 3200}},
                 {14, {3000, 6000, 9000, 12000}},   {16, {12000, 24000, 36000, 48000}},
                 {11, {50, 100, 150, 200}}};
    for (const auto& c : cases)
        EXPECT_EQ(TickValues(c.bits), c.ticks) << c.bits;
}

TEST(HistogramGraphMath, LogarithmicCurves)
{
    const float plane[] = {0.0f, 2.0f, 2.0f, 20.0f, 200.0f};
    auto values = CurveValues(plane, 5, false);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 0.0f);   // the smallest positive value lies on the base line
    EXPECT_FLOAT_EQ(values[3], 1.0f);
    EXPECT_FLOAT_EQ(values[4], 2.0f);
    EXPECT_FLOAT_EQ(CurvePeak(values), 2.0f);

    const auto points = CurvePoints(kRect, 4, values, CurvePeak(values));
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[1].y, 99);    // base line: plot bottom - 1
    EXPECT_EQ(points[3].y, 49);
    EXPECT_EQ(points[4].y, -1);
    EXPECT_EQ(points[2].x, 150);

    // One positive bin, or none, gives a peak of 0: nothing is drawn.
    const float single[] = {0.0f, 7.0f, 0.0f};
    EXPECT_EQ(CurvePeak(CurveValues(single, 3, false)), 0.0f);
    EXPECT_TRUE(CurvePoints(kRect, 2, CurveValues(single, 3, false), 0.0f).empty());
    EXPECT_EQ(CurvePeak(CurveValues(single, 3, true)), 7.0f);
}

TEST(HistogramGraphMath, MarkersKeepOffTheEdges)
{
    EXPECT_EQ(LowMarkerX(kRect, 255, 0), 1);
    EXPECT_EQ(LowMarkerX(kRect, 255, 128), 150);
    EXPECT_EQ(HighMarkerX(kRect, 255, 255), 298);
    EXPECT_EQ(HighMarkerX(kRect, 255, 254), 298);   // 298.8 truncates to 298: unchanged
    EXPECT_EQ(HighMarkerX(kRect, 255, 128), 150);

    int low = 40, high = 30;
    DrawnRange(255, low, high);
    EXPECT_EQ(low, 30);
    EXPECT_EQ(high, 40);
    low = high = 0;
    DrawnRange(255, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
}

TEST(HistogramGraphMath, HitZones)
{
    const Range lows{51, 102, 153, 0};     // x 60, 120, 180
    const Range highs{204, 221, 238, 17};  // x 240, 260, 280; luminance 20
    const struct
    {
        int channel;
        int x;
        int y;
        int hit;
    } cases[] = {
        {0, 58, 50, 1},  {0, 61, 50, 1},  {0, 62, 50, 0}, {0, 57, 50, 0}, {0, 240, 0, 2},
        {0, 240, 100, 0},                   // the label band is no zone
        {4, 60, 50, 1},  {4, 120, 50, 0}, {4, 280, 50, 2}, {4, 240, 50, 0},
        {3, 0, 50, 1},   {3, 20, 50, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTest(kRect, 255, c.channel, lows, highs, 2, c.x, c.y), c.hit) << c.channel << " " << c.x;
    // Overlapping zones: the low marker wins.
    const Range same{100, 100, 100, 100};
    EXPECT_EQ(HitTest(kRect, 255, 1, same, same, 2, 117, 10), 1);
}

TEST(HistogramGraphMath, DraggableChannels)
{
    for (int channel = 0; channel <= 4; ++channel) {
        EXPECT_EQ(CanDragChannel(true, channel), channel == 3) << channel;
        EXPECT_EQ(CanDragChannel(false, channel), channel != 3) << channel;
    }
}

TEST(HistogramGraphMath, DroppedMarkers)
{
    const struct
    {
        bool low;
        int channel;
        int level;
        int wantLow;
        int wantHigh;
    } cases[] = {
        {true, 2, 50, 50, 100},    // plain move
        {true, 2, 150, 100, 150},  // past the high marker: swapped
        {true, 2, 100, 99, 101},   // onto the high marker: widened
        {false, 2, 10, 10, 20},    // high below low: swapped
        {false, 2, 20, 19, 21},
        {false, 1, 0, 0, 1},       // left end
        {true, 0, 255, 254, 255},  // right end
    };
    for (const auto& c : cases) {
        Range lows{20, 0, 20, 7};
        Range highs{255, 0, 100, 9};
        if (c.channel == 1)
            highs[1] = 5;
        DropMarker(c.low, c.channel, 255, c.level, lows, highs);
        EXPECT_EQ(lows[c.channel], c.wantLow) << c.channel << " " << c.level;
        EXPECT_EQ(highs[c.channel], c.wantHigh) << c.channel << " " << c.level;
        EXPECT_EQ(lows[3], 7);
    }

    // All colours: the three lows (or highs) take the level as it is, the
    // luminance entries pass through.
    Range lows{10, 20, 30, 7};
    Range highs{40, 50, 60, 9};
    DropMarker(true, 4, 255, 45, lows, highs);
    EXPECT_EQ(lows, (Range{45, 45, 45, 7}));
    EXPECT_EQ(highs, (Range{40, 50, 60, 9}));
    DropMarker(false, 4, 255, 3, lows, highs);
    EXPECT_EQ(highs, (Range{3, 3, 3, 9}));
}

} // namespace
