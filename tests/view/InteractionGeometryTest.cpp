// The geometry of the view's mouse handling: point mapping, hit tests, clamped
// moves and resizes, the calibration line and the cross hair.

#include "view/InteractionGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// --- Points ------------------------------------------------------------------

TEST(InteractionGeometryTest, ImagePointsSurviveTheRoundTripAtEveryZoomFromOneUp)
{
    // All the points lie inside this image, the last being its bottom right pixel, so the
    // conversion back must report true for each of them. The scroll and the origin are nonzero and
    // differ on both axes, so a wrong sign or a swapped axis would show.
    const QSize image(300, 200);
    const QPoint scroll(7, 3), origin(12, 5);
    int checked = 0;
    for (const ZoomRatio& zoom : ZoomSteps) {
        // Below 1/1 several image pixels share one client pixel, so the way back cannot tell them
        // apart and equality would not hold.
        if (zoom.num < zoom.den)
            continue;
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 7), QPoint(151, 99), QPoint(299, 199)}) {
            // The two mappings must round in a matching way. At a zoom such as 3/2, rounding down
            // both times would lose a pixel: image 1 gives client 1, and 1 * 2 / 3 gives image 0.
            const QPoint client = ImageToClientPoint(p, scroll, origin, zoom);
            QPoint back;
            EXPECT_TRUE(ClientToImagePoint(client, scroll, origin, zoom, image, back))
                << zoom.num << "/" << zoom.den;
            EXPECT_EQ(back, p) << zoom.num << "/" << zoom.den;
            ++checked;
        }
    }
    // Counting the checks keeps the test from passing when the loop skips steps, and makes a
    // change to the zoom table visible here.
    EXPECT_EQ(checked, 15 * 5); // 1/1 and the 14 steps above it
}

TEST(InteractionGeometryTest, ClientToImagePointUsesTheZoomAndReportsTheImageBounds)
{
    QPoint p;
    // At 1/2 a client pixel stands for two image pixels: 10 * 2 / 1 = 20 and 4 * 2 / 1 = 8.
    EXPECT_TRUE(ClientToImagePoint({10, 4}, {0, 0}, {0, 0}, ZoomRatio{1, 2}, QSize(100, 100), p));
    EXPECT_EQ(p, QPoint(20, 8));
    // Scroll adds, the display origin subtracts.
    EXPECT_TRUE(ClientToImagePoint({10, 10}, {5, 0}, {3, 2}, ZoomRatio{1, 1}, QSize(100, 100), p));
    // x is 10 + 5 - 3 = 12 and y is 10 + 0 - 2 = 8.
    EXPECT_EQ(p, QPoint(12, 8));
    // The bounds are half open: 99 is the last column and row of a 100 pixel image, while 100 on
    // either axis is already outside.
    EXPECT_TRUE(ClientToImagePoint({99, 99}, {0, 0}, {0, 0}, ZoomRatio{1, 1}, QSize(100, 100), p));
    EXPECT_FALSE(ClientToImagePoint({100, 50}, {0, 0}, {0, 0}, ZoomRatio{1, 1}, QSize(100, 100), p));
    EXPECT_FALSE(ClientToImagePoint({50, 100}, {0, 0}, {0, 0}, ZoomRatio{1, 1}, QSize(100, 100), p));
    // One pixel left of the image at 200 % is off it, not on its first column.
    EXPECT_FALSE(ClientToImagePoint({9, 20}, {0, 0}, {10, 10}, ZoomRatio{2, 1}, QSize(100, 100), p));
    // The point is written even when the result is false. (9 - 10) / 2 is -0.5, which must round
    // down to -1; cutting toward zero would give column 0.
    EXPECT_EQ(p.x(), -1);
}

// --- Hit tests ---------------------------------------------------------------

