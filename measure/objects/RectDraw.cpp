// Drawing of the two-point objects, and the shared routines for lines with
// arrowheads, closed outlines and vertex crosses.

#include "measure/objects/HitGeometry.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Rect.h"
#include "measure/objects/RectGeometry.h"
#include "platform/WinTypes.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// COLORREF keeps red in its lowest byte, so the channels are taken out one by one: 0x000000FF
// becomes QColor(255, 0, 0). The result is opaque.
QColor ColourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// MulDiv rounds to the nearest integer, where plain integer division would cut off: x = 5 at zoom
// 3/2 gives 7.5 and lands on 8.
QPoint Zoomed(const QPoint& p, int num, int den)
{
    return QPoint(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den));
}

// Doubles zoomed into view pixels, plus 0.5 and truncated.
QPoint ZoomedRounded(const QPointF& p, int num, int den)
{
    // The product is formed in double and rounded once at the end, so fractional image positions
    // keep their precision: 2.5 at zoom 3/2 is 3.75, plus 0.5 is 4.25, giving 4.
    return QPoint(int(p.x() * num / den + 0.5), int(p.y() * num / den + 0.5));
}

} // namespace

// --- Shared routines ----------------------------------------------------------------------

void DrawArrowHeadGdi(int type, QPainter* dc, int ux, int uy, const QColor& brush, const QPen& pen,
                      const QPoint& tip, const QPoint& base)
{
    if (!dc || type == kHeadNone)
        return;
    // The layout breaks the type down into independent open, filled and bar parts, so a combined
    // type draws more than one of the blocks below.
    const ArrowHeadLayout head = LayoutArrowHead(type, ux, uy, tip, base);
    // The pen and brush set for the head must not leak: DrawArrowLineGdi draws two heads in turn
    // on the same painter.
    dc->save();
    dc->setPen(pen);
    if (head.open) {
        dc->drawLine(head.wing1, head.tip);
        dc->drawLine(head.wing2, head.tip);
    }
    if (head.filled) {
        dc->setBrush(brush);
        const QPoint triangle[3] = {head.tip, head.wing1, head.wing2};
        dc->drawPolygon(triangle, 3);
    }
    if (head.bar)
        dc->drawLine(head.barStart, head.barEnd);
    dc->restore();
}

// `line` is both input and output. An early return, including the one for an empty layout, leaves
// it as passed; otherwise it holds the bases of the heads afterwards. type1 belongs to line[0] and
// type2 to line[1].
void DrawArrowLineGdi(QPainter* dc, QPoint line[2], const QPen& headPen, COLORREF colour, int type1, int type2)
{
    if (!dc || !line)
        return;
    const ArrowLineLayout layout = LayoutArrowLine(line[0], line[1], type1, type2);
    if (layout.empty)
        return;
    const QPoint tip1 = line[0];
    const QPoint tip2 = line[1];
    // The line itself runs between the unshortened ends, with the painter's pen.
    dc->drawLine(tip1, tip2);
    const QColor fill = ColourOf(colour);
    // Both heads share one direction vector; what sets them apart is their own tip and base.
    DrawArrowHeadGdi(type2, dc, layout.ux, layout.uy, fill, headPen, tip2, layout.base2);
    DrawArrowHeadGdi(type1, dc, layout.ux, layout.uy, fill, headPen, tip1, layout.base1);
    line[0] = layout.base1;
    line[1] = layout.base2;
}

// Runs the GDI routine with a pen built from the stroke arguments. The pen has to be set on the
// painter as well as passed on, because DrawArrowLineGdi draws the line itself with the painter's
// current pen and uses the argument for the heads alone.
void DrawArrowLineD2D(QPainter* target, QPoint line[2], float strokeWidth, Qt::PenStyle strokeStyle, QBrush*,
                      COLORREF colour, int type1, int type2)
{
    if (!target)
        return;
    // Width 0 makes a cosmetic pen, one device pixel wide under any painter transform. Widths up
    // to 1.0 become that; 2.5 stays 2.5.
    QPen pen(ColourOf(colour), strokeWidth <= 1.0f ? 0.0 : double(strokeWidth), strokeStyle);
    target->save();
    target->setPen(pen);
    DrawArrowLineGdi(target, line, pen, colour, type1, type2);
    target->restore();
}

