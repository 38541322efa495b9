// The frames show the settings: measured on the pictures the camera delivers.

#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace camsdk;

namespace {

// Mean of the 16-bit B, G, R samples of an RGB48 frame.
double Mean48(const PulledFrame& f)
{
    const std::size_t stride = (std::size_t(f.width) * 48 + 31) / 32 * 4;
    double sum = 0;
    for (int y = 0; y < f.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(&f.bytes[stride * y]);
        for (int i = 0; i < f.width * 3; ++i)
            sum += row[i];
    }
    return sum / (double(f.width) * f.height * 3);
}

std::vector<double> ColumnMeans(const PulledFrame& f)
{
    const std::size_t stride = (std::size_t(f.width) * 8 + 31) / 32 * 4;
    std::vector<double> columns(std::size_t(f.width), 0.0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            columns[std::size_t(x)] += f.bytes[stride * y + std::size_t(x)];
    for (auto& c : columns)
        c /= f.height;
    return columns;
}

// Pixels of an 8-bit grey frame brighter by more than 6 than each of their eight
// neighbours: the hot pixels (the scene has no such single-pixel points).
int IsolatedBrightPixels(const PulledFrame& f)
{
    const std::size_t stride = (std::size_t(f.width) * 8 + 31) / 32 * 4;
    auto at = [&](int x, int y) { return int(f.bytes[stride * std::size_t(y) + std::size_t(x)]); };
    int count = 0;
    for (int y = 1; y + 1 < f.height; ++y)
        for (int x = 1; x + 1 < f.width; ++x) {
            int around = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        around = std::max(around, at(x + dx, y + dy));
            if (at(x, y) > around + 6)
                ++count;
        }
    return count;
}

void ManualExposure(CameraHarness& cam, unsigned us, unsigned short gain)
{
    ASSERT_EQ(cam->SetAutoExposure(0), S_OK);
    ASSERT_EQ(cam->SetExposureTime(us), S_OK);
    ASSERT_EQ(cam->SetGain(gain), S_OK);
}

} // namespace

TEST(WrenloxFrames, DoublingExposureDoublesTheSignalAboveBlack)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_EQ(cam->SetOption(kOptionHighBitDepth, 1), S_OK);
    ASSERT_TRUE(cam.start());
    int black = 0;
    ASSERT_EQ(cam->GetOption(kOptionBlackLevel, &black), S_OK);

    // Time and gain both count: 4 ms at 200 % equals 8 ms at 100 %.
    const std::pair<unsigned, unsigned short> settings[] = {{4000, 100}, {8000, 100}, {4000, 200}};
    double means[3] = {};
    for (int i = 0; i < 3; ++i) {
        ManualExposure(cam, settings[i].first, settings[i].second);
        PulledFrame f;
        ASSERT_TRUE(cam.freshFrame(f, kPullRgb48));
        means[i] = Mean48(f) - black;
    }
    ASSERT_GT(means[0], 20.0);
    EXPECT_NEAR(means[1] / means[0], 2.0, 0.1);
    EXPECT_NEAR(means[2] / means[0], 2.0, 0.1);
}

TEST(WrenloxFrames, NoiseFallsWithLongerExposure)
{
    CameraHarness cam("SCM1200M");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_TRUE(cam.start());
    // Relative noise of one uniform patch: the top-left corner of the background.
    auto relativeNoise = [&](unsigned us, unsigned short gain) {
        ManualExposure(cam, us, gain);
        PulledFrame f;
        EXPECT_TRUE(cam.freshFrame(f, kPullGrey8));
        const std::size_t stride = (std::size_t(f.width) + 3) / 4 * 4;
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 1; x < 16; ++x) {
                // Differences of neighbours cancel the scene's slow shading.
                const double d = double(f.bytes[stride * y + x]) - f.bytes[stride * y + x - 1];
                sum += f.bytes[stride * y + x];
                sq += d * d;
                ++n;
            }
        return std::sqrt(sq / n / 2) / (sum / n);
    };
    // Same brightness, once by gain and once by exposure.
    const double shortTime = relativeNoise(2500, 800);
    const double longTime = relativeNoise(20000, 100);
    EXPECT_LT(longTime, shortTime * 0.7);
}

TEST(WrenloxFrames, HorizontalFlipMirrorsThePicture)
{
    CameraHarness cam("SCM1200M");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 15000, 100);
    PulledFrame plain, flipped;
    ASSERT_TRUE(cam.freshFrame(plain, kPullGrey8));
    ASSERT_EQ(cam->SetHFlip(1), S_OK);
    ASSERT_TRUE(cam.freshFrame(flipped, kPullGrey8));
    auto a = ColumnMeans(plain), b = ColumnMeans(flipped);
    ASSERT_EQ(a.size(), b.size());
    // The picture is lit unevenly from left to right, so a mirror is not a copy.
    const std::size_t quarter = a.size() / 4;
    double left = 0, right = 0;
    for (std::size_t x = 0; x < quarter; ++x) {
        left += a[x];
        right += a[a.size() - 1 - x];
    }
    EXPECT_GT(std::abs(left - right) / double(quarter), 5.0);
    double worst = 0;
    for (std::size_t x = 0; x < a.size(); ++x)
        worst = std::max(worst, std::abs(a[x] - b[b.size() - 1 - x]));
    EXPECT_LT(worst, 2.0);
}

