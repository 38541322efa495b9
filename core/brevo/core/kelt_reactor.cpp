/*
 * Runs posted tasks in order on one thread. post() queues a task under the lock and wakes the
 * thread through a socket pair; run_loop() empties the queue, looks at the stop flag and only then
 * sleeps. stop() posts a task that sets that flag, then joins.
 */
#include "core/brevo/core/kelt_reactor.h"

#include "core/brevo/core/kelt_log.h"

#include <sys/socket.h>
#include <unistd.h>

kelt_reactor::kelt_reactor(std::FILE* log_sink) : m_log_sink(log_sink) {}

kelt_reactor::~kelt_reactor()
{
    stop();
    // Tasks left by a reactor that never ran, or posted after stop(), are released without being
    // run.
    for (kelt_task* t : m_queue)
        t->release();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

bool kelt_reactor::start()
{
    if (m_thread.joinable())
        return true;
    if (m_wake[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_wake) != 0)
        return false;
    m_stop = false;
    m_thread = std::thread([this] { run_loop(); });
    m_thread_id = m_thread.get_id();
    return true;
}

bool kelt_reactor::is_reactor_thread() const
{
    return std::this_thread::get_id() == m_thread_id;
}

std::size_t kelt_reactor::queued() const
{
    std::lock_guard lock(m_lock);
    return m_queue.size();
}

int kelt_reactor::post(kelt_task* task, bool run_here)
{
    if (!task) {
        kelt_log(m_log_sink, "brevo\\core\\kelt_reactor", 117, "assert failed for '%s'", "task_ptr != 0");
        return -1;
    }
    if (run_here && is_reactor_thread()) {
        task->add_ref();
        task->run();
        task->release();
        return 0;
    }
    bool was_empty;
    {
        std::lock_guard lock(m_lock);
        was_empty = m_queue.empty();
        task->add_ref();
        m_queue.push_back(task);
    }
    // Only the first task into an empty queue needs a wake-up, since the loop drains the queue
    // before it sleeps. A wake sent before recv() waits in the socket, so it is not lost.
    if (was_empty && m_wake[1] >= 0) {
        static const char wake[4] = {'d', 'm', 'y', '\0'};
        [[maybe_unused]] ssize_t n = ::send(m_wake[1], wake, sizeof wake, MSG_NOSIGNAL);
    }
    return 0;
}

void kelt_reactor::run_loop()
{
    // start() may store the id only after the first task is running, so it is set here too.
    m_thread_id = std::this_thread::get_id();
    char buffer[64];
    for (;;) {
        for (;;) {
            kelt_task* task = nullptr;
            {
                std::lock_guard lock(m_lock);
                if (m_queue.empty())
                    break;
                task = m_queue.front();
                m_queue.pop_front();
            }
            task->run();
            task->release();
        }
        {
            std::lock_guard lock(m_lock);
            if (m_stop)
                break;
        }
        if (::recv(m_wake[0], buffer, sizeof buffer, 0) <= 0)
            break;
    }
}

void kelt_reactor::stop()
{
    if (!m_thread.joinable())
        return;
    // The new task starts at zero references, so the queue's reference is the only one and its
    // release deletes the task.
    post(new reactor_terminate_task(this));
    m_thread.join();
    m_thread_id = std::thread::id();
}

void reactor_terminate_task::run()
{
    std::lock_guard lock(m_reactor->m_lock);
    m_reactor->m_stop = true;
}
