/*
 * Creates an image database on a server or as an embedded SQLite file, and drops its tables again.
 * Both ways of creating end in CreateSchemaAndConnect, which runs the statements of
 * BuildSchemaStatements in one transaction and replaces the session's connection only once
 * everything has succeeded. Before that, the server path makes sure the database exists, while the
 * embedded path makes the file itself and removes it if the schema fails. Column lists hold three
 * fixed columns at positions 0 to 2, with the user's columns from 3 on.
 */
#include "database/DbCreate.h"

#include "core/AppDataPath.h"
#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/OdbcSource.h"
#include "database/odbc/DbTransaction.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The state of a failed CREATE DATABASE that means the database is there already.
QString AlreadyExistsState(DbmsKind kind)
{
    switch (kind) {
    case DbmsMySql:
    case DbmsOracle:
        return QStringLiteral("State:S1000");
    case DbmsPostgreSql:
        return QStringLiteral("State:42P04");
    default:
        return QStringLiteral("State:37000");
    }
}

// The embedded database holds the user's pictures and records: readable and
// writable by the user alone. SQLite gives its journal the same permissions.
constexpr QFileDevice::Permissions kEmbeddedDatabaseMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Both names go in as given, so the caller quotes the column where that is needed.
QString CreateIndexText(const QString& indexName, const QString& column)
{
    return QStringLiteral("CREATE INDEX %1 ON TBMAINZY (%2)").arg(indexName, column);
}

} // namespace

// True means the caller may go on to connect, not that a database was made: nothing is done for
// Oracle, and for SQLite the result of opening the file is ignored.
bool CreateDatabaseIfNeeded(const COdbcSourceImpl& source)
{
    const DbmsKind kind = DbmsKindOf(source.Driver());
    if (kind == DbmsSqlite) {
        // Made here, empty, so that it is the user's alone; a file that cannot be
        // made is left to the driver, which says why.
        if (const QString folder = UserDataFolder(); !folder.isEmpty() && IsValidDbName(source.database)) {
            // NewOnly makes the open fail when the file exists, so an existing database is not
            // truncated.
            QFile file(EmbeddedDatabasePath(folder, source.database));
            (void)file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kEmbeddedDatabaseMode);
        }
        return true;
    }
    if (kind == DbmsOracle)
        return true;
    CDb server;
    server.OpenConnection(&source, false);
    if (!server.IsOpen())
        return false;
    const DbError error = server.ExecuteSQL(QStringLiteral("CREATE DATABASE %1").arg(QuoteIdentifier(source.database, kind)));
    // Existence is not queried beforehand: the statement is simply tried, and a failure carrying
    // the expected state counts as success.
    if (!error.Failed() || error.stateNativeOrigin.contains(AlreadyExistsState(kind)))
        return true;
    ReportDbException(error);
    return false;
}

// The fixed columns CID, CTIME and CIMAGE are written out by name, so the first three entries of
// the list are not read. The bracket opened by the head stays open until the last column is added.
DbStatement BuildCreateMainTable(const std::vector<DbColumn>& columns, DbmsKind kind)
{
    const QString timestamp = SqlTypeName(kind, DbTypeTimestamp);
    QString text;
    switch (kind) {
    case DbmsSqlServer:
        // TIMESTAMP in SQL Server is a row version number, not a date and time, so the time column
        // is DATETIME.
        text = QStringLiteral("CREATE TABLE TBMAINZY (%1 INT IDENTITY(1, 1) PRIMARY KEY, %2 %3")
                   .arg(u"CID", u"CTIME", u"DATETIME");
        break;
    case DbmsMySql:
        text = QStringLiteral("CREATE TABLE TBMAINZY (%1 INT PRIMARY KEY AUTO_INCREMENT, %2 %3")
                   .arg(u"CID", u"CTIME", timestamp);
        break;
    case DbmsPostgreSql:
        // Here and for Oracle the table does not number its own rows; BuildSchemaStatements
        // creates the sequence SMAINXL for these two kinds.
        text = QStringLiteral("CREATE TABLE TBMAINZY (%1 %2 PRIMARY KEY, %3 %4")
                   .arg(u"CID", SqlTypeName(kind, DbTypeInteger), u"CTIME", timestamp);
        break;
    case DbmsOracle:
        text = QStringLiteral("CREATE TABLE TBMAINZY (%1 INTEGER, %2 %3").arg(u"CID", u"CTIME", timestamp);
        break;
    case DbmsSqlite:
        // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY.
        text = QStringLiteral("CREATE TABLE TBMAINZY (%1 INTEGER PRIMARY KEY AUTOINCREMENT, %2 %3")
                   .arg(u"CID", u"CTIME", u"DATETIME");
        break;
    default:
        // Kinds without a dialect get no head: the server refuses the statement.
        break;
    }
    text += QStringLiteral(", %1 %2").arg(u"CIMAGE", SqlTypeName(kind, DbTypeText));
    // With five entries, 3 and 4 are added here; with three or fewer, the table has no user
    // columns.
    for (std::size_t i = 3; i < columns.size(); ++i) {
        const DbColumn& column = columns[i];
        const QString name = QuoteIdentifier(column.name, kind);
        if (column.type == DbTypeFile)
            text += QStringLiteral(", %1 %2").arg(name, ShortNameSqlType(kind));
        else if (column.type == DbTypeDecimal)
            text += QStringLiteral(", %1 %2(%3, %4)").arg(name, u"DECIMAL").arg(kDbDecimalPrecision).arg(column.scale);
        else
            text += QStringLiteral(", %1 %2").arg(name, SqlTypeName(kind, column.type));
    }
    text += u')';
    return {text};
}

