// The values no kind has by default, and the texts of every value.

#include "measure/objects/ShapeMeasures.h"

#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ShapeTypes.h"
#include "measure/objects/TwoShapeMeasures.h"

#include <cmath>

namespace {

// The single form of a value, or the plain pair when a second value exists.
bool SingleOrPair(QString& out, bool hasFirst, double first, bool hasSecond, double second)
{
    // Cleared before the test, so a failed call leaves an empty text and not the caller's old one.
    // The formatters built on these helpers share that rule.
    out.clear();
    if (!hasFirst)
        return false;
    out = hasSecond ? FormatPlainPair(first, second) : FormatSingle(first);
    return true;
}

// Takes the getter's success as a flag, so a formatter can pass on both results without a branch
// of its own.
bool Single(QString& out, bool has, double value)
{
    out.clear();
    if (!has)
        return false;
    out = FormatSingle(value);
    return true;
}

// A quotient that is infinite or undefined (a zero area or length) has no text.
bool FiniteSingle(QString& out, double value)
{
    out.clear();
    // Rejects infinities and NaN alike, so a caller may divide first and leave the check to this
    // helper.
    if (!std::isfinite(value))
        return false;
    out = FormatSingle(value);
    return true;
}

// Mean and sample deviation of the values of a counted getter.
template <typename Get>
bool Mean(unsigned n, Get get, double& out)
{
    // An empty set has no mean; returning here also avoids the division by zero below, and out
    // keeps its value.
    if (n == 0)
        return false;
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        double v = 0.0;
        get(i, v);
        sum += v;
    }
    out = sum / n;
    return true;
}

template <typename Get>
bool Deviation(unsigned n, Get get, double& out)
{
    // One value has no spread, and n - 1 would be zero.
    if (n < 2)
        return false;
    double mean = 0.0;
    // The result needs no test, because n is at least 2 here and Mean fails for 0 alone. The
    // getter thus runs twice for each index and must give the same value both times.
    Mean(n, get, mean);
    double squares = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        double v = 0.0;
        get(i, v);
        squares += (mean - v) * (mean - v);
    }
    // Divides by n - 1, the sample form. For 2, 4 and 6 the mean is 4, the squares add up to 8, 8
    // / 2 = 4, and the deviation is 2.
    out = std::sqrt(squares / (n - 1));
    return true;
}

} // namespace

// --- Values no kind has by default -------------------------------------------------

int ShapeMeasures::GetPoints(std::vector<double>&) const { return 0; }
// False means that the kind has no such value. FormatArea then falls back to GetArea, and the
// hollowness texts stay empty.
bool ShapeMeasures::GetPartAreas(double&, double&) const { return false; }
bool ShapeMeasures::GetArea(double&) const { return false; }
bool ShapeMeasures::GetLength(double&) const { return false; }
bool ShapeMeasures::GetAngle(double&) const { return false; }
bool ShapeMeasures::GetEndPointA(double&, double&) const { return false; }
bool ShapeMeasures::GetEndPointB(double&, double&) const { return false; }
bool ShapeMeasures::GetCenter(double&, double&) const { return false; }
bool ShapeMeasures::GetCenters(QPointF&, QPointF&) const { return false; }
bool ShapeMeasures::GetRadius(double&) const { return false; }
// The default sends the radius and diameter formatters on to GetRadius, so a kind with one radius
// need not supply this one.
bool ShapeMeasures::GetRadii(double&, double&) const { return false; }
bool ShapeMeasures::GetSecondLength(double&) const { return false; }
bool ShapeMeasures::GetSecondAngle(double&) const { return false; }
bool ShapeMeasures::GetDistance(double&) const { return false; }
bool ShapeMeasures::GetWidth(double&) const { return false; }
bool ShapeMeasures::GetHeight(double&) const { return false; }
bool ShapeMeasures::GetEccentricity(double&) const { return false; }
// A count of 0 makes the mean and the deviation fail without the per-index getter being called.
unsigned ShapeMeasures::GetSegmentCount() const { return 0; }
bool ShapeMeasures::GetSegmentLength(unsigned, double&) const { return false; }
unsigned ShapeMeasures::GetVertexAngleCount() const { return 0; }
bool ShapeMeasures::GetVertexAngle(unsigned, double&) const { return false; }

// Derived from the count and the per-index getter, so a kind that supplies these two gets its mean
// and deviation with no further code.
bool ShapeMeasures::GetMeanSegmentLength(double& out) const
{
    return Mean(GetSegmentCount(), [this](unsigned i, double& v) { return GetSegmentLength(i, v); }, out);
}

bool ShapeMeasures::GetMeanVertexAngle(double& out) const
{
    return Mean(GetVertexAngleCount(), [this](unsigned i, double& v) { return GetVertexAngle(i, v); }, out);
}

// Fails below two segments, where the mean still works for one.
bool ShapeMeasures::GetSegmentLengthDeviation(double& out) const
{
    return Deviation(GetSegmentCount(), [this](unsigned i, double& v) { return GetSegmentLength(i, v); }, out);
}

