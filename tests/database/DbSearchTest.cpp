// The record browser's filter: typed integers and dates, the literals of each
// database kind, and the WHERE clause with its bound values.

#include "database/DbSearch.h"

#include <gtest/gtest.h>

// GoogleTest looks for a printer in the namespace of the argument's type. QString is in the global
// namespace, so this overload has to stay outside the anonymous one below, or failing comparisons
// would fall back to the generic printing.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Flattens a statement so that one string comparison covers its text, the order of its bound
// values and their types: `"Count" = ?` bound to the integer 7 becomes `"Count" = ? | Integer(7)`.
QString Describe(const DbStatement& s)
{
    QString out = s.text;
    for (const DbValue& v : s.parameters)
        out += QStringLiteral(" | ") + DescribeDbValue(v);
    return out;
}

// ParseInt returns true when the text is not a clean integer, the reverse of the usual success
// flag. An empty text counts as clean and gives 0, while a leading space or a trailing letter does
// not.
TEST(DbSearchTest, ParseIntTellsUncleanTexts)
{
    const struct { const char* text; bool unclean; int value; } rows[] = {
        {"", false, 0}, {"42", false, 42}, {"-7", false, -7}, {"3a", true, 0}, {" 3", true, 0}, {"x", true, 0},
    };
    for (const auto& row : rows) {
        // No row expects -99, so a clean text for which ParseInt writes nothing fails the check,
        // the empty text included.
        int value = -99;
        EXPECT_EQ(ParseInt(QString::fromUtf8(row.text), value), row.unclean) << row.text;
        // After an unclean text the number is left unchecked, so the 0 in those rows is only a
        // filler.
        if (!row.unclean) {
            EXPECT_EQ(value, row.value) << row.text;
        }
    }
}

