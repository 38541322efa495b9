/*
 * Fills, reads and writes the camera option groups for sampling, transfer speed, frame rate and
 * bandwidth, bit rate, light level and codec. Depending on the group, a camera is reached through
 * ICameraDevice, through NetGet and NetPut, or through the velcor calls on the capture handle.
 * SetupFromCamera picks the route, enables the controls and sets ranges before values; the slider,
 * click and release handlers then send changes the same way. The speed and precise groups exclude
 * each other by a model flag, and a sampling change on a precise model makes the precise group
 * reload through a posted message.
 */
#include "camera/StreamFeatureDlgs.h"

#include "core/LiveFrameSlot.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraPane.h"
#include "camera/FeatureIds.h"
#include "camera/FeatureRules.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "view/VideoFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstring>

namespace {

using camsdk::ICameraDevice;

using stream_ids::kNote, stream_ids::kSpeedHigh, stream_ids::kBin, stream_ids::kSkip, stream_ids::kRateValue,
      stream_ids::kRateRange, stream_ids::kBandwidth, stream_ids::kBandwidthValue, stream_ids::kLow, stream_ids::kHigh,
      stream_ids::kValue, stream_ids::kBpsDefaults, stream_ids::kCodecList, stream_ids::kCodecDefaults;

constexpr std::uint32_t kBridgeNxp = 0x2, kStreamFeatureDlgsBridgeSam = 0x8, kStreamFeatureDlgsBridgeHis = 0x10, kBridgeCodecList = 0x100;
constexpr int kHisBitRate = 50, kHisLight = 51, kSamLight = 39;
constexpr std::uint32_t kBusyLive = 0x2;
constexpr int kLightTimer = 1;

// Copies the flags by byte offset out of the stored model; memcpy needs no alignment there.
// Without a model the result is 0, so PreciseModel is false and an open device is served by the
// speed group.
std::uint64_t ModelFlags(const CameraState& state)
{
    std::uint64_t flags = 0;
    if (state.model)
        std::memcpy(&flags, state.model->data() + offsetof(camsdk::CameraModel, flags), sizeof flags);
    return flags;
}

bool PreciseModel(const CameraState& state)
{
    return (ModelFlags(state) & camsdk::kModelFlagPrecise) != 0;
}

// The speed note is a wrapped text over the whole width: it goes beneath every
// other control, and the rows below its old place move up.
void MakeNote(QWidget* group, QLabel* note)
{
    // Wrapping must be on before heightForWidth is asked below, because a label without it reports
    // no height for a given width.
    note->setWordWrap(true);
    const QList<QWidget*> children = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const int top = note->y();
    int next = -1, bottom = 0;
    for (QWidget* child : children)
        if (child != note && child->y() > top && (next < 0 || child->y() < next))
            next = child->y();
    for (QWidget* child : children)
        if (child != note)
            bottom = std::max(bottom, child->geometry().bottom());
    // The space under the lowest control is measured before anything moves, so the group can keep
    // it. Example: a note at y 30, the next row at y 60 with its bottom at 79, and a group 90 high
    // give a margin of 11. The row moves up by 30 to y 30, bottom becomes 49 and the note goes to
    // y 53. If it needs 34 pixels, its bottom is 86 and the group becomes 97 high.
    const int margin = group->height() - std::max(bottom, note->geometry().bottom());
    if (next > top) {
        for (QWidget* child : children)
            if (child != note && child->y() > top)
                child->move(child->x(), child->y() - (next - top));
        bottom -= next - top;
    }
    const int width = group->width() - 2 * note->x();
    note->setGeometry(note->x(), bottom + 4, width, std::max(note->height(), note->heightForWidth(width)));
    group->resize(group->width(), note->geometry().bottom() + margin);
    // The anchors move the controls from their new places.
    if (auto* dialog = qobject_cast<CCameraBaseDlg*>(group))
        for (const CameraLayoutItem& item : std::vector<CameraLayoutItem>(dialog->LayoutItems()))
            if (const QWidget* control = group->findChild<QWidget*>(QString::number(item.controlId)))
                dialog->SetLayoutRect(item.controlId, control->geometry());
}

// Sets the text through the Qt property, so one helper serves labels and buttons without a cast. A
// null control is skipped.
void SetText(QWidget* control, const QString& text)
{
    if (control)
        control->setProperty("text", text);
}

} // namespace

