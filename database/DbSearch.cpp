/*
 * Builds the WHERE clause of a record search from what the user typed, as statement text with ?
 * marks and a list of values to bind. BuildDbWhereClause starts with the time range and adds a
 * LIKE for text columns; other types go to BuildValueSearch, which reads single values,
 * comparisons and pairs. Typed operands pass through ReadInt64, ReadNumber or
 * MakeSearchDateLiterals and reach the statement as bound values. An operand that cannot be read
 * ends in a refusal with a message key instead of a clause. Nothing is executed here, and no state
 * is kept between calls.
 */
#include "database/DbSearch.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The text is bound as a value and converted by the server, so these patterns must agree with the
// "yyyy-MM-dd HH:mm:ss" form the literals are written in; 20 is SQL Server's style number for it.
// The remaining kinds get the text as it is.
QString TimestampFragment(DbmsKind kind)
{
    switch (kind) {
    case DbmsSqlServer:
        return QStringLiteral("CONVERT(DATETIME, ?, 20)");
    case DbmsMySql:
        return QStringLiteral("STR_TO_DATE(?, '%Y-%m-%d %H:%i:%s')");
    case DbmsPostgreSql:
        return QStringLiteral("TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')");
    case DbmsOracle:
        return QStringLiteral("TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')");
    default:
        return QStringLiteral("?");
    }
}

QString DateFragment(DbmsKind kind)
{
    switch (kind) {
    case DbmsSqlServer:
        return QStringLiteral("CONVERT(DATE, ?, 20)");
    case DbmsMySql:
        return QStringLiteral("STR_TO_DATE(?, '%Y-%m-%d')");
    case DbmsPostgreSql:
    case DbmsOracle:
        return QStringLiteral("TO_DATE(?, 'YYYY-MM-DD')");
    default:
        return QStringLiteral("?");
    }
}

// Splits at any of the separators; empty parts at the end are dropped.
QStringList SplitDroppingTrailingEmpty(const QString& text, const QString& separators)
{
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        if (separators.contains(c)) {
            parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    parts.append(part);
    // Empty parts at the start or in the middle stay: "-5" split at "-" gives an empty part and
    // "5", while "5--" gives "5" alone. Separators alone give an empty list.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        // 2000 and 2024 get 29 days, 1900 gets 28.
        return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
    default:
        return 30;
    }
}