TEST(WrenloxFrames, RoiAndBinningSetTheFrameSize)
{
    CameraHarness cam("SCM1200C");
    ASSERT_TRUE(cam.start());
    ASSERT_EQ(cam->SetRoi(100, 50, 640, 480), S_OK);
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    ASSERT_EQ(cam->SetOption(kOptionBinning, 2), S_OK);
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240);
    ASSERT_EQ(cam->SetOption(kOptionRotate, 90), S_OK);
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    EXPECT_EQ(f.width, 240);
    EXPECT_EQ(f.height, 320);
    unsigned x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(cam->GetRoi(&x, &y, &w, &h), S_OK);
    EXPECT_EQ(x, 100u);
    EXPECT_EQ(y, 50u);
    EXPECT_EQ(cam.lastEvent.load() == kCameraEventImage || cam.events.load() > 0, true);
    // Clearing the region gives the whole resolution back.
    ASSERT_EQ(cam->SetRoi(0, 0, 0, 0), S_OK);
    ASSERT_EQ(cam->GetRoi(&x, &y, &w, &h), S_OK);
    EXPECT_EQ(w, 2048u);
    EXPECT_EQ(h, 1536u);
}

TEST(WrenloxFrames, MonoModelDeliversGrey)
{
    CameraHarness cam("SCM1200M");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_TRUE(cam.start());
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    const std::size_t stride = (std::size_t(f.width) * 24 + 31) / 32 * 4;
    for (int y = 0; y < f.height; y += 7)
        for (int x = 0; x < f.width; x += 5) {
            const auto* p = &f.bytes[stride * y + std::size_t(x) * 3];
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        }
}

TEST(WrenloxFrames, TwelveBitSamplesStayBelow4096)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_EQ(cam->SetOption(kOptionHighBitDepth, 1), S_OK);
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 200000, 3200); // well beyond saturation
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb48));
    const auto* s = reinterpret_cast<const std::uint16_t*>(f.bytes.data());
    const auto top = *std::max_element(s, s + f.bytes.size() / 2);
    EXPECT_EQ(top, 4095);
}

TEST(WrenloxFrames, AutoExposureReachesTheTarget)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_EQ(cam->SetExposureTime(200), S_OK);
    ASSERT_EQ(cam->SetAutoExposureTarget(100), S_OK);
    std::atomic<int> changes{0};
    ASSERT_EQ(cam->SetExposureCallback([](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &changes), S_OK);
    ASSERT_EQ(cam->SetAutoExposure(1), S_OK);
    ASSERT_TRUE(cam.start());
    ASSERT_TRUE(cam.waitForImages(40, 30000));
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    // The exposure area is the middle fifth of the picture.
    const std::size_t stride = (std::size_t(f.width) + 3) / 4 * 4;
    double sum = 0;
    int n = 0;
    for (int y = f.height * 2 / 5; y < f.height * 3 / 5; ++y)
        for (int x = f.width * 2 / 5; x < f.width * 3 / 5; ++x, ++n)
            sum += f.bytes[stride * y + x];
    EXPECT_NEAR(sum / n, 100.0, 10.0);
    EXPECT_GT(changes.load(), 0);
    EXPECT_EQ(cam->SetExposureCallback(nullptr, nullptr), S_OK);
}

TEST(WrenloxFrames, OnePushWhiteBalanceMakesTheAreaGrey)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 15000, 100);
    struct Result
    {
        std::atomic<int> calls{0};
        std::atomic<int> temperature{0}, tint{0};
    } result;
    ASSERT_EQ(cam->WhiteBalanceOnce(
                  [](int t, int n, void* c) {
                      auto* r = static_cast<Result*>(c);
                      r->temperature = t;
                      r->tint = n;
                      ++r->calls;
                  },
                  &result),
              S_OK);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    ASSERT_EQ(result.calls.load(), 1);
    int t = 0, n = 0;
    ASSERT_EQ(cam->GetTempTint(&t, &n), S_OK);
    EXPECT_EQ(t, result.temperature.load());
    EXPECT_NE(t, 6503) << "the light is warm, so the balance must move";
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    // The white-balance area is the middle fifth of the sensor.
    const std::size_t stride = (std::size_t(f.width) * 24 + 31) / 32 * 4;
    double sum[3] = {};
    int count = 0;
    for (int y = f.height * 2 / 5; y < f.height * 3 / 5; ++y)
        for (int x = f.width * 2 / 5; x < f.width * 3 / 5; ++x, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += f.bytes[stride * y + std::size_t(x) * 3 + c];
    EXPECT_NEAR(sum[0] / sum[2], 1.0, 0.05);
    EXPECT_NEAR(sum[1] / sum[2], 1.0, 0.05);
}

