/*
 * Lets the user enter the trigger source, time, gain and burst count, and starts and stops runs.
 * Clicks go straight to the TriggerRunController, whose runStarted and runEnded signals come back
 * to change the button captions. The edits reach the camera by two paths: in trigger mode 2 while
 * the user types, and otherwise when a run starts, through ReadRunEdits, ApplyRunEdits and
 * PrepareBurst. CreateControls must come first, then InitControls, and ReadRanges has to follow
 * each change of the camera's ranges.
 */
#include "camera/TriggerModePage.h"

#include "core/TextFormat.h"
#include "camera/CameraTriggerIds.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerPageGrid.h"
#include "capture/TriggerRunController.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "view/VideoFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The place of the software entry in the six-entry list that FillSources makes for cameras with
// I/O lines; it must move with that list.
constexpr int kModeSoftwareIoSource = 5;
constexpr unsigned kModeIoBurstCount = 18;
// Counts are cast to 16 bits for the run controller, so this limit has to stay within 65535.
constexpr unsigned kModeBurstMax = 65534;

const QString kModeSection = QStringLiteral("CameraTrigger");

QString ModeStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// The field gets the focus before the box opens, so that the user is back at the wrong value once
// it closes.
void ModeInform(QWidget* focus, const QString& text, unsigned type)
{
    if (focus)
        focus->setFocus();
    AfxMessageBox(text, type);
}

} // namespace

TriggerModePage::TriggerModePage(TriggerGroupCamera& camera, TriggerRunController& run) : m_camera(camera), m_run(run)
{
    connect(&m_run, &TriggerRunController::runStarted, this, &TriggerModePage::OnRunStarted);
    connect(&m_run, &TriggerRunController::runEnded, this, &TriggerModePage::OnRunEnded);
    // Reads the count again after a burst without messages, since the user did not just type it.
    connect(&m_run, &TriggerRunController::burstDone, this, [this] { ApplyBurstCount(false); });
}

