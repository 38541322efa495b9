/*
 * Runs the exposure and gain controls for two kinds of camera, SDK devices reached through
 * ICameraDevice and network cameras reached through get_Para and put_Para with a parameter record.
 * InitCameraDialog builds and connects the controls, then SetupFromCamera enables them and calls
 * LoadRanges, which sets the slider limits before ReloadValues fills in the values. User actions
 * write to the camera and then update the display, while changes made by the camera come back
 * through a posted refresh or OnNetParamChanged. Both directions share the cached limits,
 * m_currentTime and the pending marks, which keep a network report from moving a slider whose
 * write is still marked.
 */
#include "camera/CameraExposureDlg.h"

#include "core/LiveFrameSlot.h"
#include "camera/CameraPane.h"
#include "camera/ExposureButton.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"
#include "view/VideoFrame.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSlider>

#include <cstring>
#include <mutex>
#include <set>

namespace {

using exposure_ids::kTargetLabel;
// The target that OnDefault writes to SDK cameras, and the one OnExposureRefresh shows when the
// camera's own cannot be read. It lies inside the SDK slider range of 16 to 220.
constexpr unsigned kCameraExposureDlgDefaultTarget = 120;

// Returns a copy of the parameter record. Without a network device the copy is all zeros, so the
// flag tests built on it answer false and the ranges are 0 to 0. The buffer behind netDevice must
// hold at least sizeof(NetDeviceInfo) bytes.
camsdk::NetDeviceInfo NetRecord(const CameraState& state)
{
    camsdk::NetDeviceInfo info{};
    if (state.netDevice)
        std::memcpy(&info, state.netDevice->data(), sizeof info);
    return info;
}

// Replaces the generic control `id` with `replacement`, keeping its place.
template <class T>
T* Replace(QWidget* dialog, int id, T* replacement)
{
    replacement->setObjectName(QString::number(id));
    // The replacement already carries the same object name and may itself be a direct child, so
    // the search can return it when there was no generic control. The comparison keeps it from
    // being deleted in that case.
    if (QWidget* old = dialog->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
        old && old != replacement) {
        // The geometry has to be copied before the old control is deleted. Deleting at once also
        // leaves a single child with this id for the later findChild lookups.
        replacement->setGeometry(old->geometry());
        delete old;
    }
    return replacement;
}

} // namespace

CCameraExposureDlg::CCameraExposureDlg(const CameraState& state) : MessageReceiver(state) {}

CCameraExposureDlg::~CCameraExposureDlg() = default;

// Makes sure that every control the other methods look up by id exists with a usable type, then
// connects them and hands over to the base class. Several methods use Slider() and the two value
// buttons without a null test, so they depend on this having run.
void CCameraExposureDlg::InitCameraDialog(const QString& templateName)
{
    // The target's value is a text, not an edit.
    if (!qobject_cast<QLabel*>(findChild<QWidget*>(QString::number(exposure_ids::kTargetText))))
        Replace(this, exposure_ids::kTargetText, new QLabel(this));
    // Fills in controls the template did not supply: a check box for the automatic mode, labels
    // for the two target texts, horizontal sliders for the rest. Controls already present are
    // kept.
    for (int id : {exposure_ids::kAutoBox, kTargetLabel, exposure_ids::kTargetSlider, exposure_ids::kTargetText, exposure_ids::kTimeSlider, exposure_ids::kGainSlider})
        if (!findChild<QWidget*>(QString::number(id)))
            Replace(this, id, id == exposure_ids::kAutoBox ? static_cast<QWidget*>(new QCheckBox(this))
                              : id == kTargetLabel || id == exposure_ids::kTargetText ? static_cast<QWidget*>(new QLabel(this))
                                                                        : new QSlider(Qt::Horizontal, this));
    m_timeButton = Replace(this, exposure_ids::kTimeValue, new CExposureButton(this));
    m_gainButton = Replace(this, exposure_ids::kGainValue, new CExposureButton(this));
    if (!qobject_cast<QPushButton*>(findChild<QWidget*>(QString::number(exposure_ids::kDefaults))))
        Replace(this, exposure_ids::kDefaults, new QPushButton(this));

    auto* box = findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
    // clicked() reports the user's clicks but not setChecked(), so showing the camera's state in
    // the box does not write it back. Code that wants the camera switched as well must call
    // OnAutoExposure() itself after SetBoxChecked().
    connect(box, &QCheckBox::clicked, this, [this] { OnAutoExposure(); });
    connect(m_timeButton, &QPushButton::clicked, this, [this] { OnTimeButton(); });
    connect(m_gainButton, &QPushButton::clicked, this, [this] { OnGainButton(); });
    connect(findChild<QPushButton*>(QString::number(exposure_ids::kDefaults)), &QPushButton::clicked, this, [this] { OnDefault(); });
    for (int id : {exposure_ids::kTargetSlider, exposure_ids::kTimeSlider, exposure_ids::kGainSlider}) {
        QSlider* slider = Slider(id);
        // With tracking on, QSlider triggers its move action during a drag, so the camera follows
        // the handle and not just its final place.
        slider->setTracking(true);
        // Programmatic moves (setValue) do not reach the camera: only the user's.
        connect(slider, &QSlider::actionTriggered, this, [this, id, slider] {
            // When actionTriggered fires, Qt has updated sliderPosition() but not yet value();
            // reading value() here would send the previous position.
            OnSliderMoved(id, slider->sliderPosition());
        });
        // Releasing the handle ends the pending state of a network write and fetches the value the
        // camera settled on.
        connect(slider, &QSlider::sliderReleased, this, [this, id] { OnSliderReleased(id); });
    }
    CCameraBaseDlg::InitCameraDialog(templateName);
}

