/*
 * Turns signals into ordinary calls on the event loop. OnSignal writes one byte into the first
 * socket, the notifier on the second wakes the loop, and its slot passes the number and a running
 * count to the callback. The handlers are set last, when the sockets and the notifier exist.
 */
#include "app/ExitSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write: the signal number goes through a socket pair to the
// event loop, which reads it in safety.
int g_pipe[2] = {-1, -1};

void OnSignal(int signal)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &number, 1);
    errno = saved;
}

std::function<void(int, int)>& Callback()
{
    static std::function<void(int, int)> callback;
    return callback;
}

} // namespace

const std::function<void(int signal, int count)>& ExitSignalHandler()
{
    return Callback();
}

void InstallExitSignals(std::function<void(int signal, int count)> onSignal)
{
    // Stored before the early return, so that a later call still replaces the callback.
    Callback() = std::move(onSignal);
    static QPointer<QSocketNotifier> notifier;
    if (notifier)
        return;
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    // The notifier goes with the application object.
    notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        static int count = 0;
        unsigned char number = 0;
        // One wake-up can stand for several signals, so all waiting bytes are read. The socket
        // does not block, which ends the loop when it is empty.
        while (::read(g_pipe[1], &number, 1) == 1) {
            ++count;
            if (Callback())
                Callback()(number, count);
        }
    });
    struct sigaction action{};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}
