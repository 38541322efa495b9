/*
 * Runs the window of a live source: a camera, a video file, a URL or a stream. An open message
 * records the source's names and kind and posts a start message to the window; the start then
 * creates the capture handle, starts it, fetches the camera object and sets up what that kind of
 * source offers. From there the results go into shared state, namely the live part's geometry, the
 * camera link and the global source values, and out to panes and view by signals and messages.
 * Closing runs the other way, with dialogs, camera and panes let go before the handle is freed.
 */
#include "view/VideoFrame.h"

#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "core/SharedHelpers.h"
#include "core/ProgramSettings.h"
#include "core/StartupValues.h"
#include "core/TextFormat.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "platform/KeepAwake.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "view/AutofocusDisplay.h"
#include "view/CaptureRules.h"
#include "view/LiveScale.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/CameraRoi.h"
#include "view/LiveWindowServices.h"
#include "view/RulerSteps.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPanes.h"
#include "view/StatusPaneTexts.h"
#include "view/ViewDialogs.h"
#include "view/ViewZoom.h"
#include "view/WatermarkDlg.h"
#include "view/WrenloxNameDlg.h"

#include <QAction>
#include <QIcon>
#include <QFileInfo>
#include <QPointer>
#include <QSlider>
#include <QThread>

#include <algorithm>

// One set of values for the whole program, not one per window: ReadTriggerMode and
// SetUpCameraSdkCamera overwrite it when a camera starts, so it describes the camera started last.
LiveSourceValues g_liveSourceValues;

namespace {

// The four intervals are in milliseconds, as QTimer takes them, and belong to timers 62 to 65 in
// this order.
constexpr int kKeepAwakeInterval = 10000;
constexpr int kSeekInterval = 500;
constexpr int kStatusInterval = 1000;
constexpr int kTemperatureInterval = 2000;
// The capture pane of the status bar: a double click comes as a command of its id.
constexpr UINT kCapturePaneCommand = 140;

// The camera's answer for an option it does not have.
constexpr HRESULT kNotImplemented = HRESULT(0x80004001);

// Camera options and his values the start reads.
constexpr unsigned kOptionUart = 51;
constexpr unsigned kOptionIo = 58;
constexpr unsigned kIoControlProbe = 47;
constexpr unsigned kOptionAutoExposurePolicy = 16;
constexpr unsigned kOptionAeThreshold = 41;
constexpr unsigned kOptionAutofocusZone = 38;
constexpr unsigned kOptionBinning = 23;
constexpr unsigned kOptionRotation = 24;
constexpr int kHisVersion = 20;
constexpr int kHisZone = 35;
constexpr int kHisStandby = 18;
constexpr int kNetAutofocusZone = 27;
constexpr std::uint32_t kNetStillFlag = 0x8;
constexpr std::uint32_t kNetAutofocusFlags = 0x8100;

// Model flag words.
constexpr std::uint32_t kTriggerCapable = 0x180000;
// One of the two bits in kTriggerCapable. A model with either bit counts as capable of triggering,
// but trigger mode 2 needs this one.
constexpr std::uint32_t kTriggerExternal = 0x100000;
constexpr std::uint32_t kTemperatureFlag = 0x400;
constexpr std::uint32_t kAutofocusFlag = 0x800000;
// Tested against the high flag word, and with a plain AND, so one of its four bits is enough.
constexpr std::uint32_t kCoolingFlags2 = 0x1e000;
constexpr std::uint32_t kAutofocusZonesFlag2 = 0x20;

// A profile value of the trigger sequence longer than this holds items.
constexpr qsizetype kEmptySequenceList = 32;

const QString kSettings = QStringLiteral("Settings");

// The model's 64 flag bits are tested as two 32-bit words; the cast keeps the low half. Flags of
// 0x2000000400 give 0x400 here and 0x20 from SecondFlagWord. A mask must go with its own word: the
// constants ending in 2 belong to the second.
std::uint32_t FirstFlagWord(const camsdk::CameraModel* model) { return std::uint32_t(model->flags); }
std::uint32_t SecondFlagWord(const camsdk::CameraModel* model) { return std::uint32_t(model->flags >> 32); }

// The cast checks nothing. The pointer must come from a source whose kind is known to hand out
// this interface; for a network camera the same member points to a different type.
camsdk::ICameraDevice* CameraDevice(void* camera) { return static_cast<camsdk::ICameraDevice*>(camera); }

// The capture library's dark-field (flat false) or flat-field capture progress:
// frames taken of the total, a total of 0 once the capture ended. A camera of the
// camera SDK reports its own correction captures as events instead.
void ShowFieldCaptureProgress(CVideoFrame& frame, bool flat, unsigned done, unsigned total)
{
    if (frame.IsSdkCamera() && frame.GetCaptureInterface())
        return;
    emit frame.fieldCaptureProgress(flat, done, total);
}

// The check of the source's kind comes before the cast, so other kinds of source, and a camera SDK
// source without a camera object, give null.
camsdk::ICameraDevice* SdkCameraOf(const CVideoFrame* frame)
{
    return frame->IsSdkCamera() ? CameraDevice(frame->GetCaptureInterface()) : nullptr;
}

// The camera asks for a new name (its diagnosis dialog): the user names it, the
// camera keeps the name, and the camera lists are made again.
void RenameCamera(CVideoFrame* frame)
{
    if (!SdkCameraOf(frame))
        return;
    // Owned by the main window: the live window may close while the dialog is open.
    QWidget* main = frame->window() != frame ? frame->window() : nullptr;
    CWrenloxNameDlg dialog(frame->SourceDisplayName(), main);
    // DoModal runs its own event loop, in which this window can be destroyed. The QPointer turns
    // null then, and the test after the dialog keeps the dead frame from being used.
    const QPointer<CVideoFrame> live(frame);
    if (dialog.DoModal() != IDOK || !live)
        return;
    // Asked for again after the dialog: the window may have lost its camera or opened another
    // source while the user was typing, so a pointer taken before could be stale.
    camsdk::ICameraDevice* camera = SdkCameraOf(frame);
    if (!camera)
        return;
    const HRESULT result = camera->SetName(CWrenloxNameDlg::CameraName(dialog.Name()).constData());
    if (result < 0) {
        // A negative HRESULT is a failure. The camera lists are then not made again, because the
        // name did not change.
        ShowErrorCodeBox(std::uint32_t(result));
        return;
    }
    if (main)
        PostMessage(main, wm::CaptureEnumerate);
}

} // namespace