int CCameraExposureDlg::Kind() const
{
    return State().kind ? *State().kind : CameraKindNone;
}

// The pointer's real type depends on Kind(): ICameraDevice for SDK cameras, QuorbelCamera for
// network ones. Settle the kind before any cast.
void* CCameraExposureDlg::Camera() const
{
    return State().camera ? *State().camera : nullptr;
}

// Gives null when no slider has this id. Most callers use the result directly, which holds for the
// three sliders once InitCameraDialog has run.
QSlider* CCameraExposureDlg::Slider(int id) const
{
    return findChild<QSlider*>(QString::number(id));
}

bool CCameraExposureDlg::BoxChecked() const
{
    auto* box = findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
    return box && box->isChecked();
}

// Changes the display alone; the camera is not told.
void CCameraExposureDlg::SetBoxChecked(bool on)
{
    if (auto* box = findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox)))
        box->setChecked(on);
}

void CCameraExposureDlg::EnableControl(int id, bool on)
{
    if (QWidget* control = findChild<QWidget*>(QString::number(id)))
        control->setEnabled(on);
}

// Reads one network parameter. False means no camera, no entry point or a negative SDK result, and
// value is then not to be used. The handle is cast without asking Kind(), so callers rule out an
// SDK camera first.
bool CCameraExposureDlg::NetGet(int id, int& value) const
{
    const QuorbelEntryPoints* sdk = State().networkSdk;
    return Camera() && sdk && sdk->get_Para &&
           sdk->get_Para(static_cast<QuorbelCamera*>(Camera()), id, &value) >= 0;
}

// Writes one network parameter. The result is not reported, and without a camera or entry point
// nothing happens. As with NetGet, the caller has to know that the camera is a network one.
void CCameraExposureDlg::NetPut(int id, int value) const
{
    const QuorbelEntryPoints* sdk = State().networkSdk;
    if (Camera() && sdk && sdk->put_Para)
        sdk->put_Para(static_cast<QuorbelCamera*>(Camera()), id, value);
}

// When this is true, the target slider of a network camera drives the compensation parameter
// instead of the automatic exposure target.
bool CCameraExposureDlg::HasCompensation() const
{
    return NetRecord(State()).compensation != 0;
}

// Has a meaning only together with HasCompensation(): when both are true the target slider is
// disabled and its moves are not sent.
bool CCameraExposureDlg::CompensationUnsupported() const
{
    return NetRecord(State()).params[camsdk::kNetCompensation].fixed != 0;
}

bool CCameraExposureDlg::NoManualExposure() const
{
    return NetRecord(State()).noManualExposure != 0;
}

// Reads the time from either kind of camera. On the network path a failed read leaves time as the
// caller set it, so OnTimeButton can start from the cached value.
bool CCameraExposureDlg::ReadTime(unsigned& time) const
{
    if (Kind() == CameraKindSdk && Camera())
        return static_cast<camsdk::ICameraDevice*>(Camera())->GetExposureTime(&time) >= 0;
    int value = 0;
    if (Kind() == CameraKindNetwork && NetGet(camsdk::kNetExposureTime, value)) {
        time = unsigned(value);
        return true;
    }
    return false;
}

// The SDK works with unsigned short and the network with int; both end up as the 16-bit gain used
// by the members and the display.
bool CCameraExposureDlg::ReadGain(std::uint16_t& gain) const
{
    if (Kind() == CameraKindSdk && Camera()) {
        unsigned short value = 0;
        if (static_cast<camsdk::ICameraDevice*>(Camera())->GetGain(&value) < 0)
            return false;
        gain = value;
        return true;
    }
    int value = 0;
    if (Kind() == CameraKindNetwork && NetGet(camsdk::kNetGain, value)) {
        gain = std::uint16_t(value);
        return true;
    }
    return false;
}

// QSlider clamps to its range but the text does not: with the SDK range of 16 to 220, a target of
// 250 puts the slider at 220 and the text at "250". setValue() does not trigger a slider action,
// so nothing is written to the camera.
void CCameraExposureDlg::ShowTarget(unsigned target)
{
    if (QSlider* slider = Slider(exposure_ids::kTargetSlider))
        slider->setValue(int(target));
    if (QWidget* text = findChild<QWidget*>(QString::number(exposure_ids::kTargetText)))
        text->setProperty("text", QString::number(target));
}

// ---------------------------------------------------------------------------

