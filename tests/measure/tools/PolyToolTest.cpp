// The polygon tool in a real image view: each point-list kind drawn with clicks,
// freehand strokes and the right button, the values its objects then report, and
// what the view shows.

#include "measure/tools/DrawingTools.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Poly.h"
#include "measure/objects/ShapeLabels.h"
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

#include <cmath>
#include <numbers>

namespace {

// Draws with the polygon tool through mouse events on a real view, then checks the vertices, the
// reported rows and the painted pixels. A drawing starts with a command and clicks; it ends with
// the right button or, for kinds with a fixed number of points, with the last click. Until then
// the tool keeps the object as pending, and its last vertex can be a rubber band that follows the
// mouse. The view is opened at a zoom of 1:1, so the coordinates in the tests are pixels of the
// 200 by 150 picture.
class PolyToolTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        // The expected angles, such as 90.00 for a right angle, depend on this unit.
        AngleUnit = 1;
        OpenView(ToolViewPicture(200, 150));
        // At another zoom the pixel distances in the tests, such as the freehand step, would no
        // longer hold.
        ASSERT_EQ(set->selection->zoomNum, set->selection->zoomDen);
    }
    Poly* Only() const { return ToolViewFixture::Only<Poly>(); }
    // Null when no drawing is under way; this is how the tests tell that an object was completed
    // or dropped.
    Shape* Pending() const { return tools->poly.pending; }
    // Sides of 100 pixels, which gives a perimeter of 400 and an area of 10000.
    static std::vector<QPoint> Square() { return {{20, 20}, {120, 20}, {120, 120}, {20, 120}}; }
};

TEST_F(PolyToolTest, APolygonByClicksEndsWithTheRightButtonAndReportsItsValues)
{
    Choose(ID_MEASURE_POLYGON_MULTIPOINT);
    ClickAll({{20, 20}, {120, 20}, {120, 120}});
    Poly* shape = Only();
    ASSERT_TRUE(shape);
    EXPECT_EQ(DrawingWindow, view);
    // While drawing, the angle is the rubber band's at the last fixed vertex.
    MoveTo(At(20, 120));
    double angle = 0.0;
    // The angle at (120, 120) lies between the edge from (120, 20) and the rubber band to (20,
    // 120), hence a right angle.
    ASSERT_TRUE(shape->GetAngle(angle));
    EXPECT_DOUBLE_EQ(angle, std::numbers::pi / 2);
    EXPECT_EQ(Value(shape, T("ids_edgelen")), Px("100.00")); // the last segment
    // A second press at the same window point adds nothing.
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(120, 120));
    // Three fixed vertices and the rubber band.
    EXPECT_EQ(shape->vertices.size(), 4u);
    ClickAt(20, 120);
    // The right click drops the rubber band instead of fixing it, so (60, 140) does not become a
    // vertex.
    RightClickAt(60, 140);
    EXPECT_EQ(Pending(), nullptr);
    EXPECT_EQ(DrawingWindow, nullptr);
    ASSERT_EQ(shape->vertices, Square());
    EXPECT_TRUE(shape->finished);

    QString meanAngle = QStringLiteral("90.00");
    AppendAngleUnit(meanAngle);
    QString zero = QStringLiteral("0.00");
    AppendAngleUnit(zero);
    // The rows are compared by position because the standard deviation appears twice, first for
    // the edges and then for the angles. Edge length and angle are blank, since they stand for
    // lists.
    const std::vector<std::pair<QString, QString>> expected = {
        {T("ids_edges"), QStringLiteral("4")},    {T("ids_perimeter"), Px("400.00")},
        {T("ids_sheet4"), Px("10000.00", true)},  {T("ids_avgedge"), Px("100.00")},
        {T("ids_starddev"), Px("0.00")},          {T("ids_edgelen"), QString()},
        {T("ids_avgang"), meanAngle},             {T("ids_starddev"), zero},
        {T("ids_angle"), QString()},
    };
    const std::vector<ResultRow> rows = Rows(shape);
    // The loop below indexes both lists, so a different size has to stop the test here.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first) << i;
        EXPECT_EQ(rows[i].value, expected[i].second) << i;
    }
    // The list rows expand into four segment lengths and four vertex angles.
    EXPECT_EQ(rows[5].kind, RowKind::SegmentLengths);
    EXPECT_EQ(rows[8].kind, RowKind::VertexAngles);
    EXPECT_EQ(rows[5].owner, shape);
    EXPECT_EQ(shape->GetSegmentCount(), 4u);
    EXPECT_EQ(shape->GetVertexAngleCount(), 4u);
    QString centre;
    ASSERT_TRUE(shape->FormatCenter(centre));
    // The middle of the square: (20 + 120) / 2 = 70 on both axes.
    EXPECT_EQ(centre, QStringLiteral("(70.00, 70.00)"));
}