// Answers false for a null frame, a frame of another class, a window without a source, a source
// without a camera object and a failed read. The reference taken from the handle is given back by
// the Release before the return, whether or not the read succeeded.
bool ReadLiveCameraOption(CScopeFrame* frame, int option, int& value)
{
    // The handle is the one thing of the frame a capture thread may read; the
    // camera object comes from it with its own reference.
    auto* video = qobject_cast<CVideoFrame*>(frame);
    HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    auto* camera = handle ? static_cast<camsdk::ICameraDevice*>(velcor_get_interface(handle, nullptr)) : nullptr;
    if (!camera)
        return false;
    const bool read = camera->GetOption(unsigned(option), &value) >= 0;
    camera->Release();
    return read;
}

// The library decides, given the format the window would capture in; where the services offer no
// format function it is asked with 0. Unlike CanGrabLiveStill, the answer can therefore depend on
// the chosen format.
bool CanGrabLiveFrame(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    if (!handle)
        return false;
    const LiveWindowServices& live = frame->LiveServices();
    return velcor_can_grab(handle, live.captureFormat ? live.captureFormat(frame) : 0) != 0;
}

bool CanGrabLiveStill(const CScopeFrame* frame)
{
    const auto* video = qobject_cast<const CVideoFrame*>(frame);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    return handle && velcor_can_grab_still(handle) != 0;
}

CVideoFrame::CVideoFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
    : CVideoFrame(ViewKindLive, settings, offers, services, {})
{
}

// The live part is built on the view, which the base class has already made when the initialisers
// run. The slot is filled before the commands and timers are set up, and EndLiveSource empties it
// again.
CVideoFrame::CVideoFrame(ViewKind kind, ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services,
                         FrameFeatures parts)
    : CScopeFrame(kind, settings, offers, services, nullptr, parts)
    , m_livePart(std::make_unique<LiveViewPart>(*View(), View()->Zooming()))
    , m_liveSlot(offers.liveFrame)
{
    // The view draws the camera's picture and rectangles through the live part.
    View()->SetLivePart(m_livePart.get());
    InstallCameraRectOverlay();
    InstallCentreMarkerOverlay();
    InstallAutofocusDisplay();
    if (m_liveSlot)
        *m_liveSlot = this;
    m_timer62.setInterval(kKeepAwakeInterval);
    m_timer63.setInterval(kSeekInterval);
    m_timer64.setInterval(kStatusInterval);
    m_timer65.setInterval(kTemperatureInterval);
    // A live picture dropped on the main window asks its frame for a capture.
    OnCommand(ID_CAPTURE_IMAGE, [this] { Snap(); });
    OnUpdateCommand(ID_CAPTURE_IMAGE, [this](CommandUi& ui) { ui.Enable(CanSnap()); });
    OnCommand(ID_SETUP_FREEZE, [this] { OnFreeze(); });
    OnUpdateCommand(ID_SETUP_FREEZE, [this](CommandUi& ui) { ui.Enable(CanFreeze()); });
    RegisterWaterMarkCommands();
    RegisterDriverDialogCommands();
    OnUpdateCommand(ID_INDICATOR_VIDEO_MARKER, [this](CommandUi& ui) { ui.SetText(VideoMarkerText()); });
    OnCommand(kCapturePaneCommand, [this] { emit captureFolderRequested(); });
    connect(&m_timer62, &QTimer::timeout, this, &CVideoFrame::KeepAwake);
    // While the user holds the thumb the timer leaves the slider alone; otherwise each tick would
    // pull it back to the playing position under the mouse.
    connect(&m_timer63, &QTimer::timeout, this, [this] {
        if (SeekSlider() && !SeekSlider()->isSliderDown())
            UpdateSeekPosition();
    });
    connect(&m_timer64, &QTimer::timeout, this, &CVideoFrame::liveStatusDue);
    connect(&m_timer65, &QTimer::timeout, this, &CVideoFrame::temperatureDue);
    // Sent last, so that a listener meets a window whose overlays, commands and timers are already
    // connected.
    emit Notices().liveWindowMade(this);
}

// Members are destroyed before the base class, so without the explicit DeleteView the view would
// outlive the live part it draws through. EndLiveSource does nothing when the source was already
// ended earlier.
CVideoFrame::~CVideoFrame()
{
    EndLiveSource();
    // The view uses the live part until it goes: it goes first.
    DeleteView();
}

CScopeFrame* CVideoFrame::CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CVideoFrame(settings, offers, services);
}

// The window owns its handle, and this is where a replaced one is freed. The exchange publishes
// the new handle before the old one goes, so a later read does not find the freed one. Passing
// null closes the source; passing the handle already held frees nothing.
void CVideoFrame::SetCaptureHandle(HVELCOR handle)
{
    if (HVELCOR previous = m_captureHandle.exchange(handle); previous && previous != handle)
        velcor_free(previous);
}

// An id other than 62, 63 or 65 gives the status timer, not an error.
const QTimer& CVideoFrame::Timer(int id) const
{
    switch (id) {
    case 62:
        return m_timer62;
    case 63:
        return m_timer63;
    case 65:
        return m_timer65;
    default:
        return m_timer64;
    }
}

// Qt's window() returns the widget itself when it is top level, so a frame standing alone gets
// null. Callers must test for it before they post.
QWidget* CVideoFrame::MainWindowOfFrame() const
{
    QWidget* top = window();
    return top != this ? top : nullptr;
}

// Ends the source for good; m_sourceEnded makes a second call return at once. The order matters:
// users of the source stop while the handle still works, then capture callbacks are shut out, the
// timers stop, camera and panes are let go, and the handle is freed last.
void CVideoFrame::EndLiveSource()
{
    if (m_sourceEnded)
        return;
    m_sourceEnded = true;
    m_windowsExist = false;
    // Focus stacking and stitching of this source end first, keeping their images,
    // while the source's handle still takes their hooks off.
    emit sourceEnding();
    // A callback under way on a capture thread returns first; later ones find no
    // live frame.
    if (m_liveSlot)
        m_liveSlot->Close(this);
    for (QTimer* timer : {&m_timer62, &m_timer63, &m_timer64, &m_timer65})
        timer->stop();
    HVELCOR handle = m_captureHandle.load();
    // Limited to bridge versions 1 to 9. Version 0, which the open functions set, means that no
    // version has been read, so such a source skips the command and the wait.
    if (handle && BridgeVersion() >= 1 && BridgeVersion() <= 9) {
        // The old his chips take a moment to go to standby before the device closes.
        velcor_put_his(handle, kHisStandby, 0);
        QThread::msleep(20);
    }
    if (HasOpenSource() || handle) {
        CloseLiveDialogs();
        emit Notices().busyChanged(0, 0x40);
        if (m_keepAwake)
            m_keepAwake->Release();
        // The camera reference is given back while the capture handle it came from is still open.
        ReleaseCamera();
        DetachPanes();
    }
    // velcor_free returns once the source's threads have ended: nothing is posted
    // to this window or its view after it.
    if ((handle = m_captureHandle.exchange(nullptr)))
        velcor_free(handle);
    // The handle is null and m_windowsExist false by now, so this call leaves the window titles
    // alone and makes no library call for the frame rate. It still clears the source name, the
    // pending captures and the geometry.
    UpdateLiveTitle(false);
}

