/*
 * Runs the video-mode controls for auto exposure, its target, the exposure time and the gain, and
 * keeps them in step with the camera. User input goes out through the On... handlers, which do
 * nothing in trigger mode; values come back through the Read..., Show... and Refresh... methods,
 * which set the widgets without setting off those handlers. m_videoExposure holds the video time
 * even while the camera is triggered, and m_sliderMax bounds the times the page accepts.
 * ReadRanges has to run before times are shown, because the slider conversion uses that bound.
 */
#include "camera/TriggerVideoPage.h"

#include "camera/CameraTriggerIds.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/TriggerGroupCamera.h"
#include "camera/TriggerPageGrid.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace {

constexpr unsigned kDefaultTarget = 120;
// Caps the slider's upper end: a camera maximum of 60000000 gives 5000000, one of 2000000 stays as
// it is.
constexpr std::uint32_t kSliderMaxCap = 5000000;

} // namespace

TriggerVideoPage::TriggerVideoPage(TriggerGroupCamera& camera) : m_camera(camera) {}

// Lays out seven rows and returns top + 7 * row. With the grid's defaults a label spans x 4 to 152
// and the value beside it 152 to 216, inside the 220 wide group.
int TriggerVideoPage::CreateControls(QWidget* host, const TriggerPageGrid& grid, int top)
{
    m_host = host;
    const int margin = grid.margin, row = grid.row, right = grid.right, full = grid.Full(), width = grid.width;
    int y = top;
    // Every widget made here goes into m_controls, which is how Show also reaches the labels that
    // have no member of their own. The object name carries the control's id.
    auto make = [this](auto* w, int id, const QRect& rect) {
        w->setObjectName(QString::number(id));
        w->setGeometry(rect);
        m_controls.append(w);
        return w;
    };
    m_autoBox = make(new QCheckBox(host), trigger_ids::kAutoBox, QRect(margin, y, full, row - 4));
    y += row;
    make(new QLabel(host), trigger_ids::kTargetLabel, QRect(margin, y, full - right, row - 4));
    m_targetText = make(new QLabel(host), trigger_ids::kTargetText, QRect(width - margin - right, y, right, row - 4));
    y += row;
    m_targetSlider = make(new QSlider(Qt::Horizontal, host), trigger_ids::kTargetSlider, QRect(margin, y, full, row - 4));
    y += row;
    make(new QLabel(host), trigger_ids::kExposureLabel, QRect(margin, y, full - right, row - 4));
    m_exposureButton =
        make(new CExposureButton(host), trigger_ids::kExposureButton, QRect(width - margin - right, y, right, row - 4));
    y += row;
    m_exposureSlider =
        make(new QSlider(Qt::Horizontal, host), trigger_ids::kExposureSlider, QRect(margin, y, full, row - 4));
    y += row;
    make(new QLabel(host), trigger_ids::kGainLabel, QRect(margin, y, full - right, row - 4));
    m_gainButton =
        make(new CExposureButton(host), trigger_ids::kGainButton, QRect(width - margin - right, y, right, row - 4));
    y += row;
    m_gainSlider = make(new QSlider(Qt::Horizontal, host), trigger_ids::kGainSlider, QRect(margin, y, full, row - 4));
    y += row;

    connect(m_autoBox, &QCheckBox::clicked, this, [this] { OnAutoExposure(); });
    connect(m_exposureButton, &QPushButton::clicked, this, [this] { OnExposureButton(); });
    connect(m_gainButton, &QPushButton::clicked, this, [this] { OnGainButton(); });
    for (QSlider* slider : {m_targetSlider, m_exposureSlider, m_gainSlider}) {
        // Only the user's moves reach the camera, not setValue.
        connect(slider, &QSlider::actionTriggered, this, [this, slider] {
            // During actionTriggered the slider's value() is still the old one; sliderPosition()
            // already holds the new position.
            OnSliderMoved(slider, slider->sliderPosition());
        });
    }
    return y;
}

