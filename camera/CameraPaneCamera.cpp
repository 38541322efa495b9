// The camera pane's side of the attached camera: attaching it, the busy bits, the
// overlay notices to the main window, the queries and pass-throughs of the groups,
// and the routing of the camera's and the bridge's notices.

#include "camera/CameraPane.h"

#include "core/LiveFrameSlot.h"
#include "camera/CameraAttachRules.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraNoticeRoutes.h"
#include "camera/CameraProbes.h"
#include "capture/LiveRecording.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/QuorbelExports.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <cstring>

namespace {

using D = CameraDialog;

// Profile section PersistCapabilities writes the device type, the format type and the capability
// flags to.
const QString kPaneSection = QStringLiteral("CameraPane");

constexpr int kHisAutoFocusState = 36;
constexpr int kNetAfState = 28;
// The sam bridge's vertical and horizontal flip, shown in boxes 1398 and 1396.
constexpr int kCameraPaneCameraSamVFlip = 21;
constexpr int kCameraPaneCameraSamHFlip = 22;

// Copies the raw record byte for byte into a typed struct, which avoids reading it through a cast
// pointer. The record must hold at least sizeof(NetDeviceInfo) bytes. The result is a snapshot, so
// changing it does not touch the record.
camsdk::NetDeviceInfo NetInfo(const NetDeviceRecord& record)
{
    camsdk::NetDeviceInfo info;
    std::memcpy(&info, record.data(), sizeof info);
    return info;
}

// Controls carry their decimal resource id as Qt object name, so id 1129 is looked up as "1129".
// The result is null when the dialog is null, the id is absent or the control is not a T, so
// callers test it before use.
template <class T>
T* Child(QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<T*>(QString::number(id)) : nullptr;
}

void CheckRadio(QWidget* dialog, int id)
{
    if (auto* radio = Child<QRadioButton>(dialog, id))
        radio->setChecked(true);
}

// Going through the "text" property lets one helper serve labels, line edits and buttons, which
// share no common text setter.
void CameraPaneCameraSetText(QWidget* dialog, int id, const QString& text)
{
    if (QWidget* control = Child<QWidget>(dialog, id))
        control->setProperty("text", text);
}

} // namespace

// Free-function entry for callers that may have no pane; a null pane is ignored.
void NotifyCaptureState(CCameraPane* pane, bool on, std::uint32_t bits)
{
    if (pane)
        pane->NotifyCaptureState(on ? 1 : 0, bits);
}

// ---------------------------------------------------------------------------
// Attaching

