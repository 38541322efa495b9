/*
 * Connects the camera pane's radios and check boxes for colour mode, conversion gain, sample
 * depth, pixel format, flips and rotation to the attached camera. Each group wires its clicks in
 * InitCameraDialog, then SetupFromCamera enables the controls and shows what the camera reports,
 * while the click handlers write the new value back. The colour and flip groups choose among three
 * paths: an SDK device, a network camera, or a video-class camera reached through the capture
 * library and its bridge flags. The gain, depth, format and rotation groups work with an SDK
 * device alone. Depth, colour, flip and rotation changes are also passed on to other groups or to
 * the live view.
 */
#include "camera/CameraSampleFormatDlgs.h"

#include "core/TextFormat.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/CameraPreviewDlg.h"
#include "camera/CameraTriggerDlg.h"
#include "camera/SampleFormatIds.h"
#include "camera/SampleFormatRules.h"
#include "capture/LiveSetters.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "ui/Texts.h"

#include <QAbstractButton>
#include <QRegularExpression>

#include <cstring>

namespace {

using namespace camsdk;

// Bridge flags and the bridge values of these groups.
constexpr std::uint32_t kBridgeFbs = 0x1;
// The bridge flags are tested in a fixed order (fbs, his, sam, then the capture library's own
// call) when flips are read and written. Both directions must keep that order, or a click would
// change a different setting from the one shown.
constexpr std::uint32_t kBridgeHisFamily = 0x2;
constexpr std::uint32_t kCameraSampleFormatDlgsBridgeSam = 0x8;
constexpr std::uint32_t kBridgeHisChrome = 0x20; // the his chip keeps the grey mode (value 32)
constexpr std::int32_t kFbsColourMode = 1, kFbsHFlip = 3, kFbsVFlip = 4;
constexpr std::int32_t kHisHFlip = 2, kHisVFlip = 3, kHisChrome = 32;
constexpr std::int32_t kSamHFlip = 22, kSamVFlip = 21;

// Controls.
constexpr int kCameraSampleFormatDlgsColour = sample_format_ids::kColour, kGrey = sample_format_ids::kGrey,
              kCameraSampleFormatDlgsNegative = sample_format_ids::kNegative;
using sample_format_ids::kDepth8, sample_format_ids::kDepthHigh, sample_format_ids::kHcg, sample_format_ids::kHdr,
        sample_format_ids::kHorizontal, sample_format_ids::kLcg, sample_format_ids::kRaw8, sample_format_ids::kRawHigh,
        sample_format_ids::kRgb888, sample_format_ids::kRotations, sample_format_ids::kVertical,
        sample_format_ids::kYuv411, sample_format_ids::kYuv422;

// Climbs from the group's window through the parents' windows until one has no parent. A group
// that is itself that topmost window yields null, so callers have to test the result.
QWidget* MainWindowOf(const QWidget* group)
{
    // A floating pane's window still belongs to the main window.
    QWidget* top = group->window();
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    return top != group ? top : nullptr;
}

// Returns a copy of the network device record, or a zeroed one when the state has none. With
// zeroes, hflipCalls and vflipCalls are false and the flips go through NetGet and NetPut. The
// state's buffer must hold at least sizeof(NetDeviceInfo) bytes, since the copy takes that many.
NetDeviceInfo CameraSampleFormatDlgsNetInfo(const CameraState& state)
{
    NetDeviceInfo info{};
    if (state.netDevice)
        std::memcpy(&info, state.netDevice->data(), sizeof info);
    return info;
}

// Without a model record the result is 0, so each flag test in the gain, depth and format groups
// fails and their optional controls stay disabled.
std::uint64_t ModelFlagsOf(const CameraState& state)
{
    CameraModel model{};
    if (state.model)
        std::memcpy(&model, state.model->data(), sizeof model);
    return model.flags;
}

// False for a missing record, a null name and an empty name alike. Only the name pointer is copied
// with the record, so the text it points to must still exist here.
bool ModelHasName(const CameraState& state)
{
    CameraModel model{};
    if (state.model)
        std::memcpy(&model, state.model->data(), sizeof model);
    return model.name && model.name[0] != 0;
}

// Checks exactly the radio `checkedId` of `ids` (none for an id not among them).
void CheckExactly(QWidget* group, std::initializer_list<int> ids, int checkedId)
{
    // The radios are found by object name, which is the control id in decimal, and only among the
    // group's direct children. An id without a control is skipped.
    for (int id : ids)
        if (auto* radio = group->findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly)) {
            // Exclusivity would keep a checked radio checked.
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(id == checkedId);
            // Exclusivity is restored at once so that the user's next click again unchecks the
            // other radios.
            radio->setAutoExclusive(exclusive);
        }
}

} // namespace

