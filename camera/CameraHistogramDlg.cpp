/*
 * Shows the camera's live histogram and lets the user set its low and high levels, through a
 * camera-SDK device or the sam bridge. Counts arrive in a callback, go into the buffer shared with
 * the callback handle, and reach the graph when the posted index comes to OnMessage. Levels pass
 * between the number boxes, m_levels and the camera: ShowLevels updates the group, SetCameraLevels
 * the camera, and callers use both to keep them equal. SetupFromCamera must fill the mode list
 * before ReloadValues selects an entry in it. Counts are asked for while the group is expanded.
 */
#include "camera/CameraHistogramDlg.h"

#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/HistogramIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <map>
#include <mutex>

namespace {

using namespace camsdk;

using camera_histogram_ids::kChannelList, camera_histogram_ids::kHighEdit, camera_histogram_ids::kHighUpDown,
        camera_histogram_ids::kLowEdit, camera_histogram_ids::kLowUpDown, camera_histogram_ids::kModeList,
        camera_histogram_ids::kScaleList;
// A bit in Bridge(); SamBridge tests it.
constexpr std::uint32_t kCameraHistogramDlgBridgeSam = 0x8;
// Value numbers for velcor_get_sam and velcor_put_sam: the first starts a one-time adjustment, the
// others hold the packed low and high levels.
constexpr std::int32_t kSamLevelOnce = 25, kSamLevelLow = 26, kSamLevelHigh = 27;
// The modes GetLevelRangeV2 reports and SetLevelRangeV2 takes. Cameras without extended levels
// have no such mode.
constexpr unsigned short kLevelModeManual = 0, kLevelModeOnce = 1, kLevelModeContinuous = 2,
                         kLevelModeReset = 0xFFFE;

// The buffer a group leaves with its callback handle: a histogram that comes after
// its group went finds none and is dropped.
std::shared_ptr<CameraHistogramBuffer> BufferOf(void* context)
{
    // The cast is unchecked: it relies on the constructor having set a CameraHistogramBuffer as
    // the payload. The shared pointer returned keeps the buffer alive during the copy even if the
    // group goes meanwhile.
    return std::static_pointer_cast<CameraHistogramBuffer>(OnePushHandle::Payload(context));
}

// Touches the buffer and the handle but not the group, because it runs on the camera's thread.
void Deliver(void* context, const std::uint32_t* luminance, const std::uint32_t* red, const std::uint32_t* green,
             const std::uint32_t* blue)
{
    if (std::shared_ptr<CameraHistogramBuffer> buffer = BufferOf(context)) {
        // The counts must be stored before the index is posted, or the window could find no mark
        // and skip them. Three histograms before the window reacts go to buffers 0, 1 and 1; the
        // window then shows 0 and 1, and the third message finds the mark cleared and does
        // nothing.
        const int index = buffer->Store(luminance, red, green, blue);
        OnePushHandle::Post(context, wm::CameraHistogramBuffer, WPARAM(index), 0);
    }
}

// The camera's planes: blue, green, red, grey.
void HistogramDataCallback(const unsigned* blue, const unsigned* green, const unsigned* red, const unsigned* grey,
                           void* context)
{
    // Deliver takes luminance, red, green, blue, so the grey plane moves to the front and blue to
    // the end.
    Deliver(context, grey, red, green, blue);
}

// The sam bridge's planes: red, green, blue, luminance.
void SamHistogramDataCallback(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                              const std::uint32_t* luma, void* context)
{
    Deliver(context, luma, red, green, blue);
}

// Just posts, so that ReadChrome runs from the window's message handling and not inside the
// camera's callback.
void ChromeChangedCallback(void* context)
{
    OnePushHandle::Post(context, wm::CameraChromeChanged, 0, 0);
}

} // namespace

CCameraHistogramDlg::CCameraHistogramDlg(const CameraState& state)
    : CBalanceGroupDlg(state), m_buffer(std::make_shared<CameraHistogramBuffer>())
{
    // The handle shares ownership of the buffer, so a late callback still has valid memory to
    // write to.
    SetOnePushPayload(m_buffer);
}

CCameraHistogramDlg::~CCameraHistogramDlg() = default;

bool CCameraHistogramDlg::SamBridge() const
{
    // Capture() comes into the test so that a true result also means there is a capture handle for
    // the velcor calls.
    return Kind() == CameraKindVideoClass && (Bridge() & kCameraHistogramDlgBridgeSam) && Capture();
}

bool CCameraHistogramDlg::Supported() const
{
    return Device() != nullptr || SamBridge();
}

