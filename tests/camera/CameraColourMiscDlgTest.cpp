// The colour-adjustment, miscellaneous, HDR and dynamic-defect groups on the
// simulated cameras: values read back through the camera SDK, the network
// parameters or the bridge values, pixels measured on delivered frames.

#include "camera/CameraDialogs.h"
#include "camera/ColourMiscIds.h"
#include "camera/FeatureIds.h"
#include "camera/FeatureRules.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "libs/velcor/velcor.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "tests/camera/CameraGroupFixture.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace {

using camsdk::ICameraDevice;

// The layout lists the pane gives these groups (the HDR and dynamic-defect groups bring their own).
const std::map<int, std::vector<CameraLayoutPair>>& Layouts()
{
    using colour_ids::kHueSlider, colour_ids::kHueText, colour_ids::kSaturationSlider, colour_ids::kSaturationText,
        colour_ids::kBrightnessSlider, colour_ids::kBrightnessText, colour_ids::kContrastSlider,
        colour_ids::kContrastText, colour_ids::kGammaSlider, colour_ids::kGammaText, colour_ids::kDefaults;
    using misc_ids::kSharpnessSlider, misc_ids::kSharpnessText, misc_ids::kDenoiseSlider, misc_ids::kDenoiseText;
    using stream_ids::kSlider;
    // Keyed by template id; each pair is a control id and its anchor code. MakeGroup looks the
    // list up with at(), so a template id without an entry throws std::out_of_range. That is why
    // groups with nothing to anchor, such as 1286 or 446, still have an empty list here.
    static const std::map<int, std::vector<CameraLayoutPair>> lists = {
        {441, {{kHueText, 2}, {kSaturationText, 2}, {kBrightnessText, 2}, {kHueSlider, 1}, {kSaturationSlider, 1},
               {kBrightnessSlider, 1}, {kDefaults, 4}, {kContrastText, 2}, {kGammaText, 2}, {kContrastSlider, 1},
               {kGammaSlider, 1}}},
        {1286, {}},
        {1289, {{kSharpnessSlider, 1}, {kDenoiseSlider, 1}, {misc_ids::kDefaults, 4}, {kSharpnessText, 2},
                {kDenoiseText, 2}}},
        {503, {{kSharpnessSlider, 1}, {kDenoiseSlider, 1}, {misc_ids::kDefaults, 4}, {kSharpnessText, 2},
               {kDenoiseText, 2}}},
        {1549, {{video_format_ids::kProperties, 32}, {video_format_ids::kFormat, 64}}},
        {1553, {{feature_ids::kValue, 2}, {feature_ids::kMaximum, 2}, {feature_ids::kSlider, 1}}},
        {1579, {{feature_ids::kValue, 2}, {feature_ids::kMaximum, 2}, {feature_ids::kSlider, 1}}},
        {1695, {{feature_ids::kValue, 2}, {feature_ids::kMaximum, 2}, {feature_ids::kSlider, 1}}},
        {104, {{feature_ids::kBinningMethod, 1}, {feature_ids::kBinningNumber, 1}}},
        {502, {{kSaturationText, 2}, {kSaturationSlider, 1}, {kDefaults, 4}, {kContrastText, 2}, {kGammaText, 2},
               {kContrastSlider, 1}, {kGammaSlider, 1}}},
        {1578, {{misc_ids::kDefaults, 4}, {misc_ids::kLowNoise, 1}, {misc_ids::kTone, 1}, {misc_ids::kDemosaic, 1}}},
        {1292, {{misc_ids::kDefaults, 4}, {misc_ids::kLowNoise, 1}, {misc_ids::kDemosaic, 1}}},
        {1727, {}},
        {1728, {}},
        {446, {}},
        {126, {{stream_ids::kSpeedHigh, 2}, {kSlider, 1}, {stream_ids::kNote, 1}}},
        {1645, {{stream_ids::kRateValue, 4}, {stream_ids::kBandwidthValue, 4}, {kSlider, 1},
                {stream_ids::kBandwidth, 1}, {stream_ids::kRateRange, 2}, {1145, 2}}},
        {1269, {{stream_ids::kHigh, 2}, {kSlider, 1}, {stream_ids::kBpsDefaults, 4}, {stream_ids::kValue, 2}}},
        {1717, {{stream_ids::kHigh, 2}, {kSlider, 1}, {stream_ids::kValue, 2}}},
        {1591, {{stream_ids::kCodecList, 1}, {stream_ids::kCodecDefaults, 4}}},
    };
    return lists;
}

