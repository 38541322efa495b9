/*
 * Creates, edits, hit-tests and measures the shapes defined by two points: rectangles, ellipses,
 * lines and arrows, and dimension lines that add a third point. P1 is kept in the left and top of
 * `bounds` and P2 in the right and bottom. They are not sorted, so code that needs a proper box
 * normalises it or takes absolute values. The sub-kind decides the behaviour in nearly every
 * method. During creation TrackCreation moves P2, AddCreationPoint fixes the third point of a
 * dimension line, and TrackCreation then moves that one. Edits tell the layer and invalidate the
 * results, and the value getters divide by the pixels per unit.
 */
#include "measure/objects/Rect.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/RectGeometry.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeRows.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// These two bits arrive in the same flags word as the kShapeFlag values tested in RectKeepCaches.
constexpr unsigned kRectShift = 0x4;   // MK_SHIFT
constexpr unsigned kRectControl = 0x8; // MK_CONTROL

QString RectText(const char* key)
{
    return parlo_string(QLatin1String(key));
}

// Caches may be kept only for changes that are neither forced nor made from the keyboard. The
// answer is passed through Changed to InvalidateResults.
bool RectKeepCaches(unsigned flags)
{
    return (flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
}

// A view point from doubles, as the system rounds them for drawing.
QPoint Truncated(const QPointF& p)
{
    // Adding 0.5 before the cut rounds coordinates from zero upwards to the nearest pixel: 2.4
    // becomes 2 and 2.5 becomes 3.
    return QPoint(int(p.x() + 0.5), int(p.y() + 0.5));
}

QPoint RectZoomed(const QPoint& p, int num, int den)
{
    return QPoint(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den));
}

// The result is null when the item holds another kind of data, so callers test it before reading a
// value.
const PropertyValues* ValuesOf(const PropertyItem* item)
{
    return std::get_if<PropertyValues>(&item->data);
}

// Whether the start point is P2 and the end point P1 (rectangle, two-point lines,
// arrow): the measurement sheet's start point is the second placed point
// (GetEndPointA), and the pane's rows and coordinates name the points the same way.
bool StartsAtSecondPoint(const Rect& shape)
{
    return shape.subKind == RectSubKind::Rectangle || shape.IsLine() || shape.subKind == RectSubKind::Arrow;
}

} // namespace

// Translates an object kind into a sub-kind and is the counterpart of Rect::GetKind. An unknown
// kind gives -1, which no constructor case accepts.
int RectSubKindForKind(int kind)
{
    switch (kind) {
    case 6: return RectSubKind::Rectangle;
    case 7: return RectSubKind::Ellipse;
    case 5: return RectSubKind::Line;
    case 19: return RectSubKind::VLine;
    case 20: return RectSubKind::HLine;
    case 26: return RectSubKind::Arrow;
    case 27: return RectSubKind::Line3p;
    case 28: return RectSubKind::VLine3p;
    case 29: return RectSubKind::HLine3p;
    default: return -1;
    }
}

int ExtensionOvershoot()
{
    // The length is 7 pixels at 96 dpi and grows with the screen resolution, for example to 14 at
    // 192 dpi.
    return MulDiv(7, ScreenDpiX(), 96);
}

// --- Construction -------------------------------------------------------------------

Rect::Rect() : Shape(ShapeTypeId::Rect) {}

// The settings of a new shape are copied from the defaults of its own sub-kind, so later changes
// to the defaults do not reach it. An unknown sub-kind keeps the initial values of the members.
Rect::Rect(int subKind_, const ShapeRect& initialRect, const ObjectDefaultsRecord& defaults)
    : Shape(ShapeTypeId::Rect, initialRect), subKind(subKind_)
{
    switch (subKind) {
    case RectSubKind::Rectangle:
    case RectSubKind::Ellipse: {
        const FilledShapeDefaults& d = subKind == RectSubKind::Rectangle ? defaults.rectangle : defaults.ellipse;
        labelMix = d.labelMix;
        logpen = d.logpen;
        bBrush = d.bBrush;
        logbrush = d.logbrush;
        break;
    }
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
        labelMix = defaults.line.labelMix;
        labelpos = std::uint8_t(defaults.line.labelpos);
        logpen = defaults.line.logpen;
        // Lines and arrows have no interior, so the fill is switched off whatever the defaults
        // say.
        bBrush = 0;
        arrow1 = defaults.line.arrow1;
        arrow2 = defaults.line.arrow2;
        rectFlags = (defaults.line.midpoint ? kRectMidpoint : 0) | (defaults.line.auxiliary ? kRectAuxiliary : 0);
        break;
    case RectSubKind::Arrow:
        // Items 0, 1 and 3, none of which an arrow offers: it shows no label.
        labelMix = 11;
        logpen = defaults.arrow.logpen;
        bBrush = 0;
        arrow1 = 0;
        arrow2 = defaults.arrow.arrow;
        break;
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p:
        labelMix = defaults.line3p.labelMix;
        logpen = defaults.line3p.logpen;
        bBrush = 0;
        // Both ends of a dimension line share one arrow style, and ApplyProperty keeps the two
        // fields equal.
        arrow1 = arrow2 = defaults.line3p.arrow;
        // A dimension line starts with P1 and P2 only. The count goes to 3 in AddCreationPoint,
        // and until then the values that depend on the third point are refused.
        pointCount = 2;
        break;
    default: break;
    }
}