// --- Colour mode ---

void CCameraModeDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kCameraSampleFormatDlgsColour, [this] { OnColour(false); });
    ConnectClick(kGrey, [this] { OnColour(true); });
}

// Follows the camera's path to its chrome value and turns non-zero into grey. A false result
// leaves `grey` unset, so ShowMode must not use it then.
bool CCameraModeDlg::ReadGrey(bool& grey) const
{
    int value = 0;
    if (CameraObject() && Kind() != CameraKindVideoClass) {
        // A monochrome camera has no mode to ask for: it counts as grey without a call to it.
        if (!Colour()) {
            grey = true;
            return true;
        }
        if (ICameraDevice* device = Device()) {
            if (FAILED(device->GetChrome(&value)))
                return false;
        } else if (Entry(kNetChrome).supported) {
            if (!NetGet(kNetChrome, value))
                return false;
        } else {
            // Fallback for a network camera whose chrome entry is not supported: the SDK's own
            // function, which may be absent from the table. A negative result is a failure.
            const QuorbelEntryPoints* sdk = State().networkSdk;
            if (!NetCamera() || !sdk || !sdk->get_Chrome || sdk->get_Chrome(NetCamera(), &value) < 0)
                return false;
        }
    } else if (Kind() == CameraKindVideoClass) {
        // With kBridgeHisChrome the mode is kept in the his chip and read from there. With the fbs
        // bridge nothing is read, so the value stays 0 and reports colour; CCameraModeFbsDlg
        // handles that bridge's mode.
        if (Bridge() & kBridgeHisChrome)
            velcor_get_his(Capture(), kHisChrome, &value);
        else if (!(Bridge() & kBridgeFbs))
            value = velcor_get_chrome(Capture());
    } else {
        return false;
    }
    grey = value != 0;
    return true;
}

void CCameraModeDlg::ShowMode()
{
    // Both radios are enabled for a colour camera and for a video-class one. A monochrome SDK or
    // network camera gets them disabled, yet ReadGrey still succeeds and checks grey.
    const bool on = (CameraObject() && Kind() != CameraKindVideoClass && Colour()) || Kind() == CameraKindVideoClass;
    Enable(kCameraSampleFormatDlgsColour, on);
    Enable(kGrey, on);
    bool grey = false;
    if (Kind() != CameraKindNone && ReadGrey(grey))
        CheckExactly(this, {kCameraSampleFormatDlgsColour, kGrey}, grey ? kGrey : kCameraSampleFormatDlgsColour);
}

void CCameraModeDlg::SetupFromCamera()
{
    ShowMode();
}

void CCameraModeDlg::ReloadValues(int /*resetMode*/)
{
    ShowMode();
}

void CCameraModeDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // The fbs bridge is left out because this group does not read its mode.
    if (Kind() == CameraKindVideoClass && !(Bridge() & kBridgeFbs) && (bits & 0x2))
        ShowMode();
}