void CCameraPane::AttachCamera(void* captureHandle, void* camera, int kind, std::uint32_t bridgeFlags,
                               const void* model)
{
    // Groups not built yet are built as they would have been: before the camera.
    BuildAllGroups();
    // -1 marks the focus state as not read yet, so the next ReadBridgeAutoFocusState asks the new
    // camera instead of returning the old one's value.
    m_autoFocusState = -1;
    // A zeroed record makes the later tests of the network flags fail for cameras that do not fill
    // it in.
    m_netDevice.fill(0);
    if (model)
        std::memcpy(m_model.data(), model, m_model.size());
    else
        m_model.fill(0);

    // The old description is kept before anything overwrites it, because PersistCapabilities
    // compares against it. Slot 1 of m_formatType holds the previous format and slot 0 the current
    // one.
    m_previousDeviceType = m_deviceType;
    m_formatType[1] = m_formatType[0];
    m_previousFlags = m_flags;

    // A closed camera leaves its layout standing; a new one starts from nothing.
    if (captureHandle) {
        // These defaults, colour and nothing else, stay in force when the kind falls outside the
        // range handled below. Inside that range they are only the input that DeriveCameraAttach
        // starts from.
        m_flags.fill(false);
        m_flags[CapColorMode] = true;
        m_colour = 1;
    }

    m_captureHandle = captureHandle;
    m_camera = camera;
    m_kind = kind;
    m_bridgeFlags = bridgeFlags;
    // The word is cleared without telling the groups; they learn of the new camera through
    // OnCameraDetach and SetupFromCamera further down.
    m_busyBits = 0;

    // The kind decides what the untyped camera pointer really is: an ICameraDevice for the SDK
    // kind, a QuorbelCamera for the network kind. A wrong kind would make these casts invalid.
    if (kind == CameraKindSdk && camera)
        static_cast<camsdk::ICameraDevice*>(camera)->NotifyAttach(0);
    // The network library's entry points can be absent, so both the table and the function are
    // tested. Without them the device record stays zeroed.
    if (kind == CameraKindNetwork && camera && m_state.networkSdk && m_state.networkSdk->get_Device) {
        const camsdk::NetDeviceInfo info = m_state.networkSdk->get_Device(static_cast<QuorbelCamera*>(camera));
        std::memcpy(m_netDevice.data(), &info, sizeof info);
    }

    // A range test, so it relies on the order of the kind enumerators. For kinds outside it no
    // probing takes place and the earlier device type is kept.
    if (kind >= CameraKindSdk && kind <= CameraKindVideoClass) {
        std::uint64_t modelFlags = 0;
        std::uint32_t stillCount = 0;
        // The model block is read at fixed offsets: eight bytes of flags at 8 and four bytes of
        // still count at 24. Both come out as 0 when no model was passed, since the block was
        // zeroed above.
        std::memcpy(&modelFlags, m_model.data() + 8, sizeof modelFlags);
        std::memcpy(&stillCount, m_model.data() + 24, sizeof stillCount);
        const camsdk::NetDeviceInfo info = NetInfo(m_netDevice);

        CameraProbeRequest request;
        request.handle = static_cast<HVELCOR>(captureHandle);
        request.camera = camera;
        request.kind = kind;
        request.bridgeFlags = bridgeFlags;
        request.modelFlags = modelFlags;
        if (CScopeFrame* live = State().LiveFrame()) {
            request.liveFrame = true;
            request.devicePath = live->SourcePath();
        }

        CameraAttachInput input;
        input.kind = kind;
        input.modelFlags = modelFlags;
        input.stillCount = stillCount;
        // Points at the local copy, which outlives the DeriveCameraAttach call; the input must not
        // be kept beyond this block.
        input.netDevice = &info;
        input.bridgeFlags = bridgeFlags;
        input.formatType = m_formatType[0];
        input.flags = m_flags;
        input.probes = ProbeCamera(request);
        const CameraAttachOutcome outcome = DeriveCameraAttach(input);
        m_deviceType = outcome.deviceType;
        m_formatType[0] = outcome.formatType;
        m_flags = outcome.flags;
        m_colour = m_flags[CapColorMode] ? 1 : 0;
        // Replaces the raw bridge flags stored earlier. The overlay notices, focus queries and
        // frame counting all test this derived value.
        m_bridgeFlags = outcome.bridgeFlags;
        // Runs after all the derived fields are set and before the list of shown dialogs is taken,
        // because it may rebuild the groups.
        PersistCapabilities();
    }

    // Every group lets go of the old camera before any reads the new one.
    const std::vector<CCameraBaseDlg*> dialogs = ShownDialogs();
    for (CCameraBaseDlg* dialog : dialogs)
        dialog->OnCameraDetach();
    for (CCameraBaseDlg* dialog : dialogs)
        dialog->SetupFromCamera();

    // Comes last because it reads check boxes inside the groups, which have just been set up from
    // the new camera.
    PostAttachOverlays();
}

// Stores the camera's description and rebuilds the groups, but only when it differs from the
// previous one. Attaching a camera with the same device type, format and flags leaves both the
// profile and the layout alone.
void CCameraPane::PersistCapabilities()
{
    if (SameCameraDescription(m_deviceType, m_formatType[0], m_flags, m_previousDeviceType, m_formatType[1],
                              m_previousFlags))
        return;
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kPaneSection, QStringLiteral("DeviceType"), m_deviceType);
    profile.WriteInt(kPaneSection, QStringLiteral("FormatType"), m_formatType[0]);
    static constexpr CameraCapability kWriteOrder[] = {
        CapColorMode, CapIsCool,     CapIsSampling, CapIsHeat,   CapSupportBps,   CapSupportLightSource,
        CapSupportAF, CapSupportAFDM, CapSupportMotor, CapSupportCG, CapPrecise, CapSupportNR,
        CapSupportHDR, CapSupportCodec, CapIsBlackLevel,
    };
    // Fails the build when a capability is added to the enum but not to the list above. It checks
    // the count only, so a duplicated entry together with a missing one would still pass.
    static_assert(std::size(kWriteOrder) == CapCount);
    for (CameraCapability flag : kWriteOrder)
        profile.WriteInt(kPaneSection, QLatin1String(CapabilityKey(flag)), m_flags[flag] ? 1 : 0);
    RebuildGroups();
    // Rebuilding can move or remove groups, so their collapsed states are compared again against
    // the new layout.
    UpdateOverlayVisibility();
}