// Without a model the zeroed copy has no flags, so the answer is false. The model's bytes must be
// at least as long as CameraModel.
bool CCameraHistogramDlg::ExtendedLevels() const
{
    CameraModel model{};
    if (State().model)
        std::memcpy(&model, State().model->data(), sizeof model);
    return Device() && (model.flags & kModelFlagLevelRangeV2);
}

QComboBox* CCameraHistogramDlg::Combo(int id) const
{
    // Null when the control is missing or is not a combo box, so callers test the result.
    return qobject_cast<QComboBox*>(Control(id));
}

void CCameraHistogramDlg::InitCameraDialog(const QString& templateName)
{
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // `activated` comes from the user's choices alone. The code's own setCurrentIndex calls
    // therefore do not run these handlers and send nothing back to the camera.
    if (QComboBox* channel = Combo(kChannelList))
        connect(channel, &QComboBox::activated, this, [this] { OnChannelChanged(); });
    if (QComboBox* scale = Combo(kScaleList))
        connect(scale, &QComboBox::activated, this, [this] { OnScaleChanged(); });
    // Activation comes with every choice, the same one again too: "once" repeats.
    if (QComboBox* mode = Combo(kModeList))
        connect(mode, &QComboBox::activated, this, [this](int index) { OnModeChosen(index); });
    for (auto [upDownId, editId, low] : {std::tuple{kLowUpDown, kLowEdit, true}, std::tuple{kHighUpDown, kHighEdit, false}})
        if (auto* upDown = dynamic_cast<CSpinButtonCtrl*>(Control(upDownId))) {
            if (auto* edit = qobject_cast<QLineEdit*>(Control(editId)))
                upDown->SetBuddy(edit);
            // A step is treated like a typed number: the box already belongs to the spin button,
            // and ApplyLevelEdit reads its text. The loop's `low` is copied into the lambda, as
            // the binding itself goes with each pass.
            upDown->SetStepHandler([this, low = low](int) { ApplyLevelEdit(low); });
        }
    // Type 0 means linear, matching the entry position that OnScaleChanged writes.
    if (m_graph)
        m_graph->Linear = AppProfile().GetInt(QStringLiteral("CameraHistogram"), QStringLiteral("Type"), 0) == 0;
}

void CCameraHistogramDlg::OnCameraDetach()
{
    // The sam bridge has no chrome callback registered here, so there is nothing to remove for it.
    if (ICameraDevice* device = Device())
        device->SetChromeCallback(nullptr, nullptr);
}

void CCameraHistogramDlg::SetModeEntries(bool continuous)
{
    QComboBox* mode = Combo(kModeList);
    if (!mode)
        return;
    // Set-up can run again for another camera; without the clear the entries would pile up.
    mode->clear();
    // Each entry carries its text key as data. SelectMode and OnModeChosen go by that key, so
    // neither the language nor the position of an entry matters to them.
    for (const char16_t* key : {u"ids_dis", u"ids_mau", u"ids_once"})
        mode->addItem(Text(key), QString::fromUtf16(key));
    if (continuous)
        mode->addItem(Text(u"ids_cont"), QStringLiteral("ids_cont"));
}

void CCameraHistogramDlg::SelectMode(const char16_t* key)
{
    if (QComboBox* mode = Combo(kModeList)) {
        // A key that is not in the list gives -1, which leaves the box without a choice. m_mode
        // must follow, because OnModeChosen compares the next choice with it.
        mode->setCurrentIndex(mode->findData(QString::fromUtf16(key)));
        m_mode = mode->currentIndex();
    }
}

void CCameraHistogramDlg::SetupFromCamera()
{
    const bool supported = Supported();
    for (int id : {kLowEdit, kHighEdit, kLowUpDown, kHighUpDown, kChannelList, kScaleList, kModeList})
        Enable(id, supported);
    // With no usable camera the lists are emptied and the graph is cleared and locked, so nothing
    // of the previous camera stays on show.
    if (!supported) {
        if (QComboBox* mode = Combo(kModeList))
            mode->clear();
        if (QComboBox* channel = Combo(kChannelList))
            channel->clear();
        if (m_graph) {
            m_graph->Clear(false);
            m_graph->Editable = 0;
            m_graph->ShowCurves = 0;
            m_graph->update();
        }
        return;
    }
    if (ICameraDevice* device = Device()) {
        // The continuous entry is offered for extended levels alone, the one case in which
        // OnModeChosen can send that mode.
        SetModeEntries(ExtendedLevels());
        device->SetChromeCallback(ChromeChangedCallback, OnePushContext());
    } else {
        SetModeEntries(false);
        SelectMode(u"ids_mau");
        m_graph->Clear(velcor_get_chrome(Capture()) != 0);
        m_graph->ShowCurves = 1;
        EnableLevelControls(true);
        FillChannelList();
    }
    // Registers the histogram callback for the new camera if the group is expanded.
    OnGroupVisibilityChanged();
    ReloadValues(0);
}

