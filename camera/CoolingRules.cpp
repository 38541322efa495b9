/*
 * Converts between typed or displayed temperatures and the cooler's tenths of a degree Celsius,
 * and words the cooler's power. The functions share no state, so call order is free. Typed text is
 * normalised to '.', parsed, converted to Celsius and range-checked before it is narrowed to
 * short.
 */
#include "camera/CoolingRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cooling {

TargetInput ParseTarget(const QString& text, bool celsius, QChar decimalSeparator)
{
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return {TargetError::Empty, 0};
    if (decimalSeparator != u'.')
        typed.replace(decimalSeparator, u'.');
    QByteArray latin = typed.toLatin1();
    // A sign in front is part of the number; from_chars takes only '-'.
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double value = 0;
    const char* end = latin.constData() + latin.size();
    const auto [stop, error] = std::from_chars(latin.constData(), end, value);
    // The parse must reach the end of the text, so "12abc" is refused rather than read as 12.
    if (error != std::errc() || stop != end || std::isnan(value))
        return {TargetError::NotANumber, 0};
    const double celsiusValue = celsius ? value : (value - 32.0) / 1.8;
    const double tenths = celsiusValue * 10.0;
    // The same verdict as truncating first and comparing then, without the
    // integer that a large value would overflow.
    if (!(tenths > kLowestTenths - 1.0 && tenths < kHighestTenths + 1.0))
        return {TargetError::OutOfRange, 0};
    // Truncation goes toward zero: 40.09 gives 400.9 tenths, which passes the check above and
    // becomes 400.
    return {TargetError::None, short(std::trunc(tenths))};
}

double LowestShown(bool celsius)
{
    return celsius ? kLowestTenths / 10.0 : kLowestTenths / 10.0 * 1.8 + 32.0;
}

double HighestShown(bool celsius)
{
    return celsius ? kHighestTenths / 10.0 : kHighestTenths / 10.0 * 1.8 + 32.0;
}

QString LimitText(double limit)
{
    return QString::number(limit, 'g', 6);
}

QString TargetText(int tenths, bool celsius, QChar decimalSeparator)
{
    const double shown = celsius ? tenths / 10.0 : tenths / 10.0 * 1.8 + 32.0;
    // asprintf writes '.' whatever the locale, so the user's separator is put in afterwards.
    QString text = QString::asprintf("%.1f", shown);
    if (decimalSeparator != u'.')
        text.replace(u'.', decimalSeparator);
    return text;
}

QString LabelWithUnit(const QString& label, const QString& unitText)
{
    const qsizetype colon = label.lastIndexOf(u':');
    if (colon < 0)
        return label;
    return label.left(colon) + u'(' + unitText + u')' + label.mid(colon);
}

std::optional<QString> PowerText(const PowerReading& r)
{
    if (!r.camera)
        return QString();
    if (r.switchable) {
        if (!r.on)
            return QStringLiteral("0%");
        // Without a reading or a maximum of at least 1 there is nothing to divide by, and the old
        // text stays.
        if (!r.maximum || *r.maximum < 1 || !r.now)
            return std::nullopt;
        // A reading above the maximum counts as the maximum; 30 of 120 gives "25.0%".
        const double percent = std::min(100.0, std::min(*r.now, *r.maximum) * 100.0 / *r.maximum);
        return QString::asprintf("%.1f%%", percent);
    }
    if (r.present)
        return QStringLiteral("100%");
    return QString();
}

} // namespace cooling
