/*
 * Runs the camera pane's trigger group, which switches a camera between free-running video and
 * triggered frames and starts recordings and trigger runs. The video, capture and trigger pages
 * own their controls and report through signals, while this class changes the shared mode, run and
 * mix values and passes them to the camera. A mode change sets those values first, then calls
 * PutTrigger and ApplyTriggerOptions, and last RefreshTriggerState, because the later steps read
 * what the earlier ones set. Runs are handed to the run controller, whose signals bring progress
 * and enabling back here. Restarts, closed live windows and finished recordings arrive in
 * OnCaptureStateChanged, which puts the mode, the camera and the buttons in step again.
 */
#include "camera/CameraTriggerDlg.h"

#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/ProgramSettings.h"
#include "core/TextFormat.h"
#include "camera/CameraAnchors.h"
#include "camera/CameraPane.h"
#include "camera/CameraTriggerIds.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "camera/TriggerCapturePage.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerGroupRunTarget.h"
#include "camera/TriggerModePage.h"
#include "camera/TriggerPageGrid.h"
#include "camera/TriggerSheet.h"
#include "camera/TriggerVideoPage.h"
#include "capture/LiveStatusPanes.h"
#include "capture/RecordNaming.h"
#include "capture/TriggerRunController.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/SpinButtonCtrl.h"
#include "view/LiveViewPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Controls.
using trigger_ids::kSnap, trigger_ids::kRecord, trigger_ids::kPreview, trigger_ids::kFormat, trigger_ids::kSource,
      trigger_ids::kVideoRadio, trigger_ids::kTriggerRadio, trigger_ids::kTargetText, trigger_ids::kExposureLabel,
      trigger_ids::kExposureButton, trigger_ids::kExposureSlider, trigger_ids::kGainLabel, trigger_ids::kSourceLabel,
      trigger_ids::kTimeLabel, trigger_ids::kSeconds, trigger_ids::kSecondsUpDown, trigger_ids::kMillis,
      trigger_ids::kMillisUpDown, trigger_ids::kMicros, trigger_ids::kMicrosUpDown, trigger_ids::kUnitS,
      trigger_ids::kUnitMs, trigger_ids::kUnitUs, trigger_ids::kTrigGainLabel, trigger_ids::kTrigGain,
      trigger_ids::kTrigGainUpDown, trigger_ids::kSingle, trigger_ids::kLoop, trigger_ids::kMultiple,
      trigger_ids::kBurst, trigger_ids::kBurstUpDown, trigger_ids::kOptions;

// The controls that OnInitDialog lifts onto the video block. A trigger control left out of this
// list would stay at the place below the video block where CreateControls made it.
constexpr int kTriggerControls[] = {kSourceLabel, kSource, kTimeLabel, kTrigGainLabel, kUnitS, kUnitMs, kUnitUs,
                                    kSeconds, kMillis, kMicros, kTrigGain, kSecondsUpDown, kMillisUpDown,
                                    kMicrosUpDown, kTrigGainUpDown, kSingle, kLoop, kMultiple, kBurst, kBurstUpDown,
                                    kOptions};
constexpr int kTimeEdits[] = {kSeconds, kSecondsUpDown, kMillis, kMillisUpDown, kMicros, kMicrosUpDown};

// Busy bits of the camera pane.
constexpr std::uint32_t kBusyRecording = 0x1;
constexpr std::uint32_t kBusyRestarted = 0x2;
constexpr std::uint32_t kBusyLiveClosed = 0x40;
constexpr std::uint32_t kBusyTriggerChanged = 0x80;
// Bits 0, 2, 3, 4, 9, 10 and 11. A change in one of them makes OnCaptureStateChanged work out the
// two mode radios again, and while one of them is busy both radios stay off. Recording (0x1) is
// included; restart (0x2), live closed (0x40) and trigger changed (0x80) are not.
constexpr std::uint32_t kChangesThatEnable = 0xE1D;

// Index in the source list that means software triggering on a camera with I/O lines; the other
// indexes there select external mode. Cameras without I/O lines use a different rule, see
// OnTriggerSourceChanged.
constexpr int kSoftwareIoSource = 5;
constexpr unsigned kIoTriggerSource = 14;

const QString kSection = QStringLiteral("CameraTrigger");


// The camera thread's exposure callback: a posted message, marked as handed over
// between the threads; nothing once the group went.
void ExposureCallback(void* context)
{
    // The message comes back through OnMessage, which has the video page read the camera again, so
    // no control is touched on the camera's thread.
    OnePushHandle::Post(context, wm::CameraGroupReread);
}

// The gain a sequence step runs with: its own, else the last one set before it.
std::uint32_t SequenceStepGain(const std::vector<SequenceStep>& steps, unsigned step)
{
    // A gain of 0 means "not set", so the search walks back from the step. With gains 0, 300, 0,
    // step 2 gives 300 and step 0 gives 0. A step past the end starts at the last one.
    for (int i = int(std::min<std::size_t>(step, steps.size() - 1)); i >= 0; --i)
        if (steps[std::size_t(i)].gain != 0)
            return steps[std::size_t(i)].gain;
    // No step up to this one sets a gain.
    return 0;
}

} // namespace

