#include "camera/CameraTriggerDlg.h"

#include "app/BrandInfo.h"
#include "app/LiveGeometry.h"
#include "app/ProcessState.h"
#include "app/TextFormat.h"
#include "camera/CameraAnchors.h"
#include "camera/CameraPane.h"
#include "camera/CameraTriggerIds.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "camera/TriggerCapturePage.h"
#include "camera/TriggerGroupCamera.h"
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
constexpr std::uint32_t kChangesThatEnable = 0xE1D;

constexpr int kSoftwareIoSource = 5;
constexpr unsigned kIoTriggerSource = 14;
constexpr unsigned kIoBurstCount = 18;
constexpr unsigned kBurstMax = 65534;

const QString kSection = QStringLiteral("CameraTrigger");

QString CameraTriggerDlgStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// The groups whose windows exist, for the camera thread's exposure callback.
std::mutex g_groupsMutex;
std::set<void*> g_groups;

void ExposureCallback(void* context)
{
    std::lock_guard lock(g_groupsMutex);
    if (g_groups.count(context) != 0) {
        // A posted message, marked as handed over between the threads.
        PostMessage(static_cast<CCameraTriggerDlg*>(context), wm::CameraGroupReread);
    }
}

} // namespace

class CCameraTriggerDlg::RunTarget : public TriggerRunTarget
{
public:
    explicit RunTarget(CCameraTriggerDlg& group) : m_group(group) {}

    bool HasCamera() const override { return m_group.m_camera.Device() != nullptr; }
    bool HasAnyTrigger() const override { return m_group.m_camera.HasAnyTrigger(); }
    bool IsCurrentGroup() const override { return m_group.IsCurrentGroup(); }
    bool NeedsSingleTriggers() const override
    {
        camsdk::ICameraDevice* camera = m_group.m_camera.Device();
        return camera && camera->NeedsSingleTriggers();
    }
    void TriggerTimeout(unsigned& percent, unsigned& extraMs, unsigned& minimumMs) const override
    {
        if (camsdk::ICameraDevice* camera = m_group.m_camera.Device())
            camera->GetTriggerTimeout(&percent, &extraMs, &minimumMs);
    }
    std::uint32_t TriggerExposure() const override { return m_group.m_triggerExposure; }
    void Trigger(unsigned short count) override { m_group.Trigger(count); }
    void PutTrigger(int state) override { m_group.PutTrigger(state); }
    int SequenceMode() const override { return m_group.SequenceMode(); }
    std::vector<SequenceStep> SequenceSteps() const override
    {
        const CVideoFrame* frame = m_group.LiveFrame();
        return frame ? frame->TriggerSequence().steps : std::vector<SequenceStep>();
    }
    void ApplyStepValues(const SequenceStep& step) override
    {
        if (step.exposure != 0 && m_group.m_camera.DeviceEx())
            m_group.m_camera.DeviceEx()->SetModeExposureTime(1, step.exposure);
        if (step.gain != 0)
            if (camsdk::ICameraDevice* camera = m_group.m_camera.Device())
                camera->SetGain(std::uint16_t(step.gain));
    }
    void SetBurst(unsigned count, unsigned done) override
    {
        if (CVideoFrame* frame = m_group.LiveFrame())
            frame->SetBurst(count, done);
    }
    bool ReadRunEdits(std::uint32_t& exposure, int& gain) override { return m_group.ReadRunEdits(exposure, gain); }
    void ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain) override
    {
        m_group.ApplyRunEdits(run, exposure, gain);
    }
    bool PrepareBurst(std::uint32_t exposure, int gain, unsigned& count) override
    {
        return m_group.PrepareBurst(exposure, gain, count);
    }

private:
    CCameraTriggerDlg& m_group;
};

CCameraTriggerDlg::CCameraTriggerDlg(const CameraState& state, int noStillCombo)
    : MessageReceiver(state), m_noStillCombo(noStillCombo), m_camera(State()), m_video(m_camera), m_capture(m_camera, !noStillCombo), m_runTarget(std::make_unique<RunTarget>(*this)),
      m_run(*m_runTarget)
{
    connect(&m_capture, &TriggerCapturePage::resolutionChosen, this, &CCameraTriggerDlg::OnResolutionChosen);
    connect(&m_capture, &TriggerCapturePage::snapClicked, this, &CCameraTriggerDlg::OnSnap);
    connect(&m_capture, &TriggerCapturePage::recordClicked, this, &CCameraTriggerDlg::OnRecord);
    connect(&m_run, &TriggerRunController::runStarted, this, &CCameraTriggerDlg::OnRunStarted);
    connect(&m_run, &TriggerRunController::runEnded, this, &CCameraTriggerDlg::OnRunEnded);
    connect(&m_run, &TriggerRunController::burstDone, this, [this] { ApplyBurstCount(false); });
    connect(&m_run, &TriggerRunController::progressChanged, this, &CCameraTriggerDlg::ShowProgress);
    connect(&m_run, &TriggerRunController::frameRateChanged, this, &CCameraTriggerDlg::UpdateFrameRate);
    connect(&m_run, &TriggerRunController::controlsChanged, this, &CCameraTriggerDlg::UpdateTriggerControls);
    connect(&m_video, &TriggerVideoPage::autoExposureChanged, this, &CCameraTriggerDlg::PostPaneAutoExposure);
    connect(&m_video, &TriggerVideoPage::exposureTimeChanged, this, [this](std::uint32_t time) { ShowProgress(time, 1); });
    std::lock_guard lock(g_groupsMutex);
    g_groups.insert(this);
}

CCameraTriggerDlg::~CCameraTriggerDlg()
{
    {
        std::lock_guard lock(g_groupsMutex);
        g_groups.erase(this);
    }
}

// ---------------------------------------------------------------------------
// Controls

