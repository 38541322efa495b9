// The live road's commands (devices, videos, streams, Capture Image), the Capture
// menu (record, batch record, time lapse, broadcast), the folder commands of the
// astronomy edition, the grid presets of the View menu, and the frame's messages
// about automatic saves, the closed video file and the panes.

#include "app/MainFrameCapture.h"
#include "app/MainFrame.h"
#include "app/MainLiveSources.h"
#include "ui/MdiTabGroups.h"

#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "core/LiveFrameSlot.h"
#include "app/ScopeApp.h"
#include "core/TextFormat.h"
#include "browse/FoldersPane.h"
#include "camera/CameraPane.h"
#include "capture/LiveRecording.h"
#include "capture/RecordNaming.h"
#include "capture/SaveFailures.h"
#include "core/SaveFolders.h"
#include "capture/SaveQueue.h"
#include "capture/TimedCapture.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "ui/DockablePaneEx.h"
#include "ui/ToolBarEx.h"
#include "ui/ToolBarMenuButton.h"
#include "view/GridPresetManager.h"
#include "view/GridPresets.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewFullScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The commands and their menu states work on whichever live window the frame's slot holds at the
// moment of the call, so the handlers registered here keep no window pointer between calls. Free
// functions decide texts, check marks and folders from that window and its capture library handle;
// the frame's registration methods bind them to command ids. What the save and recording work
// reports comes back as messages to OnCaptureMessage, which asks the slot again because the live
// window may have closed meanwhile.
constexpr std::uint32_t kBusyTimedCapture = 0x8;

// The cast gives null both for no live window and for a window that is not a video window, so
// callers need to test only the handle before they pass it to the capture library.
HVELCOR LiveHandle(const CScopeFrame* live)
{
    const auto* video = qobject_cast<const CVideoFrame*>(live);
    return video ? video->CaptureHandle() : nullptr;
}

QString MainFrameCaptureTr(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

} // namespace

// ---------------------------------------------------------------------------
// Menu states

void UpdateRecordCommand(CommandUi& ui, const CScopeFrame* live)
{
    const HVELCOR handle = LiveHandle(live);
    // Asked before the conditions for starting: a running recording must stay stoppable even when
    // RecordingMayStart would refuse a new one.
    if (handle && velcor_fcapturing(handle)) {
        ui.SetText(MainFrameCaptureTr("ids_videostoprecord"));
        ui.Enable(true);
        return;
    }
    ui.SetText(MainFrameCaptureTr("ids_videostartrecord"));
    ui.Enable(handle && RecordingMayStart(live) && velcor_fsource(handle));
}

void UpdateBatchRecordCommand(CommandUi& ui, const CScopeFrame* live)
{
    const HVELCOR handle = LiveHandle(live);
    const bool running = IsBatchRecording(live);
    ui.SetCheck(running ? 1 : 0);
    // A running batch keeps the command enabled whatever the source is doing, so that it can be
    // ended. To start one, the source must be idle: a single recording in progress blocks it.
    ui.Enable(live && (running || (handle && RecordingMayStart(live) && velcor_fsource(handle) &&
                                   !velcor_fcapturing(handle) && live->SourceKind() == VELCOR_KIND_CAMERA_SDK)));
}

void UpdateTimeLapseCommand(CommandUi& ui, const CScopeFrame* live, bool fullScreen, bool telescopeMenus)
{
    const bool running = live && live->IsTimedCaptureRunning();
    ui.SetCheck(running ? 1 : 0);
    // Stop is settled before the blocking conditions below. A running capture can therefore be
    // ended in full screen or while a video writer is open, when a new one could not start.
    if (running) {
        ui.SetText(MainFrameCaptureTr(telescopeMenus ? "ids_stopacapture" : "ids_videostoptimelapse"));
        ui.Enable(true);
        return;
    }
    ui.SetText(MainFrameCaptureTr(telescopeMenus ? "ids_startacapture" : "ids_videostarttimelapse"));
    if (!live || IsBatchRecording(live) || live->IsStillPending() || fullScreen) {
        ui.Enable(false);
        return;
    }
    // The video file of the last time lapse is still being written.
    CaptureQueues* queues = AppCaptureQueues();
    // Without capture queues there is no writer to wait for, and the decision falls through to
    // whether a frame can be grabbed.
    if (queues && queues->HasVideoWriter()) {
        ui.Enable(false);
        return;
    }
    ui.Enable(CanGrabLiveFrame(live));
}

void UpdateBroadcastCommand(CommandUi& ui, const CScopeFrame* live)
{
    const HVELCOR handle = LiveHandle(live);
    if (live && handle && live->CanRecord()) {
        ui.Enable(true);
        ui.SetText(MainFrameCaptureTr(velcor_fbroadcasting(handle) ? "ids_stopbroadcast" : "ids_startbroadcast"));
        return;
    }
    ui.SetText(MainFrameCaptureTr("ids_startbroadcast"));
    ui.Enable(false);
}