// The run target is given m_trigger, the controller is given the target, and m_trigger is given
// the controller. In such a ring one member is handed over before it is constructed, whatever the
// order, so these constructors may keep the reference but must not call through it.
CCameraTriggerDlg::CCameraTriggerDlg(const CameraState& state, int noStillCombo)
    : MessageReceiver(state), m_noStillCombo(noStillCombo), m_camera(State()), m_video(m_camera),
      m_capture(m_camera, !noStillCombo),
      // Runs go on only while the pane shows this group's device type.
      m_runTarget(m_camera, m_trigger,
                  [this] {
                      // Asked through a function because the pane's device type can change after
                      // construction. Without a pane the runs are not held back.
                      const CCameraPane* pane = Pane();
                      return !pane || pane->DeviceType() == (m_noStillCombo ? 8 : 13);
                  }),
      m_run(m_runTarget), m_trigger(m_camera, m_run)
{
    connect(&m_capture, &TriggerCapturePage::resolutionChosen, this, &CCameraTriggerDlg::OnResolutionChosen);
    connect(&m_capture, &TriggerCapturePage::snapClicked, this, &CCameraTriggerDlg::OnSnap);
    connect(&m_capture, &TriggerCapturePage::recordClicked, this, &CCameraTriggerDlg::OnRecord);
    connect(&m_run, &TriggerRunController::progressChanged, this, &CCameraTriggerDlg::ShowProgress);
    connect(&m_run, &TriggerRunController::frameRateChanged, this, &CCameraTriggerDlg::UpdateFrameRate);
    connect(&m_run, &TriggerRunController::controlsChanged, this, &CCameraTriggerDlg::UpdateTriggerControls);
    connect(&m_trigger, &TriggerModePage::sourceChosen, this, &CCameraTriggerDlg::OnTriggerSourceChanged);
    connect(&m_trigger, &TriggerModePage::optionsClicked, this, &CCameraTriggerDlg::OnOptions);
    connect(&m_video, &TriggerVideoPage::autoExposureChanged, this, &CCameraTriggerDlg::PostPaneAutoExposure);
    // The video page reports microseconds, hence progress mode 1.
    connect(&m_video, &TriggerVideoPage::exposureTimeChanged, this, [this](std::uint32_t time) { ShowProgress(time, 1); });
}

CCameraTriggerDlg::~CCameraTriggerDlg() = default;

// ---------------------------------------------------------------------------
// Controls

void CCameraTriggerDlg::CreateControls()
{
    // The places registered here are also the design positions that RelayoutControls and
    // FitExposureButton look up later, so a control they use has to be in this list.
    AddLayoutItems({{kSnap, AnchorLeftHalf}, {kRecord, AnchorRightHalf}, {kPreview, AnchorStretch},
                    {kSource, AnchorStretch}, {kFormat, AnchorStretch}, {kVideoRadio, AnchorLeftHalf},
                    {kTriggerRadio, AnchorRightHalf}, {kTargetText, AnchorRight},
                    {kExposureButton, AnchorRightToo}, {trigger_ids::kGainButton, AnchorRightToo}, {trigger_ids::kTargetSlider, AnchorStretch},
                    {kExposureSlider, AnchorStretch}, {trigger_ids::kGainSlider, AnchorStretch}, {kSingle, AnchorLeftHalf},
                    {kLoop, AnchorRightHalf}, {kTrigGainLabel, AnchorNone}, {kTrigGain, AnchorNone},
                    {kTrigGainUpDown, AnchorNone}, {kUnitS, AnchorNone}, {kUnitMs, AnchorNone},
                    {kUnitUs, AnchorNone}, {kMultiple, AnchorNone}, {kOptions, AnchorNone}, {kBurst, AnchorNone},
                    {kBurstUpDown, AnchorNone}});
    // The still combo is registered only for the variant that has it, matching the flag the
    // capture page was constructed with.
    if (!m_noStillCombo)
        AddLayoutItems({{trigger_ids::kStill, AnchorStretch}});

    constexpr int width = 220, margin = 4, row = 24, labelWidth = 56, right = 64;
    // Each page's create call takes the next free y and returns the one after its own controls, so
    // the order of the calls is the order on screen.
    int y = margin;
    auto make = [this](QWidget* w, int id, const QRect& rect) {
        w->setObjectName(QString::number(id));
        w->setGeometry(rect);
        return w;
    };
    const TriggerPageGrid grid{width, margin, row, labelWidth, right};
    // Resolutions and format.
    y = m_capture.CreateChoices(this, grid, y);
    // With width 220 and margin 4 both radios are 104 wide: the first covers 4 to 108, the second
    // 112 to 216, leaving the same margin at the right.
    const int half = width / 2;
    make(new QRadioButton(this), kVideoRadio, QRect(margin, y, half - margin - 2, row - 4));
    make(new QRadioButton(this), kTriggerRadio, QRect(half + 2, y, half - margin - 2, row - 4));
    y += row;

    // The video block.
    const int videoTop = y;
    y = m_video.CreateControls(this, grid, y);
    const int videoBottom = y;

    // The trigger block, made below the video block; OnInitDialog moves it up.
    y = m_trigger.CreateControls(this, grid, y);
    Q_UNUSED(videoTop);
    Q_UNUSED(videoBottom);

    // Snap and Record.
    y = m_capture.CreateButtons(this, grid, y);
    // This height still counts the video and trigger blocks one below the other; OnInitDialog
    // takes the surplus off.
    resize(width, y + margin);

    connect(Control<QRadioButton>(kVideoRadio), &QRadioButton::clicked, this, [this] { OnVideoMode(); });
    connect(Control<QRadioButton>(kTriggerRadio), &QRadioButton::clicked, this, [this] { OnTriggerMode(); });
}

