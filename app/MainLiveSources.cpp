/*
 * Ties the live camera, playback and stream windows to the main frame. Signals of a live window
 * are connected once, when the notifier reports the window, and lead from there to the camera
 * pane, the histogram and the status bar. In the other direction, menu commands and device changes
 * become posted messages, which OnMessage turns into rescans, new windows or calls on the live
 * window. Live windows reach back through callbacks in the services record, which hold a shared
 * slot instead of this object, so the destructor can empty it. Panes and the live frame may be
 * absent at any time and are looked up at each use.
 */
#include "app/MainLiveSources.h"

#include "core/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CaptureDevices.h"
#include "core/LiveFrameSlot.h"
#include "app/MainFrameCapture.h"
#include "core/ErrorBoxes.h"
#include "app/LiveDialogHooks.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"
#include "app/ScopeApp.h"
#include "core/SharedHelpers.h"
#include "core/StartFailureMessage.h"
#include "dialogs/OpenurlDlg.h"
#include "camera/CameraDialogs.h"
#include "compose/composite/CompositeCommands.h"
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
#include "histogram/HistogramPane.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/PlaybackFrame.h"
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

// These icons go to CreateChildFrame. A stream opened by its address gets the live icon, as it is
// a CVideoFrame too; the broadcast window has its own.
constexpr UINT kLiveFrameIcon = 407;
constexpr UINT kPlaybackFrameIcon = 119;
constexpr UINT kBroadcastFrameIcon = 118;

// The device-change timers as QTimers of the live road.
class QtTimerHost final : public TimerHost
{
public:
    // The owner is both the parent of the timers and the context of their connections, so it has
    // to outlive every StartTimer call. The tick receives the id of the timer that fired.
    QtTimerHost(QObject* owner, std::function<void(int)> tick) : m_owner(owner), m_tick(std::move(tick)) {}
    void StartTimer(int id, int milliseconds) override
    {
        // The reference into the map lets the new timer be stored in place. An id seen for the
        // first time yields a null entry and gets its timer and connection here; later starts
        // reuse them, so one timeout never ticks twice.
        QTimer*& timer = m_timers[id];
        if (!timer) {
            timer = new QTimer(m_owner);
            QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_tick(id); });
        }
        // Starting a timer that is already running begins its interval again, so repeated starts
        // put the tick off.
        timer->start(milliseconds);
    }
    void KillTimer(int id) override
    {
        // The timer is stopped but kept for the next StartTimer. An id that was never started just
        // leaves a null entry.
        if (QTimer* timer = m_timers[id])
            timer->stop();
    }

private:
    QObject* m_owner;
    std::function<void(int)> m_tick;
    std::map<int, QTimer*> m_timers;
};

// Builds a Qt name filter with two entries. If the patterns were *.avi and *.mp4, the joined text
// *.avi;*.mp4 becomes "(*.avi *.mp4)", since Qt separates patterns by spaces; with astronomy true,
// *.ser stands in front. The second entry admits every file.
QString VideoFilter(bool astronomy)
{
    QString patterns = VideoFilePatterns().join(u';');
    if (astronomy)
        patterns.prepend(QStringLiteral("*.ser;"));
    // The three texts are filled in by a single arg call, so a percent sign in one of them is not
    // taken for a place marker.
    return QStringLiteral("%1 (%2);;%3 (*)")
        .arg(parlo_string(QStringLiteral("ids_videofiles")), QString(patterns).replace(u';', u' '),
             parlo_string(QStringLiteral("ids_allfiles")));
}

// Tells sources that are devices from files and streams. OpenCaptureDevice brings the live window
// forward only for these.
bool IsLiveDeviceKind(int kind)
{
    return kind == VELCOR_KIND_CAMERA_SDK || kind == VELCOR_KIND_NETWORK || kind == VELCOR_KIND_VIDEO_CLASS;
}

} // namespace