bool ShapeMeasures::GetVertexAngleDeviation(double& out) const
{
    return Deviation(GetVertexAngleCount(), [this](unsigned i, double& v) { return GetVertexAngle(i, v); }, out);
}

bool ShapeMeasures::GetIntensityStats(IntensityStats&) const { return false; }

// --- Formatters ----------------------------------------------------------------------

bool ShapeMeasures::FormatArea(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    // Two part areas take precedence and are shown as a pair; the single area is asked for when
    // there are none.
    if (GetPartAreas(first, second))
        return SingleOrPair(out, true, first, true, second);
    // The getter is called on its own line because C++ does not fix the order in which arguments
    // are evaluated: inside the call, first could be copied before GetArea had filled it. The
    // formatters below keep the same order for that reason.
    const bool has = GetArea(first);
    return Single(out, has, first);
}

bool ShapeMeasures::FormatLength(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    const bool hasFirst = GetLength(first);
    // A second length counts only beside a first one, so it is not asked for when the first is
    // missing.
    const bool hasSecond = hasFirst && GetSecondLength(second);
    return SingleOrPair(out, hasFirst, first, hasSecond, second);
}

bool ShapeMeasures::FormatAngle(QString& out) const
{
    // Uses the unit now in force for labels; FormatAngleInUnit serves callers that want a
    // particular one.
    return FormatAngleInUnit(out, AngleUnit);
}

bool ShapeMeasures::FormatAngleInUnit(QString& out, int angleUnit) const
{
    double first = 0.0;
    double second = 0.0;
    const bool hasFirst = GetAngle(first);
    const bool hasSecond = hasFirst && GetSecondAngle(second);
    // The factor is applied to both angles before formatting. On failure they are still 0 and go
    // unused, so multiplying them does no harm.
    const double factor = AngleFactor(angleUnit);
    return SingleOrPair(out, hasFirst, first * factor, hasSecond, second * factor);
}

namespace {

using PointGetter = bool (ShapeMeasures::*)(double&, double&) const;

// The member pointer lets the two end points and the centre share one body; the getter is named by
// the calling formatter.
bool BracketedPoint(const ShapeMeasures& shape, QString& out, PointGetter get)
{
    out.clear();
    double x = 0.0;
    double y = 0.0;
    if (!(shape.*get)(x, y))
        return false;
    out = FormatBracketedPair(x, y);
    return true;
}

} // namespace

bool ShapeMeasures::FormatEndPointA(QString& out) const { return BracketedPoint(*this, out, &ShapeMeasures::GetEndPointA); }
bool ShapeMeasures::FormatEndPointB(QString& out) const { return BracketedPoint(*this, out, &ShapeMeasures::GetEndPointB); }
bool ShapeMeasures::FormatCenter(QString& out) const { return BracketedPoint(*this, out, &ShapeMeasures::GetCenter); }

bool ShapeMeasures::FormatRadius(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    // Same order as for areas: a pair of radii first, then the single radius.
    if (GetRadii(first, second))
        return SingleOrPair(out, true, first, true, second);
    const bool has = GetRadius(first);
    return Single(out, has, first);
}

bool ShapeMeasures::FormatDiameter(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    if (GetRadii(first, second))
        return SingleOrPair(out, true, 2 * first, true, 2 * second);
    const bool has = GetRadius(first);
    return Single(out, has, 2 * first);
}

// An object with just one area counts it as the first, so this text exists in both cases.
bool ShapeMeasures::FormatFirstArea(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    if (GetPartAreas(first, second))
        return Single(out, true, first);
    const bool has = GetArea(first);
    return Single(out, has, first);
}

bool ShapeMeasures::FormatSecondArea(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    // There is no fallback to GetArea: with a single area there is no second one, and the text
    // stays empty.
    const bool has = GetPartAreas(first, second);
    return Single(out, has, second);
}

// Falls back to the single radius, so an object with one circle still has a first radius.
bool ShapeMeasures::FormatFirstRadius(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    if (GetRadii(first, second))
        return Single(out, true, first);
    const bool has = GetRadius(first);
    return Single(out, has, first);
}

bool ShapeMeasures::FormatSecondRadius(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    // Needs the pair; an object with one radius gets no text here.
    const bool has = GetRadii(first, second);
    return Single(out, has, second);
}

bool ShapeMeasures::FormatFirstDiameter(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    if (GetRadii(first, second))
        return Single(out, true, 2 * first);
    const bool has = GetRadius(first);
    return Single(out, has, 2 * first);
}

// Like the second radius it has no fallback, and the doubling comes after the getter has filled
// the value.
bool ShapeMeasures::FormatSecondDiameter(QString& out) const
{
    double first = 0.0;
    double second = 0.0;
    const bool has = GetRadii(first, second);
    return Single(out, has, 2 * second);
}

