/*
 * Builds and runs three camera panels: autofocus with a distance scale, a stepped focus motor, and
 * autofocus with zoom. Each set-up reads the lens's ranges and present values, and the two
 * autofocus panels first pick a path (network, SDK or bridge) that their later commands branch on.
 * The sliders hold the current position, so handlers read it from there, convert it to a lens
 * value, send it and refresh the texts. On the bridge path a one-second timer follows the lens
 * while m_busy is set; manual moves clear that flag. Set-up has to run before any handler, since
 * it fills the path and the ranges.
 */
#include "camera/CameraFocusDlgs.h"

#include "core/LiveFrameSlot.h"
#include "camera/AfButton.h"
#include "camera/CameraFocusIds.h"
#include "camera/FocusEntryDlgs.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/velcor/velcor.h"
#include "ui/RepeatButton.h"
#include "view/AutofocusDisplay.h"
#include "view/ScopeFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

using focus_ids::kSlider, focus_ids::kPlus, focus_ids::kMinus, focus_ids::kOnce, focus_ids::kCalibrate,
      focus_ids::kAuto, focus_ids::kManual, focus_ids::kDistance, focus_ids::kPosition, focus_ids::kDistanceTop,
      focus_ids::kDistanceBottom, focus_ids::kPositionTop, focus_ids::kPositionBottom, focus_ids::kMount;

// His bridge values of the lens.
constexpr std::int32_t kHisFocus = 33;
// Takes 0 for manual, 1 for continuous automatic, 2 for a single run and 3 for calibration or
// reset. The network and SDK focus modes are given the same numbers.
constexpr std::int32_t kHisFocusMode = 34;
// Only the range of this value is read, to label the ends of the scale; the distance shown is
// worked out from the focus position.
constexpr std::int32_t kHisFocusDistance = 37;

// Tested against NetFlags(), whereas the bridge bit below is tested against Bridge(). The two sets
// of bits are separate, so the numbers can't be exchanged.
constexpr std::uint32_t kNetAutoFocus = 0x100;
constexpr std::uint32_t kBridgeAutoFocus = 0x40;

// Right-hand columns are placed by counting back from this width, so changing it moves them along
// with the panel's edge.
constexpr int kCameraFocusDlgsWidth = 220;

// The record is held as raw bytes, so the flags are copied out with memcpy at their offset instead
// of through a cast pointer, which could break alignment or aliasing rules. A null record gives 0,
// and every flag test then fails.
std::uint64_t FlagsOf(const CameraModelRecord* record)
{
    std::uint64_t flags = 0;
    if (record)
        std::memcpy(&flags, record->data() + offsetof(camsdk::CameraModel, flags), sizeof flags);
    return flags;
}

// The object name is the id in decimal, which is how a control can be found again by number. Two
// controls of one panel must therefore not share an id.
template <class T>
T* Place(T* control, int id, const QRect& rect)
{
    control->setObjectName(QString::number(id));
    control->setGeometry(rect);
    return control;
}

template <class T>
T* Make(QWidget* parent, int id, const QRect& rect)
{
    return Place(new T(parent), id, rect);
}

// The vertical focus slider: the smallest position at the top, as the lens's
// greatest value is shown there.
QSlider* MakeFocusSlider(QWidget* parent, const QRect& rect)
{
    auto* slider = Make<QSlider>(parent, kSlider, rect);
    slider->setOrientation(Qt::Vertical);
    slider->setInvertedAppearance(true);
    // Goes with the inverted appearance: the up key and the wheel turned up now lower the
    // position, so the handle still moves up on the screen.
    slider->setInvertedControls(true);
    return slider;
}

// Labels and buttons have no common base class with setText, so the text goes through the Qt
// property both offer. A control that is null is passed over.
void SetTextOf(QWidget* control, const QString& text)
{
    if (control)
        control->setProperty("text", text);
}

// Asks the live view to draw its autofocus zones for a while.
void ShowZones(const CameraState& state)
{
    // Without a live frame there is nothing to draw on, and the focus command that led here goes
    // ahead regardless.
    if (CScopeFrame* frame = state.LiveFrame())
        ShowAfZones(frame->View());
}

} // namespace

// ---------------------------------------------------------------------------
// Autofocus

