#pragma once
// The texts of measured values: the four number forms at the chosen decimals, the
// unit suffixes, the angle factors, and the small naming and shortening helpers
// shared by labels, rows, list cells, statistics and the CSV log.
//
// Every number is written with the user's decimal separator (the settings'
// decimalSeparator), so that a German user reads "12,40" and "(12,40, 6,60)".
// Nothing here keeps a copy of a setting or a unit: each text reads them when it
// is made.

#include <QPointF>
#include <QString>

#include <vector>

struct IntensityStats;
struct ShapeDetails;

inline constexpr double kRadiansToDegrees = 57.29577951308232;
inline constexpr double kRadiansToPiMultiples = 0.3183098861837907;

// The decimals of the settings, kept to 0-6.
int CurrentDecimals();

// One number at the given decimals (0-6; others are kept to that range), with the
// user's decimal separator.
QString FormatNumberAt(double value, int decimals);

// The number forms at the current decimals: a value "%.2f", a point
// "(%.2f, %.2f)", a point without brackets "%.2f, %.2f" and a list element
// "%.2f, " (shown for two decimals). None is longer than a value cell.
QString FormatSingle(double value);
QString FormatBracketedPair(double first, double second);
QString FormatPlainPair(double first, double second);
QString FormatLeadingItem(double value);

// The factor from radians to an angle unit: 1 degrees, 2 multiples of pi, any
// other value radians (1).
double AngleFactor(int angleUnit);

// The unit suffixes. Nothing is appended while units are not shown; with
// "DrawSize_Space" a blank comes first. The length unit is the current one when
// `calibrated`, else the pixel entry; it shows its abbreviation, else its key,
// else its name. The area unit adds the text of "ids_square"; the angle symbol is
// the one of the current angle unit, without a blank.
void AppendLengthUnit(QString& text, bool calibrated);
void AppendAreaUnit(QString& text, bool calibrated);
void AppendAngleUnit(QString& text);

// True when an angle (radians) reads, in the current angle unit and decimals, as
// a right angle does.
bool IsRightAngleText(double radians);

// The name of a repeated row: the text of `key`, a dot and n ("Distance.2").
QString IndexedName(const QString& key, int n);

// The short form shown in the property grid: optionally trimmed, then "..." for
// an empty text, up to four characters whole, else the first character and "...".
void ShortenForDisplay(QString& out, const QString& text, bool trim);

// Type ids of the open point lists (16, 17, 19) and of closed outlines (3, 5, 6,
// 10, 12, 13, 21, 22, 26).
bool IsCurveTypeId(int typeId);
bool IsClosedTypeId(int typeId);

// The translated display name of an object kind (2-40), or an empty text for the
// kinds without one. Composite names read "%s (%s)".
QString GetShapeKindName(int kind);

// A slope row (kind 3, "ids_slope") of a vector in image pixels, y downwards: a
// line rising to the right is positive, a vertical one has no slope.
void AddSlopeRow(ShapeDetails* details, const QPointF& vector);

// The six intensity cells: count, mean, minimum, maximum, deviation and sample
// deviation; the cells list is replaced.
void FormatIntensityRow(std::vector<QString>& cells, const IntensityStats& stats);