void CCameraExposureDlg::SetupFromCamera()
{
    // The rectangles are taken once because FitButtons later overwrites them in the layout. Taking
    // them at each set-up would record widths fitted for an earlier SDK camera, and a network
    // camera could not get the original ones back.
    if (!m_creationRectsTaken && IsInitialised()) {
        // The first set-up runs right after the rectangles were recorded.
        m_timeButtonRect = FindLayoutItem(exposure_ids::kTimeValue).rect;
        m_gainButtonRect = FindLayoutItem(exposure_ids::kGainValue).rect;
        m_creationRectsTaken = true;
    }
    // A note about automatic exposure having been suspended belongs to the camera before, so it
    // must not switch the new one on.
    m_suspension.Forget();
    m_manualUsable = false;
    const int kind = Kind();
    // With no camera, or one of another kind, the group is greyed and its cached limits and times
    // are cleared, so values of the previous camera do not linger.
    if (!Camera() || (kind != CameraKindSdk && kind != CameraKindNetwork)) {
        for (int id : {exposure_ids::kAutoBox, exposure_ids::kTargetSlider, exposure_ids::kTimeSlider, exposure_ids::kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue, exposure_ids::kDefaults})
            EnableControl(id, false);
        m_gainMin = m_gainMax = m_gainDefault = 0;
        m_exposureMin = m_exposureMax = m_exposureDefault = 0;
        m_currentTime = m_shownTime = 0;
        return;
    }
    const QString targetLabel = Text(u"ids_expta") + QLatin1Char(':');
    if (kind == CameraKindSdk) {
        m_manualUsable = true;
        Slider(exposure_ids::kTargetSlider)->setRange(16, 220);
        findChild<QWidget*>(QString::number(kTargetLabel))->setProperty("text", targetLabel);
        for (int id : {exposure_ids::kAutoBox, exposure_ids::kTargetSlider, exposure_ids::kTimeSlider, exposure_ids::kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue, exposure_ids::kDefaults})
            EnableControl(id, true);
        // From here on the camera can ask for a refresh. The context passed is the handle's, and
        // OnCameraDetach withdraws the callback.
        static_cast<camsdk::ICameraDevice*>(Camera())->SetExposureCallback(&ExposureRefreshCallback, m_callbackHandle.Context());
    } else {
        const camsdk::NetDeviceInfo record = NetRecord(State());
        EnableControl(exposure_ids::kAutoBox, !NoManualExposure());
        m_manualUsable = !NoManualExposure();
        QWidget* label = findChild<QWidget*>(QString::number(kTargetLabel));
        // Compensation exists but is fixed, so there is nothing to adjust: the label falls back to
        // the plain target text and the slider is switched off.
        if (HasCompensation() && CompensationUnsupported()) {
            label->setProperty("text", targetLabel);
            EnableControl(exposure_ids::kTargetSlider, false);
        } else {
            // The slider takes its limits from the parameter it will write. A camera with a
            // compensation range of -20 to 20, for example, gets exactly that range and the
            // compensation label.
            const camsdk::NetParamEntry& range =
                record.params[HasCompensation() ? camsdk::kNetCompensation : camsdk::kNetAeTarget];
            label->setProperty("text", HasCompensation() ? Text(u"ids_ec") + QLatin1Char(':') : targetLabel);
            Slider(exposure_ids::kTargetSlider)->setRange(range.minimum, range.maximum);
            EnableControl(exposure_ids::kTargetSlider, true);
        }
        for (int id : {exposure_ids::kTimeSlider, exposure_ids::kGainSlider, exposure_ids::kTimeValue, exposure_ids::kGainValue, exposure_ids::kDefaults})
            EnableControl(id, m_manualUsable);
    }
    // The limits come first because FitButtons measures the button text from m_exposureMax.
    LoadRanges();
    FitButtons();
}

// Sizes the value buttons. For an SDK camera both are made wide enough for the longest time text;
// for other kinds the creation rectangles return. Layout is redone just when something changed.
void CCameraExposureDlg::FitButtons()
{
    bool changed = false;
    if (Kind() == CameraKindSdk) {
        // Times are in microseconds, so dividing by 1000000 gives whole seconds. A maximum of
        // 15000000 with '.' as separator gives "15s999.999ms" as the text to measure.
        const QString longest = QString::number(m_exposureMax / 1000000) + QStringLiteral("s999") +
                                State().decimalSeparator + QStringLiteral("999ms");
        // Measured in the font the button paints its text with (the group's).
        ensurePolished();
        const int w = QFontMetrics(font()).horizontalAdvance(longest);
        if (w > 0) {
            // 16 pixels at 96 dpi, scaled with the screen: 24 at 144 dpi and 32 at 192 dpi.
            const int margin = qRound(16 * logicalDpiX() / 96.0);
            for (int id : {exposure_ids::kTimeValue, exposure_ids::kGainValue}) {
                QRect rect = FindLayoutItem(id).rect;
                // The right edge stays put and the button grows to the left. With a text width of
                // 80 and a margin of 16, the left edge lies 96 pixels before the right one.
                rect.setLeft(rect.right() - (w + margin));
                SetLayoutRect(id, rect);
            }
            changed = true;
        }
    } else {
        for (const auto& [id, creation] : {std::pair{exposure_ids::kTimeValue, m_timeButtonRect}, std::pair{exposure_ids::kGainValue, m_gainButtonRect}})
            if (FindLayoutItem(id).rect != creation) {
                SetLayoutRect(id, creation);
                changed = true;
            }
    }
    if (changed) {
        // Each slider ends where its value button begins.
        for (const auto& [slider, button] : {std::pair{exposure_ids::kTimeSlider, exposure_ids::kTimeValue}, std::pair{exposure_ids::kGainSlider, exposure_ids::kGainValue}}) {
            QRect rect = FindLayoutItem(slider).rect;
            const QRect beside = FindLayoutItem(button).rect;
            if (rect.isValid() && beside.isValid()) {
                // Leaves a small gap, so a button starting at 200 ends its slider at 196. This
                // uses the button rectangles set above and must come after them.
                rect.setRight(beside.left() - 4);
                SetLayoutRect(slider, rect);
            }
        }
        RelayoutControls();
    }
}