// Writes the mode by the same paths ReadGrey reads. The histogram group is notified afterwards
// whichever branch was taken.
void CCameraModeDlg::OnColour(bool grey)
{
    const int value = grey ? 1 : 0;
    if (ICameraDevice* device = Device()) {
        device->SetChrome(value);
    } else if (NetCamera()) {
        if (Entry(kNetChrome).supported) {
            NetPut(kNetChrome, value);
        } else if (const QuorbelEntryPoints* sdk = State().networkSdk; sdk && sdk->put_Chrome) {
            sdk->put_Chrome(NetCamera(), value);
        }
    } else if (Kind() == CameraKindVideoClass && Capture()) {
        // Here the mode goes to two places, the his chip, which ReadGrey reads back, and the
        // capture library. Writing just one would leave the two with different modes.
        if (Bridge() & kBridgeHisChrome) {
            velcor_put_his(Capture(), kHisChrome, value);
            velcor_put_chrome(Capture(), value);
        } else if (!(Bridge() & kBridgeFbs)) {
            velcor_put_chrome(Capture(), value);
        }
    }
    // Nothing else tells the histogram group of a bridge camera that its planes
    // changed.
    if (Pane())
        if (CCameraBaseDlg* histogram = Pane()->Dialog(CameraDialog::Histogram))
            PostMessage(histogram, wm::CameraChromeChanged, 0, 0);
}

// --- Colour mode of the fbs bridge ---

bool CCameraModeFbsDlg::Usable() const
{
    // The capture handle is part of the test because the fbs calls in SetupFromCamera and OnMode
    // take it.
    return Kind() == CameraKindVideoClass && (Bridge() & kBridgeFbs) && Capture();
}

void CCameraModeFbsDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kCameraSampleFormatDlgsColour, [this] { OnMode(0); });
    ConnectClick(kGrey, [this] { OnMode(1); });
    ConnectClick(kCameraSampleFormatDlgsNegative, [this] { OnMode(2); });
}

void CCameraModeFbsDlg::SetupFromCamera()
{
    const bool on = Usable();
    for (int id : {kCameraSampleFormatDlgsColour, kGrey, kCameraSampleFormatDlgsNegative})
        Enable(id, on);
    if (!on)
        return;
    // Starting from 0 shows colour if the read leaves the variable untouched.
    std::int32_t mode = 0;
    velcor_get_fbs(Capture(), kFbsColourMode, &mode);
    const int ids[3] = {kCameraSampleFormatDlgsColour, kGrey, kCameraSampleFormatDlgsNegative};
    // The mode doubles as the index into `ids`, so the range test must come first. Mode 2 checks
    // the negative radio; mode 3 or -1 gives id 0, which matches no radio and clears all three.
    CheckExactly(this, {kCameraSampleFormatDlgsColour, kGrey, kCameraSampleFormatDlgsNegative}, mode >= 0 && mode < 3 ? ids[mode] : 0);
}

void CCameraModeFbsDlg::OnMode(int mode)
{
    if (Usable())
        velcor_put_fbs(Capture(), kFbsColourMode, mode);
}

// --- Conversion gain ---

std::uint64_t CCameraCGDlg::ModelFlags() const
{
    return ModelFlagsOf(State());
}

void CCameraCGDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kHcg, [this] { OnGain(1); });
    ConnectClick(kLcg, [this] { OnGain(0); });
    ConnectClick(kHdr, [this] { OnGain(2); });
}

void CCameraCGDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    const std::uint64_t flags = ModelFlags();
    // HCG and LCG depend on one model flag and HDR on another, so a model may offer the first two
    // without HDR.
    const bool cg = device && (flags & kModelFlagCg);
    Enable(kHcg, cg);
    Enable(kLcg, cg);
    Enable(kHdr, device && (flags & kModelFlagCgHdr));
    // Without kModelFlagCg the option is not read and HCG is shown checked. With it, the value
    // restarts from 0, so LCG is the fallback if the read leaves it unchanged.
    int value = 1;
    if (cg) {
        value = 0;
        device->GetOption(kOptionConversionGain, &value);
    }
    CheckExactly(this, {kHcg, kLcg, kHdr}, value == 0 ? kLcg : value == 1 ? kHcg : value == 2 ? kHdr : 0);
}

