/*
 * Recognises a database system by its driver's name and gives its usual administrator user.
 */
#include "database/DbmsKind.h"

DbmsKind DbmsKindOf(const QString& driver)
{
    struct Row
    {
        const char16_t* fragment;
        DbmsKind kind;
    };
    // The first row that matches wins, so the order matters for a name with two fragments.
    // "PostgreSQL Unicode" matches "Postgre"; a SQLite driver is recognised only with the 3 in its
    // name.
    static constexpr Row rows[] = {
        {u"Sql Server", DbmsSqlServer}, {u"Azure Cosmos", DbmsSqlServer}, {u"MySql", DbmsMySql},
        {u"MariaDB", DbmsMySql},        {u"Aurora", DbmsMySql},           {u"PolarDB", DbmsMySql},
        {u"Postgre", DbmsPostgreSql},   {u"Oracle", DbmsOracle},          {u"DB2", DbmsDb2},
        {u"SQLite3", DbmsSqlite},
    };
    for (const Row& row : rows) {
        if (driver.contains(QString::fromUtf16(row.fragment), Qt::CaseInsensitive))
            return row.kind;
    }
    return DbmsOther;
}

QString DefaultAdminUser(DbmsKind kind)
{
    switch (kind) {
    case DbmsSqlServer:
        return QStringLiteral("sa");
    case DbmsMySql:
        return QStringLiteral("root");
    case DbmsPostgreSql:
        return QStringLiteral("postgres");
    case DbmsOracle:
        return QStringLiteral("system");
    case DbmsDb2:
        return QStringLiteral("db2admin");
    default:
        return {};
    }
}