void CCameraAfDlg::CreateControls()
{
    constexpr int m = 4;
    // Comes to 160. The distance labels then span 94 to 158 on the slider's left, and the position
    // labels 186 to 220 on its right, ending at the panel's edge.
    const int sliderLeft = kCameraFocusDlgsWidth - 60;
    Make<QRadioButton>(this, kAuto, QRect(m, m, 90, 20));
    Make<QRadioButton>(this, kManual, QRect(m, 26, 90, 20));
    Make<QPushButton>(this, kOnce, QRect(m, 50, 100, 24));
    Make<QPushButton>(this, kCalibrate, QRect(m, 78, 150, 24));
    // The mount and the two values a row each beneath the slider's column, whose
    // end labels would otherwise lie over them.
    Make<QLabel>(this, kMount, QRect(m, 164, kCameraFocusDlgsWidth - 2 * m, 18));
    // Right-aligned here and left-aligned in the next button, so that distance and position are
    // drawn towards each other across the gap.
    Place(new CAfButton(Qt::AlignRight, this), kDistance, QRect(m, 186, 80, 22));
    Place(new CAfButton(Qt::AlignLeft, this), kPosition, QRect(m + 88, 186, 60, 22));

    Make<QLabel>(this, kDistanceTop, QRect(sliderLeft - 66, 30, 64, 16))->setAlignment(Qt::AlignRight);
    Make<QLabel>(this, kDistanceBottom, QRect(sliderLeft - 66, 118, 64, 16))->setAlignment(Qt::AlignRight);
    Make<QLabel>(this, kPositionTop, QRect(sliderLeft + 26, 30, 34, 16));
    Make<QLabel>(this, kPositionBottom, QRect(sliderLeft + 26, 118, 34, 16));
    Place(new CRepeatButton(this), kPlus, QRect(sliderLeft, m, 24, 22));
    MakeFocusSlider(this, QRect(sliderLeft, 28, 24, 108));
    Place(new CRepeatButton(this), kMinus, QRect(sliderLeft, 138, 24, 22));
    // The value buttons end at 186 + 22 = 208, and 4 more leave the same margin as at the top.
    resize(kCameraFocusDlgsWidth, 212);
    // The slider column keeps to the right edge as the pane widens.
    AddLayoutItems({{kDistanceTop, 2}, {kDistanceBottom, 2}, {kSlider, 2}, {kPlus, 2}, {kMinus, 2},
                    {kPositionTop, 2}, {kPositionBottom, 2}});

    ConnectSlider(kSlider);
    ConnectClick(kPlus, [this] { OnPlus(); });
    ConnectClick(kMinus, [this] { OnMinus(); });
    ConnectClick(kOnce, [this] { OnOnce(); });
    ConnectClick(kCalibrate, [this] { OnCalibrate(); });
    ConnectClick(kAuto, [this] { OnAuto(); });
    ConnectClick(kManual, [this] { OnManual(); });
    ConnectClick(kDistance, [this] { OnDistanceButton(); });
    ConnectClick(kPosition, [this] { OnPositionButton(); });
}

void CCameraAfDlg::InitCameraDialog(const QString& templateName)
{
    // The value buttons start empty; the set-up within the base's initialisation fills them.
    SetTextOf(Control(kDistance), QString());
    SetTextOf(Control(kPosition), QString());
    for (int id : {kPlus, kMinus})
        if (auto* button = qobject_cast<CRepeatButton*>(Control(id)))
            button->SetFirstDelay(kRepeatFirstDelayMs);
    // Has to follow the clearing above: done the other way round, the values just read from the
    // camera would be wiped.
    CBalanceGroupDlg::InitCameraDialog(templateName);
    Timers().StartTimer(kStartTimer, 500);
}

// The start timer fires once and hands over to the poll timer, so the first reading comes about
// 1.5 seconds after initialisation. Only the bridge path is polled; network and SDK cameras report
// their moves through OnFocusChanged.
void CCameraAfDlg::OnTimer(int id)
{
    if (id == kStartTimer) {
        Timers().KillTimer(kStartTimer);
        Timers().StartTimer(kPollTimer, 1000);
        return;
    }
    // The display follows the lens while it focuses by itself.
    if (id != kPollTimer || m_path != Path::Bridge || !m_busy)
        return;
    std::int32_t value = 0;
    if (velcor_get_his(Capture(), kHisFocus, &value) < 0)
        return;
    // The slider is compared in its own direction, as a position and not as a lens value. If the
    // lens hasn't moved, slider and texts are left alone.
    if (Slider(kSlider)->value() != FocusSliderPosition(m_scale.greatest, value)) {
        Slider(kSlider)->setValue(FocusSliderPosition(m_scale.greatest, value));
        ShowFocusPosition(value, true);
    }
}

// Sdk is chosen only with a device and Bridge only with a capture handle, which is why the
// switches on m_path use them without asking again. The result is kept in m_path, so a change of
// camera needs a new SetupFromCamera.
CCameraAfDlg::Path CCameraAfDlg::PathOf() const
{
    if (Kind() == CameraKindNetwork && (NetFlags() & kNetAutoFocus))
        return Path::Network;
    if (Kind() == CameraKindSdk && Device() && (FlagsOf(State().model) & camsdk::kModelFlagFocusMotor))
        return Path::Sdk;
    if (Kind() == CameraKindVideoClass && Capture() && (Bridge() & kBridgeAutoFocus))
        return Path::Bridge;
    return Path::None;
}

// Separate from the focus motor flag that selects the Sdk path: a camera may have a motor that can
// be positioned but no focus modes.
bool CCameraAfDlg::HasFocusModes() const
{
    return (FlagsOf(State().model) & camsdk::kModelFlagAutoFocus) != 0;
}

