/*
 * Maps column types and names between the program and the kinds of database, and loads the column
 * list of an open connection. CDb::LoadColumns drives the work: after CheckVersion it puts the
 * three fixed columns first, adds those found in the table, overlays the configuration rows and
 * then fills in scales, widths and index flags. Later steps rely on earlier ones and on the fixed
 * columns holding positions 0 to 2. Queries are run by the CDb methods and DeclaredTypes alone;
 * the other functions work on names, types and statement texts.
 */
#include "database/DbSchema.h"

#include "database/Db.h"
#include "database/OdbcSource.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <utility>

Q_LOGGING_CATEGORY(lcDbSchema, "norvane.database.schema", QtWarningMsg)

void DbColumn::Init()
{
    name.clear();
    title.clear();
    defaultValue.clear();
    valueList.clear();
}

QString SqlTypeName(DbmsKind kind, int type)
{
    // Columns: kinds 1 SQL Server, 2 MySQL, 3 PostgreSQL, 4 Oracle, then kinds 0, 5
    // and 6 (the embedded database takes kind 0's names).
    struct Row
    {
        int type;
        const char* names[5];
    };
    static constexpr Row rows[] = {
        {DbTypeBigInt, {"BIGINT", "BIGINT", "BIGINT", "NUMBER(19,0)", "BIGINT"}},
        {DbTypeInteger, {"INT", "INT", "INTEGER", "INT", "INT"}},
        {DbTypeText, {"NVARCHAR(4000)", "NVARCHAR(768)", "VARCHAR(8000)", "NVARCHAR2(2000)", "NVARCHAR(4000)"}},
        {DbTypeBit, {"BIT", "BOOLEAN", "BOOLEAN", "NUMBER(1,0)", "BOOLEAN"}},
        {DbTypeBinary, {"VARBINARY(MAX)", "LONGBLOB", "BYTEA", "BLOB", "BLOB"}},
        {DbTypeDecimal, {"DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL", "DECIMAL"}},
        {DbTypeSmallInt, {"SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT"}},
        {DbTypeDouble, {"DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION", "BINARY_DOUBLE", "DOUBLE PRECISION"}},
        {DbTypeTimestamp, {"DATETIME", "DATETIME", "TIMESTAMP", "TIMESTAMP", "DATETIME"}},
        {DbTypeDate, {"DATE", "DATE", "DATE", "DATE", "DATE"}},
    };
    // Db2 shares the last set of names, where a timestamp is DATETIME, so its own name has to be
    // returned before the table is searched.
    if (type == DbTypeTimestamp && kind == DbmsDb2)
        return QStringLiteral("TIMESTAMP");
    // Kinds 1 to 4 use names 0 to 3 and the others name 4. PostgreSQL, kind 3, reads names[2], so
    // its binary column is BYTEA. The order of the names has to follow the kind numbers.
    const int index = kind >= DbmsSqlServer && kind <= DbmsOracle ? kind - 1 : 4;
    for (const Row& row : rows) {
        if (row.type == type)
            return QString::fromLatin1(row.names[index]);
    }
    return {};
}

QString ShortNameSqlType(DbmsKind kind)
{
    switch (kind) {
    case DbmsPostgreSql:
        return QStringLiteral("VARCHAR(256)");
    case DbmsOracle:
        return QStringLiteral("NVARCHAR2(256)");
    default:
        return QStringLiteral("NVARCHAR(256)");
    }
}

QString QuoteIdentifier(const QString& name, DbmsKind kind)
{
    if (name.isEmpty())
        return name;
    // Each server's quote, with an embedded closing quote doubled: whatever the
    // name holds stays inside the identifier.
    const auto quoted = [&name](QChar open, QChar close) {
        QString inner = name;
        // Only the closing quote could end the identifier early, so only that one is doubled: a]b
        // on SQL Server becomes [a]]b].
        inner.replace(close, QString(2, close));
        return open + inner + close;
    };
    switch (kind) {
    case DbmsMySql:
        return quoted(u'`', u'`');
    case DbmsSqlServer:
        return quoted(u'[', u']');
    case DbmsPostgreSql:
    case DbmsSqlite:
        return quoted(u'"', u'"');
    default:
        // Unquoted, so that the server folds the name as it folds the stored
        // key; names are letters and digits (IsValidDbName) by then.
        return name;
    }
}