void CCameraTriggerDlg::TakeStartState()
{
    // A group that is already set up keeps its mode and run; only one whose controls do not exist
    // yet gives up its start values here.
    if (IsInitialised())
        return;
    // Written before the reset below, since the other order would store 0 in place of the mode.
    if (MagicSwitch())
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
    TriggerMode() = 0;
    TriggerRunState() = 0;
    TriggerMix() = 0;
    // Tells InitCameraDialog that start-up has passed, so that it sets up with zeros and then
    // restores the values in force at that moment.
    m_startStateTaken = true;
}

void CCameraTriggerDlg::InitCameraDialog(const QString& templateName)
{
    // Set up after start-up took its state: the controls see the values start-up
    // left, and the values of now are put back afterwards.
    const bool late = std::exchange(m_startStateTaken, false);
    // Copied before anything is zeroed. If the mode is 2 when a late set-up begins, the controls
    // are built as for mode 0 and the mode is 2 again on return.
    const std::uint8_t mode = TriggerMode(), run = TriggerRunState(), mix = TriggerMix();
    if (late) {
        TriggerMode() = 0;
        TriggerRunState() = 0;
        TriggerMix() = 0;
        // Keeps RefreshTriggerState, reached through InitDialogControls, from writing the
        // temporary 0 over the stored mode.
        m_settingUpLate = true;
    }
    ThemeChildren(false);
    parlo_dialog(this, templateName);
    OnInitDialog();
    InitDialogControls();
    // The reference width for RelayoutControls, which shifts the gain row by the difference from
    // it. OnInitDialog changes only the height, so the width is still the starting one.
    m_initialWidth = width();
    CCameraBaseDlg::InitCameraDialog(templateName);
    if (late) {
        m_settingUpLate = false;
        TriggerMode() = mode;
        TriggerRunState() = run;
        TriggerMix() = mix;
    }
}

void CCameraTriggerDlg::OnInitDialog()
{
    QWidget* sourceLabel = Control<QWidget>(kSourceLabel);
    QWidget* box = Control<QWidget>(trigger_ids::kAutoBox);
    QWidget* multiple = Control<QWidget>(kMultiple);
    QWidget* gainSlider = Control<QWidget>(trigger_ids::kGainSlider);
    // All four are needed for measuring; without one of them the blocks stay stacked.
    if (!sourceLabel || !box || !multiple || !gainSlider)
        return;
    // With the source label at 200 and the automatic exposure box at 80, every trigger control
    // rises by 120, so both blocks begin at the same height and only one is shown at a time.
    const int up = sourceLabel->geometry().top() - box->geometry().top();
    // Measured before the move: what the trigger block adds below the video block.
    const int shorter = multiple->geometry().bottom() - gainSlider->geometry().bottom();
    for (int id : kTriggerControls)
        if (QWidget* c = Control<QWidget>(id))
            c->move(c->x(), c->y() - up);
    // Snap and Record rise by the same amount the group loses in height, which keeps the space
    // below them unchanged. A zero or negative difference moves nothing.
    if (shorter > 0) {
        for (int id : {kSnap, kRecord})
            if (QWidget* c = Control<QWidget>(id))
                c->move(c->x(), c->y() - shorter);
        resize(width(), height() - shorter);
    }
}

void CCameraTriggerDlg::InitDialogControls()
{
    for (int id : {kVideoRadio, kTriggerRadio})
        if (QRadioButton* radio = Control<QRadioButton>(id))
            radio->resize(radio->sizeHint().width(), radio->height());
    m_trigger.InitControls();
    m_video.InitControls();
    m_capture.InitControls();
    // Runs last, because it enables, fills and shows controls that the three pages have just
    // prepared.
    RefreshTriggerState();
}

void CCameraTriggerDlg::RelayoutControls()
{
    CCameraBaseDlg::RelayoutControls();
    if (!IsInitialised())
        return;
    // Positive when the group is wider than at set-up, negative when it is narrower.
    const int shift = width() - m_initialWidth;
    // Each value's name ends where its value begins: the time's value widens to
    // the left for the longest time the camera takes.
    for (const auto& [label, value] : {std::pair{trigger_ids::kTargetLabel, kTargetText}, std::pair{kExposureLabel, kExposureButton},
                                       std::pair{kGainLabel, trigger_ids::kGainButton}})
        if (QWidget* name = Control<QWidget>(label); name && Control<QWidget>(value))
            name->resize(std::max(0, Control<QWidget>(value)->x() - 4 - name->x()), name->height());
    // The gain row keeps its distance from the right edge.
    for (int id : {kTrigGainLabel, kTrigGain, kTrigGainUpDown}) {
        // The position is worked out from the registered rectangle and not from the current one,
        // so repeated layouts do not add up. An edit registered at 150 in a group grown from 220
        // to 260 goes to 190 every time.
        const QRect r = FindLayoutItem(id).rect;
        if (QWidget* c = Control<QWidget>(id); c && r.isValid())
            c->move(r.left() + shift, c->y());
    }
    // Multiple, the burst count and Options in three equal columns.
    QWidget* multiple = Control<QWidget>(kMultiple);
    QWidget* burst = Control<QWidget>(kBurst);
    QWidget* upDown = Control<QWidget>(kBurstUpDown);
    QWidget* options = Control<QWidget>(kOptions);
    if (!multiple || !burst || !upDown || !options)
        return;
    const int margin = FindLayoutItem(kMultiple).rect.left();
    const int gap = 4;
    // At width 220 with margin and gap 4, a column is (220 - 8 - 8) / 3 = 68 wide, and the columns
    // start at 4, 76 and 148.
    const int column = (width() - 2 * margin - 2 * gap) / 3;
    multiple->setGeometry(margin, multiple->y(), column, multiple->height());
    const int spin = upDown->width();
    burst->setGeometry(margin + column + gap, burst->y(), column - spin, burst->height());
    // The spin button takes its width from the end of the middle column. With a 16 pixel button
    // the edit covers 76 to 128 and the button 128 to 144.
    upDown->setGeometry(margin + 2 * column + gap - spin, upDown->y(), spin, upDown->height());
    options->setGeometry(margin + 2 * (column + gap), options->y(), column, options->height());
}