// Posts the overlay states for a newly attached camera whether or not they changed, unlike
// UpdateOverlayVisibility, which posts on a change. Which notices go out depends on the camera
// kind and, for the video class and network kinds, on flag bits.
void CCameraPane::PostAttachOverlays()
{
    const std::uint32_t bridge = m_bridgeFlags;
    if (m_kind == CameraKindSdk) {
        PostOverlay(IsExpanded(WatchWhiteBalance) && m_colour, 1);
        PostOverlay(IsExpanded(WatchRoi), 2);
        PostOverlay(IsExpanded(m_colour ? WatchAbbRgb : WatchAbbMono), 3);
        PostAutoExposureState();
    } else if (m_kind == CameraKindVideoClass && (bridge & 0xb)) {
        // Bit 0x8 is tested before 0x10, and the FbsNxp group is the fallback. With flags 0x18 the
        // WBSam box is therefore the one that counts.
        if (bridge & 0x8) {
            PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked(D::WBSam), 1);
            PostBridgeAutoExposureState();
        } else {
            PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked((bridge & 0x10) ? D::WBHis : D::WBFbsNxp),
                        1);
        }
        // 0xa covers bits 0x2 and 0x8. With only bit 0x1 set, overlay 1 is posted above but
        // overlay 2 is not.
        if (bridge & 0xa)
            PostOverlay(IsExpanded(WatchRoi), 2);
    } else if (m_kind == CameraKindNetwork && (NetInfo(m_netDevice).flags & 0x800)) {
        PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked(D::NetHisWB), 1);
    }
}

// ---------------------------------------------------------------------------
// Busy bits and overlay notices

void CCameraPane::NotifyCaptureState(int on, std::uint32_t bits)
{
    // Groups are built first so that none misses the state change by being created after it.
    BuildAllGroups();
    // Sets or clears just the given bits and leaves other activities marked. With 0x5 busy,
    // switching 0x1 off leaves 0x4.
    if (on)
        m_busyBits |= bits;
    else
        m_busyBits &= ~bits;
    // The caller's two values, not the word: a bit cleared that was never set is
    // an event.
    for (CCameraBaseDlg* dialog : ShownDialogs())
        dialog->OnCaptureStateChanged(on, bits);
}

QWidget* CCameraPane::MainWindowOfPane() const
{
    // A floating pane's window still belongs to the main window.
    QWidget* top = window();
    // window() stops at the nearest top-level window, which for a floating pane is not the main
    // one. Each round steps to that window's parent and up again until a window has no parent.
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    // A pane that is itself the outermost window has no main window, so the result is null and
    // callers skip their notice.
    return top != this ? top : nullptr;
}

// Sends the visibility in the first message parameter and the overlay number in the second. The
// callers use 0 for exposure, 1 for white balance, 2 for the ROI group and 3 for the ABB groups.
// Without a main window the notice is dropped.
void CCameraPane::PostOverlay(bool show, int overlay)
{
    if (QWidget* main = MainWindowOfPane())
        PostMessage(main, wm::CameraOverlayVisibility, show ? 1 : 0, overlay);
}

// Looks for an abstract button, so box 1463 may be a check box or a radio button. A missing group
// or control counts as not checked.
bool CCameraPane::IsRoiChoiceChecked(CameraDialog which) const
{
    const auto* box = Child<QAbstractButton>(Dialog(which), 1463);
    return box && box->isChecked();
}

bool CCameraPane::IsAutoExposureChecked(CameraDialog which) const
{
    const auto* box = Child<QCheckBox>(Dialog(which), 1129);
    return box && box->isChecked();
}

