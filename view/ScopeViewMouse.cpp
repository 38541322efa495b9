// The view's mouse: the mouse modes and their commands, the selection, the
// overlays that a drag moves in every mode, the cross hair, the pipette and drags
// out of the view.

#include "view/ScopeView.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/TextFormat.h"
#include "libs/camsdk/CameraDevice.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/InteractionGeometry.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/PixelReadout.h"
#include "view/ScopeFrame.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewCounting.h"
#include "view/ViewCrossHair.h"
#include "view/ViewDragOut.h"
#include "view/ViewEvents.h"
#include "view/ViewFullScreen.h"
#include "view/ViewGuideRect.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPicture.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"
#include "view/ViewTouch.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QGestureEvent>
#include <QLineF>
#include <QScreen>
#include <QTouchEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The measurement kinds whose objects can be the line of the line profile.
bool IsProfileKind(int kind)
{
    // HandleLButtonUp passes the current tool's kind here. A kind that is not listed ends its
    // button release without the profileChanged signal.
    switch (kind) {
    case 1: case 5: case 8: case 19: case 20: case 24: case 25: case 27: case 28: case 29: case 30: case 34:
        return true;
    default:
        return false;
    }
}

// The signal goes out on each call, with no test here of whether a profile is on screen; with no
// slot connected, a Qt signal does nothing.
void RefreshProfileIfShown(CScopeView* view)
{
    emit ViewEvents::Instance().profileLineChanged(view);
}

} // namespace

// --- Dialogs of the view -------------------------------------------------------

namespace {

// Skips a view whose interactive flag is down. DoModalForView lowers it while a modal dialog runs
// for the view, so the tool dialogs outlast that dialog.
void CloseToolDialogsOf(CScopeView* view)
{
    ViewDialogs& d = view->Dialogs();
    if (!d.interactive)
        return;
    view->Calibration().CloseDialog();
    // The pointer is cleared before Close runs, so code that Close reaches already finds no dialog
    // recorded for the view.
    if (d.autoCount)
        std::exchange(d.autoCount, nullptr)->Close();
    // A pinned guiding dialog stays open, by the same test that OnSt4Test makes before it closes
    // one.
    if (d.guiding && !d.guiding->IsPinned())
        std::exchange(d.guiding, nullptr)->Close();
    if (d.manualCount)
        std::exchange(d.manualCount, nullptr)->Close();
}

} // namespace

void CloseModelessViewDialogs()
{
    const ScopeViewList* views = AttachedOpenViewList();
    if (!views)
        return;
    for (CScopeView* view : *views)
        CloseToolDialogsOf(view);
}

// The walk over the list covers a registered view. A view missing from the list, or any view while
// no list is attached, is closed directly below.
void CloseModelessViewDialogsFor(CScopeView& view)
{
    CloseModelessViewDialogs();
    const ScopeViewList* views = AttachedOpenViewList();
    if (!views || std::find(views->begin(), views->end(), &view) == views->end())
        CloseToolDialogsOf(&view);
}

// Returns the dialog's own result, or 0 for a null dialog, which is also the value of
// QDialog::Rejected.
int DoModalForView(QDialog* dialog, CScopeView* view)
{
    if (!dialog)
        return 0;
    if (view)
        view->Dialogs().interactive = false;
    // The guard stands before exec, so the flag goes up again on each way out, an exception
    // included.
    const auto restore = qScopeGuard([view] {
        if (view)
            view->Dialogs().interactive = true;
    });
    return dialog->exec();
}

// --- Predicates and commands -----------------------------------------------------

bool CScopeView::HasImageOrSource() const
{
    // A live view's source is its frame's camera or video file.
    return m_picture->HasSource();
}

// The value -1 stands for no current layer, so a view that measures but has no layer selected
// counts as inactive.
bool CScopeView::HasActiveLayer() const
{
    return Measures() && LayerSetCurrentLayer(&m_document->Layers()) != -1;
}

// --- Geometry ----------------------------------------------------------------------