void SelectFolderInFoldersPane(const QString& path)
{
    const CMainFrame* main = AppMainWindow();
    CDockablePaneEx* pane = main ? main->Pane(kFoldersPaneId) : nullptr;
    auto* folders = pane ? qobject_cast<CFoldersPane*>(pane->Content()) : nullptr;
    if (!folders)
        return;
    // The folder is selected while the pane may still be hidden, so a pane that then appears
    // already stands on it. A missing main window, pane or folder tree ends the function above
    // without effect.
    folders->SelectFolder(path);
    if (!pane->isVisible())
        pane->show();
}

int WatermarkTransparency(int stored)
{
    // Masking comes before the limit, which keeps the result within 0 to 99 for any stored value:
    // 306 is 0x132, its low byte 0x32 gives 50; 255 gives 99, and so does -1, whose low byte is
    // 255.
    return std::min(stored & 0xFF, 99);
}

// ---------------------------------------------------------------------------
// Commands

void CMainFrame::RegisterLiveCommands()
{
    // The handlers below hold a reference to this object, not to the pointer member. It must exist
    // before they are registered and live as long as they can be called; replacing it later would
    // leave them with a dangling reference.
    m_liveSources = std::make_unique<MainLiveSources>(*this, *m_liveServices);
    MainLiveSources& live = *m_liveSources;

    const auto always = [](CommandUi& ui) { ui.Enable(); };
    const LiveFrameSlot& liveFrame = LiveFrame();
    // The slot is captured, not the window in it, so the state follows each opening and closing of
    // the live window. The commands that use this rule open a source only while there is none.
    const auto withoutLive = [&liveFrame](CommandUi& ui) { ui.Enable(liveFrame.Get() == nullptr); };
    OnCommandRange(ID_DEVICE_FIRST, ID_DEVICE_LAST, [&live](UINT id) { live.OpenCaptureDevice(id); });
    OnUpdateCommandRange(ID_DEVICE_FIRST, ID_DEVICE_LAST, always);
    OnCommand(ID_FILE_OPEN_VIDEO, [&live] { live.OpenVideo(); });
    OnUpdateCommand(ID_FILE_OPEN_VIDEO, withoutLive);
    // The edition is asked once, at registration. With the telescope menus these two commands get
    // no handler here at all, rather than a disabled state.
    if (!HasTelescopeMenus()) {
        OnCommand(ID_FILE_OPEN_BROADCAST, [&live] { live.OpenBroadcast(); });
        OnUpdateCommand(ID_FILE_OPEN_BROADCAST, withoutLive);
        OnCommand(ID_FILE_OPEN_URL, [&live] { live.OpenUrl(); });
        OnUpdateCommand(ID_FILE_OPEN_URL, always);
    }
    // Capture Image: the live window's capture, with or without its focus.
    OnCommand(ID_CAPTURE_IMAGE, [&liveFrame] {
        // Tested again although the update rule disables the command without a live window: the
        // command can still arrive after that window has closed.
        if (CScopeFrame* live = liveFrame.Get())
            live->Snap();
    });
    OnUpdateCommand(ID_CAPTURE_IMAGE, [&liveFrame](CommandUi& ui) {
        const CScopeFrame* live = liveFrame.Get();
        ui.Enable(live && live->CanSnap());
    });
    OnCommand(ID_WINDOW_ACTIVATE_VIDEO, [&live] { live.ActivateLiveWindow(); });
    OnUpdateCommand(ID_WINDOW_ACTIVATE_VIDEO, [&liveFrame](CommandUi& ui) { ui.Enable(liveFrame.Get() != nullptr); });
    OnCommand(ID_PROCESS_STACKING, [&live] { live.StackImages(); });
    OnUpdateCommand(ID_PROCESS_STACKING, always);
}

