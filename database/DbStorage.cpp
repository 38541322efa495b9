/*
 * Moves files and records between memory and the image database over ODBC. A new record runs
 * through one transaction: DbInsertImages shows the dialog, StoreRecord writes the file rows and
 * collects their keys, and BuildDbRecordStatement names these keys in the record statement, which
 * therefore comes last. The inner functions hand back a DbError, which the functions working on a
 * session report. Deleting a record leaves its file rows to a separate call.
 */
#include "database/DbStorage.h"

#include "core/ErrorBoxes.h"
#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/DbInsertDlg.h"
#include "database/DbSearch.h"
#include "database/odbc/DbTransaction.h"
#include "database/odbc/OdbcCalls.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "ui/Texts.h"
#include "view/ViewServices.h"
#include "platform/PostedMessage.h"

#include <QApplication>
#include <QFile>
#include <QUuid>

#include <limits>


DbFieldValue DbFieldValue::Text(const QString& value)
{
    DbFieldValue v;
    v.kind = Kind::Text;
    v.text = value;
    return v;
}

DbFieldValue DbFieldValue::Date(const QDateTime& value)
{
    DbFieldValue v;
    v.kind = Kind::Date;
    v.date = value;
    return v;
}

DbFieldValue DbFieldValue::Bool(bool value)
{
    DbFieldValue v;
    v.kind = Kind::Bool;
    v.flag = value;
    return v;
}

DbFieldValue DbFieldValue::Path(const QString& path)
{
    DbFieldValue v;
    v.kind = Kind::Path;
    v.text = path;
    return v;
}

QString NewDbKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString DbFileNameOfPath(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0 and comes back
    // whole. The later separator counts: "C:\a/b.png" gives "b.png".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// --- Reading a file ----------------------------------------------------------

void ShowFileLoadFailure(FileLoad result, const QString& path)
{
    if (result == FileLoad::Ok)
        return;
    if (result == FileLoad::OpenFailed) {
        ShowLastErrorBox();
        return;
    }
    AfxMessageBox(Text(u"ids_erropenfile") + QStringLiteral("\r\n") + DbFileNameOfPath(path), MB_ICONEXCLAMATION);
}

// --- CDb ---------------------------------------------------------------------

DbError CDb::ExecuteWithBlob(const DbStatement& statement, int blobNumber, const DbImage& image)
{
    // `blobNumber` is the 1-based place of the marker that takes the bytes; the statement's own
    // parameters fill the other markers in order.
    return m_connection.ExecuteWithBlob(statement, blobNumber, image.data.get(), image.size);
}

DbError CDb::InsertImageBlob(DbImage& image)
{
    const QString key = NewDbKey();
    const DbStatement statement(QStringLiteral("INSERT INTO TBIMGTX VALUES (?, ?, ?)"),
                                {DbValue::Text(key), DbValue::Text(image.fileName)});
    DbError error = ExecuteWithBlob(statement, 3, image);
    // The key is set only once the row exists, so a failed insert leaves the image's former key.
    if (!error.Failed())
        image.key = key;
    return error;
}

// Turns a chosen path into the reference a record keeps: "C:\in\a.pdf" becomes "<key>*a.pdf". A
// value without loaded bytes is no error and stays as it is.
DbError CDb::StoreFileValue(DbFieldValue& value)
{
    if (!value.file.HasData())
        return {};
    // The name has to be settled before the insert, which stores it, and before `text` loses the
    // path.
    if (value.file.fileName.isEmpty())
        value.file.fileName = DbFileNameOfPath(value.text);
    if (DbError error = InsertImageBlob(value.file); error.Failed())
        return error;
    value.text = value.file.key + u'*' + value.file.fileName;
    return {};
}

// --- Reading and replacing stored files ---------------------------------------

namespace {

// A statement handle freed on every road out.
class StatementHandle
{
public:
    explicit StatementHandle(void* connection)
    {
        if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_handle)))
            m_handle = nullptr;
    }
    ~StatementHandle()
    {
        if (m_handle) {
            SQLCloseCursor(m_handle);
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
        }
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    SQLHSTMT get() const { return m_handle; }

private:
    SQLHSTMT m_handle = nullptr;
};