void DrawEndArrowLineD2D(QPainter* target, QPointF line[2], float strokeWidth, Qt::PenStyle strokeStyle, QBrush*,
                         COLORREF colour, int type)
{
    if (!target || !line)
        return;
    const EndArrowLayout layout = LayoutEndArrow(line[0], line[1], type);
    if (layout.empty)
        return;
    QPen pen(ColourOf(colour), strokeWidth <= 1.0f ? 0.0 : double(strokeWidth), strokeStyle);
    target->save();
    target->setPen(pen);
    // The line runs all the way to the tip; the shortened end is only handed back to the caller
    // below.
    target->drawLine(line[0], line[1]);
    if (type != kHeadNone) {
        const QPointF tip = line[1];
        const QPointF base = layout.end;
        const double ux = layout.ux;
        const double uy = layout.uy;
        // (uy, -ux) is the direction vector turned by a right angle, so the wings lie half its
        // length to either side of the base. With ux = 10, uy = 0 and base (90, 50) they are (90,
        // 45) and (90, 55).
        const QPointF wing1(base.x() + uy / 2, base.y() - ux / 2);
        const QPointF wing2(base.x() - uy / 2, base.y() + ux / 2);
        const bool open = type == kHeadOpen || type == kHeadOpenBar;
        const bool filled = type == kHeadFilled || type == kHeadFilledBar;
        const bool bar = type == kHeadBar || type == kHeadOpenBar || type == kHeadFilledBar;
        if (open) {
            target->drawLine(wing1, tip);
            target->drawLine(wing2, tip);
        }
        if (filled) {
            const QPointF triangle[3] = {tip, wing1, wing2};
            // The outline of the triangle takes its colour from the pen set on the target above,
            // since DrawClosedPathD2D reads the painter's pen.
            DrawClosedPathD2D(target, nullptr, strokeWidth, strokeStyle, triangle, 3, true, colour);
        }
        // The bar crosses the line at the tip and is as wide as the wings are apart: tip (100, 50)
        // with ux = 10, uy = 0 gives (100, 45) to (100, 55).
        if (bar)
            target->drawLine(QPointF(tip.x() + uy / 2, tip.y() - ux / 2), QPointF(tip.x() - uy / 2, tip.y() + ux / 2));
    }
    line[1] = layout.end;
    target->restore();
}

// Only the width and style of the outline come from the arguments; its colour is that of the
// painter's current pen, which the caller must set first. The closing edge is added here, so the
// first point need not be repeated.
void DrawClosedPathD2D(QPainter* target, QBrush*, float strokeWidth, Qt::PenStyle strokeStyle, const QPointF* points,
                       int count, bool fill, COLORREF fillColour)
{
    if (!target || !points || count < 1)
        return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    target->save();
    // Filling comes first because the stroke straddles the path; a later fill would cover its
    // inner half.
    if (fill)
        target->fillPath(path, ColourOf(fillColour));
    QPen pen = target->pen();
    pen.setWidthF(strokeWidth <= 1.0f ? 0.0 : double(strokeWidth));
    pen.setStyle(strokeStyle);
    target->strokePath(path, pen);
    target->restore();
}

void DrawVertexCrossesGdi(QPainter* dc, const QPoint* points, int count, const LogPen& logpen)
{
    if (!dc || !points)
        return;
    // The half size is added to view coordinates without a zoom factor. With h = 3, a point at
    // (10, 10) gets strokes between (7, 7) and (13, 13) and between (13, 7) and (7, 13).
    const int h = ShapeHandleHalfSize();
    dc->save();
    dc->setPen(QPen(ColourOf(logpen.color), 0, Qt::SolidLine));
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x();
        const int y = points[i].y();
        // GDI leaves out the last pixel of each stroke.
        dc->drawLine(QPoint(x - h, y - h), QPoint(x + h, y + h));
        dc->drawLine(QPoint(x + h, y - h), QPoint(x - h, y + h));
    }
    dc->restore();
}

void DrawVertexCrossesD2D(QPainter* target, QBrush*, const QPointF* points, int count)
{
    if (!target || !points)
        return;
    const double h = ShapeHandleHalfSize();
    target->save();
    // The colour is inherited from the painter here, whereas DrawVertexCrossesGdi takes it from
    // its LogPen.
    QPen pen = target->pen();
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    target->setPen(pen);
    for (int i = 0; i < count; ++i) {
        const QPointF& p = points[i];
        target->drawLine(QPointF(p.x() - h, p.y() - h), QPointF(p.x() + h, p.y() + h));
        target->drawLine(QPointF(p.x() + h, p.y() - h), QPointF(p.x() - h, p.y() + h));
    }
    target->restore();
}