// Works in a fixed order: path, range, mode, then present position. Each path fills m_scale and
// leaves the lens value in `value` for the shared lines at the end to show.
void CCameraAfDlg::SetupFromCamera()
{
    m_busy = false;
    m_scale = {};
    m_path = PathOf();
    int value = 0;
    switch (m_path) {
    case Path::None:
        SetTextOf(Control(kDistance), QString());
        SetTextOf(Control(kPosition), QString());
        SetTextOf(Control(kDistanceTop), QStringLiteral("0"));
        SetTextOf(Control(kDistanceBottom), QStringLiteral("0"));
        for (int id : {kSlider, kPlus, kMinus, kDistance, kPosition, kOnce, kCalibrate, kAuto, kManual})
            Enable(id, false);
        return;
    case Path::Network: {
        const wb::NetEntry position = Entry(camsdk::kNetFocusPosition);
        const wb::NetEntry distance = Entry(camsdk::kNetFocusDistance);
        // The order is greatest position, smallest position, then the distances at the smallest
        // and at the greatest position. The distances thus run the opposite way to the positions;
        // swapping a pair would turn the scale round.
        m_scale = {position.maximum, position.minimum, distance.minimum, distance.maximum};
        ShowEnds();
        // The entry's default is what gets shown if NetGet leaves the variable unwritten; the
        // position below is prepared in the same way.
        int mode = Entry(camsdk::kNetFocusMode).defaultValue;
        NetGet(camsdk::kNetFocusMode, mode);
        ShowMode(mode);
        value = position.defaultValue;
        NetGet(camsdk::kNetFocusPosition, value);
        break;
    }
    case Path::Sdk: {
        camsdk::FocusRange range{};
        Device()->GetFocusRange(&range);
        m_scale = {range.greatest, range.smallest, range.distanceAtSmallestUm, range.distanceAtGreatestUm};
        ShowEnds();
        if (HasFocusModes()) {
            // If the option isn't written, -1 reaches ShowMode, which takes everything but 1 as
            // manual.
            int mode = -1;
            Device()->GetOption(camsdk::kOptionFocusMode, &mode);
            ShowMode(mode);
        } else {
            // A plain motor: manual focus only.
            EnableManualControls(true);
            // Must come after EnableManualControls(true), which has just enabled this button
            // together with the others.
            Enable(kOnce, false);
            SetChecked(kAuto, false);
            Enable(kAuto, false);
            SetChecked(kManual, true);
            Enable(kManual, true);
            Enable(kCalibrate, true);
        }
        value = -1;
        Device()->GetOption(camsdk::kOptionFocusPosition, &value);
        break;
    }
    case Path::Bridge: {
        std::int32_t dMin = 0, dMax = 0, dDefault = 0, sMin = 0, sMax = 0, sDefault = 0;
        velcor_range_his(Capture(), kHisFocusDistance, &dMin, &dMax, &dDefault);
        velcor_range_his(Capture(), kHisFocus, &sMin, &sMax, &sDefault);
        m_scale = {sMax, sMin, dMin, dMax};
        ShowEnds();
        std::int32_t mode = 0;
        velcor_get_his(Capture(), kHisFocusMode, &mode);
        // The lens may already be focusing by itself when the panel opens; the flag makes the poll
        // follow it from the start.
        if (mode == 1)
            m_busy = true;
        ShowMode(mode);
        std::int32_t position = 0;
        // A negative result ends the set-up here: ends and mode are already shown, but slider
        // position and value texts aren't set from a reading that failed.
        if (velcor_get_his(Capture(), kHisFocus, &position) < 0)
            return;
        value = position;
        break;
    }
    }
    // The range has to be in place by now, which ShowEnds saw to, because a Qt slider forces a new
    // value into its current range.
    Slider(kSlider)->setValue(FocusSliderPosition(m_scale.greatest, value));
    ShowFocusPosition(value, true);
}

// The greatest value is written at the top because the slider is inverted and has its smallest
// position there.
void CCameraAfDlg::ShowEnds()
{
    SetTextOf(Control(kPositionBottom), QString::number(m_scale.smallest));
    SetTextOf(Control(kPositionTop), QString::number(m_scale.greatest));
    SetTextOf(Control(kDistanceBottom), DistanceMillimetresText(m_scale.distanceAtSmallest));
    SetTextOf(Control(kDistanceTop), DistanceMillimetresText(m_scale.distanceAtGreatest));
    SetSliderRange(kSlider, m_scale.smallest, m_scale.greatest);
}

// Only 1 counts as automatic. A camera that reports 2 or 3, a single run or a calibration, is
// shown as manual with its controls usable. The three buttons enabled at the end stay on in both
// modes, so that the user can get out of automatic.
void CCameraAfDlg::ShowMode(int mode)
{
    EnableManualControls(mode != 1);
    SetChecked(kAuto, mode == 1);
    SetChecked(kManual, mode != 1);
    for (int id : {kCalibrate, kAuto, kManual})
        Enable(id, true);
}

void CCameraAfDlg::EnableManualControls(bool on)
{
    for (int id : {kSlider, kPlus, kMinus, kDistance, kPosition, kOnce})
        Enable(id, on);
}

void CCameraAfDlg::ShowFocusPosition(int value, bool withDistance)
{
    // With an empty range, such as the zeroed scale, no distance can be derived from a position,
    // so the distance text stays as it is and only the position is shown.
    if (withDistance && m_scale.greatest > m_scale.smallest)
        SetTextOf(Control(kDistance), FocusDistanceText(m_scale, value));
    SetTextOf(Control(kPosition), FocusPositionText(value));
}

// Expects a lens value, not a slider position. A network camera that doesn't list the entry as
// supported is sent nothing.
void CCameraAfDlg::SendPosition(int value)
{
    switch (m_path) {
    case Path::Network:
        if (Entry(camsdk::kNetFocusPosition).supported)
            NetPut(camsdk::kNetFocusPosition, value);
        break;
    case Path::Sdk: Device()->SetOption(camsdk::kOptionFocusPosition, value); break;
    case Path::Bridge: velcor_put_his(Capture(), kHisFocus, value); break;
    case Path::None: break;
    }
}

