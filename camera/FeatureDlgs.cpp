/*
 * Drives four groups of camera controls: black level, two strength sliders and binning.
 * InitCameraDialog wires the controls to handlers, SetupFromCamera reads the camera's option into
 * them, and a user's change is written straight back to the device. Black level takes its slider
 * range from the model flags and the bit depth, while the two strength groups share one class and
 * differ in option number and maximum. Binning goes a longer way: the choices in its two lists are
 * joined into one value, applied to the live source, and the preview group is then asked to show
 * the resulting sizes.
 */
#include "camera/FeatureDlgs.h"

#include "camera/CameraPane.h"
#include "camera/FeatureIds.h"
#include "camera/LiveBoxSizes.h"
#include "camera/FeatureRules.h"
#include "capture/LiveSetters.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "platform/Messages.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QSlider>

#include <algorithm>
#include <cstring>

namespace {

using camsdk::ICameraDevice;

using feature_ids::kMaximum, feature_ids::kLowEnd;
// Busy bits that keep the binning factor: recording, still pending, broadcasting,
// live stacking, stitching, focus stacking.
constexpr std::uint32_t kBinningBusy = 0xE15;
// Changes that make the group reconsider its factor list: the busy bits above plus 0x82. Those two
// extra bits prompt a fresh look at the state but do not lock the list themselves.
constexpr std::uint32_t kBinningWatched = 0xE97;

} // namespace

// ---------------------------------------------------------------------------
// Black level

void CCameraBlackLevelDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(feature_ids::kSlider);
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

int CCameraBlackLevelDlg::Maximum() const
{
    ICameraDevice* device = Device();
    if (!device || !State().model)
        return 31;
    // The model record is addressed as raw bytes, so the 64-bit flags are copied out with memcpy,
    // which needs no alignment.
    std::uint64_t flags = 0;
    std::memcpy(&flags, State().model->data() + offsetof(camsdk::CameraModel, flags), sizeof flags);
    int highBits = 0;
    device->GetOption(camsdk::kOptionHighBitDepth, &highBits);
    return feature::BlackLevelMaximum(flags, highBits);
}

void CCameraBlackLevelDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    int level = 0;
    if (!device || device->GetOption(camsdk::kOptionBlackLevel, &level) < 0) {
        Enable(feature_ids::kSlider, false);
        return;
    }
    const int maximum = Maximum();
    Enable(feature_ids::kSlider, true);
    // The range goes in before the value: a Qt slider clamps its position to the range it has, so
    // level 200 set while the range still ended at 31 would show as 31.
    SetSliderRange(feature_ids::kSlider, 0, maximum);
    SetValueText(kMaximum, maximum);
    ShowValue(feature_ids::kSlider, feature_ids::kValue, level);
}

LRESULT CCameraBlackLevelDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupRanges)
        SetupFromCamera();
    return 0;
}

void CCameraBlackLevelDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    if (id != feature_ids::kSlider || !device || !State().model)
        return;
    std::uint32_t first = 0;
    std::memcpy(&first, State().model->data() + offsetof(camsdk::CameraModel, flags), sizeof first);
    // A model with none of these three bits gets no write, and its value text stays as it was.
    if (!(first & (0x1 | 0x4 | 0x10)))
        return;
    // The range may have changed behind the group: never send more than the camera takes.
    const int level = std::min(position, Maximum());
    device->SetOption(camsdk::kOptionBlackLevel, level);
    SetValueText(feature_ids::kValue, level);
}

// ---------------------------------------------------------------------------
// Sharpening and noise reduction

CStrengthGroupDlg::CStrengthGroupDlg(const CameraState& state, unsigned option, int maximum)
    : CBalanceGroupDlg(state), m_option(option), m_maximum(maximum)
{
}

CCameraUsmDlg::CCameraUsmDlg(const CameraState& state) : CStrengthGroupDlg(state, camsdk::kOptionSharpening, 500) {}
CCameraNrDlg::CCameraNrDlg(const CameraState& state) : CStrengthGroupDlg(state, camsdk::kOptionNoiseReduction, 100) {}

void CStrengthGroupDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(feature_ids::kSlider);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    // The range is fixed for each derived class, so it is set once here and not on every read as
    // for black level.
    SetSliderRange(feature_ids::kSlider, 0, m_maximum);
    SetValueText(kMaximum, m_maximum);
    if (QWidget* low = Control(kLowEnd))
        low->setProperty("text", QStringLiteral("%1 (%2)").arg(0).arg(Text(u"ids_dis")));
}

void CStrengthGroupDlg::SetupFromCamera()
{
    int value = 0;
    if (ICameraDevice* device = Device(); device && device->GetOption(m_option, &value) >= 0) {
        // The strength is the low 16 bits of the sharpening option; without the mask, 0x20078
        // would not show as 120.
        if (m_option == camsdk::kOptionSharpening)
            value &= 0xFFFF;
        Enable(feature_ids::kSlider, true);
        ShowValue(feature_ids::kSlider, feature_ids::kValue, value);
        return;
    }
    // With a capture handle set, a failed read shows 0 rather than the last strength; without one
    // the old value is left standing.
    if (State().captureHandle && *State().captureHandle)
        ShowValue(feature_ids::kSlider, feature_ids::kValue, 0);
    Enable(feature_ids::kSlider, false);
}

void CStrengthGroupDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    if (id != feature_ids::kSlider || !device)
        return;
    // Sharpening goes out with 0x20000 added above the strength: position 120 is sent as 0x20078,
    // and the mask in SetupFromCamera takes the addition off again.
    device->SetOption(m_option, m_option == camsdk::kOptionSharpening ? (position | 0x20000) : position);
    SetValueText(feature_ids::kValue, position);
}

// ---------------------------------------------------------------------------
// Binning

namespace {

void ShowBinningInLiveBox(const CCameraBaseDlg* group)
{
    if (group->Pane())
        if (CCameraBaseDlg* preview = group->Pane()->Dialog(CameraDialog::Preview))
            ShowLiveSizesAfterBinning(preview);
}

} // namespace

void CCameraBinningDlg::ApplyBinning(int value, bool force) const
{
    if (m_binningSetter)
        m_binningSetter(value, force);
    else
        SetLiveBinning(State().LiveFrame(), value, force);
}

void CCameraBinningDlg::SetBinningSetter(void (*setter)(int, bool))
{
    m_binningSetter = setter;
}

void CCameraBinningDlg::InitCameraDialog(const QString& templateName)
{
    auto* number = Ensure<QComboBox>(feature_ids::kBinningNumber);
    auto* method = Ensure<QComboBox>(feature_ids::kBinningMethod);
    number->clear();
    // The entry index is n - 1, which BinningChoiceOf and BinningValueOf count on.
    for (int n = 1; n <= 8; ++n)
        number->addItem(QStringLiteral("%1%2%3").arg(n).arg(Text(u"ids_mul")).arg(n));
    number->setCurrentIndex(0);
    method->clear();
    method->addItems({Text(u"ids_sk"), Text(u"ids_avg")});
    method->setCurrentIndex(0);
    // `activated` fires for a user's pick only, so the setCurrentIndex calls made while reading
    // the camera do not come back through OnChosen.
    connect(number, &QComboBox::activated, this, [this] { OnChosen(); });
    connect(method, &QComboBox::activated, this, [this] { OnChosen(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

void CCameraBinningDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    if (!device) {
        Enable(feature_ids::kBinningNumber, false);
        Enable(feature_ids::kBinningMethod, false);
        return;
    }
    int value = 1;
    // A failed read leaves both lists as they are, choice and enabled state alike.
    if (device->GetOption(camsdk::kOptionBinning, &value) < 0)
        return;
    const feature::BinningChoice choice = feature::BinningChoiceOf(value);
    Ensure<QComboBox>(feature_ids::kBinningMethod)->setCurrentIndex(choice.methodIndex);
    Ensure<QComboBox>(feature_ids::kBinningNumber)->setCurrentIndex(choice.numberIndex);
    Enable(feature_ids::kBinningNumber, true);
    Enable(feature_ids::kBinningMethod, true);
}

void CCameraBinningDlg::ReloadValues(int /*resetMode*/)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    int value = 1;
    device->GetOption(camsdk::kOptionBinning, &value);
    // The camera's value passes through the list indexes and back: 0x84 selects 4 x 4 with
    // averaging and is applied as 0x84 again, while 0x81 is applied as plain 1.
    const feature::BinningChoice choice = feature::BinningChoiceOf(value);
    Ensure<QComboBox>(feature_ids::kBinningMethod)->setCurrentIndex(choice.methodIndex);
    Ensure<QComboBox>(feature_ids::kBinningNumber)->setCurrentIndex(choice.numberIndex);
    // Forced, so that the live geometry follows the camera.
    ApplyBinning(feature::BinningValueOf(choice.numberIndex, choice.methodIndex), true);
    ShowBinningInLiveBox(this);
}


void CCameraBinningDlg::OnChosen()
{
    const int number = Ensure<QComboBox>(feature_ids::kBinningNumber)->currentIndex();
    // The index is -1 while the list has no selection.
    if (!Device() || number < 0)
        return;
    const int method = Ensure<QComboBox>(feature_ids::kBinningMethod)->currentIndex();
    ApplyBinning(feature::BinningValueOf(number, method), false);
    ShowBinningInLiveBox(this);
}

void CCameraBinningDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (Kind() != CameraKindSdk || !(bits & kBinningWatched))
        return;
    // The decision rests on the whole current state, not on `bits`: when one activity ends,
    // another may still hold the factor.
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    // The factor is kept while a trigger run is under way, too.
    Enable(feature_ids::kBinningNumber, Device() && TriggerRunState() == TriggerIdle && !(busy & kBinningBusy));
}