QString DateText(int year, int month, int day)
{
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

std::optional<std::int64_t> ReadInt64(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // toLongLong skips blanks around the number; comparing with the trimmed text refuses them, so
    // callers trim first where blanks are allowed.
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return value;
}

std::optional<double> ReadNumber(const QString& text)
{
    // Numbers keep the point whatever the user's locale: "," separates a pair.
    QLocale c = QLocale::c();
    // Without this option "1,234" would be read as 1234.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    // "inf" and "nan" convert without an error and are refused by the finiteness test.
    if (!ok || !std::isfinite(value) || text.trimmed() != text)
        return std::nullopt;
    return value;
}

bool IsIntegerType(int type)
{
    return type == DbTypeSmallInt || type == DbTypeInteger || type == DbTypeBigInt;
}

bool IsDateType(int type)
{
    return type == DbTypeTimestamp || type == DbTypeDate;
}

// Collects statement text and values side by side. Values are bound by position, so a ? and its
// value must be appended in the same order. The constructor opens with the time range, which is
// why later conditions can simply begin with " AND ".
class ClauseBuilder
{
public:
    explicit ClauseBuilder(const DbSearchState& state)
    {
        Append(QStringLiteral("WHERE CTIME BETWEEN "));
        Append(state.timeFrom);
        Append(QStringLiteral(" AND "));
        Append(state.timeTo);
    }
    void Append(const QString& text) { m_clause.text += text; }
    void Append(const DbStatement& fragment)
    {
        m_clause.text += fragment.text;
        m_clause.parameters.insert(m_clause.parameters.end(), fragment.parameters.begin(),
                                   fragment.parameters.end());
    }
    void Append(const QString& text, const DbValue& value)
    {
        m_clause.text += text;
        m_clause.parameters.push_back(value);
    }
    // Moves the clause out, so the builder must not be used afterwards.
    DbWhereResult Done() { return {true, std::move(m_clause), {}, 0, 0}; }

private:
    DbStatement m_clause;
};

DbWhereResult Refused(const QString& key)
{
    DbWhereResult result;
    result.errorKey = key;
    return result;
}

// The limits travel with the key so that the message can name them.
DbWhereResult OutOfRange(std::int64_t minimum, std::int64_t maximum)
{
    DbWhereResult result = Refused(QStringLiteral("ids_intminmax"));
    result.rangeMin = minimum;
    result.rangeMax = maximum;
    return result;
}

// One typed operand of a column's type as a bound fragment; `last` picks the end
// of a date range. An empty result carries the refusal.
struct Operand
{
    // Callers test this first; the refusal has a meaning only when the value is empty.
    std::optional<DbStatement> value;
    DbWhereResult refusal;
};

Operand ReadOperand(const QString& text, const DbColumn& column, const DbSearchState& state, bool last,
                    bool rangeAllowed)
{
    Operand operand;
    if (IsIntegerType(column.type)) {
        const auto value = ReadInt64(text);
        if (!value) {
            operand.refusal = Refused(QStringLiteral("ids_inputv"));
            return operand;
        }
        std::int64_t minimum = 0, maximum = 0;
        if (!CheckDbIntRange(column.type, *value, minimum, maximum)) {
            operand.refusal = OutOfRange(minimum, maximum);
            return operand;
        }
        operand.value = DbStatement(QStringLiteral("?"), {DbValue::Integer(*value)});
    } else if (IsDateType(column.type)) {
        const auto literals = MakeSearchDateLiterals(text, column.type, state.kind, state.dateFormat);
        // A partial date such as "2023-04" gives two literals, the ends of the month, which a
        // comparison for one exact value cannot use.
        if (literals.empty() || (literals.size() > 1 && !rangeAllowed)) {
            operand.refusal = Refused(QStringLiteral("ids_inputv"));
            return operand;
        }
        // With a single literal front and back are the same, so `last` matters for ranges only.
        operand.value = last ? literals.back() : literals.front();
    } else {
        // Types that are neither integer nor date, decimals and bits among them, are bound as a
        // double.
        const auto value = ReadNumber(text);
        if (!value) {
            operand.refusal = Refused(QStringLiteral("ids_inputv"));
            return operand;
        }
        operand.value = DbStatement(QStringLiteral("?"), {DbValue::Double(*value)});
    }
    return operand;
}

// A comparison typed as one operator and one operand of the column's type.
bool AppendComparison(ClauseBuilder& builder, const QString& typed, const DbColumn& column,
                      const DbSearchState& state, DbWhereResult& refusal)
{
    // The two-character operators must come first: otherwise "<=5" would match "<" and leave "=5"
    // as the operand.
    static const char* const kOperators[] = {"<=", ">=", "<>", "<", ">"};
    const QString text = typed.trimmed();
    for (const char* op : kOperators) {
        const QString symbol = QString::fromLatin1(op);
        if (!text.startsWith(symbol))
            continue;
        // For a date range, ">" and "<=" compare with its end, "<" and ">=" with
        // its start; "<>" needs one exact value.
        const bool last = symbol == u">" || symbol == u"<=";
        // On a date column ">2023-04" compares with 2023-04-30 and "<2023-04" with 2023-04-01, so
        // neither finds a day inside the month.
        const Operand operand =
            ReadOperand(text.mid(symbol.size()).trimmed(), column, state, last, symbol != u"<>");
        if (!operand.value) {
            refusal = operand.refusal;
            return false;
        }
        // The symbol is taken from kOperators, not from the typed text, and the operand follows as
        // a bound value.
        builder.Append(QStringLiteral(" AND %1 %2 ").arg(DbColumnInStatement(column.name, state.kind), symbol));
        builder.Append(*operand.value);
        return true;
    }
    // The operator has to come first; "5<" ends here.
    refusal = Refused(QStringLiteral("ids_inputv"));
    return false;
}

// A ";" or "," makes a pair and "<" or ">" a comparison, and both can occur together. Because the
// comma splits, "1,5" is the pair 1 and 5, not a decimal number.
DbWhereResult BuildValueSearch(ClauseBuilder& builder, const DbColumn& column, const DbSearchState& state)
{
    const QString& text = state.findText;
    const QString q = DbColumnInStatement(column.name, state.kind);
    const bool comparison = text.contains(u'<') || text.contains(u'>');
    const bool pair = text.contains(u';') || text.contains(u',');
    DbWhereResult refusal;

    if (!pair) {
        if (comparison) {
            if (!AppendComparison(builder, text, column, state, refusal))
                return refusal;
            return builder.Done();
        }
        if (IsDateType(column.type)) {
            const auto literals = MakeSearchDateLiterals(text, column.type, state.kind, state.dateFormat);
            if (literals.empty())
                return Refused(QStringLiteral("ids_inputv"));
            // "2023" on a date column becomes BETWEEN 2023-01-01 and 2023-12-31. A complete date
            // there gives one literal and an equality, but on a timestamp column it still spans
            // the whole day.
            if (literals.size() == 2) {
                builder.Append(QStringLiteral(" AND %1 BETWEEN ").arg(q));
                builder.Append(literals.front());
                builder.Append(QStringLiteral(" AND "));
                builder.Append(literals.back());
            } else {
                builder.Append(QStringLiteral(" AND %1 = ").arg(q));
                builder.Append(literals.front());
            }
            return builder.Done();
        }
        // Date columns have returned by now, so the two flags have no effect on this operand.
        const Operand operand = ReadOperand(text, column, state, false, false);
        if (!operand.value)
            return operand.refusal;
        builder.Append(QStringLiteral(" AND %1 = ").arg(q));
        builder.Append(*operand.value);
        return builder.Done();
    }

    QStringList parts = SplitDroppingTrailingEmpty(text, QStringLiteral(";,"));
    for (QString& part : parts)
        part = part.trimmed();
    // The split drops empty parts at the end, so "1;2;" also comes out as two parts. The ending is
    // therefore tested on the text itself.
    if (text.endsWith(u';') || text.endsWith(u',') || parts.size() != 2 || parts[0].isEmpty() ||
        parts[1].isEmpty())
        return Refused(QStringLiteral("ids_inputv"));
    const QString& a = parts[0];
    const QString& b = parts[1];

    // ">=1;<=5" adds two conditions, joined by AND. Both halves need an operator of their own, so
    // "1;<5" is refused.
    if (comparison) {
        if (!AppendComparison(builder, a, column, state, refusal) ||
            !AppendComparison(builder, b, column, state, refusal))
            return refusal;
        return builder.Done();
    }
    if (IsIntegerType(column.type)) {
        const auto va = ReadInt64(a);
        const auto vb = ReadInt64(b);
        if (!va || !vb)
            return Refused(QStringLiteral("ids_integerinvalid"));
        std::int64_t minimum = 0, maximum = 0;
        // Both checks use the same column type, so the limits reported are right whichever value
        // failed.
        if (!CheckDbIntRange(column.type, *va, minimum, maximum) ||
            !CheckDbIntRange(column.type, *vb, minimum, maximum))
            return OutOfRange(minimum, maximum);
        if (*va == *vb) {
            builder.Append(QStringLiteral(" AND %1 = ?").arg(q), DbValue::Integer(*va));
            return builder.Done();
        }
        // Ordered by size, so that "9;3" finds the same records as "3;9".
        builder.Append(QStringLiteral(" AND %1 >= ?").arg(q), DbValue::Integer(std::min(*va, *vb)));
        builder.Append(QStringLiteral(" AND %1 <= ?").arg(q), DbValue::Integer(std::max(*va, *vb)));
        return builder.Done();
    }
    if (IsDateType(column.type)) {
        const auto la = MakeSearchDateLiterals(a, column.type, state.kind, state.dateFormat);
        const auto lb = MakeSearchDateLiterals(b, column.type, state.kind, state.dateFormat);
        if (la.empty() || lb.empty())
            return Refused(QStringLiteral("ids_inputv"));
        // Runs from the start of the first part to the end of the second: "2023-02;2023-04" on a
        // date column covers 2023-02-01 through 2023-04-30.
        builder.Append(QStringLiteral(" AND %1 BETWEEN ").arg(q));
        builder.Append(la.front());
        builder.Append(QStringLiteral(" AND "));
        builder.Append(lb.back());
        return builder.Done();
    }
    const auto va = ReadNumber(a);
    const auto vb = ReadNumber(b);
    if (!va || !vb)
        return Refused(QStringLiteral("ids_inputv"));
    builder.Append(QStringLiteral(" AND %1 >= ?").arg(q), DbValue::Double(std::min(*va, *vb)));
    builder.Append(QStringLiteral(" AND %1 <= ?").arg(q), DbValue::Double(std::max(*va, *vb)));
    return builder.Done();
}

} // namespace