MainLiveSources::MainLiveSources(CMainFrame& frame, LiveWindowServices& services)
    : m_frame(frame), m_services(services)
{
    // The notices are connected before the services record hands them out, so no live window can
    // send one that nobody hears.
    ConnectLiveNotices();
    FillLiveWindowServices();
    InstallLiveDialogHooks();

    // The host is made first because the change timers take a reference to it. Its tick uses
    // m_deviceChanges, which is still null here; that is fine as a tick needs a running timer, and
    // those are started through m_deviceChanges.
    m_deviceTimerHost = std::make_unique<QtTimerHost>(this, [this](int id) { m_deviceChanges->OnTimer(id); });
    m_deviceChanges = std::make_unique<DeviceChangeTimers>(
        *m_deviceTimerHost, [this] { PostMessage(&m_frame, wm::EnumerateCameras); });
    // The watcher comes last, when the timers its signal leads to exist.
    m_deviceWatcher = new DeviceWatcher(this);
    connect(m_deviceWatcher, &DeviceWatcher::deviceChanged, this, &MainLiveSources::OnDeviceChange);
}

MainLiveSources::~MainLiveSources()
{
    // Live windows that close after this reach neither this object, its notices
    // nor the SDKs, which may go with the frame's owner: closing windows find no
    // frame to tell. The entries stay, as the camera's thread may be in one: they
    // answer as without a camera pane from now on.
    m_self->store(nullptr);
    // The services record is only referenced here and can be read after this object is gone,
    // whereas m_notices is a member and goes with it.
    m_services.networkSdk = nullptr;
    m_services.notices = nullptr;
}

// What the live windows ask of the camera pane and the camera presets.
void MainLiveSources::FillLiveWindowServices()
{
    m_services.networkSdk = &m_frame.Sdks().quorbel;
    m_services.notices = &m_notices;
    // Like the two entries below, this one captures a copy of m_self and not this. It loads the
    // pointer once per call and keeps to that value; null means that this object has ended.
    m_services.defaultRois = [self = m_self](const void* model) -> const VelcorRect* {
        MainLiveSources* live = self->load();
        if (!live)
            return nullptr;
        // The result points into m_defaultRois, which the next call replaces. The caller has to be
        // done with the rectangles, or have copied them, by then. A model without presets gives
        // null and not a pointer to an empty list.
        live->m_defaultRois = GetDefaultRois(static_cast<const camsdk::CameraModel*>(model));
        return live->m_defaultRois.empty() ? nullptr : live->m_defaultRois.data();
    };
    // The frame asked about plays no part: the format is that of the camera pane, or 0 without
    // one.
    m_services.captureFormat = [self = m_self](const CScopeFrame*) {
        const MainLiveSources* live = self->load();
        const CCameraPane* pane = live ? live->CameraPane() : nullptr;
        return pane ? pane->GetCaptureFormat() : 0;
    };
    // Either condition is enough. A frame that is not a CVideoFrame casts to null, which leaves
    // the decision to the camera pane; a network still source answers true even without a pane.
    m_services.usesStillRoad = [self = m_self](const CScopeFrame* frame) {
        const auto* video = qobject_cast<const CVideoFrame*>(frame);
        const MainLiveSources* live = self->load();
        const CCameraPane* pane = live ? live->CameraPane() : nullptr;
        return (video && video->NetworkStill()) || (pane && pane->UsesStillCapture());
    };
}

// May be null, so callers test the result each time and do not keep it.
CCameraPane* MainLiveSources::CameraPane() const
{
    return m_frame.CameraPane();
}

// The live frame's camera events: some repaint the live view (erasing it), then
// the camera pane routes each to the group that shows the value.
void MainLiveSources::ForwardCameraEvent(int event, int value)
{
    CScopeFrame* live = m_frame.LiveFrame().Get();
    // The update only schedules a repaint, so the camera pane below has already handled the event
    // when the view is drawn.
    if (live && live->View() && CameraEventRepaintsLiveView(event, live->SourceKind()))
        live->View()->viewport()->update();
    if (CCameraPane* pane = CameraPane())
        pane->OnCameraParamChanged(event, value);
}

