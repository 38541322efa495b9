#pragma once
// The base of every job context of the composition workers (stitching, HDR):
// reference counted across the UI thread and the worker, it holds the worker
// thread, the cancel flag the worker polls and the window that shows its
// progress.
//
// The worker thread is made suspended: it runs the job only once the progress
// dialog has opened and resumes it, so that its first progress message has a
// window to go to.

#include "core/brevo/core/kelt_smartptr_mtbase.h"
#include "imaging/PackedDib.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ProcessContextBase : public kelt_smartptr_mtbase
{
public:
    ProcessContextBase() = default;

    // Makes the worker thread, which waits until ResumeWorker before it runs the
    // job. False when there is a worker already or no thread could be made.
    bool CreateWorkerSuspended(std::function<void()> job);
    void ResumeWorker();
    bool HasWorker() const { return m_thread.joinable(); }
    // True once the job has returned (or was dropped unrun).
    bool WorkerFinished() const { return m_finished->load(std::memory_order_acquire); }
    // Waits for the worker thread to end; a worker never resumed ends without
    // running its job.
    void JoinWorker();

    // Set to 1 by the progress dialog's Cancel; the job polls it.
    std::atomic<int> cancel{0};
    // The job's result, null until the worker finishes; whoever shows it takes it.
    DibHandle result;

    // Test hook: this context's next CreateWorkerSuspended fails as if the system
    // could not make another thread.
    void FailNextWorkerForTest() { m_failNextWorker = true; }

    // The window that receives wm::Progress (the progress dialog), null for none.
    void SetProgressWindow(QObject* window);
    QObject* ProgressWindow() const;
    // Posts the percent (101: finished) to the progress window when there is one.
    // Any thread may call it.
    bool PostProgress(int percent);

protected:
    // Ends the worker thread: joined, or let go when the worker itself drops the
    // last reference.
    ~ProcessContextBase() override;

private:
    void Release(bool runJob);

    std::thread m_thread;
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_released = false; // the suspended thread may go on
    bool m_runJob = false;   // ... and run the job
    bool m_failNextWorker = false;
    // Shared with the thread, which may outlive the context when the job drops
    // the last reference itself.
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex m_windowMutex;
    QObject* m_progressWindow = nullptr;
};
