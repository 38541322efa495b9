#pragma once
// Setting up and tearing down the image database's schema: creating the database
// (where the server needs it), the tables, the sequence, the indexes and the column
// configuration in one transaction; and Drop, which removes them and ends the
// connection.

#include "database/DbSchema.h"
#include "database/DbmsKind.h"
#include "database/odbc/DbValue.h"

#include <cstddef>
#include <vector>

class COdbcSourceImpl;
class CommandUi;
class DbSession;

// Creates the source's database on its server unless it exists already; true when
// it exists afterwards or need not be created (Oracle, the embedded database).
bool CreateDatabaseIfNeeded(const COdbcSourceImpl& source);

// "CREATE TABLE TBMAINZY (...)" of the column list (fixed columns first).
DbStatement BuildCreateMainTable(const std::vector<DbColumn>& columns, DbmsKind kind);
// The configuration row of one column at its position in the list.
DbStatement BuildColumnConfigInsert(const DbColumn& column, std::size_t position, DbmsKind kind);
// Every statement of the schema, in order, after the database exists.
std::vector<DbStatement> BuildSchemaStatements(const std::vector<DbColumn>& columns, DbmsKind kind);

// Creates the database of `source` with the columns and connects to it: on success
// the new connection replaces the session's and its window opens; on failure
// nothing of the current state changes. True on success.
bool CreateImageDatabase(DbSession& session, const COdbcSourceImpl& source, const std::vector<DbColumn>& columns);

// True when the source names the embedded database and its file is not there yet.
bool IsMissingEmbeddedDatabase(const COdbcSourceImpl& source);

// Makes the embedded database's file in the data folder with the columns and
// connects to it, as CreateImageDatabase does. A file that cannot be made is
// reported with the system's reason; whatever a failed creation made is removed.
bool CreateEmbeddedDatabase(DbSession& session, const COdbcSourceImpl& source, const std::vector<DbColumn>& columns);

// Drop (ID_DATABASE_DROP): asks, closes the window, removes the tables (and the sequence) of
// the current database and ends the connection.
void OnDbDrop(DbSession& session);
void OnUpdateDbDrop(const DbSession& session, CommandUi& ui);