void CCameraTriggerDlg::CreateControls()
{
    AddLayoutItems({{kSnap, AnchorLeftHalf}, {kRecord, AnchorRightHalf}, {kPreview, AnchorStretch},
                    {kSource, AnchorStretch}, {kFormat, AnchorStretch}, {kVideoRadio, AnchorLeftHalf},
                    {kTriggerRadio, AnchorRightHalf}, {kTargetText, AnchorRight},
                    {kExposureButton, AnchorRightToo}, {trigger_ids::kGainButton, AnchorRightToo}, {trigger_ids::kTargetSlider, AnchorStretch},
                    {kExposureSlider, AnchorStretch}, {trigger_ids::kGainSlider, AnchorStretch}, {kSingle, AnchorLeftHalf},
                    {kLoop, AnchorRightHalf}, {kTrigGainLabel, AnchorNone}, {kTrigGain, AnchorNone},
                    {kTrigGainUpDown, AnchorNone}, {kUnitS, AnchorNone}, {kUnitMs, AnchorNone},
                    {kUnitUs, AnchorNone}, {kMultiple, AnchorNone}, {kOptions, AnchorNone}, {kBurst, AnchorNone},
                    {kBurstUpDown, AnchorNone}});
    if (!m_noStillCombo)
        AddLayoutItems({{trigger_ids::kStill, AnchorStretch}});

    constexpr int width = 220, margin = 4, row = 24, labelWidth = 56, right = 64;
    const int full = width - 2 * margin;
    int y = margin;
    auto make = [this](QWidget* w, int id, const QRect& rect) {
        w->setObjectName(QString::number(id));
        w->setGeometry(rect);
        return w;
    };
    const TriggerPageGrid grid{width, margin, row, labelWidth, right};
    // Resolutions and format.
    y = m_capture.CreateChoices(this, grid, y);
    const int half = width / 2;
    make(new QRadioButton(this), kVideoRadio, QRect(margin, y, half - margin - 2, row - 4));
    make(new QRadioButton(this), kTriggerRadio, QRect(half + 2, y, half - margin - 2, row - 4));
    y += row;

    // The video block.
    const int videoTop = y;
    y = m_video.CreateControls(this, grid, y);
    const int videoBottom = y;

    // The trigger block, made below the video block; OnInitDialog moves it up.
    constexpr int sourceLabelWidth = 96;
    make(new QLabel(this), kSourceLabel, QRect(margin, y + 2, sourceLabelWidth, row - 4));
    make(new QComboBox(this), kSource, QRect(margin + sourceLabelWidth, y, full - sourceLabelWidth, row - 4));
    y += row;
    make(new QLabel(this), kTimeLabel, QRect(margin, y, full, row - 4));
    y += row;
    const int column = full / 3;
    const int edit = column - 36;
    const std::pair<int, int> parts[] = {{kSeconds, kSecondsUpDown}, {kMillis, kMillisUpDown},
                                         {kMicros, kMicrosUpDown}};
    const int units[] = {kUnitS, kUnitMs, kUnitUs};
    for (int i = 0; i < 3; ++i) {
        const int left = margin + i * column;
        auto* e = static_cast<QLineEdit*>(make(new QLineEdit(this), parts[i].first, QRect(left, y, edit, row - 4)));
        auto* spin = static_cast<CSpinButtonCtrl*>(
            make(new CSpinButtonCtrl(this), parts[i].second, QRect(left + edit, y, 12, row - 4)));
        spin->SetBuddy(e);
        make(new QLabel(this), units[i], QRect(left + edit + 14, y + 2, 20, row - 4));
    }
    y += row;
    make(new QLabel(this), kTrigGainLabel, QRect(width - margin - right - labelWidth, y + 2, labelWidth, row - 4));
    auto* gain = static_cast<QLineEdit*>(
        make(new QLineEdit(this), kTrigGain, QRect(width - margin - right, y, right - 14, row - 4)));
    static_cast<CSpinButtonCtrl*>(make(new CSpinButtonCtrl(this), kTrigGainUpDown,
                                       QRect(width - margin - 13, y, 12, row - 4)))
        ->SetBuddy(gain);
    y += row;
    make(new QPushButton(this), kSingle, QRect(margin, y, half - margin - 2, row - 2));
    make(new QPushButton(this), kLoop, QRect(half + 2, y, half - margin - 2, row - 2));
    y += row;
    make(new QPushButton(this), kMultiple, QRect(margin, y, column - 2, row - 2));
    auto* burst = static_cast<QLineEdit*>(make(new QLineEdit(this), kBurst, QRect(margin + column, y, column - 14, row - 4)));
    static_cast<CSpinButtonCtrl*>(
        make(new CSpinButtonCtrl(this), kBurstUpDown, QRect(margin + 2 * column - 14, y, 12, row - 4)))
        ->SetBuddy(burst);
    make(new QPushButton(this), kOptions, QRect(margin + 2 * column, y, column, row - 2));
    y += row;
    Q_UNUSED(videoTop);
    Q_UNUSED(videoBottom);

    // Snap and Record.
    y = m_capture.CreateButtons(this, grid, y);
    resize(width, y + margin);

    connect(Control<QRadioButton>(kVideoRadio), &QRadioButton::clicked, this, [this] { OnVideoMode(); });
    connect(Control<QRadioButton>(kTriggerRadio), &QRadioButton::clicked, this, [this] { OnTriggerMode(); });
    connect(Control<QComboBox>(kSource), &QComboBox::activated, this, [this] { OnTriggerSourceChanged(); });
    connect(Control<QPushButton>(kSingle), &QPushButton::clicked, this, [this] { OnSingle(); });
    connect(Control<QPushButton>(kLoop), &QPushButton::clicked, this, [this] { OnLoop(); });
    connect(Control<QPushButton>(kMultiple), &QPushButton::clicked, this, [this] { OnMultiple(); });
    connect(Control<QPushButton>(kOptions), &QPushButton::clicked, this, [this] { OnOptions(); });
    for (int id : {kSeconds, kMillis, kMicros})
        connect(Control<QLineEdit>(id), &QLineEdit::textEdited, this, [this] { OnTimeEdited(); });
    connect(Control<QLineEdit>(kTrigGain), &QLineEdit::textEdited, this, [this] { OnGainEdited(); });
    connect(Control<QLineEdit>(kBurst), &QLineEdit::textEdited, this, [this] { OnBurstEdited(); });
}

void CCameraTriggerDlg::TakeStartState()
{
    if (IsInitialised())
        return;
    if (MagicSwitch())
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
    TriggerMode() = 0;
    TriggerRunState() = 0;
    TriggerMix() = 0;
    m_startStateTaken = true;
}