TEST(WrenloxFrames, RawMosaicDemosaicsBackToTheColourFrame)
{
    CameraHarness cam("SCM5000S");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 25000, 100);
    for (int flip : {0, 1}) {
        SCOPED_TRACE(flip);
        ASSERT_EQ(cam->SetVFlip(flip), S_OK);
        PulledFrame colour, raw;
        ASSERT_TRUE(cam.freshFrame(raw, kPullRaw));
        ASSERT_TRUE(cam.freshFrame(colour, kPullRgb24));
        unsigned fourCc = 0, depth = 0;
        ASSERT_EQ(cam->GetRawFormat(&fourCc, &depth), S_OK);
        ASSERT_EQ(depth, 8u);
        // The mosaic code describes the frame stored bottom row first, as a packed
        // image holds it.
        std::vector<std::uint8_t> bottomUp(std::size_t(raw.width) * raw.height);
        for (int y = 0; y < raw.height; ++y)
            std::copy_n(&raw.bytes[std::size_t(y) * raw.width], raw.width,
                        &bottomUp[std::size_t(raw.height - 1 - y) * raw.width]);
        auto debayer = Wrenlox().entry<WrenloxDeBayerV2Fn>("Wrenlox_deBayerV2");
        PulledFrame rebuilt = colour;
        ASSERT_EQ(debayer(fourCc, raw.width, raw.height, bottomUp.data(), rebuilt.bytes.data(), 8, 24), 0);
        // The rebuilt picture is bottom-up too; compare channel means.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(MeanChannel8(rebuilt, c, 3) / MeanChannel8(colour, c, 3), 1.0, 0.04) << c;
    }
}

TEST(WrenloxFrames, SoftwareTriggerDeliversExactlyTheFramesAsked)
{
    CameraHarness cam("SCM2000T");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_EQ(cam->SetOption(kOptionTrigger, 1), S_OK);
    ASSERT_TRUE(cam.start());
    // Stills pass through the stream's loop without a trigger; video frames do not.
    ASSERT_TRUE(cam.snapAndWait());
    ASSERT_TRUE(cam.snapAndWait());
    EXPECT_EQ(cam.images.load(), 0);
    ASSERT_EQ(cam->Trigger(3), S_OK);
    ASSERT_TRUE(cam.waitForImages(3));
    ASSERT_TRUE(cam.snapAndWait());
    EXPECT_EQ(cam.images.load(), 3);
    // Triggering continuously runs until cancelled; a frame already begun may
    // still arrive, none after it.
    ASSERT_EQ(cam->Trigger(0xFFFF), S_OK);
    ASSERT_TRUE(cam.waitForImages(8));
    ASSERT_EQ(cam->Trigger(0), S_OK);
    ASSERT_TRUE(cam.snapAndWait());
    const int settled = cam.images.load();
    ASSERT_TRUE(cam.snapAndWait());
    ASSERT_TRUE(cam.snapAndWait());
    EXPECT_EQ(cam.images.load(), settled);
}

