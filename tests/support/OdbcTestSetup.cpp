/*
 * Points the ODBC driver manager at configuration files written into a temporary folder, and
 * offers small helpers for the data folder and the sqlite3 tool. The constructor turns each driver
 * name into a section of odbcinst.ini, looks for its library on this machine, and then sets the
 * environment variables through which the manager finds the files. HasDriver() answers from the
 * list collected on the way.
 */
#include "tests/support/OdbcTestSetup.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Library files of the drivers Debian packages (libsqliteodbc, odbc-postgresql,
// odbc-mariadb).
QString LibraryFileOf(const QString& driver)
{
    if (driver == OdbcTestSetup::kSqlite)
        return QStringLiteral("libsqlite3odbc.so");
    if (driver == QStringLiteral("PostgreSQL Unicode"))
        return QStringLiteral("psqlodbcw.so");
    if (driver == QStringLiteral("PostgreSQL ANSI"))
        return QStringLiteral("psqlodbca.so");
    if (driver == OdbcTestSetup::kMariaDb)
        return QStringLiteral("libmaodbc.so");
    // An unknown name is no error: the constructor still writes its section, but without a
    // library.
    return {};
}

} // namespace

QString OdbcTestSetup::DriverLibrary(const QString& file)
{
    // The multiarch folder: /usr/lib/<triplet>/odbc.
    for (const QFileInfo& arch : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = arch.filePath() + QStringLiteral("/odbc/") + file;
        // The first folder that has the file wins; folders without an odbc subfolder simply fail
        // this test.
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

OdbcTestSetup::OdbcTestSetup(const QStringList& drivers, Tracing tracing)
{
    QByteArray ini;
    if (tracing == Tracing::On)
        ini += "[ODBC]\nTrace=Yes\nTraceFile=" + TraceFile().toUtf8() + "\n\n";
    for (const QString& driver : drivers) {
        ini += '[' + driver.toUtf8() + "]\nDescription=" + driver.toUtf8() + '\n';
        const QString file = LibraryFileOf(driver);
        const QString library = file.isEmpty() ? QString() : DriverLibrary(file);
        // Only a driver whose library was found gets a Driver line and counts for HasDriver(); the
        // others appear in the driver list by name alone.
        if (!library.isEmpty()) {
            ini += "Driver=" + library.toUtf8() + '\n';
            m_installed << driver;
        }
        ini += '\n';
    }
    QFile inst(m_folder.filePath(QStringLiteral("odbcinst.ini")));
    if (inst.open(QIODevice::WriteOnly))
        inst.write(ini);
    // Opening for writing creates the file, so the manager finds a source list that exists and is
    // empty.
    QFile sources(m_folder.filePath(QStringLiteral("odbc.ini")));
    if (sources.open(QIODevice::WriteOnly))
        sources.close();
    qputenv("ODBCSYSINI", m_folder.path().toUtf8());
    // This is a file name inside the ODBCSYSINI folder, whereas ODBCINI takes a full path.
    qputenv("ODBCINSTINI", "odbcinst.ini");
    qputenv("ODBCINI", m_folder.filePath(QStringLiteral("odbc.ini")).toUtf8());
}

bool OdbcTestSetup::HasDriver(const QString& name) const
{
    return m_installed.contains(name);
}

FreshDataFolder::FreshDataFolder() : m_previous(qgetenv("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", m_folder.path().toUtf8());
}

FreshDataFolder::~FreshDataFolder()
{
    // A variable that was not set before comes back empty, which the XDG rules treat the same as
    // unset.
    qputenv("XDG_DATA_HOME", m_previous);
}

QString RunSqlite3(const QString& file, const QString& sql, bool* ok)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
    const bool finished = process.waitForFinished(30000 * kSlowBuildFactor);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
