#pragma once
// One connection to a database through the ODBC driver manager (unixODBC), with
// the wide calls in UTF-16. Opening never shows a driver's own dialog. Statements
// run with their parameters bound by type; a transaction is begun only where the
// driver reports that it has them.

#include "database/odbc/DbError.h"
#include "database/odbc/DbValue.h"

#include <QString>

#include <cstdint>

class OdbcConnection
{
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Opens the connection string with the login time-out in seconds.
    [[nodiscard]] DbError OpenEx(const QString& connectionString, int loginTimeoutSeconds);
    bool IsOpen() const { return m_open; }
    // Ends a transaction left open (rolled back) and disconnects.
    void Close();

    // Runs one statement directly; no rows are fetched. "No data" is a success.
    [[nodiscard]] DbError ExecuteSQL(const DbStatement& statement);

    // Runs one statement whose marker number `blobNumber` receives `size` bytes sent
    // at execution time in one piece (the bytes are not copied); the statement's
    // own values go to the other markers in order.
    [[nodiscard]] DbError ExecuteWithBlob(const DbStatement& statement, int blobNumber, const void* data,
                                          std::uint64_t size);

    // Whether the driver has transactions at all.
    bool CanTransact() const;
    // Begins a transaction (autocommit off); false when the driver has none or
    // refused.
    bool BeginTrans();
    [[nodiscard]] DbError CommitTrans();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // The login time-out the connection holds, in seconds; -1 when unknown.
    int LoginTimeout() const;

    void* Handle() const { return m_dbc; }

private:
    void EndTransaction(bool commit, DbError* error);

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    bool m_open = false;
    bool m_inTransaction = false;
};

// Binds the values to the markers of a prepared or about-to-run statement. The
// buffers live in `storage` until the statement has run. Returns the failure of
// the first binding that failed.
struct OdbcParameterStorage;
class OdbcParameters
{
public:
    OdbcParameters();
    ~OdbcParameters();
    // The markers are numbered from 1; `skipNumber` (when not 0) is left for a value
    // bound apart.
    [[nodiscard]] DbError Bind(void* statementHandle, const std::vector<DbValue>& values, int skipNumber = 0);

private:
    OdbcParameterStorage* m_storage;
};
