#pragma once
// A small HTTP server on 127.0.0.1 for the download tests: it answers every request
// with one body, whole, or, when stalling, with the headers and the first half of
// the body, after which it waits until it is stopped.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

class LocalHttpServer
{
public:
    LocalHttpServer(QByteArray body, bool stall);
    ~LocalHttpServer();

    bool IsListening() const { return m_socket >= 0; }
    // The URL of a file of that name on the server.
    QString Url(const QString& name) const;
    // Requests answered so far.
    int Requests() const { return m_requests.load(); }

private:
    void Serve();

    QByteArray m_body;
    bool m_stall;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
