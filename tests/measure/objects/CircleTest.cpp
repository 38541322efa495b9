// Circle and angle objects driven through their creation and editing operations
// as their tools drive them: the circles each variant defines, its values and
// rows, handles, drags, moves, hit tests and properties; the angle's value,
// intersection, marker and label.

#include "measure/objects/Angle.h"
#include "measure/objects/Circle.h"
#include "measure/objects/HitGeometry.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "tests/measure/ShapeResultText.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <numbers>

namespace {

// Turns the radians GetAngle returns into degrees, and the degrees of the marker cases into
// radians.
constexpr double kCirclePi = std::numbers::pi;
// The key bits are passed as one mask, so a test can hold Shift and Ctrl together (0x4 | 0x8) and
// see which of them wins.
constexpr unsigned kShift = 0x4;
constexpr unsigned kCircleCtrl = 0x8;

// Fixture with one layer over a 200 x 150 image area. Tests build objects through the click
// helpers, which add them to the layer before any further point is given, and then read values,
// handles and announcements from the live object.
class CircleTest : public testing::Test, protected ShapeResultText
{
protected:
    // The options, units and angle unit are globals that tests change (decimals, showUnit,
    // AngleUnit), so each one is set again here; otherwise a value left by one test would alter
    // the texts the next one expects.
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions() = MeasureSettings();
        // A path that is not meant to exist keeps a unit file on the machine from influencing the
        // expected pixel texts.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        // With 1 an angle of 45 degrees reads in degrees; with 2 the same angle reads 0.25, a
        // multiple of pi.
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr);
        // Expected results depend on this size: moves stop at its edges, and lines that meet at x
        // = 210 count as meeting outside because the width is 200.
        LayerSetSetImageRect(&m_set, {0, 0, 200, 150});
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    // The clicks of the circle tool: the first click builds the object, each
    // further one is tracked there and then added, until the object is complete.
    // The keys are held for the last click only.
    Circle* Clicks(int subKind, const std::vector<QPoint>& points, unsigned lastKeys = 0)
    {
        auto* shape = new Circle(points[0], subKind);
        m_layer->AddShape(shape);
        // The constructor has already taken points[0], so the further clicks start at index 1.
        for (std::size_t i = 1; i < points.size(); ++i) {
            const unsigned keys = i + 1 == points.size() ? lastKeys : 0;
            // Tracking goes first because it writes the constrained pointer position into the open
            // point; adding then fixes that point with the same keys.
            shape->TrackCreation(points[i], keys);
            // AddCreationPoint returns false on the click that completes the object, so points
            // left over in the list are not used.
            if (!shape->AddCreationPoint(points[i], keys))
                break;
        }
        return shape;
    }
    // Same sequence as Clicks, but the result of AddCreationPoint is not looked at. The list must
    // therefore hold exactly the points the kind needs: three for a vertex angle, four for two
    // lines.
    Angle* AngleClicks(int subKind, const std::vector<QPoint>& points, unsigned lastKeys = 0)
    {
        auto* shape = new Angle(points[0], subKind);
        m_layer->AddShape(shape);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const unsigned keys = i + 1 == points.size() ? lastKeys : 0;
            shape->TrackCreation(points[i], keys);
            shape->AddCreationPoint(points[i], keys);
        }
        return shape;
    }
    // Handle numbers start at 1 and the vector at 0, so handle 4 is found at index 3.
    static std::vector<QPointF> Handles(const Shape* shape)
    {
        std::vector<QPointF> out;
        for (int h = 1; h <= shape->GetHandleCount(); ++h) {
            QPointF p;
            shape->GetHandlePos(p, h);
            out.push_back(p);
        }
        return out;
    }

    // Declared before m_set, so the window is destroyed after it; the set is given a pointer to
    // this window in SetUp.
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(CircleTest, AnnulusReportsOneRingAreaWhenFilledAndBothCirclesOtherwise)
{
    // The centre is (100, 75) with radii 10 and 20. Unfilled, the areas are pi x 100 = 314.16 and
    // pi x 400 = 1256.64, both listed in one row.
    Circle* shape = Clicks(CircleSubKind::Annulus, {{100, 75}, {110, 75}, {120, 75}});
    ASSERT_EQ(shape->pointCount, 3);
    EXPECT_EQ(Value(shape, T("ids_sheet4")), Px("314.16, 1256.64", true));
    EXPECT_EQ(Value(shape, T("ids_radius")), Px("10.00, 20.00"));
    double a = 0.0, b = 0.0;
    EXPECT_TRUE(shape->GetPartAreas(a, b));

    PropertyItem fill{PropertyId::Fill, PropertyValues{1}};
    // Created after the clicks, so that the codes compared below come from the property change and
    // not from building the object.
    HubRecorder hub;
    ASSERT_TRUE(shape->ApplyProperty(&fill));
    // The fill changes what the results are, so they are dropped and announced.
    const std::vector<int> codes = hub.Codes();
    // Only the presence of the code is required here; other announcements may accompany it.
    EXPECT_NE(std::count(codes.begin(), codes.end(), MC_RESULTS), 0);
    // Filled, the object is a ring: 1256.64 - 314.16 = 942.48. There are no separate part areas
    // any more, so GetPartAreas refuses.
    EXPECT_EQ(Value(shape, T("ids_sheet4")), Px("942.48", true));
    EXPECT_FALSE(shape->GetPartAreas(a, b));
}

