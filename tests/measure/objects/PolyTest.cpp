// Point-list objects driven through their creation and editing operations as the
// polygon tool drives them: values of every variant, the constraints of creation
// and dragging, vertex removal, moves, hit tests, labels and properties.

#include "measure/objects/Poly.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ObjectDefaults.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "tests/measure/ShapeResultText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPolyPi = std::numbers::pi;

// Fixture that gives each test an empty layer on a 200 by 150 image and resets the global
// settings. Shapes are created with New, Clicks or Freehand, which put them on the layer, and the
// tests then work on the returned pointers without deleting them.
class PolyTest : public testing::Test, protected ShapeResultText
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        // The options are global and a test may change them, as the hollowness test does with
        // showUnit, so they start from the defaults each time.
        MeasureOptions() = MeasureSettings();
        // The path names no real file, so the expected texts do not depend on a unit table
        // installed on the machine.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr);
        // The clamping test depends on this size: a vertex at y = 40 can move down by 150 - 40 =
        // 110 and no further.
        LayerSetSetImageRect(&m_set, {0, 0, 200, 150});
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    Poly* New(int type, std::uint32_t flags = 0)
    {
        auto* shape = new Poly({0, 0, 0, 0}, type, flags);
        // The shape joins the layer while it has no vertices; points are added afterwards.
        m_layer->AddShape(shape);
        return shape;
    }
    // The clicks of the polygon tool: the first places a vertex and the moving
    // one, each further click tracks the moving vertex there and adds the next;
    // `close` drops the moving vertex as the right click does.
    Poly* Clicks(int type, std::vector<QPoint> points, bool close = true, std::uint32_t flags = 0,
                 unsigned keys = 0)
    {
        Poly* shape = New(type, flags);
        // From here on the list holds one vertex more than the clicks have settled, because the
        // last one still follows the mouse.
        shape->AddCreationPoint(points[0], keys);
        shape->AddCreationPoint(points[0], keys);
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Tracking has to come before the next add, since it moves the current last vertex and
            // the add appends a new one. Four closed points give 2 + 3 = 5 vertices, and dropping
            // the moving one leaves 4. With `close` false the last point is only tracked, so three
            // points give exactly 3 vertices.
            shape->TrackCreation(points[i], keys);
            if (i + 1 < points.size() || close)
                shape->AddCreationPoint(points[i], keys);
        }
        if (close)
            shape->RemoveLastVertex();
        return shape;
    }
    // Freehand vertices as clicks place them.
    Poly* Freehand(int type, std::vector<QPoint> points)
    {
        Poly* shape = New(type);
        // The force flag bypasses the minimum distance between freehand vertices, so every given
        // point is kept.
        for (const QPoint& p : points)
            shape->AddCreationPoint(p, kShapeFlagForce);
        return shape;
    }
    // Side 100, so the area is 10000 and the full perimeter 400; the side from (20, 120) to (20,
    // 20) closes it.
    static std::vector<QPoint> Square() { return {{20, 20}, {120, 20}, {120, 120}, {20, 120}}; }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(PolyTest, VariantsTakeTheirKindsHandlesAndObjectDefaults)
{
    struct Row
    {
        int type;
        std::uint32_t flags;
        int kind;
        std::uint64_t labelMix;
        COLORREF colour;
        bool crosses;
    };
    // Type 5 appears twice because its flags split it into two kinds, 32 with flag 2 and 31
    // without, which share label mix and colour. In this table the crosses start switched on only
    // for the open curves 16 and 17.
    const Row rows[] = {
        {6, 0, 8, 0x200, 0x508000, false},       {26, 0, 34, 0x200, 0x508000, false},
        {16, 0, 24, 0x4, 0x508000, true},        {17, 0, 25, 0x4000, 0x508000, true},
        {19, 0, 30, 0x2000, 0x508000, false},    {22, 0, 37, 0x20000, 0x5050C0, false},
        {3, 0, 33, 0x200, 0x805000, false},      {5, 2, 32, 0x20, 0x0042FF, false},
        {5, 0, 31, 0x20, 0x0042FF, false},
    };
    for (const Row& r : rows) {
        Poly* shape = New(r.type, r.flags);
        EXPECT_EQ(shape->GetKind(), r.kind) << r.type;
        EXPECT_EQ(shape->GetTypeId(), r.type);
        EXPECT_EQ(shape->labelMix, r.labelMix) << r.type;
        EXPECT_EQ(shape->logpen.color, r.colour) << r.type;
        EXPECT_EQ((shape->polyFlags & kPolyCrosses) != 0, r.crosses) << r.type;
    }
    // A type without a variant of its own falls back to kind 8, the one type 6 has.
    EXPECT_EQ(Poly(40).GetKind(), 8);
    // The freehand curve offers a single handle however its four vertices lie, while the freehand
    // polygon offers one per vertex.
    EXPECT_EQ(Freehand(16, Square())->GetHandleCount(), 1);
    EXPECT_EQ(Freehand(26, Square())->GetHandleCount(), 4);

    // Room grows in steps of 16, of 64 for the freehand curve.
    Poly* curve = New(16);
    Poly* polygon = New(6);
    // Seventeen points are one more than the first step of 16, so the polygon has to grow to 32
    // while the curve still fits its 64.
    for (int i = 0; i < 17; ++i) {
        curve->AddCreationPoint({i * 10, 0}, kShapeFlagForce);
        polygon->AddCreationPoint({i * 10, 0}, 0);
    }
    EXPECT_EQ(curve->vertices.capacity(), 64u);
    EXPECT_EQ(polygon->vertices.capacity(), 32u);
    EXPECT_EQ(polygon->bounds, (ShapeRect{0, 0, 160, 0}));
}