TEST(InteractionGeometryTest, HitTestRectHandleFindsHandlesInsideAndNothing)
{
    // The far edges are x + width and y + height, one more than QRect::right() and QRect::bottom()
    // return. The handles sit on these edges and on their midpoints.
    const QRect rect(100, 100, 100, 60); // edges 100, 100, 200, 160
    const QRect display(0, 0, 500, 400);
    struct Row
    {
        QPoint point;
        // Handles count clockwise from the top left corner: 1, 3, 5, 7 are corners and 2, 4, 6, 8
        // the edges between them. 0 is the inside and -1 a miss.
        int hit;
    } rows[] = {
        {{100, 100}, 1}, {{95, 95}, 1},   {{150, 105}, 2}, {{200, 100}, 3}, {{205, 130}, 4},
        {{200, 160}, 5}, {{150, 160}, 6}, {{100, 160}, 7}, {{96, 130}, 8},  {{150, 130}, 0},
        {{105, 120}, 0}, {{104, 120}, -1}, {{94, 130}, -1}, {{300, 300}, -1}, {{194, 130}, 0},
        {{195, 120}, -1},
    };
    // With a tolerance of 5 a handle reaches 5 pixels each way, inclusive: x 205 still hits handle
    // 4, x 94 misses handle 8. The inside begins 5 pixels within the edge, so away from the
    // handles there is a dead band: (104, 120) is a miss and (105, 120) is inside. On the right it
    // ends before 195.
    for (const Row& row : rows)
        EXPECT_EQ(HitTestRectHandle(row.point, rect, display, false, 5), row.hit)
            << row.point.x() << "," << row.point.y();
}

TEST(InteractionGeometryTest, ARectangleCoveringTheDisplayOrTheFrameHasOnlyHandles)
{
    const QRect display(0, 0, 200, 100);
    // Such a rectangle has nowhere to be moved to, so its middle reports -1 instead of 0, while
    // its corners can still be grabbed.
    EXPECT_EQ(HitTestRectHandle({100, 50}, display, display, false, 5), -1);
    EXPECT_EQ(HitTestRectHandle({0, 0}, display, display, false, 5), 1);
    EXPECT_EQ(HitTestRectHandle({200, 100}, display, display, false, 5), 5);
    const QRect smaller(10, 10, 100, 50);
    EXPECT_EQ(HitTestRectHandle({50, 30}, smaller, display, false, 5), 0);
    // The fourth argument alone turns the inside off: the same point and rectangle gave 0 with
    // false.
    EXPECT_EQ(HitTestRectHandle({50, 30}, smaller, display, true, 5), -1);

    EXPECT_TRUE(CoversFrame(QRectF(0, 0, 640, 480), QSizeF(640, 480)));
    // An excess of 1e-8, as floating-point scaling can leave, still counts as covering; half a
    // pixel too little does not.
    EXPECT_TRUE(CoversFrame(QRectF(0, 0, 640 + 1e-8, 480), QSizeF(640, 480)));
    EXPECT_FALSE(CoversFrame(QRectF(0, 0, 639.5, 480), QSizeF(640, 480)));
}

TEST(InteractionGeometryTest, LineHitTestsMeasureToTheInfiniteLineAndNeverDivideByZero)
{
    const QPointF a(10, 10), b(110, 10);
    // The tolerance is inclusive: y 14 is exactly 4 away from the line at y 10, and 14.5 is too
    // far.
    EXPECT_TRUE(HitTestLine({60, 14}, a, b, 4));
    EXPECT_FALSE(HitTestLine({60, 14.5}, a, b, 4));
    EXPECT_TRUE(HitTestLine({300, 7}, a, b, 4)); // beyond the ends: still the line
    // A diagonal: (0, 0)-(100, 100); (50, 55) lies 5 / sqrt(2) away.
    EXPECT_TRUE(HitTestLine({50, 55}, {0, 0}, {100, 100}, 4));
    // One pixel further down the distance is 6 / sqrt(2), about 4.24, which is over the tolerance
    // of 4.
    EXPECT_FALSE(HitTestLine({50, 56}, {0, 0}, {100, 100}, 4));
    // Coinciding ends: no line, but the end square still grabs it.
    EXPECT_FALSE(HitTestLine({20, 20}, {20, 20}, {20, 20}, 4));
    // The end is tested per axis and not by distance: (26, 14) is 6 off on both axes and hits,
    // though it lies about 8.5 away. An offset of 7 on one axis misses.
    EXPECT_TRUE(HitTestLineEnd({26, 14}, {20, 20}, 6));
    EXPECT_FALSE(HitTestLineEnd({27, 20}, {20, 20}, 6));
}

