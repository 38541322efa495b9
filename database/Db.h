#pragma once
// The image database connection: CDb holds one ODBC connection with the database's
// kind, its format mark and its columns. The application's DbSession holds the
// current connection and at most one open record browser; both change only on the
// UI thread. Every ODBC failure the user should see is reported through
// ReportDbException.

#include "database/DbSchema.h"
#include "database/DbSession.h"
#include "database/DbmsKind.h"
#include "database/odbc/DbError.h"
#include "database/odbc/OdbcConnection.h"

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CDbFrame;
class COdbcSourceImpl;
class CScopeView;
struct ImageMetadata;
struct DbFieldValue;
struct DbImage;
class QWidget;

// Seconds a connection attempt may take before the driver gives up.
constexpr int kDbLoginTimeoutSeconds = 8;
// The icon and status-bar switch of the database window.
constexpr unsigned kDbFrameIcon = 565;

// The wait cursor while a blocking ODBC call runs (only where there is a screen).
class DbWaitCursor
{
public:
    DbWaitCursor();
    ~DbWaitCursor();
    DbWaitCursor(const DbWaitCursor&) = delete;
    DbWaitCursor& operator=(const DbWaitCursor&) = delete;

private:
    bool m_shown;
};

// One attribute value of a connection string: as it stands when plain, otherwise
// in braces with "}" doubled.
QString OdbcAttributeValue(const QString& value);

// The ODBC connection string. `dataFolder` is where the embedded database files
// lie. Without `withDatabase` the string names no database (the connection that
// creates one); the embedded database always names its file, and only `creating`
// lets the driver make it.
QString DbConnectionString(DbmsKind kind, const QString& driver, const QString& host, const QString& user,
                           const QString& password, const QString& database, bool withDatabase, bool creating,
                           const QString& dataFolder);
// The file of an embedded database.
QString EmbeddedDatabasePath(const QString& dataFolder, const QString& name);

class CDb
{
public:
    CDb() = default;
    ~CDb();
    CDb(const CDb&) = delete;
    CDb& operator=(const CDb&) = delete;

    QString databaseName;
    DbmsKind kind = DbmsOther;
    std::int32_t formatVersion = 0;
    std::vector<DbColumn> columns;

    OdbcConnection& Connection() { return m_connection; }
    bool IsOpen() const { return m_connection.IsOpen(); }

    // Sets the kind and name, builds the string and opens it under the wait
    // cursor; a refusal is reported. Test success with IsOpen.
    void Connect(const QString& driver, const QString& host, const QString& user, const QString& password,
                 const QString& database, bool withDatabase, bool creating = false);
    // Connects with the settings of `source`, or of the profile when null. Nothing
    // is tried, and nothing shown, when the driver, the host (but for the embedded
    // database) or the database name is missing.
    void OpenConnection(const COdbcSourceImpl* source, bool withDatabase, bool creating = false);
    // Loads the columns (with the format check); on MySQL raises the packet size.
    bool Initialize();
    // The first column of the first row as an integer; 0 without a row or on any
    // failure, which shows nothing.
    int QueryInt(const DbStatement& statement);

    // True when the database carries the current format mark; otherwise "ids_dbver".
    bool CheckVersion();
    // Rebuilds `columns`; false when the format check fails or fewer than three
    // columns result.
    bool LoadColumns();

    [[nodiscard]] DbError ExecuteSQL(const DbStatement& statement) { return m_connection.ExecuteSQL(statement); }

    // Runs a statement whose marker `blobNumber` receives the image's bytes, sent
    // at execution time in one piece (DbStorage.cpp).
    [[nodiscard]] DbError ExecuteWithBlob(const DbStatement& statement, int blobNumber, const DbImage& image);
    // Stores the file under a new key, which the record takes.
    [[nodiscard]] DbError InsertImageBlob(DbImage& image);
    // A file value with loaded bytes is stored and becomes "<key>*<name>".
    [[nodiscard]] DbError StoreFileValue(DbFieldValue& value);

private:
    OdbcConnection m_connection;
};

// The text of a failure; ReportDbException shows it in an exclamation box.
QString FormatDbException(const DbError& error);
void ReportDbException(const DbError& error);

// Opens the database window (made the way every child frame is, through the main
// window's host) and makes it the session's window.
CDbFrame* OpenDbFrame(DbSession& session);
// Replaces the current connection by one from the profile; the window follows.
void ReconnectDb(DbSession& session);
// Makes `db` the current connection (deleting the previous one) and, with
// `openFrame`, opens its window.
void ReplaceCurrentDb(DbSession& session, CDb* db, bool openFrame);

// The commands ID_DATABASE_CONNECT, ID_DATABASE_DISCONNECT and ID_DATABASE_OPTIONS,
// and the automatic connection at start-up (wm::DbConnect).
void OnDbConnect(DbSession& session);
void OnDbDisconnect(DbSession& session);
void OnDbOptions(DbSession& session);
void OnDbAutoConnect(DbSession& session);
