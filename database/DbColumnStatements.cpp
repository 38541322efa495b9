/*
 * Builds the SQL text and bound values for changing one column of an existing database; running
 * them is left to the caller. A column lives in two places, its data in TBMAINZY and its settings
 * in TBCFGPZ, and each function covers just one of them. Statements on TBMAINZY carry the quoted
 * name in their text, since an identifier cannot be a parameter, while those on TBCFGPZ find their
 * row by the folded name, bound last.
 */
#include "database/DbColumnStatements.h"

namespace {

// Must fold the name just as BuildColumnConfigInsert does when it writes the row; otherwise WHERE
// CID = ? matches nothing and the statement succeeds without changing anything.
DbValue Key(const QString& name, DbmsKind kind)
{
    return DbValue::Text(FoldIdentifier(name, kind));
}

} // namespace

DbStatement BuildAddColumnStatement(const DbColumn& column, DbmsKind kind)
{
    const QString name = QuoteIdentifier(column.name, kind);
    if (column.type == DbTypeFile)
        return {QStringLiteral("ALTER TABLE TBMAINZY ADD %1 %2").arg(name, ShortNameSqlType(kind))};
    if (column.type == DbTypeDecimal)
        return {QStringLiteral("ALTER TABLE TBMAINZY ADD %1 %2(%3, %4)")
                    .arg(name, SqlTypeName(kind, DbTypeDecimal))
                    .arg(kDbDecimalPrecision)
                    .arg(column.scale)};
    return {QStringLiteral("ALTER TABLE TBMAINZY ADD %1 %2").arg(name, SqlTypeName(kind, column.type))};
}

// The new scale is the argument; column.scale is not read, so the record may still hold the old
// one.
DbStatement BuildAlterScaleStatement(const DbColumn& column, int scale, DbmsKind kind)
{
    const QString type = QStringLiteral("%1(%2, %3)").arg(SqlTypeName(kind, DbTypeDecimal)).arg(kDbDecimalPrecision).arg(scale);
    const QString name = QuoteIdentifier(column.name, kind);
    // Each server words a change of type its own way.
    switch (kind) {
    case DbmsPostgreSql:
        return {QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN %1 TYPE %2").arg(name, type)};
    case DbmsMySql:
        return {QStringLiteral("ALTER TABLE TBMAINZY MODIFY COLUMN %1 %2").arg(name, type)};
    default:
        return {QStringLiteral("ALTER TABLE TBMAINZY ALTER COLUMN %1 %2").arg(name, type)};
    }
}

DbStatement BuildCreateIndexStatement(const QString& name, DbmsKind kind)
{
    // The index name is derived from the column name, and BuildDropIndexStatement derives it
    // again, so both need the same name and kind.
    return {QStringLiteral("CREATE INDEX %1 ON TBMAINZY (%2)").arg(MakeIndexName(name, kind), QuoteIdentifier(name, kind))};
}

DbStatement BuildDropIndexStatement(const QString& name, DbmsKind kind)
{
    const QString index = MakeIndexName(name, kind);
    // PostgreSQL, Oracle and the embedded database name indexes per schema.
    if (kind == DbmsPostgreSql || kind == DbmsOracle || kind == DbmsSqlite)
        return {QStringLiteral("DROP INDEX %1").arg(index)};
    return {QStringLiteral("DROP INDEX %1 ON TBMAINZY").arg(index)};
}

DbStatement BuildDropColumnStatement(const QString& name, DbmsKind kind)
{
    return {QStringLiteral("ALTER TABLE TBMAINZY DROP COLUMN %1").arg(QuoteIdentifier(name, kind))};
}

DbStatement BuildVisibilityUpdate(const DbColumn& column, DbmsKind kind)
{
    return {QStringLiteral("UPDATE TBCFGPZ SET CVISIBLE = %1 WHERE CID = ?").arg(column.visible ? 1 : 0),
            {Key(column.name, kind)}};
}

DbStatement BuildWidthUpdate(const DbColumn& column, DbmsKind kind)
{
    return {QStringLiteral("UPDATE TBCFGPZ SET CWIDTH = %1 WHERE CID = ?").arg(column.width), {Key(column.name, kind)}};
}

DbStatement BuildOrderUpdate(const DbColumn& column, DbmsKind kind)
{
    return {QStringLiteral("UPDATE TBCFGPZ SET CORD = %1 WHERE CID = ?").arg(column.order), {Key(column.name, kind)}};
}

DbStatement BuildAppearanceUpdate(const DbColumn& column, DbmsKind kind)
{
    // The parameters follow the question marks: value list, title, default, key. CBENUM is written
    // into the text as 1 or 0 and takes no place among them.
    return {QStringLiteral("UPDATE TBCFGPZ SET CVLIST = ?, CBENUM = %1, CNAME = ?, CDEF = ? WHERE CID = ?")
                .arg(column.isEnum ? 1 : 0),
            {DbValue::Text(column.valueList), DbValue::Text(column.title), DbValue::Text(column.defaultValue),
             Key(column.name, kind)}};
}

DbStatement BuildTitleUpdate(const DbColumn& column, DbmsKind kind)
{
    return {QStringLiteral("UPDATE TBCFGPZ SET CNAME = ? WHERE CID = ?"),
            {DbValue::Text(column.title), Key(column.name, kind)}};
}

DbStatement BuildConfigDelete(const QString& name, DbmsKind kind)
{
    return {QStringLiteral("DELETE FROM TBCFGPZ WHERE CID = ?"), {Key(name, kind)}};
}