DbStatement BuildColumnConfigInsert(const DbColumn& column, std::size_t position, DbmsKind kind)
{
    // No column names are listed, so the nine values must keep the order in which TBCFGPZ declares
    // its columns. A visible column at position 4 with width 80 and no enumeration gets CORD 4,
    // CVISIBLE 1, CWIDTH 80 and CBENUM 0.
    return {QStringLiteral("INSERT INTO TBCFGPZ VALUES (?, ?, %1, ?, %2, %3, %4, ?, %5)")
                .arg(column.type)
                .arg(position)
                .arg(column.visible ? 1 : 0)
                .arg(column.width)
                .arg(column.isEnum ? 1 : 0),
            {DbValue::Text(FoldIdentifier(column.name, kind)), DbValue::Text(column.title),
             DbValue::Text(column.defaultValue), DbValue::Text(column.valueList)}};
}

// The order matters: a table comes before its indexes, and TBCFGPZ before the rows inserted into
// it.
std::vector<DbStatement> BuildSchemaStatements(const std::vector<DbColumn>& columns, DbmsKind kind)
{
    std::vector<DbStatement> statements;
    if (kind == DbmsPostgreSql)
        statements.emplace_back("CREATE SEQUENCE SMAINXL INCREMENT BY 1 MINVALUE 1 NO MAXVALUE START WITH 1");
    else if (kind == DbmsOracle)
        statements.emplace_back("CREATE SEQUENCE SMAINXL INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE");
    statements.push_back(BuildCreateMainTable(columns, kind));
    statements.emplace_back(CreateIndexText(MakeIndexName(QStringLiteral("CTIME"), kind), QStringLiteral("CTIME")));
    // Of the fixed columns only CTIME gets an index of its own, above. A file column is passed
    // over even when it is marked as indexed.
    for (std::size_t i = 3; i < columns.size(); ++i) {
        const DbColumn& column = columns[i];
        // The column is named as it was created: quoted.
        if (column.indexed && column.type != DbTypeFile)
            statements.emplace_back(CreateIndexText(MakeIndexName(column.name, kind), QuoteIdentifier(column.name, kind)));
    }
    const QString shortName = ShortNameSqlType(kind);
    const QString integer = SqlTypeName(kind, DbTypeInteger);
    const QString text = SqlTypeName(kind, DbTypeText);
    statements.emplace_back(
        QStringLiteral("CREATE TABLE TBCFGPZ (CID %1 PRIMARY KEY, CNAME %2 DEFAULT '', CTYPE %3 DEFAULT 0, CDEF %4, "
                       "CORD %5 DEFAULT 0, CVISIBLE %6 DEFAULT 0, CWIDTH %7 DEFAULT 0, CVLIST %8, CBENUM %9 DEFAULT 0)")
            .arg(shortName, shortName, integer, text, integer, integer, integer, text, integer));
    statements.emplace_back(QStringLiteral("CREATE TABLE TBIMGTX (CID %1 PRIMARY KEY, CFNAME %2, CVAL %3)")
                                .arg(shortName, shortName, SqlTypeName(kind, DbTypeBinary)));
    // This row describes the database rather than a column: CVLIST holds the format id, and CORD
    // -1 lies outside the column positions, which start at 0.
    statements.emplace_back(QStringLiteral("INSERT INTO TBCFGPZ (CID, CORD, CDEF, CVLIST) VALUES ('@VER', %1, '', '%2')")
                                .arg(-1)
                                .arg(kDbFormatId));
    // Starts at 0, unlike the loops above: the fixed columns have configuration rows too.
    for (std::size_t i = 0; i < columns.size(); ++i)
        statements.push_back(BuildColumnConfigInsert(columns[i], i, kind));
    return statements;
}