void CCameraCGDlg::OnGain(int value)
{
    ICameraDevice* device = Device();
    const std::uint64_t flags = ModelFlags();
    // The flag is tested again for the gain requested: value 2 needs kModelFlagCgHdr, values 0 and
    // 1 need kModelFlagCg.
    if (device && (flags & (value == 2 ? kModelFlagCgHdr : kModelFlagCg)))
        device->SetOption(kOptionConversionGain, value);
}

// --- Bit depth and pixel format ---

std::uint64_t CSampleDepthDlg::ModelFlags() const
{
    return ModelFlagsOf(State());
}

bool CSampleDepthDlg::NamesModel() const
{
    return ModelHasName(State());
}

int CSampleDepthDlg::FormatType() const
{
    // A state without a format type gives 0, which matches neither the bit-depth group (1) nor the
    // pixel-format group (2), so both stay disabled.
    return State().formatType ? State().formatType[0] : 0;
}

// Must run after the option has been written, because the groups told here work from the new
// depth. Groups the pane does not have are skipped.
void CSampleDepthDlg::NotifyDepthChanged()
{
    CCameraPane* pane = Pane();
    if (!pane)
        return;
    using D = CameraDialog;
    for (D which : {D::BlackLevel, D::AbbRgb, D::AbbMono, D::Ffc, D::Dfc})
        if (CCameraBaseDlg* group = pane->Dialog(which))
            PostMessage(group, wm::CameraGroupRanges, 0, 0);
    if (CCameraBaseDlg* precise = pane->Dialog(D::Precise))
        PostMessage(precise, wm::PreciseReload, 0, 0);
    // The capture formats are listed in a different group per device type: type 0 in the preview
    // group, 8 in the first trigger group, 13 in the second. The casts rely on the pane keeping
    // exactly those classes under these keys.
    const CameraDeviceType type = pane->DeviceType();
    if (type == 0) {
        if (auto* preview = static_cast<CCameraPreviewDlg*>(pane->Dialog(D::Preview)))
            preview->FillCaptureFormats();
    } else if (type == 8 || type == 13) {
        if (auto* trigger = static_cast<CCameraTriggerDlg*>(pane->Dialog(type == 8 ? D::Trigger1 : D::Trigger2)))
            trigger->Capture().FillCaptureFormats();
    }
}

void CCameraBitDepthDlg::LabelDepth(int id, int depth)
{
    // The translation is filled field by field: a stray field in it reads nothing.
    const QString format = Text(u"ids_bits");
    // The text must contain a printf-like field before it is used. "%d bits" passes, while "bits"
    // or "100%" does not and the radio keeps its label.
    if (format.isEmpty() || !format.contains(QRegularExpression(QStringLiteral("%[-+ #0]*[0-9]*[a-zA-Z]"))))
        return;
    if (QWidget* radio = Control(id))
        radio->setProperty("text", FillTextFields(format, {QString::number(depth)}));
}

void CCameraBitDepthDlg::InitCameraDialog(const QString& templateName)
{
    // These labels stand until a camera of format type 1 is set up; SetupFromCamera then replaces
    // the 16 with the sensor's depth.
    LabelDepth(kDepth8, 8);
    LabelDepth(kDepthHigh, 16);
    CSampleDepthDlg::InitCameraDialog(templateName);
    ConnectClick(kDepth8, [this] { OnDepth(false); });
    ConnectClick(kDepthHigh, [this] { OnDepth(true); });
}

void CCameraBitDepthDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    const bool on = device && FormatType() == 1;
    Enable(kDepth8, on);
    Enable(kDepthHigh, on);
    if (!on)
        return;
    LabelDepth(kDepth8, 8);
    LabelDepth(kDepthHigh, sf::SensorDepth(ModelFlags()));
    int value = 0;
    device->GetOption(kOptionHighBitDepth, &value);
    // Option 6 is treated as a switch: 0 is 8 bits and anything else checks the high-depth radio.
    CheckExactly(this, {kDepth8, kDepthHigh}, value == 0 ? kDepth8 : kDepthHigh);
}