// Builds a group in the order its base dialog needs: anchors registered and controls created
// before InitCameraDialog, which records the rectangles of the controls it finds. Camera values
// are not loaded here; a test calls SetupFromCamera itself once the camera is in the state it
// wants to check.
template <class T>
std::unique_ptr<T> MakeGroup(PaneState& pane)
{
    auto group = std::make_unique<T>(pane.State());
    const auto& items = Layouts().at(group->TemplateId());
    if (!items.empty())
        group->AddLayoutItems(items.data(), int(items.size()));
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

// Controls carry their decimal id as object name. The id must exist in the group: the helpers
// below use the result without checking it for null.
QWidget* CameraColourMiscDlgItem(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QSlider* Slider(QWidget* group, int id)
{
    return qobject_cast<QSlider*>(CameraColourMiscDlgItem(group, id));
}
QComboBox* Combo(QWidget* group, int id)
{
    return qobject_cast<QComboBox*>(CameraColourMiscDlgItem(group, id));
}
QString TextOf(QWidget* group, int id)
{
    return CameraColourMiscDlgItem(group, id)->property("text").toString();
}
// Imitates a user's drag. setSliderPosition clamps to the slider's range and does nothing when the
// position is unchanged; the explicit SliderMove action then notifies the group even in that case
// and makes the position the value.
void Drag(QWidget* group, int id, int position)
{
    Slider(group, id)->setSliderPosition(position);
    Slider(group, id)->triggerAction(QAbstractSlider::SliderMove);
}
// Sends just the signal that ends a drag; the slider's value stays as it was, so a test can tell
// what the release alone causes.
void CameraColourMiscDlgRelease(QWidget* group, int id)
{
    emit Slider(group, id)->sliderReleased();
}
void CameraColourMiscDlgClick(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(CameraColourMiscDlgItem(group, id))->click();
}
bool CameraColourMiscDlgChecked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(CameraColourMiscDlgItem(group, id))->isChecked();
}
bool Enabled(QWidget* group, int id)
{
    return CameraColourMiscDlgItem(group, id)->isEnabled();
}
// setCurrentIndex changes the selection but does not emit activated, which Qt keeps for choices
// made by a user. The signal is sent by hand so that handlers connected to it run as well.
void CameraColourMiscDlgChoose(QWidget* group, int id, int index)
{
    Combo(group, id)->setCurrentIndex(index);
    emit Combo(group, id)->activated(index);
}

// Statistics of 8-bit BGR (or grey) frames.
struct Stats
{
    // Mean brightness, mean spread between the strongest and weakest channel (0 for a grey
    // picture), and standard deviation of the brightness, taken over the measured area.
    double mean = 0, chroma = 0, sigma = 0;
};
// Averages over the part of the area that lies inside the frame. QRect's bottom and right are
// inclusive, hence the <= in the loops. At least one pixel has to remain, because the sums are
// divided by the pixel count.
Stats Measure(const PulledFrame& f, int channels, const QRect& area)
{
    // Rows are padded to a multiple of four bytes. Five BGR pixels take 120 bits: (120 + 31) / 32
    // gives 4 words, so the stride is 16 bytes for 15 bytes of pixels.
    const std::size_t stride = (std::size_t(f.width) * std::size_t(channels) * 8 + 31) / 32 * 4;
    double sum = 0, sum2 = 0, chroma = 0;
    double n = 0;
    for (int y = area.top(); y <= area.bottom() && y < f.height; ++y)
        for (int x = area.left(); x <= area.right() && x < f.width; ++x) {
            const std::uint8_t* p = &f.bytes[stride * std::size_t(y) + std::size_t(x) * std::size_t(channels)];
            double v = 0;
            if (channels == 3) {
                // A pixel of 10, 20, 40 counts as brightness 23.3 and adds 30 to the chroma sum; a
                // grey pixel adds 0.
                v = (p[0] + p[1] + p[2]) / 3.0;
                chroma += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            } else {
                v = p[0];
            }
            sum += v;
            sum2 += v * v;
            ++n;
        }
    Stats s;
    s.mean = sum / n;
    s.chroma = chroma / n;
    // Rounding can push the variance of a flat picture slightly below zero, where the square root
    // would be NaN.
    s.sigma = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    return s;
}

// Shared set-up for the groups' tests: a simulated camera and the pane state through which the
// groups reach it. Attach starts a model and points the pane at it, MakeGroup builds a group on
// that pane, and the helpers read options back or measure delivered frames.
class ColourMiscTest : public testing::Test
{
protected:
    ColourMiscTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
    ~ColourMiscTest() override
    {
        if (camera)
            camera->stop();
    }
    // May be called again in one test: the new harness replaces the old one, and existing groups
    // show the new camera after their next SetupFromCamera. The ASSERT macros return from this
    // function only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to end the test as well.
    void Attach(const char* model)
    {
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        camera->get()->SetAutoExposure(0); // pictures are compared at one exposure
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        pane.capture = camera->get(); // any non-null handle: the stream runs
        pane.colour = camera->get()->IsMonochrome() ? 0 : 1;
        std::memcpy(pane.model.data(), camera->get()->GetModel(), pane.model.size());
    }
    int Option(unsigned option)
    {
        // If GetOption writes nothing, this odd start value makes the comparison fail instead of
        // matching a real setting such as 0.
        int value = -12345;
        camera->get()->GetOption(option, &value);
        return value;
    }
    // A null area means the whole frame, which is what Frame({}) passes. Bits divided by 8 gives
    // the channel count: 24 is BGR, 8 is grey.
    Stats Frame(const QRect& area, int bits = 24)
    {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, bits));
        return Measure(f, bits / 8, area.isNull() ? QRect(0, 0, f.width, f.height) : area);
    }

    // The noise between two raw frames of the same still scene, per frame.
    double TemporalNoise()
    {
        // Subtracting two frames cancels the scene and any fixed pattern, leaving noise. The
        // variance of a difference of two independent frames is twice that of one, hence the
        // division by 2 before the root: a noise of 3 per frame gives a difference variance of 18,
        // and the root of 18 / 2 is 3 again.
        PulledFrame a, b;
        EXPECT_TRUE(camera->freshFrame(a, camsdk::kPullRaw));
        EXPECT_TRUE(camera->freshFrame(b, camsdk::kPullRaw));
        unsigned fourCc = 0, depth = 8;
        camera->get()->GetRawFormat(&fourCc, &depth);
        // Samples of up to 8 bits take one byte, deeper ones two. The copy goes into a zeroed
        // 16-bit variable, so on a little-endian machine a single byte lands in the low half. Raw
        // rows are read without padding, one sample per pixel.
        const std::size_t size = depth > 8 ? 2 : 1;
        const std::size_t n = std::size_t(a.width) * std::size_t(a.height);
        double sum = 0, sum2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint16_t x = 0, y = 0;
            std::memcpy(&x, &a.bytes[size * i], size);
            std::memcpy(&y, &b.bytes[size * i], size);
            const double d = double(x) - double(y);
            sum += d;
            sum2 += d * d;
        }
        const double mean = sum / double(n);
        return std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean) / 2.0);
    }

    // Finds the value below which the given fraction of raw samples lies; the fraction must be
    // from 0 to 1. Unlike the maximum, a high percentile is not decided by a few outlying pixels.
    double RawPercentile(double fraction)
    {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, camsdk::kPullRaw));
        unsigned fourCc = 0, depth = 8;
        camera->get()->GetRawFormat(&fourCc, &depth);
        const std::size_t size = depth > 8 ? 2 : 1;
        std::vector<std::uint16_t> values(std::size_t(f.width) * std::size_t(f.height));
        for (std::size_t i = 0; i < values.size(); ++i)
            std::memcpy(&values[i], &f.bytes[size * i], size);
        // The index is truncated: 1000 samples and 0.999 give 999 * 0.999 = 998.001, so element
        // 998. nth_element puts that element in its sorted place without sorting the rest.
        auto at = values.begin() + std::ptrdiff_t(double(values.size() - 1) * fraction);
        std::nth_element(values.begin(), at, values.end());
        return *at;
    }

    // The camera and capture fields point at the current device, which is owned elsewhere. Tests
    // edit the fields and call SetupFromCamera to show a group another situation.
    PaneState pane;
    std::unique_ptr<CameraHarness> camera;
};

} // namespace

// ---------------------------------------------------------------------------
// Colour adjustment

TEST_F(ColourMiscTest, ColourSlidersDriveTheSdkCameraAndDefaultsRestoreTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = MakeGroup<CCameraHSBDlg>(pane);
    EXPECT_EQ(TextOf(group.get(), colour_ids::kGammaText), "1.00");
    EXPECT_EQ(TextOf(group.get(), colour_ids::kHueLabel), "Hue:");
    group->SetupFromCamera();
    for (int id : {colour_ids::kHueSlider, colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider,
                   colour_ids::kContrastSlider, colour_ids::kGammaSlider, colour_ids::kDefaults})
        EXPECT_TRUE(Enabled(group.get(), id)) << id;
    EXPECT_EQ(Slider(group.get(), colour_ids::kBrightnessSlider)->minimum(), -64);
    // Reference for the rest of the test. The chroma has to start above 4, otherwise a fall below
    // 1.5 at saturation 0 would prove little.
    const Stats first = Frame({});
    ASSERT_GT(first.chroma, 4.0);

    Drag(group.get(), colour_ids::kSaturationSlider, 0);
    int value = -1;
    camera->get()->GetSaturation(&value);
    EXPECT_EQ(value, 0);
    EXPECT_LT(Frame({}).chroma, 1.5) << "saturation 0 makes every pixel grey";

    Drag(group.get(), colour_ids::kBrightnessSlider, 64);
    EXPECT_GT(Frame({}).mean, first.mean + 20);
    EXPECT_EQ(TextOf(group.get(), colour_ids::kBrightnessText), "64");

    // Brightness returns to 0 so that the gamma step is measured alone. Saturation stays at 0,
    // which is why a new reference is taken instead of using the first frame.
    Drag(group.get(), colour_ids::kBrightnessSlider, 0);
    const double beforeGamma = Frame({}).mean;
    Drag(group.get(), colour_ids::kGammaSlider, 180);
    EXPECT_EQ(TextOf(group.get(), colour_ids::kGammaText), "1.80");
    camera->get()->GetGamma(&value);
    EXPECT_EQ(value, 180);
    EXPECT_GT(Frame({}).mean, beforeGamma + 5) << "gamma 1.80 lifts the mid-tones";

    // Now hue, saturation and gamma differ from their defaults, so the button has real work to do;
    // contrast has not been moved and is checked to be 0.
    Drag(group.get(), colour_ids::kHueSlider, 180);
    CameraColourMiscDlgClick(group.get(), colour_ids::kDefaults);
    const int expected[5] = {0, 128, 0, 0, 100};
    int got[5] = {-1, -1, -1, -1, -1};
    camera->get()->GetHue(&got[0]);
    camera->get()->GetSaturation(&got[1]);
    camera->get()->GetBrightness(&got[2]);
    camera->get()->GetContrast(&got[3]);
    camera->get()->GetGamma(&got[4]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(Slider(group.get(), colour_ids::kSaturationSlider)->value(), 128);
    const Stats back = Frame({});
    EXPECT_NEAR(back.mean, first.mean, 1.0);
    EXPECT_NEAR(back.chroma, first.chroma, 1.0);
}

// On a monochrome model the colour controls are disabled, yet saturation still shows 128. Defaults
// has to reset contrast (40 back to 0) and gamma (60 back to 100) although the other three sliders
// are unavailable.
TEST_F(ColourMiscTest, MonochromeCameraKeepsHueSaturationAndBrightness)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200M"));
    auto group = MakeGroup<CCameraHSBDlg>(pane);
    group->SetupFromCamera();
    for (int id : {colour_ids::kHueSlider, colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider})
        EXPECT_FALSE(Enabled(group.get(), id)) << id;
    EXPECT_EQ(Slider(group.get(), colour_ids::kSaturationSlider)->value(), 128);
    for (int id : {colour_ids::kContrastSlider, colour_ids::kGammaSlider, colour_ids::kDefaults})
        EXPECT_TRUE(Enabled(group.get(), id)) << id;
    Drag(group.get(), colour_ids::kContrastSlider, 40);
    int value = 0;
    camera->get()->GetContrast(&value);
    EXPECT_EQ(value, 40);
    Drag(group.get(), colour_ids::kGammaSlider, 60);
    CameraColourMiscDlgClick(group.get(), colour_ids::kDefaults);
    camera->get()->GetContrast(&value);
    EXPECT_EQ(value, 0);
    camera->get()->GetGamma(&value);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(TextOf(group.get(), colour_ids::kGammaText), "1.00");
}

