/*
 * Implements one shape that covers nine circle forms, from a single circle or arc to annuli and
 * pairs of circles, selected by subKind. Its geometry is held as integer points in pt and pt2 with
 * pointCount; FirstCircle, SecondCircle, SecondRadius and ArcGeometry derive centres and radii
 * from them on each call, and the hit tests and handles build on those results. PointList gives
 * the points of a form one index order, shared by creation, dragging, moving and SetPoint. During
 * creation TrackCreation moves the last point and AddCreationPoint fixes it and appends the next,
 * until it returns false. Point edits then go through Changed, which notifies the layer and
 * invalidates results.
 */
#include "measure/objects/Circle.h"

#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned kCircleShift = 0x4;   // MK_SHIFT
constexpr unsigned kCircleControl = 0x8; // MK_CONTROL

// A change flagged as forced or made by keyboard gives false, and Changed passes that on to
// InvalidateResults as its keepCaches argument.
bool KeepCaches(unsigned flags)
{
    return (flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
}

// True for the forms whose second circle has its own points in pt2 and can be moved alone.
// Annulus3 also uses pt2[0] but shares one centre, so it does not belong here.
bool IsTwoCircles(int subKind)
{
    return subKind == CircleSubKind::TwoCircles || subKind == CircleSubKind::TwoCircles3
        || subKind == CircleSubKind::Hollowness;
}

double Distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// The distance of two integer points from their integer differences.
double Distance(const QPoint& a, const QPoint& b)
{
    // Converting to double before subtracting keeps points that are far apart from overflowing
    // int.
    return std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
}

// Shift keeps the x of the circle's first point, else Ctrl its y.
QPoint AxisConstraint(const QPoint& first, QPoint p, unsigned flags)
{
    if (flags & kCircleShift)
        p.setX(first.x());
    else if (flags & kCircleControl)
        p.setY(first.y());
    return p;
}

// Handles of the table: where each is, and what dragging it does.
enum HandleAction : int
{
    kMovesPoint = 0,
    kMovesObject = 1,
    kMovesCircle1 = 2,
    kMovesCircle2 = 3,
};
// The point index is set only together with kMovesPoint. The other actions use pos, from which
// DragHandle works out the offset.
struct CircleHandle
{
    QPointF pos;
    int action = kMovesPoint;
    int point = -1; // index in the point list
};

// Lists the handles in the order that numbers them: handle n is entry n - 1. The list is rebuilt
// on each call and depends on pointCount and on whether a circle can be fitted, so a handle number
// holds only for the present state. A Diameter circle has its two ends as handles 1 and 2 and its
// centre as handle 3.
std::vector<CircleHandle> HandlesOf(const Circle& c)
{
    std::vector<CircleHandle> out;
    const auto point = [&](int index, const QPoint& p) { out.push_back({QPointF(p), kMovesPoint, index}); };
    QPointF centre;
    double radius = 0.0;
    const int pc = c.pointCount;
    switch (c.subKind) {
    case CircleSubKind::CenterRadius:
        // The centre point is a move handle, because dragging that point alone would change the
        // radius.
        out.push_back({QPointF(c.pt[0]), kMovesObject, -1});
        point(1, c.pt[1]);
        break;
    case CircleSubKind::Diameter:
        point(0, c.pt[0]);
        point(1, c.pt[1]);
        c.FirstCircle(centre, radius);
        out.push_back({centre, kMovesObject, -1});
        break;
    case CircleSubKind::ThreePoint:
        for (int i = 0; i < std::min(pc, 3); ++i)
            point(i, c.pt[i]);
        // Without a fitted circle there is no centre to place, so this handle is left out.
        if (c.FirstCircle(centre, radius))
            out.push_back({centre, kMovesObject, -1});
        break;
    case CircleSubKind::Arc:
        for (int i = 0; i < std::min(pc, 3); ++i)
            point(i, c.pt[i]);
        break;
    case CircleSubKind::Annulus:
        for (int i = 0; i < std::min(pc, 3); ++i) {
            // Point 0 is the centre that both rings share, so dragging it moves the whole object.
            if (i == 0)
                out.push_back({QPointF(c.pt[0]), kMovesObject, -1});
            else
                point(i, c.pt[i]);
        }
        break;
    case CircleSubKind::TwoCircles: {
        const int n = std::min(pc, 4);
        if (n > 0)
            out.push_back({QPointF(c.pt[0]), kMovesCircle1, -1});
        if (n > 1)
            point(1, c.pt[1]);
        if (n > 2)
            out.push_back({QPointF(c.pt2[0]), kMovesCircle2, -1});
        if (n > 3)
            point(3, c.pt2[1]);
        break;
    }
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: {
        // The centre of the first circle precedes the points of the second. A complete form
        // therefore has its first three points as handles 1 to 3, the centre as 4, the next three
        // points as 5 to 7 and their centre as 8.
        if (c.FirstCircle(centre, radius)) {
            for (int i = 0; i < 3; ++i)
                point(i, c.pt[i]);
            out.push_back({centre, kMovesCircle1, -1});
        } else {
            for (int i = 0; i < std::min(pc, 3); ++i)
                point(i, c.pt[i]);
        }
        if (c.SecondCircle(centre, radius)) {
            for (int i = 0; i < 3; ++i)
                point(3 + i, c.pt2[i]);
            out.push_back({centre, kMovesCircle2, -1});
        } else {
            // Only the points placed so far get handles: with pointCount 5 these are pt2[0] and
            // pt2[1], at list indices 3 and 4.
            for (int i = 0; i < pc - 3 && i < 3; ++i)
                point(3 + i, c.pt2[i]);
        }
        break;
    }
    case CircleSubKind::Annulus3:
        // The fourth point is stored in pt2[0] but has index 3, as in PointList.
        for (int i = 0; i < std::min(pc, 4); ++i)
            point(i, i < 3 ? c.pt[i] : c.pt2[0]);
        if (c.FirstCircle(centre, radius))
            out.push_back({centre, kMovesObject, -1});
        break;
    default: break;
    }
    return out;
}

// Clamps an offset so that the points stay in the image; points already outside
// accept any offset. True when movement remains.
bool CircleClampPoints(int& dx, int& dy, QPoint* const* points, int n, const ShapeRect& image, bool anyOutside)
{
    if (anyOutside || n == 0)
        return dx != 0 || dy != 0;
    // Each point allows a range of offsets, and the loop intersects these ranges. In an image from
    // 0 to 100, points at x 20 and 90 allow -20 to 80 and -90 to 10, together -20 to 10, so a dx
    // of 50 becomes 10.
    int minX = image.left - points[0]->x(), maxX = image.right - points[0]->x();
    int minY = image.top - points[0]->y(), maxY = image.bottom - points[0]->y();
    for (int i = 1; i < n; ++i) {
        minX = std::max(minX, image.left - points[i]->x());
        maxX = std::min(maxX, image.right - points[i]->x());
        minY = std::max(minY, image.top - points[i]->y());
        maxY = std::min(maxY, image.bottom - points[i]->y());
    }
    // std::clamp requires a lower bound that is not above the upper one; the inner max guarantees
    // that.
    dx = std::clamp(dx, minX, std::max(minX, maxX));
    dy = std::clamp(dy, minY, std::max(minY, maxY));
    return dx != 0 || dy != 0;
}

bool AnyOutside(QPoint* const* points, int n, const ShapeRect& image)
{
    for (int i = 0; i < n; ++i)
        if (!image.Contains(points[i]->x(), points[i]->y()))
            return true;
    return false;
}

} // namespace