void CCameraAfDlg::SendMode(int mode)
{
    switch (m_path) {
    case Path::Network:
        if (Entry(camsdk::kNetFocusMode).supported)
            NetPut(camsdk::kNetFocusMode, mode);
        break;
    case Path::Sdk:
        // A plain motor has no modes to switch, so the request is dropped for it.
        if (HasFocusModes())
            Device()->SetOption(camsdk::kOptionFocusMode, mode);
        break;
    case Path::Bridge: velcor_put_his(Capture(), kHisFocusMode, mode); break;
    case Path::None: break;
    }
}

// No field holds the current value; the slider is the record of it. The same helper turns a lens
// value into a position and a position back into a lens value.
int CCameraAfDlg::CurrentValue() const
{
    return FocusSliderPosition(m_scale.greatest, Slider(kSlider)->value());
}

// Sets the slider before sending, so a later report of this same position finds nothing to change.
// With withDistance false the distance text is left alone: it holds what the user typed, and
// working it out again from a whole-numbered position could alter it.
void CCameraAfDlg::MoveTo(int value, bool withDistance)
{
    Slider(kSlider)->setValue(FocusSliderPosition(m_scale.greatest, value));
    SendPosition(value);
    if (withDistance)
        ShowFocusPosition(value, true);
    else
        SetTextOf(Control(kPosition), FocusPositionText(value));
}

void CCameraAfDlg::OnSliderReleased(int id)
{
    if (id != kSlider)
        return;
    // Stops the poll from following the lens, which would otherwise pull the display away from the
    // position the user has just chosen.
    m_busy = false;
    const int value = CurrentValue();
    SendPosition(value);
    ShowFocusPosition(value, true);
}

void CCameraAfDlg::OnPlus()
{
    m_busy = false;
    const int p = Slider(kSlider)->value();
    // Raising the lens value means lowering the slider position. With a range of 0 to 100 and the
    // slider at 40, the new value is 100 - 39 = 61 where it was 60. At the smallest position
    // nothing is sent.
    if (p > m_scale.smallest)
        MoveTo(m_scale.greatest - (p - 1), true);
}

void CCameraAfDlg::OnMinus()
{
    m_busy = false;
    const int p = Slider(kSlider)->value();
    // The mirror of OnPlus: from position 40 of 0 to 100 the value sent is 100 - 41 = 59, and at
    // the greatest position nothing happens.
    if (p < m_scale.greatest)
        MoveTo(m_scale.greatest - (p + 1), true);
}

void CCameraAfDlg::OnOnce()
{
    switch (m_path) {
    case Path::Network:
        if (!Entry(camsdk::kNetFocusMode).supported)
            return;
        NetPut(camsdk::kNetFocusMode, 2);
        break;
    case Path::Sdk:
        // The camera focuses once by itself; the zones show where.
        if (!HasFocusModes())
            return;
        break;
    case Path::Bridge:
        // Lets the poll show the lens on its way. The timer doesn't clear the flag when the run
        // ends; a manual move, the manual button or a new set-up does.
        m_busy = true;
        velcor_put_his(Capture(), kHisFocusMode, 2);
        break;
    case Path::None: return;
    }
    ShowZones(State());
}

void CCameraAfDlg::OnCalibrate()
{
    switch (m_path) {
    case Path::Network:
        if (Entry(camsdk::kNetFocusMode).supported)
            NetPut(camsdk::kNetFocusMode, 3);
        break;
    case Path::Sdk:
        // Sent before the test for focus modes so that a plain motor gets the command too. The
        // return then skips the rest, as SetupFromCamera has already put such a camera's controls
        // in the manual state.
        Device()->SetOption(camsdk::kOptionFocusMode, 3);
        if (!HasFocusModes())
            return;
        break;
    case Path::Bridge: velcor_put_his(Capture(), kHisFocusMode, 3); break;
    case Path::None: break;
    }
    // The panel goes to manual, while m_busy still has the bridge poll show where the lens
    // travels.
    m_busy = true;
    SetChecked(kAuto, false);
    SetChecked(kManual, true);
    EnableManualControls(true);
}

void CCameraAfDlg::OnAuto()
{
    SendMode(1);
    m_busy = true;
    // While the lens is driven by itself the manual controls are locked, including the single-run
    // button; the manual radio button stays available to end this.
    EnableManualControls(false);
    ShowZones(State());
}

void CCameraAfDlg::OnManual()
{
    SendMode(0);
    m_busy = false;
    EnableManualControls(true);
}

void CCameraAfDlg::OnDistanceButton()
{
    m_busy = false;
    // Taken from the slider and kept, because the lens is moved below only if the dialog returns a
    // different distance.
    const int distance = FocusValueToDistance(m_scale, CurrentValue());
    CAf1Dlg dialog(State().decimalSeparator, this);
    dialog.SetValues(m_scale.distanceAtGreatest, m_scale.distanceAtSmallest, distance);
    QString text = Control(kDistance)->property("text").toString();
    // The button's text carries the unit, and the dialog is given the number without it.
    text.remove(QStringLiteral("mm"));
    dialog.SetText(text);
    if (dialog.DoModal() != IDOK)
        return;
    // The accepted text is shown even if the distance is unchanged. MoveTo is then called with
    // false, so that it doesn't replace this text with a recalculated one.
    SetTextOf(Control(kDistance), dialog.Text());
    if (dialog.Value() != distance)
        MoveTo(FocusDistanceToValue(m_scale, dialog.Value()), false);
}