// ---------------------------------------------------------------------------
// Opening

void CVideoFrame::PrepareForSource()
{
    // Runs before the new names and kind are recorded, so the dialogs close while the window still
    // describes the source they were opened on.
    CloseLiveDialogs();
    // A live camera rectangle being drawn belongs to the old source.
    if (const int mode = View()->MouseMode().Current(); mode >= 3 && mode <= 5)
        View()->MouseMode().OnTrackCommand();
}

// Only records the source; the opening happens in OnStartSource once the posted message arrives.
// When a running or paused source stays, the new description is dropped and nothing is posted.
void CVideoFrame::OnOpenDevice(LiveSourceDesc desc)
{
    PrepareForSource();
    if (HVELCOR handle = CaptureHandle()) {
        const int state = velcor_get_state(handle);
        // A running or paused source stays; the record goes.
        if (state == 1 || state == 2)
            return;
        // Must come before SetLiveSource below: ReleaseCamera gives back the reference only if
        // SourceKind() still names the old camera's kind.
        ReleaseCamera();
        DetachPanes();
        // The ended source is released, not only forgotten.
        SetCaptureHandle(nullptr);
        UpdateLiveTitle(false);
    }
    SetSourceNames(desc.path, desc.name);
    SetLiveSource(desc.kind, desc.subKind, 0);
    m_model = desc.model;
    PostMessage(this, wm::StartSource);
}

// The path serves as the name too; UpdateLiveTitle later cuts a file's name down to its last part.
// The kind also picks the way of opening: a file goes through velcor_file, while a URL goes
// through velcor_device like a camera.
void CVideoFrame::OnOpenFile(const QString& path, bool url)
{
    PrepareForSource();
    SetSourceNames(path, path);
    SetLiveSource(url ? VELCOR_KIND_URL : VELCOR_KIND_FILE, 0, 0);
    m_model = nullptr;
    PostMessage(this, wm::StartSource);
}

void CVideoFrame::OnOpenStream(const QString& url)
{
    PrepareForSource();
    SetSourceNames(url, url);
    SetLiveSource(VELCOR_KIND_STREAM, 0, 0);
    m_model = nullptr;
    PostMessage(this, wm::StartSource);
}

// Leaves the trigger mode in g_liveSourceValues; a source that cannot be triggered changes nothing
// there. Without the several-instances switch the mode is 0. Otherwise the stored value is cut to
// a byte and checked: 7 is out of range and becomes 0, and 2 becomes 1 on a model without the
// external trigger bit.
void CVideoFrame::ReadTriggerMode()
{
    const auto* model = static_cast<const camsdk::CameraModel*>(m_model);
    if (SourceKind() != VELCOR_KIND_CAMERA_SDK || !model || !(FirstFlagWord(model) & kTriggerCapable))
        return;
    g_liveSourceValues.triggerState = 0;
    if (!SeveralInstancesSwitchOn()) {
        g_liveSourceValues.triggerMode = 0;
        return;
    }
    std::uint8_t mode = std::uint8_t(AppProfile().GetInt(QStringLiteral("CameraTrigger"), QStringLiteral("Trigger"),
                                                         g_liveSourceValues.triggerMode));
    if (mode > 2)
        mode = 0;
    if (mode == 2 && !(FirstFlagWord(model) & kTriggerExternal))
        mode = 1;
    g_liveSourceValues.triggerMode = mode;
}

// Handles the start message that the open functions post, using the names, kind and model they
// recorded. A failed opening or start leaves a null handle; the steps after it test for that, so
// geometry, calibration and the timers of the live picture are skipped, while view and main window
// are still told.
void CVideoFrame::OnStartSource()
{
    const int kind = SourceKind();
    std::u16string path = SourcePath().toStdU16String();
    std::u16string name = SourceDisplayName().toStdU16String();
    HVELCOR handle = nullptr;
    if (kind == VELCOR_KIND_FILE) {
        handle = velcor_file(this, View(), path.c_str());
    } else {
        // The description holds bare pointers into path and name, which is why both are kept as
        // local strings for the length of the call.
        VelcorSourceDesc desc{path.data(), name.data(), kind, SourceSubKind(), const_cast<void*>(m_model)};
        handle = velcor_device(this, View(), &desc);
    }
    // Stored before velcor_start, because CaptureHandle() is what the steps below and the capture
    // threads read. A null result is stored too and frees a handle left from an earlier source.
    SetCaptureHandle(handle);

    if (handle) {
        UpdateLiveTitle(true);
        ReadTriggerMode();
        const VelcorRect* rois = nullptr;
        if (kind == VELCOR_KIND_CAMERA_SDK && m_model && LiveServices().defaultRois)
            rois = LiveServices().defaultRois(m_model);
        const VELCOR_HRESULT started = velcor_start(handle, rois);
        if (started < 0) {
            // The name is copied into the failure record, which travels with the posted message,
            // so the main window can report the failure after this source has been taken down.
            LiveStartFailure failure{SourceDisplayName(), kind == VELCOR_KIND_FILE, std::uint32_t(started)};
            ReleaseCamera();
            DetachPanes();
            SetCaptureHandle(nullptr);
            if (QWidget* main = MainWindowOfFrame())
                PostMessage(main, wm::LiveSourceFailed, 0, 0, MakeBlock(failure));
        } else {
            // For a camera SDK source this pointer carries a reference that ReleaseCamera must
            // give back. For a network camera ReleaseCamera just forgets the pointer.
            m_camera = velcor_get_interface(handle, nullptr);
            if (kind == VELCOR_KIND_CAMERA_SDK && m_camera)
                SetUpCameraSdkCamera();
            else if (kind == VELCOR_KIND_NETWORK && m_camera)
                SetUpNetworkCamera();
            if (!m_camera || (kind != VELCOR_KIND_CAMERA_SDK && kind != VELCOR_KIND_NETWORK)) {
                if ((kind == VELCOR_KIND_VIDEO_CLASS && SourceSubKind() == VELCOR_BRIDGE_SAM) || BridgeVersion() != 0)
                    m_livePart->Geometry().sensorRoi = 1;
            }
            // ComputeBridgeFlags may read the version from the device and store it. The open
            // functions set the version to 0, so the test above can miss such a bridge; that is
            // why BridgeVersion() is tested again right after this call.
            m_bridgeFlags = ComputeBridgeFlags();
            if (kind == VELCOR_KIND_VIDEO_CLASS && BridgeVersion() != 0)
                m_livePart->Geometry().sensorRoi = 1;
            const bool sdkCamera = kind == VELCOR_KIND_CAMERA_SDK || kind == VELCOR_KIND_NETWORK;
            emit cameraOfPanesChanged(handle, sdkCamera ? m_camera : nullptr, kind, m_bridgeFlags, m_model);
        }
    }

    // Runs after the camera setup because it copies that setup's results: the network device's
    // flags, the zone grid and sensorRoi. It begins with an empty link, so the sensor size can be
    // filled in only afterwards, once ReadLiveGeometry knows it.
    UpdateCameraLink();
    if (CaptureHandle()) {
        ReadLiveGeometry();
        CameraLink().sensor = QSize(m_livePart->Geometry().videoWidth, m_livePart->Geometry().videoHeight);
        RefreshLiveCalibration();
        if (SeekSlider()) {
            SeekSlider()->show();
            m_timer63.start();
            FollowSeekSlider(*SeekSlider());
        }
        m_timer64.start();
    }
    if (SeekSlider())
        RecalcLayout();
    PostMessage(View(), wm::StartSource);
    if (QWidget* main = MainWindowOfFrame())
        SendMessage(main, wm::StatusLayoutLive, 2);
}

