/*
 * Drives two groups: cooling, with its switch, target temperature, power text and fan, and
 * heating, with a single level slider. The model's flag bits decide which controls work; set-up
 * reads the values from the device and the user's actions write to it directly. A timer started at
 * initialisation refreshes the cooler's power text while the group is expanded. Two members guard
 * the target edit: one marks text that the code sets itself, the other a typed target that has not
 * been applied yet.
 */
#include "camera/CameraCoolDlg.h"

#include "core/ProgramSettings.h"
#include "core/TextFormat.h"
#include "camera/CameraCoolIds.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/CoolingRules.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "ui/MFCEditWithReturn.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstddef>
#include <cstring>

namespace {

using cool_ids::kTrackbar, cool_ids::kOn, cool_ids::kOff, cool_ids::kTecBox, cool_ids::kFanBox, cool_ids::kTarget,
      cool_ids::kApply, cool_ids::kPowerLabel, cool_ids::kPower;
// The fan slider shares its id with the heater's, which lets MakeTrackbar build the slider of
// either dialog.
constexpr int kFan = kTrackbar;

constexpr int kWidth = 220;

// Copies the flag word out of the record's bytes with memcpy, so the record needs no particular
// alignment. Without a record the result is 0 and any test for a flag fails.
std::uint64_t CameraCoolDlgFlagsOf(const CameraModelRecord* record)
{
    std::uint64_t flags = 0;
    if (record)
        std::memcpy(&flags, record->data() + offsetof(camsdk::CameraModel, flags), sizeof flags);
    return flags;
}

// The parent owns the new control, and the id in decimal becomes the object name.
template <class T>
T* CameraCoolDlgMake(QWidget* parent, int id, const QRect& rect)
{
    auto* control = new T(parent);
    control->setObjectName(QString::number(id));
    control->setGeometry(rect);
    return control;
}

// A trackbar with its "Off" and "High" end labels beneath it, from `top`; returns
// the bottom.
int MakeTrackbar(QWidget* parent, int left, int top, int width)
{
    auto* slider = CameraCoolDlgMake<QSlider>(parent, kTrackbar, QRect(left, top, width, 22));
    slider->setOrientation(Qt::Horizontal);
    auto* off = new QLabel(parent);
    off->setObjectName(QStringLiteral("offLabel"));
    off->setGeometry(left, top + 24, 48, 16);
    auto* high = CameraCoolDlgMake<QLabel>(parent, cool_ids::kHigh, QRect(left + width - 48, top + 24, 48, 16));
    high->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The labels end at top + 40 and two more pixels are left below them: a top of 172 returns
    // 214.
    return top + 42;
}

} // namespace

// ---------------------------------------------------------------------------
// Cooling

void CCameraCoolDlg::CreateControls()
{
    constexpr int m = 4, inner = 12;
    const int innerWidth = kWidth - 2 * inner;
    CameraCoolDlgMake<QGroupBox>(this, kTecBox, QRect(m, m, kWidth - 2 * m, 144));
    CameraCoolDlgMake<QRadioButton>(this, kOn, QRect(inner, 22, innerWidth, 20));
    CameraCoolDlgMake<QRadioButton>(this, kOff, QRect(inner, 44, innerWidth, 20));
    // The label over the whole width (the unit makes it long); the edit and Apply
    // beneath it on the right, then the power.
    const int right = kWidth / 2 + 2;
    CameraCoolDlgMake<QLabel>(this, cool_ids::kTargetLabel, QRect(inner, 68, innerWidth, 20));
    // Return in this edit reaches OnMessage as wm::EditReturn and applies the target there; the
    // dialog's own accept does nothing.
    auto* target = new CMFCEditWithReturn(wm::EditReturn, this);
    target->setObjectName(QString::number(kTarget));
    target->setGeometry(right, 90, 40, 22);
    // Apply takes what is left of the row: right is 112, so the button starts at 156 and is 52
    // wide, ending at the inner margin of 208.
    CameraCoolDlgMake<QPushButton>(this, kApply, QRect(right + 44, 89, kWidth - inner - (right + 44), 24));
    CameraCoolDlgMake<QLabel>(this, kPowerLabel, QRect(inner, 118, right - inner - 4, 20));
    CameraCoolDlgMake<QLabel>(this, kPower, QRect(right, 118, kWidth - inner - right, 20));
    CameraCoolDlgMake<QGroupBox>(this, kFanBox, QRect(m, 154, kWidth - 2 * m, 66));
    const int bottom = MakeTrackbar(this, inner, 172, innerWidth);
    resize(kWidth, bottom + 2 * m);

    ConnectSlider(kFan);
    ConnectClick(kOn, [this] { OnTecSwitched(true); });
    ConnectClick(kOff, [this] { OnTecSwitched(false); });
    ConnectClick(kApply, [this] { ApplyTargetTemperature(); });
    // textChanged also fires for setText and clear. Without the m_settingText test, showing the
    // camera's own target would count as an edit and could enable Apply.
    connect(target, &QLineEdit::textChanged, this, [this] {
        if (!m_settingText)
            OnTargetEdited();
    });
}

void CCameraCoolDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    Enable(kApply, false);
    // The label is kept after the base has translated it and before a unit is added. Each change
    // of unit starts from this text, so units do not pile up.
    if (QWidget* label = Control(cool_ids::kTargetLabel))
        m_label = label->property("text").toString();
    RefreshTemperatureUnit();
    Timers().StartTimer(kPowerTimer, kPowerPeriodMs);
}

std::uint64_t CCameraCoolDlg::ModelFlags() const
{
    return CameraCoolDlgFlagsOf(State().model);
}

QLineEdit* CCameraCoolDlg::TargetEdit() const
{
    return qobject_cast<QLineEdit*>(Control(kTarget));
}

QRadioButton* CCameraCoolDlg::Radio(int id) const
{
    return qobject_cast<QRadioButton*>(Control(id));
}

void CCameraCoolDlg::SetupFromCamera()
{
    using namespace camsdk;
    camsdk::ICameraDevice* camera = Device();
    if (camera && Has(kModelFlagFan)) {
        Enable(kFan, true);
        // The range must come before the value, because a slider clamps a value to the range it
        // has at that moment.
        SetSliderRange(kFan, 0, camera->GetFanMaxSpeed());
        unsigned short speed = 0;
        if (camera->GetFanSpeed(&speed) >= 0)
            Slider(kFan)->setValue(speed);
    } else {
        Enable(kFan, false);
    }

    // There are three cases. Without a cooler the group shows Off with its controls disabled; with
    // a cooler that has no switch it shows On, also disabled and with an empty target; with a
    // switch the camera's own state decides and the target is shown.
    const bool switchable = camera && Has(kModelFlagTec) && Has(kModelFlagTecOnOff);
    bool on = false;
    if (camera && Has(kModelFlagTec)) {
        if (switchable) {
            // If the call writes nothing, the state stays 0 and the cooler is shown as off.
            int state = 0;
            camera->GetTecOn(&state);
            on = state != 0;
            ShowTargetTemperature();
        } else {
            on = true; // a cooler without a switch always runs
        }
    }
    Enable(kOn, switchable);
    Enable(kOff, switchable);
    if (QRadioButton* radio = Radio(on ? kOn : kOff))
        radio->setChecked(true);
    if (QLineEdit* edit = TargetEdit()) {
        if (!switchable) {
            m_settingText = true;
            edit->clear();
            m_settingText = false;
        }
        edit->setEnabled(switchable && on);
    }
    Enable(kApply, false);
    UpdateTecPower();
}