void CCameraTriggerDlg::InitCameraDialog(const QString& templateName)
{
    // Set up after start-up took its state: the controls see the values start-up
    // left, and the values of now are put back afterwards.
    const bool late = std::exchange(m_startStateTaken, false);
    const std::uint8_t mode = TriggerMode(), run = TriggerRunState(), mix = TriggerMix();
    if (late) {
        TriggerMode() = 0;
        TriggerRunState() = 0;
        TriggerMix() = 0;
        m_settingUpLate = true;
    }
    ThemeChildren(false);
    parlo_dialog(this, templateName);
    OnInitDialog();
    InitDialogControls();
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
    if (!sourceLabel || !box || !multiple || !gainSlider)
        return;
    const int up = sourceLabel->geometry().top() - box->geometry().top();
    // Measured before the move: what the trigger block adds below the video block.
    const int shorter = multiple->geometry().bottom() - gainSlider->geometry().bottom();
    for (int id : kTriggerControls)
        if (QWidget* c = Control<QWidget>(id))
            c->move(c->x(), c->y() - up);
    if (shorter > 0) {
        for (int id : {kSnap, kRecord})
            if (QWidget* c = Control<QWidget>(id))
                c->move(c->x(), c->y() - shorter);
        resize(width(), height() - shorter);
    }
}

void CCameraTriggerDlg::InitDialogControls()
{
    if (QLabel* us = Control<QLabel>(kUnitUs))
        us->setText(CameraTriggerDlgStr("ids_us"));
    for (int id : {kVideoRadio, kTriggerRadio})
        if (QRadioButton* radio = Control<QRadioButton>(id))
            radio->resize(radio->sizeHint().width(), radio->height());
    m_captions[0] = Control<QPushButton>(kMultiple)->text();
    m_captions[1] = Control<QPushButton>(kLoop)->text();
    m_captions[2] = Control<QPushButton>(kSingle)->text();
    Control<QLineEdit>(kBurst)->setMaxLength(5);
    Control<CSpinButtonCtrl>(kBurstUpDown)->SetRange32(1, int(kBurstMax));
    int count = AppProfile().GetInt(kSection, QStringLiteral("SeqNum"), 1);
    if (count < 1 || count > int(kBurstMax))
        count = 1;
    m_run.SetBurstCount(std::uint16_t(count));
    Control<QLineEdit>(kBurst)->setText(QString::number(count));
    Control<QLineEdit>(kTrigGain)->setMaxLength(5);
    for (int id : {kSeconds, kMillis, kMicros})
        Control<QLineEdit>(id)->setMaxLength(6);
    Control<CSpinButtonCtrl>(kMillisUpDown)->SetRange32(0, 999999);
    Control<CSpinButtonCtrl>(kMicrosUpDown)->SetRange32(0, 999999);
    m_video.InitControls();
    m_capture.InitControls();
    RefreshTriggerState();
}

void CCameraTriggerDlg::RelayoutControls()
{
    CCameraBaseDlg::RelayoutControls();
    if (!IsInitialised())
        return;
    const int shift = width() - m_initialWidth;
    // Each value's name ends where its value begins: the time's value widens to
    // the left for the longest time the camera takes.
    for (const auto& [label, value] : {std::pair{trigger_ids::kTargetLabel, kTargetText}, std::pair{kExposureLabel, kExposureButton},
                                       std::pair{kGainLabel, trigger_ids::kGainButton}})
        if (QWidget* name = Control<QWidget>(label); name && Control<QWidget>(value))
            name->resize(std::max(0, Control<QWidget>(value)->x() - 4 - name->x()), name->height());
    // The gain row keeps its distance from the right edge.
    for (int id : {kTrigGainLabel, kTrigGain, kTrigGainUpDown}) {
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
    const int column = (width() - 2 * margin - 2 * gap) / 3;
    multiple->setGeometry(margin, multiple->y(), column, multiple->height());
    const int spin = upDown->width();
    burst->setGeometry(margin + column + gap, burst->y(), column - spin, burst->height());
    upDown->setGeometry(margin + 2 * column + gap - spin, upDown->y(), spin, upDown->height());
    options->setGeometry(margin + 2 * (column + gap), options->y(), column, options->height());
}

// ---------------------------------------------------------------------------
// Helpers

void CCameraTriggerDlg::Enable(int id, bool on) const
{
    if (QWidget* c = Control<QWidget>(id))
        c->setEnabled(on);
}

void CCameraTriggerDlg::Show(int id, bool on) const
{
    if (QWidget* c = Control<QWidget>(id))
        c->setVisible(on);
}

bool CCameraTriggerDlg::SoftwareAllowed() const { return TriggerRunController::SoftwareAllowed(); }

CVideoFrame* CCameraTriggerDlg::LiveFrame() const { return qobject_cast<CVideoFrame*>(g_pLiveFrame.Get()); }

int CCameraTriggerDlg::SequenceMode() const
{
    const CVideoFrame* frame = LiveFrame();
    return frame ? frame->SequenceMode() : 0;
}

unsigned CCameraTriggerDlg::SequenceSteps() const
{
    const CVideoFrame* frame = LiveFrame();
    return frame ? unsigned(frame->TriggerSequence().steps.size()) : 0;
}

bool CCameraTriggerDlg::SequenceActive() const { return SequenceMode() != 0 && SequenceSteps() > 0; }

bool CCameraTriggerDlg::IsCurrentGroup() const
{
    const CCameraPane* pane = Pane();
    return !pane || pane->DeviceType() == (m_noStillCombo ? 8 : 13);
}

QWidget* CCameraTriggerDlg::MainWindow() const
{
    QWidget* top = window();
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    return top != this ? top : nullptr;
}

void CCameraTriggerDlg::AnnounceTriggerChanged() { NotifyCaptureState(false, kBusyTriggerChanged); }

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
    if (TriggerRunState() == TriggerBurst || (TriggerMode() == 2 && m_run.BurstCount() > 1)) {
        status.triggerSource = TriggerMode() == 2 && !TriggerMix() ? 2 : 1;
        status.triggeredFrames = m_run.BurstFramesDone();
        status.expectedFrames = m_run.BurstCount();
    } else {
        status.triggerSource = 0;
    }
    if (CVideoFrame* frame = LiveFrame())
        UpdateFrameRateStatus(frame);
}

