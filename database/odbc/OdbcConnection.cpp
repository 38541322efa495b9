/*
 * Owns an ODBC environment and connection handle and runs statements over them. A statement gets
 * its own handle, has its values bound through OdbcParameters, runs and is freed before the call
 * returns. Transactions work by switching autocommit off in BeginTrans and back on in
 * EndTransaction, which commit, rollback and Close share. m_open and m_inTransaction guard these
 * steps: no statement runs before OpenEx succeeds, and ending a transaction that was not begun
 * does nothing.
 */
#include "database/odbc/OdbcConnection.h"

#include "database/odbc/OdbcCalls.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

// A constructor cannot return a DbError, so a failed allocation leaves a null handle, which OpenEx
// turns into the reported failure.
OdbcConnection::OdbcConnection()
{
    if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = nullptr;
        return;
    }
    // The version must be declared before a connection handle is allocated from the environment;
    // ODBC refuses the allocation otherwise.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)))
        m_dbc = nullptr;
}

OdbcConnection::~OdbcConnection()
{
    // ODBC frees from the inside out: disconnect first, then the connection handle, then the
    // environment it came from.
    Close();
    if (m_dbc)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

DbError OdbcConnection::OpenEx(const QString& connectionString, int loginTimeoutSeconds)
{
    Close();
    if (!m_dbc)
        return m_env ? DbErrorFromHandle(SQL_HANDLE_ENV, m_env, SQL_ERROR) : DbError::Local(QStringLiteral("ODBC"));
    // The time-out counts for a connection made afterwards, so it is set before connecting. The
    // number travels in the pointer argument itself.
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    QString text = connectionString;
    const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, WideText(text), SQLSMALLINT(text.size()), out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_DBC, m_dbc, rc);
    m_open = true;
    return {};
}

void OdbcConnection::Close()
{
    if (!m_open)
        return;
    // Drivers refuse to disconnect while a transaction is open, so it is rolled back first.
    if (m_inTransaction)
        EndTransaction(false, nullptr);
    SQLDisconnect(m_dbc);
    m_open = false;
}

DbError OdbcConnection::ExecuteSQL(const DbStatement& statement)
{
    if (!m_open)
        return DbError::Local(QStringLiteral("The database connection is closed"));
    SQLHSTMT stmt = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_DBC, m_dbc, rc);
    OdbcParameters parameters;
    DbError error = parameters.Bind(stmt, statement.parameters);
    if (!error.Failed()) {
        QString text = statement.text;
        rc = SQLExecDirectW(stmt, WideText(text), SQLINTEGER(text.size()));
        // An UPDATE or DELETE that matches no row answers SQL_NO_DATA, which is not a failure
        // here.
        if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
            error = DbErrorFromHandle(SQL_HANDLE_STMT, stmt, rc);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return error;
}

namespace {

// Repeats an ODBC call while the driver answers that it is still working.
template<typename Call>
SQLRETURN WhileStillExecuting(Call call)
{
    SQLRETURN rc = call();
    while (rc == SQL_STILL_EXECUTING)
        rc = call();
    return rc;
}

} // namespace

DbError OdbcConnection::ExecuteWithBlob(const DbStatement& statement, int blobNumber, const void* data,
                                        std::uint64_t size)
{
    if (!m_open)
        return DbError::Local(QStringLiteral("The database connection is closed"));
    // SQLLEN is signed, so a larger size would turn negative in the cast below.
    if (size > std::uint64_t(std::numeric_limits<SQLLEN>::max()))
        return DbError::Local(QStringLiteral("The file is too large"));
    SQLHSTMT stmt = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    if (!OdbcSucceeded(rc))
        return DbErrorFromHandle(SQL_HANDLE_DBC, m_dbc, rc);
    // The diagnostics are read first because the next call on the handle discards them. SQLCancel
    // then ends a data-at-execution exchange that may still be waiting for its bytes.
    auto fail = [&](SQLRETURN code) {
        DbError error = DbErrorFromHandle(SQL_HANDLE_STMT, stmt, code);
        SQLCancel(stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return error;
    };

    OdbcParameters parameters;
    if (DbError error = parameters.Bind(stmt, statement.parameters, blobNumber); error.Failed()) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return error;
    }
    const SQLLEN length = SQLLEN(size);
    // The macro encodes the length as a negative number, -length - 100, so 5000 bytes give -5100.
    // That tells the driver to ask for the data while executing. The variable has to outlive the
    // execution, since the driver holds its address.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(length);
    // The token 1 is what the driver hands back when it asks for this marker's data.
    rc = SQLBindParameter(stmt, SQLUSMALLINT(blobNumber), SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                          SQLULEN(std::max<SQLLEN>(length, 1)), 0, reinterpret_cast<SQLPOINTER>(1), 0, &indicator);
    if (!OdbcSucceeded(rc))
        return fail(rc);

    QString text = statement.text;
    rc = WhileStillExecuting([&] { return SQLExecDirectW(stmt, WideText(text), SQLINTEGER(text.size())); });
    // SQL_NEED_DATA means that the driver wants the bytes. A plain success here would mean that
    // the statement ran without them, so it is reported as SQL_ERROR instead of with a success
    // code.
    if (rc != SQL_NEED_DATA)
        return fail(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO ? SQL_ERROR : rc);
    SQLPOINTER token = nullptr;
    rc = SQLParamData(stmt, &token);
    if (rc != SQL_NEED_DATA)
        return fail(rc);
    rc = WhileStillExecuting(
        [&] { return SQLPutData(stmt, const_cast<void*>(data), length); });
    if (!OdbcSucceeded(rc))
        return fail(rc);
    // The second SQLParamData says that the data is complete and lets the statement run, so errors
    // of the statement itself, such as a broken constraint, can show up here.
    rc = WhileStillExecuting([&] { return SQLParamData(stmt, &token); });
    if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA)
        return fail(rc);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return {};
}

