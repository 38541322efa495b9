#pragma once
// The database system behind an ODBC driver, recognised by fragments of the
// driver's name. Nothing stores a kind: each connection derives it again from the
// driver name the profile keeps.

#include <QString>

#include <cstdint>

enum DbmsKind : std::int32_t {
    DbmsOther = 0,
    DbmsSqlServer = 1,
    DbmsMySql = 2,
    DbmsPostgreSql = 3,
    DbmsOracle = 4,
    DbmsDb2 = 5,
    // The embedded default: a database file in the user's data folder, through
    // the SQLite ODBC driver.
    DbmsSqlite = 6,
};

// The kind of the first fragment that occurs in the name (without regard to
// case); 0 when none does.
DbmsKind DbmsKindOf(const QString& driver);

// The administrator user a connection without a user logs in as; empty for kinds
// without one.
QString DefaultAdminUser(DbmsKind kind);