// ---------------------------------------------------------------------------
// Sampling

void CCameraSampleDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kBin, [this] { Send(0); });
    ConnectClick(kSkip, [this] { Send(1); });
}

// The device is asked first and a supported network entry second. If neither yields a mode, both
// buttons are disabled and the checked one stays as it was. Mode 0 checks the bin button, any
// other mode the skip button.
void CCameraSampleDlg::SetupFromCamera()
{
    int mode = 0;
    bool read = false;
    if (ICameraDevice* device = Device())
        read = device->GetSampleMode(&mode) >= 0;
    else if (NetCamera() && Entry(camsdk::kNetSampling).supported)
        read = NetGet(camsdk::kNetSampling, mode);
    Enable(kBin, read);
    Enable(kSkip, read);
    if (read)
        SetChecked(mode == 0 ? kBin : kSkip, true);
}

void CCameraSampleDlg::Send(int mode)
{
    if (ICameraDevice* device = Device()) {
        device->SetSampleMode(mode);
        if (!PreciseModel(State()))
            return;
        // The sampling changes the possible frame rates.
        QWidget* precise = m_frameRateGroup;
        // Without a frame rate group of its own, the dialog looks for the precise one in the pane;
        // if there is none either, nothing is reloaded.
        if (!precise && Pane())
            precise = Pane()->Dialog(CameraDialog::Precise);
        // Posted instead of called, so Send returns first and the precise group rereads its rates
        // later, in its OnMessage.
        if (precise)
            PostMessage(precise, wm::PreciseReload, 0, 0);
    } else if (NetCamera() && Entry(camsdk::kNetSampling).supported) {
        NetPut(camsdk::kNetSampling, mode);
    }
}

// ---------------------------------------------------------------------------
// USB speed

bool CCameraSpeedDlg::Serves() const
{
    return Device() && !PreciseModel(State());
}

void CCameraSpeedDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(stream_ids::kSlider);
    auto* note = Ensure<QLabel>(kNote);
    Ensure<QLabel>(kSpeedHigh);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    MakeNote(this, note); // once its text is in
}

void CCameraSpeedDlg::SetupFromCamera()
{
    Enable(stream_ids::kSlider, Serves());
    if (!Serves())
        return;
    // The range goes in before the value, since a slider clamps its value to the range it has at
    // that moment.
    SetSliderRange(stream_ids::kSlider, 0, Device()->GetMaxSpeed());
    ReloadValues(0);
}

void CCameraSpeedDlg::ReloadValues(int /*resetMode*/)
{
    unsigned short speed = 0;
    if (Serves() && Device()->GetSpeed(&speed) >= 0)
        Slider(stream_ids::kSlider)->setValue(speed);
}

void CCameraSpeedDlg::OnSliderMoved(int id, int position)
{
    // Only the low eight bits of the position are sent, so 3 goes out as 3.
    if (id == stream_ids::kSlider && Serves())
        Device()->SetSpeed(static_cast<unsigned short>(position & 0xFF));
}

// ---------------------------------------------------------------------------
// Precise frame rate and bandwidth

bool CCameraPreciseDlg::Serves() const
{
    return Device() && PreciseModel(State());
}

void CCameraPreciseDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(stream_ids::kSlider);
    ConnectSlider(kBandwidth);
    SetSliderRange(kBandwidth, 1, 100);
    auto* note = Ensure<QLabel>(kNote);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    MakeNote(this, note);
}

void CCameraPreciseDlg::SetupFromCamera()
{
    Enable(stream_ids::kSlider, Serves());
    Enable(kBandwidth, Serves());
    ReloadValues(0);
}