void CCameraAfDlg::OnPositionButton()
{
    // Cleared before the dialog opens, since a poll while it is up could move the slider off the
    // value the dialog was given.
    m_busy = false;
    const int value = CurrentValue();
    CAf2Dlg dialog(this);
    dialog.SetValues(m_scale.greatest, m_scale.smallest, value);
    if (dialog.DoModal() != IDOK || dialog.Value() == value)
        return;
    MoveTo(dialog.Value(), true);
}

// Takes two events, each valid for one path only, and ignores an event that doesn't belong to the
// path in use.
void CCameraAfDlg::OnFocusChanged(int event, int value)
{
    if (event == camsdk::kNetFocusPosition) {
        if (m_path != Path::Network || !Entry(camsdk::kNetFocusPosition).supported)
            return;
    } else if (event == camsdk::kCameraEventFocusPosition) {
        if (m_path != Path::Sdk)
            return;
        // For an SDK camera the event is only a signal: the position is read afresh and replaces
        // the value passed in.
        Device()->GetOption(camsdk::kOptionFocusPosition, &value);
    } else {
        return;
    }
    // The report that follows the panel's own move matches the slider and is dropped here, which
    // also keeps a distance the user typed from being overwritten.
    if (Slider(kSlider)->value() != FocusSliderPosition(m_scale.greatest, value)) {
        Slider(kSlider)->setValue(FocusSliderPosition(m_scale.greatest, value));
        ShowFocusPosition(value, true);
    }
}

// ---------------------------------------------------------------------------
// Focus motor

namespace {
// The motor's buttons and the step each adds to the slider position.
struct MotorButton
{
    int id;
    int step;
};
// The order matters: CreateControls takes the plus button of a row at index 2 * row and the minus
// button at 2 * row + 1. Plus lowers the position and minus raises it.
constexpr MotorButton kMotorButtons[] = {
    {focus_motor_ids::kCoarsePlus, -10}, {focus_motor_ids::kCoarseMinus, 10},
    {focus_motor_ids::kMediumPlus, -3}, {focus_motor_ids::kMediumMinus, 3},
    {focus_motor_ids::kFinePlus, -1}, {focus_motor_ids::kFineMinus, 1},
};
} // namespace

void CCameraMotorDlg::CreateControls()
{
    constexpr int m = 4;
    const char* const rows[] = {"coarseLabel", "mediumLabel", "fineLabel"};
    for (int row = 0; row < 3; ++row) {
        const int y = m + row * 28;
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(rows[row]));
        label->setGeometry(m, y + 2, 70, 20);
        // "-" then "+" on each row.
        Place(new CRepeatButton(this), kMotorButtons[2 * row + 1].id, QRect(80, y, 36, 24));
        Place(new CRepeatButton(this), kMotorButtons[2 * row].id, QRect(120, y, 36, 24));
    }
    auto* slider = Make<QSlider>(this, kSlider, QRect(kCameraFocusDlgsWidth - 32, m, 24, 84));
    // Not inverted, unlike the autofocus slider: this panel uses the lens position directly as the
    // slider position, with the greatest at the top and no conversion.
    slider->setOrientation(Qt::Vertical);
    resize(kCameraFocusDlgsWidth, 2 * m + 84);
    AddLayoutItems({{kSlider, 2}});

    ConnectSlider(kSlider);
    for (const MotorButton& b : kMotorButtons)
        ConnectClick(b.id, [this, step = b.step] { Step(step); });
}

void CCameraMotorDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (const MotorButton& b : kMotorButtons)
        if (auto* button = qobject_cast<CRepeatButton*>(Control(b.id)))
            button->SetFirstDelay(kRepeatFirstDelayMs);
}

// Asked again before each move instead of being stored, so a device that has gone since the set-up
// is not called.
bool CCameraMotorDlg::Usable() const
{
    return Kind() == CameraKindSdk && Device() && (FlagsOf(State().model) & camsdk::kModelFlagFocusMotor);
}

void CCameraMotorDlg::SetupFromCamera()
{
    m_scale = {};
    const bool usable = Usable();
    Enable(kSlider, usable);
    for (const MotorButton& b : kMotorButtons)
        Enable(b.id, usable);
    if (!usable)
        return;
    camsdk::FocusRange range{};
    Device()->GetFocusRange(&range);
    m_scale = {range.greatest, range.smallest, range.distanceAtSmallestUm, range.distanceAtGreatestUm};
    // Set before the position, which Qt would otherwise force into the old range.
    SetSliderRange(kSlider, m_scale.smallest, m_scale.greatest);
    int position = -1;
    Device()->GetOption(camsdk::kOptionFocusPosition, &position);
    Slider(kSlider)->setValue(position);
}

void CCameraMotorDlg::Step(int step)
{
    if (!Usable())
        return;
    QSlider* slider = Slider(kSlider);
    const int old = slider->value();
    // A step past the end stops at the end: at position 4 of 0 to 100, a step of -10 gives 0. A
    // further one changes nothing and sends nothing. std::clamp requires the smallest not to
    // exceed the greatest.
    const int moved = std::clamp(old + step, m_scale.smallest, m_scale.greatest);
    if (moved == old)
        return;
    slider->setValue(moved);
    Device()->SetOption(camsdk::kOptionFocusPosition, moved);
}

void CCameraMotorDlg::OnSliderReleased(int id)
{
    if (id == kSlider && Usable())
        Device()->SetOption(camsdk::kOptionFocusPosition, Slider(kSlider)->value());
}

// ---------------------------------------------------------------------------
// Autofocus with zoom

