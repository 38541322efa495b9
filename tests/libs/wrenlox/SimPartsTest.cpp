// The simulated camera's parts on their own, on a clock the test moves: what
// depends on time is checked exactly, without waiting for it.

#include "libs/wrenlox/BandWorkers.h"
#include "libs/wrenlox/CameraPorts.h"
#include "libs/wrenlox/FieldCorrection.h"
#include "libs/wrenlox/FramePipeline.h"
#include "libs/wrenlox/ModelCatalogue.h"
#include "libs/wrenlox/SceneMotion.h"
#include "libs/wrenlox/SceneTexture.h"
#include "libs/wrenlox/SimCamera.h"
#include "libs/wrenlox/SimClock.h"
#include "libs/wrenlox/ThermalModel.h"
#include "libs/wrenlox/TriggerSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace camsdk;
using namespace wrenlox;
using namespace std::chrono_literals;

namespace {

// Before the library goes (unloaded, or the process exiting) its band workers end;
// a camera still rendering after that does all its bands on its own thread.
TEST(BandWorkers, AfterClosingEveryBandStillRunsOnceOnTheCallersThread)
{
    BandWorkers workers;
    // Runs 64 bands and returns the threads that took part, so the same check serves before and
    // after closing.
    const auto runAll = [&](int threads) {
        std::mutex mutex;
        std::vector<int> runs(64, 0);
        std::set<std::thread::id> seen;
        workers.run(int(runs.size()), threads, [&](int band) {
            // Bands may run on several threads at once, and both the counters and the set are
            // shared between them.
            std::lock_guard lock(mutex);
            ++runs[std::size_t(band)];
            seen.insert(std::this_thread::get_id());
        });
        // Counting the entries equal to 1 catches both faults at once: a band left out stays at 0
        // and one done twice stands at 2, and either brings the count below 64.
        EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 64);
        return seen;
    };
    runAll(4);
    workers.close();
    const std::set<std::thread::id> after = runAll(4);
    EXPECT_EQ(after, std::set<std::thread::id>{std::this_thread::get_id()});
    workers.close(); // a second close changes nothing
    // A thread count of 0 still has to run every band, also with the workers gone.
    runAll(0);
}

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
        // The sensor starts at 25 degrees and nears this value exponentially. The cooler reaches
        // at most 45 degrees below the start, so a target of -30 ends at -20. A cooler without the
        // on/off flag ignores both the switch and the target in these settings and holds 0.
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
        // After one time constant a share of exp(-1), about 0.368, of the way is still to go.
        // Aiming at -10 that is -10 + 35 * 0.368 = 2.88 degrees, which rounds to 29 tenths.
        const double expected = c.settlesAtC + (25.0 - c.settlesAtC) * std::exp(-1.0);
        EXPECT_EQ(thermal.tenths(s), short(std::lround(expected * 10))) << c.what;
        // By now 31 time constants have gone by, and what is left of the difference is far below a
        // tenth of a degree.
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
    // Accounts for the past minute under the old settings before they change. Without this call
    // the next reading would have a minute to account for with the cooler already on, and the
    // sensor would seem cold at once.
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
    // The end is exact: still busy at 99 ms, idle at 100 ms, so the instant the time is up no
    // longer belongs to the pulse.
    clock.advance(99ms);
    EXPECT_FALSE(ports.guideIdle());
    clock.advance(1ms);
    EXPECT_TRUE(ports.guideIdle());

    ASSERT_EQ(ports.guidePulse(1, 60000), S_OK);
    ASSERT_EQ(ports.guidePulse(4, 0), S_OK) << "direction 4 with no time ends a pulse";
    EXPECT_TRUE(ports.guideIdle());

    // Directions run from 0 to 4. The first four need a time from 1 to 60000 ms, and 4 takes a
    // time of 0 only, so each pair here breaks one of these rules by the smallest step or nearly
    // so.
    for (const auto& [direction, ms] : {std::pair{5, 100}, {-1, 100}, {0, 0}, {0, 60001}, {4, 1}})
        EXPECT_EQ(ports.guidePulse(direction, ms), E_INVALIDARG) << direction << " " << ms;
    EXPECT_TRUE(ports.guideIdle()) << "a refused pulse leaves the port idle";
}