Rect::~Rect()
{
    ForgetToolShape(this);
}

// --- Type --------------------------------------------------------------------------------

int Rect::GetTypeId() const
{
    // All six kinds of line share one type id, so GetKind is needed to tell them apart. An unknown
    // sub-kind gives -1, which GetGeometry checks for.
    switch (subKind) {
    case RectSubKind::Rectangle: return ShapeTypeId::Rect;
    case RectSubKind::Ellipse: return ShapeTypeId::Ellipse2P;
    case RectSubKind::Arrow: return ShapeTypeId::Arrow;
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p: return ShapeTypeId::LineLike;
    default: return -1;
    }
}

int Rect::GetKind() const
{
    // The table is indexed by the sub-kind. The value 5 occurs twice and is also the fallback, so
    // RectSubKindForKind turns all of these into a plain line and the way back is not exact.
    static constexpr int kKinds[10] = {6, 5, 7, 5, 19, 20, 26, 27, 28, 29};
    return subKind >= 0 && subKind <= 9 ? kKinds[subKind] : 5;
}

void Rect::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    // The base fills the record first; type and bounds are then overwritten from the sub-kind. For
    // an unknown sub-kind the base's answer is left as it is.
    Shape::GetGeometry(geometry);
    const int type = GetTypeId();
    if (type < 0)
        return;
    geometry->typeId = type;
    geometry->bounds = bounds;
}

// --- Handles --------------------------------------------------------------------------------

int Rect::GetHandleCount() const
{
    // A dimension line has one handle for each point placed so far, so the third handle appears
    // only after the third click. Other lines and the arrow have their two ends, rectangles and
    // ellipses the full eight.
    if (IsThreePointLine())
        return pointCount;
    return subKind >= RectSubKind::Line && subKind <= RectSubKind::Arrow ? 2 : 8;
}

void Rect::GetHandlePos(QPointF& out, int handle) const
{
    if (IsThreePointLine() && handle == 3) {
        out = QPointF(point3);
        return;
    }
    // Shapes with two ends number them 1 and 2, but in the base class's numbering of eight handles
    // P2 is handle 5. DragHandle makes the same translation, and the two must agree or a drag
    // would move another point than the one shown.
    if (subKind >= RectSubKind::Line && subKind <= RectSubKind::HLine3p && handle == 2) {
        Shape::GetHandlePos(out, 5);
        return;
    }
    Shape::GetHandlePos(out, handle);
}

QCursor Rect::GetHandleCursor(int handle, const QCursor& moveCursor) const
{
    if (IsLine() || IsThreePointLine())
        return SizeAllCursor();
    return Shape::GetHandleCursor(handle, moveCursor);
}

// Drags, creation steps and moves with a third point end here. A shape that is not in a layer has
// nobody to notify, but its results are invalidated all the same.
void Rect::Changed(bool keepCaches)
{
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(keepCaches, true);
}

void Rect::DragHandle(int handle, int x, int y, unsigned flags)
{
    const bool vertical = subKind == RectSubKind::VLine;
    if ((vertical || subKind == RectSubKind::HLine) && (handle == 1 || handle == 2)) {
        // The references pick the dragged end and the opposite one, so both handles share the code
        // below.
        int& dragX = handle == 1 ? bounds.left : bounds.right;
        int& dragY = handle == 1 ? bounds.top : bounds.bottom;
        int& otherX = handle == 1 ? bounds.right : bounds.left;
        int& otherY = handle == 1 ? bounds.bottom : bounds.top;
        // The mouse position is stored first and the locked coordinate is corrected afterwards.
        // Dragging an end of a vertical line at x = 50 to (70,200) gives (50,200). With Control
        // the opposite end takes x = 70 instead, so the line stays vertical and moves over.
        dragX = x;
        dragY = y;
        if (flags & kRectControl) {
            // The whole line follows the mouse sideways.
            if (vertical)
                otherX = x;
            else
                otherY = y;
        } else if (vertical) {
            dragX = otherX;
        } else {
            dragY = otherY;
        }
        Changed(RectKeepCaches(flags));
        return;
    }
    if (IsThreePointLine() && handle == 3) {
        // A drag that does not change the point stops here, so no results are thrown away for
        // nothing.
        if (point3 == QPoint(x, y))
            return;
        point3 = QPoint(x, y);
        Changed(RectKeepCaches(flags));
        return;
    }
    // The second end of lines, arrows and three-point lines is the base's P2 handle.
    if (handle == 2 && (subKind == RectSubKind::Line || subKind == RectSubKind::Arrow || IsThreePointLine()))
        handle = 5;
    Shape::DragHandle(handle, x, y, flags);
}