bool ShapeMeasures::FormatDistance(QString& out) const
{
    double v = 0.0;
    const bool has = GetDistance(v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatWidth(QString& out) const
{
    double v = 0.0;
    const bool has = GetWidth(v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatHeight(QString& out) const
{
    double v = 0.0;
    const bool has = GetHeight(v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatEccentricity(QString& out) const
{
    double v = 0.0;
    const bool has = GetEccentricity(v);
    return Single(out, has, v);
}

// The index counts from 0, as in the loops of the mean; whether it is in range is left to the
// getter, whose failure gives an empty text.
bool ShapeMeasures::FormatSegmentLengthAt(QString& out, unsigned index) const
{
    double v = 0.0;
    const bool has = GetSegmentLength(index, v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatVertexAngleAt(QString& out, unsigned index) const
{
    double v = 0.0;
    const bool has = GetVertexAngle(index, v);
    // The conversion happens at formatting time, so a change of unit affects the text and not the
    // stored geometry. A failed getter is covered by the flag, whatever the product is.
    return Single(out, has, v * AngleFactor(AngleUnit));
}

// With no segments the mean fails and the text is empty, not "0".
bool ShapeMeasures::FormatMeanSegmentLength(QString& out) const
{
    double v = 0.0;
    const bool has = GetMeanSegmentLength(v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatSegmentLengthDeviation(QString& out) const
{
    double v = 0.0;
    const bool has = GetSegmentLengthDeviation(v);
    return Single(out, has, v);
}

bool ShapeMeasures::FormatMeanVertexAngle(QString& out) const
{
    double v = 0.0;
    const bool has = GetMeanVertexAngle(v);
    // Averaging first and converting once gives the same result as converting each angle, because
    // the factor is a plain multiplier.
    return Single(out, has, v * AngleFactor(AngleUnit));
}

bool ShapeMeasures::FormatVertexAngleDeviation(QString& out) const
{
    double v = 0.0;
    const bool has = GetVertexAngleDeviation(v);
    // A deviation scales by the same factor as the angles themselves, so it can be converted
    // directly.
    return Single(out, has, v * AngleFactor(AngleUnit));
}

// The text is the bare percentage; the sign is left to AppendHollowness, so this form suits places
// that show the unit elsewhere.
bool ShapeMeasures::FormatHollowness(QString& out) const
{
    out.clear();
    double first = 0.0;
    double second = 0.0;
    if (!GetPartAreas(first, second))
        return false;
    return FiniteSingle(out, RatioPercent(first, second));
}

// Adds to the label in place and leaves it as it was when there is no value. A value of "25" is
// appended as "25%" with units shown and as "25" without.
void ShapeMeasures::AppendHollowness(QString& label) const
{
    QString value;
    if (!FormatHollowness(value))
        return;
    label += value;
    if (MeasureOptions().showUnit)
        label += u'%';
}

bool ShapeMeasures::FormatLengthDifference(QString& out) const
{
    // Needed here because the return below comes before FiniteSingle, which would otherwise do the
    // clearing.
    out.clear();
    double first = 0.0;
    double second = 0.0;
    if (!GetLength(first) || !GetSecondLength(second))
        return false;
    return FiniteSingle(out, DifferencePercent(first, second));
}

bool ShapeMeasures::FormatLengthRatio(QString& out) const
{
    out.clear();
    double first = 0.0;
    double second = 0.0;
    if (!GetLength(first) || !GetSecondLength(second))
        return false;
    // Dividing by a zero length gives infinity, or NaN for 0 / 0, and FiniteSingle turns both into
    // a missing text. Lengths 6 and 4 give 1.5.
    return FiniteSingle(out, first / second);
}

bool ShapeMeasures::FormatVertexCount(QString& out) const
{
    out.clear();
    // Limited to one type id; other kinds get an empty text even if they have segments.
    if (GetTypeId() != 6)
        return false;
    // The segment count stands in for the vertex count, which are equal in a closed outline: a
    // triangle has three of each.
    out = QString::number(GetSegmentCount());
    return true;
}

bool ShapeMeasures::FormatSegmentCount(QString& out) const
{
    out.clear();
    const int type = GetTypeId();
    // The kinds with a segment count are listed by id, so a new kind that should show one has to
    // be added here.
    if (type != 17 && type != 19 && type != 25 && type != 28)
        return false;
    out = QString::number(GetSegmentCount());
    return true;
}

bool ShapeMeasures::FormatPolylineLength(QString& out) const
{
    out.clear();
    // The type is tested first, so FormatLength does not run for other kinds and out stays empty.
    // The value is the same as the plain length; what differs is which kinds offer it.
    return IsCurveTypeId(GetTypeId()) && FormatLength(out);
}

bool ShapeMeasures::FormatPerimeter(QString& out) const
{
    out.clear();
    // The counterpart for closed kinds: their length is the way round the outline.
    return IsClosedTypeId(GetTypeId()) && FormatLength(out);
}

bool ShapeMeasures::FormatKindName(QString& out) const
{
    out = GetShapeKindName(GetKind());
    // An empty name counts as no name, so the result tells the caller whether there is anything to
    // show.
    return !out.isEmpty();
}

