/*
 * Implements the measured objects made of related lines: parallel or perpendicular pairs, sets of
 * four lines, and open-ended lists measured against one base line. Fixed sub-kinds keep up to
 * eight points in pt and pt2, addressed in sequence through P(0) to P(7), with pointCount telling
 * how many are placed; list kinds use pointList instead. During creation TrackCreation moves the
 * last point and AddCreationPoint fixes it and starts the next. Dragging and typed coordinates
 * project points back onto their constraint lines, and these edits end in Changed, which informs
 * the layer and invalidates the results.
 */
#include "measure/objects/Line2.h"

#include "measure/objects/HitGeometry.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/ShapeRows.h"
#include "measure/objects/ShapeSelection.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr unsigned kShift = 0x4;   // MK_SHIFT
constexpr unsigned kControl = 0x8; // MK_CONTROL

// For values from 0 up, halves go up: 2.4 gives 2 and 2.5 gives 3. The foot point kept by
// UpdateFoot is truncated instead, so the two can differ by a pixel.
int Round(double v)
{
    return int(std::trunc(v + 0.5));
}

// The record whose auxiliary pen a sub-kind takes (PARALLEL's for the two line
// comparisons); PARALLEL3 has none.
const Line2Defaults* AuxDefaultsFor(const ObjectDefaultsRecord& d, int subKind)
{
    switch (subKind) {
    case Line2SubKind::Parallel3: return nullptr;
    case Line2SubKind::ProfileDegree:
    case Line2SubKind::FlatnessRatio: return &d.parallel;
    default: return &Line2DefaultsFor(d, subKind);
    }
}

QPointF Line2Mid(const QPointF& a, const QPointF& b)
{
    return (a + b) / 2.0;
}

} // namespace

// Both perpendicular pairs share one record, and an unknown sub-kind falls back to the parallel
// one. The result refers into d, so it is valid just as long as d is.
const Line2Defaults& Line2DefaultsFor(const ObjectDefaultsRecord& d, int subKind)
{
    switch (subKind) {
    case Line2SubKind::Vertical4:
    case Line2SubKind::Vertical3: return d.vertical;
    case Line2SubKind::Parallel4: return d.parallel4;
    case Line2SubKind::ProfileDegree: return d.profileDegree;
    case Line2SubKind::FlatnessRatio: return d.flatnessRatio;
    case Line2SubKind::ParallelAny: return d.parallelAny;
    case Line2SubKind::Parallel3: return d.parallel3;
    case Line2SubKind::VerticalAny: return d.verticalAny;
    default: return d.parallel;
    }
}

// The inverse of GetKind for the nine kinds listed. Any other kind gives -1, which tells the
// caller that it is not a Line2 object.
int Line2SubKindForKind(int kind)
{
    switch (kind) {
    case 10: return Line2SubKind::Parallel2;
    case 11: return Line2SubKind::Vertical4;
    case 18: return Line2SubKind::Vertical3;
    case 23: return Line2SubKind::Parallel4;
    case 35: return Line2SubKind::ProfileDegree;
    case 38: return Line2SubKind::FlatnessRatio;
    case 39: return Line2SubKind::ParallelAny;
    case 40: return Line2SubKind::Parallel3;
    case 41: return Line2SubKind::VerticalAny;
    default: return -1;
    }
}

// --- Constraint geometry ---------------------------------------------------------------

QPoint ProjectParallel(const QPoint& moved, const QPoint& partner, const QPoint& r0, const QPoint& r1)
{
    // Tested before the slope is computed, since the division below needs two different x values.
    // Two equal reference points also end here and count as a vertical line.
    if (r0.x() == r1.x())
        return QPoint(partner.x(), moved.y());
    if (r0.y() == r1.y())
        return QPoint(moved.x(), partner.y());
    // Drops a perpendicular from the moved point onto the line through the partner with the
    // reference's slope. Reference (0,0)-(10,10), partner (0,10), moved (10,10): m is 1, c is 20,
    // x is (20 - 10) / 2 = 5, and the result is (5,15).
    const double m = double(r1.y() - r0.y()) / double(r1.x() - r0.x());
    const double c = moved.x() / m + moved.y();
    const double x = (c - (partner.y() - partner.x() * m)) / (1.0 / m + m);
    return QPoint(Round(x), Round(c - x / m));
}

QPoint ProjectPerpendicular(const QPoint& moved, const QPoint& partner, const QPoint& r0, const QPoint& r1)
{
    if (r0.x() == r1.x())
        return QPoint(moved.x(), partner.y());
    if (r0.y() == r1.y())
        return QPoint(partner.x(), moved.y());
    // Here the line with the reference's slope runs through the moved point and is cut with the
    // perpendicular through the partner. Reference (0,0)-(10,10), partner (0,10), moved (10,10): c
    // is 0, x is 10 / 2 = 5, and the result is (5,5).
    const double m = double(r1.y() - r0.y()) / double(r1.x() - r0.x());
    const double c = moved.y() - moved.x() * m;
    const double x = (partner.x() / m + partner.y() - c) / (1.0 / m + m);
    return QPoint(Round(x), Round(x * m + c));
}

// The foot lies on the endless line through a and b, so it may fall outside the segment. For p
// (0,10) and the line (0,0)-(10,10), c is 10 and the foot is (5,5).
QPointF FootOfPerpendicularD(const QPointF& p, const QPointF& a, const QPointF& b)
{
    if (a.x() == b.x())
        return QPointF(a.x(), p.y());
    if (a.y() == b.y())
        return QPointF(p.x(), a.y());
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    const double c = p.x() / m + p.y();
    const double x = (c - (a.y() - a.x() * m)) / (1.0 / m + m);
    return QPointF(x, c - x / m);
}