TEST_F(CircleTest, ArcRunsThroughItsMiddlePointEitherWay)
{
    struct Case
    {
        QPoint middle;
        QPointF start;
        QPointF end;
    };
    // Both arcs lie on the circle around (50, 50) with radius 10 and use the same first and last
    // click. End point A is where the clockwise run on the screen begins: with the middle at (60,
    // 50) that is the last click (50, 40), with the middle at (40, 50) the first click (50, 60).
    for (const Case& c : {Case{{60, 50}, {50, 40}, {50, 60}}, Case{{40, 50}, {50, 60}, {50, 40}}}) {
        Circle* shape = Clicks(CircleSubKind::Arc, {{50, 60}, c.middle, {50, 40}});
        EXPECT_EQ(Value(shape, T("ids_center")), QStringLiteral("(50.00, 50.00)"));
        EXPECT_EQ(Value(shape, T("ids_radius")), Px("10.00"));
        // Half of the circle: pi x 10 = 31.42, which is 180 degrees.
        EXPECT_EQ(Value(shape, T("ids_arclength")), Px("31.42"));
        EXPECT_EQ(Value(shape, T("ids_angle")), Deg("180.00"));
        double x = 0.0, y = 0.0;
        ASSERT_TRUE(shape->GetEndPointA(x, y));
        EXPECT_EQ(QPointF(x, y), c.start) << c.middle.x();
        ASSERT_TRUE(shape->GetEndPointB(x, y));
        EXPECT_EQ(QPointF(x, y), c.end) << c.middle.x();
        // The arc is hit on its own side only.
        EXPECT_TRUE(shape->HitTest(c.middle));
        // 100 - x mirrors the middle point across the centre's x of 50, so 60 becomes 40: a point
        // on the full circle but not on the arc.
        EXPECT_FALSE(shape->HitTest(QPoint(100 - c.middle.x(), 50)));
    }
}

TEST_F(CircleTest, CollinearPointsDefineNoCircleAndActAsAPolyline)
{
    // No finite circle passes through three points on a line, so the values read as not available
    // while the object stays complete and can still be picked.
    for (const int subKind : {CircleSubKind::ThreePoint, CircleSubKind::Arc}) {
        Circle* shape = Clicks(subKind, {{20, 20}, {60, 20}, {100, 20}});
        EXPECT_EQ(shape->pointCount, 3);
        // A defined three-point circle has a handle for its centre as well; here only the three
        // points remain.
        EXPECT_EQ(shape->GetHandleCount(), 3) << subKind;
        EXPECT_EQ(Value(shape, T("ids_radius")), T("ids_na"));
        EXPECT_EQ(Value(shape, T("ids_center")), T("ids_na"));
        // The probes lie 1 pixel off the segment from 60 to 100, 10 pixels off it, and 10 pixels
        // past its end. The last one shows that the segments are not extended to an endless line.
        EXPECT_TRUE(shape->HitTest({80, 21}));
        EXPECT_FALSE(shape->HitTest({80, 30}));
        EXPECT_FALSE(shape->HitTest({110, 20}));
    }
}

