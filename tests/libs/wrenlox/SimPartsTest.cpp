// The simulated camera's parts on their own, on a clock the test moves: what
// depends on time is checked exactly, without waiting for it.

#include "libs/wrenlox/CameraPorts.h"
#include "libs/wrenlox/FieldCorrection.h"
#include "libs/wrenlox/ModelCatalogue.h"
#include "libs/wrenlox/SceneMotion.h"
#include "libs/wrenlox/SceneTexture.h"
#include "libs/wrenlox/SimCamera.h"
#include "libs/wrenlox/SimClock.h"
#include "libs/wrenlox/ThermalModel.h"
#include "libs/wrenlox/TriggerSchedule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace camsdk;
using namespace wrenlox;
using namespace std::chrono_literals;

namespace {

ModelSpec Model(std::uint64_t flags)
{
    ModelSpec m;
    m.name = "TestModel";
    m.flags = flags;
    m.ioLines = 1;
    m.resolutions = {{640, 480}};
    return m;
}

} // namespace

TEST(ThermalModelTest, TheSensorFollowsTheCoolerWithItsTimeConstant)
{
    struct Case
    {
        const char* what;
        std::uint64_t flags;
        bool tecOn;
        short target;        // tenths
        double settlesAtC;   // where the sensor ends
    };
    const Case cases[] = {
        {"no cooler", 0, true, -100, 25.0},
        {"cooler switched off", kModelFlagTec | kModelFlagTecOnOff, false, -100, 25.0},
        {"cooler aiming at -10", kModelFlagTec | kModelFlagTecOnOff, true, -100, -10.0},
        {"target beyond the cooler's reach", kModelFlagTec | kModelFlagTecOnOff, true, -300, -20.0},
        {"cooler always on, aiming at 0", kModelFlagTec, false, -100, 0.0},
    };
    for (const Case& c : cases) {
        const ModelSpec model = Model(c.flags);
        ManualClock clock;
        ThermalModel thermal(model, clock);
        CameraSettings s;
        s.tecOn = c.tecOn;
        s.targetTemperature = c.target;
        EXPECT_EQ(thermal.tenths(s), 250) << c.what << ": no time has passed";
        clock.advance(4s); // one time constant
        const double expected = c.settlesAtC + (25.0 - c.settlesAtC) * std::exp(-1.0);
        EXPECT_EQ(thermal.tenths(s), short(std::lround(expected * 10))) << c.what;
        clock.advance(120s);
        EXPECT_EQ(thermal.tenths(s), short(std::lround(c.settlesAtC * 10))) << c.what;
    }
}

TEST(ThermalModelTest, AChangedTargetCountsFromWhenItWasMade)
{
    const ModelSpec model = Model(kModelFlagTec | kModelFlagTecOnOff);
    ManualClock clock;
    ThermalModel thermal(model, clock);
    CameraSettings s;
    s.tecOn = false;
    clock.advance(60s); // a minute with the cooler off leaves the sensor where it was
    thermal.update(s);
    s.tecOn = true;
    s.targetTemperature = -100;
    EXPECT_EQ(thermal.tenths(s), 250);
    clock.advance(4s);
    EXPECT_EQ(thermal.tenths(s), short(std::lround((-10.0 + 35.0 * std::exp(-1.0)) * 10)));
}

TEST(CameraPortsTest, AGuidePulseLastsItsTimeOnTheCamerasClock)
{
    const ModelSpec model = Model(0);
    ManualClock clock;
    CameraPorts ports(model, clock);
    EXPECT_TRUE(ports.guideIdle());
    ASSERT_EQ(ports.guidePulse(2, 100), S_OK);
    EXPECT_FALSE(ports.guideIdle());
    clock.advance(99ms);
    EXPECT_FALSE(ports.guideIdle());
    clock.advance(1ms);
    EXPECT_TRUE(ports.guideIdle());

    ASSERT_EQ(ports.guidePulse(1, 60000), S_OK);
    ASSERT_EQ(ports.guidePulse(4, 0), S_OK) << "direction 4 with no time ends a pulse";
    EXPECT_TRUE(ports.guideIdle());

    for (const auto& [direction, ms] : {std::pair{5, 100}, {-1, 100}, {0, 0}, {0, 60001}, {4, 1}})
        EXPECT_EQ(ports.guidePulse(direction, ms), E_INVALIDARG) << direction << " " << ms;
    EXPECT_TRUE(ports.guideIdle()) << "a refused pulse leaves the port idle";
}