// ---------------------------------------------------------------------------
// Miscellaneous

TEST_F(ColourMiscTest, MiscellaneousOptionsOfAColourCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = MakeGroup<CCameraMiscMicroDlg>(pane);
    EXPECT_EQ(TextOf(group.get(), misc_ids::kLowNoise), "Low Noise (" + Text(u"ids_lntip") + ")");
    ASSERT_EQ(Combo(group.get(), misc_ids::kTone)->count(), 3);
    EXPECT_EQ(Combo(group.get(), misc_ids::kTone)->itemText(0), Text(u"ids_log"));
    group->SetupFromCamera();
    ASSERT_EQ(Combo(group.get(), misc_ids::kDemosaic)->count(), 4);
    EXPECT_EQ(Combo(group.get(), misc_ids::kDemosaic)->itemText(1), Text(u"ids_ea"));
    EXPECT_TRUE(Enabled(group.get(), misc_ids::kDemosaic));
    EXPECT_FALSE(Enabled(group.get(), misc_ids::kAntiShutter)) << "this model has no anti shutter effect";

    // Written directly to the camera, so the list learns of it through ReloadValues. List
    // positions are not option values: option 4 is shown as entry 1, while entry 3, chosen further
    // down, writes option 3.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionDemosaic, 4), 0);
    group->ReloadValues(0);
    EXPECT_EQ(Combo(group.get(), misc_ids::kDemosaic)->currentIndex(), 1);

    // Low noise: the read noise of a dark frame falls.
    ASSERT_TRUE(Enabled(group.get(), misc_ids::kLowNoise));
    unsigned shortest = 0, longest = 0, usual = 0;
    camera->get()->GetExposureTimeRange(&shortest, &longest, &usual);
    unsigned short gainMin = 0, gainMax = 0, gainUsual = 0;
    camera->get()->GetGainRange(&gainMin, &gainMax, &gainUsual);
    // Shortest exposure and greatest gain leave hardly any light signal, so read noise dominates
    // what TemporalNoise measures; the high bit depth resolves it in finer steps.
    camera->get()->SetExposureTime(shortest);
    camera->get()->SetGain(gainMax);
    camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1);
    camera->get()->SetOption(camsdk::kOptionBlackLevel, 20); // where offered: no clipping at zero
    const double noisy = TemporalNoise();
    CameraColourMiscDlgClick(group.get(), misc_ids::kLowNoise);
    EXPECT_EQ(Option(camsdk::kOptionLowNoise), 1);
    EXPECT_LT(TemporalNoise(), noisy * 0.8);
    // The usual exposure and gain come back before the inversion check, which needs a picture with
    // mid-tones instead of a dark frame.
    camera->get()->SetExposureTime(usual);
    camera->get()->SetGain(gainUsual);
    camera->get()->SetOption(camsdk::kOptionBlackLevel, 0);
    camera->get()->SetOption(camsdk::kOptionHighBitDepth, 0);

    CameraColourMiscDlgChoose(group.get(), misc_ids::kDemosaic, 3);
    EXPECT_EQ(Option(camsdk::kOptionDemosaic), 3);
    // The tone list runs opposite to the option values: entry 0 stands for option 2, entry 1 for 1
    // and entry 2 for 0. Defaults therefore leads to entry 0 with option 2 at the end of this
    // test.
    CameraColourMiscDlgChoose(group.get(), misc_ids::kTone, 1);
    EXPECT_EQ(Option(camsdk::kOptionToneCurve), 1);

    // Taken after the tone curve changed, so that inversion is the sole setting that differs
    // between the two frames. A mean of 100 should become about 155.
    const double plain = Frame({}).mean;
    CameraColourMiscDlgClick(group.get(), misc_ids::kNegative);
    int negative = 0;
    camera->get()->GetNegative(&negative);
    EXPECT_EQ(negative, 1);
    EXPECT_NEAR(Frame({}).mean, 255 - plain, 20.0) << "the picture is inverted";

    CameraColourMiscDlgClick(group.get(), misc_ids::kDefaults);
    camera->get()->GetNegative(&negative);
    EXPECT_EQ(negative, 0);
    EXPECT_FALSE(CameraColourMiscDlgChecked(group.get(), misc_ids::kNegative));
    EXPECT_EQ(Option(camsdk::kOptionDemosaic), 0);
    EXPECT_EQ(Option(camsdk::kOptionToneCurve), 2);
    EXPECT_EQ(Combo(group.get(), misc_ids::kDemosaic)->currentIndex(), 0);
    EXPECT_EQ(Combo(group.get(), misc_ids::kTone)->currentIndex(), 0);
}

// Each block attaches another model with a group of its own. The group is local to the block, so
// it is gone before the next Attach replaces the camera it was built on.
TEST_F(ColourMiscTest, MiscellaneousOptionsOfOtherModels)
{
    {
        ASSERT_NO_FATAL_FAILURE(Attach("SCM1200M"));
        // Option 0 is shown as entry 2 and differs from the value 2 that Defaults writes on a
        // colour camera, so a reset would be noticed below.
        ASSERT_GE(camera->get()->SetOption(camsdk::kOptionToneCurve, 0), 0);
        auto group = MakeGroup<CCameraMiscMicroDlg>(pane);
        group->SetupFromCamera();
        ASSERT_EQ(Combo(group.get(), misc_ids::kDemosaic)->count(), 1);
        EXPECT_EQ(Combo(group.get(), misc_ids::kDemosaic)->itemText(0), Text(u"ids_na"));
        EXPECT_FALSE(Enabled(group.get(), misc_ids::kDemosaic));
        EXPECT_EQ(Combo(group.get(), misc_ids::kTone)->currentIndex(), 2);
        CameraColourMiscDlgClick(group.get(), misc_ids::kDefaults);
        EXPECT_EQ(Option(camsdk::kOptionToneCurve), 0) << "Defaults leaves a monochrome camera's curve alone";
        camera->stop();
    }
    {
        ASSERT_NO_FATAL_FAILURE(Attach("SCM2000T"));
        auto group = MakeGroup<CCameraMiscMicroDlg>(pane);
        group->SetupFromCamera();
        ASSERT_TRUE(Enabled(group.get(), misc_ids::kAntiShutter));
        CameraColourMiscDlgClick(group.get(), misc_ids::kAntiShutter);
        EXPECT_EQ(Option(camsdk::kOptionAntiShutterEffect), 1);
        camera->stop();
    }
    {
        ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
        auto group = MakeGroup<CCameraMiscAstroDlg>(pane);
        group->SetupFromCamera();
        ASSERT_TRUE(Enabled(group.get(), misc_ids::kHighFullWell));
        // The bright end of the raw samples, short of clipping.
        camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1);
        unsigned shortest = 0, longest = 0, usual = 0;
        camera->get()->GetExposureTimeRange(&shortest, &longest, &usual);
        // A quarter of the usual exposure, but not less than the camera's minimum, keeps bright
        // samples off the upper limit; clipped samples would hide the halving. With a usual time
        // of 40000 it is 10000.
        camera->get()->SetExposureTime(std::max(shortest, usual / 4));
        const double full = RawPercentile(0.999);
        CameraColourMiscDlgClick(group.get(), misc_ids::kHighFullWell);
        EXPECT_EQ(Option(camsdk::kOptionHighFullWell), 1);
        EXPECT_NEAR(RawPercentile(0.999) / full, 0.5, 0.15) << "the same exposure gives about half the signal";
    }
}

