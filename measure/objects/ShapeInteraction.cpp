// What the user touches of every object: handles and their cursors, hit tests,
// moves and handle drags clamped to the image, and pens at the zoom. The label is
// ShapeLabels.cpp's.

#include "measure/objects/HitGeometry.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Shape.h"
#include "platform/WinTypes.h"

#include <QPainter>

#include <algorithm>

namespace {

const ShapeSelection* SelectionOf(const Shape& shape)
{
    const LayerSet* set = shape.Set();
    return set ? set->selection : nullptr;
}

bool ShapeInteractionKeepCaches(unsigned flags)
{
    // Only the force and keyboard flags make a change drop the cached results; the mouse's shift
    // and control flags do not count. Flags 0x0004 keep them, 0x2004 drop them.
    return (flags & (kShapeFlagForce | kShapeFlagKeyboard)) == 0;
}

QColor ShapeInteractionColourOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// --- Pens ------------------------------------------------------------------------

QCursor SizeAllCursor()
{
    return QCursor(Qt::SizeAllCursor);
}

QPen CreateShapePen(const LogPen& logpen)
{
    static constexpr Qt::PenStyle kStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                 Qt::DashDotDotLine};
    QPen pen(ShapeInteractionColourOf(logpen.color));
    // The bound keeps the index inside the five-entry table; a style of 5 or more is drawn solid.
    pen.setStyle(logpen.style < 5 ? kStyles[logpen.style] : Qt::SolidLine);
    const int width = logpen.width.x();
    if (width <= 1) {
        pen.setWidth(0); // cosmetic: one pixel at every scale
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

QPen CreateZoomedShapePen(const LogPen& logpen, int zoomNum, int zoomDen)
{
    LogPen zoomed = logpen;
    // Only the copy is scaled, so the object's stored width stays in image pixels. Width 4 at 1/4
    // becomes 1, which CreateShapePen turns into the cosmetic pen.
    zoomed.width.setX(MulDiv(logpen.width.x(), zoomNum, zoomDen));
    return CreateShapePen(zoomed);
}

QPen CreateZoomedDotPen(const LogPen& logpen, int zoomNum, int zoomDen)
{
    LogPen dotted = logpen;
    // 2 is the index of the dot line in CreateShapePen's table.
    dotted.style = 2;
    return CreateZoomedShapePen(dotted, zoomNum, zoomDen);
}

float ZoomedWidth(int width, int zoomNum, int zoomDen)
{
    // The test for a zero denominator guards the division below. Width 3 at 1/2 gives 1.5, and
    // width 1 at 1/4 is raised to 1.
    if (width <= 0 || zoomDen == 0)
        return 1.0f;
    return std::max(1.0f, float(zoomNum) * float(width) / float(zoomDen));
}

void DrawExtensionLines(QPainter* dc, const QPoint& corner1, const QPoint& corner2, const QPoint& p0,
                        const QPoint& p1, int index)
{
    if (!dc)
        return;
    const std::array<QPoint, 3> line = ExtensionLinePoints(corner1, corner2, {p0, p1}, index);
    dc->drawPolyline(line.data(), int(line.size()));
}

void DrawExtensionLinesD2D(QPainter* target, const QColor& colour, const QPoint& corner1, const QPoint& corner2,
                           const QPoint& p0, const QPoint& p1, int index)
{
    if (!target)
        return;
    // Saving and restoring keeps the dotted pen from leaking into the caller's later drawing.
    target->save();
    target->setPen(QPen(colour, 0, Qt::DotLine));
    DrawExtensionLines(target, corner1, corner2, p0, p1, index);
    target->restore();
}

float Shape::GetZoomedPenWidth() const
{
    return ZoomedWidth(logpen.width.x(), ZoomNum(), ZoomDen());
}

QPen Shape::CreateZoomedPen() const
{
    return CreateZoomedShapePen(logpen, ZoomNum(), ZoomDen());
}

// --- Zoom and tolerance ---------------------------------------------------------------

int Shape::ZoomNum() const
{
    const ShapeSelection* selection = SelectionOf(*this);
    // Both halves of the fraction are tested here and in ZoomDen, so the two always fall back
    // together: a zoom of 4/0 reads as 1/1, never as 4/1. Callers can divide by either one.
    return selection && selection->zoomNum > 0 && selection->zoomDen > 0 ? selection->zoomNum : 1;
}

int Shape::ZoomDen() const
{
    const ShapeSelection* selection = SelectionOf(*this);
    return selection && selection->zoomNum > 0 && selection->zoomDen > 0 ? selection->zoomDen : 1;
}

double Shape::PickToleranceInImage() const
{
    // The inverse zoom turns screen pixels into image pixels: a tolerance of 3.2 is 1.6 at zoom
    // 2/1 and 12.8 at 1/4.
    return ShapePickTolerance() * ZoomDen() / ZoomNum();
}

// --- Handles and hit tests ------------------------------------------------------------

void Shape::GetHandleRect(QRectF& out, int handle) const
{
    QPointF at;
    GetHandlePos(at, handle);
    // A half side of 3 screen pixels is 1.5 image pixels at zoom 2/1, so the area that can be hit
    // matches the constant size on screen.
    const double half = double(ShapeHandleHalfSize()) * ZoomDen() / ZoomNum();
    out = QRectF(QPointF(at.x() - half, at.y() - half), QPointF(at.x() + half, at.y() + half));
}

int Shape::HitTestHandle(const QPoint& p, bool handlesShown) const
{
    // While no handles are shown, the whole of bounds answers as handle 1.
    if (!handlesShown)
        return bounds.Contains(p.x(), p.y()) ? 1 : 0;
    const int n = GetHandleCount();
    // Where handles overlap, as on a very small object, the lowest number wins. All four edges of
    // a handle count as hits, and 0 means none.
    for (int handle = 1; handle <= n; ++handle) {
        QRectF r;
        GetHandleRect(r, handle);
        if (p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom())
            return handle;
    }
    return 0;
}

QCursor Shape::GetHandleCursor(int handle, const QCursor&) const
{
    // Opposite handles share a cursor, since they stretch along the same direction: 1 and 5 are
    // the top-left and bottom-right corners. The choice goes by number alone, so it does not turn
    // when bounds are reversed.
    switch (handle) {
    case 1:
    case 5: return QCursor(Qt::SizeFDiagCursor);
    case 2:
    case 6: return QCursor(Qt::SizeVerCursor);
    case 3:
    case 7: return QCursor(Qt::SizeBDiagCursor);
    case 4:
    case 8: return QCursor(Qt::SizeHorCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

bool Shape::HitTest(const QPoint& p) const
{
    return PointInPenBox(bounds, p, logpen.width.x(), PickToleranceInImage());
}

bool Shape::HitTestLabel(const QPoint& p, int* part) const
{
    if (labelRect.IsEmpty())
        return false;
    // Right and bottom edges lie outside, as the system's rectangles.
    if (p.x() < labelRect.left || p.x() >= labelRect.right || p.y() < labelRect.top || p.y() >= labelRect.bottom)
        return false;
    // The base has a single label, part 0. On a miss part is not written, and a caller that needs
    // no part may pass null.
    if (part)
        *part = 0;
    return true;
}

// --- Moves -------------------------------------------------------------------------------

bool Shape::ClampOffset(int& dx, int& dy) const
{
    const LayerSet* set = Set();
    // With no image to stay inside, the offset is left whole. The result tells whether there is
    // anything to move.
    if (!set || set->imageRect.IsEmpty())
        return dx != 0 || dy != 0;
    return ClampOffsetToRect(dx, dy, bounds, set->imageRect);
}

int Shape::ClampXToImage(int& x) const
{
    const int old = x;
    if (const LayerSet* set = Set())
        x = std::clamp(x, set->imageRect.left, std::max(set->imageRect.left, set->imageRect.right));
    return old;
}

void Shape::Move(int dx, int dy, unsigned flags)
{
    if (dx == 0 && dy == 0)
        return;
    // Clamping changes dx and dy in place. When it leaves nothing to move, the method ends before
    // the layer or the change hub hears of it.
    if (!ClampOffset(dx, dy))
        return;
    // All four edges take the same clamped offset, so the size is kept.
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
    if (layer)
        layer->OnShapeChanged(this);
    // A drag step keeps the cached results; the end of a move drops them.
    InvalidateResults(ShapeInteractionKeepCaches(flags), true);
}

void Shape::DragHandle(int handle, int x, int y, unsigned flags)
{
    if (const LayerSet* set = Set()) {
        ClampXToImage(x);
        y = std::clamp(y, set->imageRect.top, std::max(set->imageRect.top, set->imageRect.bottom));
    }
    // The copy shows whether the drag changed anything. The layer is told only of a real change,
    // while InvalidateResults runs either way.
    const ShapeRect before = bounds;
    // Edge handles set one coordinate, corners two; handle 1 and unlisted numbers move the
    // top-left corner. Nothing is sorted here: handle 4 dragged left of the left edge leaves right
    // below left, so readers of bounds must allow for reversed edges.
    switch (handle) {
    case 2: bounds.top = y; break;
    case 3: bounds.right = x; bounds.top = y; break;
    case 4: bounds.right = x; break;
    case 5: bounds.right = x; bounds.bottom = y; break;
    case 6: bounds.bottom = y; break;
    case 7: bounds.left = x; bounds.bottom = y; break;
    case 8: bounds.left = x; break;
    default: bounds.left = x; bounds.top = y; break;
    }
    if (bounds != before && layer)
        layer->OnShapeChanged(this);
    InvalidateResults(ShapeInteractionKeepCaches(flags), true);
}

void Shape::MoveLabel(int dx, int dy, int flag)
{
    const LayerSet* set = Set();
    if (flag != 0 || labelRect.IsEmpty() || !set)
        return;
    // labelRect is in window coordinates, so the image rectangle is converted to them before the
    // label is held inside it, and dx and dy are window pixels.
    ShapeRect window = set->imageRect;
    LayerSetImageToWindowRect(set, window);
    if (!ClampOffsetToRect(dx, dy, labelRect, window))
        return;
    // Only the offset moves; labelRect keeps its old place here, and the cached results stay, as
    // no geometry changed.
    labelOffset += QPoint(dx, dy);
    if (layer)
        layer->OnShapeChanged(this);
}

// --- Handles drawn ---------------------------------------------------------------------

void Shape::DrawHandlesGdi(QPainter* dc)
{
    const int n = GetHandleCount();
    if (!dc || n < 1)
        return;
    const long long num = ZoomNum();
    const long long den = ZoomDen();
    // Handles that land on the same view pixel are drawn once, because inverting the same square a
    // second time would erase it.
    std::vector<QPoint> drawn;
    dc->save();
    dc->setBrush(Qt::NoBrush);
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Inverting the pixels shows a handle on any background.
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(ShapeInteractionColourOf(logpen.color), 0);
    dc->setPen(pen);
    const int h = ShapeHandleHalfSize();
    for (int handle = 1; handle <= n; ++handle) {
        QPointF at;
        GetHandlePos(at, handle);
        // Positions are scaled to view pixels here while h is already in screen pixels, so the
        // painter must not apply the zoom again. The cast cuts the fraction: 10.5 at zoom 3/2 is
        // 15.75 and becomes 15.
        const QPoint view(int(num * at.x() / den), int(num * at.y() / den));
        if (std::find(drawn.begin(), drawn.end(), view) != drawn.end())
            continue;
        drawn.push_back(view);
        // The outline covers x - h to x + h: a square of 2h + 1 pixels.
        dc->drawRect(QRect(view.x() - h, view.y() - h, 2 * h, 2 * h));
    }
    dc->restore();
}

void Shape::DrawHandlesD2D(QPainter* target, QBrush*)
{
    DrawHandlesGdi(target);
}
