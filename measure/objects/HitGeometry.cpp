/*
 * Decides by coordinate arithmetic whether a point touches a shape, how far a shape may move, how
 * lines are angled and where labels and guide lines go. The hit tests are layered: the pen width
 * grows the box first, the tolerance then widens each axis, and segments add a squared distance to
 * the line. No state is kept between calls; ClampOffsetToRect and AlignLabelRect write their
 * results back into their arguments.
 */
#include "measure/objects/HitGeometry.h"

#include "platform/WinTypes.h"

#include <Qt>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

// One axis of a tolerant box: [lo, hi] widened to the tolerance when narrower.
bool InTolerantRange(double a, double b, double v, double t)
{
    double lo = std::min(a, b);
    double hi = std::max(a, b);
    const double width = hi - lo;
    // The tolerance is the full width of the widened range, not a margin per side: 10 to 12 with t
    // = 6 becomes 8 to 14.
    if (t > width) {
        lo -= (t - width) / 2;
        hi += (t - width) / 2;
    }
    return v >= lo && v <= hi;
}

double SquaredLineDistance(const QPointF& a, const QPointF& b, const QPointF& p)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0.0)
        return 0.0; // the pen box alone decides for a point
    const double cross = dx * (p.y() - a.y()) - dy * (p.x() - a.x());
    return cross * cross / length2;
}

bool NearSegment(const QPointF& a, const QPointF& b, const QPointF& p, int penWidth, double t)
{
    const double half = penWidth / 2;
    const QPointF lo(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half);
    const QPointF hi(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half);
    // The distance below is to the endless line, so this box is what rejects points past the ends.
    if (!PointInTolerantBox(lo, hi, p, t))
        return false;
    const double limit = std::max(t * t, half * half);
    return SquaredLineDistance(a, b, p) <= limit;
}

} // namespace

bool PointInTolerantBox(const QPointF& a, const QPointF& b, const QPointF& p, double t)
{
    return InTolerantRange(a.x(), b.x(), p.x(), t) && InTolerantRange(a.y(), b.y(), p.y(), t);
}

bool PointInPenBox(const ShapeRect& corners, const QPoint& p, int penWidth, double t)
{
    // Growing needs ordered corners: with left and right swapped, moving them by half would shrink
    // the box.
    const ShapeRect r = corners.Normalized();
    const int half = penWidth / 2;
    return PointInTolerantBox(QPointF(r.left - half, r.top - half), QPointF(r.right + half, r.bottom + half), p, t);
}

bool PointNearSegment(const QPoint& a, const QPoint& b, const QPoint& p, int penWidth, double t)
{
    return NearSegment(a, b, p, penWidth, t);
}

bool PointNearSegmentD(const QPointF& a, const QPointF& b, const QPointF& p, int penWidth, double t)
{
    return NearSegment(a, b, p, penWidth, t);
}

bool ClampOffsetToRect(int& dx, int& dy, const ShapeRect& r, const ShapeRect& bounds)
{
    const ShapeRect u{std::min({r.left, r.right, bounds.left, bounds.right}),
                      std::min({r.top, r.bottom, bounds.top, bounds.bottom}),
                      std::max({r.left, r.right, bounds.left, bounds.right}),
                      std::max({r.top, r.bottom, bounds.top, bounds.bottom})};
    // Both edges are tried because r may be unordered. For bounds 0 to 100 and r 90 to 120 the
    // union is 0 to 120, so dx may run from -90 to 0.
    const int minX = std::max(u.left - r.left, u.left - r.right);
    const int maxX = std::min(u.right - r.left, u.right - r.right);
    const int minY = std::max(u.top - r.top, u.top - r.bottom);
    const int maxY = std::min(u.bottom - r.top, u.bottom - r.bottom);
    dx = std::clamp(dx, minX, std::max(minX, maxX));
    dy = std::clamp(dy, minY, std::max(minY, maxY));
    return dx != 0 || dy != 0;
}

double LineAngle(const QPoint& p, const QPoint& q)
{
    // Coinciding points also end here and count as vertical.
    if (p.x() == q.x())
        return std::numbers::pi / 2;
    if (p.y() == q.y())
        return 0.0;
    const double a = std::atan2(double(p.y() - q.y()), double(p.x() - q.x()));
    // The order of p and q does not matter: a line rising to the right at 45 degrees gives a = 3
    // pi / 4 or -pi / 4, and both become pi / 4.
    return a > 0 ? std::numbers::pi - a : -a;
}

