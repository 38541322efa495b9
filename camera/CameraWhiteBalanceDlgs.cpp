/*
 * Runs the white balance groups for SDK, video-class, bridge-chip and network cameras, each group
 * speaking its camera's own terms: temperature and tint, three gains, or a single temperature.
 * InitCameraDialog wires the controls and gives them placeholder values, then SetupFromCamera
 * reads ranges and values from the camera and enables what it can take. Slider, button and radio
 * handlers write to the camera first-hand. What the camera changes by itself comes back by a
 * posted message, a timer poll or a network notification, depending on its kind. Drag flags keep
 * such network news from moving a slider the user holds.
 */
#include "camera/CameraWhiteBalanceDlgs.h"

#include "camera/CameraBalanceIds.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <chrono>
#include <thread>

namespace {

using balance_ids::kTemperatureSlider, balance_ids::kTemperatureText, balance_ids::kTintSlider,
      balance_ids::kTintText, balance_ids::kRedSlider, balance_ids::kGreenSlider, balance_ids::kBlueSlider,
      balance_ids::kRedText, balance_ids::kGreenText, balance_ids::kBlueText, balance_ids::kWhiteBalance,
      balance_ids::kDefaults, balance_ids::kAutoBox, balance_ids::kGlobalAuto, balance_ids::kRoi;

// Shown while there is no camera and sent to SDK cameras as their defaults. Network cameras bring
// defaults of their own in their parameter entries.
constexpr int kDefaultTemperature = 6503;
constexpr int kDefaultTint = 1000;

// Bridge values.
constexpr int kFbsRed = 69, kFbsBlue = 71, kFbsMode = 8;
// A his chip takes its gains either as one packed value (14, red and blue only) or as three values
// (28 to 30); HisSeparate decides which.
constexpr int kHisPacked = 14, kHisMode = 16, kHisRed = 28, kHisGreen = 29, kHisBlue = 30;
constexpr int kSamMode = 13, kSamRed = 18, kSamGreen = 19, kSamBlue = 20;

// Network parameters.
constexpr int kNetTemperature = camsdk::kNetTemperature;
constexpr int kNetTint = camsdk::kNetTint;
constexpr int kNetMode = camsdk::kNetWhiteBalanceMode;
constexpr int kNetGains[3] = {camsdk::kNetRedGain, camsdk::kNetGreenGain, camsdk::kNetBlueGain};
// This array, kGainTexts and kNetGains share one order: red, green, blue. An index from ChannelOf
// is good for all three, so they must be changed together.
constexpr int kGainSliders[3] = {kRedSlider, kGreenSlider, kBlueSlider};
constexpr int kGainTexts[3] = {kRedText, kGreenText, kBlueText};

// Turns a slider id into its index in the gain arrays, so kGreenSlider gives 1. Any other id gives
// -1, which callers must test before indexing.
int ChannelOf(int sliderId)
{
    for (int i = 0; i < 3; ++i)
        if (kGainSliders[i] == sliderId)
            return i;
    return -1;
}

// The camera's processing-amplifier interfaces; each released after its call.
template <class T>
struct CameraWhiteBalanceDlgsInterfaceRef
{
    // Owns one reference, or is null when there is no session or the session has no such
    // interface. Test the object before using p.
    T* p = nullptr;
    CameraWhiteBalanceDlgsInterfaceRef(VelcorSession* capture, const camsdk::CameraIid& iid)
        : p(capture ? static_cast<T*>(velcor_get_interface(capture, &iid)) : nullptr)
    {
    }
    ~CameraWhiteBalanceDlgsInterfaceRef()
    {
        if (p)
            p->Release();
    }
    // A copy would release the same reference a second time.
    CameraWhiteBalanceDlgsInterfaceRef(const CameraWhiteBalanceDlgsInterfaceRef&) = delete;
    CameraWhiteBalanceDlgsInterfaceRef& operator=(const CameraWhiteBalanceDlgsInterfaceRef&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// White-balance range of a video-class camera: the maker's interface first.
bool ReadUvcRange(VelcorSession* capture, int& minimum, int& maximum, int& step, int& defaultValue, int& caps)
{
    // Once the maker's interface exists its answer is final: if the call fails, the standard
    // interface is not tried. The reference lives as long as this if statement, so it is released
    // on return as well.
    if (CameraWhiteBalanceDlgsInterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp.p->GetWhiteBalanceRange(&minimum, &maximum, &step, &defaultValue, &caps) >= 0;
    if (CameraWhiteBalanceDlgsInterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        return videoProcAmp.p->GetRange(VideoProcAmp_WhiteBalance, &minimum, &maximum, &step, &defaultValue, &caps) >= 0;
    return false;
}

// Chooses the interface as ReadUvcRange does. The value and its automatic or manual flags count
// only when this returns true.
bool ReadUvcValue(VelcorSession* capture, int& value, int& flags)
{
    if (CameraWhiteBalanceDlgsInterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp)
        return procAmp.p->GetWhiteBalance(&value, &flags) >= 0;
    if (CameraWhiteBalanceDlgsInterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        return videoProcAmp.p->Get(VideoProcAmp_WhiteBalance, &value, &flags) >= 0;
    return false;
}

// The result of the write is not reported; without either interface nothing happens. The flags
// travel with the value, so a write also says whether the camera is to be automatic or manual.
void WriteUvcValue(VelcorSession* capture, int value, int flags)
{
    if (CameraWhiteBalanceDlgsInterfaceRef<IProcAmpControl> procAmp(capture, velcor_iid::kProcAmpControl); procAmp) {
        procAmp.p->SetWhiteBalance(value, flags);
        return;
    }
    if (CameraWhiteBalanceDlgsInterfaceRef<IAMVideoProcAmp> videoProcAmp(capture, velcor_iid::kAMVideoProcAmp); videoProcAmp)
        videoProcAmp.p->Set(VideoProcAmp_WhiteBalance, value, flags);
}

// An id that is neither the global automatic nor the manual radio counts as ROI, so pass just the
// three mode radios.
int ModeOfRadio(int id)
{
    return id == kGlobalAuto ? wb::kModeGlobalAuto : id == balance_ids::kManual ? wb::kModeManual : wb::kModeRoi;
}

// The reverse of ModeOfRadio. A mode that is neither manual nor global automatic lands on the ROI
// radio.
int RadioOfMode(int mode)
{
    return mode == wb::kModeManual ? balance_ids::kManual : mode == wb::kModeGlobalAuto ? kGlobalAuto : kRoi;
}

} // namespace

// The codes are compared exactly. Both Chinese scripts share 1359, and a code not named here, the
// empty one included, gets 124.
int TemptintTemplateFor(const QString& languageCode)
{
    if (languageCode == QLatin1String("pl"))
        return 1358;
    if (languageCode == QLatin1String("hans") || languageCode == QLatin1String("hant"))
        return 1359;
    return 124;
}

// ---------------------------------------------------------------------------
// Temperature and tint

void CCameraWBBaseDlg::InitCameraDialog(const QString& templateName)
{
    // Looked up first, so that the wrapping is set just where the template has the note.
    if (Control(balance_ids::kNote))
        Ensure<QLabel>(balance_ids::kNote)->setWordWrap(true);
    ConnectSlider(kTemperatureSlider);
    ConnectSlider(kTintSlider);
    ConnectClick(kWhiteBalance, [this] { OnWhiteBalance(); });
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // A Qt slider keeps its value inside its range, so both ranges must be set before OnDefaults
    // shows 6503 and 1000.
    SetSliderRange(kTemperatureSlider, 2000, 15000);
    SetSliderRange(kTintSlider, 200, 2500);
    OnDefaults(); // no camera yet: shows the defaults
}

// The network counterpart of having an SDK device: true for network cameras that are steered by
// temperature and tint and not by gains. The handlers below test Device() first and this second.
bool CCameraWBBaseDlg::NetTempTint() const
{
    return Kind() == CameraKindNetwork && !(NetFlags() & wb::kNetGain);
}

// Does the part the temperature and tint forms share. The derived forms call it first and then
// enable their own button or box.
void CCameraWBBaseDlg::SetupFromCamera()
{
    const wb::WbCamera camera = Describe();
    const wb::TempTintEnables e = wb::TempTintEnablesFor(camera, wb::TempTintForm::Sdk);
    // Refreshed just for the cameras this group can write to; with another kind the flag keeps its
    // last value.
    if (camera.kind == CameraKindSdk || NetTempTint())
        m_manualAllowed = e.manualAllowed;
    for (int id : {kTemperatureSlider, kTintSlider, kDefaults})
        Enable(id, e.sliders);
    ReloadValues(0);
}

// Shows the camera's current pair. When the SDK read or the network temperature read fails, it
// returns before touching a control, so the old values stay in view.
void CCameraWBBaseDlg::ReloadValues(int /*resetMode*/)
{
    if (!Usable())
        return;
    int temperature = kDefaultTemperature, tint = kDefaultTint;
    if (camsdk::ICameraDevice* device = Device()) {
        if (device->GetTempTint(&temperature, &tint) < 0)
            return;
    } else if (NetTempTint()) {
        if (!NetGet(kNetTemperature, temperature))
            return;
        // The result is not checked: once the temperature is known the pair is shown, with the
        // tint starting from 1000.
        NetGet(kNetTint, tint);
    } else {
        return;
    }
    ShowValue(kTemperatureSlider, kTemperatureText, temperature);
    ShowValue(kTintSlider, kTintText, tint);
}

// The text follows the slider at once, before anything is sent. The position comes as an argument
// for the slider that moved, and the other value is taken from its control.
void CCameraWBBaseDlg::OnSliderMoved(int id, int position)
{
    if (!Usable() || (id != kTemperatureSlider && id != kTintSlider))
        return;
    const int temperature = id == kTemperatureSlider ? position : Slider(kTemperatureSlider)->value();
    const int tint = id == kTintSlider ? position : Slider(kTintSlider)->value();
    SetValueText(id == kTemperatureSlider ? kTemperatureText : kTintText, position);
    if (camsdk::ICameraDevice* device = Device()) {
        // The SDK takes both values in one call. Moving the temperature to 5000 while the tint
        // slider stands at 1000 sends 5000 and 1000.
        device->SetTempTint(temperature, tint);
    } else if (NetTempTint() && m_manualAllowed) {
        (id == kTemperatureSlider ? m_temperatureDragging : m_tintDragging) = true;
        // Only the parameter that moved is sent. Its drag flag is already set, so
        // OnNetParamChanged ignores the camera's reports of it until the slider is released.
        NetPut(id == kTemperatureSlider ? kNetTemperature : kNetTint, position);
    }
}

// Ends the drag and, for network cameras, reads the parameter back. Reports that came during the
// drag were dropped, so without this read the slider could go on showing something the camera did
// not accept.
void CCameraWBBaseDlg::OnSliderReleased(int id)
{
    const bool temperature = id == kTemperatureSlider;
    if (!temperature && id != kTintSlider)
        return;
    (temperature ? m_temperatureDragging : m_tintDragging) = false;
    if (!NetTempTint())
        return;
    const int param = temperature ? kNetTemperature : kNetTint;
    int value = Entry(param).defaultValue;
    if (NetGet(param, value) && !(temperature ? m_temperatureDragging : m_tintDragging))
        ShowValue(id, temperature ? kTemperatureText : kTintText, value);
}

// Takes a change reported by a network camera into the controls. The two drag flags are separate,
// so the tint still updates while the temperature is being dragged.
void CCameraWBBaseDlg::OnNetParamChanged(int id, int value)
{
    if (id == kNetTemperature && !m_temperatureDragging)
        ShowValue(kTemperatureSlider, kTemperatureText, value);
    else if (id == kNetTint && !m_tintDragging)
        ShowValue(kTintSlider, kTintText, value);
}

// Called by the SDK when the single white balance is done. It touches no control but posts the
// result to the dialog behind the context, temperature in wParam and tint in lParam, where
// OnMessage picks it up.
void CCameraWBBaseDlg::TempTintCallback(int temperature, int tint, void* context)
{
    OnePushHandle::Post(context, wm::WhiteBalanceDone, WPARAM(temperature), LPARAM(tint));
}

// Starts one white balance. With an SDK camera the result arrives later through TempTintCallback.
// A network camera starts by mode 1, but not one with the check flag, where the mode is a lasting
// on/off switch, nor one steered by gains.
void CCameraWBBaseDlg::OnWhiteBalance()
{
    if (!Usable())
        return;
    if (camsdk::ICameraDevice* device = Device())
        device->WhiteBalanceOnce(&TempTintCallback, OnePushContext());
    else if (Kind() == CameraKindNetwork && Entry(kNetMode).supported &&
             !(NetFlags() & (wb::kNetCheck | wb::kNetGain)))
        NetPut(kNetMode, 1);
}

// Covers three cases: without a usable camera the constants are just shown, an SDK camera is sent
// the constants, and a network camera is sent the defaults from its own entries.
void CCameraWBBaseDlg::OnDefaults()
{
    int temperature = kDefaultTemperature, tint = kDefaultTint;
    if (Usable()) {
        if (camsdk::ICameraDevice* device = Device()) {
            device->SetTempTint(temperature, tint);
        } else if (NetTempTint()) {
            // Leaves before writing or showing anything, as this camera does not take manual
            // values at present.
            if (!m_manualAllowed)
                return;
            temperature = Entry(kNetTemperature).defaultValue;
            tint = Entry(kNetTint).defaultValue;
            NetPut(kNetTemperature, temperature);
            NetPut(kNetTint, tint);
        }
    }
    // The controls move only where manual values are allowed.
    if (m_manualAllowed) {
        ShowValue(kTemperatureSlider, kTemperatureText, temperature);
        ShowValue(kTintSlider, kTintText, tint);
    }
}

LRESULT CCameraWBBaseDlg::OnMessage(Message& m)
{
    // The message was posted, so the camera may have been exchanged before it arrives. The result
    // is shown only if the current camera is an SDK one.
    if (m.id == wm::WhiteBalanceDone && Kind() == CameraKindSdk) {
        ShowValue(kTemperatureSlider, kTemperatureText, int(m.wParam));
        ShowValue(kTintSlider, kTintText, int(m.lParam));
    }
    return 0;
}

// The layout follows the language in use when this is called. With no language loaded the empty
// code selects 124.
int CCameraWBTemptintDlg::TemplateId() const
{
    const ParloLanguage* language = parlo_current();
    return TemptintTemplateFor(language ? language->code : QString());
}

// The base does not keep the enables it worked out, so they are computed again here for the one
// control this form adds.
void CCameraWBTemptintDlg::SetupFromCamera()
{
    CCameraWBBaseDlg::SetupFromCamera();
    Enable(kWhiteBalance, wb::TempTintEnablesFor(Describe(), wb::TempTintForm::Sdk).whiteBalance);
}

// The same pattern with the NetOnce rules, which decide when the button may start a single run on
// a network camera.
void CCameraNetOnceWBDlg::SetupFromCamera()
{
    CCameraWBBaseDlg::SetupFromCamera();
    Enable(kWhiteBalance, wb::TempTintEnablesFor(Describe(), wb::TempTintForm::NetOnce).whiteBalance);
}

void CCameraNetCheckWBDlg::InitCameraDialog(const QString& templateName)
{
    ConnectClick(kAutoBox, [this] { OnAutoWhiteBalance(); });
    CCameraWBBaseDlg::InitCameraDialog(templateName);
}

void CCameraNetCheckWBDlg::SetupFromCamera()
{
    CCameraWBBaseDlg::SetupFromCamera();
    Enable(kAutoBox, wb::TempTintEnablesFor(Describe(), wb::TempTintForm::NetCheck).autoBox);
}

// Adds the automatic box to the base's values. The box follows the mode only on temperature and
// tint cameras with the check flag, and a failed read leaves it as it is.
void CCameraNetCheckWBDlg::ReloadValues(int resetMode)
{
    CCameraWBBaseDlg::ReloadValues(resetMode);
    if (!Usable() || !NetTempTint() || !(NetFlags() & wb::kNetCheck))
        return;
    int mode = 0;
    if (NetGet(kNetMode, mode))
        SetChecked(kAutoBox, mode != 0);
}

// The click has already changed the box, so its state is the wish of the user: ticked sends mode
// 1, clear sends 0.
void CCameraNetCheckWBDlg::OnAutoWhiteBalance()
{
    if (!Usable() || !NetTempTint() || !Entry(kNetMode).supported)
        return;
    const bool on = IsChecked(kAutoBox);
    if (NetFlags() & wb::kNetCheck)
        NetPut(kNetMode, on ? 1 : 0);
    // While the camera balances by itself it owns both values, so the sliders are locked for that
    // time.
    Enable(kTemperatureSlider, !on);
    Enable(kTintSlider, !on);
}

// ---------------------------------------------------------------------------
// RGB gains of SDK cameras

void CCameraWBRgbgainDlg::InitCameraDialog(const QString& templateName)
{
    for (int id : kGainSliders)
        ConnectSlider(id);
    ConnectClick(kWhiteBalance, [this] { OnWhiteBalance(); });
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int i = 0; i < 3; ++i) {
        // A fixed range; SetupFromCamera reads values from the camera but no limits. The neutral
        // gain 0, which OnDefaults sends, lies in the middle.
        SetSliderRange(kGainSliders[i], -127, 127);
        SetValueText(kGainTexts[i], 0);
    }
}

// Needs an SDK camera that is usable; otherwise all five controls are locked. ReadGains checks the
// device itself, so calling it is right in both cases.
void CCameraWBRgbgainDlg::SetupFromCamera()
{
    const bool on = Kind() == CameraKindSdk && Usable();
    for (int id : {kRedSlider, kGreenSlider, kBlueSlider, kWhiteBalance, kDefaults})
        Enable(id, on);
    ReadGains();
}

void CCameraWBRgbgainDlg::ReloadValues(int /*resetMode*/)
{
    ReadGains();
}

void CCameraWBRgbgainDlg::ReadGains()
{
    camsdk::ICameraDevice* device = Device();
    if (!device || !Usable())
        return;
    // Filled with zeros because the result of the read is not checked: a call that delivers
    // nothing shows 0 and not random numbers.
    int gain[3] = {0, 0, 0};
    device->GetWhiteBalanceGain(gain);
    for (int i = 0; i < 3; ++i)
        ShowValue(kGainSliders[i], kGainTexts[i], gain[i]);
}

// The device takes the three gains in one call, so the two channels that did not move are read
// from their sliders. With red at 5 and blue at -3, moving green to 20 sends 5, 20, -3.
void CCameraWBRgbgainDlg::OnSliderMoved(int id, int position)
{
    const int channel = ChannelOf(id);
    camsdk::ICameraDevice* device = Device();
    if (channel < 0 || !device || !Usable())
        return;
    int gain[3];
    for (int i = 0; i < 3; ++i)
        gain[i] = i == channel ? position : Slider(kGainSliders[i])->value();
    SetValueText(kGainTexts[channel], position);
    device->SetWhiteBalanceGain(gain);
}

// The gains handed over here are not passed on; the message only says that the run is done, and
// OnMessage asks the device for them.
void CCameraWBRgbgainDlg::GainCallback(const int* /*gain*/, void* context)
{
    OnePushHandle::Post(context, wm::WhiteBalanceGainDone);
}

void CCameraWBRgbgainDlg::OnWhiteBalance()
{
    if (camsdk::ICameraDevice* device = Device(); device && Usable())
        device->WhiteBalanceOnceGain(&GainCallback, OnePushContext());
}

// Zero on each channel is the neutral setting. The device is written first, then the controls are
// set to match.
void CCameraWBRgbgainDlg::OnDefaults()
{
    camsdk::ICameraDevice* device = Device();
    if (!device)
        return;
    const int zeros[3] = {0, 0, 0};
    device->SetWhiteBalanceGain(zeros);
    for (int i = 0; i < 3; ++i)
        ShowValue(kGainSliders[i], kGainTexts[i], 0);
}

LRESULT CCameraWBRgbgainDlg::OnMessage(Message& m)
{
    if (m.id == wm::WhiteBalanceGainDone) {
        // Asked again on arrival, since the camera may have gone between the post and this call.
        if (camsdk::ICameraDevice* device = Device()) {
            int gain[3] = {0, 0, 0};
            device->GetWhiteBalanceGain(gain);
            for (int i = 0; i < 3; ++i)
                ShowValue(kGainSliders[i], kGainTexts[i], gain[i]);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Video-class temperature

void CCameraWBUvcDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(kTemperatureSlider);
    ConnectClick(kAutoBox, [this] { OnAutoWhiteBalance(); });
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    SetSliderRange(kTemperatureSlider, 2000, 15000);
    ShowValue(kTemperatureSlider, kTemperatureText, kDefaultTemperature);
    // In automatic mode the camera moves its temperature without telling anyone, so Poll looks
    // once a second. It runs from the start and does nothing until a fitting camera is there.
    Timers().StartTimer(1, 1000);
}

// True for video-class cameras without one of the three bridge chips. Bridged cameras have gains
// instead of a temperature and are driven by the bridge groups further down.
bool CCameraWBUvcDlg::VideoClassPath() const
{
    return Kind() == CameraKindVideoClass && !(Bridge() & (wb::kBridgeFbs | wb::kBridgeHis | wb::kBridgeSam));
}

// Chooses between the network and the video-class path. With neither, the capabilities are cleared
// too, so that bits of an earlier camera cannot let a later write through.
void CCameraWBUvcDlg::SetupFromCamera()
{
    if (Kind() == CameraKindNetwork && (NetFlags() & wb::kNetUvc)) {
        SetupNetwork();
    } else if (VideoClassPath()) {
        SetupVideoClass();
    } else {
        m_capabilities = 0;
        for (int id : {kAutoBox, kTemperatureSlider, kDefaults})
            Enable(id, false);
    }
}

// In the capabilities, bit 1 stands for automatic and bit 2 for manual, as the handlers test them.
// They are kept as soon as the range is read, but the slider is set only when the value could be
// read too.
void CCameraWBUvcDlg::SetupVideoClass()
{
    m_capabilities = 0;
    int minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0, value = 0, flags = 0;
    if (ReadUvcRange(Capture(), minimum, maximum, step, defaultValue, caps)) {
        m_capabilities = std::uint32_t(caps);
        if (ReadUvcValue(Capture(), value, flags)) {
            // The range comes first: a Qt slider would clip the value to the old one.
            SetSliderRange(kTemperatureSlider, minimum, maximum);
            ShowValue(kTemperatureSlider, kTemperatureText, value);
            SetChecked(kAutoBox, flags & VelcorFlagsAuto);
        }
    }
    // Worked out after the box was set from the camera's flags, because the slider's state depends
    // on the box.
    const wb::UvcEnables e = wb::UvcEnablesFor(m_capabilities, IsChecked(kAutoBox));
    Enable(kAutoBox, e.box);
    if (e.boxForcedOff)
        SetChecked(kAutoBox, false);
    Enable(kTemperatureSlider, e.slider);
    Enable(kDefaults, e.defaults);
}

// Sets the box before the enables, as they depend on it. Range and default come from the entries,
// the current value from the camera.
void CCameraWBUvcDlg::SetupNetwork()
{
    const wb::NetEntry temperature = Entry(kNetTemperature);
    const wb::NetEntry mode = Entry(kNetMode);
    // A failed read leaves the slider as it was.
    if (int value = 0; NetGet(kNetTemperature, value)) {
        SetSliderRange(kTemperatureSlider, temperature.minimum, temperature.maximum);
        ShowValue(kTemperatureSlider, kTemperatureText, value);
    }
    // A mode that cannot be changed is still shown: the box takes the default mode and is locked.
    if (!mode.supported) {
        Enable(kAutoBox, false);
        SetChecked(kAutoBox, mode.defaultValue != 0);
    } else {
        Enable(kAutoBox, true);
        // Starts as automatic, so that is what the box shows if the read delivers nothing.
        int automatic = 1;
        NetGet(kNetMode, automatic);
        SetChecked(kAutoBox, automatic != 0);
    }
    const wb::UvcEnables e = wb::NetUvcEnablesFor(Describe(), IsChecked(kAutoBox));
    Enable(kTemperatureSlider, e.slider);
    Enable(kDefaults, e.defaults);
}

void CCameraWBUvcDlg::OnTimer(int id)
{
    if (id == 1)
        Poll();
}

void CCameraWBUvcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // Passes when either of the two bits in 0x22 is set: 0x20 polls at once without waiting for
    // the timer, 0x01 does not.
    if (bits & 0x22)
        Poll();
}

// Follows a camera that changes by itself. A failed read changes nothing.
void CCameraWBUvcDlg::Poll()
{
    if (!VideoClassPath() || !Colour() || !Capture())
        return;
    int value = 0, flags = 0;
    if (!ReadUvcValue(Capture(), value, flags))
        return;
    ShowValue(kTemperatureSlider, kTemperatureText, value);
    // The box and the slider lock change only when the camera's flags contradict the box. Flags
    // with neither bit leave both alone, and a box that already agrees is not touched each second.
    if ((flags & VelcorFlagsAuto) && !IsChecked(kAutoBox)) {
        SetChecked(kAutoBox, true);
        Enable(kTemperatureSlider, false);
    } else if ((flags & VelcorFlagsManual) && IsChecked(kAutoBox)) {
        SetChecked(kAutoBox, false);
        Enable(kTemperatureSlider, true);
    }
}

void CCameraWBUvcDlg::OnSliderMoved(int id, int position)
{
    if (id != kTemperatureSlider || !Colour())
        return;
    // Needs the manual bit. The value is sent with the manual flag, so the write itself puts the
    // camera in manual mode.
    if (VideoClassPath() && (m_capabilities & 2)) {
        SetValueText(kTemperatureText, position);
        WriteUvcValue(Capture(), position, VelcorFlagsManual);
    } else if (Kind() == CameraKindNetwork && (NetFlags() & wb::kNetUvc) && Entry(kNetMode).supported) {
        SetValueText(kTemperatureText, position);
        m_temperatureDragging = true;
        NetPut(kNetTemperature, position);
    }
}

void CCameraWBUvcDlg::OnSliderReleased(int id)
{
    if (id == kTemperatureSlider)
        m_temperatureDragging = false;
}

// Switches between automatic and manual on either path. The slider is locked while automatic is
// on.
void CCameraWBUvcDlg::OnAutoWhiteBalance()
{
    const bool on = IsChecked(kAutoBox);
    if (VideoClassPath() && (m_capabilities & 1)) {
        // The interface takes a flag only together with a value, so the camera's default goes
        // along. Clearing the box with a default of 4600 sends 4600 as manual, not the temperature
        // shown before.
        int minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
        if (ReadUvcRange(Capture(), minimum, maximum, step, defaultValue, caps))
            WriteUvcValue(Capture(), defaultValue, on ? VelcorFlagsAuto : VelcorFlagsManual);
    } else if (Kind() == CameraKindNetwork && (NetFlags() & wb::kNetUvc) && Entry(kNetMode).supported) {
        NetPut(kNetMode, on ? 1 : 0);
    } else {
        // Neither path applies, so the slider's state must stay as it is.
        return;
    }
    Enable(kTemperatureSlider, !on);
}

void CCameraWBUvcDlg::OnDefaults()
{
    if (VideoClassPath() && (m_capabilities & 2)) {
        int minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
        if (!ReadUvcRange(Capture(), minimum, maximum, step, defaultValue, caps))
            return;
        const int value = wb::UvcDefault(defaultValue, minimum, maximum);
        // The default is sent with the automatic flag, so going back to defaults also ends manual
        // mode. The box and the slider lock are brought in line below.
        WriteUvcValue(Capture(), value, VelcorFlagsAuto);
        ShowValue(kTemperatureSlider, kTemperatureText, value);
        if (!IsChecked(kAutoBox)) {
            SetChecked(kAutoBox, true);
            Enable(kTemperatureSlider, false);
        }
    } else if (Kind() == CameraKindNetwork && (NetFlags() & wb::kNetUvc)) {
        const wb::NetEntry mode = Entry(kNetMode);
        const wb::NetEntry temperature = Entry(kNetTemperature);
        // On the network path the camera's entries supply the defaults, and a parameter the camera
        // does not support is not sent.
        if (mode.supported) {
            NetPut(kNetMode, mode.defaultValue);
            SetChecked(kAutoBox, mode.defaultValue != 0);
        }
        if (temperature.supported) {
            NetPut(kNetTemperature, temperature.defaultValue);
            ShowValue(kTemperatureSlider, kTemperatureText, temperature.defaultValue);
        }
        // A default mode other than zero is automatic, and there the slider is locked.
        if (mode.defaultValue != 0)
            Enable(kTemperatureSlider, false);
    }
}

// ---------------------------------------------------------------------------
// Bridge gains: fbs and his

void CCameraWBFbsHisBaseDlg::InitCameraDialog(const QString& templateName)
{
    // The templates differ in which gain sliders they have, so only those found are connected.
    for (int id : {kRedSlider, kBlueSlider, kGreenSlider})
        if (Control(id))
            ConnectSlider(id);
    ConnectClick(kGlobalAuto, [this] { OnGlobalAuto(); });
    ConnectClick(balance_ids::kManual, [this] { OnManual(); });
    ConnectClick(kRoi, [this] { OnRoi(); });
    ConnectClick(kWhiteBalance, [this] { OnWhiteBalance(); });
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int i = 0; i < 3; ++i)
        if (Control(kGainSliders[i])) {
            // An empty range until SetupFromCamera has asked the chip for its limits.
            SetSliderRange(kGainSliders[i], 0, 0);
            ShowValue(kGainSliders[i], kGainTexts[i], 0);
        }
    // Timer 2 fires once after a quarter of a second; OnTimer then replaces it with the one-second
    // poll on timer 1.
    Timers().StartTimer(2, 250);
}

// Also requires an open session, so code that has passed this test may use Capture() without
// checking it again.
bool CCameraWBFbsHisBaseDlg::Bridged() const
{
    return Kind() == CameraKindVideoClass && (Bridge() & (wb::kBridgeFbs | wb::kBridgeHis)) && Capture();
}

// Tells the two chips apart once Bridged holds: if it is not fbs it is his. Alone it does not say
// that a camera is there.
bool CCameraWBFbsHisBaseDlg::Fbs() const
{
    return Bridge() & wb::kBridgeFbs;
}

// Three separate gains need both the chip's flag and template 1607. In all other his cases red and
// blue travel in one packed value and green is not handled.
bool CCameraWBFbsHisBaseDlg::HisSeparate() const
{
    return !Fbs() && (Bridge() & wb::kBridgeHisSeparate) && TemplateId() == 1607;
}

// Reads mode, ranges and gains by the chip's own route, then fills the controls in one common
// part. Without a bridged camera everything is locked and the stored gains stay.
void CCameraWBFbsHisBaseDlg::SetupFromCamera()
{
    if (!Bridged()) {
        for (int id : {kGlobalAuto, balance_ids::kManual, kRoi, kRedSlider, kBlueSlider, kGreenSlider, kDefaults, kWhiteBalance})
            Enable(id, false);
        return;
    }
    VelcorSession* h = Capture();
    int mode = wb::kModeGlobalAuto;
    if (Fbs()) {
        velcor_get_fbs(h, kFbsRed, &m_red);
        velcor_get_fbs(h, kFbsBlue, &m_blue);
        velcor_get_fbs(h, kFbsMode, &mode);
        // The fbs limits are fixed at 0 to 63 and not asked from the chip.
        m_redMin = m_blueMin = 0;
        m_redMax = m_blueMax = 63;
    } else if (HisSeparate()) {
        int minimum = 0, maximum = 0;
        // Only the default mode is kept, for OnDefaults; the limits of the mode are not used.
        velcor_range_his(h, kHisMode, &minimum, &maximum, &m_defaultMode);
        velcor_range_his(h, kHisRed, &m_redMin, &m_redMax, &m_redDefault);
        velcor_range_his(h, kHisGreen, &m_greenMin, &m_greenMax, &m_greenDefault);
        velcor_range_his(h, kHisBlue, &m_blueMin, &m_blueMax, &m_blueDefault);
        velcor_get_his(h, kHisRed, &m_red);
        velcor_get_his(h, kHisGreen, &m_green);
        velcor_get_his(h, kHisBlue, &m_blue);
        velcor_get_his(h, kHisMode, &mode);
    } else {
        // Each packed number holds a red and a blue part, so minimum, maximum and default are each
        // split in two. If a query fails, the limits or gains from before stay in force.
        int minimum = 0, maximum = 0, defaultValue = 0, packed = 0;
        if (velcor_range_his(h, kHisPacked, &minimum, &maximum, &defaultValue) >= 0) {
            m_redMin = wb::NxpRed(minimum), m_blueMin = wb::NxpBlue(minimum);
            m_redMax = wb::NxpRed(maximum), m_blueMax = wb::NxpBlue(maximum);
            m_redDefault = wb::NxpRed(defaultValue), m_blueDefault = wb::NxpBlue(defaultValue);
        }
        if (velcor_get_his(h, kHisPacked, &packed) >= 0) {
            m_red = wb::NxpRed(packed);
            m_blue = wb::NxpBlue(packed);
        }
        velcor_get_his(h, kHisMode, &mode);
    }
    // Ranges before values, since a Qt slider clips a value that lies outside its range.
    SetSliderRange(kRedSlider, m_redMin, m_redMax);
    SetSliderRange(kBlueSlider, m_blueMin, m_blueMax);
    if (HisSeparate())
        SetSliderRange(kGreenSlider, m_greenMin, m_greenMax);
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        Enable(id, true);
    SetChecked(RadioOfMode(mode), true);
    ShowValue(kRedSlider, kRedText, m_red);
    ShowValue(kBlueSlider, kBlueText, m_blue);
    if (HisSeparate())
        ShowValue(kGreenSlider, kGreenText, m_green);
    const wb::BridgeEnables e = wb::FbsHisEnablesFor(mode);
    for (int id : {kRedSlider, kBlueSlider, kGreenSlider})
        Enable(id, e.sliders);
    Enable(kWhiteBalance, e.whiteBalance);
    Enable(kDefaults, true);
    PostRoiState();
}

// Writes the mode to the chip and sets the enables to match. It does not touch the radios: after a
// click they are already right, and OnDefaults sets them itself before calling.
void CCameraWBFbsHisBaseDlg::ApplyMode(int mode)
{
    if (!Bridged())
        return;
    if (Fbs())
        velcor_put_fbs(Capture(), kFbsMode, mode);
    else
        velcor_put_his(Capture(), kHisMode, mode);
    const wb::BridgeEnables e = wb::FbsHisEnablesFor(mode);
    for (int id : {kRedSlider, kBlueSlider, kGreenSlider})
        Enable(id, e.sliders);
    Enable(kWhiteBalance, e.whiteBalance);
    PostRoiState();
}

void CCameraWBFbsHisBaseDlg::OnGlobalAuto()
{
    ApplyMode(wb::kModeGlobalAuto);
}

void CCameraWBFbsHisBaseDlg::OnManual()
{
    ApplyMode(wb::kModeManual);
}

void CCameraWBFbsHisBaseDlg::OnRoi()
{
    ApplyMode(wb::kModeRoi);
}

// Works only while ROI is chosen and sends that same mode again. For a his chip under template
// 1607 nothing is sent.
void CCameraWBFbsHisBaseDlg::OnWhiteBalance()
{
    if (!Bridged() || !IsChecked(kRoi))
        return;
    if (Fbs())
        velcor_put_fbs(Capture(), kFbsMode, wb::kModeRoi);
    else if (TemplateId() != 1607)
        velcor_put_his(Capture(), kHisMode, wb::kModeRoi);
}

// Sends the stored gains, so the member must be updated before the call. In packed form both go
// out whichever slider moved: red 20 with a stored blue of 30 sends the pair 20 and 30.
void CCameraWBFbsHisBaseDlg::SendGain(int id)
{
    VelcorSession* h = Capture();
    if (Fbs()) {
        velcor_put_fbs(h, id == kRedSlider ? kFbsRed : kFbsBlue, id == kRedSlider ? m_red : m_blue);
    } else if (HisSeparate()) {
        velcor_put_his(h, id == kRedSlider ? kHisRed : id == kGreenSlider ? kHisGreen : kHisBlue,
                       id == kRedSlider ? m_red : id == kGreenSlider ? m_green : m_blue);
    } else {
        velcor_put_his(h, kHisPacked, wb::PackNxp(m_red, m_blue));
    }
}

// Stores the position before SendGain, which reads the members. The green slider counts only with
// separate gains; any other id is dropped without a write.
void CCameraWBFbsHisBaseDlg::OnSliderMoved(int id, int position)
{
    if (!Bridged())
        return;
    if (id == kRedSlider) {
        m_red = position;
        SetValueText(kRedText, position);
    } else if (id == kBlueSlider) {
        m_blue = position;
        SetValueText(kBlueText, position);
    } else if (id == kGreenSlider && HisSeparate()) {
        m_green = position;
        SetValueText(kGreenText, position);
    } else {
        return;
    }
    SendGain(id);
}

void CCameraWBFbsHisBaseDlg::OnSliderReleased(int id)
{
    // The his chip may drop a value sent while the mouse still moved.
    if (Bridged() && !Fbs() && ChannelOf(id) >= 0)
        SendGain(id);
}

void CCameraWBFbsHisBaseDlg::OnDefaults()
{
    if (!Bridged())
        return;
    if (Fbs()) {
        // The fbs branch of SetupFromCamera reads no defaults, so these are fixed numbers within
        // its range of 0 to 63.
        m_red = 18;
        m_blue = 20;
        velcor_put_fbs(Capture(), kFbsRed, m_red);
        velcor_put_fbs(Capture(), kFbsBlue, m_blue);
    } else if (HisSeparate()) {
        m_red = m_redDefault;
        m_green = m_greenDefault;
        m_blue = m_blueDefault;
        // With separate gains the default covers the mode too. The radio is moved first because
        // ApplyMode leaves the radios alone, and the gains follow once the mode is set.
        for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
            SetChecked(id, false);
        SetChecked(RadioOfMode(m_defaultMode), true);
        ApplyMode(m_defaultMode);
        velcor_put_his(Capture(), kHisRed, m_red);
        velcor_put_his(Capture(), kHisGreen, m_green);
        velcor_put_his(Capture(), kHisBlue, m_blue);
        ShowValue(kGreenSlider, kGreenText, m_green);
    } else {
        m_red = m_redDefault;
        m_blue = m_blueDefault;
        // The packed form resets the gains only; the mode stays, as it does with fbs.
        velcor_put_his(Capture(), kHisPacked, wb::PackNxp(m_red, m_blue));
    }
    ShowValue(kRedSlider, kRedText, m_red);
    ShowValue(kBlueSlider, kBlueText, m_blue);
}

// Reads the gains the chip has chosen and shows those that differ from the stored ones.
void CCameraWBFbsHisBaseDlg::RefreshGains()
{
    if (!Bridged())
        return;
    VelcorSession* h = Capture();
    // Starting from the stored gains makes a read that delivers nothing look like no change.
    int red = m_red, green = m_green, blue = m_blue;
    if (Fbs()) {
        velcor_get_fbs(h, kFbsRed, &red);
        velcor_get_fbs(h, kFbsBlue, &blue);
    } else if (HisSeparate()) {
        // The chip answers back-to-back reads late; the pauses keep them apart.
        velcor_get_his(h, kHisRed, &red);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        velcor_get_his(h, kHisBlue, &blue);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        velcor_get_his(h, kHisGreen, &green);
    } else {
        int packed = 0;
        if (velcor_get_his(h, kHisPacked, &packed) >= 0) {
            red = wb::NxpRed(packed);
            blue = wb::NxpBlue(packed);
        }
    }
    // The assignment inside the call updates the stored gain together with the display. SendGain
    // relies on it, as it would otherwise send an outdated gain for the channel that did not move.
    if (red != m_red)
        ShowValue(kRedSlider, kRedText, m_red = red);
    if (blue != m_blue)
        ShowValue(kBlueSlider, kBlueText, m_blue = blue);
    if (HisSeparate() && green != m_green)
        ShowValue(kGreenSlider, kGreenText, m_green = green);
}

void CCameraWBFbsHisBaseDlg::OnTimer(int id)
{
    if (id == 2) {
        Timers().KillTimer(2);
        Timers().StartTimer(1, 1000);
    } else if (id == 1) {
        Poll();
    }
}

// Reads at once when the group is opened or closed, so that values skipped while it was collapsed
// do not wait for the next tick.
void CCameraWBFbsHisBaseDlg::OnGroupVisibilityChanged()
{
    Poll();
}

// Manual mode is not polled, as there the gains come from the sliders.
void CCameraWBFbsHisBaseDlg::Poll()
{
    if (!Bridged())
        return;
    if (IsChecked(kGlobalAuto)) {
        // Without a pane the group counts as expanded. In global automatic mode a his chip is read
        // only while expanded and an fbs chip in either state; ROI mode does not look at this at
        // all.
        const bool expanded = !Pane() || Pane()->CollapsedState(WatchWhiteBalance) == 0;
        if (Fbs() || expanded)
            RefreshGains();
    } else if (IsChecked(kRoi)) {
        RefreshGains();
    }
}

// ---------------------------------------------------------------------------
// Sam bridge gains

void CCameraWBSamDlg::InitCameraDialog(const QString& templateName)
{
    for (int id : kGainSliders)
        ConnectSlider(id);
    ConnectClick(kGlobalAuto, [this] { OnGlobalAuto(); });
    ConnectClick(balance_ids::kManual, [this] { OnManual(); });
    ConnectClick(kRoi, [this] { OnRoi(); });
    ConnectClick(kWhiteBalance, [this] { OnWhiteBalance(); });
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int id : kGainTexts)
        SetValueText(id, 0);
    Timers().StartTimer(1, 1000);
}

// Includes the test for an open session, so the methods below can use Capture() directly after it.
bool CCameraWBSamDlg::SamCamera() const
{
    return Kind() == CameraKindVideoClass && (Bridge() & wb::kBridgeSam) && Capture();
}

// Gains and mode are read one by one, then ranges, values, radio and enables are set in that
// order, as each step builds on the one before.
void CCameraWBSamDlg::SetupFromCamera()
{
    if (!SamCamera()) {
        for (int id : {kGlobalAuto, balance_ids::kManual, kRoi, kRedSlider, kGreenSlider, kBlueSlider, kWhiteBalance, kDefaults})
            Enable(id, false);
        return;
    }
    VelcorSession* h = Capture();
    int mode = wb::kModeGlobalAuto;
    velcor_get_sam(h, kSamRed, &m_red);
    velcor_get_sam(h, kSamGreen, &m_green);
    velcor_get_sam(h, kSamBlue, &m_blue);
    velcor_get_sam(h, kSamMode, &mode);
    // The sam limits are fixed at 1 to 255 for all three channels.
    for (int id : kGainSliders)
        SetSliderRange(id, 1, 255);
    ShowValue(kRedSlider, kRedText, m_red);
    ShowValue(kGreenSlider, kGreenText, m_green);
    ShowValue(kBlueSlider, kBlueText, m_blue);
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        Enable(id, true);
    // The chip can hold a mode beyond the three radios, such as the one OnWhiteBalance sends; it
    // is shown as ROI. The enables below are worked out from the mode as read.
    SetChecked(RadioOfMode(std::min(mode, int(wb::kModeRoi))), true);
    const wb::BridgeEnables e = wb::SamEnablesFor(mode);
    for (int id : kGainSliders)
        Enable(id, e.sliders);
    Enable(kWhiteBalance, e.whiteBalance);
    Enable(kDefaults, e.defaults);
    PostRoiState();
}

// Works like its fbs and his counterpart, except that here the defaults button depends on the mode
// as well.
void CCameraWBSamDlg::ApplyMode(int mode)
{
    if (!SamCamera())
        return;
    velcor_put_sam(Capture(), kSamMode, mode);
    const wb::BridgeEnables e = wb::SamEnablesFor(mode);
    for (int id : kGainSliders)
        Enable(id, e.sliders);
    Enable(kWhiteBalance, e.whiteBalance);
    Enable(kDefaults, e.defaults);
    PostRoiState();
}

void CCameraWBSamDlg::OnGlobalAuto()
{
    ApplyMode(wb::kModeGlobalAuto);
}

void CCameraWBSamDlg::OnManual()
{
    ApplyMode(wb::kModeManual);
}

void CCameraWBSamDlg::OnRoi()
{
    ApplyMode(wb::kModeRoi);
}

// A single run has a mode value of its own on this chip. It is sent without ApplyMode, so the ROI
// radio and the enables stay as they are.
void CCameraWBSamDlg::OnWhiteBalance()
{
    if (SamCamera() && IsChecked(kRoi))
        velcor_put_sam(Capture(), kSamMode, wb::kModeSamOnePush);
}

// Each channel has its own parameter, so only the one that moved is sent. The member is stored
// along with the text, so that RefreshGains compares against what was last set.
void CCameraWBSamDlg::OnSliderMoved(int id, int position)
{
    if (!SamCamera())
        return;
    switch (id) {
    case kRedSlider:
        SetValueText(kRedText, m_red = position);
        velcor_put_sam(Capture(), kSamRed, position);
        break;
    case kBlueSlider:
        SetValueText(kBlueText, m_blue = position);
        velcor_put_sam(Capture(), kSamBlue, position);
        break;
    case kGreenSlider:
        SetValueText(kGreenText, m_green = position);
        velcor_put_sam(Capture(), kSamGreen, position);
        break;
    default:
        break;
    }
}

void CCameraWBSamDlg::OnDefaults()
{
    if (!SamCamera())
        return;
    // Fixed defaults within 1 to 255. The mode is not changed.
    m_red = 128;
    m_green = 64;
    m_blue = 128;
    ShowValue(kRedSlider, kRedText, m_red);
    ShowValue(kGreenSlider, kGreenText, m_green);
    ShowValue(kBlueSlider, kBlueText, m_blue);
    velcor_put_sam(Capture(), kSamRed, m_red);
    velcor_put_sam(Capture(), kSamGreen, m_green);
    velcor_put_sam(Capture(), kSamBlue, m_blue);
}

// The stored gains serve as starting values, so a read that delivers nothing changes nothing. Only
// differing channels are redrawn.
void CCameraWBSamDlg::RefreshGains()
{
    if (!SamCamera())
        return;
    int red = m_red, blue = m_blue, green = m_green;
    velcor_get_sam(Capture(), kSamRed, &red);
    velcor_get_sam(Capture(), kSamBlue, &blue);
    velcor_get_sam(Capture(), kSamGreen, &green);
    if (red != m_red)
        ShowValue(kRedSlider, kRedText, m_red = red);
    if (blue != m_blue)
        ShowValue(kBlueSlider, kBlueText, m_blue = blue);
    if (green != m_green)
        ShowValue(kGreenSlider, kGreenText, m_green = green);
}

void CCameraWBSamDlg::OnTimer(int id)
{
    // Polled in global automatic mode only; in manual and ROI mode the shown gains stay as they
    // are.
    if (id == 1 && IsChecked(kGlobalAuto))
        RefreshGains();
}

// ---------------------------------------------------------------------------
// Network gains

void CCameraNetGainWBDlg::InitCameraDialog(const QString& templateName)
{
    for (int id : kGainSliders)
        ConnectSlider(id);
    ConnectClick(kDefaults, [this] { OnDefaults(); });
    ConnectClick(kWhiteBalance, [this] { OnWhiteBalance(); });
    ConnectClick(kAutoBox, [this] { OnAutoWhiteBalance(); });
    // The id is captured by value because the handler runs long after the loop variable is gone.
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        ConnectClick(id, [this, id] { OnModeChosen(ModeOfRadio(id)); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int i = 0; i < 3; ++i) {
        // A placeholder range; SetupFromCamera replaces it with the limits from the camera's
        // entries.
        SetSliderRange(kGainSliders[i], -127, 127);
        SetValueText(kGainTexts[i], 0);
    }
}

// Requires the gain flag as well as a connected camera. It is the opposite choice to NetTempTint,
// so a network camera belongs to one group or the other.
bool CCameraNetGainWBDlg::GainCamera() const
{
    return Kind() == CameraKindNetwork && (NetFlags() & wb::kNetGain) && NetCamera();
}

// Gives -1 when no radio is checked, which OnDefaults takes as having no shown mode.
int CCameraNetGainWBDlg::ShownMode() const
{
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        if (IsChecked(id))
            return ModeOfRadio(id);
    return -1;
}

// Returns early on forms without the radios. A mode outside the range from manual to ROI leaves
// all three clear, and ShownMode then gives -1.
void CCameraNetGainWBDlg::ShowMode(int mode)
{
    if (!Control(kGlobalAuto))
        return;
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        SetChecked(id, false);
    if (mode >= wb::kModeManual && mode <= wb::kModeRoi)
        SetChecked(RadioOfMode(mode), true);
}

// Fills m_settable, on which the slider handlers, OnDefaults and the derived forms depend, so it
// must have run before them.
void CCameraNetGainWBDlg::SetupFromCamera()
{
    if (!GainCamera()) {
        for (int i = 0; i < 3; ++i) {
            // Cleared so that nothing is sent for a channel left over from an earlier camera.
            m_settable[i] = 0;
            Enable(kGainSliders[i], false);
        }
        Enable(kDefaults, false);
        return;
    }
    bool supported[3];
    for (int i = 0; i < 3; ++i) {
        const wb::NetEntry entry = Entry(kNetGains[i]);
        supported[i] = entry.supported;
        m_settable[i] = entry.supported ? 1 : 0;
        SetSliderRange(kGainSliders[i], entry.minimum, entry.maximum);
        int value = 0;
        if (NetGet(kNetGains[i], value))
            ShowValue(kGainSliders[i], kGainTexts[i], value);
    }
    const wb::NetGainEnables e = wb::NetGainEnablesFor(Describe(), supported);
    // On his cameras the gains can be moved in manual mode only, and a settable channel is needed
    // too. If the mode cannot be read, sliders and radios keep their state.
    if (NetFlags() & wb::kNetHis) {
        int mode = 0;
        if (NetGet(kNetMode, mode)) {
            for (int i = 0; i < 3; ++i)
                Enable(kGainSliders[i], mode == wb::kModeManual && m_settable[i]);
            ShowMode(mode);
        }
    } else {
        // Other cameras have no such mode rule here; a channel is open as soon as the camera
        // supports it.
        for (int i = 0; i < 3; ++i)
            Enable(kGainSliders[i], m_settable[i] != 0);
    }
    Enable(kDefaults, e.defaults);
}

// A report for a channel being dragged is dropped; OnSliderReleased reads the value afterwards.
// The other two channels go on updating.
void CCameraNetGainWBDlg::OnNetGainChanged(int id, int value)
{
    for (int i = 0; i < 3; ++i)
        if (kNetGains[i] == id && !m_dragging[i])
            ShowValue(kGainSliders[i], kGainTexts[i], value);
}

void CCameraNetGainWBDlg::OnSliderMoved(int id, int position)
{
    const int channel = ChannelOf(id);
    if (channel < 0 || !GainCamera() || !m_settable[channel])
        return;
    // Set before the write, so that the camera's answer to it cannot move the slider under the
    // mouse.
    m_dragging[channel] = true;
    SetValueText(kGainTexts[channel], position);
    NetPut(kNetGains[channel], position);
}

void CCameraNetGainWBDlg::OnSliderReleased(int id)
{
    const int channel = ChannelOf(id);
    if (channel < 0)
        return;
    // Cleared before the camera is tested: if the camera went away during the drag, the flag would
    // otherwise stay set and block later reports.
    m_dragging[channel] = false;
    if (!GainCamera())
        return;
    int value = Entry(kNetGains[channel]).defaultValue;
    if (NetGet(kNetGains[channel], value) && !m_dragging[channel])
        ShowValue(id, kGainTexts[channel], value);
}

// Resets the settable gains first and the mode after them, each from the camera's own entry.
void CCameraNetGainWBDlg::OnDefaults()
{
    if (!GainCamera())
        return;
    for (int i = 0; i < 3; ++i)
        if (m_settable[i]) {
            const int value = Entry(kNetGains[i]).defaultValue;
            ShowValue(kGainSliders[i], kGainTexts[i], value);
            NetPut(kNetGains[i], value);
        }
    const wb::NetEntry mode = Entry(kNetMode);
    if (!mode.supported)
        return;
    const int shown = ShownMode();
    // With no radio checked, the shown mode counts as the default and there is nothing to switch.
    // The same holds when the default is already chosen, so the mode is written only when it
    // really changes.
    if ((shown < 0 ? mode.defaultValue : shown) == mode.defaultValue)
        return;
    ShowMode(mode.defaultValue);
    for (int i = 0; i < 3; ++i)
        Enable(kGainSliders[i], mode.defaultValue == wb::kModeManual && m_settable[i]);
    PostRoiState();
    NetPut(kNetMode, mode.defaultValue);
}

// The base must run first: it fills m_settable, which stands in for the list of supported channels
// here.
void CCameraNetOnceGainWBDlg::SetupFromCamera()
{
    CCameraNetGainWBDlg::SetupFromCamera();
    const bool supported[3] = {m_settable[0] != 0, m_settable[1] != 0, m_settable[2] != 0};
    Enable(kWhiteBalance, GainCamera() && wb::NetGainEnablesFor(Describe(), supported).whiteBalance);
}

// Mode 1 starts a single run. Cameras with the check flag are left out, as for them the mode is a
// switch that stays on.
void CCameraNetOnceGainWBDlg::OnWhiteBalance()
{
    if (GainCamera() && !(NetFlags() & wb::kNetCheck) && Entry(kNetMode).supported)
        NetPut(kNetMode, 1);
}

void CCameraNetCheckGainWBDlg::SetupFromCamera()
{
    CCameraNetGainWBDlg::SetupFromCamera();
    const bool supported[3] = {m_settable[0] != 0, m_settable[1] != 0, m_settable[2] != 0};
    Enable(kAutoBox, GainCamera() && wb::NetGainEnablesFor(Describe(), supported).autoBox);
}

// The counterpart for cameras with the check flag: the box state is sent as the mode, 1 for on and
// 0 for off.
void CCameraNetCheckGainWBDlg::OnAutoWhiteBalance()
{
    if (GainCamera() && (NetFlags() & wb::kNetCheck) && Entry(kNetMode).supported)
        NetPut(kNetMode, IsChecked(kAutoBox) ? 1 : 0);
}

// The base has already set the radio from the camera's mode and the sliders to match; this only
// unlocks the radios, which need the his flag.
void CCameraNetHisWBDlg::SetupFromCamera()
{
    CCameraNetGainWBDlg::SetupFromCamera();
    const bool on = Kind() == CameraKindNetwork && (NetFlags() & wb::kNetHis);
    for (int id : {kGlobalAuto, balance_ids::kManual, kRoi})
        Enable(id, on);
}

// Sends the chosen mode and opens the sliders in manual mode only, the rule SetupFromCamera
// applies when it reads the mode.
void CCameraNetHisWBDlg::OnModeChosen(int mode)
{
    if (!GainCamera() || !(NetFlags() & wb::kNetHis))
        return;
    NetPut(kNetMode, mode);
    for (int id : kGainSliders)
        Enable(id, mode == wb::kModeManual);
    PostRoiState();
}