// --- Rectangles --------------------------------------------------------------

TEST(InteractionGeometryTest, NormalizeDragRectOrdersAndClips)
{
    const QRect display(10, 10, 100, 100);
    QRect out;
    EXPECT_TRUE(NormalizeDragRect({60, 70}, {20, 30}, display, out));
    // The size is the plain difference of the corners, 60 - 20 = 40 and 70 - 30 = 40, without
    // counting the end pixel.
    EXPECT_EQ(out, QRect(20, 30, 40, 40));
    EXPECT_TRUE(NormalizeDragRect({0, 0}, {500, 50}, display, out));
    // The display spans 10 to 110 on both axes, so x 0 to 500 becomes 10 to 110 and y 0 to 50
    // becomes 10 to 50.
    EXPECT_EQ(out, QRect(10, 10, 100, 40));
    // A drag without extent is refused, and so is one that lies wholly left of the display and is
    // empty after clipping.
    EXPECT_FALSE(NormalizeDragRect({30, 30}, {30, 30}, display, out));
    EXPECT_FALSE(NormalizeDragRect({0, 0}, {5, 50}, display, out));
}

struct OverlayRow
{
    const char* name;
    // Selects which of the three functions the row runs. MinSize also resizes, but stops at a
    // smallest size instead of letting an edge cross the opposite one.
    enum Op { Move, Resize, MinSize } op;
    QRectF rect;
    double dx, dy;
    // The dragged handle, in the numbering of the hit test. Move rows leave it at 0.
    int handle;
    QRectF expected;
    // The handle after the step. It differs from the one before when a dragged edge has crossed
    // its opposite, so that the drag goes on with the edge now under the mouse.
    int expectedHandle;
    // Read by MinSize rows only; the smallest height is fixed at 32 in the call.
    double minWidth = 32;
};

