#pragma once
// A task-queue thread: tasks posted from any thread run in order on the reactor's
// own thread, which sleeps on a socket until a post wakes it.

#include "core/brevo/core/kelt_task.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

class kelt_reactor
{
public:
    // A misuse (a null task) is logged to `log_sink` (kelt_log's sink; null: not
    // logged).
    explicit kelt_reactor(std::FILE* log_sink = nullptr);
    ~kelt_reactor();
    kelt_reactor(const kelt_reactor&) = delete;
    kelt_reactor& operator=(const kelt_reactor&) = delete;

    // Starts the reactor thread; false when the wake-up socket could not be made.
    bool start();
    // Queues the task (holding a reference) or, with run_here on the reactor's own
    // thread, runs it at once. 0 on success, -1 for a null task.
    int post(kelt_task* task, bool run_here = false);
    // Asks the thread to stop after the tasks queued so far, and waits for it.
    void stop();

    std::size_t queued() const;
    bool is_reactor_thread() const;

private:
    friend class reactor_terminate_task;
    void run_loop();

    std::FILE* const m_log_sink;
    mutable std::mutex m_lock;
    std::deque<kelt_task*> m_queue;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<std::thread::id> m_thread_id{};
    bool m_stop = false;
};

// Asks its reactor to stop when run.
class reactor_terminate_task final : public kelt_task
{
public:
    explicit reactor_terminate_task(kelt_reactor* reactor) : m_reactor(reactor) {}
    void run() override;

private:
    kelt_reactor* m_reactor;
};