int TriggerModePage::CreateControls(QWidget* host, const TriggerPageGrid& grid, int top)
{
    m_host = host;
    const int margin = grid.margin, row = grid.row, labelWidth = grid.labelWidth, right = grid.right;
    const int width = grid.width, full = grid.Full(), half = grid.Half();
    int y = top;
    // Gives a control its id as object name, places it and adds it to m_controls. Show goes
    // through that list, so a control made without this helper would stay visible when the page is
    // hidden.
    auto make = [this](auto* w, int id, const QRect& rect) {
        w->setObjectName(QString::number(id));
        w->setGeometry(rect);
        m_controls.append(w);
        return w;
    };
    constexpr int sourceLabelWidth = 96;
    make(new QLabel(host), trigger_ids::kSourceLabel, QRect(margin, y + 2, sourceLabelWidth, row - 4));
    m_source = make(new QComboBox(host), trigger_ids::kSource,
                    QRect(margin + sourceLabelWidth, y, full - sourceLabelWidth, row - 4));
    y += row;
    make(new QLabel(host), trigger_ids::kTimeLabel, QRect(margin, y, full, row - 4));
    y += row;
    // Three equal columns, each with edit, spin button and unit. With full 300 a column is 100
    // wide: the edit takes 0 to 64, the spin button 64 to 76 and the unit 78 to 98.
    const int column = full / 3;
    const int edit = column - 36;
    const int parts[3][3] = {{trigger_ids::kSeconds, trigger_ids::kSecondsUpDown, trigger_ids::kUnitS},
                             {trigger_ids::kMillis, trigger_ids::kMillisUpDown, trigger_ids::kUnitMs},
                             {trigger_ids::kMicros, trigger_ids::kMicrosUpDown, trigger_ids::kUnitUs}};
    for (int i = 0; i < 3; ++i) {
        const int left = margin + i * column;
        m_time[i] = make(new QLineEdit(host), parts[i][0], QRect(left, y, edit, row - 4));
        auto* spin = make(new CSpinButtonCtrl(host), parts[i][1], QRect(left + edit, y, 12, row - 4));
        spin->SetBuddy(m_time[i]);
        m_timeSpins[i] = spin;
        make(new QLabel(host), parts[i][2], QRect(left + edit + 14, y + 2, 20, row - 4));
    }
    y += row;
    make(new QLabel(host), trigger_ids::kTrigGainLabel,
         QRect(width - margin - right - labelWidth, y + 2, labelWidth, row - 4));
    m_gain = make(new QLineEdit(host), trigger_ids::kTrigGain, QRect(width - margin - right, y, right - 14, row - 4));
    auto* gainSpin =
        make(new CSpinButtonCtrl(host), trigger_ids::kTrigGainUpDown, QRect(width - margin - 13, y, 12, row - 4));
    gainSpin->SetBuddy(m_gain);
    m_gainSpin = gainSpin;
    y += row;
    m_single = make(new QPushButton(host), trigger_ids::kSingle, QRect(margin, y, half - margin - 2, row - 2));
    m_loop = make(new QPushButton(host), trigger_ids::kLoop, QRect(half + 2, y, half - margin - 2, row - 2));
    y += row;
    m_multiple = make(new QPushButton(host), trigger_ids::kMultiple, QRect(margin, y, column - 2, row - 2));
    m_burst = make(new QLineEdit(host), trigger_ids::kBurst, QRect(margin + column, y, column - 14, row - 4));
    auto* burstSpin =
        make(new CSpinButtonCtrl(host), trigger_ids::kBurstUpDown, QRect(margin + 2 * column - 14, y, 12, row - 4));
    burstSpin->SetBuddy(m_burst);
    m_burstSpin = burstSpin;
    m_options = make(new QPushButton(host), trigger_ids::kOptions, QRect(margin + 2 * column, y, column, row - 2));
    y += row;

    // The source is only signalled on; the page does not act on it itself.
    connect(m_source, &QComboBox::activated, this, &TriggerModePage::sourceChosen);
    // The run buttons call the controller directly, and their captions change when it reports the
    // start, not on the click.
    connect(m_single, &QPushButton::clicked, this, [this] { m_run.OnSingle(); });
    connect(m_loop, &QPushButton::clicked, this, [this] { m_run.OnLoop(); });
    connect(m_multiple, &QPushButton::clicked, this, [this] { m_run.StartBurst(true); });
    connect(m_options, &QPushButton::clicked, this, &TriggerModePage::optionsClicked);
    // textEdited is not emitted by setText, so values the page itself writes into the fields do
    // not come back as edits.
    for (QLineEdit* time : m_time)
        connect(time, &QLineEdit::textEdited, this, [this] { OnTimeEdited(); });
    connect(m_gain, &QLineEdit::textEdited, this, [this] { OnGainEdited(); });
    connect(m_burst, &QLineEdit::textEdited, this, [this] { OnBurstEdited(); });
    return y;
}

void TriggerModePage::InitControls()
{
    if (auto* us = m_host->findChild<QLabel*>(QString::number(trigger_ids::kUnitUs)))
        us->setText(ModeStr("ids_us"));
    // Taken once the controls are translated and before a run replaces a caption with the stop
    // text, because these copies are what the buttons get back afterwards.
    m_captions[0] = m_multiple->text();
    m_captions[1] = m_loop->text();
    m_captions[2] = m_single->text();
    m_burst->setMaxLength(5);
    static_cast<CSpinButtonCtrl*>(m_burstSpin)->SetRange32(1, int(kModeBurstMax));
    int count = AppProfile().GetInt(kModeSection, QStringLiteral("SeqNum"), 1);
    // A stored count out of range becomes 1 and is not moved to the nearest limit: 70000 gives 1.
    if (count < 1 || count > int(kModeBurstMax))
        count = 1;
    m_run.SetBurstCount(std::uint16_t(count));
    m_burst->setText(QString::number(count));
    m_gain->setMaxLength(5);
    for (QLineEdit* time : m_time)
        time->setMaxLength(6);
    // Milliseconds and microseconds are not held to 999, so a time can be entered in a single
    // unit, such as 1500 ms.
    static_cast<CSpinButtonCtrl*>(m_timeSpins[1])->SetRange32(0, 999999);
    static_cast<CSpinButtonCtrl*>(m_timeSpins[2])->SetRange32(0, 999999);
}

