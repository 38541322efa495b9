// The mouse modes of a view and their commands.

#include "view/ViewMouseMode.h"

#include "core/BrandInfo.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/MouseMode.h"
#include "view/PixelReadout.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"
#include "view/ViewCrossHair.h"
#include "view/ViewEvents.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"

// The mode is copied from the tool choice once; later changes made through other views do not
// reach this one.
ViewMouseMode::ViewMouseMode(CScopeView& view, ToolChoice& tools)
    : ViewCollaborator(view)
    , m_tools(tools)
    , m_mode(tools.MouseMode())
{
    // Only this view falls back. The tool choice keeps the pipette, so the next image view still
    // starts with it.
    if (!view.ShowsOwnImage() && m_mode == MouseModePipette)
        m_mode = MouseModeTrack; // the pipette reads image pixels only
}

void ViewMouseMode::RegisterCommands()
{
    m_view.OnCommand(ViewCommandContext::View, ID_VIEW_TRACK, [this] { OnTrackCommand(); });
    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_IMAGE_SELECT, [this] { OnSelectCommand(); });
    m_view.OnCommand(ViewCommandContext::View, ID_VIEW_PIPETTE, [this] { OnPipetteCommand(); });

    auto modeUpdate = [this](int mode) {
        // The returned handler holds its own copy of the mode, so it stays valid after this method
        // and `modeUpdate` are gone.
        return [this, mode](CommandUi& ui) {
            ui.SetCheck(m_mode == mode ? 1 : 0);
            ui.Enable(m_view.HasImageOrSource() && (mode != MouseModePipette || m_view.ShowsOwnImage()));
        };
    };
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_TRACK, modeUpdate(MouseModeTrack));
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_IMAGE_SELECT, modeUpdate(MouseModeSelect));
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_PIPETTE, modeUpdate(MouseModePipette));
}

// Writes the mode to the view and to the tool choice; Set changes the view alone.
void ViewMouseMode::Switch(int mode)
{
    m_tools.SetMouseMode(m_mode = mode);
    ClearState();
}

void ViewMouseMode::ClearState()
{
    m_view.Counting().SetSplitStrokeMode(false);
    m_view.CrossHair().Hide();
    m_view.viewport()->update();
}

void ViewMouseMode::OnTrackCommand()
{
    if (!m_view.HasImageOrSource() || m_mode == MouseModeTrack)
        return;
    Switch(MouseModeTrack);
}

void ViewMouseMode::OnPipetteCommand()
{
    if (!m_view.HasImageOrSource() || !m_view.ShowsOwnImage() || m_mode == MouseModePipette)
        return;
    Switch(MouseModePipette);
}

void ViewMouseMode::OnSelectCommand()
{
    if (!m_view.HasImageOrSource())
        return;
    if (m_mode != MouseModeSelect) {
        // Does what Switch does, with one step in between: the layer is dropped after the mode is
        // set, so that FitCurrentLayer, if told of it, no longer finds the drawing mode and does
        // not turn to tracking.
        m_tools.SetMouseMode(m_mode = MouseModeSelect);
        if (m_view.Measures())
            LayerSetMakeLayerCurrent(&m_view.Document()->Layers(), -1);
        ClearState();
    }
    // Outside the mode test, so choosing Select again while already selecting still dismisses the
    // present rectangle.
    m_view.Selection().Dismiss();
}

void ViewMouseMode::FitCurrentLayer()
{
    // Without a layer only this view leaves drawing, and new views still start in it. In the other
    // branch the change to tracking goes to the tool choice too.
    if (LayerSetCurrentLayer(&m_view.Document()->Layers()) == -1) {
        // Drawing needs a layer: without one the view goes back to scrolling.
        if (m_mode == MouseModeTool)
            m_mode = MouseModeTrack;
        m_view.CrossHair().Hide();
        m_view.viewport()->update();
    } else {
        // A layer to work on: the rectangle selection gives way to it.
        if (m_mode == MouseModeSelect) {
            m_tools.SetMouseMode(m_mode = MouseModeTrack);
            m_view.Selection().Reset();
            // Runs after the reset, so that counting takes its region from a selection already
            // cleared.
            m_view.Counting().ApplyRoi();
            m_view.viewport()->update();
        }
    }
}

void ViewMouseMode::ShowPipetteText(const QPoint& point) const
{
    if (!m_view.ShowsOwnImage() || !m_view.Document()->Image())
        return;
    QPoint p;
    // Off the image the text is empty, which clears the pane instead of leaving the last pixel's
    // values.
    const QString text = m_view.ClientToImagePoint(point, p) ? PipetteText(m_view.Document()->Image(), p) : QString();
    emit ViewEvents::Instance().statusPaneText(kPipettePaneId, text);
}