void CCameraExposureDlg::OnCameraDetach()
{
    // Clears the callback on the device it was given to, so Kind() and Camera() must still
    // describe the outgoing camera when this is called.
    if (Kind() == CameraKindSdk && Camera())
        static_cast<camsdk::ICameraDevice*>(Camera())->SetExposureCallback(nullptr, nullptr);
}

void CCameraExposureDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // The reload comes before the suspension decision because it can change the box through
    // ReloadValues, and the decision below takes BoxChecked() as input.
    if (Camera() && (bits & 0x2u))
        LoadRanges();
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    switch (m_suspension.OnCaptureStateChanged(bits, busy, BoxChecked(), AppProfile())) {
    case AutoExposureSuspension::Action::SwitchOff:
        // OnAutoExposure takes the wanted state from the box, so the box has to be set first, here
        // and in the case below.
        SetBoxChecked(false);
        OnAutoExposure();
        // Must follow OnAutoExposure, which starts by calling Forget(). Noted earlier, the
        // switch-off would be wiped out and automatic exposure could not be restored afterwards.
        m_suspension.NoteSwitchedOff();
        break;
    case AutoExposureSuspension::Action::SwitchOn:
        SetBoxChecked(true);
        OnAutoExposure();
        break;
    case AutoExposureSuspension::Action::None:
        break;
    }
}

// Fetches the limits and defaults, sets the slider ranges and then loads the values. The order
// matters: QSlider clamps to its current range, and the time conversion needs the new minimum and
// maximum.
void CCameraExposureDlg::LoadRanges()
{
    if (Kind() == CameraKindSdk && Camera()) {
        auto* camera = static_cast<camsdk::ICameraDevice*>(Camera());
        unsigned short gmin = 0, gmax = 0, gdef = 0;
        camera->GetGainRange(&gmin, &gmax, &gdef);
        m_gainMin = gmin, m_gainMax = gmax, m_gainDefault = gdef;
        camera->GetExposureTimeRange(&m_exposureMin, &m_exposureMax, &m_exposureDefault);
        camera->GetExposureTime(&m_currentTime);
    } else if (Kind() == CameraKindNetwork) {
        const camsdk::NetDeviceInfo record = NetRecord(State());
        const camsdk::NetParamEntry& time = record.params[camsdk::kNetExposureTime];
        const camsdk::NetParamEntry& gain = record.params[camsdk::kNetGain];
        m_exposureMin = unsigned(time.minimum), m_exposureMax = unsigned(time.maximum);
        m_exposureDefault = unsigned(time.defaultValue);
        m_gainMin = std::uint16_t(gain.minimum), m_gainMax = std::uint16_t(gain.maximum);
        m_gainDefault = std::uint16_t(gain.defaultValue);
    }
    // A maximum below 1 ms leaves a single position: the slider is then of no use.
    Slider(exposure_ids::kTimeSlider)->setRange(int(ExposureSliderMin(m_exposureMin, m_exposureMax)),
                                  int(ExposureSliderMax(m_exposureMax)));
    if (ExposureScaleIsDegenerate(m_exposureMax))
        EnableControl(exposure_ids::kTimeSlider, false);
    Slider(exposure_ids::kGainSlider)->setRange(m_gainMin, m_gainMax);
    ReloadValues(0);
    // ReloadValues compares the time with one it read a moment earlier, so it normally reports no
    // change. Passing 0 as the previous time announces whatever nonzero time the camera has.
    if (Kind() == CameraKindSdk)
        NotifyExposureChanged(0);
}

// Shows what the camera currently reports without writing to it. Each value is handled on its own,
// and one that cannot be read leaves its controls as they were.
void CCameraExposureDlg::ReloadValues(int /*resetMode*/)
{
    const int kind = Kind();
    if (!Camera())
        return;
    unsigned remembered = 0;
    int autoExposure = 0;
    bool autoRead = false;
    if (kind == CameraKindSdk) {
        auto* camera = static_cast<camsdk::ICameraDevice*>(Camera());
        camera->GetExposureTime(&remembered);
        autoRead = camera->GetAutoExposure(&autoExposure) >= 0;
    } else {
        autoRead = NetGet(camsdk::kNetAutoExposure, autoExposure);
    }
    if (autoRead) {
        SetBoxChecked(autoExposure != 0);
        UpdateControlStates(autoExposure != 0);
    }
    unsigned target = kCameraExposureDlgDefaultTarget;
    bool targetRead = false;
    if (kind == CameraKindSdk) {
        unsigned short value = 0;
        targetRead = static_cast<camsdk::ICameraDevice*>(Camera())->GetAutoExposureTarget(&value) >= 0;
        if (targetRead)
            target = value;
    } else {
        int value = 0;
        targetRead = NetGet(camsdk::kNetAeTarget, value);
        if (targetRead)
            target = unsigned(value);
    }
    // A failed read keeps the target already shown; OnExposureRefresh(0) differs here and falls
    // back to 120.
    if (targetRead)
        ShowTarget(target);
    unsigned time = 0;
    if (ReadTime(time)) {
        m_currentTime = time;
        Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(time, m_exposureMin, m_exposureMax)));
        RefreshTimeButton();
        if (kind == CameraKindSdk)
            NotifyExposureChanged(remembered);
    }
    std::uint16_t gain = 0;
    if (ReadGain(gain)) {
        Slider(exposure_ids::kGainSlider)->setValue(gain);
        ShowGain(gain);
    }
}