// ---------------------------------------------------------------------------
// HDR and dynamic defect correction

TEST_F(ColourMiscTest, HdrHalvesAndDefaults)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto group = MakeGroup<CCameraHdrDlg>(pane);
    group->SetupFromCamera();
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kThresholdText), "1.00");
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kKText), "1000");
    EXPECT_EQ(Slider(group.get(), hdr_ids::kThresholdSlider)->maximum(), 25500);
    // Threshold and K share one option: threshold in the upper 16 bits, K in the lower. Moving one
    // slider must send the other half unchanged. Position 250 with K 1000 gives 250 * 65536 + 1000
    // = 16385000, and the label shows hundredths, 2.50.
    Drag(group.get(), hdr_ids::kThresholdSlider, 250);
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kThresholdText), "2.50");
    EXPECT_EQ(Option(camsdk::kOptionHdrThresholdK), (250 << 16) | 1000) << "K is kept";
    Drag(group.get(), hdr_ids::kKSlider, 77);
    EXPECT_EQ(Option(camsdk::kOptionHdrThresholdK), (250 << 16) | 77);
    Drag(group.get(), hdr_ids::kBSlider, 300);
    EXPECT_EQ(Option(camsdk::kOptionHdrB), 300);
    CameraColourMiscDlgClick(group.get(), hdr_ids::kDefaults);
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kThresholdText), "1.00");
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kKText), "1000");
    EXPECT_EQ(TextOf(group.get(), hdr_ids::kBText), "0");
    EXPECT_EQ(Option(camsdk::kOptionHdrB), 0);
}

TEST_F(ColourMiscTest, DynamicDefectStartsOffAndPacksBothHalves)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto group = MakeGroup<CCameraDynamicDefectDlg>(pane);
    group->SetupFromCamera();
    EXPECT_EQ(TextOf(group.get(), defect_ids::kThresholdText), "1.0");
    EXPECT_EQ(TextOf(group.get(), defect_ids::kValueText), "0.00");
    EXPECT_EQ(TextOf(group.get(), defect_ids::kDisable), "Disable");
    // The threshold is kept in tenths in the upper half and the value in hundredths in the lower.
    // Defaults writes 13 and 100, which is 13 * 65536 + 100 = 852068 and reads as 1.3 and 1.00.
    // Before this the group shows 1.0 and 0.00, so start state and defaults differ.
    CameraColourMiscDlgClick(group.get(), defect_ids::kDefaults);
    EXPECT_EQ(Option(camsdk::kOptionDynamicDefect), (13 << 16) | 100);
    EXPECT_EQ(TextOf(group.get(), defect_ids::kThresholdText), "1.3");
    EXPECT_EQ(TextOf(group.get(), defect_ids::kValueText), "1.00");
    Drag(group.get(), defect_ids::kValueSlider, 40);
    EXPECT_EQ(Option(camsdk::kOptionDynamicDefect), (13 << 16) | 40);
    Drag(group.get(), defect_ids::kThresholdSlider, 55);
    EXPECT_EQ(Option(camsdk::kOptionDynamicDefect), (55 << 16) | 40);
    EXPECT_EQ(TextOf(group.get(), defect_ids::kThresholdText), "5.5");
    // Disabling writes threshold 10, shown as 1.0, beside a value of 0 instead of clearing the
    // whole option; the result is 655360.
    CameraColourMiscDlgClick(group.get(), defect_ids::kDisable);
    EXPECT_EQ(Option(camsdk::kOptionDynamicDefect), 10 << 16);
    EXPECT_EQ(TextOf(group.get(), defect_ids::kValueText), "0.00");

    // Without a camera every control is disabled.
    pane.camera = nullptr;
    pane.kind = CameraKindNone;
    group->SetupFromCamera();
    for (int id : {defect_ids::kThresholdSlider, defect_ids::kValueSlider, defect_ids::kDisable, defect_ids::kDefaults})
        EXPECT_FALSE(Enabled(group.get(), id)) << id;
}

// ---------------------------------------------------------------------------
// The fbs bridge (the network cameras' groups are tried in the program:
// NetColourGroupTest.cpp)

TEST_F(ColourMiscTest, FbsBridgeColourValues)
{
    qputenv("VELCOR_UVC_MODELS", "fbs");
    QObject frameWindow, viewWindow;
    // The descriptor stores raw pointers into these strings, so they must outlive the
    // velcor_device call and cannot be temporaries.
    std::u16string path = u"sim:vid_5a50&pid_0000#fbs", name = u"test";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, VELCOR_BRIDGE_FBS, nullptr};
    HVELCOR handle = velcor_device(&frameWindow, &viewWindow, &desc);
    ASSERT_TRUE(handle);
    ASSERT_EQ(velcor_start(handle, nullptr), 0);
    pane.kind = CameraKindVideoClass;
    pane.capture = handle;
    pane.bridge = 0x1;
    {
        // The inner block destroys the group before the handle it talks to is stopped and freed.
        auto group = MakeGroup<CCameraHSBFbsDlg>(pane);
        group->SetupFromCamera();
        EXPECT_TRUE(Enabled(group.get(), colour_ids::kGammaSlider));
        EXPECT_EQ(Slider(group.get(), colour_ids::kGammaSlider)->maximum(), 63);
        Drag(group.get(), colour_ids::kSaturationSlider, 12);
        std::int32_t v = -1;
        velcor_get_fbs(handle, 66, &v);
        EXPECT_EQ(v, 12);
        CameraColourMiscDlgClick(group.get(), colour_ids::kDefaults);
        // Pairs of fbs value id and default. Saturation was moved to 12, so 66 returning to 8
        // shows a real reset.
        const int expected[3][2] = {{66, 8}, {67, 8}, {72, 32}};
        for (const auto& e : expected) {
            velcor_get_fbs(handle, e[0], &v);
            EXPECT_EQ(v, e[1]) << e[0];
        }
    }
    velcor_stop(handle, 0);
    velcor_free(handle);
}

namespace {

// Adds a video-class device to the fixture. AttachVideo opens a simulated model by key and
// publishes its handle and bridge flags in the pane; the inherited camera stays null unless a test
// also calls Attach. The device is closed by the derived destructor, which runs before that of the
// base.
class VideoColourTest : public ColourMiscTest
{
protected:
    VideoColourTest() { qputenv("VELCOR_UVC_MODELS", "uvc,his1,his10,fbs,sam"); }
    ~VideoColourTest() override { Close(); }
    // subKind goes into the descriptor used to open the device, while bridge is the flag value the
    // groups see in the pane. The two have to describe the same chip, for example
    // VELCOR_BRIDGE_HIS with 0x12 for his10 or 0x2 for his1. An earlier device is closed first, so
    // a test can switch models.
    void AttachVideo(const char* key, int subKind, std::uint32_t bridge)
    {
        Close();
        std::u16string path = (QStringLiteral("sim:vid_5a50&pid_0000#") + QLatin1String(key)).toStdU16String();
        std::u16string name = u"test";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        handle = velcor_device(&frameWindow, &viewWindow, &desc);
        ASSERT_TRUE(handle);
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        pane.kind = CameraKindVideoClass;
        pane.capture = handle;
        pane.bridge = bridge;
    }
    // Stops the stream before freeing the handle and then clears it, so a further call without a
    // new device does nothing.
    void Close()
    {
        if (handle) {
            velcor_stop(handle, 0);
            velcor_free(handle);
        }
        handle = nullptr;
    }
    int His(int id)
    {
        std::int32_t v = -1;
        velcor_get_his(handle, id, &v);
        return v;
    }

