// The main frame's side of the live window: the device list and its rescans after
// device changes, the commands and messages that make the live, playback and
// stream windows, the message of a source that did not start and the panes that
// follow the live source.

#include "app/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CaptureDevices.h"
#include "app/ErrorBoxes.h"
#include "app/LiveDialogHooks.h"
#include "app/LiveGeometry.h"
#include "app/Magnifications.h"
#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "app/SharedHelpers.h"
#include "app/StartFailureMessage.h"
#include "app/dialogs/OpenurlDlg.h"
#include "camera/CameraDialogs.h"
#include "compose/jobs/MultiImageCommands.h"
#include "capture/LiveRecording.h"
#include "capture/TimedCapture.h"
#include "capture/LiveStatusPanes.h"
#include "capture/StackingDlg.h"
#include "camera/CameraNoticeRoutes.h"
#include "camera/CameraPane.h"
#include "camera/RoiPresets.h"
#include "libs/camsdk/CameraModel.h"
#include "capture/LiveSetters.h"
#include "libs/parlo/parlo.h"
#include "platform/DeviceChanges.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "ui/DockablePaneEx.h"
#include "imaging/histogram/HistogramPane.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/PlaybackFrame.h"
#include "view/SaveServices.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

constexpr UINT kLiveFrameIcon = 407;
constexpr UINT kPlaybackFrameIcon = 119;
constexpr UINT kBroadcastFrameIcon = 118;

// The main frame whose services the live window uses.
CMainFrame* g_liveRoadFrame = nullptr;

// The device-change timers as QTimers of the main frame.
class QtTimerHost final : public TimerHost
{
public:
    QtTimerHost(QObject* owner, std::function<void(int)> tick) : m_owner(owner), m_tick(std::move(tick)) {}
    void StartTimer(int id, int milliseconds) override
    {
        QTimer*& timer = m_timers[id];
        if (!timer) {
            timer = new QTimer(m_owner);
            QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_tick(id); });
        }
        timer->start(milliseconds);
    }
    void KillTimer(int id) override
    {
        if (QTimer* timer = m_timers[id])
            timer->stop();
    }

private:
    QObject* m_owner;
    std::function<void(int)> m_tick;
    std::map<int, QTimer*> m_timers;
};

QString VideoFilter(bool astronomy)
{
    QString patterns = VideoFilePatterns().join(u';');
    if (astronomy)
        patterns.prepend(QStringLiteral("*.ser;"));
    return QStringLiteral("%1 (%2);;%3 (*)")
        .arg(parlo_string(QStringLiteral("ids_videofiles")), QString(patterns).replace(u';', u' '),
             parlo_string(QStringLiteral("ids_allfiles")));
}

void InstallCaptureHooks();

bool IsLiveDeviceKind(int kind)
{
    return kind == VELCOR_KIND_CAMERA_SDK || kind == VELCOR_KIND_NETWORK || kind == VELCOR_KIND_VIDEO_CLASS;
}

// The live frame's camera events: some repaint the live view (erasing it), then
// the camera pane routes each to the group that shows the value.
int ForwardCameraEvent(int event, int value)
{
    CScopeFrame* live = g_pLiveFrame;
    if (live && live->View() && CameraEventRepaintsLiveView(event, live->SourceKind()))
        live->View()->viewport()->update();
    CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr;
    return pane ? pane->OnCameraParamChanged(event, value) : 0;
}