// Every third software trigger is lost: no frame comes for it, and the camera
// reports it with event 7 unless it is set to stay silent. The calls are counted
// by argument for the tests of the callers.
TEST(WrenloxFrames, LostSoftwareTriggersAreReportedOrLeftSilent)
{
    using TriggerCallsFn = unsigned (*)(camsdk::ICameraDevice*, unsigned short);
    auto calls = Wrenlox().entry<TriggerCallsFn>("WrenloxSim_TriggerCalls");
    ASSERT_TRUE(calls);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        setenv("WRENLOX_LOSE_TRIGGER", silent ? "3,silent" : "3", 1);
        CameraHarness cam("SCM0800TS");
        unsetenv("WRENLOX_LOSE_TRIGGER");
        ASSERT_EQ(cam->SetResolution(1), S_OK);
        ASSERT_EQ(cam->SetOption(kOptionTrigger, 1), S_OK);
        ASSERT_TRUE(cam.start());
        for (int i = 1; i <= 6; ++i) {
            ASSERT_EQ(cam->Trigger(1), S_OK);
            const int expectedImages = i - i / 3;
            const int expectedLost = silent ? 0 : i / 3;
            if (i % 3 == 0 && silent) {
                ASSERT_TRUE(cam.snapAndWait()); // a frame begun would have arrived by now
            } else {
                const auto until = DeadlineIn(std::chrono::seconds(15));
                while ((cam.images.load() < expectedImages || cam.lostTriggers.load() < expectedLost) &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(cam.images.load(), expectedImages) << i;
            EXPECT_EQ(cam.lostTriggers.load(), expectedLost) << i;
        }
        EXPECT_EQ(calls(cam.get(), 1), 6u);
        EXPECT_EQ(calls(cam.get(), 0), 0u);
    }
}

// A camera off its line (cable pulled, or a frame that never comes) reports it
// once with its event and sends nothing more; an unplugged camera is not listed
// and cannot start until it is plugged in again. A camera another program holds
// fails to start as busy.
TEST(WrenloxFrames, ACameraOffItsLineSaysSoOnceAndStartsAgainWhenBack)
{
    using FaultFn = HRESULT (*)(const char*, int);
    auto fault = Wrenlox().entry<FaultFn>("WrenloxSim_Fault");
    auto enumerate = Wrenlox().entry<WrenloxEnumV2Fn>("Wrenlox_EnumV2");
    ASSERT_TRUE(fault && enumerate);
    const char* id = "wrenlox:SCM1200C";
    const auto listed = [&] {
        WrenloxDeviceEntry list[kWrenloxMaxDevices];
        return enumerate(list) == 1;
    };
    EXPECT_EQ(fault(id, 99), E_INVALIDARG);
    const struct
    {
        int fault;
        int event;
        bool listedMeanwhile;
    } rows[] = {{1, kCameraEventDisconnected, false}, {2, kCameraEventNoFrameTimeout, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        CameraHarness cam("SCM1200C");
        ASSERT_TRUE(cam.start());
        ASSERT_TRUE(cam.waitForImages(3));
        ASSERT_EQ(fault(id, row.fault), S_OK);
        const auto until = DeadlineIn(std::chrono::seconds(10));
        while (cam.lastEvent.load() != row.event && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(cam.lastEvent.load(), row.event);
        const int images = cam.images.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(cam.images.load(), images) << "frames after the failure";
        EXPECT_EQ(listed(), row.listedMeanwhile);
        cam.stop();
        EXPECT_EQ(cam->StartPullMode(nullptr, nullptr) >= 0, row.listedMeanwhile);
        cam.stop();
        ASSERT_EQ(fault(id, 0), S_OK);
        EXPECT_TRUE(listed());
        ASSERT_TRUE(cam.start());
        EXPECT_TRUE(cam.waitForImages(images + 3));
    }
    ASSERT_EQ(fault(id, 3), S_OK);
    {
        CameraHarness cam("SCM1200C");
        EXPECT_EQ(cam->StartPullMode(nullptr, nullptr), HRESULT(0x800700AA));
    }
    ASSERT_EQ(fault(id, 0), S_OK);
}

TEST(WrenloxFrames, ExternalTriggerDeliversBurstsOfFramesPerTrigger)
{
    CameraHarness cam("SCM2000T");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_EQ(cam->IoControl(0, 18, 2, nullptr), S_OK);
    ASSERT_EQ(cam->SetOption(kOptionTrigger, 2), S_OK);
    ASSERT_TRUE(cam.start());
    ASSERT_TRUE(cam.waitForImages(4));
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullRgb24));
    EXPECT_TRUE(f.info.flags & kFrameInfoShutterSequence);
    unsigned short frames = 0;
    ASSERT_EQ(cam->GetFramesPerTrigger(&frames), S_OK);
    EXPECT_EQ(frames, 2);
}

TEST(WrenloxFrames, CoolingMovesTheTemperatureToTheTarget)
{
    CameraHarness cam("ATR3CMOS08300KPA");
    short start = 0, later = 0;
    ASSERT_EQ(cam->GetTemperature(&start), S_OK);
    ASSERT_EQ(cam->SetTargetTemperature(-100), S_OK);
    ASSERT_EQ(cam->SetTecOn(1), S_OK);
    // The sensor takes seconds to cool (ThermalModelTest follows it exactly);
    // here it is enough that it moves towards the target and stays short of it.
    const auto until = DeadlineIn(std::chrono::seconds(20));
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(cam->GetTemperature(&later), S_OK);
    } while (later >= start - 20 && std::chrono::steady_clock::now() < until);
    EXPECT_LT(later, start - 20);
    EXPECT_GT(later, -100);
    ASSERT_EQ(cam->SetTargetTemperature(401), E_INVALIDARG);
}

TEST(WrenloxFrames, SlowConsumerLosesFramesNotTime)
{
    // 60 frames a second while the consumer takes one now and then: the camera
    // keeps its pace and the consumer always gets the newest frame.
    CameraHarness cam("SCM1080P60", false);
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_EQ(cam->SetAutoExposure(0), S_OK);
    ASSERT_EQ(cam->SetExposureTime(5000), S_OK);
    ASSERT_TRUE(cam.start());
    PulledFrame first, second;
    ASSERT_TRUE(cam.freshFrame(first, kPullRgb24));
    // The consumer looks away while six frames go by.
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 6));
    second = first;
    ASSERT_EQ(cam->PullImage(second.bytes.data(), kPullRgb24, 0, &second.info), S_OK);
    EXPECT_GE(second.info.sequence, first.info.sequence + 6);
    // A frame is handed out once: pulling again gives nothing or a newer frame
    // (one may have arrived in between on a busy machine).
    PulledFrame third = second;
    const HRESULT again = cam->PullImage(third.bytes.data(), kPullRgb24, 0, &third.info);
    if (again == S_OK)
        EXPECT_GT(third.info.sequence, second.info.sequence) << "a frame is handed out once";
    else
        EXPECT_EQ(again, S_FALSE);
}