TEST(TriggerScheduleTest, TheInputPulsesAtItsPeriodAndAsksForABurst)
{
    // Any fixed instant would do, since the schedule is handed the time with each call and the
    // test only adds to it.
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    TriggerSchedule triggers;
    triggers.restart(start);
    triggers.takeInputPulse(start + 199ms, 3);
    EXPECT_FALSE(triggers.owesFrames()) << "before its period";
    // A pulse falls due when the full 200 ms have passed, not a moment before. The 3 is the number
    // of frames it asks for, and each consume() pays off one of them.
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
    // 0xFFFF is not a count of 65535 frames but a run without end: consume() takes nothing from
    // it, and it is cancel() that stops it here.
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
    // Each step's value is stored under the option code with the step's index in the low bits.
    // Step 1 has only an exposure and step 2 only a gain; whatever a step lacks comes from the
    // base settings.
    s.sequenceSteps[kOptionSequenceExposure | 1] = 2000;
    s.sequenceSteps[kOptionSequenceGain | 2] = 400;
    TriggerSchedule triggers;
    triggers.restart(std::chrono::steady_clock::now());
    struct Step
    {
        unsigned exposure;
        unsigned short gain;
    };
    // The fourth row equals the first because three steps are in use and frame 3 wraps to step 0.
    const Step expected[] = {{1000, 100}, {2000, 100}, {1000, 400}, {1000, 100}};
    for (const Step& e : expected) {
        // Each frame starts from a new copy of the base settings, so the exposure of 2000 from
        // step 1 does not linger in step 2.
        CameraSettings frame = s;
        triggers.applySequencerStep(s, frame);
        EXPECT_EQ(frame.exposureUs[1], e.exposure);
        EXPECT_EQ(frame.gain, e.gain);
        // Taking the frame number is what moves the sequence on; without it every round would get
        // step 0.
        triggers.takeFrameNumber();
    }
}

TEST(FieldCorrectionTest, ACaptureAveragesItsFramesAndLeavesTheCorrectionOff)
{
    FieldCorrection fields;
    CameraSettings s;
    // A capture cannot start without a count, and counts of 0 and 100 are refused without setting
    // one.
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
    FieldCorrection::Progress p = fields.addFrame(window(4, 100.0f));
    // The value counts the frames still to come, so 1 after the first of two.
    EXPECT_EQ(p.value, 1);
    // Three numbers share the state: the low byte tells whether a field is there and on, the next
    // byte how many frames are in the sum, and the one above how many are wanted. Here that is
    // none, 1 and 2.
    EXPECT_EQ(fields.state(true, s), 0 | 1 << 8 | 2 << 16);
    p = fields.addFrame(window(2, 1.0f));
    // Still 1 to come, since the four-wide frame was dropped from the sum. Had it counted, this
    // frame would have ended the capture.
    EXPECT_EQ(p.value, 1);
    p = fields.addFrame(window(2, 3.0f));
    EXPECT_EQ(p.event, kCameraEventDarkField);
    EXPECT_EQ(p.value, 0) << "done";
    EXPECT_FALSE(fields.capturing());
    ASSERT_TRUE(fields.field(true));
    // The mean of 1 and 3 for both pixels; the 100 of the dropped frame has left no trace.
    EXPECT_EQ(fields.field(true)->values, std::vector<float>({2.0f, 2.0f}));
    EXPECT_FALSE(s.dfcOn) << "the user switches it on";
    EXPECT_FALSE(s.ffcOn);
    EXPECT_EQ(fields.state(true, s), 2) << "present but off";
    s.dfcOn = true;
    EXPECT_EQ(fields.state(true, s), 1);
    fields.discard();
    // The switch in the settings is still on, but with no field to apply the state falls back to
    // 0.
    EXPECT_EQ(fields.state(true, s), 0);
}