// Maps in the opposite direction to GetKind, so a kind number changed here has to change in kKinds
// there as well. An unknown kind gives -1.
int CircleSubKindForKind(int kind)
{
    switch (kind) {
    case 12: return CircleSubKind::Arc;
    case 13: return CircleSubKind::CenterRadius;
    case 14: return CircleSubKind::Diameter;
    case 15: return CircleSubKind::ThreePoint;
    case 16: return CircleSubKind::Annulus;
    case 17: return CircleSubKind::Annulus3;
    case 21: return CircleSubKind::TwoCircles3;
    case 22: return CircleSubKind::TwoCircles;
    case 36: return CircleSubKind::Hollowness;
    default: return -1;
    }
}

// --- Construction ---------------------------------------------------------------------

Circle::Circle() : Shape(ShapeTypeId::Circle) {}

Circle::Circle(const QPoint& point, int subKind_, const ObjectDefaultsRecord& defaults)
    : Shape(ShapeTypeId::Circle), subKind(subKind_)
{
    // Both points start at the click, so the shape begins with zero size and grows as
    // TrackCreation moves the second one.
    pt[0] = pt[1] = point;
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
    case CircleSubKind::ThreePoint: {
        const CircleDefaults& d = defaults.circle;
        labelMix = d.labelMix;
        logpen = d.logpen;
        bBrush = d.bBrush;
        logbrush = d.logbrush;
        circleFlags = (d.bDiameter ? kCircleDiameterLine : 0) | (d.bCenter ? kCircleCenterCross : 0);
        // Any stored label position other than 1 is turned into 0.
        labelpos = std::uint8_t(d.labelpos == 1 ? 1 : 0);
        break;
    }
    case CircleSubKind::Arc:
    case CircleSubKind::Hollowness: {
        const FilledShapeDefaults& d = subKind == CircleSubKind::Arc ? defaults.arc : defaults.circleHollowness;
        labelMix = d.labelMix;
        logpen = d.logpen;
        // These two forms start without a fill, whatever their defaults record holds. For
        // Hollowness this makes HitCircle match the outline only.
        bBrush = 0;
        break;
    }
    case CircleSubKind::Annulus:
    case CircleSubKind::Annulus3:
    case CircleSubKind::TwoCircles:
    case CircleSubKind::TwoCircles3: {
        const FilledShapeDefaults& d = IsTwoCircles(subKind) ? defaults.twoCircle : defaults.annulus;
        labelMix = d.labelMix;
        logpen = d.logpen;
        bBrush = d.bBrush;
        logbrush = d.logbrush;
        break;
    }
    default: break;
    }
    // Counts the clicked point and the floating one that follows the mouse. The test depends on
    // the numeric order of the sub kinds, so a new value must be placed with that in mind. The
    // two-point forms do not need the count, as PointCountUsed gives 2 for them.
    if (subKind >= CircleSubKind::ThreePoint && subKind <= CircleSubKind::Annulus3)
        pointCount = 2;
}

