/*
 * Drives two exposure groups, one for plain video-class and network cameras and one for the fbs,
 * his and sam bridge chips. SetupFromCamera reads ranges and values into the members and the
 * controls; from then on user input goes from a control to the members, the camera and the shown
 * text. What the camera changes by itself comes back through a timer's poll, or through parameter
 * notices for network cameras. The route tests of the two groups exclude each other, so a group
 * that finds no route of its own disables its controls. Both leave the pausing of automatic
 * exposure during captures to RunSuspension.
 */
#include "camera/VideoExposureDlgs.h"

#include "camera/BridgeExposureText.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureIds.h"
#include "camera/VideoClassAccess.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <chrono>
#include <thread>

namespace {

using exposure_ids::kTargetSlider, exposure_ids::kTimeSlider, exposure_ids::kGainSlider,
      exposure_ids::kCompensationBox;

// Flags tested against Bridge(), where several can be set at once; Fbs(), Sam() and His() settle
// which chip counts.
constexpr std::uint32_t kVideoExposureDlgsBridgeFbs = 0x1, kBridgeHis = 0x2, kBridgeHisLater = 0x4, kBridgeSam = 0x8,
                        kVideoExposureDlgsBridgeHisChip = 0x10, kBridgeRereadTime = 0x20;

// Network parameters of the video-class form.
constexpr int kNetTime = 1, kNetGain = 2, kNetAuto = 11, kNetCompensation = 17;

// Bridge values.
constexpr int kFbsAuto = 7, kFbsTime = 12, kFbsGain = 14, kFbsTarget = 68;
// These ids hold for one chip only: 8 is the target of a sam chip, 4 that of a his chip. Each must
// go to the velcor functions of its own chip.
constexpr int kHisAuto = 19, kHisTime = 17, kHisTarget = 4;
constexpr int kSamAuto = 7, kSamTime = 6, kSamGain = 5, kSamTarget = 8;

// The fbs chip's fixed ranges.
constexpr int kFbsTimeMin = 1, kFbsTimeMax = 999, kFbsTimeDefault = 16;
constexpr int kFbsGainMax = 63;
constexpr int kFbsTargetMax = 19, kFbsTargetDefault = 9;
// The sam slider uses these fixed ends, while the default target is asked from the chip in
// OnDefault.
constexpr int kSamTargetMin = 16, kSamTargetMax = 208;

// Carries out what the suspension decides about a capture starting or ending, by playing a click
// on the box: the check mark is set, then the handler is run by hand, because setChecked in Qt
// emits no clicked signal. Without a box the suspension is not told of the change at all.
void RunSuspension(AutoExposureSuspension& suspension, std::uint32_t bits, std::uint32_t busy, QAbstractButton* box,
                   const std::function<void()>& onAutoExposure)
{
    if (!box)
        return;
    switch (suspension.OnCaptureStateChanged(bits, busy, box->isChecked(), AppProfile())) {
    case AutoExposureSuspension::Action::SwitchOff:
        box->setChecked(false);
        onAutoExposure();
        // Must follow onAutoExposure: both groups' handlers call Forget on this same suspension,
        // so a note made earlier would be followed at once by that call.
        suspension.NoteSwitchedOff();
        break;
    case AutoExposureSuspension::Action::SwitchOn:
        box->setChecked(true);
        onAutoExposure();
        break;
    case AutoExposureSuspension::Action::None:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Video-class and network video-class cameras

CCameraExposureUvcDlg::CCameraExposureUvcDlg(const CameraState& state) : CBalanceGroupDlg(state)
{
    AddLayoutItems({{kTimeSlider, 1}, {exposure_ids::kTimeValue, 2}, {kGainSlider, 1}, {exposure_ids::kGainValue, 2}, {exposure_ids::kDefaults, 4}});
}

void CCameraExposureUvcDlg::InitCameraDialog(const QString& templateName)
{
    Ensure<QCheckBox>(exposure_ids::kAutoBox)->setText(QStringLiteral("Auto Exposure"));
    Ensure<QCheckBox>(kCompensationBox)->setText(QStringLiteral("Low Light Compensation"));
    Ensure<QPushButton>(exposure_ids::kDefaults)->setText(QStringLiteral("Defaults"));
    // The values are texts, the time wide enough for "15.625ms".
    Ensure<QLabel>(exposure_ids::kGainValue);
    // The label grows to the left by the amount the slider gives up on its right, so the two do
    // not overlap more than before.
    if (QWidget* time = Ensure<QLabel>(exposure_ids::kTimeValue); QWidget* slider = Control(kTimeSlider)) {
        constexpr int kWider = 24;
        time->setGeometry(time->geometry().adjusted(-kWider, 0, 0, 0));
        slider->setGeometry(slider->geometry().adjusted(0, 0, -kWider, 0));
    }
    ConnectSlider(kTimeSlider);
    ConnectSlider(kGainSlider);
    ConnectClick(exposure_ids::kAutoBox, [this] { OnAutoExposure(); });
    ConnectClick(kCompensationBox, [this] { OnAutoPriority(); });
    ConnectClick(exposure_ids::kDefaults, [this] { OnDefault(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    Timers().StartTimer(1, 1000);
}

// True for a video-class camera with an open session and none of the three bridge flags.
// CCameraExposureFbsHisSamDlg::Bridged asks for at least one of them, so a camera never passes
// both tests.
bool CCameraExposureUvcDlg::VideoClassPath() const
{
    return Kind() == CameraKindVideoClass && !(Bridge() & (kVideoExposureDlgsBridgeFbs | kBridgeHis | kBridgeSam)) && Capture();
}

bool CCameraExposureUvcDlg::NetworkPath() const
{
    return Kind() == CameraKindNetwork && NetCamera();
}

// Resets all that the set-up fills in, so that a control the new camera lacks ends as unsupported
// with a range of 0 to 0 instead of keeping the last camera's values.
void CCameraExposureUvcDlg::Clear()
{
    m_exposureSupported = m_gainSupported = m_compensationSupported = false;
    m_gainMin = m_gainMax = m_gainDefault = 0;
    m_exposureMin = m_exposureMax = m_exposureDefault = 0;
    m_current = 0;
}

void CCameraExposureUvcDlg::SetupFromCamera()
{
    // A different camera may be behind the dialog now; a suspension noted for the earlier one must
    // not switch this one's automatic exposure on.
    m_suspension.Forget();
    if (VideoClassPath()) {
        SetupVideoClass();
    } else if (NetworkPath()) {
        SetupNetwork();
    } else {
        for (int id : {exposure_ids::kAutoBox, exposure_ids::kDefaults, kTimeSlider, kGainSlider, kCompensationBox})
            Enable(id, false);
    }
}

// Reads ranges first and values second, then fills the controls. It also runs on capture changes
// and does not touch m_suspension, so a suspension under way survives the reread.
void CCameraExposureUvcDlg::SetupVideoClass()
{
    Clear();
    VelcorSession* capture = Capture();
    bool automatic = false;
    if (videoclass::Range r; videoclass::ExposureRange(capture, r)) {
        // Only a camera that can switch between automatic and manual gets the controls.
        if ((r.caps & (VelcorFlagsAuto | VelcorFlagsManual)) == (VelcorFlagsAuto | VelcorFlagsManual)) {
            m_exposureMin = r.minimum;
            m_exposureMax = r.maximum;
            m_exposureDefault = r.defaultValue;
            m_exposureSupported = true;
        }
        // Read even when the camera cannot switch modes: the time is then still shown as text,
        // while the slider and the box stay disabled.
        std::int32_t value = 0, flags = 0;
        if (videoclass::ReadExposure(capture, value, flags)) {
            m_current = value;
            automatic = flags & VelcorFlagsAuto;
        }
    }
    int gain = 0;
    if (videoclass::Range r; videoclass::GainRange(capture, r)) {
        m_gainMin = r.minimum;
        m_gainMax = r.maximum;
        m_gainDefault = r.defaultValue;
        m_gainSupported = true;
        videoclass::ReadGain(capture, gain);
    }
    std::int32_t compensation = 0;
    if (videoclass::Range r; videoclass::CompensationRange(capture, r)) {
        m_compensationSupported = true;
        videoclass::ReadCompensation(capture, compensation);
    }
    // The slider works in the camera's own exposure values on this route, so positions go to and
    // from m_current without conversion.
    SetSliderRange(kTimeSlider, m_exposureMin, m_exposureMax);
    if (QSlider* slider = Slider(kTimeSlider))
        slider->setValue(m_current);
    ShowTime();
    SetSliderRange(kGainSlider, m_gainMin, m_gainMax);
    ShowValue(kGainSlider, exposure_ids::kGainValue, gain);
    ShowControls(automatic, compensation);
}

// Like SetupVideoClass, but the times are microseconds and the slider position goes through the
// exposure scale. The automatic state is read only when the camera supports the time, since the
// box is disabled without it.
void CCameraExposureUvcDlg::SetupNetwork()
{
    Clear();
    bool automatic = false;
    if (const wb::NetEntry time = Entry(kNetTime); time.supported) {
        m_exposureMin = time.minimum;
        m_exposureMax = time.maximum;
        m_exposureDefault = time.defaultValue;
        m_exposureSupported = true;
        NetGet(kNetTime, m_current);
        int value = 0;
        NetGet(kNetAuto, value);
        automatic = value != 0;
    }
    int gain = 0;
    if (const wb::NetEntry entry = Entry(kNetGain); entry.supported) {
        m_gainMin = entry.minimum;
        m_gainMax = entry.maximum;
        m_gainDefault = entry.defaultValue;
        m_gainSupported = true;
        NetGet(kNetGain, gain);
    }
    int compensation = 0;
    if (Entry(kNetCompensation).supported) {
        m_compensationSupported = true;
        NetGet(kNetCompensation, compensation);
    }
    const auto min = unsigned(m_exposureMin), max = unsigned(m_exposureMax);
    // The slider's top is in milliseconds: a longest time of 500000 microseconds gives 500.
    // Positions must therefore pass through ExposureToSlider and SliderToExposure with the same
    // two limits.
    SetSliderRange(kTimeSlider, int(ExposureSliderMin(min, max)), m_exposureMax / 1000);
    if (QSlider* slider = Slider(kTimeSlider))
        slider->setValue(int(ExposureToSlider(unsigned(m_current), min, max)));
    ShowTime();
    SetSliderRange(kGainSlider, m_gainMin, m_gainMax);
    ShowValue(kGainSlider, exposure_ids::kGainValue, gain);
    ShowControls(automatic, compensation);
}

// Sets the check marks and works out which controls can be used. The time slider and the
// compensation box exclude each other: the first needs manual exposure, the second automatic. The
// gain slider depends only on support and stays usable in both modes.
void CCameraExposureUvcDlg::ShowControls(bool automatic, int compensation)
{
    SetChecked(exposure_ids::kAutoBox, automatic);
    SetChecked(kCompensationBox, compensation != 0);
    Enable(exposure_ids::kAutoBox, m_exposureSupported);
    Enable(kCompensationBox, m_compensationSupported && automatic);
    Enable(kTimeSlider, m_exposureSupported && !automatic);
    Enable(kGainSlider, m_gainSupported);
    Enable(exposure_ids::kDefaults, m_exposureSupported || m_gainSupported);
}

// On the network route this also reads the time again into m_current, so the text shows what the
// camera has and not what was asked of it. On the video-class route the caller has to set
// m_current first. A network time of 15625 is shown as "15.625ms".
void CCameraExposureUvcDlg::ShowTime()
{
    QString text;
    if (Kind() == CameraKindNetwork) {
        NetGet(kNetTime, m_current);
        text = QString::asprintf("%.3fms", m_current / 1000.0);
    } else {
        text = VideoClassTimeText(m_current);
    }
    if (QWidget* control = Control(exposure_ids::kTimeValue))
        control->setProperty("text", text);
}

void CCameraExposureUvcDlg::ShowGain(int gain)
{
    ShowValue(kGainSlider, exposure_ids::kGainValue, gain);
}

void CCameraExposureUvcDlg::WriteExposure(int value, int flags)
{
    videoclass::WriteExposure(Capture(), value, flags);
}

void CCameraExposureUvcDlg::WriteGain(int value, int flags)
{
    videoclass::WriteGain(Capture(), value, flags);
}

// Runs for the user's click and, through RunSuspension, for a capture's start or end; the box must
// already show the wanted state.
void CCameraExposureUvcDlg::OnAutoExposure()
{
    if (!m_exposureSupported)
        return;
    // A click by the user overrides the suspension: what it remembered no longer applies.
    m_suspension.Forget();
    const bool on = IsChecked(exposure_ids::kAutoBox);
    Enable(kTimeSlider, !on);
    Enable(kCompensationBox, on && m_compensationSupported);
    // Either way the camera starts from its default time, not the one shown.
    if (VideoClassPath()) {
        // m_current and the slider are left as they are; the next Poll sees the different time and
        // updates both.
        WriteExposure(m_exposureDefault, on ? VelcorFlagsAuto : VelcorFlagsManual);
    } else if (NetworkPath()) {
        NetPut(kNetTime, m_exposureDefault);
        NetPut(kNetAuto, on ? 1 : 0);
    }
}

// The value written is the on or off state itself. VelcorFlagsManual only says that the program
// sets it and does not stand for manual exposure.
void CCameraExposureUvcDlg::OnAutoPriority()
{
    if (!m_compensationSupported)
        return;
    const int on = IsChecked(kCompensationBox) ? 1 : 0;
    if (VideoClassPath())
        videoclass::WriteCompensation(Capture(), on, VelcorFlagsManual);
    else if (NetworkPath())
        NetPut(kNetCompensation, on);
}

// Puts the time and the gain back, each only if the camera supports it. On the video-class route
// the write also ends automatic exposure, because it carries the manual flag; the box is not
// touched here but follows in Poll once the camera reports that mode. On the network route the
// mode is not written.
void CCameraExposureUvcDlg::OnDefault()
{
    if (VideoClassPath()) {
        if (m_exposureSupported) {
            WriteExposure(m_exposureDefault, VelcorFlagsManual);
            if (QSlider* slider = Slider(kTimeSlider))
                slider->setValue(m_exposureDefault);
            m_current = m_exposureDefault;
            ShowTime();
        }
        if (m_gainSupported) {
            WriteGain(m_gainDefault, VelcorFlagsManual);
            ShowGain(m_gainDefault);
        }
    } else if (NetworkPath()) {
        if (m_exposureSupported) {
            NetPut(kNetTime, m_exposureDefault);
            if (QSlider* slider = Slider(kTimeSlider))
                slider->setValue(int(ExposureToSlider(unsigned(m_exposureDefault), unsigned(m_exposureMin),
                                                      unsigned(m_exposureMax))));
            m_current = m_exposureDefault;
            ShowTime();
        }
        if (m_gainSupported) {
            NetPut(kNetGain, m_gainDefault);
            ShowGain(m_gainDefault);
        }
    } else {
        for (int id : {exposure_ids::kAutoBox, exposure_ids::kDefaults, kTimeSlider, kGainSlider})
            Enable(id, false);
    }
}

void CCameraExposureUvcDlg::OnSliderMoved(int id, int position)
{
    if (VideoClassPath()) {
        if (id == kTimeSlider && m_exposureSupported) {
            // Set before the write so that the next Poll, finding the same value in the camera,
            // leaves the slider alone under the user's hand.
            m_current = position;
            ShowTime();
            WriteExposure(position, VelcorFlagsManual);
        } else if (id == kGainSlider && m_gainSupported) {
            SetValueText(exposure_ids::kGainValue, position);
            WriteGain(position, VelcorFlagsManual);
        }
    } else if (NetworkPath()) {
        if (id == kTimeSlider) {
            const unsigned value = SliderToExposure(unsigned(position), unsigned(m_exposureMin), unsigned(m_exposureMax));
            if (m_exposureSupported) {
                // Raised before the write: notices about the time that arrive during the drag are
                // then ignored by OnNetParamChanged and cannot pull the slider back.
                // OnSliderReleased lowers it. m_current is not set here, as ShowTime reads it from
                // the camera.
                m_timePending = true;
                NetPut(kNetTime, int(value));
                ShowTime();
            }
        } else if (id == kGainSlider) {
            // The gain is kept to 16 bits: a position of 300 stays 300, while 70000 would become
            // 4464.
            const int gain = position & 0xFFFF;
            SetValueText(exposure_ids::kGainValue, gain);
            if (m_gainSupported) {
                m_gainPending = true;
                NetPut(kNetGain, gain);
            }
        }
    }
}

// Ends the drag on the network route. Notices were dropped while the pending flag was up, so the
// value is read once more and the slider and text are set to what the camera settled on. The
// video-class route needs none of this, since Poll keeps comparing.
void CCameraExposureUvcDlg::OnSliderReleased(int id)
{
    if (!NetworkPath())
        return;
    if (id == kGainSlider) {
        m_gainPending = false;
        int gain = 0;
        // The flag is tested again after the read, so that a value overtaken by a new move in the
        // meantime is not shown.
        if (NetGet(kNetGain, gain) && !m_gainPending)
            ShowGain(gain);
    } else if (id == kTimeSlider) {
        m_timePending = false;
        int time = 0;
        if (NetGet(kNetTime, time) && !m_timePending) {
            m_current = time;
            if (QSlider* slider = Slider(kTimeSlider))
                slider->setValue(int(ExposureToSlider(unsigned(time), unsigned(m_exposureMin), unsigned(m_exposureMax))));
            ShowTime();
        }
    }
}

void CCameraExposureUvcDlg::OnTimer(int id)
{
    if (id == 1)
        Poll();
}

// Brings in what the camera changed by itself, above all the time under automatic exposure.
// Network cameras are left out, because their changes arrive through OnNetParamChanged.
void CCameraExposureUvcDlg::Poll()
{
    if (!VideoClassPath())
        return;
    VelcorSession* capture = Capture();
    // Comes before the exposure test below, since a camera may have the compensation without a
    // switchable exposure.
    if (std::int32_t value = 0; m_compensationSupported && videoclass::ReadCompensation(capture, value))
        if ((value != 0) != IsChecked(kCompensationBox))
            SetChecked(kCompensationBox, value != 0);
    if (!m_exposureSupported)
        return;
    std::int32_t value = 0, flags = 0;
    if (!videoclass::ReadExposure(capture, value, flags))
        return;
    // The controls are touched only on a difference, so a steady camera causes no updates.
    if (value != m_current) {
        m_current = value;
        ShowTime();
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(value);
    }
    // The camera may have changed its mode without a click, for example after OnDefault's manual
    // write. The box and the controls that depend on the mode are brought in line; with neither
    // flag set the box stays as it is.
    if ((flags & VelcorFlagsAuto) && !IsChecked(exposure_ids::kAutoBox)) {
        SetChecked(exposure_ids::kAutoBox, true);
        Enable(kTimeSlider, false);
        Enable(kCompensationBox, m_compensationSupported);
    } else if ((flags & VelcorFlagsManual) && IsChecked(exposure_ids::kAutoBox)) {
        SetChecked(exposure_ids::kAutoBox, false);
        Enable(kTimeSlider, true);
        Enable(kCompensationBox, false);
    }
}

void CCameraExposureUvcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (!VideoClassPath())
        return;
    // The values are read again before the suspension looks at the box, so it decides on the
    // camera's present mode. SetupFromCamera would not do here: it calls Forget and would lose a
    // suspension that this very change may have to end.
    if (bits & 0x22u)
        SetupVideoClass();
    RunSuspension(m_suspension, bits, State().busyBits ? *State().busyBits : 0,
                  qobject_cast<QAbstractButton*>(Control(exposure_ids::kAutoBox)), [this] { OnAutoExposure(); });
}

// The network camera's counterpart to Poll: the camera reports one parameter at a time. Time and
// gain are skipped while their own slider is being dragged, because a late notice about an earlier
// position would move it back.
void CCameraExposureUvcDlg::OnNetParamChanged(int id, int value)
{
    switch (id) {
    case kNetTime:
        if (m_timePending)
            break;
        m_current = value;
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(int(ExposureToSlider(unsigned(value), unsigned(m_exposureMin), unsigned(m_exposureMax))));
        ShowTime();
        break;
    case kNetGain:
        if (!m_gainPending)
            ShowGain(value);
        break;
    case kNetAuto:
        SetChecked(exposure_ids::kAutoBox, value != 0);
        break;
    case kNetCompensation:
        SetChecked(kCompensationBox, value != 0);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Bridge chips

CCameraExposureFbsHisSamDlg::CCameraExposureFbsHisSamDlg(const CameraState& state)
    : CBalanceGroupDlg(state),
      m_runEntry([](CEntryDlgBase& dialog, std::uint32_t min, std::uint32_t max, std::uint32_t current,
                    std::uint32_t& result) {
          // Shows an entry dialog preset with the current value. `result` is filled only after OK;
          // on false the callers return before they change a member or write to the chip.
          dialog.SetValues(min, max, current);
          if (dialog.DoModal() != IDOK)
              return false;
          result = dialog.Value();
          return true;
      })
{
    AddLayoutItems({{kTargetSlider, 1}, {exposure_ids::kTargetText, 2}, {kTimeSlider, 1}, {exposure_ids::kTimeValue, 2}, {kGainSlider, 1},
                    {exposure_ids::kGainValue, 2}, {exposure_ids::kDefaults, 4}});
}

// ShowTime and ShowGain write on the two buttons made here, and do nothing as long as those
// pointers are null.
void CCameraExposureFbsHisSamDlg::InitCameraDialog(const QString& templateName)
{
    Ensure<QCheckBox>(exposure_ids::kAutoBox)->setText(QStringLiteral("Auto Exposure"));
    Ensure<QPushButton>(exposure_ids::kDefaults)->setText(QStringLiteral("Defaults"));
    m_timeButton = Ensure<CExposureButton>(exposure_ids::kTimeValue);
    m_gainButton = Ensure<CExposureButton>(exposure_ids::kGainValue);
    for (int id : {kTargetSlider, kTimeSlider, kGainSlider})
        ConnectSlider(id);
    ConnectClick(exposure_ids::kAutoBox, [this] { OnAutoExposure(); });
    ConnectClick(exposure_ids::kDefaults, [this] { OnDefault(); });
    ConnectClick(exposure_ids::kTimeValue, [this] { OnTimeButton(); });
    ConnectClick(exposure_ids::kGainValue, [this] { OnGainButton(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    Timers().StartTimer(1, 1000);
}

// A flagged bridge on a video-class camera with an open session. The write helpers do not check
// this themselves, so each handler that reaches them tests it first.
bool CCameraExposureFbsHisSamDlg::Bridged() const
{
    return Kind() == CameraKindVideoClass && (Bridge() & (kVideoExposureDlgsBridgeFbs | kBridgeHis | kBridgeSam)) && Capture();
}

bool CCameraExposureFbsHisSamDlg::Fbs() const
{
    return Bridge() & kVideoExposureDlgsBridgeFbs;
}

// The chips are ranked fbs, sam, his: flags 0x1 and 0x8 together count as fbs only. So exactly one
// of the three tests holds whenever Bridged() does, and the final else in the handlers means his.
bool CCameraExposureFbsHisSamDlg::Sam() const
{
    return !Fbs() && (Bridge() & kBridgeSam);
}

bool CCameraExposureFbsHisSamDlg::His() const
{
    return !Fbs() && !Sam() && (Bridge() & kBridgeHis);
}

// Tells the two ways his chips keep the automatic mode apart: true means in the chip value
// kHisAuto, false means in the flags of the video-class exposure. Reading and writing must both
// follow this test.
bool CCameraExposureFbsHisSamDlg::HisAutoValue() const
{
    return His() && (Bridge() & (kBridgeHisLater | kVideoExposureDlgsBridgeHisChip));
}

// Starts from zeroes, so no range of an earlier camera is left when no bridge is found. Later
// rereads call SetupFbs or SetupHisSam directly and so keep the suspension.
void CCameraExposureFbsHisSamDlg::SetupFromCamera()
{
    m_time = m_gain = 0;
    m_exposureMin = m_exposureMax = m_exposureDefault = 0;
    m_gainMin = m_gainMax = m_gainDefault = 0;
    m_suspension.Forget();
    if (Bridged() && Fbs()) {
        SetupFbs();
    } else if (Bridged()) {
        SetupHisSam();
    } else {
        for (int id : {exposure_ids::kAutoBox, exposure_ids::kDefaults, kTimeSlider, kGainSlider, kTargetSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue})
            Enable(id, false);
    }
}

// This chip is not asked for ranges: the limits are the constants above, with the time in
// milliseconds and used as the slider position without conversion.
void CCameraExposureFbsHisSamDlg::SetupFbs()
{
    m_exposureMin = kFbsTimeMin;
    m_exposureMax = kFbsTimeMax;
    m_exposureDefault = kFbsTimeDefault;
    m_gainMin = 0;
    m_gainMax = kFbsGainMax;
    m_gainDefault = 0;
    // The target slider is named as the other bridges name theirs.
    if (QWidget* label = Control(exposure_ids::kTargetLabel))
        label->setProperty("text", QStringLiteral("%1:").arg(Text(u"ids_expta")));
    SetSliderRange(kTargetSlider, 0, kFbsTargetMax);
    SetSliderRange(kTimeSlider, kFbsTimeMin, kFbsTimeMax);
    SetSliderRange(kGainSlider, 0, kFbsGainMax);
    VelcorSession* h = Capture();
    int automatic = 0, target = kFbsTargetDefault;
    velcor_get_fbs(h, kFbsAuto, &automatic);
    velcor_get_fbs(h, kFbsTime, &m_time);
    velcor_get_fbs(h, kFbsGain, &m_gain);
    velcor_get_fbs(h, kFbsTarget, &target);
    SetChecked(exposure_ids::kAutoBox, automatic != 0);
    ShowAll(target);
}

// Serves two chips that differ in unit and source. Sam times are in microseconds and his times in
// milliseconds. A his chip's gain goes through the video-class interface, while a sam chip has its
// own value for it.
void CCameraExposureFbsHisSamDlg::SetupHisSam()
{
    VelcorSession* h = Capture();
    const bool sam = Sam();
    if (QWidget* label = Control(exposure_ids::kTargetLabel))
        label->setProperty("text", QStringLiteral("%1:").arg(Text(sam ? u"ids_expta" : u"ids_ec")));
    int targetMin = 0, targetMax = 0, targetDefault = 0;
    if (sam) {
        velcor_range_sam(h, kSamTime, &m_exposureMin, &m_exposureMax, &m_exposureDefault);
        velcor_range_sam(h, kSamGain, &m_gainMin, &m_gainMax, &m_gainDefault);
        targetMin = kSamTargetMin;
        targetMax = kSamTargetMax;
    } else {
        velcor_range_his(h, kHisTime, &m_exposureMin, &m_exposureMax, &m_exposureDefault);
        int minimum = 0, maximum = 0;
        // Only the default is kept, for OnDefault; the mode's limits are of no use to a check box.
        velcor_range_his(h, kHisAuto, &minimum, &maximum, &m_defaultAuto);
        velcor_range_his(h, kHisTarget, &targetMin, &targetMax, &targetDefault);
        if (videoclass::Range r; videoclass::GainRange(h, r)) {
            m_gainMin = r.minimum;
            m_gainMax = r.maximum;
            m_gainDefault = r.defaultValue;
        }
    }
    SetSliderRange(kTargetSlider, targetMin, targetMax);
    // Brings both chips to microseconds for the exposure scale. A his maximum of 500 becomes
    // 500000 and a sam maximum of 500000 stays so; either gives a slider top of 500.
    const int scale = sam ? 1 : 1000;
    const auto min = unsigned(m_exposureMin * scale), max = unsigned(m_exposureMax * scale);
    SetSliderRange(kTimeSlider, int(ExposureSliderMin(min, max)), int(max / 1000));
    SetSliderRange(kGainSlider, m_gainMin, m_gainMax);

    int automatic = 0;
    // Sam chips take the else branch as well: their mode is read from the exposure flags, although
    // OnAutoExposure writes it as kSamAuto.
    if (HisAutoValue()) {
        velcor_get_his(h, kHisAuto, &automatic);
    } else {
        std::int32_t value = 0, flags = 0;
        if (videoclass::ReadExposure(h, value, flags))
            automatic = flags & VelcorFlagsAuto;
    }
    int target = 0;
    if (sam) {
        velcor_get_sam(h, kSamTime, &m_time);
        velcor_get_sam(h, kSamGain, &m_gain);
        velcor_get_sam(h, kSamTarget, &target);
    } else {
        velcor_get_his(h, kHisTime, &m_time);
        ReadVideoClassGain(m_gain);
        velcor_get_his(h, kHisTarget, &target);
    }
    SetChecked(exposure_ids::kAutoBox, automatic != 0);
    ShowAll(target);
}

// Expects m_time, m_gain, the slider ranges and the box to be set already: the positions are
// worked out from the members, and the last line reads the box to decide what is enabled.
void CCameraExposureFbsHisSamDlg::ShowAll(int target)
{
    if (QSlider* slider = Slider(kTimeSlider))
        slider->setValue(TimeToSlider(m_time));
    ShowTime();
    if (QSlider* slider = Slider(kGainSlider))
        slider->setValue(m_gain);
    ShowGain();
    ShowValue(kTargetSlider, exposure_ids::kTargetText, target);
    Enable(exposure_ids::kAutoBox, true);
    Enable(exposure_ids::kDefaults, true);
    EnableForAuto(IsChecked(exposure_ids::kAutoBox));
}

// Under automatic exposure the chip chooses time and gain, so only the target can be set; in
// manual mode it is the other way round.
void CCameraExposureFbsHisSamDlg::EnableForAuto(bool automatic)
{
    for (int id : {kTimeSlider, kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue})
        Enable(id, !automatic);
    Enable(kTargetSlider, automatic);
}

// Takes a time in the chip's unit. The factor must match the one used for the slider range in
// SetupHisSam: a his time of 20 goes to the scale as 20000, with both limits multiplied alike.
int CCameraExposureFbsHisSamDlg::TimeToSlider(int time) const
{
    if (Fbs())
        return time;
    if (Sam())
        return int(ExposureToSlider(unsigned(time), unsigned(m_exposureMin), unsigned(m_exposureMax)));
    return int(ExposureToSlider(unsigned(time) * 1000, unsigned(m_exposureMin) * 1000, unsigned(m_exposureMax) * 1000));
}

// Sends m_time as it stands, in the chip's unit, so callers set the member first and have checked
// Bridged(): anything that is neither fbs nor sam is treated as his.
void CCameraExposureFbsHisSamDlg::WriteTime()
{
    VelcorSession* h = Capture();
    if (Fbs())
        velcor_put_fbs(h, kFbsTime, m_time);
    else if (Sam())
        velcor_put_sam(h, kSamTime, m_time);
    else
        velcor_put_his(h, kHisTime, m_time);
}

// On a his chip the gain is written with the manual flag. OnDefault, which may need the automatic
// flag, makes its own write there.
void CCameraExposureFbsHisSamDlg::WriteGain()
{
    VelcorSession* h = Capture();
    if (Fbs())
        velcor_put_fbs(h, kFbsGain, m_gain);
    else if (Sam())
        velcor_put_sam(h, kSamGain, m_gain);
    else
        videoclass::WriteGain(h, m_gain, VelcorFlagsManual);
}

bool CCameraExposureFbsHisSamDlg::ReadVideoClassGain(int& gain) const
{
    return videoclass::ReadGain(Capture(), gain);
}

// Can change m_time as well as show it when the bridge has the reread flag. The slider is not
// moved here, so a caller that wants both in step sets the slider afterwards from m_time, as
// OnDefault does.
void CCameraExposureFbsHisSamDlg::ShowTime()
{
    if (!m_timeButton)
        return;
    QString text;
    if (Sam()) {
        // A negative time is cut to 0 first; as an unsigned number, -1 would read 4294967295.
        text = SamTimeText(std::uint32_t(std::max(0, m_time)), State().decimalSeparator);
    } else {
        // This chip version may have moved the time on its own (a new frequency).
        if ((Bridge() & kBridgeRereadTime) && Capture())
            velcor_get_his(Capture(), kHisTime, &m_time);
        text = QString::asprintf("%dms", m_time);
    }
    m_timeButton->setText(text);
    m_timeButton->update();
}

void CCameraExposureFbsHisSamDlg::ShowGain()
{
    if (!m_gainButton)
        return;
    m_gainButton->setText(QString::number(m_gain));
    m_gainButton->update();
}

// Applies the box's state, whether a click, OnDefault or RunSuspension set it. The order of the
// tests matters little for the chip but HisAutoValue must come before the last branch, which is
// for his chips that carry the mode in the exposure flags.
void CCameraExposureFbsHisSamDlg::OnAutoExposure()
{
    if (!Bridged())
        return;
    m_suspension.Forget();
    const bool on = IsChecked(exposure_ids::kAutoBox);
    EnableForAuto(on);
    VelcorSession* h = Capture();
    if (Fbs()) {
        velcor_put_fbs(h, kFbsAuto, on ? 1 : 0);
    } else if (HisAutoValue()) {
        velcor_put_his(h, kHisAuto, on ? 1 : 0);
    } else if (Sam()) {
        // The sam route alone also posts to the pane, which is optional and therefore tested.
        velcor_put_sam(h, kSamAuto, on ? 1 : 0);
        if (Pane())
            Pane()->PostBridgeAutoExposureState();
    } else {
        // The mode goes with a time the camera accepts: the one it has now. A
        // fixed value may lie outside its range, and the write would then change
        // nothing, mode included.
        std::int32_t value = 0, flags = 0;
        videoclass::ReadExposure(h, value, flags);
        videoclass::WriteExposure(h, value, on ? VelcorFlagsAuto : VelcorFlagsManual);
    }
}

// Writes target, time and gain back to their defaults. Fbs uses its constants: target 9, 16 ms and
// gain 0. The others use the defaults read at set-up, except for the target, which is asked from
// the chip now. The automatic mode is reset only on bridges with the
// kVideoExposureDlgsBridgeHisChip flag.
void CCameraExposureFbsHisSamDlg::OnDefault()
{
    if (!Bridged())
        return;
    VelcorSession* h = Capture();
    if (Fbs()) {
        ShowValue(kTargetSlider, exposure_ids::kTargetText, kFbsTargetDefault);
        velcor_put_fbs(h, kFbsTarget, kFbsTargetDefault);
        m_time = kFbsTimeDefault;
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(m_time);
        ShowTime();
        velcor_put_fbs(h, kFbsTime, m_time);
        m_gain = 0;
        if (QSlider* slider = Slider(kGainSlider))
            slider->setValue(0);
        ShowGain();
        velcor_put_fbs(h, kFbsGain, 0);
        return;
    }
    const bool sam = Sam();
    int minimum = 0, maximum = 0, target = 0;
    if (sam)
        velcor_range_sam(h, kSamTarget, &minimum, &maximum, &target);
    else
        velcor_range_his(h, kHisTarget, &minimum, &maximum, &target);
    ShowValue(kTargetSlider, exposure_ids::kTargetText, target);
    if (sam)
        velcor_put_sam(h, kSamTarget, target);
    else
        velcor_put_his(h, kHisTarget, target);
    m_time = m_exposureDefault;
    WriteTime();
    ShowTime();
    if (sam) {
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(TimeToSlider(m_time));
        m_gain = m_gainDefault;
        ShowGain();
        if (QSlider* slider = Slider(kGainSlider))
            slider->setValue(m_gain);
        velcor_put_sam(h, kSamGain, m_gain);
        return;
    }
    // Taken before the box may change below: the gain is written with the mode that was in force
    // when the button was clicked.
    const bool wasAutomatic = IsChecked(exposure_ids::kAutoBox);
    if (Bridge() & kVideoExposureDlgsBridgeHisChip) {
        velcor_put_his(h, kHisAuto, m_defaultAuto);
        SetChecked(exposure_ids::kAutoBox, m_defaultAuto != 0);
        // Run by hand after setting the box, so the sliders and buttons are enabled for the
        // restored mode and the suspension is forgotten, as with a click.
        OnAutoExposure();
    }
    if (QSlider* slider = Slider(kTimeSlider))
        slider->setValue(TimeToSlider(m_time));
    m_gain = m_gainDefault;
    videoclass::WriteGain(h, m_gain, wasAutomatic ? VelcorFlagsAuto : VelcorFlagsManual);
    ShowGain();
    if (QSlider* slider = Slider(kGainSlider))
        slider->setValue(m_gain);
}

// Turns the position into the chip's unit, keeps it in the member and writes it. The his scale
// works in microseconds, and the division cuts the rest off: 33333 becomes 33 ms. The target has
// no member and goes straight to the text and the chip.
void CCameraExposureFbsHisSamDlg::OnSliderMoved(int id, int position)
{
    if (!Bridged())
        return;
    VelcorSession* h = Capture();
    if (id == kTimeSlider) {
        if (Fbs())
            m_time = position;
        else if (Sam())
            m_time = int(SliderToExposure(unsigned(position), unsigned(m_exposureMin), unsigned(m_exposureMax)));
        else
            m_time = int(SliderToExposure(unsigned(position), unsigned(m_exposureMin) * 1000,
                                          unsigned(m_exposureMax) * 1000) / 1000);
        WriteTime();
        ShowTime();
    } else if (id == kGainSlider) {
        m_gain = position;
        ShowGain();
        WriteGain();
    } else if (id == kTargetSlider) {
        SetValueText(exposure_ids::kTargetText, position);
        if (Fbs())
            velcor_put_fbs(h, kFbsTarget, position);
        else if (Sam())
            velcor_put_sam(h, kSamTarget, position);
        else
            velcor_put_his(h, kHisTarget, position);
    }
}

void CCameraExposureFbsHisSamDlg::OnSliderReleased(int id)
{
    if (!Bridged() || Fbs())
        return;
    // The last position of a drag reaches the chip even when a move was missed.
    if (id == kTimeSlider) {
        WriteTime();
    } else if (id == kTargetSlider) {
        // The target is read from the slider because no member holds it, unlike the time, where
        // OnSliderMoved has already stored m_time.
        const int position = Slider(kTargetSlider) ? Slider(kTargetSlider)->value() : 0;
        if (Sam())
            velcor_put_sam(Capture(), kSamTarget, position);
        else
            velcor_put_his(Capture(), kHisTarget, position);
    }
}

void CCameraExposureFbsHisSamDlg::OnTimer(int id)
{
    if (id == 1)
        Poll();
}

// Reads at once when the group is opened or closed: Poll skips his chips while it is collapsed, so
// the values on show could be old until the next timer tick.
void CCameraExposureFbsHisSamDlg::OnGroupVisibilityChanged()
{
    Poll();
}

// Follows the time and gain the chip picks under automatic exposure. With the box off it reads
// nothing, since the values then come from this dialog's own controls and ApplyExposure.
void CCameraExposureFbsHisSamDlg::Poll()
{
    if (!Bridged() || !IsChecked(exposure_ids::kAutoBox))
        return;
    VelcorSession* h = Capture();
    // Read into copies, so the members still hold the shown values and the comparison below can
    // tell whether anything needs a repaint.
    int time = m_time, gain = m_gain;
    if (Fbs()) {
        velcor_get_fbs(h, kFbsTime, &time);
        velcor_get_fbs(h, kFbsGain, &gain);
    } else if (Sam()) {
        velcor_get_sam(h, kSamTime, &time);
        velcor_get_sam(h, kSamGain, &gain);
    } else {
        // The his chips answer slowly: only read while the group can be seen.
        if (Pane() && Pane()->CollapsedState(WatchExposure) != 0)
            return;
        velcor_get_his(h, kHisTime, &time);
        // A pause between two reads from the same chip; it holds up the calling thread for at
        // least a millisecond on each poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReadVideoClassGain(gain);
    }
    if (time != m_time) {
        m_time = time;
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(TimeToSlider(m_time));
        ShowTime();
    }
    if (gain != m_gain) {
        m_gain = gain;
        if (QSlider* slider = Slider(kGainSlider))
            slider->setValue(m_gain);
        ShowGain();
    }
}

// The reread message ends here with 0 even when the bridge lacks the flag, and the base class
// never sees it. ShowTime does the actual reading; m_time is refreshed with the text.
LRESULT CCameraExposureFbsHisSamDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupReread) {
        if (Bridge() & kBridgeRereadTime)
            ShowTime();
        return 0;
    }
    return CBalanceGroupDlg::OnMessage(m);
}

// The entry dialog takes and returns the chip's own unit, microseconds for sam and milliseconds
// for the rest, so the result goes into m_time without conversion. Cancelling changes nothing.
void CCameraExposureFbsHisSamDlg::OnTimeButton()
{
    if (!Bridged())
        return;
    std::uint32_t result = 0;
    if (Sam()) {
        CExposureTimeSamDlg dialog(State().decimalSeparator, this);
        if (!m_runEntry(dialog, std::uint32_t(m_exposureMin), std::uint32_t(m_exposureMax), std::uint32_t(m_time),
                        result))
            return;
    } else {
        CExposureTimeFbsHisDlg dialog(State().decimalSeparator, this);
        const int min = Fbs() ? kFbsTimeMin : m_exposureMin, max = Fbs() ? kFbsTimeMax : m_exposureMax;
        if (!m_runEntry(dialog, std::uint32_t(min), std::uint32_t(max), std::uint32_t(m_time), result))
            return;
    }
    m_time = int(result);
    if (QSlider* slider = Slider(kTimeSlider))
        slider->setValue(TimeToSlider(m_time));
    WriteTime();
    ShowTime();
}

void CCameraExposureFbsHisSamDlg::OnGainButton()
{
    if (!Bridged())
        return;
    // The range is asked afresh for this entry and does not come from m_gainMin and m_gainMax.
    // When a his chip's range cannot be read, the dialog gets 0 to 0.
    int minimum = 0, maximum = 0, defaultValue = 0;
    if (Fbs()) {
        maximum = kFbsGainMax;
    } else if (Sam()) {
        velcor_range_sam(Capture(), kSamGain, &minimum, &maximum, &defaultValue);
    } else if (videoclass::Range r; videoclass::GainRange(Capture(), r)) {
        minimum = r.minimum;
        maximum = r.maximum;
    }
    CGainDlg dialog(this);
    std::uint32_t result = 0;
    // Unlike the time, an unchanged gain is not written again.
    if (!m_runEntry(dialog, std::uint32_t(minimum), std::uint32_t(maximum), std::uint32_t(m_gain), result) ||
        int(result) == m_gain)
        return;
    m_gain = int(result);
    if (QSlider* slider = Slider(kGainSlider))
        slider->setValue(m_gain);
    ShowGain();
    WriteGain();
}

// Takes values set from outside, with the time in microseconds for every chip. Time and gain are
// judged separately: one outside its range is skipped without a message, and the other is still
// applied.
void CCameraExposureFbsHisSamDlg::ApplyExposure(unsigned time, int gain)
{
    if (!Bridged())
        return;
    // For fbs and his, 33333 becomes 33 ms and is used, while 999 becomes 0 and is dropped on fbs,
    // whose shortest time is 1 ms.
    const unsigned t = Sam() ? time : time / 1000;
    // Negative limits are raised to 0 before the conversion, since as unsigned numbers they would
    // turn huge and upset the comparison.
    if (t >= unsigned(std::max(0, m_exposureMin)) && t <= unsigned(std::max(0, m_exposureMax))) {
        m_time = int(t);
        if (QSlider* slider = Slider(kTimeSlider))
            slider->setValue(TimeToSlider(m_time));
        WriteTime();
        ShowTime();
    }
    if (gain >= m_gainMin && gain <= m_gainMax) {
        m_gain = gain;
        // The slider follows too, so the next drag starts from the gain in force.
        if (QSlider* slider = Slider(kGainSlider))
            slider->setValue(m_gain);
        ShowGain();
        WriteGain();
    }
}

void CCameraExposureFbsHisSamDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (!Bridged())
        return;
    // The set-up comes first so that the suspension judges a box that matches the chip. It is
    // called directly and not through SetupFromCamera, whose Forget would drop the note that
    // automatic exposure has to be switched on again.
    if (bits & 0x22u) {
        if (Fbs())
            SetupFbs();
        else
            SetupHisSam();
    }
    // The busy bits are reached through a pointer that may be null; nothing counts as busy then.
    // The handler passed in is the one a click uses, so the chip and the enabled controls follow
    // the box.
    RunSuspension(m_suspension, bits, State().busyBits ? *State().busyBits : 0,
                  qobject_cast<QAbstractButton*>(Control(exposure_ids::kAutoBox)), [this] { OnAutoExposure(); });
}
