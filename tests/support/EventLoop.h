#pragma once
// Driving the event loop from a test: handling what is pending, and waiting for a
// condition while the program goes on. The one definition every test program
// uses (header-only, so any test program has it without another library).

#include "platform/ThreadHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define NORVANE_SLOW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVANE_SLOW_ADDRESS_SANITIZER 1
#endif
#endif

// How many times longer a wait may take in this build. The sanitizers slow
// everything many times over (the thread sanitizer most); a time limit is there
// for a condition that never comes, not as a measure of speed, so every limit a
// test sets on a wait is scaled by this.
#if defined(NORVANE_THREAD_SANITIZER)
inline constexpr int kSlowBuildFactor = 10;
#elif defined(NORVANE_SLOW_ADDRESS_SANITIZER)
inline constexpr int kSlowBuildFactor = 3;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif

// When a wait of `limit` (scaled by kSlowBuildFactor) that polls another
// thread's progress gives up.
inline std::chrono::steady_clock::time_point DeadlineIn(std::chrono::milliseconds limit)
{
    return std::chrono::steady_clock::now() + limit * kSlowBuildFactor;
}

// Whether the objects handed to deleteLater() go while events are handled. A
// test loop is not a nested event loop, so Qt leaves them until asked.
enum class DeferredDeletes
{
    Deliver,
    Hold,
};

// Handles the pending events over a few rounds, so what handling them posts in
// turn is handled too; then goes on handling events for `milliseconds` more (for
// timers and other threads' deliveries that are due within that time).
inline void ProcessEvents(int milliseconds = 0, DeferredDeletes deletes = DeferredDeletes::Deliver)
{
    const auto pass = [deletes](int maxTime) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxTime);
        if (deletes == DeferredDeletes::Deliver)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (int round = 0; round < 5; ++round)
        pass(0);
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        pass(10);
        QThread::msleep(2);
    }
}

// What the waiting thread does between looks at the condition.
enum class WhileWaiting
{
    HandleEvents,     // the GUI thread's events, and the deferred deletes
    HandleEventsOnly, // the GUI thread's events; deleteLater()'d objects stay
    Spin,             // nothing: the condition is another thread's doing, and
                      // the test must hold this thread's events back (or runs
                      // on a thread with no event loop)
};

// Waits until the condition holds; false when `milliseconds` (scaled by
// kSlowBuildFactor) pass first.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000,
                      WhileWaiting waiting = WhileWaiting::HandleEvents)
{
    milliseconds *= kSlowBuildFactor;
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        switch (waiting) {
        case WhileWaiting::HandleEvents:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(2);
            break;
        case WhileWaiting::HandleEventsOnly:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
            break;
        case WhileWaiting::Spin:
            QThread::yieldCurrentThread();
            break;
        }
    }
}