// Compares each watched group with its remembered collapsed state and posts an overlay notice only
// for those that flipped. The device type selects which groups are watched and which box decides.
void CCameraPane::UpdateOverlayVisibility()
{
    // A group that is absent counts as collapsed.
    auto changed = [this](WatchedGroup which) {
        const int index = m_groupIndex[which];
        const int collapsed = (index < 0 || index >= GetGroupCount() || IsGroupCollapsed(index)) ? 1 : 0;
        // The test also records the new state, so a second call for the same group reports no
        // change. Where it stands in a condition therefore matters: behind a failed && the state
        // is not updated.
        if (collapsed == m_collapsed[which])
            return false;
        m_collapsed[which] = collapsed;
        return true;
    };
    auto histogramChanged = [this] {
        if (CCameraBaseDlg* histogram = Dialog(D::Histogram))
            histogram->OnGroupVisibilityChanged();
    };
    switch (m_deviceType) {
    case 0:
    case 8:
    case 13: {
        if (changed(WatchWhiteBalance))
            PostOverlay(IsExpanded(WatchWhiteBalance) && m_colour, 1);
        if (changed(WatchExposure))
            PostAutoExposureState();
        if (changed(WatchHistogram))
            histogramChanged();
        if (changed(WatchRoi))
            PostOverlay(IsExpanded(WatchRoi), 2);
        // Just the ABB group that matches the camera's colour mode is compared; the remembered
        // state of the other one is left as it was.
        const WatchedGroup blackBalance = m_colour ? WatchAbbRgb : WatchAbbMono;
        if (changed(blackBalance))
            PostOverlay(IsExpanded(blackBalance), 3);
        break;
    }
    case 5:
    case 10:
    case 11:
    case 12:
    case 14: {
        if ((m_bridgeFlags & 0xa) && changed(WatchRoi))
            PostOverlay(IsExpanded(WatchRoi), 2);
        if (changed(WatchWhiteBalance)) {
            // Types 11 and 12 each have their own white balance group. For 5, 10 and 14, bit 0x10
            // of the bridge flags chooses between the other two.
            const CameraDialog whiteBalance = m_deviceType == 11 ? D::NetHisWB
                                              : m_deviceType == 12 ? D::WBSam
                                              : (m_bridgeFlags & 0x10) ? D::WBHis
                                                                       : D::WBFbsNxp;
            PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked(whiteBalance), 1);
        }
        // The change is recorded for all types in this case, but only type 12 posts. The histogram
        // test below has the opposite order and records the change for type 12 alone.
        if (changed(WatchExposure) && m_deviceType == 12)
            PostBridgeAutoExposureState();
        if (m_deviceType == 12 && changed(WatchHistogram))
            histogramChanged();
        break;
    }
    default:
        break;
    }
    // Shown groups are told on every call, whether or not a watched group changed and whatever the
    // device type.
    for (CCameraBaseDlg* dialog : ShownDialogs())
        dialog->OnGroupVisibilityChanged();
}

// Posts overlay 0 in either direction; a collapsed exposure group counts as off. Types 8 and 13
// keep the box in their trigger group and also need trigger mode 0, so a ticked box does not show
// the overlay in other trigger modes.
void CCameraPane::PostAutoExposureState()
{
    bool on = false;
    if (IsExpanded(WatchExposure)) {
        if (m_deviceType == 8 || m_deviceType == 13)
            on = g_liveSourceValues.triggerMode == 0 &&
                 IsAutoExposureChecked(m_deviceType == 8 ? D::Trigger1 : D::Trigger2);
        else
            on = IsAutoExposureChecked(D::Exposure);
    }
    PostOverlay(on, 0);
}

void CCameraPane::PostBridgeAutoExposureState()
{
    PostOverlay(IsExpanded(WatchExposure) && IsAutoExposureChecked(D::ExposureFbsHisSam), 0);
}

// Posts the white balance overlay again from the current box state. It picks the group in the same
// order as PostAttachOverlays and posts nothing for SDK cameras.
void CCameraPane::PostWhiteBalanceRoiState()
{
    if (m_kind == CameraKindVideoClass && (m_bridgeFlags & 0xb)) {
        const CameraDialog whiteBalance = (m_bridgeFlags & 0x8)    ? D::WBSam
                                          : (m_bridgeFlags & 0x10) ? D::WBHis
                                                                   : D::WBFbsNxp;
        PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked(whiteBalance), 1);
    } else if (m_kind == CameraKindNetwork && (NetInfo(m_netDevice).flags & 0x800)) {
        PostOverlay(IsExpanded(WatchWhiteBalance) && IsRoiChoiceChecked(D::NetHisWB), 1);
    }
}

// ---------------------------------------------------------------------------
// Queries and pass-throughs