TEST_F(CircleTest, ACircleFinishedOnItsFirstPointIsMeasurableAndHitAtItsCentre)
{
    // Both clicks fall on one point, so the radius is 0. The object still counts as measurable,
    // and a tolerance of 3 pixels around the centre keeps it selectable: x = 53 hits, x = 54 does
    // not.
    Circle* shape = Clicks(CircleSubKind::CenterRadius, {{50, 50}, {50, 50}});
    EXPECT_TRUE(shape->IsMeasurable());
    EXPECT_EQ(Value(shape, T("ids_radius")), Px("0.00"));
    EXPECT_TRUE(shape->HitTest({53, 50}));
    EXPECT_FALSE(shape->HitTest({54, 50}));
}

TEST_F(CircleTest, CreationConstraintsAndHandleCountsWhileDrawing)
{
    auto* three = new Circle(QPoint(40, 40), CircleSubKind::ThreePoint);
    m_layer->AddShape(three);
    // After one click there are already two handles: the fixed first point and the point that
    // follows the pointer.
    EXPECT_EQ(three->GetHandleCount(), 2);
    three->TrackCreation({70, 90}, kShift | kCircleCtrl);
    EXPECT_EQ(three->pt[1], QPoint(40, 90)); // Shift wins: vertical
    // For the two-point circles Ctrl wins: horizontal.
    auto* centre = new Circle(QPoint(40, 40), CircleSubKind::CenterRadius);
    m_layer->AddShape(centre);
    centre->TrackCreation({70, 90}, kShift | kCircleCtrl);
    // Horizontal keeps y at 40 and takes x = 70 from the pointer; the vertical case above keeps x
    // and takes y = 90.
    EXPECT_EQ(centre->pt[1], QPoint(70, 40));

    // Ctrl on the annulus's third point keeps it on the ray through P0 and P1.
    Circle* annulus = Clicks(CircleSubKind::Annulus, {{50, 50}, {60, 60}, {90, 70}}, kCircleCtrl);
    // The ray is the diagonal from (50, 50). Unconstrained, the pointer at (90, 70) would give
    // offsets 40 and 20; equal offsets prove the constraint without fixing the exact spot on the
    // ray.
    EXPECT_EQ(annulus->pt[2].x() - 50, annulus->pt[2].y() - 50);

    // The click that fixes P1 of two circles also starts Q0 there.
    Circle* pair = Clicks(CircleSubKind::TwoCircles, {{40, 40}, {50, 40}});
    // Two clicks give a count of three, because the second circle's first point is open already.
    // The next click fixes Q0 and opens Q1, so it returns true; the last one returns false and the
    // count stays at 4.
    EXPECT_EQ(pair->pointCount, 3);
    EXPECT_EQ(pair->pt2[0], QPoint(50, 40));
    pair->TrackCreation({100, 40}, 0);
    EXPECT_TRUE(pair->AddCreationPoint({100, 40}, 0));
    pair->TrackCreation({120, 40}, 0);
    EXPECT_FALSE(pair->AddCreationPoint({120, 40}, 0));
    EXPECT_EQ(pair->pointCount, 4);
    EXPECT_EQ(pair->pt2[1], QPoint(120, 40));
}