// Repeats a call while the driver works asynchronously: ODBC wants the same function called again
// until it stops answering SQL_STILL_EXECUTING. `call` must therefore bear being run many times.
template<typename Call>
SQLRETURN UntilDone(Call call)
{
    SQLRETURN rc = call();
    while (rc == SQL_STILL_EXECUTING)
        rc = call();
    return rc;
}

// The whole text of a result column, fetched in pieces.
DbError GetWholeText(SQLHSTMT stmt, SQLUSMALLINT column, QString& text)
{
    text.clear();
    SQLWCHAR buffer[512];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            UntilDone([&] { return SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator); });
        if (rc == SQL_NO_DATA)
            return {};
        if (!OdbcSucceeded(rc))
            return DbErrorFromHandle(SQL_HANDLE_STMT, stmt, rc);
        if (indicator == SQL_NULL_DATA)
            return {};
        const qsizetype capacity = qsizetype(std::size(buffer)) - 1;
        // The indicator counts the bytes left before this call, not those delivered, so a larger
        // or unknown count means a full buffer, less one place for the terminator. With two-byte
        // characters a text of 1200 gives 511 characters, then 511, then the last 178.
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > capacity
                                  ? capacity
                                  : qsizetype(indicator / qsizetype(sizeof(SQLWCHAR)));
        text += FromWide(buffer, got);
        // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means the text was cut and the
        // loop goes on.
        if (rc == SQL_SUCCESS)
            return {};
    }
}

// Fetches the row of `image.key`, the name first and then the bytes. The name is taken over as
// soon as it is read; the bytes and their size change together, after a complete read. A missing
// row is no error.
DbError ReadImageBlob(CDb& db, DbImage& image)
{
    StatementHandle stmt(db.Connection().Handle());
    if (!stmt.get())
        return DbErrorFromHandle(SQL_HANDLE_DBC, db.Connection().Handle(), SQL_ERROR);
    // The driver reads bound values at execution, so this object has to live past SQLExecDirectW.
    OdbcParameters parameters;
    if (DbError error = parameters.Bind(stmt.get(), {DbValue::Text(image.key)}); error.Failed())
        return error;
    QString text = QStringLiteral("SELECT CFNAME, CVAL FROM TBIMGTX WHERE CID = ?");
    SQLRETURN rc = UntilDone([&] { return SQLExecDirectW(stmt.get(), WideText(text), SQLINTEGER(text.size())); });
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_STMT, stmt.get(), rc);
    rc = UntilDone([&] { return SQLFetch(stmt.get()); });
    if (rc == SQL_NO_DATA)
        return {};
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_STMT, stmt.get(), rc);

    // Column 1 goes before column 2, as many drivers let SQLGetData read columns only in rising
    // order.
    QString name;
    if (DbError error = GetWholeText(stmt.get(), 1, name); error.Failed())
        return error;
    image.fileName = name;

    // One byte first: its length indicator tells the whole size.
    std::uint8_t first = 0;
    SQLLEN total = 0;
    rc = UntilDone([&] { return SQLGetData(stmt.get(), 2, SQL_C_BINARY, &first, 1, &total); });
    if (rc == SQL_NO_DATA)
        return {};
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_STMT, stmt.get(), rc);
    if (total == SQL_NULL_DATA || total == SQL_NO_TOTAL || total <= 0)
        return {};
    const std::uint64_t size = std::uint64_t(total);
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
    if (!data)
        return DbError::Local(QStringLiteral("Out of memory"));
    data[0] = first;
    // The next call goes on behind the byte already delivered: of 5000 bytes, 4999 are asked for
    // and land from data[1] on. A one-byte file is complete here.
    if (size > 1) {
        SQLLEN rest = 0;
        rc = UntilDone(
            [&] { return SQLGetData(stmt.get(), 2, SQL_C_BINARY, data.get() + 1, SQLLEN(size - 1), &rest); });
        if (!OdbcSucceeded(rc))
            return DbErrorFromHandle(SQL_HANDLE_STMT, stmt.get(), rc);
        // The indicator has to equal what the first call left over; any other value, SQL_NO_TOTAL
        // too, is refused.
        if (rest != SQLLEN(size - 1))
            return DbError::Local(QStringLiteral("The stored file was read short"));
    }
    image.data = std::move(data);
    image.size = size;
    return {};
}

} // namespace