// Each window is connected once, by the registered live road; what reaches the
// frame's panes stops with that live road.
void MainLiveSources::ConnectLiveWindow(CVideoFrame* frame)
{
    connect(frame, &CVideoFrame::cameraOfPanesChanged, this, &MainLiveSources::SetCameraOfPanes);
    // The pane is looked up when the signal arrives and not when it is connected, so a pane made
    // later is served too. The same goes for the other pane handlers here.
    connect(frame, &CVideoFrame::paneCameraChanged, this, [this](void* camera) {
        if (CCameraPane* pane = CameraPane())
            pane->SetCameraObject(camera);
    });
    connect(frame, &CVideoFrame::cameraEvent, this, &MainLiveSources::ForwardCameraEvent);
    connect(frame, &CVideoFrame::bridgeNotified, frame, [this](std::uint32_t bits) {
        if (CCameraPane* pane = CameraPane())
            pane->OnBridgeNotify(bits);
    });
    connect(frame, &CVideoFrame::pauseChanged, frame, [](bool paused) {
        if (CMainFrame* main = AppMainWindow())
            main->ToolbarBoxes().UpdatePauseImage(paused);
    });
    connect(frame, &CVideoFrame::liveStatusDue, frame, [frame] {
        UpdateFrameRateStatus(frame);
        UpdateCaptureStatus(frame);
        UpdateExposureProgress(frame);
    });
    connect(frame, &CVideoFrame::temperatureDue, frame, [frame] { UpdateTemperatureStatus(frame); });
    // A double click on the capture pane opens the folder the capture writes to.
    connect(frame, &CVideoFrame::captureFolderRequested, frame, [this, frame] { OpenCaptureFolder(frame, m_frame.CaptureOffering()); });

    connect(frame, &CVideoFrame::triggerFrame, frame, [this](bool frameArrived) {
        if (CCameraPane* pane = CameraPane())
            pane->OnLiveFrame(frameArrived);
    });
    connect(frame, &CVideoFrame::sdkFrameArrived, frame, [](CScopeView* view) { OnSdkFrameArrived(view); });
    connect(frame, &CVideoFrame::flatFieldChanged, this, [this] {
        if (CCameraPane* pane = CameraPane())
            if (auto* group = static_cast<CCameraFfcDlg*>(pane->Dialog(CameraDialog::Ffc)))
                group->RefreshFfcState();
    });
    connect(frame, &CVideoFrame::darkFieldChanged, this, [this] {
        if (CCameraPane* pane = CameraPane())
            if (auto* group = static_cast<CCameraDfcDlg*>(pane->Dialog(CameraDialog::Dfc)))
                group->RefreshDfcState();
    });
    // One signal reports both corrections: flat picks the flat-field group, otherwise the
    // dark-field one. Done and total are frame counts as the window sends them.
    connect(frame, &CVideoFrame::fieldCaptureProgress, this, [this](bool flat, unsigned done, unsigned total) {
        if (CCameraPane* pane = CameraPane())
            // The slot may hold another camera kind's group: only a correction group shows it.
            if (auto* group = dynamic_cast<CCorrectionGroupDlg*>(
                    pane->Dialog(flat ? CameraDialog::Ffc : CameraDialog::Dfc)))
                group->ShowLibraryCaptureProgress(done, total);
    });
    connect(frame, &CVideoFrame::frameRateChanged, this, [this] {
        if (CCameraPane* pane = CameraPane())
            if (CCameraBaseDlg* group = pane->Dialog(CameraDialog::Precise))
                group->ReloadValues(0);
    });
    connect(frame, &CVideoFrame::levelRangeChanged, frame, [this] {
        if (CCameraPane* pane = CameraPane())
            pane->ShowCameraLevels();
    });
    connect(frame, &CVideoFrame::roiSizeChanged, this, [this] {
        if (CCameraPane* pane = CameraPane())
            if (auto* group = static_cast<CCameraRoiDlg*>(pane->Dialog(CameraDialog::Roi)))
                group->UpdateRoiSizeText();
    });
    connect(frame, &CVideoFrame::whiteBalanceSent, frame, [this] {
        if (CCameraPane* pane = CameraPane())
            pane->RefreshBridgeGains();
    });

    // The signal carries a signed number. Without the clamp, a value of -1 would turn into
    // 4294967295 tenths in the conversion to unsigned.
    connect(frame, &CVideoFrame::exposureProgressStarted, frame, [frame](int tenths, int mode) {
        StartExposureProgress(frame, unsigned(std::max(0, tenths)), mode);
    });
    connect(frame, &CVideoFrame::captureStateChanged, frame, [frame](int state) { OnRecordingStopped(frame, state); });
    connect(frame, &CScopeFrame::timedCaptureStopRequested, frame,
            [this, frame] { ToggleAutoCapture(frame, m_frame.CaptureOffering()); });
    connect(frame, &CScopeFrame::timedCaptureNotice, frame, [frame](int code) { OnAutoCaptureMessage(frame, code); });
    // Focus stacking and stitching of the source stop as it ends, and the colour
    // composite dialogs close: the live one composes this window's camera.
    connect(frame, &CVideoFrame::sourceEnding, frame, &StopLiveCompositions);
    // The composites are fetched from the application as the source ends, so dialogs opened after
    // this connection was made are included.
    connect(frame, &CVideoFrame::sourceEnding, frame, [] { CloseColorCompositesOfLiveSource(theApp.Composites()); });
}

