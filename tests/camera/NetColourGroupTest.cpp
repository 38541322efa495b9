// The colour, miscellaneous and stream groups on the simulated network cameras, as
// the program's camera pane builds them for the opened camera.

#include "camera/ColourMiscDlgs.h"
#include "camera/ColourMiscIds.h"
#include "camera/FeatureIds.h"
#include "camera/StreamFeatureDlgs.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

#include <QTest>

#include <vector>

namespace {

using namespace net_group;

using NetColourTest = NetCameraProgramTest;

// Covers the path in both directions: a drag goes to the camera's parameter, and a notice comes
// back to the slider unless that slider is held.
TEST_F(NetColourTest, SlidersFollowTheEntriesAndTheDraggingRule)
{
    auto* group = Open<CCameraHSBDlg>("QNC200", CameraDialog::HSB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    // Gamma is held in hundredths: the slider runs from 20 to 180, and 150 is shown as 1.50.
    EXPECT_EQ(Slider(group, colour_ids::kGammaSlider)->minimum(), 20);
    EXPECT_EQ(Slider(group, colour_ids::kGammaSlider)->maximum(), 180);
    const struct { int slider, param, value; } moves[] = {
        {colour_ids::kHueSlider, camsdk::kNetHue, 45},
        {colour_ids::kSaturationSlider, camsdk::kNetSaturation, 200},
        {colour_ids::kBrightnessSlider, camsdk::kNetBrightness, -20},
        {colour_ids::kContrastSlider, camsdk::kNetContrast, 30},
        {colour_ids::kGammaSlider, camsdk::kNetGamma, 150}};
    // No slider is released inside the loop, so by its end all five are held at once and each must
    // have its own dragging state.
    for (const auto& m : moves) {
        Drag(group, m.slider, m.value);
        EXPECT_EQ(Param(m.param), m.value) << m.param;
        EXPECT_TRUE(group->Dragging(m.slider));
    }
    // Held: a notice does not move the slider; released: the value is read back.
    group->OnNetParamChanged(camsdk::kNetGamma, 60);
    EXPECT_EQ(Slider(group, colour_ids::kGammaSlider)->value(), 150);
    Release(group, colour_ids::kGammaSlider);
    EXPECT_FALSE(group->Dragging(colour_ids::kGammaSlider));
    // The notice of 60 was only handed to the group and did not change the camera, which still
    // holds the dragged 150. Reading back on release therefore gives 1.50.
    EXPECT_EQ(TextOf(group, colour_ids::kGammaText), "1.50");
    // The same notice as before now takes effect, so the release is the only difference between
    // the two outcomes.
    group->OnNetParamChanged(camsdk::kNetGamma, 60);
    EXPECT_EQ(Slider(group, colour_ids::kGammaSlider)->value(), 60);
    EXPECT_EQ(TextOf(group, colour_ids::kGammaText), "0.60");

    // Hue and saturation have not been released since the loop, so Defaults has to reach the
    // camera even for sliders that count as held.
    Click(group, colour_ids::kDefaults);
    EXPECT_EQ(Param(camsdk::kNetHue), 0);
    EXPECT_EQ(Param(camsdk::kNetSaturation), 128);
    EXPECT_EQ(Param(camsdk::kNetGamma), 100);

    // A model whose five entries are marked not supported.
    group = Open<CCameraHSBDlg>("QNC205", CameraDialog::HSB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    // With none of the five entries supported there is nothing to reset either, so Defaults is
    // disabled along with the sliders.
    for (int id : {colour_ids::kHueSlider, colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider,
                   colour_ids::kContrastSlider, colour_ids::kGammaSlider, colour_ids::kDefaults})
        EXPECT_FALSE(Enabled(group, id)) << id;
}

// The same gamma parameter is shown here as the bare number: 100 stays 100 and does not become
// 1.00.
TEST_F(NetColourTest, NetworkCameraLikeAVideoClassOneShowsGammaPlain)
{
    auto* group = Open<CCameraHSBUvcDlg>("QNC300U", CameraDialog::HSBUvc);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    EXPECT_EQ(TextOf(group, colour_ids::kGammaText), "100");
    Drag(group, colour_ids::kGammaSlider, 120);
    EXPECT_EQ(Param(camsdk::kNetGamma), 120);
    EXPECT_TRUE(group->Dragging(colour_ids::kGammaSlider));
    group->OnNetParamChanged(camsdk::kNetGamma, 90);
    EXPECT_EQ(TextOf(group, colour_ids::kGammaText), "120");
    Release(group, colour_ids::kGammaSlider);
    // The text stays at 120 because that is what the camera holds; the notice of 90 received
    // during the drag must not surface after the release.
    EXPECT_EQ(TextOf(group, colour_ids::kGammaText), "120");
}

TEST_F(NetColourTest, NetworkSharpnessAndDenoiseFollowTheirEntries)
{
    auto* group = Open<CCameraMiscUvcNetDlg>("QNC200", CameraDialog::MiscUvcNet);
    ASSERT_TRUE(group);
    // Read before set-up, so the label has to be in place from the moment the pane builds the
    // group.
    EXPECT_EQ(TextOf(group, misc_ids::kSharpnessLabel), "Sharpness:");
    group->SetupFromCamera();
    EXPECT_EQ(Slider(group, misc_ids::kSharpnessSlider)->maximum(), 7);
    EXPECT_EQ(Slider(group, misc_ids::kDenoiseSlider)->maximum(), 7);
    Drag(group, misc_ids::kSharpnessSlider, 6);
    Drag(group, misc_ids::kDenoiseSlider, 5);
    EXPECT_EQ(Param(camsdk::kNetSharpness), 6);
    EXPECT_EQ(Param(camsdk::kNetDenoise), 5);
    // The camera holds 5 from the drag. The same notice of 1 is sent twice, once while the slider
    // is held and once after its release, and may move the slider only the second time.
    group->OnNetParamChanged(camsdk::kNetDenoise, 1);
    EXPECT_EQ(Slider(group, misc_ids::kDenoiseSlider)->value(), 5) << "held: the notice waits";
    Release(group, misc_ids::kDenoiseSlider);
    EXPECT_FALSE(group->DenoiseDragging());
    group->OnNetParamChanged(camsdk::kNetDenoise, 1);
    EXPECT_EQ(TextOf(group, misc_ids::kDenoiseText), "1");
    // Both values were dragged away from their defaults, 6 against 3 and 5 against 2, so the click
    // has something to restore in each.
    Click(group, misc_ids::kDefaults);
    EXPECT_EQ(Param(camsdk::kNetSharpness), 3);
    EXPECT_EQ(Param(camsdk::kNetDenoise), 2);
}

// Takes three groups over two cameras. The bit rate is looked at on both, as one model has that
// parameter and the other does not.
TEST_F(NetColourTest, NetworkSamplingBitRateAndLightSource)
{
    auto* sample = Open<CCameraSampleDlg>("QNC210C", CameraDialog::Sample);
    ASSERT_TRUE(sample);
    sample->SetupFromCamera();
    EXPECT_TRUE(Enabled(sample, stream_ids::kBin));
    Click(sample, stream_ids::kSkip);
    EXPECT_EQ(Param(camsdk::kNetSampling), 1);

    // Taken from the pane directly, because `Open` would close the camera and build everything
    // anew. The pane holds this group next to the sampling group for the same model.
    auto* bps = dynamic_cast<CCameraBpsDlg*>(Program::CameraPane()->Dialog(CameraDialog::Bps));
    ASSERT_TRUE(bps);
    bps->SetupFromCamera();
    EXPECT_EQ(TextOf(bps, stream_ids::kLow), "0.5");
    EXPECT_EQ(TextOf(bps, stream_ids::kHigh), "16.0");
    EXPECT_EQ(TextOf(bps, stream_ids::kValue), "4.0");
    EXPECT_EQ(TextOf(bps, stream_ids::kBpsDefaults), "Defaults");
    // The slider works in the camera's own unit and only the text is divided by 1024: 8192 is sent
    // as it stands and shown as 8.0, and the default of 4096 as 4.0.
    Drag(bps, stream_ids::kSlider, 8192);
    EXPECT_EQ(Param(camsdk::kNetBitRate), 8192);
    EXPECT_EQ(TextOf(bps, stream_ids::kValue), "8.0");
    EXPECT_TRUE(bps->Dragging());
    Release(bps, stream_ids::kSlider);
    EXPECT_FALSE(bps->Dragging());
    EXPECT_EQ(Slider(bps, stream_ids::kSlider)->value(), 8192) << "read back after the release";
    Click(bps, stream_ids::kBpsDefaults);
    EXPECT_EQ(Param(camsdk::kNetBitRate), 4096);
    EXPECT_EQ(TextOf(bps, stream_ids::kValue), "4.0");

    // The light source follows parameter 40 and the dragging rule.
    auto* light = Open<CCameraLightSourceDlg>("QNC400G", CameraDialog::LightSource);
    ASSERT_TRUE(light);
    light->SetupFromCamera();
    EXPECT_TRUE(Enabled(light, stream_ids::kSlider));
    EXPECT_EQ(Slider(light, stream_ids::kSlider)->maximum(), 100);
    EXPECT_EQ(TextOf(light, stream_ids::kValue), "50");
    EXPECT_EQ(TextOf(light, stream_ids::kLow), "Off");
    Drag(light, stream_ids::kSlider, 20);
    EXPECT_EQ(Param(camsdk::kNetLightSource), 20);
    light->OnNetLevelChanged(camsdk::kNetLightSource, 70);
    EXPECT_EQ(Slider(light, stream_ids::kSlider)->value(), 20) << "a notice while dragging is not shown";
    Release(light, stream_ids::kSlider);
    // The notice of 70 did not change the camera, so the value after release is the dragged 20.
    // The same notice then moves the slider once it is no longer held.
    EXPECT_EQ(TextOf(light, stream_ids::kValue), "20");
    light->OnNetLevelChanged(camsdk::kNetLightSource, 70);
    EXPECT_EQ(Slider(light, stream_ids::kSlider)->value(), 70);
    EXPECT_EQ(light->Level(), 70);

    // Another camera has been opened since, so the group is fetched again; the earlier pointer
    // belonged to the pane's groups for QNC210C.
    bps = dynamic_cast<CCameraBpsDlg*>(Program::CameraPane()->Dialog(CameraDialog::Bps));
    ASSERT_TRUE(bps);
    bps->SetupFromCamera();
    EXPECT_FALSE(Enabled(bps, stream_ids::kSlider)) << "QNC400G has no bit rate";
    EXPECT_EQ(TextOf(bps, stream_ids::kHigh), "0");
}

// The codecs the group hands to the live video, which then goes on as the program
// sets it.
std::vector<int> g_codecs;
// Stands between the group and the live video: it notes the codec asked for, then passes it on so
// that the camera really changes. The setter is a plain function pointer that can carry no state,
// which is why the list is a global.
void RecordCodec(int codec)
{
    g_codecs.push_back(codec);
    SetLiveCodec(Program::LiveWindow(), codec);
}

TEST_F(NetColourTest, NetworkCodecsByName)
{
    // The list outlives a single test, so it is emptied before anything is recorded.
    g_codecs.clear();
    auto* codec = Open<CCameraCodecDlg>("QNC4K", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    // Set before the first choice, so that each change made on this group is recorded.
    codec->SetCodecSetter(&RecordCodec);
    codec->SetupFromCamera();
    ASSERT_EQ(Combo(codec, stream_ids::kCodecList)->count(), 3);
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->itemText(0), "H264");
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->itemText(2), "MJPEG");
    // The position in the list is the codec's number in the camera: 0 is H264 and 2 is MJPEG. A
    // list in another order would select the wrong codec.
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->currentIndex(), Param(camsdk::kNetCodec));
    EXPECT_TRUE(Enabled(codec, stream_ids::kCodecDefaults));
    // `Choose` also emits `activated`, since Qt does not send that signal when the index is set by
    // code.
    Choose(codec, stream_ids::kCodecList, 2);
    // `Param` reads through this pointer, so it is fetched again from the live window in case the
    // codec change has given the window another camera object.
    camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
    EXPECT_EQ(Param(camsdk::kNetCodec), 2) << "the live video keeps the old codec";
    Click(codec, stream_ids::kCodecDefaults);
    Click(codec, stream_ids::kCodecDefaults); // already the default: nothing more
    // Two clicks on Defaults leave a single 0 in the list, because the second finds the default
    // codec already set and must not restart anything.
    EXPECT_EQ(g_codecs, (std::vector<int>{2, 0}));
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->currentIndex(), 0);
    camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
    EXPECT_EQ(Param(camsdk::kNetCodec), 0);