bool CCameraPane::UsesStillCapture() const
{
    // Type 0 is answered by the preview group, types 8 and 13 by their trigger group. When that
    // group does not exist the code falls through to false.
    if (m_deviceType == 0)
        if (auto* preview = static_cast<CCameraPreviewDlg*>(Dialog(D::Preview)))
            return preview->NeedsStillCapture();
    if (m_deviceType == 8 || m_deviceType == 13)
        if (auto* trigger = static_cast<CCameraTriggerDlg*>(Dialog(m_deviceType == 8 ? D::Trigger1 : D::Trigger2)))
            return trigger->Capture().CanEnableIspCapture();
    return false;
}

// Follows the same choice of group as UsesStillCapture and yields 0 when no group can answer.
int CCameraPane::GetCaptureFormat() const
{
    if (m_deviceType == 0)
        if (auto* preview = static_cast<CCameraPreviewDlg*>(Dialog(D::Preview)))
            return preview->CaptureFormat();
    if (m_deviceType == 8 || m_deviceType == 13)
        if (auto* trigger = static_cast<CCameraTriggerDlg*>(Dialog(m_deviceType == 8 ? D::Trigger1 : D::Trigger2)))
            return trigger->CaptureFormat();
    return 0;
}

// Returns the cached focus state and asks the camera only while the cache holds -1. A failed read
// returns 0 without filling the cache, so the next call tries again. OnPaneTimer1 keeps the cached
// value current.
std::uint32_t CCameraPane::ReadBridgeAutoFocusState()
{
    if (m_autoFocusState == -1) {
        std::int32_t state = -1;
        if (velcor_get_his(static_cast<HVELCOR>(m_captureHandle), kHisAutoFocusState, &state) < 0)
            return 0;
        m_autoFocusState = state;
    }
    return std::uint32_t(m_autoFocusState);
}

// Reports a focus state only while a focus group is open. The AFDM group is asked first, and once
// it is expanded its answer is final: 0 is returned even if the AF group could have supplied a
// value.
std::uint32_t CCameraPane::GetAutoFocusState()
{
    auto expanded = [this](int index) { return index > 0 && index < GetGroupCount() && !IsGroupCollapsed(index); };
    auto netAfState = [this]() -> std::uint32_t {
        int value = 0;
        const QuorbelEntryPoints* sdk = m_state.networkSdk;
        if (!m_camera || !sdk || !sdk->get_Para ||
            sdk->get_Para(static_cast<QuorbelCamera*>(m_camera), kNetAfState, &value) < 0)
            return 0;
        return std::uint32_t(value);
    };
    const std::uint32_t netFlags = NetInfo(m_netDevice).flags;
    if (expanded(m_layout.afdmIndex)) {
        // Both bits are required, not either one: 0x82 passes, while 0x80 alone does not.
        if (m_kind == CameraKindVideoClass && (m_bridgeFlags & 0x82) == 0x82)
            return ReadBridgeAutoFocusState();
        if (m_kind == CameraKindNetwork && (netFlags & 0x8000))
            return netAfState();
        return 0;
    }
    if (expanded(m_layout.afIndex)) {
        if (m_kind == CameraKindNetwork)
            return netAfState();
        if (m_kind == CameraKindSdk && m_camera) {
            int value = 0;
            auto* camera = static_cast<camsdk::ICameraDevice*>(m_camera);
            return camera->GetOption(camsdk::kOptionAutoFocusState, &value) < 0 ? 0 : std::uint32_t(value);
        }
        // The AF group needs bits 0x40 and 0x2 together, where the AFDM group above needs 0x80 and
        // 0x2.
        if (m_kind == CameraKindVideoClass && (m_bridgeFlags & 0x42) == 0x42)
            return ReadBridgeAutoFocusState();
    }
    return 0;
}

void CCameraPane::OnPaneTimer1()
{
    // Needs bit 0x2 plus at least one of 0x40 and 0x80, the same bits GetAutoFocusState tests
    // before it uses the cached state.
    if (m_kind == CameraKindVideoClass && (m_bridgeFlags & 0x2) && (m_bridgeFlags & 0xc0)) {
        std::int32_t state = m_autoFocusState;
        // The cache is written only on success, so a failed read keeps the last good state.
        if (velcor_get_his(static_cast<HVELCOR>(m_captureHandle), kHisAutoFocusState, &state) >= 0)
            m_autoFocusState = state;
    }
}