// QSlider clamps values to its range, so the target's range is set before its value. The gain
// slider gets its range in ReadRanges, which must have run for the default gain to be taken
// unclamped.
void TriggerVideoPage::InitControls()
{
    m_targetSlider->setRange(16, 220);
    m_targetSlider->setValue(int(kDefaultTarget));
    m_targetText->setText(QString::number(kDefaultTarget));
    ShowGainText(m_camera.Ranges().gainDefault);
    m_gainSlider->setValue(m_camera.Ranges().gainDefault);
    m_exposureSlider->setValue(0);
}

void TriggerVideoPage::Show(bool on)
{
    for (QWidget* control : m_controls)
        control->setVisible(on);
}

void TriggerVideoPage::ReadRanges()
{
    const TriggerCameraRanges& ranges = m_camera.Ranges();
    m_sliderMax = std::min(ranges.exposureMax, kSliderMaxCap);
    m_exposureSlider->setRange(int(ExposureSliderMin(ranges.exposureMin, m_sliderMax)),
                               int(ExposureSliderMax(m_sliderMax)));
    m_gainSlider->setRange(ranges.gainMin, ranges.gainMax);
}

// Refreshes the kept video time without touching the widgets. In video mode it is the camera's
// current time; in trigger mode it is asked for as the time of mode 0.
void TriggerVideoPage::ReadVideoExposure()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    unsigned video = m_videoExposure;
    if (TriggerMode() == 0)
        camera->GetExposureTime(&video);
    else if (m_camera.DeviceEx())
        m_camera.DeviceEx()->GetModeExposureTime(0, &video);
    m_videoExposure = video;
}

// Brings the whole page in line with the camera. The order matters: the box is set first because
// UpdateExposureControls reads it, and setChecked does not emit clicked, so OnAutoExposure does
// not run and nothing is switched on the camera.
void TriggerVideoPage::ReadCameraValues()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    camsdk::ICameraDeviceEx* cameraEx = m_camera.DeviceEx();
    int automatic = 1;
    camera->GetAutoExposure(&automatic);
    m_autoBox->setChecked(automatic != 0);
    UpdateExposureControls();
    emit autoExposureChanged();
    // Queued, so it runs from the event loop after this method has finished; it also fetches the
    // gain, which is not read here.
    QMetaObject::invokeMethod(this, [this] { RefreshFromCamera(); }, Qt::QueuedConnection);
    unsigned short target = kDefaultTarget;
    camera->GetAutoExposureTarget(&target);
    m_targetSlider->setValue(target);
    m_targetText->setText(QString::number(target));
    if (TriggerMode() == 0) {
        unsigned stored = 0;
        // The stored video time is handed back to the camera before the current time is read, so
        // the reading below comes after that write.
        if (cameraEx && cameraEx->GetModeExposureTime(0, &stored) >= 0)
            cameraEx->SetModeExposureTime(0, stored);
        unsigned video = m_videoExposure;
        if (camera->GetExposureTime(&video) >= 0)
            m_videoExposure = video;
    } else if (cameraEx) {
        unsigned video = m_videoExposure;
        if (cameraEx->GetModeExposureTime(0, &video) >= 0)
            m_videoExposure = video;
    }
    ShowVideoExposure(m_videoExposure);
}

// Updates only the kept value, in either mode; when the read fails the old time stays. The caller
// has to show it.
void TriggerVideoPage::ReadStoredExposure()
{
    unsigned t = m_videoExposure;
    if (camsdk::ICameraDeviceEx* cameraEx = m_camera.DeviceEx(); cameraEx && cameraEx->GetModeExposureTime(0, &t) >= 0)
        m_videoExposure = t;
}

void TriggerVideoPage::ShowCameraExposure()
{
    if (camsdk::ICameraDevice* camera = m_camera.Device()) {
        unsigned t = m_videoExposure;
        if (camera->GetExposureTime(&t) >= 0)
            m_videoExposure = t;
        ShowVideoExposure(m_videoExposure);
    }
}

void TriggerVideoPage::ShowVideoExposure(std::uint32_t exposure)
{
    m_exposureSlider->setValue(int(ExposureToSlider(exposure, m_camera.Ranges().exposureMin, m_sliderMax)));
    // Rewrites the text only for a new time. The empty-text test makes the first call write it
    // even if the time equals m_shownExposure.
    if (exposure != m_shownExposure || m_exposureButton->text().isEmpty()) {
        m_shownExposure = exposure;
        m_exposureButton->setText(FormatExposureTime(exposure, m_camera.DecimalSeparator()));
    }
}