QString DbColumnInStatement(const QString& name, DbmsKind kind)
{
    // The fixed columns were created with bare names; user columns are quoted.
    if (name == u"CID" || name == u"CTIME" || name == u"CIMAGE")
        return name;
    return QuoteIdentifier(name, kind);
}

DbStatement MakeTimestampLiteral(const QString& text, DbmsKind kind)
{
    // The text must already have the form that TimestampFragment's patterns expect; it is not
    // checked here.
    return {TimestampFragment(kind), {DbValue::Text(text)}};
}

DbStatement MakeTimestampLiteralFromDate(const QDateTime& value, DbmsKind kind)
{
    return MakeTimestampLiteral(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), kind);
}

DbStatement MakeDateLiteral(const QString& text, DbmsKind kind)
{
    return {DateFragment(kind), {DbValue::Text(text)}};
}

DbStatement MakeDateLiteralFromDate(const QDate& value, DbmsKind kind)
{
    return MakeDateLiteral(value.toString(QStringLiteral("yyyy-MM-dd")), kind);
}

// Returns true on failure, the reverse of the usual sense. Empty text succeeds as 0, and a failure
// leaves `value` unchanged.
bool ParseInt(const QString& text, int& value)
{
    if (text.isEmpty()) {
        value = 0;
        return false;
    }
    bool ok = false;
    const int read = text.toInt(&ok, 10);
    if (!ok || text.trimmed() != text)
        return true;
    value = read;
    return false;
}

