/*
 * Shows and sets a camera's anti-flicker choice through three radio buttons, for two kinds of
 * group. Set-up reads the camera's number, maps it to a choice and checks that radio, or disables
 * all three when the read fails. A click runs the other way, from radio to choice to the number
 * written, and may then post a re-read to the paired exposure group. The numbers depend on the
 * FlickerPath, so a read and a write of one camera must name the same path.
 */
#include "camera/AntiFlickerDlgs.h"

#include "camera/CameraPane.h"
#include "camera/ExposureIds.h"
#include "camera/VideoClassAccess.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"

#include <QLabel>
#include <QRadioButton>

#include <cstddef>
#include <cstring>

namespace {

constexpr int kRadios[] = {kFlickerRadio50, kFlickerRadio60, kFlickerRadioDc};

constexpr std::uint32_t kAntiFlickerDlgsBridgeFbs = 0x1, kBridgeHisChip = 0x10, kAntiFlickerDlgsBridgeRereadTime = 0x20;
constexpr int kFbsFlicker = 6, kHisFlicker = 27;

// Texts and ids pair by index, so kTexts and kRadios must keep the same order. Listening to
// clicked rather than toggled matters: SetChecked, used to show the camera's value, does not emit
// clicked and so writes nothing back. The lambda copies `chosen` because it runs long after this
// function's references are gone.
void MakeRadios(CBalanceGroupDlg* group, const std::function<void(int)>& chosen,
                const std::function<QRadioButton*(int)>& ensure)
{
    static const char* const kTexts[] = {"AC (50 Hz)", "AC (60 Hz)", "DC"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = ensure(kRadios[i]);
        radio->setText(QString::fromLatin1(kTexts[i]));
        const int id = kRadios[i];
        QObject::connect(radio, &QRadioButton::clicked, group, [chosen, id] { chosen(id); });
    }
}

} // namespace

void PostExposureReread(CCameraBaseDlg* antiFlicker, int lParam)
{
    CCameraPane* pane = antiFlicker->Pane();
    if (!pane)
        return;
    // The template number tells the two groups apart: 443 is CCameraLsDlg, and anything else is
    // looked up as the network and video-class group.
    const CameraDialog which =
        pane->ExposureWindowOf(antiFlicker->TemplateId() == 443 ? CameraDialog::Ls : CameraDialog::LsUvc);
    CCameraBaseDlg* window = which == CameraDialog::None ? nullptr : pane->Dialog(which);
    if (!window)
        return;
    // Every exposure group, the trigger group included, re-reads on this message.
    PostMessage(window, wm::CameraGroupReread, 0, lParam);
}

// ---------------------------------------------------------------------------
// Camera-SDK cameras

QString CCameraLsDlg::NoteText()
{
    return QStringLiteral(
        "The anti-flicker function can remove side-effects that caused by the power-frequency of illumination used "
        "during imaging, including the flicker-bar exhibited by rolling shutter sensor, and blinking issue for global "
        "shutter sensor. Exposure time will be limited only to multiples of 10ms for 50HZ, and multiples of "
        "(1000/120) ms for 60HZ.");
}

