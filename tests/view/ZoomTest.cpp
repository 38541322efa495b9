// The zoom model: steps, clamping, fitting and keeping the centre.

#include "view/ViewGeometry.h"
#include "view/ZoomSteps.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoomSteps, StepUpAndDownFindTheNeighbouringSteps)
{
    struct Row
    {
        ZoomRatio from;
        bool upOk;
        ZoomRatio up;
        bool downOk;
        ZoomRatio down;
    };
    const Row rows[] = {
        {{33, 100}, true, {1, 3}, true, {3, 10}},   // between two steps
        {{1, 1}, true, {3, 2}, true, {9, 10}},
        {{2, 2}, true, {3, 2}, true, {9, 10}},      // compared by value, not by terms
        {{16, 1}, false, {16, 1}, true, {15, 1}},   // the top does not go further in
        {{1, 20}, true, {1, 10}, false, {1, 20}},   // the bottom not further out
        {{1, 40}, true, {1, 20}, false, {1, 40}},
    };
    for (const Row& r : rows) {
        ZoomRatio up = r.from, down = r.from;
        EXPECT_EQ(ZoomStepUp(up), r.upOk) << r.from.num << "/" << r.from.den;
        EXPECT_EQ(up, r.up) << r.from.num << "/" << r.from.den;
        EXPECT_EQ(ZoomStepDown(down), r.downOk) << r.from.num << "/" << r.from.den;
        EXPECT_EQ(down, r.down) << r.from.num << "/" << r.from.den;
    }
}

TEST(ZoomSteps, ClampHoldsTheRatioBetweenOneTwentiethAndSixteen)
{
    EXPECT_EQ(ClampZoomRatio({1, 40}), (ZoomRatio{1, 20}));
    EXPECT_EQ(ClampZoomRatio({50, 2}), (ZoomRatio{16, 1}));
    EXPECT_EQ(ClampZoomRatio({0, 100}), (ZoomRatio{1, 20}));
    EXPECT_EQ(ClampZoomRatio({33, 100}), (ZoomRatio{33, 100})); // kept unreduced
    EXPECT_FALSE(IsUsableZoom({1, 0}));
    EXPECT_FALSE(IsUsableZoom({1, -2}));
}

TEST(ZoomSteps, LiveStepsStopAtTenAndFourHundredPercent)
{
    EXPECT_EQ(LiveZoomStepUp(100), 150);
    EXPECT_EQ(LiveZoomStepUp(34), 40);
    EXPECT_EQ(LiveZoomStepUp(400), -1);
    EXPECT_EQ(LiveZoomStepDown(100), 90);
    EXPECT_EQ(LiveZoomStepDown(67), 60);
    EXPECT_EQ(LiveZoomStepDown(10), -1);
}

TEST(FitZoom, ScrollBarsGiveTheirRoomBackAndAppearWhenFittingNeedsThem)
{
    const int bar = 17;
    struct Row
    {
        FitMode mode;
        QSize image;
        QSize client;
        bool hShown, vShown;
        int percent;
    };
    const Row rows[] = {
        // 1000 x 4000 into 500 x 400: 50 % first, but 2000 > 400 needs a vertical
        // bar, so (500 - 17) / 1000.
        {FitMode::Width, {1000, 4000}, {500, 400}, false, false, 48},
        {FitMode::Width, {1000, 400}, {500, 400}, false, false, 50},   // 200 fits: no bar
        {FitMode::Width, {1000, 4000}, {483, 400}, false, true, 48},   // the shown bar's width counts
        {FitMode::Height, {4000, 1000}, {400, 500}, false, false, 48},
        {FitMode::Whole, {1000, 4000}, {500, 400}, false, false, 10},
        {FitMode::Whole, {1000, 4000}, {483, 383}, true, true, 10},
        {FitMode::Whole, {100, 100}, {500, 400}, false, false, 400},
    };
    for (const Row& r : rows) {
        const ScrollBarState bars{r.hShown, r.vShown, bar, bar};
        EXPECT_EQ(FitZoomPercent(r.mode, r.image, r.client, bars), r.percent)
            << int(r.mode) << " " << r.image.width() << "x" << r.image.height();
    }
    EXPECT_EQ(FitZoomPercent(FitMode::Whole, QSize(0, 10), QSize(500, 400), {}), 0);
}