void TriggerModePage::Show(bool on)
{
    for (QWidget* control : m_controls)
        control->setVisible(on);
}

// Uses the ranges TriggerGroupCamera holds, so its ReadRanges must have run before. The seconds go
// up to the whole seconds of the longest time: 15000000 µs gives 15, and a maximum of 500000 µs
// gives 0.
void TriggerModePage::ReadRanges()
{
    const TriggerCameraRanges& ranges = m_camera.Ranges();
    static_cast<CSpinButtonCtrl*>(m_timeSpins[0])->SetRange32(0, int(ranges.exposureMax / 1000000));
    static_cast<CSpinButtonCtrl*>(m_gainSpin)->SetRange32(ranges.gainMin, ranges.gainMax);
}

// Cameras with I/O lines get six sources, the others software and external trigger. Each list has
// its own profile key, because the same index means different things in them: 1 is the external
// trigger in the short list and an I/O line entry in the long one.
void TriggerModePage::FillSources()
{
    m_updating = true;
    m_source->clear();
    if (m_camera.IoLineCount() != 0) {
        for (const char* key : {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw", "ids_sw"})
            m_source->addItem(ModeStr(key));
        // An index beyond the list is moved to its nearest end, so a stored 7 selects entry 5.
        m_source->setCurrentIndex(std::clamp(AppProfile().GetInt(kModeSection, QStringLiteral("IoSource"), 0), 0, 5));
    } else {
        m_source->addItem(ModeStr("ids_sw"));
        m_source->addItem(ModeStr("ids_extrigger"));
        m_source->setCurrentIndex(std::clamp(AppProfile().GetInt(kModeSection, QStringLiteral("Source"), 0), 0, 1));
    }
    m_updating = false;
    m_source->setEnabled(m_camera.HasExternal());
}

int TriggerModePage::SourceIndex() const { return m_source->currentIndex(); }

// Software is the last entry of the I/O list but the first of the short list.
bool TriggerModePage::SoftwareSource() const
{
    const int index = SourceIndex();
    return m_camera.IoLineCount() != 0 ? index == kModeSoftwareIoSource : index == 0;
}

void TriggerModePage::EnableTimeEdits(bool on)
{
    for (int i = 0; i < 3; ++i) {
        m_time[i]->setEnabled(on);
        m_timeSpins[i]->setEnabled(on);
    }
}

// Sets the source and the edits for the present run state and returns whether the preview choice
// may be on. That result does not depend on a camera being there, so the caller has to consider
// this itself.
bool TriggerModePage::UpdateControls()
{
    const bool camera = m_camera.Device() != nullptr;
    const bool idle = TriggerRunState() == 0;
    const bool softwareAllowed = TriggerRunController::SoftwareAllowed();
    bool editsOn = false, previewOn = false;
    if (m_camera.HasExternal()) {
        m_source->setEnabled(camera);
        // Where software triggers are not allowed, the edits stay usable during a run; otherwise a
        // run locks them.
        editsOn = softwareAllowed ? idle : true;
        previewOn = softwareAllowed ? idle : true;
    } else {
        m_source->setCurrentIndex(0);
        m_source->setEnabled(false);
        editsOn = idle;
        previewOn = idle;
    }
    editsOn = editsOn && camera;
    EnableTimeEdits(editsOn);
    for (QWidget* control : {static_cast<QWidget*>(m_burst), m_burstSpin, static_cast<QWidget*>(m_options),
                             static_cast<QWidget*>(m_gain), m_gainSpin})
        control->setEnabled(editsOn);
    // A camera that takes one frame per external trigger has its count fixed at 1. This comes
    // after the general enabling above, which would turn the field on again.
    if (m_camera.HasExternal() && !softwareAllowed && m_camera.SingleFrameOnly()) {
        m_burst->setText(QStringLiteral("1"));
        m_burst->setEnabled(false);
        m_burstSpin->setEnabled(false);
    }
    return previewOn;
}

// Idle (0) allows all three runs. During a run just its own button stays on, so that it can be
// stopped: state 1 leaves Single, 2 Loop and 4 Multiple. Another state turns all three off.
void TriggerModePage::UpdateButtons()
{
    if (!m_camera.HasAnyTrigger())
        return;
    const bool camera = m_camera.Device() != nullptr;
    // With the external trigger alone in charge (mode 2 without mix) there is nothing to start by
    // hand.
    if (!camera || TriggerMode() == 0 || (m_camera.HasExternal() && TriggerMode() == 2 && !TriggerMix())) {
        for (QPushButton* button : {m_single, m_loop, m_multiple})
            button->setEnabled(false);
        return;
    }
    const int run = TriggerRunState();
    m_single->setEnabled(run == 0 || run == 1);
    m_loop->setEnabled(run == 0 || run == 2);
    m_multiple->setEnabled(run == 0 || run == 4);
}

// Turns off the source too, which UpdateControls handles apart from the edits.
void TriggerModePage::DisableEdits()
{
    EnableTimeEdits(false);
    for (QWidget* control : {static_cast<QWidget*>(m_gain), m_gainSpin, static_cast<QWidget*>(m_burst), m_burstSpin,
                             static_cast<QWidget*>(m_options), static_cast<QWidget*>(m_source)})
        control->setEnabled(false);
}

void TriggerModePage::EnableGain(bool on)
{
    m_gain->setEnabled(on);
    m_gainSpin->setEnabled(on);
}

// Leaves out the burst button, whose caption depends on the sequence and is set by
// SetMultipleCaption.
void TriggerModePage::ShowRunCaptions()
{
    m_loop->setText(m_captions[1]);
    m_single->setText(m_captions[2]);
}

void TriggerModePage::ShowExternalMode()
{
    ShowRunCaptions();
    if (m_camera.SingleFrameOnly())
        m_burst->setText(QStringLiteral("1"));
}

void TriggerModePage::RestoreCaptions()
{
    ShowRunCaptions();
    SetMultipleCaption();
}

void TriggerModePage::SetMultipleCaption()
{
    // The sequence caption needs triggering on and a sequence mode set; in other cases the caption
    // saved by InitControls is shown.
    m_multiple->setText(TriggerMode() != 0 && m_camera.SequenceMode() != 0 ? ModeStr("ids_squ") : m_captions[0]);
}

void TriggerModePage::OnTriggerMixChanged()
{
    // The mix decides in mode 2 whether the run buttons may be used at all.
    UpdateButtons();
    SetMultipleCaption();
}

// ---------------------------------------------------------------------------
// Exposure time and gain

std::uint32_t TriggerModePage::ReadTriggerExposure(bool silent)
{
    // Returns the time in microseconds, or 0 when it cannot be used; `silent` suppresses the
    // messages. Callers must treat 0 as no time, since fields that add up to 0 give it too.
    const TriggerCameraRanges& ranges = m_camera.Ranges();
    // The total first, against the widest range: only the text can be wrong here.
    const ExposureEntry entry = CheckExposureParts(m_time[0]->text(), m_time[1]->text(), m_time[2]->text(), 0,
                                                   0xFFFFFFFFu, m_camera.DecimalSeparator());
    if (entry.error == ExposureEntry::Error::Invalid) {
        if (!silent)
            ModeInform(m_time[std::clamp(entry.invalidField, 0, 2)], ModeStr("ids_exptimeinvalid"), MB_ICONINFORMATION);
        return 0;
    }
    // A sum beyond 32 bits has no usable value, so it is carried as a flag and the total is set to
    // 0.
    const bool above32 = entry.error == ExposureEntry::Error::OutOfRange;
    const std::uint32_t total = above32 ? 0 : entry.value;
    // A total of 0 is not reported as outside the range; it is returned as it is and left to the
    // caller to refuse.
    const bool outside = above32 || (total != 0 && (total < ranges.exposureMin || total > ranges.exposureMax));
    // With a limit of 0 the range is not known, and the total is returned unchecked.
    if (ranges.exposureMin == 0 || ranges.exposureMax == 0 || !outside)
        return total;
    // An empty field suggests that the user is still typing, so no box interrupts them.
    const bool anyEmpty = m_time[0]->text().trimmed().isEmpty() || m_time[1]->text().trimmed().isEmpty() ||
                          m_time[2]->text().trimmed().isEmpty();
    if (silent || anyEmpty)
        return 0;
    const QString text = FillTextFields(ModeStr("ids_exptimeoutofrange"),
                                        {FormatExposureTime(ranges.exposureMin, m_camera.DecimalSeparator()),
                                         FormatExposureTime(ranges.exposureMax, m_camera.DecimalSeparator())});
    // OK puts the nearer limit into the fields. With a range of 100 to 15000000, an entry of 50
    // becomes 100 and one of 20000000 becomes 15000000. Cancel is the default button, so Enter
    // keeps the text.
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDOK)
        ShowTriggerExposure(!above32 && total < ranges.exposureMin ? ranges.exposureMin : ranges.exposureMax);
    // Still 0 after OK: the corrected time counts when the fields are read again.
    return 0;
}

// Splits microseconds over the three fields: 2345678 shows as 2 s, 345 ms and 678 µs.
void TriggerModePage::ShowTriggerExposure(std::uint32_t exposure)
{
    m_time[0]->setText(QString::number(exposure / 1000000));
    m_time[1]->setText(QString::number(exposure % 1000000 / 1000));
    m_time[2]->setText(QString::number(exposure % 1000));
}

// Takes the camera's trigger time into both the fields and m_triggerExposure, with the default
// time when there is no extended interface or the call fails.
void TriggerModePage::ReadCameraExposure()
{
    unsigned t = m_camera.Ranges().exposureDefault;
    if (!m_camera.DeviceEx() || m_camera.DeviceEx()->GetModeExposureTime(1, &t) < 0)
        t = m_camera.Ranges().exposureDefault;
    m_triggerExposure = t;
    ShowTriggerExposure(t);
}

// Updates the kept time but not the fields; a failed call leaves the earlier value.
void TriggerModePage::ReadStoredExposure()
{
    unsigned t = 0;
    if (m_camera.DeviceEx() && m_camera.DeviceEx()->GetModeExposureTime(1, &t) >= 0)
        m_triggerExposure = t;
}

void TriggerModePage::StoreEditedExposure()
{
    const std::uint32_t t = ReadTriggerExposure(false);
    // The range is tested again because ReadTriggerExposure passes totals unchecked while the
    // limits are unknown. With a maximum of 0 no time gets through here.
    if (t != 0 && t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax)
        StoreTriggerExposure(t);
}

void TriggerModePage::StoreTriggerExposure(std::uint32_t exposure)
{
    // Without the extended interface the time is kept in the page alone.
    if (m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(1, exposure);
    m_triggerExposure = exposure;
}

// Returns -1 after a message when the gain is refused, because 0 can be a valid gain.
int TriggerModePage::ReadTriggerGain()
{
    const TriggerCameraRanges& ranges = m_camera.Ranges();
    bool ok = false;
    const unsigned value = m_gain->text().trimmed().toUInt(&ok);
    if (!ok) {
        ModeInform(m_gain, FillTextFields(QStringLiteral("%s: %s"), {ModeStr("ids_gain"), ModeStr("ids_inputv")}), MB_ICONSTOP);
        return -1;
    }
    if (value < ranges.gainMin || value > ranges.gainMax) {
        ModeInform(m_gain,
               FillTextFields(QStringLiteral("%s: %s\r\n[%hu, %hu]"),
                              {ModeStr("ids_gain"), ModeStr("ids_outofrange"), QString::number(ranges.gainMin),
                               QString::number(ranges.gainMax)}),
               MB_ICONINFORMATION);
        return -1;
    }
    return int(value);
}

void TriggerModePage::ApplyEditedGain()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    // An unedited gain is normally not sent again. With an active sequence it is, because the
    // steps may have changed the camera's gain in the meantime.
    if (!camera || (!m_gainEdited && !m_camera.SequenceActive()))
        return;
    const int gain = ReadTriggerGain();
    if (gain < 0)
        return;
    camera->SetGain(std::uint16_t(gain));
    // Cleared only once the value was sent; a refused entry leaves the flag set, so the next call
    // tries again.
    m_gainEdited = false;
}

void TriggerModePage::ShowCameraGain(std::uint16_t gain)
{
    m_gain->setText(QString::number(gain));
    // The field now shows the camera's own value, which is not an edit to send back.
    m_gainEdited = false;
}

// Needs an attached camera, as the device is used unchecked. If the gain cannot be read, the old
// text stays.
void TriggerModePage::ReadCameraGain()
{
    unsigned short gain = 0;
    if (m_camera.Device()->GetGain(&gain) >= 0)
        m_gain->setText(QString::number(gain));
    m_gainEdited = false;
}

void TriggerModePage::OnTimeEdited()
{
    // Only trigger mode 2 takes a time while it is typed, and not in sequence mode 2; in other
    // modes the fields are read when a run starts.
    if (!m_camera.Device() || TriggerMode() != 2 || m_camera.SequenceMode() == 2)
        return;
    StoreEditedExposure();
}

void TriggerModePage::OnGainEdited()
{
    if (!m_camera.Device() || TriggerMode() != 2 || m_camera.SequenceMode() == 2)
        return;
    // Must be set before the call below, which does nothing for a gain not marked as edited.
    m_gainEdited = true;
    ApplyEditedGain();
}

// ---------------------------------------------------------------------------
// Burst count and runs

void TriggerModePage::OnBurstEdited()
{
    if (m_camera.Device() && !m_updating)
        ApplyBurstCount(true);
}

// Returns 1 to 65534, or 0 when refused. Text that is not a number and a number out of range get
// different messages: 70000 gets the one naming the limits.
unsigned TriggerModePage::ReadBurstCount(bool showMessages)
{
    bool ok = false;
    const qulonglong count = m_burst->text().trimmed().toULongLong(&ok);
    if (!ok) {
        if (showMessages)
            ModeInform(m_burst, ModeStr("ids_integerinvalid"), MB_ICONINFORMATION);
        return 0;
    }
    if (count < 1 || count > kModeBurstMax) {
        if (showMessages)
            ModeInform(m_burst, FillTextFields(ModeStr("ids_intminmax"), {QStringLiteral("1"), QString::number(kModeBurstMax)}),
                   MB_ICONINFORMATION);
        return 0;
    }
    return unsigned(count);
}

// Works in trigger mode 2 only; a count for other modes is read by PrepareBurst when the burst
// starts.
bool TriggerModePage::ApplyBurstCount(bool showMessages)
{
    if (TriggerMode() != 2)
        return false;
    const unsigned count = ReadBurstCount(showMessages);
    if (count == 0)
        return false;
    // An accepted count goes to the controller, to the profile and, if there is one, to the
    // camera, so that all three agree.
    m_run.SetBurstCount(std::uint16_t(count));
    AppProfile().WriteInt(kModeSection, QStringLiteral("SeqNum"), int(count));
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->IoControl(0, kModeIoBurstCount, int(count), nullptr);
    return true;
}

void TriggerModePage::SetBurstCountFromSequence(unsigned steps)
{
    // Shows one frame per step, so a sequence of 4 steps puts 4 into the field. The count is not
    // applied here, as setText does not raise an edit.
    if (m_camera.SequenceActive())
        m_burst->setText(QString::number(steps));
    SetMultipleCaption();
}

void TriggerModePage::OnRunStarted(TriggerRun run)
{
    QPushButton* button = run == TriggerSingle ? m_single : run == TriggerLoop ? m_loop : run == TriggerBurst ? m_multiple : nullptr;
    if (button)
        button->setText(ModeStr("ids_stop"));
}

void TriggerModePage::OnRunEnded(TriggerRun run)
{
    // The burst caption is worked out anew because the sequence mode may have changed during the
    // run; the other two captions are fixed.
    if (run == TriggerBurst)
        SetMultipleCaption();
    else if (run == TriggerSingle || run == TriggerLoop)
        (run == TriggerLoop ? m_loop : m_single)->setText(m_captions[run == TriggerLoop ? 1 : 2]);
}

// Reads the time first and the gain only if the time is good, so the user is told about one field
// at a time. False means that the run must not start.
bool TriggerModePage::ReadRunEdits(std::uint32_t& exposure, int& gain)
{
    exposure = ReadTriggerExposure(false);
    if (exposure == 0 || exposure < m_camera.Ranges().exposureMin || exposure > m_camera.Ranges().exposureMax)
        return false;
    gain = ReadTriggerGain();
    return gain >= 0;
}

void TriggerModePage::ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain)
{
    // A burst gives the camera its gain even when it is 0; the other runs keep the camera's then.
    if (run == TriggerBurst) {
        StoreTriggerExposure(exposure);
        // The camera is about to get this gain, so the edit is no longer pending.
        m_gainEdited = false;
        if (camsdk::ICameraDevice* camera = m_camera.Device())
            camera->SetGain(std::uint16_t(gain));
        return;
    }
    if (gain > 0) {
        if (camsdk::ICameraDevice* camera = m_camera.Device())
            camera->SetGain(std::uint16_t(gain));
        m_gainEdited = false;
    }
    // Unlike the gain, the time is stored for these runs whatever its value, since ReadRunEdits
    // has already refused 0.
    StoreTriggerExposure(exposure);
}

