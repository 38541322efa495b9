#include "platform/SingleInstance.h"

#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The socket is a plain Unix stream socket in the temporary folder, served through
// the event loop's socket notifiers: every start makes one, and Qt's own local
// sockets would load its network library, with its dependencies, into every start.

namespace {

// A request: kind and byte count (32-bit little-endian each), then the bytes. The
// answer: the receiver's result, 64-bit little-endian.
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kAnswerSize = 8;
// A request carries one path; anything far larger is not from a copy of ours.
constexpr quint32 kMaxRequestBytes = 1u << 20;

bool SocketAddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Writes all of data to a blocking socket; false when the other side has gone.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// Reads exactly size bytes from a blocking socket; false when it closes first.
bool ReadAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

} // namespace

// One later copy's connection to the first: what it sent and has not been served.
class RequestConnection : public QObject
{
public:
    RequestConnection(int fd, SingleInstance* owner) : QObject(owner), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, owner] {
            const QPointer<RequestConnection> self(this);
            if (ReadAvailable())
                owner->ServeConnection(this);
            if (self && m_closed) {
                // What a copy sent before it went is served only while a receiver
                // waits for it, as a request needs its sender to answer.
                m_notifier.setEnabled(false);
                deleteLater();
            }
        });
    }
    ~RequestConnection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

    QByteArray& Pending() { return m_pending; }
    bool Serving() const { return m_serving; }
    void SetServing(bool serving) { m_serving = serving; }

    // Ends the connection; the other side sees it closed.
    void Abort()
    {
        m_closed = true;
        m_notifier.setEnabled(false);
        ::shutdown(m_fd, SHUT_RDWR);
        deleteLater();
    }

    bool Answer(qint64 result)
    {
        char answer[kAnswerSize];
        qToLittleEndian<qint64>(result, answer);
        // Eight bytes into an empty socket buffer: a sender waits for them.
        const ssize_t sent = ::send(m_fd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent != ssize_t(sizeof answer)) {
            Abort();
            return false;
        }
        return true;
    }

private:
    // Moves what the socket holds into the pending bytes; true when something came.
    bool ReadAvailable()
    {
        bool any = false;
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                m_pending.append(chunk, got);
                any = true;
                // A flood of bytes is cut short by the request's size check.
                if (m_pending.size() > qsizetype(kHeaderSize + kMaxRequestBytes))
                    break;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_closed = true;
            break;
        }
        return any;
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
    bool m_serving = false;
    bool m_closed = false;
};

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_name(key + QStringLiteral("-") + QString::number(::getuid()))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_listenNotifier;
        ::close(m_listenFd);
        ::unlink(SocketPath().constData());
    }
    if (m_clientFd >= 0)
        ::close(m_clientFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QByteArray SingleInstance::SocketPath() const
{
    return QFile::encodeName(QDir(QDir::tempPath()).filePath(m_name));
}

bool SingleInstance::TryBecomeFirst()
{
    // The lock is the system's advisory lock on the file, not the file's contents:
    // taking it writes nothing, so start-up never waits for the disk to sync a lock
    // file, and the system drops it when its process ends however it ends, so a copy
    // that crashed leaves nothing that holds the next one up. The file stays.
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Where no lock file can be made at all (the folder is not writable), the program
    // still starts, as a copy of its own.
    m_lockFd = fd;
    Listen();
    return true;
}

bool SingleInstance::Listen()
{
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Only this user's copies may connect: the socket's file takes the mode of the
    // socket as it is bound, so it is never open to others, not even for a moment.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // A socket left behind by a copy that crashed is ours to replace: we hold the lock.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(address.sun_path, S_IRUSR | S_IWUSR);
    m_listenFd = fd;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &SingleInstance::OnNewConnection);
    return true;
}

bool SingleInstance::ConnectToFirst(int timeoutMs)
{
    if (m_clientFd >= 0) {
        ::close(m_clientFd);
        m_clientFd = -1;
    }
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return false;
    // The first copy takes its lock a moment before it listens.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_clientFd = fd;
            return true;
        }
        ::close(fd);
        if (deadline.hasExpired())
            return false;
        QThread::msleep(quint64(qMin<qint64>(50, qMax<qint64>(1, deadline.remainingTime()))));
    }
}

bool SingleInstance::Send(std::uint32_t kind, const QByteArray& data, LRESULT* result)
{
    if (m_clientFd < 0)
        return false;
    QByteArray request(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(kind, request.data());
    qToLittleEndian<quint32>(quint32(data.size()), request.data() + 4);
    request += data;
    // Like a sent window message, the request returns once the first copy has
    // handled it, however long that takes.
    char answer[kAnswerSize];
    if (!WriteAll(m_clientFd, request.constData(), std::size_t(request.size()))
        || !ReadAll(m_clientFd, answer, sizeof answer)) {
        ::close(m_clientFd);
        m_clientFd = -1;
        return false;
    }
    if (result)
        *result = LRESULT(qFromLittleEndian<qint64>(answer));
    return true;
}

void SingleInstance::SetReceiver(QWidget* receiver)
{
    m_receiver = receiver;
    m_connections.removeAll(nullptr);
    const QList<QPointer<RequestConnection>> connections = m_connections;
    for (const QPointer<RequestConnection>& connection : connections)
        if (connection)
            ServeConnection(connection);
}

void SingleInstance::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        m_connections.append(new RequestConnection(fd, this));
    }
    m_connections.removeAll(nullptr);
}

void SingleInstance::ServeConnection(RequestConnection* connection)
{
    // A receiver that opens a window of its own runs the event loop while it handles
    // a request: the connection's next request waits for the answer to this one.
    if (connection->Serving())
        return;
    QPointer<RequestConnection> guard(connection);
    connection->SetServing(true);
    while (m_receiver && guard && connection->Pending().size() >= kHeaderSize) {
        const QByteArray& pending = connection->Pending();
        const quint32 kind = qFromLittleEndian<quint32>(pending.constData());
        const quint32 size = qFromLittleEndian<quint32>(pending.constData() + 4);
        if (size > kMaxRequestBytes) {
            connection->Abort();
            return;
        }
        if (pending.size() < kHeaderSize + qint64(size))
            break; // the rest is still on its way
        const QByteArray data = pending.mid(kHeaderSize, size);
        connection->Pending().remove(0, kHeaderSize + size);
        const LRESULT result = Deliver(kind, data);
        if (!guard || !connection->Answer(qint64(result)))
            return;
    }
    if (guard)
        connection->SetServing(false);
}

LRESULT SingleInstance::Deliver(std::uint32_t kind, const QByteArray& data)
{
    if (kind == kRestoreWindowRequest) {
        if (m_receiver->isMinimized())
            m_receiver->showNormal();
        m_receiver->raise();
        m_receiver->activateWindow();
        return 1;
    }
    return SendMessage(m_receiver, WM_COPYDATA, 0, 0, MakeBlock(CopyData{kind, data}));
}
