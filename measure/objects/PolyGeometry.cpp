/*
 * Turns pixel points into areas, lengths, angles, snapped positions, intersections and fitted
 * circles, arcs and ellipses. The functions share no state and can be called in any order; the
 * fits and the intersection return false when the points do not determine a result. ArcThrough3
 * starts from the circle of CircleThrough3, and both ellipse fits order their semi-axes so that a
 * is at least b before PlaceFoci derives the foci. Angles are in radians, in the same axes as the
 * points.
 */
#include "measure/objects/PolyGeometry.h"

#include <boost/qvm/mat.hpp>
#include <boost/qvm/mat_access.hpp>
#include <boost/qvm/mat_operations.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// A computed coordinate as the objects store it: plus 0.5, truncated.
int Rounded(double v)
{
    return int(v + 0.5);
}

double PolyGeometryDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// The foci of a fit from its centre, axes and the unit vector (c, s) of its major
// axis.
void PlaceFoci(EllipseFit& fit, double c, double s)
{
    // Needs a >= b, or the root is not a number. Semi-axes 5 and 3 put the foci 4 from the centre;
    // a circle puts both on it.
    const double f = std::sqrt(fit.a * fit.a - fit.b * fit.b);
    fit.focus1 = fit.centre + QPointF(f * c, f * s);
    fit.focus2 = fit.centre - QPointF(f * c, f * s);
}

} // namespace

double PolygonArea(const QPoint* points, int n)
{
    if (!points || n <= 0)
        return 0.0;
    double sum = 0.0;
    // Each edge adds twice its signed trapezoid area, and the modulo closes the outline. The
    // corners (0,0), (4,0), (4,3), (0,3) sum to 24, hence area 12. The sign depends only on the
    // winding, so the absolute value is returned.
    for (int i = 0; i < n; ++i) {
        const QPoint& p = points[i];
        const QPoint& q = points[(i + 1) % n];
        sum += (double(q.y()) + p.y()) * (double(p.x()) - q.x());
    }
    return std::abs(sum) / 2.0;
}

double PolylineLength(const QPoint* points, int n, bool closed)
{
    if (!points || n < 2)
        return 0.0;
    double length = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        length += PolyGeometryDistance(points[i], points[i + 1]);
    if (closed)
        length += PolyGeometryDistance(points[n - 1], points[0]);
    return length;
}

QPoint SnapToLine(const QPoint& a, const QPoint& b, const QPoint& p)
{
    if (a.y() == b.y())
        return QPoint(p.x(), a.y());
    if (a.x() == b.x())
        return QPoint(a.x(), p.y());
    const double dx = double(b.x()) - a.x();
    const double dy = double(b.y()) - a.y();
    // Keeps p's coordinate on the axis where the line runs farther and computes the other, so the
    // slope used is at most 1. For the line (0,0)-(10,5), p = (6,9) snaps to (6,3).
    if (std::abs(dx) < std::abs(dy))
        return QPoint(Rounded((double(p.y()) - a.y()) * dx / dy + a.x()), p.y());
    return QPoint(p.x(), Rounded((double(p.x()) - a.x()) * dy / dx + a.y()));
}

// Puts p on the line through b at right angles to ab, again keeping one coordinate of p. With a =
// (0,0), b = (10,5), p = (8,15) the result is (5,15).
QPoint SnapPerpendicular(const QPoint& a, const QPoint& b, const QPoint& p)
{
    if (a.x() == b.x())
        return QPoint(p.x(), b.y());
    if (a.y() == b.y())
        return QPoint(b.x(), p.y());
    const double dx = double(a.x()) - b.x();
    const double dy = double(a.y()) - b.y();
    if (std::abs(dx) > std::abs(dy))
        return QPoint(Rounded((double(b.y()) - p.y()) * dy / dx + b.x()), p.y());
    return QPoint(p.x(), Rounded((double(b.x()) - p.x()) * dx / dy + b.y()));
}

// Compares one coordinate only, y for a vertical segment and x otherwise, so value must already
// lie on the line through a and b. Equal test results mean between, whichever end is larger: for 5
// between 8 and 2 both tests fail, which yields true.
bool IsBetween(const QPointF& value, const QPointF& a, const QPointF& b)
{
    const bool onY = std::abs(a.x() - b.x()) < DBL_EPSILON;
    const double v = onY ? value.y() : value.x();
    const double lo = onY ? a.y() : a.x();
    const double hi = onY ? b.y() : b.x();
    const bool first = v - lo >= 0;
    const bool second = hi - v >= 0;
    return first == second;
}

bool IntersectLines(QPointF& out, const QPointF& p1, const QPointF& p2, const QPointF& p3, const QPointF& p4)
{
    // Zero for parallel lines. The lines are unbounded, so the crossing may lie outside both point
    // pairs; out is left unchanged on failure.
    const double e = (p3.y() - p4.y()) * (p2.x() - p1.x()) - (p4.x() - p3.x()) * (p1.y() - p2.y());
    if (std::abs(e) <= DBL_EPSILON)
        return false;
    const double f = (p2.y() - p1.y()) * p1.x() - (p2.x() - p1.x()) * p1.y();
    const double g = (p4.y() - p3.y()) * p3.x() - (p4.x() - p3.x()) * p3.y();
    const double x = (f * (p4.x() - p3.x()) - g * (p2.x() - p1.x())) / e;
    const double y = (g * (p1.y() - p2.y()) - f * (p3.y() - p4.y())) / e;
    if (!IsFiniteDouble(x) || !IsFiniteDouble(y))
        return false;
    out = QPointF(x, y);
    return true;
}