// Runs once the source has started, and needs m_camera to be set. The model may be null; the steps
// that use it test for that and are left out.
void CVideoFrame::SetUpCameraSdkCamera()
{
    camsdk::ICameraDevice* camera = CameraDevice(m_camera);
    const auto* model = static_cast<const camsdk::CameraModel*>(m_model);
    // With null for all four results the call asks only whether the camera knows a region of
    // interest, not where it lies.
    if (camera->GetRoi(nullptr, nullptr, nullptr, nullptr) >= 0)
        m_livePart->Geometry().sensorRoi = 1;

    int uart = 0;
    // Only the not-implemented answer counts as a missing option. Another failure still marks it
    // as supported, and the stored settings are then read.
    if (camera->GetOption(kOptionUart, &uart) == kNotImplemented) {
        g_liveSourceValues.uartSupported = false;
    } else {
        g_liveSourceValues.uartSupported = true;
        const ProfileStore& profile = AppProfile();
        m_uart.enable = profile.GetInt(kSettings, QStringLiteral("UartEnable"), 0) != 0;
        // The stored number is first cut to a byte and then limited to 4: 9 gives 4, and 300
        // becomes 44 and then also 4.
        m_uart.baudRateIndex =
            std::min<std::uint8_t>(std::uint8_t(profile.GetInt(kSettings, QStringLiteral("UartBaudrate"), 0)), 4);
        m_uart.lineMode = profile.GetInt(kSettings, QStringLiteral("UartLinemode"), 0) != 0;
    }

    // Cleared first, since the values are shared and would otherwise keep the answers of the
    // camera started before, when this one has no I/O lines or cannot be triggered.
    g_liveSourceValues.ioOptionCapable = false;
    g_liveSourceValues.ioControlCapable = false;
    if (model && model->ioLineCount != 0 && (FirstFlagWord(model) & kTriggerCapable)) {
        int value = 0;
        g_liveSourceValues.ioOptionCapable = camera->GetOption(kOptionIo, &value) != kNotImplemented;
        g_liveSourceValues.ioControlCapable = camera->IoControl(0, kIoControlProbe, 0, nullptr) != kNotImplemented;
    }

    // The application's automatic-exposure settings; their results change nothing.
    const StartupSettings& settings = Settings().startup;
    // The stored exposure limit is handed over times 1000, so 350 reaches the camera as 350000.
    // The cast comes before the multiplication, which keeps the product unsigned.
    camera->SetAutoExposureLimits(unsigned(settings.aeMaxExpTime) * 1000u, settings.aeMaxGain);
    camera->SetOption(kOptionAutoExposurePolicy, settings.autoExpoPolicy);
    camera->SetOption(kOptionAeThreshold, settings.aeThreshold);

    short temperature = 0;
    // The flags are looked at first, and the camera is asked for a temperature only when they do
    // not settle it. Exactly 0 counts as an answer here, not every non-negative result. Without a
    // model the timer stays off.
    if (model && (((SecondFlagWord(model) & kCoolingFlags2) && (FirstFlagWord(model) & kTemperatureFlag)) ||
                  camera->GetTemperature(&temperature) == 0))
        m_timer65.start();

    if (Offers().telescopeCameras)
        camera->SetAntiFlicker(2);

    if (model && (SecondFlagWord(model) & kAutofocusZonesFlag2) && (FirstFlagWord(model) & kAutofocusFlag)) {
        int zone = -1;
        if (camera->GetOption(kOptionAutofocusZone, &zone) >= 0)
            m_livePart->SetAutofocusZone(zone);
    }

    if (model && (FirstFlagWord(model) & kTriggerCapable) && model->name) {
        const std::optional<QByteArray> blob =
            AppProfile().GetBinary(QStringLiteral("Sequencer"), QString::fromUtf16(model->name));
        // The list is stored under the model's name, so cameras of one model share it. Only a list
        // of exactly one item is taken over; with none or several, m_triggerSequence keeps what it
        // had.
        if (blob && blob->size() > kEmptySequenceList) {
            std::vector<SequenceItem> items = ReadSequenceList(*blob);
            if (items.size() == 1)
                m_triggerSequence = std::move(items.front());
        }
    }
}

// Without the SDK's entry table or its get_Device function nothing is read, and the device record,
// the still setting and the autofocus zone stay as they were. Either of the two autofocus bits is
// enough for the zone to be read.
void CVideoFrame::SetUpNetworkCamera()
{
    auto* camera = static_cast<QuorbelCamera*>(m_camera);
    const QuorbelEntryPoints* sdk = LiveServices().networkSdk;
    if (!sdk || !sdk->get_Device)
        return;
    m_netDevice = sdk->get_Device(camera);
    m_networkStill = (m_netDevice.flags & kNetStillFlag) != 0;
    if ((m_netDevice.flags & kNetAutofocusFlags) && sdk->get_Para) {
        int zone = -1;
        if (sdk->get_Para(camera, kNetAutofocusZone, &zone) >= 0)
            m_livePart->SetAutofocusZone(zone);
    }
}

