/*
 * Reads typed text as a spreadsheet number and builds its value and its display format in the same
 * pass. ReadCellNumber trims the text, limits its length and picks the separators; Read then walks
 * it once from left to right, rewriting it in C notation for the conversion. Nothing but spaces at
 * the ends is skipped: a character that does not fit its place makes the whole text stay text.
 */
#include "platform/ooxml/CellNumber.h"

#include <QLocale>

#include <cmath>

NumberSeparators NumberSeparators::User()
{
    // A separator is taken only when it is one character, since Read compares single characters.
    // Otherwise the defaults stay: a point, and no grouping.
    const QLocale locale = QLocale::system();
    NumberSeparators separators;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (decimal.size() == 1)
        separators.decimal = decimal.front();
    // Read tests for the group separator before the decimal one, so equal characters would make
    // every decimal separator a grouping mark.
    if (group.size() == 1 && group.front() != separators.decimal)
        separators.group = group.front();
    return separators;
}

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// For "-1,234.50%" with point and comma, `plain` becomes "-1234.50", the value -12.345 and the
// format "#,##0.00%".
std::optional<CellNumber> Read(const QString& text, QChar decimal, QChar group)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    QString plain; // the number in C notation
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        plain += text[i++];
    // Integer part, grouped in threes or not at all.
    QString digits;
    bool grouped = false;
    qsizetype sinceGroup = 0;
    while (i < n) {
        if (IsDigit(text[i])) {
            digits += text[i++];
            ++sinceGroup;
        } else if (!group.isNull() && text[i] == group) {
            // The first group has one to three digits, each later one exactly three: "1234,567"
            // fails at its comma, "1,23,456" at its second.
            if (digits.isEmpty() || (grouped ? sinceGroup != 3 : sinceGroup > 3))
                return std::nullopt;
            grouped = true;
            sinceGroup = 0;
            ++i;
        } else {
            break;
        }
    }
    // No separator follows the last group, so its length is checked here: "1,23" stays text.
    if (grouped && sinceGroup != 3)
        return std::nullopt;
    if (digits.isEmpty())
        return std::nullopt;
    // "007" is a name, not seven.
    if (digits.size() > 1 && digits.front() == u'0')
        return std::nullopt;
    plain += digits;
    int decimals = 0;
    if (i < n && text[i] == decimal) {
        ++i;
        while (i < n && IsDigit(text[i])) {
            plain += (decimals == 0 ? QStringLiteral(".") : QString()) + text[i++];
            ++decimals;
        }
        if (decimals == 0)
            return std::nullopt;
    }
    bool scientific = false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        scientific = true;
        plain += u'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            plain += text[i++];
        const qsizetype start = i;
        while (i < n && IsDigit(text[i]))
            plain += text[i++];
        if (i == start)
            return std::nullopt;
    }
    const bool percent = i < n && text[i] == u'%';
    if (percent)
        ++i;
    if (i != n)
        return std::nullopt;
    bool ok = false;
    double value = plain.toDouble(&ok);
    // An exponent too large for a double, as in "1e999", leaves the text as text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    CellNumber number;
    number.value = percent ? value / 100 : value;
    number.format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        number.format += QLatin1Char('.') + QString(decimals, u'0');
    if (scientific)
        number.format += QStringLiteral("E+00");
    if (percent)
        number.format += u'%';
    return number;
}

} // namespace

std::optional<CellNumber> ReadCellNumber(const QString& typed, const NumberSeparators& separators)
{
    // Spaces around a number are dropped as the spreadsheet drops them.
    qsizetype first = 0;
    qsizetype last = typed.size();
    while (first < last && typed[first] == u' ')
        ++first;
    while (last > first && typed[last - 1] == u' ')
        --last;
    const QString text = typed.mid(first, last - first);
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    // With a decimal comma and a grouping point, "1.234" is read as 1.234, while "1.234,5" holds
    // the comma and is read as 1234.5.
    if (separators.decimal != u'.' && !text.contains(separators.decimal) && text.contains(u'.'))
        return Read(text, u'.', QChar());
    return Read(text, separators.decimal, separators.group);
}

QString FormulaNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