namespace {
using focus_zoom_ids::kZoomSlider, focus_zoom_ids::kZoomPlus, focus_zoom_ids::kZoomMinus, focus_zoom_ids::kFocusValue,
      focus_zoom_ids::kZoomValue, focus_zoom_ids::kFocusLabel, focus_zoom_ids::kReset;
constexpr std::int32_t kHisZoom = 52;
constexpr std::uint32_t kCameraFocusDlgsNetAutoFocusZoom = 0x8000;
constexpr std::uint32_t kBridgeAutoFocusZoom = 0x80;
// The controls locked while focusing is automatic. The zoom controls are left out because zooming
// stays possible then.
constexpr int kFocusControls[] = {kSlider, kPlus, kMinus, kFocusValue, kOnce};
} // namespace

void CCameraAfdmDlg::CreateControls()
{
    constexpr int m = 4;
    Make<QRadioButton>(this, kAuto, QRect(m, m, 90, 20));
    Make<QRadioButton>(this, kManual, QRect(m, 26, 90, 20));
    Make<QPushButton>(this, kOnce, QRect(m, 50, 90, 24));
    Make<QPushButton>(this, kReset, QRect(m, 78, 90, 24));
    // Two slider columns on the right: the zoom, then the focus.
    const int zoomLeft = kCameraFocusDlgsWidth - 110, focusLeft = kCameraFocusDlgsWidth - 54;
    // A label of 0 marks the zoom column, whose caption is then named "zoomLabel" instead of by
    // number. InitCameraDialog looks it up under that name.
    auto column = [this](int left, int label, int plus, int slider, int minus, int value) {
        if (label == kFocusLabel)
            Make<QLabel>(this, label, QRect(left - 4, m, 52, 16))->setAlignment(Qt::AlignCenter);
        else
            Place(new QLabel(this), 0, QRect(left - 4, m, 52, 16))->setObjectName(QStringLiteral("zoomLabel"));
        Place(new CRepeatButton(this), plus, QRect(left + 10, 22, 24, 22));
        MakeSliderAt(slider, QRect(left + 10, 46, 24, 100));
        Place(new CRepeatButton(this), minus, QRect(left + 10, 148, 24, 22));
        Place(new CAfButton(Qt::AlignHCenter, this), value, QRect(left - 4, 172, 52, 22));
    };
    column(zoomLeft, 0, kZoomPlus, kZoomSlider, kZoomMinus, kZoomValue);
    column(focusLeft, kFocusLabel, kPlus, kSlider, kMinus, kFocusValue);
    if (QLabel* zoomLabel = findChild<QLabel*>(QStringLiteral("zoomLabel")))
        zoomLabel->setAlignment(Qt::AlignCenter);
    resize(kCameraFocusDlgsWidth, 198);
    // Only the focus column is listed, so the zoom column isn't moved with the right edge.
    AddLayoutItems({{kSlider, 2}, {kPlus, 2}, {kMinus, 2}, {kFocusValue, 2}, {kFocusLabel, 2}});

    ConnectSlider(kSlider);
    ConnectSlider(kZoomSlider);
    ConnectClick(kAuto, [this] { OnAuto(); });
    ConnectClick(kManual, [this] { OnManual(); });
    ConnectClick(kOnce, [this] { OnOnce(); });
    ConnectClick(kReset, [this] { OnReset(); });
    // Both sliders run against their values, so plus is a step of -1 in position and minus a step
    // of +1, for focus and zoom alike.
    ConnectClick(kPlus, [this] { OnFocusStep(-1); });
    ConnectClick(kMinus, [this] { OnFocusStep(1); });
    ConnectClick(kZoomPlus, [this] { OnZoomStep(-1); });
    ConnectClick(kZoomMinus, [this] { OnZoomStep(1); });
    ConnectClick(kFocusValue, [this] { OnFocusButton(); });
    ConnectClick(kZoomValue, [this] { OnZoomButton(); });
}

void CCameraAfdmDlg::MakeSliderAt(int id, const QRect& rect)
{
    auto* slider = Make<QSlider>(this, id, rect);
    slider->setOrientation(Qt::Vertical);
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
}

void CCameraAfdmDlg::InitCameraDialog(const QString& templateName)
{
    SetTextOf(Control(kFocusValue), QString());
    SetTextOf(Control(kZoomValue), QString());
    for (int id : {kPlus, kMinus, kZoomPlus, kZoomMinus})
        if (auto* button = qobject_cast<CRepeatButton*>(Control(id)))
            button->SetFirstDelay(kRepeatFirstDelayMs);
    // Comes after the clearing, so that values filled in during it survive, and before the
    // captions are read, so that text set during it is picked up.
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // Each column's caption, above its plus button, names its slider.
    for (const auto& [slider, caption] : {std::pair{kSlider, QString::number(kFocusLabel)},
                                          std::pair{kZoomSlider, QStringLiteral("zoomLabel")}})
        if (auto* label = findChild<QLabel*>(caption); label && Control(slider))
            Control(slider)->setAccessibleName(label->text());
    Timers().StartTimer(kStartTimer, 500);
}

// There is no SDK path here: an SDK camera ends at None and the panel is disabled.
CCameraAfdmDlg::Path CCameraAfdmDlg::PathOf() const
{
    if (Kind() == CameraKindNetwork && (NetFlags() & kCameraFocusDlgsNetAutoFocusZoom))
        return Path::Network;
    if (Kind() == CameraKindVideoClass && Capture() && (Bridge() & kBridgeAutoFocusZoom))
        return Path::Bridge;
    return Path::None;
}

