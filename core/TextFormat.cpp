#include "core/TextFormat.h"

namespace {

// The length of the printf field at `at` (a '%'), 0 when none starts there: "%%",
// or flags, width, precision, length and conversion. Scanned by hand: start-up
// fills the recent files' names through here, and a regular expression is
// compiled on its first use.
qsizetype FieldLength(QStringView format, qsizetype at)
{
    const qsizetype size = format.size();
    qsizetype i = at + 1;
    if (i < size && format[i] == u'%')
        return 2;
    const auto isDigit = [&](qsizetype k) { return k < size && format[k] >= u'0' && format[k] <= u'9'; };
    const auto oneOf = [&](qsizetype k, QStringView set) { return k < size && set.contains(format[k]); };
    while (oneOf(i, u"-+ #0"))
        ++i;
    // A width or a precision: digits or '*'.
    const auto skipCount = [&](qsizetype k) {
        if (k < size && format[k] == u'*')
            return k + 1;
        while (isDigit(k))
            ++k;
        return k;
    };
    i = skipCount(i);
    if (i < size && format[i] == u'.' && (isDigit(i + 1) || (i + 1 < size && format[i + 1] == u'*')))
        i = skipCount(i + 1);
    for (QStringView length : {u"hh", u"h", u"ll", u"l", u"L", u"I64", u"z", u"j", u"t"}) {
        if (format.sliced(i).startsWith(length)) {
            i += length.size();
            break;
        }
    }
    return oneOf(i, u"sSdiuxXoeEfgGcp") ? i + 1 - at : 0;
}

} // namespace

QString FillTextFields(const QString& format, const QStringList& values)
{
    const QStringView text(format);
    QString out;
    out.reserve(format.size());
    qsizetype from = 0;
    qsizetype next = 0;
    for (qsizetype at = text.indexOf(u'%'); at >= 0; at = text.indexOf(u'%', at)) {
        const qsizetype length = FieldLength(text, at);
        if (length == 0) {
            ++at; // a '%' that starts no field stays as it is
            continue;
        }
        out += text.sliced(from, at - from);
        if (length == 2 && text[at + 1] == u'%')
            out += u'%';
        else if (next < values.size())
            out += values.at(next++);
        else
            ++next;
        at += length;
        from = at;
    }
    out += text.sliced(from);
    return out;
}