TEST(SimCameraClock, TheCameraLivesByTheClockItIsGiven)
{
    const ModelSpec* model = ModelCatalogue::instance().findByName("ATR3CMOS08300KPA");
    ASSERT_TRUE(model);
    // Shared between the camera and the test, so the test can move the time while the camera reads
    // it.
    auto clock = std::make_shared<ManualClock>();
    // The camera counts its own references and starts with one for its maker. The Release at the
    // end gives that up, so it must not be deleted here.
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

namespace {

// The uncorrected samples of one frame of the model's second resolution, seen
// through `view` at a sensor temperature, with green (or grey) as one plane.
struct Plane
{
    int width = 0, height = 0;
    std::vector<float> values;
    // Samples lie row by row without padding. There is no bounds check, so callers keep x and y,
    // and whole blocks, inside the plane.
    float at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    double blockMean(int x0, int y0, int size) const
    {
        double sum = 0;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                sum += at(x, y);
        return sum / (size * size);
    }
    // Works on a copy, because nth_element reorders what it is given. Only the middle element ends
    // up in its sorted place, which is all that is needed. With an even number of samples this is
    // the upper of the two middle ones, and the plane must not be empty.
    double median() const
    {
        std::vector<float> sorted = values;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

Plane Render(const ModelSpec& model, SceneView view, double celsius, unsigned exposureUs, double defocus = 0.0,
             double zoom = 1.0)
{
    // The request holds only a plain pointer to the scene, so this owner has to live until
    // RenderFrame has returned.
    const auto scene = SceneTexture::forModel(model);
    RenderRequest rq;
    rq.model = &model;
    rq.scene = scene.get();
    rq.settings.resolution = 1;
    // Automatic exposure and motion are off so that two renders differ only in what the caller
    // passes. The exposure goes into slot 0, the one used when no trigger is set.
    rq.settings.autoExposure = false;
    rq.settings.exposureUs[0] = exposureUs;
    rq.moving = false;
    rq.keepWindow = true;
    rq.view = view;
    rq.sensorCelsius = celsius;
    rq.defocus = defocus;
    rq.zoom = zoom;
    const RenderResult r = RenderFrame(rq);
    Plane p;
    p.width = r.window.width;
    p.height = r.window.height;
    const int channels = r.window.channels;
    // With three channels this reads samples 1, 4, 7 and so on, the green ones; with one channel
    // it starts at 0 and takes every sample.
    for (std::size_t i = channels == 3 ? 1 : 0; i < r.window.values.size(); i += std::size_t(channels))
        p.values.push_back(r.window.values[i]);
    return p;
}

// Variance of the 4-neighbour Laplacian over the middle half of a plane.
double SimPartsCentreSharpness(const Plane& p)
{
    double sum = 0, sumSq = 0;
    int n = 0;
    // Staying in the middle half leaves room for the four neighbours without edge cases, given a
    // plane of at least four pixels each way.
    for (int y = p.height / 4; y < p.height * 3 / 4; ++y)
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const double l = 4.0 * p.at(x, y) - p.at(x - 1, y) - p.at(x + 1, y) - p.at(x, y - 1) - p.at(x, y + 1);
            sum += l;
            sumSq += l * l;
            ++n;
        }
    // The mean of the squares less the square of the mean. Flat areas and even slopes give a
    // Laplacian of 0, so only detail and noise add to it.
    return sumSq / n - (sum / n) * (sum / n);
}

// Pearson's coefficient: 1 for lists that rise and fall together, whatever their scale or offset,
// and near 0 for unrelated ones. Both lists must have the same length, and neither may be
// constant, or the division would be 0 by 0.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

} // namespace

TEST(SimLens, DefocusGrowsWithTheDistanceFromTheBestPosition)
{
    struct Case { int position, best, range; double defocus; };
    // The expected values grow in a straight line and reach 1 at a quarter of the range: 50 steps
    // of 1000 give 50 / 250 = 0.2 on either side. Position 0 lies twice that quarter away and is
    // held at 1. A range of 0, a lens that cannot move, gives 0 and not a division by zero.
    for (const Case& c : {Case{500, 500, 1000, 0.0}, Case{550, 500, 1000, 0.2}, Case{450, 500, 1000, 0.2},
                          Case{750, 500, 1000, 1.0}, Case{0, 500, 1000, 1.0}, Case{7, 5, 0, 0.0}})
        EXPECT_DOUBLE_EQ(LensDefocus(c.position, c.best, c.range), c.defocus) << c.position << " of " << c.range;
}

TEST(SimLens, ThePictureBlursAwayFromFocusAndTheZoomMagnifiesTheCentre)
{
    const ModelSpec* model = ModelCatalogue::instance().findByName("ATR3CMOS08300KPA");
    ASSERT_TRUE(model);
    const unsigned exposure = model->exposureDefault;
    const double sharp = SimPartsCentreSharpness(Render(*model, SceneView::Scene, 25.0, exposure));
    const double near = SimPartsCentreSharpness(Render(*model, SceneView::Scene, 25.0, exposure, 0.3));
    const double far = SimPartsCentreSharpness(Render(*model, SceneView::Scene, 25.0, exposure, 1.0));
    EXPECT_GT(sharp, near * 1.2);
    EXPECT_GT(near, far * 1.2);

    // At twice the zoom a pixel shows what the whole field showed halfway to the centre.
    const Plane whole = Render(*model, SceneView::Scene, 25.0, exposure);
    const Plane zoomed = Render(*model, SceneView::Scene, 25.0, exposure, 0.0, 2.0);
    ASSERT_EQ(whole.width, zoomed.width);
    // Block means, so that the noise and the sampling do not decide.
    std::vector<double> z, magnified, same;
    const int cx = whole.width / 2, cy = whole.height / 2;
    // Compares 32 x 24 blocks around the centre. At twice the zoom, 8 zoomed pixels cover what 4
    // covered before, so the block at cx - 128 is matched with the one at cx - 64 in the whole
    // picture, at half the size.
    for (int y = -12; y < 12; ++y)
        for (int x = -16; x < 16; ++x) {
            z.push_back(zoomed.blockMean(cx + 8 * x, cy + 8 * y, 8));
            magnified.push_back(whole.blockMean(cx + 4 * x, cy + 4 * y, 4));
            same.push_back(whole.blockMean(cx + 8 * x, cy + 8 * y, 8));
        }
    EXPECT_GT(Correlation(z, magnified), 0.8);
    // The control: if the zoom did nothing, the zoomed blocks would match those at the same place
    // better than the magnified ones, and this would fail.
    EXPECT_LT(Correlation(z, same), Correlation(z, magnified) - 0.2);
}

TEST(SimPipeline, TheLensDarkensTheCornersOfAnEvenField)
{
    const ModelSpec* model = ModelCatalogue::instance().findByName("ATR3CMOS08300KPA");
    ASSERT_TRUE(model);
    const Plane covered = Render(*model, SceneView::LensCovered, 25.0, model->exposureDefault);
    const Plane even = Render(*model, SceneView::EvenField, 25.0, model->exposureDefault);
    const double black = covered.median();
    const double full = double((1 << model->bitDepth) - 1);
    const int block = 16;
    // The black level is taken off before the ratios are formed, since an offset would make the
    // corners look brighter. With a black of 100, signals of 1620 and 2000 give 0.81, but the raw
    // 1720 and 2100 would give 0.82.
    const double centre = even.blockMean(even.width / 2 - block / 2, even.height / 2 - block / 2, block) - black;
    EXPECT_NEAR(centre / (full - black), 0.5, 0.03) << "about half the range";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{even.width - block, 0}, std::pair{0, even.height - block},
                               std::pair{even.width - block, even.height - block}}) {
        const double corner = even.blockMean(x, y, block) - black;
        EXPECT_NEAR(corner / centre, 0.81, 0.02) << x << "," << y;
    }
}

