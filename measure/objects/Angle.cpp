/*
 * Implements the angle measurement in two forms: three points with the vertex at pt[1], or four
 * points forming the lines pt[0]-pt[1] and pt[2]-pt3. A new shape starts with two equal points;
 * TrackCreation() moves the last point and AddCreationPoint() adds the next until it returns
 * false. Points are kept in whole image pixels, reported coordinates are divided by the pixels per
 * unit, and drawing scales by the zoom. Creation and handle drags report through Invalidated(),
 * while Move(), SetPoint() and ApplyProperty() carry their own notification steps.
 */
#include "measure/objects/Angle.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/PolyGeometry.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeRows.h"
#include "platform/WinTypes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr unsigned kAngleShift = 0x4;   // MK_SHIFT
constexpr unsigned kAngleControl = 0x8; // MK_CONTROL
constexpr double kMarkerMinimum = 0.17453292519943295; // 10 degrees
// Below this product of the line lengths a 4-point angle is 0 (2^-23).
constexpr double kLengthProductMinimum = 1.1920928955078125e-7;

// The result becomes the second argument of InvalidateResults(); either flag alone turns it off.
bool Notifies(unsigned keyFlags)
{
    return (keyFlags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
}

double AngleLength(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double Squared(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return dx * dx + dy * dy;
}

// The direction from `from` to `to` in degrees, the y axis pointing up.
double DirectionDegrees(const QPointF& from, const QPointF& to)
{
    // Image y grows downward, so the y difference is taken the other way round. QPainterPath
    // measures its arc angles in this same sense, counter-clockwise from the right.
    return std::atan2(from.y() - to.y(), to.x() - from.x()) * 180.0 / std::numbers::pi;
}

// The point at distance r from `from` toward `to`.
QPointF Toward(const QPointF& from, const QPointF& to, double r)
{
    const double length = AngleLength(from, to);
    // Coinciding points give no direction and would divide by zero. r is not capped, so the result
    // lies beyond `to` when r exceeds the distance.
    if (length <= 0.0)
        return from;
    return from + (to - from) * (r / length);
}

// An arc of radius r around the centre from the ray toward `start` to the ray
// toward `end`, the shorter way round.
void DrawMarkerArc(QPainter* dc, const QPointF& centre, double r, const QPointF& start, const QPointF& end)
{
    const double a = DirectionDegrees(centre, start);
    double sweep = DirectionDegrees(centre, end) - a;
    // Both directions lie within -180 to 180, so their difference can reach 360 either way. From
    // 170 to -170 degrees it is -340, which becomes a sweep of 20.
    if (sweep > 180.0)
        sweep -= 360.0;
    else if (sweep < -180.0)
        sweep += 360.0;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    QPainterPath path;
    path.arcMoveTo(box, a);
    path.arcTo(box, a, sweep);
    dc->drawPath(path);
}

void DrawSquareMarker(QPainter* dc, const QPointF& vertex, const QPointF& m1, const QPointF& m2)
{
    // The fourth point of the parallelogram: vertex (0, 0) with m1 (8, 0) and m2 (0, 8) gives (8,
    // 8). The arms are drawn already, so only the two outer sides are added.
    const QPointF corner = m1 + m2 - vertex;
    dc->drawLine(corner, m1);
    dc->drawLine(corner, m2);
}

} // namespace

AngleMarkerShape AngleMarkerFor(double radians)
{
    // GetAngle() gives 0 for coinciding points, which therefore get no marker.
    if (radians < kMarkerMinimum)
        return AngleMarkerShape::None;
    return IsRightAngleText(radians) ? AngleMarkerShape::Square : AngleMarkerShape::Arc;
}

// Treats both segments as endless lines, so the point may lie outside either. For (0, 0)-(10, 0)
// and (5, -5)-(5, 5), d is -100 and t is 0.5, which gives (5, 0). Parallel or zero-length lines
// make d 0, and `out` is then left untouched.
bool AngleLineIntersection(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, QPointF& out)
{
    const double d = (p2.y() - p3.y()) * (p1.x() - p0.x()) - (p3.x() - p2.x()) * (p0.y() - p1.y());
    if (std::abs(d) <= DBL_EPSILON)
        return false;
    const QPointF a = p1 - p0;
    const QPointF b = p3 - p2;
    const QPointF w = p2 - p0;
    const double t = (b.x() * w.y() - w.x() * b.y()) / d;
    // Kept in single precision, as the drawing stores it.
    out = QPointF(float(p0.x() + t * a.x()), float(p0.y() + t * a.y()));
    return IsFiniteDouble(out.x()) && IsFiniteDouble(out.y());
}

// --- Construction ---------------------------------------------------------------------

Angle::Angle(const ObjectDefaultsRecord& defaults) : Shape(ShapeTypeId::Angle)
{
    labelMix = defaults.angle.labelMix;
    pointCount = 3;
}

// pt[0] and pt[1] both start at the given point and both count as placed, so the second can follow
// the mouse at once. Any subKind_ other than FourPoint becomes three-point, and subKind is set
// before IsFourPoint() picks the defaults.
Angle::Angle(const QPoint& point, int subKind_, const ObjectDefaultsRecord& defaults) : Shape(ShapeTypeId::Angle)
{
    subKind = subKind_ == AngleSubKind::FourPoint ? AngleSubKind::FourPoint : AngleSubKind::ThreePoint;
    const AngleDefaults& d = IsFourPoint() ? defaults.angle4p : defaults.angle;
    labelMix = d.labelMix;
    logpen = d.logpen;
    endArrow = IsFourPoint() ? std::uint8_t(std::clamp(d.arrow, 0, 2)) : 0;
    flags = d.marker ? kAngleMarker : 0;
    pt[0] = pt[1] = point;
    pointCount = 2;
}

int Angle::GetKind() const
{
    return IsFourPoint() ? ShapeKind::Angle4 : ShapeKind::Angle3;
}

std::uint32_t Angle::GetSerializedSize() const
{
    return IsFourPoint() ? 244 : 234;
}

bool Angle::IsMeasurable() const
{
    return IsComplete();
}

// A four-point shape reports at most 3 until its fourth point exists. Other methods use this count
// as the bound for P(i).
int Angle::PlacedCount() const
{
    if (IsFourPoint() && pointCount >= 4)
        return 4;
    return std::clamp(pointCount, 0, 3);
}

void Angle::Invalidated(unsigned keyFlags)
{
    // A shape without a layer only has its results invalidated.
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(false, Notifies(keyFlags));
}

// --- Creation -----------------------------------------------------------------------------

void Angle::TrackCreation(const QPoint& point, unsigned keyFlags)
{
    QPoint p = point;
    int index = 0;
    // The second point is still loose here: Shift lines it up vertically with pt[0], Control
    // horizontally.
    if (pointCount == 2) {
        index = 1;
        if (keyFlags & kAngleShift)
            p.setX(pt[0].x());
        else if (keyFlags & kAngleControl)
            p.setY(pt[0].y());
    } else if (pointCount == 3) {
        index = 2;
        // Only the three-point form snaps its third point to the first line; in the four-point
        // form that point starts a line of its own.
        if (!IsFourPoint()) {
            if (keyFlags & kAngleShift)
                p = SnapPerpendicular(pt[0], pt[1], point);
            else if (keyFlags & kAngleControl)
                p = SnapToLine(pt[0], pt[1], point);
        }
    } else if (pointCount == 4 && IsFourPoint()) {
        // The second line gets the same vertical and horizontal constraints, measured from its
        // start pt[2].
        index = 3;
        if (keyFlags & kAngleControl)
            p.setY(pt[2].y());
        else if (keyFlags & kAngleShift)
            p.setX(pt[2].x());
    } else {
        return;
    }
    // Mouse moves that leave the point in place cause no invalidation.
    if (P(index) == p)
        return;
    P(index) = p;
    Invalidated(keyFlags);
}

bool Angle::AddCreationPoint(const QPoint& point, unsigned keyFlags)
{
    // The added point becomes the loose one that TrackCreation() moves next, so the count goes up
    // together with it. A three-point shape ends at 3 points and a four-point one at 4; a further
    // call returns false.
    if (pointCount == 2) {
        QPoint p = point;
        if (!IsFourPoint()) {
            if (keyFlags & kAngleShift)
                p = SnapPerpendicular(pt[0], pt[1], point);
            else if (keyFlags & kAngleControl)
                p = SnapToLine(pt[0], pt[1], point);
        }
        pt[2] = p;
        pointCount = 3;
        return true;
    }
    if (pointCount == 3 && IsFourPoint()) {
        QPoint p = point;
        if (keyFlags & kAngleShift)
            p.setX(pt[2].x());
        else if (keyFlags & kAngleControl)
            p.setY(pt[2].y());
        pt3 = p;
        pointCount = 4;
        return true;
    }
    return false;
}

// --- Values -------------------------------------------------------------------------------

bool Angle::GetAngle(double& radians) const
{
    if (!IsComplete())
        return false;
    if (!IsFourPoint()) {
        const QPointF p0(pt[0]), p1(pt[1]), p2(pt[2]);
        // A zero arm would divide by zero below. Two ends on the same spot span no angle, so 0
        // fits there too.
        if (pt[0] == pt[1] || pt[1] == pt[2] || pt[0] == pt[2]) {
            radians = 0.0;
            return true;
        }
        const double a = AngleLength(p1, p0);
        const double c = AngleLength(p2, p1);
        const double b = AngleLength(p2, p0);
        // By the law of cosines t is minus the cosine of the angle at pt[1], hence pi minus its
        // arc cosine. Ends (-3, 0) and (4, 0) around (0, 0) give a = 3, c = 4, b = 7, t = 24/24 =
        // 1 and so 180 degrees. The clamp keeps rounding from pushing t outside the range of acos,
        // which would give NaN.
        const double t = std::clamp((b * b - a * a - c * c) / (2 * a * c), -1.0, 1.0);
        radians = std::numbers::pi - std::acos(t);
        return true;
    }
    // Each line counts as a direction from its first to its second point, so drawing one of them
    // the other way round turns 30 degrees into 150.
    const QPointF u = QPointF(pt[1] - pt[0]);
    const QPointF v = QPointF(pt3 - pt[2]);
    const double product = std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y());
    if (product < kLengthProductMinimum) {
        radians = 0.0;
        return true;
    }
    radians = std::acos(std::clamp((u.x() * v.x() + u.y() * v.y()) / product, -1.0, 1.0));
    return true;
}