// --- The object -----------------------------------------------------------------------------

ShapeRect Rect::ZoomedImageRect() const
{
    const LayerSet* set = Set();
    if (!set)
        return ShapeRect();
    const int num = ZoomNum();
    const int den = ZoomDen();
    const ShapeRect& image = set->imageRect;
    // Edges go through the same MulDiv rounding as the points in Zoomed, so a point on the image's
    // edge stays on the edge of this rectangle.
    return {MulDiv(image.left, num, den), MulDiv(image.top, num, den), MulDiv(image.right, num, den),
            MulDiv(image.bottom, num, den)};
}

void Rect::DrawAuxiliaryLines(QPainter* dc, const QPoint& v1, const QPoint& v2) const
{
    const ShapeRect image = ZoomedImageRect();
    dc->save();
    dc->setPen(QPen(ColourOf(logpen.color), 0, Qt::DotLine));
    // Guides run perpendicular to the line across the whole image, so a vertical line gets
    // horizontal ones. The test on the bounds also catches a free line that happens to be exactly
    // vertical, and a line of no length ends up here too.
    if (subKind == RectSubKind::VLine || bounds.left == bounds.right) {
        dc->drawLine(QPoint(image.left, v1.y()), QPoint(image.right, v1.y()));
        dc->drawLine(QPoint(image.left, v2.y()), QPoint(image.right, v2.y()));
    } else if (subKind == RectSubKind::HLine || bounds.top == bounds.bottom) {
        dc->drawLine(QPoint(v1.x(), image.top), QPoint(v1.x(), image.bottom));
        dc->drawLine(QPoint(v2.x(), image.top), QPoint(v2.x(), image.bottom));
    } else {
        const QPoint c1(image.left, image.top);
        const QPoint c2(image.right, image.bottom);
        DrawExtensionLines(dc, c1, c2, v1, v2, 0);
        DrawExtensionLines(dc, c1, c2, v1, v2, 1);
    }
    dc->restore();
}

// There are three outcomes: guides plus an arrow line while P3 is missing, a bare arrow line when
// P3 is almost on P1-P2, and otherwise two extension lines with the dimension line between them.
// v1 and v2 are P1 and P2 in view pixels.
void Rect::DrawThreePointLine(QPainter* dc, const QPen& pen, const QPen& headPen, const QPoint& v1,
                              const QPoint& v2) const
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    if (pointCount < 3) {
        // Before P3: guide lines through both ends, perpendicular to P1-P2.
        const ShapeRect image = ZoomedImageRect();
        if (bounds.left == bounds.right) {
            dc->drawLine(QPoint(image.left, v1.y()), QPoint(image.right, v1.y()));
            dc->drawLine(QPoint(image.left, v2.y()), QPoint(image.right, v2.y()));
        } else if (bounds.top == bounds.bottom) {
            dc->drawLine(QPoint(v1.x(), image.top), QPoint(v1.x(), image.bottom));
            dc->drawLine(QPoint(v2.x(), image.top), QPoint(v2.x(), image.bottom));
        } else if (const LayerSet* set = Set()) {
            // q is the slope of the perpendicular, and the branches above keep its divisor from
            // being zero. P1 (10, 10) and P2 (30, 50) have slope 2, so q = 20 / -40 = -0.5, and
            // the guide through P1 meets x = 0 at y = 15.
            const double q = double(bounds.right - bounds.left) / double(bounds.top - bounds.bottom);
            const double right = set->imageRect.right;
            for (const QPoint& p : {P1(), P2()}) {
                // Guide ends are worked out in image pixels and zoomed last, so rounding touches
                // only the final positions.
                const QPointF from(0.0, p.y() + q * (0.0 - p.x()));
                const QPointF to(right, p.y() + q * (right - p.x()));
                dc->drawLine(ZoomedRounded(from, num, den), ZoomedRounded(to, num, den));
            }
        }
        QPoint line[2] = {v1, v2};
        DrawArrowLineGdi(dc, line, headPen, logpen.color, arrow1, arrow2);
        return;
    }
    const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
    // With P3 this close to P1-P2 the extension lines would have next to no length, so the arrow
    // line is drawn directly between the ends.
    if (dim.offset < kDimensionOffsetMin) {
        QPoint line[2] = {v1, v2};
        DrawArrowLineGdi(dc, line, headPen, logpen.color, arrow1, arrow2);
        return;
    }
    const double e = ExtensionOvershoot();
    // Each extension line starts at the measured point, passes the foot on the dimension line and
    // goes on by e. The overshoot is added in image pixels, before zooming, so it scales with the
    // view.
    dc->drawLine(v1, ZoomedRounded(ExtendBeyond(P1(), dim.d1, e), num, den));
    dc->drawLine(v2, ZoomedRounded(ExtendBeyond(P2(), dim.d2, e), num, den));
    // DrawArrowLineGdi draws the dimension line with the painter's pen, so that pen is set
    // explicitly here; DrawGdi's restore undoes it.
    dc->setPen(pen);
    QPoint line[2] = {ZoomedRounded(dim.d1, num, den), ZoomedRounded(dim.d2, num, den)};
    DrawArrowLineGdi(dc, line, headPen, logpen.color, arrow1, arrow2);
}