TEST(WrenloxFrames, DarkFieldCaptureAndCorrection)
{
    CameraHarness cam("SCM1200M");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 15000, 100);
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    const int hot = IsolatedBrightPixels(f);
    EXPECT_GT(hot, 50) << "the sensor's hot pixels show";

    EXPECT_EQ(cam->CaptureDarkField(), E_FAIL) << "the frame count comes first";
    ASSERT_EQ(cam->SetOption(kOptionDarkField, int(0xFF000000u | 3u)), S_OK);
    ASSERT_EQ(cam->CaptureDarkField(), S_OK);
    int state = 0;
    for (int i = 0; i < 1000 && (state & 0xFF) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(cam->GetOption(kOptionDarkField, &state), S_OK);
    }
    EXPECT_EQ(state, 2) << "captured, and off until switched on";
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    const double scene = MeanChannel8(f, 0, 1);
    EXPECT_GT(IsolatedBrightPixels(f), hot / 2);

    // The dark field was taken with the lens covered: the correction takes the hot
    // pixels away and leaves the scene.
    ASSERT_EQ(cam->SetOption(kOptionDarkField, 1), S_OK);
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    EXPECT_LE(IsolatedBrightPixels(f), hot / 10);
    EXPECT_NEAR(MeanChannel8(f, 0, 1), scene, scene * 0.05);
    ASSERT_EQ(cam->SetOption(kOptionDarkField, 0), S_OK);
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    EXPECT_GT(IsolatedBrightPixels(f), hot / 2);
}

TEST(WrenloxFrames, DynamicDefectCorrectionTakesTheHotPixelsAway)
{
    // The star field at the factory exposure: a dark sky where the hot pixels stand out.
    CameraHarness cam("ATR3CMOS08300KPA");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_EQ(cam->SetAutoExposure(0), S_OK); // the picture holds still
    ASSERT_TRUE(cam.start());
    int option = 0;
    ASSERT_EQ(cam->GetOption(kOptionDynamicDefect, &option), S_OK);
    EXPECT_EQ(option, 10 << 16) << "off from the factory";
    PulledFrame f;
    ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
    const int hot = IsolatedBrightPixels(f);
    const double scene = MeanChannel8(f, 0, 1);
    ASSERT_GT(hot, 20);

    // Threshold and weight, and the share of the hot pixels left at most and at
    // least: a weight of 0 or a threshold of 1.0 corrects nothing, a high threshold
    // leaves the weaker ones.
    const struct { int threshold, weight; double most, least; } cases[] = {
        {13, 100, 0.1, 0.0}, {10, 100, 1.1, 0.9}, {13, 0, 1.1, 0.9}, {30, 100, 0.5, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << " / " << c.weight);
        ASSERT_EQ(cam->SetOption(kOptionDynamicDefect, c.threshold << 16 | c.weight), S_OK);
        ASSERT_TRUE(cam.freshFrame(f, kPullGrey8));
        const int left = IsolatedBrightPixels(f);
        EXPECT_LE(left, hot * c.most);
        EXPECT_GE(left, hot * c.least);
        EXPECT_NEAR(MeanChannel8(f, 0, 1), scene, scene * 0.02) << "the sky stays";
    }
    EXPECT_EQ(cam->SetOption(kOptionDynamicDefect, 9 << 16 | 100), E_INVALIDARG);
}

TEST(WrenloxFrames, HistogramsAndBlackBalanceComeFromTheCameraThread)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ASSERT_TRUE(cam.start());
    CameraRef<ICameraDeviceEx> ex;
    ASSERT_EQ(cam->QueryInterface(kIidCameraDeviceEx, ex.out()), S_OK);
    struct Counts
    {
        std::atomic<int> calls{0};
        std::atomic<unsigned long long> total{0};
    } counts;
    auto onHistogram = [](const unsigned*, const unsigned*, const unsigned*, const unsigned* grey, void* c) {
        auto* k = static_cast<Counts*>(c);
        unsigned long long sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += grey[i];
        k->total = sum;
        ++k->calls;
    };
    ASSERT_EQ(ex->SetHistogramCallback(onHistogram, &counts, 3), S_OK);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_GT(counts.calls.load(), 0);
    EXPECT_EQ(counts.total.load(), 680ull * 510ull) << "every pixel counted once";
    ASSERT_EQ(ex->SetHistogramCallback(nullptr, nullptr, 0), S_OK);
    const int calls = counts.calls.load();
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_EQ(counts.calls.load(), calls) << "switched off means no more calls";

    // One-push black balance takes the signal in its rectangle as the offsets.
    std::atomic<int> pushed{0};
    ASSERT_EQ(cam->BlackBalanceOnce([](const unsigned short*, void* c) { ++*static_cast<std::atomic<int>*>(c); },
                                    &pushed),
              S_OK);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_EQ(pushed.load(), 1);
    unsigned short offsets[3] = {};
    ASSERT_EQ(cam->GetBlackBalance(offsets), S_OK);
    EXPECT_GT(offsets[2], 0);
    EXPECT_GT(offsets[0], offsets[2]) << "red, green, blue: the warm light leaves more red than blue";
}

