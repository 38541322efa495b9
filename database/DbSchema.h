#pragma once
// The image database's schema: the column record, the column type codes and their
// SQL type names per database kind, how identifiers are quoted and folded, index
// names, and the statements that read the column configuration back.
//
// Tables: TBMAINZY (one row per record: CID, CTIME, CIMAGE and the user columns),
// TBCFGPZ (one row per column of TBMAINZY plus the format row '@VER'), TBIMGTX (the
// stored files) and, on PostgreSQL and Oracle, the sequence SMAINXL.

#include "database/DbmsKind.h"
#include "database/odbc/DbValue.h"

#include <QString>

#include <cstdint>
#include <vector>

// Column type codes (ODBC's codes of application data types, and one of ours).
enum DbColumnType : std::int16_t {
    DbTypeNone = 0,
    DbTypeText = -8,
    DbTypeInteger = -16,
    DbTypeSmallInt = 5,
    DbTypeBigInt = -25,
    DbTypeDecimal = 3,
    DbTypeDouble = 8,
    DbTypeBit = -7,
    DbTypeTimestamp = 11,
    DbTypeDate = 91,
    DbTypeBinary = -2,
    DbTypeFile = -1000,
};

// The format id of the '@VER' row; compared case-sensitively.
inline const QString kDbFormatId = QStringLiteral("{c4f30363-df7b-4727-add9-238454d9bb41}");
// The width of all columns together, in millionths.
constexpr int kDbWholeWidth = 1000000;
// Precision of decimal columns.
constexpr int kDbDecimalPrecision = 38;

struct DbColumn
{
    std::int16_t type = DbTypeNone;
    QString name;
    QString title;
    QString defaultValue;
    bool indexed = false;
    bool visible = false;
    bool isEnum = false;
    std::int32_t width = 0;
    std::int32_t order = 0;
    std::int32_t scale = 0;
    QString valueList;

    // Empties the four texts.
    void Init();
    void Free() { Init(); }
};

// SQL type name of a code on a kind; empty for codes without one.
QString SqlTypeName(DbmsKind kind, int type);
// The type of keys and file names.
QString ShortNameSqlType(DbmsKind kind);
// A column or database name as statements write it.
QString QuoteIdentifier(const QString& name, DbmsKind kind);
// A name used as a value or index name: lower case on PostgreSQL, upper case on
// Oracle. A column's key in TBCFGPZ is its folded name.
QString FoldIdentifier(const QString& name, DbmsKind kind);
// "INDEX" and the column name, folded.
QString MakeIndexName(const QString& name, DbmsKind kind);

// Appends CID, CTIME and CIMAGE with their translated titles.
void AddFixedColumns(std::vector<DbColumn>& columns);

// The column type of an ODBC SQL type of a result column (0 for types without a
// code of their own).
std::int16_t ColumnTypeOfSqlType(int sqlType);
// A user column's type after its configuration row: `configuredType` is CTYPE.
void CorrectColumnType(DbColumn& column, int configuredType, DbmsKind kind);
// Columns without a width share the whole equally; columns without a title show
// their name.
void FillWidthsAndTitles(std::vector<DbColumn>& columns);
// The scale of a declared type such as "DECIMAL(38, 2)"; 0 without one.
int ScaleOfDeclaredType(const QString& declaredType);

// The statement that counts the indexes of a user column; an empty text on kinds
// that have no test.
DbStatement IndexTestStatement(DbmsKind kind, const QString& column, const QString& databaseName);
// The format check and the reads of the configuration.
DbStatement FormatCheckStatement();
DbStatement ColumnConfigStatement(const QString& column, DbmsKind kind);
DbStatement UserColumnsStatement();
