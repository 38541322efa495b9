// The frame's own commands: showing and hiding the panes, the toolbar context menu
// and the commands of the toolbar's boxes and drop-down buttons, the Custom menus,
// browse, the options and service dialogs, the windows dialog, and the messages
// other windows send to the frame.

#include "app/MainFrame.h"
#include "app/MainToolbarBoxes.h"
#include "app/MultiImageJobResults.h"
#include "ui/MdiTabGroups.h"

#include "core/BrandInfo.h"
#include "app/CaptureDevices.h"
#include "app/CameraSdks.h"
#include "core/LiveFrameSlot.h"
#include "app/ScopeApp.h"
#include "dialogs/ServiceDlgs.h"
#include "compose/composite/DyeListDlg.h"
#include "app/OpenFiles.h"
#include "app/WindowsManagerDialog.h"
#include "browse/BrowseFrame.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/settings/MeasurementOptions.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/DockablePaneEx.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "ui/ToolBarMenuButton.h"
#include "view/MouseMode.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewFullScreen.h"
#include "view/ViewMouseMode.h"
#include "view/ViewTools.h"
#include "view/VideoFrame.h"

#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

namespace {

// The space bar is held down, as the application's message filter follows it.
bool SpaceBarHeld()
{
    const CScopeApp* app = CScopeApp::Instance();
    return app && app->IsSpaceBarHeld();
}

// The live window shows a camera of the camera SDK.
bool LiveShowsCameraSdkCamera(const CScopeFrame* live)
{
    return live && live->SourceKind() == VELCOR_KIND_CAMERA_SDK;
}

// The live window's camera when it is a camera-SDK camera; the service dialogs ask
// for it at every call.
camsdk::ICameraDevice* LiveServiceCamera(const LiveFrameSlot& liveFrame)
{
    auto* live = qobject_cast<CVideoFrame*>(liveFrame.Get());
    if (!live || live->SourceKind() != VELCOR_KIND_CAMERA_SDK)
        return nullptr;
    return static_cast<camsdk::ICameraDevice*>(live->GetCaptureInterface());
}

} // namespace

void CMainFrame::RegisterPaneCommands()
{
    struct PaneCommand
    {
        UINT id;
        std::function<CDockablePaneEx*()> pane;
    };
    const PaneCommand commands[] = {
        {ID_VIEW_CAMERA_PANE, [this] { return m_wndCameraPane; }},
        {ID_VIEW_FOLDERS_PANE, [this] { return m_wndFoldersPane; }},
        {ID_VIEW_UNDO_PANE, [this] { return m_wndUndoPane; }},
        {ID_VIEW_LAYER_PANE, [this] { return m_measurementPanes ? m_measurementPanes->Layers() : nullptr; }},
        {ID_VIEW_MEASUREMENT_PANE, [this] { return m_measurementPanes ? m_measurementPanes->Properties() : nullptr; }},
        {ID_VIEW_MEASUREMENT_SHEET, [this] { return m_measurementPanes ? m_measurementPanes->Sheet() : nullptr; }},
        {ID_VIEW_HISTOGRAM, [this] { return m_wndHistogramPane; }},
        {ID_VIEW_HISTOGRAM_PANE, [this] { return m_wndHistogramPane; }},
        {ID_VIEW_COUNT, [this] { return m_wndCountPane; }},
    };
    for (const PaneCommand& command : commands) {
        const auto pane = command.pane;
        OnCommand(command.id, [pane] {
            CDockablePaneEx* p = pane();
            if (!p)
                return;
            if (p->isHidden()) {
                p->show();
            } else {
                p->hide();
            }
        });
        OnUpdateCommand(command.id, [pane](CommandUi& ui) {
            const CDockablePaneEx* p = pane();
            ui.Enable();
            ui.SetCheck(p && !p->isHidden() ? 1 : 0);
        });
    }
}