void CCameraBitDepthDlg::OnDepth(bool high)
{
    ICameraDevice* device = Device();
    // A camera whose model record has no name is not written to, and the other groups are not
    // notified.
    if (!device || !NamesModel())
        return;
    device->SetOption(kOptionHighBitDepth, high ? 1 : 0);
    NotifyDepthChanged();
}

void CCameraPixelFormatDlg::InitCameraDialog(const QString& templateName)
{
    CSampleDepthDlg::InitCameraDialog(templateName);
    // The id is captured by value, as the loop variable is gone by the time a click arrives.
    for (int id : {kRaw8, kRawHigh, kYuv411, kYuv422, kRgb888})
        ConnectClick(id, [this, id] { OnFormat(id); });
}

void CCameraPixelFormatDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    const bool on = device && FormatType() == 2;
    // Flags of 0 for an unsuitable camera let the lines below disable the flag-driven radios
    // without a separate branch.
    const std::uint64_t flags = on ? ModelFlags() : 0;
    Enable(kRaw8, flags & kModelFlagRaw8);
    Enable(kYuv411, flags & kModelFlagYuv411);
    Enable(kYuv422, flags & kModelFlagYuv422);
    Enable(kRgb888, flags & kModelFlagRgb888);
    // Depth 0 means the model has no high-bit RAW. Otherwise it also names the radio: 12 gives
    // "RAW12".
    const int depth = sf::HighBitRawDepth(flags);
    Enable(kRawHigh, depth != 0);
    if (!on)
        return;
    if (depth != 0)
        if (QWidget* radio = Control(kRawHigh))
            radio->setProperty("text", QStringLiteral("RAW%1").arg(depth));
    int value = 0;
    device->GetOption(kOptionPixelFormat, &value);
    // Indexed by the result of RadioOfPixelFormat, so the order must match that enumeration. The
    // last slot, 0, is no control id and clears the radios for a format none of them stands for.
    const int ids[] = {kRaw8, kRawHigh, kYuv411, kYuv422, kRgb888, 0};
    CheckExactly(this, {kRaw8, kRawHigh, kYuv411, kYuv422, kRgb888}, ids[int(sf::RadioOfPixelFormat(value))]);
}

void CCameraPixelFormatDlg::OnFormat(int id)
{
    ICameraDevice* device = Device();
    if (!device || !NamesModel())
        return;
    const std::uint64_t flags = ModelFlags();
    // -1 marks a format the model lacks. Zero cannot serve, because it is the valid option value
    // of RAW8; hence the test below is for negative values.
    int value = -1;
    switch (id) {
    case kRaw8: value = (flags & kModelFlagRaw8) ? 0 : -1; break;
    case kRawHigh: value = sf::HighBitRawOption(flags); break;
    case kYuv411: value = (flags & kModelFlagYuv411) ? 5 : -1; break;
    case kYuv422: value = (flags & kModelFlagYuv422) ? 6 : -1; break;
    case kRgb888: value = (flags & kModelFlagRgb888) ? 8 : -1; break;
    default: break;
    }
    if (value < 0)
        return;
    device->SetOption(kOptionPixelFormat, value);
    NotifyDepthChanged();
}

// --- Flips ---

void CCameraFlipDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kHorizontal, [this] { OnFlip(false); });
    ConnectClick(kVertical, [this] { OnFlip(true); });
}

