#include "platform/SingleInstance.h"

#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A request: kind and byte count (32-bit little-endian each), then the bytes. The
// answer: the receiver's result, 64-bit little-endian.
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kAnswerSize = 8;
// A request carries one path; anything far larger is not from a copy of ours.
constexpr quint32 kMaxRequestBytes = 1u << 20;

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_name(key + QStringLiteral("-") + QString::number(::getuid()))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a copy that crashed is ours to replace: we hold the lock.
    QLocalServer::removeServer(m_name);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    m_server->listen(m_name);
    return true;
}

bool SingleInstance::ConnectToFirst(int timeoutMs)
{
    m_client = std::make_unique<QLocalSocket>();
    // The first copy takes its lock a moment before it listens.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_client->connectToServer(m_name);
        if (m_client->waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            return true;
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    m_client.reset();
    return false;
}

bool SingleInstance::Send(std::uint32_t kind, const QByteArray& data, LRESULT* result)
{
    if (!m_client || m_client->state() != QLocalSocket::ConnectedState)
        return false;
    QByteArray request(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(kind, request.data());
    qToLittleEndian<quint32>(quint32(data.size()), request.data() + 4);
    request += data;
    m_client->write(request);
    while (m_client->bytesToWrite() > 0)
        if (!m_client->waitForBytesWritten(-1))
            return false;
    // Like a sent window message, the request returns once the first copy has
    // handled it, however long that takes.
    while (m_client->bytesAvailable() < kAnswerSize)
        if (!m_client->waitForReadyRead(-1))
            return false;
    const QByteArray answer = m_client->read(kAnswerSize);
    if (result)
        *result = LRESULT(qFromLittleEndian<qint64>(answer.constData()));
    return true;
}

void SingleInstance::SetReceiver(QWidget* receiver)
{
    m_receiver = receiver;
    for (const QPointer<QLocalSocket>& socket : m_connections)
        if (socket)
            ServeConnection(socket);
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_connections.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ServeConnection(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ServeConnection(socket);
    }
    m_connections.removeAll(nullptr);
}

void SingleInstance::ServeConnection(QLocalSocket* socket)
{
    QPointer<QLocalSocket> guard(socket);
    while (m_receiver && guard && socket->bytesAvailable() >= kHeaderSize) {
        const QByteArray header = socket->peek(kHeaderSize);
        const quint32 kind = qFromLittleEndian<quint32>(header.constData());
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (size > kMaxRequestBytes) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < kHeaderSize + qint64(size))
            return; // the rest is still on its way
        socket->skip(kHeaderSize);
        const QByteArray data = socket->read(size);
        const LRESULT result = Deliver(kind, data);
        if (!guard)
            return;
        QByteArray answer(kAnswerSize, Qt::Uninitialized);
        qToLittleEndian<qint64>(qint64(result), answer.data());
        socket->write(answer);
        socket->flush();
    }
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
