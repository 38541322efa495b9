/*
 * Turns the fields of a recordset's current row into the texts a record list shows.
 * FormatFieldText picks the read by column type and hands the value to the formatter for that
 * type; a NULL becomes an empty text. Dates are read as text, parsed by ParseDbTimestamp and
 * written again in the chosen format. The functions keep no state between calls: formats and
 * separator come from the caller.
 */
#include "database/DbQuery.h"

#include "database/DbSettings.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"

namespace {

QString DatePart(int dateFormat, const QDate& d)
{
    const int y = d.year(), m = d.month(), day = d.day(), yy = d.year() % 100;
    switch (dateFormat) {
    case 0: return QString::asprintf("%04d-%02d-%02d", y, m, day);
    case 1: return QString::asprintf("%04d/%02d/%02d", y, m, day);
    case 2: return QString::asprintf("%02d-%02d-%02d", yy, m, day);
    case 3: return QString::asprintf("%02d/%02d/%02d", yy, m, day);
    case 4: return QString::asprintf("%02d/%02d/%04d", m, day, y);
    case 5: return QString::asprintf("%02d/%02d/%02d", m, day, yy);
    case 6: return QString::asprintf("%04d.%02d.%02d", y, m, day);
    // A code outside 0 to 6 also lands here: 2023-04-09 becomes 23.04.09.
    default: return QString::asprintf("%02d.%02d.%02d", yy, m, day);
    }
}

QString WithUserSeparator(QString text, QChar decimalSeparator)
{
    if (decimalSeparator != u'.')
        text.replace(u'.', decimalSeparator);
    return text;
}

} // namespace

QString FormatDateTimeText(const DbDisplayFormats& formats, const QDateTime& value)
{
    const QTime t = value.time();
    return DatePart(formats.dateFormat, value.date()) +
           QString::asprintf(" %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

QString FormatDateText(const DbDisplayFormats& formats, const QDate& value)
{
    return DatePart(formats.dateFormat, value);
}

std::optional<QDateTime> ParseDbTimestamp(const QString& text)
{
    // Nineteen characters reach to the seconds, so a fraction such as ".123" is cut off before the
    // exact-format parse, which would refuse it.
    const QString head = text.left(19);
    QDateTime value = QDateTime::fromString(head, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!value.isValid())
        value = QDateTime::fromString(head, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return std::nullopt;
        // A date without a readable time counts as midnight.
        value = QDateTime(date, QTime(0, 0));
    }
    return value;
}

QString FormatDoubleText(const DbDisplayFormats& formats, double value, QChar decimalSeparator)
{
    // The number format is itself the printf format, so it must hold exactly one conversion, and
    // that one for a double.
    return WithUserSeparator(QString::asprintf(formats.numberFormat.toLatin1().constData(), value), decimalSeparator);
}

QString FormatDecimalText(const QString& digits, int scale, bool fixScale, QChar decimalSeparator)
{
    if (fixScale) {
        bool ok = false;
        // The detour through double pads the digits, "1.5" with scale 2 giving "1.50", but carries
        // only about 15 significant digits, so it is taken on request alone. Text that is no
        // number falls through and keeps its digits.
        const double value = digits.toDouble(&ok);
        if (ok)
            return WithUserSeparator(QString::asprintf("%.*f", scale, value), decimalSeparator);
    }
    return WithUserSeparator(digits, decimalSeparator);
}

QString FormatBitText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    const QString t = text->trimmed().toLower();
    const bool on = t.startsWith(u'1') || t == u"t" || t == u"true";
    return parlo_string(on ? QStringLiteral("ids_true") : QStringLiteral("ids_false"));
}

int GetFieldInt(OdbcRecordset& recordset, int field)
{
    const auto text = recordset.GetText(field);
    if (!text)
        return 0;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    // NULL, text that is no integer and values beyond 32 bits give 0 too, so a caller cannot tell
    // them from a stored 0.
    return ok ? value : 0;
}

QString FormatFieldText(const DbDisplayFormats& formats, OdbcRecordset& recordset, int field, const DbColumn& column,
                        DbmsKind kind, QChar decimalSeparator, DbError* error)
{
    switch (column.type) {
    case DbTypeDecimal: {
        const auto text = recordset.GetText(field, error);
        return text ? FormatDecimalText(*text, column.scale, kind == DbmsSqlite, decimalSeparator) : QString();
    }
    case DbTypeSmallInt:
    case DbTypeInteger:
    case DbTypeBigInt:
    case DbTypeText:
    case DbTypeFile:
        return recordset.GetText(field, error).value_or(QString());
    case DbTypeDouble: {
        const auto value = recordset.GetDouble(field, error);
        return value ? FormatDoubleText(formats, *value, decimalSeparator) : QString();
    }
    case DbTypeTimestamp:
    case DbTypeDate: {
        const auto text = recordset.GetText(field, error);
        if (!text)
            return {};
        const auto value = ParseDbTimestamp(*text);
        if (!value)
            return {};
        return column.type == DbTypeDate ? FormatDateText(formats, value->date()) : FormatDateTimeText(formats, *value);
    }
    case DbTypeBit:
        return FormatBitText(recordset.GetText(field, error));
    // Binary and untyped columns show nothing, and their field is not read.
    default:
        return {};
    }
}