// Called once, from the constructor; a second call would double every connection and so every
// reaction to a notice.
void MainLiveSources::ConnectLiveNotices()
{
    // Only the windows of this frame notify it: the frame hands them these notices.
    const LiveNotifier& notices = m_notices;
    connect(&notices, &LiveNotifier::liveWindowMade, this, &MainLiveSources::ConnectLiveWindow);
    connect(&notices, &LiveNotifier::busyChanged, this, [this](int value, std::uint32_t bits) {
        if (CameraPane())
            CameraPane()->NotifyCaptureState(value, bits);
    });
    connect(&notices, &LiveNotifier::statusPaneText, this,
            [this](unsigned paneId, const QString& text) { m_frame.SetStatusPaneText(paneId, text); });
    connect(&notices, &LiveNotifier::statusPaneTip, this,
            [this](unsigned paneId, const QString& tip) { m_frame.SetStatusPaneTip(paneId, tip); });
    connect(&notices, &LiveNotifier::statusPaneProgress, this,
            [this](unsigned paneId, int percent) { m_frame.SetStatusPaneProgress(paneId, percent); });
    // The bars change only if this frame is the application's main window at that moment. With
    // another one or none, the notice is dropped; the stitch icon below follows the same rule.
    connect(&notices, &LiveNotifier::fullScreenChanged, this, [this](bool fullScreen) {
        if (AppMainWindow() == &m_frame)
            m_frame.ShowBarsForFullScreen(fullScreen);
    });
    connect(&notices, &LiveNotifier::stitchStatusIconChanged, this, [this](int state) {
        if (AppMainWindow() == &m_frame)
            m_frame.SetStitchStatusIcon(state);
    });
}