void CCameraTriggerDlg::ShowProgress(std::uint32_t time, int mode)
{
    CScopeFrame* frame = g_pLiveFrame.Get();
    if (!frame)
        return;
    // Modes 1 and 2 count microseconds, mode 3 milliseconds; the pane counts tenths.
    const unsigned tenths = mode == 3 ? time / 100 : time / 100000;
    StartExposureProgress(frame, mode == 0 ? 0 : std::max(1u, tenths), mode == 3 ? 3 : (mode == 0 ? 0 : 1));
}

void CCameraTriggerDlg::PutTrigger(int state)
{
    if (void* handle = m_camera.Handle())
        velcor_put_trigger(static_cast<HVELCOR>(handle), TriggerMode(), state);
}

void CCameraTriggerDlg::Trigger(unsigned short count)
{
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->Trigger(count);
}

void CCameraTriggerDlg::RestoreCaptions()
{
    Control<QPushButton>(kLoop)->setText(m_captions[1]);
    Control<QPushButton>(kSingle)->setText(m_captions[2]);
    SetMultipleCaption();
}

void CCameraTriggerDlg::SetMultipleCaption()
{
    Control<QPushButton>(kMultiple)->setText(TriggerMode() != 0 && SequenceMode() != 0 ? CameraTriggerDlgStr("ids_squ")
                                                                                        : m_captions[0]);
}

