// The circle and angle tools in a real image view: each kind drawn with clicks
// and modifier keys, the values its objects then report, and the cursor over the
// handles that move a whole object.

#include "measure/tools/DrawingTools.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Angle.h"
#include "measure/objects/Circle.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "tests/measure/tools/ToolViewFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <numbers>

namespace {

// Draws circles and angles by simulated clicks and checks the finished objects through the values
// they report. A test picks a command with Choose, clicks the points, and fetches the resulting
// shape with Only; while points are still missing, the shape is held as the tool's pending object.
// The expected figures follow from the clicked coordinates by plain geometry, which needs a view
// at 1:1. Angle unit, length unit and resolution are shared state that decides how the same
// shape's values read.
class CircleToolTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        // Set before any angle is drawn, because the angle texts expected below are in degrees.
        AngleUnit = 1;
        OpenView(ToolViewPicture(200, 150));
        // Equal zoom terms mean 1:1, so clicked positions can be used directly as image
        // coordinates in the expected values.
        ASSERT_EQ(set->selection->zoomNum, set->selection->zoomDen);
    }
};


TEST_F(CircleToolTest, ACircleByCentreAndRadiusPointMeasuresInPixelsAndCalibrated)
{
    Choose(ID_MEASURE_CIRCLE_CENTER_RADIUS);
    ClickAt(100, 75);
    // The circle is already on the layer after its first click, while the drawing still goes on.
    auto* shape = Only<Circle>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(DrawingWindow, view);
    EXPECT_EQ(shape->subKind, CircleSubKind::CenterRadius);
    ClickAt(110, 75);
    EXPECT_EQ(DrawingWindow, nullptr);
    EXPECT_EQ(tools->circle.pending, nullptr);
    EXPECT_TRUE(shape->finished);
    // Centre (100, 75) and rim point (110, 75) give radius 10: diameter 20, perimeter 2π·10 =
    // 62.83, area π·100 = 314.16.
    EXPECT_EQ(Value(shape, T("ids_center")), QStringLiteral("(100.00, 75.00)"));
    EXPECT_EQ(Value(shape, T("ids_sheet3")), Px("20.00"));
    EXPECT_EQ(Value(shape, T("ids_radius")), Px("10.00"));
    EXPECT_EQ(Value(shape, T("ids_perimeter")), Px("62.83"));
    EXPECT_EQ(Value(shape, T("ids_sheet4")), Px("314.16", true));

    // Two pixels per unit of the current unit.
    CurrentLengthUnit = 2;
    // A factor of zero would make the resolution below zero pixels per unit, and the calibrated
    // values would mean nothing.
    ASSERT_GT(LengthUnitTable[2].factor, 0);
    LayerSetSetResolution(set, 2.0 * LengthUnitTable[2].factor);
    // At two pixels per unit lengths halve and areas fall to a quarter: radius 10 becomes 5.00 and
    // 314.16 becomes 78.54. The suffixes come from the program's own functions, so the test does
    // not fix their spelling.
    QString area = QStringLiteral("78.54");
    AppendAreaUnit(area, true);
    QString radius = QStringLiteral("5.00");
    AppendLengthUnit(radius, true);
    EXPECT_EQ(Value(shape, T("ids_sheet4")), area);
    EXPECT_EQ(Value(shape, T("ids_radius")), radius);
}