// Turns the kind of bridge into the flag word the panes get: 0 for a source that is not a video
// class device, one fixed value each for two of the bridges, and for the third a value that grows
// with the version. Along the way it stores that version and, from version 40 on, the zone grid
// and the current zone.
std::uint32_t CVideoFrame::ComputeBridgeFlags()
{
    if (SourceKind() != VELCOR_KIND_VIDEO_CLASS)
        return 0;
    switch (SourceSubKind()) {
    case VELCOR_BRIDGE_FBS:
        return 1;
    case VELCOR_BRIDGE_SAM:
        return 8;
    case VELCOR_BRIDGE_HIS:
        break;
    default:
        return 0;
    }
    HVELCOR handle = CaptureHandle();
    std::int32_t version = 0;
    // A failed read or a version of 0 leaves the recorded version alone. For a newly opened source
    // that is 0, which ends below with the flags of the oldest versions.
    if (velcor_get_his(handle, kHisVersion, &version) >= 0 && version > 0)
        SetLiveSource(SourceKind(), SourceSubKind(), version);
    const int v = BridgeVersion();
    if (v < 2)
        return 2;
    if (v < 10)
        return 6;
    if (v == 10)
        return 0x12;
    if (v < 40)
        return 0x32;
    std::int32_t minimum = 0, maximum = 0, defaultValue = 0;
    if (velcor_range_his(handle, kHisZone, &minimum, &maximum, &defaultValue) < 0)
        return 0x32;
    // The range's maximum packs both counts, columns in the low byte and rows in the next: 0x0507
    // means 7 columns and 5 rows. A zero in either means that there is no grid, and the flags stay
    // at 0x32.
    const int columns = maximum & 0xFF, rows = (maximum >> 8) & 0xFF;
    if (columns == 0 || rows == 0)
        return 0x32;
    m_hisZoneGrid[0] = columns;
    m_hisZoneGrid[1] = rows;
    std::int32_t zone = -1;
    if (velcor_get_his(handle, kHisZone, &zone) >= 0) {
        m_livePart->SetAutofocusZone(zone);
        // Both values are 0x32 with one bit added, 0x40 below version 60 and 0x80 from there on. A
        // camera whose current zone cannot be read gets neither bit, though its grid has been
        // stored.
        return v < 60 ? 0x72 : 0xb2;
    }
    return 0x32;
}

// Builds the link anew from an empty one, so no pointer of an earlier source survives; without a
// handle it stays empty. At most one of the two camera pointers is set, according to the source's
// kind.
void CVideoFrame::UpdateCameraLink()
{
    LiveCameraLink& link = CameraLink();
    link = LiveCameraLink();
    HVELCOR handle = CaptureHandle();
    if (!handle)
        return;
    const int kind = SourceKind();
    link.sourceKind = kind;
    link.subKind = SourceSubKind();
    link.deviceVersion = BridgeVersion();
    link.capture = handle;
    if (kind == VELCOR_KIND_CAMERA_SDK && m_camera) {
        link.camera = CameraDevice(m_camera);
        if (const auto* model = static_cast<const camsdk::CameraModel*>(m_model))
            link.modelFlags = FirstFlagWord(model);
    } else if (kind == VELCOR_KIND_NETWORK && m_camera) {
        link.network = static_cast<QuorbelCamera*>(m_camera);
        link.networkSdk = LiveServices().networkSdk;
        link.deviceFlags = m_netDevice.flags;
    }
    link.roiEditable = m_livePart->Geometry().sensorRoi != 0;
    // Columns go in the high 16 bits and rows in the low ones: 7 columns and 5 rows give 0x70005.
    link.afZoneGrid = (std::uint32_t(m_hisZoneGrid[0]) << 16) | std::uint32_t(m_hisZoneGrid[1]);
}

// For network cameras only. The link is rebuilt before the panes hear of the new object, so a pane
// that looks at the link during the signal finds the same pointer.
void CVideoFrame::RefetchCameraObject()
{
    HVELCOR handle = CaptureHandle();
    if (!handle || SourceKind() != VELCOR_KIND_NETWORK)
        return;
    m_camera = velcor_get_interface(handle, nullptr);
    UpdateCameraLink();
    emit paneCameraChanged(m_camera);
}

// The link is emptied first, so nobody finds the camera there once its reference is gone.
// SourceKind() must still be the kind the camera was opened with. A second call finds m_camera
// null and releases nothing.
void CVideoFrame::ReleaseCamera()
{
    CameraLink() = LiveCameraLink();
    if (m_camera && SourceKind() == VELCOR_KIND_CAMERA_SDK)
        CameraDevice(m_camera)->Release();
    m_camera = nullptr;
}

// The same signal that announces a camera, with nothing in it; the panes need no separate message
// for the end of a source.
void CVideoFrame::DetachPanes()
{
    emit cameraOfPanesChanged(nullptr, nullptr, 0, 0, nullptr);
}

// The calibration and guiding dialogs work on the picture and the camera of the
// source they were opened on; one showing a message box stays until it is answered.
void CVideoFrame::CloseLiveDialogs()
{
    CScopeView* view = View();
    if (!view)
        return;
    ViewDialogs& dialogs = view->Dialogs();
    // The pointer is taken out before Close runs, so code reached from the closing dialog no
    // longer finds it in the view. The two dialogs below are handled in the same order.
    if (IAutoCountDialog* count = std::exchange(dialogs.autoCount, nullptr))
        count->Close();
    if (ICalibrationDialog* calibration = dialogs.calibration; calibration && !calibration->IsShowingMessage()) {
        dialogs.calibration = nullptr;
        calibration->Close();
        view->Calibration().Reset();
    }
    if (ICalibrationDialog* guiding = dialogs.guiding; guiding && !guiding->IsShowingMessage()) {
        dialogs.guiding = nullptr;
        guiding->Close();
    }
}

// ---------------------------------------------------------------------------
// Title and timers

void CVideoFrame::UpdateLiveTitle(bool opened)
{
    // Serves both ends of a source. On opening it sets name, title and status pane and starts the
    // keep-awake timer; a source with an empty path returns before all that. On closing it puts
    // back the plain title and clears what belonged to the picture.
    const QString video = Text(u"ids_video");
    if (opened) {
        m_livePart->ClearLastZoom();
        if (SourcePath().isEmpty())
            return;
        QString name = SourceDisplayName();
        if (SourceKind() == VELCOR_KIND_FILE) {
            // A file shows only its last part: clips/cell.avi becomes cell.avi. A name ending in a
            // slash has no last part, so the full name stays.
            const QString file = QFileInfo(name).fileName();
            if (!file.isEmpty())
                name = file;
        }
        SetSourceNames(SourcePath(), name);
        const QString title = QStringLiteral("%1 [%2]").arg(video, name);
        if (m_windowsExist) {
            setWindowTitle(title);
            View()->setWindowTitle(title);
        }
        emit Notices().statusPaneText(kSourceNamePaneId, name);
        m_timer62.start();
        return;
    }
    // The exposure display of the old source stops.
    emit exposureProgressStarted(0, 0);
    if (m_windowsExist) {
        setWindowTitle(video);
        View()->setWindowTitle(video);
    }
    // Only the name is cleared; the path of the closed source stays recorded.
    SetSourceNames(SourcePath(), QString());
    SetStillPending(false);
    SetTimedCaptureRunning(false);
    if (HVELCOR handle = CaptureHandle())
        velcor_control_framerate(handle, 0);
    emit Notices().busyChanged(0, 0x8);
    // Nothing is known of the picture of a closed source.
    m_livePart->Geometry() = LiveGeometry{};
    // The histogram pane shows no camera of this window any more.
    View()->Panes().UpdateHistogramPane(true);
}