void CMainFrame::RegisterFrameCommands()
{
    RegisterPaneCommands();
    RegisterToolbarCommands();
    RegisterStatusPaneUpdates();
    // The states of Process > Stitch and Process > High Dynamic Range.
    OnUpdateCommand(ID_PROCESS_STITCH, [this](CommandUi& ui) { m_jobResults->UpdateStitchCommand(ui); });
    OnUpdateCommand(ID_PROCESS_HDR, &MultiImageJobResults::UpdateHdrCommand);

    OnCommand(ID_VIEW_BROWSE, [this] {
        if (IsAnyViewFullScreen())
            return;
        ShowBrowseFrame();
        const bool autoFolders =
            AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AutoFoldersPane"), 1) != 0;
        if (autoFolders && m_wndFoldersPane && m_wndFoldersPane->isHidden()) {
            m_wndFoldersPane->show();
            m_wndFoldersPane->raise();
            m_wndFoldersPane->setFocus();
        }
    });
    OnCommand(ID_OPTIONS_MEASUREMENT, [this] { ShowMeasurementOptions(*m_windowServices.measurement, 0); });
    OnCommand(ID_OPTIONS_AUTO_CORRECTION, [this] { RunAutoClippingDialog(this); });
    OnCommand(ID_WINDOW_MANAGER, [this] { ShowWindowsDialog(); });
    OnCommand(ID_OPTIONS_DYE_LIST, [] { RunDyeListEditor(theApp.Composites()); });
    OnUpdateCommand(ID_OPTIONS_DYE_LIST, [](CommandUi& ui) { ui.Enable(DyeListEditorAllowed(theApp.Composites())); });
    // The capture library's diagnosis, of the live source when there is one.
    OnCommand(ID_HELP_DIAGNOSE, [this] {
        const auto* live = qobject_cast<const CVideoFrame*>(LiveFrame().Get());
        velcor_diagnose(live ? live->CaptureHandle() : nullptr, this);
    });

    // The service commands answer only while the space bar is held down.
    OnCommand(ID_SERVICE_SETTINGS, [this] {
        if (!SpaceBarHeld())
            return;
        // True when the dialog ended with OK and changed the service switch it edits.
        const ServiceFlagCalls flags{m_sdks.wrenlox.DllgetPrivateFlag, m_sdks.wrenlox.DllputPrivateFlag,
                                     m_sdks.quorbel.PriFlag};
        if (RunSecretDialog(flags, m_factoryModeOff, this) && theApp.EnumerateCameras())
            PostMessage(this, wm::RefillDeviceList, 0, 1);
    });
    const auto serviceCamera = [this] { return LiveServiceCamera(LiveFrame()); };
    OnCommand(ID_SERVICE_VENDOR_REQUEST, [this, serviceCamera] {
        if (SpaceBarHeld() && LiveShowsCameraSdkCamera(LiveFrame().Get()))
            RunVendorRequestDialog(serviceCamera, this);
    });
    OnCommand(ID_SERVICE_AD_OFFSET, [this, serviceCamera] {
        if (SpaceBarHeld() && LiveShowsCameraSdkCamera(LiveFrame().Get()))
            RunAdOffsetDialog(serviceCamera, this);
    });
}

void CMainFrame::ShowWindowsDialog()
{
    CMFCWindowsManagerDialogEx dialog(m_tabGroups, this);
    dialog.DoModal();
}

void CMainFrame::OnToolbarContextMenu(QWidget* clicked, const QPoint& screenPoint)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(HasTelescopeMenus() ? 370 : 416, this);
    if (!menu)
        return;
    const bool onMainToolBar = clicked && m_wndToolBar &&
                               (clicked == m_wndToolBar || m_wndToolBar->isAncestorOf(clicked));
    // The menu bar lies in the same dock as the main toolbar: a click there counts
    // as one on the toolbar's dock.
    const bool onToolBarDock = clicked && (clicked == menuBar() || menuBar()->isAncestorOf(clicked));
    if (onMainToolBar) {
        menu->addSeparator();
        auto* reset = new QAction(Text(u"ids_toolbarreset"), menu.get());
        reset->setData(ID_TOOLBAR_RESET);
        connect(reset, &QAction::triggered, this, [] { AppCommands().Execute(ID_TOOLBAR_RESET); });
        menu->addAction(reset);
    } else if (!onToolBarDock && menu->actions().size() > 2) {
        // Customize Toolbar... and its separator are only for the main toolbar.
        const QList<QAction*> actions = menu->actions();
        menu->removeAction(actions[actions.size() - 1]);
        menu->removeAction(actions[actions.size() - 2]);
    }
    parlo_menu(menu.get());
    ShowPopup(*menu, screenPoint);
}