TEST(SimPipeline, HotPixelsShowUnderTheCoveredLensAndFollowTimeAndTemperature)
{
    const ModelSpec* model = ModelCatalogue::instance().findByName("ATR3CMOS08300KPA");
    ASSERT_TRUE(model);
    const unsigned exposure = model->exposureDefault;
    const Plane warm = Render(*model, SceneView::LensCovered, 25.0, exposure);
    // The median gives the black level undisturbed, as the few hot pixels hardly move it; a mean
    // would be pulled up by them.
    const double black = warm.median();
    const double full = double((1 << model->bitDepth) - 1);
    // The hot pixels of the warm frame, and what they read in the others.
    std::vector<std::size_t> hot;
    // A pixel counts as hot from 3 % of full scale above black, about 123 steps at 12 bits. The
    // indices are kept, not the values, so that the same pixels can be looked up in the other
    // frames even when they fall below the limit there.
    for (std::size_t i = 0; i < warm.values.size(); ++i)
        if (warm.values[i] - black > 0.03 * full)
            hot.push_back(i);
    const double share = double(hot.size()) / double(warm.values.size());
    EXPECT_GT(share, 0.0005);
    EXPECT_LT(share, 0.002);
    const auto hotSignal = [&](const Plane& p) {
        double sum = 0;
        for (std::size_t i : hot)
            sum += p.values[i] - black;
        return sum / double(hot.size());
    };
    const double base = hotSignal(warm);
    // The dark signal doubles for every 6 degrees, so 31 degrees reads twice the value at 25, and
    // 19 degrees half of it. The next check shows that it also grows in proportion to the exposure
    // time.
    EXPECT_NEAR(hotSignal(Render(*model, SceneView::LensCovered, 31.0, exposure)) / base, 2.0, 0.1);
    EXPECT_NEAR(hotSignal(Render(*model, SceneView::LensCovered, 19.0, exposure)) / base, 0.5, 0.05);
    EXPECT_NEAR(hotSignal(Render(*model, SceneView::LensCovered, 25.0, exposure * 2)) / base, 2.0, 0.1);
    // The same sensor shows the same map every time.
    const Plane again = Render(*model, SceneView::LensCovered, 25.0, exposure);
    EXPECT_NEAR(hotSignal(again) / base, 1.0, 0.02);
}

