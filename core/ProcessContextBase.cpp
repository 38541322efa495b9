#include "core/ProcessContextBase.h"

#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <system_error>
#include <utility>

bool ProcessContextBase::CreateWorkerSuspended(std::function<void()> job)
{
    if (m_thread.joinable() || !job)
        return false;
    if (std::exchange(m_failNextWorker, false))
        return false;
    try {
        m_thread = std::thread([this, finished = m_finished, job = std::move(job)] {
            bool run = false;
            {
                std::unique_lock lock(m_gateMutex);
                m_gate.wait(lock, [this] { return m_released; });
                run = m_runJob;
            }
            // After the job `this` may be gone: only the shared flag is touched.
            if (run)
                job();
            finished->store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false; // the system could not make another thread
    }
    return true;
}

void ProcessContextBase::Release(bool runJob)
{
    {
        std::lock_guard lock(m_gateMutex);
        if (m_released)
            return;
        m_released = true;
        m_runJob = runJob;
    }
    m_gate.notify_all();
}

void ProcessContextBase::ResumeWorker()
{
    if (m_thread.joinable())
        Release(true);
}

void ProcessContextBase::JoinWorker()
{
    if (!m_thread.joinable())
        return;
    Release(false); // a worker still suspended ends without its job
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    m_thread.join();
}

void ProcessContextBase::SetProgressWindow(QObject* window)
{
    std::lock_guard lock(m_windowMutex);
    m_progressWindow = window;
}

QObject* ProcessContextBase::ProgressWindow() const
{
    std::lock_guard lock(m_windowMutex);
    return m_progressWindow;
}

bool ProcessContextBase::PostProgress(int percent)
{
    // Under the lock the window cannot go away between the test and the post:
    // the dialog clears itself here before it is destroyed.
    std::lock_guard lock(m_windowMutex);
    return m_progressWindow && PostMessage(m_progressWindow, wm::Progress, WPARAM(percent));
}

ProcessContextBase::~ProcessContextBase()
{
    if (!m_thread.joinable())
        return;
    Release(false);
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // the worker dropped the last reference on its way out
    else
        m_thread.join();
}