TEST_F(CircleTest, TwoCircleValuesAndTheirCentreLine)
{
    // The circles have radii 10 and 20 and centres 80 apart.
    Circle* pair = Clicks(CircleSubKind::TwoCircles, {{40, 50}, {50, 50}, {120, 50}, {140, 50}});
    // Means of the two circles, in row order: diameter (20 + 40) / 2 = 30, radius 15,
    // circumference (62.83 + 125.66) / 2 = 94.25, area (314.16 + 1256.64) / 2 = 785.40. The area
    // is the mean of the areas, not the area at the mean radius, which would be 706.86.
    const std::vector<std::pair<int, QString>> avg = {
        {20, QStringLiteral("30.00")}, {21, QStringLiteral("15.00")}, {17, QStringLiteral("94.25")},
        {19, QStringLiteral("785.40")}};
    std::vector<std::pair<int, QString>> heard;
    for (const ResultRow& row : Rows(pair))
        if (row.name == T("ids_avg"))
            heard.emplace_back(row.kind, row.value);
    EXPECT_EQ(heard, avg);
    EXPECT_EQ(Value(pair, T("ids_sheet9")), Px("80.00"));

    // Centres on one vertical line: no slope, a right angle.
    Circle* vertical = Clicks(CircleSubKind::TwoCircles3,
                              {{40, 30}, {50, 40}, {40, 50}, {40, 90}, {50, 100}, {40, 110}});
    // The centres are (40, 40) and (40, 100). Their x difference is 0, so a slope would divide by
    // zero, while the angle is still defined.
    EXPECT_EQ(Value(vertical, T("ids_slope")), T("ids_na"));
    EXPECT_EQ(Value(vertical, T("ids_angle")), Deg("90.00"));

    // Concentric circles around (100, 100) with radii 5 and 10: the hollowness is the ratio of the
    // areas, 25 / 100 = 25 percent.
    Circle* hollow = Clicks(CircleSubKind::Hollowness, {{100, 95}, {105, 100}, {100, 105},
                                                        {100, 90}, {110, 100}, {100, 110}});
    EXPECT_EQ(Value(hollow, T("ids_hollowness")), QStringLiteral("25.00"));
    // The result value carries no percent sign; the label adds it when units are shown.
    MeasureOptions().showUnit = true;
    QString label;
    ASSERT_TRUE(hollow->FormatLabelText(label));
    EXPECT_EQ(label, QStringLiteral("25.00%"));
}