TEST_F(CircleToolTest, EachCircleCommandDrawsItsKindWithItsClicks)
{
    struct Case
    {
        UINT command;
        int subKind;
        std::vector<QPoint> clicks;
        // Points the finished shape stores. This equals the number of clicks except for the
        // two-point circle, which reports 0.
        int pointCount;
    };
    const std::vector<Case> cases = {
        {ID_MEASURE_CIRCLE_2POINTS, CircleSubKind::Diameter, {{90, 75}, {110, 75}}, 0},
        {ID_MEASURE_CIRCLE_3POINTS, CircleSubKind::ThreePoint, {{90, 75}, {100, 65}, {110, 75}}, 3},
        {ID_MEASURE_ARC, CircleSubKind::Arc, {{50, 60}, {60, 50}, {50, 40}}, 3},
        {ID_MEASURE_ANNULUS_CENTER_RADIUS, CircleSubKind::Annulus, {{100, 75}, {110, 75}, {120, 75}}, 3},
        {ID_MEASURE_ANNULUS_3POINTS, CircleSubKind::Annulus3, {{90, 75}, {100, 65}, {110, 75}, {120, 75}}, 4},
        {ID_MEASURE_TWO_CIRCLES_CENTER_RADIUS, CircleSubKind::TwoCircles, {{40, 75}, {50, 75}, {120, 75}, {140, 75}}, 4},
        {ID_MEASURE_TWO_CIRCLES_3POINTS, CircleSubKind::TwoCircles3,
         {{30, 75}, {40, 65}, {50, 75}, {110, 75}, {120, 65}, {130, 75}}, 6},
        {ID_MEASURE_CIRCLE_HOLLOWNESS, CircleSubKind::Hollowness,
         {{95, 75}, {100, 70}, {105, 75}, {90, 75}, {100, 65}, {110, 75}}, 6},
    };
    for (const Case& c : cases) {
        Choose(c.command);
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            // Checked before each click. At first Only must find no circle, although the previous
            // case finished one; from the second click on, the one circle must be the pending one.
            EXPECT_EQ(i == 0 ? nullptr : tools->circle.pending, Only<Circle>()) << c.subKind << " " << i;
            ClickAt(c.clicks[i].x(), c.clicks[i].y());
        }
        auto* shape = Only<Circle>();
        ASSERT_TRUE(shape) << c.subKind;
        EXPECT_EQ(shape->subKind, c.subKind);
        EXPECT_EQ(shape->pointCount, c.pointCount) << c.subKind;
        EXPECT_EQ(tools->circle.pending, nullptr) << c.subKind;
        EXPECT_TRUE(shape->finished) << c.subKind;
        EXPECT_TRUE(shape->IsMeasurable()) << c.subKind;
    }
    // The mean rows of the two circles of radii 10 and 20.
    Choose(ID_MEASURE_TWO_CIRCLES_CENTER_RADIUS);
    // Index 5 is the two-circles case by centre and radius, so inserting or reordering cases above
    // changes what is drawn here.
    for (const QPoint& p : cases[5].clicks)
        ClickAt(p.x(), p.y());
    std::vector<QString> means;
    // Several rows share this name, so they are gathered in row order instead of being looked up
    // by name.
    for (const ResultRow& row : Rows(Only<Circle>()))
        if (row.name == T("ids_avg"))
            means.push_back(row.value);
    // Means of diameters 20 and 40, radii 10 and 20, perimeters 62.83 and 125.66, and areas 314.16
    // and 1256.64.
    EXPECT_EQ(means, (std::vector<QString>{QStringLiteral("30.00"), QStringLiteral("15.00"),
                                           QStringLiteral("94.25"), QStringLiteral("785.40")}));
}

TEST_F(CircleToolTest, ModifierKeysConstrainTheClickedPoints)
{
    // Ctrl on the third click of an annulus: P2 on the ray through P0 and P1.
    Choose(ID_MEASURE_ANNULUS_CENTER_RADIUS);
    ClickAt(50, 50);
    ClickAt(60, 60);
    ClickAt(90, 70, Qt::ControlModifier);
    auto* annulus = Only<Circle>();
    ASSERT_TRUE(annulus);
    // The ray from (50, 50) through (60, 60) is the diagonal, so equal x and y offsets prove the
    // constraint; the raw click at (90, 70) has offsets 40 and 20.
    EXPECT_EQ(annulus->pt[2].x() - 50, annulus->pt[2].y() - 50);

    // Shift on the third click of a 3-point angle: a right angle with its square.
    Choose(ID_MEASURE_ANGLE_3POINTS);
    ClickAt(100, 50);
    ClickAt(50, 50);
    // The second click is the vertex. The same three clicks without Shift measure 45 degrees in
    // the next test, so 90 can only come from the key.
    ClickAt(100, 0, Qt::ShiftModifier);
    auto* angle = Only<Angle>();
    ASSERT_TRUE(angle);
    EXPECT_EQ(tools->angle.pending, nullptr);
    EXPECT_TRUE(angle->IsComplete());
    EXPECT_EQ(Value(angle, T("ids_angle")), Deg("90.00"));
    // Asks for the marker of a right angle directly, not for that of the angle drawn above.
    EXPECT_EQ(AngleMarkerFor(std::numbers::pi / 2), AngleMarkerShape::Square);
}