    QObject frameWindow, viewWindow;
    HVELCOR handle = nullptr;
};

} // namespace

TEST_F(VideoColourTest, VideoClassCameraTakesItsOwnRangesAndDefaults)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("uvc", VELCOR_BRIDGE_NONE, 0));
    auto group = MakeGroup<CCameraHSBUvcDlg>(pane);
    group->SetupFromCamera();
    auto* procAmp = static_cast<IProcAmpControl*>(velcor_get_interface(handle, &velcor_iid::kProcAmpControl));
    ASSERT_TRUE(procAmp);
    std::int32_t minimum = 0, maximum = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
    procAmp->GetSaturationRange(&minimum, &maximum, &step, &def, &caps);
    EXPECT_EQ(Slider(group.get(), colour_ids::kSaturationSlider)->minimum(), minimum);
    EXPECT_EQ(Slider(group.get(), colour_ids::kSaturationSlider)->maximum(), maximum);
    for (int id : {colour_ids::kHueSlider, colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider,
                   colour_ids::kContrastSlider, colour_ids::kGammaSlider, colour_ids::kDefaults})
        EXPECT_TRUE(Enabled(group.get(), id)) << id;
    Drag(group.get(), colour_ids::kSaturationSlider, minimum + 1);
    procAmp->GetSaturation(&value, &flags);
    EXPECT_EQ(value, minimum + 1);
    EXPECT_EQ(flags, 2);
    // Here gamma is shown as the plain device value, 300, and not in hundredths as on an SDK
    // camera.
    Drag(group.get(), colour_ids::kGammaSlider, 300);
    EXPECT_EQ(TextOf(group.get(), colour_ids::kGammaText), "300");
    CameraColourMiscDlgClick(group.get(), colour_ids::kDefaults);
    // def still holds the saturation default at this point; the GetGammaRange call below
    // overwrites it, so the order of these checks matters.
    procAmp->GetSaturation(&value, &flags);
    EXPECT_EQ(value, def);
    procAmp->GetGammaRange(&minimum, &maximum, &step, &def, &caps);
    procAmp->GetGamma(&value, &flags);
    EXPECT_EQ(value, def);
    procAmp->Release();
}

TEST_F(VideoColourTest, BridgeChipsOfferWhatTheyHave)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto group = MakeGroup<CCameraHSBUvcDlg>(pane);
    group->SetupFromCamera();
    EXPECT_FALSE(Enabled(group.get(), colour_ids::kHueSlider)) << "the his chip has no hue";
    EXPECT_EQ(Slider(group.get(), colour_ids::kHueSlider)->minimum(), -180);
    for (int id : {colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider, colour_ids::kContrastSlider,
                   colour_ids::kGammaSlider})
        EXPECT_TRUE(Enabled(group.get(), id)) << id;
    // Pairs a slider with the id under which the his chip stores its value. The loop checks both
    // directions: the slider starts at the chip's value, and after a move the chip holds the
    // slider's.
    const struct { int slider, his; } values[] = {{colour_ids::kSaturationSlider, 23},
                                                  {colour_ids::kBrightnessSlider, 26},
                                                  {colour_ids::kContrastSlider, 25},
                                                  {colour_ids::kGammaSlider, 24}};
    for (const auto& v : values) {
        EXPECT_EQ(Slider(group.get(), v.slider)->value(), His(v.his)) << v.his;
        const int target = Slider(group.get(), v.slider)->minimum() + 1;
        Drag(group.get(), v.slider, target);
        EXPECT_EQ(His(v.his), target) << v.his;
    }

    // Same group, another device: SetupFromCamera must drop the state of the former chip, so
    // brightness, enabled a moment ago, is now disabled.
    ASSERT_NO_FATAL_FAILURE(AttachVideo("his1", VELCOR_BRIDGE_HIS, 0x2));
    group->SetupFromCamera();
    EXPECT_FALSE(Enabled(group.get(), colour_ids::kHueSlider));
    EXPECT_FALSE(Enabled(group.get(), colour_ids::kBrightnessSlider));
    EXPECT_FALSE(group->Supported(colour_ids::kBrightnessSlider)) << "the nxp chip offers no brightness";
}

TEST_F(VideoColourTest, MiscellaneousValuesPerVideoPath)
{
    {
        ASSERT_NO_FATAL_FAILURE(AttachVideo("uvc", VELCOR_BRIDGE_NONE, 0));
        auto group = MakeGroup<CCameraMiscUvcNetDlg>(pane);
        group->SetupFromCamera();
        EXPECT_TRUE(Enabled(group.get(), misc_ids::kSharpnessSlider));
        EXPECT_FALSE(Enabled(group.get(), misc_ids::kDenoiseSlider)) << "no denoise without the chip";
        EXPECT_EQ(Slider(group.get(), misc_ids::kDenoiseSlider)->maximum(), 0);
        auto* procAmp = static_cast<IProcAmpControl*>(velcor_get_interface(handle, &velcor_iid::kProcAmpControl));
        ASSERT_TRUE(procAmp);
        std::int32_t minimum = 0, maximum = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
        procAmp->GetSharpnessRange(&minimum, &maximum, &step, &def, &caps);
        EXPECT_EQ(Slider(group.get(), misc_ids::kSharpnessSlider)->maximum(), maximum);
        Drag(group.get(), misc_ids::kSharpnessSlider, maximum);
        procAmp->GetSharpness(&value, &flags);
        EXPECT_EQ(value, maximum);
        CameraColourMiscDlgClick(group.get(), misc_ids::kDefaults);
        procAmp->GetSharpness(&value, &flags);
        EXPECT_EQ(value, def);
        procAmp->Release();
        // Inversion is read from the capture handle and not through the interface used above, so
        // Defaults has to cover both paths.
        ASSERT_TRUE(Enabled(group.get(), misc_ids::kNegative));
        CameraColourMiscDlgClick(group.get(), misc_ids::kNegative);
        EXPECT_EQ(velcor_get_negative(handle), 1);
        CameraColourMiscDlgClick(group.get(), misc_ids::kDefaults);
        EXPECT_EQ(velcor_get_negative(handle), 0);

        // Both format buttons are there for a plain video-class camera.
        auto format = MakeGroup<CCameraFormatDlg>(pane);
        format->SetupFromCamera();
        EXPECT_TRUE(Enabled(format.get(), video_format_ids::kProperties));
        EXPECT_TRUE(Enabled(format.get(), video_format_ids::kFormat));
        const auto* properties =
            qobject_cast<QAbstractButton*>(CameraColourMiscDlgItem(format.get(), video_format_ids::kProperties));
        EXPECT_FALSE(properties->icon().isNull());
    }
    {
        ASSERT_NO_FATAL_FAILURE(AttachVideo("his10", VELCOR_BRIDGE_HIS, 0x12));
        auto group = MakeGroup<CCameraMiscUvcNetDlg>(pane);
        group->SetupFromCamera();
        EXPECT_TRUE(Enabled(group.get(), misc_ids::kSharpnessSlider));
        EXPECT_TRUE(Enabled(group.get(), misc_ids::kDenoiseSlider));
        EXPECT_EQ(Slider(group.get(), misc_ids::kSharpnessSlider)->value(), His(22));
        Drag(group.get(), misc_ids::kSharpnessSlider, Slider(group.get(), misc_ids::kSharpnessSlider)->minimum());
        EXPECT_EQ(His(22), Slider(group.get(), misc_ids::kSharpnessSlider)->minimum());
        Drag(group.get(), misc_ids::kDenoiseSlider, Slider(group.get(), misc_ids::kDenoiseSlider)->maximum());
        EXPECT_EQ(His(5), Slider(group.get(), misc_ids::kDenoiseSlider)->maximum());
        // Overwriting the chip's value behind the slider makes the release visible: had it stayed
        // at the maximum, the check below would pass without anything being sent.
        velcor_put_his(handle, 5, 0);
        CameraColourMiscDlgRelease(group.get(), misc_ids::kDenoiseSlider);
        EXPECT_EQ(His(5), Slider(group.get(), misc_ids::kDenoiseSlider)->maximum()) << "released: sent once more";
        auto format = MakeGroup<CCameraFormatDlg>(pane);
        format->SetupFromCamera();
        EXPECT_FALSE(Enabled(format.get(), video_format_ids::kProperties));
    }
    {
        ASSERT_NO_FATAL_FAILURE(AttachVideo("fbs", VELCOR_BRIDGE_FBS, 0x1));
        // The general group stays disabled on this chip, Defaults included; the fbs chip is served
        // by a group of its own, built next on the same device.
        auto uvcNet = MakeGroup<CCameraMiscUvcNetDlg>(pane);
        uvcNet->SetupFromCamera();
        EXPECT_FALSE(Enabled(uvcNet.get(), misc_ids::kSharpnessSlider));
        EXPECT_FALSE(Enabled(uvcNet.get(), misc_ids::kDefaults));
        auto group = MakeGroup<CCameraMiscFbsDlg>(pane);
        group->SetupFromCamera();
        // Both sliders are moved before Defaults is tried: sharpness, id 65, goes to 7 and must
        // return to 3, and denoise goes to 0 before id 73 is expected to read 5.
        Drag(group.get(), misc_ids::kSharpnessSlider, 7);
        Drag(group.get(), misc_ids::kDenoiseSlider, 0);
        std::int32_t v = -1;
        velcor_get_fbs(handle, 65, &v);
        EXPECT_EQ(v, 7);
        CameraColourMiscDlgClick(group.get(), misc_ids::kDefaults);
        velcor_get_fbs(handle, 65, &v);
        EXPECT_EQ(v, 3);
        velcor_get_fbs(handle, 73, &v);
        EXPECT_EQ(v, 5);
        auto format = MakeGroup<CCameraFormatDlg>(pane);
        format->SetupFromCamera();
        EXPECT_FALSE(Enabled(format.get(), video_format_ids::kFormat));
    }
}