void CCameraAfdmDlg::SetupFromCamera()
{
    m_busy = false;
    m_resetRunning = false;
    m_path = PathOf();
    int mode = 0, value = 0, zoom = 0;
    switch (m_path) {
    case Path::None:
        for (int id : {kSlider, kZoomSlider, kPlus, kMinus, kZoomPlus, kZoomMinus, kOnce, kReset, kAuto, kManual,
                       kFocusValue, kZoomValue})
            Enable(id, false);
        return;
    case Path::Network: {
        const wb::NetEntry focus = Entry(camsdk::kNetFocusPosition);
        const wb::NetEntry zoomEntry = Entry(camsdk::kNetZoom);
        // These ranges go smallest, greatest, default, whereas m_scale of the autofocus panel
        // begins with the greatest.
        m_focus = {focus.minimum, focus.maximum, focus.defaultValue};
        m_zoom = {zoomEntry.minimum, zoomEntry.maximum, zoomEntry.defaultValue};
        NetGet(camsdk::kNetFocusMode, mode);
        value = focus.defaultValue;
        NetGet(camsdk::kNetFocusPosition, value);
        zoom = zoomEntry.defaultValue;
        NetGet(camsdk::kNetZoom, zoom);
        break;
    }
    case Path::Bridge: {
        velcor_range_his(Capture(), kHisFocus, &m_focus.smallest, &m_focus.greatest, &m_focus.defaultValue);
        velcor_range_his(Capture(), kHisZoom, &m_zoom.smallest, &m_zoom.greatest, &m_zoom.defaultValue);
        std::int32_t read = 0;
        // `read` serves three queries and is copied only after a successful one, so a failed
        // reading leaves the default in place instead of the previous query's number.
        if (velcor_get_his(Capture(), kHisFocusMode, &read) >= 0)
            mode = read;
        if (mode == 1)
            m_busy = true;
        value = m_focus.defaultValue;
        if (velcor_get_his(Capture(), kHisFocus, &read) >= 0)
            value = read;
        zoom = m_zoom.defaultValue;
        if (velcor_get_his(Capture(), kHisZoom, &read) >= 0)
            zoom = read;
        break;
    }
    }
    SetSliderRange(kSlider, m_focus.smallest, m_focus.greatest);
    SetSliderRange(kZoomSlider, m_zoom.smallest, m_zoom.greatest);
    Enable(kZoomSlider, true);
    for (int id : kFocusControls)
        Enable(id, mode != 1);
    SetChecked(kAuto, mode == 1);
    SetChecked(kManual, mode != 1);
    for (int id : {kReset, kAuto, kManual, kZoomPlus, kZoomMinus, kZoomValue})
        Enable(id, true);
    Slider(kSlider)->setValue(FocusSliderPosition(m_focus.greatest, value));
    SetTextOf(Control(kFocusValue), QString::number(value));
    Slider(kZoomSlider)->setValue(ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, zoom));
    ShowZoom(zoom);
}

void CCameraAfdmDlg::ShowZoom(int zoom)
{
    SetTextOf(Control(kZoomValue), ZoomText(zoom));
}

// Changes only the panel's state and the zones; sending the mode to the camera is left to the
// caller.
void CCameraAfdmDlg::SetAutomatic(bool on)
{
    m_busy = on;
    for (int id : kFocusControls)
        Enable(id, !on);
    if (on)
        ShowZones(State());
}

// Marks the panel automatic without sending a mode. If automatic is already chosen it returns at
// once, so neither m_busy nor the zones are touched again.
void CCameraAfdmDlg::SwitchToAutomatic()
{
    if (IsChecked(kAuto))
        return;
    SetChecked(kManual, false);
    SetChecked(kAuto, true);
    SetAutomatic(true);
}

void CCameraAfdmDlg::OnAuto()
{
    if (m_path == Path::Network)
        NetPut(camsdk::kNetFocusMode, 1);
    else if (m_path == Path::Bridge)
        velcor_put_his(Capture(), kHisFocusMode, 1);
    SetAutomatic(true);
}

void CCameraAfdmDlg::OnManual()
{
    // A network camera without a supported mode entry is sent nothing, and its focus controls stay
    // as they were.
    if (m_path == Path::Network && Entry(camsdk::kNetFocusMode).supported) {
        SetAutomatic(false);
        NetPut(camsdk::kNetFocusMode, 0);
    } else if (m_path == Path::Bridge) {
        SetAutomatic(false);
        velcor_put_his(Capture(), kHisFocusMode, 0);
    }
}

void CCameraAfdmDlg::OnOnce()
{
    if (m_path == Path::Network) {
        NetPut(camsdk::kNetFocusMode, 2);
    } else if (m_path == Path::Bridge) {
        m_busy = true;
        velcor_put_his(Capture(), kHisFocusMode, 2);
    } else {
        return;
    }
    ShowZones(State());
}

void CCameraAfdmDlg::OnReset()
{
    if (m_path == Path::Network && Entry(camsdk::kNetFocusMode).supported)
        NetPut(camsdk::kNetFocusMode, 3);
    else if (m_path == Path::Bridge)
        velcor_put_his(Capture(), kHisFocusMode, 3);
    else
        return;
    // The lens brings the zoom back to its default by itself.
    Slider(kZoomSlider)->setValue(ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, m_zoom.defaultValue));
    ShowZoom(m_zoom.defaultValue);
    // Stopped here and started again below, so that the next reading comes a full second after the
    // command and not at whatever moment the running interval happened to end.
    Timers().KillTimer(kPollTimer);
    for (int id : {kAuto, kManual, kSlider, kZoomSlider, kPlus, kMinus, kZoomPlus, kZoomMinus, kFocusValue,
                   kZoomValue, kReset, kOnce})
        Enable(id, false);
    m_busy = true;
    // Tells OnTimer to watch for the end of the reset. Until then all twelve controls stay locked,
    // so no move can cross the lens's own.
    m_resetRunning = true;
    Timers().StartTimer(kPollTimer, 1000);
}

