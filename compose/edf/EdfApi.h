#pragma once
// The focus-stacking engine's entry point: one job thread, started by its owner and
// stopped when it is shut down or goes, that runs one job at a time and reports
// through the job's callback.

#include "compose/edf/EdfEvent.h"
#include "compose/edf/EdfJob.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class EdfJobRunner
{
public:
    EdfJobRunner();
    // Shuts the engine down: a job still running ends at its next check.
    ~EdfJobRunner();
    EdfJobRunner(const EdfJobRunner&) = delete;
    EdfJobRunner& operator=(const EdfJobRunner&) = delete;

    // Starts the job thread (again after Shutdown); nothing when it runs.
    void Start();
    // Stops it: the current job ends at its next check, then the job thread.
    void Shutdown();
    // Cancels the running job, if any; returns after it has ended.
    void Cancel();
    // Makes the running job stop at its next check without waiting for it; a
    // callback on the job thread may call it.
    void StopRunningJob() { m_runFlag = 0; }

    // Fuses `count` images in memory (bottom-up 24-bit rows of width x height) into
    // `output`. Waits until the previous job has ended, then returns at once.
    void SubmitImages(const std::uint8_t* const* images, std::uint32_t count, std::int32_t width,
                      std::int32_t height, std::uint32_t mode, const EdfParams* params, std::uint8_t* output,
                      EdfCallback callback, std::uintptr_t user);
    // Fuses `count` image files; the result block is asked for with status 1000. The
    // names must stay valid until the job has ended.
    void SubmitFiles(const char16_t* const* files, std::uint32_t count, std::uint32_t mode,
                     const EdfParams* params, EdfCallback callback, std::uintptr_t user);
    // Posts a job record as the submit functions do (after the previous job has ended).
    void PostJob(const EdfJob& job);

private:
    void JobThread();
    void StackImages(const EdfJob& job);
    void StackFiles(const EdfJob& job);
    void StackFilesFourier(const EdfJob& job);
    void SetUpFftwThreads();
    void StopAndPost(int code);
    bool Admit(std::uint32_t count, EdfCallback callback, std::uintptr_t user) const;

    EdfJob m_slot;
    std::mutex m_slotLock;
    EdfEvent m_jobEvent{false};
    EdfEvent m_doneEvent{true};
    // 1 while a job may run on; cleared to make the running job stop at its next check.
    std::atomic<int> m_runFlag{0};
    std::thread m_thread;
    bool m_fftwThreads = false;
    // Set and read by the job thread; cleared once it has ended.
    bool m_fftwSetUp = false;
};