// --- Creation ---------------------------------------------------------------------------------

void Rect::TrackCreation(const QPoint& p, unsigned flags)
{
    // The point count tells which point follows the mouse: P2 while it is 2, the third point once
    // AddCreationPoint has raised it to 3.
    if (IsThreePointLine() && pointCount == 3) {
        if (point3 == p)
            return;
        point3 = p;
    } else {
        // An unchanged position is skipped unless the call is forced. A forced call runs through
        // with the same point, so the constraint below is applied again.
        if (p == P2() && !(flags & kShapeFlagForce))
            return;
        bounds.right = p.x();
        bounds.bottom = p.y();
        // The constraint keeps P1 and flattens one axis of P2. With P1 at (10,20) and the mouse at
        // (90,35), Control gives P2 = (90,20) and Shift gives (10,35). Control is tested first and
        // wins when both are held.
        if (subKind == RectSubKind::HLine || subKind == RectSubKind::HLine3p || (flags & kRectControl))
            bounds.bottom = bounds.top;
        else if (subKind == RectSubKind::VLine || subKind == RectSubKind::VLine3p || (flags & kRectShift))
            bounds.right = bounds.left;
    }
    Changed(RectKeepCaches(flags));
}

bool Rect::AddCreationPoint(const QPoint& p, unsigned)
{
    // Only a dimension line still waiting for its third point accepts a click. For any other
    // shape, or once the point is set, false says that the click was not used.
    if (!IsThreePointLine() || pointCount != 2)
        return false;
    point3 = p;
    pointCount = 3;
    return true;
}

// --- Moving -----------------------------------------------------------------------------------

namespace {

bool PointOutside(const QPoint& p, const ShapeRect& image)
{
    return !image.Contains(p.x(), p.y());
}

} // namespace

// The offset is limited first by the third point and then, in the base class, by the rest of the
// shape. The result is false when the third point leaves no movement at all.
bool Rect::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    if (HasThirdPoint() && set) {
        const ShapeRect& image = set->imageRect;
        // A third point that already lies outside the image cannot be held inside it, so the
        // offset is passed unchanged.
        if (PointOutside(point3, image))
            return true;
        // The limits are the distances from the point to the two image edges: with an image from 0
        // to 1000 and the point at 950, a dx of 80 becomes 50. std::clamp needs its lower limit
        // not to exceed the upper one, which std::max ensures even for an inverted image
        // rectangle.
        dx = std::clamp(dx, image.left - point3.x(), std::max(image.left, image.right) - point3.x());
        dy = std::clamp(dy, image.top - point3.y(), std::max(image.top, image.bottom) - point3.y());
        if (dx == 0 && dy == 0)
            return false;
    }
    return Shape::ClampOffset(dx, dy);
}

void Rect::Move(int dx, int dy, unsigned flags)
{
    if (!HasThirdPoint()) {
        Shape::Move(dx, dy, flags);
        return;
    }
    if (dx == 0 && dy == 0)
        return;
    const LayerSet* set = Set();
    // ClampOffset may shorten dx and dy, so it has to run before any coordinate is changed. It is
    // skipped when the third point is outside the image, and the shape then moves by the full
    // offset.
    if (set && !PointOutside(point3, set->imageRect) && !ClampOffset(dx, dy))
        return;
    // All three points move by the same amount, so the length, the direction and the distance of
    // the dimension line stay as they were.
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
    point3 += QPoint(dx, dy);
    Changed(RectKeepCaches(flags));
}

// --- Hit tests ------------------------------------------------------------------------------------

