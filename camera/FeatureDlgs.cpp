#include "camera/FeatureDlgs.h"

#include "camera/CameraPane.h"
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

constexpr int kFeatureDlgsSlider = 1409, kFeatureDlgsValue = 1552, kMaximum = 1698, kLowEnd = 1141;
constexpr int kNumber = 1147, kMethod = 1143;
// Busy bits that keep the binning factor: recording, still pending, broadcasting,
// live stacking, stitching, focus stacking.
constexpr std::uint32_t kBinningBusy = 0xE15;
constexpr std::uint32_t kBinningWatched = 0xE97;

void (*g_binningSetter)(int, bool) = &SetLiveBinning;

} // namespace

// ---------------------------------------------------------------------------
// Black level

void CCameraBlackLevelDlg::InitCameraDialog(const QString& templateName)
{
    ConnectSlider(kFeatureDlgsSlider);
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

int CCameraBlackLevelDlg::Maximum() const
{
    ICameraDevice* device = Device();
    if (!device || !State().model)
        return 31;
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
        Enable(kFeatureDlgsSlider, false);
        return;
    }
    const int maximum = Maximum();
    Enable(kFeatureDlgsSlider, true);
    SetSliderRange(kFeatureDlgsSlider, 0, maximum);
    SetValueText(kMaximum, maximum);
    ShowValue(kFeatureDlgsSlider, kFeatureDlgsValue, level);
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
    if (id != kFeatureDlgsSlider || !device || !State().model)
        return;
    std::uint32_t first = 0;
    std::memcpy(&first, State().model->data() + offsetof(camsdk::CameraModel, flags), sizeof first);
    if (!(first & (0x1 | 0x4 | 0x10)))
        return;
    // The range may have changed behind the group: never send more than the camera takes.
    const int level = std::min(position, Maximum());
    device->SetOption(camsdk::kOptionBlackLevel, level);
    SetValueText(kFeatureDlgsValue, level);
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
    ConnectSlider(kFeatureDlgsSlider);
    CBalanceGroupDlg::InitCameraDialog(templateName);
    SetSliderRange(kFeatureDlgsSlider, 0, m_maximum);
    SetValueText(kMaximum, m_maximum);
    if (QWidget* low = Control(kLowEnd))
        low->setProperty("text", QStringLiteral("%1 (%2)").arg(0).arg(Text(u"ids_dis")));
}

void CStrengthGroupDlg::SetupFromCamera()
{
    int value = 0;
    if (ICameraDevice* device = Device(); device && device->GetOption(m_option, &value) >= 0) {
        if (m_option == camsdk::kOptionSharpening)
            value &= 0xFFFF;
        Enable(kFeatureDlgsSlider, true);
        ShowValue(kFeatureDlgsSlider, kFeatureDlgsValue, value);
        return;
    }
    if (State().captureHandle && *State().captureHandle)
        ShowValue(kFeatureDlgsSlider, kFeatureDlgsValue, 0);
    Enable(kFeatureDlgsSlider, false);
}

void CStrengthGroupDlg::OnSliderMoved(int id, int position)
{
    ICameraDevice* device = Device();
    if (id != kFeatureDlgsSlider || !device)
        return;
    device->SetOption(m_option, m_option == camsdk::kOptionSharpening ? (position | 0x20000) : position);
    SetValueText(kFeatureDlgsValue, position);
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

void CCameraBinningDlg::SetBinningSetter(void (*setter)(int, bool))
{
    g_binningSetter = setter ? setter : &SetLiveBinning;
}

void CCameraBinningDlg::InitCameraDialog(const QString& templateName)
{
    auto* number = Ensure<QComboBox>(kNumber);
    auto* method = Ensure<QComboBox>(kMethod);
    number->clear();
    for (int n = 1; n <= 8; ++n)
        number->addItem(QStringLiteral("%1%2%3").arg(n).arg(Text(u"ids_mul")).arg(n));
    number->setCurrentIndex(0);
    method->clear();
    method->addItems({Text(u"ids_sk"), Text(u"ids_avg")});
    method->setCurrentIndex(0);
    connect(number, &QComboBox::activated, this, [this] { OnChosen(); });
    connect(method, &QComboBox::activated, this, [this] { OnChosen(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
}

void CCameraBinningDlg::SetupFromCamera()
{
    ICameraDevice* device = Device();
    if (!device) {
        Enable(kNumber, false);
        Enable(kMethod, false);
        return;
    }
    int value = 1;
    if (device->GetOption(camsdk::kOptionBinning, &value) < 0)
        return;
    const feature::BinningChoice choice = feature::BinningChoiceOf(value);
    Ensure<QComboBox>(kMethod)->setCurrentIndex(choice.methodIndex);
    Ensure<QComboBox>(kNumber)->setCurrentIndex(choice.numberIndex);
    Enable(kNumber, true);
    Enable(kMethod, true);
}

void CCameraBinningDlg::ReloadValues(int /*resetMode*/)
{
    ICameraDevice* device = Device();
    if (!device)
        return;
    int value = 1;
    device->GetOption(camsdk::kOptionBinning, &value);
    const feature::BinningChoice choice = feature::BinningChoiceOf(value);
    Ensure<QComboBox>(kMethod)->setCurrentIndex(choice.methodIndex);
    Ensure<QComboBox>(kNumber)->setCurrentIndex(choice.numberIndex);
    // Forced, so that the live geometry follows the camera.
    g_binningSetter(feature::BinningValueOf(choice.numberIndex, choice.methodIndex), true);
    ShowBinningInLiveBox(this);
}


void CCameraBinningDlg::OnChosen()
{
    const int number = Ensure<QComboBox>(kNumber)->currentIndex();
    if (!Device() || number < 0)
        return;
    g_binningSetter(feature::BinningValueOf(number, Ensure<QComboBox>(kMethod)->currentIndex()), false);
    ShowBinningInLiveBox(this);
}

void CCameraBinningDlg::OnCaptureStateChanged(int /*on*/, std::uint32_t bits)
{
    if (Kind() != CameraKindSdk || !(bits & kBinningWatched))
        return;
    const std::uint32_t busy = State().busyBits ? *State().busyBits : 0;
    // The factor is kept while a trigger run is under way, too.
    Enable(kNumber, Device() && TriggerRunState() == TriggerIdle && !(busy & kBinningBusy));
}
