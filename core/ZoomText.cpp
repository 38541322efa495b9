/*
 * Turns the text of a zoom box into a request and a zoom ratio back into text. ParseZoomBoxText
 * tries the fit texts first, then has ReadNumber take a number and checks what follows it; text
 * that fits neither form gives a default request. Both directions take the decimal separator from
 * the caller, so they agree only when given the same one.
 */
#include "core/ZoomText.h"

#include <cmath>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a decimal number at `pos` as the C library's string-to-double conversion
// does for decimal input: a sign, digits with one decimal separator, an exponent.
// `pos` stays where it was when no digits are found.
bool ReadNumber(const QString& text, qsizetype& pos, QChar separator, double& value)
{
    qsizetype i = pos;
    QString number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    qsizetype digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        number += text[i++];
        ++digits;
    }
    // With ',' as separator, "12.5" stops after 12 and the caller refuses the rest.
    if (i < text.size() && text[i] == separator) {
        qsizetype j = i + 1;
        QString fraction;
        while (j < text.size() && IsDigit(text[j]))
            fraction += text[j++];
        if (digits > 0 || !fraction.isEmpty()) {
            number += u'.' + fraction;
            digits += fraction.size();
            i = j;
        }
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent += text[j++];
        const qsizetype start = j;
        while (j < text.size() && IsDigit(text[j]))
            exponent += text[j++];
        // An 'e' without digits after it stays unread, so "5e" ends at the 'e'.
        if (j > start) {
            number += exponent;
            i = j;
        }
    }
    bool ok = false;
    value = number.toDouble(&ok);
    if (!ok)
        return false;
    pos = i;
    return true;
}

} // namespace

ZoomBoxRequest ParseZoomBoxText(const QString& text, const std::array<QString, 3>& fitTexts, QChar decimalSeparator)
{
    qsizetype pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const QString rest = text.mid(pos);
    if (rest.isEmpty())
        return {};
    // The match is exact, so a trailing blank defeats it; the three texts give -1, -2 and -3.
    for (int i = 0; i < 3; ++i)
        if (!fitTexts[std::size_t(i)].isEmpty() && rest == fitTexts[std::size_t(i)])
            return {ZoomBoxRequest::Kind::Fit, -1 - i, 0.0};

    double value = 0.0;
    if (!ReadNumber(text, pos, decimalSeparator, value))
        value = 0.0; // no number: the conversion gives 0 and what follows decides
    // A bare number may end the text, but anything after it must include one '%': "50" and "50 % "
    // pass, "50 " does not.
    if (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != u'%')
            return {};
        ++pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos < text.size())
            return {};
    }
    // No range is applied here; a negative value passes through.
    return {ZoomBoxRequest::Kind::Percent, 0, value};
}

QString ZoomBoxText(unsigned numerator, unsigned denominator, QChar decimalSeparator)
{
    // The denominator must not be 0, and the product wraps for numerators above 42949672. 1/4
    // gives "25%", 1/3 gives "33.3%".
    const unsigned scaled = numerator * 100u;
    if (scaled % denominator == 0)
        return QStringLiteral("%1%").arg(scaled / denominator);
    QString text = QString::number(numerator * 100.0 / denominator, 'f', 1);
    text.replace(u'.', decimalSeparator);
    return text + u'%';
}
