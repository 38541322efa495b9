#pragma once
// A throw-away PostgreSQL cluster for the tests of one program: made with the
// installed server's initdb in a temporary folder, password authentication for
// "postgres", listening on 127.0.0.1 at a free port with its socket in the folder,
// stopped and removed when the program ends. As root (initdb refuses root) the
// server runs as the "postgres" user through runuser.
//
// Tests skip only when the server binaries are missing or the server does not
// answer within 30 s (SkipReason); any other fault is an error (Error).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PostgresServer
{
public:
    // The program's one server, started on first use.
    static PostgresServer& Shared();
    ~PostgresServer();

    bool IsRunning() const { return m_running; }
    QString SkipReason() const { return m_skipReason; }
    QString Error() const { return m_error; }

    quint16 Port() const { return m_port; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString User() const { return QStringLiteral("postgres"); }
    QString Password() const { return m_password; }

    // Runs psql on the database with the statements; the rows in unaligned form,
    // fields separated by '|'. `ok` tells whether psql succeeded.
    QString Psql(const QString& database, const QString& sql, bool* ok = nullptr) const;

private:
    PostgresServer();
    void Start();
    void Stop();
    // Runs a server program, as the server's user when we are root.
    bool RunTool(const QString& tool, const QStringList& arguments, QString* output, int timeoutMs) const;

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_data;
    QString m_password = QStringLiteral("pg-Test-42");
    quint16 m_port = 0;
    bool m_asRoot = false;
    bool m_running = false;
    QString m_skipReason;
    QString m_error;
};