namespace {

// The exposure group's box 1129 decides: automatic exposure already on takes no
// time and gain; switching it off applies them.
template <class Group>
void ApplyExposureThrough(Group* group, unsigned time, int gain, int autoExposure)
{
    if (!group)
        return;
    auto* box = Child<QCheckBox>(group, 1129);
    if (box && box->isChecked()) {
        if (autoExposure)
            return;
        // The box is changed before OnAutoExposure is called, so the handler finds the new state.
        // Time and gain follow last, once automatic exposure is off.
        box->setChecked(false);
        group->OnAutoExposure();
        group->ApplyExposure(time, gain);
    } else if (autoExposure) {
        if (box)
            box->setChecked(true);
        group->OnAutoExposure();
    } else {
        group->ApplyExposure(time, gain);
    }
}

} // namespace

// Finds the group that owns the exposure controls for this device type and hands the values over.
// Types 8 and 13 pass the automatic flag on to the trigger group's video part; device types not
// listed ignore the call.
void CCameraPane::ApplyExposure(unsigned time, int gain, int autoExposure)
{
    switch (m_deviceType) {
    case 0: case 2: case 3: case 6: case 11:
        ApplyExposureThrough(static_cast<CCameraExposureDlg*>(Dialog(D::Exposure)), time, gain, autoExposure);
        break;
    case 5: case 10: case 12: case 14:
        ApplyExposureThrough(static_cast<CCameraExposureFbsHisSamDlg*>(Dialog(D::ExposureFbsHisSam)), time, gain,
                             autoExposure);
        break;
    case 8: case 13:
        if (auto* trigger = static_cast<CCameraTriggerDlg*>(Dialog(m_deviceType == 8 ? D::Trigger1 : D::Trigger2)))
            trigger->Video().ApplyExposure(time, gain, autoExposure);
        break;
    default:
        break;
    }
}

void CCameraPane::RefreshExposureControls()
{
    if (m_kind != CameraKindSdk)
        return;
    if (m_deviceType == 0) {
        if (auto* exposure = static_cast<CCameraExposureDlg*>(Dialog(D::Exposure)))
            exposure->UpdateAutoModeStates();
    } else if (m_deviceType == 8 || m_deviceType == 13) {
        if (auto* trigger = static_cast<CCameraTriggerDlg*>(Dialog(m_deviceType == 8 ? D::Trigger1 : D::Trigger2)))
            trigger->Video().UpdateExposureControls();
    }
}

void CCameraPane::RefreshTemperatureUnit()
{
    if (auto* cool = static_cast<CCameraCoolDlg*>(Dialog(D::Cool)))
        cool->RefreshTemperatureUnit();
}

void CCameraPane::RefreshRoiSize()
{
    if (auto* roi = static_cast<CCameraRoiDlg*>(Dialog(D::Roi)))
        roi->UpdateRoiSizeText();
}

// The trigger group is told whether a frame arrived, while the white balance counter advances on
// every call. Bit 0x10 is tested first, so flags 0x12 count in the WBHis group and not in
// WBFbsNxp.
void CCameraPane::OnLiveFrame(bool frameArrived)
{
    CCameraPane* pane = this;
    if (pane->m_deviceType == 8 || pane->m_deviceType == 13)
        if (auto* trigger =
                static_cast<CCameraTriggerDlg*>(pane->Dialog(pane->m_deviceType == 8 ? D::Trigger1 : D::Trigger2)))
            trigger->OnTriggerEvent(frameArrived);
    if (pane->m_bridgeFlags & 0x10) {
        if (auto* whiteBalance = static_cast<CCameraWBHisDlg*>(pane->Dialog(D::WBHis)))
            whiteBalance->CountFrame();
    } else if (pane->m_bridgeFlags & 0x2) {
        if (auto* whiteBalance = static_cast<CCameraWBFbsNxpDlg*>(pane->Dialog(D::WBFbsNxp)))
            whiteBalance->CountFrame();
    }
}

// ---------------------------------------------------------------------------
// Notices

int CCameraPane::OnCameraParamChanged(int id, int value)
{
    const NoticeRoute route = RouteCameraNotice(m_kind, NetInfo(m_netDevice), id, Telescope());
    // The route names both the group and the action. An ignored notice stops here, and the result
    // is 0 either way.
    if (route.action != NoticeAction::Ignore)
        CarryOutNotice(route.dialog, int(route.action), id, value);
    return 0;
}