// ---------------------------------------------------------------------------
// Helpers

void CCameraTriggerDlg::Enable(int id, bool on) const
{
    // An id without a control is passed over, so callers can run through a list of ids without
    // checking each one.
    if (QWidget* c = Control<QWidget>(id))
        c->setEnabled(on);
}

QWidget* CCameraTriggerDlg::MainWindow() const
{
    // window() stops at the nearest window, which may itself belong to another one, so the loop
    // goes on from its parent until a window has none.
    QWidget* top = window();
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    // A group that is its own top window has no main window. Callers test for null and then send
    // no command.
    return top != this ? top : nullptr;
}

// Bit 0x80 lies outside kChangesThatEnable, so a report carrying only this bit leaves the mode
// radios and the record latch as they are in OnCaptureStateChanged.
void CCameraTriggerDlg::AnnounceTriggerChanged() { NotifyCaptureState(Pane(), false, kBusyTriggerChanged); }

void CCameraTriggerDlg::PostPaneAutoExposure()
{
    if (CCameraPane* pane = Pane())
        pane->PostAutoExposureState();
}

void CCameraTriggerDlg::NotifyPreciseGroup()
{
    // The precise frame-rate group reads its values again: the camera's mode changed.
    if (CCameraPane* pane = Pane())
        if (CCameraBaseDlg* precise = pane->Dialog(CameraDialog::Precise))
            PostMessage(precise, wm::PreciseReload, 0, 0);
}

void CCameraTriggerDlg::UpdateFrameRate()
{
    LiveStatusState& status = LiveStatus();
    // Counts are shown during a burst, and in external mode whenever more than one frame is
    // expected. External mode without the software buttons, 3 of 5 frames done, gives source 2, 3
    // triggered and 5 expected.
    if (TriggerRunState() == TriggerBurst || (TriggerMode() == 2 && m_run.BurstCount() > 1)) {
        status.triggerSource = TriggerMode() == 2 && !TriggerMix() ? 2 : 1;
        status.triggeredFrames = m_run.BurstFramesDone();
        status.expectedFrames = m_run.BurstCount();
    } else {
        // Only the source is cleared; the two counts keep their last values.
        status.triggerSource = 0;
    }
    if (CVideoFrame* frame = m_camera.LiveFrame())
        UpdateFrameRateStatus(frame);
}

void CCameraTriggerDlg::ShowProgress(std::uint32_t time, int mode)
{
    CScopeFrame* frame = State().LiveFrame();
    if (!frame)
        return;
    // Modes 1 and 2 count microseconds, mode 3 milliseconds; the pane counts tenths.
    const unsigned tenths = mode == 3 ? time / 100 : time / 100000;
    // A time that rounds to nothing still counts as one tenth: 40000 microseconds give 0 and are
    // raised to 1, while 2500 milliseconds give 25. Mode 0 passes 0 and ends the display, and mode
    // 2 is handed on as 1.
    StartExposureProgress(frame, mode == 0 ? 0 : std::max(1u, tenths), mode == 3 ? 3 : (mode == 0 ? 0 : 1));
}

// ---------------------------------------------------------------------------
// Set-up

void CCameraTriggerDlg::OnCameraDetach()
{
    // Taken back while the device can still be reached, so the camera stops calling with this
    // group's context.
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->SetExposureCallback(nullptr, nullptr);
}

void CCameraTriggerDlg::SetupFromCamera()
{
    if (!IsInitialised())
        return;
    camsdk::ICameraDevice* camera = m_camera.Device();
    m_camera.TakeExtended();
    // With no camera everything that would act on one is switched off, the run state is zeroed and
    // pending step delays are dropped, so nothing left from the last camera can fire.
    if (!camera) {
        for (int id : {kVideoRadio, kTriggerRadio, kSnap, kRecord, trigger_ids::kAutoBox, trigger_ids::kTargetSlider, kExposureSlider,
                       trigger_ids::kGainSlider, kExposureButton, trigger_ids::kGainButton, kSingle, kLoop, kMultiple, kBurst, kBurstUpDown,
                       kOptions, kTrigGain, kTrigGainUpDown})
            Enable(id, false);
        for (int id : kTimeEdits)
            Enable(id, false);
        m_camera.ClearRanges();
        m_video.ClearCamera();
        TriggerMode() = 0;
        TriggerRunState() = 0;
        TriggerMix() = 0;
        m_trigger.RestoreCaptions();
        m_capture.ClearCamera();
        Enable(kSource, false);
        m_run.SetWatching(false);
        m_run.CancelStepDelay();
        return;
    }
    // A latch left set by the last camera would make the first click on Record do nothing.
    m_recordLatch = false;
    m_capture.ShowCameraIcons();

    m_trigger.FillSources();

    m_camera.ReadRanges();
    m_trigger.ReadCameraExposure();
    TriggerMix() = 0;
    // The mode can be other than 0 here, so the radios follow it and are not simply set to video.
    Control<QRadioButton>(kVideoRadio)->setChecked(TriggerMode() == 0);
    Control<QRadioButton>(kTriggerRadio)->setChecked(TriggerMode() != 0);
    for (int id : {kVideoRadio, kTriggerRadio, kSnap, kRecord, trigger_ids::kAutoBox})
        Enable(id, true);
    RefreshTriggerState();
    UpdateFrameRate();
    if (m_camera.HasExternal())
        m_trigger.ApplyBurstCount(false);
    // The context comes from m_callbackHandle and not from this object, so ExposureCallback never
    // holds a plain pointer to the group.
    camera->SetExposureCallback(&ExposureCallback, m_callbackHandle.Context());
    ReadCameraRanges();
    m_capture.FillResolutionCombos();
    // Needs the ranges read above, since the button's width depends on the longest exposure.
    FitExposureButton();
    Enable(kFormat, true);
    m_run.SetWatching(true);
    if (TriggerMode() != 0)
        m_trigger.StoreEditedExposure();
}

