// The profile graph's arithmetic: tick steps, statistics, the view ranges of its
// commands and the luma of a sample.

#include "imageui/dialogs/GraphScale.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

TEST(GraphScale, TickStepsLandFortyToOneHundredPixelsApart)
{
    struct Case
    {
        int pixels, range, dpi, step;
    } const cases[] = {
        {400, 100, 96, 20},        // c = 400
        {400, 1000, 96, 200},      // c = 40
        {400, 255, 96, 50},        // c = 156
        {400, 100, 192, 50},       // half the pixels per unit: c = 200
        {400, 40, 96, 10},         // c = 1000
        {400, 1, 96, 1},           // c = 40000
        {300, 65535, 96, 10000},   // a full 16-bit range
        {300, 65536, 96, 10000},   // one more no longer divides by zero
        {500, 524288, 96, 10000},  // the largest sample count
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTickStep(c.pixels, c.range, c.dpi), c.step) << c.pixels << " px over " << c.range;
}

TEST(GraphScale, StatisticsArePopulationFormOverSignedValues)
{
    const std::vector<int> values = {2, 4, 4, 4, 5, 5, 7, 9};
    const SeriesStats s = ComputeSeriesStats(values.data(), unsigned(values.size()));
    EXPECT_EQ(s.maximum, 9);
    EXPECT_EQ(s.minimum, 2);
    EXPECT_DOUBLE_EQ(s.mean, 5.0);
    EXPECT_DOUBLE_EQ(s.deviation, 2.0);
    // The maximum starts at 0: all-negative values report 0.
    const std::vector<int> negative = {-3, -1};
    EXPECT_EQ(ComputeSeriesStats(negative.data(), 2).maximum, 0);
    EXPECT_EQ(ComputeSeriesStats(negative.data(), 2).minimum, -3);
}

TEST(GraphScale, NormalisationOrdersWidensAndShiftsInside)
{
    struct Case
    {
        AxisRange in;
        int lo, hi;
        AxisRange out;
    } const cases[] = {
        {{60, 40}, 0, 1000, {40, 60}},    // swapped
        {{500, 502}, 0, 1000, {496, 506}}, // widened to a hundredth
        {{-5, 20}, 0, 1000, {0, 25}},     // shifted up into range
        {{990, 1010}, 0, 1000, {980, 1000}},
        {{5, 6}, 0, 50, {5, 6}},          // fewer than 100: no minimum width
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeRange(c.in, c.lo, c.hi), c.out) << c.in.low << ".." << c.in.high;
}

TEST(GraphScale, ZoomInNextToTheTopEndsExactlyThere)
{
    // Narrower than a hundredth of the range: widened, then shifted back under the top.
    EXPECT_EQ(ZoomInRange({998, 1000}, 0, 1000), (AxisRange{990, 1000}));
    EXPECT_EQ(ZoomInRange({996, 997}, 0, 1000), (AxisRange{991, 1000}));
    // A range one sample wide with fewer than 100 samples stays as it is.
    EXPECT_EQ(ZoomInRange({5, 6}, 0, 50), (AxisRange{5, 6}));
}

TEST(GraphScale, LumaIsTruncatedAndCutToSixteenBits)
{
    EXPECT_EQ(SampleLuma(100, 100, 100), 100);
    EXPECT_EQ(SampleLuma(255, 0, 0), 76);
    EXPECT_EQ(SampleLuma(65535, 65535, 65535), 65534); // 65534.99... truncates
}

} // namespace