bool Rect::HitTest(const QPoint& p) const
{
    // The tolerance is fetched in image coordinates, the same ones `p` is given in. The half pen
    // width is an integer division, so a pen of 5 reaches 2 pixels to each side.
    const double t = PickToleranceInImage();
    const int w = logpen.width.x();
    const ShapeRect r = bounds.Normalized();
    switch (subKind) {
    case RectSubKind::Rectangle: {
        // A filled rectangle is hit anywhere inside, including the outer half of its pen. Without
        // a fill only the frame counts.
        if (bBrush)
            return p.x() >= r.left - w / 2 && p.x() <= r.right + w / 2 && p.y() >= r.top - w / 2
                   && p.y() <= r.bottom + w / 2;
        // The frame is a band reaching f to both sides of the edge: the first test drops points
        // outside the larger box, the second keeps those outside the smaller one. For a box from 0
        // to 100 with f = 3, (2,50) hits and (50,50) does not.
        const double f = std::max(double(w / 2), t);
        if (p.x() < r.left - f || p.x() > r.right + f || p.y() < r.top - f || p.y() > r.bottom + f)
            return false;
        return p.x() < r.left + f || p.x() > r.right - f || p.y() < r.top + f || p.y() > r.bottom - f;
    }
    case RectSubKind::Ellipse: {
        const double cx = (r.left + r.right) / 2.0;
        const double cy = (r.top + r.bottom) / 2.0;
        const double rx = (r.right - r.left) / 2.0;
        const double ry = (r.bottom - r.top) / 2.0;
        // This is the left side of the ellipse equation: up to 1 the point lies within an ellipse
        // of semi-axes ax and ay around the centre.
        const auto sum = [&](double ax, double ay) {
            const double u = (p.x() - cx) / ax;
            const double v = (p.y() - cy) / ay;
            return u * u + v * v;
        };
        if (bBrush) {
            const double ax = rx + w / 2;
            const double ay = ry + w / 2;
            // The axes are tested before `sum` divides by them, so an ellipse without extent is
            // not hit.
            return ax > 0 && ay > 0 && sum(ax, ay) <= 1.0;
        }
        if (r.IsEmpty())
            return false;
        // The outline is a ring between an ellipse enlarged by b and one reduced by b. With rx =
        // 50 and b = 4 it reaches from 46 to 54 along the x axis.
        const double b = std::max(t, double(w / 2));
        if (sum(rx + b, ry + b) > 1.0)
            return false;
        // When the band is wider than a semi-axis the ring has no hole, and every point within the
        // outer ellipse is a hit.
        if (rx - b < 0 || ry - b < 0)
            return true;
        // The condition is negated on purpose of the zero case: if a reduced axis is exactly 0,
        // the division can give a NaN, every comparison with it is false, and the point counts as
        // a hit.
        return !(sum(rx - b, ry - b) < 1.0);
    }
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
    case RectSubKind::Arrow: return PointNearSegment(P1(), P2(), p, w, t);
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p: {
        if (!HasThirdPoint())
            return false;
        const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
        // With the dimension line this close to the measured one there are no extension lines to
        // speak of, so the measured segment itself is tested.
        if (dim.offset < kDimensionOffsetMin)
            return PointNearSegmentD(P1(), P2(), p, w, t);
        const double l = ExtensionOvershoot();
        // Any of three parts can be hit: the two extension lines, which run from the measured
        // points past the feet d1 and d2 by the overshoot, and the dimension line between the
        // feet.
        return PointNearSegmentD(P1(), ExtendBeyond(P1(), dim.d1, l), p, w, t)
               || PointNearSegmentD(P2(), ExtendBeyond(P2(), dim.d2, l), p, w, t)
               || PointNearSegmentD(dim.d1, dim.d2, p, w, t);
    }
    default: return false;
    }
}

bool Rect::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect r = rect.Normalized();
    // The third point is not part of `bounds`, so it has to be tested separately or a dimension
    // line could count as enclosed while part of it lies outside.
    if (HasThirdPoint() && !r.Contains(point3.x(), point3.y()))
        return false;
    const ShapeRect box = bounds.Normalized();
    return box.left >= r.left && box.right <= r.right && box.top >= r.top && box.bottom <= r.bottom;
}

// --- Values ---------------------------------------------------------------------------------------

int Rect::GetPoints(std::vector<double>& out) const
{
    // The result is the number of points, with x and y of each stored one after the other in
    // `out`. A dimension line gives the ends of its offset line and not the clicked points; before
    // the third click it returns 0 and leaves `out` alone.
    const double s = GetPixelsPerUnit();
    if (IsThreePointLine()) {
        if (!HasThirdPoint())
            return 0;
        const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
        out = {dim.d1.x() / s, dim.d1.y() / s, dim.d2.x() / s, dim.d2.y() / s};
        return 2;
    }
    out = {bounds.left / s, bounds.top / s, bounds.right / s, bounds.bottom / s};
    return 2;
}

bool Rect::GetArea(double& out) const
{
    const double s = GetPixelsPerUnit();
    // The absolute values are needed because the shape may have been drawn to the left or upwards.
    // An ellipse fills pi / 4 of its box: a box of 4 by 2 gives 8 * pi / 4 = 2 pi, the same as pi
    // * 2 * 1.
    const double area = (std::abs(bounds.right - bounds.left) / s) * (std::abs(bounds.bottom - bounds.top) / s);
    if (subKind == RectSubKind::Rectangle)
        out = area;
    else if (subKind == RectSubKind::Ellipse)
        out = area * std::numbers::pi / 4;
    else
        return false;
    return true;
}

