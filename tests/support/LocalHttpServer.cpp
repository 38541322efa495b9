/*
 * Serves prepared answers over a loopback socket from one thread of its own. The constructor binds
 * the socket and starts Serve(), which takes one client at a time, reads the request head and
 * passes it to Answer(), which logs it, picks the answer and sends it. The answers and the log are
 * shared with the test's thread under m_mutex, while the stop flag and the request count are
 * atomic. Polls and sleeps are short and look at the stop flag in between, so that the destructor
 * can join the thread.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// send() may take only part of the data, so it is repeated for the rest. MSG_NOSIGNAL makes a
// client that has hung up an error here instead of a SIGPIPE that ends the test program.
bool SendAll(int socket, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

QByteArray HeaderValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero, so the system picks a free one; getsockname() then writes it back
    // into `address`.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, as Serve() needs the finished socket. After a failure above there is no
    // thread, and the destructor has nothing to join.
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::LocalHttpServer(QByteArray body, bool stall) : LocalHttpServer()
{
    // The delegated constructor has already started the thread, so these fields need the lock.
    std::lock_guard lock(m_mutex);
    m_answerAll = true;
    m_all.body = std::move(body);
    if (stall) {
        m_all.cutAfter = m_all.body.size() / 2;
        m_all.stallAfterCut = true;
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The order matters: the flag ends Serve(), and the socket is closed only once no thread uses
    // it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

QString LocalHttpServer::Url(const QString& name) const
{
    // Adds the slash itself: Url("a.bin") asks for the path that SetAnswer() knows as "/a.bin".
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

void LocalHttpServer::SetAnswer(const QString& path, HttpAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(path.toUtf8(), std::move(answer));
}

std::vector<LocalHttpServer::Request> LocalHttpServer::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void LocalHttpServer::Serve()
{
    while (!Stopped()) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            continue;
        QByteArray request;
        char buffer[1024];
        while (!request.contains("\r\n\r\n")) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                if (Stopped())
                    break;
                continue;
            }
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        // A client that hangs up before the blank line is closed without an answer, a log entry or
        // a count.
        if (request.contains("\r\n\r\n"))
            Answer(client, request);
        ::close(client);
    }
}

void LocalHttpServer::Answer(int client, const QByteArray& request)
{
    const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    QByteArray path = first.value(1);
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);

    HttpAnswer answer;
    {
        // The answer is copied out under the lock, so the delay and the sending below do not hold
        // up SetAnswer() or Log().
        std::lock_guard lock(m_mutex);
        m_log.push_back({path, HeaderValue(head, "Range"), HeaderValue(head, "User-Agent"), head});
        if (m_answers.contains(path))
            answer = m_answers.value(path);
        else if (m_answerAll)
            answer = m_all;
        else
            answer = HttpAnswer{.status = 404, .body = QByteArray("not here")};
    }
    // Counted before the delay and the sending, so cut and stalled requests count too, and their
    // log entries are already there.
    ++m_requests;

    for (int waited = 0; waited < answer.delayMs && !Stopped(); waited += 10)
        ::usleep(10000);
    if (Stopped())
        return;

    int status = answer.status;
    QByteArray body = answer.body;
    QByteArray extra;
    const QByteArray range = HeaderValue(head, "Range");
    if (status == 200 && answer.honourRange && range.startsWith("bytes=")) {
        // "bytes=4-" gives 4; what follows the '-' is not read. With a body of 10 bytes the reply
        // is "bytes 4-9/10" and the last 6 bytes.
        const qsizetype from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        if (from >= body.size()) {
            status = 416;
            body.clear();
        } else {
            status = 206;
            extra = "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) +
                    '/' + QByteArray::number(body.size()) + "\r\n";
            body = body.mid(from);
        }
    }

    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
                          "\r\nContent-Type: application/octet-stream\r\n" + extra + answer.headers;
    // The size is taken after the range cut but before cutAfter, so a transfer that is cut short
    // still announces its full length.
    if (answer.length == HttpAnswer::Length::Exact)
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    else if (answer.length == HttpAnswer::Length::Zero)
        response += "Content-Length: 0\r\n";
    response += "Connection: close\r\n\r\n";

    const qsizetype sent = answer.cutAfter >= 0 ? std::min(answer.cutAfter, body.size()) : body.size();
    if (SendAll(client, response.constData(), response.size()) && SendAll(client, body.constData(), sent)) {
        // Holds the only serving thread, so no other request is answered until the server stops.
        while (answer.stallAfterCut && !Stopped())
            ::usleep(20000);
    }
}
