#pragma once
// The record browser's filter: date and time literals per database kind, typed
// dates and date ranges, and the WHERE clause built from the time range and the
// search. Every value travels as a parameter: a literal is a statement fragment
// whose "?" stands for the value text. Nothing here touches a window; a refused
// search comes back as the key of its message.

#include "database/DbSchema.h"
#include "database/DbmsKind.h"
#include "database/odbc/DbValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A date or timestamp literal: the fragment (for example
// "CONVERT(DATETIME, ?, 20)") and the value text it binds.
DbStatement MakeTimestampLiteral(const QString& text, DbmsKind kind);
DbStatement MakeTimestampLiteralFromDate(const QDateTime& value, DbmsKind kind);
DbStatement MakeDateLiteral(const QString& text, DbmsKind kind);
DbStatement MakeDateLiteralFromDate(const QDate& value, DbmsKind kind);

// A column's name as statements write it: the fixed columns bare, the user's
// columns quoted for the kind.
QString DbColumnInStatement(const QString& name, DbmsKind kind);

// True when the text is NOT a clean decimal integer (an empty text is clean and
// reads as 0).
bool ParseInt(const QString& text, int& value);

// The dates a typed date stands for: one "YYYY-MM-DD", or the first and last day
// of a month or year; none when the text is no date. `dateFormat` is the
// database date format (4 and 5 begin with the month).
QStringList ParseSearchDate(const QString& text, int dateFormat);

// The literals of a typed date or timestamp for a column of type 91 or 11: none,
// one exact value, or the two ends of a range.
std::vector<DbStatement> MakeSearchDateLiterals(const QString& text, int columnType, DbmsKind kind,
                                                int dateFormat);

// The range an integer column type holds; false (with the range) when the value
// lies outside it.
bool CheckDbIntRange(int columnType, std::int64_t value, std::int64_t& minimum, std::int64_t& maximum);

// What the clause is built from.
struct DbSearchState
{
    DbmsKind kind = DbmsOther;
    int dateFormat = 0;
    QString findColumn;
    QString findText;
    bool findEscaped = false;
    DbStatement timeFrom; // literal of the start of the time filter
    DbStatement timeTo;   // literal of its end
};

// The result: the clause with its parameters, or the message that refuses the
// search ("ids_inputv", "ids_integerinvalid" or "ids_intminmax" with its range).
struct DbWhereResult
{
    bool ok = false;
    DbStatement clause;
    QString errorKey;
    std::int64_t rangeMin = 0;
    std::int64_t rangeMax = 0;
};

DbWhereResult BuildDbWhereClause(const DbSearchState& state, const std::vector<DbColumn>& columns);

// The search text of a text column in normal mode: LIKE's own characters escaped
// with "/" and "*" made the wildcard; `escaped` tells whether "/" escapes were
// written.
QString MakeLikeSearchText(const QString& typed, bool& escaped);