QPoint FootOfPerpendicular(const QPoint& p, const QPoint& a, const QPoint& b)
{
    const QPointF f = FootOfPerpendicularD(QPointF(p), QPointF(a), QPointF(b));
    return QPoint(Round(f.x()), Round(f.y()));
}

double PointLineDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    constexpr double kTiny = 1.1920928955078125e-7; // 2^-23
    if (std::abs(a.x() - b.x()) < kTiny)
        return std::abs(p.x() - a.x());
    if (std::abs(a.y() - b.y()) < kTiny)
        return std::abs(p.y() - a.y());
    // The cross product divided by the length of the segment. dy runs from b to a, opposite to dx,
    // which t takes into account. For p (0,5) and the line (0,0)-(4,3), t is 20 and the distance
    // is sqrt(400 / 25) = 4.
    const double dx = b.x() - a.x();
    const double dy = a.y() - b.y();
    const double t = p.y() * dx + p.x() * dy - a.x() * dy - a.y() * dx;
    return std::sqrt(t * t / (dx * dx + dy * dy));
}

double ParallelLineDistance(const QPoint& a0, const QPoint& a1, const QPoint& b0, const QPoint& b1)
{
    // One vertical line is enough to take this branch. Rounding to whole pixels can leave the
    // partner line slightly off, and the first points then decide.
    if (a0.x() == a1.x() || b0.x() == b1.x())
        return std::abs(double(b0.x()) - a0.x());
    if (a0.y() == a1.y() || b0.y() == b1.y())
        return std::abs(double(b0.y()) - a0.y());
    // The slope of the first line serves for both, so the second contributes just its first point.
    // The gap between the two crossings of the x axis is scaled by the sine of the slope angle:
    // (0,0)-(4,4) and (4,0)-(8,4) have a gap of 4, and 4 * 4 / sqrt(32) is about 2.83.
    const double k = double(a0.y() - a1.y()) / double(a0.x() - a1.x());
    const double dx = double(a0.x()) - a1.x();
    const double dy = double(a0.y()) - a1.y();
    return std::abs(((a0.x() - a0.y() / k) - (b0.x() - b0.y() / k)) * dy) / std::sqrt(dx * dx + dy * dy);
}

// --- Construction ------------------------------------------------------------------------

Line2::Line2(int subKind_, const ShapeRect& r, const ObjectDefaultsRecord& defaults)
    : Shape(ShapeTypeId::Parallel, r)
{
    // Has to be set first: the storage, the pens and the type id below all depend on it.
    subKind = subKind_;
    const QPoint corner(r.left, r.top);
    if (IsListKind()) {
        pointList = {corner, corner};
    } else {
        // Both ends start at the corner and count as placed. The second one then follows the
        // pointer through TrackCreation until a click fixes it.
        pt[0] = pt[1] = corner;
        pointCount = 2;
    }
    const Line2Defaults& d = Line2DefaultsFor(defaults, subKind);
    logpen = d.logpen;
    labelMix = d.labelMix;
    // Parallel3 gets no record here and so keeps the initial values of its auxiliary pen fields.
    if (const Line2Defaults* aux = AuxDefaultsFor(defaults, subKind)) {
        auxShown = aux->bPenX != 0 ? 1 : 0;
        auxPen = aux->logpenx;
    }
    if (subKind == Line2SubKind::ParallelAny && d.cumulative)
        lineFlags |= kLine2Cumulative;
    typeId = GetTypeId();
}

Line2::~Line2()
{
    ForgetToolShape(this);
}

int Line2::GetTypeId() const
{
    // Indexed by sub-kind, so the order has to match the Line2SubKind numbering. The second and
    // third entries are both 9: the type id alone cannot tell those two sub-kinds apart, while
    // GetKind can.
    static constexpr int kTypes[9] = {8, 9, 9, 14, 20, 23, 25, 27, 28};
    return subKind >= 0 && subKind <= 8 ? kTypes[subKind] : -1;
}

int Line2::GetKind() const
{
    static constexpr int kKinds[9] = {10, 11, 18, 23, 35, 38, 39, 40, 41};
    return subKind >= 0 && subKind <= 8 ? kKinds[subKind] : 10;
}

std::uint32_t Line2::GetSerializedSize() const
{
    // A list grows by 8 bytes per point, so three points give 314 + 24 = 338. A fixed sub-kind has
    // the same size however many points are placed.
    return IsListKind() ? 314 + 8 * std::uint32_t(pointList.size()) : 310;
}

int Line2::PlacedCount() const
{
    // The clamp keeps loops over P(i) within the eight slots, whatever pointCount holds.
    return IsListKind() ? int(pointList.size()) : std::clamp(pointCount, 0, 8);
}