// The simulator's sharpening and noise-reduction steps behind these groups.
TEST_F(ColourMiscTest, SharpeningRaisesEdgesAndNoiseReductionLowersNoise)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    // Mean absolute difference between horizontal neighbours in the green channel, byte 1 of a BGR
    // pixel. x starts at 1 because each pixel is compared with its left neighbour. Values 50, 50,
    // 90 in a row add 0 and 40. The sum is divided by the full pixel count, which is enough for
    // comparing frames of one size.
    auto edges = [this] {
        PulledFrame f;
        EXPECT_TRUE(camera->freshFrame(f, 24));
        const std::size_t stride = (std::size_t(f.width) * 24 + 31) / 32 * 4;
        double sum = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 1; x < f.width; ++x)
                sum += std::abs(int(f.bytes[stride * std::size_t(y) + std::size_t(x) * 3 + 1])
                                - int(f.bytes[stride * std::size_t(y) + std::size_t(x - 1) * 3 + 1]));
        return sum / (double(f.width) * f.height);
    };
    // Noise reduction is off while edges are measured, since smoothing would flatten the
    // differences that sharpening raises.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionNoiseReduction, 0), 0);
    const double plain = edges();
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionSharpening, 200 | 0x20000), 0);
    EXPECT_GT(edges(), plain * 1.3);
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionSharpening, 0), 0);
    EXPECT_NEAR(edges(), plain, plain * 0.05);

    unsigned shortest = 0, longest = 0, usual = 0;
    camera->get()->GetExposureTimeRange(&shortest, &longest, &usual);
    PulledFrame a, b;
    // Same two-frame method as TemporalNoise, but on processed BGR bytes and without removing the
    // mean difference.
    auto noise = [&] {
        EXPECT_TRUE(camera->freshFrame(a, 24));
        EXPECT_TRUE(camera->freshFrame(b, 24));
        double sum2 = 0;
        for (std::size_t i = 0; i < a.bytes.size(); ++i) {
            const double d = double(a.bytes[i]) - double(b.bytes[i]);
            sum2 += d * d;
        }
        return std::sqrt(sum2 / double(a.bytes.size()) / 2.0);
    };
    const double noisy = noise();
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionNoiseReduction, 100), 0);
    EXPECT_LT(noise(), noisy * 0.7);
}

// ---------------------------------------------------------------------------
// Black level, sharpening, noise reduction and binning

namespace {
// A global list, since the group takes the setter as a plain function pointer that cannot carry
// state. It survives from test to test, so a test clears it before use.
std::vector<std::pair<int, bool>> g_binnings;
// Notes the call and leaves the camera alone; the binning option thus keeps the value the test
// wrote, which the reload check relies on.
void RecordBinning(int value, bool force)
{
    g_binnings.emplace_back(value, force);
}
} // namespace

// The greatest black level depends on the sample depth: 31 at the normal depth and 31 * 16 = 496
// at the high one. The group learns of a change by message, so between change and message its
// slider still has the former range.
TEST_F(ColourMiscTest, BlackLevelFollowsTheSampleDepth)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto group = MakeGroup<CCameraBlackLevelDlg>(pane);
    group->SetupFromCamera();
    ASSERT_TRUE(Enabled(group.get(), feature_ids::kSlider));
    EXPECT_EQ(Slider(group.get(), feature_ids::kSlider)->maximum(), 31);
    EXPECT_EQ(TextOf(group.get(), feature_ids::kMaximum), "31");
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    SendMessage(group.get(), wm::CameraGroupRanges);
    EXPECT_EQ(Slider(group.get(), feature_ids::kSlider)->maximum(), 496);
    Drag(group.get(), feature_ids::kSlider, 400);
    EXPECT_EQ(Option(camsdk::kOptionBlackLevel), 400);
    // The depth reset behind the group's back: the move sends the greatest value.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 0), 0);
    // The slider still runs to 496, so 300 is a valid position; the group has to limit it to 31
    // when it sends, and show the value actually sent.
    Drag(group.get(), feature_ids::kSlider, 300);
    EXPECT_EQ(Option(camsdk::kOptionBlackLevel), 31);
    EXPECT_EQ(TextOf(group.get(), feature_ids::kValue), "31");
}