bool OdbcConnection::CanTransact() const
{
    if (!m_open)
        return false;
    SQLUSMALLINT capable = SQL_TC_NONE;
    if (!OdbcSucceeded(SQLGetInfoW(m_dbc, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)))
        return false;
    return capable != SQL_TC_NONE;
}

// Returns false inside a running transaction too, so a nested DbTransaction has begun nothing and
// leaves commit and rollback to the outer one.
bool OdbcConnection::BeginTrans()
{
    if (m_inTransaction || !CanTransact())
        return false;
    const SQLRETURN rc = SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    m_inTransaction = OdbcSucceeded(rc);
    return m_inTransaction;
}

DbError OdbcConnection::CommitTrans()
{
    DbError error;
    EndTransaction(true, &error);
    return error;
}

void OdbcConnection::Rollback()
{
    EndTransaction(false, nullptr);
}

void OdbcConnection::EndTransaction(bool commit, DbError* error)
{
    if (!m_inTransaction)
        return;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!OdbcSucceeded(rc)) {
        // Read before the rollback below, which would replace the commit's diagnostics on the same
        // handle.
        if (error)
            *error = DbErrorFromHandle(SQL_HANDLE_DBC, m_dbc, rc);
        // A commit that failed leaves nothing half-done behind.
        if (commit)
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    }
    // Switching autocommit on commits whatever is still open, so it must follow SQLEndTran.
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    m_inTransaction = false;
}

int OdbcConnection::LoginTimeout() const
{
    if (!m_dbc)
        return -1;
    SQLULEN seconds = 0;
    if (!OdbcSucceeded(SQLGetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, &seconds, sizeof seconds, nullptr)))
        return -1;
    return int(seconds);
}

// The bound buffers: addresses handed to the driver must stay put until the
// statement has run, so each value gets its own node.
struct OdbcParameterStorage
{
    struct Slot
    {
        std::u16string text;
        SQLBIGINT integer = 0;
        double real = 0.0;
        unsigned char bit = 0;
        SQLLEN indicator = 0;
    };
    // A deque keeps earlier elements in place when one is added at the end; a vector could move
    // them and leave the driver with dead addresses.
    std::deque<Slot> entries;
};

OdbcParameters::OdbcParameters() : m_storage(new OdbcParameterStorage) {}
OdbcParameters::~OdbcParameters() { delete m_storage; }

namespace {

// Digits after the decimal point of a decimal text.
SQLSMALLINT DecimalScale(const QString& digits)
{
    // "12.50" has 5 characters with the point at index 2, so the scale is 5 - 2 - 1 = 2.
    const qsizetype point = digits.indexOf(u'.');
    return point < 0 ? 0 : SQLSMALLINT(digits.size() - point - 1);
}

} // namespace

DbError OdbcParameters::Bind(void* statementHandle, const std::vector<DbValue>& values, int skipNumber)
{
    SQLUSMALLINT number = 0;
    for (const DbValue& value : values) {
        ++number;
        // With skipNumber 2, three values go to markers 1, 3 and 4. Zero matches no marker, as
        // numbering starts at 1.
        if (number == skipNumber)
            ++number;
        OdbcParameterStorage::Slot& slot = m_storage->entries.emplace_back();
        SQLRETURN rc = SQL_SUCCESS;
        switch (value.kind) {
        case DbValue::Kind::Null:
            slot.indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(statementHandle, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                                  nullptr, 0, &slot.indicator);
            break;
        case DbValue::Kind::Text:
        case DbValue::Kind::Decimal: {
            slot.text = value.text.toStdU16String();
            slot.indicator = SQLLEN(slot.text.size() * sizeof(char16_t));
            const bool decimal = value.kind == DbValue::Kind::Decimal;
            // The size counts UTF-16 units while the indicator counts bytes: the text "abc" gives
            // 3 and 6. An empty text is declared with size 1, since drivers may refuse 0.
            const SQLULEN size = decimal ? 38 : std::max<SQLULEN>(1, slot.text.size());
            rc = SQLBindParameter(statementHandle, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  decimal ? SQL_DECIMAL : SQL_WVARCHAR, size,
                                  decimal ? DecimalScale(value.text) : 0, slot.text.data(),
                                  slot.indicator, &slot.indicator);
            break;
        }
        case DbValue::Kind::Integer:
            slot.integer = value.integer;
            rc = SQLBindParameter(statementHandle, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &slot.integer, 0, nullptr);
            break;
        case DbValue::Kind::Double:
            slot.real = value.real;
            rc = SQLBindParameter(statementHandle, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &slot.real, 0, nullptr);
            break;
        case DbValue::Kind::Bit:
            slot.bit = value.integer ? 1 : 0;
            rc = SQLBindParameter(statementHandle, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &slot.bit, 0,
                                  nullptr);
            break;
        }
        if (!OdbcSucceeded(rc))
            return DbErrorFromHandle(SQL_HANDLE_STMT, statementHandle, rc);
    }
    return {};
}