TEST_F(CircleToolTest, AnglesOfThreeAndFourPoints)
{
    Choose(ID_MEASURE_ANGLE_3POINTS);
    // From the vertex (50, 50) one arm runs level to the right and the other to (100, 0), equally
    // far across and up: 45 degrees.
    ClickAll({{100, 50}, {50, 50}, {100, 0}});
    auto* three = Only<Angle>();
    ASSERT_TRUE(three);
    EXPECT_EQ(three->GetKind(), ShapeKind::Angle3);
    EXPECT_EQ(Value(three, T("ids_angle")), Deg("45.00"));
    // The label's top-left corner sits at the vertex.
    QPoint anchor;
    EXPECT_EQ(three->GetLabelAnchor(anchor), kLabelTopLeft);
    EXPECT_EQ(anchor, QPoint(50, 50));

    Choose(ID_MEASURE_ANGLE_4POINTS);
    ClickAll({{10, 10}, {110, 10}, {30, 20}});
    auto* four = Only<Angle>();
    ASSERT_TRUE(four);
    // Three clicks are not enough for this kind; the fourth ends it.
    EXPECT_EQ(tools->angle.pending, four);
    ClickAt(130, 120);
    EXPECT_EQ(tools->angle.pending, nullptr);
    EXPECT_EQ(four->GetKind(), ShapeKind::Angle4);
    EXPECT_EQ(Value(four, T("ids_angle")), Deg("45.00"));
    // The second line is y = x - 10, which meets y = 10 at x = 20. That lies before its first
    // point (30, 20), so the lines are extended to find the crossing.
    EXPECT_EQ(Value(four, T("ids_intersection")), QStringLiteral("(20.00, 10.00)"));

    Choose(ID_MEASURE_ANGLE_4POINTS);
    // The same two lines with the second one's ends swapped: direction counts, so 45 becomes 180 -
    // 45 = 135.
    ClickAll({{10, 10}, {110, 10}, {130, 120}, {30, 20}});
    EXPECT_EQ(Value(Only<Angle>(), T("ids_angle")), Deg("135.00"));
}

TEST_F(CircleToolTest, CentreHandlesShowTheMoveCursor)
{
    Choose(ID_MEASURE_ANNULUS_3POINTS);
    ClickAll({{90, 75}, {100, 65}, {110, 75}, {120, 75}});
    auto* shape = Only<Circle>();
    ASSERT_TRUE(shape);
    // Four clicked points plus the centre. Handles are numbered from 1, so the centre is handle 5.
    ASSERT_EQ(shape->GetHandleCount(), 5);
    const QCursor move = ViewCursors()[CursorLine];
    EXPECT_EQ(shape->GetHandleCursor(5, move).hotSpot(), move.hotSpot());
    EXPECT_EQ(shape->GetHandleCursor(5, move).shape(), move.shape());
    // A handle on a clicked point ignores the cursor passed in and gives the standard one.
    EXPECT_EQ(shape->GetHandleCursor(4, move).shape(), Qt::SizeAllCursor);

    // The select tool hands the views' move cursor to the object over its handles.
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_OBJECT_SELECT));
    // The shape must be selected before the mouse moves, since the cursor is tested over a
    // selected object's handle.
    LayerSetSelect(set, shape, false, false);
    QPointF centre;
    shape->GetHandlePos(centre, 5);
    MoveTo(At(qRound(centre.x()), qRound(centre.y())));
    // Copies of a pixmap share their cache key, so equal keys show that the view uses this very
    // cursor image and not a lookalike.
    EXPECT_EQ(Port()->cursor().pixmap().cacheKey(), move.pixmap().cacheKey());
}

} // namespace
