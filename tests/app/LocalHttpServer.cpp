/*
 * Serves one fixed body over loopback HTTP from a background thread. The constructor binds,
 * listens and starts Serve, which takes clients one at a time and counts each request. The
 * destructor raises the atomic stop flag, which both the accept loop and the stall loop watch,
 * then joins the thread before closing the listening socket, so Serve never polls a closed
 * descriptor.
 */
#include "tests/app/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int socket, const char* data, qsizetype size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a client that hung up into an error return; without it SIGPIPE could
        // end the test program.
        const ssize_t sent = ::send(socket, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

LocalHttpServer::LocalHttpServer(QByteArray body, bool stall) : m_body(std::move(body)), m_stall(stall)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system pick a free port, which getsockname reads back for Url.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 4) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

QString LocalHttpServer::Url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

void LocalHttpServer::Serve()
{
    while (!m_stop) {
        pollfd waiting{m_socket, POLLIN, 0};
        // The 50 ms timeout lets an idle server notice m_stop.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            continue;
        QByteArray request;
        char buffer[1024];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        ++m_requests;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
        // A stalled 100-byte body announces 100 bytes but sends 50, so the client keeps waiting.
        const qsizetype sent = m_stall ? m_body.size() / 2 : m_body.size();
        if (SendAll(client, head.constData(), head.size()) && SendAll(client, m_body.constData(), sent)) {
            while (m_stall && !m_stop)
                ::usleep(20000);
        }
        ::close(client);
    }
}
