// The tone curve's fit: chains through the points, 8-connected, and the tables built from them.

#include "imageui/dialogs/CurveFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Each step must move by one pixel on at least one axis and by no more than one on either, so a
// gap fails and so does a repeated pixel. An empty or one-pixel chain has no steps and passes.
bool EightConnected(const std::vector<CurvePoint>& chain)
{
    for (size_t i = 1; i < chain.size(); ++i) {
        const int dx = std::abs(chain[i].x - chain[i - 1].x);
        const int dy = std::abs(chain[i].y - chain[i - 1].y);
        if (dx > 1 || dy > 1 || (dx == 0 && dy == 0))
            return false;
    }
    return true;
}

bool Contains(const std::vector<CurvePoint>& chain, CurvePoint p)
{
    return std::find(chain.begin(), chain.end(), p) != chain.end();
}

TEST(CurveFit, IdentityPointsGiveTheIdentityTable)
{
    const CurvePoint points[] = {{0, 0}, {255, 255}};
    std::int32_t table[256];
    // ASSERT rather than EXPECT, because the table is uninitialized and must not be read if the
    // build fails.
    ASSERT_TRUE(BuildCurveTable(points, 2, table));
    // The table holds levels counted down from 255, so the identity curve stores 255 at column 0
    // and 0 at column 255. Subtracting from 255 gives the output level back.
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(255 - table[c], c) << c;
}

TEST(CurveFit, ThreePointsGiveAChainThroughThemWithParabolicEnds)
{
    // Fit points have y growing downward: the middle one, y = 100, is the level 155 that the table
    // half of this test passes in, as 255 - 155 = 100.
    const std::vector<CurvePoint> fit = {{0, 255}, {128, 100}, {255, 0}};
    const auto segments = CurveSplineSegments(fit);
    ASSERT_EQ(segments.size(), 2u);
    // A parabolic end keeps the second derivative constant over its segment. With three points
    // both segments are end segments, so both cubic coefficients must vanish.
    for (const CurveSegment& s : segments) {
        EXPECT_NEAR(s.ax, 0.0, 1e-9);
        EXPECT_NEAR(s.ay, 0.0, 1e-9);
    }
    std::vector<CurvePoint> chain;
    ASSERT_TRUE(FitCurveChain(fit, chain));
    EXPECT_EQ(chain.front(), fit.front());
    EXPECT_EQ(chain.back(), fit.back());
    EXPECT_TRUE(Contains(chain, fit[1]));
    EXPECT_TRUE(EightConnected(chain));

    const CurvePoint points[] = {{0, 0}, {128, 155}, {255, 255}};
    std::int32_t table[256];
    ASSERT_TRUE(BuildCurveTable(points, 3, table));
    EXPECT_EQ(255 - table[0], 0);
    EXPECT_EQ(255 - table[128], 155);
    EXPECT_EQ(255 - table[255], 255);
    // The three points only rise, so the curve between them must not dip: an overshoot would show
    // as a falling level.
    for (int c = 1; c < 256; ++c)
        ASSERT_GE(255 - table[c], 255 - table[c - 1]) << c;
}

TEST(CurveFit, ChainsPassThroughEveryPointAndStayConnected)
{
    const std::vector<std::vector<CurvePoint>> curves = {
        {{0, 255}, {64, 250}, {128, 128}, {192, 5}, {255, 0}},      // S curve
        {{0, 255}, {10, 0}, {255, 0}},                              // steep start
        {{0, 0}, {60, 255}, {120, 0}, {180, 255}, {255, 0}},        // zig-zag, slopes cross +-1
        {{0, 128}, {128, 128}, {255, 128}},                         // flat
        {{0, 200}, {5, 100}, {10, 200}, {15, 100}, {255, 100}},     // points 5 levels apart
    };
    for (const auto& fit : curves) {
        std::vector<CurvePoint> chain;
        ASSERT_TRUE(FitCurveChain(fit, chain)) << fit.size();
        // The second point's x labels the failing curve, since it differs in all five (64, 10, 60,
        // 128, 5) while the sizes repeat.
        EXPECT_TRUE(EightConnected(chain)) << fit[1].x;
        for (const CurvePoint& p : fit)
            EXPECT_TRUE(Contains(chain, p)) << p.x << "," << p.y;
    }
}

TEST(CurveFit, DuplicatesMergeAndOnePointIsOnePixel)
{
    std::vector<CurvePoint> chain;
    ASSERT_TRUE(FitCurveChain({{10, 20}, {10, 20}}, chain));
    EXPECT_EQ(chain, (std::vector<CurvePoint>{{10, 20}}));
    // Merging leaves two distinct points, joined by a straight run of four pixels with none
    // repeated.
    ASSERT_TRUE(FitCurveChain({{0, 0}, {0, 0}, {3, 0}, {3, 0}}, chain));
    EXPECT_EQ(chain, (std::vector<CurvePoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

    // One point: every column holds its level.
    const CurvePoint point[] = {{10, 20}, {10, 20}};
    std::int32_t table[256];
    ASSERT_TRUE(BuildCurveTable(point, 2, table));
    // Level 20 is stored as 255 - 20 = 235, also in the columns left and right of the point.
    EXPECT_TRUE(std::all_of(table, table + 256, [](std::int32_t v) { return v == 235; }));
}

TEST(CurveFit, FailuresKeepTheTable)
{
    struct Case
    {
        const char* name;
        std::vector<CurvePoint> points;
    };
    // Two points exercise the straight line and three the spline. A connected chain needs at least
    // one pixel per column, so both spans exceed the limit.
    const Case cases[] = {
        {"line past the chain limit", {{0, 0}, {kMaxCurveChain + 10, 0}}},
        {"spline past the chain limit", {{0, 0}, {kMaxCurveChain, 40}, {2 * kMaxCurveChain, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<CurvePoint> chain;
        EXPECT_FALSE(FitCurveChain(c.points, chain)) << c.name;
        EXPECT_TRUE(chain.empty()) << c.name;
        std::int32_t table[256];
        // The filler value shows whether a failed build wrote even one entry.
        std::fill(table, table + 256, 7);
        EXPECT_FALSE(BuildCurveTable(c.points.data(), int(c.points.size()), table)) << c.name;
        EXPECT_TRUE(std::all_of(table, table + 256, [](std::int32_t v) { return v == 7; })) << c.name;
    }

    // A segment that stands still on the axis the walk has to solve.
    CurveSegment still;
    still.dx = 5;
    still.dy = 5;
    std::vector<CurvePoint> chain;
    EXPECT_FALSE(RasterizeCurveSegments({still}, chain));
    EXPECT_TRUE(chain.empty());
}

} // namespace