// Rereads limits, rate and bandwidth together, as the limits can move when the bandwidth, the
// sampling or the live state changes. Rates are in tenths: limits of 10 and 305 read "[1.0, 30.5]"
// and a rate of 250 reads "25.0". Each variable starts at 0, so an option that leaves it untouched
// shows as 0.
void CCameraPreciseDlg::ReloadValues(int /*resetMode*/)
{
    if (!Serves())
        return;
    ICameraDevice* device = Device();
    int minimum = 0, maximum = 0, rate = 0, bandwidth = 0;
    device->GetOption(camsdk::kOptionFrameRateMin, &minimum);
    device->GetOption(camsdk::kOptionFrameRateMax, &maximum);
    SetSliderRange(stream_ids::kSlider, minimum, maximum);
    SetText(Control(kRateRange), QString::asprintf("[%.1f, %.1f]", minimum / 10.0, maximum / 10.0));
    device->GetOption(camsdk::kOptionFrameRate, &rate);
    Slider(stream_ids::kSlider)->setValue(rate);
    SetText(Control(kRateValue), QString::asprintf("%.1f", rate / 10.0));
    device->GetOption(camsdk::kOptionBandwidth, &bandwidth);
    Slider(kBandwidth)->setValue(bandwidth);
    SetText(Control(kBandwidthValue), QString::asprintf("%d%%", bandwidth));
}

void CCameraPreciseDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    if (id == stream_ids::kSlider) {
        // The label follows the requested position at once; the value the device holds is read at
        // the next ReloadValues.
        SetText(Control(kRateValue), QString::asprintf("%.1f", position / 10.0));
        device->SetOption(camsdk::kOptionFrameRate, position);
    } else if (id == kBandwidth) {
        device->SetOption(camsdk::kOptionBandwidth, position);
        // The bandwidth bounds the frame rates the camera can deliver.
        ReloadValues(0);
    }
}

// Rereads the values only for an SDK camera and only when the live bit is among those passed: 0x3
// contains it, 0x1 does not.
void CCameraPreciseDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (Kind() == CameraKindSdk && (bits & kBusyLive))
        ReloadValues(0);
}

LRESULT CCameraPreciseDlg::OnMessage(Message& m)
{
    if (m.id == wm::PreciseReload) {
        ReloadValues(0);
        return 0;
    }
    return CBalanceGroupDlg::OnMessage(m);
}

// ---------------------------------------------------------------------------
// Bit rate

bool CCameraBpsDlg::NetServed() const
{
    return NetCamera() && Entry(camsdk::kNetBitRate).supported;
}

// Needs a capture handle and the matching bridge bit. The pane's capability can veto the group,
// but a dialog without a pane counts as supported.
bool CCameraBpsDlg::BridgeServed() const
{
    const bool supported = !Pane() || Pane()->Capabilities()[CapSupportBps];
    return Capture() && (Bridge() & kStreamFeatureDlgsBridgeHis) && supported;
}

void CCameraBpsDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(stream_ids::kSlider);
    Ensure<QPushButton>(kBpsDefaults);
    for (int id : {kLow, kHigh, kValue})
        Ensure<QLabel>(id);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kBpsDefaults, [this] { OnDefaults(); });
}

void CCameraBpsDlg::Show(int value)
{
    Slider(stream_ids::kSlider)->setValue(value);
    FormatBitRate(this, kValue, value);
}

// A network camera takes precedence over the bridge. When neither serves, the controls are
// disabled, the three labels show "0" and the slider keeps its range.
void CCameraBpsDlg::SetupFromCamera()
{
    const bool served = NetServed() || BridgeServed();
    Enable(stream_ids::kSlider, served);
    Enable(kBpsDefaults, served);
    int minimum = 0, maximum = 0, value = 0;
    if (NetServed()) {
        const wb::NetEntry entry = Entry(camsdk::kNetBitRate);
        minimum = entry.minimum;
        maximum = entry.maximum;
    } else if (BridgeServed()) {
        int defaultValue = 0;
        velcor_range_his(Capture(), kHisBitRate, &minimum, &maximum, &defaultValue);
    } else {
        for (int id : {kLow, kHigh, kValue})
            SetText(Control(id), QStringLiteral("0"));
        return;
    }
    FormatBitRate(this, kHigh, maximum);
    FormatBitRate(this, kLow, minimum);
    SetSliderRange(stream_ids::kSlider, minimum, maximum);
    // The current value is read by the same route as the range. After a failed read the slider and
    // value label stay as they are, instead of showing the initial 0.
    const bool read = NetServed() ? NetGet(camsdk::kNetBitRate, value)
                                  : velcor_get_his(Capture(), kHisBitRate, &value) >= 0;
    if (read)
        Show(value);
}

void CCameraBpsDlg::OnSliderMoved(int id, int position)
{
    if (id != stream_ids::kSlider)
        return;
    if (NetServed()) {
        m_dragging = true;
        FormatBitRate(this, kValue, position);
        NetPut(camsdk::kNetBitRate, position);
    } else if (BridgeServed()) {
        FormatBitRate(this, kValue, position);
        velcor_put_his(Capture(), kHisBitRate, position);
    }
}

