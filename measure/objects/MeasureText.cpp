/*
 * Turns measured values into the text shown in rows and labels, and supplies the translated names
 * of shape kinds. Numbers pass through FormatNumberAt, which applies the decimal places and the
 * separator; the Format functions around it add brackets or commas and cut the result to the row's
 * limit. Units are appended separately, after that cut, and only while the option to show them is
 * on. The results depend on shared state, namely MeasureOptions(), CurrentLengthUnit and
 * AngleUnit, so the same value can give another text after a settings change.
 */
#include "measure/objects/MeasureText.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ShapeDetails.h"
#include "measure/objects/ShapeTypes.h"
#include "measure/units/LengthUnitTable.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace {

QString Fit(QString text)
{
    if (text.size() > kRowValueMax)
        text.truncate(kRowValueMax);
    return text;
}

// Slot 0 serves uncalibrated values and also catches a current unit outside the table, so the
// index is always valid.
const LengthUnit& ShownLengthUnit(bool calibrated)
{
    const int index = calibrated && CurrentLengthUnit >= 0 && CurrentLengthUnit < kLengthUnitSlots
                          ? CurrentLengthUnit
                          : 0;
    return LengthUnitTable[std::size_t(index)];
}

} // namespace

// Clamped again here because MeasureOptions() hands out a writable reference, so the value need
// not have come through the loader.
int CurrentDecimals()
{
    return std::clamp(MeasureOptions().decimals, 0, 6);
}

// The number is first written with a point, so the replacement touches only the decimal mark:
// 3.14159 at 2 places gives 3.14, then 3,14 with a comma as separator.
QString FormatNumberAt(double value, int decimals)
{
    QString text = QString::asprintf("%.*f", std::clamp(decimals, 0, 6), value);
    if (MeasureOptions().decimalSeparator != u'.')
        text.replace(u'.', MeasureOptions().decimalSeparator);
    return text;
}

QString FormatSingle(double value)
{
    return Fit(FormatNumberAt(value, CurrentDecimals()));
}

// The comma between the numbers is fixed whatever the decimal separator, so a decimal comma gives
// (1,50, 2,25).
QString FormatBracketedPair(double first, double second)
{
    const int d = CurrentDecimals();
    return Fit(u'(' + FormatNumberAt(first, d) + QStringLiteral(", ") + FormatNumberAt(second, d) + u')');
}

QString FormatPlainPair(double first, double second)
{
    const int d = CurrentDecimals();
    return Fit(FormatNumberAt(first, d) + QStringLiteral(", ") + FormatNumberAt(second, d));
}

// Ends in a comma and a space so that a further item can follow directly.
QString FormatLeadingItem(double value)
{
    return Fit(FormatNumberAt(value, CurrentDecimals()) + QStringLiteral(", "));
}

double AngleFactor(int angleUnit)
{
    switch (angleUnit) {
    case 1: return kRadiansToDegrees;
    case 2: return kRadiansToPiMultiples;
    default: return 1.0;
    }
}

void AppendLengthUnit(QString& text, bool calibrated)
{
    const MeasureSettings& options = MeasureOptions();
    if (!options.showUnit)
        return;
    if (options.unitSpace)
        text += u' ';
    const LengthUnit& unit = ShownLengthUnit(calibrated);
    // The first non-empty text wins: abbreviation, then key, then name.
    text += !unit.abbreviation.isEmpty() ? unit.abbreviation : !unit.key.isEmpty() ? unit.key : unit.name;
}

void AppendAreaUnit(QString& text, bool calibrated)
{
    // Tested here as well, since otherwise the square mark would be added although
    // AppendLengthUnit had added nothing.
    if (!MeasureOptions().showUnit)
        return;
    AppendLengthUnit(text, calibrated);
    text += parlo_string(QStringLiteral("ids_square"));
}

void AppendAngleUnit(QString& text)
{
    if (!MeasureOptions().showUnit)
        return;
    static const char* const kSymbols[3] = {"ids_anglesym0", "ids_anglesym1", "ids_anglesym2"};
    // Other values fall back to 0, just as AngleFactor falls back to 1.0, so symbol and number
    // stay in step. The spacing option is not applied to angles.
    const int unit = AngleUnit == 1 || AngleUnit == 2 ? AngleUnit : 0;
    text += parlo_string(QLatin1String(kSymbols[unit]));
}

// Compares what the user would read, not the angles themselves, so the answer depends on the
// decimal places. In radians 1.5707 counts as a right angle at 2 places (1.57 both times) but not
// at 4 (1.5707 against 1.5708).
bool IsRightAngleText(double radians)
{
    const double factor = AngleFactor(AngleUnit);
    return FormatSingle(radians * factor) == FormatSingle(std::numbers::pi / 2 * factor);
}

QString IndexedName(const QString& key, int n)
{
    return parlo_string(key) + u'.' + QString::number(n);
}