TEST_F(PolyToolTest, ShiftTurnsEachNewEdgeARightAngleAndCtrlContinuesIt)
{
    for (const Qt::KeyboardModifier key : {Qt::ShiftModifier, Qt::ControlModifier}) {
        Choose(ID_MEASURE_POLYGON_MULTIPOINT);
        ClickAt(20, 20);
        // The first edge is drawn without a key and runs by (60, 30); the keys can act only from
        // the second edge on, which has an edge before it.
        ClickAt(80, 50);
        ClickAll({{110, 100}, {60, 140}}, key);
        RightClickAt(190, 140);
        Poly* shape = Only();
        ASSERT_TRUE(shape);
        ASSERT_EQ(shape->vertices.size(), 4u);
        for (std::size_t i = 2; i < 4; ++i) {
            // The vertices are whole pixels, so the direction is not exact. An error below one
            // pixel per axis changes the dot or cross product by at most |a.x| + |a.y|, which is
            // 90 after the first edge. A dot product near zero means a right angle, a cross
            // product near zero the same line.
            const QPoint a = shape->vertices[i - 1] - shape->vertices[i - 2];
            const QPoint b = shape->vertices[i] - shape->vertices[i - 1];
            if (key == Qt::ShiftModifier)
                EXPECT_LE(std::abs(a.x() * b.x() + a.y() * b.y()), std::abs(a.x()) + std::abs(a.y())) << i;
            else
                EXPECT_LE(std::abs(a.x() * b.y() - a.y() * b.x()), std::abs(a.x()) + std::abs(a.y())) << i;
        }
    }
}

TEST_F(PolyToolTest, RightClicksEndOrDiscardPolygonsAndRemoveSelectedVertices)
{
    // Two fixed vertices: the object goes; three: a triangle stays.
    Choose(ID_MEASURE_POLYGON_MULTIPOINT);
    // The rubber band at (120, 120) does not count as fixed, and two vertices make no polygon.
    ClickAll({{20, 20}, {120, 20}});
    MoveTo(At(120, 120));
    RightClickAt(120, 120);
    EXPECT_TRUE(set->currentLayer->shapes.empty());
    EXPECT_EQ(Pending(), nullptr);
    EXPECT_EQ(DrawingWindow, nullptr);
    // Drawing goes on without choosing the command again, so the tool stays active after a
    // discarded object.
    ClickAll({{20, 20}, {120, 20}, {120, 120}});
    RightClickAt(20, 120);
    ASSERT_TRUE(Only());
    EXPECT_EQ(Only()->vertices.size(), 3u);

    // On a handle of the selected polygon the right button removes that vertex,
    // down to three.
    Choose(ID_MEASURE_POLYGON_MULTIPOINT);
    ClickAll(Square());
    RightClickAt(60, 140);
    Poly* shape = Only();
    // The finished polygon is selected at once; the next right clicks rely on that to find its
    // handles.
    ASSERT_TRUE(shape && shape->IsSelected());
    RightClickAt(120, 20);
    EXPECT_EQ(shape->vertices, (std::vector<QPoint>{{20, 20}, {120, 120}, {20, 120}}));
    // Three vertices are the minimum, so this click on a handle changes nothing.
    RightClickAt(120, 120);
    EXPECT_EQ(shape->vertices.size(), 3u);
    EXPECT_EQ(Only(), shape);

    // Delete ends a drawing and never deletes the selection.
    ClickAll({{150, 20}, {180, 40}});
    ASSERT_EQ(set->currentLayer->shapes.size(), 2u);
    QTest::keyClick(Port(), Qt::Key_Delete);
    EXPECT_EQ(Pending(), nullptr);
    // Just the unfinished object is gone, although the finished polygon was there to be deleted as
    // well.
    EXPECT_EQ(set->currentLayer->shapes, std::vector<Shape*>{shape});
}