void CCameraTriggerDlg::FitExposureButton()
{
    // The longest exposure is in microseconds, so only its whole seconds count: 15000000 gives the
    // sample text "15s999.999ms", as wide as the button ever has to show.
    const QString longest = QStringLiteral("%1s999.999ms").arg(m_camera.Ranges().exposureMax / 1000000);
    const int w = QFontMetrics(Control<QWidget>(kExposureButton)->font()).horizontalAdvance(longest);
    if (w <= 0)
        return;
    QRect rect = FindLayoutItem(kExposureButton).rect;
    if (!rect.isValid())
        return;
    // Only the left edge moves, which keeps the button against the right side. RelayoutControls
    // then shortens the label in front of it to match.
    rect.setLeft(rect.right() - (w + DpiScaleX(16)));
    SetLayoutRect(kExposureButton, rect);
    RelayoutControls();
}

void CCameraTriggerDlg::ReadCameraRanges()
{
    if (!m_camera.Device())
        return;
    // The camera's ranges come first, because both pages are built on m_camera and read their own
    // limits next.
    m_camera.ReadRanges();
    m_video.ReadRanges();
    m_trigger.ReadRanges();
    m_video.ReadVideoExposure();
    ReadCameraValues();
    // Only video mode has a running exposure to show; in trigger mode the display is cleared until
    // a run reports a time.
    if (TriggerMode() == 0)
        ShowProgress(m_video.VideoExposure(), 1);
    else
        ShowProgress(0, 0);
}

void CCameraTriggerDlg::ReadCameraValues()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    // During a run in trigger mode the exposure is not read back, so the trigger page's time stays
    // as the run has it.
    if (TriggerRunState() == 0 || TriggerMode() == 0)
        m_trigger.ReadCameraExposure();
    m_video.ReadCameraValues();
    unsigned short gain = 0;
    // A negative result leaves the shown gain alone. Otherwise the gain goes to the page of the
    // current mode, since each page has its own gain control.
    if (camera->GetGain(&gain) >= 0) {
        if (TriggerMode() != 0)
            m_trigger.ShowCameraGain(gain);
        else
            m_video.ShowGain(gain);
    }
}

// ---------------------------------------------------------------------------
// Mode refresh and enabling

void CCameraTriggerDlg::RefreshTriggerState()
{
    // Start-up stored the mode already for a group set up later.
    if (MagicSwitch() && !m_settingUpLate)
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
    m_trigger.SetMultipleCaption();
    const bool camera = m_camera.Device() != nullptr;
    Enable(kSnap, camera);
    // Record is switched off with the video controls at first; UpdateTriggerControls then has the
    // capture page decide whether it may be used.
    if (TriggerMode() != 0) {
        for (int id : {trigger_ids::kAutoBox, trigger_ids::kTargetSlider, kExposureSlider, trigger_ids::kGainSlider, kExposureButton, trigger_ids::kGainButton, kRecord})
            Enable(id, false);
        m_trigger.EnableGain(camera);
        UpdateTriggerControls();
    } else {
        m_video.ShowCameraExposure();
        m_trigger.DisableEdits();
        m_trigger.UpdateButtons();
        // Recording needs the open capture source as well as the device, while Snap above asks
        // only for the device.
        Enable(kRecord, camera && m_camera.Handle());
        Enable(trigger_ids::kAutoBox, camera);
        m_video.UpdateExposureControls();
        // Queued, so it runs after the current handler has returned. With m_video as its context,
        // Qt drops the call if the page is destroyed before then.
        if (camera)
            QMetaObject::invokeMethod(&m_video, [this] { m_video.RefreshFromCamera(); }, Qt::QueuedConnection);
        m_trigger.ShowRunCaptions();
        Enable(kPreview, Control<QComboBox>(kPreview)->count() > 0);
    }
    const bool video = TriggerMode() == 0;
    // The two blocks share the same space, so exactly one of them is visible after this.
    m_video.Show(video);
    m_trigger.Show(!video);
}

void CCameraTriggerDlg::UpdateTriggerControls()
{
    // The controller's controlsChanged signal can arrive in any mode; in video mode
    // RefreshTriggerState alone decides what is enabled.
    if (TriggerMode() == 0)
        return;
    const bool camera = m_camera.Device() != nullptr;
    // UpdateControls stands first so that it runs even when the preview list is empty; after the
    // && it would be skipped.
    const bool previewOn = m_trigger.UpdateControls() && Control<QComboBox>(kPreview)->count() > 0;
    Enable(kPreview, previewOn && camera);
    m_trigger.UpdateButtons();
    m_capture.UpdateRecordButton();
    AnnounceTriggerChanged();
}