TEST_F(CircleTest, CentreHandlesMoveTheirCircleAndPointHandlesTheirPoint)
{
    const std::vector<QPoint> first = {{40, 30}, {50, 40}, {40, 50}};
    const std::vector<QPoint> second = {{100, 90}, {110, 100}, {100, 110}};
    std::vector<QPoint> clicks = first;
    clicks.insert(clicks.end(), second.begin(), second.end());
    Circle* pair = Clicks(CircleSubKind::TwoCircles3, clicks);
    // Handles 1 to 3 are the first circle's points and 4 its centre; 5 to 7 are the second
    // circle's points and 8 its centre.
    ASSERT_EQ(pair->GetHandleCount(), 8);
    EXPECT_EQ(Handles(pair)[3], QPointF(40, 40));
    EXPECT_EQ(Handles(pair)[7], QPointF(100, 100));
    const QCursor move(Qt::OpenHandCursor);
    // A centre handle hands back the move cursor it was given, because dragging it moves a whole
    // circle; a point handle shows its own cursor.
    EXPECT_EQ(pair->GetHandleCursor(4, move).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(pair->GetHandleCursor(5, move).shape(), Qt::SizeAllCursor);

    // The centre goes from (40, 40) to (45, 43), and that offset of (5, 3) is added to the
    // circle's three points. The other circle must not follow.
    pair->DragHandle(4, 45, 43, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pair->pt[i], first[std::size_t(i)] + QPoint(5, 3));
    EXPECT_EQ(pair->pt2[0], second[0]);
    pair->DragHandle(8, 110, 100, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pair->pt2[i], second[std::size_t(i)] + QPoint(10, 0));
    // A point handle goes to the pointer position itself. Q1 keeps the offset of (10, 0) from the
    // centre drag before.
    pair->DragHandle(5, 70, 70, 0);
    EXPECT_EQ(pair->pt2[0], QPoint(70, 70));
    EXPECT_EQ(pair->pt2[1], second[1] + QPoint(10, 0));

    // ANNULUS3: its centre is handle 5 and moves all four points.
    Circle* annulus = Clicks(CircleSubKind::Annulus3, {{40, 30}, {50, 40}, {40, 50}, {60, 40}});
    ASSERT_EQ(annulus->GetHandleCount(), 5);
    EXPECT_EQ(Handles(annulus)[4], QPointF(40, 40));
    // The offset (2, 1) reaches both arrays: (40, 30) becomes (42, 31) and (60, 40) becomes (62,
    // 41).
    annulus->DragHandle(5, 42, 41, 0);
    EXPECT_EQ(annulus->pt[0], QPoint(42, 31));
    EXPECT_EQ(annulus->pt2[0], QPoint(62, 41));
    // Editing point 4 moves P3 alone.
    PointItem item;
    item.point = QPoint(70, 41);
    // SetPoint counts from 0 while handles count from 1, so index 3 is the fourth point.
    EXPECT_TRUE(annulus->SetPoint(3, &item, 0));
    EXPECT_EQ(annulus->pt2[0], QPoint(70, 41));
    EXPECT_EQ(annulus->pt[0], QPoint(42, 31));
    EXPECT_EQ(annulus->pointCount, 4);
}

TEST_F(CircleTest, MovesClampOnTheDefiningPointsNotTheOutline)
{
    // The outline passes the left edge, the points do not: it stops when P0
    // reaches the edge.
    Circle* inside = Clicks(CircleSubKind::CenterRadius, {{10, 75}, {40, 75}});
    // With a radius of 30 the outline already reaches x = -20. P0 at x = 10 allows only 10 of the
    // 30 pixels asked for, and P1 is moved by the same shortened offset, so the radius does not
    // change.
    inside->Move(-30, 0, 0);
    EXPECT_EQ(inside->pt[0], QPoint(0, 75));
    EXPECT_EQ(inside->pt[1], QPoint(30, 75));
    inside->Move(-5, 0, 0);
    EXPECT_EQ(inside->pt[0], QPoint(0, 75));
    // A point outside the image: any offset goes.
    Circle* outside = Clicks(CircleSubKind::CenterRadius, {{10, 75}, {10, 75}});
    // Set directly, past the creation steps, to get a defining point outside the image. The move
    // of -40 is then applied in full: 10 - 40 = -30.
    outside->pt[1] = QPoint(-20, 75);
    outside->Move(-40, 0, 0);
    EXPECT_EQ(outside->pt[0], QPoint(-30, 75));
}

TEST_F(CircleTest, DiameterAndCentreCrossProperties)
{
    Circle* shape = Clicks(CircleSubKind::CenterRadius, {{50, 50}, {60, 50}});
    EXPECT_EQ(shape->circleFlags, kCircleDiameterLine); // the factory default
    HubRecorder hub;
    PropertyItem cross{kCircleCenterProperty, PropertyValues{1}};
    EXPECT_TRUE(shape->ApplyProperty(&cross));
    // Each property switches its own bit: adding the cross leaves the diameter line on, and
    // clearing the line below leaves the cross on.
    EXPECT_EQ(shape->circleFlags, kCircleDiameterLine | kCircleCenterCross);
    // A change of looks announces the property alone; unlike the fill of an annulus it does not
    // touch the results.
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_PROPERTY});
    PropertyItem line{kCircleDiameterProperty, PropertyValues{0}};
    EXPECT_TRUE(shape->ApplyProperty(&line));
    EXPECT_EQ(shape->circleFlags, kCircleCenterCross);
    // The arc takes pen properties only.
    Circle* arc = Clicks(CircleSubKind::Arc, {{50, 60}, {60, 50}, {50, 40}});
    EXPECT_FALSE(arc->ApplyProperty(&cross));
}

