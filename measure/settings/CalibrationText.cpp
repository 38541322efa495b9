/*
 * Turns the texts typed in the dialogs' fields into numbers, names and a resolution, and formats
 * values for showing. Name normalising, the calibration and the line label all read numbers
 * through ParsePlainNumber, so they agree on what a number is. The caller passes the user's
 * decimal separator each time. A failed calibration comes back as an outcome, which
 * CalibrationOutcomeKey turns into a text key.
 */
#include "measure/settings/CalibrationText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// strtod in the C locale, whatever locale the program runs in.
double ParseCDecimal(const QByteArray& text)
{
    // Made at the first call and kept for the program's life. The text arrives with a point, which
    // a comma locale would not read as the decimal mark.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.constData(), nullptr, cLocale);
}

} // namespace

bool ParsePlainNumber(const QString& text, QChar separator, double& value)
{
    // Digits are needed on one side of the point at least: "5.", ".5" and "1e3" pass, "." and "e3"
    // do not.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString trimmed = text.trimmed();
    // One separator at most: the user's, or a point, not both.
    if (separator != QLatin1Char('.') && trimmed.contains(separator)) {
        // With a comma as separator "1,5" becomes "1.5", while "1.234,5" is refused instead of
        // guessed at.
        if (trimmed.contains(QLatin1Char('.')))
            return false;
        trimmed.replace(separator, QLatin1Char('.'));
    }
    if (!decimal.match(trimmed).hasMatch())
        return false;
    value = ParseCDecimal(trimmed.toLatin1());
    return true;
}

QString NormaliseMagnificationName(const QString& text, QChar separator)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return name;
    double number = 0;
    if (ParsePlainNumber(name, separator, number))
        return name + QLatin1Char('X');
    // The size test keeps `head` from being empty, which back() requires.
    if (name.size() > 1 && name.endsWith(QLatin1Char('x'))) {
        const QString head = name.left(name.size() - 1);
        // "40 x" keeps its blank: the number must reach the "x".
        if (!head.back().isSpace() && ParsePlainNumber(head, separator, number))
            return head + QLatin1Char('X');
    }
    return name;
}

QString FormatFixedDecimals(double value, int decimals, QChar separator)
{
    QString text = QString::asprintf("%.*f", std::clamp(decimals, 0, 6), value);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

bool IsStorableResolution(double resolution) { return resolution > FLT_MIN && resolution < FLT_MAX; }

CalibrationOutcome ComputeCalibration(double pixels, const QString& lengthText, double unitFactor, QChar separator,
                                      double& resolution)
{
    // Stays in place on every failing path below.
    resolution = -1.0;
    double length = 0;
    if (!ParsePlainNumber(lengthText, separator, length))
        return CalibrationOutcome::NoNumber;
    if (length < 0)
        return CalibrationOutcome::TooSmall;
    if (length == 0)
        return CalibrationOutcome::TooBig;
    // 200 pixels over a typed "50" give 4 per unit; with a million units to the metre that is
    // 4000000.
    const double perUnit = pixels / length;
    if (!(std::isnormal(perUnit) && perUnit > 0))
        return CalibrationOutcome::TooBig;
    const double r = perUnit * unitFactor;
    // Written as a negation so that NaN fails as well.
    if (!(r < FLT_MAX))
        return CalibrationOutcome::TooBig;
    if (!(r > FLT_MIN))
        return CalibrationOutcome::TooSmall;
    resolution = r;
    return CalibrationOutcome::Resolution;
}

QString CalibrationOutcomeKey(CalibrationOutcome outcome)
{
    switch (outcome) {
    case CalibrationOutcome::TooSmall:
        return QStringLiteral("ids_calibratedlgtoosmall");
    case CalibrationOutcome::TooBig:
        return QStringLiteral("ids_calibratedlgtoobig");
    default:
        return QString();
    }
}

QString CalibrationLineLabel(double pixels, const QString& pixelsText, const QString& lengthText,
                             const QString& unitAbbreviation, QChar separator)
{
    double length = 0;
    if (!ParsePlainNumber(lengthText, separator, length))
        length = 0;
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QString::asprintf("%.3f", pixels), pixelsText, QString::asprintf("%.3f", length), unitAbbreviation);
}