// ---------------------------------------------------------------------------
// Mode changes

void CCameraTriggerDlg::ApplyTriggerOptions()
{
    CVideoFrame* frame = m_camera.LiveFrame();
    // The live frame's own camera is preferred, and the group's device serves when there is no
    // frame or the frame has none.
    auto* camera = frame && frame->GetCaptureInterface() ? static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface()) : m_camera.Device();
    if (!camera)
        return;
    // The option takes the mode as it is, 0 for video, 1 for software and 2 for external, except
    // that 3 stands for external with the software buttons on, which only a camera with a
    // sequencer gets.
    int value = TriggerMode();
    if (TriggerMode() == 2 && CameraHasSequencer())
        value = TriggerMix() ? 3 : 2;
    camera->SetOption(camsdk::kOptionTrigger, value);
    if (!CameraHasSequencer() || TriggerMode() == 0)
        return;
    const int mode = m_camera.SequenceMode();
    // Written for the other sequence modes too, so that a sequencer left on from before is
    // switched off.
    camera->SetOption(camsdk::kOptionSequencer, mode == 2 ? 1 : 0);
    if (mode != 2)
        return;
    // A sequence runs only with the live frame that holds it.
    const std::vector<SequenceStep> steps = frame->TriggerSequence().steps;
    const unsigned n = m_camera.SequenceSteps();
    camera->SetOption(camsdk::kOptionSequencerSteps, int(n));
    // Starts at 1, so three steps write options for steps 1 and 2. The step number is or-ed into
    // the option code, and the value is that step's exposure or gain.
    for (unsigned i = 1; i < n; ++i) {
        camera->SetOption(i | camsdk::kOptionSequenceExposure, int(TriggerRunController::StepExposure(steps, i)));
        camera->SetOption(i | camsdk::kOptionSequenceGain, int(SequenceStepGain(steps, i)));
    }
}