// Called by timer 62. The setting is read again on each tick, so a change takes effect at the next
// one, within ten seconds. The keep-awake object is made on first need, kept for later, and merely
// released while the source neither previews nor records.
void CVideoFrame::KeepAwake()
{
    HVELCOR handle = CaptureHandle();
    const bool busy = handle && (velcor_fpreviewing(handle) || velcor_fcapturing(handle));
    if (busy) {
        if (!m_keepAwake)
            m_keepAwake = MakeSessionKeepAwake();
        m_keepAwake->Hold(AppProfile().GetInt(kSettings, QStringLiteral("ScreenSaver"), 1) != 0);
    } else if (m_keepAwake) {
        m_keepAwake->Release();
    }
}

void CVideoFrame::UpdateSeekPosition()
{
    QSlider* slider = SeekSlider();
    HVELCOR handle = CaptureHandle();
    if (!slider || !handle)
        return;
    std::int64_t duration = 0;
    const std::int64_t position = velcor_get_pos(handle);
    // A source that cannot seek, has no length or gives no position leaves the slider where it is;
    // the test also rules out a division by zero below.
    if (velcor_get_seek(handle, &duration) < 0 || duration <= 0 || position < 0)
        return;
    // Played to its end, the file shows the end (its last frame starts before it).
    if (velcor_get_state(handle) == 3) {
        slider->setValue(slider->maximum());
        return;
    }
    const int range = slider->maximum() - slider->minimum();
    // Scales the position to the slider's range and rounds to the nearest step: on a slider from 0
    // to 100, position 50 of 120 gives 41.67 and so 42. Working in double keeps the product of a
    // long video from overflowing.
    slider->setValue(slider->minimum() + int(double(position) * range / double(duration) + 0.5));
}

// ---------------------------------------------------------------------------
// Geometry

void CVideoFrame::ReadLiveGeometry()
{
    // Camera SDK cameras are measured through their model table and camera object, other sources
    // through the library's capability lists. Whichever way was taken, rulers, scale and the
    // library's picture size are brought up to date at the end, because they are worked out from
    // the geometry filled in here.
    LiveGeometry& g = m_livePart->Geometry();
    HVELCOR handle = CaptureHandle();
    const auto* model = static_cast<const camsdk::CameraModel*>(m_model);
    if (SourceKind() == VELCOR_KIND_CAMERA_SDK && m_camera && model) {
        camsdk::ICameraDevice* camera = CameraDevice(m_camera);
        g.sensorWidth = int(model->res[0].width);
        g.sensorHeight = int(model->res[0].height);
        unsigned index = 0;
        camera->GetResolutionIndex(&index);
        int first = 1, second = 1;
        camera->GetResolutionRatio(index, &first, &second);
        // The index comes from the camera while the table has a fixed length, so it is held to the
        // last entry before it is used.
        const unsigned at = std::min<unsigned>(index, camsdk::kMaxResolutions - 1);
        g.SetVideoSize(int(model->res[at].width), int(model->res[at].height), first, second);
        void* still = nullptr;
        if (camera->QueryInterface(camsdk::kIidCameraStillResolution, &still) >= 0 && still) {
            auto* stills = static_cast<camsdk::ICameraStillResolution*>(still);
            if (stills->GetStillResolutionCount() != 0) {
                unsigned stillIndex = 0;
                stills->GetStillResolution(&stillIndex);
                int stillFirst = 0, stillSecond = 0;
                camera->GetResolutionRatio(stillIndex, &stillFirst, &stillSecond);
                const unsigned s = std::min<unsigned>(stillIndex, camsdk::kMaxResolutions - 1);
                g.SetStillSize(int(model->res[0].width), int(model->res[0].height), int(model->res[s].width),
                                 int(model->res[s].height), stillFirst, stillSecond);
            }
            // QueryInterface handed out a reference of its own, which goes back here even when the
            // camera lists no still resolutions.
            stills->Release();
        }
        int rotation = 0, binning = 1;
        camera->GetOption(kOptionRotation, &rotation);
        g.rotation = rotation;
        // Only the low four bits are kept as the factor: a value of 0x82 gives 2. If the option
        // cannot be read, the old factor stays.
        if (camera->GetOption(kOptionBinning, &binning) >= 0)
            g.binning = binning & 0xf;
    } else if (handle) {
        VelcorCapability* list = nullptr;
        const int count = velcor_get_capability(handle, &list);
        std::int32_t width = 0, height = 0;
        if (count > 0 && list) {
            const VelcorCapability* best = std::max_element(
                list, list + count, [](const VelcorCapability& a, const VelcorCapability& b) {
                    // Widened to 64 bits before multiplying, so the areas of very large pictures
                    // compare correctly.
                    return std::int64_t(a.width) * a.height < std::int64_t(b.width) * b.height;
                });
            // max_element keeps the last of equals: take the first instead.
            for (const VelcorCapability* c = list; c != list + count; ++c)
                if (std::int64_t(c->width) * c->height == std::int64_t(best->width) * best->height) {
                    best = c;
                    break;
                }
            // The entry lies inside the library's list, so its size must be copied before the list
            // is freed.
            g.sensorWidth = best->width;
            g.sensorHeight = best->height;
            velcor_free_capability(list);
            if (velcor_video_size(handle, &width, &height)) {
                if (width != g.videoWidth || height != g.videoHeight || g.videoRatioFirst || g.videoRatioSecond)
                    g.SetVideoSize(width, height, 0, 0);
            }
        } else if (velcor_video_size(handle, &width, &height)) {
            // Without a capability list the size of the running picture has to stand for the
            // sensor as well.
            g.sensorWidth = width;
            g.sensorHeight = height;
            g.SetVideoSize(width, height, 0, 0);
        }
        VelcorCapability* stills = nullptr;
        const int stillCount = velcor_get_still_capability(handle, &stills);
        if (stillCount > 0 && stills) {
            int bestWidth = 0, bestHeight = 0;
            for (int i = 0; i < stillCount; ++i)
                if (stills[i].width > bestWidth || stills[i].height > bestHeight) {
                    bestWidth = stills[i].width;
                    bestHeight = stills[i].height;
                }
            g.stillSensorWidth = bestWidth;
            g.stillSensorHeight = bestHeight;
            velcor_free_capability(stills);
        }
        if (velcor_still_size(handle, &width, &height)) {
            g.stillWidth = width;
            g.stillHeight = height;
            g.stillRatioFirst = g.stillRatioSecond = 0;
        }
    }
    HorizontalRuler()->update();
    VerticalRuler()->update();
    ApplyCalibrationScale();
    PostMessage(View(), wm::CaptureStreamStarted);
    if (handle)
        velcor_put_size(handle, g.ImageWidth(), g.ImageHeight());
}