TEST(ZoomCentre, TheImagePointUnderTheCentreStaysThere)
{
    const QSize image(4000, 3000);
    const QSize client(800, 600);
    const ZoomRatio steps[] = {{1, 1}, {3, 2}, {2, 1}, {1, 2}, {1, 3}, {16, 1}, {1, 20}};
    // Scroll positions from which every step can bring the point back to the centre
    // (near the image's edges the scroll bars' ends hold the view back).
    for (const QPoint& scroll : {QPoint(1234, 777), QPoint(1600, 1200)}) {
        const ZoomRatio from{1, 1};
        const QPoint centre = CentreImagePointForZoom(image, from, client, scroll);
        for (const ZoomRatio& to : steps) {
            const QSize zoomed = ZoomedSize(image, to);
            const QPoint newScroll = ScrollForCentre(centre, to, zoomed, client);
            const QRect display = ImageDisplayRect(zoomed, client);
            QPoint after;
            ASSERT_TRUE(CenterImagePoint(display, image, client, newScroll, after));
            // Within one image pixel at every zoom that scrolls; the middle when the
            // whole axis shows.
            const QPoint expected(zoomed.width() > client.width() ? centre.x() : image.width() / 2,
                                  zoomed.height() > client.height() ? centre.y() : image.height() / 2);
            EXPECT_NEAR(after.x(), expected.x(), 1 + to.den / to.num) << to.num << "/" << to.den;
            EXPECT_NEAR(after.y(), expected.y(), 1 + to.den / to.num) << to.num << "/" << to.den;
        }
    }
}

TEST(ZoomCentre, CentreOffTheImageIsNotAPoint)
{
    QPoint p;
    const QRect display = ImageDisplayRect(QSize(100, 50), QSize(800, 600)); // centred, small
    EXPECT_TRUE(CenterImagePoint(display, QSize(100, 50), QSize(800, 600), QPoint(0, 0), p));
    EXPECT_EQ(p, QPoint(50, 25));
    EXPECT_FALSE(CenterImagePoint(QRect(0, 0, 100, 50), QSize(100, 50), QSize(800, 600), QPoint(0, 0), p));
    EXPECT_FALSE(CenterImagePoint(QRect(), QSize(), QSize(800, 600), QPoint(0, 0), p));
}

TEST(ScrollSteps, HalfAPageAndATwentiethFromTwentyPixels)
{
    int page = -1, line = -1;
    EXPECT_TRUE(ScrollStepsForPage(600, page, line));
    EXPECT_EQ(page, 300);
    EXPECT_EQ(line, 30);
    EXPECT_TRUE(ScrollStepsForPage(20, page, line));
    EXPECT_EQ(line, 1);
    page = line = -1;
    EXPECT_FALSE(ScrollStepsForPage(19, page, line));
    EXPECT_EQ(page, -1);
}

// The first zoom of a new window: per side the largest listed fraction at which
// the image fits, the smaller of the two.
TEST(FitZoom, ChooseFitZoomStepTakesTheFirstFractionThatFits)
{
    struct Row
    {
        int n, s;
        bool deep;
        ZoomRatio zoom;
    } rows[] = {
        {100, 100, false, {1, 1}},   {101, 100, false, {9, 10}},  {125, 100, false, {4, 5}},
        {126, 100, false, {3, 4}},   {181, 100, false, {55, 100}}, {200, 100, false, {1, 2}},
        {222, 100, false, {45, 100}}, {500, 100, false, {1, 5}},  {666, 100, false, {15, 100}},
        {667, 100, false, {1, 10}},  {5000, 100, false, {1, 10}}, {1001, 100, true, {1, 10}},
        {2001, 100, true, {1, 20}},  {1000, 100, true, {1, 10}},
        // 55 x n leaves the range of int: the step is still found.
        {50000000, 10000000, false, {1, 5}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ChooseFitZoomStep(r.n, r.s, r.deep), r.zoom) << r.n << " in " << r.s << " deep " << r.deep;
}

TEST(FitZoom, SmallerSideWinsAndEqualRatiosTakeTheHeights)
{
    // 4000 x 3000 in a 1000 x 700 client with a 20-pixel caption: 972 x 652 left,
    // 1/5 both ways.
    const FitArea area{1000, 700, 28, 28, 20};
    EXPECT_EQ(FitImageToArea(4000, 3000, area, false), (ZoomRatio{1, 5}));
    // Width 1/2, height 1/5: the height's.
    EXPECT_EQ(FitImageToArea(1900, 3000, area, false), (ZoomRatio{1, 5}));
    EXPECT_EQ(FitImageToArea(2400, 1600, area, false), (ZoomRatio{4, 10}));
    EXPECT_EQ(FitImageToArea(100, 100, FitArea{20, 700, 28, 28, 20}, false), (ZoomRatio{1, 1}));
}

} // namespace