void CMainFrame::RegisterCaptureCommands()
{
    const LiveFrameSlot& liveFrame = LiveFrame();
    OnCommand(ID_CAPTURE_RECORD, [this, &liveFrame] {
        if (CScopeFrame* live = liveFrame.Get())
            ToggleLiveRecording(live, false, m_captureOffers);
    });
    OnUpdateCommand(ID_CAPTURE_RECORD, [&liveFrame](CommandUi& ui) { UpdateRecordCommand(ui, liveFrame.Get()); });
    // Batch recording and broadcasting exclude each other by edition: just one of the two gets its
    // handlers.
    if (HasTelescopeMenus()) {
        OnCommand(ID_CAPTURE_BATCH_RECORD, [&liveFrame] {
            if (CScopeFrame* live = liveFrame.Get())
                ToggleBatchRecording(live);
        });
        OnUpdateCommand(ID_CAPTURE_BATCH_RECORD,
                        [&liveFrame](CommandUi& ui) { UpdateBatchRecordCommand(ui, liveFrame.Get()); });
    } else {
        OnCommand(ID_CAPTURE_BROADCAST, [&liveFrame] {
            if (CScopeFrame* live = liveFrame.Get())
                ToggleBroadcast(live);
        });
        OnUpdateCommand(ID_CAPTURE_BROADCAST, [&liveFrame](CommandUi& ui) { UpdateBroadcastCommand(ui, liveFrame.Get()); });
    }
    OnCommand(ID_CAPTURE_TIMELAPSE, [this, &liveFrame] {
        if (CScopeFrame* live = liveFrame.Get())
            ToggleAutoCapture(live, m_captureOffers);
    });
    OnUpdateCommand(ID_CAPTURE_TIMELAPSE, [this, &liveFrame](CommandUi& ui) {
        // The full screen state and the edition are passed in as plain values, so the rule itself
        // needs no frame.
        UpdateTimeLapseCommand(ui, liveFrame.Get(), IsAnyViewFullScreen(), HasTelescopeMenus());
    });

    OnCommand(ID_BROWSE_RECORD_FOLDER, [] { OpenRecordFolder(); });
    OnCommand(ID_BROWSE_IMAGE_FOLDER, [] { OpenAstronomyImageFolder(); });

    OnCommand(ID_GRID_PRESET_MANAGEMENT, [this] { OnGridPresetManagement(); });
}

void OpenRecordFolder()
{
    ShellOpen(GetRecordFolder());
}

QString CaptureFolderOf(const CScopeFrame* live, const CaptureOffers& offers)
{
    if (!live)
        return QString();
    const auto folderOf = [](const QString& file) {
        return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    };
    // A timed capture is asked first and decides alone, whatever the recorder's handle says. The
    // order of the tests is the order of precedence: timed capture, batch, single recording, then
    // the source's own file.
    if (live->IsTimedCaptureRunning()) {
        if (offers.telescopeCameras)
            return AstronomyImageFolder();
        const QString& path = LiveAutoCaptureSettings().path;
        // The setting holds a file name when the capture writes a video and a folder when it
        // writes single images. With videoFile set, "C:/lapse/run.avi" gives "C:/lapse"; without
        // it, "C:/lapse" is returned as it stands.
        return LiveTimedCapture().videoFile ? folderOf(path) : path;
    }
    // Asked before the recorder, so a batch answers with the record folder even at a moment when
    // the handle is not capturing.
    if (offers.telescopeCameras && IsBatchRecording(live))
        return GetRecordFolder();
    if (const HVELCOR handle = LiveHandle(live); handle && velcor_fcapturing(handle)) {
        char16_t path[261] = {};
        // Zero means the library filled in the path. On failure the folder stays empty, and
        // OpenCaptureFolder then does nothing because a recording is running.
        return velcor_filepath(handle, path) == 0 ? folderOf(QString::fromUtf16(path)) : QString();
    }
    return live->SourceKind() == VELCOR_KIND_FILE ? folderOf(live->SourcePath()) : QString();
}

void OpenCaptureFolder(CScopeFrame* live, const CaptureOffers& offers)
{
    if (!live)
        return;
    const QString folder = CaptureFolderOf(live, offers);
    if (!folder.isEmpty()) {
        ShellOpen(folder);
        return;
    }
    // Nothing is written and the source has no folder: the camera's own commands.
    const bool capturing = live->IsTimedCaptureRunning() || IsBatchRecording(live) ||
                           (LiveHandle(live) && velcor_fcapturing(LiveHandle(live)));
    // The folder can also be empty during a capture, when the library could not name its file.
    // Opening a diagnosis or driver dialog must not be the answer then.
    if (capturing)
        return;
    // The diagnosis is the main window's command; the driver dialog the live window's.
    if (CMainFrame* main = AppMainWindow(); live->SourceKind() == VELCOR_KIND_CAMERA_SDK && main)
        PostMessage(main, WM_COMMAND, ID_HELP_DIAGNOSE);
    else if (live->SourceKind() == VELCOR_KIND_VIDEO_CLASS)
        PostMessage(live, WM_COMMAND, ID_SETUP_VIDEO_PROPERTIES);
}