// Enables the controls to match the automatic mode. The target matters while it is on, so its
// slider follows the flag; for network cameras time and gain do the opposite and also need
// m_manualUsable.
void CCameraExposureDlg::UpdateControlStates(bool autoExposure)
{
    const int kind = Kind();
    // A fixed compensation was disabled by SetupFromCamera and has to stay so, whatever the mode.
    if (kind == CameraKindSdk || !(HasCompensation() && CompensationUnsupported()))
        EnableControl(exposure_ids::kTargetSlider, autoExposure);
    if (kind == CameraKindSdk) {
        UpdateAutoModeStates();
    } else {
        for (int id : {exposure_ids::kTimeSlider, exposure_ids::kTimeValue, exposure_ids::kGainSlider, exposure_ids::kGainValue})
            EnableControl(id, !autoExposure && m_manualUsable);
    }
    if (Pane())
        Pane()->PostAutoExposureState();
    // Mode 1 rereads time and gain but leaves the target alone. That refresh does not come back to
    // this method, so the post does not repeat itself.
    PostExposureRefresh(1);
}

// Decides for SDK cameras which manual controls stay usable under automatic exposure. Policy 2
// keeps the time and policy 0 the gain; other values grey both. With the mode off both are
// enabled.
void CCameraExposureDlg::UpdateAutoModeStates()
{
    if (Kind() != CameraKindSdk || !Camera())
        return;
    int policy = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AutoExpoPolicy"), 1);
    // A stored value outside 0 to 3 counts as 1.
    if (policy < 0 || policy > 3)
        policy = 1;
    int cameraPolicy = 0;
    // The camera's own policy wins over the stored one when it can be read. With 2 in the profile
    // and 0 from the camera, gain stays usable and time is greyed.
    if (static_cast<camsdk::ICameraDevice*>(Camera())->GetOption(camsdk::kOptionAutoExposurePolicy, &cameraPolicy) >= 0)
        policy = cameraPolicy;
    const bool on = BoxChecked();
    for (int id : {exposure_ids::kTimeSlider, exposure_ids::kTimeValue})
        EnableControl(id, !on || policy == 2);
    for (int id : {exposure_ids::kGainSlider, exposure_ids::kGainValue})
        EnableControl(id, !on || policy == 0);
    // The loop above may just have enabled the time slider, so the check for a scale with a single
    // position has to come last.
    if (ExposureScaleIsDegenerate(m_exposureMax))
        EnableControl(exposure_ids::kTimeSlider, false);
}

// Shows the time the camera reports rather than the one requested, so a value the camera adjusted
// appears as it really is. A failed read is shown as 0.
void CCameraExposureDlg::RefreshTimeButton()
{
    unsigned time = 0;
    if (!ReadTime(time))
        time = 0;
    // Skips repainting an unchanged time. The test for an empty text lets a first time of 0
    // through, since m_shownTime starts at 0 too.
    if (time == m_shownTime && !m_timeButton->text().isEmpty())
        return;
    m_shownTime = time;
    m_timeButton->setText(FormatExposureTime(time, State().decimalSeparator));
    m_timeButton->update();
}

// Formats the gain by camera. With a minimum of 100, a gain of 250 reads "2.50" when
// telescopeCameras is set, "250" on a network camera and "250%" otherwise. The percentage is cut
// to a whole number: 205 over a minimum of 200 gives "102%". A minimum of 0 shows the raw gain and
// avoids dividing by zero.
void CCameraExposureDlg::ShowGain(std::uint16_t gain)
{
    QString text;
    if (State().offers.telescopeCameras) {
        text = m_gainMin == 0 ? QString::number(gain) : QString::number(double(gain) / m_gainMin, 'f', 2);
        if (State().decimalSeparator != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), State().decimalSeparator);
    } else if (Kind() == CameraKindNetwork) {
        text = QString::number(gain);
    } else {
        text = (m_gainMin == 0 ? QString::number(gain) : QString::number(unsigned(gain) * 100u / m_gainMin)) +
               QLatin1Char('%');
    }
    m_gainButton->setText(text);
    m_gainButton->update();
}

