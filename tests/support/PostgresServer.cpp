/*
 * Brings up one database server on demand and runs SQL against it by launching the installed
 * command-line tools as child processes. Shared() creates the object and calls Start(), which
 * finds the binaries, prepares a folder, runs initdb, launches the server through pg_ctl and then
 * polls with Psql() until a query succeeds. A start that fails leaves its reason in the object
 * instead of throwing, so callers look at IsRunning() first. Stop() shuts the server down before
 * its folder is removed.
 */
#include "tests/support/PostgresServer.h"
#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used both as pg_ctl's own wait limit and as the length of the psql polling that follows it.
constexpr int kAnswerSeconds = 30;

// The newest installed server's bin folder (/usr/lib/postgresql/<version>/bin).
QString ServerBinFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, so 16 comes before 9, which a text sort would reverse. A name that is
    // not a whole number, such as "9.6", converts to 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        // A version folder may hold client tools alone; initdb marks one that can create a
        // cluster.
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

// Port 0 lets the system pick an unused port. The probe closes on return, which frees the port for
// the server to bind; 0 comes back when listening fails.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

PostgresServer* g_shared = nullptr;

void StopShared()
{
    delete g_shared;
    // Cleared so that a later Shared() builds a new server instead of returning a deleted one.
    g_shared = nullptr;
}

} // namespace

PostgresServer& PostgresServer::Shared()
{
    // The pointer is set before Start() and kept even if that fails, so later calls return the
    // same object with its reason and do not try again.
    if (!g_shared) {
        g_shared = new PostgresServer;
        // The server goes with the application object, before the home folder.
        qAddPostRoutine(&StopShared);
        g_shared->Start();
    }
    return *g_shared;
}

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    Stop();
}

// Succeeds only on a normal exit with code 0 within the timeout; a tool that cannot be launched
// also gives false. Error text is merged into the output, so a failure message can quote it.
bool PostgresServer::RunTool(const QString& tool, const QStringList& arguments, QString* output, int timeoutMs) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + u'/' + tool;
    if (m_asRoot)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), program}
                                                     + arguments);
    else
        process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void PostgresServer::Start()
{
    m_bin = ServerBinFolder();
    if (m_bin.isEmpty()) {
        m_skipReason = QStringLiteral("no PostgreSQL server binaries (initdb) are installed");
        return;
    }
    m_asRoot = geteuid() == 0;
    // Outside the test's own temporary home: the server's user must reach it.
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/norvane-pg-XXXXXX"));
    if (!m_folder->isValid()) {
        m_error = QStringLiteral("cannot make the server's folder");
        return;
    }
    const QString folder = m_folder->path();
    m_data = folder + QStringLiteral("/data");
    const QString passwordFile = folder + QStringLiteral("/pw");
    {
        // The inner scope closes the file, flushing the password to disk before initdb reads it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the password file");
            return;
        }
        file.write(m_password.toUtf8() + '\n');
    }
    // The temporary folder belongs to root at this point. The "postgres" user must own it to
    // create the data folder inside, and must own the password file to read it.
    if (m_asRoot) {
        const passwd* user = getpwnam("postgres");
        if (!user) {
            m_error = QStringLiteral("running as root, but there is no \"postgres\" user to run the server");
            return;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (::chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid) != 0
            || ::chown(QFile::encodeName(passwordFile).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("cannot give the server's folder to the \"postgres\" user");
            return;
        }
    }
    QString output;
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("scram-sha-256"), QStringLiteral("--pwfile=") + passwordFile,
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                  QStringLiteral("--no-sync")},
                 &output, 120000)) {
        m_error = QStringLiteral("initdb failed: ") + output;
        return;
    }
    m_port = FreePort();
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off")
                                .arg(m_port)
                                .arg(folder);
    // The result is ignored because the psql loop below decides. The process timeout is 40 s
    // against pg_ctl's 30 s, so pg_ctl can give up by itself first.
    RunTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-l"), folder + QStringLiteral("/server.log"),
             QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"),
             QString::number(kAnswerSeconds), QStringLiteral("start")},
            &output, (kAnswerSeconds + 10) * 1000);
    // Answering is what counts: a connection by psql.
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    // The clock starts after pg_ctl has returned, so its wait is not counted here. Time is checked
    // between attempts, so the last one may run past the limit.
    while (!ok && clock.elapsed() < kAnswerSeconds * 1000) {
        Psql(QStringLiteral("postgres"), QStringLiteral("SELECT 1"), &ok);
        if (!ok)
            QThread::msleep(200);
    }
    m_running = ok;
    if (!ok) {
        QFile log(folder + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        m_skipReason = QStringLiteral("the PostgreSQL server did not answer within %1 s: %2")
                           .arg(kAnswerSeconds)
                           .arg(QString::fromLocal8Bit(log.readAll().right(600)));
    }
}

void PostgresServer::Stop()
{
    // Tests the server's pid file, not m_running, so a server that started but never answered is
    // stopped too.
    if (!m_data.isEmpty() && QFileInfo::exists(m_data + QStringLiteral("/postmaster.pid")))
        RunTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                 QStringLiteral("stop")},
                nullptr, 30000);
    m_running = false;
    // Deletes the folder, so it must follow the stop, where -w waits for the server to shut down.
    m_folder.reset();
}

// Connects over TCP with the password, so it needs no runuser even as root. Error text from psql
// is not returned: an empty result can mean no rows or a failure, and `ok` tells them apart.
QString PostgresServer::Psql(const QString& database, const QString& sql, bool* ok) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), m_password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    process.setProcessEnvironment(environment);
    process.start(m_bin + QStringLiteral("/psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                   User(), QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    const bool finished = process.waitForFinished(30000 * kSlowBuildFactor);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Trimming turns "1\n" from SELECT 1 into "1"; it also strips spaces at the outer ends of the
    // whole result.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