// Fills `out` with x, y pairs, so it holds twice as many numbers as the returned count. A
// coordinate of 50 at 10 pixels per unit comes out as 5.
int Angle::GetPoints(std::vector<double>& out) const
{
    const double s = GetPixelsPerUnit();
    out.clear();
    const int n = PlacedCount();
    for (int i = 0; i < n; ++i) {
        out.push_back(P(i).x() / s);
        out.push_back(P(i).y() / s);
    }
    return n;
}

bool Angle::GetEndPointA(double& x, double& y) const
{
    // Only the three-point form has end points in this sense: pt[0] here and pt[2] in
    // GetEndPointB().
    if (IsFourPoint() || !IsComplete())
        return false;
    const double s = GetPixelsPerUnit();
    x = pt[0].x() / s;
    y = pt[0].y() / s;
    return true;
}

bool Angle::GetEndPointB(double& x, double& y) const
{
    if (IsFourPoint() || !IsComplete())
        return false;
    const double s = GetPixelsPerUnit();
    x = pt[2].x() / s;
    y = pt[2].y() / s;
    return true;
}

bool Angle::GetCenter(double& x, double& y) const
{
    if (IsFourPoint() || !IsComplete())
        return false;
    const double s = GetPixelsPerUnit();
    // The cast makes the whole sum and the division run in double: x values 0, 1 and 1 average to
    // 0.667 pixels, not 0.
    x = (double(pt[0].x()) + pt[1].x() + pt[2].x()) / 3.0 / s;
    y = (double(pt[0].y()) + pt[1].y() + pt[2].y()) / 3.0 / s;
    return true;
}