QSize CScopeView::FrameSize() const
{
    return m_picture->PictureSize();
}

bool CScopeView::ClientToImagePoint(const QPoint& client, QPoint& imagePoint) const
{
    // The leading :: picks the free function that does the arithmetic; without it the name would
    // find this member instead.
    return ::ClientToImagePoint(client, ScrollPosition(), GetImageDisplayRect().topLeft(), m_zoom->DisplayRatio(), FrameSize(),
                                imagePoint);
}

QPoint CScopeView::ImageToClientPoint(const QPoint& imagePoint) const
{
    // No frame size is passed in this direction and no success flag comes back, unlike
    // ClientToImagePoint.
    return ::ImageToClientPoint(imagePoint, ScrollPosition(), GetImageDisplayRect().topLeft(), m_zoom->DisplayRatio());
}

// --- Cursors -------------------------------------------------------------------------

void CScopeView::SetViewCursor(int slot)
{
    viewport()->setCursor(ViewCursors()[std::size_t(slot)]);
}

// --- Left button -----------------------------------------------------------------

void CScopeView::OnLButtonDown(Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (!HasImageOrSource())
        return;

    // The counting dialogs take the mouse first.
    if (IAutoCountDialog* automatic = m_dialogs.autoCount; automatic && automatic->IsPicking()) {
        // A click with no valid colour under it adds nothing but still ends here, so picking
        // cannot start a tool or a drag.
        const PixelColor color = m_counting->GetSegmPixelColor(point);
        if (color.IsValid())
            automatic->AddPickedColor(color);
        return;
    }
    if (m_dialogs.manualCount) {
        m_counting->ManualClick(point);
        return;
    }
    // A method page previews in the image; other clicks wait until it closes.
    if (m_dialogs.autoCount && m_dialogs.autoCount->HasChildDialog())
        return;

    if (m_counting->IsSplitStrokeMode()) {
        m_counting->BeginSplitStroke(point);
        return;
    }

    // Outside the tool mode the picture hears of the click first, then the drag out of the view
    // may claim it. In the tool mode neither is asked, so a press that draws a shape cannot become
    // a drag out.
    if (m_mouseMode->Current() != MouseModeTool) {
        m_picture->OnPictureClick(point);
        if (m_dragOut->Start(flags, point))
            return;
    }

    if (MarksCentre() && ViewCentreMarker::IsMarkerMode(m_mouseMode->Current())) {
        m_centreMarker->Press(point);
        return;
    }

    // What an earlier press left held is dropped before a new grab. While a measurement object is
    // being drawn no overlay is offered the point, so the next click goes to the tool even when it
    // lands on an overlay.
    if (IsPointNearImage(point)) {
        m_guideRect->DropDrag();
        m_calibration->DropDrag();
        m_picture->DropRect();
        if (!IsDrawingMeasurementObject() && GrabOverlay(point))
            return;
    }

    if (m_mouseMode->Current() == MouseModeSelect) {
        m_selection->Press(point);
        return;
    }

    if (m_mouseMode->Current() == MouseModeTool) {
        if (m_tools.Kind() == kShapeKindSelect && Measures())
            LayerSetFlushRedraw(&m_document->Layers());
        // Drawing needs a current layer. An empty set gets a default layer; otherwise the layer at
        // index 0 becomes current. Kinds outside kFirstDrawingKind to kLastShapeKind change
        // nothing here, so without a current layer they stop at the next test.
        if (LayerSetCurrentLayer(&m_document->Layers()) == -1 && m_tools.Kind() >= kFirstDrawingKind
            && m_tools.Kind() <= kLastShapeKind) {
            if (LayerSetLayerTotal(&m_document->Layers()) == 0)
                LayerSetAddDefaultLayer(&m_document->Layers());
            else
                LayerSetMakeLayerCurrent(&m_document->Layers(), 0);
        }
        if (LayerSetCurrentLayer(&m_document->Layers()) == -1)
            return;
        m_tools.CurrentTool()->OnLButtonDown(&m_document->Layers(), this, flags, point);
        return;
    }

    // Panning needs a scroll bar. Once the tracker has begun, mouseMoveEvent and mouseReleaseEvent
    // send their events to it instead of to OnMouseMove and HandleLButtonUp.
    if (m_mouseMode->Current() == MouseModeTrack && IsPointOnImage(point) && HasScrollBar()) {
        m_scrollTracker.Begin(point);
        SetViewCursor(CursorGrab);
    }
}