TEST(WrenloxFrames, YuvFormatsShareChromaAlongARow)
{
    CameraHarness cam("IPX1300PF");
    ASSERT_TRUE(cam.start());
    // The chroma (B - Y, R - Y) of a pixel, in 8-bit steps.
    auto chroma = [](const PulledFrame& f, int x, int y) {
        const std::size_t stride = (std::size_t(f.width) * 24 + 31) / 32 * 4;
        const std::uint8_t* p = &f.bytes[stride * std::size_t(y) + std::size_t(x) * 3];
        const double lum = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
        return std::pair<double, double>{p[0] - lum, p[2] - lum};
    };
    // The largest chroma step inside groups of `n` and across their borders.
    auto steps = [&](const PulledFrame& f, int n) {
        double inside = 0, across = 0;
        for (int y = 0; y < f.height; y += 7)
            for (int x = 1; x < f.width; ++x) {
                const auto [u0, v0] = chroma(f, x - 1, y);
                const auto [u1, v1] = chroma(f, x, y);
                const double d = std::max(std::abs(u1 - u0), std::abs(v1 - v0));
                (x % n ? inside : across) = std::max(x % n ? inside : across, d);
            }
        return std::pair<double, double>{inside, across};
    };
    for (auto [format, group] : {std::pair{6, 2}, std::pair{5, 4}}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(cam->SetOption(kOptionPixelFormat, format), S_OK);
        PulledFrame f;
        ASSERT_TRUE(cam.freshFrame(f, 24));
        const auto [inside, across] = steps(f, group);
        EXPECT_LE(inside, 2.5) << "rounding to 8 bits only";
        EXPECT_GT(across, 10.0) << "the scene's colours still change between groups";
    }
    ASSERT_EQ(cam->SetOption(kOptionPixelFormat, 0), S_OK);
    PulledFrame raw;
    ASSERT_TRUE(cam.freshFrame(raw, 24));
    EXPECT_GT(steps(raw, 2).first, 10.0) << "RAW8 keeps each pixel's own colour";
}

TEST(WrenloxFrames, HighConversionGainQuietsTheDarkArea)
{
    CameraHarness cam("ATR3CMOS08300KPA");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ASSERT_EQ(cam->SetAutoExposure(0), S_OK); // the picture holds still
    ASSERT_TRUE(cam.start());
    ManualExposure(cam, 1000, 400);
    // Noise of the darkest corner from differences of neighbours (the stars are
    // few, and a median of rows keeps them out).
    auto darkNoise = [&](int gain) {
        EXPECT_EQ(cam->SetOption(kOptionConversionGain, gain), S_OK);
        PulledFrame f;
        EXPECT_TRUE(cam.freshFrame(f, kPullRgb48));
        const std::size_t stride = (std::size_t(f.width) * 48 + 31) / 32 * 4;
        std::vector<double> rows;
        for (int y = 0; y < 32; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(&f.bytes[stride * std::size_t(y)]);
            double sq = 0;
            for (int x = 1; x < 64; ++x) {
                const double d = double(row[x * 3 + 1]) - row[(x - 1) * 3 + 1];
                sq += d * d;
            }
            rows.push_back(sq / 63);
        }
        std::nth_element(rows.begin(), rows.begin() + 16, rows.end());
        return std::sqrt(rows[16] / 2);
    };
    const double lcg = darkNoise(0);
    const double hcg = darkNoise(1);
    ASSERT_GT(lcg, 0.0);
    EXPECT_LE(hcg, lcg * 2.0 / 3.0);
}

namespace {

// A cooled camera on the stars scene whose cooler settles within a second.
constexpr const char* kFastCoolerCatalogue = R"({"models": [
  {"name": "FASTCOOLSKY", "default": true, "scene": "stars",
   "flags": ["Cmos", "Raw8", "Raw16", "Tec", "TecOnOff", "GetTemperature"],
   "resolutions": [[640, 480]], "pixelSize": [3.75, 3.75], "bitDepth": 16, "pattern": "RGGB",
   "gain": [100, 1600, 100], "exposure": [100, 1000000, 100000], "maxFps": 30,
   "tecVoltageMax": 1000, "coolerTimeConstant": 0.2}]})";

