/*
 * Keeps, edits and hit-tests objects defined by a list of clicked or freehand vertices, with the
 * type id choosing the rules for each step. During creation one call appends a vertex and another
 * moves the last one with the mouse, so the last vertex is provisional until the next click.
 * Bounds and the ellipse fit are derived from the vertices, so code that changes vertices directly
 * must also renew both, tell the layer and invalidate the results. A hollowness object has a
 * second outline, which shares the handle numbering and the bounds with the first.
 */
#include "measure/objects/Poly.h"

#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// These key bits arrive in the same flags word as kShapeFlagForce and kShapeFlagKeyboard, so all
// four must stay distinct.
constexpr unsigned kPolyShift = 0x4;   // MK_SHIFT
constexpr unsigned kPolyControl = 0x8; // MK_CONTROL
// Freehand vertices closer than this to the previous one are not added.
constexpr double kFreehandStep = 9.0;

// Caches survive a plain mouse drag; a forced or keyboard change drops them.
bool PolyKeepCaches(unsigned flags)
{
    return (flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
}

// For these types each click counts, however close to the last one. The types not listed are drawn
// freehand and thinned by kFreehandStep.
bool IsClickType(int type)
{
    switch (type) {
    case PolyType::Rect3:
    case PolyType::Ellipse:
    case PolyType::Polygon:
    case PolyType::CurveClicks:
    case PolyType::LineMulti:
    case PolyType::Hollowness: return true;
    default: return false;
    }
}

double PolyLength(const QPoint& a, const QPoint& b)
{
    // Converted to double before subtracting, so distant coordinates cannot overflow an int.
    return std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
}

// The point of the line through a and b at x (or at y for a vertical line).
QPoint OnLineThrough(const QPoint& a, const QPoint& b, int x, int y)
{
    // Two equal points also end here and are treated as a horizontal line, which keeps the
    // division below from dividing by zero.
    if (a.y() == b.y())
        return QPoint(x, a.y());
    if (a.x() == b.x())
        return QPoint(a.x(), y);
    // The added 0.5 rounds before the cut to int. For a line from (0, 0) to (10, 10), x = 4 gives
    // 4.5 and so the point (4, 4).
    return QPoint(x, int((double(x) - a.x()) * (double(b.y()) - a.y()) / (double(b.x()) - a.x()) + a.y() + 0.5));
}

// The result points into the record passed in and lives only as long as it. Rect3 and Ellipse
// yield null because their defaults are of the other record type, which the constructor reads
// itself.
const PolyDefaults* DefaultsFor(const ObjectDefaultsRecord& d, int type)
{
    switch (type) {
    case PolyType::Polygon: return &d.poly;
    case PolyType::FreePolygon: return &d.poly2;
    case PolyType::Curve: return &d.curve1;
    case PolyType::CurveClicks: return &d.curve2;
    case PolyType::LineMulti: return &d.lineMulti;
    case PolyType::Hollowness: return &d.polyHollowness;
    default: return nullptr;
    }
}

} // namespace

// The reverse of GetKind, so the two tables must change together. Kinds 31 and 32 share one type
// and differ only in kPolyThreePoint. For an unknown kind the flags are zero and typeId is left as
// it was.
bool PolyTypeForKind(int kind, int& typeId, std::uint32_t& flags)
{
    flags = 0;
    switch (kind) {
    case 8: typeId = PolyType::Polygon; return true;
    case 34: typeId = PolyType::FreePolygon; return true;
    case 24: typeId = PolyType::Curve; return true;
    case 25: typeId = PolyType::CurveClicks; return true;
    case 30: typeId = PolyType::LineMulti; return true;
    case 37: typeId = PolyType::Hollowness; return true;
    case 33: typeId = PolyType::Rect3; return true;
    case 31: typeId = PolyType::Ellipse; return true;
    case 32: typeId = PolyType::Ellipse; flags = kPolyThreePoint; return true;
    default: return false;
    }
}