// Tells the live frame about a new exposure time, SDK cameras only. The time is read back from the
// camera, so callers must fetch previous before they write, or the two would match and nothing be
// sent.
void CCameraExposureDlg::NotifyExposureChanged(unsigned previous)
{
    if (Kind() != CameraKindSdk || !Camera())
        return;
    unsigned time = 0;
    if (static_cast<camsdk::ICameraDevice*>(Camera())->GetExposureTime(&time) < 0 || time == previous)
        return;
    // The signal carries the time in tenths of a second, cut down: 2500000 microseconds become 25,
    // and anything under 100000 becomes 0. Without a CVideoFrame as live frame the cast gives null
    // and nothing is emitted.
    if (auto* frame = qobject_cast<CVideoFrame*>(State().LiveFrame()))
        emit frame->exposureProgressStarted(int(time / 100000), 1);
}

// ---------------------------------------------------------------------------

void CCameraExposureDlg::OnAutoExposure()
{
    if (!Camera())
        return;
    // An explicit switch replaces a remembered suspension, so a later capture change does not undo
    // what was chosen here.
    m_suspension.Forget();
    // The box already holds the new state, set either by the click or by a SetBoxChecked() before
    // the call.
    const bool on = BoxChecked();
    if (Kind() == CameraKindSdk) {
        static_cast<camsdk::ICameraDevice*>(Camera())->SetAutoExposure(on ? 1 : 0);
        UpdateControlStates(on);
    } else if (Kind() == CameraKindNetwork && !NoManualExposure()) {
        NetPut(camsdk::kNetAutoExposure, on ? 1 : 0);
        UpdateControlStates(on);
    }
}

void CCameraExposureDlg::OnSliderMoved(int id, int position)
{
    if (!Camera())
        return;
    const int kind = Kind();
    if (id == exposure_ids::kTargetSlider) {
        const unsigned target = unsigned(position) & 0xFFu;
        if (QWidget* text = findChild<QWidget*>(QString::number(exposure_ids::kTargetText)))
            text->setProperty("text", QString::number(std::int8_t(target)));
        if (kind == CameraKindSdk) {
            static_cast<camsdk::ICameraDevice*>(Camera())->SetAutoExposureTarget(std::uint16_t(target));
        } else if (!(HasCompensation() && CompensationUnsupported())) {
            // Marked before the write, so that a report arriving through OnNetParamChanged does
            // not pull the slider away from the user's hand.
            m_targetPending = true;
            NetPut(HasCompensation() ? camsdk::kNetCompensation : camsdk::kNetAeTarget, int(target));
        }
    } else if (id == exposure_ids::kTimeSlider) {
        // Read before the new time is set, as NotifyExposureChanged needs the old one to see a
        // difference.
        unsigned remembered = 0;
        if (kind == CameraKindSdk)
            static_cast<camsdk::ICameraDevice*>(Camera())->GetExposureTime(&remembered);
        // The position lies on the nonlinear time scale and has to be converted with the same
        // limits that ExposureToSlider uses for the way back.
        const unsigned time = SliderToExposure(unsigned(position), m_exposureMin, m_exposureMax);
        m_currentTime = time;
        if (kind == CameraKindSdk) {
            static_cast<camsdk::ICameraDevice*>(Camera())->SetExposureTime(time);
            RefreshTimeButton();
            NotifyExposureChanged(remembered);
        } else if (m_manualUsable) {
            m_timePending = true;
            NetPut(camsdk::kNetExposureTime, int(time));
            RefreshTimeButton();
        }
    } else if (id == exposure_ids::kGainSlider) {
        const std::uint16_t gain = std::uint16_t(position);
        ShowGain(gain);
        if (kind == CameraKindSdk) {
            static_cast<camsdk::ICameraDevice*>(Camera())->SetGain(gain);
        } else if (m_manualUsable) {
            m_gainPending = true;
            NetPut(camsdk::kNetGain, gain);
        }
    }
}

// Ends a drag. SDK cameras just have the mark cleared; for network cameras the parameter is read
// again, so slider and text show what the camera accepted. The mark is tested once more after the
// read, in case another write was marked meanwhile.
void CCameraExposureDlg::OnSliderReleased(int id)
{
    const bool network = Kind() == CameraKindNetwork;
    int value = 0;
    if (id == exposure_ids::kGainSlider) {
        m_gainPending = false;
        if (network && NetGet(camsdk::kNetGain, value) && !m_gainPending) {
            Slider(exposure_ids::kGainSlider)->setValue(value);
            ShowGain(std::uint16_t(value));
        }
    } else if (id == exposure_ids::kTimeSlider) {
        m_timePending = false;
        if (network && NetGet(camsdk::kNetExposureTime, value) && !m_timePending) {
            m_currentTime = unsigned(value);
            Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(m_currentTime, m_exposureMin, m_exposureMax)));
            RefreshTimeButton();
        }
    } else if (id == exposure_ids::kTargetSlider) {
        m_targetPending = false;
        if (!network || (HasCompensation() && CompensationUnsupported()))
            return;
        const int param = HasCompensation() ? camsdk::kNetCompensation : camsdk::kNetAeTarget;
        if (NetGet(param, value)) {
            // OnNetParamChanged tests m_targetPending itself, so this path needs no check of its
            // own.
            if (HasCompensation())
                OnNetParamChanged(camsdk::kNetCompensation, value);
            else if (!m_targetPending)
                ShowTarget(unsigned(value));
        }
    }
}