TEST_F(ColourMiscTest, SharpeningNoiseReductionAndBinningGroups)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto usm = MakeGroup<CCameraUsmDlg>(pane);
    auto nr = MakeGroup<CCameraNrDlg>(pane);
    usm->SetupFromCamera();
    nr->SetupFromCamera();
    EXPECT_EQ(Slider(usm.get(), feature_ids::kSlider)->maximum(), 500);
    EXPECT_EQ(TextOf(usm.get(), feature_ids::kLowEnd), "0 (" + Text(u"ids_dis") + ")");
    EXPECT_EQ(TextOf(nr.get(), feature_ids::kMaximum), "100");
    Drag(usm.get(), feature_ids::kSlider, 200);
    EXPECT_EQ(Option(camsdk::kOptionSharpening) & 0xFFFF, 200);
    Drag(nr.get(), feature_ids::kSlider, 50);
    EXPECT_EQ(Option(camsdk::kOptionNoiseReduction), 50);
    EXPECT_EQ(TextOf(nr.get(), feature_ids::kValue), "50");

    g_binnings.clear();
    auto binning = MakeGroup<CCameraBinningDlg>(pane);
    binning->SetBinningSetter(&RecordBinning);
    ASSERT_EQ(Combo(binning.get(), feature_ids::kBinningNumber)->count(), 8);
    EXPECT_EQ(Combo(binning.get(), feature_ids::kBinningNumber)->itemText(7), "8" + Text(u"ids_mul") + "8");
    EXPECT_EQ(Combo(binning.get(), feature_ids::kBinningMethod)->itemText(1), Text(u"ids_avg"));
    // 0x82 is a factor of 2 in the low digit and 0x80 for averaging. Entries start at factor 1, so
    // factor 2 is entry 1.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionBinning, 0x82), 0);
    binning->SetupFromCamera();
    EXPECT_EQ(Combo(binning.get(), feature_ids::kBinningNumber)->currentIndex(), 1);
    EXPECT_EQ(Combo(binning.get(), feature_ids::kBinningMethod)->currentIndex(), 1);
    // Entry 3 means factor 4, and the averaging bit is kept: 0x84. As the recorder writes nothing
    // to the camera, the reload still finds 0x82 there and passes that on.
    CameraColourMiscDlgChoose(binning.get(), feature_ids::kBinningNumber, 3);
    binning->ReloadValues(0);
    ASSERT_EQ(g_binnings.size(), 2u);
    EXPECT_EQ(g_binnings[0], std::make_pair(0x84, false));
    EXPECT_EQ(g_binnings[1], std::make_pair(0x82, true)) << "reload follows the camera, forced";
    pane.busy = 0x1; // recording
    // The first argument tells on or off and the second which state bit changed. The pane's busy
    // field is updated before the notification, so the group finds the new state whichever of the
    // two it reads.
    binning->OnCaptureStateChanged(1, 0x1);
    EXPECT_FALSE(Enabled(binning.get(), feature_ids::kBinningNumber));
    pane.busy = 0;
    binning->OnCaptureStateChanged(0, 0x1);
    EXPECT_TRUE(Enabled(binning.get(), feature_ids::kBinningNumber));
}

// ---------------------------------------------------------------------------
// Sampling, speed, precise frame rate, bit rate, light source and codec

namespace {

std::vector<int> g_codecs;
void RecordCodec(int codec)
{
    g_codecs.push_back(codec);
}
// Passed with the setter as the check for a running picture; false has to stop the group from
// applying a codec.
bool NoLiveFrame()
{
    return false;
}
bool WithLiveFrame()
{
    return true;
}
int g_expandedCalls = 0;
bool g_expanded = false;
bool ExpandedForTest(const CCameraLightSourceDlg*)
{
    ++g_expandedCalls;
    return g_expanded;
}

} // namespace

TEST_F(ColourMiscTest, SamplingRadiosWriteTheModeAndPreciseModelsReloadTheRange)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto sample = MakeGroup<CCameraSampleDlg>(pane);
    sample->SetupFromCamera();
    EXPECT_TRUE(Enabled(sample.get(), stream_ids::kBin));
    EXPECT_TRUE(CameraColourMiscDlgChecked(sample.get(), stream_ids::kBin));
    EXPECT_EQ(TextOf(sample.get(), stream_ids::kSkip), "Skip");
    int mode = -1;
    // Skip writes mode 1 and Bin mode 0. Skip is clicked first because Bin is checked at the
    // start, so a return to 0 shows that the second click was sent too.
    CameraColourMiscDlgClick(sample.get(), stream_ids::kSkip);
    camera->get()->GetSampleMode(&mode);
    EXPECT_EQ(mode, 1);
    CameraColourMiscDlgClick(sample.get(), stream_ids::kBin);
    camera->get()->GetSampleMode(&mode);
    EXPECT_EQ(mode, 0);
    // At 1024 x 768 "Bin" joins four sensor pixels into one and "Skip" reads one
    // of them: the noise of "Skip" is about twice that of "Bin".
    ASSERT_GE(camera->get()->SetResolution(1), 0);
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    const double binned = TemporalNoise();
    CameraColourMiscDlgClick(sample.get(), stream_ids::kSkip);
    const double skipped = TemporalNoise();
    // Averaging four independent samples divides noise by the root of 4, which is 2; the tolerance
    // allows 1.75 to 2.25.
    EXPECT_NEAR(skipped / binned, 2.0, 0.25);

    // A precise model: the frame-rate group hears of the change and reads its range again.
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto precise = MakeGroup<CCameraPreciseDlg>(pane);
    precise->SetupFromCamera();
    sample->SetFrameRateGroup(precise.get());
    sample->SetupFromCamera();
    // Rates are in tenths: 150 is 15.0 frames a second. The option is changed behind the
    // frame-rate group, so its label stays at 20.0 until the posted message is handled; that makes
    // the reload observable.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionFrameRate, 150), 0);
    CameraColourMiscDlgClick(sample.get(), stream_ids::kSkip);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateValue), "20.0") << "nothing reloads before the message arrives";
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateValue), "15.0");

    // pane.camera is still set: the kind alone has to be enough to disable the radios.
    pane.kind = CameraKindNone; // detached
    sample->SetupFromCamera();
    EXPECT_FALSE(Enabled(sample.get(), stream_ids::kBin));
    EXPECT_FALSE(Enabled(sample.get(), stream_ids::kSkip));
}

// The speed and precise groups divide the models between them. The speed group is tried on both
// kinds, the precise group on a model that lacks its control.
TEST_F(ColourMiscTest, SpeedServesOnlyCamerasWithoutThePreciseControl)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto speed = MakeGroup<CCameraSpeedDlg>(pane);
    speed->SetupFromCamera();
    EXPECT_TRUE(Enabled(speed.get(), stream_ids::kSlider));
    EXPECT_EQ(Slider(speed.get(), stream_ids::kSlider)->maximum(), 3);
    EXPECT_EQ(Slider(speed.get(), stream_ids::kSlider)->value(), 3);
    EXPECT_EQ(TextOf(speed.get(), stream_ids::kSpeedHigh), "High");
    Drag(speed.get(), stream_ids::kSlider, 0);
    // 9 lies outside the slider's 0 to 3, so a read that writes nothing cannot look like success.
    unsigned short value = 9;
    camera->get()->GetSpeed(&value);
    EXPECT_EQ(value, 0);

    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    speed->SetupFromCamera();
    EXPECT_FALSE(Enabled(speed.get(), stream_ids::kSlider)) << "the precise group takes over";
    auto precise = MakeGroup<CCameraPreciseDlg>(pane);
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    precise->SetupFromCamera();
    EXPECT_FALSE(Enabled(precise.get(), stream_ids::kSlider));
    EXPECT_FALSE(Enabled(precise.get(), stream_ids::kBandwidth));
}

TEST_F(ColourMiscTest, PreciseFrameRateAndBandwidth)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto precise = MakeGroup<CCameraPreciseDlg>(pane);
    EXPECT_EQ(Slider(precise.get(), stream_ids::kBandwidth)->minimum(), 1);
    EXPECT_EQ(Slider(precise.get(), stream_ids::kBandwidth)->maximum(), 100);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateLabel), "Frame Rate:");
    precise->SetupFromCamera();
    EXPECT_TRUE(Enabled(precise.get(), stream_ids::kSlider));
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateRange), "[1.0, 20.0]");
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kBandwidthValue), "100%");
    // The slider and the option work in tenths of a frame, so position 100 is 10.0.
    Drag(precise.get(), stream_ids::kSlider, 100);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateValue), "10.0");
    EXPECT_EQ(Option(camsdk::kOptionFrameRate), 100);
    // Half the bandwidth halves the greatest rate, from 20.0 to 10.0. The chosen rate of 10.0 just
    // fits the new range.
    Drag(precise.get(), stream_ids::kBandwidth, 50);
    EXPECT_EQ(Option(camsdk::kOptionBandwidth), 50);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kBandwidthValue), "50%") << "the bandwidth move reads the values again";
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateRange), "[1.0, 10.0]");
    // 16 bits a sample: the bit-depth group's message narrows the range.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    PostMessage(precise.get(), wm::PreciseReload, 0, 0);
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateRange), "[1.0, 5.0]");
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kRateValue), "5.0");
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionHighBitDepth, 0), 0);

    // A start or stop of the live stream reads them again, too.
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionBandwidth, 80), 0);
    // A change of bit 0x1 must not cause a reload, so the label keeps 50 although the camera
    // already has 80; bit 0x2 does cause one.
    precise->OnCaptureStateChanged(1, 0x1);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kBandwidthValue), "50%");
    precise->OnCaptureStateChanged(1, 0x2);
    EXPECT_EQ(TextOf(precise.get(), stream_ids::kBandwidthValue), "80%");
}

