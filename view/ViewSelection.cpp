// The selection rectangle: its commands, its rubber band and handle drags, and
// its outline.

#include "view/ViewSelection.h"

#include "core/BrandInfo.h"
#include "measure/objects/LayerSet.h"
#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/InteractionGeometry.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ScrollTracker.h"
#include "view/ViewMetrics.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// The squares a click grabs, and the squares drawn at the corners and edges.
int GrabHalfSize() { return CurrentViewMetrics().handleHalfSize; }
// Drawn squares take their size from another metric than the grabbed ones, so a change to either
// leaves the other alone.
int DrawnHalfSize() { return CurrentViewMetrics().drawingMargin; }

} // namespace

// Keeps a reference to `zoom`, which must outlive this object, and calls `changed` without testing
// it, so it must not be empty. The pen takes the highlight colour once, here; its width 0 means
// one device pixel at any scale.
ViewSelection::ViewSelection(CScopeView& view, const ViewZoom& zoom, std::function<void()> changed)
    : ViewCollaborator(view)
    , m_zoom(zoom)
    , m_changed(std::move(changed))
    , m_pen(view.palette().color(QPalette::Highlight), 0, Qt::DotLine)
{
}

// --- Commands --------------------------------------------------------------------------

void ViewSelection::RegisterCommands()
{
    CScopeView& view = m_view;
    view.OnCommand(ViewCommandContext::View, ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
    view.OnCommand(ViewCommandContext::View, ID_EDIT_SELECT_NONE, [this] { SelectNone(); });
    // With a current layer the selection commands act on its objects.
    view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_SELECT_ALL, [this](CommandUi& ui) {
        // The same test as in SelectAll, so that the enabled state speaks of whatever the command
        // would act on: the layer's objects or the rectangle.
        if (!m_view.Measures() || !m_view.HasActiveLayer())
            ui.Enable(m_view.HasImageOrSource());
        else
            ui.Enable(LayerSetCurrentLayerHasObjects(&m_view.Document()->Layers()));
    });
    view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_SELECT_NONE, [this](CommandUi& ui) {
        if (!m_view.Measures() || !m_view.HasActiveLayer())
            ui.Enable(m_active);
        else
            ui.Enable(LayerSetCurrentLayerHasObjects(&m_view.Document()->Layers()));
    });
}

void ViewSelection::SelectAll()
{
    if (m_view.Measures() && m_view.HasActiveLayer()) {
        LayerSetSelectAll(&m_view.Document()->Layers());
        return;
    }
    if (!m_view.HasImageOrSource())
        return;
    const QSize frame = m_view.FrameSize();
    // Right and bottom are exclusive edges: a frame of 640 x 480 gives 0, 0, 640, 480.
    m_edges = {0.0f, 0.0f, float(frame.width()), float(frame.height())};
    // A band still being dragged must end here, or Release would replace these edges with its own.
    m_rubberBand = false;
    m_active = true;
    m_changed();
    m_view.viewport()->update();
}

void ViewSelection::SelectNone()
{
    if (m_view.Measures() && m_view.HasActiveLayer())
        LayerSetClearSelection(&m_view.Document()->Layers());
    // Runs with a current layer too, so a rectangle still shown goes together with the selection
    // of the objects.
    Dismiss();
}

// --- State -----------------------------------------------------------------------------

std::uint32_t ViewSelection::Flags() const
{
    return (m_active ? std::uint32_t(CScopeView::FlagSelection) : 0u) |
           (m_rubberBand ? std::uint32_t(CScopeView::FlagRubberBand) : 0u);
}

// Takes the edges as given, without holding them to the frame or calling m_changed; Clamp does
// both.
void ViewSelection::Set(const QRectF& selection)
{
    m_edges = RectToEdges(selection);
    m_active = true;
    m_view.viewport()->update();
}

void ViewSelection::Clear()
{
    m_active = false;
    m_view.viewport()->update();
}

void ViewSelection::Dismiss()
{
    // With no rectangle shown nothing changes, so m_changed is not called and no repaint is asked
    // for.
    if (!m_active)
        return;
    m_active = false;
    m_changed();
    m_view.viewport()->update();
}

void ViewSelection::Reset()
{
    m_active = false;
    m_rubberBand = false;
}

// The edges stay where the last step of the drag put them. The mouse capture is not given up here:
// the Release that follows finds neither band nor handle and just lets it go.
void ViewSelection::DropDrag()
{
    m_rubberBand = false;
    m_handle = -1;
}