void CCameraExposureDlg::PostExposureRefresh(int lParam)
{
    // A posted message rather than a queued call: the camera's thread posts it, and
    // the message is marked as handed over between the threads.
    PostMessage(this, wm::CameraGroupReread, 0, lParam);
}

// Receives the refresh on the dialog's side, where touching the controls is allowed. lParam
// selects what is read again.
LRESULT CCameraExposureDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupReread)
        OnExposureRefresh(int(m.lParam));
    return 0;
}

void CCameraExposureDlg::ExposureRefreshCallback(void* context)
{
    // Posted rather than called, as PostExposureRefresh(0) does; nothing once the
    // group went.
    OnePushHandle::Post(context, wm::CameraGroupReread, 0, 0);
}

void CCameraExposureDlg::OnExposureRefresh(int lParam)
{
    if (!Camera())
        return;
    const int kind = Kind();
    if (lParam == 2) {
        // Turns the mode on as a click would. OnAutoExposure posts its own refresh with mode 1,
        // which is why this branch returns without reading the values.
        if (kind == CameraKindNetwork && (NetRecord(State()).flags & camsdk::kNetFlagAutoExposureOn)) {
            SetBoxChecked(true);
            OnAutoExposure();
        }
        return;
    }
    if (lParam == 0) {
        unsigned target = kCameraExposureDlgDefaultTarget;
        if (kind == CameraKindSdk) {
            unsigned short value = 0;
            if (static_cast<camsdk::ICameraDevice*>(Camera())->GetAutoExposureTarget(&value) >= 0)
                target = value;
        } else {
            int value = 0;
            if (NetGet(camsdk::kNetAeTarget, value))
                target = unsigned(value);
        }
        ShowTarget(target);
    }
    unsigned time = 0;
    if (ReadTime(time)) {
        // The slider is moved and the frame told just when the time differs from the cached one,
        // since refreshes can come often under automatic exposure. The button is refreshed either
        // way and makes its own comparison.
        if (time != m_currentTime) {
            m_currentTime = time;
            Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(time, m_exposureMin, m_exposureMax)));
            if (kind == CameraKindSdk)
                NotifyExposureChanged(0);
        }
        RefreshTimeButton();
    }
    std::uint16_t gain = 0;
    if (ReadGain(gain)) {
        Slider(exposure_ids::kGainSlider)->setValue(gain);
        ShowGain(gain);
    }
}

// Puts the camera back to its defaults and then shows them. An SDK camera gets target 120 and the
// default time and gain, with its automatic mode left alone; a network camera takes its defaults
// from the record, including that mode.
void CCameraExposureDlg::OnDefault()
{
    unsigned target = kCameraExposureDlgDefaultTarget;
    unsigned remembered = 0;
    const int kind = Kind();
    if (kind == CameraKindSdk && Camera()) {
        auto* camera = static_cast<camsdk::ICameraDevice*>(Camera());
        // The old time must be read before the default is written, for the comparison in
        // NotifyExposureChanged below.
        camera->GetExposureTime(&remembered);
        camera->SetAutoExposureTarget(std::uint16_t(target));
        camera->SetExposureTime(m_exposureDefault);
        camera->SetGain(m_gainDefault);
        m_currentTime = m_exposureDefault;
    } else if (kind == CameraKindNetwork && Camera()) {
        const camsdk::NetDeviceInfo record = NetRecord(State());
        if (m_manualUsable) {
            if (HasCompensation() && !CompensationUnsupported()) {
                target = unsigned(record.params[camsdk::kNetCompensation].defaultValue);
                NetPut(camsdk::kNetCompensation, int(target));
            } else if (!HasCompensation()) {
                target = unsigned(record.params[camsdk::kNetAeTarget].defaultValue);
                NetPut(camsdk::kNetAeTarget, int(target));
            }
            NetPut(camsdk::kNetExposureTime, record.params[camsdk::kNetExposureTime].defaultValue);
            NetPut(camsdk::kNetGain, record.params[camsdk::kNetGain].defaultValue);
            m_currentTime = unsigned(record.params[camsdk::kNetExposureTime].defaultValue);
        }
        const bool defaultAuto = record.params[camsdk::kNetAutoExposure].defaultValue != 0;
        // Switches just on a difference, which avoids a needless write and the refresh that
        // OnAutoExposure would post.
        if (!NoManualExposure() && BoxChecked() != defaultAuto) {
            SetBoxChecked(defaultAuto);
            OnAutoExposure();
        }
    }
    // Without usable manual exposure no default time, gain or target was written, so showing the
    // defaults would misstate the camera's settings.
    if (Camera() && !m_manualUsable)
        return;
    ShowTarget(target);
    if (!Camera())
        return; // at creation: the target alone
    RefreshTimeButton();
    if (kind == CameraKindSdk)
        NotifyExposureChanged(remembered);
    ShowGain(m_gainDefault);
    Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(m_exposureDefault, m_exposureMin, m_exposureMax)));
    Slider(exposure_ids::kGainSlider)->setValue(m_gainDefault);
}

