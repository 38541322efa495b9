#include "core/ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write, and reaches only what the whole process shares: the
// signal number goes through this socket pair to the event loop, which reads it in
// safety.
int g_pipe[2] = {-1, -1};

void WriteSignalNumber(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &number, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(Handler onSignal, QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_onSignal = std::move(onSignal);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::ReadSignals);
    struct sigaction action{};
    action.sa_handler = &WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void ExitSignals::ReadSignals()
{
    unsigned char number = 0;
    while (::read(g_pipe[1], &number, 1) == 1) {
        ++m_count;
        if (m_onSignal)
            m_onSignal(number, m_count);
    }
}