TEST_F(PolyTest, PolygonValuesSegmentsAndVertexAngles)
{
    Poly* square = Clicks(6, Square());
    ASSERT_EQ(square->vertices.size(), 4u);
    EXPECT_EQ(square->bounds, (ShapeRect{20, 20, 120, 120}));
    double v = 0.0;
    ASSERT_TRUE(square->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 10000.0);
    ASSERT_TRUE(square->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 400.0);
    EXPECT_EQ(square->GetSegmentCount(), 4u);
    EXPECT_EQ(square->GetVertexAngleCount(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        ASSERT_TRUE(square->GetSegmentLength(i, v));
        EXPECT_DOUBLE_EQ(v, 100.0);
        ASSERT_TRUE(square->GetVertexAngle(i, v));
        EXPECT_DOUBLE_EQ(v, kPolyPi / 2);
    }
    // Valid indices are 0 to 3 here; the two-vertex polygon below accepts any index instead.
    EXPECT_FALSE(square->GetSegmentLength(4, v));
    EXPECT_FALSE(square->GetAngle(v)); // only while the tool creates it
    // The text value stays empty for a polygon although FormatCenter does deliver the centre.
    EXPECT_EQ(Value(square, T("ids_sheet2")), QStringLiteral("<none>"));
    QString centre;
    ASSERT_TRUE(square->FormatCenter(centre));
    EXPECT_EQ(centre, QStringLiteral("(70.00, 70.00)"));
    EXPECT_EQ(Value(square, T("ids_edges")), QStringLiteral("4"));

    // Two vertices: every index reads segment 0-1, and the count is 2.
    Poly* two = Freehand(6, {{0, 0}, {30, 40}});
    EXPECT_EQ(two->GetSegmentCount(), 2u);
    // The list includes unsigned(-1), the largest index, to show that no range check applies with
    // two vertices. The length is the 30-40-50 triangle's long side.
    for (unsigned i : {0u, 1u, 7u, unsigned(-1)}) {
        ASSERT_TRUE(two->GetSegmentLength(i, v)) << i;
        EXPECT_DOUBLE_EQ(v, 50.0);
    }
    EXPECT_FALSE(two->IsMeasurable());

    // The curve by clicks: open, one vertex angle fewer at each end.
    Poly* curve = Clicks(17, Square());
    // Four vertices without a closing side make 3 segments of 100, and only the two inner vertices
    // have an angle, so angle index 2 is already out of range.
    EXPECT_EQ(curve->GetSegmentCount(), 3u);
    EXPECT_EQ(curve->GetVertexAngleCount(), 2u);
    ASSERT_TRUE(curve->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 300.0);
    EXPECT_FALSE(curve->GetVertexAngle(2, v));
    EXPECT_FALSE(curve->GetArea(v));
}

TEST_F(PolyTest, FreehandPolygonIsAreaClosedButLengthOpen)
{
    Poly* shape = Freehand(26, Square());
    double v = 0.0;
    // The area is taken as if the outline were closed, while the length leaves out the left side
    // from (20, 120) to (20, 20): 300 and not 400.
    ASSERT_TRUE(shape->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 10000.0);
    ASSERT_TRUE(shape->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 300.0);
    EXPECT_EQ(Value(shape, T("ids_perimeter")), Px(QStringLiteral("300.00")));
    EXPECT_FALSE(shape->HitTest({20, 70}));  // the closing side is not drawn for hits
    EXPECT_TRUE(shape->HitTest({120, 70}));
    EXPECT_FALSE(shape->HitTest({70, 70}));
    shape->bBrush = 1;
    // With a fill the inside counts as a hit, not just the drawn sides.
    EXPECT_TRUE(shape->HitTest({70, 70}));
    EXPECT_FALSE(shape->HitTest({130, 70}));

    // A filled outline follows the alternate rule: the middle of a star is out.
    Poly* star = Freehand(26, {{100, 25}, {129, 115}, {52, 59}, {147, 59}, {71, 115}});
    star->bBrush = 1;
    // The star's middle is enclosed twice, an even count, and so lies outside; the tip at (100,
    // 35) is enclosed once and lies inside.
    EXPECT_FALSE(star->HitTest({100, 75}));
    EXPECT_TRUE(star->HitTest({100, 35}));

    // Freehand vertices closer than 9 pixels are skipped unless forced.
    Poly* curve = New(16);
    EXPECT_TRUE(curve->AddCreationPoint({10, 10}, 0));
    // The distance is measured from the last kept vertex: 18 is 8 pixels from 10 and is dropped,
    // 19 is 9 pixels from 10 and stays, although it is next to the dropped point.
    EXPECT_FALSE(curve->AddCreationPoint({18, 10}, 0));
    EXPECT_TRUE(curve->AddCreationPoint({19, 10}, 0));
    EXPECT_TRUE(curve->AddCreationPoint({20, 10}, kShapeFlagForce));
    EXPECT_EQ(curve->vertices.size(), 3u);
}

TEST_F(PolyTest, ClickConstraintsOfPolygonsAndTheMultipointLine)
{
    // Shift: each edge after the second turns a right angle; Ctrl: it continues.
    Poly* shifted = Clicks(6, {{20, 20}, {60, 40}, {75, 90}, {40, 130}}, true, 0, 0x4);
    ASSERT_EQ(shifted->vertices.size(), 4u);
    // The click (60, 40) lies further right than down, yet Shift makes this edge vertical and
    // keeps y. The following edge must then be horizontal, which brings the click (75, 90) to y =
    // 40.
    EXPECT_EQ(shifted->vertices[1], QPoint(20, 40)); // the second edge vertical with Shift
    for (std::size_t i = 2; i < 4; ++i) {
        const QPoint a = shifted->vertices[i - 1] - shifted->vertices[i - 2];
        const QPoint b = shifted->vertices[i] - shifted->vertices[i - 1];
        // A zero dot product means a right angle between neighbouring edges; integer coordinates
        // make the comparison exact.
        EXPECT_EQ(a.x() * b.x() + a.y() * b.y(), 0) << i;
    }
    Poly* straight = Clicks(17, {{20, 20}, {60, 40}, {100, 90}}, true, 0, 0x8);
    // Ctrl makes the first edge horizontal, so (60, 40) becomes (60, 20), and the next click (100,
    // 90) continues it to (100, 20).
    EXPECT_EQ(straight->vertices[1], QPoint(60, 20));
    EXPECT_EQ(straight->vertices[2], QPoint(100, 20));

    Poly* line = Clicks(19, {{10, 10}, {50, 30}, {90, 70}, {130, 60}});
    ASSERT_EQ(line->vertices.size(), 4u);
    // Snapping a vertex that is already on the line returns it unchanged, so equality proves that
    // it lies there.
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_EQ(line->vertices[i], SnapToLine({10, 10}, {50, 30}, line->vertices[i])) << i;
    // The first two clicks fix the line with slope 20 / 40. The click (90, 70) keeps x, and y = 10
    // + 80 / 2 = 50.
    EXPECT_EQ(line->vertices[2], QPoint(90, 50));
    // Dragging the third vertex away keeps it on the line of the first two.
    line->DragHandle(3, 100, 10, 0);
    EXPECT_EQ(line->vertices[2], QPoint(100, 55));
    double v = 0.0;
    ASSERT_TRUE(line->GetAngle(v));
    // Seen with y upwards the line falls by atan2(20, 40), about 0.46, and the angle is reported
    // half a turn further on, about 2.68.
    EXPECT_NEAR(v, kPolyPi - std::atan2(20.0, 40.0), 1e-12); // y grows downwards
}

TEST_F(PolyTest, HollownessHasTwoOutlinesAndTheirRatio)
{
    Poly* shape = New(22);
    shape->AddCreationPoint({20, 20}, 0);
    shape->AddCreationPoint({20, 20}, 0);
    for (QPoint p : {QPoint(120, 20), QPoint(120, 120), QPoint(20, 120)}) {
        shape->TrackCreation(p, 0);
        shape->AddCreationPoint(p, 0);
    }
    EXPECT_FALSE(shape->IsMeasurable());
    // Ending the first outline does not end the object: the call drops the moving vertex and
    // switches creation to the second outline, so later points go into vertices2.
    ASSERT_TRUE(shape->RemoveLastVertex());
    EXPECT_TRUE(shape->onSecondOutline);
    double a = 0.0, b = 0.0;
    // Both outlines are needed before areas or a ratio exist.
    EXPECT_FALSE(shape->GetPartAreas(a, b)); // the first outline alone
    EXPECT_FALSE(shape->IsMeasurable());
    shape->AddCreationPoint({45, 45}, 0);
    shape->AddCreationPoint({45, 45}, 0);
    for (QPoint p : {QPoint(95, 45), QPoint(95, 95), QPoint(45, 95)}) {
        shape->TrackCreation(p, 0);
        shape->AddCreationPoint(p, 0);
    }
    // The second call ends the inner outline, and only then are the values available.
    ASSERT_TRUE(shape->RemoveLastVertex());
    ASSERT_EQ(shape->vertices2.size(), 4u);
    ASSERT_TRUE(shape->GetPartAreas(a, b));
    EXPECT_DOUBLE_EQ(a, 10000.0);
    EXPECT_DOUBLE_EQ(b, 2500.0);
    EXPECT_EQ(Value(shape, T("ids_sheet4")), Px(QStringLiteral("10000.00, 2500.00"), true));
    // The ratio is inner to outer area in percent: 2500 / 10000 = 25.
    EXPECT_EQ(Value(shape, T("ids_hollowness")), QStringLiteral("25.00"));
    QString label;
    ASSERT_TRUE(shape->FormatLabelText(label));
    EXPECT_EQ(label, QStringLiteral("25.00%"));
    // Without units the label loses its percent sign; the string is cleared first so that the new
    // text is compared alone.
    MeasureOptions().showUnit = false;
    label.clear();
    shape->FormatLabelText(label);
    EXPECT_EQ(label, QStringLiteral("25.00"));
    EXPECT_EQ(shape->GetHandleCount(), 8);
    QPointF at;
    // Handles are numbered from 1 through both outlines: 1 to 4 are the outer vertices, 5 to 8 the
    // inner ones, so 6 is vertices2[1].
    shape->GetHandlePos(at, 6);
    EXPECT_EQ(at, QPointF(95, 45));
    // The answer is the outline that was hit, 1 for the inner and 0 for the outer, and -1 when
    // neither is near. Since 0 is a hit, the result must not be used as a truth value.
    EXPECT_EQ(shape->HitTestPart({70, 45}), 1);
    EXPECT_EQ(shape->HitTestPart({70, 20}), 0);
    EXPECT_EQ(shape->HitTestPart({70, 70}), -1);
    // Moving the inner outline alone.
    shape->MovePart(5, 0, 1, 0);
    EXPECT_EQ(shape->vertices2[0], QPoint(50, 45));
    EXPECT_EQ(shape->vertices[0], QPoint(20, 20));
}

TEST_F(PolyTest, RemovingVerticesAndEndingOutlines)
{
    Poly* square = Clicks(6, Square());
    // This index counts from 0, unlike the handle numbers.
    square->RemoveVertexAt(1, 0);
    EXPECT_EQ(square->vertices, (std::vector<QPoint>{{20, 20}, {120, 120}, {20, 120}}));
    square->RemoveVertexAt(1, 0); // a triangle keeps its vertices
    EXPECT_EQ(square->vertices.size(), 3u);

    struct Row
    {
        int type;
        std::uint32_t flags;
        // Number of vertices placed, the moving one included; `left` is what remains after the
        // call.
        int vertices;
        bool kept;
        int left;
    };
    // The last vertex is dropped only while enough remain: a polygon with 3 refuses, with 4 it
    // goes down to 3. Type 5 with flag 2 is complete at three, so the call succeeds without
    // removing anything.
    const Row rows[] = {
        {6, 0, 3, false, 3}, {6, 0, 4, true, 3},  {17, 0, 3, false, 3}, {3, 0, 2, false, 2},
        {3, 0, 3, true, 2},  {5, 2, 3, true, 3},  {5, 0, 2, false, 2},  {5, 0, 5, true, 4},
    };
    for (const Row& r : rows) {
        Poly* shape = New(r.type, r.flags);
        for (int i = 0; i < r.vertices; ++i)
            shape->AddCreationPoint({10 + 20 * i, 10 + (i * i) % 7 * 9}, 0);
        EXPECT_EQ(shape->RemoveLastVertex(), r.kept) << r.type << " " << r.vertices;
        EXPECT_EQ(int(shape->vertices.size()), r.left) << r.type << " " << r.vertices;
    }
}

TEST_F(PolyTest, MovesClampToTheImageUnlessAVertexIsOutside)
{
    Poly* inside = Freehand(26, {{10, 10}, {50, 10}, {50, 40}});
    int dx = -30, dy = 500;
    // The offsets are changed in place: the leftmost vertex at x = 10 allows only -10, the lowest
    // at y = 40 only 110.
    EXPECT_TRUE(inside->ClampOffset(dx, dy));
    EXPECT_EQ(dx, -10);
    EXPECT_EQ(dy, 110);
    // Move gets the raw offsets and limits them itself, so (10, 10) ends at (0, 120).
    inside->Move(-30, 500, 0);
    EXPECT_EQ(inside->vertices[0], QPoint(0, 120));
    EXPECT_EQ(inside->bounds, (ShapeRect{0, 120, 40, 150}));

    Poly* partly = Freehand(26, {{-10, 10}, {50, 10}, {50, 40}});
    dx = -300;
    dy = 0;
    // One vertex at x = -10 already lies outside the image, which lifts the limit for the whole
    // shape, so -300 passes unchanged.
    EXPECT_TRUE(partly->ClampOffset(dx, dy));
    EXPECT_EQ(dx, -300);
    partly->ShiftOrigin(5, 5);
    // Shifting the origin subtracts the offset: (-10, 10) becomes (-15, 5).
    EXPECT_EQ(partly->vertices[0], QPoint(-15, 5));

    Poly* copy = static_cast<Poly*>(partly->Clone(m_layer));
    EXPECT_EQ(copy->vertices, partly->vertices);
    EXPECT_EQ(copy->typeId, 26);
    // Clone also appends the copy to the layer it is given.
    EXPECT_EQ(m_layer->shapes.back(), copy);
    EXPECT_TRUE(copy->IsInsideRect({-20, 0, 60, 60}));
    EXPECT_FALSE(copy->IsInsideRect({0, 0, 60, 60}));
}

TEST_F(PolyTest, ThreePointRectangleAndEllipse)
{
    Poly* rect = Clicks(3, {{20, 20}, {40, 20}, {57, 29}}, false);
    ASSERT_EQ(rect->vertices.size(), 3u);
    // The third click (57, 29) is brought onto the perpendicular through the second vertex, which
    // sets x to 40.
    EXPECT_EQ(rect->vertices[2], QPoint(40, 29));
    // The fourth corner is not stored but follows from the others: P0 + P2 - P1 = (20 + 40 - 40,
    // 20 + 29 - 20).
    EXPECT_EQ(rect->Corner3(), QPoint(20, 29));
    double v = 0.0;
    ASSERT_TRUE(rect->GetWidth(v));
    EXPECT_DOUBLE_EQ(v, 20.0);
    ASSERT_TRUE(rect->GetHeight(v));
    EXPECT_DOUBLE_EQ(v, 9.0);
    EXPECT_EQ(Value(rect, T("ids_sheet4")), Px(QStringLiteral("180.00"), true));
    EXPECT_EQ(Value(rect, T("ids_perimeter")), Px(QStringLiteral("58.00")));
    EXPECT_EQ(Value(rect, T("ids_sheet2")), QStringLiteral("(30.00, 24.50)"));
    EXPECT_TRUE(Value(rect, T("ids_angle")).startsWith(QStringLiteral("0.00")));
    EXPECT_TRUE(rect->HitTest({30, 29}));  // the computed fourth side
    // The point is 4 pixels from the lower side, which is already too far to count as on the
    // outline.
    EXPECT_FALSE(rect->HitTest({30, 25}));
    rect->bBrush = 1;
    EXPECT_TRUE(rect->HitTest({30, 25}));
    // Dragging P1 re-projects P2 onto the new perpendicular.
    rect->DragHandle(2, 40, 40, 0);
    const QPoint side1 = rect->vertices[1] - rect->vertices[0];
    const QPoint side2 = rect->vertices[2] - rect->vertices[1];
    // The first side is now (20, 20), so the second has to run along the other diagonal through
    // (40, 40).
    EXPECT_EQ(side1.x() * side2.x() + side1.y() * side2.y(), 0);

    Poly* ellipse = Clicks(5, {{20, 20}, {40, 20}, {57, 29}}, false, kPolyThreePoint);
    ASSERT_TRUE(ellipse->fitValid);
    // The same clicks as for the rectangle give the ellipse inscribed in it, so the semi-axes are
    // half of 20 and half of 9. From them follow the area pi * 10 * 4.5 = 141.37 and the
    // eccentricity sqrt(1 - 0.45^2) = 0.89.
    EXPECT_DOUBLE_EQ(ellipse->semiMajor, 10.0);
    EXPECT_DOUBLE_EQ(ellipse->semiMinor, 4.5);
    EXPECT_DOUBLE_EQ(ellipse->orientation, 0.0);
    EXPECT_EQ(Value(ellipse, T("ids_sheet4")), Px(QStringLiteral("141.37"), true));
    EXPECT_EQ(Value(ellipse, T("ids_perimeter")), Px(QStringLiteral("47.21")));
    EXPECT_EQ(Value(ellipse, T("ids_ecce")), QStringLiteral("0.89"));
    EXPECT_EQ(Value(ellipse, T("ids_axes")), Px(QStringLiteral("20.00, 9.00")));
    // Three vertices complete this variant and there is no moving one to drop, so the call reports
    // success and keeps all three.
    EXPECT_TRUE(ellipse->RemoveLastVertex());
    EXPECT_EQ(ellipse->vertices.size(), 3u);
}

TEST_F(PolyTest, FivePointEllipseFitsHitsAndFailsOnAHyperbola)
{
    Poly* ellipse = Clicks(5, {{70, 40}, {30, 40}, {50, 50}, {50, 30}, {66, 46}}, false);
    ASSERT_TRUE(ellipse->fitValid);
    EXPECT_TRUE(ellipse->IsMeasurable());
    EXPECT_NEAR(ellipse->semiMajor, 20.0, 1e-9);
    EXPECT_FALSE(ellipse->HitTest({50, 40})); // unfilled: only near the outline
    // Just inside the outline, since (18 / 20)^2 + (4 / 10)^2 = 0.97.
    EXPECT_TRUE(ellipse->HitTest({32, 44}));
    ellipse->bBrush = 1;
    EXPECT_TRUE(ellipse->HitTest({50, 40}));
    EXPECT_TRUE(ellipse->HitTest({60, 44}));
    // A corner of the surrounding rectangle, inside the box but outside the ellipse.
    EXPECT_FALSE(ellipse->HitTest({70, 50}));
    ellipse->Move(10, 0, 0);
    // The fitted centre has to follow the vertices when the shape moves.
    EXPECT_NEAR(ellipse->center.x(), 60.0, 1e-9);

    // The points lie on (x - 10) * (y - 10) = 12, so no ellipse passes through them.
    Poly* hyperbola = Clicks(5, {{11, 22}, {12, 16}, {13, 14}, {14, 13}, {16, 12}}, false);
    EXPECT_FALSE(hyperbola->fitValid);
    EXPECT_FALSE(hyperbola->IsMeasurable());
    double v = 0.0;
    EXPECT_FALSE(hyperbola->GetArea(v));
    // Without a fit there is no outline to test, yet the object can still be picked at its
    // vertices.
    EXPECT_TRUE(hyperbola->HitTest({13, 14}));  // on a vertex
    EXPECT_FALSE(hyperbola->HitTest({20, 20}));
    EXPECT_EQ(Value(hyperbola, T("ids_axes")), QStringLiteral("<none>"));
}

TEST_F(PolyTest, PropertiesAndTheCrossesAnsweredAsTheFillHandlerDoes)
{
    Poly* polygon = Clicks(6, Square());
    PropertyItem crosses{kPolyCrossesProperty, PropertyValues{1, 0, 0}};
    EXPECT_FALSE(polygon->ApplyProperty(&crosses)); // applied, but reported as not handled
    // The return value does not tell whether the property took effect; the flag does.
    EXPECT_TRUE(polygon->polyFlags & kPolyCrosses);
    PropertyItem fill{PropertyId::Fill, PropertyValues{1, 0, 0}};
    EXPECT_TRUE(polygon->ApplyProperty(&fill));
    EXPECT_EQ(polygon->bBrush, 1);
    Poly* hollow = New(22);
    // Hollowness refuses a fill, and bBrush stays untouched.
    EXPECT_FALSE(hollow->ApplyProperty(&fill));
    EXPECT_EQ(hollow->bBrush, 0);
    PropertyItem pos{PropertyId::LabelPos, PropertyValues{1, 0, 0}};
    Poly* line = Clicks(19, {{10, 10}, {50, 10}, {90, 10}});
    EXPECT_TRUE(line->ApplyProperty(&pos));
    EXPECT_EQ(line->labelpos, 1);

    ShapeDetails details;
    details.flags = kDetailsProperties | kDetailsPoints;
    polygon->GetDetails(&details, false);
    // The whole vertex list travels as a single point item, not as one item per vertex.
    ASSERT_EQ(details.points.size(), 1u);
    EXPECT_EQ(details.points[0].kind, 1);
    EXPECT_EQ(details.points[0].points, polygon->vertices);
    EXPECT_EQ(details.properties.back().id, kPolyCrossesProperty);
    // The property grid replaces every vertex at once, only with as many.
    PointItem moved = details.points[0];
    moved.points[0] = {25, 25};
    EXPECT_TRUE(polygon->SetPoint(0, &moved, 0));
    EXPECT_EQ(polygon->vertices[0], QPoint(25, 25));
    moved.points.pop_back();
    // Three points for a polygon of four vertices are refused.
    EXPECT_FALSE(polygon->SetPoint(0, &moved, 0));
}

} // namespace