void Line2::Changed(unsigned keyFlags, bool final)
{
    // The layer is told before the results are invalidated. The keep argument is true for a plain
    // pointer step alone; a final, forced or keyboard change passes false.
    if (layer)
        layer->OnShapeChanged(this);
    const bool keep = !final && (keyFlags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
    InvalidateResults(keep, true);
}

bool Line2::IsMeasurable() const
{
    const int n = PlacedCount();
    switch (subKind) {
    case Line2SubKind::Parallel2:
    case Line2SubKind::ProfileDegree:
    case Line2SubKind::FlatnessRatio: return n == 4;
    // Measurable as soon as the first line exists, although the second is still to come. The list
    // kinds in the default case need their two base points and at least one more.
    case Line2SubKind::Vertical4: return n >= 2;
    case Line2SubKind::Vertical3: return n >= 3;
    case Line2SubKind::Parallel4: return n == 8;
    case Line2SubKind::Parallel3: return n == 3;
    default: return n >= 3;
    }
}

bool Line2::UsesCombinedLabel() const
{
    return subKind == Line2SubKind::ProfileDegree || subKind == Line2SubKind::FlatnessRatio || IsListKind();
}

void Line2::ResetPartLabelRects()
{
    partLabelRect.SetEmpty();
}

// --- Creation ------------------------------------------------------------------------------

void Line2::ConstrainFourthPoint()
{
    // Before the fourth point exists there is nothing to constrain. Sub-kinds not named below keep
    // their fourth point as it is, since their two lines may stand at any angle.
    if (pointCount != 4)
        return;
    if (subKind == Line2SubKind::Parallel2)
        pt[3] = ProjectParallel(pt[3], pt[2], pt[0], pt[1]);
    else if (subKind == Line2SubKind::Vertical4)
        pt[3] = ProjectPerpendicular(pt[3], pt[2], pt[0], pt[1]);
}

void Line2::UpdateFoot()
{
    // For Vertical3 the fourth point is derived: it is the foot of pt[2] on the line pt[0]-pt[1].
    // Whoever changes one of those three has to call this afterwards.
    if (subKind != Line2SubKind::Vertical3 || pointCount != 4)
        return;
    if (pt[0].x() == pt[1].x()) {
        pt[3] = QPoint(pt[0].x(), pt[2].y());
    } else if (pt[0].y() == pt[1].y()) {
        pt[3] = QPoint(pt[2].x(), pt[0].y());
    } else {
        const double m = double(pt[1].y() - pt[0].y()) / double(pt[1].x() - pt[0].x());
        const double c = pt[2].x() / m + pt[2].y();
        const double x = (c - (pt[0].y() - pt[0].x() * m)) / (1.0 / m + m);
        // Truncated, not rounded. With the line (0,0)-(10,10) and pt[2] at (0,5) the foot is at
        // (2.5, 2.5) and becomes (2,2).
        pt[3] = QPoint(int(std::trunc(x)), int(std::trunc(c - x / m)));
    }
}

// Returns true while the object wants more points and false once it is complete or the click had
// no use. List kinds return true each time, so their end has to be decided by the caller.
bool Line2::AddCreationPoint(const QPoint& point, unsigned flags)
{
    if (IsListKind()) {
        QPoint p = point;
        if (pointList.size() == 2) {
            // Control puts the second point level with the first, Shift puts it straight above or
            // below. Control wins when both are held.
            if (flags & kControl)
                p.setY(pointList[0].y());
            else if (flags & kShift)
                p.setX(pointList[0].x());
            pointList[1] = p;
        }
        // The copy becomes the new last point, the one TrackCreation moves next. From the third
        // point on the click does not write the point it fixes, which stays where tracking left
        // it.
        pointList.push_back(p);
        Changed(flags, true);
        return true;
    }
    if (subKind == Line2SubKind::Parallel4 && pointCount >= 2) {
        QPoint p = point;
        if (pointCount == 2) {
            if (flags & kControl)
                p.setY(pt[0].y());
            else if (flags & kShift)
                p.setX(pt[0].x());
        }
        if (pointCount >= 8) {
            // The click that finds all eight points placed ends the object.
            pt2[3] = ProjectParallel(point, pt2[2], pt[0], pt[1]);
            Changed(flags, true);
            return false;
        }
        // The click fixes the point that was following the pointer and starts the next one at the
        // same place. With four points, P(3) is fixed, P(4) begins there, and the count becomes 5.
        const int before = pointCount;
        P(before - 1) = p;
        P(before) = p;
        ++pointCount;
        // Counts 3 and 4 both touch the end of the second line, once when it starts and once when
        // it is fixed; 5 and 6 do the same for the third. The fourth line is fixed by the branch
        // for eight points above.
        if (before == 3 || before == 4)
            pt[3] = ProjectParallel(pt[3], pt[2], pt[0], pt[1]);
        else if (before == 5 || before == 6)
            pt2[1] = ProjectParallel(pt2[1], pt2[0], pt[0], pt[1]);
        else if (before == 7)
            pt2[3] = ProjectParallel(pt2[3], pt2[2], pt[0], pt[1]);
        Changed(flags, true);
        return true;
    }
    switch (pointCount) {
    case 2: {
        QPoint p = point;
        if (flags & kControl)
            p.setY(pt[0].y());
        else if (flags & kShift)
            p.setX(pt[0].x());
        pt[1] = pt[2] = p;
        pointCount = 3;
        // Gives the foot a defined place until the third point is fixed and UpdateFoot can compute
        // it.
        if (subKind == Line2SubKind::Vertical3)
            pt[3] = p;
        Changed(flags, true);
        return true;
    }
    case 3:
        pt[2] = point;
        if (subKind == Line2SubKind::Parallel3) {
            Changed(flags, true);
            return false;
        }
        pt[3] = point;
        // The count has to be 4 before UpdateFoot runs, because it returns at once for any other.
        pointCount = 4;
        if (subKind == Line2SubKind::Vertical3) {
            UpdateFoot();
            Changed(flags, true);
            return false;
        }
        Changed(flags, true);
        return true;
    case 4:
        pt[3] = point;
        ConstrainFourthPoint();
        Changed(flags, true);
        return false;
    default: return false;
    }
}

void Line2::TrackCreation(const QPoint& point, unsigned flags)
{
    // The flag makes the step run even when the point has not moved; otherwise an unchanged
    // position ends the call without invalidating anything.
    const bool force = (flags & kShapeFlagForce) != 0;
    if (IsListKind()) {
        if (pointList.empty())
            return;
        QPoint p = point;
        if (pointList.size() == 2) {
            if (flags & kControl)
                p.setY(pointList[0].y());
            else if (flags & kShift)
                p.setX(pointList[0].x());
        }
        if (pointList.back() == p && !force)
            return;
        pointList.back() = p;
        Changed(flags, false);
        return;
    }
    if (pointCount == 2) {
        QPoint p = point;
        if (flags & kControl)
            p.setY(pt[0].y());
        else if (flags & kShift)
            p.setX(pt[0].x());
        if (pt[1] == p && !force)
            return;
        pt[1] = p;
    } else if (subKind == Line2SubKind::Parallel4) {
        // The last placed point follows the pointer. At odd counts it starts a line and moves
        // freely; at even counts it ends one and is projected so that its line stays parallel to
        // the first.
        const int i = std::min(pointCount, 8) - 1;
        if (P(i) == point && !force)
            return;
        P(i) = point;
        if (pointCount == 4)
            pt[3] = ProjectParallel(pt[3], pt[2], pt[0], pt[1]);
        else if (pointCount == 6)
            pt2[1] = ProjectParallel(pt2[1], pt2[0], pt[0], pt[1]);
        else if (pointCount >= 8)
            pt2[3] = ProjectParallel(pt2[3], pt2[2], pt[0], pt[1]);
    } else if (pointCount == 3 &&
               (subKind == Line2SubKind::Vertical3 || subKind == Line2SubKind::Parallel3)) {
        if (pt[2] == point && !force)
            return;
        pt[2] = point;
        if (subKind == Line2SubKind::Vertical3) {
            // The foot is worked out here because UpdateFoot needs four points and only three are
            // placed yet. It truncates in the same way, so the foot does not jump when the click
            // fixes the object.
            if (pt[0].x() == pt[1].x()) {
                pt[3] = QPoint(pt[0].x(), pt[2].y());
            } else if (pt[0].y() == pt[1].y()) {
                pt[3] = QPoint(pt[2].x(), pt[0].y());
            } else {
                const QPointF f = FootOfPerpendicularD(QPointF(pt[2]), QPointF(pt[0]), QPointF(pt[1]));
                pt[3] = QPoint(int(std::trunc(f.x())), int(std::trunc(f.y())));
            }
        }
    } else if (pointCount == 4 && subKind != Line2SubKind::Vertical3 && subKind != Line2SubKind::Parallel3) {
        if (pt[3] == point && !force)
            return;
        pt[3] = point;
        ConstrainFourthPoint();
    } else {
        // Reached, for instance, by a Parallel2 with three points: the start of its second line is
        // set by the click and does not follow the pointer.
        return;
    }
    Changed(flags, false);
}

// --- Handles ----------------------------------------------------------------------------------

int Line2::GetHandleCount() const
{
    return IsListKind() ? int(pointList.size()) : pointCount;
}

void Line2::GetHandlePos(QPointF& out, int handle) const
{
    // Handles are numbered from 1, points from 0. A number outside the range gives (-1, -1).
    if (IsListKind()) {
        out = handle >= 1 && handle <= int(pointList.size()) ? QPointF(pointList[handle - 1]) : QPointF(-1, -1);
        return;
    }
    out = handle >= 1 && handle <= 8 ? QPointF(P(handle - 1)) : QPointF(-1, -1);
}

QCursor Line2::GetHandleCursor(int, const QCursor&) const
{
    return SizeAllCursor();
}

// DragHandle reads this copy while Ctrl is held. All eight slots are taken, placed or not; the
// list kinds make no use of it.
void Line2::BeginHandleDrag(int, unsigned)
{
    // Taken at every drag, Ctrl or not: Ctrl may be pressed later in the drag.
    m_dragAnchor.taken = true;
    for (int i = 0; i < 8; ++i)
        m_dragAnchor.points[i] = P(i);
}

void Line2::DragHandle(int handle, int x, int y, unsigned flags)
{
    if (handle < 1)
        return;
    if (const LayerSet* set = Set()) {
        const ShapeRect& image = set->imageRect;
        // Taking the larger of the two edges as upper bound keeps the range valid for std::clamp,
        // which requires the low bound not to exceed the high one.
        x = std::clamp(x, image.left, std::max(image.left, image.right));
        y = std::clamp(y, image.top, std::max(image.top, image.bottom));
    }
    const QPoint target(x, y);
    const bool ctrl = (flags & kControl) != 0;
    const DragAnchor& anchor = m_dragAnchor;
    const bool anchored = anchor.taken;

    if (IsListKind()) {
        if (handle > int(pointList.size()))
            return;
        QPoint p = target;
        // The first two points form the base line, and just these obey Ctrl and Shift, each
        // measured against the other. Further points move freely.
        if (handle <= 2) {
            const QPoint& other = pointList[handle == 1 ? 1 : 0];
            if (ctrl)
                p.setY(other.y());
            else if (flags & kShift)
                p.setX(other.x());
        }
        if (pointList[handle - 1] == p)
            return;
        pointList[handle - 1] = p;
        Changed(flags, false);
        return;
    }
    if (handle > PlacedCount() || handle > 8)
        return;
    const int i = handle - 1;
    if (P(i) == target)
        return;
    switch (subKind) {
    case Line2SubKind::Parallel4: {
        // Flipping the lowest bit gives the other end of the same line: 0 and 1, 2 and 3, 4 and 5,
        // 6 and 7.
        const int partner = i ^ 1;
        if (ctrl && anchored) {
            // Each step starts again from the positions at the beginning of the drag, so rounding
            // does not add up while the lines turn.
            for (int k = 0; k < 8; ++k)
                P(k) = anchor.points[k];
            P(i) = target;
            const QPoint r0 = P(i & ~1);
            const QPoint r1 = P(i | 1);
            // The grabbed line sets the direction, and the matching end of each other line is
            // projected onto it. With point 5 grabbed, the reference is P(4)-P(5), and points 1, 3
            // and 7 turn about points 0, 2 and 6.
            for (int k = (i & 1); k < 8; k += 2)
                if (k != i)
                    P(k) = ProjectParallel(P(k), P(k ^ 1), r0, r1);
        } else {
            P(i) = target;
            // A line cannot serve as its own reference, so the first one is held parallel to the
            // second and the others to the first. The grabbed point can thus slide along its line
            // but not turn it.
            const QPoint r0 = i < 2 ? pt[2] : pt[0];
            const QPoint r1 = i < 2 ? pt[3] : pt[1];
            P(i) = ProjectParallel(P(i), P(partner), r0, r1);
        }
        break;
    }
    case Line2SubKind::Vertical3:
        if (i < 3) {
            P(i) = target;
            UpdateFoot();
        } else if (pt[0].x() == pt[1].x()) {
            pt[3] = QPoint(pt[0].x(), y);
            pt[2].setY(y);
        } else if (pt[0].y() == pt[1].y()) {
            pt[3] = QPoint(x, pt[0].y());
            pt[2].setX(x);
        } else {
            const QPointF f = FootOfPerpendicularD(QPointF(target), QPointF(pt[0]), QPointF(pt[1]));
            const QPoint foot(Round(f.x()), Round(f.y()));
            // Dragging the foot carries pt[2] along by the same step, which keeps the
            // perpendicular's direction and length. On the base (0,0)-(10,10), moving the foot
            // from (5,5) to (7,7) takes pt[2] from (0,10) to (2,12).
            pt[2] += foot - pt[3];
            pt[3] = foot;
        }
        break;
    case Line2SubKind::Parallel2:
    case Line2SubKind::Vertical4: {
        const bool parallel = subKind == Line2SubKind::Parallel2;
        const auto project = parallel ? ProjectParallel : ProjectPerpendicular;
        P(i) = target;
        if (pointCount == 4) {
            // With point 3 grabbed, own is 2 and other is 0. Before four points are placed there
            // is no second line and the point is left where it was dropped.
            const int own = i & ~1;        // first point of the grabbed line
            const int other = own ^ 2;     // first point of the other line
            if (ctrl && anchored) {
                // The other line turns about its unmoved end.
                static constexpr int kOpposite[4] = {2, 3, 0, 1};
                const int o = kOpposite[i];
                // Taken from the start of the drag and then projected relative to the grabbed
                // line. With point 1 grabbed, point 3 turns about point 2.
                P(o) = anchor.points[o];
                P(o) = project(P(o), P(o ^ 1), P(own), P(own + 1));
            } else {
                P(i) = project(P(i), P(i ^ 1), P(other), P(other + 1));
            }
        }
        break;
    }
    default:
        // The sub-kinds that end here tie no point to another, so the point goes exactly to the
        // target.
        P(i) = target;
        if (ctrl && anchored && pointCount == 4) {
            static constexpr int kOpposite[4] = {2, 3, 0, 1};
            P(kOpposite[i]) = anchor.points[kOpposite[i]];
        }
        break;
    }
    Changed(flags, false);
}

// --- Moving ------------------------------------------------------------------------------------

namespace {

// Shortens an offset so that the points stay within the image and returns whether there is
// anything left to move. Without a set or without points the offset is not limited.
bool ClampPoints(const LayerSet* set, const std::vector<QPoint>& points, int& dx, int& dy)
{
    if (!set || points.empty())
        return dx != 0 || dy != 0;
    const ShapeRect& image = set->imageRect;
    int minX = INT_MIN, maxX = INT_MAX, minY = INT_MIN, maxY = INT_MAX;
    for (const QPoint& p : points) {
        // When a point already lies outside, no limit is applied and the offset passes as it is,
        // so such an object can still be moved.
        if (!image.Contains(p.x(), p.y()))
            return true;
        // Each point narrows the permitted range. In an image from 0 to 100, points at x 20 and 90
        // allow -20 to 10, so a dx of 30 becomes 10.
        minX = std::max(minX, image.left - p.x());
        maxX = std::min(maxX, image.right - p.x());
        minY = std::max(minY, image.top - p.y());
        maxY = std::min(maxY, image.bottom - p.y());
    }
    dx = std::clamp(dx, minX, std::max(minX, maxX));
    dy = std::clamp(dy, minY, std::max(minY, maxY));
    return dx != 0 || dy != 0;
}

} // namespace

bool Line2::ClampOffset(int& dx, int& dy) const
{
    std::vector<QPoint> points;
    if (IsListKind())
        points = pointList;
    else
        for (int i = 0; i < PlacedCount(); ++i)
            points.push_back(P(i));
    return ClampPoints(Set(), points, dx, dy);
}

namespace {

// The point indices of one part of a fixed-kind object.
std::vector<int> PartIndices(const Line2& s, int part)
{
    // The part numbers are those HitTestPart returns: 0 to 3 for single lines, 10 and 11 for the
    // two centre lines, each of which stands for the pair of lines around it.
    if (s.subKind == Line2SubKind::Parallel4) {
        if (part >= 0 && part <= 3)
            return {2 * part, 2 * part + 1};
        if (part == 10)
            return {0, 1, 2, 3};
        if (part == 11)
            return {4, 5, 6, 7};
        return {};
    }
    if (part == 0)
        return {0, 1};
    if (part == 1 && s.pointCount == 4)
        return {2, 3};
    return {};
}

} // namespace

bool Line2::ClampPartOffset(int part, int& dx, int& dy) const
{
    std::vector<QPoint> points;
    // A part may name points that are not placed yet; those must not limit the offset.
    for (int i : PartIndices(*this, part))
        if (i < PlacedCount())
            points.push_back(P(i));
    return ClampPoints(Set(), points, dx, dy);
}

void Line2::Move(int dx, int dy, unsigned flags)
{
    // ClampOffset shortens dx and dy in place, so the code below moves by the permitted distance.
    // Shifting all points alike keeps the lines parallel or perpendicular without a new
    // projection.
    if ((dx == 0 && dy == 0) || !ClampOffset(dx, dy))
        return;
    const QPoint d(dx, dy);
    if (IsListKind()) {
        for (QPoint& p : pointList)
            p += d;
    } else if (subKind == Line2SubKind::Vertical3 && pointCount == 3) {
        pt[0] += d;
        pt[1] += d;
        UpdateFoot();
    } else {
        for (int i = 0; i < PlacedCount(); ++i)
            P(i) += d;
    }
    Changed(flags, false);
}

void Line2::MovePart(int dx, int dy, int part, unsigned flags)
{
    if ((dx == 0 && dy == 0) || IsListKind())
        return;
    if (!ClampPartOffset(part, dx, dy))
        return;
    const std::vector<int> indices = PartIndices(*this, part);
    // An unknown part has no points and therefore passes the clamp above, so it is caught here.
    if (indices.empty())
        return;
    for (int i : indices)
        P(i) += QPoint(dx, dy);
    // Shifting one line keeps its direction, so parallel and perpendicular pairs still hold. For
    // Vertical3 the foot has to be found again; for other sub-kinds the call does nothing.
    UpdateFoot();
    Changed(flags, false);
}

// Follows a change of the image's origin: the point (dx, dy) becomes (0, 0). It does not call
// Changed, since distances between the points stay the same; LayerSetOffsetShapes asks for the
// repaint and sends the notice.
void Line2::ShiftOrigin(int dx, int dy)
{
    const QPoint d(dx, dy);
    for (int i = 0; i < 8; ++i)
        P(i) -= d;
    for (QPoint& p : pointList)
        p -= d;
}

Shape* Line2::Clone(CLayer* target) const
{
    // The constructor fills the copy from the defaults, so the fields it sets have to be
    // overwritten afterwards.
    auto* copy = new Line2(subKind, bounds, Context().defaults);
    copy->CopyFrom(*this);
    std::copy(pt, pt + 4, copy->pt);
    std::copy(pt2, pt2 + 4, copy->pt2);
    copy->pointCount = pointCount;
    copy->pointList = pointList;
    copy->lineFlags = lineFlags;
    copy->auxShown = auxShown;
    copy->auxPen = auxPen;
    copy->partLabelOffset = partLabelOffset;
    // The rectangle belongs to the label as placed for the source object, so the copy starts
    // without one and cannot be hit there.
    copy->partLabelRect.SetEmpty();
    copy->typeId = copy->GetTypeId();
    // With a target the copy joins that layer; without one it stands in no layer and the caller
    // has to take care of it.
    if (target)
        target->AddShape(copy);
    return copy;
}

void Line2::GetGeometry(ShapeGeometry* geometry) const
{
    if (!geometry)
        return;
    Shape::GetGeometry(geometry);
    // -1 stays unless a fixed object is complete. List kinds deliver their points but keep -1, and
    // Parallel3 delivers neither an id nor points.
    geometry->typeId = -1;
    geometry->points.clear();
    if (IsListKind()) {
        for (const QPoint& p : pointList)
            geometry->points.emplace_back(p);
        return;
    }
    switch (subKind) {
    case Line2SubKind::Parallel4:
        if (pointCount == 8) {
            geometry->typeId = 14;
            for (int i = 0; i < 8; ++i)
                geometry->points.emplace_back(P(i));
        }
        break;
    case Line2SubKind::Parallel3: break;
    default:
        if (pointCount == 4) {
            geometry->typeId = GetTypeId();
            for (int i = 0; i < 4; ++i)
                geometry->points.emplace_back(pt[i]);
        }
        break;
    }
}

// --- Hit tests ------------------------------------------------------------------------------

int Line2::HitTestPart(const QPoint& p) const
{
    if (IsListKind())
        return -1;
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    if (subKind == Line2SubKind::Parallel4) {
        for (int line = 0; line < 4 && 2 * line + 1 < pointCount; ++line)
            if (PointNearSegment(P(2 * line), P(2 * line + 1), p, w, t))
                return line;
        if (auxShown) {
            QPointF a, b;
            if (pointCount >= 4) {
                CentreLine(0, a, b);
                if (PointNearSegmentD(a, b, QPointF(p), auxPen.width.x(), t))
                    return 10;
            }
            if (pointCount == 8) {
                CentreLine(1, a, b);
                if (PointNearSegmentD(a, b, QPointF(p), auxPen.width.x(), t))
                    return 11;
            }
        }
        return -1;
    }
    if (pointCount != 3 && pointCount != 4)
        return -1;
    if (PointNearSegment(pt[0], pt[1], p, w, t))
        return 0;
    // The second segment of Vertical3 is derived from the others and so is no part of its own,
    // although HitTest does accept a click on it.
    if (pointCount == 4 && subKind != Line2SubKind::Vertical3 && PointNearSegment(pt[2], pt[3], p, w, t))
        return 1;
    return -1;
}

bool Line2::HitTest(const QPoint& p) const
{
    const int w = logpen.width.x();
    const double t = PickToleranceInImage();
    if (subKind == Line2SubKind::Parallel4)
        return HitTestPart(p) >= 0;
    if (IsListKind()) {
        if (pointList.size() < 2)
            return false;
        const QPoint& a = pointList[0];
        const QPoint& b = pointList[1];
        if (PointNearSegment(a, b, p, w, t))
            return true;
        for (std::size_t k = 2; k < pointList.size(); ++k) {
            const QPoint& v = pointList[k];
            if (subKind == Line2SubKind::VerticalAny) {
                if (PointNearSegment(v, FootOfPerpendicular(v, a, b), p, w, t))
                    return true;
            } else {
                // These lines are not stored. Each is the base line shifted so that its middle
                // falls on the list point: base (0,0)-(10,0) and point (3,8) give a shift of
                // (-2,8) and the line (-2,8)-(8,8).
                const QPointF shift = QPointF(v) - Line2Mid(QPointF(a), QPointF(b));
                if (PointNearSegmentD(QPointF(a) + shift, QPointF(b) + shift, QPointF(p), w, t))
                    return true;
            }
        }
        return false;
    }
    if (subKind == Line2SubKind::Parallel3) {
        if (pointCount < 2)
            return false;
        if (PointNearSegment(pt[0], pt[1], p, w, t))
            return true;
        if (pointCount != 3)
            return false;
        // Parallel3 stores three points but offers three lines to hit: the base, its copy centred
        // on pt[2], and the perpendicular from pt[2] to the base.
        const QPointF shift = QPointF(pt[2]) - Line2Mid(QPointF(pt[0]), QPointF(pt[1]));
        if (PointNearSegmentD(QPointF(pt[0]) + shift, QPointF(pt[1]) + shift, QPointF(p), w, t))
            return true;
        return PointNearSegment(pt[2], FootOfPerpendicular(pt[2], pt[0], pt[1]), p, w, t);
    }
    if (pointCount != 3 && pointCount != 4)
        return false;
    return (pointCount == 4 && PointNearSegment(pt[2], pt[3], p, w, t)) || PointNearSegment(pt[0], pt[1], p, w, t);
}

bool Line2::IsInsideRect(const ShapeRect& rect) const
{
    const ShapeRect r = rect.Normalized();
    const auto inside = [&](const QPoint& p) { return r.Contains(p.x(), p.y()); };
    // An empty list counts as inside, because std::all_of is true when there is nothing to test.
    if (IsListKind())
        return std::all_of(pointList.begin(), pointList.end(), inside);
    if (subKind == Line2SubKind::Parallel4 || subKind == Line2SubKind::Parallel3) {
        for (int i = 0; i < PlacedCount(); ++i)
            if (!inside(P(i)))
                return false;
        return true;
    }
    if (pointCount > 4)
        return false;
    if (pointCount < 2)
        return true;
    if (!inside(pt[0]) || !inside(pt[1]))
        return false;
    if (pointCount == 4) {
        if (!inside(pt[2]))
            return false;
        if (subKind == Line2SubKind::Vertical4 && !inside(pt[3]))
            return false;
    }
    return true;
}

bool Line2::HitTestLabel(const QPoint& point, int* part) const
{
    // The part label comes first, then the dimension line, then the main label, so the first two
    // win where they overlap it. Both report part 1; the main label reports part 0.
    if (!partLabelRect.IsEmpty() && partLabelRect.Contains(point.x(), point.y())) {
        if (part)
            *part = 1;
        return true;
    }
    if ((subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4) && HasLabelItem(4, labelMix)) {
        // Window pixels to image pixels: the image starts at the selection's origin.
        const double z = double(ZoomNum()) / ZoomDen();
        QPointF origin;
        if (const LayerSet* set = Set(); set && set->selection)
            origin = QPointF(set->selection->originX, set->selection->originY);
        // At zoom 2 to 1 with the origin at (10,10), the window point (110,60) becomes image point
        // (50,25).
        const QPointF image((point.x() - origin.x()) / z, (point.y() - origin.y()) / z);
        QPointF m, f, r0, r1, t0, t1;
        if (GetDimensionLine(m, f, r0, r1, t0, t1) &&
            PointNearSegmentD(m, f, image, auxPen.width.x(), PickToleranceInImage())) {
            if (part)
                *part = 1;
            return true;
        }
    }
    if (!labelRect.IsEmpty() && labelRect.Contains(point.x(), point.y())) {
        if (part)
            *part = 0;
        return true;
    }
    return false;
}

void Line2::MoveLabel(int dx, int dy, int part)
{
    const bool dimension = subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4;
    if (part == 0) {
        Shape::MoveLabel(dx, dy, part);
        return;
    }
    // A negative part resets the offset instead of moving it. Just one component is cleared,
    // chosen by the first line's direction: for (0,0)-(10,2), which is flatter than it is steep, y
    // goes to 0 and x stays.
    if (part < 0) {
        if (!dimension)
            return;
        const int ax = std::abs(pt[0].x() - pt[1].x());
        const int ay = std::abs(pt[0].y() - pt[1].y());
        if (pt[0].x() == pt[1].x() || (ay >= ax && pt[0].y() != pt[1].y()))
            partLabelOffset.setX(0);
        else
            partLabelOffset.setY(0);
        if (layer)
            layer->OnShapeChanged(this);
        return;
    }
    // The offset of a dimension line is not limited to the image, unlike that of the part label
    // below.
    if (dimension && HasLabelItem(4, labelMix)) {
        partLabelOffset += QPoint(dx, dy);
        if (layer)
            layer->OnShapeChanged(this);
        return;
    }
    if (partLabelRect.IsEmpty())
        return;
    if (const LayerSet* set = Set()) {
        const int num = ZoomNum();
        const int den = ZoomDen();
        const ShapeRect& image = set->imageRect;
        // The image rectangle scaled by the zoom, which is the space the label rectangle is
        // clamped in. At zoom 1 to 2 a right edge of 800 becomes 400.
        const ShapeRect window{MulDiv(image.left, num, den), MulDiv(image.top, num, den),
                               MulDiv(image.right, num, den), MulDiv(image.bottom, num, den)};
        if (!ClampOffsetToRect(dx, dy, partLabelRect, window))
            return;
    }
    partLabelOffset += QPoint(dx, dy);
    if (layer)
        layer->OnShapeChanged(this);
}

// --- Coordinates and properties -----------------------------------------------------------

bool Line2::SetPoint(int index, const PointItem* item, char tag)
{
    // The index counts from 0, unlike handle numbers, and the tag chooses which coordinate of the
    // item is used.
    if (!item || index < 0 || (tag != 'X' && tag != 'Y'))
        return false;
    const int value = tag == 'X' ? item->point.x() : item->point.y();
    if (IsListKind()) {
        if (index >= int(pointList.size()))
            return false;
        QPoint& p = pointList[index];
        // An unchanged value counts as success, but nothing is notified and the results stay
        // valid.
        if ((tag == 'X' ? p.x() : p.y()) == value)
            return true;
        (tag == 'X' ? p.rx() : p.ry()) = value;
        Changed(0, true);
        return true;
    }
    // Fixed sub-kinds accept typed coordinates just when complete, because the constraints below
    // read the other points. Parallel3 is refused altogether.
    const int complete = subKind == Line2SubKind::Parallel4 ? 8 : 4;
    if (subKind == Line2SubKind::Parallel3 || pointCount != complete || index >= pointCount)
        return false;
    QPoint& p = P(index);
    if ((tag == 'X' ? p.x() : p.y()) == value)
        return true;
    const int partner = index ^ 1;
    switch (subKind) {
    case Line2SubKind::Vertical3:
        if (index < 3) {
            (tag == 'X' ? p.rx() : p.ry()) = value;
            UpdateFoot();
        } else if (pt[0].x() == pt[1].x()) {
            if (tag == 'Y') {
                pt[3].setY(value);
                pt[2].setY(value);
            } else {
                // On a vertical base line the foot's x is given by the line, so a typed x has no
                // effect beyond computing the foot again.
                UpdateFoot();
            }
        } else if (pt[0].y() == pt[1].y()) {
            if (tag == 'X') {
                pt[3].setX(value);
                pt[2].setX(value);
            } else {
                UpdateFoot();
            }
        } else {
            const double m = double(pt[1].y() - pt[0].y()) / double(pt[1].x() - pt[0].x());
            const double b = pt[0].y() - pt[0].x() * m;
            // The typed coordinate is kept and the other follows from the base line. On
            // (0,0)-(10,5), m is 0.5 and b is 0: x 4 gives (4,2), and y 3 gives (6,3).
            const QPoint foot = tag == 'X' ? QPoint(value, Round(value * m + b)) : QPoint(Round((value - b) / m), value);
            pt[2] += foot - pt[3];
            pt[3] = foot;
        }
        break;
    case Line2SubKind::Parallel2:
    case Line2SubKind::Vertical4:
    case Line2SubKind::Parallel4: {
        // The constraint line through the partner: parallel to the other line, or
        // perpendicular to it.
        QPoint r0, r1;
        if (subKind == Line2SubKind::Parallel4) {
            r0 = index < 2 ? pt[2] : pt[0];
            r1 = index < 2 ? pt[3] : pt[1];
        } else {
            r0 = index < 2 ? pt[2] : pt[0];
            r1 = index < 2 ? pt[3] : pt[1];
        }
        const QPoint& q = P(partner);
        bool vertical = r0.x() == r1.x();
        bool horizontal = r0.y() == r1.y();
        // What follows describes the edited line, not the reference: perpendicular to a vertical
        // line is a horizontal one, and the other way round.
        if (subKind == Line2SubKind::Vertical4)
            std::swap(vertical, horizontal);
        if (vertical) {
            // Across its direction the line can change just as a whole, so the partner gets the
            // same x. Along it, the point slides alone.
            if (tag == 'X') {
                p.setX(value);
                P(partner).setX(value);
            } else {
                p.setY(value);
            }
        } else if (horizontal) {
            if (tag == 'Y') {
                p.setY(value);
                P(partner).setY(value);
            } else {
                p.setX(value);
            }
        } else {
            double m = double(r1.y() - r0.y()) / double(r1.x() - r0.x());
            // Turns the reference's slope into that of its perpendicular. Reference (0,0)-(10,5)
            // and partner (0,20): m goes from 0.5 to -2, b is 20, and a typed x of 5 gives (5,10).
            if (subKind == Line2SubKind::Vertical4)
                m = -1.0 / m;
            const double b = q.y() - q.x() * m;
            if (tag == 'X')
                p = QPoint(value, Round(value * m + b));
            else
                p = QPoint(Round((value - b) / m), value);
        }
        break;
    }
    default: (tag == 'X' ? p.rx() : p.ry()) = value; break;
    }
    Changed(0, true);
    return true;
}

bool Line2::ApplyProperty(PropertyItem* item)
{
    // True means that the item was dealt with, even when it changed nothing; false leaves it to
    // the caller.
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
        return true;
    }
    if (ApplyPenProperty(*this, item))
        return true;
    if (item->id == PropertyId::LabelPos) {
        if (subKind == Line2SubKind::Parallel2 || subKind == Line2SubKind::Parallel4 || IsListKind())
            return ApplyLabelPosProperty(*this, item);
        return false;
    }
    const auto* values = std::get_if<PropertyValues>(&item->data);
    // An item that carries no plain value is read as 0.
    const int v = values ? values->value : 0;
    bool changed = false;
    const auto store = [&](auto& field, auto next) {
        // Equal values leave the changed flag down, so no notice goes out for an edit without
        // effect.
        if (field == next)
            return;
        field = next;
        changed = true;
    };
    switch (item->id) {
    case kLine2AuxShownProperty: store(auxShown, v != 0 ? 1 : 0); break;
    case kLine2AuxWidthProperty: store(auxPen.width, QPoint(v, auxPen.width.y())); break;
    case kLine2AuxColorProperty: store(auxPen.color, COLORREF(v)); break;
    case kLine2AuxStyleProperty: store(auxPen.style, std::uint32_t(v)); break;
    case kLine2CumulativeProperty:
        // Other sub-kinds accept the item without acting on it.
        if (subKind != Line2SubKind::ParallelAny)
            return true;
        store(lineFlags, v != 0 ? (lineFlags | kLine2Cumulative) : (lineFlags & ~kLine2Cumulative));
        if (changed) {
            if (layer)
                layer->OnShapeChanged(this);
            NotifyChange(MC_PROPERTY);
            // Raised in addition to MC_PROPERTY, for this property alone among those in the
            // switch.
            NotifyChange(MC_DECIMALS);
        }
        return true;
    default: return false;
    }
    if (changed) {
        if (layer)
            layer->OnShapeChanged(this);
        NotifyChange(MC_PROPERTY);
    }
    return true;
}