bool TriggerModePage::PrepareBurst(std::uint32_t exposure, int gain, unsigned& count)
{
    CVideoFrame* frame = m_camera.LiveFrame();
    // SequenceActive guarantees at least one step, which front() below relies on.
    if (frame && m_camera.SequenceActive()) {
        // The first step takes the time and gain of the edits.
        SequenceItem sequence = frame->TriggerSequence();
        sequence.steps.front().exposure = exposure;
        sequence.steps.front().gain = std::uint32_t(gain);
        // The steps were changed in a copy, so the frame has to be given the whole sequence back.
        // This happens before the count is checked and stays even if the burst is then refused.
        frame->SetTriggerSequence(std::move(sequence));
    }
    const unsigned value = ReadBurstCount(true);
    if (value == 0)
        return false;
    // A camera with one frame per external trigger cannot run a longer burst: in mode 2 a count of
    // 5 is refused, here without a message.
    if (TriggerMode() == 2 && value > 1 && m_camera.SingleFrameOnly())
        return false;
    // Cameras with I/O lines must know the count before the external signal arrives, so it is sent
    // ahead of the run. The device is used unchecked, so one must be attached.
    if (TriggerMode() == 2 && m_camera.IoLineCount() != 0)
        m_camera.Device()->IoControl(0, kModeIoBurstCount, int(value), nullptr);
    // `count` is written only on success; after false the caller's value is unchanged.
    count = value;
    AppProfile().WriteInt(kModeSection, QStringLiteral("SeqNum"), int(value));
    return true;
}