// Applies one camera notice to the controls of one group; a group that does not exist drops it.
// The casts below trust that the route paired the action with a group of the right class.
void CCameraPane::CarryOutNotice(CameraDialog which, int action, int id, int value)
{
    CCameraBaseDlg* dialog = Dialog(which);
    if (!dialog)
        return;
    const camsdk::NetDeviceInfo info = NetInfo(m_netDevice);
    switch (NoticeAction(action)) {
    case NoticeAction::NetParam:
        switch (which) {
        case D::Exposure: static_cast<CCameraExposureDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::ExposureUvc: static_cast<CCameraExposureUvcDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::NetCheckWB: static_cast<CCameraNetCheckWBDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::NetOnceWB: static_cast<CCameraNetOnceWBDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::HSB: static_cast<CCameraHSBDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::HSBUvc: static_cast<CCameraHSBUvcDlg*>(dialog)->OnNetParamChanged(id, value); break;
        case D::MiscUvcNet: static_cast<CCameraMiscUvcNetDlg*>(dialog)->OnNetParamChanged(id, value); break;
        default: break;
        }
        break;
    case NoticeAction::NetGain:
        switch (which) {
        case D::NetCheckGainWB: static_cast<CCameraNetCheckGainWBDlg*>(dialog)->OnNetGainChanged(id, value); break;
        case D::NetHisWB: static_cast<CCameraNetHisWBDlg*>(dialog)->OnNetGainChanged(id, value); break;
        case D::NetOnceGainWB: static_cast<CCameraNetOnceGainWBDlg*>(dialog)->OnNetGainChanged(id, value); break;
        default: break;
        }
        break;
    case NoticeAction::NetLevel:
        static_cast<CCameraLightSourceDlg*>(dialog)->OnNetLevelChanged(id, value);
        break;
    case NoticeAction::FocusChanged:
        static_cast<CCameraAfDlg*>(dialog)->OnFocusChanged(id, value);
        break;
    case NoticeAction::TemperatureSlider: {
        // The user's own drag wins over the camera.
        auto* slider = Child<QSlider>(dialog, 1170);
        // While the user drags, neither the slider nor the text is updated.
        if (static_cast<CCameraWBUvcDlg*>(dialog)->TemperatureDragging())
            break;
        if (slider)
            slider->setValue(value);
        CameraPaneCameraSetText(dialog, 1180, QString::number(value));
        break;
    }
    case NoticeAction::SamplingRadios:
        CheckRadio(dialog, value == 0 ? 1394 : 1395);
        break;
    case NoticeAction::AntiFlickerRadios:
        // Values other than 0, 1 and 2 leave the radio buttons as they are.
        if (value == 1)
            CheckRadio(dialog, 1124);
        else if (value == 0)
            CheckRadio(dialog, 1127);
        else if (value == 2)
            CheckRadio(dialog, 1121);
        break;
    case NoticeAction::BitRate: {
        auto* slider = Child<QSlider>(dialog, 1409);
        // Either sign of a drag is enough to hold the update back: the group's own flag or Qt's
        // slider-down state.
        if (static_cast<CCameraBpsDlg*>(dialog)->Dragging() || (slider && slider->isSliderDown()))
            break;
        if (slider)
            slider->setValue(value);
        FormatBitRate(dialog, 1576, value);
        break;
    }
    case NoticeAction::Codec: {
        auto* combo = Child<QComboBox>(dialog, 1143);
        // The value doubles as the combo index. Stopping when it is already selected keeps a
        // repeated notice from setting the codec again.
        if (!m_camera || !combo || combo->currentIndex() == value)
            break;
        combo->setCurrentIndex(value);
        SetLiveCodec(State().LiveFrame(), value);
        break;
    }
    case NoticeAction::FocusSlider: {
        auto* afdm = static_cast<CCameraAfdmDlg*>(dialog);
        const camsdk::NetParamEntry& focus = info.params[camsdk::kNetFocusPosition];
        // The slider runs opposite to the focus value: with a maximum of 1000, a focus of 300 puts
        // it at 700. Comparing first avoids moving it for a value it already shows.
        if (auto* slider = Child<QSlider>(dialog, 1585); slider && focus.maximum - slider->value() != value) {
            slider->setValue(focus.maximum - value);
            CameraPaneCameraSetText(dialog, 1141, QString::number(value));
        }
        // A pending reset ends when the camera reports its default focus position; intermediate
        // positions leave it waiting.
        if (afdm->IsWaitingForReset() && value == focus.defaultValue)
            afdm->OnResetDone();
        break;
    }
    case NoticeAction::ZoomSlider: {
        const camsdk::NetParamEntry& zoom = info.params[camsdk::kNetZoom];
        // The zoom slider is mirrored within its range, so the minimum counts too. With a range of
        // 100 to 400, the sum is 500 and a zoom of 150 puts the slider at 350.
        const int sum = zoom.minimum + zoom.maximum;
        if (auto* slider = Child<QSlider>(dialog, 1726); slider && sum - slider->value() != value) {
            slider->setValue(sum - value);
            static_cast<CCameraAfdmDlg*>(dialog)->ShowZoom(value);
        }
        break;
    }
    case NoticeAction::FlipBoxes:
        if (auto* box = Child<QCheckBox>(dialog, id == camsdk::kNetVFlip ? 1398 : 1396))
            box->setChecked(value != 0);
        if (m_kind == CameraKindNetwork && camsdk::NetParamSupported(info, camsdk::kNetVFlip))
            if (QWidget* main = MainWindowOfPane())
                PostMessage(main, wm::LiveFlip, 2, 0);
        break;
    case NoticeAction::ColourRadios:
        CheckRadio(dialog, value == 0 ? 1016 : 1018);
        break;
    case NoticeAction::Resolution: {
        auto* combo = Child<QComboBox>(dialog, 1143);
        // As with the codec, an index already selected ends here, so the main window is asked to
        // change resolution only for a new value.
        if (!m_camera || !combo || combo->currentIndex() == value)
            break;
        combo->setCurrentIndex(value);
        if (QWidget* main = MainWindowOfPane())
            PostMessage(main, wm::LiveResolution, WPARAM(value), 0);
        break;
    }
    case NoticeAction::Ignore:
        break;
    }
}

