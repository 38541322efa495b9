// The plot geometry of the range and threshold controls.

#include "imageui/dialogs/LevelPlot.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelPlot, PlotRectangleAndLevelPositions)
{
    const LevelPlot plot({0, 0, 400, 200});
    // At 96 dpi the margins are 72 left, 6 top, 16 right and 20 bottom. That leaves 312 pixels for
    // 255 level steps, so each level has a column of its own.
    EXPECT_EQ(plot.Plot(), (LevelRect{72, 6, 384, 180}));
    EXPECT_EQ(plot.LevelX(0), 72);
    EXPECT_EQ(plot.LevelX(255), 384);
    EXPECT_EQ(plot.MarkerX(0), 70);
    // Positions outside the plot are held to the nearest end level.
    EXPECT_EQ(plot.LevelAt(0), 0);
    EXPECT_EQ(plot.LevelAt(5000), 255);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(plot.LevelAt(plot.LevelX(v) + 1), v) << v; // +1: inside the level's pixel column
    EXPECT_TRUE(plot.NearLevel(plot.LevelX(100) + 4, 100));
    EXPECT_FALSE(plot.NearLevel(plot.LevelX(100) + 5, 100));

    // Scaled at 144 dpi: 108 left, 9 top, 24 right, 30 bottom.
    EXPECT_EQ(LevelPlot({0, 0, 600, 300}, 144).Plot(), (LevelRect{108, 9, 576, 270}));
}

TEST(LevelPlot, HistogramPolylinesAndAxes)
{
    const LevelPlot plot({0, 0, 400, 200});
    LevelHistogram histograms[4] = {};
    histograms[0][0] = 1000; // the largest bin is bin 0
    histograms[0][128] = 500;
    histograms[2][7] = 4000;
    // The second argument is how many histograms are looked at, from the first on; the 4000 in the
    // third counts only once it is included.
    EXPECT_EQ(LargestShownBin(histograms, 1), 1000u);
    EXPECT_EQ(LargestShownBin(histograms, 4), 4000u);
    EXPECT_EQ(LargestShownBin(histograms, 0), 0u);

    const auto line = plot.Polyline(histograms[0], 1000);
    ASSERT_EQ(line.size(), 256u);
    EXPECT_EQ(line[0], (LevelPoint{72, 6})); // starts at the plot's top
    // The plot is 174 pixels high, so half of the largest bin rises 87 above the bottom.
    EXPECT_EQ(line[128], (LevelPoint{plot.LevelX(128), 180 - 87}));
    EXPECT_EQ(line[255], (LevelPoint{384, 180}));
    // A largest bin of 0 must give a flat line along the bottom, not a division by zero.
    for (const LevelPoint& p : plot.Polyline(histograms[0], 0))
        ASSERT_EQ(p.y, 180);

    const auto ticks = plot.Ticks(1001);
    ASSERT_EQ(ticks.size(), 11u);
    const char* labels[] = {"1001", "", "500", "", "0", "0", "", "100", "", "200", ""};
    // Quarters of the 174 pixel height, rounded down: 43.5 below the top at 6 gives 49.
    const int lefts[] = {6, 49, 93, 136, 180};
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].label, labels[i]) << i;
        // The first five ticks belong to the count axis, the other six to levels 0 to 250 in steps
        // of 50.
        if (i < 5)
            EXPECT_EQ(ticks[i].from, (LevelPoint{66, lefts[i]})) << i;
        else
            EXPECT_EQ(ticks[i].to, (LevelPoint{plot.LevelX(int(i - 5) * 50), 186})) << i;
    }
}

TEST(LevelPlot, BandPushedHardAgainstAnEndNarrowsByAtMostOneLevel)
{
    struct Case
    {
        LevelRect item;
        int dpi, low, high;
    };
    const Case cases[] = {
        {{0, 0, 400, 200}, 96, 100, 200},
        {{0, 0, 343, 200}, 96, 0, 37},
        {{0, 0, 900, 300}, 144, 250, 255},
        {{0, 0, 700, 200}, 120, 17, 81},
    };
    for (const Case& c : cases) {
        const LevelPlot plot(c.item, c.dpi);
        const int press = plot.LevelX((c.low + c.high) / 2);
        // The range is half open, so end - 1 is the last position the pointer may reach.
        const auto [first, end] = plot.BandConfinement(press, c.low, c.high);
        int low = 0, high = 0;
        plot.DragBand(c.low, c.high, press, end - 1, low, high);
        EXPECT_EQ(high, 255) << c.low;
        EXPECT_GE(high - low, c.high - c.low - 1) << c.low;
        // Starts again from the original band, not from the result of the first drag. A band of
        // 100 to 200 must keep a width of at least 99 at either end.
        plot.DragBand(c.low, c.high, press, first, low, high);
        EXPECT_EQ(low, 0) << c.low;
        EXPECT_GE(high - low, c.high - c.low - 1) << c.low;
    }
}

} // namespace
