// The cameras' own picture controls: the pixel step alone, the simulated
// video-class camera and the bridge chips.

#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/bridge/BridgeChip.h"
#include "libs/velcor/controls/DeviceControls.h"
#include "libs/velcor/controls/VideoClassObjects.h"
#include "libs/velcor/core/PictureAdjust.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using velcor::PictureAdjustment;
using velcor::Picture;

// Three columns of red, mid grey and blue, 12 x 6 pixels.
void FillPatches(Picture& f)
{
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) {
            std::uint8_t* p = f.Row(y) + x * 3;
            // Multiplying before dividing keeps the column number a whole 0 to 2: at width 12, x
            // 0..3 give 0, 4..7 give 1 and 8..11 give 2. The checks below rely on this when they
            // take x = 0 or 1 as red, 4 as the first grey column and 6 as inside the grey.
            const int patch = x * 3 / f.Width();
            // Samples are stored blue, green, red, so {40, 40, 200} is the red patch and index 2
            // is the red sample in the checks below.
            const std::uint8_t bgr[3][3] = {{40, 40, 200}, {128, 128, 128}, {200, 60, 40}};
            std::memcpy(p, bgr[patch], 3);
        }
}

const std::uint8_t* At(const Picture& f, int x, int y) { return f.Row(y) + x * 3; }

double Mean(const Picture& f)
{
    // The average runs over samples, not pixels, so a change in one channel counts for a third.
    // The untouched patches give (280 + 384 + 300) / 9, about 107.
    double sum = 0;
    for (int y = 0; y < f.Height(); ++y)
        for (int i = 0; i < f.Width() * 3; ++i)
            sum += f.Row(y)[i];
    return sum / (double(f.Width()) * f.Height() * 3);
}

// Greatest difference between the samples of one pixel.
int GreatestSpread(const Picture& f)
{
    // A grey pixel has three equal samples and gives 0; the red and the blue patch both give 200 -
    // 40 = 160. Checks for grey allow 1 for rounding.
    int spread = 0;
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) {
            const std::uint8_t* p = At(f, x, y);
            spread = std::max(spread, std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
        }
    return spread;
}

