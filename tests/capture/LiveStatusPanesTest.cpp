// The live window's status panes as its timers update them, on a live frame
// without a camera: what each pane is handed and when.

#include "capture/LiveStatusPanes.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveWindowServices.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

QMap<unsigned, QString> g_panes;
QMap<unsigned, int> g_progress;
std::int64_t g_now = 0;

class LiveStatusPanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        saved = LiveStatusEnv();
        LiveStatusEnv().clock = [] { return g_now; };
        LiveWindowHooks().setStatusPaneText = [](unsigned pane, const QString& text) { g_panes[pane] = text; };
        LiveWindowHooks().setStatusPaneProgress = [](unsigned pane, int percent) { g_progress[pane] = percent; };
        g_panes.clear();
        g_progress.clear();
        g_now = 1000000;
        LiveStatus() = LiveStatusState();
        live = new CVideoFrame;
        live->SetSourceNames("sim:camera", "Simulated Camera");
    }
    void TearDown() override
    {
        delete live;
        LiveStatusEnv() = saved;
        LiveWindowHooks().setStatusPaneText = nullptr;
        LiveWindowHooks().setStatusPaneProgress = nullptr;
    }
    LiveStatusEnvironment saved;
    CVideoFrame* live = nullptr;
};

TEST_F(LiveStatusPanesTest, TheQuickSaveTextShowsForTenSecondsThenTheSourceName)
{
    UpdateCaptureStatus(live);
    EXPECT_EQ(g_panes.value(140), "Simulated Camera");
    live->SetQuickSaveStatus("/tmp/a.png");
    UpdateCaptureStatus(live);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
    EXPECT_TRUE(g_panes.value(140).endsWith(": /tmp/a.png"));
    g_now += 9999;
    UpdateCaptureStatus(live);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
    g_now += 1;
    UpdateCaptureStatus(live);
    EXPECT_EQ(g_panes.value(140), "Simulated Camera");
    // The same path saved again shows again.
    live->SetQuickSaveStatus("/tmp/a.png");
    UpdateCaptureStatus(live);
    EXPECT_EQ(g_panes.value(140), live->QuickSaveStatus());
}

TEST_F(LiveStatusPanesTest, TheExposureBarRunsFromThreeSecondsAndStopsWithModeZero)
{
    StartExposureProgress(live, 29, 3);
    EXPECT_EQ(g_progress.value(31263), -1);
    EXPECT_EQ(g_panes.value(31263), "");
    StartExposureProgress(live, 45, 3);
    g_now += 1200;
    UpdateExposureProgress(live);
    EXPECT_EQ(g_progress.value(31263), 26);
    EXPECT_EQ(g_panes.value(31263), parlo_string("ids_delay") + ": 26%; 1.2 / 4.5");
    StartExposureProgress(live, 0, 0);
    EXPECT_EQ(g_progress.value(31263), -1);
    EXPECT_EQ(g_panes.value(31263), "");
}

} // namespace