bool Rect::GetLength(double& out) const
{
    const double s = GetPixelsPerUnit();
    const double dx = bounds.right - bounds.left;
    const double dy = bounds.bottom - bounds.top;
    if (subKind == RectSubKind::Rectangle) {
        out = 2 * (std::abs(dx) + std::abs(dy)) / s;
    } else if (subKind == RectSubKind::Ellipse) {
        // An ellipse squeezed to a line is measured there and back, twice its remaining side,
        // without using the approximation. That one takes semi-axes, hence the division by 2 * s.
        if (dx == 0)
            out = 2 * std::abs(dy) / s;
        else if (dy == 0)
            out = 2 * std::abs(dx) / s;
        else
            out = RamanujanPerimeter(std::abs(dx) / (2 * s), std::abs(dy) / (2 * s));
    } else if (IsLine() || IsThreePointLine()) {
        // A dimension line reports the distance between P1 and P2, so moving its third point does
        // not change the value. With dx = 30, dy = 40 and 10 pixels per unit the length is 5.
        out = std::sqrt(dx * dx + dy * dy) / s;
    } else {
        return false;
    }
    return true;
}

bool Rect::GetAngle(double& radians) const
{
    if (!IsLine() && !IsThreePointLine())
        return false;
    radians = LineAngle(P1(), P2());
    return true;
}

// For shapes with two points this is P2 and GetEndPointB gives P1, the order StartsAtSecondPoint
// describes. A dimension line answers with the feet of its offset line in their natural order, and
// only once the third point is set.
bool Rect::GetEndPointA(double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    if (HasThirdPoint()) {
        const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
        x = dim.d1.x() / s;
        y = dim.d1.y() / s;
        return true;
    }
    if (subKind != RectSubKind::Rectangle && !IsLine() && subKind != RectSubKind::Arrow)
        return false;
    x = bounds.right / s;
    y = bounds.bottom / s;
    return true;
}

bool Rect::GetEndPointB(double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    if (HasThirdPoint()) {
        const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
        x = dim.d2.x() / s;
        y = dim.d2.y() / s;
        return true;
    }
    if (subKind != RectSubKind::Rectangle && !IsLine() && subKind != RectSubKind::Arrow)
        return false;
    x = bounds.left / s;
    y = bounds.top / s;
    return true;
}

bool Rect::GetCenter(double& x, double& y) const
{
    const double s = GetPixelsPerUnit();
    // The centre of a dimension line is the middle of the offset line between the feet, so it
    // moves with the third point.
    if (IsThreePointLine()) {
        if (!HasThirdPoint())
            return false;
        const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
        x = (dim.d1.x() + dim.d2.x()) / 2 / s;
        y = (dim.d1.y() + dim.d2.y()) / 2 / s;
        return true;
    }
    // The sum of two opposite edges does not depend on their order, so unsorted bounds need no
    // special care here.
    x = (bounds.left + bounds.right) / (2 * s);
    y = (bounds.top + bounds.bottom) / (2 * s);
    return true;
}

bool Rect::GetRadii(double& first, double& second) const
{
    if (subKind != RectSubKind::Ellipse)
        return false;
    const double s = GetPixelsPerUnit();
    // The first radius belongs to the width and the second to the height. They are not sorted by
    // size, so the first may be the smaller one.
    first = std::abs(bounds.right - bounds.left) / (2 * s);
    second = std::abs(bounds.bottom - bounds.top) / (2 * s);
    return true;
}

bool Rect::GetWidth(double& out) const
{
    if (subKind != RectSubKind::Rectangle)
        return false;
    out = std::abs(bounds.right - bounds.left) / GetPixelsPerUnit();
    return true;
}

bool Rect::GetHeight(double& out) const
{
    if (subKind != RectSubKind::Rectangle)
        return false;
    out = std::abs(bounds.bottom - bounds.top) / GetPixelsPerUnit();
    return true;
}

bool Rect::GetEccentricity(double& out) const
{
    const double dx = bounds.right - bounds.left;
    const double dy = bounds.bottom - bounds.top;
    // A flat ellipse is refused before the ratio is formed, since dy is a divisor.
    if (subKind != RectSubKind::Ellipse || dx == 0 || dy == 0)
        return false;
    // Squaring removes the sign of unsorted bounds, and turning over a ratio above 1 makes the
    // axis order irrelevant. Sides of 10 and 6 give 2.78, then 0.36 and an eccentricity of 0.8.
    double r = (dx / dy) * (dx / dy);
    if (r > 1)
        r = 1 / r;
    out = std::sqrt(1 - r);
    return true;
}