Circle::~Circle()
{
    ForgetToolShape(this);
}

int Circle::GetTypeId() const
{
    // Indexed by subKind, so the entries must stay in the order of the enum. Several forms share a
    // type id; the numbers in GetKind are distinct and tell them apart.
    static constexpr int kTypeIds[9] = {10, 10, 10, 11, 12, 13, 13, 21, 12};
    return subKind >= 0 && subKind < 9 ? kTypeIds[subKind] : 10;
}

int Circle::GetKind() const
{
    static constexpr int kKinds[9] = {13, 14, 15, 12, 16, 22, 21, 36, 17};
    return subKind >= 0 && subKind < 9 ? kKinds[subKind] : 15;
}

// --- The circles ------------------------------------------------------------------------

bool Circle::FirstCircle(QPointF& centre, double& radius) const
{
    switch (subKind) {
    case CircleSubKind::CenterRadius:
        centre = QPointF(pt[0]);
        radius = Distance(pt[0], pt[1]);
        return true;
    case CircleSubKind::Diameter:
        // Adding as double keeps the half pixel and avoids int overflow: ends at x 3 and 6 give a
        // centre at 4.5.
        centre = QPointF((double(pt[0].x()) + pt[1].x()) / 2, (double(pt[0].y()) + pt[1].y()) / 2);
        radius = Distance(pt[0], pt[1]) / 2;
        return true;
    case CircleSubKind::ThreePoint:
        return pointCount == 3 && CircleThrough3(pt, centre, radius);
    case CircleSubKind::Arc: {
        ArcFit arc;
        if (!ArcGeometry(arc))
            return false;
        centre = arc.centre;
        radius = arc.radius;
        return true;
    }
    case CircleSubKind::Annulus:
    case CircleSubKind::TwoCircles:
        // Two points are enough here, so the first circle already exists while the later points
        // are being placed.
        if (pointCount <= 1)
            return false;
        centre = QPointF(pt[0]);
        radius = Distance(pt[0], pt[1]);
        return true;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: return pointCount >= 3 && CircleThrough3(pt, centre, radius);
    case CircleSubKind::Annulus3: return pointCount > 2 && CircleThrough3(pt, centre, radius);
    default: return false;
    }
}

// Succeeds only for forms whose second circle has its own centre. An annulus gives its other ring
// through SecondRadius instead. On false the outputs must not be used.
bool Circle::SecondCircle(QPointF& centre, double& radius) const
{
    switch (subKind) {
    case CircleSubKind::TwoCircles:
        if (pointCount <= 3)
            return false;
        centre = QPointF(pt2[0]);
        radius = Distance(pt2[0], pt2[1]);
        return true;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: return pointCount >= 6 && CircleThrough3(pt2, centre, radius);
    default: return false;
    }
}

