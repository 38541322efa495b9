// The trigger run without a window: a fake camera behind the run's target and a
// clock the tests set, so no test waits for a timer.

#include "capture/LiveStatusPanes.h"
#include "capture/TriggerRunController.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Plays the camera for a trigger run: it answers the controller's questions from public fields and
// records what the controller asks of it. Tests start a run, then report frames, step delays and
// watchdog ticks by calling the handlers themselves, and compare the recorded triggers, the
// signals and the run state. Time is a plain number that the tests move. The run state is global,
// so the fixture resets the live values before each test.
class FakeCamera : public TriggerRunTarget
{
public:
    bool HasCamera() const override { return true; }
    bool HasAnyTrigger() const override { return true; }
    bool IsCurrentGroup() const override { return true; }
    bool NeedsSingleTriggers() const override { return needsSingle; }
    void TriggerTimeout(unsigned& percent, unsigned& extraMs, unsigned& minimumMs) const override
    {
        // For short exposures the fixed 8000 ms decide. 102 % plus 4000 ms becomes the larger
        // figure only above 200 s, where 2 % of the exposure exceeds the other 4000 ms.
        percent = 102, extraMs = 4000, minimumMs = 8000;
    }
    std::uint32_t TriggerExposure() const override { return exposure; }
    // Keeps the count of each call: 1 asks for one frame, kContinuous for a stream, and 0 stops
    // it.
    void Trigger(unsigned short count) override { triggers.push_back(count); }
    void PutTrigger(int state) override { putStates.push_back(state); }
    int SequenceMode() const override { return sequenceMode; }
    std::vector<SequenceStep> SequenceSteps() const override { return steps; }
    void ApplyStepValues(const SequenceStep& step) override { applied.push_back(step); }
    // Only the latest pair is kept, so a test sees the last progress reported.
    void SetBurst(unsigned count, unsigned done) override { burst = {count, done}; }
    bool ReadRunEdits(std::uint32_t& time, int& gain) override
    {
        // Values are filled in even when the edits are refused, so the controller has to go by the
        // result.
        time = editExposure, gain = 0;
        return editsValid;
    }
    // Closes the loop between edits and watchdog: the time read from the edits comes back through
    // TriggerExposure. The run and the gain are ignored.
    void ApplyRunEdits(TriggerRun, std::uint32_t time, int) override { exposure = time; }
    bool PrepareBurst(std::uint32_t, int, unsigned& count) override
    {
        count = burstCount;
        return true;
    }

    bool needsSingle = true;
    bool editsValid = true;
    std::uint32_t editExposure = 1000000; // one second
    std::uint32_t exposure = 0;
    int sequenceMode = 0;
    std::vector<SequenceStep> steps;
    unsigned burstCount = 1;
    std::vector<unsigned short> triggers;
    std::vector<int> putStates;
    std::vector<SequenceStep> applied;
    std::pair<unsigned, unsigned> burst{0, 0};
};

class TriggerRunControllerTest : public testing::Test
{
protected:
    TriggerRunControllerTest()
    {
        // These values outlive the controller, so a run left by an earlier test would otherwise
        // show up in this one.
        g_liveSourceValues = LiveSourceValues();
        LiveStatus() = LiveStatusState();
        TriggerMode() = 1; // software trigger
        // Reads `now` at each call, so assigning to it moves the controller's clock.
        run.SetClock([this] { return now; });
        QObject::connect(&run, &TriggerRunController::runStarted, [this](TriggerRun r) { started.push_back(r); });
        QObject::connect(&run, &TriggerRunController::runEnded, [this](TriggerRun r) { ended.push_back(r); });
        QObject::connect(&run, &TriggerRunController::burstDone, [this] { ++burstsDone; });
        QObject::connect(&run, &TriggerRunController::progressChanged,
                         [this](std::uint32_t time, int mode) { progress = {time, mode}; });
    }
    ~TriggerRunControllerTest() override
    {
        // Reset again, so that tests outside this fixture do not inherit a run.
        g_liveSourceValues = LiveSourceValues();
    }

