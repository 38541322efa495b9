/*
 * Ties a transaction to a block: the constructor begins it, and the destructor rolls it back
 * unless Commit was tried first.
 */
#include "database/odbc/DbTransaction.h"

#include "database/odbc/OdbcConnection.h"

DbTransaction::DbTransaction(OdbcConnection* connection)
    : m_connection(connection), m_begun(connection && connection->BeginTrans())
{
}

DbTransaction::~DbTransaction()
{
    if (m_begun && !m_done)
        m_connection->Rollback();
}

DbError DbTransaction::Commit()
{
    if (!m_begun || m_done)
        return {};
    m_done = true;
    return m_connection->CommitTrans();
}