void CCameraTriggerDlg::StoreTriggerExposure(std::uint32_t exposure)
{
    if (m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(1, exposure);
    m_triggerExposure = exposure;
}

void CCameraTriggerDlg::Inform(QWidget* focus, const QString& text, unsigned type)
{
    if (focus)
        focus->setFocus();
    AfxMessageBox(text, type);
}

// ---------------------------------------------------------------------------
// Set-up

void CCameraTriggerDlg::OnCameraDetach()
{
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->SetExposureCallback(nullptr, nullptr);
}

void CCameraTriggerDlg::SetupFromCamera()
{
    if (!IsInitialised())
        return;
    camsdk::ICameraDevice* camera = m_camera.Device();
    m_camera.TakeExtended();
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
        RestoreCaptions();
        m_capture.ClearCamera();
        Enable(kSource, false);
        m_run.SetWatching(false);
        m_run.CancelStepDelay();
        return;
    }
    m_recordLatch = false;
    m_capture.ShowCameraIcons();

    m_updating = true;
    QComboBox* source = Control<QComboBox>(kSource);
    source->clear();
    if (m_camera.IoLineCount() != 0) {
        for (const char* key : {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw", "ids_sw"})
            source->addItem(CameraTriggerDlgStr(key));
        source->setCurrentIndex(std::clamp(AppProfile().GetInt(kSection, QStringLiteral("IoSource"), 0), 0, 5));
    } else {
        source->addItem(CameraTriggerDlgStr("ids_sw"));
        source->addItem(CameraTriggerDlgStr("ids_extrigger"));
        source->setCurrentIndex(std::clamp(AppProfile().GetInt(kSection, QStringLiteral("Source"), 0), 0, 1));
    }
    m_updating = false;
    source->setEnabled(m_camera.HasExternal());

    m_camera.ReadRanges();
    unsigned trigger = m_camera.Ranges().exposureDefault;
    if (!m_camera.DeviceEx() || m_camera.DeviceEx()->GetModeExposureTime(1, &trigger) < 0)
        trigger = m_camera.Ranges().exposureDefault;
    m_triggerExposure = trigger;
    ShowTriggerExposure(trigger);
    TriggerMix() = 0;
    Control<QRadioButton>(kVideoRadio)->setChecked(TriggerMode() == 0);
    Control<QRadioButton>(kTriggerRadio)->setChecked(TriggerMode() != 0);
    for (int id : {kVideoRadio, kTriggerRadio, kSnap, kRecord, trigger_ids::kAutoBox})
        Enable(id, true);
    RefreshTriggerState();
    UpdateFrameRate();
    if (m_camera.HasExternal())
        ApplyBurstCount(false);
    camera->SetExposureCallback(&ExposureCallback, this);
    ReadCameraRanges();
    m_capture.FillResolutionCombos();
    FitExposureButton();
    Enable(kFormat, true);
    m_run.SetWatching(true);
    if (TriggerMode() != 0) {
        const std::uint32_t t = ReadTriggerExposure(false);
        if (t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax && t != 0)
            StoreTriggerExposure(t);
    }
}

void CCameraTriggerDlg::FitExposureButton()
{
    const QString longest = QStringLiteral("%1s999.999ms").arg(m_camera.Ranges().exposureMax / 1000000);
    const int w = QFontMetrics(Control<QWidget>(kExposureButton)->font()).horizontalAdvance(longest);
    if (w <= 0)
        return;
    QRect rect = FindLayoutItem(kExposureButton).rect;
    if (!rect.isValid())
        return;
    rect.setLeft(rect.right() - (w + DpiScaleX(16)));
    SetLayoutRect(kExposureButton, rect);
    RelayoutControls();
}

void CCameraTriggerDlg::ReadCameraRanges()
{
    if (!m_camera.Device())
        return;
    m_camera.ReadRanges();
    m_video.ReadRanges();
    Control<CSpinButtonCtrl>(kSecondsUpDown)->SetRange32(0, int(m_camera.Ranges().exposureMax / 1000000));
    Control<CSpinButtonCtrl>(kTrigGainUpDown)->SetRange32(m_camera.Ranges().gainMin, m_camera.Ranges().gainMax);
    m_video.ReadVideoExposure();
    ReadCameraValues();
    if (TriggerMode() == 0)
        ShowProgress(m_video.VideoExposure(), 1);
    else
        ClearProgress();
}

void CCameraTriggerDlg::ReadCameraValues()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    if (TriggerRunState() == 0 || TriggerMode() == 0) {
        unsigned t = m_camera.Ranges().exposureDefault;
        if (!m_camera.DeviceEx() || m_camera.DeviceEx()->GetModeExposureTime(1, &t) < 0)
            t = m_camera.Ranges().exposureDefault;
        m_triggerExposure = t;
        ShowTriggerExposure(t);
    }
    m_video.ReadCameraValues();
    unsigned short gain = 0;
    if (camera->GetGain(&gain) >= 0) {
        if (TriggerMode() != 0) {
            Control<QLineEdit>(kTrigGain)->setText(QString::number(gain));
            m_gainEdited = false;
        } else {
            m_video.ShowGain(gain);
        }
    }
}

// ---------------------------------------------------------------------------
// Mode refresh and enabling

void CCameraTriggerDlg::RefreshTriggerState()
{
    // Start-up stored the mode already for a group set up later.
    if (MagicSwitch() && !m_settingUpLate)
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
    SetMultipleCaption();
    const bool camera = m_camera.Device() != nullptr;
    Enable(kSnap, camera);
    if (TriggerMode() != 0) {
        for (int id : {trigger_ids::kAutoBox, trigger_ids::kTargetSlider, kExposureSlider, trigger_ids::kGainSlider, kExposureButton, trigger_ids::kGainButton, kRecord})
            Enable(id, false);
        Enable(kTrigGain, camera);
        Enable(kTrigGainUpDown, camera);
        UpdateTriggerControls();
    } else {
        m_video.ShowCameraExposure();
        for (int id : kTimeEdits)
            Enable(id, false);
        for (int id : {kTrigGain, kTrigGainUpDown, kBurst, kBurstUpDown, kOptions, kSource})
            Enable(id, false);
        UpdateTriggerButtons();
        Enable(kRecord, camera && m_camera.Handle());
        Enable(trigger_ids::kAutoBox, camera);
        m_video.UpdateExposureControls();
        if (camera)
            QMetaObject::invokeMethod(&m_video, [this] { m_video.RefreshFromCamera(); }, Qt::QueuedConnection);
        Control<QPushButton>(kLoop)->setText(m_captions[1]);
        Control<QPushButton>(kSingle)->setText(m_captions[2]);
        Enable(kPreview, Control<QComboBox>(kPreview)->count() > 0);
    }
    const bool video = TriggerMode() == 0;
    m_video.Show(video);
    for (int id : kTriggerControls)
        Show(id, !video);
}

void CCameraTriggerDlg::UpdateTriggerControls()
{
    if (TriggerMode() == 0)
        return;
    const bool camera = m_camera.Device() != nullptr;
    const bool idle = TriggerRunState() == 0;
    const bool hasItems = Control<QComboBox>(kPreview)->count() > 0;
    bool editsOn = false, previewOn = false;
    if (m_camera.HasExternal()) {
        Enable(kSource, camera);
        if (SoftwareAllowed()) {
            editsOn = idle;
            previewOn = hasItems && idle;
        } else {
            editsOn = true;
            previewOn = hasItems;
        }
    } else {
        Control<QComboBox>(kSource)->setCurrentIndex(0);
        Enable(kSource, false);
        editsOn = idle;
        previewOn = hasItems && idle;
    }
    editsOn = editsOn && camera;
    for (int id : kTimeEdits)
        Enable(id, editsOn);
    for (int id : {kBurst, kBurstUpDown, kOptions, kTrigGain, kTrigGainUpDown})
        Enable(id, editsOn);
    if (m_camera.HasExternal() && !SoftwareAllowed() && m_camera.SingleFrameOnly()) {
        Control<QLineEdit>(kBurst)->setText(QStringLiteral("1"));
        Enable(kBurst, false);
        Enable(kBurstUpDown, false);
    }
    Enable(kPreview, previewOn && camera);
    UpdateTriggerButtons();
    m_capture.UpdateRecordButton();
    AnnounceTriggerChanged();
}

void CCameraTriggerDlg::UpdateTriggerButtons()
{
    if (!m_camera.HasAnyTrigger())
        return;
    const bool camera = m_camera.Device() != nullptr;
    if (!camera || TriggerMode() == 0 || (m_camera.HasExternal() && TriggerMode() == 2 && !TriggerMix())) {
        for (int id : {kSingle, kLoop, kMultiple})
            Enable(id, false);
        return;
    }
    const int run = TriggerRunState();
    Enable(kSingle, run == 0 || run == 1);
    Enable(kLoop, run == 0 || run == 2);
    Enable(kMultiple, run == 0 || run == 4);
}

// ---------------------------------------------------------------------------
// Trigger exposure, gain and burst count

std::uint32_t CCameraTriggerDlg::ReadTriggerExposure(bool silent)
{
    QLineEdit* fields[3] = {Control<QLineEdit>(kSeconds), Control<QLineEdit>(kMillis), Control<QLineEdit>(kMicros)};
    // The total first, against the widest range: only the text can be wrong here.
    const ExposureEntry entry = CheckExposureParts(fields[0]->text(), fields[1]->text(), fields[2]->text(), 0,
                                                   0xFFFFFFFFu, g_decimalSeparator);
    if (entry.error == ExposureEntry::Error::Invalid) {
        if (!silent)
            Inform(fields[std::clamp(entry.invalidField, 0, 2)], CameraTriggerDlgStr("ids_exptimeinvalid"), MB_ICONINFORMATION);
        return 0;
    }
    const bool above32 = entry.error == ExposureEntry::Error::OutOfRange;
    const std::uint32_t total = above32 ? 0 : entry.value;
    const bool outside = above32 || (total != 0 && (total < m_camera.Ranges().exposureMin || total > m_camera.Ranges().exposureMax));
    if (m_camera.Ranges().exposureMin == 0 || m_camera.Ranges().exposureMax == 0 || !outside)
        return total;
    const bool anyEmpty = fields[0]->text().trimmed().isEmpty() || fields[1]->text().trimmed().isEmpty() ||
                          fields[2]->text().trimmed().isEmpty();
    if (silent || anyEmpty)
        return 0;
    const QString text = FillTextFields(CameraTriggerDlgStr("ids_exptimeoutofrange"),
                                        {FormatExposureTime(m_camera.Ranges().exposureMin), FormatExposureTime(m_camera.Ranges().exposureMax)});
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDOK)
        ShowTriggerExposure(!above32 && total < m_camera.Ranges().exposureMin ? m_camera.Ranges().exposureMin : m_camera.Ranges().exposureMax);
    return 0;
}