// The first overlay that accepts the point wins, so where two overlap the calibration line goes
// before the guide rectangle, and that before the picture's rectangle. UpdateHoverCursor asks in
// the same order; keep both alike, or the cursor would announce one overlay and the press take
// another.
bool CScopeView::GrabOverlay(const QPoint& point)
{
    if (m_calibration->Grab(point))
        return true;
    if (m_guideRect->Grab(point))
        return true;
    return m_picture->GrabRect(point);
}

// --- Moves ---------------------------------------------------------------------------

void CScopeView::SendRulerCursor(const QPoint& point)
{
    if (!m_frame)
        return;
    if (IsPointNearImage(point) && IsPointOnImage(point)) {
        const QPoint screen = viewport()->mapToGlobal(point);
        SendMessage(m_frame, wm::RulerCursor, WPARAM(screen.x()), LPARAM(screen.y()));
    } else {
        // The frame gets screen coordinates over the image and the pair -1, -1 for a point off it.
        SendMessage(m_frame, wm::RulerCursor, WPARAM(-1), LPARAM(-1));
    }
}

void CScopeView::OnMouseMove(Qt::KeyboardModifiers flags, const QPoint& point)
{
    // A drag out of the view takes the move before everything else, so neither the rulers nor the
    // current mode see it.
    if (m_dragOut->Move(point))
        return;

    // Sent ahead of the early returns below, so the frame also follows the mouse while a counting
    // dialog is in charge.
    SendRulerCursor(point);
    const bool onImage = IsPointOnImage(point);
    if (onImage) {
        IAutoCountDialog* automatic = m_dialogs.autoCount;
        // Picking colours, or either histogram page, follows the colour under the mouse.
        if (automatic && (automatic->IsPicking() || automatic->OpenMethodPage() >= 2)) {
            SetViewCursor(CursorPipette);
            automatic->ShowPixelColor(m_counting->GetSegmPixelColor(point));
            return;
        }
        // An open manual count ends the move here even when no cursor is set, that is outside the
        // delete mode with a current type below 0. Off the image this branch is not reached and
        // the move runs on to the mode's code.
        if (IManualCountDialog* manual = m_dialogs.manualCount) {
            if (manual->IsDeleteMode())
                SetViewCursor(CursorCountDelete);
            else if (manual->CurrentType() >= 0)
                SetViewCursor(CursorCountMark);
            return;
        }
    } else if (m_dialogs.autoCount
               && (m_dialogs.autoCount->IsPicking() || m_dialogs.autoCount->OpenMethodPage() >= 2)) {
        // Off the image no colour is under the mouse: the page shows none rather
        // than the last one.
        m_dialogs.autoCount->ShowPixelColor(PixelColor());
    }

    if (MarksCentre() && ViewCentreMarker::IsMarkerMode(m_mouseMode->Current()) && onImage) {
        m_centreMarker->Move(point);
        return;
    }

    // While the mouse is captured the move goes to whatever holds it: the split stroke first, then
    // the overlays in the order of GrabOverlay. If none of them holds anything, as in a selection
    // drag, the move falls through to the mode below.
    if (HasMouseCapture()) {
        if (m_counting->IsSplitStrokeMode()) {
            m_counting->ContinueSplitStroke(point);
            return;
        }
        if (m_calibration->HeldPart() != CalibrationNone) {
            m_calibration->Drag(point);
            return;
        }
        if (m_guideRect->Handle() != -1) {
            m_guideRect->Drag(point);
            return;
        }
        if (m_picture->HoldsRect()) {
            m_picture->DragRect(point);
            return;
        }
    }
    // An overlay's handle under the mouse keeps its cursor over the mode's own.
    const bool hovered =
        !HasMouseCapture() && onImage && !IsDrawingMeasurementObject() && UpdateHoverCursor(point);

    // A captured stroke has returned above, so here only the cursor is left to set. The return
    // keeps the modes below from replacing it.
    if (m_counting->IsSplitStrokeMode()) {
        SetViewCursor(CursorSplit);
        return;
    }
    switch (m_mouseMode->Current()) {
    case MouseModeTrack:
        if (!m_scrollTracker.IsTracking() && !hovered)
            SetViewCursor(CursorHand);
        break;
    case MouseModeSelect:
        if (hovered)
            break;
        // The capture tells a drag from a plain move over the selection. HandleLButtonUp makes the
        // same test before it ends the selection drag.
        if (!HasMouseCapture())
            m_selection->UpdateHoverCursor(point);
        else
            m_selection->Move(point);
        break;
    case MouseModeTool:
        if (m_tools.Kind() == kShapeKindSelect && Measures())
            LayerSetFlushRedraw(&m_document->Layers());
        // The tool gets moves with and without a button down, so it can follow the pointer between
        // two clicks.
        m_tools.CurrentTool()->OnMouseMove(&m_document->Layers(), this, flags, point);
        m_crossHair->MoveTo(point);
        break;
    case MouseModePipette:
        if (!hovered)
            SetViewCursor(onImage ? CursorPipette : CursorHand);
        // Runs off the image and over an overlay's handle too; only the cursor depends on those.
        m_mouseMode->ShowPipetteText(point);
        break;
    default:
        break;
    }
}