bool CCameraHistogramDlg::ReadGrey() const
{
    if (ICameraDevice* device = Device()) {
        // Starts as grey, so a camera without colour counts as grey without being asked.
        int grey = 1;
        if (Colour())
            device->GetChrome(&grey);
        return grey != 0;
    }
    return SamBridge() && velcor_get_chrome(Capture()) != 0;
}

void CCameraHistogramDlg::ReloadValues(int /*resetMode*/)
{
    if (ICameraDevice* device = Device()) {
        // Manual with the boxes enabled is the state for cameras without extended levels, and also
        // when reading the mode fails.
        bool enabled = true;
        const char16_t* mode = u"ids_mau";
        if (ExtendedLevels()) {
            unsigned short cameraMode = 0;
            CameraRect area{};
            // A scratch copy: this call is made for the mode, and GetCameraLevels reads the levels
            // to be shown further down.
            sf::Levels levels = m_levels;
            if (SUCCEEDED(device->GetLevelRangeV2(&cameraMode, &area, levels.low.data(), levels.high.data()))) {
                // Any mode but continuous and reset is listed as manual, yet the boxes open for
                // true manual alone. A camera reporting 1 (once) thus shows Manual with the boxes
                // disabled, and one reporting 0 shows Manual with them enabled.
                mode = cameraMode == kLevelModeContinuous ? u"ids_cont"
                       : cameraMode == kLevelModeReset    ? u"ids_dis"
                                                          : u"ids_mau";
                enabled = cameraMode == kLevelModeManual;
            }
        }
        SelectMode(mode);
        EnableLevelControls(enabled);
        m_graph->ShowCurves = 1;
        // The graph has to know grey or colour before FillChannelList, which reads its Mono.
        m_graph->Clear(ReadGrey());
        FillChannelList();
        sf::Levels levels = m_levels;
        if (GetCameraLevels(levels))
            ShowLevels(levels);
        m_graph->update();
    } else if (SamBridge()) {
        ShowLevels(sf::Levels{});
    }
}

void CCameraHistogramDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    // Acts when bit 0 or bit 1 is among the changes: bits 0x6 register the callback again, 0x4
    // alone does not.
    if (Supported() && (bits & 0x3))
        OnGroupVisibilityChanged();
}

// Switches the flow of counts on or off with the group, so that a collapsed histogram costs no
// copying.
void CCameraHistogramDlg::OnGroupVisibilityChanged()
{
    if (!Supported())
        return;
    // Outside a pane the group is its own window: shown counts as expanded.
    const bool expanded = Pane() ? Pane()->CollapsedState(WatchHistogram) == 0 : isVisible();
    if (ICameraDevice* device = Device()) {
        ICameraDeviceEx* extended = nullptr;
        // A successful query adds a reference, which the Release below gives back. A device
        // without this interface gets no live histogram, while its levels still work.
        if (SUCCEEDED(device->QueryInterface(kIidCameraDeviceEx, reinterpret_cast<void**>(&extended))) && extended) {
            extended->SetHistogramCallback(HistogramDataCallback, OnePushContext(), expanded ? 3 : 0);
            extended->Release();
        }
    } else {
        // For the bridge, a null callback switches the histogram off.
        velcor_hist_sam(Capture(), expanded ? SamHistogramDataCallback : nullptr, OnePushContext());
    }
}

// Fills `levels` and returns true, or returns false and leaves them as they were.
bool CCameraHistogramDlg::GetCameraLevels(sf::Levels& levels) const
{
    if (ICameraDevice* device = Device()) {
        // The camera writes into a copy, so a call that fails halfway cannot spoil the caller's
        // levels.
        sf::Levels read = levels;
        HRESULT hr;
        if (ExtendedLevels()) {
            unsigned short mode = 0;
            CameraRect area{};
            hr = device->GetLevelRangeV2(&mode, &area, read.low.data(), read.high.data());
        } else {
            hr = device->GetLevelRange(read.low.data(), read.high.data());
        }
        if (FAILED(hr))
            return false;
        levels = read;
        return true;
    }
    if (!SamBridge())
        return false;
    // Each 32-bit value packs the low or the high levels of all channels together.
    std::int32_t low = 0, high = 0;
    velcor_get_sam(Capture(), kSamLevelLow, &low);
    velcor_get_sam(Capture(), kSamLevelHigh, &high);
    levels.low = sf::UnpackSamLevels(std::uint32_t(low));
    levels.high = sf::UnpackSamLevels(std::uint32_t(high));
    return true;
}