void CCameraTriggerDlg::OnVideoMode()
{
    if (!m_camera.Device() || TriggerMode() == 0)
        return;
    // All three values change before any call below, because those calls read them to choose
    // between the video and the trigger page.
    TriggerMode() = 0;
    TriggerRunState() = 0;
    TriggerMix() = 0;
    m_run.CancelStepDelay();
    // The edited gain goes to the camera first, so that the value read back below and shown on the
    // video page includes it.
    m_trigger.ApplyEditedGain();
    unsigned short gain = 0;
    if (m_camera.Device()->GetGain(&gain) >= 0)
        m_video.ShowGain(gain);
    AnnounceTriggerChanged();
    PostPaneAutoExposure();
    m_camera.PutTrigger(0);
    // Slot 0 of the extended device holds the video time and slot 1 the trigger time, as in
    // SaveExposureTimes.
    if (m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(0, m_video.VideoExposure());
    ApplyTriggerOptions();
    Control<QRadioButton>(kVideoRadio)->setChecked(true);
    RefreshTriggerState();
    UpdateFrameRate();
    ShowProgress(m_video.VideoExposure(), 1);
    NotifyPreciseGroup();
}

void CCameraTriggerDlg::OnTriggerMode()
{
    if (!m_camera.Device() || TriggerMode() != 0)
        return;
    TriggerRunState() = 0;
    // Saved before the mode changes, so that the video time can be found again on the way back.
    if (m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(0, m_video.VideoExposure());
    Control<QRadioButton>(kTriggerRadio)->setChecked(true);
    // The gain edit shows the camera's gain before anything reads it.
    m_trigger.ReadCameraGain();
    if (m_camera.HasExternal()) {
        TriggerMode() = m_trigger.SoftwareSource() ? 1 : 2;
        // External mode hands over to OnTriggerSourceChanged, which sends the options, refreshes
        // the controls and starts the burst. The mode must already be non-zero, or that method
        // would only store the source and return.
        if (TriggerMode() == 2) {
            OnTriggerSourceChanged();
            PostPaneAutoExposure();
            ShowProgress(0, 0);
            NotifyPreciseGroup();
            return;
        }
        TriggerMix() = 0;
    } else {
        TriggerMode() = 1;
        TriggerMix() = 0;
    }
    // The edited time is stored before ApplyTriggerOptions and the refresh, while the edits still
    // show what the user left there.
    m_trigger.StoreEditedExposure();
    PostPaneAutoExposure();
    AnnounceTriggerChanged();
    m_camera.PutTrigger(0);
    ApplyTriggerOptions();
    RefreshTriggerState();
    UpdateFrameRate();
    ShowProgress(0, 0);
    NotifyPreciseGroup();
}

void CCameraTriggerDlg::OnTriggerSourceChanged()
{
    if (!m_camera.Device())
        return;
    const int index = m_trigger.SourceIndex();
    // The index has two meanings. With I/O lines, index 5 is software and any other is external;
    // without them, index 1 is external and any other is software. Each list has its own profile
    // key, so neither overwrites the other's choice.
    if (m_camera.IoLineCount() != 0) {
        AppProfile().WriteInt(kSection, QStringLiteral("IoSource"), index);
        if (TriggerMode() != 0)
            TriggerMode() = index == kSoftwareIoSource ? 1 : 2;
    } else if (m_camera.HasExternal()) {
        AppProfile().WriteInt(kSection, QStringLiteral("Source"), index);
        if (TriggerMode() != 0)
            TriggerMode() = index == 1 ? 2 : 1;
    }
    // In video mode a new source is only remembered; it takes effect when trigger mode is entered.
    if (TriggerMode() == 0)
        return;
    m_run.CancelStepDelay();
    TriggerRunState() = 0;
    if (TriggerMode() == 2) {
        // The software buttons in external mode need a sequencer. The stored number is reduced to
        // 0 or 1, so a stored 7 counts as 1.
        TriggerMix() = CameraHasSequencer()
                           ? std::uint8_t(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"), TriggerMix()) != 0)
                           : 0;
        m_trigger.ShowExternalMode();
    } else {
        TriggerMix() = 0;
    }
    m_trigger.SetMultipleCaption();
    m_camera.PutTrigger(0);
    ApplyTriggerOptions();
    // The line is chosen after the trigger options have been sent, and with the same index that
    // was stored above.
    if (m_camera.IoLineCount() != 0)
        m_camera.Device()->IoControl(0, kIoTriggerSource, index, nullptr);
    RefreshTriggerState();
    if (TriggerMode() == 2) {
        // External mode waits for its frames at once, so the burst starts here without a button;
        // software mode stays idle until one is pressed.
        m_run.StartBurst(false);
    } else {
        UpdateTriggerControls();
        UpdateFrameRate();
    }
    if (MagicSwitch())
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
}

// ---------------------------------------------------------------------------
// Runs

void CCameraTriggerDlg::OnRecord()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    if (TriggerMode() == 0) {
        if (m_recordLatch)
            return;
        // Set before the command goes out, so further clicks are ignored until a recording change
        // arrives or a camera is set up anew.
        m_recordLatch = true;
        SaveExposureTimes();
        if (QWidget* main = MainWindow())
            SendMessage(main, WM_COMMAND, ID_CAPTURE_RECORD);
        return;
    }
    if (!TriggerRunController::SoftwareAllowed())
        return;
    auto* handle = static_cast<HVELCOR>(m_camera.Handle());
    // A second press stops the recording. The run ends before the capture does, and the pane is
    // then told what the library reports and not what was asked for.
    if (TriggerRunState() == TriggerRecording) {
        m_run.StopRun(TriggerRecording);
        if (handle)
            velcor_stop_capture(handle);
        NotifyCaptureState(Pane(), handle && velcor_fcapturing(handle), kBusyRecording);
        return;
    }
    // Another kind of run must end before a recording may start, and without an open capture
    // source there is nothing to record.
    if (TriggerRunState() != 0 || !handle)
        return;
    std::uint32_t exposure = 0;
    int gain = 0;
    // In sequence mode 2 the steps carry their own exposure and gain, so the edits are not read
    // and both values stay 0.
    if (m_camera.SequenceMode() != 2 && !m_trigger.ReadRunEdits(exposure, gain))
        return;
    if (CVideoFrame* frame = m_camera.LiveFrame())
        frame->SetBurst(0, 0);
    if (State().offers.telescopeCameras) {
        // Named and limited by the record settings, as the record command does.
        QString path;
        int timeLimit = 0, frameLimit = 0;
        // When no path results, no capture is started, and the check after both branches returns
        // before a run begins.
        if (MakeRecordFilePath(path, timeLimit, frameLimit, true, this))
            velcor_start_capture_astro(handle, reinterpret_cast<const char16_t*>(path.utf16()), timeLimit,
                                       frameLimit);
    } else {
        // Passed by address, so the library can change it; the profile is written only if it did.
        std::int32_t showRename = AppProfile().GetInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), 1);
        const std::int32_t before = showRename;
        velcor_start_capture_micro(handle, AppProfile().GetInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 0),
                                   &showRename);
        if (showRename != before)
            AppProfile().WriteInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), showRename);
    }
    // Asked of the library itself, so one check serves both ways of starting, whatever kept the
    // capture from beginning.
    if (!velcor_fcapturing(handle))
        return; // not confirmed: the run does not start
    m_run.BeginRun(TriggerRecording, exposure, gain);
    // The run is registered before the first trigger, so that frames arriving from it belong to a
    // run. Cameras that need single triggers get one now; the others get one request for
    // continuous frames.
    if (camera->NeedsSingleTriggers()) {
        m_run.TriggerOnce();
    } else {
        m_camera.Trigger(TriggerRunController::kContinuous);
    }
    NotifyCaptureState(Pane(), true, kBusyRecording);
}

void CCameraTriggerDlg::SaveExposureTimes()
{
    if (!m_camera.DeviceEx())
        return;
    m_camera.DeviceEx()->SetModeExposureTime(0, m_video.VideoExposure());
    const std::uint32_t t = m_trigger.ReadTriggerExposure(true);
    // A time of 0 or one outside the camera's range is not saved, and the one saved earlier
    // remains. With a maximum of 15000000, an edit of 20000000 is left out.
    if (t != 0 && t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax)
        m_camera.DeviceEx()->SetModeExposureTime(1, t);
}

void CCameraTriggerDlg::OnTriggerEvent(bool frame) { m_run.OnTriggerEvent(frame); }

// ---------------------------------------------------------------------------
// Resolutions, formats, Snap

void CCameraTriggerDlg::OnResolutionChosen(int index, int still)
{
    // The live resolution restarts the camera: the times of both modes are kept first.
    if (!still)
        SaveExposureTimes();
    // Posted and not sent, so the combo's handler has returned before the main window acts on the
    // choice.
    if (QWidget* main = MainWindow())
        PostMessage(main, wm::LiveResolution, WPARAM(index), still);
}

void CCameraTriggerDlg::OnSnap()
{
    if (!m_camera.Device())
        return;
    if (QWidget* main = MainWindow())
        SendMessage(main, WM_COMMAND, ID_CAPTURE_IMAGE);
}

