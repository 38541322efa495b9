// Every model of the catalogue goes through the same checks, in the manner of a
// camera-adapter conformance suite: it opens, streams frames of the announced
// size and depth, keeps every option it has within its range, answers E_NOTIMPL
// for those it lacks, and falls silent once stopped.

#include "tests/libs/wrenlox/CameraHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace camsdk;

namespace {

// Puts every camera model the library lists through one series of checks. AllModels collects the
// list, and the test then opens each model by name in a harness of its own, streams at its last
// resolution and examines frame size and sample depth. CheckOptions and CheckRanges follow, the
// first driven by a table that pairs each option with a value to accept and one to refuse. They
// come after the frame checks because they leave settings changed, and the stop comes last to show
// that the events end with it.
struct OptionCase
{
    unsigned option;
    int valid;
    int invalid;
};

// A value every model that has the option takes, and one none takes.
constexpr OptionCase kOptions[] = {
    {kOptionHighBitDepth, 1, 2}, {kOptionToneCurve, 1, 3}, {kOptionTrigger, 1, 9},
    {kOptionTargetTemperature, -50, 500}, {kOptionAutoExposurePolicy, 2, 4}, {kOptionDemosaic, 1, 2},
    {kOptionBlackLevel, 4, 100000}, {kOptionBinning, 2, 9}, {kOptionRotate, 90, 45},
    {kOptionConversionGain, 1, 3}, {kOptionPixelFormat, 0, 7}, {kOptionSharpening, 100, 600},
    {kOptionFocusPosition, 100, 100000}, {kOptionFocusMode, 1, 2}, {kOptionAutoFocusZone, 3, 99},
    {kOptionAutoExposureThreshold, 10, 100}, {kOptionFrameRate, 100, 100000}, {kOptionBandwidth, 50, 101},
    {kOptionSequencer, 1, 2}, {kOptionSequencerSteps, 3, 256}, {kOptionNoiseReduction, 50, 101},
    {kOptionHeater, 1, 1000}, {kOptionLowNoise, 1, 2}, {kOptionShutterMode, 1, 2},
    {kOptionLightSource, 10, 1000}, {kOptionAntiShutterEffect, 1, 2}, {kOptionHighFullWell, 1, 2},
    {kOptionDynamicDefect, (20 << 16) | 50, 5 << 16}, {kOptionHdrThresholdK, (200 << 16) | 5, 0},
    {kOptionHdrB, 100, 5000},
};
// Read-only describes what the test does with these: it reads them and tries no write. The dark
// field option, for one, does take writes in the frame tests.
constexpr unsigned kReadOnlyOptions[] = {kOptionTecVoltage, kOptionTecVoltageMax, kOptionAutoFocusState,
                                         kOptionFrameRateMax, kOptionFrameRateMin, kOptionHeaterMax,
                                         kOptionLightSourceMax, kOptionFlatField, kOptionDarkField};

std::vector<WrenloxDeviceEntry> AllModels()
{
    SelectModels("all");
    // The enumeration is given an array but not its length, so the list has the greatest size
    // before the call and is cut to the returned count afterwards. A missing entry point leaves it
    // empty, which the test's minimum count catches.
    std::vector<WrenloxDeviceEntry> list(kWrenloxMaxDevices);
    auto enumerate = Wrenlox().entry<WrenloxEnumV2Fn>("Wrenlox_EnumV2");
    list.resize(enumerate ? enumerate(list.data()) : 0);
    return list;
}

std::string Narrow(const char16_t* s)
{
    std::string out;
    // Keeps the low byte of each unit, which is right for ASCII names. The result goes back to the
    // library as the model to open.
    for (; *s; ++s)
        out.push_back(char(*s));
    return out;
}

void CheckOptions(ICameraDevice* cam)
{
    // Options already tested keep their valid values, so each later one is tried with the earlier
    // ones in force.
    for (const auto& c : kOptions) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        int value = -12345;
        const HRESULT read = cam->GetOption(c.option, &value);
        // A model lacking an option must say so for writing as well as reading, even when the
        // value would be a good one.
        if (read == E_NOTIMPL) {
            EXPECT_EQ(cam->SetOption(c.option, c.valid), E_NOTIMPL);
            continue;
        }
        // A failed ASSERT leaves this helper only; the test itself goes on with CheckRanges.
        ASSERT_EQ(read, S_OK);
        EXPECT_EQ(cam->SetOption(c.option, c.valid), S_OK);
        ASSERT_EQ(cam->GetOption(c.option, &value), S_OK);
        EXPECT_EQ(value, c.valid);
        EXPECT_EQ(cam->SetOption(c.option, c.invalid), E_INVALIDARG);
        ASSERT_EQ(cam->GetOption(c.option, &value), S_OK);
        EXPECT_EQ(value, c.valid) << "a refused value must change nothing";
    }
    for (unsigned option : kReadOnlyOptions) {
        int value = 0;
        const HRESULT read = cam->GetOption(option, &value);
        EXPECT_TRUE(read == S_OK || read == E_NOTIMPL) << option;
    }
    int value = 0;
    EXPECT_EQ(cam->GetOption(12345, &value), E_NOTIMPL);
}