TEST_F(PolyToolTest, FreehandPolygonCurveAndTheNinePixelStep)
{
    Choose(ID_MEASURE_CURVE_RANDOM);
    // A freehand stroke starts with the press itself and has a single vertex, with no rubber band
    // after it.
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(20, 20));
    Poly* curve = Only();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->vertices.size(), 1u);
    MoveTo(At(28, 20), {}, Qt::LeftButton); // within 9 pixels: not added
    EXPECT_EQ(curve->vertices.size(), 1u);
    // Ten pixels from the last vertex, so the step is exceeded and the point is added.
    MoveTo(At(30, 20), {}, Qt::LeftButton);
    EXPECT_EQ(curve->vertices.size(), 2u);
    // The release point is added although it is one pixel from the last vertex; the minimum step
    // applies to moves.
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(31, 20));
    EXPECT_EQ(curve->vertices.size(), 3u);
    RightClickAt(31, 20);
    EXPECT_EQ(Pending(), nullptr);

    // A freehand polygon with the square's vertices: length without its closing
    // side, which an unfilled one is not hit on.
    Choose(ID_MEASURE_POLYGON_RANDOM);
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(20, 20));
    // The right click drops the last vertex drawn.
    for (const QPoint& p : {QPoint(120, 20), QPoint(120, 120), QPoint(20, 120), QPoint(20, 140)})
        MoveTo(At(p.x(), p.y()), {}, Qt::LeftButton);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(20, 140));
    RightClickAt(20, 140);
    Poly* shape = Only();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->typeId, PolyType::FreePolygon);
    EXPECT_EQ(shape->vertices, Square());
    EXPECT_EQ(Value(shape, T("ids_sheet4")), Px("10000.00", true));
    // Three drawn sides of 100. The same square drawn by clicks reports 400, while the area is the
    // same for both.
    EXPECT_EQ(Value(shape, T("ids_perimeter")), Px("300.00"));
    // The point is the middle of the closing side from (20, 120) back to (20, 20).
    EXPECT_FALSE(shape->HitTest({20, 70}));
}

TEST_F(PolyToolTest, MultipointLineAndHollownessByClicks)
{
    Choose(ID_MEASURE_LINE_MULTIPOINT);
    // The first two clicks fix a line that rises 1 for every 2 across. Later points keep their x
    // here and get their y from the line: (90, 70) becomes (90, 50), since 10 + 80 / 2 = 50.
    ClickAll({{10, 10}, {50, 30}, {90, 70}, {130, 60}});
    RightClickAt(130, 60);
    Poly* line = Only();
    ASSERT_TRUE(line);
    ASSERT_EQ(line->vertices.size(), 4u);
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_EQ(line->vertices[i], SnapToLine({10, 10}, {50, 30}, line->vertices[i])) << i;
    // Dragging the third vertex away with the select tool keeps it on the line.
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_OBJECT_SELECT));
    // The handle is at the snapped position (90, 50), not where the mouse was clicked.
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(90, 50));
    MoveTo(At(100, 20), {}, Qt::LeftButton);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(100, 20));
    // At x = 100 the line is at 10 + 90 / 2 = 55, so the y of the mouse is ignored.
    EXPECT_EQ(line->vertices[2], QPoint(100, 55));

    Choose(ID_MEASURE_POLYGON_HOLLOWNESS);
    ClickAll(Square());
    // The first right click closes the outer outline and moves on to the inner one; the object
    // stays pending until the second.
    RightClickAt(20, 120);
    ASSERT_TRUE(Only());
    EXPECT_TRUE(Only()->onSecondOutline);
    EXPECT_EQ(Pending(), Only());
    ClickAll({{45, 45}, {95, 45}, {95, 95}, {45, 95}});
    RightClickAt(45, 95);
    Poly* hollow = Only();
    EXPECT_EQ(Pending(), nullptr);
    EXPECT_EQ(hollow->vertices, Square());
    EXPECT_EQ(hollow->vertices2, (std::vector<QPoint>{{45, 45}, {95, 45}, {95, 95}, {45, 95}}));
    // Outer and inner area, 100 by 100 and 50 by 50. Their ratio of 2500 to 10000 gives the 25
    // percent in the next check and in the label.
    EXPECT_EQ(Value(hollow, T("ids_sheet4")), Px("10000.00, 2500.00", true));
    EXPECT_EQ(Value(hollow, T("ids_hollowness")), QStringLiteral("25.00"));
    QString label;
    ASSERT_TRUE(BuildLabelText(*hollow, label));
    EXPECT_EQ(label, QStringLiteral("25.00%"));
}