void CCameraTriggerDlg::OnOptions()
{
    // The trigger options sheet opens over the live frame once it exists; until
    // then the button has nothing to open.
    if (!m_camera.Device() || TriggerMode() == 0 || !m_camera.LiveFrame())
        return;
    // In software mode (or with the software buttons on in external mode) a run
    // must end first.
    if ((TriggerMode() == 1 || TriggerMix()) && TriggerRunState() != TriggerIdle)
        return;
    CVideoFrame* frame = m_camera.LiveFrame();
    TriggerSheetContext context;
    context.captureFormat = m_capture.CaptureFormat();
    // The same preference as in ApplyTriggerOptions, so the sheet works on the camera that the
    // options are sent to.
    context.camera = frame->GetCaptureInterface() ? static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface())
                                                  : m_camera.Device();
    context.lineCount = m_camera.IoLineCount();
    context.videoHeight = GeometryOf(frame).videoHeight;
    if (const camsdk::CameraModel* model = context.camera->GetModel(); model && model->name)
        context.modelName = QString::fromUtf16(model->name);
    // These pointers lead into the live frame, so the sheet edits the frame's own sequence and
    // serial settings and not copies. The frame has to outlive the sheet.
    context.sequenceMode = &frame->SequenceModeRef();
    context.activeSequence = &frame->TriggerSequenceRef();
    context.uart = &frame->UartSettingsRef();
    context.sequence = &frame->Settings().sequence;
    context.uartCalls = State().uart;
    context.mainWindow = MainWindow();
    context.offers = State().offers;
    context.decimalSeparator = State().decimalSeparator;
    context.sequenceApplied = [this](unsigned steps) { m_trigger.SetBurstCountFromSequence(steps); };
    context.triggerMixChanged = [this] { m_trigger.OnTriggerMixChanged(); };
    CTriggerSheet sheet(frame, context);
    // The sheet lives on the stack, so the pointer holds only while DoModal runs and is cleared as
    // soon as it returns.
    m_openSheet = &sheet;
    sheet.DoModal();
    m_openSheet = nullptr;
}

LRESULT CCameraTriggerDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupReread)
        m_video.RefreshFromCamera();
    return 0;
}

// ---------------------------------------------------------------------------
// Capture state

void CCameraTriggerDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (!m_camera.Device())
        return;
    if (bits & kBusyRestarted) {
        // A restart can change what the camera offers, so the ranges are read before the trigger
        // options are sent again.
        ReadCameraRanges();
        // The restart ended any run: no button may still offer to stop it.
        TriggerRunState() = 0;
        m_run.CancelStepDelay();
        m_trigger.RestoreCaptions();
        // The restarted camera is given the trigger mode once more, since the mode itself outlives
        // a restart and only the run is reset.
        if (TriggerMode() != 0) {
            m_camera.PutTrigger(0);
            ApplyTriggerOptions();
            RefreshTriggerState();
            UpdateFrameRate();
            if (m_camera.HasExternal())
                m_trigger.ApplyBurstCount(false);
            if (MagicSwitch() && m_camera.IoLineCount() != 0 && TriggerMode() == 2)
                m_camera.Device()->IoControl(0, kIoTriggerSource, m_trigger.SourceIndex(), nullptr);
        }
    } else if (bits & kBusyLiveClosed) {
        // Without a live window the group falls back to video mode, and the exposure times of both
        // modes are saved for next time.
        TriggerMode() = 0;
        TriggerRunState() = 0;
        TriggerMix() = 0;
        m_run.CancelStepDelay();
        SaveExposureTimes();
    }
    // A group without the pane's busy word counts as not busy.
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    m_capture.OnCaptureStateChanged(bits, busy);
    if (bits & kChangesThatEnable) {
        const bool handle = m_camera.Handle() != nullptr;
        if (bits & kBusyRecording)
            m_recordLatch = false;
        // When a recording ends, bits holds 0x1 and busy is 0, so both radios come on. If busy
        // still holds 0x4 from something else, they stay off.
        Enable(kVideoRadio, handle && !(busy & kChangesThatEnable));
        Enable(kTriggerRadio, handle && !(busy & kChangesThatEnable));
    }
    // Stitching and focus stacking keep automatic exposure off while they run.
    m_video.OnCaptureStateChanged(bits, busy);
}

void CCameraTriggerDlg::ReloadValues(int factory)
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    // An ordinary reload only reads the camera again and keeps mode and run; everything below is
    // for factory values.
    if (!factory) {
        ReadCameraValues();
        return;
    }
    m_capture.ResetToFactory();
    TriggerMode() = 0;
    TriggerRunState() = 0;
    TriggerMix() = 0;
    m_run.CancelStepDelay();
    Control<QRadioButton>(kVideoRadio)->setChecked(true);
    AnnounceTriggerChanged();
    PostPaneAutoExposure();
    m_camera.PutTrigger(0);
    if (m_camera.DeviceEx()) {
        // Only the extended device keeps a time for each mode, so both pages read theirs back from
        // it before the refresh shows them.
        m_video.ReadStoredExposure();
        m_trigger.ReadStoredExposure();
    }
    RefreshTriggerState();
    UpdateFrameRate();
    ShowProgress(m_video.VideoExposure(), 1);
    ReadCameraValues();
    // Follows ReadCameraValues, which in video mode has the trigger page read the camera's
    // exposure too; the time edits then show the page's value as it stands after that.
    m_trigger.ShowTriggerExposure(m_trigger.TriggerExposure());
}