// The number of entries tells how exact the date is: none for unreadable text, one for a full
// date, two for the first and last day of a year or month.
QStringList ParseSearchDate(const QString& text, int dateFormat)
{
    const QStringList parts = SplitDroppingTrailingEmpty(text, QStringLiteral("-/."));
    // More than three parts is no date.
    if (parts.isEmpty() || parts.size() > 3)
        return {};
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i)
        if (ParseInt(parts[i], values[i]))
            return {};
    int year = values[0], month = values[1], day = values[2];
    // Formats 4 and 5 write the month first, so "04/09/23" is 2023-04-09. With one or two parts
    // the year leads whatever the format.
    if (parts.size() == 3 && (dateFormat == 4 || dateFormat == 5)) {
        month = values[0];
        day = values[1];
        year = values[2];
    }
    // Short years belong to this century: 23 becomes 2023.
    if (year < 100)
        year += 2000;
    switch (parts.size()) {
    case 3:
        return {DateText(year, month, day)};
    case 2:
        // "2024-2" gives 2024-02-01 and 2024-02-29.
        return {DateText(year, month, 1), DateText(year, month, DaysInMonth(year, month))};
    default:
        return {DateText(year, 1, 1), DateText(year, 12, 31)};
    }
}

// Callers go by the size of the result: empty means unreadable or not a date type, one literal is
// an exact value, and two are the first and last value of a range.
std::vector<DbStatement> MakeSearchDateLiterals(const QString& text, int columnType, DbmsKind kind,
                                                int dateFormat)
{
    std::vector<DbStatement> literals;
    if (columnType == DbTypeDate) {
        for (const QString& date : ParseSearchDate(text, dateFormat))
            literals.push_back(MakeDateLiteral(date, kind));
        return literals;
    }
    if (columnType != DbTypeTimestamp)
        return literals;

    const QStringList parts = SplitDroppingTrailingEmpty(text, QStringLiteral(" "));
    if (parts.isEmpty())
        return literals;
    const QStringList dates = ParseSearchDate(parts[0], dateFormat);
    if (dates.isEmpty())
        return literals;
    const QStringList time =
        parts.size() > 1 ? SplitDroppingTrailingEmpty(parts[1], QStringLiteral(":")) : QStringList();

    QStringList values;
    // The less of the time is typed, the wider the range: "2023-04-09 14" runs from 14:00:00 to
    // 14:59:59, "2023-04-09 14:05" from 14:05:00 to 14:05:59, and with seconds a single literal
    // remains.
    if (dates.size() == 1) {
        const QString& date = dates[0];
        int h = 0, m = 0, s = 0;
        switch (time.size()) {
        case 0:
            values = {date + QStringLiteral(" 00:00:00"), date + QStringLiteral(" 23:59:59")};
            break;
        case 1:
            if (ParseInt(time[0], h))
                return literals;
            values = {date + QString::asprintf(" %02d:%02d:%02d", h, 0, 0),
                      date + QString::asprintf(" %02d:%02d:%02d", h, 59, 59)};
            break;
        case 2:
            if (ParseInt(time[0], h) || ParseInt(time[1], m))
                return literals;
            values = {date + QString::asprintf(" %02d:%02d:%02d", h, m, 0),
                      date + QString::asprintf(" %02d:%02d:%02d", h, m, 59)};
            break;
        case 3:
            if (ParseInt(time[0], h) || ParseInt(time[1], m) || ParseInt(time[2], s))
                return literals;
            values = {date + QString::asprintf(" %02d:%02d:%02d", h, m, s)};
            break;
        default:
            // A time of more than three parts is no time.
            return literals;
        }
    } else {
        // A time needs an exact day, so "2023-04 14:00" gives nothing.
        if (!time.isEmpty())
            return literals;
        values = {dates[0] + QStringLiteral(" 00:00:00"), dates[1] + QStringLiteral(" 23:59:59")};
    }
    for (const QString& value : values)
        literals.push_back(MakeTimestampLiteral(value, kind));
    return literals;
}