// Called after a start and when the magnification changes. The calibration is set to 0 first and
// stays so until both sensor and picture sizes are known, so a closed source does not keep the old
// value. The scale is applied after that, since it is computed from this geometry.
void CVideoFrame::RefreshLiveCalibration()
{
    LiveGeometry& g = m_livePart->Geometry();
    g.calibration = 0.0;
    if (g.sensorWidth > 0 && g.sensorHeight > 0 && g.videoWidth > 0 && g.videoHeight > 0) {
        double resolution = 0.0;
        GetCurrentMagnificationResolution(resolution);
        g.calibration = resolution;
    }
    HorizontalRuler()->update();
    VerticalRuler()->update();
    ApplyCalibrationScale();
    if (View()->Measures()) {
        const LiveFrameRatio ratio = g.FrameRatio();
        LayerSetSetResolution(&View()->Document()->Layers(), CurrentMagnificationResolution(ratio.first, ratio.second));
        View()->viewport()->update();
    }
}

void CVideoFrame::OnRedrawRulers()
{
    HorizontalRuler()->update();
    VerticalRuler()->update();
    View()->viewport()->update();
    ApplyCalibrationScale();
}

// Hands the library the scale bar's lengths, texts and tick. The strings are held in locals
// because the library receives pointers into them. Without a handle the scale is computed but goes
// nowhere.
void CVideoFrame::ApplyCalibrationScale()
{
    const LiveScale scale = ComputeLiveScale(m_livePart->Geometry(), View()->Measures());
    HVELCOR handle = CaptureHandle();
    if (!handle)
        return;
    const std::u16string video = scale.videoText.toStdU16String();
    const std::u16string still = scale.stillText.toStdU16String();
    std::u16string magnification;
    const MagnificationTable& table = Magnifications();
    const int index = CurrentMagIndex;
    // The index is checked against the table before the entry is read. With no valid or named
    // magnification the library gets a null name, not an empty one.
    const bool named = index >= 0 && index < kMagEntryCount && table[std::size_t(index)].name[0] != 0;
    if (named)
        magnification = table[std::size_t(index)].name;
    velcor_set_scale(handle, scale.videoPixels, video.c_str(), scale.stillPixels, still.c_str(),
                     named ? magnification.c_str() : nullptr);
    velcor_set_tick(handle, scale.tick);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CVideoFrame::OnMessage(Message& m)
{
    // Messages that carry a value hand it over through TakeValue; if there is none, nothing is
    // opened. Messages not listed here go to the base class, and a zoom change goes there as well
    // before the scale is applied.
    switch (m.id) {
    case wm::VideoOverlaySettings:
        // The overlay dialogs changed the markers or their text: the source takes them.
        if (HVELCOR handle = CaptureHandle()) {
            // wParam tells which half changed, 1 for the markers' geometry and 2 for their text.
            // Other values send nothing to the source.
            if (m.wParam == 1) {
                MarkerGeo geo{};
                marker_get_geo(&geo);
                velcor_put_markergeo(handle, &geo);
            } else if (m.wParam == 2) {
                if (const MarkerText* text = marker_get_txt())
                    velcor_put_markertxt(handle, text);
            }
        }
        return 0;
    case wm::OpenCaptureDevice: {
        LiveSourceDesc desc;
        if (m.TakeValue(desc))
            OnOpenDevice(std::move(desc));
        return 0;
    }
    case wm::OpenVideoFile: {
        QString path;
        if (m.TakeValue(path))
            OnOpenFile(path, m.lParam != 0);
        return 0;
    }
    case wm::OpenStream: {
        QString url;
        if (m.TakeValue(url))
            OnOpenStream(url);
        return 0;
    }
    case wm::StartSource:
        OnStartSource();
        return 0;
    case wm::CaptureStreamStarted:
        OnRedrawRulers();
        return 0;
    case wm::MagnificationChanged:
        RefreshLiveCalibration();
        return 0;
    case wm::ZoomChanged:
        // The rulers follow, and the library's scale bar gets the tick of the zoom.
        CScopeFrame::OnMessage(m);
        ApplyCalibrationScale();
        return 0;
    case wm::CaptureDarkFieldProgress:
    case wm::CaptureFlatFieldProgress:
        ShowFieldCaptureProgress(*this, m.id == wm::CaptureFlatFieldProgress, unsigned(m.wParam),
                                 unsigned(m.lParam));
        return 0;
    case wm::CaptureCameraRename:
        RenameCamera(this);
        return 0;
    default:
        return CScopeFrame::OnMessage(m);
    }
}

void CVideoFrame::OnFreeze()
{
    HVELCOR handle = CaptureHandle();
    if (!handle)
        return;
    const int state = velcor_get_state(handle);
    // The next state depends on the present one and on whether a file is playing; 0 means there is
    // nothing to switch.
    const int next = NextFreezeState(state, SourceKind() == VELCOR_KIND_FILE);
    if (next == 0)
        return;
    velcor_put_state(handle, next);
    if (next == 2) {
        // The main frame's command states follow the paused source.
        if (QWidget* main = MainWindowOfFrame())
            PostMessage(main, wm::UpdateCommandStates, 1);
    }
    UpdatePauseButton();
}

bool CVideoFrame::CanFreeze() const
{
    HVELCOR handle = CaptureHandle();
    if (!handle)
        return false;
    return FreezeAllowed(Offers().telescopeCameras, velcor_fpreviewing(handle) != 0, velcor_fcapturing(handle) != 0);
}

void CVideoFrame::UpdatePauseButton()
{
    HVELCOR handle = CaptureHandle();
    if (!handle)
        return;
    const int state = velcor_get_state(handle);
    // Only running (1) and paused (2) have a button state. In others, such as a file played to its
    // end, the button keeps what it showed.
    if (state != 1 && state != 2)
        return;
    ShowPauseState(state == 2);
    emit pauseChanged(state == 2);
}

UINT CVideoFrame::StatusLayoutMessage() const { return wm::StatusLayoutLive; }

QString CVideoFrame::UnitCaptionOf(const QString& unit, const QString& pixel, double factor, bool, int dpi) const
{
    const LiveGeometry& geometry = GeometryOf(this);
    return VideoUnitCaption(unit, pixel, geometry, factor, IsLiveUncalibrated(geometry, View()->Measures()), dpi);
}

bool CVideoFrame::FreezeAllowed(bool telescopeCamera, bool previewing, bool recording) const
{
    return FreezeEnabled(false, telescopeCamera, previewing, recording);
}

void CVideoFrame::OnSeekAction(int action)
{
    // Dragging the thumb only marks the slider (timer 63 leaves it alone); the
    // release applies the position.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
        return;
    // Qt reports a slider action after moving sliderPosition but before value follows, so value
    // would still give the old place here.
    ApplySeekPosition(SeekSlider()->sliderPosition());
}

void CVideoFrame::OnSeekReleased() { ApplySeekPosition(SeekSlider()->sliderPosition()); }

void CVideoFrame::ApplySeekPosition(int percent)
{
    HVELCOR handle = CaptureHandle();
    std::int64_t duration = 0;
    // A length of 0 means the source cannot be sought, as with a live camera; the request is then
    // dropped.
    if (!handle || velcor_get_seek(handle, &duration) < 0 || duration == 0)
        return;
    velcor_put_pos(handle, SeekTime(duration, percent));
    // Sought after its end, the video waits paused there.
    UpdatePauseButton();
}

namespace {

// The water mark's position: x in the low 32 bits, y in the high ones.
// A position the library answers in one 64-bit word: x low, y high.
QPoint UnpackPosition(std::int64_t word)
{
    // Split while unsigned, so that the shift brings in no sign bits, then each half is read as
    // signed. The word 0x00000003FFFFFFFB gives x = -5 and y = 3.
    const std::uint64_t both = std::uint64_t(word);
    return QPoint(std::int32_t(std::uint32_t(both)), std::int32_t(std::uint32_t(both >> 32)));
}

QPoint WaterMarkPosition(HVELCOR handle)
{
    // The move call answers with the position, so a move by nothing serves as the way to read it.
    return UnpackPosition(velcor_water_move(handle, 0, 0));
}

} // namespace

// A source with a length shows its playing position. One without a length shows the places of
// marker and water mark and the angle while it previews or records, and nothing otherwise.
QString CVideoFrame::VideoMarkerText() const
{
    const HVELCOR handle = CaptureHandle();
    if (!handle)
        return {};
    std::int64_t duration = 0;
    if (velcor_get_seek(handle, &duration) == 0 && duration != 0)
        return FormatPlaybackPosition(velcor_get_pos(handle), duration);
    if (!velcor_fpreviewing(handle) && !velcor_fcapturing(handle))
        return {};
    const QPoint marker = UnpackPosition(velcor_markergeo_move(handle, 0, 0));
    const QPoint water = WaterMarkPosition(handle);
    // The library counts the angle in thousandths: 1500 is shown as 1.500.
    const double angle = velcor_water_rotate(handle, 0) / 1000.0;
    return FillTextFields(parlo_string(QStringLiteral("ids_videomarker")),
                          {QString::number(marker.x()), QString::number(marker.y()), QString::number(water.x()),
                           QString::number(water.y()), QString::number(angle, 'f', 3)});
}

void CVideoFrame::RegisterWaterMarkCommands()
{
    // Asked afresh at each command and each update, because the handle changes with the source.
    // The handlers copy this lambda, since they outlive the function that made it.
    auto can = [this] { return CaptureHandle() && velcor_water_can(CaptureHandle()) != 0; };
    OnCommand(ID_SETUP_WATERMARK_MOVE, [this, can] {
        if (can())
            velcor_water_movedlg(CaptureHandle(), this);
    });
    OnCommand(ID_SETUP_WATERMARK_ROTATE, [this, can] {
        if (can())
            velcor_water_rotatedlg(CaptureHandle(), this);
    });
    OnCommand(ID_SETUP_WATERMARK_MOVE_ZERO, [this, can] {
        if (!can())
            return;
        const QPoint at = WaterMarkPosition(CaptureHandle());
        // Moves are relative, so going back to zero means moving by the negated position: from
        // (40, -12) the step is (-40, 12).
        velcor_water_move(CaptureHandle(), -at.x(), -at.y());
    });
    OnCommand(ID_SETUP_WATERMARK_ROTATE_ZERO, [this, can] {
        // The inner call turns by nothing and so answers the present angle; the outer one turns
        // back by the same amount, -1500 for an angle of 1500.
        if (can())
            velcor_water_rotate(CaptureHandle(), -velcor_water_rotate(CaptureHandle(), 0));
    });
    OnUpdateCommand(ID_SETUP_WATERMARK_MOVE, [can](CommandUi& ui) { ui.Enable(can()); });
    OnUpdateCommand(ID_SETUP_WATERMARK_ROTATE, [can](CommandUi& ui) { ui.Enable(can()); });
    OnUpdateCommand(ID_SETUP_WATERMARK_MOVE_ZERO, [this, can](CommandUi& ui) {
        ui.Enable(can() && !WaterMarkPosition(CaptureHandle()).isNull());
    });
    OnUpdateCommand(ID_SETUP_WATERMARK_ROTATE_ZERO, [this, can](CommandUi& ui) {
        ui.Enable(can() && velcor_water_rotate(CaptureHandle(), 0) != 0);
    });

    // Choosing the watermark needs a live camera window with an open capture.
    auto live = [this] { return m_livePart->ShowsCamera() && CaptureHandle(); };
    OnCommand(ID_SETUP_VIDEO_WATERMARK, [this, live] {
        // The handler tests the condition itself and does not rely on the menu entry being
        // disabled, as the source may have closed since the last update.
        if (!live())
            return;
        CWatermarkDlg dialog(CaptureHandle(), m_livePart->PictureSize(), CWatermarkDlg::StoredTransparency(), this);
        dialog.DoModal();
    });
    OnUpdateCommand(ID_SETUP_VIDEO_WATERMARK, [live](CommandUi& ui) { ui.Enable(live()); });
}

void CVideoFrame::RegisterDriverDialogCommands()
{
    struct DriverDialog
    {
        UINT id;
        int which;
        std::uint32_t busyBit;
    };
    // Each dialog has its own number for the library and its own busy bit. The handlers capture
    // the entry by value, because the loop's reference is gone when they run.
    static constexpr DriverDialog kDialogs[] = {{ID_SETUP_VIDEO_PROPERTIES, 0, 0x20}, {ID_SETUP_VIDEO_FORMAT, 1, 0x100}};
    for (const DriverDialog& d : kDialogs) {
        OnCommand(d.id, [this, d] {
            HVELCOR handle = CaptureHandle();
            if (m_camera) {
                // A camera with its own object is set up in the camera pane.
                if (QWidget* main = MainWindowOfFrame())
                    PostMessage(main, wm::ShowPane, kLiveCameraPaneId);
                return;
            }
            if (!handle)
                return;
            velcor_dialog(handle, d.which);
            // Sent after velcor_dialog has returned, with the bit that belongs to this dialog
            // alone, so other busy states are not touched.
            emit Notices().busyChanged(0, d.busyBit);
        });
        OnUpdateCommand(d.id, [this, d](CommandUi& ui) {
            HVELCOR handle = CaptureHandle();
            bool on = handle && !m_camera && !IsCaptureBusy() && velcor_fdialog(handle) != 0;
            // Changing the format is refused during a recording, while the properties dialog stays
            // open to the user.
            if (d.id == ID_SETUP_VIDEO_FORMAT && on)
                on = velcor_fcapturing(handle) == 0;
            ui.Enable(on);
        });
    }
}
