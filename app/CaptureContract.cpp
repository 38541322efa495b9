#include "app/CaptureContract.h"

#include "core/LiveFrameAccess.h"
#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "dialogs/WaitDlg.h"
#include "capture/TimedCapture.h"
#include "libs/ostimar/ostimar.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "view/VideoFrame.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// The camera option that holds the user's demosaicing choice: 0 bilinear, 1 VNG,
// 3 AHD, 4 EA.
constexpr int kDemosaicOption = 18;

const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The slot the record's callbacks reach: the library's threads read it while the UI
// thread may hand another (a test's second main window). The capture library is
// loaded once for the process and calls back without a context, so the slot its
// callbacks find is the process's too.
std::atomic<std::shared_ptr<const LiveFrameSlot>> g_callbackLiveFrame;

// Runs on the camera's frame thread, while the live window may be closing.
std::optional<int> LiveCameraDemosaicOption(const LiveFrameSlot& liveFrame, const LiveFrameAccess& access)
{
    std::optional<int> option;
    liveFrame.Visit([&option, &access](CScopeFrame* live) {
        int value = 0;
        if (access.readCameraOption && access.readCameraOption(live, kDemosaicOption, value))
            option = value;
    });
    return option;
}

// The live window's own steps: the timed capture's and the camera's option read.
const LiveFrameAccess& ProgramLiveFrameAccess()
{
    static const LiveFrameAccess access{&RunTriggeredCapture, &ReadLiveCameraOption};
    return access;
}

void RunWaitDialog(std::uint32_t milliseconds)
{
    CWaitDlg dialog(milliseconds, CWaitDlg::CurrentTick(), AppMainWindow());
    dialog.DoModal();
}

} // namespace

VelcorInitRecord MakeCaptureContractRecord(const BrandInfo& brand, bool astronomy, bool rgbGain,
                                           QObject* mainWindow, bool demosaicSwitch)
{
    VelcorInitRecord r{};
    r.registryRoot = kCurrentUserRoot;
    r.makerName = Wide(brand.makerName);
    r.productName = Wide(brand.productName);
    r.versionText = Wide(brand.versionLine);
    r.cameraSdkFile = Wide(brand.wrenloxSdk);
    r.networkSdkFile = Wide(brand.quorbelSdk);
    r.msgCameraEvent = wm::CaptureCameraEvent;
    r.msgStreamStarted = wm::CaptureStreamStarted;
    r.msgCaptureState = wm::CaptureMessage3;
    r.msgDarkProgress = wm::CaptureDarkFieldProgress;
    r.msgFlatProgress = wm::CaptureFlatFieldProgress;
    r.msgNewFrame = wm::CaptureNewFrame;
    r.msgDeviceCapture = wm::CaptureDeviceTrigger;
    r.msgBridgeNotify = wm::CaptureBridgeNotify;
    r.msgCameraName = wm::CaptureCameraRename;
    r.msgEnumerate = wm::CaptureEnumerate;
    r.astronomyEdition = astronomy ? 1 : 0;
    r.networkCameras = brand.networkCameras ? 1 : 0;
    r.videoClassCameras = brand.videoClassCameras ? 1 : 0;
    r.mainWindow = mainWindow;
    // The program always draws with antialiasing, as it did with Direct2D.
    r.direct2d = 1;
    r.rgbGain = (astronomy || rgbGain) ? 1 : 0;
    r.uvcsam = std::uint32_t(brand.uvcSampleValue);
    r.triggeredCapture = &OnTriggeredCapture;
    r.waitDialog = &ShowWaitDialog;
    r.demosaic = demosaicSwitch ? &DemosaicCallback : nullptr;
    return r;
}

bool DemosaicSwitchOn()
{
    return ReadSystemDword(QStringLiteral("OpencvDemosaic")) == kHiddenSwitchValue;
}

void ConnectCaptureCallbacks(std::shared_ptr<const LiveFrameSlot> liveFrame)
{
    g_callbackLiveFrame.store(std::move(liveFrame));
}

void OnTriggeredCapture()
{
    if (const std::shared_ptr<const LiveFrameSlot> liveFrame = g_callbackLiveFrame.load())
        RunLiveTriggeredCapture(*liveFrame, ProgramLiveFrameAccess());
}

void RunLiveTriggeredCapture(const LiveFrameSlot& liveFrame, const LiveFrameAccess& access)
{
    // The frame thread grabs the triggered frame before the next one replaces it,
    // so the step runs here rather than posted; the visit keeps the window alive.
    liveFrame.Visit([&access](CScopeFrame* live) {
        if (access.runTriggeredCapture)
            access.runTriggeredCapture(live);
    });
}

void ShowWaitDialog(std::uint32_t milliseconds)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        RunWaitDialog(milliseconds);
        return;
    }
    // A window belongs to the UI thread: a caller on another thread waits there
    // until the dialog has ended, as it would for a modal dialog of its own.
    QMetaObject::invokeMethod(app, [milliseconds] { RunWaitDialog(milliseconds); }, Qt::BlockingQueuedConnection);
}

std::int32_t DemosaicMethod(std::optional<int> option18, std::uint32_t bits)
{
    if (!option18)
        return OSTIMAR_DEMOSAIC_BILINEAR;
    if (*option18 == 4)
        return OSTIMAR_DEMOSAIC_EDGE_AWARE;
    if (*option18 == 1 && bits == 8)
        return OSTIMAR_DEMOSAIC_VNG;
    return OSTIMAR_DEMOSAIC_BILINEAR;
}

std::int32_t ForwardDemosaic(DemosaicEntry entry, std::int32_t method, std::uint32_t a0, std::int32_t a1,
                             std::int32_t a2, const void* a3, void* a4, std::uint32_t a5, std::uint32_t a6)
{
    // The entry writes 24-bit pixels for samples of up to 8 bits, else 48-bit ones.
    const std::uint32_t written = std::uint8_t(a5) > 8 ? 48 : 24;
    if (!entry || a6 != written)
        return -1;
    return entry(a3, a4, a1, a2, std::uint8_t(a5), a0, 0, method);
}

std::int32_t DemosaicCallback(std::uint32_t a0, std::int32_t a1, std::int32_t a2, const void* a3, void* a4,
                              std::uint32_t a5, std::uint32_t a6)
{
    const std::shared_ptr<const LiveFrameSlot> liveFrame = g_callbackLiveFrame.load();
    // Without a slot no live camera names a method, as without a live window.
    if (!liveFrame)
        return ForwardDemosaic(&ostimar_demosaic, DemosaicMethod(std::nullopt, a5), a0, a1, a2, a3, a4, a5, a6);
    return DemosaicForLiveFrame(*liveFrame, ProgramLiveFrameAccess(), a0, a1, a2, a3, a4, a5, a6);
}

std::int32_t DemosaicForLiveFrame(const LiveFrameSlot& liveFrame, const LiveFrameAccess& access, std::uint32_t a0,
                                  std::int32_t a1, std::int32_t a2, const void* a3, void* a4, std::uint32_t a5,
                                  std::uint32_t a6)
{
    return ForwardDemosaic(&ostimar_demosaic, DemosaicMethod(LiveCameraDemosaicOption(liveFrame, access), a5), a0, a1,
                           a2, a3, a4, a5, a6);
}