bool CScopeView::UpdateHoverCursor(const QPoint& point)
{
    if (m_calibration->UpdateHoverCursor(point))
        return true;
    if (m_guideRect->UpdateHoverCursor(point))
        return true;
    return m_picture->UpdateRectCursor(point);
}

// --- Release ---------------------------------------------------------------------

void CScopeView::HandleLButtonUp(Qt::KeyboardModifiers flags, bool released, const QPoint& point)
{
    // In these states OnLButtonDown gave the press to a counting dialog, so the release has
    // nothing to end.
    if (m_dialogs.manualCount || (m_dialogs.autoCount && m_dialogs.autoCount->IsPicking()))
        return;
    if (m_counting->IsSplitStrokeMode()) {
        // The flag is true from mouseReleaseEvent and false from OnCancelAction. It is handed on
        // to each holder below so that the two can be told apart.
        m_counting->EndSplitStroke(released);
        return;
    }
    if (MarksCentre() && ViewCentreMarker::IsMarkerMode(m_mouseMode->Current()))
        ReleaseMouseCapture();

    // A drag out still pending at the release is cancelled and uses the release up, so it cannot
    // also reach an overlay or a tool.
    if ((m_showsOwnImage && !m_document->Image()) || m_dragOut->IsPending()) {
        m_dragOut->Cancel();
        ReleaseMouseCapture();
        return;
    }
    if (m_calibration->Release(released, point))
        return;
    if (m_guideRect->Release(released, point))
        return;
    if (m_picture->HoldsRect()) {
        ReleaseMouseCapture();
        m_picture->ReleaseRect(released, point);
        return;
    }

    // Without the capture no selection drag is under way, so a cancel that comes between two drags
    // leaves the selection alone.
    if (m_mouseMode->Current() == MouseModeSelect && HasMouseCapture()) {
        m_selection->Release(released, point);
        return;
    }

    if (m_mouseMode->Current() == MouseModeTool && HasActiveLayer()) {
        if (m_tools.Kind() == kShapeKindSelect && Measures())
            LayerSetFlushRedraw(&m_document->Layers());
        // On a cancel the tool gets no button release; OnCancelAction has already called
        // CancelAction on the tools.
        if (released && HasActiveLayer())
            m_tools.CurrentTool()->OnLButtonUp(&m_document->Layers(), this, flags, point);
        // Sent after a cancel as well as after a release.
        if (IsProfileKind(m_tools.Kind()))
            emit ViewEvents::Instance().profileChanged(this);
    }
}

