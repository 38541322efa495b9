#pragma once
// A transaction for the lifetime of a block: begun where the connection can, rolled
// back when the block is left without Commit. Commit runs only when one was begun.

#include "database/odbc/DbError.h"

class OdbcConnection;

class DbTransaction
{
public:
    explicit DbTransaction(OdbcConnection* connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    bool Begun() const { return m_begun; }
    [[nodiscard]] DbError Commit();

private:
    OdbcConnection* m_connection;
    bool m_begun = false;
    bool m_done = false;
};