// For a network camera, reads the bit rate back once the slider is let go, so the group shows what
// the camera reports and not just the position asked for. The bridge route has nothing to do here.
void CCameraBpsDlg::OnSliderReleased(int id)
{
    if (id != stream_ids::kSlider)
        return;
    m_dragging = false;
    if (!NetServed())
        return;
    // Starting from the default gives Show a sensible value if NetGet leaves the variable
    // untouched.
    int value = Entry(camsdk::kNetBitRate).defaultValue;
    NetGet(camsdk::kNetBitRate, value);
    if (!m_dragging)
        Show(value);
}

void CCameraBpsDlg::OnDefaults()
{
    int value = 0;
    if (NetServed()) {
        value = Entry(camsdk::kNetBitRate).defaultValue;
        Show(value);
        NetPut(camsdk::kNetBitRate, value);
    } else if (BridgeServed()) {
        int minimum = 0, maximum = 0;
        // The default comes from the range call, so when that fails neither the slider nor the
        // camera is changed.
        if (velcor_range_his(Capture(), kHisBitRate, &minimum, &maximum, &value) < 0)
            return;
        Show(value);
        velcor_put_his(Capture(), kHisBitRate, value);
    }
}

// ---------------------------------------------------------------------------
// Light source

int CCameraLightSourceDlg::BridgeValue() const
{
    if (!Capture())
        return 0;
    if (Bridge() & kStreamFeatureDlgsBridgeSam)
        return kSamLight;
    if (Bridge() & kBridgeNxp)
        return kHisLight;
    return 0;
}

void CCameraLightSourceDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(stream_ids::kSlider);
    for (int id : {kLow, kHigh, kValue})
        Ensure<QLabel>(id);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // The timer rereads the level every second; OnTimer ignores it when BridgeValue is 0.
    Timers().StartTimer(kLightTimer, 1000);
}

void CCameraLightSourceDlg::Show(int level)
{
    Slider(stream_ids::kSlider)->setValue(level);
    SetValueText(kValue, level);
}

// Tries the device, then the bridge, then the network camera. The level is shown only after a
// successful read, so a failed one leaves the old display in place.
void CCameraLightSourceDlg::SetupFromCamera()
{
    int level = 0;
    bool read = false;
    if (ICameraDevice* device = Device()) {
        int maximum = 0;
        // A device that cannot report its maximum gets a disabled slider, and its level is not
        // read.
        if (device->GetOption(camsdk::kOptionLightSourceMax, &maximum) < 0) {
            Enable(stream_ids::kSlider, false);
            return;
        }
        Enable(stream_ids::kSlider, true);
        SetSliderRange(stream_ids::kSlider, 0, maximum);
        // Marks the level as unknown until the read below succeeds.
        m_level = -1;
        read = device->GetOption(camsdk::kOptionLightSource, &m_level) >= 0;
        level = m_level;
    } else if (const int id = BridgeValue()) {
        int minimum = 0, maximum = 0, defaultValue = 0;
        // The his route also demands a real span: a range of 0 to 0 disables the slider even
        // though the call succeeded. For the sam route the successful call is enough.
        const bool ranged = id == kSamLight
                                ? velcor_range_sam(Capture(), id, &minimum, &maximum, &defaultValue) >= 0
                                : velcor_range_his(Capture(), id, &minimum, &maximum, &defaultValue) >= 0
                                      && minimum < maximum;
        Enable(stream_ids::kSlider, ranged);
        if (!ranged)
            return;
        SetSliderRange(stream_ids::kSlider, minimum, maximum);
        read = (id == kSamLight ? velcor_get_sam(Capture(), id, &level) : velcor_get_his(Capture(), id, &level)) >= 0;
        if (read)
            m_level = level;
    } else if (NetCamera()) {
        const wb::NetEntry entry = Entry(camsdk::kNetLightSource);
        Enable(stream_ids::kSlider, true);
        SetSliderRange(stream_ids::kSlider, entry.minimum, entry.maximum);
        read = NetGet(camsdk::kNetLightSource, level);
        if (read)
            m_level = level;
    } else {
        Enable(stream_ids::kSlider, false);
    }
    if (read)
        Show(level);
}