TEST(TriggerScheduleTest, TheInputPulsesAtItsPeriodAndAsksForABurst)
{
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    TriggerSchedule triggers;
    triggers.restart(start);
    triggers.takeInputPulse(start + 199ms, 3);
    EXPECT_FALSE(triggers.owesFrames()) << "before its period";
    triggers.takeInputPulse(start + 200ms, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(triggers.owesFrames()) << i;
        triggers.consume();
    }
    EXPECT_FALSE(triggers.owesFrames());
    EXPECT_EQ(triggers.nextInputPulse(), start + 400ms) << "the next period counts from the pulse";

    triggers.request(2);
    triggers.request(0);
    EXPECT_FALSE(triggers.owesFrames()) << "a zero count cancels";
    triggers.request(0xFFFF);
    triggers.consume();
    EXPECT_TRUE(triggers.owesFrames()) << "a continuous run is not used up";
    triggers.cancel();
    EXPECT_FALSE(triggers.owesFrames());
}

TEST(TriggerScheduleTest, TheSequencerStepsFollowTheTriggeredFrames)
{
    CameraSettings s;
    s.triggerMode = 1;
    s.sequencer = true;
    s.sequencerSteps = 3;
    s.exposureUs[1] = 1000;
    s.gain = 100;
    s.sequenceSteps[kOptionSequenceExposure | 1] = 2000;
    s.sequenceSteps[kOptionSequenceGain | 2] = 400;
    TriggerSchedule triggers;
    triggers.restart(std::chrono::steady_clock::now());
    struct Step
    {
        unsigned exposure;
        unsigned short gain;
    };
    const Step expected[] = {{1000, 100}, {2000, 100}, {1000, 400}, {1000, 100}};
    for (const Step& e : expected) {
        CameraSettings frame = s;
        triggers.applySequencerStep(s, frame);
        EXPECT_EQ(frame.exposureUs[1], e.exposure);
        EXPECT_EQ(frame.gain, e.gain);
        triggers.takeFrameNumber();
    }
}

TEST(FieldCorrectionTest, ACaptureAveragesItsFramesAndSwitchesTheCorrectionOn)
{
    FieldCorrection fields;
    CameraSettings s;
    EXPECT_FALSE(fields.startCapture(true)) << "the frame count comes first";
    EXPECT_FALSE(fields.setFrameCount(true, 0));
    EXPECT_FALSE(fields.setFrameCount(true, 100));
    ASSERT_TRUE(fields.setFrameCount(true, 2));
    ASSERT_TRUE(fields.startCapture(true));

    auto window = [](int width, float value) {
        FieldData w;
        w.width = width;
        w.height = 1;
        w.channels = 1;
        w.values.assign(std::size_t(width), value);
        return w;
    };
    // A frame of another size starts the sum again: it cannot be averaged with the rest.
    FieldCorrection::Progress p = fields.addFrame(window(4, 100.0f), s);
    EXPECT_EQ(p.value, 1);
    EXPECT_EQ(fields.state(true, s), 0 | 1 << 8 | 2 << 16);
    p = fields.addFrame(window(2, 1.0f), s);
    EXPECT_EQ(p.value, 1);
    p = fields.addFrame(window(2, 3.0f), s);
    EXPECT_EQ(p.event, kCameraEventDarkField);
    EXPECT_EQ(p.value, 0) << "done";
    EXPECT_FALSE(fields.capturing());
    ASSERT_TRUE(fields.field(true));
    EXPECT_EQ(fields.field(true)->values, std::vector<float>({2.0f, 2.0f}));
    EXPECT_TRUE(s.dfcOn);
    EXPECT_FALSE(s.ffcOn);
    EXPECT_EQ(fields.state(true, s), 1);
    s.dfcOn = false;
    EXPECT_EQ(fields.state(true, s), 2) << "present but off";
    fields.discard();
    EXPECT_EQ(fields.state(true, s), 0);
}