// --- Construction ---------------------------------------------------------------------

Poly::Poly(int typeId_) : Shape(typeId_) {}

Poly::Poly(const ShapeRect& initialRect, int typeId_, std::uint32_t flags, const ObjectDefaultsRecord& defaults)
    : Shape(typeId_, initialRect), polyFlags(flags)
{
    if (typeId == PolyType::Rect3 || typeId == PolyType::Ellipse) {
        const FilledShapeDefaults& d = typeId == PolyType::Rect3 ? defaults.rectangle : defaults.ellipse;
        labelMix = d.labelMix;
        logpen = d.logpen;
        bBrush = d.bBrush;
        logbrush = d.logbrush;
        return;
    }
    const PolyDefaults* d = DefaultsFor(defaults, typeId);
    // A type without a defaults record keeps the member initial values.
    if (!d)
        return;
    labelMix = d->labelMix;
    logpen = d->logpen;
    if (typeId == PolyType::Polygon) {
        bBrush = d->bBrush;
        logbrush = d->logbrush;
    } else {
        // Only Polygon takes its fill from the defaults here; the other types in this branch start
        // unfilled whatever their record says. This also matters for picking, since HitTest looks
        // at the interior when bBrush is set.
        bBrush = 0;
        logbrush = LogBrush{0, 0, 0};
    }
    if (typeId == PolyType::CurveClicks || typeId == PolyType::LineMulti)
        labelpos = std::uint8_t(d->labelpos);
    // With the factory records both curve types start with vertex crosses and Polygon does not.
    if ((typeId == PolyType::Polygon || typeId == PolyType::Curve || typeId == PolyType::CurveClicks)
        && d->bConnectionPoint)
        polyFlags |= kPolyCrosses;
}

Poly::~Poly()
{
    // The tool state can still lead to this object through its pending slots, so it has to be told
    // before the memory goes.
    ForgetToolShape(this);
}

void Poly::ResetData()
{
    vertices.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    vertices.shrink_to_fit();
    vertices2.clear();
    vertices2.shrink_to_fit();
    onSecondOutline = false;
    // The old centre, foci and axes stay in place; this flag is what marks them as unusable.
    fitValid = false;
}

int Poly::GetKind() const
{
    switch (typeId) {
    case PolyType::Polygon: return 8;
    case PolyType::FreePolygon: return 34;
    case PolyType::Curve: return 24;
    case PolyType::CurveClicks: return 25;
    case PolyType::LineMulti: return 30;
    case PolyType::Hollowness: return 37;
    case PolyType::Rect3: return 33;
    case PolyType::Ellipse: return (polyFlags & kPolyThreePoint) ? 32 : 31;
    default: return 8;
    }
}

void Poly::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    Shape::GetGeometry(geometry);
    geometry->typeId = typeId;
    geometry->points.assign(vertices.begin(), vertices.end());
    // For an ellipse the points are its defining vertices, not the fitted curve; the second list
    // is filled for the two-outline type only.
    if (typeId == PolyType::Hollowness)
        geometry->points2.assign(vertices2.begin(), vertices2.end());
}

// --- Outlines and their upkeep -----------------------------------------------------------

std::vector<QPoint>& Poly::CurrentOutline()
{
    // The flag has an effect only for Hollowness; the other types use the first outline whatever
    // it says.
    return typeId == PolyType::Hollowness && onSecondOutline ? vertices2 : vertices;
}

void Poly::ReserveVertices(std::vector<QPoint>& outline) const
{
    // Capacity grows in fixed steps and only when full: an empty outline gets room for 16, then
    // 32, while a freehand Curve goes 64, 128 and so on.
    if (outline.size() != outline.capacity())
        return;
    outline.reserve(outline.capacity() + (typeId == PolyType::Curve ? 64 : 16));
}

