// Which view the panes follow: activation of an image or live view, the histogram
// pane, the zoom box, and the view's reaction to changes of its measurements.

#include "view/ScopeView.h"

#include "app/ProcessState.h"
#include "app/LiveGeometry.h"
#include "imaging/DibHistogram.h"
#include "imaging/histogram/HistogramPane.h"
#include "view/CameraRoi.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewEvents.h"
#include "view/ViewTools.h"


#include <algorithm>

namespace {

// Measurement changes the view reacts to.
constexpr int kSelectionChanged = 6;
constexpr int kCurrentLayerChanged = 8;
// Live sources whose camera object feeds the histogram: the camera SDK's.
constexpr int kSdkCameraSource = 1;

// The views a manual count dialog may be open on: the image views, then the live
// window's.
std::vector<CScopeView*> ViewsInOrder()
{
    std::vector<CScopeView*> views;
    if (const ScopeViewList* list = AttachedOpenViewList())
        views = *list;
    if (CScopeFrame* live = g_pLiveFrame.Get(); live && live->View())
        views.push_back(live->View());
    return views;
}

bool HasCaptureHandle(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    return video && video->CaptureHandle();
}

} // namespace

void CScopeView::OnActivateView(bool activate, CScopeView* activated, CScopeView*)
{
    if (activate && activated == this) {
        // Another window's calibration dialog ends with the switch. (Moving the
        // focus into a dialog deactivates no window, so only a switch counts.)
        for (CScopeView* view : ViewsInOrder())
            if (view != this)
                view->Calibration().CloseDialog();
        ViewEvents& events = ViewEvents::Instance();
        emit events.otherViewsRefresh(this);
        // The undo pane shows this view's history.
        ShowUndoHistoryInPane(this);
        SetActiveLayerSet(this);
        emit events.countResultsFollow(this, IsImageViewKind(m_kind));
        if (g_toolsLiveView != kToolsLiveViewLocked)
            g_toolsLiveView = IsVideoViewKind(m_kind) ? 1 : 0;
        emit events.profileFollows(this);
        const bool hasContent = IsVideoViewKind(m_kind) ? HasCaptureHandle(m_frame) : Image() != nullptr;
        if (hasContent)
            ShowZoom();
        if (!m_dialogs.manualCount)
            TakeOverManualCountDialog();
    }
    // What the scroll view's own activation does: the keys go to the view.
    if (activate && activated == this)
        setFocus(Qt::ActiveWindowFocusReason);
}

void CScopeView::TakeOverManualCountDialog()
{
    CScopeView* owner = nullptr;
    for (CScopeView* view : ViewsInOrder()) {
        if (view != this && view->m_dialogs.manualCount) {
            owner = view;
            break;
        }
    }
    if (!owner)
        return;
    IManualCountDialog* dialog = std::exchange(owner->m_dialogs.manualCount, nullptr);
    // The marks stay with the view they were set on; the dialog keeps the types.
    owner->m_counting.CountMarks() = dialog->DetachFromView();
    owner->viewport()->update();

    m_dialogs.manualCount = dialog;
    dialog->SetView(this);
    std::swap(dialog->MarkTypes(), m_counting.CountMarks());
    std::vector<ManualCountMarkType>& types = dialog->MarkTypes();
    if (types.empty() && !dialog->DefaultTypes().empty())
        types = dialog->DefaultTypes();
    const int count = int(types.size());
    dialog->SetCurrentType(count == 0 ? -1 : std::min(dialog->CurrentType(), count - 1));
    dialog->FillTypeList();
    dialog->MarksChanged();
    viewport()->update();
}

void CScopeView::ShowZoom()
{
    ViewEvents& events = ViewEvents::Instance();
    if (IsVideoViewKind(m_kind)) {
        const LiveGeometry& g = g_liveGeometry;
        // A zero denominator stands for 100 %.
        if (g.zoomDenominator > 0 && g.zoomNumerator > 0)
            emit events.zoomShown(unsigned(g.zoomNumerator), unsigned(g.zoomDenominator));
        else
            emit events.zoomShown(1, 1);
        return;
    }
    if (m_zoom.den > 0 && m_zoom.num > 0)
        emit events.zoomShown(unsigned(m_zoom.num), unsigned(m_zoom.den));
}

void CScopeView::UpdateHistogramPane(bool show)
{
    CHistogramPane* pane = HistogramPane();
    if (!pane)
        return;
    if (show && pane->IsShown()) {
        if (IsImageViewKind(m_kind)) {
            if (!HasImage())
                return;
            pane->SetSource(nullptr, 0);
            DibHistogram histogram;
            if (ComputeDibHistogram(Image(), histogram))
                SetHistogramPaneData(histogram.bitsPerChannel, histogram.monochrome, std::move(histogram.bins));
            else
                SetHistogramPaneData(0, 1, {});
        } else if (m_kind == ViewKindLive) {
            const LiveCameraLink& link = m_frame->CameraLink();
            if (m_frame->SourceKind() == kSdkCameraSource && link.camera)
                pane->SetSource(link.camera, m_frame->SourceKind());
        }
        return;
    }
    if (IsImageViewKind(m_kind))
        SetHistogramPaneData(0, 1, {});
    else if (m_kind == ViewKindLive)
        pane->SetSource(m_frame->CameraLink().camera, 0); // detaches, keeping what is shown
}

void CScopeView::RefreshLineProfile()
{
    emit ViewEvents::Instance().profileChanged(this);
}

void CScopeView::OnMeasureChange(int code)
{
    m_lastMeasureChange = code;
    if (code == kCurrentLayerChanged) {
        if (LayerSetCurrentLayer(&m_document->Layers()) == -1) {
            // Drawing needs a layer: without one the view goes back to scrolling.
            if (m_mouseMode == MouseModeTool)
                m_mouseMode = MouseModeTrack;
            m_crossHair.Hide();
            viewport()->update();
        } else {
            // A layer to work on: the rectangle selection gives way to it.
            if (m_mouseMode == MouseModeSelect) {
                g_mouseMode = m_mouseMode = MouseModeTrack;
                m_selection.Reset();
                m_counting.ApplyRoi();
                viewport()->update();
            }
        }
    }
    if (code == kCurrentLayerChanged || code == kSelectionChanged)
        RefreshLineProfile();
}