double VertexAngle(const QPoint& a, const QPoint& b, const QPoint& c)
{
    if (a == b || b == c || a == c)
        return 0.0;
    const double ab = PolyGeometryDistance(a, b);
    const double bc = PolyGeometryDistance(b, c);
    const double ac = PolyGeometryDistance(a, c);
    // By the law of cosines t is minus the cosine of the angle at b, which is why the result is
    // subtracted from pi. Sides 3 and 4 with 5 opposite give t = 0 and pi/2. The clamp stops
    // rounding from pushing a straight line beyond 1, where acos has no value.
    const double t = std::clamp((ac * ac - ab * ab - bc * bc) / (2.0 * ab * bc), -1.0, 1.0);
    return std::numbers::pi - std::acos(t);
}

bool IsFiniteDouble(double v)
{
    return std::isfinite(v);
}

// --- Circles --------------------------------------------------------------------------

bool CircleThrough3(const QPoint points[3], QPointF& centre, double& radius)
{
    const double x0 = points[0].x(), y0 = points[0].y();
    const double x1 = points[1].x(), y1 = points[1].y();
    const double x2 = points[2].x(), y2 = points[2].y();
    const double e = (x2 - x0) * (y1 - y0);
    const double h = (x1 - x0) * (y2 - y0);
    // The difference is twice the signed area of the triangle, so points on one line and repeated
    // points end here.
    if (std::abs(e - h) <= DBL_EPSILON)
        return false;
    const double s1 = x1 * x1 + y1 * y1 - x0 * x0 - y0 * y0;
    const double s2 = x2 * x2 + y2 * y2 - x0 * x0 - y0 * y0;
    const double cx = (s2 * (y1 - y0) - s1 * (y2 - y0)) / (2.0 * (e - h));
    const double cy = (s2 * (x1 - x0) - s1 * (x2 - x0)) / (2.0 * (h - e));
    const double r = std::hypot(x0 - cx, y0 - cy);
    // Both outputs are written before the finite check, so they may be used only when the result
    // is true.
    centre = QPointF(cx, cy);
    radius = r;
    return IsFiniteDouble(cx) && IsFiniteDouble(cy) && IsFiniteDouble(r);
}

double ArcFit::Sweep() const
{
    // The arc runs towards increasing angles and may pass the jump of atan2 at pi: from 3 to -3
    // the sweep is about 0.28. Equal angles count as a full turn.
    return endAngle > startAngle ? endAngle - startAngle : 2.0 * std::numbers::pi - startAngle + endAngle;
}

bool ArcThrough3(const QPoint points[3], ArcFit& out)
{
    if (!CircleThrough3(points, out.centre, out.radius))
        return false;
    double angle[3];
    for (int i = 0; i < 3; ++i)
        angle[i] = std::atan2(points[i].y() - out.centre.y(), points[i].x() - out.centre.x());
    const bool middleBetween =
        std::min(angle[0], angle[2]) < angle[1] && angle[1] < std::max(angle[0], angle[2]);
    // With the middle point between the ends the arc starts at the smaller angle,
    // otherwise it runs the other way round, from the larger one.
    const bool startAtP2 = middleBetween ? !(angle[2] > angle[0]) : angle[2] > angle[0];
    // Either way the sweep from start to end passes the middle point. Ends at 10 and -160 degrees
    // with the middle at 100 start at 10 and sweep 190 degrees.
    const int s = startAtP2 ? 2 : 0;
    const int e = startAtP2 ? 0 : 2;
    out.start = QPointF(points[s]);
    out.end = QPointF(points[e]);
    out.startAngle = angle[s];
    out.endAngle = angle[e];
    return true;
}

// --- Ellipses -------------------------------------------------------------------------

bool EllipseFrom3Points(const QPoint points[3], EllipseFit& out)
{
    const QPoint& p0 = points[0];
    const QPoint& p1 = points[1];
    const QPoint& p2 = points[2];
    if (p1 == p0 || p1 == p2)
        return false;
    out.centre = QPointF((double(p0.x()) + p2.x()) / 2.0, (double(p0.y()) + p2.y()) / 2.0);
    out.a = PolyGeometryDistance(p0, p1) / 2.0;
    out.b = PolyGeometryDistance(p1, p2) / 2.0;
    out.theta = p0.x() == p1.x() ? std::numbers::pi / 2.0
                                 : std::atan((double(p1.y()) - p0.y()) / (double(p1.x()) - p0.x()));
    double c = std::cos(out.theta);
    double s = std::sin(out.theta);
    // Swapping the axes must go with a quarter turn of the direction, which maps (c, s) to (-s,
    // c); otherwise the foci would land on the minor axis.
    if (out.b > out.a) {
        out.theta += std::numbers::pi / 2.0;
        std::swap(out.a, out.b);
        const double oldC = c;
        c = -s;
        s = oldC;
    }
    PlaceFoci(out, c, s);
    return true;
}