void TriggerVideoPage::ShowGain(std::uint16_t gain)
{
    m_gainSlider->setValue(gain);
    ShowGainText(gain);
}

// Shows the gain relative to the camera's minimum: with gainMin 100 a gain of 250 reads "2.50" for
// a telescope and "250%" otherwise. A minimum of 0 cannot be divided by, so the raw number is
// shown.
void TriggerVideoPage::ShowGainText(std::uint16_t gain)
{
    const std::uint16_t gainMin = m_camera.Ranges().gainMin;
    QString text;
    if (m_camera.Telescope())
        text = gainMin == 0 ? QString::number(gain) : QString::asprintf("%.2f", double(gain) / gainMin);
    else
        text = gainMin == 0 ? QString::number(gain) + QLatin1Char('%')
                            : QString::number(unsigned(gain) * 100u / gainMin) + QLatin1Char('%');
    m_gainButton->setText(text);
    m_gainButton->update();
}

void TriggerVideoPage::UpdateExposureControls()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    const bool automatic = m_autoBox->isChecked();
    // The profile's policy is only the fallback; the camera's own setting replaces it when it can
    // be read.
    int policy = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AutoExpoPolicy"), 1);
    int cameraPolicy = 0;
    if (camera->GetOption(camsdk::kOptionAutoExposurePolicy, &cameraPolicy) >= 0)
        policy = cameraPolicy;
    const bool video = TriggerMode() == 0;
    m_targetSlider->setEnabled(video && automatic);
    // With auto exposure on, policy 2 leaves the time to the user, policy 0 the gain, and other
    // values neither. With it off both are open, and in trigger mode both are locked.
    const bool timeOn = video && !(automatic && policy != 2);
    const bool gainOn = video && !(automatic && policy != 0);
    m_exposureSlider->setEnabled(timeOn);
    m_exposureButton->setEnabled(timeOn);
    m_gainSlider->setEnabled(gainOn);
    m_gainButton->setEnabled(gainOn);
}

// Passes the box's state to the camera. Code that changes the box itself must call this
// afterwards, since setChecked does not emit clicked.
void TriggerVideoPage::OnAutoExposure()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera || TriggerMode() != 0)
        return;
    m_suspension.Forget();
    camera->SetAutoExposure(m_autoBox->isChecked() ? 1 : 0);
    UpdateExposureControls();
    emit autoExposureChanged();
    QMetaObject::invokeMethod(this, [this] { RefreshFromCamera(); }, Qt::QueuedConnection);
}

// Callers must have checked that there is a device, because the pointer is used here untested. The
// camera's time is read before and after, so exposureTimeChanged is emitted only when the reading
// really moved, and it carries the camera's value rather than the requested one.
void TriggerVideoPage::SetVideoExposure(std::uint32_t exposure)
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    unsigned before = 0;
    camera->GetExposureTime(&before);
    m_videoExposure = exposure;
    if (camsdk::ICameraDeviceEx* cameraEx = m_camera.DeviceEx())
        cameraEx->SetModeExposureTime(0, exposure);
    ShowVideoExposure(exposure);
    unsigned after = 0;
    if (camera->GetExposureTime(&after) >= 0 && after != before)
        emit exposureTimeChanged(after);
}

void TriggerVideoPage::OnSliderMoved(QSlider* slider, int position)
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera || TriggerMode() != 0)
        return;
    if (slider == m_targetSlider) {
        // The slider runs from 16 to 220, so the mask to one byte loses nothing.
        camera->SetAutoExposureTarget(std::uint16_t(position & 0xFF));
        m_targetText->setText(QString::number(position));
    } else if (slider == m_exposureSlider) {
        SetVideoExposure(SliderToExposure(unsigned(position), m_camera.Ranges().exposureMin, m_sliderMax));
    } else if (slider == m_gainSlider) {
        ShowGainText(std::uint16_t(position));
        camera->SetGain(std::uint16_t(position));
    }
}