QString AstronomyImageFolder()
{
    QString folder;
    GetProfileSaveFolder(folder, QStringLiteral("Autoastro"), true);
    // The sub-folder is worked out from the mode and the current save target at every call, so a
    // path kept from an earlier call may no longer be the one in use.
    folder = AppendSaveSubfolder(folder, AppAutoastroSettings().subfolderMode, CurrentSaveTarget());
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

void OpenAstronomyImageFolder()
{
    ShellOpen(AstronomyImageFolder());
}

bool CMainFrame::OnGotoButton()
{
    const CScopeFrame* live = LiveFrame().Get();
    const HVELCOR handle = LiveHandle(live);
    // The recorder is asked before the timed capture: when both are active, the record folder
    // opens. The result tells the caller whether a folder was opened; false leaves the click to
    // it.
    if (handle && velcor_fcapturing(handle)) {
        OpenRecordFolder();
        return true;
    }
    if (live && live->IsTimedCaptureRunning()) {
        OpenAstronomyImageFolder();
        return true;
    }
    return false;
}

void CMainFrame::OnGridPresetManagement()
{
    if (m_windowServices.gridPresets)
        RunGridPresetManager(*m_windowServices.gridPresets, this);
}

void CMainFrame::FillGridPresetMenu(QMenu* submenu)
{
    const CScopeFrame* frame = ActiveScopeFrame();
    const bool enabled = frame && frame->View() && frame->View()->HasImage();
    const std::vector<GridPreset> presets =
        m_windowServices.gridPresets ? *m_windowServices.gridPresets : std::vector<GridPreset>();
    // QMenu::clear deletes only actions that the submenu owns. Those added below come from the
    // command router and are fetched again by id at each filling.
    submenu->clear();
    if (presets.empty()) {
        // This action also serves the first preset, whose id is ID_GRID_PRESET_NONE + 0. Text and
        // enabled state must therefore be set on every filling, or the placeholder would leave its
        // own behind.
        QAction* none = AppCommands().Action(ID_GRID_PRESET_NONE);
        none->setText(MainFrameCaptureTr("ids_none"));
        none->setEnabled(false);
        submenu->addAction(none);
        return;
    }
    // The limit keeps the ids within the block set aside for the menu; presets beyond it are not
    // listed.
    for (std::size_t i = 0; i < presets.size() && i < std::size_t(kMenuGridPresets); ++i) {
        QAction* action = AppCommands().Action(UINT(ID_GRID_PRESET_NONE + i));
        QString name = presets[i].name;
        // Qt reads a single ampersand as a mnemonic mark: "R&D" must become "R&&D" to show as
        // typed. The replacement works in place, hence the local copy of the name.
        action->setText(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setEnabled(enabled);
        action->setVisible(true);
        submenu->addAction(action);
    }
}

// ---------------------------------------------------------------------------
// Messages

bool CMainFrame::OnCaptureMessage(Message& m)
{
    switch (m.id) {
    case wm::SaveFailed: {
        QString path;
        m.TakeValue(path);
        // A time-lapse stops at its first failed write and says so once; other
        // failures are told once a burst.
        ReportCaptureSaveFailure(LiveFrame().Get(), path, int(m.wParam));
        return true;
    }
    case wm::RecordingClosed: {
        // The video file of a timed capture is complete: the capture ends. A write
        // that failed closed it early: the user hears why, and what is kept.
        if (CScopeFrame* live = LiveFrame().Get())
            OnTimedCaptureVideoClosed(live);
        else
            NotifyCaptureState(CameraPane(), false, kBusyTimedCapture);
        // Zero stands for a file closed without failure. The capture is ended above before the box
        // appears, since the box waits for the user. Both values go into one arg call, so a
        // percent sign in the reason or path is not taken for a placeholder.
        if (m.wParam != 0)
            ShowMessageBox(this,
                           MainFrameCaptureTr("ids_timelapsevideofail")
                               .arg(RecordingFailureReason(int(m.wParam)),
                                    QDir::toNativeSeparators(LiveAutoCaptureSettings().path)),
                           QString(), MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    case wm::ShowPane:
        OnShowPane(int(m.wParam));
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnShowPane(int paneId)
{
    // -1 names no pane: it brings back the menu bar and the main toolbar, each only if hidden.
    if (paneId == -1) {
        if (!menuBar()->isVisible())
            menuBar()->show();
        if (m_wndToolBar && !m_wndToolBar->isVisible())
            m_wndToolBar->show();
        return;
    }
    CDockablePaneEx* pane = Pane(UINT(paneId));
    if (!pane || pane->isVisible())
        return;
    pane->show();
    // Showing a pane can move the keyboard focus, so it is handed back to the active window's
    // content and keys continue to reach the picture.
    if (QMdiSubWindow* child = m_tabGroups->ActiveSubWindow())
        child->widget()->setFocus();
}

void CMainFrame::OnCancelMode()
{
    // Every view ends what it was drawing.
    SendMessageToDescendants(this, wm::CancelDrawing);
}