// Returns true for each message it knows, even if there was nothing to do, such as a missing pane
// or live window. False leaves the message to the caller.
bool MainLiveSources::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::EnumerateCameras:
        Rescan();
        return true;
    case wm::RefillDeviceList:
        // A zero lParam is taken as handled without filling the list. Rescan posts 1 for that
        // reason.
        if (CCameraPane* pane = CameraPane(); pane && m.lParam != 0)
            pane->FillDeviceList();
        return true;
    case wm::CreateLiveFrame:
        // Value gives a pointer into the message's block, or null if there is none;
        // CreateLiveFrame tests for that and then moves the description out.
        CreateLiveFrame(m.Value<LiveSourceDesc>());
        return true;
    // A non-zero lParam marks a stream: OpenUrl posts 1 with an address, OpenVideo 0 with a file
    // path.
    case wm::CreatePlaybackFrame: {
        QString path;
        if (m.TakeValue(path))
            CreatePlaybackFrame(path, m.lParam != 0);
        return true;
    }
    case wm::LiveSourceFailed:
        if (const LiveStartFailure* failure = m.Value<LiveStartFailure>())
            OnSourceFailed(*failure);
        return true;
    // Passed on to the live window with both parameters unchanged; without a live window it ends
    // here.
    case wm::VideoOverlaySettings:
        if (CScopeFrame* live = m_frame.LiveFrame().Get())
            PostMessage(live, m.id, m.wParam, m.lParam);
        return true;
    // Takes the same path as the watcher's signal, so both end in the device-change timers.
    case WM_DEVICECHANGE:
        OnDeviceChange(std::uint32_t(m.wParam));
        return true;
    case wm::StillResult:
        // A still that arrives after the live window closed is dropped.
        if (CScopeFrame* live = m_frame.LiveFrame().Get()) {
            // A still counts only if the record is there, has data and has a filled header. In all
            // other cases the live window still gets a call, with an empty record and the same
            // lParam, as it has to end the still it was waiting for.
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
        SetLiveResolution(m_frame.LiveFrame().Get(), int(m.wParam), m.lParam != 0);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Devices

void MainLiveSources::Rescan()
{
    // The device list is refilled only if the enumeration returns true. The refill is posted, so
    // it runs after the current message is done.
    if (theApp.EnumerateCameras())
        PostMessage(&m_frame, wm::RefillDeviceList, 0, 1);
}

void MainLiveSources::OnDeviceChange(std::uint32_t event)
{
    // Null until the constructor has made the timers; an event before that is ignored.
    if (m_deviceChanges)
        m_deviceChanges->OnDeviceChange(event);
}

void MainLiveSources::OpenCaptureDevice(UINT id)
{
    // With a live window open, the chosen device is opened in that window; otherwise a message
    // asks for a new one. The window comes to the front before the entry is checked, so it does so
    // even if the choice leads nowhere.
    CScopeFrame* live = m_frame.LiveFrame().Get();
    if (live && IsLiveDeviceKind(live->SourceKind()))
        ActivateLiveWindow();
    const CaptureDeviceList& devices = theApp.Devices().List();
    // Command ids run in step with the list: ID_DEVICE_FIRST + 2 is entry 2. An id below the first
    // wraps round to a huge unsigned value and fails the size test below, as does one beyond the
    // end of a list that has become shorter.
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
        PostMessage(&m_frame, wm::CreateLiveFrame, 0, 0, MakeBlock(entry));
}

void MainLiveSources::ActivateLiveWindow()
{
    CScopeFrame* live = m_frame.LiveFrame().Get();
    // The activation works on the MDI sub-window that is the live frame's parent, not on the frame
    // itself. Without a live frame, or with another kind of parent, nothing happens.
    if (auto* child = live ? qobject_cast<QMdiSubWindow*>(live->parentWidget()) : nullptr)
        m_frame.TabGroups()->Activate(child);
}

// ---------------------------------------------------------------------------
// Live, playback and stream windows

void MainLiveSources::CreateLiveFrame(LiveSourceDesc* desc)
{
    // Both a path and a name are required; a description lacking either creates no window.
    if (!desc || desc->path.isEmpty() || desc->name.isEmpty())
        return;
    // The device is opened by a message to the new window, so CreateChildFrame has finished before
    // the camera starts. If no window comes back, the description is dropped. The move empties the
    // caller's description, which must not be read afterwards.
    if (QWidget* frame = m_frame.CreateChildFrame([this] { return CVideoFrame::CreateObject(m_frame.Settings(), m_frame.Offers(), m_frame.Services()); }, kLiveFrameIcon, true))
        PostMessage(frame, wm::OpenCaptureDevice, 0, 0, MakeBlock(std::move(*desc)));
}

void MainLiveSources::CreatePlaybackFrame(const QString& path, bool stream)
{
    // While a live frame exists, the request is dropped without a message to the user.
    if (m_frame.LiveFrame().Get() || path.isEmpty())
        return;
    // The two kinds differ in the factory and the icon only; after that both get the same message,
    // whose lParam tells the window whether the text is a stream address or a file.
    const auto create = stream ? &CVideoFrame::CreateObject : &CPlaybackFrame::CreateObject;
    if (QWidget* frame = m_frame.CreateChildFrame([this, create] { return create(m_frame.Settings(), m_frame.Offers(), m_frame.Services()); },
                                          stream ? kLiveFrameIcon : kPlaybackFrameIcon, true))
        PostMessage(frame, wm::OpenVideoFile, 0, stream ? 1 : 0, MakeBlock(path));
}

void MainLiveSources::OpenVideo()
{
    QFileDialog dialog(&m_frame);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(VideoFilter(m_frame.CaptureOffering().saveTypes.telescopeFiles));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return;
    // With the telescope's files, SER recordings open as images.
    if (m_frame.CaptureOffering().saveTypes.telescopeFiles && path.endsWith(QStringLiteral(".ser"), Qt::CaseInsensitive)) {
        theApp.OpenImageFile(path);
        return;
    }
    // Being posted, the request is handled after this function has returned and the dialog is
    // gone.
    PostMessage(&m_frame, wm::CreatePlaybackFrame, 0, 0, MakeBlock(path));
}

void MainLiveSources::StackImages()
{
    QFileDialog dialog(&m_frame);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The SER pattern is not added here, whatever the capture offering says, though the all-files
    // entry still lets such a file be chosen.
    dialog.setNameFilter(VideoFilter(false));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    StackVideoFile(dialog.selectedFiles().constFirst());
}

void MainLiveSources::StackVideoFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // The dialog object has to stay alive after DoModal, since the average is taken from its stack
    // once the user has accepted.
    CStackingDlg stacking(m_frame.Sdks().quorbel, path, &m_frame);
    if (stacking.DoModal() != IDOK)
        return;
    DibHandle image = stacking.Stack().Average();
    // An empty handle means that there is no average, and no window is opened then.
    if (image)
        theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, QString());
}

