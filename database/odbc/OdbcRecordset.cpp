/*
 * Runs a query on its own statement handle and walks the rows. Open binds, executes and fetches
 * the first row; MoveNext and MoveAbsolute go through Fetch, the one place that asks the driver
 * for a row and updates m_eof from the answer. The typed getters read straight from the driver's
 * current row, so they give nothing once m_eof is set. Long texts and binaries are collected in
 * parts, numbers in one read.
 */
#include "database/odbc/OdbcRecordset.h"

#include "database/odbc/OdbcCalls.h"
#include "database/odbc/OdbcConnection.h"

#include <vector>

namespace {

struct ColumnInfo
{
    QString name;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

// ODBC counts columns from 1, hence the + 1. If the driver refuses, for example without an open
// statement, the defaults stay: an empty name and zeros.
ColumnInfo Describe(void* stmt, int column)
{
    ColumnInfo info;
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT nullable = 0;
    if (OdbcSucceeded(SQLDescribeColW(stmt, SQLUSMALLINT(column + 1), name, SQLSMALLINT(std::size(name)), &nameLength,
                                      &info.type, &info.size, &info.digits, &nullable)))
        info.name = FromWide(name);
    return info;
}

// A fixed-size value of the column in the current row as C type `cType`; nothing
// for NULL or a failed read (told through `error`).
template <class T>
std::optional<T> GetValue(void* stmt, int column, SQLSMALLINT cType, DbError* error)
{
    T value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, SQLUSMALLINT(column + 1), cType, &value, sizeof value, &indicator);
    if (!OdbcSucceeded(rc)) {
        if (error)
            *error = DbErrorFromHandle(SQL_HANDLE_STMT, stmt, rc);
        return std::nullopt;
    }
    if (indicator == SQL_NULL_DATA)
        return std::nullopt;
    return value;
}

// Reads the column of the current row in parts through `buffer` (`size` bytes, of
// which a part fills at most `usable`: a text's terminating NUL takes the rest)
// and hands each part's byte count to `append`. False for NULL or a failed read
// (told through `error`).
template <class Append>
bool GetInParts(void* stmt, int column, SQLSMALLINT cType, void* buffer, SQLLEN size, SQLLEN usable, DbError* error,
                Append append)
{
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, SQLUSMALLINT(column + 1), cType, buffer, size, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!OdbcSucceeded(rc)) {
            if (error)
                *error = DbErrorFromHandle(SQL_HANDLE_STMT, stmt, rc);
            return false;
        }
        if (indicator == SQL_NULL_DATA)
            return false;
        // A warning alone does not prove truncation, so the length is checked too. The indicator
        // tells what was left before this call. A text of 3000 characters is 6000 bytes: the first
        // read takes 4094 of 6000, the second sees 1906 and ends.
        const bool partial = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > usable);
        append(partial ? usable : indicator);
        if (!partial)
            return true;
    }
}

} // namespace

// The connection is held by reference and has to stay open for as long as the statement is.
OdbcRecordset::OdbcRecordset(OdbcConnection& connection) : m_connection(connection) {}

OdbcRecordset::~OdbcRecordset()
{
    Close();
}

void OdbcRecordset::Close()
{
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = nullptr;
    m_columnCount = 0;
    m_eof = true;
}

DbError OdbcRecordset::Open(const DbStatement& statement, Cursor cursor)
{
    Close();
    if (!m_connection.IsOpen())
        return DbError::Local(QStringLiteral("The database connection is closed"));
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_connection.Handle(), &m_stmt);
    if (!OdbcSucceeded(rc)) {
        m_stmt = nullptr;
        return DbErrorFromHandle(SQL_HANDLE_DBC, m_connection.Handle(), rc);
    }
    // Takes the diagnostics before Close frees the handle that holds them.
    auto fail = [this](SQLRETURN code) {
        DbError error = DbErrorFromHandle(SQL_HANDLE_STMT, m_stmt, code);
        Close();
        return error;
    };
    // Cursor attributes have to be set before the statement runs.
    if (cursor == Cursor::Static) {
        rc = SQLSetStmtAttrW(m_stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
        if (OdbcSucceeded(rc))
            rc = SQLSetStmtAttrW(m_stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
        if (!OdbcSucceeded(rc))
            return fail(rc);
    }
    OdbcParameters parameters;
    if (DbError error = parameters.Bind(m_stmt, statement.parameters); error.Failed()) {
        Close();
        return error;
    }
    QString text = statement.text;
    rc = SQLExecDirectW(m_stmt, WideText(text), SQLINTEGER(text.size()));
    if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
        return fail(rc);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_stmt, &columns);
    m_columnCount = columns;
    // A statement without a result set, such as an UPDATE, has no rows, and fetching from it would
    // be an error.
    if (columns == 0) {
        m_eof = true;
        return {};
    }
    m_eof = false;
    // If this first fetch fails, the error is returned and the statement stays open, with the
    // recordset at its end.
    return Fetch(SQL_FETCH_NEXT, 0);
}

