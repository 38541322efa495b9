/*
 * Runs the black balance group in two forms, three sliders for a colour camera or the green one
 * alone for a monochrome camera. Set-up reads the three offsets from the device into the sliders,
 * and a moved slider sends the whole triple back. The automatic balance ends in a callback that
 * posts a message to the dialog, whose handler reads the new offsets from the device. Without a
 * device the set-up still sets enables and ranges, but the user's actions have no effect.
 */
#include "camera/CameraBlackBalanceDlg.h"

#include "camera/CameraBalanceIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "platform/Messages.h"

#include <QSlider>

namespace {

using balance_ids::kBlackBalance;
// Both arrays follow the order of the offset triple (0 red, 1 green, 2 blue), so one index serves
// slider, text and offset.
constexpr int kSliders[3] = {balance_ids::kRedSlider, balance_ids::kGreenSlider, balance_ids::kBlueSlider};
constexpr int kTexts[3] = {balance_ids::kRedText, balance_ids::kGreenText, balance_ids::kBlueText};

} // namespace

void CCameraAbbBaseDlg::InitCameraDialog(const QString& templateName)
{
    // The check lets one loop serve both forms: a slider that the form does not have is passed
    // over.
    for (int id : kSliders)
        if (Control(id))
            ConnectSlider(id);
    ConnectClick(kBlackBalance, [this] { OnBlackBalance(); });
    ConnectClick(balance_ids::kBlackDefaults, [this] { OnDefaults(); });
    CBalanceGroupDlg::InitCameraDialog(templateName);
    for (int id : kSliders)
        if (QSlider* slider = Slider(id))
            slider->setMinimum(0);
}

bool CCameraAbbBaseDlg::SdkCamera() const
{
    return Device() != nullptr;
}

void CCameraAbbBaseDlg::SetupFromCamera()
{
    // The form whose colour kind differs from the camera's stays disabled, though its range is
    // still set below.
    const bool on = Kind() == CameraKindSdk && Colour() == m_rgb;
    // 255 stands when there is no device to ask; otherwise the maximum follows the device's depth
    // setting.
    int maximum = 255;
    if (camsdk::ICameraDevice* device = Device()) {
        int high = 0;
        device->GetHighBitDepth(&high);
        maximum = wb::BlackBalanceMaximum(high != 0, device->GetMaxBitDepth());
    }
    for (int id : {kBlackBalance, balance_ids::kBlackDefaults})
        Enable(id, on);
    if (m_rgb) {
        for (int id : kSliders) {
            Enable(id, on);
            SetSliderRange(id, 0, maximum);
        }
    } else {
        Enable(balance_ids::kGreenSlider, on);
        SetSliderRange(balance_ids::kGreenSlider, 0, maximum);
    }
    if (camsdk::ICameraDevice* device = Device()) {
        unsigned short offset[3] = {0, 0, 0};
        device->GetBlackBalance(offset);
        ShowOffsets(offset);
    }
}

void CCameraAbbBaseDlg::ShowOffsets(const unsigned short offset[3])
{
    if (m_rgb) {
        for (int i = 0; i < 3; ++i)
            ShowValue(kSliders[i], kTexts[i], offset[i]);
    } else {
        ShowValue(balance_ids::kGreenSlider, balance_ids::kGreenText, offset[1]);
    }
}

void CCameraAbbBaseDlg::OnSliderMoved(int id, int position)
{
    camsdk::ICameraDevice* device = Device();
    if (!device)
        return;
    unsigned short offset[3];
    if (Colour() && m_rgb) {
        int channel = -1;
        for (int i = 0; i < 3; ++i)
            if (kSliders[i] == id)
                channel = i;
        if (channel < 0)
            return;
        // The device takes the three offsets together, so the channels that did not move come from
        // their sliders: green moved to 12 with red at 5 and blue at 7 sends 5, 12, 7.
        for (int i = 0; i < 3; ++i)
            offset[i] = static_cast<unsigned short>(i == channel ? position : Slider(kSliders[i])->value());
        SetValueText(kTexts[channel], position);
    } else if (!Colour() && !m_rgb && id == balance_ids::kGreenSlider) {
        // One position fills the triple: 20 goes out as 20, 20, 20.
        offset[0] = offset[1] = offset[2] = static_cast<unsigned short>(position);
        SetValueText(balance_ids::kGreenText, position);
    } else {
        return;
    }
    device->SetBlackBalance(offset);
}

// The offsets passed in are ignored and no widget is touched here; the handler of the posted
// message asks the device for them.
void CCameraAbbBaseDlg::OffsetCallback(const unsigned short* /*offset*/, void* context)
{
    OnePushHandle::Post(context, wm::BlackBalanceDone);
}

void CCameraAbbBaseDlg::OnBlackBalance()
{
    if (camsdk::ICameraDevice* device = Device())
        device->BlackBalanceOnce(&OffsetCallback, OnePushContext());
}

void CCameraAbbBaseDlg::OnDefaults()
{
    camsdk::ICameraDevice* device = Device();
    if (!device)
        return;
    const unsigned short zeros[3] = {0, 0, 0};
    device->SetBlackBalance(zeros);
    ShowOffsets(zeros);
}

LRESULT CCameraAbbBaseDlg::OnMessage(Message& m)
{
    if (m.id == wm::CameraGroupRanges) {
        // The form of the other colour kind is not the shown one.
        if (Colour() == m_rgb)
            SetupFromCamera();
    } else if (m.id == wm::BlackBalanceDone) {
        // The device is looked up again, because the camera may have gone by the time the posted
        // message arrives.
        if (camsdk::ICameraDevice* device = Device()) {
            unsigned short offset[3] = {0, 0, 0};
            device->GetBlackBalance(offset);
            ShowOffsets(offset);
        }
    }
    return 0;
}