TEST(SimCameraClock, TheCameraLivesByTheClockItIsGiven)
{
    const ModelSpec* model = ModelCatalogue::instance().findByName("ATR3CMOS08300KPA");
    ASSERT_TRUE(model);
    auto clock = std::make_shared<ManualClock>();
    auto* camera = new SimCamera(*model, "wrenlox:test", nullptr, clock);
    short start = 0, later = 0;
    ASSERT_EQ(camera->GetTemperature(&start), S_OK);
    ASSERT_EQ(camera->SetTargetTemperature(-100), S_OK);
    ASSERT_EQ(camera->SetTecOn(1), S_OK);
    ASSERT_EQ(camera->GetTemperature(&later), S_OK);
    EXPECT_EQ(later, start) << "no time has passed";
    clock->advance(4s);
    ASSERT_EQ(camera->GetTemperature(&later), S_OK);
    EXPECT_EQ(later, short(std::lround((-10.0 + 35.0 * std::exp(-1.0)) * 10)));

    ASSERT_EQ(camera->St4Pulse(0, 500), S_OK);
    clock->advance(499ms);
    EXPECT_EQ(camera->St4IsIdle(), 0);
    clock->advance(1ms);
    EXPECT_EQ(camera->St4IsIdle(), 1);
    camera->Release();
}

// --- Scene motion ----------------------------------------------------------------

TEST(WrenloxSceneMotion, PanPathMovesAFixedStepAlongItsLegs)
{
    // 1280 wide, 16 a frame: legs of 100 frames right, 25 down, 100 left, 25 down.
    struct Row
    {
        unsigned frame;
        int x, y;
    } rows[] = {{0, 0, 0},        {1, 16, 0},       {100, 1600, 0},   {101, 1600, 16},
                {125, 1600, 400}, {126, 1584, 400}, {225, 0, 400},    {226, 0, 416},
                {250, 0, 800},    {251, 16, 800}};
    for (const Row& r : rows) {
        const wrenlox::PanOffset p = wrenlox::PanOffsetAt(r.frame, 16, 1280, 960);
        EXPECT_EQ(p.x, r.x) << r.frame;
        EXPECT_EQ(p.y, r.y) << r.frame;
    }
    // Every step is exactly one step long.
    for (unsigned n = 0; n < 600; ++n) {
        const wrenlox::PanOffset a = wrenlox::PanOffsetAt(n, 16, 1280, 960);
        const wrenlox::PanOffset b = wrenlox::PanOffsetAt(n + 1, 16, 1280, 960);
        EXPECT_EQ(std::abs(b.x - a.x) + std::abs(b.y - a.y), 16) << n;
    }
}

TEST(WrenloxSceneMotion, FocusBandSweepsAndMirroredPanDoesNotRepeat)
{
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(0, 10, 1000), 0.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(9, 10, 1000), 999.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(10, 10, 1000), 0.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBlurWeight(500, 500.0, 1000), 0.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBlurWeight(900, 500.0, 1000), 1.0);

    const wrenlox::SceneTexture texture(wrenlox::SceneKind::Cells, 64, 48);
    // Mirrored copies meet without a seam and are not the tile shifted.
    EXPECT_EQ(texture.mirroredPixel(64, 5), texture.mirroredPixel(63, 5));
    EXPECT_EQ(texture.mirroredPixel(-1, 5), texture.mirroredPixel(0, 5));
    EXPECT_EQ(texture.mirroredPixel(10, 5), texture.pixel(10, 5));
    int differing = 0;
    for (int x = 0; x < 64; ++x)
        differing += texture.mirroredPixel(64 + x, 7)[1] != texture.mirroredPixel(x, 7)[1] ? 1 : 0;
    EXPECT_GT(differing, 0);
}