TEST_F(CircleTest, AngleValues)
{
    struct Case
    {
        int subKind;
        std::vector<QPoint> points;
        double degrees;
    };
    // A three-point angle has its vertex at P1. The four-point kind compares the directions P0 to
    // P1 and P2 to P3, so swapping the last two points turns 45 degrees into 180 - 45 = 135. An
    // arm or line without length gives 0 instead of a failure.
    const std::vector<Case> cases = {
        {AngleSubKind::ThreePoint, {{100, 50}, {50, 50}, {100, 0}}, 45.0},
        {AngleSubKind::ThreePoint, {{50, 50}, {50, 50}, {100, 0}}, 0.0}, // P0 = P1
        {AngleSubKind::FourPoint, {{10, 10}, {110, 10}, {30, 20}, {130, 120}}, 45.0},
        {AngleSubKind::FourPoint, {{10, 10}, {110, 10}, {130, 120}, {30, 20}}, 135.0},
        {AngleSubKind::FourPoint, {{10, 10}, {110, 10}, {30, 20}, {30, 20}}, 0.0}, // a line without length
    };
    for (const Case& c : cases) {
        Angle* shape = AngleClicks(c.subKind, c.points);
        ASSERT_TRUE(shape->IsComplete());
        // Starts at a value no case expects, so an output left unwritten fails the comparison.
        double radians = -1.0;
        ASSERT_TRUE(shape->GetAngle(radians));
        EXPECT_NEAR(radians * 180.0 / kCirclePi, c.degrees, 1e-9) << c.points[1].x() << " " << c.points[2].x();
    }
    AngleUnit = 2;
    EXPECT_EQ(Value(AngleClicks(0, {{100, 50}, {50, 50}, {100, 0}}), T("ids_angle")), Deg("0.25"));
    AngleUnit = 1;
    // Shift on the third point makes the angle right.
    Angle* right = AngleClicks(0, {{100, 50}, {50, 50}, {100, 0}}, kShift);
    EXPECT_EQ(Value(right, T("ids_angle")), Deg("90.00"));
    QPoint anchor;
    // The label of a three-point angle is anchored at its vertex.
    EXPECT_EQ(right->GetLabelAnchor(anchor), kLabelTopLeft);
    EXPECT_EQ(anchor, QPoint(50, 50));
}

TEST_F(CircleTest, FourPointIntersectionRowAndLabel)
{
    struct Case
    {
        std::vector<QPoint> points;
        QString row;
        QPoint anchor;
    };
    // The second line of the first case has slope 1 and reaches y = 10 at x = 20. That of the last
    // has slope 2 and reaches y = 140 at x = 210, past the width of 200. Without a usable
    // intersection the anchor falls on a defining point: P0 for parallel lines, P1 in the last
    // case.
    const std::vector<Case> cases = {
        {{{10, 10}, {110, 10}, {30, 20}, {130, 120}}, QStringLiteral("(20.00, 10.00)"), {20, 10}},
        {{{10, 10}, {110, 10}, {10, 40}, {110, 40}}, T("ids_na"), {10, 10}},      // parallel
        {{{10, 140}, {60, 140}, {190, 100}, {195, 110}}, T("ids_na"), {60, 140}}, // meet beyond the image
    };
    for (const Case& c : cases) {
        Angle* shape = AngleClicks(AngleSubKind::FourPoint, c.points);
        EXPECT_EQ(Value(shape, T("ids_intersection")), c.row) << c.points[0].x();
        QPoint anchor;
        EXPECT_EQ(shape->GetLabelAnchor(anchor), kLabelBottomLeft);
        EXPECT_EQ(anchor, c.anchor) << c.points[0].x();
    }
}

TEST_F(CircleTest, AngleMarkerFollowsTheAngleText)
{
    struct Case
    {
        double degrees;
        int decimals;
        AngleMarkerShape shape;
    };
    // 89.996 reads 90.00 with two decimals and gets the square, but 89.996 with three and gets the
    // arc. The marker thus agrees with the number shown beside it; 9.9 degrees gets none.
    for (const Case& c : {Case{89.996, 2, AngleMarkerShape::Square}, Case{89.996, 3, AngleMarkerShape::Arc},
                          Case{9.9, 2, AngleMarkerShape::None}, Case{45.0, 2, AngleMarkerShape::Arc}}) {
        MeasureOptions().decimals = c.decimals;
        EXPECT_EQ(AngleMarkerFor(c.degrees * kCirclePi / 180.0), c.shape) << c.degrees << " " << c.decimals;
    }
}

