// Where the image lies in the view and which part of it a paint blits.

#include "view/ViewGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageDisplayRect, CentredWhereSmallerThanTheClientOtherwiseAtTheOrigin)
{
    EXPECT_EQ(ImageDisplayRect(QSize(300, 200), QSize(801, 600)), QRect(250, 200, 300, 200));
    EXPECT_EQ(ImageDisplayRect(QSize(3000, 200), QSize(800, 600)), QRect(0, 200, 3000, 200));
    EXPECT_EQ(ImageDisplayRect(QSize(800, 600), QSize(800, 600)), QRect(0, 0, 800, 600));
    EXPECT_TRUE(ImageDisplayRect(QSize(0, 0), QSize(800, 600)).isEmpty());
    EXPECT_EQ(ZoomedSize(QSize(1001, 3), ZoomRatio{1, 2}), QSize(501, 2)); // MulDiv rounds
}

TEST(BlitRects, AWholeImageInsideTheClientIsBlittedWhole)
{
    const QRect display = ImageDisplayRect(QSize(500, 400), QSize(800, 600));
    const BlitRects r = ComputeBlitRects(display, QSize(800, 600), QPoint(0, 0), QSize(1000, 800), {1, 2}, false);
    EXPECT_EQ(r.dest, QRect(0, 0, 500, 400));
    EXPECT_EQ(r.source, QRect(0, 0, 1000, 800));
}

TEST(BlitRects, AtOneToOneOrFromACopyTheClientWindowIsBlittedAsItIs)
{
    const QRect display(0, 0, 5000, 4000);
    const QSize client(800, 600);
    const BlitRects one = ComputeBlitRects(display, client, QPoint(1000, 700), QSize(5000, 4000), {1, 1}, false);
    EXPECT_EQ(one.dest, QRect(1000, 700, 800, 600));
    EXPECT_EQ(one.source, one.dest);
    // Scrolled past the end (the bars bound it, but a stale position must not
    // blit beyond the image).
    const BlitRects end = ComputeBlitRects(display, client, QPoint(4900, 3900), QSize(5000, 4000), {1, 1}, false);
    EXPECT_EQ(end.dest, QRect(4200, 3400, 800, 600));
    const BlitRects copy = ComputeBlitRects(display, client, QPoint(10, 20), QSize(5000, 4000), {1, 2}, true);
    EXPECT_EQ(copy.source, QRect(10, 20, 800, 600));
}

TEST(BlitRects, ZoomedSourcesAreWidenedToWholeCyclesWithAMargin)
{
    // 3/2: a cycle is 3 display pixels for 2 image pixels, c = 3.
    const ZoomRatio zoom{3, 2};
    const QRect display(0, 0, 6000, 4500);
    const BlitRects r = ComputeBlitRects(display, QSize(800, 600), QPoint(1500, 900), QSize(4000, 3000), zoom, false);
    // Start: 1500 -> 1000, r = 1, so two cycles more: 993. End: 2300 -> 1533,
    // r = 0, three cycles on: 1542. Likewise 900 -> 594 and 1500 -> 1008.
    EXPECT_EQ(r.source, QRect(QPoint(993, 594), QPoint(1542 - 1, 1008 - 1)));
    // The destination is the snapped source zoomed back (MulDiv rounds 1489.5 up).
    EXPECT_EQ(r.dest, QRect(QPoint(1490, 891), QPoint(2313 - 1, 1512 - 1)));
}

TEST(SnapToZoomCycles, EachRuleOfTheMargin)
{
    struct Row
    {
        int displayStart, displayEnd, limit;
        ZoomRatio zoom;
        int start, end;
    };
    const Row rows[] = {
        {100, 200, 100000, {1, 8}, 798, 1603},     // c = 1: two cycles back, three on
        {1000, 1800, 100000, {16, 1}, 16, 160},    // 63 -> 63 - 15 - 32; 113 -> 113 - 1 + 48
        {10, 1800, 120, {16, 1}, 0, 120},          // the image bounds both ends
        {35000, 35000, 100000, {100, 1}, 200, 500},     // r + c >= 128: one cycle back; k = 2
        {230000, 230000, 100000, {200, 1}, 1000, 1400}, // r >= 128: back to the cycle start
    };
    for (const Row& r : rows) {
        const Span s = SnapToZoomCycles(r.displayStart, r.displayEnd, r.limit, r.zoom);
        EXPECT_EQ(s.start, r.start) << r.zoom.num << "/" << r.zoom.den;
        EXPECT_EQ(s.end, r.end) << r.zoom.num << "/" << r.zoom.den;
    }
}

} // namespace
