// The live window's status panes as its timers update them, on a live frame
// without a camera: what each pane is handed and when, on a clock of the test's own.

#include "capture/CaptureSettings.h"
#include "core/ProgramSettings.h"
#include "capture/LiveStatusPanes.h"
#include "capture/TriggerState.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QScopeGuard>

namespace {

// Runs the status pane updates by hand on a real CVideoFrame and compares what they hand out. The
// callbacks in LiveStatusOutput store texts and percentages in the two maps under the pane number,
// and g_now is the clock, so a test passes time by adding milliseconds to it and calling the
// update again. LiveStatus and the trigger settings are shared by the whole program: SetUp resets
// the first, and the tests that change the second put them back themselves.
QMap<unsigned, QString> g_panes;
QMap<unsigned, int> g_progress;
std::int64_t g_now = 0;

class LiveStatusPanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_panes.clear();
        g_progress.clear();
        g_now = 1000000;
        // A default state replaces whatever an earlier test left behind, such as an exposure start
        // or a count of triggered frames.
        LiveStatus() = LiveStatusState();
        live = new CVideoFrame(liveSettings);
        live->SetSourceNames("sim:camera", "Simulated Camera");
    }
    void TearDown() override { delete live; }
    // The settings the live window is made with.
    ProgramSettings liveSettings;
    CVideoFrame* live = nullptr;
    // The lambdas capture nothing and read the globals when called, so a change of g_now counts
    // from the next update on.
    const LiveStatusOutput out{
        [] { return g_now; },
        [](unsigned pane, const QString& text) { g_panes[pane] = text; },
        nullptr,
        [](unsigned pane, int percent) { g_progress[pane] = percent; },
    };
};

TEST_F(LiveStatusPanesTest, TheQuickSaveTextShowsForTenSecondsThenTheSourceName)
{
    UpdateCaptureStatus(live, out);
    EXPECT_EQ(g_panes.value(140), "Simulated Camera");
    live->SetQuickSaveStatus("/tmp/a.png");
    UpdateCaptureStatus(live, out);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
    EXPECT_TRUE(g_panes.value(140).endsWith(": /tmp/a.png"));
    // The clock has not moved since the text first showed, so this is 9999 ms in and the text
    // still stands. One more millisecond makes 10000 and brings the source name back.
    g_now += 9999;
    UpdateCaptureStatus(live, out);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
    g_now += 1;
    UpdateCaptureStatus(live, out);
    EXPECT_EQ(g_panes.value(140), "Simulated Camera");
    // The same path saved again shows again.
    live->SetQuickSaveStatus("/tmp/a.png");
    UpdateCaptureStatus(live, out);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
}

TEST_F(LiveStatusPanesTest, TheExposureBarRunsFromThreeSecondsAndStopsWithModeZero)
{
    // Totals are in tenths of a second: 29 is 2.9 s, just too short for a bar. A missing map entry
    // would read as 0, so -1 proves that the callback was called.
    StartExposureProgress(live, 29, 3, out);
    EXPECT_EQ(g_progress.value(31263), -1);
    EXPECT_EQ(g_panes.value(31263), "");
    StartExposureProgress(live, 45, 3, out);
    // 1200 ms of 4500 ms is 26.67 percent, which is cut, not rounded, to 26.
    g_now += 1200;
    UpdateExposureProgress(live, out);
    EXPECT_EQ(g_progress.value(31263), 26);
    EXPECT_EQ(g_panes.value(31263), parlo_string("ids_delay") + ": 26%; 1.2 / 4.5");
    StartExposureProgress(live, 0, 0, out);
    EXPECT_EQ(g_progress.value(31263), -1);
    EXPECT_EQ(g_panes.value(31263), "");
}

} // namespace