void CCameraHistogramDlg::SetCameraLevels(const sf::Levels& levels, bool reset) const
{
    if (ICameraDevice* device = Device()) {
        // `reset` has an effect with extended levels alone. Other cameras just receive the levels
        // passed in, so a caller that wants a reset must pass the default levels too.
        if (ExtendedLevels())
            device->SetLevelRangeV2(reset ? kLevelModeReset : kLevelModeManual, nullptr, levels.low.data(),
                                    levels.high.data());
        else
            device->SetLevelRange(levels.low.data(), levels.high.data());
    } else if (SamBridge()) {
        velcor_put_sam(Capture(), kSamLevelLow, std::int32_t(sf::PackSamLevels(levels.low)));
        velcor_put_sam(Capture(), kSamLevelHigh, std::int32_t(sf::PackSamLevels(levels.high)));
    }
}

void CCameraHistogramDlg::SetDlgItemUInt(int id, unsigned value)
{
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    const QString text = QString::number(value);
    // Setting the same text again would move the cursor and drop the selection while the user is
    // typing.
    if (edit && edit->text() != text)
        edit->setText(text);
}

// Makes `levels` the group's own and shows the pair for the graph's channel. It sends nothing to
// the camera.
void CCameraHistogramDlg::ShowLevels(const sf::Levels& levels)
{
    m_levels = levels;
    // The sf:: is needed, since the plain name would find this method. Without a graph the numbers
    // are those for all colours.
    const auto [low, high] = sf::ShowLevels(m_levels, m_graph ? m_graph->Channel : sf::kAllColours);
    SetDlgItemUInt(kLowEdit, low);
    SetDlgItemUInt(kHighEdit, high);
}

// Takes the number in one box to the camera: read the text, change a copy of m_levels for the
// graph's channel, send it, then show the result.
void CCameraHistogramDlg::ApplyLevelEdit(bool low)
{
    if (!Supported() || !m_graph)
        return;
    auto* edit = qobject_cast<QLineEdit*>(Control(low ? kLowEdit : kHighEdit));
    bool ok = false;
    // " 20 " is read as 20; an empty box, "-5" or "12a" leaves ok false, and so does a missing
    // box.
    const unsigned value = edit ? edit->text().trimmed().toUInt(&ok) : 0;
    if (!ok)
        return; // not a number: the camera keeps its levels
    sf::Levels levels = m_levels;
    const bool changed = sf::ApplyLevelEdit(levels, m_graph->Channel, low, value);
    SetCameraLevels(levels, false);
    // Writes the resulting levels back to the boxes, so they show what was sent even where that is
    // not what was typed.
    ShowLevels(levels);
    if (changed)
        m_graph->update();
}

void CCameraHistogramDlg::EnableLevelControls(bool on)
{
    for (int id : {kLowEdit, kHighEdit, kLowUpDown, kHighUpDown})
        Enable(id, on);
    // Editing in the graph is allowed exactly when the boxes are enabled.
    if (m_graph)
        m_graph->Editable = on ? 1 : 0;
}

void CCameraHistogramDlg::FillChannelList()
{
    QComboBox* channel = Combo(kChannelList);
    if (!channel || !m_graph)
        return;
    channel->clear();
    if (m_graph->Mono) {
        channel->addItem(Text(u"ids_gray"));
        channel->setCurrentIndex(0);
        return;
    }
    // The order is the channel numbering: entry 0 is blue, 1 green, 2 red. The last entry stands
    // for sf::kAllColours.
    for (const char16_t* key : {u"ids_blue", u"ids_green", u"ids_red", u"ids_rgb"})
        channel->addItem(Text(key));
    // Channel 1 selects green, and sf::kAllColours selects entry 3. The minimum keeps other values
    // inside the four entries.
    channel->setCurrentIndex(m_graph->Channel == sf::kAllColours ? 3 : std::min<int>(m_graph->Channel, 3));
}

void CCameraHistogramDlg::OnChannelChanged()
{
    QComboBox* channel = Combo(kChannelList);
    if (!Supported() || !channel || !m_graph)
        return;
    // The single grey entry has position 0, which would mean blue, so the grey channel's number 3
    // is set directly.
    if (m_graph->Mono)
        m_graph->Channel = 3;
    else
        m_graph->Channel = std::uint8_t(channel->currentIndex() == 3 ? sf::kAllColours : channel->currentIndex());
    ShowLevels(m_levels);
    m_graph->update();
}

