/*
 * Puts values that are already text into a printf-style format, in order; a field's flags, width
 * and precision are matched but not applied.
 */
#include "app/TextFormat.h"

#include <QRegularExpression>

QString FillTextFields(const QString& format, const QStringList& values)
{
    // flags, width, precision, length, conversion
    static const QRegularExpression field(
        QStringLiteral("%(%|[-+ #0]*(\\d+|\\*)?(\\.(\\d+|\\*))?(hh|h|ll|l|L|I64|z|j|t)?[sSdiuxXoeEfgGcp])"));
    QString out;
    qsizetype from = 0;
    qsizetype next = 0;
    for (auto it = field.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(format).mid(from, m.capturedStart() - from);
        // Fields beyond the last value vanish: "%d of %d" with only "3" gives "3 of ".
        if (m.captured(1) == QStringLiteral("%"))
            out += u'%';
        else if (next < values.size())
            out += values.at(next++);
        else
            ++next;
        from = m.capturedEnd();
    }
    out += QStringView(format).mid(from);
    return out;
}