// The result is not ordered against the first radius: the last point may lie inside or outside the
// first ring, so a caller has to sort the two.
bool Circle::SecondRadius(double& radius) const
{
    if (subKind == CircleSubKind::Annulus) {
        if (pointCount != 3)
            return false;
        radius = Distance(pt[0], pt[2]);
        return true;
    }
    if (subKind == CircleSubKind::Annulus3) {
        QPointF centre;
        double r1 = 0.0;
        if (pointCount <= 3 || !FirstCircle(centre, r1))
            return false;
        // The fourth point adds only a distance, measured from the centre fitted through the first
        // three.
        radius = Distance(centre, QPointF(pt2[0]));
        return IsFiniteDouble(radius);
    }
    return false;
}

bool Circle::ArcGeometry(ArcFit& arc) const
{
    return subKind == CircleSubKind::Arc && pointCount == 3 && ArcThrough3(pt, arc);
}

// --- Points ------------------------------------------------------------------------------

int Circle::PointList(QPoint* out[6]) const
{
    // The cast lets one const function serve both readers and writers. The pointers lead into this
    // object, so const callers may only read through them. The return value is the capacity of the
    // form, not the number of points placed.
    auto* self = const_cast<Circle*>(this);
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
        out[0] = &self->pt[0];
        out[1] = &self->pt[1];
        return 2;
    case CircleSubKind::TwoCircles:
        out[0] = &self->pt[0];
        out[1] = &self->pt[1];
        out[2] = &self->pt2[0];
        out[3] = &self->pt2[1];
        return 4;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness:
        for (int i = 0; i < 3; ++i) {
            out[i] = &self->pt[i];
            // The second triple takes indices 3 to 5, which Constrain, HandlesOf and SetPoint rely
            // on.
            out[3 + i] = &self->pt2[i];
        }
        return 6;
    case CircleSubKind::Annulus3:
        for (int i = 0; i < 3; ++i)
            out[i] = &self->pt[i];
        out[3] = &self->pt2[0];
        return 4;
    default:
        for (int i = 0; i < 3; ++i)
            out[i] = &self->pt[i];
        return 3;
    }
}

int Circle::PointCountUsed(bool forMove) const
{
    QPoint* points[6];
    const int size = PointList(points);
    if (subKind == CircleSubKind::CenterRadius || subKind == CircleSubKind::Diameter)
        return 2;
    // A move takes the points not yet placed along, so both circles shift as a whole. TwoCircles
    // with pointCount 2 gives 4 here, but 2 when forMove is false.
    if (forMove && IsTwoCircles(subKind))
        return size;
    return std::clamp(pointCount, 0, size);
}

QPoint Circle::Constrain(int index, QPoint p, unsigned flags) const
{
    QPoint* points[6];
    PointList(points);
    // In each form the second point is aligned with the first.
    if (index == 1)
        return AxisConstraint(*points[0], p, flags);
    switch (subKind) {
    case CircleSubKind::TwoCircles:
        // Index 3 is the radius point of the second circle, so it aligns with that circle's own
        // centre at index 2.
        return index == 3 ? AxisConstraint(*points[2], p, flags) : p;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness:
        if (index == 4)
            return AxisConstraint(*points[3], p, flags);
        // Indices 2 and 5 close a triple, and the two entries before them are the other points of
        // the same circle: index 5 snaps against 3 and 4.
        if ((index == 2 || index == 5) && (flags & kCircleShift))
            return SnapPerpendicular(*points[index - 2], *points[index - 1], p);
        return p;
    default:
        if (index != 2)
            return p;
        if (flags & kCircleShift)
            return SnapPerpendicular(*points[0], *points[1], p);
        // Reached only without Shift, which therefore takes precedence over Ctrl for the third
        // point of an annulus.
        if (subKind == CircleSubKind::Annulus && (flags & kCircleControl))
            return SnapToLine(*points[0], *points[1], p);
        return p;
    }
}

void Circle::Changed(bool keepCaches)
{
    // A shape that is not in a layer has nobody to notify, but its results are still invalidated.
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(keepCaches, true);
}

// --- Creation -----------------------------------------------------------------------------

