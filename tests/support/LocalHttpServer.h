#pragma once
// A small HTTP server on 127.0.0.1 for the download tests. Each path gets its own
// answer: a status, a body, a Content-Length that is right, missing or zero,
// Range requests answered with 206 or ignored, a transfer closed or stalled
// half-way, a delay before answering. Requests are answered one at a time and
// logged.
//
// The first constructor keeps the simplest form: one body for every path, whole,
// or, when stalling, the headers and the first half of the body, after which the
// server waits until it is stopped.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct HttpAnswer
{
    enum class Length { Exact, Missing, Zero };

    int status = 200;
    QByteArray body;
    Length length = Length::Exact;
    bool honourRange = true;  // "Range: bytes=N-" gets 206 and the rest
    qsizetype cutAfter = -1;  // body bytes sent before the connection ends early
    bool stallAfterCut = false; // wait until stopped instead of closing
    int delayMs = 0;          // wait before answering
    QByteArray headers;       // more header lines, each ending in "\r\n"
};

class LocalHttpServer
{
public:
    LocalHttpServer();
    LocalHttpServer(QByteArray body, bool stall);
    ~LocalHttpServer();

    bool IsListening() const { return m_socket >= 0; }
    // The URL of a file of that name on the server.
    QString Url(const QString& name) const;
    // The port (a URL to it may be built by hand).
    int Port() const { return m_port; }
    // Requests answered so far.
    int Requests() const { return m_requests.load(); }

    // Sets the answer for a path ("/update/version.xml"); other paths get 404
    // unless the server was made with one body for all.
    void SetAnswer(const QString& path, HttpAnswer answer);

    struct Request
    {
        QByteArray path;
        QByteArray range; // the Range header's value, empty without one
        QByteArray userAgent;
        QByteArray head;  // the whole request head
    };
    std::vector<Request> Log() const;

private:
    void Serve();
    void Answer(int client, const QByteArray& request);
    bool Stopped() const { return m_stop.load(); }

    mutable std::mutex m_mutex;
    QMap<QByteArray, HttpAnswer> m_answers;
    bool m_answerAll = false;
    HttpAnswer m_all;
    std::vector<Request> m_log;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