// Rereads an SDK device only. Bridge levels are polled by OnTimer, and network levels arrive
// through OnNetLevelChanged.
void CCameraLightSourceDlg::ReloadValues(int /*resetMode*/)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    m_level = -1;
    device->GetOption(camsdk::kOptionLightSource, &m_level);
    Show(m_level);
}

void CCameraLightSourceDlg::OnSliderMoved(int id, int position)
{
    if (id != stream_ids::kSlider)
        return;
    // Remembering the position keeps the next timer poll from redrawing when the bridge reports
    // the same level.
    m_level = position;
    SetValueText(kValue, position);
    if (const int bridgeId = BridgeValue()) {
        if (bridgeId == kSamLight)
            velcor_put_sam(Capture(), bridgeId, position);
        else
            velcor_put_his(Capture(), bridgeId, position);
    } else if (NetCamera()) {
        // While this is set, OnNetLevelChanged records incoming levels but does not move the
        // slider under the user's hand.
        m_dragging = true;
        NetPut(camsdk::kNetLightSource, position);
    } else if (ICameraDevice* device = Device()) {
        device->SetOption(camsdk::kOptionLightSource, position);
    }
}

// Ends the drag, which lets reported levels move the slider again, and then shows the level read
// back from a network camera that supports the entry.
void CCameraLightSourceDlg::OnSliderReleased(int id)
{
    if (id != stream_ids::kSlider)
        return;
    m_dragging = false;
    if (!NetCamera() || !Entry(camsdk::kNetLightSource).supported)
        return;
    int value = Entry(camsdk::kNetLightSource).defaultValue;
    NetGet(camsdk::kNetLightSource, value);
    if (!m_dragging) {
        m_level = value;
        Show(value);
    }
}

void CCameraLightSourceDlg::OnNetLevelChanged(int /*id*/, int value)
{
    // The level is stored even during a drag; only its display is held back.
    m_level = value;
    if (!m_dragging)
        Show(value);
}

// Polls the bridge light level so that changes made outside this slider show up. It reads only
// while the group is open, which spares the bridge calls for a collapsed one. The test callback
// decides first, then the pane's group state, and without a pane the dialog's own visibility.
void CCameraLightSourceDlg::OnTimer(int id)
{
    const int bridgeId = BridgeValue();
    if (id != kLightTimer || !bridgeId)
        return;
    bool expanded = false;
    if (m_expandedTest) {
        expanded = m_expandedTest(this);
    } else if (CCameraPane* pane = Pane()) {
        const int index = pane->KeptGroupIndex(CameraDialog::LightSource);
        // An index outside the pane's groups counts as collapsed, and the checks run before
        // IsGroupCollapsed gets the index.
        expanded = index >= 0 && index < pane->GetGroupCount() && !pane->IsGroupCollapsed(index);
    } else {
        expanded = isVisible();
    }
    if (!expanded)
        return;
    int level = 0;
    const bool read = (bridgeId == kSamLight ? velcor_get_sam(Capture(), bridgeId, &level)
                                             : velcor_get_his(Capture(), bridgeId, &level)) >= 0;
    // Redraws only on a change: with 40 remembered, another reading of 40 does nothing, while 41
    // is stored and shown.
    if (read && level != m_level) {
        m_level = level;
        Show(level);
    }
}

// ---------------------------------------------------------------------------
// Codec

void CCameraCodecDlg::SetCodecSetter(void (*setter)(int), bool (*liveFrame)())
{
    m_codecSetter = setter;
    m_liveFrame = liveFrame;
}

// The meaning of the number depends on the route: a network camera gets a list index, a video
// capture a FourCC.
void CCameraCodecDlg::ApplyCodec(int codec) const
{
    if (m_codecSetter)
        m_codecSetter(codec);
    else
        SetLiveCodec(State().LiveFrame(), codec);
}

bool CCameraCodecDlg::HasLiveFrame() const
{
    return m_liveFrame ? m_liveFrame() : State().LiveFrame() != nullptr;
}

// The get_Codec entry point is checked too, because SetupFromCamera calls it through the pointer.
bool CCameraCodecDlg::NetServed() const
{
    return NetCamera() && Entry(camsdk::kNetCodec).supported && State().networkSdk && State().networkSdk->get_Codec;
}