// Lets the user type a time. The dialog starts from the camera's present time, or the cached one
// if that cannot be read, and the result is sent, announced and shown on the slider.
void CCameraExposureDlg::OnTimeButton()
{
    unsigned time = m_currentTime;
    ReadTime(time);
    std::uint32_t result = 0;
    // Shared by both dialogs through their base class. Cancelling gives false and leaves result
    // unused.
    auto run = [&](CEntryDlgBase& dialog) {
        dialog.SetValues(m_exposureMin, m_exposureMax, time);
        if (dialog.DoModal() != IDOK)
            return false;
        result = dialog.Value();
        return true;
    };
    bool ok = false;
    // The limit is 10 seconds in microseconds. A maximum of 2000000 opens the first dialog, while
    // 10000000 or 15000000 opens the one with seconds.
    if (m_exposureMax < 10000000) {
        CExposureTimeDlg dialog(State().decimalSeparator, this);
        ok = run(dialog);
    } else {
        CExposureTimeSecDlg dialog(State().decimalSeparator, this);
        ok = run(dialog);
    }
    if (!ok)
        return;
    m_currentTime = result;
    // Camera and kind are looked up after the dialog has closed, not carried over from before it
    // opened.
    if (Camera()) {
        if (Kind() == CameraKindSdk)
            static_cast<camsdk::ICameraDevice*>(Camera())->SetExposureTime(result);
        else if (Kind() == CameraKindNetwork && !NoManualExposure())
            NetPut(camsdk::kNetExposureTime, int(result));
    }
    if (Kind() == CameraKindSdk)
        NotifyExposureChanged(time);
    RefreshTimeButton();
    Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(result, m_exposureMin, m_exposureMax)));
}

// Works from the slider's value rather than a fresh read. Cancelling or confirming the same gain
// writes nothing.
void CCameraExposureDlg::OnGainButton()
{
    CGainDlg dialog(this);
    dialog.SetValues(m_gainMin, m_gainMax, unsigned(Slider(exposure_ids::kGainSlider)->value()));
    if (dialog.DoModal() != IDOK || int(dialog.Value()) == Slider(exposure_ids::kGainSlider)->value())
        return;
    const std::uint16_t gain = std::uint16_t(dialog.Value());
    Slider(exposure_ids::kGainSlider)->setValue(gain);
    ShowGain(gain);
    if (Kind() == CameraKindSdk && Camera()) {
        static_cast<camsdk::ICameraDevice*>(Camera())->SetGain(gain);
    } else if (Kind() == CameraKindNetwork && m_manualUsable) {
        m_gainPending = true;
        NetPut(camsdk::kNetGain, gain);
    }
}

// Shows a parameter the network camera reported and writes nothing back, so a report cannot cause
// an endless exchange. Time, gain and target are ignored while a write of theirs is marked
// pending.
void CCameraExposureDlg::OnNetParamChanged(int id, int value)
{
    switch (id) {
    case camsdk::kNetExposureTime:
        if (!m_timePending) {
            m_currentTime = unsigned(value);
            Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(m_currentTime, m_exposureMin, m_exposureMax)));
            RefreshTimeButton();
        }
        break;
    case camsdk::kNetGain:
        if (!m_gainPending) {
            Slider(exposure_ids::kGainSlider)->setValue(value);
            ShowGain(std::uint16_t(value));
        }
        break;
    case camsdk::kNetAeTarget:
    case camsdk::kNetCompensation:
        if (!m_targetPending)
            ShowTarget(unsigned(value));
        break;
    case camsdk::kNetAutoExposure:
        // Showing the box does not count as a click, so the camera is not written to;
        // UpdateControlStates then adapts the controls and posts a reread of time and gain.
        SetBoxChecked(value != 0);
        UpdateControlStates(value != 0);
        break;
    default:
        break;
    }
}

// Sets time and gain from a caller, each on its own. A value outside the limits is skipped, not
// clamped: with times of 100 to 2000000 and gains of 100 to 500, a call with 50 and 200 changes
// the gain alone.
void CCameraExposureDlg::ApplyExposure(unsigned time, int gain)
{
    const int kind = Kind();
    if (time >= m_exposureMin && time <= m_exposureMax) {
        // The cached time serves as the old one here and has to be saved before it is overwritten.
        const unsigned remembered = m_currentTime;
        m_currentTime = time;
        Slider(exposure_ids::kTimeSlider)->setValue(int(ExposureToSlider(time, m_exposureMin, m_exposureMax)));
        if (kind == CameraKindSdk && Camera()) {
            static_cast<camsdk::ICameraDevice*>(Camera())->SetExposureTime(time);
            RefreshTimeButton();
            NotifyExposureChanged(remembered);
        } else if (kind == CameraKindNetwork && m_manualUsable) {
            m_timePending = true;
            NetPut(camsdk::kNetExposureTime, int(time));
            RefreshTimeButton();
        }
    }
    // The limits are unsigned 16-bit values compared as int, so a negative gain such as -1 fails
    // the test and leaves the gain as it is.
    if (gain >= m_gainMin && gain <= m_gainMax) {
        Slider(exposure_ids::kGainSlider)->setValue(gain);
        ShowGain(std::uint16_t(gain));
        if (kind == CameraKindSdk && Camera()) {
            static_cast<camsdk::ICameraDevice*>(Camera())->SetGain(std::uint16_t(gain));
        } else if (kind == CameraKindNetwork && m_manualUsable) {
            m_gainPending = true;
            NetPut(camsdk::kNetGain, gain);
        }
    }
}
