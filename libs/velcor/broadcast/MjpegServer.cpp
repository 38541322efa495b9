/*
 * Streams pushed frames to HTTP clients as a multipart JPEG from a single worker thread. Push
 * leaves the newest frame in a one-place slot guarded by the mutex, and Run takes it from there,
 * accepts waiting clients, encodes once and sends the same bytes to each client. Start opens the
 * socket before the thread exists, and Stop joins the thread before closing that socket, so Run
 * has it open throughout. The client list is local to Run and needs no lock.
 */
#include "libs/velcor/broadcast/MjpegServer.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/record/JpegEncoder.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velcor {

namespace {

// Loops because send may accept just part of the data. An error or an expired send timeout ends it
// with false; MSG_NOSIGNAL turns a closed connection into such an error instead of a SIGPIPE that
// would end the process.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}
} // namespace

// A std::thread destroyed while joinable terminates the program, so the worker is stopped first.
MjpegServer::~MjpegServer() { Stop(); }

int MjpegServer::ConfiguredPort()
{
    return LibrarySettings::Instance().Int(QStringLiteral("BroadcastPort"), 8080);
}

HResult MjpegServer::Start(int port)
{
    // A second Start while running succeeds without changing the port.
    if (m_running.load())
        return kOk;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kFail;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(fd, 8) < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error == EADDRINUSE ? VELCOR_E_DEVICE_BUSY : kFail;
    }
    // Reads the port back, because with port 0 the system has chosen it. The listening socket then
    // becomes non-blocking so that Run's accept loop ends when nobody is waiting.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    m_listen = fd;
    {
        // Clears what an earlier run may have left: its stop flag and an unsent frame.
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_next.reset();
    }
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return kOk;
}

void MjpegServer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Setting the flag under the lock keeps the wake-up from falling between Run's test of it
        // and its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    ::close(m_listen);
    m_listen = -1;
    m_running = false;
}

void MjpegServer::Push(ConstFramePtr frame)
{
    if (!m_running.load())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(frame);
    }
    m_wake.notify_one();
}

void MjpegServer::Run()
{
    JpegEncoder encoder;
    std::vector<int> clients;
    // One second back, so the first frame is not held to the interval.
    auto lastSent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    static const QByteArray kResponse = "HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\nConnection: close\r\n"
                                        "Content-Type: multipart/x-mixed-replace; boundary=velcorframe\r\n\r\n";
    for (;;) {
        ConstFramePtr frame;
        {
            std::unique_lock lock(m_mutex);
            // The 50 ms limit lets new clients be accepted even when no frames arrive.
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop || m_next; });
            if (m_stop)
                break;
            // Taken under the lock but encoded and sent outside it, so a slow client does not
            // block Push.
            frame = std::move(m_next);
        }
        // New clients: their request is read and answered with the stream header.
        for (;;) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                break;
            // A send that makes no progress for two seconds fails, and the client is dropped.
            timeval timeout{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            // Waits at most 500 ms for the request and ignores its content, so any path gets the
            // stream.
            pollfd request{client, POLLIN, 0};
            if (::poll(&request, 1, 500) > 0) {
                char discard[2048];
                (void)::recv(client, discard, sizeof discard, MSG_DONTWAIT);
            }
            if (SendAll(client, kResponse.constData(), std::size_t(kResponse.size())))
                clients.push_back(client);
            else
                ::close(client);
        }
        const auto now = std::chrono::steady_clock::now();
        // Frames that come too early are discarded, not kept: at 40 ms spacing every second one is
        // sent, 12.5 a second. Without clients nothing is encoded.
        if (!frame || clients.empty() || now - lastSent < std::chrono::milliseconds(66))
            continue;
        lastSent = now;
        const QByteArray jpeg = encoder.Encode(*frame, 85);
        if (jpeg.isEmpty())
            continue;
        // The boundary must match the one announced in kResponse.
        const QByteArray part = "--velcorframe\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                QByteArray::number(jpeg.size()) + "\r\n\r\n";
        for (auto it = clients.begin(); it != clients.end();) {
            // Stops at the first failure, since a part sent incompletely would break the stream
            // for that client.
            const bool ok = SendAll(*it, part.constData(), std::size_t(part.size())) &&
                            SendAll(*it, jpeg.constData(), std::size_t(jpeg.size())) && SendAll(*it, "\r\n", 2);
            if (ok) {
                ++it;
            } else {
                ::close(*it);
                it = clients.erase(it);
            }
        }
    }
    for (int client : clients)
        ::close(client);
}

} // namespace velcor