TEST_F(CircleTest, EditingAnAnglePointAnnouncesTheNewValue)
{
    Angle* shape = AngleClicks(0, {{100, 50}, {50, 50}, {100, 0}});
    HubRecorder hub;
    PointItem item;
    item.point = QPoint(50, 0);
    // Index 2 is the end of the second arm. Moving it from (100, 0) to (50, 0) puts it straight
    // above the vertex, which makes the angle right.
    EXPECT_TRUE(shape->SetPoint(2, &item, 0));
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(Value(shape, T("ids_angle")), Deg("90.00"));
    // Setting the point where it already is reports no change.
    EXPECT_FALSE(shape->SetPoint(2, &item, 0));
}

} // namespace

namespace {

// Draws single objects into an image and checks chosen pixels. Where rounding may shift a curve by
// a pixel, the tests count ink over a few neighbours instead of asking for one exact pixel.
class CircleDrawTest : public CircleTest
{
protected:
    // The object drawn alone on white at the zoom, without its label.
    QImage Render(Shape* shape, int zoom = 1)
    {
        m_set.selection->zoomNum = zoom;
        m_set.selection->zoomDen = 1;
        // The label would put its own ink on the image and disturb the probes.
        shape->labelMix = 0;
        QImage image(200 * zoom, 150 * zoom, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        shape->DrawGdi(&painter, true);
        return image;
    }
    // Any colour other than white counts as ink. Coordinates are image pixels, so at a zoom the
    // caller multiplies object coordinates first and must stay inside the image.
    static bool Inked(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)) != QColor(Qt::white); }
    static int InkedCount(const QImage& image, const std::vector<QPoint>& points)
    {
        int n = 0;
        for (const QPoint& p : points)
            n += Inked(image, p.x(), p.y()) ? 1 : 0;
        return n;
    }
};

TEST_F(CircleDrawTest, TheCentreCrossKeepsItsScreenSizeAtEveryZoom)
{
    // P1 is 6 and 8 pixels away from the centre, so the radius is exactly 10. The diameter line is
    // steep enough to miss the probes 4 pixels out on the cross's axes, which must stay white.
    Circle* shape = Clicks(CircleSubKind::CenterRadius, {{40, 30}, {46, 38}});
    shape->circleFlags = kCircleDiameterLine | kCircleCenterCross;
    for (const int zoom : {1, 4}) {
        const QImage image = Render(shape, zoom);
        const int cx = 40 * zoom, cy = 30 * zoom;
        for (int d = -3; d <= 3; ++d) {
            EXPECT_TRUE(Inked(image, cx + d, cy)) << zoom << " " << d;
            EXPECT_TRUE(Inked(image, cx, cy + d)) << zoom << " " << d;
        }
        for (const int d : {-4, 4}) {
            EXPECT_FALSE(Inked(image, cx + d, cy)) << zoom << " " << d;
            EXPECT_FALSE(Inked(image, cx, cy + d)) << zoom << " " << d;
        }
        // The diameter line runs through P1 and its mirror image.
        EXPECT_TRUE(Inked(image, 46 * zoom, 38 * zoom)) << zoom;
        // The mirror of (46, 38) through (40, 30) is (34, 22).
        EXPECT_TRUE(Inked(image, 34 * zoom, 22 * zoom)) << zoom;
        // The outline crosses the horizontal through the centre one radius away.
        EXPECT_GT(InkedCount(image, {{cx + 10 * zoom - 1, cy}, {cx + 10 * zoom, cy}}), 0) << zoom;
    }
}