// The length of the list tells how exact the typed date was: one entry for a full day, the first
// and last day for a month or a year, and none for a text that is refused.
TEST(DbSearchTest, TypedDatesGiveDaysMonthsAndYears)
{
    // Format 0 reads the year first, 4 and 5 the month first, so "4/9/23" is April 9. Two-digit
    // years land in this century here, and a trailing separator as in "2023-04-" still means the
    // month. The February rows pin the leap year rule: 2000 has a 29th, being divisible by 400,
    // and 2100 has none.
    const struct { const char* text; int format; QStringList dates; } rows[] = {
        {"2023-04-09", 0, {"2023-04-09"}},
        {"23/4/9", 0, {"2023-04-09"}},
        {"4/9/23", 4, {"2023-04-09"}},
        {"4.9.2023", 5, {"2023-04-09"}},
        {"2023", 0, {"2023-01-01", "2023-12-31"}},
        {"23", 0, {"2023-01-01", "2023-12-31"}},
        {"2023-02", 0, {"2023-02-01", "2023-02-28"}},
        {"2024-02", 0, {"2024-02-01", "2024-02-29"}},
        {"2000-02", 0, {"2000-02-01", "2000-02-29"}},
        {"2100-02", 0, {"2100-02-01", "2100-02-28"}},
        {"2023-04", 0, {"2023-04-01", "2023-04-30"}},
        {"2023-04-", 0, {"2023-04-01", "2023-04-30"}},
        {"", 0, {}},
        {"2023-4x", 0, {}},
        {"2023-04-09-01", 0, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseSearchDate(QString::fromUtf8(row.text), row.format), row.dates) << row.text;
}

// The value never appears in the SQL text. Each kind gets a `?`, bare or wrapped in that
// database's conversion function, and the date travels as a bound text.
TEST(DbSearchTest, LiteralsHaveTheShapeOfEachKind)
{
    const struct { DbmsKind kind; const char* timestamp; const char* date; } rows[] = {
        {DbmsOther, "?", "?"},
        {DbmsSqlServer, "CONVERT(DATETIME, ?, 20)", "CONVERT(DATE, ?, 20)"},
        {DbmsMySql, "STR_TO_DATE(?, '%Y-%m-%d %H:%i:%s')", "STR_TO_DATE(?, '%Y-%m-%d')"},
        {DbmsPostgreSql, "TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')", "TO_DATE(?, 'YYYY-MM-DD')"},
        {DbmsOracle, "TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')", "TO_DATE(?, 'YYYY-MM-DD')"},
        {DbmsDb2, "?", "?"},
        {DbmsSqlite, "?", "?"},
    };
    for (const auto& row : rows) {
        // The time is given without seconds, yet the bound text must still carry them as ":00",
        // because the conversion formats above expect all six parts.
        const DbStatement ts = MakeTimestampLiteralFromDate(QDateTime(QDate(2023, 4, 9), QTime(14, 5)), row.kind);
        EXPECT_EQ(ts.text, QString::fromUtf8(row.timestamp));
        // The bound text is the same for every kind; just the wrapper around the placeholder
        // differs.
        EXPECT_EQ(ts.parameters, std::vector<DbValue>{DbValue::Text(QStringLiteral("2023-04-09 14:05:00"))});
        const DbStatement d = MakeDateLiteralFromDate(QDate(2023, 4, 9), row.kind);
        EXPECT_EQ(d.text, QString::fromUtf8(row.date));
        EXPECT_EQ(d.parameters, std::vector<DbValue>{DbValue::Text(QStringLiteral("2023-04-09"))});
    }
}

// A timestamp typed less exactly than to the second widens to the range it covers: "2023-04-09 14"
// becomes 14:00:00 to 14:59:59. One typed to the second gives a single literal, and a refused text
// gives none.
TEST(DbSearchTest, SearchDateLiteralsOfTimestampsAndDates)
{
    // Empty time parts, as in "::", count as not typed, so the whole day is meant. A time needs a
    // full day before it, which is why "2023-04 14:00" is refused. A date column gets bounds
    // without a time.
    const struct { const char* text; int type; QStringList values; } rows[] = {
        {"2023-04-09", DbTypeTimestamp, {"2023-04-09 00:00:00", "2023-04-09 23:59:59"}},
        {"2023-04-09 14", DbTypeTimestamp, {"2023-04-09 14:00:00", "2023-04-09 14:59:59"}},
        {"2023-04-09 14:30", DbTypeTimestamp, {"2023-04-09 14:30:00", "2023-04-09 14:30:59"}},
        {"2023-04-09 14:30:15", DbTypeTimestamp, {"2023-04-09 14:30:15"}},
        {"2023-04-09 ::", DbTypeTimestamp, {"2023-04-09 00:00:00", "2023-04-09 23:59:59"}},
        {"2023-04-09 1:2:3:4", DbTypeTimestamp, {}},
        {"2023-04-09 14x", DbTypeTimestamp, {}},
        {"2023", DbTypeTimestamp, {"2023-01-01 00:00:00", "2023-12-31 23:59:59"}},
        {"2024-02", DbTypeTimestamp, {"2024-02-01 00:00:00", "2024-02-29 23:59:59"}},
        {"2023-04 14:00", DbTypeTimestamp, {}},
        {"nonsense", DbTypeTimestamp, {}},
        {"2023-04", DbTypeDate, {"2023-04-01", "2023-04-30"}},
        {"2023-04-09", DbTypeDate, {"2023-04-09"}},
    };
    for (const auto& row : rows) {
        QStringList values;
        // Each literal is expected to bind exactly its own date, so the first parameter is enough
        // to compare; at() throws if a literal binds nothing.
        for (const DbStatement& literal : MakeSearchDateLiterals(QString::fromUtf8(row.text), row.type, DbmsSqlite, 0))
            values.append(literal.parameters.at(0).text);
        EXPECT_EQ(values, row.values) << row.text;
    }
}

// The columns the searches choose from, one for each type that is searched differently. No column
// is called "Gone", which the next test uses for a search on a column that does not exist.
std::vector<DbColumn> Columns()
{
    auto column = [](const char* name, int type) {
        DbColumn c;
        c.name = QString::fromUtf8(name);
        c.type = std::int16_t(type);
        c.visible = true;
        return c;
    };
    return {column("CID", DbTypeInteger), column("CTIME", DbTypeTimestamp), column("CIMAGE", DbTypeText),
            column("Weight", DbTypeDouble), column("Count", DbTypeSmallInt), column("Big", DbTypeBigInt),
            column("Taken", DbTypeTimestamp), column("Day", DbTypeDate), column("Note", DbTypeText),
            column("Mass", DbTypeDecimal)};
}

// The time range comes first in the clause, so its two values must also be bound first; the search
// adds its condition and its values behind them. An empty text or an unknown column leaves the
// range alone and is no error.
TEST(DbSearchTest, WhereClauseTextsAndValues)
{
    const QString range = QStringLiteral("WHERE CTIME BETWEEN ? AND ?");
    const QString base = QStringLiteral(" | Text('2023-04-01 00:00:00') | Text('2023-04-02 00:00:00')");
    // The fourth and fifth entries hold just what the search adds. Two numbers are sorted, so
    // "7;3" asks for 3 to 7, and equal ones collapse to a single `=`. For a month, `>` compares
    // with its last second and `<` with its first. CTIME is written without quotes, unlike the
    // user columns.
    const struct { const char* column; const char* text; bool escaped; const char* clause; const char* values; } rows[] = {
        {"", "", false, "", ""},
        {"Count", "", false, "", ""},
        {"Gone", "7", false, "", ""},
        {"Count", "7", false, " AND \"Count\" = ?", " | Integer(7)"},
        {"Count", "7;3", false, " AND \"Count\" >= ? AND \"Count\" <= ?", " | Integer(3) | Integer(7)"},
        {"Count", "7,7", false, " AND \"Count\" = ?", " | Integer(7)"},
        {"Count", ">5", false, " AND \"Count\" > ?", " | Integer(5)"},
        {"Count", ">=2;<= 4", false, " AND \"Count\" >= ? AND \"Count\" <= ?", " | Integer(2) | Integer(4)"},
        {"Big", "9000000000", false, " AND \"Big\" = ?", " | Integer(9000000000)"},
        {"Weight", "2.5", false, " AND \"Weight\" = ?", " | Double(2.5)"},
        {"Weight", "3.5,1", false, " AND \"Weight\" >= ? AND \"Weight\" <= ?", " | Double(1) | Double(3.5)"},
        {"Note", "O'Brien", false, " AND \"Note\" LIKE ?", " | Text('O'Brien')"},
        {"Note", "50/%/_off%", true, " AND \"Note\" LIKE ? ESCAPE '/'", " | Text('50/%/_off%')"},
        {"Taken", "2023", false, " AND \"Taken\" BETWEEN ? AND ?",
         " | Text('2023-01-01 00:00:00') | Text('2023-12-31 23:59:59')"},
        {"Taken", "2023-04-09 14:30:15", false, " AND \"Taken\" = ?", " | Text('2023-04-09 14:30:15')"},
        {"Taken", ">2023-04", false, " AND \"Taken\" > ?", " | Text('2023-04-30 23:59:59')"},
        {"Taken", "<2023-04", false, " AND \"Taken\" < ?", " | Text('2023-04-01 00:00:00')"},
        {"Taken", "2023-01;2023-03", false, " AND \"Taken\" BETWEEN ? AND ?",
         " | Text('2023-01-01 00:00:00') | Text('2023-03-31 23:59:59')"},
        {"Day", "2023-04-09", false, " AND \"Day\" = ?", " | Text('2023-04-09')"},
        {"CTIME", "2023-04-09 14:30:15", false, " AND CTIME = ?", " | Text('2023-04-09 14:30:15')"},
    };
    for (const auto& row : rows) {
        DbSearchState state;
        state.kind = DbmsSqlite;
        state.findColumn = QString::fromUtf8(row.column);
        state.findText = QString::fromUtf8(row.text);
        state.findEscaped = row.escaped;
        // Both bounds are set for every row, since the expected text starts with the range even
        // where nothing is searched.
        state.timeFrom = MakeTimestampLiteral(QStringLiteral("2023-04-01 00:00:00"), DbmsSqlite);
        state.timeTo = MakeTimestampLiteral(QStringLiteral("2023-04-02 00:00:00"), DbmsSqlite);
        const DbWhereResult result = BuildDbWhereClause(state, Columns());
        ASSERT_TRUE(result.ok) << row.column << " " << row.text;
        // Describe puts all values after the whole text, so the expected string is the range, the
        // added condition, the two time values and then the search values.
        EXPECT_EQ(Describe(result.clause),
                  range + QString::fromUtf8(row.clause) + base + QString::fromUtf8(row.values))
            << row.text;
    }
}

// A refused search returns no usable clause but the key of the message to show. A well-formed
// number outside the column's range has a different key from a text that is no number.
TEST(DbSearchTest, RefusedSearchesNameTheirMessage)
{
    // "40000" is a clean integer but exceeds the 32767 of a small integer column. Three values, or
    // an operator mixed with a plain value as in ">1;7", are refused, and "<>" is not among the
    // accepted operators. "3a" alone and "1;x" as a pair give different keys.
    const struct { const char* column; const char* text; const char* key; } rows[] = {
        {"Count", "> 5 OR 1=1", "ids_inputv"},
        {"Count", ">5x", "ids_inputv"},
        {"Count", "5>", "ids_inputv"},
        {"Count", "3a", "ids_inputv"},
        {"Count", "40000", "ids_intminmax"},
        {"Count", "1;40000", "ids_intminmax"},
        {"Count", "1;x", "ids_integerinvalid"},
        {"Count", "1;2;3", "ids_inputv"},
        {"Count", ">1;7", "ids_inputv"},
        {"Weight", "2,5x;1", "ids_inputv"},
        {"Weight", "1e999", "ids_inputv"},
        {"Taken", "2023-04 14:00", "ids_inputv"},
        {"Taken", "<>2023", "ids_inputv"},
        {"Taken", "2023-04-09-01", "ids_inputv"},
        {"Day", "x;2023", "ids_inputv"},
    };
    for (const auto& row : rows) {
        DbSearchState state;
        state.kind = DbmsPostgreSql;
        state.findColumn = QString::fromUtf8(row.column);
        state.findText = QString::fromUtf8(row.text);
        const DbWhereResult result = BuildDbWhereClause(state, Columns());
        EXPECT_FALSE(result.ok) << row.text;
        EXPECT_EQ(result.errorKey, QString::fromUtf8(row.key)) << row.text;
    }
    // For a number out of range the result also carries the column's limits, which the message
    // needs for its text.
    DbSearchState state;
    state.findColumn = QStringLiteral("Count");
    state.findText = QStringLiteral("40000");
    const DbWhereResult result = BuildDbWhereClause(state, Columns());
    EXPECT_EQ(result.rangeMin, -32768);
    EXPECT_EQ(result.rangeMax, 32767);
}

// With no column chosen the clause ends after the range, and each bound keeps its own CONVERT
// around the placeholder.
TEST(DbSearchTest, SqlServerRangeWithoutSearch)
{
    DbSearchState state;
    state.kind = DbmsSqlServer;
    state.timeFrom = MakeTimestampLiteralFromDate(QDateTime(QDate(2023, 4, 1), QTime(0, 0)), DbmsSqlServer);
    state.timeTo = MakeTimestampLiteralFromDate(QDateTime(QDate(2023, 4, 2), QTime(0, 0)), DbmsSqlServer);
    const DbWhereResult result = BuildDbWhereClause(state, Columns());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.clause.text,
              QStringLiteral("WHERE CTIME BETWEEN CONVERT(DATETIME, ?, 20) AND CONVERT(DATETIME, ?, 20)"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(result.clause.parameters,
              (std::vector<DbValue>{DbValue::Text(QStringLiteral("2023-04-01 00:00:00")),
                                    DbValue::Text(QStringLiteral("2023-04-02 00:00:00"))}));
}

// A typed `*` is the wildcard and becomes `%`. A typed `%`, `_` or `[` is meant literally and gets
// a `/` in front.
TEST(DbSearchTest, NormalModeEscapesLikeCharacters)
{
    // Once something is escaped, a typed `/` must be doubled too, so "a/b[c" gives "a//b/[c". In
    // "a/b*" nothing needs escaping, so the slash stays single and the flag stays false, which
    // leaves out the ESCAPE part of the clause.
    const struct { const char* typed; const char* text; bool escaped; } rows[] = {
        {"50%_off*", "50/%/_off%", true},
        {"a/b[c", "a//b/[c", true},
        {"O'Brien", "O'Brien", false},
        {"a/b*", "a/b%", false},
    };
    for (const auto& row : rows) {
        bool escaped = false;
        EXPECT_EQ(MakeLikeSearchText(QString::fromUtf8(row.typed), escaped), QString::fromUtf8(row.text));
        EXPECT_EQ(escaped, row.escaped) << row.typed;
    }
}

} // namespace