bool EllipseThrough5Points(const QPoint points[5], EllipseFit& out)
{
    namespace qvm = boost::qvm;
    qvm::mat<double, 5, 5> m;
    for (int i = 0; i < 5; ++i) {
        // Products are formed in 64 bits, since 50000 squared already exceeds a 32-bit int.
        const std::int64_t x = points[i].x();
        const std::int64_t y = points[i].y();
        // One row per point of the conic k0 x² + k1 xy + k2 y² + k3 x + k4 y + 1 = 0. A point at
        // (0,0) gives a zero row, so the determinant test rejects it.
        const double row[5] = {double(x * x), double(x * y), double(y * y), double(x), double(y)};
        for (int j = 0; j < 5; ++j)
            m.a[i][j] = row[j];
    }
    const double det = qvm::determinant(m);
    // A singular matrix never reaches the inverse.
    if (!IsFiniteDouble(det) || std::abs(det) <= DBL_EPSILON)
        return false;
    const qvm::mat<double, 5, 5> inverse = qvm::inverse(m, det);
    double k[5];
    for (int i = 0; i < 5; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 5; ++j)
            sum += inverse.a[i][j];
        // The right-hand side is -1 in every row, so each coefficient is minus the sum of a row of
        // the inverse.
        k[i] = -sum;
        if (!IsFiniteDouble(k[i]))
            return false;
    }
    const double a1 = k[0], a2 = k[1], a3 = k[2], a4 = k[3], a5 = k[4];
    // Positive only for the ellipse type of conic; parabolas give zero and hyperbolas a negative
    // value.
    const double disc = 4.0 * a1 * a3 - a2 * a2;
    if (!IsFiniteDouble(disc) || !(disc > 0.0))
        return false;
    const double q1 = a1 - a5 * a5 / 4.0 - (2.0 * a1 * a5 - a2 * a4) * (2.0 * a1 * a5 - a2 * a4) / (4.0 * disc);
    const double q2 = a3 - a4 * a4 / 4.0 - (2.0 * a3 * a4 - a2 * a5) * (2.0 * a3 * a4 - a2 * a5) / (4.0 * disc);
    if (!IsFiniteDouble(q1) || !IsFiniteDouble(q2) || !(q1 < 0.0 || q2 < 0.0))
        return false;
    const double x0 = (a2 * a5 - 2.0 * a3 * a4) / disc;
    const double y0 = (a2 * a4 - 2.0 * a1 * a5) / disc;
    // With the origin moved to the centre, the quadratic part equals g on the curve. For centre
    // (10,0) and semi-axes 5 along x and 3 along y, g is 1/3, a comes out as 3 and b as 5, and the
    // swap below exchanges them.
    const double g = a1 * x0 * x0 + a2 * x0 * y0 + a3 * y0 * y0 - 1.0;
    const double root = std::sqrt((a1 - a3) * (a1 - a3) + a2 * a2);
    double a = std::sqrt(2.0 * g / (a1 + a3 + root));
    double b = std::sqrt(2.0 * g / (a1 + a3 - root));
    // The axis direction by atan2, so that a circle (a1 = a3, a2 = 0) still has
    // one; folded into (-pi/4, pi/4] it is the half arc tangent of a2 / (a1 - a3)
    // wherever that quotient exists.
    double theta = std::atan2(a2, a1 - a3) / 2.0;
    if (theta > std::numbers::pi / 4.0)
        theta -= std::numbers::pi / 2.0;
    else if (theta < -std::numbers::pi / 4.0)
        theta += std::numbers::pi / 2.0;
    if (!IsFiniteDouble(a) || !IsFiniteDouble(b) || !IsFiniteDouble(theta))
        return false;
    if (b > a)
        std::swap(a, b);
    double c = std::cos(theta);
    double s = std::sin(theta);
    // The quadratic form is larger in magnitude along the shorter axis, so this compares theta's
    // direction with the one across it.
    if (std::abs(a1 * c * c + a2 * c * s + a3 * s * s) > std::abs(a1 * s * s - a2 * c * s + a3 * c * c)) {
        // theta points along the minor axis.
        theta += std::numbers::pi / 2.0;
        const double oldC = c;
        c = -s;
        s = oldC;
    }
    // Nothing is written to out before this point, so a failed fit leaves the caller's values
    // intact.
    out.centre = QPointF(x0, y0);
    out.a = a;
    out.b = b;
    out.theta = theta;
    PlaceFoci(out, c, s);
    return true;
}

// Ramanujan's approximation, exact for a circle, where h is 0. A flat ellipse with b = 0 gives
// about 3.998a instead of 4a. The sum a + b must not be zero.
double EllipsePerimeter(double a, double b)
{
    const double s = a + b;
    const double h = ((a - b) / s) * ((a - b) / s);
    return std::numbers::pi * s * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h)));
}