// Each axis is read on its own for SDK and network cameras, and a failed read leaves that box as
// it was.
void CCameraFlipDlg::ReadStates()
{
    int horizontal = 0, vertical = 0;
    if (ICameraDevice* device = Device()) {
        if (SUCCEEDED(device->GetHFlip(&horizontal)))
            SetChecked(kHorizontal, horizontal != 0);
        if (SUCCEEDED(device->GetVFlip(&vertical)))
            SetChecked(kVertical, vertical != 0);
    } else if (QuorbelCamera* camera = NetCamera()) {
        const NetDeviceInfo info = CameraSampleFormatDlgsNetInfo(State());
        const QuorbelEntryPoints* sdk = State().networkSdk;
        // The device record decides per axis between the SDK's flip functions and the generic
        // NetGet entry, so one camera may use both. OnFlip makes the same choice when writing.
        const bool hOk = info.hflipCalls ? (sdk && sdk->get_HFlip && sdk->get_HFlip(camera, &horizontal) >= 0)
                                         : NetGet(kNetHFlip, horizontal);
        const bool vOk = info.vflipCalls ? (sdk && sdk->get_VFlip && sdk->get_VFlip(camera, &vertical) >= 0)
                                         : NetGet(kNetVFlip, vertical);
        if (hOk)
            SetChecked(kHorizontal, horizontal != 0);
        if (vOk)
            SetChecked(kVertical, vertical != 0);
    } else if (Kind() == CameraKindVideoClass) {
        HVELCOR h = Capture();
        if (Bridge() & kBridgeFbs) {
            velcor_get_fbs(h, kFbsHFlip, &horizontal);
            velcor_get_fbs(h, kFbsVFlip, &vertical);
        } else if (Bridge() & kBridgeHisFamily) {
            velcor_get_his(h, kHisHFlip, &horizontal);
            velcor_get_his(h, kHisVFlip, &vertical);
        } else if (Bridge() & kCameraSampleFormatDlgsBridgeSam) {
            velcor_get_sam(h, kSamHFlip, &horizontal);
            velcor_get_sam(h, kSamVFlip, &vertical);
        } else {
            // One call returns both axes as bits. A result of 2 gives horizontal 0 and vertical 2,
            // which is why the boxes are set from a comparison with zero.
            const std::int32_t bits = velcor_get_flip(h);
            horizontal = bits & 1;
            vertical = bits & 2;
        }
        SetChecked(kHorizontal, horizontal != 0);
        SetChecked(kVertical, vertical != 0);
    }
}

void CCameraFlipDlg::SetupFromCamera()
{
    const bool on = (CameraObject() && Kind() != CameraKindVideoClass) || Kind() == CameraKindVideoClass;
    Enable(kHorizontal, on);
    Enable(kVertical, on);
    ReadStates();
}

void CCameraFlipDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (Kind() == CameraKindVideoClass && (bits & 0x2))
        ReadStates();
}

void CCameraFlipDlg::ReloadValues(int /*resetMode*/)
{
    SetupFromCamera();
    // After a reload the message carries 0, naming neither axis, where OnFlip sends 1 for
    // horizontal and 2 for vertical.
    PostLiveFlip(0);
}

void CCameraFlipDlg::PostLiveFlip(int which)
{
    if (QWidget* main = MainWindowOf(this))
        PostMessage(main, wm::LiveFlip, WPARAM(which), 0);
}