void DbReadImageBlob(const DbSession& session, DbImage& image)
{
    if (!session.db || !session.db->IsOpen() || image.key.isEmpty())
        return;
    if (const DbError error = ReadImageBlob(*session.db, image); error.Failed())
        ReportDbException(error);
}

bool DbUpdateImageBlob(const DbSession& session, const DbImage& image)
{
    if (!session.db || !session.db->IsOpen())
        return false;
    // The bytes take marker 1 and the key marker 2, although the key is the only value in the
    // list.
    const DbStatement statement(QStringLiteral("UPDATE TBIMGTX SET CVAL = ? WHERE CID = ?"),
                                {DbValue::Text(image.key)});
    DbError error;
    {
        DbWaitCursor cursor;
        error = session.db->ExecuteWithBlob(statement, 1, image);
    }
    if (error.Failed()) {
        ReportDbException(error);
        return false;
    }
    return true;
}

// --- Storing a record ----------------------------------------------------------

namespace {

// Opens the VALUES list with the row number and the time in each system's own form; the caller
// adds the rest and the closing bracket. SQL Server's head holds the time alone. No column names
// are given, so the values must follow the table's column order.
QString RecordHead(DbmsKind kind)
{
    switch (kind) {
    case DbmsSqlServer:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (GETDATE()");
    case DbmsPostgreSql:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NEXTVAL('SMAINXL'), NOW()");
    case DbmsOracle:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (SMAINXL.NEXTVAL, SYSDATE");
    case DbmsSqlite:
        // The embedded database numbers its rows itself and has no NOW().
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NULL, datetime('now', 'localtime')");
    default:
        return QStringLiteral("INSERT INTO TBMAINZY VALUES (NULL, NOW()");
    }
}

void AppendLiteral(DbStatement& statement, const DbStatement& literal)
{
    statement.text += literal.text;
    statement.parameters.insert(statement.parameters.end(), literal.parameters.begin(), literal.parameters.end());
}

} // namespace

// The head and the key list cover the first three columns, so columns[3] takes values[0] and
// columns[5] takes values[2]. With keys a and b and one integer column holding "7", the text ends
// in ", ?, ?)" and the parameters are "a;b" and 7.
DbStatement BuildDbRecordStatement(DbmsKind kind, const std::vector<DbColumn>& columns, const QStringList& imageKeys,
                                   const std::vector<DbFieldValue>& values)
{
    DbStatement statement(RecordHead(kind) + QStringLiteral(", ?"), {DbValue::Text(imageKeys.join(u';'))});
    for (std::size_t i = 3; i < columns.size(); ++i) {
        const DbColumn& column = columns[i];
        const DbFieldValue empty;
        // A column without an entered value gets an empty one, which the cases below turn into 0,
        // the current time, false or an empty text.
        const DbFieldValue& value = i - 3 < values.size() ? values[i - 3] : empty;
        statement.text += QStringLiteral(", ");
        switch (column.type) {
        case DbTypeDecimal:
        case DbTypeDouble: {
            const QString number = value.text.isEmpty() ? QStringLiteral("0.0") : value.text;
            const bool exponent = number.contains(u'e', Qt::CaseInsensitive);
            statement.text += u'?';
            statement.parameters.push_back(column.type == DbTypeDecimal && !exponent
                                               ? DbValue::Decimal(number)
                                               : DbValue::Double(number.toDouble()));
            break;
        }
        case DbTypeSmallInt:
        case DbTypeInteger:
        case DbTypeBigInt:
            statement.text += u'?';
            // toLongLong gives 0 for text that is empty, not a whole number or out of range.
            statement.parameters.push_back(DbValue::Integer(value.text.toLongLong()));
            break;
        case DbTypeTimestamp:
            AppendLiteral(statement, MakeTimestampLiteralFromDate(
                                         value.date.isValid() ? value.date : QDateTime::currentDateTime(), kind));
            break;
        case DbTypeDate:
            AppendLiteral(statement, MakeDateLiteralFromDate(
                                         value.date.isValid() ? value.date.date() : QDate::currentDate(), kind));
            break;
        case DbTypeBit:
            statement.text += u'?';
            statement.parameters.push_back(DbValue::Bit(value.flag));
            break;
        default:
            // Texts and file values ("<key>*<name>", or empty).
            statement.text += u'?';
            statement.parameters.push_back(DbValue::Text(value.text));
            break;
        }
    }
    statement.text += u')';
    return statement;
}

namespace {

// Runs inside the caller's transaction and stops at the first failure, when earlier rows may be
// written and earlier images may carry keys; the caller has to undo both. File values go first, as
// their text must hold the key before the record statement is built.
DbError StoreRecord(CDb& db, std::vector<DbImage>& images, std::vector<DbFieldValue>& values)
{
    for (std::size_t i = 3; i < db.columns.size() && i - 3 < values.size(); ++i) {
        DbFieldValue& value = values[i - 3];
        if (db.columns[i].type == DbTypeFile && !value.text.isEmpty())
            if (DbError error = db.StoreFileValue(value); error.Failed())
                return error;
    }
    QStringList keys;
    for (DbImage& image : images) {
        if (DbError error = db.InsertImageBlob(image); error.Failed())
            return error;
        keys << image.key;
    }
    return db.ExecuteSQL(BuildDbRecordStatement(db.kind, db.columns, keys, values));
}

} // namespace

bool DbInsertImages(const DbSession& session, std::vector<DbImage>& images)
{
    if (!session.db || !session.db->IsOpen())
        return false;
    CDbInserDlg dialog(session, QApplication::activeWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    // A reference into the dialog, which therefore has to stay in scope until the record is
    // stored.
    std::vector<DbFieldValue>& values = dialog.Values();

    CDb& db = *session.db;
    DbError error;
    {
        DbWaitCursor cursor;
        // Leaving the block without a commit takes the rows back, and does so before the error box
        // opens.
        DbTransaction transaction(&db.Connection());
        error = StoreRecord(db, images, values);
        if (!error.Failed())
            error = transaction.Commit();
    }
    if (error.Failed()) {
        // Keys of rows that were rolled back name nothing.
        for (DbImage& image : images)
            image.key.clear();
        ReportDbException(error);
        return false;
    }
    if (session.frame)
        PostMessage(session.frame, wm::DbRequery, 1);
    return true;
}

// --- Deleting ------------------------------------------------------------------

DbError DeleteRecordRows(CDb& db, const std::vector<int>& ids)
{
    // "IN ()" is not valid SQL in most systems, so an empty list ends here as success.
    if (ids.empty())
        return {};
    QStringList numbers;
    for (int id : ids)
        numbers << QString::number(id);
    // The id 7 alone gives "CID = 7"; 7 and 9 give "CID IN (7, 9)". The ids are ints, so they can
    // stand in the text unquoted.
    const QString text = ids.size() == 1
                             ? QStringLiteral("DELETE FROM TBMAINZY WHERE CID = %1").arg(ids.front())
                             : QStringLiteral("DELETE FROM TBMAINZY WHERE CID IN (%1)").arg(numbers.join(u", "));
    DbWaitCursor cursor;
    return db.ExecuteSQL(DbStatement(text));
}

DbError DeleteFileBlobs(CDb& db, const QStringList& keys)
{
    DbStatement statement;
    QStringList markers;
    // Markers and parameters grow together, and empty keys are left out of both: "a", "" and "b"
    // give "IN (?, ?)" with two values.
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        markers << QStringLiteral("?");
        statement.parameters.push_back(DbValue::Text(key));
    }
    if (markers.isEmpty())
        return {};
    statement.text = markers.size() == 1 ? QStringLiteral("DELETE FROM TBIMGTX WHERE CID = ?")
                                         : QStringLiteral("DELETE FROM TBIMGTX WHERE CID IN (%1)").arg(markers.join(u", "));
    DbWaitCursor cursor;
    return db.ExecuteSQL(statement);
}

void InstallDbViewServices(const DbSession& session)
{
    ViewServices& services = ViewServicesTable();
    // The lambdas hold a reference to the session and read its connection at each call, so a later
    // connect or disconnect is seen without installing again.
    services.databaseConnected = [&session] { return session.db != nullptr && session.db->IsOpen(); };
    services.insertDbImages = [&session](std::vector<DbImage>& images) { return DbInsertImages(session, images); };
    services.updateDbImageBlob = [&session](const DbImage& image) { return DbUpdateImageBlob(session, image); };
}
