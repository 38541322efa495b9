// The white-balance groups on the simulated network cameras, as the program's
// camera pane builds them for the opened camera.

#include "camera/CameraBalanceIds.h"
#include "camera/CameraWhiteBalanceDlgs.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

namespace {

using namespace net_group;
namespace wb = balance_ids;

using NetBalanceTest = NetCameraProgramTest;

// Three different tint values tell the sources apart: 1300 is dragged, 700 comes by notice and
// 1234 is written straight to the camera. Whichever one the slider shows tells which path set it.
TEST_F(NetBalanceTest, OnePushTemperatureAndTintWithDraggingFlags)
{
    auto* group = Open<CCameraNetOnceWBDlg>("QNC200", CameraDialog::NetOnceWB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    for (int id : {wb::kTemperatureSlider, wb::kTintSlider, wb::kWhiteBalance, wb::kDefaults})
        EXPECT_TRUE(Enabled(group, id)) << id;
    // `Drag` moves the slider without letting go, so the group counts it as held until `Release`
    // emits the released signal.
    Drag(group, wb::kTemperatureSlider, 5000);
    EXPECT_EQ(Param(camsdk::kNetTemperature), 5000);
    Release(group, wb::kTemperatureSlider);
    Drag(group, wb::kTintSlider, 1300);
    EXPECT_EQ(Param(camsdk::kNetTint), 1300);
    EXPECT_TRUE(group->TintDragging());
    // While the tint slider is held, the camera's notice does not move it.
    group->OnNetParamChanged(camsdk::kNetTint, 700);
    EXPECT_EQ(Slider(group, wb::kTintSlider)->value(), 1300);
    // Holding one slider must not block the other: temperature was released above, so its notice
    // is shown while tint is still held.
    group->OnNetParamChanged(camsdk::kNetTemperature, 4100);
    EXPECT_EQ(Slider(group, wb::kTemperatureSlider)->value(), 4100);
    // After release the value is read back once.
    Sdk().put_Para(camera, camsdk::kNetTint, 1234);
    // The camera was set to 1234 behind the group's back, so the slider can only reach that value
    // if the release makes the group read the parameter again.
    Release(group, wb::kTintSlider);
    EXPECT_FALSE(group->TintDragging());
    EXPECT_EQ(Slider(group, wb::kTintSlider)->value(), 1234);
    EXPECT_EQ(TextOf(group, wb::kTintText), "1234");

    Click(group, wb::kWhiteBalance);
    EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
    Click(group, wb::kDefaults);
    EXPECT_EQ(Param(camsdk::kNetTemperature), 6503);
    EXPECT_EQ(Param(camsdk::kNetTint), 1000);
}

// Two models are opened in turn, so that a refusal learned from the first camera is seen not to
// carry over to the second.
TEST_F(NetBalanceTest, AnUnsupportedTemperatureKeepsTheControlsOffUntilTheNextCamera)
{
    auto* group = Open<CCameraNetOnceWBDlg>("QNC205", CameraDialog::NetOnceWB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    EXPECT_FALSE(group->ManualAllowed());
    for (int id : {wb::kTemperatureSlider, wb::kTintSlider, wb::kDefaults, wb::kWhiteBalance})
        EXPECT_FALSE(Enabled(group, id)) << id;
    // The current tint is kept for comparison, as the test is about nothing being sent and not
    // about a certain value.
    const int tint = Param(camsdk::kNetTint);
    Click(group, wb::kDefaults); // stays out of the camera while manual is not allowed
    // `click()` does nothing on a disabled button, but a slider moved by code still signals its
    // move while disabled. The group itself therefore has to keep 2000 from the camera.
    Drag(group, wb::kTintSlider, 2000);
    EXPECT_EQ(Param(camsdk::kNetTint), tint);

    // Opening the next model closes the window of the first, so the pointer is replaced and the
    // old group is not used again.
    group = Open<CCameraNetOnceWBDlg>("QNC200", CameraDialog::NetOnceWB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    EXPECT_TRUE(group->ManualAllowed());
    for (int id : {wb::kTemperatureSlider, wb::kTintSlider, wb::kDefaults})
        EXPECT_TRUE(Enabled(group, id)) << id;
}

// Mode 1 is automatic and 0 manual. Each click toggles the box, so its starting state has to be
// known before the clicks are counted.
TEST_F(NetBalanceTest, TheAutomaticSwitchDisablesBothSliders)
{
    auto* group = Open<CCameraNetCheckWBDlg>("QNC210C", CameraDialog::NetCheckWB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    if (Checked(group, wb::kAutoBox)) // start from manual, as a fresh camera does
        Click(group, wb::kAutoBox);
    ASSERT_TRUE(Enabled(group, wb::kAutoBox));
    Click(group, wb::kAutoBox);
    EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
    // Joined with "or" under a false expectation, this fails if even one of the sliders is still
    // enabled.
    EXPECT_FALSE(Enabled(group, wb::kTemperatureSlider) || Enabled(group, wb::kTintSlider));
    Click(group, wb::kAutoBox);
    EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 0);
    EXPECT_TRUE(Enabled(group, wb::kTemperatureSlider) && Enabled(group, wb::kTintSlider));
    // A later set-up reads the switch back from the camera.
    Sdk().put_Para(camera, camsdk::kNetWhiteBalanceMode, 1);
    // The last click left the box unchecked, and the direct write of mode 1 did not go through it.
    // Set-up must therefore take the state from the camera and not from the box.
    group->SetupFromCamera();
    EXPECT_TRUE(Checked(group, wb::kAutoBox));
}

// One group class serves three kinds of white-balance group. The slider checks are common to all
// of them; the mode controls differ and are tested by kind afterwards.
TEST_F(NetBalanceTest, GainSlidersTakeTheirEntriesAndSendTheirParameters)
{
    struct Row
    {
        const char* model;
        CameraDialog which;
    } rows[] = {{"QNC400G", CameraDialog::NetOnceGainWB},
                {"QNC410CG", CameraDialog::NetCheckGainWB},
                {"QNC4K", CameraDialog::NetHisWB}};
    for (const Row& r : rows) {
        // The checks below run once per model, so the trace adds the model's name to a failure
        // message.
        SCOPED_TRACE(r.model);
        auto* group = Open<CCameraNetGainWBDlg>(r.model, r.which);
        ASSERT_TRUE(group);
        group->SetupFromCamera();
        const camsdk::NetDeviceInfo info = Sdk().get_Device(camera);
        for (int i = 0; i < 3; ++i) {
            // Slider ids and parameters are both counted up from red, so they must stay in the
            // same order. The values 90, 91 and 92 differ by channel, so a gain sent to the wrong
            // parameter would be noticed.
            const int id = wb::kRedSlider + i, param = camsdk::kNetRedGain + i;
            EXPECT_EQ(Slider(group, id)->minimum(), info.params[param].minimum);
            EXPECT_EQ(Slider(group, id)->maximum(), info.params[param].maximum);
            // This group disables its gain sliders in the automatic and ROI modes, so manual is
            // chosen before dragging. Choosing it again on later passes changes nothing.
            if (r.which == CameraDialog::NetHisWB)
                Click(group, wb::kManual); // Manual
            Drag(group, id, 90 + i);
            EXPECT_EQ(Param(param), 90 + i);
            group->OnNetGainChanged(param, 30); // dragged: not shown
            EXPECT_EQ(Slider(group, id)->value(), 90 + i);
            Release(group, id);
            // The second notice carries 31, not 30 again, so that the slider's value must come
            // from this notice and not from the one ignored during the drag.
            group->OnNetGainChanged(param, 31);
            EXPECT_EQ(Slider(group, id)->value(), 31);
        }
        if (r.which == CameraDialog::NetOnceGainWB) {
            Click(group, wb::kWhiteBalance);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
        } else if (r.which == CameraDialog::NetCheckGainWB) {
            if (Checked(group, wb::kAutoBox))
                Click(group, wb::kAutoBox);
            ASSERT_TRUE(Enabled(group, wb::kAutoBox));
            Click(group, wb::kAutoBox);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
        } else {
            // The three buttons stand for modes 1, 0 and 2 in the order clicked here, and the gain
            // sliders are usable in mode 0 alone.
            Click(group, wb::kGlobalAuto);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
            EXPECT_FALSE(Enabled(group, wb::kRedSlider));
            Click(group, wb::kManual);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 0);
            EXPECT_TRUE(Enabled(group, wb::kRedSlider));
            Click(group, wb::kRoi);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 2);
            EXPECT_FALSE(Enabled(group, wb::kBlueSlider));
            // Defaults: the gains and the entry's default mode.
            Click(group, wb::kDefaults);
            EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), info.params[camsdk::kNetWhiteBalanceMode].defaultValue);
            EXPECT_EQ(Param(camsdk::kNetRedGain), info.params[camsdk::kNetRedGain].defaultValue);
            // Defaults was clicked in ROI mode, so Manual being checked shows that the buttons
            // follow the restored mode as well as the camera.
            EXPECT_TRUE(Checked(group, wb::kManual));
        }
    }
}

// This group has a temperature slider and an automatic box, and both must reach the network
// parameters. Manual is set first because the slider is disabled while the box is checked.
TEST_F(NetBalanceTest, ANetworkVideoClassCameraUsesTheTemperatureGroup)
{
    auto* group = Open<CCameraWBUvcDlg>("QNC300U", CameraDialog::WBUvc);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    ASSERT_TRUE(Enabled(group, wb::kAutoBox));
    if (Checked(group, wb::kAutoBox))
        Click(group, wb::kAutoBox);
    EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 0);
    ASSERT_TRUE(Enabled(group, wb::kTemperatureSlider));
    Drag(group, wb::kTemperatureSlider, 4800);
    EXPECT_EQ(Param(camsdk::kNetTemperature), 4800);
    EXPECT_TRUE(group->TemperatureDragging());
    Release(group, wb::kTemperatureSlider);
    // The flag must drop on release, or later notices from the camera would go on being held back.
    EXPECT_FALSE(group->TemperatureDragging());
    Click(group, wb::kAutoBox);
    EXPECT_EQ(Param(camsdk::kNetWhiteBalanceMode), 1);
    EXPECT_FALSE(Enabled(group, wb::kTemperatureSlider));
}

} // namespace