void CCameraTriggerDlg::ShowTriggerExposure(std::uint32_t exposure)
{
    Control<QLineEdit>(kSeconds)->setText(QString::number(exposure / 1000000));
    Control<QLineEdit>(kMillis)->setText(QString::number(exposure % 1000000 / 1000));
    Control<QLineEdit>(kMicros)->setText(QString::number(exposure % 1000));
}

int CCameraTriggerDlg::ReadTriggerGain()
{
    QLineEdit* edit = Control<QLineEdit>(kTrigGain);
    bool ok = false;
    const unsigned value = edit->text().trimmed().toUInt(&ok);
    if (!ok) {
        Inform(edit, FillTextFields(QStringLiteral("%s: %s"), {CameraTriggerDlgStr("ids_gain"), CameraTriggerDlgStr("ids_inputv")}), MB_ICONSTOP);
        return -1;
    }
    if (value < m_camera.Ranges().gainMin || value > m_camera.Ranges().gainMax) {
        Inform(edit,
               FillTextFields(QStringLiteral("%s: %s\r\n[%hu, %hu]"),
                              {CameraTriggerDlgStr("ids_gain"), CameraTriggerDlgStr("ids_outofrange"), QString::number(m_camera.Ranges().gainMin),
                               QString::number(m_camera.Ranges().gainMax)}),
               MB_ICONINFORMATION);
        return -1;
    }
    return int(value);
}

void CCameraTriggerDlg::ApplyEditedGain()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera || (!m_gainEdited && !SequenceActive()))
        return;
    const int gain = ReadTriggerGain();
    if (gain < 0)
        return;
    camera->SetGain(std::uint16_t(gain));
    m_gainEdited = false;
}

void CCameraTriggerDlg::OnTimeEdited()
{
    if (!m_camera.Device() || TriggerMode() != 2 || SequenceMode() == 2)
        return;
    const std::uint32_t t = ReadTriggerExposure(false);
    if (t != 0 && t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax)
        StoreTriggerExposure(t);
}

void CCameraTriggerDlg::OnGainEdited()
{
    if (!m_camera.Device() || TriggerMode() != 2 || SequenceMode() == 2)
        return;
    m_gainEdited = true;
    ApplyEditedGain();
}

void CCameraTriggerDlg::OnBurstEdited()
{
    if (m_camera.Device() && !m_updating)
        ApplyBurstCount(true);
}

bool CCameraTriggerDlg::ApplyBurstCount(bool showMessages)
{
    if (TriggerMode() != 2)
        return false;
    QLineEdit* edit = Control<QLineEdit>(kBurst);
    bool ok = false;
    const qulonglong count = edit->text().trimmed().toULongLong(&ok);
    if (!ok) {
        if (showMessages)
            Inform(edit, CameraTriggerDlgStr("ids_integerinvalid"), MB_ICONINFORMATION);
        return false;
    }
    if (count < 1 || count > kBurstMax) {
        if (showMessages)
            Inform(edit, FillTextFields(CameraTriggerDlgStr("ids_intminmax"), {QStringLiteral("1"), QString::number(kBurstMax)}),
                   MB_ICONINFORMATION);
        return false;
    }
    m_run.SetBurstCount(std::uint16_t(count));
    AppProfile().WriteInt(kSection, QStringLiteral("SeqNum"), int(count));
    if (camsdk::ICameraDevice* camera = m_camera.Device())
        camera->IoControl(0, kIoBurstCount, int(count), nullptr);
    return true;
}

void CCameraTriggerDlg::SetBurstCountFromSequence(unsigned steps)
{
    if (SequenceActive())
        Control<QLineEdit>(kBurst)->setText(QString::number(steps));
    SetMultipleCaption();
}

// ---------------------------------------------------------------------------
// Mode changes

void CCameraTriggerDlg::ApplyTriggerOptions()
{
    CVideoFrame* frame = LiveFrame();
    auto* camera = frame && frame->GetCaptureInterface() ? static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface()) : m_camera.Device();
    if (!camera)
        return;
    int value = TriggerMode();
    if (TriggerMode() == 2 && CameraHasSequencer())
        value = TriggerMix() ? 3 : 2;
    camera->SetOption(camsdk::kOptionTrigger, value);
    if (!CameraHasSequencer() || TriggerMode() == 0)
        return;
    const int mode = SequenceMode();
    camera->SetOption(camsdk::kOptionSequencer, mode == 2 ? 1 : 0);
    if (mode != 2)
        return;
    const unsigned n = SequenceSteps();
    camera->SetOption(camsdk::kOptionSequencerSteps, int(n));
    for (unsigned i = 1; i < n; ++i) {
        camera->SetOption(i | camsdk::kOptionSequenceExposure, int(StepExposure(i)));
        camera->SetOption(i | camsdk::kOptionSequenceGain, int(StepGain(i)));
    }
}

std::uint32_t CCameraTriggerDlg::StepExposure(unsigned step) const
{
    const CVideoFrame* frame = LiveFrame();
    return frame ? TriggerRunController::StepExposure(frame->TriggerSequence().steps, step) : 0;
}

std::uint32_t CCameraTriggerDlg::StepGain(unsigned step) const
{
    const CVideoFrame* frame = LiveFrame();
    if (!frame)
        return 0;
    const auto& steps = frame->TriggerSequence().steps;
    for (int i = int(std::min<std::size_t>(step, steps.size() - 1)); i >= 0; --i)
        if (steps[std::size_t(i)].gain != 0)
            return steps[std::size_t(i)].gain;
    return 0;
}