// The live window's notices to the panes that follow its source, the capture's
// status panes and its timed capture. Each window is connected once, by the main
// frame whose services it uses.
void ConnectLiveWindow(CVideoFrame* frame)
{
    QObject::connect(frame, &CVideoFrame::cameraOfPanesChanged, frame,
                     [](HVELCOR handle, void* camera, int kind, std::uint32_t flags, const void* model) {
                         if (g_liveRoadFrame)
                             g_liveRoadFrame->SetCameraOfPanes(handle, camera, kind, flags, model);
                     });
    QObject::connect(frame, &CVideoFrame::paneCameraChanged, frame, [](void* camera) {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            pane->SetCameraObject(camera);
    });
    QObject::connect(frame, &CVideoFrame::cameraEvent, frame, &ForwardCameraEvent);
    QObject::connect(frame, &CVideoFrame::bridgeNotified, frame, &CCameraPane::OnBridgeNotify);
    QObject::connect(frame, &CVideoFrame::pauseChanged, frame, [](bool paused) {
        if (g_pMainFrame)
            g_pMainFrame->ToolbarBoxes().UpdatePauseImage(paused);
    });
    QObject::connect(frame, &CVideoFrame::liveStatusDue, frame, [frame] {
        UpdateFrameRateStatus(frame);
        UpdateCaptureStatus(frame);
        UpdateExposureProgress(frame);
    });
    QObject::connect(frame, &CVideoFrame::temperatureDue, frame, [frame] { UpdateTemperatureStatus(frame); });

    QObject::connect(frame, &CVideoFrame::triggerFrame, frame, &CCameraPane::OnLiveFrame);
    QObject::connect(frame, &CVideoFrame::sdkFrameArrived, frame, [](CScopeView* view) { OnSdkFrameArrived(view); });
    QObject::connect(frame, &CVideoFrame::flatFieldChanged, frame, [] {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            if (auto* group = static_cast<CCameraFfcDlg*>(pane->Dialog(CameraDialog::Ffc)))
                group->RefreshFfcState();
    });
    QObject::connect(frame, &CVideoFrame::darkFieldChanged, frame, [] {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            if (auto* group = static_cast<CCameraDfcDlg*>(pane->Dialog(CameraDialog::Dfc)))
                group->RefreshDfcState();
    });
    QObject::connect(frame, &CVideoFrame::fieldCaptureProgress, frame, [](bool flat, unsigned done, unsigned total) {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            // The slot may hold another camera kind's group: only a correction group shows it.
            if (auto* group = dynamic_cast<CCorrectionGroupDlg*>(
                    pane->Dialog(flat ? CameraDialog::Ffc : CameraDialog::Dfc)))
                group->ShowLibraryCaptureProgress(done, total);
    });
    QObject::connect(frame, &CVideoFrame::frameRateChanged, frame, [] {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            if (CCameraBaseDlg* group = pane->Dialog(CameraDialog::Precise))
                group->ReloadValues(0);
    });
    QObject::connect(frame, &CVideoFrame::levelRangeChanged, frame, &CCameraPane::ShowCameraLevels);
    QObject::connect(frame, &CVideoFrame::roiSizeChanged, frame, [] {
        if (CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr)
            if (auto* group = static_cast<CCameraRoiDlg*>(pane->Dialog(CameraDialog::Roi)))
                group->UpdateRoiSizeText();
    });
    QObject::connect(frame, &CVideoFrame::whiteBalanceSent, frame, &CCameraPane::RefreshBridgeGains);

    QObject::connect(frame, &CVideoFrame::exposureProgressStarted, frame, [frame](int tenths, int mode) {
        StartExposureProgress(frame, unsigned(std::max(0, tenths)), mode);
    });
    QObject::connect(frame, &CVideoFrame::captureStateChanged, frame,
                     [frame](int state) { OnRecordingStopped(frame, state); });
    QObject::connect(frame, &CScopeFrame::timedCaptureStopRequested, frame, [frame] { ToggleAutoCapture(frame); });
    QObject::connect(frame, &CScopeFrame::timedCaptureNotice, frame,
                     [frame](int code) { OnAutoCaptureMessage(frame, code); });
    // Focus stacking and stitching of the source stop as it ends.
    QObject::connect(frame, &CVideoFrame::sourceEnding, frame, &StopLiveCompositions);
}

