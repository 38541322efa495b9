// The colour, miscellaneous and stream groups on the simulated network cameras, as
// the program's camera pane builds them for the opened camera.

#include "camera/ColourMiscDlgs.h"
#include "camera/StreamFeatureDlgs.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

#include <QTest>

#include <vector>

namespace {

using namespace net_group;

using NetColourTest = NetCameraProgramTest;

TEST_F(NetColourTest, SlidersFollowTheEntriesAndTheDraggingRule)
{
    auto* group = Open<CCameraHSBDlg>("QNC200", CameraDialog::HSB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    EXPECT_EQ(Slider(group, 1217)->minimum(), 20);
    EXPECT_EQ(Slider(group, 1217)->maximum(), 180);
    const struct { int slider, param, value; } moves[] = {
        {1388, camsdk::kNetHue, 45}, {1227, camsdk::kNetSaturation, 200}, {1389, camsdk::kNetBrightness, -20},
        {1223, camsdk::kNetContrast, 30}, {1217, camsdk::kNetGamma, 150}};
    for (const auto& m : moves) {
        Drag(group, m.slider, m.value);
        EXPECT_EQ(Param(m.param), m.value) << m.param;
        EXPECT_TRUE(group->Dragging(m.slider));
    }
    // Held: a notice does not move the slider; released: the value is read back.
    group->OnNetParamChanged(camsdk::kNetGamma, 60);
    EXPECT_EQ(Slider(group, 1217)->value(), 150);
    Release(group, 1217);
    EXPECT_FALSE(group->Dragging(1217));
    EXPECT_EQ(TextOf(group, 1203), "1.50");
    group->OnNetParamChanged(camsdk::kNetGamma, 60);
    EXPECT_EQ(Slider(group, 1217)->value(), 60);
    EXPECT_EQ(TextOf(group, 1203), "0.60");

    Click(group, 1024);
    EXPECT_EQ(Param(camsdk::kNetHue), 0);
    EXPECT_EQ(Param(camsdk::kNetSaturation), 128);
    EXPECT_EQ(Param(camsdk::kNetGamma), 100);

    // A model whose five entries are marked not supported.
    group = Open<CCameraHSBDlg>("QNC205", CameraDialog::HSB);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    for (int id : {1388, 1227, 1389, 1223, 1217, 1024})
        EXPECT_FALSE(Enabled(group, id)) << id;
}

TEST_F(NetColourTest, NetworkCameraLikeAVideoClassOneShowsGammaPlain)
{
    auto* group = Open<CCameraHSBUvcDlg>("QNC300U", CameraDialog::HSBUvc);
    ASSERT_TRUE(group);
    group->SetupFromCamera();
    EXPECT_EQ(TextOf(group, 1203), "100");
    Drag(group, 1217, 120);
    EXPECT_EQ(Param(camsdk::kNetGamma), 120);
    EXPECT_TRUE(group->Dragging(1217));
    group->OnNetParamChanged(camsdk::kNetGamma, 90);
    EXPECT_EQ(TextOf(group, 1203), "120");
    Release(group, 1217);
    EXPECT_EQ(TextOf(group, 1203), "120");
}

TEST_F(NetColourTest, NetworkSharpnessAndDenoiseFollowTheirEntries)
{
    auto* group = Open<CCameraMiscUvcNetDlg>("QNC200", CameraDialog::MiscUvcNet);
    ASSERT_TRUE(group);
    EXPECT_EQ(TextOf(group, 1234), "Sharpness:");
    group->SetupFromCamera();
    EXPECT_EQ(Slider(group, 1233)->maximum(), 7);
    EXPECT_EQ(Slider(group, 1238)->maximum(), 7);
    Drag(group, 1233, 6);
    Drag(group, 1238, 5);
    EXPECT_EQ(Param(camsdk::kNetSharpness), 6);
    EXPECT_EQ(Param(camsdk::kNetDenoise), 5);
    group->OnNetParamChanged(camsdk::kNetDenoise, 1);
    EXPECT_EQ(Slider(group, 1238)->value(), 5) << "held: the notice waits";
    Release(group, 1238);
    EXPECT_FALSE(group->DenoiseDragging());
    group->OnNetParamChanged(camsdk::kNetDenoise, 1);
    EXPECT_EQ(TextOf(group, 1241), "1");
    Click(group, 1352);
    EXPECT_EQ(Param(camsdk::kNetSharpness), 3);
    EXPECT_EQ(Param(camsdk::kNetDenoise), 2);
}

TEST_F(NetColourTest, NetworkSamplingBitRateAndLightSource)
{
    auto* sample = Open<CCameraSampleDlg>("QNC210C", CameraDialog::Sample);
    ASSERT_TRUE(sample);
    sample->SetupFromCamera();
    EXPECT_TRUE(Enabled(sample, 1394));
    Click(sample, 1395);
    EXPECT_EQ(Param(camsdk::kNetSampling), 1);

    auto* bps = dynamic_cast<CCameraBpsDlg*>(Program::CameraPane()->Dialog(CameraDialog::Bps));
    ASSERT_TRUE(bps);
    bps->SetupFromCamera();
    EXPECT_EQ(TextOf(bps, 1337), "0.5");
    EXPECT_EQ(TextOf(bps, 1341), "16.0");
    EXPECT_EQ(TextOf(bps, 1576), "4.0");
    EXPECT_EQ(TextOf(bps, 1344), "Defaults");
    Drag(bps, 1409, 8192);
    EXPECT_EQ(Param(camsdk::kNetBitRate), 8192);
    EXPECT_EQ(TextOf(bps, 1576), "8.0");
    EXPECT_TRUE(bps->Dragging());
    Release(bps, 1409);
    EXPECT_FALSE(bps->Dragging());
    EXPECT_EQ(Slider(bps, 1409)->value(), 8192) << "read back after the release";
    Click(bps, 1344);
    EXPECT_EQ(Param(camsdk::kNetBitRate), 4096);
    EXPECT_EQ(TextOf(bps, 1576), "4.0");

    // The light source follows parameter 40 and the dragging rule.
    auto* light = Open<CCameraLightSourceDlg>("QNC400G", CameraDialog::LightSource);
    ASSERT_TRUE(light);
    light->SetupFromCamera();
    EXPECT_TRUE(Enabled(light, 1409));
    EXPECT_EQ(Slider(light, 1409)->maximum(), 100);
    EXPECT_EQ(TextOf(light, 1576), "50");
    EXPECT_EQ(TextOf(light, 1337), "Off");
    Drag(light, 1409, 20);
    EXPECT_EQ(Param(camsdk::kNetLightSource), 20);
    light->OnNetLevelChanged(camsdk::kNetLightSource, 70);
    EXPECT_EQ(Slider(light, 1409)->value(), 20) << "a notice while dragging is not shown";
    Release(light, 1409);
    EXPECT_EQ(TextOf(light, 1576), "20");
    light->OnNetLevelChanged(camsdk::kNetLightSource, 70);
    EXPECT_EQ(Slider(light, 1409)->value(), 70);
    EXPECT_EQ(light->Level(), 70);

    bps = dynamic_cast<CCameraBpsDlg*>(Program::CameraPane()->Dialog(CameraDialog::Bps));
    ASSERT_TRUE(bps);
    bps->SetupFromCamera();
    EXPECT_FALSE(Enabled(bps, 1409)) << "QNC400G has no bit rate";
    EXPECT_EQ(TextOf(bps, 1341), "0");
}

// The codecs the group hands to the live video, which then goes on as the program
// sets it.
std::vector<int> g_codecs;
void RecordCodec(int codec)
{
    g_codecs.push_back(codec);
    SetLiveCodec(codec);
}

TEST_F(NetColourTest, NetworkCodecsByName)
{
    CCameraCodecDlg::SetCodecSetter(&RecordCodec);
    g_codecs.clear();
    auto* codec = Open<CCameraCodecDlg>("QNC4K", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    codec->SetupFromCamera();
    ASSERT_EQ(Combo(codec, 1143)->count(), 3);
    EXPECT_EQ(Combo(codec, 1143)->itemText(0), "H264");
    EXPECT_EQ(Combo(codec, 1143)->itemText(2), "MJPEG");
    EXPECT_EQ(Combo(codec, 1143)->currentIndex(), Param(camsdk::kNetCodec));
    EXPECT_TRUE(Enabled(codec, 1352));
    Choose(codec, 1143, 2);
    camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
    EXPECT_EQ(Param(camsdk::kNetCodec), 2) << "the live video keeps the old codec";
    Click(codec, 1352);
    Click(codec, 1352); // already the default: nothing more
    EXPECT_EQ(g_codecs, (std::vector<int>{2, 0}));
    EXPECT_EQ(Combo(codec, 1143)->currentIndex(), 0);
    camera = static_cast<QuorbelCamera*>(live->GetCaptureInterface());
    EXPECT_EQ(Param(camsdk::kNetCodec), 0);

    codec = Open<CCameraCodecDlg>("QNC200", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    codec->SetupFromCamera();
    EXPECT_EQ(Combo(codec, 1143)->count(), 0);
    EXPECT_FALSE(Enabled(codec, 1143)) << "no codec entry";

    // The codec entry without names: an empty list that is enabled, where
    // nothing can be chosen and so nothing is applied.
    codec = Open<CCameraCodecDlg>("QNC260", CameraDialog::Codec);
    ASSERT_TRUE(codec);
    g_codecs.clear();
    codec->SetupFromCamera();
    EXPECT_EQ(Combo(codec, 1143)->count(), 0);
    EXPECT_TRUE(Enabled(codec, 1143));
    EXPECT_EQ(Combo(codec, 1143)->currentIndex(), -1);
    Combo(codec, 1143)->setFocus();
    QTest::keyClick(Combo(codec, 1143), Qt::Key_Down);
    QTest::keyClick(Combo(codec, 1143), Qt::Key_End);
    EXPECT_TRUE(g_codecs.empty());
    CCameraCodecDlg::SetCodecSetter(nullptr);
}

} // namespace