void CCameraCoolDlg::OnTecSwitched(bool on)
{
    using namespace camsdk;
    camsdk::ICameraDevice* camera = Device();
    if (!camera || !Has(kModelFlagTecOnOff))
        return;
    camera->SetTecOn(on ? 1 : 0);
    Enable(kTarget, on);
    // Apply comes back only when a typed target is waiting, so a text typed while the cooler was
    // off can be sent once it is switched on.
    Enable(kApply, on && m_edited);
    if (Has(kModelFlagFan)) {
        // The fan is read again so that a speed that changed along with the cooler shows at once;
        // if the read fails the slider stays where it is.
        unsigned short speed = 0;
        if (camera->GetFanSpeed(&speed) >= 0)
            Slider(kFan)->setValue(speed);
    }
    UpdateTecPower();
}

void CCameraCoolDlg::OnTargetEdited()
{
    // The mark is set even when Apply stays disabled, because OnTecSwitched looks at it when the
    // cooler is turned on later.
    m_edited = true;
    QRadioButton* on = Radio(kOn);
    Enable(kApply, on && on->isChecked());
}

void CCameraCoolDlg::ApplyTargetTemperature()
{
    using namespace camsdk;
    camsdk::ICameraDevice* camera = Device();
    QLineEdit* edit = TargetEdit();
    if (camera && edit && (Has(kModelFlagTec) || Has(kModelFlagTecOnOff))) {
        const bool celsius = State().settings->centigrade;
        // The unit and the decimal separator are the ones ShowTargetTemperature writes with, so a
        // shown target is parsed on the same terms. The result is in tenths, as the camera takes
        // it.
        const cooling::TargetInput in = cooling::ParseTarget(edit->text(), celsius, State().decimalSeparator);
        switch (in.error) {
        // An empty edit is passed over without a message, and nothing is sent.
        case cooling::TargetError::Empty:
            break;
        case cooling::TargetError::NotANumber:
            // Focus moves to the edit before the box opens, so the user is back at the rejected
            // text when it closes.
            edit->setFocus();
            ShowMessageBox(this, parlo_string(QStringLiteral("ids_inputv")), QString(), MB_OK | MB_ICONEXCLAMATION);
            break;
        case cooling::TargetError::OutOfRange: {
            edit->setFocus();
            // Filled field by field: a translation's own '%' can read nothing.
            const QString text = FillTextFields(parlo_string(QStringLiteral("ids_tecoutofrange")),
                                                {cooling::LimitText(cooling::LowestShown(celsius)),
                                                 cooling::LimitText(cooling::HighestShown(celsius))});
            ShowMessageBox(this, text, QString(), MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        case cooling::TargetError::None:
            camera->SetTargetTemperature(in.tenths);
            break;
        }
    }
    // This runs for each outcome, errors included. A rejected text stays in the edit, and Apply is
    // enabled again at the next change of the text.
    Enable(kApply, false);
    m_edited = false;
}

void CCameraCoolDlg::ShowTargetTemperature()
{
    camsdk::ICameraDevice* camera = Device();
    QLineEdit* edit = TargetEdit();
    short tenths = 0;
    // If the target cannot be read, the edit keeps the text it has.
    if (!camera || !edit || camera->GetTargetTemperature(&tenths) < 0)
        return;
    m_settingText = true;
    edit->setText(cooling::TargetText(tenths, State().settings->centigrade, State().decimalSeparator));
    m_settingText = false;
}

void CCameraCoolDlg::RefreshTemperatureUnit()
{
    // A label without a colon stays as translated and gets no unit. The target is shown again
    // either way, since its number depends on the unit.
    if (m_label.contains(u':'))
        if (QWidget* label = Control(cool_ids::kTargetLabel)) {
            const QString unit = parlo_string(State().settings->centigrade ? QStringLiteral("ids_ucelsius") : QStringLiteral("ids_ufahrenheit"));
            label->setProperty("text", cooling::LabelWithUnit(m_label, unit));
        }
    ShowTargetTemperature();
}

void CCameraCoolDlg::UpdateTecPower()
{
    using namespace camsdk;
    camsdk::ICameraDevice* camera = Device();
    cooling::PowerReading r;
    r.camera = camera != nullptr;
    r.switchable = Has(kModelFlagTecOnOff);
    r.present = Has(kModelFlagTec);
    // Power is read only from a switchable cooler that is on. The maximum is read first and
    // stored, because the second read reuses the same variable, and a maximum below 1 skips that
    // read. With 120 and then 60 returned, r.maximum is 120 and r.now is 60.
    if (camera && r.switchable) {
        int on = 0;
        camera->GetTecOn(&on);
        r.on = on != 0;
        int value = 0;
        if (r.on && camera->GetOption(kOptionTecVoltageMax, &value) >= 0) {
            r.maximum = value;
            if (value >= 1 && camera->GetOption(kOptionTecVoltage, &value) >= 0)
                r.now = value;
        }
    }
    // PowerText may give no text for a reading; the old text then stays on screen.
    if (const std::optional<QString> text = cooling::PowerText(r))
        if (QWidget* power = Control(kPower))
            power->setProperty("text", *text);
}

void CCameraCoolDlg::OnTimer(int id)
{
    if (id != kPowerTimer)
        return;
    // Nothing to refresh while the group is out of sight.
    if (CCameraPane* pane = Pane()) {
        // The index is checked against both ends before the pane is asked about the group, and a
        // group that is not among the pane's groups is not refreshed. Without a pane this test is
        // skipped and the refresh goes on.
        const int group = pane->KeptGroupIndex(CameraDialog::Cool);
        if (group < 0 || group >= pane->GetGroupCount() || pane->IsGroupCollapsed(group))
            return;
    }
    if (Device() && Has(camsdk::kModelFlagTecOnOff))
        UpdateTecPower();
}

void CCameraCoolDlg::ShowTecState(bool on)
{
    if (QRadioButton* radio = Radio(on ? kOn : kOff))
        radio->setChecked(true);
    Enable(kTarget, on);
}

void CCameraCoolDlg::OnSliderMoved(int id, int position)
{
    camsdk::ICameraDevice* camera = Device();
    if (id != kFan || !camera)
        return;
    camera->SetFanSpeed(static_cast<unsigned short>(position));
    // The cooler's state is read back after a fan change, so the radios and the edit follow the
    // camera if it switched the cooler together with the fan.
    if (Has(camsdk::kModelFlagTecOnOff)) {
        int on = 0;
        camera->GetTecOn(&on);
        ShowTecState(on != 0);
    }
}

LRESULT CCameraCoolDlg::OnMessage(Message& m)
{
    if (m.id == wm::EditReturn)
        ApplyTargetTemperature();
    return 0;
}

// ---------------------------------------------------------------------------
// Heating

void CCameraHeatDlg::CreateControls()
{
    // From a top of 4 MakeTrackbar returns 46, which makes the dialog 50 high.
    const int bottom = MakeTrackbar(this, 4, 4, kWidth - 8);
    resize(kWidth, bottom + 4);
}

void CCameraHeatDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(kTrackbar);
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

void CCameraHeatDlg::SetupFromCamera()
{
    camsdk::ICameraDevice* camera = Device();
    const bool heater = camera && (CameraCoolDlgFlagsOf(State().model) & camsdk::kModelFlagHeater);
    Enable(kTrackbar, heater);
    if (!heater)
        return;
    // Both start at 0, so a failed read leaves an empty range or the lowest level instead of an
    // undefined number.
    int maximum = 0, level = 0;
    camera->GetOption(camsdk::kOptionHeaterMax, &maximum);
    camera->GetOption(camsdk::kOptionHeater, &level);
    // As with the fan, the range is set before the level so that the level is not clamped to an
    // old range.
    SetSliderRange(kTrackbar, 0, maximum);
    Slider(kTrackbar)->setValue(level);
}

void CCameraHeatDlg::OnSliderMoved(int id, int position)
{
    if (camsdk::ICameraDevice* camera = Device(); camera && id == kTrackbar)
        camera->SetOption(camsdk::kOptionHeater, position);
}