double AngleBetweenLines(const QPointF& a0, const QPointF& a1, const QPointF& b0, const QPointF& b1)
{
    const double dx1 = a1.x() - a0.x();
    const double dy1 = a1.y() - a0.y();
    const double dx2 = b1.x() - b0.x();
    const double dy2 = b1.y() - b0.y();
    // Slopes divide by dx, so vertical lines are split off first; a zero-length segment counts as
    // vertical too.
    const bool vertical1 = std::fabs(dx1) < FLT_EPSILON;
    const bool vertical2 = std::fabs(dx2) < FLT_EPSILON;
    if (vertical1 && vertical2)
        return 0.0;
    if (vertical1 || vertical2) {
        double d = vertical1 ? std::atan2(dy2, dx2) : std::atan2(dy1, dx1);
        if (d < 0)
            d += std::numbers::pi;
        return d > std::numbers::pi / 2 ? d - std::numbers::pi / 2 : std::numbers::pi / 2 - d;
    }
    const double m1 = dy1 / dx1;
    const double m2 = dy2 / dx2;
    const double s = m1 * m2 + 1;
    // Slopes whose product is -1 are perpendicular, and the quotient below would divide by zero.
    if (std::fabs(s) < FLT_EPSILON)
        return std::numbers::pi / 2;
    return std::atan(std::fabs((m2 - m1) / s));
}

int AlignLabelRect(ShapeRect& rect, int code)
{
    // Size and anchor are read out before rect is overwritten with real edges.
    const int w = rect.right;
    const int h = rect.bottom;
    const int x = rect.left;
    const int y = rect.top;
    switch (code) {
    case kLabelBottomLeft:
        rect = {x, y - h, x + w, y};
        return Qt::AlignBottom;
    case kLabelLeftMiddle:
        rect = {x, y - h / 2, x + w, y + h / 2};
        return Qt::AlignVCenter;
    default:
        rect = {x, y, x + w, y + h};
        return Qt::AlignTop;
    }
}

std::array<QPoint, 3> ExtensionLinePoints(const QPoint& corner1, const QPoint& corner2,
                                          const std::array<QPoint, 2>& points, int index)
{
    const int dx = points[0].x() - points[1].x();
    const int dy = points[0].y() - points[1].y();
    const QPoint p = points[index == 1 ? 1 : 0];
    struct Candidate
    {
        QPoint at;
        long long distance2;
    };
    auto candidate = [&p](int x, int y) {
        const long long ex = x - p.x();
        const long long ey = y - p.y();
        return Candidate{QPoint(x, y), ex * ex + ey * ey};
    };
    // A perpendicular offset (ex, ey) satisfies dx * ex + dy * ey = 0, solved here for each side
    // of the rectangle.
    const Candidate x1 = candidate(corner1.x(), p.y() + MulDiv(dx, p.x() - corner1.x(), dy));
    const Candidate x2 = candidate(corner2.x(), p.y() + MulDiv(dx, p.x() - corner2.x(), dy));
    const Candidate y1 = candidate(p.x() + MulDiv(dy, p.y() - corner1.y(), dx), corner1.y());
    const Candidate y2 = candidate(p.x() + MulDiv(dy, p.y() - corner2.y(), dx), corner2.y());
    Candidate firstY = y2;
    Candidate secondY = y1;
    // With corner1 at the top left, equal signs of dx and dy make the guide's left end run down
    // towards corner2.y; opposite signs send it up to corner1.y.
    if ((dx > 0) != (dy > 0))
        std::swap(firstY, secondY);
    // From a point inside, the nearer crossing is where the guide leaves the rectangle: in a 0 to
    // 100 square with points (60, 60) and (40, 40), index 0 starts at (20, 100), not (0, 120).
    const QPoint start = x1.distance2 <= firstY.distance2 ? x1.at : firstY.at;
    const QPoint end = x2.distance2 <= secondY.distance2 ? x2.at : secondY.at;
    return {start, p, end};
}
