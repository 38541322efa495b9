// The video-class exposure and anti-flicker groups on the simulated network
// cameras, as the program's camera pane builds them for the opened camera.

#include "camera/AntiFlickerDlgs.h"
#include "camera/BridgeExposureText.h"
#include "camera/ExposureIds.h"
#include "camera/ExposureScale.h"
#include "camera/VideoExposureDlgs.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

namespace {

using namespace net_group;

using NetExposureTest = NetCameraProgramTest;

// The tests drive the groups with clicks and drags and compare the controls with the camera's
// parameters. The exposure time goes through a scale built from the limits in the camera's own
// record, and reports are held back from the slider while a drag is pending. Anti-flicker choices
// write parameter 14, unless the record marks the feature unsupported.
TEST_F(NetExposureTest, ANetworkVideoClassCameraOnTheCubicScale)
{
    auto* group = Open<CCameraExposureUvcDlg>("QNC300U", CameraDialog::ExposureUvc);
    ASSERT_TRUE(group);
    const camsdk::NetDeviceInfo info = Sdk().get_Device(camera);
    group->SetupFromCamera();
    const camsdk::NetParamEntry time = info.params[1];
    ASSERT_EQ(time.fixed, 0);
    EXPECT_EQ(Slider(group, exposure_ids::kTimeSlider)->minimum(), int(ExposureSliderMin(unsigned(time.minimum), unsigned(time.maximum))));
    EXPECT_EQ(Slider(group, exposure_ids::kTimeSlider)->maximum(), time.maximum / 1000);
    // A click toggles the box, so it is sent only when automatic is on; otherwise it would turn
    // automatic on.
    if (Checked(group, exposure_ids::kAutoBox))
        Click(group, exposure_ids::kAutoBox);
    EXPECT_EQ(Param(11), 0);
    // 20000 becomes a whole slider position, so the camera receives the time that position stands
    // for, which need not be exactly 20000. The check converts the position back instead of
    // expecting 20000.
    const int position = int(ExposureToSlider(20000, unsigned(time.minimum), unsigned(time.maximum)));
    Drag(group, exposure_ids::kTimeSlider, position);
    EXPECT_EQ(Param(1), int(SliderToExposure(unsigned(position), unsigned(time.minimum), unsigned(time.maximum))));
    EXPECT_TRUE(group->TimePending());
    // 999 arrives while the drag is still pending, and the slider must not jump away from the
    // dragged position.
    group->OnNetParamChanged(1, 999);
    EXPECT_EQ(Slider(group, exposure_ids::kTimeSlider)->value(), position) << "notices wait for the release";
    emit Slider(group, exposure_ids::kTimeSlider)->sliderReleased();
    EXPECT_FALSE(group->TimePending());
    group->OnNetParamChanged(11, 1);
    EXPECT_TRUE(Checked(group, exposure_ids::kAutoBox));
    group->OnNetParamChanged(17, 1);
    EXPECT_TRUE(Checked(group, exposure_ids::kCompensationBox));
}

TEST_F(NetExposureTest, NetworkAntiFlickerAndTheRecordsFlag)
{
    auto* group = Open<CCameraLsUvcDlg>("QNC200", CameraDialog::LsUvc);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    ASSERT_TRUE(Enabled(group, kFlickerRadio50));
    Click(group, kFlickerRadio50);
    EXPECT_EQ(Param(14), 1);
    // 60 Hz writes 0. Choosing 50 Hz first leaves 1 in the parameter, so the 0 can only come from
    // this click.
    Click(group, kFlickerRadio60);
    EXPECT_EQ(Param(14), 0);

    // A model whose record marks anti-flicker unsupported: the radios stay off
    // and clicks send nothing.
    group = Open<CCameraLsUvcDlg>("QNC205", CameraDialog::LsUvc);
    ASSERT_TRUE(group);
    EXPECT_EQ(Sdk().get_Device(camera).antiFlickerUnsupported, 1u);
    const int before = Param(14);
    group->SetupFromCamera();
    for (int id : {kFlickerRadio50, kFlickerRadio60, kFlickerRadioDc})
        EXPECT_FALSE(Enabled(group, id)) << id;
    // Picks a choice that differs from the value held, so that a write would show: 50 Hz if the
    // camera holds 2, otherwise DC. OnChoice is called directly because a disabled radio ignores
    // clicks.
    group->OnChoice(before == 2 ? kFlickerRadio50 : kFlickerRadioDc);
    EXPECT_EQ(Param(14), before);
}

} // namespace