// --- Right button and cancel -------------------------------------------------------

void CScopeView::OnRButtonDown(Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (m_mouseMode->Current() == MouseModeSelect) {
        m_selection->Dismiss();
        return;
    }
    if (m_mouseMode->Current() != MouseModeTool)
        return;
    // With no current layer the tool has nothing to work on, so the right button goes to
    // OnTrackCommand instead.
    if (!HasActiveLayer()) {
        m_mouseMode->OnTrackCommand();
        return;
    }
    m_tools.CurrentTool()->OnRButtonDown(&m_document->Layers(), this, flags, point);
    RefreshProfileIfShown(this);
    // The select tool gets a move at the same point, so it looks at that place again after what
    // the press changed.
    if (m_tools.Kind() == kShapeKindSelect)
        m_tools.CurrentTool()->OnMouseMove(&m_document->Layers(), this, flags, point);
}

void CScopeView::OnRButtonUp(Qt::KeyboardModifiers flags, const QPoint& point)
{
    if (m_mouseMode->Current() == MouseModeTool && Measures() && HasActiveLayer()) {
        m_tools.CurrentTool()->OnRButtonUp(&m_document->Layers(), this, flags, point);
        RefreshProfileIfShown(this);
    }
}

LRESULT CScopeView::OnCancelAction()
{
    // Closing comes first because it clears the dialog pointers: HandleLButtonUp returns early
    // while a manual count is open or colours are being picked, and would then end no stroke or
    // drag.
    CloseModelessViewDialogs();
    m_tools.CancelAction();
    // The point of a cancel is not used: a rubber band keeps its last end.
    HandleLButtonUp(Qt::NoModifier, false, QPoint());
    return 0;
}

// --- Qt's mouse events ---------------------------------------------------------------

void CScopeView::mousePressEvent(QMouseEvent* event)
{
    // Qt gives a scroll area the mouse events of its viewport in viewport coordinates, so no
    // mapping is needed. toPoint rounds to the nearest pixel: 10.6 becomes 11.
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->modifiers(), point);
    else if (event->button() == Qt::MiddleButton)
        OnMButtonDown(event->modifiers());
    else
        return QAbstractScrollArea::mousePressEvent(event);
    // The view's buttons end here: nothing of them reaches the frame.
    event->accept();
}

void CScopeView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_scrollTracker.IsTracking())
        m_scrollTracker.Track(event->position().toPoint());
    else
        OnMouseMove(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CScopeView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_scrollTracker.IsTracking()) {
            m_scrollTracker.End();
            SetViewCursor(CursorHand);
            // Repaints only after a pan that moved; a plain click in the track mode costs no
            // redraw.
            if (m_scrollTracker.Moved())
                viewport()->update();
        } else {
            HandleLButtonUp(event->modifiers(), true, point);
        }
    } else if (event->button() == Qt::RightButton) {
        OnRButtonUp(event->modifiers(), point);
    } else {
        return QAbstractScrollArea::mouseReleaseEvent(event);
    }
    event->accept();
}

// --- Middle button, double click and touch gestures ------------------------------

void CScopeView::OnMButtonDown(Qt::KeyboardModifiers modifiers)
{
    // With Ctrl or Shift the picture goes to 1:1, else the whole image fits.
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        m_zoom->SetPercent(100);
    else if (HasContent())
        m_zoom->Fit(ViewZoom::FitWhole);
}

void CScopeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here and not to mousePressEvent. Outside full
    // screen it goes to the base class, which ignores it, so the parent widget is offered it.
    if (m_fullScreen->IsOn() && event->button() == Qt::LeftButton) {
        m_fullScreen->Toggle();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

bool CScopeView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Gesture:
        // A gesture's result is returned straight away, while touch events go on to the base class
        // after m_touch has seen them.
        return m_touch->OnGestureEvent(static_cast<QGestureEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        m_touch->OnTouchEvent(event);
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
