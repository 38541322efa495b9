// The plain geometry of point-list objects: outlines, snapping, intersections,
// vertex angles and the circle and ellipse fits.

#include "measure/objects/PolyGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(PolyGeometryTest, OutlinesSnapsIntersectionsAndVertexAngles)
{
    // The corners run in order round the outline, so the side from (0, 10) back to (0, 0) is the
    // closing one.
    const QPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_DOUBLE_EQ(PolygonArea(square, 4), 100.0);
    EXPECT_DOUBLE_EQ(PolygonArea(square, 0), 0.0);
    // The closing flag decides whether that last side counts: 4 * 10 = 40 with it, 3 * 10 = 30
    // without.
    EXPECT_DOUBLE_EQ(PolylineLength(square, 4, true), 40.0);
    EXPECT_DOUBLE_EQ(PolylineLength(square, 4, false), 30.0);
    // A single point has no side to close, so asking for a closed outline still gives zero.
    EXPECT_DOUBLE_EQ(PolylineLength(square, 1, true), 0.0);

    struct SnapRow
    {
        bool perpendicular;
        QPoint a, b, p, expected;
    };
    // The snap keeps the coordinate along which the line runs further and computes the other; it
    // is not the nearest point. For (0, 0)-(10, 5) and (4, 9), x stays 4 and y = 4 * 5 / 10 = 2,
    // while the foot of the perpendicular would be (6.8, 3.4). The perpendicular rows do the same
    // on the line through b at a right angle to a-b.
    const SnapRow snaps[] = {
        {false, {0, 0}, {10, 5}, {4, 9}, {4, 2}},
        {false, {0, 0}, {5, 10}, {9, 4}, {2, 4}},   // steep: y is kept
        {false, {0, 3}, {10, 3}, {7, 8}, {7, 3}},   // horizontal
        {false, {2, 0}, {2, 10}, {7, 8}, {2, 8}},   // vertical
        {true, {0, 0}, {10, 0}, {13, 7}, {10, 7}},
        {true, {0, 0}, {0, 10}, {13, 7}, {13, 10}},
        {true, {0, 0}, {10, 10}, {20, 3}, {20, 0}}, // the diagonal's perpendicular through (10, 10)
    };
    for (const SnapRow& r : snaps) {
        const QPoint got = r.perpendicular ? SnapPerpendicular(r.a, r.b, r.p) : SnapToLine(r.a, r.b, r.p);
        EXPECT_EQ(got, r.expected) << r.perpendicular << " " << r.p.x() << "," << r.p.y();
    }

    QPointF x;
    ASSERT_TRUE(IntersectLines(x, {0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_DOUBLE_EQ(x.x(), 5.0);
    EXPECT_DOUBLE_EQ(x.y(), 5.0);
    EXPECT_FALSE(IntersectLines(x, {0, 0}, {10, 0}, {0, 5}, {10, 5})); // parallel
    EXPECT_TRUE(IsBetween({5, 0}, {0, 0}, {10, 0}));
    // The order of the two end points must not matter.
    EXPECT_TRUE(IsBetween({5, 0}, {10, 0}, {0, 0}));
    EXPECT_FALSE(IsBetween({11, 0}, {0, 0}, {10, 0}));
    EXPECT_TRUE(IsBetween({3, 5}, {3, 0}, {3, 10})); // compared on y for a vertical pair

    // The vertex is the middle argument. From (10, 0) the arms point to (0, 0) and (10, 10), a
    // quarter turn.
    EXPECT_DOUBLE_EQ(VertexAngle({0, 0}, {10, 0}, {10, 10}), kPi / 2);
    EXPECT_NEAR(VertexAngle({0, 0}, {10, 0}, {20, 0}), kPi, 1e-12);
    // Both arms point left from (10, 0), along (-10, 0) and (-10, 1), so the angle between them is
    // atan(1 / 10).
    EXPECT_NEAR(VertexAngle({0, 0}, {10, 0}, {0, 1}), std::atan2(1.0, 10.0), 1e-12);
    // An arm of length zero has no direction; the answer is 0 and not a NaN.
    EXPECT_DOUBLE_EQ(VertexAngle({0, 0}, {0, 0}, {5, 5}), 0.0);
    // The reflex corner of an arrow-shaped outline reads as its supplement to 2 pi.
    EXPECT_NEAR(VertexAngle({0, 0}, {5, 5}, {10, 0}), kPi / 2, 1e-12);
}

TEST(PolyGeometryTest, CirclesArcsEllipsesAndPerimeters)
{
    // Circles and arcs.
    QPointF centre;
    double radius = 0.0;
    const QPoint right[3] = {{0, 0}, {10, 0}, {0, 10}};
    // The right angle at (0, 0) makes the side from (10, 0) to (0, 10) a diameter, hence the
    // centre (5, 5) and the radius sqrt(25 + 25).
    ASSERT_TRUE(CircleThrough3(right, centre, radius));
    EXPECT_DOUBLE_EQ(centre.x(), 5.0);
    EXPECT_DOUBLE_EQ(centre.y(), 5.0);
    EXPECT_DOUBLE_EQ(radius, std::sqrt(50.0));
    const QPoint collinear[3] = {{0, 0}, {5, 5}, {10, 10}};
    // Two equal points leave only two different ones, which do not settle a circle.
    const QPoint coinciding[3] = {{3, 4}, {3, 4}, {10, 0}};
    EXPECT_FALSE(CircleThrough3(collinear, centre, radius));
    EXPECT_FALSE(CircleThrough3(coinciding, centre, radius));

    struct ArcRow
    {
        QPoint points[3];
        QPointF start, end;
    };
    // Both rows share their end points and differ in the middle one, which picks the half of the
    // circle. Start and end are ordered so that the angle atan2(y, x) grows from start to end
    // through the middle point: 0, pi/2, pi in the first row and pi, 3 pi/2, 2 pi in the second,
    // where the ends therefore swap.
    const ArcRow arcs[] = {
        {{{10, 0}, {0, 10}, {-10, 0}}, {10, 0}, {-10, 0}},
        {{{10, 0}, {0, -10}, {-10, 0}}, {-10, 0}, {10, 0}},
    };
    for (const ArcRow& r : arcs) {
        ArcFit arc;
        ASSERT_TRUE(ArcThrough3(r.points, arc));
        EXPECT_EQ(arc.start, r.start);
        EXPECT_EQ(arc.end, r.end);
        EXPECT_NEAR(arc.Sweep(), kPi, 1e-12);
        EXPECT_NEAR(arc.radius, 10.0, 1e-12);
    }

    // Ellipses: three points span a rectangle, five lie on the outline.
    struct EllipseRow
    {
        const char* what;
        std::vector<QPoint> points;
        // An empty value means that the fit has to be refused.
        std::optional<EllipseFit> expected;
    };
    // Distance from the centre to a focus for the semi-axes 10 and 5: sqrt(100 - 25).
    const double f = std::sqrt(75.0);
    // The angle theta points from the centre to focus1, so it is pi in the row whose focus1 lies
    // on the left. The fifth point of the five-point ellipse, (66, 46), checks by hand: (16 /
    // 20)^2 + (6 / 10)^2 = 1. The hyperbola points all satisfy x * y = 12.
    const EllipseRow ellipses[] = {
        {"rectangle along x", {{0, 0}, {20, 0}, {20, 10}}, EllipseFit{{10, 5}, {10 + f, 5}, {10 - f, 5}, 10, 5, 0}},
        {"longer second side", {{0, 0}, {0, 10}, {20, 10}}, EllipseFit{{10, 5}, {10 - f, 5}, {10 + f, 5}, 10, 5, kPi}},
        {"P1 on P0", {{4, 4}, {4, 4}, {20, 10}}, std::nullopt},
        {"five on an ellipse", {{70, 40}, {30, 40}, {50, 50}, {50, 30}, {66, 46}},
         EllipseFit{{50, 40}, {50 + std::sqrt(300.0), 40}, {50 - std::sqrt(300.0), 40}, 20, 10, 0}},
        // Five points on a circle still give one: a = b, both foci at the centre
        // (any direction will do).
        {"five on a circle", {{60, 50}, {40, 50}, {50, 60}, {50, 40}, {56, 58}},
         EllipseFit{{50, 50}, {50, 50}, {50, 50}, 10, 10, NAN}},
        {"outline through the origin", {{0, 0}, {20, 0}, {10, 5}, {10, -5}, {18, 3}}, std::nullopt},
        {"hyperbola", {{1, 12}, {2, 6}, {3, 4}, {4, 3}, {6, 2}}, std::nullopt},
        {"collinear five", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, std::nullopt},
    };
    for (const EllipseRow& r : ellipses) {
        EllipseFit fit;
        // The number of points selects the fit; the functions themselves get only a pointer, so a
        // row needs exactly three or five points.
        const bool got = r.points.size() == 3 ? EllipseFrom3Points(r.points.data(), fit)
                                              : EllipseThrough5Points(r.points.data(), fit);
        ASSERT_EQ(got, r.expected.has_value()) << r.what;
        if (!got)
            continue;
        const EllipseFit& e = *r.expected;
        EXPECT_NEAR(fit.centre.x(), e.centre.x(), 1e-6) << r.what;
        EXPECT_NEAR(fit.centre.y(), e.centre.y(), 1e-6) << r.what;
        EXPECT_NEAR(fit.a, e.a, 1e-6) << r.what;
        EXPECT_NEAR(fit.b, e.b, 1e-6) << r.what;
        // A NaN would fail any EXPECT_NEAR, so the circle row uses it to leave its free direction
        // unchecked.
        if (!std::isnan(e.theta)) {
            EXPECT_NEAR(fit.theta, e.theta, 1e-9) << r.what;
        }
        EXPECT_NEAR(fit.focus1.x(), e.focus1.x(), 1e-6) << r.what;
        EXPECT_NEAR(fit.focus1.y(), e.focus1.y(), 1e-6) << r.what;
        EXPECT_NEAR(fit.focus2.x(), e.focus2.x(), 1e-6) << r.what;
        // The larger semi-axis is a, whichever side of the rectangle came first.
        EXPECT_GE(fit.a, fit.b) << r.what;
    }

    // A turned ellipse passes through its five points: their focal distances add
    // up to the major axis.
    const QPoint turned[5] = {{10, 20}, {30, 12}, {45, 30}, {28, 44}, {14, 38}};
    EllipseFit fit;
    ASSERT_TRUE(EllipseThrough5Points(turned, fit));
    for (const QPoint& p : turned) {
        const QPointF q(p);
        const double d = std::hypot(q.x() - fit.focus1.x(), q.y() - fit.focus1.y())
                         + std::hypot(q.x() - fit.focus2.x(), q.y() - fit.focus2.y());
        EXPECT_NEAR(d, 2 * fit.a, 1e-6) << p.x();
    }
    EXPECT_GT(std::abs(std::sin(fit.theta)), 0.1); // neither axis-parallel
    EXPECT_LT(std::abs(std::cos(fit.theta)), 0.995);

    EXPECT_NEAR(EllipsePerimeter(10, 10), 20 * kPi, 1e-12);
    // This is Ramanujan's approximation pi * (a + b) * (1 + 3h / (10 + sqrt(4 - 3h))) with h = ((a
    // - b) / (a + b))^2. For b = 0, h is 1 and the last factor becomes 1 + 3 / 11. The result
    // 39.984 is close to the exact 40, the flat ellipse run there and back.
    EXPECT_NEAR(EllipsePerimeter(10, 0), 10 * kPi * (1 + 3.0 / 11), 1e-12);
    EXPECT_NEAR(EllipsePerimeter(10, 0), 39.984, 1e-3);
    EXPECT_DOUBLE_EQ(EllipsePerimeter(0, 10), EllipsePerimeter(10, 0));
    // With both axes zero, h would be 0 / 0, and callers have to catch the result with
    // IsFiniteDouble.
    EXPECT_FALSE(IsFiniteDouble(EllipsePerimeter(0, 0)));
    EXPECT_FALSE(IsFiniteDouble(std::nan("")));
    EXPECT_FALSE(IsFiniteDouble(-INFINITY));
    // Still below the largest double, about 1.8e308.
    EXPECT_TRUE(IsFiniteDouble(1e308));
}

} // namespace