TEST_F(CircleDrawTest, RingsArcsAndUndefinedCircles)
{
    Circle* annulus = Clicks(CircleSubKind::Annulus, {{100, 75}, {110, 75}, {120, 75}});
    annulus->bBrush = 1;
    // The low byte of the colour is red, so this value fills the ring red.
    annulus->logbrush.color = 0x0000FF;
    QImage image = Render(annulus);
    // The three probes are 15, 0 and 25 pixels from the centre, against radii of 10 and 20.
    EXPECT_EQ(QColor(image.pixel(100, 60)), QColor(Qt::red)); // in the ring
    EXPECT_EQ(QColor(image.pixel(100, 75)), QColor(Qt::white)); // the hole
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(Qt::white)); // outside

    // Clockwise on the screen from the start through the middle point.
    Circle* arc = Clicks(CircleSubKind::Arc, {{50, 60}, {60, 50}, {50, 40}});
    image = Render(arc);
    EXPECT_GT(InkedCount(image, {{59, 50}, {60, 50}, {61, 50}}), 0);
    EXPECT_EQ(InkedCount(image, {{39, 50}, {40, 50}, {41, 50}}), 0);

    Circle* collinear = Clicks(CircleSubKind::ThreePoint, {{20, 100}, {60, 100}, {100, 100}});
    image = Render(collinear);
    EXPECT_TRUE(Inked(image, 80, 100));
    EXPECT_FALSE(Inked(image, 110, 100));
}

TEST_F(CircleDrawTest, AngleMarkersAndExtensionLines)
{
    Angle* acute = AngleClicks(AngleSubKind::ThreePoint, {{100, 50}, {50, 50}, {100, 0}});
    acute->flags = kAngleMarker;
    QImage image = Render(acute);
    // An arc of radius 13 around the vertex, half way between the arms.
    EXPECT_GT(InkedCount(image, {{61, 45}, {62, 45}, {62, 46}, {61, 44}}), 0);
    Angle* right = AngleClicks(AngleSubKind::ThreePoint, {{100, 50}, {50, 50}, {50, 0}});
    right->flags = kAngleMarker;
    image = Render(right);
    // The square has sides of 13 pixels, so its right side stands at x = 63. The arc's place, (62,
    // 45), lies inside the square and stays white.
    EXPECT_TRUE(Inked(image, 63, 44)); // the square's side
    EXPECT_FALSE(Inked(image, 62, 45)); // no arc

    // The second line stops short of the meeting point: a dotted extension
    // reaches it from (30, 20).
    Angle* lines = AngleClicks(AngleSubKind::FourPoint, {{10, 10}, {110, 10}, {30, 20}, {130, 120}});
    image = Render(lines);
    std::vector<QPoint> extension;
    // The nine pixels strictly between the meeting point (20, 10) and the line's start (30, 20).
    for (int i = 1; i < 10; ++i)
        extension.emplace_back(20 + i, 10 + i);
    const int inked = InkedCount(image, extension);
    EXPECT_GT(inked, 2);
    EXPECT_LT(inked, 9); // dotted
    // On the same diagonal but past the meeting point, where the extension must not go.
    EXPECT_FALSE(Inked(image, 15, 5));
    Angle* parallel = AngleClicks(AngleSubKind::FourPoint, {{10, 10}, {110, 10}, {30, 20}, {130, 20}});
    // Parallel lines have no vertex, so even with the marker switched on neither a marker nor an
    // extension may appear between or beside them.
    parallel->flags = kAngleMarker;
    image = Render(parallel);
    EXPECT_EQ(InkedCount(image, {{20, 15}, {25, 20}, {5, 10}, {20, 20}}), 0);
    // Lines meeting beyond the image are not extended.
    Angle* beyond = AngleClicks(AngleSubKind::FourPoint, {{10, 140}, {60, 140}, {190, 100}, {195, 110}});
    image = Render(beyond);
    // The probes continue both lines towards (210, 140): two on y = 140 to the right of x = 60,
    // two on the slope of 2 below (195, 110).
    EXPECT_EQ(InkedCount(image, {{100, 140}, {150, 140}, {197, 114}, {198, 116}}), 0);
}

} // namespace