TEST(SimPipeline, TheSamePictureWithOneThreadOrMany)
{
    // Every path of the pixel loops: the frame, its mosaic, the kept window and
    // the measurements must not depend on how many threads render the bands.
    struct Case
    {
        const char* what;
        const char* model;
        // Changes the prepared request for one case, so that each case lists only what it sets
        // apart from the common settings.
        std::function<void(RenderRequest&)> set;
    };
    const Case cases[] = {
        {"colour at its factory settings", "SCM1200C", [](RenderRequest&) {}},
        {"grey", "SCM1200M", [](RenderRequest&) {}},
        {"defect correction, noise reduction and sharpening", "ATR3CMOS08300KPA",
         [](RenderRequest& rq) {
             rq.settings.dynamicDefect = (13 << 16) | 100;
             rq.settings.noiseReduction = 50;
             rq.settings.sharpening = 100;
         }},
        {"hue, 4:2:2, rotation and flip", "SCM1200C",
         [](RenderRequest& rq) {
             rq.settings.hue = 40;
             rq.settings.pixelFormat = 6;
             rq.settings.rotation = 90;
             rq.settings.hflip = true;
         }},
        {"defocus, zoom and the focus band", "SCM1200C",
         [](RenderRequest& rq) {
             rq.defocus = 0.3;
             rq.zoom = 1.5;
             rq.motion = SceneMotionKind::Focus;
             rq.focusCentre = 200;
         }},
        {"a binned window on a panning scene", "SCM1200C",
         [](RenderRequest& rq) {
             rq.settings.binning = 2;
             rq.settings.roiX = 64;
             rq.settings.roiY = 32;
             rq.settings.roiW = 600;
             rq.settings.roiH = 418;
             rq.motion = SceneMotionKind::Pan;
             rq.panX = 900;
             rq.panY = 700;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModelSpec* model = ModelCatalogue::instance().findByName(c.model);
        ASSERT_TRUE(model);
        const auto scene = SceneTexture::forModel(*model);
        RenderRequest rq;
        rq.model = model;
        rq.scene = scene.get();
        // The reset has to come first, because the lines below replace some of the factory values.
        rq.settings.resetToFactory(*model);
        rq.settings.resolution = 1;
        rq.settings.autoExposure = false;
        rq.settings.aeRect = {100, 50, 700, 500};
        rq.settings.wbRect = {20, 300, 400, 700};
        rq.settings.bbRect = {500, 10, 1000, 200};
        rq.seconds = 2.5;
        // The fixed seed makes the noise repeat from render to render; without it no two frames
        // could be compared sample by sample.
        rq.seed = 7;
        c.set(rq);
        // The window of one frame serves as the dark and the flat field of the next.
        rq.keepWindow = true;
        rq.threads = 1;
        const RenderResult first = RenderFrame(rq);
        // A copy that lives through every render of this case, because the request keeps only
        // pointers to it. It is made under the case's own settings, so its size fits the frames it
        // will correct.
        const FieldData field = first.window;
        rq.dark = &field;
        rq.flat = &field;
        rq.settings.dfcOn = rq.settings.ffcOn = true;

        const RenderResult one = RenderFrame(rq);
        // Guards the comparisons below: if the corrections did nothing, equal pictures would say
        // nothing about their loops.
        EXPECT_NE(one.frame.raw, first.frame.raw) << "the corrections change the picture";
        for (int threads : {5, 0}) {
            rq.threads = threads;
            const RenderResult many = RenderFrame(rq);
            EXPECT_EQ(many.frame.width, one.frame.width);
            // Compared inside EXPECT_TRUE so that a mismatch prints the thread count and not
            // samples of the picture.
            EXPECT_TRUE(many.frame.pixels == one.frame.pixels) << threads << " threads";
            EXPECT_TRUE(many.frame.raw == one.frame.raw) << threads << " threads";
            EXPECT_TRUE(many.window.values == one.window.values) << threads << " threads";
            EXPECT_EQ(many.measurements.histogram, one.measurements.histogram) << threads << " threads";
            // Floating-point sums depend on the order of adding, so exact equality means the
            // bands' partial results must be joined in an order that does not change with the
            // number of threads.
            EXPECT_EQ(many.measurements.exposureMean8, one.measurements.exposureMean8);
            EXPECT_EQ(many.measurements.whiteLinear, one.measurements.whiteLinear);
            EXPECT_EQ(many.measurements.blackRaw, one.measurements.blackRaw);
        }
        // Rules out that the measurements agreed only because nothing was measured.
        EXPECT_GT(one.measurements.exposureMean8, 0.0);
        // Another seed is another frame's noise.
        rq.seed = 8;
        EXPECT_FALSE(RenderFrame(rq).frame.raw == one.frame.raw);
    }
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
    // A leg to the right covers 100 * 16 = 1600 pixels and a leg down 25 * 16 = 400. Frame 126 is
    // one step into the way back, 1600 - 16 = 1584. After 250 frames x is 0 again but y stands at
    // 800, so the next round runs lower down.
    for (const Row& r : rows) {
        const wrenlox::PanOffset p = wrenlox::PanOffsetAt(r.frame, 16, 1280, 960);
        EXPECT_EQ(p.x, r.x) << r.frame;
        EXPECT_EQ(p.y, r.y) << r.frame;
    }
    // Every step is exactly one step long.
    for (unsigned n = 0; n < 600; ++n) {
        const wrenlox::PanOffset a = wrenlox::PanOffsetAt(n, 16, 1280, 960);
        const wrenlox::PanOffset b = wrenlox::PanOffsetAt(n + 1, 16, 1280, 960);
        // 600 frames take in two full rounds of 250 and part of a third, so every kind of corner
        // is passed. The sum of both distances stays 16 there too, which rules out a pause or a
        // shortened step at a turn.
        EXPECT_EQ(std::abs(b.x - a.x) + std::abs(b.y - a.y), 16) << n;
    }
}

TEST(WrenloxSceneMotion, FocusBandSweepsAndMirroredPanDoesNotRepeat)
{
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(0, 10, 1000), 0.0);
    // The ten frames of a sweep spread evenly from row 0 to row 999, 111 rows apart. Frame 10
    // starts again at the top and does not travel back.
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(9, 10, 1000), 999.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBandCentre(10, 10, 1000), 0.0);
    EXPECT_DOUBLE_EQ(wrenlox::FocusBlurWeight(500, 500.0, 1000), 0.0);
    // The blur is full 400 rows from the centre of the band in a picture 1000 high, and none at
    // the centre itself.
    EXPECT_DOUBLE_EQ(wrenlox::FocusBlurWeight(900, 500.0, 1000), 1.0);

    const wrenlox::SceneTexture texture(wrenlox::SceneKind::Cells, 64, 48);
    // Mirrored copies meet without a seam and are not the tile shifted.
    EXPECT_EQ(texture.mirroredPixel(64, 5), texture.mirroredPixel(63, 5));
    EXPECT_EQ(texture.mirroredPixel(-1, 5), texture.mirroredPixel(0, 5));
    EXPECT_EQ(texture.mirroredPixel(10, 5), texture.pixel(10, 5));
    int differing = 0;
    // In the mirrored copy column 64 + x shows column 63 - x of the tile. A copy merely shifted
    // would agree in all 64 columns and leave the count at 0.
    for (int x = 0; x < 64; ++x)
        differing += texture.mirroredPixel(64 + x, 7)[1] != texture.mirroredPixel(x, 7)[1] ? 1 : 0;
    EXPECT_GT(differing, 0);
}