void Angle::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry || !IsComplete())
        return;
    geometry->typeId = ShapeTypeId::Angle;
    geometry->points.clear();
    for (int i = 0; i < PlacedCount(); ++i)
        geometry->points.emplace_back(P(i));
    Shape::GetGeometry(geometry);
}

bool Angle::IntersectionInImage(QPointF& out) const
{
    if (!IsFourPoint() || !IsComplete())
        return false;
    if (!AngleLineIntersection(QPointF(pt[0]), QPointF(pt[1]), QPointF(pt[2]), QPointF(pt3), out))
        return false;
    // With no layer set there is no image to test against, and the intersection counts as inside.
    // `out` is filled even when the point lies outside the image.
    const LayerSet* set = Set();
    if (!set)
        return true;
    const ShapeRect image = set->imageRect.Normalized();
    return out.x() >= image.left && out.x() <= image.right && out.y() >= image.top && out.y() <= image.bottom;
}

// --- Handles and moving ---------------------------------------------------------------------

int Angle::GetHandleCount() const
{
    return PlacedCount();
}

void Angle::GetHandlePos(QPointF& out, int handle) const
{
    // Handles count from 1, points from 0; a number out of range yields (0, 0).
    out = handle >= 1 && handle <= PlacedCount() ? QPointF(P(handle - 1)) : QPointF();
}