namespace {

// In these rows an idle group waits in mode 2 alone. During a burst mode 1 waits as it is, while
// modes 0 and 2 wait when the mix value is 1.
TEST(TriggerState, AFrameAnswersATriggerOnlyWhileTheGroupWaitsForOne)
{
    struct Row
    {
        std::uint8_t mode, run, mix;
        bool waiting;
    };
    const Row rows[] = {
        {2, TriggerIdle, 0, true},      {2, TriggerSingle, 0, false}, {2, TriggerBurst, 0, false},
        {2, TriggerBurst, 1, true},     {1, TriggerBurst, 0, true},   {0, TriggerBurst, 0, false},
        {0, TriggerBurst, 1, true},     {1, TriggerIdle, 0, false},   {0, TriggerIdle, 1, false},
    };
    for (const Row& r : rows) {
        TriggerMode() = r.mode;
        TriggerRunState() = r.run;
        TriggerMix() = r.mix;
        // Without the int casts the std::uint8_t values would print as characters in a failure
        // message.
        EXPECT_EQ(IsWaitingForTrigger(), r.waiting) << int(r.mode) << " " << int(r.run) << " " << int(r.mix);
    }
    // Later tests start from mode 0, as the next one does in its first block, so the shared values
    // must go back.
    TriggerMode() = 0;
    TriggerRunState() = TriggerIdle;
    TriggerMix() = 0;
}

// The blocks build on each other: the count runs 0, 1, 4, 4, so they cannot be reordered or run
// alone.
TEST_F(LiveStatusPanesTest, ACameraFrameRestartsTheExposureAndCountsTheTriggeredFramesQueuedBehindIt)
{
    CScopeView* view = live->View();
    ASSERT_TRUE(view);
    const SequenceSettings savedSequence = live->Settings().sequence;
    // The guard is local to the test body, so it runs even after a failed ASSERT and before
    // TearDown deletes the frame it uses.
    const auto restore = qScopeGuard([&] {
        live->Settings().sequence = savedSequence;
        TriggerMode() = 0;
        TriggerRunState() = TriggerIdle;
        RemovePostedMessages(view, wm::CaptureNewFrame);
    });
    {
        SCOPED_TRACE("video mode: the exposure display starts its next frame, nothing is counted");
        StartExposureProgress(live, 45, 1, out);
        g_now += 1200;
        OnSdkFrameArrived(view, out);
        EXPECT_EQ(LiveStatus().exposureStart, g_now);
        EXPECT_EQ(LiveStatus().triggeredFrames, 0u);
    }
    TriggerMode() = 2;
    {
        SCOPED_TRACE("no capture sequence: only this frame counts, the queued notices stay");
        live->Settings().sequence.seqMode = 0;
        PostMessage(view, wm::CaptureNewFrame);
        OnSdkFrameArrived(view, out);
        EXPECT_EQ(LiveStatus().triggeredFrames, 1u);
        // The return value is the number of notices removed: 1 shows that the call left the queued
        // one alone, and taking it out keeps it from adding to the next block's count.
        EXPECT_EQ(RemovePostedMessages(view, wm::CaptureNewFrame), 1);
    }
    {
        SCOPED_TRACE("sequence 2: the queued notices count and are dropped, pane 173 shows the count");
        live->Settings().sequence.seqMode = 2;
        LiveStatus().triggerSource = 2;
        LiveStatus().expectedFrames = 10;
        PostMessage(view, wm::CaptureNewFrame);
        PostMessage(view, wm::CaptureNewFrame);
        OnSdkFrameArrived(view, out);
        // One frame from the block before, the one handed in now and the two queued notices make
        // 4.
        EXPECT_EQ(LiveStatus().triggeredFrames, 4u);
        EXPECT_EQ(RemovePostedMessages(view, wm::CaptureNewFrame), 0);
        EXPECT_TRUE(g_panes.value(173).contains("4/10")) << qPrintable(g_panes.value(173));
    }
    {
        // Mode 0 with a burst and a mix of 0 is a row that does not wait in the table above, so
        // the count stays at 4.
        SCOPED_TRACE("a burst the group runs by itself in video mode is not waited for");
        TriggerMode() = 0;
        TriggerRunState() = TriggerBurst;
        OnSdkFrameArrived(view, out);
        EXPECT_EQ(LiveStatus().triggeredFrames, 4u);
    }
}

} // namespace