void InstallLiveWindowServices(CMainFrame* main)
{
    LiveNotifier& notices = LiveNotices();
    // Only the main frame whose services the live side uses acts: a test may make
    // a second one for a while.
    QObject::connect(&notices, &LiveNotifier::liveWindowMade, main, [main](CVideoFrame* frame) {
        if (g_liveRoadFrame == main)
            ConnectLiveWindow(frame);
    });
    QObject::connect(&notices, &LiveNotifier::busyChanged, main, [main](int value, std::uint32_t bits) {
        if (g_liveRoadFrame == main && main->CameraPane())
            main->CameraPane()->NotifyCaptureState(value, bits);
    });
    QObject::connect(&notices, &LiveNotifier::statusPaneText, main, [main](unsigned paneId, const QString& text) {
        if (g_liveRoadFrame == main)
            main->SetStatusPaneText(paneId, text);
    });
    QObject::connect(&notices, &LiveNotifier::statusPaneTip, main, [main](unsigned paneId, const QString& tip) {
        if (g_liveRoadFrame == main)
            main->SetStatusPaneTip(paneId, tip);
    });
    QObject::connect(&notices, &LiveNotifier::statusPaneProgress, main, [main](unsigned paneId, int percent) {
        if (g_liveRoadFrame == main)
            main->SetStatusPaneProgress(paneId, percent);
    });
    QObject::connect(&notices, &LiveNotifier::fullScreenChanged, main, [main](bool fullScreen) {
        if (g_pMainFrame == main)
            main->ShowBarsForFullScreen(fullScreen);
    });
    QObject::connect(&notices, &LiveNotifier::stitchStatusIconChanged, main, [main](int state) {
        if (g_pMainFrame == main)
            main->SetStitchStatusIcon(state);
    });

    LiveWindowServices& services = LiveWindowHooks();
    services.networkSdk = &g_quorbelSdk;
    // The list lives until the next call: the library reads it within its call.
    services.defaultRois = [](const void* model) -> const VelcorRect* {
        static std::vector<VelcorRect> rois;
        rois = GetDefaultRois(static_cast<const camsdk::CameraModel*>(model));
        return rois.empty() ? nullptr : rois.data();
    };
    InstallCaptureHooks();
    InstallLiveDialogHooks();
}

} // namespace

void CMainFrame::RegisterLiveCommands()
{
    g_liveRoadFrame = this;
    InstallLiveWindowServices(this);

    const auto always = [](CommandUi& ui) { ui.Enable(); };
    const auto withoutLive = [](CommandUi& ui) { ui.Enable(g_pLiveFrame == nullptr); };
    OnCommandRange(ID_DEVICE_FIRST, ID_DEVICE_LAST, [this](UINT id) { OnOpenCaptureDevice(id); });
    OnUpdateCommandRange(ID_DEVICE_FIRST, ID_DEVICE_LAST, always);
    OnCommand(ID_FILE_OPEN_VIDEO, [this] { OnOpenVideo(); });
    OnUpdateCommand(ID_FILE_OPEN_VIDEO, withoutLive);
    if (!g_bAstronomy) {
        OnCommand(ID_FILE_OPEN_BROADCAST, [this] { OnOpenBroadcast(); });
        OnUpdateCommand(ID_FILE_OPEN_BROADCAST, withoutLive);
        OnCommand(ID_FILE_OPEN_URL, [this] { OnOpenUrl(); });
        OnUpdateCommand(ID_FILE_OPEN_URL, always);
    }
    // Capture Image: the live window's capture, with or without its focus.
    OnCommand(ID_CAPTURE_IMAGE, [] {
        if (CScopeFrame* live = g_pLiveFrame)
            live->Snap();
    });
    OnUpdateCommand(ID_CAPTURE_IMAGE, [](CommandUi& ui) {
        const CScopeFrame* live = g_pLiveFrame;
        ui.Enable(live && live->CanSnap());
    });
    OnCommand(ID_WINDOW_ACTIVATE_VIDEO, [this] { OnActivateVideoWindow(); });
    OnUpdateCommand(ID_WINDOW_ACTIVATE_VIDEO, [](CommandUi& ui) { ui.Enable(g_pLiveFrame != nullptr); });
    OnCommand(ID_PROCESS_STACKING, [this] { OnImageStacking(); });
    OnUpdateCommand(ID_PROCESS_STACKING, always);

    m_deviceTimerHost = std::make_unique<QtTimerHost>(this, [this](int id) { m_deviceChanges->OnTimer(id); });
    m_deviceChanges = std::make_unique<DeviceChangeTimers>(
        *m_deviceTimerHost, [this] { PostMessage(this, wm::EnumerateCameras); });
    m_deviceWatcher = new DeviceWatcher(this);
    connect(m_deviceWatcher, &DeviceWatcher::deviceChanged, this, &CMainFrame::OnDeviceChange);
}

void CMainFrame::ReleaseLiveRoad()
{
    if (g_liveRoadFrame == this)
        g_liveRoadFrame = nullptr;
}

