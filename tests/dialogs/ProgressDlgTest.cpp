// The progress dialog over a worker: it ends on the worker's 101, and a cancel
// stops the worker and waits for it once.

#include "dialogs/ProgressDlg.h"
#include "libs/parlo/parlo.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class TestJob : public ProcessContextBase
{
public:
    std::atomic<bool> letGo{false};
    std::atomic<bool> sawCancel{false};
};

// Waits on the worker side for the test to let it go (at most five seconds).
void WaitForRelease(const TestJob& job)
{
    for (int i = 0; i < 5000 && !job.letGo; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct ProgressDlgTest : testing::Test
{
    ProgressDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(ProgressDlgTest, ShowsTheWorkersProgressAndEndsOnlyAbove100)
{
    kelt_ref<TestJob> job(new TestJob);
    TestJob* raw = job.get();
    ASSERT_TRUE(job->CreateWorkerSuspended([raw] {
        raw->PostProgress(40);
        raw->PostProgress(100);
        WaitForRelease(*raw);
        raw->PostProgress(101);
    }));
    {
        CProgressDlg dialog(job.get());
        EXPECT_EQ(job->ref_count(), 2);
        dialog.open(); // resumes the worker
        EXPECT_EQ(job->ProgressWindow(), &dialog);
        ASSERT_TRUE(WaitUntil([&] { return dialog.ProgressBar()->value() == 100; }));
        EXPECT_EQ(dialog.ProgressBar()->maximum(), 100);
        EXPECT_TRUE(dialog.isVisible()); // 100 is not the end

        job->letGo = true;
        ASSERT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(job->cancel.load(), 0);
    }
    // The dialog is gone: its reference and its window with it.
    EXPECT_EQ(job->ref_count(), 1);
    EXPECT_FALSE(job->PostProgress(50));
    job->JoinWorker();
}

TEST_F(ProgressDlgTest, CancellingTwiceStopsTheWorkerAndWaitsOnce)
{
    kelt_ref<TestJob> job(new TestJob);
    TestJob* raw = job.get();
    ASSERT_TRUE(job->CreateWorkerSuspended([raw] {
        while (!raw->cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        raw->sawCancel = true;
        WaitForRelease(*raw);
    }));
    CProgressDlg dialog(job.get());
    dialog.open();

    bool secondCancelReturned = false;
    bool cancellingDuringWait = false;
    QTimer::singleShot(0, &dialog, [&] {
        // The first cancel is waiting for the worker: a second one returns at once.
        cancellingDuringWait = dialog.IsCancelling();
        dialog.reject();
        secondCancelReturned = true;
        job->letGo = true;
    });
    dialog.reject();
    EXPECT_TRUE(cancellingDuringWait);
    EXPECT_TRUE(secondCancelReturned);
    EXPECT_TRUE(job->sawCancel);
    EXPECT_TRUE(job->WorkerFinished());
    EXPECT_EQ(job->cancel.load(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(ProgressDlgTest, WithoutAWorkerCancelEndsAtOnce)
{
    kelt_ref<TestJob> job(new TestJob);
    CProgressDlg dialog(job.get());
    dialog.open();
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(job->cancel.load(), 0);
}

TEST_F(ProgressDlgTest, AWorkerNeverResumedEndsWithoutRunningItsJob)
{
    bool ran = false;
    kelt_ref<TestJob> job(new TestJob);
    ASSERT_TRUE(job->CreateWorkerSuspended([&ran] { ran = true; }));
    job->JoinWorker();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(job->WorkerFinished());
}

} // namespace
