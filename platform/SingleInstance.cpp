#include "platform/SingleInstance.h"

#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>
#include <QtEndian>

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
}

bool SingleInstance::TryBecomeFirst()
{
    m_lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock")));
    // The first copy may run for weeks: its lock never ages. A lock whose process
    // has died is taken over at once.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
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