bool CCameraCodecDlg::VideoServed() const
{
    return Capture() && (Bridge() & (kStreamFeatureDlgsBridgeSam | kBridgeCodecList));
}

// Copies the codes out before the capability list is freed, so the result stays valid. A null list
// gives an empty result. The codec list is filled from this result, and SelectDelivered and
// ApplyVideo use positions in it as list indexes, so all of them must go through this method.
std::vector<std::uint32_t> CCameraCodecDlg::FourCcs() const
{
    VelcorCapability* list = nullptr;
    const int count = velcor_get_capability(Capture(), &list);
    std::vector<std::uint32_t> fourCcs;
    for (int i = 0; list && i < count; ++i)
        fourCcs.push_back(list[i].fourcc);
    if (list)
        velcor_free_capability(list);
    return feature::DistinctFourCcs(fourCcs);
}

void CCameraCodecDlg::InitCameraDialog(const QString& templateName)
{
    auto* list = Ensure<QComboBox>(kCodecList);
    connect(list, &QComboBox::activated, this, [this](int index) { OnChosen(index); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    ConnectClick(kCodecDefaults, [this] { OnDefaults(); });
}

void CCameraCodecDlg::SetupFromCamera()
{
    auto* list = Ensure<QComboBox>(kCodecList);
    list->clear();
    if (NetServed()) {
        const char* names[64] = {};
        // The camera fills at most the 64 names the array holds.
        const int count = std::clamp(State().networkSdk->get_Codec(NetCamera(), names), 0, 64);
        for (int i = 0; i < count; ++i)
            list->addItem(names[i] ? QString::fromUtf8(names[i]) : QString());
        // The default stands in if NetGet leaves the value untouched. With three names, codec 2
        // selects the last one, while codec 5 selects nothing.
        int codec = Entry(camsdk::kNetCodec).defaultValue;
        NetGet(camsdk::kNetCodec, codec);
        list->setCurrentIndex(codec < list->count() ? codec : -1);
    } else if (VideoServed()) {
        for (std::uint32_t fourCc : FourCcs())
            list->addItem(feature::CodecName(fourCc));
        SelectDelivered();
    } else {
        Enable(kCodecList, false);
        Enable(kCodecDefaults, false);
        return;
    }
    Enable(kCodecList, true);
    Enable(kCodecDefaults, true);
}

// Selects the entry for the format the capture delivers now. If that format is not in the list,
// the selection stays unchanged.
void CCameraCodecDlg::SelectDelivered()
{
    const std::vector<std::uint32_t> fourCcs = FourCcs();
    const std::uint32_t delivered = velcor_get_fourcc(Capture());
    for (std::size_t i = 0; i < fourCcs.size(); ++i)
        if (fourCcs[i] == delivered)
            Ensure<QComboBox>(kCodecList)->setCurrentIndex(int(i));
}

// Ignores an index outside the current formats, and does nothing without a live frame. After
// applying, the selection is taken from the capture again, so the list shows the delivered format
// even if it differs from the chosen one.
void CCameraCodecDlg::ApplyVideo(int index)
{
    const std::vector<std::uint32_t> fourCcs = FourCcs();
    if (index < 0 || index >= int(fourCcs.size()) || !HasLiveFrame())
        return;
    ApplyCodec(int(fourCcs[std::size_t(index)]));
    SelectDelivered();
}

void CCameraCodecDlg::OnChosen(int index)
{
    // The network list is in codec order, so the index itself is the codec; a video index must
    // first be turned into its FourCC by ApplyVideo.
    if (NetCamera()) {
        if (index >= 0)
            ApplyCodec(index);
    } else if (VideoServed()) {
        ApplyVideo(index);
    }
}

void CCameraCodecDlg::OnDefaults()
{
    if (NetCamera() && Entry(camsdk::kNetCodec).supported) {
        auto* list = Ensure<QComboBox>(kCodecList);
        const int codec = Entry(camsdk::kNetCodec).defaultValue;
        // Setting the index from code does not emit activated, so OnChosen does not run and the
        // codec has to be applied here. If the default is already selected, nothing is sent.
        if (list->currentIndex() != codec) {
            list->setCurrentIndex(codec);
            ApplyCodec(codec);
        }
    } else if (VideoServed()) {
        // The first distinct format of the capability list serves as the default for a video
        // capture.
        ApplyVideo(0);
    }
}