// The green samples of an RGB48 frame.
std::vector<double> Green48(const PulledFrame& f)
{
    const std::size_t stride = (std::size_t(f.width) * 48 + 31) / 32 * 4;
    std::vector<double> green;
    green.reserve(std::size_t(f.width) * std::size_t(f.height));
    for (int y = 0; y < f.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(&f.bytes[stride * std::size_t(y)]);
        for (int x = 0; x < f.width; ++x)
            green.push_back(row[3 * x + 1]);
    }
    return green;
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The noise of one raw sample: from the difference of two frames of the still
// scene, so that the scene and the sensor's fixed pattern cancel.
double TemporalRawNoise(CameraHarness& cam)
{
    PulledFrame a, b;
    const bool pulled = cam.freshFrame(a, kPullRaw) && cam.freshFrame(b, kPullRaw);
    EXPECT_TRUE(pulled) << "two raw frames";
    if (!pulled)
        return std::nan(""); // no frames to compare: fails the caller's comparison, reads nothing
    unsigned fourCc = 0, depth = 8;
    cam->GetRawFormat(&fourCc, &depth);
    const std::size_t size = depth > 8 ? 2 : 1;
    const std::size_t n = std::size_t(a.width) * std::size_t(a.height);
    double sum = 0, sq = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t x = 0, y = 0;
        std::memcpy(&x, &a.bytes[size * i], size);
        std::memcpy(&y, &b.bytes[size * i], size);
        const double d = double(x) - double(y);
        sum += d;
        sq += d * d;
    }
    const double mean = sum / double(n);
    return std::sqrt(std::max(0.0, sq / double(n) - mean * mean) / 2.0);
}

// Frames a second, counted over `frames` image events after the next one.
double DeliveredRate(CameraHarness& cam, int frames)
{
    if (!cam.waitForImages(cam.images.load() + 1))
        return 0.0;
    const int first = cam.images.load();
    const auto start = std::chrono::steady_clock::now();
    if (!cam.waitForImages(first + frames))
        return 0.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (cam.images.load() - first) / seconds;
}

} // namespace

TEST(WrenloxFrames, TheBrightestSkyPixelsFallByMoreThanHalfSixDegreesCooler)
{
    const std::string path = testing::TempDir() + "/fast-cooler-catalogue.json";
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(kFastCoolerCatalogue, file);
        std::fclose(file);
    }
    setenv("WRENLOX_CATALOGUE", path.c_str(), 1);
    struct Restore
    {
        ~Restore() { unsetenv("WRENLOX_CATALOGUE"); }
    } restore;

    CameraHarness cam("FASTCOOLSKY");
    ASSERT_TRUE(cam.get());
    ASSERT_EQ(cam->SetOption(kOptionHighBitDepth, 1), S_OK);
    ManualExposure(cam, 100000, 100); // the factory exposure
    ASSERT_TRUE(cam.start());
    short celsius10 = 0;
    ASSERT_EQ(cam->GetTemperature(&celsius10), S_OK);
    ASSERT_EQ(celsius10, 250) << "the sensor starts at the ambient temperature";
    PulledFrame warm;
    ASSERT_TRUE(cam.freshFrame(warm, kPullRgb48));

    // The sky's pixels: those whose eight neighbours all show the sky, which
    // leaves out the stars and keeps the sensor's single hot pixels.
    const int w = warm.width, h = warm.height;
    const std::vector<double> warmGreen = Green48(warm);
    const double sky = Median(warmGreen);
    std::vector<std::size_t> background;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            bool clear = true;
            for (int dy = -1; dy <= 1 && clear; ++dy)
                for (int dx = -1; dx <= 1 && clear; ++dx)
                    if ((dx || dy) && warmGreen[std::size_t((y + dy) * w + x + dx)] > sky + 600)
                        clear = false;
            if (clear)
                background.push_back(std::size_t(y * w + x));
        }
    ASSERT_GT(background.size(), std::size_t(w * h) * 9 / 10);
    // The mean of the brightest 0.1 % of the sky's pixels, above the sky itself:
    // the scene's light does not cool with the sensor, its dark signal does.
    auto brightest = [&](const std::vector<double>& green) {
        std::vector<double> values;
        for (std::size_t i : background)
            values.push_back(green[i]);
        const std::size_t n = std::max<std::size_t>(1, values.size() / 1000);
        std::partial_sort(values.begin(), values.begin() + std::ptrdiff_t(n), values.end(), std::greater<>());
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += values[i];
        return sum / double(n) - Median(green);
    };

    ASSERT_EQ(cam->SetTargetTemperature(180), S_OK);
    ASSERT_EQ(cam->SetTecOn(1), S_OK);
    const auto until = DeadlineIn(std::chrono::seconds(10));
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(cam->GetTemperature(&celsius10), S_OK);
    } while (celsius10 > 182 && std::chrono::steady_clock::now() < until);
    ASSERT_LE(celsius10, 190) << "6 degrees cooler";
    PulledFrame cool;
    ASSERT_TRUE(cam.freshFrame(cool, kPullRgb48));
    const double before = brightest(warmGreen), after = brightest(Green48(cool));
    ASSERT_GT(before, 1000.0) << "hot pixels stand out of the sky";
    EXPECT_LT(after, before / 2);
    EXPECT_GT(after, before / 3) << "and follow the temperature, not the noise";
}