void CheckRanges(ICameraDevice* cam)
{
    unsigned tmin = 0, tmax = 0, tdef = 0;
    ASSERT_EQ(cam->GetExposureTimeRange(&tmin, &tmax, &tdef), S_OK);
    EXPECT_TRUE(tmin <= tdef && tdef <= tmax);
    unsigned t = 0;
    EXPECT_EQ(cam->SetExposureTime(tmax), S_OK);
    // One step past each end must be refused. The time read back afterwards still has to be the
    // maximum, which shows that neither refused call changed it.
    EXPECT_EQ(cam->SetExposureTime(tmax + 1), E_INVALIDARG);
    // The subtraction is unsigned: a minimum of 0 would wrap to 4294967295 instead of becoming
    // negative.
    EXPECT_EQ(cam->SetExposureTime(tmin - 1), E_INVALIDARG);
    ASSERT_EQ(cam->GetExposureTime(&t), S_OK);
    EXPECT_EQ(t, tmax);
    // The stream is still running, and at the longest exposure its frames would take far longer to
    // arrive.
    EXPECT_EQ(cam->SetExposureTime(tdef), S_OK);

    unsigned short gmin = 0, gmax = 0, gdef = 0, g = 0;
    ASSERT_EQ(cam->GetGainRange(&gmin, &gmax, &gdef), S_OK);
    EXPECT_EQ(cam->SetGain(gmax), S_OK);
    // The sum is computed as int and cut back to 16 bits: 1600 gives 1601, but a maximum of 65535
    // would wrap to 0.
    EXPECT_EQ(cam->SetGain(std::uint16_t(gmax + 1)), E_INVALIDARG);
    EXPECT_EQ(cam->SetGain(std::uint16_t(gmin - 1)), E_INVALIDARG);
    ASSERT_EQ(cam->GetGain(&g), S_OK);
    EXPECT_EQ(g, gmax);

    EXPECT_EQ(cam->SetAutoExposureTarget(15), E_INVALIDARG);
    EXPECT_EQ(cam->SetAutoExposureTarget(221), E_INVALIDARG);
    EXPECT_EQ(cam->SetAutoExposureTarget(150), S_OK);

    // A monochrome model has no colour settings, so it answers E_NOTIMPL to good and bad values
    // alike. A colour model refuses only the bad ones, with E_INVALIDARG.
    const bool mono = cam->IsMonochrome() != 0;
    EXPECT_EQ(cam->SetTempTint(1999, 1000), mono ? E_NOTIMPL : E_INVALIDARG);
    EXPECT_EQ(cam->SetTempTint(4000, 800), mono ? E_NOTIMPL : S_OK);
    EXPECT_EQ(cam->SetHue(181), mono ? E_NOTIMPL : E_INVALIDARG);
    EXPECT_EQ(cam->SetGamma(19), E_INVALIDARG);
    EXPECT_EQ(cam->SetContrast(101), E_INVALIDARG);
    EXPECT_EQ(cam->SetRoi(0, 0, 8, 8), E_INVALIDARG);
    CameraRect outside{0, 0, 100000, 100};
    EXPECT_EQ(cam->SetExposureRect(&outside), E_INVALIDARG);
    EXPECT_EQ(cam->SetAdOffset(300), E_INVALIDARG);
}

} // namespace

TEST(WrenloxConformance, EveryCatalogueModel)
{
    ASSERT_TRUE(Wrenlox().loaded());
    const auto models = AllModels();
    // An empty or short list would let the loop below pass with little or nothing checked.
    ASSERT_GE(models.size(), 9u);
    for (const auto& entry : models) {
        const std::string name = Narrow(entry.displayName);
        SCOPED_TRACE(name);
        // Opening narrows the environment's model choice to this one name, so the full list has to
        // be complete before the loop begins.
        CameraHarness cam(name);
        ASSERT_NE(cam.get(), nullptr);
        // Compares pointers: the open camera must refer to the very model description that the
        // enumeration gave, not to an equal copy.
        ASSERT_EQ(cam->GetModel(), entry.model);
        EXPECT_EQ(cam->GetResolutionCount(), int(entry.model->previewCount));

        // A smaller window keeps the checks quick on the large sensors.
        const int last = cam->GetResolutionCount() - 1;
        ASSERT_EQ(cam->SetResolution(unsigned(last)), S_OK);
        ASSERT_TRUE(cam.start());

        PulledFrame frame;
        ASSERT_TRUE(cam.freshFrame(frame, kPullRgb24));
        int w = 0, h = 0;
        ASSERT_EQ(cam->GetResolution(unsigned(last), &w, &h), S_OK);
        EXPECT_EQ(frame.width, w);
        EXPECT_EQ(frame.height, h);

        // Samples stay within the announced depth, in both depths.
        for (int high : {0, 1}) {
            // A model without the option still gets one pass at the depth it has, so the refusal
            // counts only when the high depth is asked for.
            if (cam->SetOption(kOptionHighBitDepth, high) == E_NOTIMPL && high)
                continue;
            unsigned fourCc = 0, depth = 0;
            // Asked after the option is set, since the announced depth is expected to follow it.
            ASSERT_EQ(cam->GetRawFormat(&fourCc, &depth), S_OK);
            EXPECT_EQ(fourCc == kFourCcMono, cam->IsMonochrome() != 0);
            PulledFrame raw;
            ASSERT_TRUE(cam.freshFrame(raw, kPullRaw));
            unsigned maximum = 0;
            // Deeper samples take two bytes, low byte first: 0xFF and 0x0F make 4095, just under
            // the limit of 4096 for 12 bits. At 8 bits nothing is scanned, as a byte cannot exceed
            // its depth, and the maximum stays 0.
            if (depth > 8)
                for (std::size_t i = 0; i + 1 < raw.bytes.size(); i += 2)
                    maximum = std::max<unsigned>(maximum, raw.bytes[i] | raw.bytes[i + 1] << 8);
            EXPECT_LT(maximum, 1u << depth);
        }

        CheckOptions(cam.get());
        CheckRanges(cam.get());

        // Once stopped, the camera calls nobody.
        cam.stop();
        // Counted once stop() has returned, so events during the stop are allowed; one arriving in
        // the 150 ms after it fails the check.
        const int events = cam.events.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(cam.events.load(), events);
    }
}