bool CheckDbIntRange(int columnType, std::int64_t value, std::int64_t& minimum, std::int64_t& maximum)
{
    // The limits are written even when the value fits. The default covers the whole 64-bit range,
    // so its check passes for any value.
    switch (columnType) {
    case DbTypeSmallInt:
        minimum = std::numeric_limits<std::int16_t>::min();
        maximum = std::numeric_limits<std::int16_t>::max();
        break;
    case DbTypeInteger:
        minimum = std::numeric_limits<std::int32_t>::min();
        maximum = std::numeric_limits<std::int32_t>::max();
        break;
    default:
        minimum = std::numeric_limits<std::int64_t>::min();
        maximum = std::numeric_limits<std::int64_t>::max();
        break;
    }
    return value >= minimum && value <= maximum;
}

DbWhereResult BuildDbWhereClause(const DbSearchState& state, const std::vector<DbColumn>& columns)
{
    ClauseBuilder builder(state);
    const DbColumn* column = nullptr;
    for (const DbColumn& c : columns)
        if (c.name == state.findColumn) {
            column = &c;
            break;
        }
    // Without a chosen column, a search text or a column of that exact name, the search goes by
    // time alone and is not refused.
    if (state.findColumn.isEmpty() || state.findText.isEmpty() || !column)
        return builder.Done();
    if (column->type == DbTypeText) {
        // The text is bound as the LIKE pattern unchanged, so it is expected to have been through
        // MakeLikeSearchText, with the flag from there in findEscaped. The "/" below is the escape
        // character used there.
        builder.Append(QStringLiteral(" AND %1 LIKE ?").arg(DbColumnInStatement(column->name, state.kind)),
                       DbValue::Text(state.findText));
        if (state.findEscaped)
            builder.Append(QStringLiteral(" ESCAPE '/'"));
        return builder.Done();
    }
    return BuildValueSearch(builder, *column, state);
}

QString MakeLikeSearchText(const QString& typed, bool& escaped)
{
    QString text = typed;
    // "[" counts as well because SQL Server takes it as the start of a character set in LIKE.
    // Without one of these characters a "/" stays single, since no ESCAPE clause will follow.
    escaped = text.contains(u'%') || text.contains(u'_') || text.contains(u'[');
    if (escaped) {
        // The slash has to be doubled first, or the slashes added by the next replacements would
        // be doubled too.
        text.replace(u'/', QStringLiteral("//"));
        text.replace(u'%', QStringLiteral("/%"));
        text.replace(u'_', QStringLiteral("/_"));
        text.replace(u'[', QStringLiteral("/["));
    }
    // Comes last so that the wildcard made from "*" is not escaped: "50%*" becomes "50/%%", which
    // finds texts starting with "50%". No wildcard is added, so "abc" has to match the whole
    // value.
    text.replace(u'*', u'%');
    return text;
}