// Expects the painter to carry the pen and brush already, as DrawGdi sets them; `pen` is passed
// along only for the three-point lines.
void Rect::DrawShapeGdi(QPainter* dc, const QPen& pen, const QPen& headPen)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const QPoint v1 = Zoomed(P1(), num, den);
    const QPoint v2 = Zoomed(P2(), num, den);
    switch (subKind) {
    case RectSubKind::Rectangle:
    case RectSubKind::Ellipse: {
        // The outline covers the box from its first corner to one pixel short of
        // the second, as the system's Rectangle and Ellipse draw it.
        const QRect box = QRect(v1, v2).normalized().adjusted(0, 0, -1, -1);
        if (box.width() < 0 || box.height() < 0)
            break;
        if (subKind == RectSubKind::Rectangle)
            dc->drawRect(box);
        else
            dc->drawEllipse(box);
        break;
    }
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine: {
        // A copy is needed because DrawArrowLineGdi moves the ends to the bases of the heads,
        // while the auxiliary lines below still use the true ends v1 and v2.
        QPoint line[2] = {v1, v2};
        DrawArrowLineGdi(dc, line, headPen, logpen.color, arrow1, arrow2);
        if (rectFlags & kRectMidpoint) {
            // Halving is folded into the denominator so that an odd sum loses nothing before
            // zooming: left 10 and right 13 at zoom 2/1 give 23 * 2 / 2 = 23, while halving first
            // would give 22.
            const QPoint middle(MulDiv(bounds.left + bounds.right, num, 2 * den),
                                MulDiv(bounds.top + bounds.bottom, num, 2 * den));
            DrawVertexCrossesGdi(dc, &middle, 1, logpen);
        }
        // The flag alone is not enough: auxiliary lines appear only while this object is being
        // edited.
        if ((rectFlags & kRectAuxiliary) && IsShapeBeingEdited(this))
            DrawAuxiliaryLines(dc, v1, v2);
        break;
    }
    case RectSubKind::Arrow: {
        QPoint line[2] = {v1, v2};
        // For this sub-kind arrow2 is stored one below the head type, so 0 selects type 1. arrow1
        // plays no part.
        DrawArrowLineGdi(dc, line, headPen, logpen.color, 0, arrow2 + 1);
        break;
    }
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p: DrawThreePointLine(dc, pen, headPen, v1, v2); break;
    default: break;
    }
}

bool Rect::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc)
        return false;
    const QPen pen = CreateZoomedPen();
    // Heads share the line's pen for style 0; other styles give them a separate pen, so the line's
    // pattern is not applied to their short strokes.
    const QPen headPen = logpen.style == 0 ? pen : CreateZoomedDotPen(logpen, ZoomNum(), ZoomDen());
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(pen);
    // This brush fills the rectangle and ellipse; filled arrowheads set their own from the pen
    // colour.
    dc->setBrush(bBrush ? QBrush(ColourOf(logbrush.color)) : QBrush(Qt::NoBrush));
    DrawShapeGdi(dc, pen, headPen);
    dc->restore();
    // The label is drawn after the restore, so it lies over the shape and does not inherit the
    // shape's pen, brush or render hint.
    DrawLabelGdi(dc, plain);
    return true;
}

// Both drawing paths share DrawGdi, so a change there shows in each. A null target is handled
// there as well, and its result is dropped.
void Rect::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    DrawGdi(target, plain);
}