DbError OdbcRecordset::Fetch(short orientation, std::int64_t offset)
{
    if (!m_stmt)
        return DbError::Local(QStringLiteral("The recordset is closed"));
    // A plain SQLFetch serves the forward-only cursor, which cannot scroll.
    const SQLRETURN rc = orientation == SQL_FETCH_NEXT ? SQLFetch(m_stmt)
                                                       : SQLFetchScroll(m_stmt, orientation, SQLLEN(offset));
    if (rc == SQL_NO_DATA) {
        m_eof = true;
        return {};
    }
    if (!OdbcSucceeded(rc)) {
        m_eof = true;
        return DbErrorFromHandle(SQL_HANDLE_STMT, m_stmt, rc);
    }
    m_eof = false;
    return {};
}

DbError OdbcRecordset::MoveNext()
{
    if (m_eof)
        return {};
    return Fetch(SQL_FETCH_NEXT, 0);
}

DbError OdbcRecordset::MoveAbsolute(std::int64_t row)
{
    // ODBC would take -1 as the last row and 0 as before the first, so such numbers put the
    // recordset at its end instead. A later valid number brings it back, as Fetch clears m_eof.
    if (row < 1) {
        m_eof = true;
        return {};
    }
    return Fetch(SQL_FETCH_ABSOLUTE, row);
}

QString OdbcRecordset::ColumnName(int column) const
{
    return Describe(m_stmt, column).name;
}

short OdbcRecordset::ColumnSqlType(int column) const
{
    return Describe(m_stmt, column).type;
}

short OdbcRecordset::ColumnDigits(int column) const
{
    return Describe(m_stmt, column).digits;
}

std::uint64_t OdbcRecordset::ColumnSize(int column) const
{
    return Describe(m_stmt, column).size;
}

// An empty optional stands for a NULL field, no current row or a failed read. `error` is written
// only for the last, so a caller passes an empty DbError to tell them apart.
std::optional<QString> OdbcRecordset::GetText(int column, DbError* error)
{
    if (!m_stmt || m_eof)
        return std::nullopt;
    QString result;
    SQLWCHAR buffer[2048];
    // The driver ends a part with a NUL, so 4094 of the 4096 bytes, or 2047 characters, hold text.
    const SQLLEN usable = SQLLEN(sizeof buffer - sizeof(SQLWCHAR));
    if (!GetInParts(m_stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, usable, error, [&](SQLLEN bytes) {
            result += FromWide(buffer, bytes / SQLLEN(sizeof(SQLWCHAR)));
        }))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> OdbcRecordset::GetInt64(int column, DbError* error)
{
    if (!m_stmt || m_eof)
        return std::nullopt;
    const std::optional<SQLBIGINT> value = GetValue<SQLBIGINT>(m_stmt, column, SQL_C_SBIGINT, error);
    if (!value)
        return std::nullopt;
    return std::int64_t(*value);
}

std::optional<double> OdbcRecordset::GetDouble(int column, DbError* error)
{
    if (!m_stmt || m_eof)
        return std::nullopt;
    return GetValue<double>(m_stmt, column, SQL_C_DOUBLE, error);
}

std::optional<QByteArray> OdbcRecordset::GetBinary(int column, DbError* error)
{
    if (!m_stmt || m_eof)
        return std::nullopt;
    QByteArray result;
    char buffer[65536];
    // Binary data has no terminator, so the whole buffer counts: 100000 bytes come as 65536 and
    // 34464.
    if (!GetInParts(m_stmt, column, SQL_C_BINARY, buffer, sizeof buffer, sizeof buffer, error,
                    [&](SQLLEN bytes) { result.append(buffer, qsizetype(bytes)); }))
        return std::nullopt;
    return result;
}