void CCameraAfdmDlg::OnResetDone()
{
    m_busy = false;
    m_resetRunning = false;
    SetChecked(kManual, true);
    SetChecked(kAuto, false);
    // Unlocks the focus controls, and the loop after it the remaining seven, which together are
    // the twelve that OnReset locked.
    SetAutomatic(false);
    for (int id : {kZoomSlider, kReset, kAuto, kManual, kZoomPlus, kZoomMinus, kZoomValue})
        Enable(id, true);
}

void CCameraAfdmDlg::OnTimer(int id)
{
    if (id == kStartTimer) {
        Timers().KillTimer(kStartTimer);
        Timers().StartTimer(kPollTimer, 1000);
        return;
    }
    if (id != kPollTimer || m_path != Path::Bridge || !m_busy)
        return;
    std::int32_t value = 0;
    if (velcor_get_his(Capture(), kHisFocus, &value) < 0)
        return;
    if (Slider(kSlider)->value() != FocusSliderPosition(m_focus.greatest, value)) {
        Slider(kSlider)->setValue(FocusSliderPosition(m_focus.greatest, value));
        SetTextOf(Control(kFocusValue), QString::number(value));
    }
    // Stands outside the test for movement, so a lens that already was at its default focus also
    // ends the reset.
    if (m_resetRunning && value == m_focus.defaultValue)
        OnResetDone();
}

void CCameraAfdmDlg::SendFocus(int value)
{
    if (m_path == Path::Network && Entry(camsdk::kNetFocusPosition).supported)
        NetPut(camsdk::kNetFocusPosition, value);
    else if (m_path == Path::Bridge)
        velcor_put_his(Capture(), kHisFocus, value);
}

// Zoom is counted in whole tenths, so 25 stands for 2.5.
void CCameraAfdmDlg::SendZoom(int tenths)
{
    if (m_path == Path::Network && Entry(camsdk::kNetZoom).supported)
        NetPut(camsdk::kNetZoom, tenths);
    else if (m_path == Path::Bridge)
        velcor_put_his(Capture(), kHisZoom, tenths);
}

void CCameraAfdmDlg::MoveFocus(int value)
{
    Slider(kSlider)->setValue(FocusSliderPosition(m_focus.greatest, value));
    SendFocus(value);
    SetTextOf(Control(kFocusValue), QString::number(value));
}

// Each zoom change ends by switching the panel to automatic, whether it came from the slider, a
// step button or the dialog.
void CCameraAfdmDlg::MoveZoom(int tenths)
{
    Slider(kZoomSlider)->setValue(ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, tenths));
    SendZoom(tenths);
    ShowZoom(tenths);
    SwitchToAutomatic();
}

void CCameraAfdmDlg::OnSliderReleased(int id)
{
    if (id == kSlider) {
        // The slider is already where the user let go, so only the command and the text follow,
        // without the slider update in MoveFocus.
        m_busy = false;
        const int value = FocusSliderPosition(m_focus.greatest, Slider(kSlider)->value());
        SendFocus(value);
        SetTextOf(Control(kFocusValue), QString::number(value));
    } else if (id == kZoomSlider) {
        MoveZoom(ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, Slider(kZoomSlider)->value()));
    }
}

void CCameraAfdmDlg::OnFocusStep(int direction)
{
    m_busy = false;
    const int p = Slider(kSlider)->value() + direction;
    // A step beyond the range is dropped, not shortened: at position 0 of 0 to 100, plus would
    // give -1 and nothing is sent.
    if (p >= m_focus.smallest && p <= m_focus.greatest)
        MoveFocus(FocusSliderPosition(m_focus.greatest, p));
}

// Leaves m_busy alone, unlike a focus step, because zooming doesn't take the panel out of
// automatic.
void CCameraAfdmDlg::OnZoomStep(int direction)
{
    const int p = Slider(kZoomSlider)->value() + direction;
    if (p >= m_zoom.smallest && p <= m_zoom.greatest)
        MoveZoom(ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, p));
}

void CCameraAfdmDlg::OnFocusButton()
{
    m_busy = false;
    const int value = FocusSliderPosition(m_focus.greatest, Slider(kSlider)->value());
    CAf2Dlg dialog(this);
    dialog.SetValues(m_focus.greatest, m_focus.smallest, value);
    if (dialog.DoModal() == IDOK && dialog.Value() != value)
        MoveFocus(dialog.Value());
}

void CCameraAfdmDlg::OnZoomButton()
{
    const int zoom = ZoomSliderPosition(m_zoom.smallest, m_zoom.greatest, Slider(kZoomSlider)->value());
    CZoomDlg dialog(State().decimalSeparator, this);
    dialog.SetValues(m_zoom.greatest, m_zoom.smallest, zoom);
    // An unchanged zoom sends nothing, and so doesn't switch the panel to automatic either.
    if (dialog.DoModal() == IDOK && dialog.Value() != zoom)
        MoveZoom(dialog.Value());
}