QCursor Angle::GetHandleCursor(int, const QCursor&) const
{
    return SizeAllCursor();
}

void Angle::DragHandle(int handle, int x, int y, unsigned keyFlags)
{
    if (const LayerSet* set = Set()) {
        const ShapeRect& image = set->imageRect;
        // std::clamp needs an upper bound that is not below the lower one, so a reversed image
        // rectangle pins the point to its left or top edge.
        x = std::clamp(x, image.left, std::max(image.left, image.right));
        y = std::clamp(y, image.top, std::max(image.top, image.bottom));
    }
    // Handles 1 to 3 are pt[0] to pt[2]; 4 goes to pt3, which is stored apart from the array.
    QPoint& p = handle >= 1 && handle <= 3 ? pt[handle - 1] : pt3;
    if (p == QPoint(x, y))
        return;
    p = QPoint(x, y);
    Invalidated(keyFlags);
}

// Cuts the offset to what every placed point can still move inside the image, and returns whether
// any of it is left.
bool Angle::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    const int n = PlacedCount();
    if (!set || n == 0)
        return dx != 0 || dy != 0;
    const ShapeRect& image = set->imageRect;
    // A shape already partly outside moves freely; the limits below would otherwise force it to
    // jump back in.
    for (int i = 0; i < n; ++i)
        if (!image.Contains(P(i).x(), P(i).y()))
            return dx != 0 || dy != 0;
    int minX = image.left - P(0).x(), maxX = image.right - P(0).x();
    int minY = image.top - P(0).y(), maxY = image.bottom - P(0).y();
    // Each point narrows the range to the tightest limit. In an image from 0 to 100, points at x
    // 20 and 90 allow -20 to 10, so dx = 30 becomes 10.
    for (int i = 1; i < n; ++i) {
        minX = std::max(minX, image.left - P(i).x());
        maxX = std::min(maxX, image.right - P(i).x());
        minY = std::max(minY, image.top - P(i).y());
        maxY = std::min(maxY, image.bottom - P(i).y());
    }
    dx = std::clamp(dx, minX, std::max(minX, maxX));
    dy = std::clamp(dy, minY, std::max(minY, maxY));
    return dx != 0 || dy != 0;
}