TEST(WrenloxFrames, BinAveragesThePixelsItJoinsWhereSkipTakesOne)
{
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetOption(kOptionHighBitDepth, 1), S_OK); // 12-bit raw: the noise is not lost to rounding
    ManualExposure(cam, 20000, 100);
    ASSERT_TRUE(cam.start());
    // Resolution, and how much noisier "skip" is than "bin" there: the square
    // root of the sensor pixels one pixel covers (2048 x 1536 over the size).
    const struct
    {
        unsigned resolution;
        double ratio;
    } cases[] = {{0, 1.0}, {1, 2.0}, {2, 2048.0 / 680.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        ASSERT_EQ(cam->SetResolution(c.resolution), S_OK);
        ASSERT_EQ(cam->SetSampleMode(0), S_OK);
        const double bin = TemporalRawNoise(cam);
        ASSERT_EQ(cam->SetSampleMode(1), S_OK);
        const double skip = TemporalRawNoise(cam);
        ASSERT_GT(bin, 0.5);
        EXPECT_NEAR(skip / bin, c.ratio, 0.12 * c.ratio);
    }
}

TEST(WrenloxFrames, TheFrameRateRangeFollowsBandwidthAndDepthAndIsReported)
{
    CameraHarness cam("ATR3CMOS08300KPA");
    ASSERT_EQ(cam->SetResolution(1), S_OK);
    ManualExposure(cam, 20000, 100);
    ASSERT_TRUE(cam.start());
    auto option = [&](unsigned id) {
        int value = -1;
        EXPECT_EQ(cam->GetOption(id, &value), S_OK);
        return value;
    };
    // A few frames go by: nothing changed, nothing is reported.
    ASSERT_TRUE(cam.waitForImages(3));
    EXPECT_EQ(cam.rateRanges.load(), 0);
    EXPECT_EQ(option(kOptionFrameRateMax), 200);

    // Half the bandwidth halves the greatest rate, and the stream says so once.
    ASSERT_EQ(cam->SetOption(kOptionBandwidth, 50), S_OK);
    EXPECT_EQ(option(kOptionFrameRateMax), 100);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_EQ(cam.rateRanges.load(), 1);

    // A rate chosen inside the range changes no range; the same bandwidth again neither.
    ASSERT_EQ(cam->SetOption(kOptionFrameRate, 80), S_OK);
    ASSERT_EQ(cam->SetOption(kOptionBandwidth, 50), S_OK);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_EQ(cam.rateRanges.load(), 1);

    // More than 8 bits a sample halve it again; the chosen rate keeps within it.
    ASSERT_EQ(cam->SetOption(kOptionHighBitDepth, 1), S_OK);
    EXPECT_EQ(option(kOptionFrameRateMax), 50);
    EXPECT_EQ(option(kOptionFrameRate), 50);
    ASSERT_TRUE(cam.waitForImages(cam.images.load() + 3));
    EXPECT_EQ(cam.rateRanges.load(), 2);
}

// Frames arrive at the rate the settings give, the time to render one included.
TEST(WrenloxFrames, DeliveredFrameRateFollowsThePreciseRateAndTheSpeed)
{
    if (kSlowBuildFactor > 1)
        GTEST_SKIP() << "rendering a frame takes longer than the rate allows in a sanitizer build";
    {
        CameraHarness cam("ATR3CMOS08300KPA");
        ASSERT_EQ(cam->SetResolution(1), S_OK);
        ManualExposure(cam, 20000, 100);
        ASSERT_EQ(cam->SetOption(kOptionFrameRate, 100), S_OK); // 10.0 a second
        ASSERT_TRUE(cam.start());
        EXPECT_NEAR(DeliveredRate(cam, 10), 10.0, 1.2);
    }
    // The slowest USB speed gives a quarter of the model's 30 frames a second.
    CameraHarness cam("SCM1200C");
    ASSERT_EQ(cam->SetResolution(2), S_OK);
    ManualExposure(cam, 20000, 100);
    ASSERT_EQ(cam->SetSpeed(0), S_OK);
    ASSERT_TRUE(cam.start());
    EXPECT_NEAR(DeliveredRate(cam, 8), 7.5, 1.0);
}