    codec = Open<CCameraCodecDlg>("QNC200", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    codec->SetCodecSetter(&RecordCodec);
    codec->SetupFromCamera();
    // An empty list has two meanings: here the camera has no codec parameter and the list is
    // disabled, while the next model has the parameter without names and keeps its list enabled.
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->count(), 0);
    EXPECT_FALSE(Enabled(codec, stream_ids::kCodecList)) << "no codec entry";

    // The codec entry without names: an empty list that is enabled, where
    // nothing can be chosen and so nothing is applied.
    codec = Open<CCameraCodecDlg>("QNC260", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    g_codecs.clear();
    codec->SetupFromCamera();
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->count(), 0);
    EXPECT_TRUE(Enabled(codec, stream_ids::kCodecList));
    // A combo box without items has no current entry, which Qt reports as -1, so this index must
    // not be taken for a codec number.
    EXPECT_EQ(Combo(codec, stream_ids::kCodecList)->currentIndex(), -1);
    Combo(codec, stream_ids::kCodecList)->setFocus();
    QTest::keyClick(Combo(codec, stream_ids::kCodecList), Qt::Key_Down);
    QTest::keyClick(Combo(codec, stream_ids::kCodecList), Qt::Key_End);
    EXPECT_TRUE(g_codecs.empty());
}

} // namespace