void Angle::Move(int dx, int dy, unsigned keyFlags)
{
    if ((dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    // All three array points shift even when only two are placed; AddCreationPoint() overwrites
    // the unused pt[2] later.
    for (QPoint& p : pt)
        p += QPoint(dx, dy);
    if (IsFourPoint() && IsComplete())
        pt3 += QPoint(dx, dy);
    if (layer && layer->visible)
        InvalidateView();
    if (LayerSet* set = Set(); set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    InvalidateResults(false, Notifies(keyFlags));
}

bool Angle::IsInsideRect(const ShapeRect& rect) const
{
    // Normalized because the rectangle may come with its edges swapped. A shape with no placed
    // points counts as inside.
    const ShapeRect r = rect.Normalized();
    for (int i = 0; i < PlacedCount(); ++i)
        if (!r.Contains(P(i).x(), P(i).y()))
            return false;
    return true;
}

void Angle::ShiftOrigin(int dx, int dy)
{
    // The origin moves, so coordinates shrink by the offset: a point at 50 with dx = 10 becomes
    // 40. Nothing is notified here.
    for (QPoint& p : pt)
        p -= QPoint(dx, dy);
    if (IsFourPoint() && IsComplete())
        pt3 -= QPoint(dx, dy);
}

Shape* Angle::Clone(CLayer* target) const
{
    auto* copy = new Angle;
    copy->CopyFrom(*this);
    // The angle's own fields are copied one by one, so a new field needs its own line here.
    std::copy(pt, pt + 3, copy->pt);
    copy->pointCount = pointCount;
    copy->subKind = subKind;
    copy->pt3 = pt3;
    copy->endArrow = endArrow;
    copy->flags = flags;
    // Without a target the copy is added to no layer, and the returned pointer is the caller's
    // hold on it.
    if (target)
        target->AddShape(copy);
    return copy;
}

bool Angle::HitTest(const QPoint& p) const
{
    if (!IsComplete())
        return false;
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    // Only the measured lines react, not the marker, the label or the dotted extensions.
    if (PointNearSegment(pt[0], pt[1], p, w, t))
        return true;
    return IsFourPoint() ? PointNearSegment(pt[2], pt3, p, w, t) : PointNearSegment(pt[1], pt[2], p, w, t);
}

// --- Details ------------------------------------------------------------------------------

bool Angle::GetDetails(ShapeDetails* details, bool useCache)
{
    if (!details)
        return false;
    if (details->WantsProperties()) {
        QString shortName;
        ShortenForDisplay(shortName, name, false);
        ShapeDetailsAddText(details, PropertyId::Name, shortName);
        AddLabelItemsProperty(*this, details);
        const ObjectDefaultsRecord& defaults = Context().defaults;
        const AngleDefaults& d = IsFourPoint() ? defaults.angle4p : defaults.angle;
        AddPenProperties(*this, details, d.logpen.color);
        if (IsFourPoint())
            details->AddProperty(kAngleArrowProperty, endArrow);
        details->AddProperty(kAngleMarkerProperty, (flags & kAngleMarker) ? 1 : 0);
    }
    if (details->WantsRows()) {
        AddAngleRows(*this, details);
        if (IsFourPoint() && IsComplete()) {
            // The row is listed either way, with the ids_na text when the lines do not meet inside
            // the image.
            QPointF x;
            if (IntersectionInImage(x))
                AddPointRowD(*this, details, parlo_string(QStringLiteral("ids_intersection")), x);
            else
                details->AddRow(parlo_string(QStringLiteral("ids_intersection")),
                                parlo_string(QStringLiteral("ids_na")), RowKind::ComputedPoint);
        }
    }
    if (details->WantsPoints()) {
        const QString format = parlo_string(QStringLiteral("ids_pointname"));
        // The %d in the text is replaced by a point number counted from 1.
        for (int i = 0; i < PlacedCount(); ++i)
            details->AddPoint(QString(format).replace(QLatin1String("%d"), QString::number(i + 1)), P(i));
    }
    return Shape::GetDetails(details, useCache);
}

bool Angle::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item || index < 0 || index > 3)
        return false;
    QPoint& p = P(index);
    // Tag 'X' takes only x from the item, 'Y' only y, anything else both: (10, 20) with item (30,
    // 40) and 'X' becomes (30, 20).
    const QPoint target(tag == 'Y' ? p.x() : item->point.x(), tag == 'X' ? p.y() : item->point.y());
    if (target == p)
        return false;
    p = target;
    if (layer)
        layer->OnShapeChanged(this);
    // The lists show the angle, so they hear of the new value.
    InvalidateResults(false, true);
    return true;
}

bool Angle::ApplyProperty(PropertyItem* item)
{
    if (!item)
        return false;
    if (item->id == PropertyId::LabelItems) {
        const auto* items = std::get_if<PropertyLabelItems>(&item->data);
        if (items && items->labelMix != labelMix) {
            labelMix = items->labelMix;
            if (layer)
                layer->OnShapeChanged(this);
            NotifyChange(MC_PROPERTY);
        }
        // Label items count as handled even when unchanged, whereas an unchanged arrow or marker
        // below returns false.
        return true;
    }
    if (ApplyPenProperty(*this, item))
        return true;
    if (item->id == kAngleArrowProperty && IsFourPoint()) {
        const auto arrow = std::uint8_t(std::clamp(item->Value(), 0, 2));
        if (arrow == endArrow)
            return false;
        endArrow = arrow;
    } else if (item->id == kAngleMarkerProperty) {
        const std::uint32_t next = item->Value() ? (flags | kAngleMarker) : (flags & ~kAngleMarker);
        if (next == flags)
            return false;
        flags = next;
    } else {
        return false;
    }
    if (layer)
        layer->OnShapeChanged(this);
    NotifyChange(MC_PROPERTY);
    return true;
}

// --- Label ----------------------------------------------------------------------------------

bool Angle::FormatLabelText(QString& out) const
{
    // Cleared first, so the early exits leave an empty string.
    out.clear();
    if (!IsComplete() || !HasLabelItem(8, labelMix))
        return false;
    QString value;
    if (!FormatAngle(value))
        return false;
    AppendAngleUnit(value);
    AppendLabelValue(*this, out, value, "ids_angle");
    return !out.isEmpty();
}

int Angle::GetLabelAnchor(QPoint& out) const
{
    const double z = double(ZoomNum()) / ZoomDen();
    // The label offset is in image pixels and is added before the zoom. A position of (13, 8) at
    // zoom 1/2 becomes (7, 4) after rounding.
    const auto anchor = [&](const QPointF& at) {
        const QPointF p = at + QPointF(labelOffset);
        return QPoint(int(p.x() * z + 0.5), int(p.y() * z + 0.5));
    };
    if (!IsFourPoint() && pointCount > 2) {
        out = anchor(QPointF(pt[1]));
        return kLabelTopLeft;
    }
    if (IsFourPoint() && pointCount == 4) {
        QPointF x;
        // Parallel lines fall back to the first point. A meeting point outside the image is
        // replaced by whichever end of the first line is nearer to it.
        if (!AngleLineIntersection(QPointF(pt[0]), QPointF(pt[1]), QPointF(pt[2]), QPointF(pt3), x))
            out = anchor(QPointF(pt[0]));
        else if (IntersectionInImage(x))
            out = anchor(x);
        else
            out = anchor(QPointF(Squared(x, QPointF(pt[0])) > Squared(x, QPointF(pt[1])) ? pt[1] : pt[0]));
        return kLabelBottomLeft;
    }
    return kLabelNone;
}

// --- Drawing --------------------------------------------------------------------------------

void Angle::DrawThreePoint(QPainter* dc, double r)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const auto z = [&](const QPoint& p) { return QPointF(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den)); };
    const QPointF p0 = z(pt[0]), p1 = z(pt[1]), p2 = z(pt[2]);
    dc->drawLine(p0, p1);
    // During creation only the first line may exist yet.
    if (pointCount < 3)
        return;
    dc->drawLine(p1, p2);
    double angle = 0.0;
    if (!(flags & kAngleMarker) || !GetAngle(angle))
        return;
    const AngleMarkerShape shape = AngleMarkerFor(angle);
    // Both arms must be at least 2r long, compared as squares to spare the roots: with r = 10 an
    // arm of 19 pixels leaves the marker out, one of 20 allows it.
    if (shape == AngleMarkerShape::None || Squared(p1, p0) < 4 * r * r || Squared(p1, p2) < 4 * r * r)
        return;
    if (shape == AngleMarkerShape::Square)
        DrawSquareMarker(dc, p1, Toward(p1, p0, r), Toward(p1, p2, r));
    else
        DrawMarkerArc(dc, p1, r, p2, p0);
}