void CMainFrame::OnOpenDibInNewWindow(Message& m)
{
    // The page belongs to the frame now; a window that cannot be made frees it.
    DibHandle page;
    if (!m.TakeValue(page) || !page)
        return;
    OpenDibInImageWindow(std::move(page), 0.0, nullptr, false);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget* clicked = childAt(event->pos());
    for (QWidget* w = clicked; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QToolBar*>(w) || qobject_cast<QDockWidget*>(w) || qobject_cast<QMenuBar*>(w)) {
            OnToolbarContextMenu(clicked, event->globalPos());
            event->accept();
            return;
        }
    }
    QMainWindow::contextMenuEvent(event);
}

// ---------------------------------------------------------------------------
// The main toolbar

void CMainFrame::RegisterToolbarCommands()
{
    // The boxes act on their own signals; their commands are handled so that their
    // places on the toolbar show.
    for (UINT id : {ID_TOOLBAR_ZOOM, ID_TOOLBAR_UNIT, ID_TOOLBAR_MAGNIFICATION, ID_TOOLBAR_IMAGE_TYPE})
        OnCommand(id, [] {});
    // The unit and magnification boxes show the active picture's calibration,
    // which a window switch, a picture arriving or a calibration changes.
    for (UINT id : {ID_TOOLBAR_UNIT, ID_TOOLBAR_MAGNIFICATION})
        OnUpdateCommand(id, [this](CommandUi& ui) {
            ui.Enable(true);
            m_toolbarBoxes->ShowActiveCalibration();
        });
    OnCommand(ID_TOOLBAR_TARGET, [this] { m_toolbarBoxes->ChooseTarget(); });
    // The drop-down buttons open their menus; while no view decides about them they
    // are disabled.
    for (const UINT id : MainToolbarBoxes::DropDownCommands()) {
        OnCommand(id, [this, id] {
            if (auto* button = qobject_cast<CMFCToolBarMenuButtonNoCustomize*>(m_toolbarBoxes->DropDownButton(id)))
                button->OnClick();
        });
        if (id != ID_TOOLBAR_GOTO)
            OnUpdateCommand(id, [](CommandUi& ui) { ui.Enable(false); });
    }
    OnUpdateCommand(ID_SETUP_VIDEO_WATERMARK, [](CommandUi& ui) { ui.Enable(false); });
    // Without a view the measurement objects are listed greyed.
    OnUpdateCommandRange(ID_MEASURE_CUSTOM_FIRST, ID_MEASURE_CUSTOM_LAST, [](CommandUi& ui) {
        if (IMeasurementTools* tools = MeasurementTools())
            tools->UpdateMeaobjCommand(nullptr, ui, false);
        else
            ui.Enable(false);
    });
}

void CMainFrame::WatchCustomMenu(QMenu* menu)
{
    static const char kWatched[] = "customMenuWatched";
    if (!menu || menu->property(kWatched).toBool())
        return;
    menu->setProperty(kWatched, true);
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        // Only an edition with the measurement tools lists their objects.
        IMeasurementTools* tools = MeasurementTools();
        if (!tools)
            return;
        const CScopeFrame* frame = ActiveScopeFrame();
        CScopeView* view = frame ? frame->View() : nullptr;
        tools->BuildMeaobjMenu(menu, view ? &view->Document()->Layers() : nullptr,
                               view && view->MouseMode().Current() == MouseModeTool);
    });
}

void CMainFrame::WatchCustomMenus()
{
    QAction* first = AppCommands().FindAction(ID_MEASURE_CUSTOM_FIRST);
    if (!first)
        return;
    for (QObject* holder : first->associatedObjects())
        WatchCustomMenu(qobject_cast<QMenu*>(holder));
}