namespace {

// The schema into the connected database and the connection made current; a
// failed statement goes to `report`.
bool CreateSchemaAndConnect(DbSession& session, const COdbcSourceImpl& source, const std::vector<DbColumn>& columns,
                            const std::function<void(const DbError&)>& report)
{
    auto db = std::make_unique<CDb>();
    db->OpenConnection(&source, true, true);
    if (!db->IsOpen())
        return false;
    {
        // The inner block ends the transaction while its connection still exists and before
        // Initialize runs.
        DbTransaction transaction(&db->Connection());
        for (const DbStatement& statement : BuildSchemaStatements(columns, db->kind)) {
            if (DbError error = db->ExecuteSQL(statement); error.Failed()) {
                report(error);
                return false; // the transaction rolls back; the new connection goes
            }
        }
        if (DbError error = transaction.Commit(); error.Failed()) {
            report(error);
            return false;
        }
    }
    if (!db->Initialize())
        return false;
    // Ownership passes to the session here, as the last step; after any earlier failure the
    // session still has its previous connection.
    ReplaceCurrentDb(session, db.release(), true);
    return true;
}

} // namespace

bool CreateImageDatabase(DbSession& session, const COdbcSourceImpl& source, const std::vector<DbColumn>& columns)
{
    if (!CreateDatabaseIfNeeded(source))
        return false;
    return CreateSchemaAndConnect(session, source, columns, ReportDbException);
}

bool IsMissingEmbeddedDatabase(const COdbcSourceImpl& source)
{
    if (DbmsKindOf(source.Driver()) != DbmsSqlite || !IsValidDbName(source.database))
        return false;
    const QString folder = UserDataFolder();
    // An unavailable folder counts as missing, so a caller that goes on to CreateEmbeddedDatabase
    // gets the reason shown there.
    return folder.isEmpty() || !QFileInfo::exists(EmbeddedDatabasePath(folder, source.database));
}

bool CreateEmbeddedDatabase(DbSession& session, const COdbcSourceImpl& source, const std::vector<DbColumn>& columns)
{
    // Cleared so that an error left by an earlier call is not reported as the folder's; if it is
    // still 0 afterwards, EACCES stands in.
    errno = 0;
    const QString folder = UserDataFolder();
    const QString path = EmbeddedDatabasePath(folder, source.database);
    // The file is made here rather than by the driver, which would say no more
    // than that it could not connect.
    QString reason;
    if (folder.isEmpty()) {
        reason = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EACCES));
    } else {
        // The file is closed at the end of this block, before the driver opens the same path.
        // SQLite takes an empty file as an empty database.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kEmbeddedDatabaseMode)) {
            // Another copy of the program made it since the caller looked: no
            // word, the caller connects to that one instead.
            if (QFileInfo::exists(path))
                return false;
            reason = file.errorString();
        }
    }
    const auto tell = [&](const QString& why) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_dbfilefail")).arg(folder.isEmpty() ? source.database : path, why),
                      MB_ICONEXCLAMATION);
    };
    // An empty reason means that this call made the file, so the removal below cannot hit a
    // database that was there before.
    if (!reason.isEmpty()) {
        tell(reason);
        return false;
    }
    // A table that cannot be written (a full disk) is told with the file it
    // was for: the driver's words alone do not say which file that was.
    if (CreateSchemaAndConnect(session, source, columns, [&](const DbError& error) { tell(FormatDbException(error)); }))
        return true;
    // A database without its schema would fail every later connection.
    QFile::remove(path);
    // SQLite names these files after the database; a journal left behind could be applied to a new
    // file at the same path.
    for (const char* side : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(side));
    return false;
}

void OnDbDrop(DbSession& session)
{
    if (!session.db || !session.db->IsOpen())
        return;
    // No is the default button, so pressing Enter does not drop anything.
    if (AfxMessageBox(parlo_string(QStringLiteral("ids_dbdrop")), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // SendMessage returns after the window has handled the close, so this happens while session.db
    // is still set.
    if (session.frame)
        SendMessage(session.frame, WM_CLOSE);
    // The connection is taken out of the session before the first drop and closes when this
    // function returns, so the session ends up disconnected even if a drop fails.
    std::unique_ptr<CDb> db(session.db);
    session.db = nullptr;
    // A failure is reported and the loop goes on, so one missing table does not keep the others.
    // The database itself, or its file, remains.
    for (const char* table : {"TBIMGTX", "TBMAINZY", "TBCFGPZ"}) {
        if (DbError error = db->ExecuteSQL(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))); error.Failed())
            ReportDbException(error);
    }
    // The same two kinds for which BuildSchemaStatements creates the sequence.
    if (db->kind == DbmsPostgreSql || db->kind == DbmsOracle) {
        if (DbError error = db->ExecuteSQL(QStringLiteral("DROP SEQUENCE SMAINXL")); error.Failed())
            ReportDbException(error);
    }
}

void OnUpdateDbDrop(const DbSession& session, CommandUi& ui)
{
    // The same condition that OnDbDrop checks first.
    ui.Enable(session.db && session.db->IsOpen());
}