void CCameraLsDlg::InitCameraDialog(const QString& templateName)
{
    auto* note = Ensure<QLabel>(anti_flicker_ids::kNote);
    note->setWordWrap(true);
    note->setText(NoteText());
    MakeRadios(this, [this](int id) { OnChoice(id); }, [this](int id) { return Ensure<QRadioButton>(id); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

void CCameraLsDlg::SetupFromCamera()
{
    ReadCamera();
}

// The reset mode makes no difference, as the value is read back from the camera and not assumed.
void CCameraLsDlg::ReloadValues(int /*resetMode*/)
{
    ReadCamera();
}

void CCameraLsDlg::ReadCamera()
{
    int value = 2;
    // Only an exact success counts: other non-negative answers leave the group off.
    if (Device() && Device()->GetAntiFlicker(&value) == 0) {
        // A number that maps to no choice leaves the check mark where it was, yet the radios are
        // still enabled so that the user can pick one.
        if (const auto choice = FlickerChoiceOf(FlickerPath::CameraSdk, value))
            SetChecked(FlickerRadio(*choice), true);
        for (int id : kRadios)
            Enable(id, true);
        return;
    }
    for (int id : kRadios)
        Enable(id, false);
}

void CCameraLsDlg::OnChoice(int radioId)
{
    const auto choice = FlickerChoiceOfRadio(radioId);
    if (!choice || !Device())
        return;
    Device()->SetAntiFlicker(FlickerValue(FlickerPath::CameraSdk, *choice));
    // Posted after the write, so the exposure group reads its values under the new setting.
    PostExposureReread(this, 1);
}

// ---------------------------------------------------------------------------
// Network and video-class cameras

void CCameraLsUvcDlg::InitCameraDialog(const QString& templateName)
{
    MakeRadios(this, [this](int id) { OnChoice(id); }, [this](int id) { return Ensure<QRadioButton>(id); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

// Without a device record the answer is false, so callers test NetCamera() as well. One field is
// copied out of the record's bytes by its offset.
bool CCameraLsUvcDlg::AntiFlickerUnsupported() const
{
    if (!State().netDevice)
        return false;
    std::uint32_t flag = 0;
    std::memcpy(&flag, State().netDevice->data() + offsetof(camsdk::NetDeviceInfo, antiFlickerUnsupported),
                sizeof flag);
    return flag != 0;
}

void CCameraLsUvcDlg::EnableRadios(bool on)
{
    for (int id : kRadios)
        Enable(id, on);
}

void CCameraLsUvcDlg::ShowChoice(std::optional<FlickerChoice> choice)
{
    if (choice)
        SetChecked(FlickerRadio(*choice), true);
}

// Callers make sure that Capture() is not null. The Fbs bit is tested before the His bit, here and
// in OnChoice: with bridge flags 0x11 both use the Fbs register. Changing the order in one place
// only would read one register and write the other.
std::optional<FlickerChoice> CCameraLsUvcDlg::ReadVideoClass() const
{
    VelcorSession* h = Capture();
    if (Bridge() & kAntiFlickerDlgsBridgeFbs) {
        int value = 2;
        velcor_get_fbs(h, kFbsFlicker, &value);
        return FlickerChoiceOf(FlickerPath::Fbs, value);
    }
    if (Bridge() & kBridgeHisChip) {
        int value = 2;
        velcor_get_his(h, kHisFlicker, &value);
        return FlickerChoiceOf(FlickerPath::His, value);
    }
    return std::nullopt;
}

void CCameraLsUvcDlg::SetupFromCamera()
{
    if (Kind() == CameraKindNetwork) {
        const QuorbelEntryPoints* sdk = State().networkSdk;
        int value = 0;
        // The order of the tests counts: the entry point is looked at only once `sdk` is known,
        // and called only with a camera. Any answer but 0 is a failure.
        if (AntiFlickerUnsupported() || !NetCamera() || !sdk || !sdk->get_Para ||
            sdk->get_Para(NetCamera(), camsdk::kNetAntiFlicker, &value) != 0) {
            EnableRadios(false);
            return;
        }
        ShowChoice(FlickerChoiceOf(FlickerPath::Network, value));
        EnableRadios(true);
    } else if (Kind() == CameraKindVideoClass && Capture()) {
        if (Bridge() & (kAntiFlickerDlgsBridgeFbs | kBridgeHisChip)) {
            ShowChoice(ReadVideoClass());
            EnableRadios(true);
            return;
        }
        videoclass::Range range;
        std::int32_t value = 0;
        // The range itself is not used; a failed range query disables the radios just as a failed
        // read does.
        if (videoclass::PowerLineRange(Capture(), range) && videoclass::ReadPowerLine(Capture(), value)) {
            ShowChoice(FlickerChoiceOf(FlickerPath::VideoClass, value));
            EnableRadios(true);
        } else {
            EnableRadios(false);
        }
    } else {
        EnableRadios(false);
    }
}

// One of the two mask bits is enough: bits 0x20 refreshes the check mark, bits 0x01 does nothing.
void CCameraLsUvcDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (Kind() != CameraKindVideoClass || !Capture() || !(bits & 0x22u))
        return;
    // The enables stay as the set-up left them.
    if (Bridge() & (kAntiFlickerDlgsBridgeFbs | kBridgeHisChip)) {
        ShowChoice(ReadVideoClass());
    } else if (std::int32_t value = 0; videoclass::ReadPowerLine(Capture(), value)) {
        ShowChoice(FlickerChoiceOf(FlickerPath::VideoClass, value));
    }
}

void CCameraLsUvcDlg::OnChoice(int radioId)
{
    const auto choice = FlickerChoiceOfRadio(radioId);
    if (!choice)
        return;
    if (Kind() == CameraKindNetwork) {
        if (!NetCamera() || AntiFlickerUnsupported())
            return;
        NetPut(camsdk::kNetAntiFlicker, FlickerValue(FlickerPath::Network, *choice));
        // Only a change to 50 or 60 Hz while auto exposure is on asks for the re-read; DC never
        // does here.
        if (*choice != FlickerChoice::Dc && (NetFlags() & camsdk::kNetFlagAutoExposureOn))
            PostExposureReread(this, 2);
    } else if (Kind() == CameraKindVideoClass && Capture()) {
        VelcorSession* h = Capture();
        if (Bridge() & kAntiFlickerDlgsBridgeFbs)
            velcor_put_fbs(h, kFbsFlicker, FlickerValue(FlickerPath::Fbs, *choice));
        else if (Bridge() & kBridgeHisChip)
            velcor_put_his(h, kHisFlicker, FlickerValue(FlickerPath::His, *choice));
        else
            videoclass::WritePowerLine(h, FlickerValue(FlickerPath::VideoClass, *choice), VelcorFlagsManual);
        // This bit is independent of the register used: flags 0x21 write the Fbs register and post
        // the re-read, flags 0x1 only write.
        if (Bridge() & kAntiFlickerDlgsBridgeRereadTime)
            PostExposureReread(this, 1);
    }
}
