#pragma once
// Runs a flush a short time after the first change of a burst, on the thread of the
// application object's event loop, whichever thread reported the change. Changes
// that come while the flush is armed are taken by that same flush, so a steady
// stream of changes is written once per delay rather than once per change.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

class DelayedFlush
{
public:
    // Needs an application object; `flush` runs on its thread.
    DelayedFlush(std::chrono::milliseconds delay, std::function<void()> flush);
    ~DelayedFlush();
    DelayedFlush(const DelayedFlush&) = delete;
    DelayedFlush& operator=(const DelayedFlush&) = delete;

    // Arms the flush unless it is armed already. Any thread.
    void Schedule();

private:
    QTimer* m_timer;
    std::function<void()> m_flush;
    std::atomic<bool> m_armed{false};
};