TEST(InteractionGeometryTest, OverlayMovesAndResizesStayInsideTheirBounds)
{
    const QSizeF bound(200, 100);
    const QRectF r(QPointF(50, 20), QPointF(100, 60));
    // Builds a rectangle from left, top, right and bottom, so the rows can state edges rather than
    // sizes.
    auto edges = [](double l, double t, double rr, double b) { return QRectF(QPointF(l, t), QPointF(rr, b)); };
    // Moves keep the size: left 50 - 80 is cut to 0 and the right edge becomes 50. A resize may
    // swap edges: handle 1 dragged by 60 takes left 50 to 110, past right 100, so the result spans
    // 100 to 110 and the handle becomes 3. With a minimum width of 32, left 50 + 40 = 90 is held
    // at 100 - 32 = 68.
    const OverlayRow rows[] = {
        {"move stops at 0", OverlayRow::Move, r, -80, -5, 0, edges(0, 15, 50, 55), 0},
        {"move stops at the bound", OverlayRow::Move, r, 150, 70, 0, edges(150, 60, 200, 100), 0},
        {"zero move", OverlayRow::Move, r, 0, 0, 0, r, 0},
        {"left edge follows", OverlayRow::Resize, r, -10, 0, 8, edges(40, 20, 100, 60), 8},
        {"edge clamped at 0", OverlayRow::Resize, r, -90, -90, 1, edges(0, 0, 100, 60), 1},
        {"1 across the right edge is 3", OverlayRow::Resize, r, 60, 0, 1, edges(100, 20, 110, 60), 3},
        {"1 across the bottom edge is 7", OverlayRow::Resize, r, 0, 50, 1, edges(50, 60, 100, 70), 7},
        {"1 across both is 5", OverlayRow::Resize, r, 60, 50, 1, edges(100, 60, 110, 70), 5},
        {"2 across is 6", OverlayRow::Resize, r, 0, 45, 2, edges(50, 60, 100, 65), 6},
        {"6 across is 2", OverlayRow::Resize, r, 0, -45, 6, edges(50, 15, 100, 20), 2},
        {"4 across is 8", OverlayRow::Resize, r, -55, 0, 4, edges(45, 20, 50, 60), 8},
        {"8 across is 4", OverlayRow::Resize, r, 55, 0, 8, edges(100, 20, 105, 60), 4},
        {"3 across the left edge is 1", OverlayRow::Resize, r, -60, 0, 3, edges(40, 20, 50, 60), 1},
        {"5 across both is 1", OverlayRow::Resize, r, -60, -50, 5, edges(40, 10, 50, 20), 1},
        {"7 across the top edge is 1", OverlayRow::Resize, r, 0, -45, 7, edges(50, 15, 100, 20), 1},
        {"swap clamps at the bound", OverlayRow::Resize, r, 300, 0, 1, edges(100, 20, 200, 60), 3},
        {"min width from the left", OverlayRow::MinSize, r, 40, 0, 8, edges(68, 20, 100, 60), 8},
        {"min width 48", OverlayRow::MinSize, r, -40, 0, 4, edges(50, 20, 98, 60), 4, 48},
        {"min height 32", OverlayRow::MinSize, r, 0, 30, 2, edges(50, 28, 100, 60), 2},
        {"min height from the bottom", OverlayRow::MinSize, r, 0, -30, 6, edges(50, 20, 100, 52), 6},
        {"min size keeps the bound", OverlayRow::MinSize, r, 150, 60, 5, edges(50, 20, 200, 100), 5},
    };
    for (const OverlayRow& row : rows) {
        // Both resize functions take the handle from this variable and may change it, so each row
        // works on a copy and the table stays constant.
        int handle = row.handle;
        QRectF got;
        switch (row.op) {
        case OverlayRow::Move: got = MoveRectClamped(row.rect, row.dx, row.dy, bound); break;
        case OverlayRow::Resize: got = ResizeRectClamped(row.rect, row.dx, row.dy, handle, bound); break;
        case OverlayRow::MinSize:
            got = ResizeRectMinSize(row.rect, row.dx, row.dy, handle, row.minWidth, 32, bound);
            break;
        }
        EXPECT_EQ(got, row.expected) << row.name;
        EXPECT_EQ(handle, row.expectedHandle) << row.name;
    }
}

TEST(InteractionGeometryTest, TheCalibrationLineStopsAtTheImageBorder)
{
    const QSizeF image(200, 100);
    const QLineF line(20, 50, 120, 50);
    // The whole line past the right edge stops there and keeps its length.
    const QLineF moved = MoveCalibrationLine(line, 150, -70, CalibrationWholeLine, image);
    EXPECT_EQ(moved, QLineF(100, 0, 200, 0));
    EXPECT_DOUBLE_EQ(moved.length(), line.length());
    // One end is clamped on its own; the other stays.
    EXPECT_EQ(MoveCalibrationLine(line, -50, 80, CalibrationFirstEnd, image), QLineF(0, 100, 120, 50));
    EXPECT_EQ(MoveCalibrationLine(line, 100, 0, CalibrationSecondEnd, image), QLineF(20, 50, 200, 50));
    EXPECT_EQ(MoveCalibrationLine(line, 5, 5, CalibrationNone, image), line);
}

TEST(InteractionGeometryTest, StepsBelowOneHundredthOfAPixelAreNoise)
{
    // The limit applies to the size of the step on either axis, whatever its sign, and 0.01 itself
    // already counts.
    EXPECT_FALSE(IsDragStep(0.0099, -0.0099));
    EXPECT_TRUE(IsDragStep(0.01, 0));
    EXPECT_TRUE(IsDragStep(0, -0.01));
}

// --- Cross hair --------------------------------------------------------------

