#pragma once
// An auto-reset event: Set lets exactly one waiter through (or the next one to come)
// and then falls back to unsignalled.

#include <condition_variable>
#include <mutex>

class EdfEvent
{
public:
    explicit EdfEvent(bool signalled = false) : m_signalled(signalled) {}
    EdfEvent(const EdfEvent&) = delete;
    EdfEvent& operator=(const EdfEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_signalled = true;
        }
        m_changed.notify_one();
    }

    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }

    void Reset(bool signalled)
    {
        std::lock_guard lock(m_mutex);
        m_signalled = signalled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
};