TEST_F(PolyToolTest, ThreePointRectangleAndEllipsesCompleteByTheirClickCount)
{
    Choose(ID_MEASURE_RECT_3POINTS);
    ClickAll({{20, 20}, {40, 20}});
    MoveTo(At(57, 29));
    Poly* rect = Only();
    ASSERT_TRUE(rect);
    // The third point is moved onto the perpendicular through the second vertex: the first side is
    // level, so x becomes 40 and y stays 29.
    EXPECT_EQ(rect->vertices.back(), QPoint(40, 29));
    ClickAt(57, 29);
    EXPECT_EQ(Pending(), nullptr);
    EXPECT_TRUE(rect->finished);
    EXPECT_EQ(rect->vertices, (std::vector<QPoint>{{20, 20}, {40, 20}, {40, 29}}));
    // The sides are 20 and 9: area 20 * 9 = 180, perimeter 2 * (20 + 9) = 58.
    EXPECT_EQ(Value(rect, T("ids_sheet4")), Px("180.00", true));
    EXPECT_EQ(Value(rect, T("ids_perimeter")), Px("58.00"));
    EXPECT_EQ(Value(rect, T("ids_sheet2")), QStringLiteral("(30.00, 24.50)"));
    EXPECT_TRUE(Value(rect, T("ids_angle")).startsWith(QStringLiteral("0.00")));

    Choose(ID_MEASURE_ELLIPSE_3POINTS);
    ClickAll({{20, 20}, {40, 20}});
    MoveTo(At(57, 29));
    RightClickAt(57, 29); // removes nothing
    Poly* ellipse = Only();
    ASSERT_TRUE(ellipse);
    // For a kind with a fixed number of clicks the right button neither ends the drawing nor takes
    // a vertex away.
    EXPECT_EQ(ellipse->vertices.size(), 3u);
    EXPECT_EQ(Pending(), ellipse);
    ClickAt(57, 29);
    EXPECT_EQ(Pending(), nullptr);
    // The same points as for the rectangle now give the axes, 20 and 9, so the semi-axes are 10
    // and 4.5. The area is pi * 10 * 4.5 = 141.37 and the eccentricity sqrt(1 - 0.45 * 0.45) =
    // 0.89.
    EXPECT_DOUBLE_EQ(ellipse->semiMajor, 10.0);
    EXPECT_DOUBLE_EQ(ellipse->semiMinor, 4.5);
    EXPECT_EQ(Value(ellipse, T("ids_sheet4")), Px("141.37", true));
    EXPECT_EQ(Value(ellipse, T("ids_perimeter")), Px("47.21"));
    EXPECT_EQ(Value(ellipse, T("ids_ecce")), QStringLiteral("0.89"));
    EXPECT_EQ(Value(ellipse, T("ids_axes")), Px("20.00, 9.00"));

    Choose(ID_MEASURE_ELLIPSE_5POINTS);
    // The points lie on an ellipse about (50, 40) with semi-axes 20 and 10. The fifth one fits as
    // well: (16 / 20)^2 + (6 / 10)^2 = 0.64 + 0.36 = 1.
    ClickAll({{70, 40}, {30, 40}, {50, 50}, {50, 30}});
    EXPECT_NE(Pending(), nullptr);
    ClickAt(66, 46);
    EXPECT_EQ(Pending(), nullptr);
    ASSERT_TRUE(Only() && Only()->fitValid);
    EXPECT_EQ(Only()->vertices.size(), 5u);
    EXPECT_NEAR(Only()->semiMajor, 20.0, 1e-9);
}