void CCameraTriggerDlg::OnVideoMode()
{
    if (!m_camera.Device() || TriggerMode() == 0)
        return;
    TriggerMode() = 0;
    TriggerRunState() = 0;
    TriggerMix() = 0;
    m_run.CancelStepDelay();
    ApplyEditedGain();
    unsigned short gain = 0;
    if (m_camera.Device()->GetGain(&gain) >= 0)
        m_video.ShowGain(gain);
    AnnounceTriggerChanged();
    PostPaneAutoExposure();
    PutTrigger(0);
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
    if (m_camera.DeviceEx())
        m_camera.DeviceEx()->SetModeExposureTime(0, m_video.VideoExposure());
    Control<QRadioButton>(kTriggerRadio)->setChecked(true);
    // The gain edit shows the camera's gain before anything reads it.
    unsigned short gain = 0;
    if (m_camera.Device()->GetGain(&gain) >= 0)
        Control<QLineEdit>(kTrigGain)->setText(QString::number(gain));
    m_gainEdited = false;
    if (m_camera.HasExternal()) {
        const int index = Control<QComboBox>(kSource)->currentIndex();
        const bool software = m_camera.IoLineCount() != 0 ? index == kSoftwareIoSource : index == 0;
        TriggerMode() = software ? 1 : 2;
        if (TriggerMode() == 2) {
            OnTriggerSourceChanged();
            PostPaneAutoExposure();
            ClearProgress();
            NotifyPreciseGroup();
            return;
        }
        TriggerMix() = 0;
    } else {
        TriggerMode() = 1;
        TriggerMix() = 0;
    }
    const std::uint32_t t = ReadTriggerExposure(false);
    if (t != 0 && t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax)
        StoreTriggerExposure(t);
    PostPaneAutoExposure();
    AnnounceTriggerChanged();
    PutTrigger(0);
    ApplyTriggerOptions();
    RefreshTriggerState();
    UpdateFrameRate();
    ClearProgress();
    NotifyPreciseGroup();
}

void CCameraTriggerDlg::OnTriggerSourceChanged()
{
    if (!m_camera.Device() || m_updating)
        return;
    const int index = Control<QComboBox>(kSource)->currentIndex();
    if (m_camera.IoLineCount() != 0) {
        AppProfile().WriteInt(kSection, QStringLiteral("IoSource"), index);
        if (TriggerMode() != 0)
            TriggerMode() = index == kSoftwareIoSource ? 1 : 2;
    } else if (m_camera.HasExternal()) {
        AppProfile().WriteInt(kSection, QStringLiteral("Source"), index);
        if (TriggerMode() != 0)
            TriggerMode() = index == 1 ? 2 : 1;
    }
    if (TriggerMode() == 0)
        return;
    m_run.CancelStepDelay();
    TriggerRunState() = 0;
    if (TriggerMode() == 2) {
        TriggerMix() = CameraHasSequencer()
                           ? std::uint8_t(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"), TriggerMix()) != 0)
                           : 0;
        Control<QPushButton>(kLoop)->setText(m_captions[1]);
        Control<QPushButton>(kSingle)->setText(m_captions[2]);
        if (m_camera.SingleFrameOnly())
            Control<QLineEdit>(kBurst)->setText(QStringLiteral("1"));
    } else {
        TriggerMix() = 0;
    }
    SetMultipleCaption();
    PutTrigger(0);
    ApplyTriggerOptions();
    if (m_camera.IoLineCount() != 0)
        m_camera.Device()->IoControl(0, kIoTriggerSource, index, nullptr);
    RefreshTriggerState();
    if (TriggerMode() == 2) {
        StartBurst(false);
    } else {
        UpdateTriggerControls();
        UpdateFrameRate();
    }
    if (MagicSwitch())
        AppProfile().WriteInt(kSection, QStringLiteral("Trigger"), TriggerMode());
}

// ---------------------------------------------------------------------------
// Runs

void CCameraTriggerDlg::OnRunStarted(TriggerRun run)
{
    const int button = run == TriggerSingle ? kSingle : run == TriggerLoop ? kLoop : run == TriggerBurst ? kMultiple : 0;
    if (button)
        Control<QPushButton>(button)->setText(CameraTriggerDlgStr("ids_stop"));
}

void CCameraTriggerDlg::OnRunEnded(TriggerRun run)
{
    if (run == TriggerBurst)
        SetMultipleCaption();
    else if (run == TriggerSingle || run == TriggerLoop)
        Control<QPushButton>(run == TriggerLoop ? kLoop : kSingle)->setText(m_captions[run == TriggerLoop ? 1 : 2]);
}

bool CCameraTriggerDlg::ReadRunEdits(std::uint32_t& exposure, int& gain)
{
    exposure = ReadTriggerExposure(false);
    if (exposure == 0 || exposure < m_camera.Ranges().exposureMin || exposure > m_camera.Ranges().exposureMax)
        return false;
    gain = ReadTriggerGain();
    return gain >= 0;
}

void CCameraTriggerDlg::ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain)
{
    // A burst gives the camera its gain even when it is 0; the other runs keep the camera's then.
    if (run == TriggerBurst) {
        StoreTriggerExposure(exposure);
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
    StoreTriggerExposure(exposure);
}

void CCameraTriggerDlg::OnSingle() { m_run.OnSingle(); }

void CCameraTriggerDlg::OnLoop() { m_run.OnLoop(); }

void CCameraTriggerDlg::OnRecord()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    if (TriggerMode() == 0) {
        if (m_recordLatch)
            return;
        m_recordLatch = true;
        SaveExposureTimes();
        if (QWidget* main = MainWindow())
            SendMessage(main, WM_COMMAND, ID_CAPTURE_RECORD);
        return;
    }
    if (!SoftwareAllowed())
        return;
    auto* handle = static_cast<HVELCOR>(m_camera.Handle());
    if (TriggerRunState() == TriggerRecording) {
        m_run.StopRun(TriggerRecording);
        if (handle)
            velcor_stop_capture(handle);
        NotifyCaptureState(handle && velcor_fcapturing(handle), kBusyRecording);
        return;
    }
    if (TriggerRunState() != 0 || !handle)
        return;
    std::uint32_t exposure = 0;
    int gain = 0;
    if (SequenceMode() != 2 && !ReadRunEdits(exposure, gain))
        return;
    if (CVideoFrame* frame = LiveFrame())
        frame->SetBurst(0, 0);
    if (g_bAstronomy) {
        // Named and limited by the record settings, as the record command does.
        QString path;
        int timeLimit = 0, frameLimit = 0;
        if (MakeRecordFilePath(path, timeLimit, frameLimit, true, this))
            velcor_start_capture_astro(handle, reinterpret_cast<const char16_t*>(path.utf16()), timeLimit,
                                       frameLimit);
    } else {
        std::int32_t showRename = AppProfile().GetInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), 1);
        const std::int32_t before = showRename;
        velcor_start_capture_micro(handle, AppProfile().GetInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 0),
                                   &showRename);
        if (showRename != before)
            AppProfile().WriteInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), showRename);
    }
    if (!velcor_fcapturing(handle))
        return; // not confirmed: the run does not start
    m_run.BeginRun(TriggerRecording, exposure, gain);
    if (camera->NeedsSingleTriggers()) {
        m_run.TriggerOnce();
    } else {
        Trigger(TriggerRunController::kContinuous);
    }
    NotifyCaptureState(true, kBusyRecording);
}

