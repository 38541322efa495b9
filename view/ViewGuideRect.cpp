// The thirds guides: their placement, hit tests and drags.

#include "view/ViewGuideRect.h"

#include "view/InteractionGeometry.h"
#include "view/ScopeView.h"
#include "view/ScrollTracker.h"
#include "view/ViewMetrics.h"
#include "view/ViewZoom.h"

#include <QRectF>

ViewGuideRect::ViewGuideRect(CScopeView& view, const ViewZoom& zoom)
    : ViewCollaborator(view)
    , m_zoom(zoom)
{
}

// A 900 by 600 picture gives left 300, top 200, right 600, bottom 400. The values are edges, not a
// width and height.
void ViewGuideRect::ResetToThirds(const QSize& picture)
{
    const float w = float(picture.width());
    const float h = float(picture.height());
    m_guides = {w / 3, h / 3, w - w / 3, h - h / 3};
}

int ViewGuideRect::HitTest(const QPoint& point) const
{
    const QRect display = m_view.GetImageDisplayRect();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    const double scale = double(zoom.num) / zoom.den;
    const QRectF guides = EdgesToRect(m_guides);
    // The guides are scaled to display size and moved to the picture's place, so handles are
    // tested where they are seen. The handle size stays in screen units at any zoom.
    const QRect shown =
        QRectF(guides.topLeft() * scale, guides.bottomRight() * scale).toRect().translated(display.topLeft());
    return HitTestRectHandle(point + m_view.ScrollPosition(), shown, display,
                             CoversFrame(guides, QSizeF(m_view.FrameSize())), CurrentViewMetrics().handleHalfSize);
}

bool ViewGuideRect::Grab(const QPoint& point)
{
    if (!m_shown)
        return false;
    const int hit = HitTest(point);
    if (hit < 0)
        return false;
    // Holding a handle marks the drag as running; Drag and Release do nothing while it is -1.
    m_handle = hit;
    m_dragLast = point + m_view.ScrollPosition();
    m_view.CaptureMouse();
    if (const auto shape = GetTrackerCursor(hit))
        m_view.viewport()->setCursor(*shape);
    return true;
}

bool ViewGuideRect::UpdateHoverCursor(const QPoint& point)
{
    if (!m_shown)
        return false;
    const auto shape = GetTrackerCursor(HitTest(point));
    if (!shape)
        return false;
    m_view.viewport()->setCursor(*shape);
    return true;
}

void ViewGuideRect::Drag(const QPoint& point)
{
    const QPoint doc = point + m_view.ScrollPosition();
    if (doc == m_dragLast || m_handle < 0)
        return;
    const QPointF delta = ImageDragDelta(m_dragLast, doc, m_zoom.DisplayRatio());
    if (!IsDragStep(delta.x(), delta.y()))
        return;
    // Moved on only when a step is accepted, so movements too small to count add up until they do.
    m_dragLast = doc;
    const QRectF guides = EdgesToRect(m_guides);
    const QSizeF bound(m_view.FrameSize());
    // Both branches work within the frame size: the inside moves the whole rectangle, a handle
    // resizes it.
    if (m_handle == RectHitMove)
        m_guides = RectToEdges(MoveRectClamped(guides, delta.x(), delta.y(), bound));
    else
        m_guides = RectToEdges(ResizeRectClamped(guides, delta.x(), delta.y(), m_handle, bound));
    m_view.viewport()->update();
}

bool ViewGuideRect::Release(bool released, const QPoint& point)
{
    if (m_handle == -1)
        return false;
    m_view.ReleaseMouseCapture();
    // The last move must come before the handle is cleared, because Drag returns at once without
    // one.
    if (released)
        Drag(point);
    m_handle = -1;
    return true;
}
