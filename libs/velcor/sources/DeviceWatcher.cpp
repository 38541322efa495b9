/*
 * The watch thread sleeps in poll on two descriptors: inotify, which reports entries of the
 * folder, and a pipe that ends the thread. Start opens both before the thread exists; Stop writes
 * to the pipe, joins, then closes them.
 */
#include "libs/velcor/sources/DeviceWatcher.h"

#include "platform/PostedMessage.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace velcor {

DeviceWatcher::~DeviceWatcher() { Stop(); }

bool DeviceWatcher::Start(QObject* window, unsigned message, const QString& folder)
{
    // A second Start would otherwise overwrite open descriptors and assign to a joinable
    // std::thread, which terminates the program.
    Stop();
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return false;
    if (::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), IN_CREATE | IN_DELETE) < 0 ||
        ::pipe2(m_wake, O_CLOEXEC) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
        return false;
    }
    m_window = window;
    m_message = message;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DeviceWatcher::Stop()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)::write(m_wake[1], &stop, 1);
        // The join comes before the closing below, since Run still polls these descriptors.
        m_thread.join();
    }
    for (int* fd : {&m_inotify, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void DeviceWatcher::Run()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        bool changed = false;
        // Reads until the non-blocking descriptor is empty, so a burst of events posts one
        // message.
        for (;;) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && std::strncmp(e->name, "video", 5) == 0)
                    changed = true;
                // Records vary in length: a fixed header, then `len` bytes of padded name.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        if (changed)
            PostMessage(m_window.data(), m_message);
    }
}

} // namespace velcor