TEST(PictureAdjust, EachControlActsAndNeutralLeavesTheFrame)
{
    // Some of the lambdas in the table hold this picture by reference, so it must outlive them and
    // stay unchanged while the cases run.
    Picture plain(12, 6, 8);
    FillPatches(plain);
    const struct
    {
        // The limits leave room for clipping and rounding. Adding 64 to every sample holds the
        // 200s at 255 and raises the mean by about 62, so 50 is asked for; 255 * (128 / 255) ^ (1
        // / 1.8) is about 174, so gamma must pass 170.
        const char* what;
        PictureAdjustment a;
        std::function<bool(const Picture&)> holds;
    } cases[] = {
        {"neutral", {}, [&](const Picture& f) {
             // Rows lie bottom-up in memory, so the last row has the lowest address and one
             // compare from there covers the whole picture: 6 rows of (36 + 3) / 4 * 4 = 36 bytes.
             // At width 12 there is no row padding, so only pixels are compared.
             return std::memcmp(f.Row(f.Height() - 1), plain.Row(plain.Height() - 1),
                                std::size_t(f.Height()) * ((f.Width() * 3 + 3) / 4 * 4)) == 0;
         }},
        {"saturation 0 makes grey", {.saturation = 0.0}, [](const Picture& f) { return GreatestSpread(f) <= 1; }},
        {"hue 180 turns red toward cyan", {.hueDegrees = 180.0}, [](const Picture& f) {
             // Red starts at 200 against 40 and 40; after half a turn of hue it has to be the
             // smallest of the three.
             const std::uint8_t* p = At(f, 0, 3);
             return p[2] < p[1] && p[2] < p[0];
         }},
        {"brightness raises the mean", {.brightness = 64}, [&](const Picture& f) { return Mean(f) > Mean(plain) + 50; }},
        {"gamma 1.8 lifts the mid-tones", {.gamma = 1.8}, [](const Picture& f) { return At(f, 6, 3)[1] > 170; }},
        {"contrast spreads about mid-grey", {.contrast = 2.0}, [](const Picture& f) {
             // Doubling the distance from 128 takes 200 to 272, held at 255, and 40 to -48, held
             // at 0, while 128 stays where it is.
             return At(f, 0, 3)[2] == 255 && At(f, 0, 3)[0] == 0 && At(f, 6, 3)[1] == 128;
         }},
        {"sharpening steepens an edge", {.detail = 1.0}, [](const Picture& f) {
             // The grey column's left edge next to red: its red sample dips below 128.
             return At(f, 4, 3)[2] < 128 - 10;
         }},
        {"smoothing blends an edge", {.detail = -1.0}, [](const Picture& f) {
             // Column 4 takes on some red from column 3. Column 1 has only red neighbours, so it
             // must keep exactly 200: smoothing leaves flat areas alone.
             return At(f, 4, 3)[2] > 128 + 10 && At(f, 1, 3)[2] == 200;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The adjustment works in place, so each case starts from freshly filled patches.
        Picture f(12, 6, 8);
        FillPatches(f);
        ApplyPictureAdjustment(f, c.a);
        EXPECT_TRUE(c.holds(f));
    }
}

// A frame of the simulated camera after `setUp` has set its controls.
void PictureAdjustGrab(const char* key, const std::function<void(velcor::DeviceControls&)>& setUp, Picture& frame)
{
    // The lookup result is dereferenced unchecked, so the key has to name a simulated camera.
    velcor::SimulatedVideoClassDevice device(*velcor::FindSimulatedCamera(key));
    EXPECT_EQ(device.Open(), 0);
    // Controls are written before streaming starts, so the first frame read already shows them.
    // The checks in this helper do not return on failure, so Close is still reached.
    setUp(*device.Controls());
    EXPECT_EQ(device.StartStreaming(), 0);
    int got = 0;
    // An answer of 0 is tried again, up to 50 times; any other answer, an error included, ends the
    // loop and is judged by the check for 1.
    for (int i = 0; i < 50 && got == 0; ++i)
        got = device.ReadFrame(frame, 100);
    EXPECT_EQ(got, 1);
    device.Close();
}

TEST(SimulatedVideoClass, PictureFollowsTheProcessingControls)
{
    Picture factory(640, 480, 8);
    PictureAdjustGrab("uvc", [](velcor::DeviceControls&) {}, factory);
    // If the factory picture had no colour, the grey check below would pass whatever the
    // saturation control did.
    ASSERT_GT(GreatestSpread(factory), 100) << "the pattern has colour";
    Picture grey(640, 480, 8);
    PictureAdjustGrab("uvc", [](velcor::DeviceControls& c) { c.Write(V4L2_CID_SATURATION, 0); }, grey);
    EXPECT_LE(GreatestSpread(grey), 1);
    Picture bright(640, 480, 8);
    PictureAdjustGrab("uvc", [](velcor::DeviceControls& c) { c.Write(V4L2_CID_BRIGHTNESS, 64); }, bright);
    EXPECT_GT(Mean(bright), Mean(factory) + 30);

    // Under the camera's automatic hue the hand-set value does not reach the picture.
    const auto hue = [](velcor::DeviceControls& c) { c.Write(V4L2_CID_HUE, 40); };
    Picture automatic(640, 480, 8);
    PictureAdjustGrab("autohs", hue, automatic);
    Picture autoFactory(640, 480, 8);
    PictureAdjustGrab("autohs", [](velcor::DeviceControls&) {}, autoFactory);
    EXPECT_NEAR(Mean(automatic), Mean(autoFactory), 0.5);
    // A turn of hue can leave the mean almost unchanged, so a middle row is also compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(automatic.Row(240), autoFactory.Row(240), 640 * 3), 0);
    Picture manual(640, 480, 8);
    PictureAdjustGrab("uvc", hue, manual);
    // The same write on the camera without automatic hue has to change that row; otherwise the
    // equality above would prove nothing.
    EXPECT_NE(std::memcmp(manual.Row(240), factory.Row(240), 640 * 3), 0);
}

TEST(SimulatedVideoClass, AutomaticHueAndSharpnessShowInTheCapabilityFlags)
{
    for (const char* key : {"uvc", "autohs"}) {
        SCOPED_TRACE(key);
        velcor::SimulatedVideoClassDevice device(*velcor::FindSimulatedCamera(key));
        // The ranges are read through the device's controls without opening it. The interface is
        // released at the end of the pass, while the device is still alive.
        auto* amp = static_cast<IAMVideoProcAmp*>(
            velcor::CreateVideoClassInterface(device.Controls(), velcor_iid::kAMVideoProcAmp));
        ASSERT_TRUE(amp);
        const bool automatic = QString::fromLatin1(key) == QLatin1String("autohs");
        std::int32_t min, max, step, def, caps;
        for (std::int32_t property : {VideoProcAmp_Hue, VideoProcAmp_Sharpness}) {
            ASSERT_EQ(amp->GetRange(property, &min, &max, &step, &def, &caps), 0);
            EXPECT_EQ(caps, automatic ? VelcorFlagsAuto | VelcorFlagsManual : VelcorFlagsManual);
        }
        ASSERT_EQ(amp->GetRange(VideoProcAmp_Saturation, &min, &max, &step, &def, &caps), 0);
        EXPECT_EQ(caps, VelcorFlagsManual);
        amp->Release();
    }
}

TEST(BridgeChip, PictureValuesChangeTheFrame)
{
    // family, version, value id, value; fbs 66 saturation, his 23 saturation,
    // his 26 brightness, his 24 gamma, fbs 72 gamma, fbs 67 contrast.
    const struct
    {
        velcor::BridgeFamily family;
        int version, id, value;
        // Receives the processed picture first and the untouched patches second. The last two
        // cases look at the first grey column beside red: a red sample under 118 means a steeper
        // edge, one over 138 a blended edge.
        std::function<bool(const Picture&, const Picture&)> holds;
    } cases[] = {
        {velcor::BridgeFamily::Fbs, 0, 66, 0, [](const Picture& f, const Picture&) { return GreatestSpread(f) <= 1; }},
        {velcor::BridgeFamily::His, 10, 23, 0, [](const Picture& f, const Picture&) { return GreatestSpread(f) <= 1; }},
        {velcor::BridgeFamily::His, 10, 26, 64, [](const Picture& f, const Picture& p) { return Mean(f) > Mean(p) + 50; }},
        {velcor::BridgeFamily::His, 10, 24, 180, [](const Picture& f, const Picture&) { return At(f, 6, 3)[1] > 170; }},
        {velcor::BridgeFamily::Fbs, 0, 72, 63, [](const Picture& f, const Picture&) { return At(f, 6, 3)[1] > 170; }},
        {velcor::BridgeFamily::Fbs, 0, 67, 15, [](const Picture& f, const Picture&) { return At(f, 0, 3)[0] < 20; }},
        {velcor::BridgeFamily::His, 10, 22, 100, [](const Picture& f, const Picture&) { return At(f, 4, 3)[2] < 118; }},
        {velcor::BridgeFamily::Fbs, 0, 73, 7, [](const Picture& f, const Picture&) { return At(f, 4, 3)[2] > 138; }},
    };
    Picture plain(12, 6, 8);
    FillPatches(plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.family) << " " << c.version << " value " << c.id);
        velcor::BridgeChip chip(c.family, c.version, 12, 6);
        // Manual white balance at unity gains and manual exposure, so only the value acts.
        const bool fbs = c.family == velcor::BridgeFamily::Fbs;
        ASSERT_EQ(chip.Put(fbs ? 8 : 16, 0), 0);
        ASSERT_EQ(chip.Put(fbs ? 7 : 19, 0), 0);
        // This pass proves the starting point: with the two writes above, the chip returns a row
        // of 12 * 3 = 36 bytes unchanged, so a later difference comes from the value under test.
        Picture same(12, 6, 8);
        FillPatches(same);
        chip.Process(same);
        EXPECT_EQ(std::memcmp(same.Row(3), plain.Row(3), 36), 0) << "factory values leave the picture";
        ASSERT_EQ(chip.Put(c.id, c.value), 0);
        // The chip keeps its settings from the first pass, but Process changes the picture in
        // place, so the second pass gets a new one.
        Picture f(12, 6, 8);
        FillPatches(f);
        chip.Process(f);
        EXPECT_TRUE(c.holds(f, plain));
    }
}

} // namespace
