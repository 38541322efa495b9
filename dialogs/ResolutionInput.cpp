#include "dialogs/ResolutionInput.h"

#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <locale.h>

namespace {

// The largest and smallest normal positive floats: the resolution is handed on
// as a float where it is drawn and written.
constexpr double kFloatMax = FLT_MAX;
constexpr double kFloatMinNormal = FLT_MIN;

// strtod in the C locale, whatever locale the program runs in: the dialog's
// numbers always use a point. Overflow gives infinity, underflow 0 or a
// denormal, as the range tests expect.
double ParseDecimal(const QString& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.toLatin1().constData(), nullptr, cLocale);
}

} // namespace

ResolutionInput ParseCustomResolution(const QString& text, double unitFactor, double& value)
{
    // Only plain decimal notation: no "inf", "nan" or hexadecimal forms, which
    // would slip a non-number past the range test.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return ResolutionInput::NotANumber;
    const double number = ParseDecimal(trimmed);
    const double result = number * unitFactor;
    if (!(result > DBL_MIN)) {
        value = 0;
        return ResolutionInput::Accepted;
    }
    if (result >= kFloatMax || result <= kFloatMinNormal)
        return ResolutionInput::OutOfRange;
    value = result;
    return ResolutionInput::Accepted;
}

QString FormatResolution(double value, double unitFactor, int decimalPlaces)
{
    return QString::asprintf("%.*f", std::clamp(decimalPlaces, 0, 6), value / unitFactor);
}

int ClampUnitSelection(int stored, int unitCount)
{
    if (unitCount <= 0)
        return -1;
    return std::clamp(stored, 0, unitCount - 1);
}
