#pragma once
// The ODBC drivers a test sees: our own odbcinst.ini and an empty odbc.ini in a
// temporary folder (ODBCSYSINI, ODBCINI), so no test depends on what the machine
// has registered. Drivers Debian installs are named by their library's path; the
// other names are listed only, for tests of the driver list.

#include "database/OdbcSource.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OdbcTestSetup
{
public:
    static inline const QString kSqlite = QStringLiteral("SQLite3");
    static inline const QString kPostgres = QStringLiteral("PostgreSQL Unicode");
    static inline const QString kMariaDb = QStringLiteral("MariaDB Unicode");

    // Whether the list begins with the driver manager's own "[ODBC]" section, as a
    // machine set up for tracing has it (Trace=Yes, into TraceFile()).
    enum class Tracing { Off, On };

    // Registers the drivers in this order (the driver manager lists them so).
    explicit OdbcTestSetup(const QStringList& drivers = {kSqlite, kPostgres, kMariaDb}, Tracing tracing = Tracing::Off);

    // The library of a Debian ODBC driver ("psqlodbcw.so"); empty when missing.
    static QString DriverLibrary(const QString& file);
    // Whether the named driver has its library here.
    bool HasDriver(const QString& name) const;
    QString Folder() const { return m_folder.path(); }
    QString TraceFile() const { return m_folder.filePath(QStringLiteral("trace.log")); }

private:
    QTemporaryDir m_folder;
    QStringList m_installed;
};

// A fresh data folder (XDG_DATA_HOME) for the duration of one test; the previous
// one comes back afterwards.
class FreshDataFolder
{
public:
    FreshDataFolder();
    ~FreshDataFolder();
    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

// Connection settings without a dialog, as a test gives them.
class TestOdbcSource : public COdbcSourceImpl
{
public:
    TestOdbcSource(const QString& driver, const QString& hostName, const QString& userName,
                   const QString& passwordText, const QString& databaseName)
    {
        drivers = {driver};
        selected = 0;
        host = hostName;
        user = userName;
        password = passwordText;
        database = databaseName;
    }

protected:
    void EnableOk(bool) override {}
};

// Runs the sqlite3 tool on a database file; its output in its list form
// (fields separated by '|'). `ok` tells whether the tool succeeded.
QString RunSqlite3(const QString& file, const QString& sql, bool* ok = nullptr);