void CCameraTriggerDlg::SaveExposureTimes()
{
    if (!m_camera.DeviceEx())
        return;
    m_camera.DeviceEx()->SetModeExposureTime(0, m_video.VideoExposure());
    const std::uint32_t t = ReadTriggerExposure(true);
    if (t != 0 && t >= m_camera.Ranges().exposureMin && t <= m_camera.Ranges().exposureMax)
        m_camera.DeviceEx()->SetModeExposureTime(1, t);
}

void CCameraTriggerDlg::StartBurst(bool start) { m_run.StartBurst(start); }

bool CCameraTriggerDlg::PrepareBurst(std::uint32_t exposure, int gain, unsigned& count)
{
    CVideoFrame* frame = LiveFrame();
    if (frame && SequenceActive()) {
        // The first step takes the time and gain of the edits.
        SequenceItem sequence = frame->TriggerSequence();
        sequence.steps.front().exposure = exposure;
        sequence.steps.front().gain = std::uint32_t(gain);
        frame->SetTriggerSequence(std::move(sequence));
    }
    QLineEdit* edit = Control<QLineEdit>(kBurst);
    bool ok = false;
    const qulonglong value = edit->text().trimmed().toULongLong(&ok);
    if (!ok) {
        Inform(edit, CameraTriggerDlgStr("ids_integerinvalid"), MB_ICONINFORMATION);
        return false;
    }
    if (value < 1 || value > kBurstMax) {
        Inform(edit, FillTextFields(CameraTriggerDlgStr("ids_intminmax"), {QStringLiteral("1"), QString::number(kBurstMax)}),
               MB_ICONINFORMATION);
        return false;
    }
    if (TriggerMode() == 2 && value > 1 && m_camera.SingleFrameOnly())
        return false;
    if (TriggerMode() == 2 && m_camera.IoLineCount() != 0)
        m_camera.Device()->IoControl(0, kIoBurstCount, int(value), nullptr);
    count = unsigned(value);
    AppProfile().WriteInt(kSection, QStringLiteral("SeqNum"), int(value));
    return true;
}

void CCameraTriggerDlg::OnTriggerEvent(bool frame) { m_run.OnTriggerEvent(frame); }

// ---------------------------------------------------------------------------
// Resolutions, formats, Snap

void CCameraTriggerDlg::OnResolutionChosen(int index, int still)
{
    // The live resolution restarts the camera: the times of both modes are kept first.
    if (!still)
        SaveExposureTimes();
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
    if (!m_camera.Device() || TriggerMode() == 0 || !LiveFrame())
        return;
    // In software mode (or with the software buttons on in external mode) a run
    // must end first.
    if ((TriggerMode() == 1 || TriggerMix()) && TriggerRunState() != TriggerIdle)
        return;
    CVideoFrame* frame = LiveFrame();
    TriggerSheetContext context;
    context.captureFormat = m_capture.CaptureFormat();
    context.camera = frame->GetCaptureInterface() ? static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface())
                                                  : m_camera.Device();
    context.lineCount = m_camera.IoLineCount();
    if (const camsdk::CameraModel* model = context.camera->GetModel(); model && model->name)
        context.modelName = QString::fromUtf16(model->name);
    context.sequenceMode = &frame->SequenceModeRef();
    context.activeSequence = &frame->TriggerSequenceRef();
    context.uart = &frame->UartSettingsRef();
    context.mainWindow = MainWindow();
    context.sequenceApplied = [this](unsigned steps) { SetBurstCountFromSequence(steps); };
    context.triggerMixChanged = [this] { OnTriggerMixChanged(); };
    CTriggerSheet sheet(frame, context);
    m_openSheet = &sheet;
    sheet.DoModal();
    m_openSheet = nullptr;
}

void CCameraTriggerDlg::OnTriggerMixChanged()
{
    UpdateTriggerButtons();
    SetMultipleCaption();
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
        ReadCameraRanges();
        // The restart ended any run: no button may still offer to stop it.
        TriggerRunState() = 0;
        m_run.CancelStepDelay();
        RestoreCaptions();
        if (TriggerMode() != 0) {
            PutTrigger(0);
            ApplyTriggerOptions();
            RefreshTriggerState();
            UpdateFrameRate();
            if (m_camera.HasExternal())
                ApplyBurstCount(false);
            if (MagicSwitch() && m_camera.IoLineCount() != 0 && TriggerMode() == 2)
                m_camera.Device()->IoControl(0, kIoTriggerSource, Control<QComboBox>(kSource)->currentIndex(), nullptr);
        }
    } else if (bits & kBusyLiveClosed) {
        TriggerMode() = 0;
        TriggerRunState() = 0;
        TriggerMix() = 0;
        m_run.CancelStepDelay();
        SaveExposureTimes();
    }
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    m_capture.OnCaptureStateChanged(bits, busy);
    if (bits & kChangesThatEnable) {
        const bool handle = m_camera.Handle() != nullptr;
        if (bits & kBusyRecording)
            m_recordLatch = false;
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
    PutTrigger(0);
    if (m_camera.DeviceEx()) {
        m_video.ReadStoredExposure();
        unsigned t = m_video.VideoExposure();
        if (m_camera.DeviceEx()->GetModeExposureTime(1, &t) >= 0)
            m_triggerExposure = t;
    }
    RefreshTriggerState();
    UpdateFrameRate();
    ShowProgress(m_video.VideoExposure(), 1);
    ReadCameraValues();
    ShowTriggerExposure(m_triggerExposure);
}