// The result has at most four characters: "Line" stays whole, "Length" becomes "L...". Without
// trimming, a text of blanks is not empty and is shown as it is.
void ShortenForDisplay(QString& out, const QString& text, bool trim)
{
    const QString source = trim ? text.trimmed() : text;
    if (source.isEmpty())
        out = QStringLiteral("...");
    else if (source.size() <= 4)
        out = source;
    else
        out = source.left(1) + QStringLiteral("...");
}

// Type ids are numbered differently from the kinds of GetShapeKindName: 19 is a curve here, but
// kind 19 has the key ids_vline there.
bool IsCurveTypeId(int typeId)
{
    return typeId == 16 || typeId == 17 || typeId == 19;
}

bool IsClosedTypeId(int typeId)
{
    static constexpr std::array<int, 9> kClosed = {3, 5, 6, 10, 12, 13, 21, 22, 26};
    return std::find(kClosed.begin(), kClosed.end(), typeId) != kClosed.end();
}

QString GetShapeKindName(int kind)
{
    struct Name
    {
        int kind;
        const char* key;
        const char* detail; // the bracketed second part of a composite name
    };
    static constexpr Name kNames[] = {
        {2, "ids_point", nullptr},          {3, "ids_angle3p", nullptr},
        {4, "ids_angle4p", nullptr},        {5, "ids_line", nullptr},
        {6, "ids_rect2p", nullptr},         {7, "ids_ellipse2p", nullptr},
        {8, "ids_polygon", "ids_multicon"}, {10, "ids_line2", nullptr},
        {11, "ids_vertical4p", nullptr},    {12, "ids_arc", nullptr},
        {13, "ids_circle1", nullptr},       {14, "ids_circle2", nullptr},
        {15, "ids_circle3", nullptr},       {16, "ids_annulus2", nullptr},
        {17, "ids_annulus3", nullptr},      {18, "ids_vertical3p", nullptr},
        {19, "ids_vline", nullptr},         {20, "ids_hline", nullptr},
        {21, "ids_twocircle3p", nullptr},   {22, "ids_twocircle2p", nullptr},
        {23, "ids_line4", nullptr},         {24, "ids_curve", "ids_randomcon"},
        {25, "ids_curve", "ids_multicon"},  {27, "ids_line3p", nullptr},
        {28, "ids_vline3p", nullptr},       {29, "ids_hline3p", nullptr},
        {30, "ids_linemulti", nullptr},     {31, "ids_ellipse5p", nullptr},
        {32, "ids_ellipse3p", nullptr},     {33, "ids_rect3p", nullptr},
        {34, "ids_polygon", "ids_randomcon"}, {35, "ids_pdegree", nullptr},
        {36, "ids_chollowness", nullptr},   {37, "ids_phollowness", nullptr},
        {38, "ids_fratio", nullptr},        {40, "ids_line3", nullptr},
    };
    const auto it = std::find_if(std::begin(kNames), std::end(kNames), [kind](const Name& n) { return n.kind == kind; });
    if (it == std::end(kNames))
        return QString();
    if (!it->detail)
        return parlo_string(QLatin1String(it->key));
    // The composite names are made once and kept for the rest of the run.
    static std::array<QString, 41> composites;
    // Indexing by kind is in range only because the lookup above succeeded and the highest listed
    // kind is 40; a composite name for a higher kind needs a larger array. A cached name keeps the
    // words of its first lookup, while plain names are looked up at each call.
    QString& composite = composites[std::size_t(kind)];
    if (composite.isEmpty())
        composite = QStringLiteral("%1 (%2)").arg(parlo_string(QLatin1String(it->key)),
                                                 parlo_string(QLatin1String(it->detail)));
    return composite;
}

// A zero y is tested first, so a vector of (0, 0) shows 0 rather than the not-available text, and
// the division never meets a zero x. The sign is turned: (4, -2) gives 0.5.
void AddSlopeRow(ShapeDetails* details, const QPointF& vector)
{
    if (!details)
        return;
    QString value;
    if (vector.y() == 0.0)
        value = FormatSingle(0.0);
    else if (vector.x() == 0.0)
        value = parlo_string(QStringLiteral("ids_na"));
    else
        value = FormatSingle(-(vector.y() / vector.x()));
    details->AddRow(parlo_string(QStringLiteral("ids_slope")), value, RowKind::Slope);
}

// Replaces what `cells` held with six texts whose positions carry the meaning. Minimum comes
// before maximum here, unlike in StatisticRow, and the decimal settings apply only to the mean and
// the two deviations.
void FormatIntensityRow(std::vector<QString>& cells, const IntensityStats& stats)
{
    cells = {QString::number(stats.count),     FormatSingle(stats.mean),   QString::number(stats.min),
             QString::number(stats.max),       FormatSingle(stats.stdDev), FormatSingle(stats.sampleStdDev)};
}