bool Poly::UpdateBounds()
{
    // With no vertices at all the old bounds stay.
    if (vertices.empty() && vertices2.empty())
        return false;
    const QPoint first = vertices.empty() ? vertices2.front() : vertices.front();
    ShapeRect box{first.x(), first.y(), first.x(), first.y()};
    for (const auto* outline : {&vertices, &vertices2}) {
        for (const QPoint& p : *outline) {
            box.left = std::min(box.left, p.x());
            box.top = std::min(box.top, p.y());
            box.right = std::max(box.right, p.x());
            box.bottom = std::max(box.bottom, p.y());
        }
    }
    if (box == bounds)
        return false;
    bounds = box;
    // True therefore means the layer has already been told. Callers that need exactly one notice
    // send their own only on false.
    if (layer)
        layer->OnShapeChanged(this);
    return true;
}

void Poly::FollowBounds(const QPoint& p)
{
    // A point outside simply widens the box, with no scan and no notice to the layer. A point
    // inside may have left an edge it used to define, so the box is recomputed from all vertices.
    if (!bounds.Contains(p.x(), p.y())) {
        bounds.left = std::min(bounds.left, p.x());
        bounds.top = std::min(bounds.top, p.y());
        bounds.right = std::max(bounds.right, p.x());
        bounds.bottom = std::max(bounds.bottom, p.y());
    } else {
        UpdateBounds();
    }
}

void Poly::Changed(bool keepCaches)
{
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(keepCaches, true);
}

void Poly::Fit()
{
    if (typeId != PolyType::Ellipse)
        return;
    EllipseFit fit;
    if (IsThreePointEllipse()) {
        // Too few vertices leave fitValid as it was, so code that removes vertices has to clear it
        // itself. Three are needed for the three-point form and five otherwise.
        if (vertices.size() <= 2)
            return;
        fitValid = EllipseFrom3Points(vertices.data(), fit);
    } else {
        if (vertices.size() <= 4)
            return;
        fitValid = EllipseThrough5Points(vertices.data(), fit);
    }
    // A failed fit keeps the previous numbers but marks them invalid, so readers must check
    // fitValid first.
    if (!fitValid)
        return;
    center = fit.centre;
    focus1 = fit.focus1;
    focus2 = fit.focus2;
    semiMajor = fit.a;
    semiMinor = fit.b;
    orientation = fit.theta;
}

QPoint Poly::Corner3() const
{
    if (vertices.size() < 3)
        return QPoint();
    // The fourth corner of the parallelogram, which is never stored: (0, 0), (10, 0) and (10, 5)
    // give (0, 5).
    return vertices[0] + vertices[2] - vertices[1];
}

bool Poly::IsBeingCreated() const
{
    // Each slot is the address of a pointer that may itself be null, so both levels are looked at.
    for (Shape** slot : ToolEdits().pendingSlots)
        if (slot && *slot == this)
            return true;
    return false;
}

// --- Creation -----------------------------------------------------------------------------

QPoint Poly::ClickConstraint(const std::vector<QPoint>& outline, QPoint p, unsigned flags) const
{
    // The count includes the provisional last vertex, so n - 3 and n - 2 are the ends of the last
    // fixed edge. Shift puts the second vertex straight above or below the first and later ones at
    // a right angle to that edge; Control gives a horizontal edge, then a continuation of the same
    // line. With (10, 10) first and Shift held, (14, 60) becomes (10, 60). Shift wins when both
    // are held.
    const std::size_t n = outline.size();
    if (flags & kPolyShift) {
        if (n == 2)
            p.setX(outline[0].x());
        else if (n >= 3)
            p = SnapPerpendicular(outline[n - 3], outline[n - 2], p);
    } else if (flags & kPolyControl) {
        if (n == 2)
            p.setY(outline[0].y());
        else if (n >= 3)
            p = SnapToLine(outline[n - 3], outline[n - 2], p);
    }
    return p;
}