void TriggerVideoPage::OnExposureButton()
{
    if (!m_camera.Device() || TriggerMode() != 0)
        return;
    CExposureTimeDlg dialog(m_camera.DecimalSeparator(), m_host);
    // The dialog gets the slider's capped maximum, not the camera's, so both ways of entering a
    // time share one upper limit.
    dialog.SetValues(m_camera.Ranges().exposureMin, m_sliderMax, m_videoExposure);
    if (dialog.DoModal() == IDOK)
        SetVideoExposure(dialog.Value());
}

void TriggerVideoPage::OnGainButton()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera || TriggerMode() != 0)
        return;
    CGainDlg dialog(m_host);
    // Remembered before the dialog opens, so confirming an unchanged gain sends nothing to the
    // camera.
    const int position = m_gainSlider->value();
    dialog.SetValues(m_camera.Ranges().gainMin, m_camera.Ranges().gainMax, unsigned(position));
    if (dialog.DoModal() == IDOK && int(dialog.Value()) != position) {
        ShowGain(std::uint16_t(dialog.Value()));
        camera->SetGain(std::uint16_t(dialog.Value()));
    }
}

// Pulls target, time and gain from the camera, as auto exposure may have changed them. Setting the
// sliders here does not send the values back, because only user actions are connected.
void TriggerVideoPage::RefreshFromCamera()
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera || TriggerMode() != 0)
        return;
    unsigned short target = kDefaultTarget;
    camera->GetAutoExposureTarget(&target);
    m_targetSlider->setValue(target);
    m_targetText->setText(QString::number(target));
    unsigned time = 0;
    // The signal goes out only for a time that differs from the kept one, so repeated refreshes
    // with a steady exposure stay silent.
    if (camera->GetExposureTime(&time) >= 0 && time != m_videoExposure) {
        m_videoExposure = time;
        emit exposureTimeChanged(time);
    }
    ShowVideoExposure(m_videoExposure);
    unsigned short gain = 0;
    if (camera->GetGain(&gain) >= 0)
        ShowGain(gain);
}

// Applies values given by the caller. If auto exposure is wanted, it is switched on when needed
// and the exposure and gain are ignored. If not, it is switched off first and then both are
// applied in video mode. Each is checked by itself: a time above m_sliderMax is skipped while a
// valid gain still goes through.
void TriggerVideoPage::ApplyExposure(unsigned exposure, int gain, int automatic)
{
    camsdk::ICameraDevice* camera = m_camera.Device();
    if (!camera)
        return;
    if (m_autoBox->isChecked()) {
        if (automatic)
            return;
        // The box changes before the call because OnAutoExposure takes the new state from it.
        m_autoBox->setChecked(false);
        OnAutoExposure();
    } else if (automatic) {
        m_autoBox->setChecked(true);
        OnAutoExposure();
        return;
    }
    if (TriggerMode() != 0)
        return;
    if (exposure >= m_camera.Ranges().exposureMin && exposure <= m_sliderMax)
        SetVideoExposure(exposure);
    if (gain >= m_camera.Ranges().gainMin && gain <= m_camera.Ranges().gainMax) {
        ShowGain(std::uint16_t(gain));
        camera->SetGain(std::uint16_t(gain));
    }
}

// m_suspension decides from the capture state and the box whether auto exposure must change; this
// method carries the decision out as if the user had clicked the box.
void TriggerVideoPage::OnCaptureStateChanged(std::uint32_t bits, std::uint32_t busy)
{
    switch (m_suspension.OnCaptureStateChanged(bits, busy, m_autoBox->isChecked(), AppProfile())) {
    case AutoExposureSuspension::Action::SwitchOff:
        m_autoBox->setChecked(false);
        OnAutoExposure();
        // Must follow OnAutoExposure, which calls m_suspension.Forget(); noted earlier, the
        // switch-off would be followed by that Forget.
        m_suspension.NoteSwitchedOff();
        break;
    case AutoExposureSuspension::Action::SwitchOn:
        m_autoBox->setChecked(true);
        OnAutoExposure();
        break;
    case AutoExposureSuspension::Action::None:
        break;
    }
}