bool Rect::GetAxisDifference(double& out) const
{
    double a = 0.0;
    double b = 0.0;
    // GetRadii refuses everything but an ellipse, so this method needs no test of its own. The
    // absolute value covers an ellipse that is taller than wide.
    if (!GetRadii(a, b))
        return false;
    out = std::abs(a - b);
    return true;
}

// --- Details and properties -------------------------------------------------------------------

bool Rect::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    const ObjectDefaultsRecord& defaults = Context().defaults;
    // The unused slot and sub-kinds outside the table offer no properties. This also means that
    // the default case below is reached only by the three plain lines.
    const bool valid = subKind >= 0 && subKind <= 9 && subKind != RectSubKind::Unused;
    if (details->WantsProperties() && valid) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        if (subKind != RectSubKind::Arrow)
            AddLabelItemsProperty(*this, details);
        switch (subKind) {
        case RectSubKind::Rectangle:
        case RectSubKind::Ellipse: {
            const FilledShapeDefaults& d = subKind == RectSubKind::Rectangle ? defaults.rectangle : defaults.ellipse;
            AddPenProperties(*this, details, d.logpen.color);
            AddBrushProperties(*this, details, d.logbrush.color);
            break;
        }
        case RectSubKind::Arrow:
            details->AddProperty4(PropertyId::PenWidth, logpen.width.x(), 0, 8);
            details->AddProperty3(PropertyId::PenColor, int(logpen.color), int(defaults.arrow.logpen.color));
            details->AddProperty4(RectPropertyId::HeadStyle, arrow2, 0, 1);
            break;
        case RectSubKind::Line3p:
        case RectSubKind::VLine3p:
        case RectSubKind::HLine3p:
            AddPenProperties(*this, details, defaults.line3p.logpen.color);
            // One property stands for both ends; reading arrow1 is enough because the two fields
            // are kept equal.
            details->AddProperty4(RectPropertyId::Arrows, arrow1, 0, 2);
            break;
        default:
            AddLabelPosProperty(*this, details);
            AddPenProperties(*this, details, defaults.line.logpen.color);
            details->AddProperty4(RectPropertyId::Arrow1, arrow1, 0, 5);
            details->AddProperty4(RectPropertyId::Arrow2, arrow2, 0, 5);
            details->AddProperty(RectPropertyId::Midpoint, (rectFlags & kRectMidpoint) ? 1 : 0);
            details->AddProperty(RectPropertyId::Auxiliary, (rectFlags & kRectAuxiliary) ? 1 : 0);
            break;
        }
    }
    if (details->WantsRows()) {
        if (subKind == RectSubKind::Rectangle) {
            AddWidthRow(*this, details);
            AddHeightRow(*this, details);
            AddLengthRow(*this, details, RectText("ids_perimeter"));
            AddAreaRow(*this, details);
        } else if (subKind == RectSubKind::Ellipse) {
            AddCenterRow(*this, details, RectText("ids_sheet2"));
            QString axes;
            // The unit is added only to a formatted value, not to the placeholder text.
            if (FormatDiameter(axes))
                AppendLengthUnit(axes, IsCalibrated());
            else
                axes = RectText("ids_na");
            details->AddRow(RectText("ids_axes"), axes, RowKind::Axes);
            AddLengthRow(*this, details, RectText("ids_perimeter"));
            AddAreaRow(*this, details);
            AddEccentricityRow(*this, details);
        } else if (IsLine() || IsThreePointLine()) {
            // Plain lines name P2 as the start point, while dimension lines keep P1 first. The
            // rows and the point items below use the same rule.
            const bool secondFirst = StartsAtSecondPoint(*this);
            AddPointRow(*this, details, RectText("ids_sheet7"), secondFirst ? P2() : P1());
            AddPointRow(*this, details, RectText("ids_sheet8"), secondFirst ? P1() : P2());
            AddLengthRow(*this, details, RectText("ids_sheet5"));
            AddSlopeRow(details, QPointF(P1() - P2()));
            AddAngleRows(*this, details);
        }
    }
    if (details->WantsPoints()) {
        // A dimension line lists its clicked points by number, the third only once it exists. The
        // other sub-kinds list a start and an end point. SetPoint relies on this order when a
        // coordinate is edited.
        if (IsThreePointLine()) {
            const QString format = RectText("ids_pointname");
            details->AddPoint(QString(format).replace(QLatin1String("%d"), QLatin1String("1")), P1());
            details->AddPoint(QString(format).replace(QLatin1String("%d"), QLatin1String("2")), P2());
            if (HasThirdPoint())
                details->AddPoint(QString(format).replace(QLatin1String("%d"), QLatin1String("3")), point3);
        } else {
            const bool secondFirst = StartsAtSecondPoint(*this);
            details->AddPoint(RectText("ids_sheet7"), secondFirst ? P2() : P1());
            details->AddPoint(RectText("ids_sheet8"), secondFirst ? P1() : P2());
        }
    }
    // The base's result is kept and returned unchanged, since the intensity statistics are
    // collected after it and only for the two shapes with an interior.
    const bool result = Shape::GetDetails(details, useCache);
    if (details->WantsRows() && (subKind == RectSubKind::Rectangle || subKind == RectSubKind::Ellipse))
        CollectIntensityStats(*this, details);
    return result;
}