void Angle::DrawFourPoint(QPainter* dc, double r)
{
    const int num = ZoomNum();
    const int den = ZoomDen();
    const auto z = [&](const QPoint& p) { return QPoint(MulDiv(p.x(), num, den), MulDiv(p.y(), num, den)); };
    const QPen pen = dc->pen();
    QPoint first[2] = {z(pt[0]), z(pt[1])};
    DrawArrowLineGdi(dc, first, pen, logpen.color, 0, endArrow);
    if (pointCount < 4)
        return;
    QPoint second[2] = {z(pt[2]), z(pt3)};
    DrawArrowLineGdi(dc, second, pen, logpen.color, 0, endArrow);

    // The meeting point is worked out from the zoomed points, so it is in the painter's own
    // coordinates. If there is none inside the image, neither extensions nor marker are drawn.
    const QPointF p[4] = {QPointF(z(pt[0])), QPointF(z(pt[1])), QPointF(z(pt[2])), QPointF(z(pt3))};
    QPointF x;
    if (!AngleLineIntersection(p[0], p[1], p[2], p[3], x))
        return;
    if (const LayerSet* set = Set()) {
        const ShapeRect image = set->imageRect.Normalized();
        const QRectF zoomed(QPointF(MulDiv(image.left, num, den), MulDiv(image.top, num, den)),
                            QPointF(MulDiv(image.right, num, den), MulDiv(image.bottom, num, den)));
        if (x.x() < zoomed.left() || x.x() > zoomed.right() || x.y() < zoomed.top() || x.y() > zoomed.bottom())
            return;
    }
    // A line that stops short of the meeting point is extended, dotted, from its
    // nearer end: 1 from its second point, -1 from its first, 0 not at all.
    const QPen dotted = CreateZoomedDotPen(logpen, num, den);
    const auto extend = [&](const QPointF& a, const QPointF& b) {
        if (IsBetween(x, a, b))
            return 0;
        const bool fromSecond = Squared(x, b) <= Squared(x, a);
        dc->setPen(dotted);
        dc->drawLine(fromSecond ? b : a, x);
        dc->setPen(pen);
        return fromSecond ? 1 : -1;
    };
    const int tA = extend(p[0], p[1]);
    const int tB = extend(p[2], p[3]);

    double angle = 0.0;
    if (!(flags & kAngleMarker) || !GetAngle(angle))
        return;
    const AngleMarkerShape shape = AngleMarkerFor(angle);
    if (shape == AngleMarkerShape::None)
        return;
    // The marker is dotted as soon as either line had to be extended to reach the vertex.
    dc->setPen(tA != 0 || tB != 0 ? dotted : pen);
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = AngleLength(x, p[i]);
    const double twoR = 2 * r;
    if (shape == AngleMarkerShape::Square) {
        // If the line was extended, both its ends lie on the same side of x and either gives the
        // direction; otherwise the farther end is taken.
        const QPointF& toward1 = tA != 0 || d[0] >= d[1] ? p[0] : p[1];
        const QPointF& toward2 = tB != 0 || d[2] >= d[3] ? p[2] : p[3];
        if (std::max(d[0], d[1]) >= twoR && std::max(d[2], d[3]) >= twoR)
            DrawSquareMarker(dc, x, Toward(x, toward1, r), Toward(x, toward2, r));
    } else if (tA + tB > 0) {
        // GetAngle() measures the sector between the two starts, which equals the opposite one
        // between the two ends. A line extended past its second point has only its start side
        // drawn, so the arc spans p[2] and p[0]. Where one line is extended from each kind of end,
        // the drawn sides enclose the supplementary angle instead.
        if (std::min(d[0], d[2]) >= twoR)
            DrawMarkerArc(dc, x, r, p[2], p[0]);
    } else if (tA * tB == -1) {
        // One line extended from its start, the other from its end: no arc.
    } else if (tA == -1 || tB == -1) {
        // The mirrored case: a line extended from its first point has only its end side drawn, so
        // the arc spans p[3] and p[1].
        if (std::min(d[1], d[3]) >= twoR)
            DrawMarkerArc(dc, x, r, p[3], p[1]);
    } else {
        // The lines cross within both segments, so either sector shows the angle; the one whose
        // shorter arm is longer wins. Distances of 30, 50, 40 and 60 give f = 30 and e = 50, so
        // p[3] and p[1] are used.
        const double f = std::min(d[0], d[2]);
        const double e = std::min(d[1], d[3]);
        if (f >= twoR || e >= twoR) {
            if (f < e)
                DrawMarkerArc(dc, x, r, p[3], p[1]);
            else
                DrawMarkerArc(dc, x, r, p[2], p[0]);
        }
    }
    dc->setPen(pen);
}

bool Angle::DrawGdi(QPainter* dc, bool plain)
{
    if (!dc)
        return false;
    // Two points are enough to draw, so a shape still being created is visible too.
    if (pointCount >= 2) {
        dc->save();
        dc->setRenderHint(QPainter::Antialiasing, false);
        dc->setPen(CreateZoomedPen());
        dc->setBrush(Qt::NoBrush);
        // The zoomed pen width is added so that a thick line does not swallow the marker.
        const double r = MulDiv(logpen.width.x(), ZoomNum(), ZoomDen()) + ShapeAngleMarkerRadius();
        if (IsFourPoint())
            DrawFourPoint(dc, r);
        else
            DrawThreePoint(dc, r);
        dc->restore();
    }
    // The result is that of the label, not of the lines. It is drawn after restore(), so the pen
    // and brush set above do not carry over.
    return DrawLabelGdi(dc, plain);
}

// Ignores the brush and takes the DrawGdi() path, so both routes draw the same.
void Angle::DrawD2D(QPainter* target, QBrush*, bool plain)
{
    DrawGdi(target, plain);
}