void Circle::TrackCreation(const QPoint& point, unsigned flags)
{
    if (subKind == CircleSubKind::CenterRadius || subKind == CircleSubKind::Diameter) {
        // Ctrl wins here: the radius point goes horizontal before vertical.
        QPoint p = point;
        if (flags & kCircleControl)
            p.setY(pt[0].y());
        else if (flags & kCircleShift)
            p.setX(pt[0].x());
        // An unmoved point is not a change, which spares the layer a notification; the force flag
        // overrides this.
        if (p == pt[1] && !(flags & kShapeFlagForce))
            return;
        pt[1] = p;
        Changed(KeepCaches(flags));
        return;
    }
    QPoint* points[6];
    const int size = PointList(points);
    if (pointCount < 2 || pointCount > size)
        return;
    // The floating point is the last one counted: with pointCount 2 it is index 1.
    const int index = pointCount - 1;
    const QPoint p = Constrain(index, point, flags);
    if (*points[index] == p)
        return;
    *points[index] = p;
    Changed(KeepCaches(flags));
}

// Returns true when another point is to follow. For a ThreePoint circle the second click fixes
// index 1, starts index 2 and returns true; the third click fixes index 2 and returns false
// because the list is full.
bool Circle::AddCreationPoint(const QPoint& point, unsigned flags)
{
    // The second point has already been set by TrackCreation, so these forms have nothing to add.
    if (subKind == CircleSubKind::CenterRadius || subKind == CircleSubKind::Diameter)
        return false;
    QPoint* points[6];
    const int size = PointList(points);
    const int k = pointCount;
    if (k < 2 || k > size)
        return false;
    // The last point of ANNULUS3 stays where the last move left it.
    if (subKind == CircleSubKind::Annulus3 && k == size)
        return false;
    const QPoint p = Constrain(k - 1, point, flags);
    *points[k - 1] = p;
    // The new point starts on the one just fixed and floats from there. This test must come before
    // that step, because index k would lie beyond the form's points.
    if (k == size)
        return false;
    *points[k] = p;
    pointCount = k + 1;
    return true;
}

bool Circle::IsMeasurable() const
{
    switch (subKind) {
    case CircleSubKind::ThreePoint:
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness:
    case CircleSubKind::Annulus3: return pointCount >= 3;
    // An annulus counts from two points on, as its first ring then exists.
    case CircleSubKind::Annulus: return pointCount >= 2;
    case CircleSubKind::TwoCircles: return pointCount >= 4;
    default: return true;
    }
}

// --- Handles ------------------------------------------------------------------------------

int Circle::GetHandleCount() const
{
    return int(HandlesOf(*this).size());
}

void Circle::GetHandlePos(QPointF& out, int handle) const
{
    const std::vector<CircleHandle> handles = HandlesOf(*this);
    // Handles are numbered from 1; any other number gives (-1, -1) as the position.
    out = handle >= 1 && handle <= int(handles.size()) ? handles[std::size_t(handle - 1)].pos : QPointF(-1, -1);
}

QCursor Circle::GetHandleCursor(int handle, const QCursor& moveCursor) const
{
    const std::vector<CircleHandle> handles = HandlesOf(*this);
    if (handle >= 1 && handle <= int(handles.size()) && handles[std::size_t(handle - 1)].action != kMovesPoint)
        return moveCursor;
    return SizeAllCursor();
}

void Circle::DragHandle(int handle, int x, int y, unsigned flags)
{
    const std::vector<CircleHandle> handles = HandlesOf(*this);
    if (handle < 1 || handle > int(handles.size()))
        return;
    const CircleHandle& h = handles[std::size_t(handle - 1)];
    // Handles that move a circle or the object turn the target position into an offset from where
    // the handle is now. The image limit is then applied to the offset by Move or MoveCircle, not
    // to the position as for a single point below.
    if (h.action != kMovesPoint) {
        const int dx = int(x - h.pos.x() + 0.5);
        const int dy = int(y - h.pos.y() + 0.5);
        if (h.action == kMovesObject)
            Move(dx, dy, flags);
        else
            MoveCircle(h.action == kMovesCircle1 ? 0 : 1, dx, dy, flags);
        return;
    }
    QPoint* points[6];
    PointList(points);
    // Without a layer set there is no image to stay in, and the position is taken as it is.
    if (const LayerSet* set = Set()) {
        const ShapeRect& image = set->imageRect;
        x = std::clamp(x, image.left, std::max(image.left, image.right));
        y = std::clamp(y, image.top, std::max(image.top, image.bottom));
    }
    // The index comes from HandlesOf and is used in the list from PointList, so both must number
    // the points alike.
    QPoint& p = *points[h.point];
    if (p == QPoint(x, y))
        return;
    p = QPoint(x, y);
    Changed(KeepCaches(flags));
}