TEST_F(ColourMiscTest, LightSourceOfAnSdkCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("IPX1300PF"));
    auto light = MakeGroup<CCameraLightSourceDlg>(pane);
    light->SetupFromCamera();
    EXPECT_TRUE(Enabled(light.get(), stream_ids::kSlider));
    EXPECT_EQ(Slider(light.get(), stream_ids::kSlider)->maximum(), 255);
    EXPECT_EQ(TextOf(light.get(), stream_ids::kValue), "127");
    const double factory = Frame({}).mean;
    Drag(light.get(), stream_ids::kSlider, 0);
    EXPECT_EQ(Option(camsdk::kOptionLightSource), 0);
    EXPECT_EQ(TextOf(light.get(), stream_ids::kValue), "0");
    const Stats dark = Frame({});
    EXPECT_LT(dark.mean, 12.0) << "without light only the black level remains";
    Drag(light.get(), stream_ids::kSlider, 255);
    EXPECT_GT(Frame({}).mean, factory + 10) << "the greatest level brightens the picture";
    ASSERT_GE(camera->get()->SetOption(camsdk::kOptionLightSource, 200), 0);
    light->ReloadValues(0);
    EXPECT_EQ(Slider(light.get(), stream_ids::kSlider)->value(), 200);

    // Without the light source option 66 fails: the slider stays disabled.
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    // The group from the former camera is reused, so it has to take back its enabled state when
    // the option cannot be read.
    light->SetupFromCamera();
    EXPECT_FALSE(Enabled(light.get(), stream_ids::kSlider));
}

TEST_F(VideoColourTest, BridgeBitRateLightSourceAndCodecs)
{
    ASSERT_NO_FATAL_FAILURE(AttachVideo("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto bps = MakeGroup<CCameraBpsDlg>(pane);
    bps->SetupFromCamera();
    std::int32_t minimum = 0, maximum = 0, defaultValue = 0;
    // The range is asked from the chip so that the checks follow its own limits and default;
    // minimum + 100 has to lie within it.
    ASSERT_GE(velcor_range_his(handle, 50, &minimum, &maximum, &defaultValue), 0);
    EXPECT_TRUE(Enabled(bps.get(), stream_ids::kSlider));
    EXPECT_EQ(TextOf(bps.get(), stream_ids::kHigh), QString::number(maximum)) << "plain integers behind a his chip";
    Drag(bps.get(), stream_ids::kSlider, minimum + 100);
    EXPECT_EQ(His(50), minimum + 100);
    CameraColourMiscDlgClick(bps.get(), stream_ids::kBpsDefaults);
    EXPECT_EQ(His(50), defaultValue);

    // The nxp chip's light source, polled only while its group is expanded.
    ASSERT_NO_FATAL_FAILURE(AttachVideo("his1", VELCOR_BRIDGE_HIS, 0x2));
    auto light = MakeGroup<CCameraLightSourceDlg>(pane);
    light->SetupFromCamera();
    ASSERT_TRUE(Enabled(light.get(), stream_ids::kSlider));
    Drag(light.get(), stream_ids::kSlider, 30);
    EXPECT_EQ(His(51), 30);
    // Written straight to the chip: the slider stays at 30 until a timer tick reads the value
    // again, and a tick while collapsed must not do so. OnTimer is called directly, which spares
    // the test waiting for a real timer.
    ASSERT_GE(velcor_put_his(handle, 51, 60), 0);
    light->SetExpandedTest(&ExpandedForTest);
    g_expanded = false;
    light->OnTimer(1);
    EXPECT_EQ(Slider(light.get(), stream_ids::kSlider)->value(), 30) << "collapsed: nothing read";
    g_expanded = true;
    light->OnTimer(1);
    EXPECT_EQ(Slider(light.get(), stream_ids::kSlider)->value(), 60);
    EXPECT_EQ(light->Level(), 60);

    // The sam chip lists its FourCCs and selects what it delivers.
    g_codecs.clear();
    ASSERT_NO_FATAL_FAILURE(AttachVideo("sam", VELCOR_BRIDGE_SAM, 0x8));
    auto codec = MakeGroup<CCameraCodecDlg>(pane);
    codec->SetCodecSetter(&RecordCodec, &NoLiveFrame);
    codec->SetupFromCamera();
    EXPECT_TRUE(Enabled(codec.get(), stream_ids::kCodecList));
    ASSERT_GE(Combo(codec.get(), stream_ids::kCodecList)->count(), 1);
    const QString delivered = feature::CodecName(velcor_get_fourcc(handle));
    EXPECT_EQ(Combo(codec.get(), stream_ids::kCodecList)->currentText(), delivered);
    CameraColourMiscDlgChoose(codec.get(), stream_ids::kCodecList, 0);
    EXPECT_TRUE(g_codecs.empty()) << "nothing applied without a live frame";
    // With a live frame the setter is reached. Exactly one entry is expected, which also shows
    // that the refused choice was not applied late.
    codec->SetCodecSetter(&RecordCodec, &WithLiveFrame);
    CameraColourMiscDlgClick(codec.get(), stream_ids::kCodecDefaults);
    ASSERT_EQ(g_codecs.size(), 1u);
}

// Bit 0x80 reports a change of the trigger run. TriggerRunState hands out a reference to state
// that outlives the group, so it has to go back to idle here, both to unlock the factor and to
// leave later tests an idle start.
TEST_F(ColourMiscTest, BinningFactorIsKeptDuringATriggerRun)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM2000T"));
    auto binning = MakeGroup<CCameraBinningDlg>(pane);
    binning->SetupFromCamera();
    TriggerRunState() = TriggerLoop;
    binning->OnCaptureStateChanged(1, 0x80);
    EXPECT_FALSE(Enabled(binning.get(), feature_ids::kBinningNumber));
    TriggerRunState() = TriggerIdle;
    binning->OnCaptureStateChanged(0, 0x80);
    EXPECT_TRUE(Enabled(binning.get(), feature_ids::kBinningNumber));
}

TEST_F(VideoColourTest, AutomaticHueAndSharpnessAreNotOffered)
{
    // Replaces the list set by the fixture's constructor, which lacks autohs; it must happen
    // before AttachVideo opens the device.
    qputenv("VELCOR_UVC_MODELS", "uvc,autohs");
    ASSERT_NO_FATAL_FAILURE(AttachVideo("autohs", VELCOR_BRIDGE_NONE, 0));
    auto colour = MakeGroup<CCameraHSBUvcDlg>(pane);
    colour->SetupFromCamera();
    EXPECT_FALSE(Enabled(colour.get(), colour_ids::kHueSlider)) << "hue has an automatic mode";
    // With an automatic mode, hue is treated like a control the chip lacks: disabled and shown at
    // 0 in the range -180 to 180.
    EXPECT_EQ(Slider(colour.get(), colour_ids::kHueSlider)->minimum(), -180);
    EXPECT_EQ(Slider(colour.get(), colour_ids::kHueSlider)->maximum(), 180);
    EXPECT_EQ(Slider(colour.get(), colour_ids::kHueSlider)->value(), 0);
    for (int id : {colour_ids::kSaturationSlider, colour_ids::kBrightnessSlider, colour_ids::kContrastSlider,
                   colour_ids::kGammaSlider})
        EXPECT_TRUE(Enabled(colour.get(), id)) << id;
    auto misc = MakeGroup<CCameraMiscUvcNetDlg>(pane);
    misc->SetupFromCamera();
    EXPECT_FALSE(Enabled(misc.get(), misc_ids::kSharpnessSlider)) << "sharpness has an automatic mode";
}