// The provisional vertex already follows the mouse, so a click appends another one at the same
// place, and that becomes the next to be tracked. The vertex count used for the constraints is the
// one before this append.
bool Poly::AddCreationPoint(const QPoint& point, unsigned flags)
{
    std::vector<QPoint>& outline = CurrentOutline();
    ReserveVertices(outline);
    const std::size_t n = outline.size();
    QPoint p = point;
    switch (typeId) {
    case PolyType::Polygon:
    case PolyType::CurveClicks: p = ClickConstraint(outline, p, flags); break;
    case PolyType::Hollowness:
        if (n == 2 && (flags & kPolyShift))
            p.setX(outline[0].x());
        break;
    case PolyType::LineMulti:
        // The second vertex fixes the direction of the whole line, so its constrained position is
        // written back before the new vertex is snapped to that line below.
        if (n == 2) {
            if (flags & kPolyShift) {
                outline[1] = QPoint(outline[0].x(), p.y());
                p.setX(outline[0].x());
            } else {
                if (flags & kPolyControl)
                    p.setY(outline[0].y());
                outline[1] = p;
            }
        } else if (n >= 3) {
            p = SnapToLine(outline[0], outline[1], p);
            outline[n - 1] = p;
        }
        break;
    default: break;
    }
    if (typeId == PolyType::LineMulti && n > 1) {
        // Every later vertex lies on the line of the first two.
        outline.push_back(SnapToLine(outline[0], outline[1], p));
        // Leaves before the bounds and notices; those come from TrackCreation as the new vertex
        // follows the mouse.
        return false;
    }
    // Freehand thinning: after (0, 0), the point (5, 7) at distance 8.6 is skipped and (6, 7) at
    // 9.2 is added. The first vertex and forced points are not thinned.
    if (!IsClickType(typeId) && !(flags & kShapeFlagForce) && n > 0 && PolyLength(outline.back(), p) < kFreehandStep)
        return false;
    outline.push_back(p);
    // UpdateBounds tells the layer when the box changes; this covers a vertex that falls within
    // the old box.
    if (!UpdateBounds() && layer)
        layer->OnShapeChanged(this);
    Fit();
    if (LayerSet* set = Set(); set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    InvalidateResults(false, true);
    return true;
}

void Poly::TrackCreation(const QPoint& point, unsigned flags)
{
    std::vector<QPoint>& outline = CurrentOutline();
    if (outline.empty())
        return;
    const std::size_t n = outline.size();
    // The force flag lets an unmoved point through, so a constraint can be applied again while the
    // mouse rests.
    if (outline.back() == point && !(flags & kShapeFlagForce))
        return;
    QPoint p = point;
    switch (typeId) {
    case PolyType::Polygon:
    case PolyType::CurveClicks: p = ClickConstraint(outline, p, flags); break;
    case PolyType::Rect3:
        if (n >= 3)
            p = SnapPerpendicular(outline[0], outline[1], point);
        break;
    case PolyType::Ellipse:
        if (IsThreePointEllipse() && n >= 3)
            p = SnapPerpendicular(outline[0], outline[1], point);
        break;
    case PolyType::Hollowness:
        if ((flags & kPolyControl) && n >= 3)
            p = SnapToLine(outline[n - 3], outline[n - 2], point);
        break;
    case PolyType::LineMulti:
        if (n == 2 && (flags & kPolyShift))
            p = QPoint(outline[0].x(), point.y());
        else if (n == 2 && (flags & kPolyControl))
            p = QPoint(point.x(), outline[0].y());
        else if (n > 2)
            p = SnapToLine(outline[0], outline[1], point);
        break;
    default: break;
    }
    // Stored before the bounds are followed, because FollowBounds may rescan the vertices and has
    // to see the new position.
    outline.back() = p;
    FollowBounds(p);
    Fit();
    Changed(PolyKeepCaches(flags));
}

bool Poly::RemoveLastVertex()
{
    const auto notices = [this] {
        UpdateBounds();
        if (layer)
            layer->OnShapeChanged(this);
        InvalidateResults(false, true);
    };
    if (typeId == PolyType::Hollowness && onSecondOutline) {
        // With fewer than four vertices, removing one would leave less than a triangle, so the
        // second outline is emptied as a whole and the result is false.
        if (vertices2.size() < 4) {
            vertices2.clear();
            notices();
            return false;
        }
        vertices2.pop_back();
        notices();
        return true;
    }
    if (typeId == PolyType::Ellipse) {
        // The three-point form loses nothing here and still reports success.
        if (IsThreePointEllipse())
            return true;
        if (vertices.size() < 3)
            return false;
        // Fit does nothing once there are too few vertices, so the flag is cleared here to stop
        // the old ellipse from being used.
        fitValid = false;
        vertices.pop_back();
        notices();
        return true;
    }
    if (typeId == PolyType::Rect3) {
        if (vertices.size() < 3)
            return false;
        vertices.pop_back();
        notices();
        return true;
    }
    // Three vertices must remain, whereas Rect3 and Ellipse above may go down to two.
    if (vertices.size() < 4)
        return false;
    vertices.pop_back();
    notices();
    // Dropping the provisional vertex completes the first outline; points added afterwards go to
    // the second.
    if (typeId == PolyType::Hollowness)
        onSecondOutline = true;
    return true;
}

// --- Editing ------------------------------------------------------------------------------

int Poly::GetHandleCount() const
{
    // A freehand curve offers only the handle of its first vertex; the other types have one for
    // each vertex.
    if (typeId == PolyType::Curve)
        return 1;
    return int(vertices.size() + vertices2.size());
}

void Poly::GetHandlePos(QPointF& out, int handle) const
{
    // Handles count from 1 and run on into the second outline: with 4 and 3 vertices, handle 6 is
    // vertices2[1]. A number outside the range gives (0, 0).
    const int n = int(vertices.size());
    if (handle >= 1 && handle <= n)
        out = QPointF(vertices[std::size_t(handle - 1)]);
    else if (typeId == PolyType::Hollowness && handle > n && handle - n <= int(vertices2.size()))
        out = QPointF(vertices2[std::size_t(handle - n - 1)]);
    else
        out = QPointF();
}

QCursor Poly::GetHandleCursor(int, const QCursor&) const
{
    return SizeAllCursor();
}

void Poly::DragHandle(int handle, int x, int y, unsigned flags)
{
    if (const LayerSet* set = Set()) {
        const ShapeRect& image = set->imageRect;
        // The inner max keeps the limits in order for std::clamp, even for an inverted image
        // rectangle.
        x = std::clamp(x, image.left, std::max(image.left, image.right));
        y = std::clamp(y, image.top, std::max(image.top, image.bottom));
    }
    const int n = int(vertices.size());
    QPoint* vertex = nullptr;
    if (handle >= 1 && handle <= n)
        vertex = &vertices[std::size_t(handle - 1)];
    else if (typeId == PolyType::Hollowness && handle > n && handle - n <= int(vertices2.size()))
        vertex = &vertices2[std::size_t(handle - n - 1)];
    if (!vertex)
        return;
    QPoint p(x, y);
    if (*vertex == p)
        return;
    const bool threePoint = typeId == PolyType::Rect3 || IsThreePointEllipse();
    if (typeId == PolyType::LineMulti && n > 2) {
        // 1-based: vertex 1 stays on the line of 2 and the last, vertex 2 on that
        // of 1 and the last, every other one on the line of 1 and 2.
        const QPoint& last = vertices.back();
        // The new position is computed in full before it is stored, since it depends on the other
        // vertices as they stand.
        if (handle == 1)
            p = OnLineThrough(vertices[1], last, x, y);
        else if (handle == 2)
            p = OnLineThrough(vertices[0], last, x, y);
        else
            p = OnLineThrough(vertices[0], vertices[1], x, y);
        *vertex = p;
    } else {
        *vertex = p;
        // Moving either end of the first side turns it, so the third vertex is snapped again to
        // keep the right angle. Dragging the third vertex itself is held to the same rule.
        if (threePoint && n >= 3)
            vertices[2] = SnapPerpendicular(vertices[0], vertices[1], vertices[2]);
    }
    Fit();
    FollowBounds(*vertex);
    // The snap may have moved this vertex too, so the box has to follow both.
    if (threePoint && n >= 3)
        FollowBounds(vertices[2]);
    Changed(PolyKeepCaches(flags));
}

void Poly::RemoveVertexAt(int index, int outlineIndex)
{
    std::vector<QPoint>& outline = outlineIndex == 1 ? vertices2 : vertices;
    // The index counts from 0 here, unlike handles. An outline of three vertices is left alone, so
    // it stays at least a triangle.
    if (index < 0 || index >= int(outline.size()) || outline.size() <= 3)
        return;
    outline.erase(outline.begin() + index);
    UpdateBounds();
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(false, true);
}

bool Poly::SetPoint(int index, const PointItem* item, char tag)
{
    if (!item)
        return false;
    // These types change one coordinate at a time, chosen by the tag. A Polygon instead replaces
    // its whole list and ignores index and tag; other types refuse.
    if (typeId == PolyType::Rect3 || typeId == PolyType::Ellipse) {
        if (index < 0 || index >= int(vertices.size()))
            return false;
        QPoint& v = vertices[std::size_t(index)];
        const QPoint before = v;
        if (tag == 'X')
            v.setX(item->point.x());
        else if (tag == 'Y')
            v.setY(item->point.y());
        else
            return false;
        if (v == before)
            return false;
        if (layer)
            layer->OnShapeChanged(this);
        // Runs after the edit and before the fit, so a typed value for the third vertex may be
        // adjusted to keep the right angle.
        if ((typeId == PolyType::Rect3 || IsThreePointEllipse()) && vertices.size() >= 3)
            vertices[2] = SnapPerpendicular(vertices[0], vertices[1], vertices[2]);
        Fit();
    } else if (typeId == PolyType::Polygon) {
        // The list must have the same number of vertices and differ somewhere; points cannot be
        // added or removed this way.
        if (item->points.size() != vertices.size() || item->points == vertices)
            return false;
        vertices = item->points;
    } else {
        return false;
    }
    UpdateBounds();
    if (layer)
        layer->OnShapeChanged(this);
    InvalidateResults(false, true);
    return true;
}

// --- Moving -------------------------------------------------------------------------------

bool Poly::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    // The result says whether any movement is left. Without a layer set there is no image to limit
    // it.
    if (!set)
        return dx != 0 || dy != 0;
    const ShapeRect& image = set->imageRect;
    for (const auto* outline : {&vertices, &vertices2})
        for (const QPoint& p : *outline)
            if (!image.Contains(p.x(), p.y()))
                return true;
    if (vertices.empty())
        return dx != 0 || dy != 0;
    int minX = image.left - vertices[0].x(), maxX = image.right - vertices[0].x();
    int minY = image.top - vertices[0].y(), maxY = image.bottom - vertices[0].y();
    // Each vertex narrows the allowed range. With an image from 0 to 100 and vertices at x = 20
    // and x = 90, dx may run from -20 to 10, so 25 becomes 10.
    for (const QPoint& p : vertices) {
        minX = std::max(minX, image.left - p.x());
        maxX = std::min(maxX, image.right - p.x());
        minY = std::max(minY, image.top - p.y());
        maxY = std::min(maxY, image.bottom - p.y());
    }
    dx = std::clamp(dx, minX, std::max(minX, maxX));
    dy = std::clamp(dy, minY, std::max(minY, maxY));
    return dx != 0 || dy != 0;
}