bool CMainFrame::OnLiveMessage(Message& m)
{
    switch (m.id) {
    case wm::EnumerateCameras:
        OnCameraRescan();
        return true;
    case wm::CreateLiveFrame:
        OnCreateLiveFrame(m.Value<LiveSourceDesc>());
        return true;
    case wm::CreatePlaybackFrame: {
        QString path;
        if (m.TakeValue(path))
            OnCreatePlaybackFrame(path, m.lParam != 0);
        return true;
    }
    case wm::LiveSourceFailed:
        if (const LiveStartFailure* failure = m.Value<LiveStartFailure>())
            OnLiveSourceFailed(*failure);
        return true;
    case wm::VideoOverlaySettings:
        if (CScopeFrame* live = g_pLiveFrame)
            PostMessage(live, m.id, m.wParam, m.lParam);
        return true;
    case WM_DEVICECHANGE:
        OnDeviceChange(std::uint32_t(m.wParam));
        return true;
    case wm::StillResult:
        // A still that arrives after the live window closed is dropped.
        if (CScopeFrame* live = g_pLiveFrame) {
            const StillRecord* still = m.Value<StillRecord>();
            if (still && !still->data.isEmpty() && still->header.biSize != 0)
                live->OnStillReady(*still, int(m.lParam));
            else
                live->OnStillReady(StillRecord(), int(m.lParam)); // only the clean-up
        }
        return true;
    case wm::CameraOverlayVisibility:
        OnCameraOverlayVisibility(m.wParam != 0, int(m.lParam));
        return true;
    case wm::LiveFlip:
        OnLiveFlip(unsigned(m.wParam));
        return true;
    case wm::LiveResolution:
        if (g_pLiveFrame)
            SetLiveResolution(int(m.wParam), m.lParam != 0);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Devices

void CMainFrame::OnCameraRescan()
{
    if (EnumerateCameras())
        PostMessage(this, wm::RefillDeviceList, 0, 1);
}

void CMainFrame::OnDeviceChange(std::uint32_t event)
{
    if (m_deviceChanges)
        m_deviceChanges->OnDeviceChange(event);
}

void CMainFrame::OnOpenCaptureDevice(UINT id)
{
    CScopeFrame* live = g_pLiveFrame;
    if (live && IsLiveDeviceKind(live->SourceKind()))
        OnActivateVideoWindow();
    const CaptureDeviceList& devices = EnumeratedCaptureDevices();
    const std::size_t n = id - ID_DEVICE_FIRST;
    if (!devices || n >= devices->size())
        return;
    const LiveSourceDesc& entry = (*devices)[n];
    // Network cameras marked "(!)" are listed but cannot be opened.
    if (entry.kind == VELCOR_KIND_NETWORK && entry.name.contains(QStringLiteral("(!)")))
        return;
    if (live)
        PostMessage(live, wm::OpenCaptureDevice, 0, 0, MakeBlock(entry));
    else
        PostMessage(this, wm::CreateLiveFrame, 0, 0, MakeBlock(entry));
}

void CMainFrame::OnActivateVideoWindow()
{
    CScopeFrame* live = g_pLiveFrame;
    if (auto* child = live ? qobject_cast<QMdiSubWindow*>(live->parentWidget()) : nullptr)
        m_tabGroups->Activate(child);
}

// ---------------------------------------------------------------------------
// Live, playback and stream windows

void CMainFrame::OnCreateLiveFrame(LiveSourceDesc* desc)
{
    if (!desc || desc->path.isEmpty() || desc->name.isEmpty())
        return;
    if (QWidget* frame = CreateChildFrame([] { return CVideoFrame::CreateObject(); }, kLiveFrameIcon, true))
        PostMessage(frame, wm::OpenCaptureDevice, 0, 0, MakeBlock(std::move(*desc)));
}

void CMainFrame::OnCreatePlaybackFrame(const QString& path, bool stream)
{
    if (g_pLiveFrame || path.isEmpty())
        return;
    const auto create = stream ? &CVideoFrame::CreateObject : &CPlaybackFrame::CreateObject;
    if (QWidget* frame = CreateChildFrame([create] { return create(); },
                                          stream ? kLiveFrameIcon : kPlaybackFrameIcon, true))
        PostMessage(frame, wm::OpenVideoFile, 0, stream ? 1 : 0, MakeBlock(path));
}

void CMainFrame::OnOpenVideo()
{
    QFileDialog dialog(this);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(VideoFilter(g_bAstronomy));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return;
    // The astronomy edition opens SER recordings as images.
    if (g_bAstronomy && path.endsWith(QStringLiteral(".ser"), Qt::CaseInsensitive)) {
        theApp.OpenImageFile(path);
        return;
    }
    PostMessage(this, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
}

void CMainFrame::OnImageStacking()
{
    QFileDialog dialog(this);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(VideoFilter(false));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    StackVideoFile(dialog.selectedFiles().constFirst());
}

void CMainFrame::StackVideoFile(const QString& path)
{
    if (path.isEmpty())
        return;
    CStackingDlg stacking(g_quorbelSdk, path, this);
    if (stacking.DoModal() != IDOK)
        return;
    DibHandle image = stacking.Stack().Average();
    if (image)
        theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, QString());
}

void CMainFrame::OnOpenBroadcast()
{
    std::u16string url(std::size_t(VELCOR_URL_CHARS), u'\0');
    if (!velcor_open_broadcat(this, url.data()))
        return;
    const QString address = QString::fromUtf16(url.c_str());
    if (QWidget* frame = CreateChildFrame([] { return CVideoFrame::CreateObject(); }, kBroadcastFrameIcon, true))
        PostMessage(frame, wm::OpenStream, 0, 0, MakeBlock(address));
}

void CMainFrame::OnOpenUrl()
{
    COpenurlDlg dialog(this);
    if (dialog.DoModal() != IDOK || dialog.Url().isEmpty())
        return;
    PostMessage(this, wm::CreatePlaybackFrame, 0, 1, MakeBlock(dialog.Url()));
}

void CMainFrame::OnLiveSourceFailed(const LiveStartFailure& failure)
{
    if (CScopeFrame* live = g_pLiveFrame)
        PostMessage(live, WM_CLOSE);
    const QString message =
        StartFailureMessage(failure.isFile, failure.code, GetSystemErrorText(failure.code), failure.name);
    if (!message.isEmpty())
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// Panes

void CMainFrame::SetCameraOfPanes(HVELCOR handle, void* camera, int kind, std::uint32_t flags, const void* model)
{
    if (m_cameraPane)
        m_cameraPane->AttachCamera(handle, camera, kind, flags, model);
    // In the astronomy edition the histogram follows the camera; only camera-SDK
    // sources (kind 1) carry a camera device that can feed it.
    if (g_bAstronomy && m_wndHistogramPane)
        if (auto* histogram = dynamic_cast<CHistogramPane*>(m_wndHistogramPane->Content()))
            histogram->SetSource(kind == 1 ? static_cast<camsdk::ICameraDevice*>(camera) : nullptr, kind);
}

// ---------------------------------------------------------------------------
// The live view's camera rectangles

void CMainFrame::OnCameraOverlayVisibility(bool shown, int overlay)
{
    if (CScopeFrame* live = g_pLiveFrame; live && live->View() && live->View()->Live())
        live->View()->Live()->OnOverlayVisibility(shown, overlay);
}

void CMainFrame::OnLiveFlip(unsigned flipBits)
{
    if (CScopeFrame* live = g_pLiveFrame; live && live->View() && live->View()->Live())
        live->View()->Live()->OnLiveFlip(flipBits);
}

// ---------------------------------------------------------------------------
// Capturing

namespace {

// What the live window's capture needs of the camera pane.
void InstallCaptureHooks()
{
    LiveSaveHooks& live = LiveSaveHooksTable();
    live.captureFormat = [](const CScopeFrame*) {
        const CCameraPane* pane = g_liveRoadFrame ? g_liveRoadFrame->CameraPane() : nullptr;
        return pane ? pane->GetCaptureFormat() : 0;
    };
    live.usesStillRoad = [](const CScopeFrame* frame) {
        const auto* video = qobject_cast<const CVideoFrame*>(frame);
        return (video && video->NetworkStill()) || UsesStillCapture();
    };
}

} // namespace
static_assert(kLiveCameraPaneId == kCameraPaneId, "the live window shows the camera pane by its id");