QRectF ViewSelection::Rect() const
{
    // Returns the stored edges even while the rectangle is hidden; callers that need to know
    // whether there is one ask IsActive or use PixelRect.
    return EdgesToRect(m_edges);
}

QRect ViewSelection::PixelRect() const
{
    if (!m_active)
        return QRect(0, 0, 0, 0);
    // Rounds each edge, not the width, so that the result matches DisplayRect: edges 10.4 and 20.6
    // become 10 and 21, a width of 11.
    const int l = int(m_edges[0] + 0.5f), t = int(m_edges[1] + 0.5f);
    const int r = int(m_edges[2] + 0.5f), b = int(m_edges[3] + 0.5f);
    return QRect(l, t, r - l, b - t);
}

QRect ViewSelection::DisplayRect() const
{
    // Edges are rounded to whole image pixels before scaling, which keeps the outline on pixel
    // borders when enlarged. At 3:1, edges 10.4 and 20.6 become 10 and 21, then 30 and 63, to
    // which the picture's origin is added.
    const QPoint origin = m_view.GetImageDisplayRect().topLeft();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    auto map = [zoom](float v) { return MulDiv(int(v + 0.5f), zoom.num, zoom.den); };
    const int l = map(m_edges[0]), t = map(m_edges[1]);
    const int r = map(m_edges[2]), b = map(m_edges[3]);
    return QRect(l, t, r - l, b - t).translated(origin);
}

void ViewSelection::Clamp()
{
    const QSize frame = m_view.FrameSize();
    m_edges[0] = std::clamp(m_edges[0], 0.0f, float(frame.width()));
    m_edges[2] = std::clamp(m_edges[2], 0.0f, float(frame.width()));
    m_edges[1] = std::clamp(m_edges[1], 0.0f, float(frame.height()));
    m_edges[3] = std::clamp(m_edges[3], 0.0f, float(frame.height()));
    // Tested after the clamping, since that is what collapses a rectangle outside the frame: with
    // a width of 640, edges 700 and 800 both become 640 and the selection is dropped.
    if (m_edges[0] >= m_edges[2] || m_edges[1] >= m_edges[3])
        m_active = false;
    m_changed();
}

// --- The mouse -------------------------------------------------------------------------

void ViewSelection::Press(const QPoint& point)
{
    // A press starts either a handle drag or a rubber band, never both; Move and Release tell them
    // apart by m_handle and m_rubberBand.
    m_handle = -1;
    // Mouse points arrive in client pixels; adding the scroll position makes them comparable with
    // the display rectangles.
    const QPoint doc = point + m_view.ScrollPosition();
    if (m_active) {
        // The selection is no overlay: only its covering the display rectangle
        // takes away its inside.
        const int hit = HitTestRectHandle(doc, DisplayRect(), m_view.GetImageDisplayRect(), false, GrabHalfSize());
        if (hit >= 0) {
            m_handle = hit;
            m_dragLast = doc;
            m_view.CaptureMouse();
            if (const auto shape = GetTrackerCursor(hit))
                m_view.viewport()->setCursor(*shape);
            return;
        }
    }
    // The old rectangle stays shown for now. Move hides it once the band is a usable rectangle, so
    // a mere click on the picture does not hide it here.
    if (m_view.IsPointOnImage(point)) {
        m_rubberBand = true;
        m_rubberBandStart = m_rubberBandEnd = doc;
        m_view.SetViewCursor(CursorCross);
        m_view.CaptureMouse();
    }
}

void ViewSelection::UpdateHoverCursor(const QPoint& point)
{
    const int hit = m_active ? HitTestRectHandle(point + m_view.ScrollPosition(), DisplayRect(),
                                                 m_view.GetImageDisplayRect(), false, GrabHalfSize())
                             : -1;
    if (const auto shape = GetTrackerCursor(hit))
        m_view.viewport()->setCursor(*shape);
    else
        m_view.SetViewCursor(CursorCross);
}