bool Rect::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item || index < 0 || index > 2)
        return false;
    // The coordinate items list the start point first (GetDetails).
    if (index < 2 && StartsAtSecondPoint(*this))
        index = 1 - index;
    if (index == 2) {
        if (point3 == item->point)
            return false;
        point3 = item->point;
    } else if (subKind == RectSubKind::VLine || subKind == RectSubKind::HLine) {
        // A vertical line takes only a new y, a horizontal one only a new x.
        const char free = subKind == RectSubKind::VLine ? 'Y' : 'X';
        // An edit of the locked coordinate is accepted but not carried out, because applying it to
        // one end would tilt the line.
        if (tag != free)
            return true;
        if (free == 'Y')
            (index == 0 ? bounds.top : bounds.bottom) = item->point.y();
        else
            (index == 0 ? bounds.left : bounds.right) = item->point.x();
    } else {
        // The base takes over completely here, so the notification and invalidation below run only
        // for the cases handled above.
        return Shape::SetPoint(index, item, tag);
    }
    if (layer)
        layer->OnShapeChanged(this);
    // A typed coordinate passes false, so no caches are kept, unlike during a mouse drag.
    InvalidateResults(false, true);
    return true;
}

bool Rect::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    if (item->id == PropertyId::LabelItems) {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        // The item counts as applied only if it holds label items and StoreProperty accepts the
        // new value.
        return items && StoreProperty<std::uint64_t>(labelMix, items->labelMix);
    }
    const PropertyValues* values = ValuesOf(item);
    switch (subKind) {
    case RectSubKind::Rectangle:
    // The fill handler is asked only when the pen handler did not take the item.
    case RectSubKind::Ellipse: return ApplyPenProperty(*this, item) || ApplyBrushProperty(*this, item);
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
        if (item->id == PropertyId::LabelPos)
            return ApplyLabelPosProperty(*this, item);
        switch (item->id) {
        // Values are limited to the range that GetDetails offers, so 9 is stored as 5.
        case RectPropertyId::Arrow1: return values && StoreProperty(arrow1, std::clamp(values->value, 0, 5));
        case RectPropertyId::Arrow2: return values && StoreProperty(arrow2, std::clamp(values->value, 0, 5));
        case RectPropertyId::Midpoint:
        case RectPropertyId::Auxiliary: {
            if (!values)
                return false;
            // Both switches are bits of the same field; only the chosen one is changed and the
            // other keeps its state.
            const std::uint32_t bit = item->id == RectPropertyId::Midpoint ? kRectMidpoint : kRectAuxiliary;
            return StoreProperty(rectFlags, values->value ? (rectFlags | bit) : (rectFlags & ~bit));
        }
        default: return ApplyPenProperty(*this, item);
        }
    case RectSubKind::Arrow:
        if (item->id == RectPropertyId::HeadStyle)
            return values && StoreProperty(arrow2, std::clamp(values->value, 0, 2));
        return ApplyPenProperty(*this, item);
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p:
        if (item->id == RectPropertyId::Arrows) {
            if (!values)
                return false;
            const int value = std::clamp(values->value, 0, 2);
            // If both ends already have the style there is nothing to store, and the item still
            // counts as handled. Both fields are compared because either could differ.
            if (arrow1 == value && arrow2 == value)
                return true;
            arrow2 = value;
            return StoreProperty(arrow1, value);
        }
        return ApplyPenProperty(*this, item);
    default: return false;
    }
}

// --- Label ------------------------------------------------------------------------------------------