void CCameraHistogramDlg::OnScaleChanged()
{
    QComboBox* scale = Combo(kScaleList);
    if (!scale || !m_graph)
        return;
    // The position is stored as it is; 0 is linear. This works without a camera, as it concerns
    // the graph alone.
    AppProfile().WriteInt(QStringLiteral("CameraHistogram"), QStringLiteral("Type"), scale->currentIndex());
    m_graph->Linear = scale->currentIndex() == 0 ? 1 : 0;
    m_graph->update();
}

void CCameraHistogramDlg::OnModeChosen(int index)
{
    QComboBox* mode = Combo(kModeList);
    if (!Supported() || !mode || index < 0)
        return;
    const QString key = mode->itemData(index).toString();
    // Must be worked out before m_mode takes the new index, or each choice would look like a
    // repeat.
    const bool again = index == m_mode;
    m_mode = index;
    ICameraDevice* device = Device();
    if (key == QLatin1String("ids_once")) {
        if (device && ExtendedLevels()) {
            // The new levels are not read back here and the boxes stay locked; in the other branch
            // the levels are read straight after the request and the boxes open.
            device->SetLevelRangeV2(kLevelModeOnce, nullptr, nullptr, nullptr);
            EnableLevelControls(false);
        } else {
            if (device)
                device->LevelRangeAuto();
            else
                velcor_put_sam(Capture(), kSamLevelOnce, 0);
            sf::Levels levels = m_levels;
            if (GetCameraLevels(levels))
                ShowLevels(levels);
            EnableLevelControls(true);
        }
        m_graph->update();
        return;
    }
    // Choosing Manual twice sends the levels once, whereas choosing "once" twice has already run
    // twice above.
    if (again)
        return; // the other modes act on a change only
    if (key == QLatin1String("ids_dis")) {
        EnableLevelControls(false);
        // The typed levels stay in the group, so that Manual brings them back.
        SetCameraLevels(sf::Levels{}, true);
    } else if (key == QLatin1String("ids_mau")) {
        EnableLevelControls(true);
        SetCameraLevels(m_levels, false);
    } else if (key == QLatin1String("ids_cont")) {
        EnableLevelControls(false);
        if (device && ExtendedLevels())
            device->SetLevelRangeV2(kLevelModeContinuous, nullptr, nullptr, nullptr);
    }
    m_graph->update();
}

// Runs after the camera's change between colour and grey. The channel list differs between the
// two, so it is rebuilt once the graph has been cleared for the new state, and the numbers are
// shown again.
void CCameraHistogramDlg::ReadChrome()
{
    if (!Supported() || !m_graph)
        return;
    m_graph->Clear(ReadGrey());
    FillChannelList();
    ShowLevels(m_levels);
    m_graph->update();
}

// Gives the group's own copy without asking the camera. Both arrays need room for four values.
void CCameraHistogramDlg::GetRange(std::uint16_t lows[4], std::uint16_t highs[4])
{
    std::copy(m_levels.low.begin(), m_levels.low.end(), lows);
    std::copy(m_levels.high.begin(), m_levels.high.end(), highs);
}

void CCameraHistogramDlg::SetRange(const std::uint16_t lows[4], const std::uint16_t highs[4])
{
    sf::Levels levels;
    std::copy(lows, lows + 4, levels.low.begin());
    std::copy(highs, highs + 4, levels.high.begin());
    ShowLevels(levels);
    // With `reset` false, a camera with extended levels is put into manual mode along with the new
    // levels.
    SetCameraLevels(levels, false);
}

LRESULT CCameraHistogramDlg::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::EditReturn:
        ApplyLevelEdit(true);
        return 1;
    case wm::EditReturnHigh:
        ApplyLevelEdit(false);
        return 1;
    case wm::CameraHistogramBuffer:
        // The graph takes the planes while Take holds the buffer's mutex, so the camera's thread
        // waits in Store until SetBins returns. An index whose counts were already shown does
        // nothing.
        if (m_graph)
            m_buffer->Take(int(m.wParam), [this](const CameraHistogramBuffer::Planes& planes) {
                m_graph->SetBins(planes.data());
            });
        return 1;
    case wm::CameraChromeChanged:
        ReadChrome();
        return 1;
    default:
        return CBalanceGroupDlg::OnMessage(m);
    }
}
