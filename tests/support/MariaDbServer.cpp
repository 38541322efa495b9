/*
 * Runs one private MariaDB server for a test program, and the command line client that talks to
 * it. Shared() creates the instance and calls Start(), which makes a data folder, launches the
 * daemon and polls it through the socket until a client has set the root password. From then on
 * Sql() logs in over TCP with that password, through the same Client() helper that the polling
 * uses. Start() returns nothing: its outcome is in m_running, m_skipReason and m_error, which
 * callers look at after Shared().
 */
#include "tests/support/MariaDbServer.h"
#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int kMariaDbServerAnswerSeconds = 30;

// Listening on port 0 makes the system pick an unused port, which serverPort() then reports. The
// probe closes when it goes out of scope, so the daemon can bind the port; 0 means that not even
// the probe could listen.
quint16 MariaDbServerFreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

MariaDbServer* g_mariaDbServerShared = nullptr;

// Runs as a Qt post routine while the application object is being destroyed. Clearing the pointer
// lets a later Shared() start a new server instead of returning a deleted one.
void MariaDbServerStopShared()
{
    delete g_mariaDbServerShared;
    g_mariaDbServerShared = nullptr;
}

QString Program(const char* name)
{
    // The PATH comes first; /usr/sbin is the second choice because daemons are often installed
    // there and an ordinary user's PATH may lack it. The result is empty when neither has the
    // program.
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin")});
    return path;
}

} // namespace

MariaDbServer& MariaDbServer::Shared()
{
    // Start() runs once per instance, whatever its outcome. After a skip or an error the pointer
    // stays set, so later calls return the same object with the same reason and do not try again.
    if (!g_mariaDbServerShared) {
        g_mariaDbServerShared = new MariaDbServer;
        // The server goes with the application object, before the home folder.
        qAddPostRoutine(&MariaDbServerStopShared);
        g_mariaDbServerShared->Start();
    }
    return *g_mariaDbServerShared;
}

MariaDbServer::~MariaDbServer()
{
    Stop();
}

void MariaDbServer::Start()
{
    const QString install = Program("mariadb-install-db");
    const QString daemon = Program("mariadbd");
    // The client is looked up here only to know that it exists, since Client() finds it again for
    // each run. Leaving now keeps m_folder and m_server null, which Stop() allows for.
    if (install.isEmpty() || daemon.isEmpty() || Program("mariadb").isEmpty()) {
        m_skipReason = QStringLiteral("no MariaDB server binaries (mariadb-server) are installed");
        return;
    }
    // A short path outside the test's home: the socket's path has a length limit.
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/norvane-maria-XXXXXX"));
    if (!m_folder->isValid()) {
        m_error = QStringLiteral("cannot make the server's folder");
        return;
    }
    const QString folder = m_folder->path();
    const QString data = folder + QStringLiteral("/data");
    m_socket = folder + QStringLiteral("/server.sock");
    // The server refuses to run as root unless told so; as root (CI, containers)
    // it runs as root on a data folder of its own rather than as "mysql", whose
    // rights on the temporary folder's parents nobody can promise.
    QStringList user;
    if (geteuid() == 0)
        user = {QStringLiteral("--user=root")};
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(install, QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                                     QStringLiteral("--auth-root-authentication-method=normal"),
                                     QStringLiteral("--skip-test-db")}
                             + user);
    // The order matters: exit status and code mean something only once the process has finished. A
    // program that could not be started also makes waitForFinished() return false.
    if (!setup.waitForFinished(120000 * kSlowBuildFactor) || setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
        m_error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(setup.readAll().right(600));
        return;
    }
    m_port = MariaDbServerFreePort();
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // A file rather than a pipe, because nothing reads the daemon's output while it runs. With
    // merged channels it receives the error output too, and its tail becomes the message when the
    // server does not answer.
    m_server->setStandardOutputFile(folder + QStringLiteral("/server.log"));
    m_server->start(daemon, QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                                       QStringLiteral("--socket=") + m_socket,
                                       QStringLiteral("--port=%1").arg(m_port),
                                       QStringLiteral("--bind-address=127.0.0.1"),
                                       QStringLiteral("--pid-file=") + folder + QStringLiteral("/server.pid"),
                                       QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
                                       // What the program sets for later connections, from the first one on.
                                       QStringLiteral("--max-allowed-packet=1073741824")}
                                + user);
    // Answering is what counts: the first client through the socket sets the
    // password the tests use over the port.
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    while (!ok && clock.elapsed() < kMariaDbServerAnswerSeconds * 1000 && m_server->state() != QProcess::NotRunning) {
        // Root has no password yet, so this login passes none. One arg() call fills both places
        // marked %1. The localhost account changes last, because from then on a new login without
        // a password is refused; the TCP account is complete by that time.
        Client({QStringLiteral("--socket=") + m_socket, QStringLiteral("-uroot"), QStringLiteral("-e"),
                QStringLiteral("CREATE USER IF NOT EXISTS 'root'@'127.0.0.1'; "
                               "ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '%1'; "
                               "GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION; "
                               "ALTER USER 'root'@'localhost' IDENTIFIED BY '%1'")
                    .arg(m_password)},
               &ok);
        if (!ok)
            QThread::msleep(200);
    }
    m_passwordSet = ok;
    // The socket worked, but the tests connect over TCP with the password, so m_running becomes
    // true only if that way works as well.
    if (ok)
        Sql(QString(), QStringLiteral("SELECT 1"), &ok);
    m_running = ok;
    if (!ok) {
        QFile log(folder + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("the MariaDB server did not answer within %1 s: %2")
                           .arg(kMariaDbServerAnswerSeconds)
                           .arg(QString::fromLocal8Bit(log.readAll().right(600)));
    }
}

// Also fine after a start that ended early, when the pointers are still null. terminate() asks the
// daemon to shut down in order, and kill() follows only if it has not ended in time. The folder
// goes last, since the daemon's data, socket and log are in it.
void MariaDbServer::Stop()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(30000 * kSlowBuildFactor))
            m_server->kill();
        m_server->waitForFinished(5000 * kSlowBuildFactor);
    }
    m_server.reset();
    m_running = false;
    m_folder.reset();
}

QString MariaDbServer::Client(const QStringList& arguments, bool* ok) const
{
    QProcess process;
    // The client accepts --no-defaults only as its first option, so the caller's arguments are
    // appended and never put in front.
    process.start(Program("mariadb"), QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--batch"),
                                                  QStringLiteral("--skip-column-names"),
                                                  QStringLiteral("--connect-timeout=5")}
                                          + arguments);
    const bool finished = process.waitForFinished(30000 * kSlowBuildFactor);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Only standard output is returned, so a failed statement shows in ok and not in the text.
    // trimmed() also removes tabs at both ends, so an empty first or last field of the whole
    // result is lost.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString MariaDbServer::Sql(const QString& database, const QString& sql, bool* ok) const
{
    // The password is joined to -p, because a bare -p would make the client prompt for it. The
    // database has no option of its own and follows as a plain argument.
    QStringList arguments{QStringLiteral("--protocol=TCP"), QStringLiteral("-h127.0.0.1"),
                          QStringLiteral("-P%1").arg(m_port), QStringLiteral("-uroot"),
                          QStringLiteral("-p") + m_password, QStringLiteral("-e"), sql};
    if (!database.isEmpty())
        arguments << database;
    return Client(arguments, ok);
}