// PostgreSQL and Oracle store names written without quotes in these cases, so a value compared
// with their catalogs has to be folded the same way.
QString FoldIdentifier(const QString& name, DbmsKind kind)
{
    switch (kind) {
    case DbmsPostgreSql:
        return name.toLower();
    case DbmsOracle:
        return name.toUpper();
    default:
        return name;
    }
}

QString MakeIndexName(const QString& name, DbmsKind kind)
{
    // The prefix is folded along with the name: Price gives indexprice on PostgreSQL, INDEXPRICE
    // on Oracle and INDEXPrice elsewhere.
    return FoldIdentifier(QStringLiteral("INDEX") + name, kind);
}

void AddFixedColumns(std::vector<DbColumn>& columns)
{
    struct Row
    {
        const char* name;
        std::int16_t type;
        const char* titleKey;
        bool indexed;
    };
    static constexpr Row rows[] = {
        {"CID", DbTypeInteger, "ids_id", true},
        {"CTIME", DbTypeTimestamp, "ids_time", true},
        {"CIMAGE", DbTypeText, "ids_imag", false},
    };
    // The rows are appended with orders 0 to 2, so the list must be empty beforehand for them to
    // sit at the positions LoadColumns expects.
    int order = 0;
    for (const Row& row : rows) {
        DbColumn column;
        column.type = row.type;
        column.name = QString::fromLatin1(row.name);
        column.title = parlo_string(QString::fromLatin1(row.titleKey));
        column.defaultValue = QStringLiteral("~");
        column.indexed = row.indexed;
        column.visible = true;
        column.order = order++;
        columns.push_back(column);
    }
}

// The argument is ODBC's SQL type and the result a DbColumnType. The two numberings differ, 4
// becoming -16 for an integer, so one must not be stored as the other.
std::int16_t ColumnTypeOfSqlType(int sqlType)
{
    switch (sqlType) {
    case 2: // numeric
    case 3: // decimal
        return DbTypeDecimal;
    case 4:
        return DbTypeInteger;
    case 5:
        return DbTypeSmallInt;
    case 6: // float
    case 7: // real
        return DbTypeDouble;
    case 9:
    case 11:
    case 93:
        return DbTypeTimestamp;
    case 12:
        return DbTypeText;
    case 91:
        return DbTypeDate;
    case -7:
        return DbTypeBit;
    case -5:
        return DbTypeBigInt;
    // Types not listed, wide-character text among them, stay without a type here;
    // CorrectColumnType then takes the configured one.
    default:
        return DbTypeNone;
    }
}

void CorrectColumnType(DbColumn& column, int configuredType, DbmsKind kind)
{
    // The SQLite driver reports some declared types in forms of its own (double
    // precision as SQL_DOUBLE, decimals as text): the configuration decides.
    if (column.type == DbTypeNone || kind == DbmsSqlite) {
        column.type = std::int16_t(configuredType);
    } else if (configuredType == DbTypeFile || configuredType == DbTypeDate) {
        // No SQL type maps to DbTypeFile, so only the configuration can mark a file column. A
        // configured date likewise outranks what the driver reported.
        column.type = std::int16_t(configuredType);
    } else if (kind == DbmsOracle && column.type == DbTypeDecimal
               && (configuredType == DbTypeSmallInt || configuredType == DbTypeBigInt || configuredType == DbTypeBit)) {
        // SqlTypeName declares bits and big integers on Oracle as NUMBER(1,0) and NUMBER(19,0),
        // which can come back as decimals. The configured type restores their meaning, and the
        // scale goes because no decimals belong to it.
        column.type = std::int16_t(configuredType);
        column.scale = 0;
    }
}

void FillWidthsAndTitles(std::vector<DbColumn>& columns)
{
    if (columns.empty())
        return;
    // The empty list has already returned, so the division is defined. Hidden columns and those
    // with a width of their own count too; seven columns give 142857, the remainder being dropped.
    const int share = kDbWholeWidth / int(columns.size());
    for (DbColumn& column : columns) {
        if (column.width == 0)
            column.width = share;
        if (column.title.isEmpty())
            column.title = column.name;
    }
}