// One object of every kind, a selected polygon with its handles and a multipoint
// line with its segment labels, as the view draws them.
TEST_F(PolyToolTest, EveryKindDrawsInTheView)
{
    struct Stroke
    {
        UINT command;
        std::vector<QPoint> clicks;
        // True for kinds that the right button ends; the others complete themselves with their
        // last click.
        bool rightClick;
    };
    // The order matters, as the checks below fetch the line as shape 5 and the polygon as shape 6.
    const Stroke strokes[] = {
        {ID_MEASURE_POLYGON_HOLLOWNESS, {{5, 5}, {60, 5}, {60, 60}, {5, 60}}, true},
        {ID_MEASURE_CURVE_MULTIPOINT, {{70, 10}, {90, 40}, {110, 15}, {130, 45}}, true},
        {ID_MEASURE_RECT_3POINTS, {{145, 10}, {190, 30}, {180, 50}}, false},
        {ID_MEASURE_ELLIPSE_3POINTS, {{10, 80}, {60, 80}, {60, 100}}, false},
        {ID_MEASURE_ELLIPSE_5POINTS, {{120, 95}, {80, 95}, {100, 105}, {100, 85}, {116, 101}}, false},
        {ID_MEASURE_LINE_MULTIPOINT, {{10, 130}, {50, 140}, {90, 150}}, true},
        {ID_MEASURE_POLYGON_MULTIPOINT, {{140, 70}, {190, 80}, {180, 140}, {130, 120}}, true},
    };
    if (set->currentLayer)
        set->currentLayer->Clear();
    for (const Stroke& s : strokes) {
        ASSERT_TRUE(view->RunCommand(s.command));
        ClickAll(s.clicks);
        if (s.rightClick) {
            RightClickAt(s.clicks.back().x(), s.clicks.back().y());
            // Its first right click only closed the outer outline, so the inner one is still to be
            // drawn.
            if (s.command == ID_MEASURE_POLYGON_HOLLOWNESS) {
                ClickAll({{20, 20}, {45, 20}, {45, 45}, {20, 45}});
                RightClickAt(20, 45);
            }
        }
        ASSERT_EQ(Pending(), nullptr) << s.command;
    }
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_CURVE_RANDOM));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(150, 10));
    // Zigzags between y = 35 and y = 10 in steps of 12 across, so each move exceeds the freehand
    // step.
    for (int i = 1; i <= 4; ++i)
        MoveTo(At(150 + 12 * i, 10 + (i % 2) * 25), {}, Qt::LeftButton);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(198, 10));
    RightClickAt(198, 10);
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_POLYGON_RANDOM));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(95, 115));
    for (const QPoint& p : {QPoint(122, 115), QPoint(122, 145), QPoint(95, 145), QPoint(95, 130)})
        MoveTo(At(p.x(), p.y()), {}, Qt::LeftButton);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(95, 130));
    RightClickAt(95, 130);
    // Seven objects from the table and the two freehand ones.
    ASSERT_EQ(set->currentLayer->shapes.size(), 9u);
    auto* line = dynamic_cast<Poly*>(set->currentLayer->shapes[5]);
    ASSERT_TRUE(line && line->typeId == PolyType::LineMulti);
    auto* polygon = dynamic_cast<Poly*>(set->currentLayer->shapes[6]);
    ASSERT_TRUE(polygon);
    LayerSetSelect(set, polygon, false, false);

    // Pending repaints, such as the one for the new selection, have to be done before the view is
    // grabbed.
    ProcessEvents();
    const QImage shot = Port()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saves the picture for a look by eye when the variable names a file; the checks do not depend
    // on it.
    if (const QByteArray path = qgetenv("NORVANE_POLY_SHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    const auto colourAt = [&](int x, int y) { return QColor(shot.pixel(At(x, y))); };
    // Outlines in their pens' colours (0x00BBGGRR): the polygon's green edge, the
    // inner outline of the hollowness object, the five-point ellipse's side.
    EXPECT_EQ(colourAt(165, 75), QColor(0x00, 0x80, 0x50)) << "polygon edge";
    EXPECT_EQ(colourAt(32, 20), QColor(0xC0, 0x50, 0x50)) << "inner outline";
    EXPECT_EQ(colourAt(80, 95), QColor(0xFF, 0x42, 0x00)) << "ellipse side";
    // The closing side is painted although it counts neither for the length nor for hits.
    EXPECT_EQ(colourAt(95, 138), QColor(0x00, 0x80, 0x50)) << "closing side of the freehand polygon";
    // Segment labels of the multipoint line: text in the label colour right of the
    // middle of each segment (anchor 4 pixels right of it, vertically centred).
    const COLORREF label = MeasureOptions().labelColor;
    const QColor labelColour(GetRValue(label), GetGValue(label), GetBValue(label));
    // True when at least one pixel in the rectangle, borders included, has exactly the label
    // colour, so the check does not depend on the shape of the glyphs.
    const auto labelIn = [&](QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shot.pixel(At(x, y))) == labelColour)
                    return true;
        return false;
    };
    // The first segment runs from (10, 130) to (50, 140). Its middle is (30, 135), so the text
    // starts at x = 34 and is centred on y = 135.
    EXPECT_TRUE(labelIn(QRect(34, 130, 30, 10))) << "first segment";
    // Middle (70, 145), text from x = 74; the rectangle ends at y = 148 to stay inside the
    // picture.
    EXPECT_TRUE(labelIn(QRect(74, 140, 30, 9))) << "second segment";
    EXPECT_FALSE(labelIn(QRect(10, 142, 20, 7))) << "nothing left of the first middle";
}

} // namespace
