#pragma once
// One running copy of the program per user. The first copy holds a lock file named
// after the program's instance key and the user, and listens on a local socket of
// the same name; a later copy finds the lock taken and hands its requests to the
// first copy through the socket.
//
// A request is a data record (a 32-bit kind and its bytes, as WM_COPYDATA carries
// them). The first copy delivers each one to its receiver window as WM_COPYDATA and
// answers with the receiver's result; the sender waits for the answer, so requests
// are handled one after the other, in the order they were sent. The request
// kRestoreWindowRequest is answered by the first copy itself: its receiver window
// is restored when minimised and brought to the front.
//
// A lock or socket left behind by a copy that crashed does not stop the next start:
// the lock ends with its process, and the new first copy replaces the old socket.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;
class QWidget;
class RequestConnection;

// The record of a WM_COPYDATA message (COPYDATASTRUCT): the receiver's result is 1
// when it took the data, 0 otherwise.
struct CopyData
{
    std::uintptr_t dwData = 0;
    QByteArray data;
};

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // "SHOW": restore and raise the first copy's window.
    static constexpr std::uint32_t kRestoreWindowRequest = 0x574F4853;

    // key: the program's instance key; the user's id is added to it.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The name of the lock and the socket.
    QString Name() const { return m_name; }

    // Takes the lock; true when this is the first copy, which then listens for later
    // copies. The lock is held until this object is destroyed.
    bool TryBecomeFirst();

    // --- A later copy
    // Connects to the first copy, waiting up to timeoutMs for it to listen; false
    // when no first copy answers.
    bool ConnectToFirst(int timeoutMs = 5000);
    // Sends one request and waits for its answer; false when the first copy went
    // away before answering.
    bool Send(std::uint32_t kind, const QByteArray& data, LRESULT* result = nullptr);

    // --- The first copy
    // Requests go to the receiver from now on; those that arrived before wait in
    // their connections until a receiver is set.
    void SetReceiver(QWidget* receiver);

private:
    friend class RequestConnection;

    QByteArray SocketPath() const;
    bool Listen();
    void OnNewConnection();
    void ServeConnection(RequestConnection* connection);
    LRESULT Deliver(std::uint32_t kind, const QByteArray& data);

    QString m_name;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    QList<QPointer<RequestConnection>> m_connections;
    QPointer<QWidget> m_receiver;
    int m_clientFd = -1;
};