// The bits are independent, so one call can carry several notices, handled from the lowest bit up.
// Each one needs its group or the main window to exist and is otherwise skipped.
void CCameraPane::OnBridgeNotify(std::uint32_t bits)
{
    CCameraPane* pane = this;
    auto* handle = static_cast<HVELCOR>(pane->m_captureHandle);
    const bool samBridge = pane->m_kind == CameraKindVideoClass && (pane->m_bridgeFlags & 0x8);
    if (bits & 0x1)
        if (auto* whiteBalance = static_cast<CCameraWBSamDlg*>(pane->Dialog(D::WBSam)))
            whiteBalance->RefreshGains();
    if (bits & 0x2)
        if (auto* flatField = static_cast<CCameraFfcDlg*>(pane->Dialog(D::Ffc)))
            flatField->RefreshFfcState();
    if (bits & 0x4)
        if (auto* histogram = static_cast<CCameraHistogramDlg*>(pane->Dialog(D::Histogram)); histogram && samBridge) {
            // The histogram's current levels are the starting point, and they are shown again only
            // if the camera's levels could be read.
            sf::Levels levels = histogram->Levels();
            if (histogram->GetCameraLevels(levels))
                histogram->ShowLevels(levels);
        }
    if (bits & 0x10)
        if (QWidget* main = pane->MainWindowOfPane())
            SendMessage(main, WM_COMMAND, ID_CAPTURE_IMAGE);
    if (bits & 0x20)
        if (CCameraBaseDlg* flip = pane->Dialog(D::Flip); flip && samBridge) {
            std::int32_t horizontal = 0, vertical = 0;
            velcor_get_sam(handle, kCameraPaneCameraSamHFlip, &horizontal);
            velcor_get_sam(handle, kCameraPaneCameraSamVFlip, &vertical);
            if (auto* box = Child<QCheckBox>(flip, 1396))
                box->setChecked(horizontal != 0);
            if (auto* box = Child<QCheckBox>(flip, 1398))
                box->setChecked(vertical != 0);
        }
    // The request flag is set before recording is toggled, and a group already marked as requested
    // is skipped, so a repeated notice does not toggle the recording a second time.
    if (bits & 0x400)
        if (auto* preview = static_cast<CCameraPreviewDlg*>(pane->Dialog(D::Preview)); preview && !preview->RecordRequested()) {
            preview->SetRecordRequested(true);
            if (CScopeFrame* live = pane->State().LiveFrame())
                ToggleLiveRecording(live, true, pane->State().offers);
        }
}