    // Must stand above `run`, which takes it in its constructor and is destroyed before it.
    FakeCamera camera;
    TriggerRunController run{camera};
    // Far enough from zero that a clock set back by 100000 ms is still positive: 4900000.
    std::uint64_t now = 5000000;
    std::vector<TriggerRun> started, ended;
    int burstsDone = 0;
    std::pair<std::uint32_t, int> progress{0, 0};
};

TEST_F(TriggerRunControllerTest, ABurstCountsItsFramesAndEnds)
{
    camera.burstCount = 3;
    run.StartBurst(true);
    EXPECT_EQ(TriggerRunState(), TriggerBurst);
    EXPECT_EQ(started, std::vector<TriggerRun>{TriggerBurst});
    EXPECT_EQ(run.BurstCount(), 3);
    EXPECT_EQ(camera.triggers, std::vector<unsigned short>{1});
    EXPECT_EQ(camera.putStates, std::vector<int>{TriggerBurst});

    // Three frames need three triggers: one from the start and one after each of the first two
    // frames. The third frame ends the burst and triggers nothing.
    run.OnTriggerEvent(true);
    run.OnTriggerEvent(true);
    EXPECT_EQ(run.BurstFramesDone(), 2);
    EXPECT_EQ(TriggerRunState(), TriggerBurst);
    EXPECT_EQ(camera.triggers.size(), 3u); // each frame but the last triggers the next
    EXPECT_TRUE(ended.empty());

    run.OnTriggerEvent(true);
    EXPECT_EQ(run.BurstFramesDone(), 3);
    EXPECT_EQ(TriggerRunState(), TriggerIdle);
    EXPECT_EQ(camera.triggers.size(), 3u);
    EXPECT_EQ(camera.burst, std::make_pair(3u, 3u));
    EXPECT_EQ(ended, std::vector<TriggerRun>{TriggerBurst});
    EXPECT_EQ(burstsDone, 1);
    EXPECT_EQ(progress, std::make_pair(0u, 0));

    // A late frame starts nothing.
    run.OnTriggerEvent(true);
    EXPECT_EQ(camera.triggers.size(), 3u);
    EXPECT_EQ(run.BurstFramesDone(), 3);
}

TEST_F(TriggerRunControllerTest, ASequenceStepWaitsForItsDelay)
{
    camera.sequenceMode = 1;
    // Each step gives exposure, gain and delay in ms. The second is exposed for 200 with gain 5,
    // after waiting 250 ms.
    camera.steps = {{100, 0, 0}, {200, 5, 250}};
    camera.burstCount = 2;
    run.StartBurst(true);
    // The first step has no delay: its values go to the camera and it is triggered.
    ASSERT_EQ(camera.applied.size(), 1u);
    EXPECT_EQ(camera.applied[0].exposure, 100u);
    EXPECT_EQ(camera.triggers, std::vector<unsigned short>{1});

    run.OnTriggerEvent(true);
    // The frame of the first step does not trigger the second one directly, as it would in a plain
    // burst. It starts the timer, and the progress shows the 250 ms wait with mode 3.
    EXPECT_TRUE(run.StepTimer().isActive());
    EXPECT_EQ(run.StepTimer().interval(), 250);
    EXPECT_EQ(progress, std::make_pair(250u, 3));
    EXPECT_EQ(camera.triggers.size(), 1u); // not before the delay ended
    EXPECT_EQ(camera.applied.size(), 1u);

    // Called by hand in place of the timer. It must stop the timer, or the delay would fire again,
    // and send the step's values before its trigger. The progress then shows the exposure of 200
    // with mode 2.
    run.OnStepDelay();
    EXPECT_FALSE(run.StepTimer().isActive());
    ASSERT_EQ(camera.applied.size(), 2u);
    EXPECT_EQ(camera.applied[1].exposure, 200u);
    EXPECT_EQ(camera.applied[1].gain, 5u);
    EXPECT_EQ(camera.triggers.size(), 2u);
    EXPECT_EQ(progress, std::make_pair(200u, 2));
    EXPECT_EQ(run.StartTick(), now);

    // The second frame ends the burst.
    run.OnTriggerEvent(true);
    EXPECT_EQ(TriggerRunState(), TriggerIdle);
    EXPECT_FALSE(run.StepTimer().isActive());
}

struct WatchdogCase
{
    const char* name;
    // Signed, because the cases also set the clock back.
    std::int64_t elapsedMs; // since the trigger; negative when the clock went back
    bool triggersAgain;
};