void CCameraFlipDlg::OnFlip(bool vertical)
{
    // The box has already changed when its click is handled, so its state is the value to write.
    const int value = IsChecked(vertical ? kVertical : kHorizontal) ? 1 : 0;
    if (ICameraDevice* device = Device()) {
        vertical ? device->SetVFlip(value) : device->SetHFlip(value);
    } else if (QuorbelCamera* camera = NetCamera()) {
        const NetDeviceInfo info = CameraSampleFormatDlgsNetInfo(State());
        const QuorbelEntryPoints* sdk = State().networkSdk;
        if (vertical && info.vflipCalls) {
            if (sdk && sdk->put_VFlip)
                sdk->put_VFlip(camera, value);
        } else if (!vertical && info.hflipCalls) {
            if (sdk && sdk->put_HFlip)
                sdk->put_HFlip(camera, value);
        } else {
            // Reached by either axis when the device record does not ask for the SDK's flip
            // functions.
            NetPut(vertical ? kNetVFlip : kNetHFlip, value);
        }
    } else if (Kind() == CameraKindVideoClass && Capture()) {
        HVELCOR h = Capture();
        if (Bridge() & kBridgeFbs) {
            velcor_put_fbs(h, vertical ? kFbsVFlip : kFbsHFlip, value);
        } else if (Bridge() & kBridgeHisFamily) {
            velcor_put_his(h, vertical ? kHisVFlip : kHisHFlip, value);
        } else if (Bridge() & kCameraSampleFormatDlgsBridgeSam) {
            velcor_put_sam(h, vertical ? kSamVFlip : kSamHFlip, value);
        } else {
            // The capture library mirrors the frames itself; the camera rectangles
            // are not the camera's, so nothing is refreshed.
            const std::int32_t mask = vertical ? 2 : 1;
            // The mask confines the change to one axis: vertical on passes 2 with mask 2, vertical
            // off passes 0 with mask 2, and the horizontal bit is not named.
            velcor_put_flip(h, value ? mask : 0, mask);
            return;
        }
    } else {
        // With no camera to write to, no live-view refresh is posted either.
        return;
    }
    PostLiveFlip(vertical ? 2 : 1);
}

// --- Rotation ---

void CCameraRotateDlg::InitCameraDialog(const QString& templateName)
{
    // The degree sign's text is the user's language; the template's labels would
    // otherwise be translated over it.
    const QString degree = Text(u"ids_anglesym1");
    // The angles run parallel to kRotations: position i of one belongs to position i of the other,
    // here and in the clicks below.
    const int angles[4] = {0, 90, 180, 270};
    // The number is put in first and the sign second: 90 makes "90%s", whose field then takes the
    // degree text.
    for (int i = 0; i < 4; ++i)
        if (QWidget* radio = Control(kRotations[i]))
            radio->setProperty("text", FillTextFields(QStringLiteral("%1%s").arg(angles[i]), {degree}));
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int i = 0; i < 4; ++i)
        ConnectClick(kRotations[i], [this, angle = angles[i]] { OnRotate(angle); });
}

int CCameraRotateDlg::ReadRotation() const
{
    int rotation = 0;
    if (ICameraDevice* device = Device())
        device->GetOption(kOptionRotate, &rotation);
    // Without an SDK device the answer is 0, the unrotated picture.
    return rotation;
}

void CCameraRotateDlg::SetupFromCamera()
{
    const bool on = Device() != nullptr;
    for (int id : kRotations)
        Enable(id, on);
    // A negative index means the reported rotation is none of the four angles; id 0 then leaves
    // all radios unchecked.
    const int index = sf::RotationIndex(ReadRotation());
    CheckExactly(this, {kRotations[0], kRotations[1], kRotations[2], kRotations[3]},
                 index >= 0 ? kRotations[index] : 0);
}

void CCameraRotateDlg::ReloadValues(int /*resetMode*/)
{
    SetupFromCamera();
    // A reload may have changed the rotation in the camera, so the live frame is given the value
    // just read.
    if (Device())
        SetLiveRotation(State().LiveFrame(), ReadRotation(), true);
}

void CCameraRotateDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (!Device() || !(bits & sf::kRotationWatchedBits))
        return;
    // A state without busy bits counts as not busy.
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    // Each angle gets its own enable, worked out from the trigger run state, the busy bits and the
    // current rotation. This overrides the uniform enabling done by SetupFromCamera.
    const std::array<bool, 4> enables = sf::RotationEnables(TriggerRunState(), busy, ReadRotation());
    for (int i = 0; i < 4; ++i)
        Enable(kRotations[i], enables[i]);
}

void CCameraRotateDlg::OnRotate(int degrees)
{
    // The option is not written here; the new angle is handed to SetLiveRotation together with the
    // live frame.
    if (Device())
        SetLiveRotation(State().LiveFrame(), degrees, false);
}