TEST(InteractionGeometryTest, CrossHairLinesFollowTheSetting)
{
    const QRect client(0, 0, 300, 200);
    // A negative setting draws nothing, 0 draws one line per direction, and a positive one draws a
    // pair at that distance on both sides of the point.
    EXPECT_TRUE(CrossHairLines(-1, {50, 60}, client).empty());
    const std::vector<QLine> one = CrossHairLines(0, {50, 60}, client);
    // The count is asserted before indexing, since reading past the end of the vector would be
    // undefined. Vertical lines come first.
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0], QLine(50, 0, 50, 199));
    EXPECT_EQ(one[1], QLine(0, 60, 299, 60));
    const std::vector<QLine> framed = CrossHairLines(3, {50, 60}, client);
    ASSERT_EQ(framed.size(), 4u);
    // With setting 3 the verticals are at 50 - 3 and 50 + 3, the horizontals at 60 - 3 and 60 + 3.
    // They end at 299 and 199, the last pixels of the client.
    EXPECT_EQ(framed[0], QLine(47, 0, 47, 199));
    EXPECT_EQ(framed[1], QLine(53, 0, 53, 199));
    EXPECT_EQ(framed[2], QLine(0, 57, 299, 57));
    EXPECT_EQ(framed[3], QLine(0, 63, 299, 63));
}

} // namespace

// --- Calibration line placement and autofocus zones ----------------------------

namespace {

TEST(InteractionGeometryTest, ANewCalibrationLineSpansTheVisibleWidthAtMidHeight)
{
    struct Case
    {
        QRect display;
        QPoint scroll;
        int num, den;
        // In image coordinates, so zoom and scroll are already taken out.
        QLineF line;
    } cases[] = {
        // 1000 x 500 at 1/1 in an 800 x 600 client, scrolled to x 100, centred vertically.
        {QRect(0, 50, 1000, 500), QPoint(100, 0), 1, 1, QLineF(180, 250, 820, 250)},
        // The same image at 1/2 fits: 10 % to 90 % of the whole width.
        {QRect(150, 175, 500, 250), QPoint(0, 0), 1, 2, QLineF(100, 250, 900, 250)},
        // Taller than the client: the middle of the scrolled part.
        {QRect(0, 0, 400, 1200), QPoint(0, 300), 2, 1, QLineF(20, 300, 180, 300)},
    };
    // In the first case the client shows image columns 100 to 900, and a tenth of that width is
    // left free at each end: 180 to 820. In the last, rows 300 to 900 of the zoomed picture are
    // visible; their middle, 600, is image row 300 at 2/1.
    for (const Case& c : cases)
        EXPECT_EQ(PlaceCalibrationLine(c.display, c.scroll, QSize(800, 600), c.num, c.den), c.line)
            << c.num << "/" << c.den;
}

TEST(InteractionGeometryTest, APointPicksTheZoneOfItsColumnAndRow)
{
    struct Case
    {
        QPoint point;
        int columns, rows;
        QSize image;
        // Zones count row by row from 0, so the number is row * columns + column; -1 means there
        // is no zone.
        int zone;
    } cases[] = {
        {QPoint(999, 0), 3, 1, QSize(1000, 10), 2},     // the last column, never one past it
        {QPoint(0, 0), 3, 1, QSize(1000, 10), 0},
        {QPoint(500, 0), 0, 1, QSize(1000, 10), -1},    // no columns
        {QPoint(500, 0), 3, 0, QSize(1000, 10), -1},    // no rows
        {QPoint(5, 5), 20, 2, QSize(10, 10), -1},       // finer than the image: no zone size
        {QPoint(260, 260), 4, 4, QSize(400, 400), 10},  // row 2, column 2
        {QPoint(-5, 900), 4, 4, QSize(400, 400), 12},   // clamped into the grid
    };
    // A zone is 1000 / 3 = 333 pixels wide in whole numbers, so x 999 gives 3 and must be held at
    // column 2. With 20 columns on 10 pixels the width would be 0, which has to be caught before
    // dividing.
    for (const Case& c : cases)
        EXPECT_EQ(AfZoneFromPoint(c.point, c.columns, c.rows, c.image), c.zone) << c.point.x() << "," << c.point.y();
    // The way back from the number: 10 is row 2, column 2 of 100 pixel zones. 16 is one past the
    // last zone of a 4 by 4 grid and gives a null rectangle.
    EXPECT_EQ(AfZoneRect(10, 4, 4, QSize(400, 400)), QRect(200, 200, 100, 100));
    EXPECT_TRUE(AfZoneRect(16, 4, 4, QSize(400, 400)).isNull());
}

} // namespace