int ScaleOfDeclaredType(const QString& declaredType)
{
    // Both numbers are needed: "DECIMAL(38, 2)" gives 2, "DECIMAL(38)" gives 0. Being static, the
    // pattern is built once.
    static const QRegularExpression pattern(QStringLiteral(R"(\(\s*\d+\s*,\s*(\d+)\s*\))"));
    const QRegularExpressionMatch match = pattern.match(declaredType);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

DbStatement IndexTestStatement(DbmsKind kind, const QString& column, const QString& databaseName)
{
    const QString index = MakeIndexName(column, kind);
    switch (kind) {
    case DbmsSqlServer:
        return {QStringLiteral("SELECT COUNT(*) FROM sys.indexes WHERE name = ? AND object_id = OBJECT_ID('TBMAINZY')"),
                {DbValue::Text(index)}};
    case DbmsMySql:
        // MySQL is asked by database and column name; the index name plays no part here.
        return {QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND COLUMN_NAME = ?"),
                {DbValue::Text(databaseName), DbValue::Text(column)}};
    case DbmsPostgreSql:
        // The table name is in lower case because PostgreSQL stores it folded and the catalog
        // comparison is case-sensitive.
        return {QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'tbmainzy' AND indexname = ?"),
                {DbValue::Text(index)}};
    case DbmsOracle:
        return {QStringLiteral("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = ?"), {DbValue::Text(index)}};
    case DbmsSqlite:
        return {QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                {DbValue::Text(index)}};
    default:
        return {};
    }
}

DbStatement FormatCheckStatement()
{
    // CheckVersion reads the fields by position: the version number first, then the format id.
    return {QStringLiteral("SELECT CORD, CVLIST FROM TBCFGPZ WHERE CID = '@VER'")};
}

DbStatement ColumnConfigStatement(const QString& column, DbmsKind kind)
{
    // LoadColumns reads these eight fields by position, 0 to 7, so the order must change in both
    // places together.
    return {QStringLiteral("SELECT CNAME, CTYPE, CDEF, CVISIBLE, CWIDTH, CVLIST, CBENUM, CORD FROM TBCFGPZ WHERE CID = ?"),
            {DbValue::Text(FoldIdentifier(column, kind))}};
}

DbStatement UserColumnsStatement()
{
    // LoadColumns uses only the names and types of the result's columns, so it does not matter
    // whether a row matches.
    return {QStringLiteral("SELECT * FROM TBMAINZY WHERE CID = 0")};
}

// The connection's reads of the schema.

bool CDb::CheckVersion()
{
    QString id;
    {
        // The inner block ends the recordset before the message box waits for the user.
        OdbcRecordset rs(Connection());
        DbError error = rs.Open(FormatCheckStatement());
        if (!error.Failed() && !rs.IsEOF()) {
            formatVersion = std::int32_t(rs.GetInt64(0, &error).value_or(0));
            if (!error.Failed())
                id = rs.GetText(1, &error).value_or(QString());
        }
        if (error.Failed())
            ReportDbException(error);
    }
    // Both must hold: a negative version number and the exact id. When the query fails or finds no
    // row, the id stays empty and the check fails, whatever formatVersion still holds from before.
    if (formatVersion < 0 && id == kDbFormatId)
        return true;
    AfxMessageBox(parlo_string(QStringLiteral("ids_dbver")), MB_ICONEXCLAMATION);
    return false;
}

namespace {

// The declared types of the record table's columns (the embedded database only):
// its driver reports a decimal without its digits.
std::vector<std::pair<QString, QString>> DeclaredTypes(OdbcConnection& connection)
{
    std::vector<std::pair<QString, QString>> types;
    OdbcRecordset rs(connection);
    // A failure gives an empty list, and LoadColumns then keeps the scales it already has.
    if (rs.Open(DbStatement(QStringLiteral("PRAGMA table_info(TBMAINZY)"))).Failed())
        return types;
    // Fields 1 and 2 of table_info are the column's name and its declared type.
    for (; !rs.IsEOF(); (void)rs.MoveNext())
        types.emplace_back(rs.GetText(1).value_or(QString()), rs.GetText(2).value_or(QString()));
    return types;
}

} // namespace

// A query that fails after the version check is reported and loading goes on with what is known,
// so true does not mean that the configuration of every column could be read.
bool CDb::LoadColumns()
{
    if (!CheckVersion())
        return false;
    // Cleared only after the version check, so a refused database leaves the former list in place.
    columns.clear();
    AddFixedColumns(columns);

    {
        OdbcRecordset rs(Connection());
        DbError error = rs.Open(UserColumnsStatement());
        // Starts at 3 because the table begins with CID, CTIME and CIMAGE, which AddFixedColumns
        // has already supplied.
        for (int i = 3; !error.Failed() && i < rs.ColumnCount(); ++i) {
            DbColumn column;
            column.name = rs.ColumnName(i);
            // A name the column dialog would refuse did not come from this
            // program: it is left out rather than put into statements.
            if (!IsValidDbName(column.name)) {
                qCWarning(lcDbSchema).noquote() << "column left out, its name is not letters and digits:" << column.name;
                continue;
            }
            const int sqlType = rs.ColumnSqlType(i);
            column.type = ColumnTypeOfSqlType(sqlType);
            column.scale = sqlType == 2 || sqlType == 3 ? rs.ColumnDigits(i) : 0;
            column.visible = true;
            column.order = i;
            columns.push_back(column);
        }
        if (error.Failed())
            ReportDbException(error);
    }

    for (std::size_t i = 0; i < columns.size(); ++i) {
        DbColumn& column = columns[i];
        OdbcRecordset rs(Connection());
        DbError error = rs.Open(ColumnConfigStatement(column.name, kind));
        // A column without a configuration row keeps what was found in the table;
        // FillWidthsAndTitles later gives it a width and its name as title.
        if (!error.Failed() && !rs.IsEOF()) {
            const QString title = rs.GetText(0, &error).value_or(QString());
            const int configuredType = int(rs.GetInt64(1, &error).value_or(0));
            const QString defaultValue = rs.GetText(2, &error).value_or(QString());
            const bool visible = rs.GetInt64(3, &error).value_or(0) != 0;
            const int width = int(rs.GetInt64(4, &error).value_or(0));
            const QString valueList = rs.GetText(5, &error).value_or(QString());
            const bool isEnum = rs.GetInt64(6, &error).value_or(0) != 0;
            const int order = int(rs.GetInt64(7, &error).value_or(0));
            // The values wait in locals until the reads have ended without an error, so that a
            // failed read does not leave the column half configured.
            if (!error.Failed()) {
                // Fixed columns keep their type and default value, and also their translated title
                // unless the configuration holds one.
                if (i < 3) {
                    if (!title.isEmpty())
                        column.title = title;
                } else {
                    column.title = title;
                    column.defaultValue = defaultValue;
                    column.valueList = valueList;
                    column.isEnum = isEnum;
                    CorrectColumnType(column, configuredType, kind);
                }
                column.visible = visible;
                column.width = width;
                column.order = order;
            }
        }
        if (error.Failed())
            ReportDbException(error);
    }

    // Has to follow the configuration, which on SQLite decides whether a column is a decimal at
    // all.
    if (kind == DbmsSqlite) {
        const auto declared = DeclaredTypes(Connection());
        for (std::size_t i = 3; i < columns.size(); ++i) {
            if (columns[i].type != DbTypeDecimal)
                continue;
            for (const auto& [name, type] : declared) {
                if (name == columns[i].name)
                    columns[i].scale = ScaleOfDeclaredType(type);
            }
        }
    }

    // Runs after the configuration because a width of 0 or an empty title there means that none
    // was set.
    FillWidthsAndTitles(columns);

    for (std::size_t i = 3; i < columns.size(); ++i) {
        DbColumn& column = columns[i];
        if (column.type == DbTypeFile)
            continue;
        const DbStatement test = IndexTestStatement(kind, column.name, databaseName);
        // An empty statement means the kind has no test: the query is skipped and the column
        // counts as not indexed. The fixed columns already have their flag from AddFixedColumns.
        column.indexed = !test.text.isEmpty() && QueryInt(test) >= 1;
    }
    return columns.size() >= 3;
}
