/*
 * Turns plain points into the coordinates needed to draw dimension lines, arrowheads and line
 * ends, and estimates the perimeter of an ellipse. No state is kept between calls. For a line with
 * heads at its ends, LayoutArrowLine supplies the head vector and the pulled-back bases that
 * LayoutArrowHead takes for each head.
 */
#include "measure/objects/RectGeometry.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

DimensionLine DimensionLineFeet(const QPoint& p1, const QPoint& p2, const QPoint& p3)
{
    DimensionLine line;
    // Vertical and horizontal lines are split off because the slope m, or its negative inverse,
    // would divide by zero.
    if (p1.x() == p2.x()) {
        line.d1 = QPointF(p3.x(), p1.y());
        line.d2 = QPointF(p3.x(), p2.y());
    } else if (p1.y() == p2.y()) {
        line.d1 = QPointF(p1.x(), p3.y());
        line.d2 = QPointF(p2.x(), p3.y());
    } else {
        // Each foot is where y = m*x + c, the parallel through p3, meets the perpendicular of
        // slope k through the point. For p1 (0,0), p2 (4,4), p3 (0,2): m = 1, k = -1, c = 2, and
        // p1's foot is (-1,1).
        const double m = double(p1.y() - p2.y()) / double(p1.x() - p2.x());
        const double k = -1.0 / m;
        const double c = p3.y() - m * p3.x();
        const auto foot = [&](const QPoint& p) {
            const double x = (c - (p.y() - k * p.x())) / (k - m);
            return QPointF(x, p.y() - k * p.x() + k * x);
        };
        line.d1 = foot(p1);
        line.d2 = foot(p2);
    }
    line.offset = std::hypot(line.d1.x() - p1.x(), line.d1.y() - p1.y());
    return line;
}

QPointF ExtendBeyond(const QPointF& from, const QPointF& to, double length)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double d = std::hypot(dx, dy);
    // Without a direction the division by d below would fail.
    if (d <= 0.0)
        return to;
    return QPointF(to.x() + dx / d * length, to.y() + dy / d * length);
}

namespace {

// One step of `amount` from `from` towards `to` on one axis.
int Towards(int from, int to, int amount)
{
    return to > from ? from + amount : to < from ? from - amount : from;
}

} // namespace

ArrowLineLayout LayoutArrowLine(const QPoint& p1, const QPoint& p2, int type1, int type2)
{
    ArrowLineLayout layout;
    layout.base1 = p1;
    layout.base2 = p2;
    // The products are formed in 64 bits, as the square of a difference above 46340 would overflow
    // an int.
    const long long dx = p1.x() - p2.x();
    const long long dy = p1.y() - p2.y();
    const int len = int(std::sqrt(double(dx * dx + dy * dy)));
    if (len == 0)
        return layout;
    layout.empty = false;
    // Division truncates towards zero: p1 (30,40) and p2 (0,0) give len 50 and the vector (9,12).
    layout.ux = int(dx * 16 / len);
    layout.uy = int(dy * 16 / len);
    const int ax = std::abs(layout.ux);
    const int ay = std::abs(layout.uy);
    if (type1 != 0)
        layout.base1 = QPoint(Towards(p1.x(), p2.x(), ax), Towards(p1.y(), p2.y(), ay));
    if (type2 != 0)
        layout.base2 = QPoint(Towards(p2.x(), p1.x(), ax), Towards(p2.y(), p1.y(), ay));
    return layout;
}

ArrowHeadLayout LayoutArrowHead(int type, int ux, int uy, const QPoint& tip, const QPoint& base)
{
    ArrowHeadLayout head;
    head.tip = tip;
    head.open = type == kHeadOpen || type == kHeadOpenBar;
    head.filled = type == kHeadFilled || type == kHeadFilledBar;
    head.bar = type == kHeadBar || type == kHeadOpenBar || type == kHeadFilledBar;
    // The head vector turned by a quarter and halved gives the sideways offset: (9,12) puts the
    // wings at base + (6,-4) and base + (-6,4). The bar uses the same offsets at the tip.
    head.wing1 = QPoint(base.x() + uy / 2, base.y() - ux / 2);
    head.wing2 = QPoint(base.x() - uy / 2, base.y() + ux / 2);
    head.barStart = QPoint(tip.x() + uy / 2, tip.y() - ux / 2);
    head.barEnd = QPoint(tip.x() - uy / 2, tip.y() + ux / 2);
    return head;
}

EndArrowLayout LayoutEndArrow(const QPointF& start, const QPointF& end, int type)
{
    EndArrowLayout layout;
    layout.end = end;
    const double dx = start.x() - end.x();
    const double dy = start.y() - end.y();
    // A squared length below 1 truncates to 0, which leaves the layout empty and avoids dividing
    // by zero.
    const int len = int(std::sqrt(std::trunc(dx * dx + dy * dy)));
    if (len == 0)
        return layout;
    layout.empty = false;
    layout.ux = dx * 16 / len;
    layout.uy = dy * 16 / len;
    if (type != 0) {
        // The base moves by whole pixels while ux and uy keep their fractions.
        const double ax = std::trunc(std::abs(layout.ux));
        const double ay = std::trunc(std::abs(layout.uy));
        layout.end = QPointF(start.x() > end.x() ? end.x() + ax : start.x() < end.x() ? end.x() - ax : end.x(),
                             start.y() > end.y() ? end.y() + ay : start.y() < end.y() ? end.y() - ay : end.y());
    }
    return layout;
}

double RamanujanPerimeter(double a, double b)
{
    if (a + b <= 0.0)
        return 0.0;
    // For non-negative axes h lies within -1 to 1, so the inner root's argument is at least 1. A
    // circle has h = 0 and gives exactly 2*pi*a.
    const double h = (a - b) / (a + b);
    return std::numbers::pi * (a + b) * (1.0 + 3.0 * h * h / (10.0 + std::sqrt(4.0 - 3.0 * h * h)));
}