int Rect::GetLabelAnchor(QPoint& out) const
{
    // The returned code tells which part of the label is placed at the anchor. The position is
    // worked out in image coordinates and converted to the view only at the end, together with the
    // offset.
    const ShapeRect box = bounds.Normalized();
    const QPoint middle((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const int nudge = MulDiv(4, ScreenDpiX(), 96);
    QPoint at;
    int code = kLabelBottomLeft;
    switch (subKind) {
    case RectSubKind::Ellipse: at = QPoint(box.left, middle.y()); break;
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::Arrow:
        // With labelpos 1 the label goes to P1. Otherwise it stands beside the middle of the line,
        // moved a little to the right to keep off the stroke.
        if (labelpos == 1) {
            at = P1();
        } else {
            at = middle + QPoint(nudge, 0);
            code = kLabelLeftMiddle;
        }
        break;
    case RectSubKind::HLine: at = labelpos == 1 ? P1() : middle; break;
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p:
        if (pointCount < 2)
            return kLabelNone;
        // While the third point is missing the label follows the middle of the measured line;
        // after that it moves to the middle of the offset line.
        if (pointCount == 2) {
            at = middle + QPoint(nudge, 0);
        } else {
            const DimensionLine dim = DimensionLineFeet(P1(), P2(), point3);
            at = Truncated((dim.d1 + dim.d2) / 2) + QPoint(nudge, 0);
        }
        code = kLabelLeftMiddle;
        break;
    default: at = QPoint(box.left, box.top); break;
    }
    out = RectZoomed(at + labelOffset, ZoomNum(), ZoomDen());
    return code;
}

bool Rect::FormatLabelText(QString& out) const
{
    const bool calibrated = IsCalibrated();
    const auto append = [&](bool (Shape::*format)(QString&) const, void (*unit)(QString&, bool), const char* key) {
        QString value;
        // A value that cannot be formatted is left out entirely, together with its unit and its
        // text key.
        if (!(this->*format)(value))
            return;
        if (unit)
            unit(value, calibrated);
        AppendLabelValue(*this, out, value, key);
    };
    switch (subKind) {
    case RectSubKind::Rectangle:
    case RectSubKind::Ellipse:
        if (HasLabelItem(9, labelMix))
            append(&Shape::FormatArea, AppendAreaUnit, "ids_sheet4");
        if (HasLabelItem(3, labelMix))
            append(&Shape::FormatLength, AppendLengthUnit, "ids_perimeter");
        if (subKind == RectSubKind::Rectangle && HasLabelItem(10, labelMix)) {
            append(&Shape::FormatWidth, AppendLengthUnit, "ids_width");
            append(&Shape::FormatHeight, AppendLengthUnit, "ids_height");
        }
        if (subKind == RectSubKind::Ellipse && HasLabelItem(5, labelMix))
            append(&Shape::FormatDiameter, AppendLengthUnit, "ids_labelaxis");
        if (subKind == RectSubKind::Ellipse && HasLabelItem(12, labelMix))
            append(&Shape::FormatEccentricity, nullptr, "ids_ecce");
        if (HasLabelItem(19, labelMix)) {
            QString mean;
            // The label reads the cached statistics when they are valid.
            if (FormatMeanIntensity(*const_cast<Rect*>(this), mean, true))
                AppendLabelValue(*this, out, mean, "ids_meanintensity");
        }
        return !out.isEmpty();
    case RectSubKind::Line:
    case RectSubKind::VLine:
    case RectSubKind::HLine:
    case RectSubKind::Line3p:
    case RectSubKind::VLine3p:
    case RectSubKind::HLine3p: {
        QString length;
        // Lines show their length whatever labelMix holds, and it is added directly without a text
        // key. This branch returns true in every case.
        FormatLength(length);
        AppendLengthUnit(length, calibrated);
        out += length;
        return true;
    }
    case RectSubKind::Unused:
    case RectSubKind::Arrow: return false;
    default: return !out.isEmpty();
    }
}

bool Rect::IsMeasurable() const
{
    return subKind != RectSubKind::Arrow;
}

bool Rect::UsesCombinedLabel() const
{
    // Dimension lines are included here, while the arrow, which has no values to show, and the
    // unused slot are not.
    return subKind >= 0 && subKind <= 9 && subKind != RectSubKind::Unused && subKind != RectSubKind::Arrow;
}

// --- Copies and records -------------------------------------------------------------------------

Shape* Rect::Clone(CLayer* target) const
{
    // CopyFrom takes over what the base class holds, and the fields of this class follow one by
    // one. A new member has to be added here or copies will lose it.
    auto* copy = new Rect;
    copy->CopyFrom(*this);
    copy->subKind = subKind;
    copy->arrow1 = arrow1;
    copy->arrow2 = arrow2;
    copy->point3 = point3;
    copy->pointCount = pointCount;
    copy->rectFlags = rectFlags;
    // The copy is handed to the layer only once it is complete. Without a target it belongs to no
    // layer, and the caller has to look after the returned pointer.
    if (target)
        target->AddShape(copy);
    return copy;
}

std::uint32_t Rect::GetSerializedSize() const
{
    // The size depends only on the sub-kind: a dimension line has the size for three points even
    // before its third one is placed.
    return IsThreePointLine() ? kRect3pRecordSize : kRectRecordSize;
}