void Poly::Move(int dx, int dy, unsigned flags)
{
    // ClampOffset shortens dx and dy in place, so everything below uses the limited offset.
    if ((dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    const QPoint d(dx, dy);
    for (QPoint& p : vertices)
        p += d;
    for (QPoint& p : vertices2)
        p += d;
    // The whole object moves rigidly, so the box is shifted instead of being recomputed.
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
    Fit();
    if (layer && layer->visible)
        InvalidateView();
    if (LayerSet* set = Set(); set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    InvalidateResults(PolyKeepCaches(flags), true);
}

void Poly::MovePart(int dx, int dy, int part, unsigned flags)
{
    if ((dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    // Part 1 is the second outline, as HitTestPart reports it. Only one outline moves, so the box
    // can change size and needs a full scan afterwards.
    for (QPoint& p : part == 1 ? vertices2 : vertices)
        p += QPoint(dx, dy);
    UpdateBounds();
    Fit();
    if (layer && layer->visible)
        InvalidateView();
    if (LayerSet* set = Set(); set && set->changeCallback)
        set->changeCallback(set->ownerWindow);
    InvalidateResults(PolyKeepCaches(flags), true);
}

// Re-expresses the coordinates from a new origin, hence the subtraction: with an offset of (10,
// 10), a vertex at (50, 40) becomes (40, 30). Nothing is clamped and no notices are sent, so
// callers see to those.
void Poly::ShiftOrigin(int dx, int dy)
{
    const QPoint d(dx, dy);
    for (QPoint& p : vertices)
        p -= d;
    for (QPoint& p : vertices2)
        p -= d;
    bounds.left -= dx;
    bounds.right -= dx;
    bounds.top -= dy;
    bounds.bottom -= dy;
    Fit();
}

// --- Hit tests ----------------------------------------------------------------------------

bool Poly::HitTestEllipse(const QPoint& p) const
{
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    if (!fitValid) {
        // Without a usable fit there is no curve to test, so a small square around each vertex is
        // picked instead. The half width is an integer division: a pen of 3 adds 1.
        const double l = t + w / 2;
        for (const QPoint& v : vertices)
            if (p.x() >= int(v.x() - l) && p.x() <= int(v.x() + l) && p.y() >= int(v.y() - l)
                && p.y() <= int(v.y() + l))
                return true;
        return false;
    }
    // A cheap box test that spares the square roots for distant points.
    const double reach = semiMajor + w / 2;
    if (std::abs(p.x() - center.x()) > reach || std::abs(p.y() - center.y()) > reach)
        return false;
    const QPointF q(p);
    // On an ellipse the distances to the two foci add up to 2 * semiMajor. With semiMajor 5 and
    // foci at (-3, 0) and (3, 0), the point (0, 4) gives 10 and lies on the outline; the centre
    // gives 6, which hits only when filled.
    const double d = std::hypot(q.x() - focus1.x(), q.y() - focus1.y()) + std::hypot(q.x() - focus2.x(), q.y() - focus2.y());
    if (bBrush)
        return d <= 2 * semiMajor;
    return std::abs(2 * semiMajor - d) <= t;
}

bool Poly::HitTest(const QPoint& p) const
{
    if (typeId == PolyType::Ellipse)
        return HitTestEllipse(p);
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    const std::size_t n = vertices.size();
    // A filled object is picked by its interior alone; the outline tests further down are not
    // reached.
    if (n >= 3 && bBrush) {
        if (typeId != PolyType::Rect3)
            return QPolygon(QList<QPoint>(vertices.begin(), vertices.end())).containsPoint(p, Qt::OddEvenFill);
        double theta = 0.0;
        GetAngle(theta);
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        // Turned by theta, the sides run parallel to the axes, so the opposite corners 0 and 2
        // bound the rectangle in both directions. Points exactly on an edge do not count.
        const auto u = [&](const QPoint& q) { return q.x() * c - q.y() * s; };
        const auto v = [&](const QPoint& q) { return q.y() * c + q.x() * s; };
        const auto strictly = [](double value, double a, double b) {
            return value > std::min(a, b) && value < std::max(a, b);
        };
        return strictly(u(p), u(vertices[0]), u(vertices[2])) && strictly(v(p), v(vertices[0]), v(vertices[2]));
    }
    if (n >= 3) {
        // Covers the edges between stored neighbours; the closing edges depend on the type and
        // follow separately.
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (PointNearSegment(vertices[i], vertices[i + 1], p, w, t))
                return true;
        if (typeId == PolyType::Rect3) {
            const QPoint p3 = Corner3();
            return PointNearSegment(vertices[2], p3, p, w, t) || PointNearSegment(vertices[0], p3, p, w, t);
        }
        if ((typeId == PolyType::Polygon || typeId == PolyType::Hollowness)
            && PointNearSegment(vertices[n - 1], vertices[0], p, w, t))
            return true;
        if (typeId == PolyType::Hollowness) {
            const std::size_t m = vertices2.size();
            // The modulo joins the last vertex to the first; an empty outline never enters the
            // loop, so there is no division by zero.
            for (std::size_t i = 0; i < m; ++i)
                if (PointNearSegment(vertices2[i], vertices2[(i + 1) % m], p, w, t))
                    return true;
        }
        return false;
    }
    // Two vertices are still a plain line, as in an object just begun; a single vertex cannot be
    // hit.
    if (n == 2)
        return PointNearSegment(vertices[0], vertices[1], p, w, t);
    return false;
}

int Poly::HitTestPart(const QPoint& p) const
{
    if (typeId != PolyType::Hollowness)
        return -1;
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    const auto near = [&](const std::vector<QPoint>& outline) {
        const std::size_t m = outline.size();
        // An outline with fewer than two vertices has no edge and cannot be hit.
        for (std::size_t i = 0; i < m && m >= 2; ++i)
            if (PointNearSegment(outline[i], outline[(i + 1) % m], p, w, t))
                return true;
        return false;
    };
    // The second outline is tried first and wins where both are within reach. The result is 1 for
    // it, 0 for the first and -1 for neither.
    if (near(vertices2))
        return 1;
    if (near(vertices))
        return 0;
    return -1;
}

bool Poly::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect r = rect.Normalized();
    for (const auto* outline : {&vertices, &vertices2})
        for (const QPoint& p : *outline)
            if (!r.Contains(p.x(), p.y()))
                return false;
    // The fourth corner is not among the vertices and can stick out beyond them: (0, 5), (5, 0)
    // and (10, 5) put it at (5, 10).
    if (typeId == PolyType::Rect3 && vertices.size() >= 3) {
        const QPoint p3 = Corner3();
        return r.Contains(p3.x(), p3.y());
    }
    return true;
}

// --- Copies ---------------------------------------------------------------------------------

Shape* Poly::Clone(CLayer* target) const
{
    auto* copy = new Poly(typeId);
    copy->CopyFrom(*this);
    copy->vertices = std::vector<QPoint>(vertices.begin(), vertices.end());
    copy->vertices2 = std::vector<QPoint>(vertices2.begin(), vertices2.end());
    copy->onSecondOutline = onSecondOutline;
    // The fit is copied with the vertices it came from, so the copy needs no new calculation.
    // These fields are set one by one, and a new one has to be added here.
    copy->fitValid = fitValid;
    copy->center = center;
    copy->focus1 = focus1;
    copy->focus2 = focus2;
    copy->semiMajor = semiMajor;
    copy->semiMinor = semiMinor;
    copy->orientation = orientation;
    copy->polyFlags = polyFlags;
    // Done last, so the layer receives a complete object. With no target, the copy belongs to no
    // layer and is the caller's to place.
    if (target)
        target->AddShape(copy);
    return copy;
}