// --- Moving -------------------------------------------------------------------------------

bool Circle::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    if (!set)
        return dx != 0 || dy != 0;
    QPoint* points[6];
    PointList(points);
    // Only placed points restrict the offset; leftover coordinates of later points must not hold
    // the shape back.
    const int n = PointCountUsed(false);
    return CircleClampPoints(dx, dy, points, n, set->imageRect, AnyOutside(points, n, set->imageRect));
}

void Circle::Move(int dx, int dy, unsigned flags)
{
    // ClampOffset shortens dx and dy in place, so the loop below already works with the limited
    // offset.
    if ((dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    QPoint* points[6];
    PointList(points);
    const int n = PointCountUsed(true);
    for (int i = 0; i < n; ++i)
        *points[i] += QPoint(dx, dy);
    Changed(KeepCaches(flags));
}

void Circle::MoveCircle(int circle, int dx, int dy, unsigned flags)
{
    // The limit comes from the placed points of both circles, including the one that stays.
    if (!IsTwoCircles(subKind) || (dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    QPoint* points = circle == 0 ? pt : pt2;
    const int n = subKind == CircleSubKind::TwoCircles ? 2 : 3;
    for (int i = 0; i < n; ++i)
        points[i] += QPoint(dx, dy);
    Changed(KeepCaches(flags));
}

void Circle::MovePart(int dx, int dy, int part, unsigned flags)
{
    if (!IsTwoCircles(subKind) || (dx == 0 && dy == 0))
        return;
    const int perCircle = subKind == CircleSubKind::TwoCircles ? 2 : 3;
    int n = 0;
    QPoint* partPoints[3];
    // Counts the placed points of the chosen circle. For TwoCircles, part 1 has one point at
    // pointCount 3 and none at 2, in which case nothing moves. Any other part number leaves n at
    // 0.
    if (part == 0)
        n = std::min(pointCount, perCircle);
    else if (part == 1)
        n = std::min(pointCount - perCircle, perCircle);
    for (int i = 0; i < n; ++i)
        partPoints[i] = part == 0 ? &pt[i] : &pt2[i];
    if (n <= 0)
        return;
    if (const LayerSet* set = Set()) {
        QPoint* points[6];
        PointList(points);
        // The limit uses the points of the moved part, but a placed point outside the image in
        // either circle lifts it.
        const bool outside = AnyOutside(points, PointCountUsed(false), set->imageRect);
        if (!CircleClampPoints(dx, dy, partPoints, n, set->imageRect, outside))
            return;
    }
    for (int i = 0; i < n; ++i)
        *partPoints[i] += QPoint(dx, dy);
    Changed(KeepCaches(flags));
}

void Circle::ShiftOrigin(int dx, int dy)
{
    // Subtracts because the origin itself moves: a shift of 10 turns x 25 into 15. All six points
    // are shifted regardless of the form, so unused ones stay consistent, and distances do not
    // change.
    for (int i = 0; i < 3; ++i) {
        pt[i] -= QPoint(dx, dy);
        pt2[i] -= QPoint(dx, dy);
    }
}

// --- Hit tests ----------------------------------------------------------------------------

double Circle::HitTolerance() const
{
    EnsureScreenDpi();
    const double zoom = double(ZoomNum()) / ZoomDen();
    // Four pixels at 96 dpi, scaled to the screen and divided by the zoom to get image pixels, but
    // at least half the pen width. At 192 dpi and zoom 2 this gives 8 / 2 = 4; a pen 20 wide
    // raises it to 10.
    return std::max(MulDiv(4, ScreenDpiX(), 96) / zoom, double(logpen.width.x() / 2));
}

bool Circle::HitCircle(const QPointF& centre, double radius, const QPoint& p, double tol) const
{
    const double d = Distance(centre, QPointF(p));
    // A filled circle is hit anywhere inside and gets no tolerance beyond its edge; an unfilled
    // one only near its outline.
    if (bBrush)
        return d * d <= radius * radius;
    return std::abs(d - radius) < tol;
}

bool Circle::HitPoints(const QPoint* points, int n, const QPoint& p) const
{
    const double t = PickToleranceInImage();
    // Tests the open polyline through the points; fewer than two points form no segment and give
    // no hit.
    for (int i = 0; i + 1 < n; ++i)
        if (PointNearSegment(points[i], points[i + 1], p, logpen.width.x(), t))
            return true;
    return false;
}

bool Circle::HitTest(const QPoint& p) const
{
    if (const LayerSet* set = Set(); set && !set->imageRect.Contains(p.x(), p.y()))
        return false;
    const double tol = HitTolerance();
    QPointF c1, c2;
    double r1 = 0.0, r2 = 0.0;
    const bool first = FirstCircle(c1, r1);
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter:
    case CircleSubKind::ThreePoint:
        // As long as no circle fits, the lines between the placed points stand in for it.
        return first ? HitCircle(c1, r1, p, tol) : HitPoints(pt, std::min(pointCount, 3), p);
    case CircleSubKind::Arc: {
        ArcFit arc;
        if (!ArcGeometry(arc))
            return HitPoints(pt, std::min(pointCount, 3), p);
        const double d = Distance(arc.centre, QPointF(p));
        if (std::abs(d - arc.radius) >= tol)
            return false;
        const double a = std::atan2(p.y() - arc.centre.y(), p.x() - arc.centre.x());
        // atan2 jumps from pi to -pi, so an arc across that seam has a start angle above its end
        // angle and is tested as two ranges. From 3.0 to -3.0, the angles 3.1 and -3.1 are hits
        // and 0 is not.
        if (arc.endAngle > arc.startAngle)
            return arc.startAngle <= a && a <= arc.endAngle;
        return a >= arc.startAngle || a <= arc.endAngle;
    }
    case CircleSubKind::Annulus:
    case CircleSubKind::Annulus3: {
        if (!first)
            return false;
        const double d = Distance(c1, QPointF(p));
        if (!SecondRadius(r2))
            return std::abs(d - r1) < tol;
        // Either radius can be the larger one, hence min and max. A filled annulus is hit between
        // its rings but not in the hole.
        if (bBrush)
            return std::min(r1, r2) <= d && d <= std::max(r1, r2);
        return std::abs(d - r2) < tol || std::abs(d - r1) < tol;
    }
    case CircleSubKind::TwoCircles: {
        const bool second = SecondCircle(c2, r2);
        if (first && HitCircle(c1, r1, p, tol))
            return true;
        if (second && HitCircle(c2, r2, p, tol))
            return true;
        if (first && second) {
            // The line joining the two centres belongs to the shape and can be picked once both
            // circles exist.
            const QPoint line[2] = {pt[0], pt2[0]};
            return HitPoints(line, 2, p);
        }
        return false;
    }
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness: {
        const bool second = SecondCircle(c2, r2);
        if (first ? HitCircle(c1, r1, p, tol) : HitPoints(pt, std::min(pointCount, 3), p))
            return true;
        if (second ? HitCircle(c2, r2, p, tol) : HitPoints(pt2, std::clamp(pointCount - 3, 0, 3), p))
            return true;
        // The centres are fitted values with fractions, so this uses the floating-point segment
        // test. It needs both circles, since c1 and c2 are meaningful only after a successful fit.
        return first && second && PointNearSegmentD(c1, c2, QPointF(p), logpen.width.x(), PickToleranceInImage());
    }
    default: return false;
    }
}

int Circle::HitTestPart(const QPoint& p) const
{
    // The result, 0 or 1, matches the part number MovePart takes. The first circle wins where both
    // are hit. The line between the centres gives -1 although HitTest accepts it.
    if (!IsTwoCircles(subKind))
        return -1;
    const double tol = HitTolerance();
    QPointF c;
    double r = 0.0;
    const bool threePoint = subKind != CircleSubKind::TwoCircles;
    if (FirstCircle(c, r) ? HitCircle(c, r, p, tol) : threePoint && HitPoints(pt, std::min(pointCount, 3), p))
        return 0;
    if (SecondCircle(c, r) ? HitCircle(c, r, p, tol)
                           : threePoint && HitPoints(pt2, std::clamp(pointCount - 3, 0, 3), p))
        return 1;
    return -1;
}

// Judges by the defining points, not the outline. A Diameter circle with ends (10, 50) and (90,
// 50) is inside a rectangle spanning y 40 to 60, although the circle itself reaches from y 10 to
// 90.
bool Circle::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect r = rect.Normalized();
    std::vector<QPoint> points;
    const int pc = pointCount;
    switch (subKind) {
    case CircleSubKind::CenterRadius:
    case CircleSubKind::Diameter: points = {pt[0], pt[1]}; break;
    case CircleSubKind::TwoCircles:
        if (pc > 1)
            points.insert(points.end(), {pt[0], pt[1]});
        if (pc >= 4)
            points.insert(points.end(), {pt2[0], pt2[1]});
        break;
    case CircleSubKind::TwoCircles3:
    case CircleSubKind::Hollowness:
        if (pc > 2)
            points.insert(points.end(), {pt[0], pt[1], pt[2]});
        if (pc >= 6)
            points.insert(points.end(), {pt2[0], pt2[1], pt2[2]});
        break;
    case CircleSubKind::Annulus3:
        points.assign(pt, pt + std::clamp(pc, 0, 3));
        if (pc >= 4)
            points.push_back(pt2[0]);
        break;
    default: points.assign(pt, pt + std::clamp(pc, 0, 3)); break;
    }
    for (const QPoint& p : points)
        if (!r.Contains(p.x(), p.y()))
            return false;
    return true;
}

bool Circle::HitTestLabel(const QPoint& p, int* part) const
{
    // The labels of the parts are tried before the main label and reported as 1 and 2, the numbers
    // MoveLabel takes. A box excludes its right and bottom edges.
    for (int i = 0; i < 2; ++i) {
        const ShapeRect& box = partLabelRect[i];
        if (!box.IsEmpty() && p.x() >= box.left && p.x() < box.right && p.y() >= box.top && p.y() < box.bottom) {
            if (part)
                *part = i + 1;
            return true;
        }
    }
    return Shape::HitTestLabel(p, part);
}

void Circle::MoveLabel(int dx, int dy, int part)
{
    if (part == 0) {
        Shape::MoveLabel(dx, dy, 0);
        return;
    }
    if (part != 1 && part != 2)
        return;
    const ShapeRect& box = partLabelRect[part - 1];
    const LayerSet* set = Set();
    if (box.IsEmpty() || !set)
        return;
    // The image rectangle is converted to window coordinates first, because the label box is
    // limited against it there.
    ShapeRect window = set->imageRect;
    LayerSetImageToWindowRect(set, window);
    if (!ClampOffsetToRect(dx, dy, box, window))
        return;
    // Only the offset is changed here, not the box. The points stay as they are, so the layer is
    // notified without invalidating results.
    partLabelOffset[part - 1] += QPoint(dx, dy);
    if (layer)
        layer->OnShapeChanged(this);
}

void Circle::ResetPartLabelRects()
{
    partLabelRect[0].SetEmpty();
    partLabelRect[1].SetEmpty();
}

// --- Editing and copies ---------------------------------------------------------------------

bool Circle::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item || index < 0)
        return false;
    QPoint* points[6];
    PointList(points);
    int n = PointCountUsed(false);
    if (subKind == CircleSubKind::Annulus3)
        n = index < 3 ? std::min(pointCount, 3) : (pointCount >= 4 ? 4 : 0);
    if (index >= n)
        return false;
    QPoint& p = *points[index];
    // Tag 'X' replaces only x, 'Y' only y, and any other tag both. A point (5, 7) with an item of
    // (9, 1) and tag 'X' becomes (9, 7).
    const QPoint target(tag == 'Y' ? p.x() : item->point.x(), tag == 'X' ? p.y() : item->point.y());
    if (target == p)
        return false;
    p = target;
    // An entered coordinate does not keep the caches, unlike a plain mouse drag.
    Changed(false);
    return true;
}

Shape* Circle::Clone(CLayer* target) const
{
    auto* copy = new Circle;
    // CopyFrom takes the base object; the fields copied below are listed by hand, so a new field
    // of this class must be added or the copy keeps its default. Without a target layer the caller
    // receives the only pointer to the copy.
    copy->CopyFrom(*this);
    copy->subKind = subKind;
    std::copy(pt, pt + 3, copy->pt);
    copy->pointCount = pointCount;
    std::copy(pt2, pt2 + 3, copy->pt2);
    copy->partLabelOffset[0] = partLabelOffset[0];
    copy->partLabelOffset[1] = partLabelOffset[1];
    copy->circleFlags = circleFlags;
    if (target)
        target->AddShape(copy);
    return copy;
}

std::uint32_t Circle::GetSerializedSize() const
{
    // The size does not depend on the form or on the number of points placed.
    return kCircleRecordSize;
}
