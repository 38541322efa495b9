// Drawing of the circle objects in view pixels: circles on their truncated
// zoomed boxes, the arc clockwise on the screen, the ring of a filled annulus,
// the diameter line and centre cross, and the points of undefined circles.

#include "measure/objects/Circle.h"

#include "platform/WinTypes.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

QColor CircleDrawColourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The overload chosen sets the rounding: whole points go through MulDiv, which rounds to nearest,
// while QPointF values are truncated toward zero. At 1/2 zoom, x = 5 becomes 3 as a QPoint but 2
// as a QPointF, so changing an argument's type can shift a line by a pixel.
struct Zoom
{
    int num = 1;
    int den = 1;
    QPoint operator()(const QPoint& p) const { return QPoint(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den)); }
    QPoint operator()(const QPointF& p) const { return QPoint(int(p.x() * num / den), int(p.y() * num / den)); }
    double Scale(double v) const { return v * num / den; }
};

// The truncated box of a circle at the zoom, as the outline covers it: from the
// left edge to one pixel short of the right one.
QRect CircleBox(const Zoom& z, const QPointF& c, double r)
{
    const QPoint topLeft = z(QPointF(c.x() - r, c.y() - r));
    const QPoint bottomRight = z(QPointF(c.x() + r, c.y() + r));
    // The QRect corner constructor counts both corners as inside, so taking one pixel off keeps
    // the width at right minus left: centre 10 and radius 4 at zoom 1 give 6 to 13, which is 8
    // wide.
    return QRect(topLeft, bottomRight - QPoint(1, 1));
}

} // namespace

// Outline and fill come from the painter's current pen and brush, so the caller must set both
// first.
void Circle::DrawCircleGdi(QPainter* dc, const QPointF& centre, double radius) const
{
    const Zoom z{ZoomNum(), ZoomDen()};
    dc->drawEllipse(CircleBox(z, centre, radius));
}

void Circle::DrawPointsGdi(QPainter* dc, const QPoint* points, int n) const
{
    // The points form an open chain, so a single point has no segment to draw.
    if (n < 2)
        return;
    const Zoom z{ZoomNum(), ZoomDen()};
    for (int i = 0; i + 1 < n; ++i)
        dc->drawLine(z(points[i]), z(points[i + 1]));
}

bool Circle::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc)
        return false;
    const Zoom z{ZoomNum(), ZoomDen()};
    const QBrush fill = bBrush ? QBrush(CircleDrawColourOf(logbrush.color)) : QBrush(Qt::NoBrush);
    // The painter state is restored before the label is drawn, so the pen, brush and hint set here
    // do not reach it.
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(CreateZoomedPen());
    dc->setBrush(fill);
    QPointF c1, c2;
    double r1 = 0.0, r2 = 0.0;
    const bool first = FirstCircle(c1, r1);
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
    case CircleSubKind::ThreePoint: {
        if (!first) {
            // The minimum keeps the count within the three slots of pt.
            DrawPointsGdi(dc, pt, std::min(pointCount, 3));
            break;
        }
        DrawCircleGdi(dc, c1, r1);
        // For centre and three-point circles the far end is the given point mirrored through the
        // centre: centre (10, 10) and point (14, 10) give (6, 10). A diameter circle already has
        // both ends.
        if (circleFlags & kCircleDiameterLine) {
            if (subKind == CircleSubKind::CenterRadius)
                dc->drawLine(z(pt[0] * 2 - pt[1]), z(pt[1]));
            else if (subKind == CircleSubKind::Diameter)
                dc->drawLine(z(pt[0]), z(pt[1]));
            else
                dc->drawLine(z(c1 * 2 - QPointF(pt[2])), z(pt[2]));
        }
        if (circleFlags & kCircleCenterCross) {
            // The cross keeps its screen size at every zoom.
            const QPoint at = z(c1);
            const int h = ShapeHandleHalfSize();
            // Width 0 makes a cosmetic pen, one pixel wide, in place of the zoomed outline pen.
            dc->setPen(QPen(CircleDrawColourOf(logpen.color), 0));
            dc->drawLine(at.x() - h, at.y(), at.x() + h, at.y());
            dc->drawLine(at.x(), at.y() - h, at.x(), at.y() + h);
        }
        break;
    }
    case CircleSubKind::Arc: {
        ArcFit arc;
        if (!ArcGeometry(arc)) {
            DrawPointsGdi(dc, pt, std::min(pointCount, 3));
            break;
        }
        // Clockwise on the screen from the start to the end point.
        const QRectF box(CircleBox(z, arc.centre, arc.radius).adjusted(0, 0, 1, 1));
        // Qt measures arc angles in degrees, counter-clockwise from three o'clock, so the sign is
        // flipped: a start of pi/2 becomes -90, the bottom of the box.
        const double start = -arc.startAngle * 180.0 / std::numbers::pi;
        QPainterPath path;
        // Without this move, arcTo would add a line from the path's origin to the start of the
        // arc.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, -arc.Sweep() * 180.0 / std::numbers::pi);
        // A brush would fill the area between the arc and its chord.
        dc->setBrush(Qt::NoBrush);
        dc->drawPath(path);
        break;
    }
    case CircleSubKind::Annulus:
    case CircleSubKind::Annulus3: {
        if (!first) {
            if (subKind == CircleSubKind::Annulus3 && pointCount == 2)
                DrawPointsGdi(dc, pt, 2);
            break;
        }
        const bool second = SecondRadius(r2);
        if (bBrush && second) {
            QPainterPath outer;
            QPainterPath inner;
            // Either radius may be the larger one, so the ring is built from their maximum and
            // minimum.
            outer.addEllipse(CircleBox(z, c1, std::max(r1, r2)));
            inner.addEllipse(CircleBox(z, c1, std::min(r1, r2)));
            const QPainterPath ring = outer.subtracted(inner);
            if (!ring.isEmpty())
                dc->fillPath(ring, fill);
        }
        // The ring is already painted; a brush left on here would fill the hole as well.
        dc->setBrush(Qt::NoBrush);
        if (second)
            DrawCircleGdi(dc, c1, r2);
        DrawCircleGdi(dc, c1, r1);
        break;
    }
    case CircleSubKind::TwoCircles:
        if (pointCount >= 2 && first)
            DrawCircleGdi(dc, c1, r1);
        if (pointCount >= 4 && SecondCircle(c2, r2))
            DrawCircleGdi(dc, c2, r2);
        // The centres are the first point of each array, and equal centres leave no line to draw.
        if (pointCount >= 4 && pt[0] != pt2[0])
            dc->drawLine(z(pt[0]), z(pt2[0]));
        break;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: {
        if (first)
            DrawCircleGdi(dc, c1, r1);
        else
            DrawPointsGdi(dc, pt, std::min(pointCount, 3));
        // The second circle needs points four to six. Until then its points are joined as they
        // come: a count of 5 leaves two points in pt2 and one segment.
        const bool second = pointCount >= 6 && SecondCircle(c2, r2);
        if (second)
            DrawCircleGdi(dc, c2, r2);
        else
            DrawPointsGdi(dc, pt2, std::clamp(pointCount - 3, 0, 3));
        if (subKind == CircleSubKind::TwoCircles3 && first && second)
            dc->drawLine(z(c1), z(c2));
        break;
    }
    default: break;
    }
    dc->restore();
    return DrawLabelGdi(dc, plain);
}

void Circle::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    // Both entry points share one painting routine; the brush argument is not used.
    DrawGdi(target, plain);
}