class TriggerWatchdogTest : public TriggerRunControllerTest, public testing::WithParamInterface<WatchdogCase>
{};

// A one-second exposure with the default timeout figures is allowed 9 s
// (the exposure plus 8 s beats 102 % plus 4 s).
TEST_P(TriggerWatchdogTest, ReTriggersOnlyAfterTheAllowedTime)
{
    // The one second from the edits becomes the camera's exposure here, and the limit of 9000 ms
    // follows from it.
    run.OnSingle();
    ASSERT_EQ(camera.triggers.size(), 1u);
    const std::uint64_t start = now;
    EXPECT_EQ(run.StartTick(), start);

    // Added as signed numbers, so -1 gives 4999999. In the controller a plain unsigned difference
    // would then wrap to a huge elapsed time and look like a timeout, which the two clock cases
    // guard against.
    now = std::uint64_t(std::int64_t(start) + GetParam().elapsedMs);
    run.OnWatchdog();
    EXPECT_EQ(camera.triggers.size(), GetParam().triggersAgain ? 2u : 1u);
    // A new trigger restarts the count. With the old start tick the next watchdog call would find
    // the time exceeded again and trigger once more.
    EXPECT_EQ(run.StartTick(), GetParam().triggersAgain ? now : start);
    EXPECT_EQ(TriggerRunState(), TriggerSingle);
}

// The limit itself is still allowed: 9000 ms does nothing and 9001 triggers again. The case names
// become part of the test names, so they must be letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerWatchdogTest,
                         testing::Values(WatchdogCase{"WellWithin", 1000, false},
                                         WatchdogCase{"JustAtTheLimit", 9000, false},
                                         WatchdogCase{"JustPast", 9001, true},
                                         WatchdogCase{"ClockWentBack", -1, false},
                                         WatchdogCase{"ClockWentFarBack", -100000, false}),
                         [](const testing::TestParamInfo<WatchdogCase>& info) { return info.param.name; });

TEST_F(TriggerRunControllerTest, ATriggerWithoutFrameReTriggersASingleRun)
{
    // Idle: nothing to answer.
    run.OnTriggerEvent(false);
    EXPECT_TRUE(camera.triggers.empty());

    run.OnSingle();
    EXPECT_EQ(started, std::vector<TriggerRun>{TriggerSingle});
    // False reports a trigger that brought no frame. The run asks again and stays active, until a
    // real frame ends it without a further trigger.
    run.OnTriggerEvent(false);
    EXPECT_EQ(camera.triggers, (std::vector<unsigned short>{1, 1}));
    EXPECT_EQ(TriggerRunState(), TriggerSingle);

    run.OnTriggerEvent(true);
    EXPECT_EQ(TriggerRunState(), TriggerIdle);
    EXPECT_EQ(ended, std::vector<TriggerRun>{TriggerSingle});
    EXPECT_EQ(camera.triggers.size(), 2u);
}

TEST_F(TriggerRunControllerTest, EditsWithoutAValidTimeStartNoRun)
{
    // All three ways to start must stop before they change the state, trigger the camera or emit
    // runStarted. Each call thus finds the run idle again.
    camera.editsValid = false;
    run.OnSingle();
    run.OnLoop();
    run.StartBurst(true);
    EXPECT_EQ(TriggerRunState(), TriggerIdle);
    EXPECT_TRUE(camera.triggers.empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(TriggerRunControllerTest, ALoopTriggersContinuouslyUnlessTheCameraNeedsSingleTriggers)
{
    camera.needsSingle = false;
    run.OnLoop();
    // One call starts the whole stream, where a burst triggers frame by frame.
    EXPECT_EQ(camera.triggers, std::vector<unsigned short>{TriggerRunController::kContinuous});
    run.OnLoop(); // the second click stops it
    // Stopping sends a count of 0, since a camera that runs by itself has to be told to end.
    EXPECT_EQ(camera.triggers, (std::vector<unsigned short>{TriggerRunController::kContinuous, 0}));
    EXPECT_EQ(TriggerRunState(), TriggerIdle);
    EXPECT_EQ(ended, std::vector<TriggerRun>{TriggerLoop});
}

} // namespace