void MainLiveSources::OpenBroadcast()
{
    // The call below is given no length, so the buffer must have the full VELCOR_URL_CHARS
    // characters. It starts as zeros, and the conversion stops at the first of them, so the unused
    // rest does not get into the address.
    std::u16string url(std::size_t(VELCOR_URL_CHARS), u'\0');
    if (!velcor_open_broadcat(&m_frame, url.data()))
        return;
    const QString address = QString::fromUtf16(url.c_str());
    if (QWidget* frame =
            m_frame.CreateChildFrame([this] { return CVideoFrame::CreateObject(m_frame.Settings(), m_frame.Offers(), m_frame.Services()); }, kBroadcastFrameIcon, true))
        PostMessage(frame, wm::OpenStream, 0, 0, MakeBlock(address));
}

void MainLiveSources::OpenUrl()
{
    COpenurlDlg dialog(&m_frame);
    if (dialog.DoModal() != IDOK || dialog.Url().isEmpty())
        return;
    // The 1 in lParam makes CreatePlaybackFrame treat the text as a stream address.
    PostMessage(&m_frame, wm::CreatePlaybackFrame, 0, 1, MakeBlock(dialog.Url()));
}

void MainLiveSources::OnSourceFailed(const LiveStartFailure& failure)
{
    // The close is posted before the message box opens. The box runs its own message loop, so the
    // failed window can go while the user is still reading.
    if (CScopeFrame* live = m_frame.LiveFrame().Get())
        PostMessage(live, WM_CLOSE);
    const QString message =
        StartFailureMessage(failure.isFile, failure.code, GetSystemErrorText(failure.code), failure.name);
    // An empty text means that there is nothing to tell: the window closes without a box.
    if (!message.isEmpty())
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// Panes

void MainLiveSources::SetCameraOfPanes(HVELCOR handle, void* camera, int kind, std::uint32_t flags,
                                       const void* model)
{
    // The camera pane is told in either case, with a null handle when the camera is let go of. The
    // histogram is more selective, as described below.
    if (CCameraPane* pane = CameraPane())
        pane->AttachCamera(handle, camera, kind, flags, model);
    // In the astronomy edition the histogram follows the camera; only camera-SDK
    // sources (kind 1) carry a camera device that can feed it. In the ordinary
    // edition the live view hands the pane its camera when the pane is shown; in
    // both, a camera let go of leaves the pane now, while it can still take the
    // pane's callback off, and the pane stops showing its counts.
    const bool detach = handle == nullptr;
    CDockablePaneEx* histogramPane = m_frame.HistogramPane();
    // A pane not made yet holds no camera.
    if (!histogramPane || (detach ? histogramPane->IsContentPending() : !m_frame.CaptureOffering().telescopeCameras))
        return;
    if (auto* histogram = dynamic_cast<CHistogramPane*>(histogramPane->Content()))
        histogram->SetSource(kind == 1 ? static_cast<camsdk::ICameraDevice*>(camera) : nullptr, kind);
}

// ---------------------------------------------------------------------------
// The live view's camera rectangles

void MainLiveSources::OnCameraOverlayVisibility(bool shown, int overlay)
{
    // Each link can be missing: no live window, a frame without a view, or a view without its live
    // part. The notice is then dropped, and OnLiveFlip does the same.
    if (CScopeFrame* live = m_frame.LiveFrame().Get(); live && live->View() && live->View()->Live())
        live->View()->Live()->OnOverlayVisibility(shown, overlay);
}

void MainLiveSources::OnLiveFlip(unsigned flipBits)
{
    if (CScopeFrame* live = m_frame.LiveFrame().Get(); live && live->View() && live->View()->Live())
        live->View()->Live()->OnLiveFlip(flipBits);
}

// The two ids are defined separately; the build stops here if one is changed without the other.
static_assert(kLiveCameraPaneId == kCameraPaneId, "the live window shows the camera pane by its id");
