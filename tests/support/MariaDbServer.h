#pragma once
// A throw-away MariaDB server for the tests of one program: its data folder made
// with mariadb-install-db in a temporary folder, the user "root" with a password,
// listening on 127.0.0.1 at a free port with its socket in the folder, stopped and
// removed when the program ends. As root (CI) the server runs as root.
//
// Tests skip only when the server binaries are missing (SkipReason; on CI they
// fail instead); a server that is there but does not start is an error (Error).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class MariaDbServer
{
public:
    // The program's one server, started on first use.
    static MariaDbServer& Shared();
    ~MariaDbServer();

    bool IsRunning() const { return m_running; }
    QString SkipReason() const { return m_skipReason; }
    QString Error() const { return m_error; }

    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString User() const { return QStringLiteral("root"); }
    QString Password() const { return m_password; }

    // Runs the mariadb client on the database (empty: none) with the statements;
    // the rows tab-separated, without column names. `ok` tells whether it succeeded.
    QString Sql(const QString& database, const QString& sql, bool* ok = nullptr) const;

private:
    MariaDbServer() = default;
    void Start();
    void Stop();
    QString Client(const QStringList& arguments, bool* ok) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
    QString m_socket;
    QString m_password = QStringLiteral("Maria-Test-42");
    quint16 m_port = 0;
    bool m_passwordSet = false;
    bool m_running = false;
    QString m_skipReason;
    QString m_error;
};