void ViewSelection::Move(const QPoint& point)
{
    const QPoint doc = point + m_view.ScrollPosition();
    if (m_handle == -1 && m_rubberBand) {
        m_rubberBandEnd = doc;
        QRect band;
        // The first usable band replaces the old selection on screen: Draw prefers an active
        // rectangle and would not show the band otherwise.
        if (NormalizeDragRect(m_rubberBandStart, m_rubberBandEnd, m_view.GetImageDisplayRect(), band)) {
            m_active = false;
            m_changed();
        }
        m_view.viewport()->update();
        return;
    }
    if (m_handle < 0)
        return;
    const QPointF delta = ImageDragDelta(m_dragLast, doc, m_zoom.DisplayRatio());
    // When the step is refused m_dragLast stays where it was, so small moves add up until they
    // make a step instead of getting lost.
    if (!IsDragStep(delta.x(), delta.y()))
        return;
    m_dragLast = doc;
    const QRectF selection = EdgesToRect(m_edges);
    const QSizeF bound(m_view.FrameSize());
    if (m_handle == RectHitMove) {
        m_edges = RectToEdges(MoveRectClamped(selection, delta.x(), delta.y(), bound));
    } else {
        // ResizeRectClamped may hand back another handle in m_handle; the cursor then has to
        // follow it.
        const int before = m_handle;
        m_edges = RectToEdges(ResizeRectClamped(selection, delta.x(), delta.y(), m_handle, bound));
        if (m_handle != before)
            if (const auto shape = GetTrackerCursor(m_handle))
                m_view.viewport()->setCursor(*shape);
    }
    // m_changed is not called during a handle drag; Release calls it once at the end.
    m_view.viewport()->update();
}

void ViewSelection::Release(bool released, const QPoint& point)
{
    m_view.ReleaseMouseCapture();
    if (m_rubberBand) {
        // A cancel keeps the end of the last move.
        if (released)
            m_rubberBandEnd = point + m_view.ScrollPosition();
        QRect band;
        if (NormalizeDragRect(m_rubberBandStart, m_rubberBandEnd, m_view.GetImageDisplayRect(), band)) {
            // The inverse of DisplayRect: take off the origin, then scale by den / num. At 2:1
            // with the picture at x = 10, a band from 30 with width 40 gives (30 - 10) / 2 = 10
            // and (20 + 40) / 2 = 30.
            const QPoint origin = m_view.GetImageDisplayRect().topLeft();
            const ZoomRatio zoom = m_zoom.DisplayRatio();
            band.translate(-origin);
            const int l = MulDiv(band.x(), zoom.den, zoom.num);
            const int t = MulDiv(band.y(), zoom.den, zoom.num);
            const int r = MulDiv(band.x() + band.width(), zoom.den, zoom.num);
            const int b = MulDiv(band.y() + band.height(), zoom.den, zoom.num);
            m_edges = {float(l), float(t), float(r), float(b)};
            // An enlarged picture can round a small band to nothing: at 8:1, offsets 1 and 3 both
            // become 0, and such a band is not made the selection.
            if (l < r && t < b) {
                m_active = true;
                m_changed();
                m_view.viewport()->update();
            }
        }
        m_rubberBand = false;
        m_view.viewport()->update();
    } else if (m_handle >= 0) {
        // Also reached on a cancel, which keeps the edges as dragged instead of restoring those
        // from before the press.
        m_changed();
    }
    m_handle = -1;
}

// --- Drawing ---------------------------------------------------------------------------

void ViewSelection::Draw(QPainter& painter) const
{
    QRect rect;
    // The band is clipped to the picture because the mouse may be dragged beyond it.
    if (m_active)
        rect = DisplayRect();
    else if (m_rubberBand)
        rect = QRect(m_rubberBandStart, m_rubberBandEnd).normalized() & m_view.GetImageDisplayRect();
    if (rect.isEmpty())
        return;

    // The handles switch the painter to a raster operation, which must not leak into what the
    // caller draws next.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(m_pen);
    // The outline covers left .. right - 1 and top .. bottom - 1.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));

    // Eight handles, inverted so that they show on any image.
    const int h = DrawnHalfSize();
    // Handles centre on the exclusive edges, so right is left + width; QRect::right() would be one
    // less.
    const int l = rect.left(), t = rect.top();
    const int r = rect.left() + rect.width(), b = rect.top() + rect.height();
    const int mx = (l + r) / 2, my = (t + b) / 2;
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The inverting mode ignores the pen's colour; the pen only decides which pixels are touched.
    painter.setPen(QPen(Qt::black, 0));
    for (const QPoint& p : {QPoint(l, t), QPoint(mx, t), QPoint(r, t), QPoint(r, my), QPoint(r, b), QPoint(mx, b),
                            QPoint(l, b), QPoint(l, my)})
        painter.drawRect(QRect(p.x() - h, p.y() - h, 2 * h + 1, 2 * h + 1).adjusted(0, 0, -1, -1));
    painter.restore();
}
