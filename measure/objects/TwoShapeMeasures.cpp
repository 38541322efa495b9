/*
 * Measures two objects against each other by looking up their type ids in a fixed table of pairs
 * and letting the function found there add rows to the details. MeasureTwoShapes accepts the
 * objects in either order and passes them on in the table's order, so a measuring function can
 * rely on which argument has the lines and which the centre. These functions fetch their geometry
 * through Centre, Lines or the objects' own getters and return false when it is missing. No
 * results are kept between calls, but the angle rows follow the angle settings in force at that
 * moment.
 */
#include "measure/objects/TwoShapeMeasures.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/PolyGeometry.h"
#include "measure/objects/Shape.h"
#include "measure/units/LengthUnitTable.h"


#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The row kind of the mean of two areas.
constexpr int kMeanAreaKind = 19;

QString Tr(const char* key)
{
    return parlo_string(QLatin1String(key));
}

QString Numbered(const char* key, int k)
{
    return IndexedName(QLatin1String(key), k);
}

// A quotient as a value, or the text of "ids_na" when it is infinite or
// undefined (a zero area, length or angle below it).
QString RatioText(double a, double b)
{
    const double q = a / b;
    // Floating-point division by zero does not trap: 5 / 0 becomes infinite and 0 / 0 not a
    // number, and isfinite rejects both.
    return std::isfinite(q) ? FormatSingle(q) : Tr("ids_na");
}

bool Centre(const Shape* shape, QPointF& out)
{
    double x = 0.0;
    double y = 0.0;
    // The output is written only on success, so callers must not use the point after false.
    if (!shape->GetCenter(x, y))
        return false;
    out = QPointF(x, y);
    return true;
}

// The first `lines` lines of an object (a straight line has one; PARALLEL2,
// VERTICAL4, VERTICAL3 and PARALLEL4 give two): end points in p[0..2 lines).
bool Lines(const Shape* shape, int lines, QPointF p[4])
{
    std::vector<double> v;
    // GetPoints fills a flat list of x and y values and returns a count of points. Two lines need
    // four points and therefore eight values; both numbers are checked before the copy below
    // indexes the list.
    const int n = shape->GetPoints(v);
    if (n < 2 * lines || int(v.size()) < 4 * lines)
        return false;
    for (int i = 0; i < 2 * lines; ++i)
        p[i] = QPointF(v[std::size_t(2 * i)], v[std::size_t(2 * i + 1)]);
    return true;
}

void AddDistanceRow(ShapeDetails* details, const QString& name, double distance)
{
    details->AddRow(name, FormatSingle(distance), RowKind::Distance);
}

double TwoShapeMeasuresDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Rows of an angle under a name, in the current unit or in all three.
void AddNamedAngleRows(ShapeDetails* details, const QString& name, double angle)
{
    // The angle is multiplied by a unit's factor only here, so callers pass it, and also means of
    // it, unconverted.
    if (!MeasureOptions().showAllAngle) {
        details->AddRow(name, FormatSingle(angle * AngleFactor(AngleUnit)), RowKind::Angle);
        return;
    }
    static const char* const kUnitNames[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    // The index picks both the name and the factor, so kUnitNames must keep the order of the units
    // that AngleFactor knows.
    for (int unit = 0; unit < 3; ++unit)
        details->AddRow(QStringLiteral("%1 (%2)").arg(name, Tr(kUnitNames[unit])),
                        FormatSingle(angle * AngleFactor(unit)), RowKind::Angle);
}

// A point on a segment: between its end points in x, in y for a vertical one;
// the ends count.
bool OnSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    // On a vertical segment both ends share one x, which would leave no range to test. Only one
    // coordinate is compared in either case, so p must already lie on the line through a and b.
    if (std::abs(a.x() - b.x()) < DBL_EPSILON)
        return std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y());
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x());
}

// --- The measurements ---------------------------------------------------------------------

bool MeasurePointLine(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF c, line[4];
    // Both parts are fetched before a row is added, so a failure leaves the details unchanged. The
    // other distance functions keep to this as well.
    if (!Centre(a, c) || !Lines(b, 1, line))
        return false;
    AddDistanceRow(details, Tr("ids_sheet9"), PointLineDistance(c, line[0], line[1]));
    return true;
}

bool MeasureLineToCentre(ShapeDetails* details, Shape* a, Shape* b)
{
    // The mirror of MeasurePointLine: the table puts the smaller type id first, and a line (2)
    // precedes a rectangle (3) or circle (10), so here the line arrives as a.
    QPointF c, line[4];
    if (!Lines(a, 1, line) || !Centre(b, c))
        return false;
    AddDistanceRow(details, Tr("ids_sheet9"), PointLineDistance(c, line[0], line[1]));
    return true;
}

bool MeasureCentreToTwoLines(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF c, lines[4];
    if (!Centre(a, c) || !Lines(b, 2, lines))
        return false;
    // Lines stores two points per line: 0 and 1 belong to the first line, 2 and 3 to the second.
    AddDistanceRow(details, Numbered("ids_sheet9", 1), PointLineDistance(c, lines[0], lines[1]));
    AddDistanceRow(details, Numbered("ids_sheet9", 2), PointLineDistance(c, lines[2], lines[3]));
    return true;
}

bool MeasureTwoLinesToCentre(ShapeDetails* details, Shape* a, Shape* b)
{
    // Serves the types 8 and 9 when they stand first in a pair; rows and numbering match
    // MeasureCentreToTwoLines, so the result reads the same for either arrangement.
    QPointF c, lines[4];
    if (!Lines(a, 2, lines) || !Centre(b, c))
        return false;
    AddDistanceRow(details, Numbered("ids_sheet9", 1), PointLineDistance(c, lines[0], lines[1]));
    AddDistanceRow(details, Numbered("ids_sheet9", 2), PointLineDistance(c, lines[2], lines[3]));
    return true;
}

bool MeasureLineToTwoCentres(ShapeDetails* details, Shape* a, Shape* b)
{
    // One line against two centres: row 1 belongs to the first centre that GetCenters gives, row 2
    // to the second.
    QPointF line[4], c1, c2;
    if (!Lines(a, 1, line) || !b->GetCenters(c1, c2))
        return false;
    AddDistanceRow(details, Numbered("ids_sheet9", 1), PointLineDistance(c1, line[0], line[1]));
    AddDistanceRow(details, Numbered("ids_sheet9", 2), PointLineDistance(c2, line[0], line[1]));
    return true;
}

// Four rows: first centre to line 1 and line 2, then the second centre.
void AddCentresToLinesRows(ShapeDetails* details, const QPointF& c1, const QPointF& c2, const QPointF lines[4])
{
    // The number runs on across both centres: the first gets rows 1 and 2, the second rows 3 and
    // 4.
    int k = 1;
    for (const QPointF& c : {c1, c2}) {
        AddDistanceRow(details, Numbered("ids_sheet9", k++), PointLineDistance(c, lines[0], lines[1]));
        AddDistanceRow(details, Numbered("ids_sheet9", k++), PointLineDistance(c, lines[2], lines[3]));
    }
}

bool MeasureTwoLinesToTwoCentres(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF lines[4], c1, c2;
    if (!Lines(a, 2, lines) || !b->GetCenters(c1, c2))
        return false;
    // Both arrangements of lines and centres end in the same helper, so the four rows keep their
    // order whichever object holds the lines.
    AddCentresToLinesRows(details, c1, c2, lines);
    return true;
}

bool MeasureTwoCentresToTwoLines(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF lines[4], c1, c2;
    if (!a->GetCenters(c1, c2) || !Lines(b, 2, lines))
        return false;
    AddCentresToLinesRows(details, c1, c2, lines);
    return true;
}

bool MeasureCentreDistance(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF ca, cb;
    if (!Centre(a, ca) || !Centre(b, cb))
        return false;
    AddDistanceRow(details, Tr("ids_sheet9"), TwoShapeMeasuresDistance(ca, cb));
    return true;
}

bool MeasureCentreToTwoCentres(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF c, c1, c2;
    if (!Centre(a, c) || !b->GetCenters(c1, c2))
        return false;
    AddDistanceRow(details, Numbered("ids_sheet9", 1), TwoShapeMeasuresDistance(c, c1));
    AddDistanceRow(details, Numbered("ids_sheet9", 2), TwoShapeMeasuresDistance(c, c2));
    return true;
}

bool MeasureTwoCirclePairs(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF a1, a2, b1, b2;
    if (!a->GetCenters(a1, a2) || !b->GetCenters(b1, b2))
        return false;
    // First centre is paired with first and second with second; the crosswise distances are not
    // measured.
    AddDistanceRow(details, Numbered("ids_sheet9", 1), TwoShapeMeasuresDistance(a1, b1));
    AddDistanceRow(details, Numbered("ids_sheet9", 2), TwoShapeMeasuresDistance(a2, b2));
    return true;
}

// The centre distance, then both areas with their mean and ratio. A missing area
// leaves the distance row alone.
bool MeasureCentresAndAreas(ShapeDetails* details, Shape* a, Shape* b)
{
    // This adds the distance row before the areas are known, so a false result from further down
    // does not mean that the details are empty.
    if (!MeasureCentreDistance(details, a, b))
        return false;
    double areaA = 0.0;
    double areaB = 0.0;
    if (!a->GetArea(areaA) || !b->GetArea(areaB))
        return false;
    details->AddRow(Numbered("ids_sheet4", 1), FormatSingle(areaA), RowKind::Area);
    details->AddRow(Numbered("ids_sheet4", 2), FormatSingle(areaB), RowKind::Area);
    // Areas of 20 and 5 give a mean of 12.5 and a ratio of 4. The ratio is a over b, and for
    // objects of different types the table decides which one is a.
    details->AddRow(Tr("ids_avg"), FormatSingle((areaA + areaB) / 2), kMeanAreaKind);
    details->AddRow(Tr("ids_ratio"), RatioText(areaA, areaB), RowKind::Ratio);
    return true;
}

bool MeasureTwoCircles(ShapeDetails* details, Shape* a, Shape* b)
{
    return MeasureCentresAndAreas(details, a, b);
}

bool MeasureTwoAngles(ShapeDetails* details, Shape* a, Shape* b)
{
    double angleA = 0.0;
    double angleB = 0.0;
    if (!a->GetAngle(angleA) || !b->GetAngle(angleB))
        return false;
    // The two angles are numbered in argument order, and the ratio below divides the first by the
    // second: 30 and 60 degrees give a mean of 45 and a ratio of 0.5.
    AddNumberedAngleValueRows(details, 1, angleA);
    AddNumberedAngleValueRows(details, 2, angleB);
    AddNamedAngleRows(details, Tr("ids_avg"), (angleA + angleB) / 2);
    details->AddRow(Tr("ids_ratio"), RatioText(angleA, angleB), RowKind::Ratio);
    return true;
}

bool MeasureTwoLines(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF la[4], lb[4];
    if (!Lines(a, 1, la) || !Lines(b, 1, lb))
        return false;
    AddAngleValueRows(details, AngleBetweenLines(la[0], la[1], lb[0], lb[1]));
    double lengthA = 0.0;
    double lengthB = 0.0;
    // The lengths are optional, unlike the end points: if either is missing, these four rows are
    // left out and the intersection row still follows.
    if (a->GetLength(lengthA) && b->GetLength(lengthB)) {
        details->AddRow(Numbered("ids_sheet5", 1), FormatSingle(lengthA), RowKind::Length);
        details->AddRow(Numbered("ids_sheet5", 2), FormatSingle(lengthB), RowKind::Length);
        details->AddRow(Tr("ids_avg"), FormatSingle((lengthA + lengthB) / 2), RowKind::Mean);
        details->AddRow(Tr("ids_ratio"), RatioText(lengthA, lengthB), RowKind::Ratio);
    }
    QPointF cross;
    // IntersectLines must come first, since cross holds a usable point only after it succeeds. It
    // treats the lines as unbounded, so both segments are then tested: (0,0)-(4,4) and (0,4)-(4,0)
    // meet at (2,2), within 0 to 4 on each.
    const bool crosses = IntersectLines(cross, la[0], la[1], lb[0], lb[1]) && OnSegment(cross, la[0], la[1]) &&
                         OnSegment(cross, lb[0], lb[1]);
    // The row appears in either case; without a common point it shows the "ids_na" text in place
    // of the coordinates.
    details->AddRow(Tr("ids_intersection"), crosses ? FormatBracketedPair(cross.x(), cross.y()) : Tr("ids_na"),
                    RowKind::ComputedPoint);
    return true;
}

// The angle between the first lines of both objects.
bool MeasureFirstLinesAngle(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF la[4], lb[4];
    // Asking for one line also works on an object that has two, because Lines only requires enough
    // points and copies the first pair.
    if (!Lines(a, 1, la) || !Lines(b, 1, lb))
        return false;
    AddAngleValueRows(details, AngleBetweenLines(la[0], la[1], lb[0], lb[1]));
    return true;
}

bool MeasureLineToLinePair(ShapeDetails* details, Shape* a, Shape* b)
{
    return MeasureFirstLinesAngle(details, a, b);
}

bool MeasureLinePairAngles(ShapeDetails* details, Shape* a, Shape* b)
{
    return MeasureFirstLinesAngle(details, a, b);
}

// The angles between A's first line and each line of B, numbered 1 and 2.
bool MeasureFirstLineToTwoLines(ShapeDetails* details, Shape* a, Shape* b)
{
    QPointF la[4], lb[4];
    if (!Lines(a, 1, la) || !Lines(b, 2, lb))
        return false;
    // Only a's first line takes part. For an object of parallel lines that is enough, since its
    // second line would give the same angles.
    AddNumberedAngleValueRows(details, 1, AngleBetweenLines(la[0], la[1], lb[0], lb[1]));
    AddNumberedAngleValueRows(details, 2, AngleBetweenLines(la[0], la[1], lb[2], lb[3]));
    return true;
}

bool MeasureLineToPerpendicularPair(ShapeDetails* details, Shape* a, Shape* b)
{
    return MeasureFirstLineToTwoLines(details, a, b);
}

bool MeasureLinePairToTwoLines(ShapeDetails* details, Shape* a, Shape* b)
{
    return MeasureFirstLineToTwoLines(details, a, b);
}

// The pairs in their stored order; in every entry typeA <= typeB.
constexpr TwoShapePair kPairs[kTwoShapePairCount] = {
    {0, 0, MeasureCentreDistance},
    {0, 2, MeasurePointLine},
    {0, 3, MeasureCentreDistance},
    {0, 5, MeasureCentreDistance},
    {0, 6, MeasureCentreDistance},
    {0, 8, MeasureCentreToTwoLines},
    {0, 9, MeasureCentreToTwoLines},
    {0, 10, MeasureCentreDistance},
    {0, 11, MeasureCentreDistance},
    {0, 12, MeasureCentreDistance},
    {0, 13, MeasureCentreToTwoCentres},
    {0, 14, MeasureCentreToTwoLines},
    {1, 1, MeasureTwoAngles},
    {1, 11, MeasureTwoAngles},
    {2, 2, MeasureTwoLines},
    {2, 3, MeasureLineToCentre},
    {2, 5, MeasureLineToCentre},
    {2, 6, MeasureLineToCentre},
    {2, 8, MeasureLineToLinePair},
    {2, 9, MeasureLineToPerpendicularPair},
    {2, 10, MeasureLineToCentre},
    {2, 11, MeasureLineToCentre},
    {2, 12, MeasureLineToCentre},
    {2, 13, MeasureLineToTwoCentres},
    {2, 14, MeasureLineToLinePair},
    {3, 3, MeasureCentresAndAreas},
    {3, 5, MeasureCentresAndAreas},
    {3, 6, MeasureCentresAndAreas},
    {3, 8, MeasureCentreToTwoLines},
    {3, 9, MeasureCentreToTwoLines},
    {3, 10, MeasureCentresAndAreas},
    {3, 11, MeasureCentreDistance},
    {3, 12, MeasureCentreDistance},
    {3, 13, MeasureCentreToTwoCentres},
    {3, 14, MeasureCentreToTwoLines},
    {5, 5, MeasureCentresAndAreas},
    {5, 6, MeasureCentresAndAreas},
    {5, 10, MeasureCentresAndAreas},
    {5, 8, MeasureCentreToTwoLines},
    {5, 9, MeasureCentreToTwoLines},
    {5, 11, MeasureCentreDistance},
    {5, 12, MeasureCentreDistance},
    {5, 13, MeasureCentreToTwoCentres},
    {5, 14, MeasureCentreToTwoLines},
    {6, 6, MeasureCentresAndAreas},
    {6, 10, MeasureCentresAndAreas},
    {6, 8, MeasureCentreToTwoLines},
    {6, 9, MeasureCentreToTwoLines},
    {6, 11, MeasureCentreDistance},
    {6, 12, MeasureCentreDistance},
    {6, 13, MeasureCentreToTwoCentres},
    {6, 14, MeasureCentreToTwoLines},
    {8, 8, MeasureLinePairAngles},
    {8, 9, MeasureLinePairToTwoLines},
    {8, 10, MeasureTwoLinesToCentre},
    {8, 11, MeasureTwoLinesToCentre},
    {8, 12, MeasureTwoLinesToCentre},
    {8, 13, MeasureTwoLinesToTwoCentres},
    {8, 14, MeasureLinePairAngles},
    {9, 10, MeasureTwoLinesToCentre},
    {9, 11, MeasureTwoLinesToCentre},
    {9, 12, MeasureTwoLinesToCentre},
    {9, 13, MeasureTwoLinesToTwoCentres},
    {9, 14, MeasureLinePairToTwoLines},
    {10, 10, MeasureTwoCircles},
    {10, 11, MeasureCentreDistance},
    {10, 12, MeasureCentreDistance},
    {10, 13, MeasureCentreToTwoCentres},
    {10, 14, MeasureCentreToTwoLines},
    {11, 11, MeasureTwoAngles},
    {11, 12, MeasureTwoAngles},
    {11, 13, MeasureCentreToTwoCentres},
    {11, 14, MeasureCentreToTwoLines},
    {12, 12, MeasureCentreDistance},
    {12, 13, MeasureCentreToTwoCentres},
    {12, 14, MeasureCentreToTwoLines},
    {13, 13, MeasureTwoCirclePairs},
    {13, 14, MeasureTwoCentresToTwoLines},
    {14, 14, MeasureLinePairAngles},
};

} // namespace

const TwoShapePair* TwoShapePairs()
{
    // Points to the constant table itself, which has kTwoShapePairCount entries and no end marker;
    // the caller must not free it.
    return kPairs;
}

bool MeasureTwoShapes(ShapeDetails* details, Shape* a, Shape* b)
{
    if (!details || !a || !b)
        return false;
    const int typeA = a->GetTypeId();
    const int typeB = b->GetTypeId();
    // A linear search in which the first fitting entry wins, so the order of the table does not
    // matter as long as no pair occurs twice.
    for (const TwoShapePair& pair : kPairs) {
        if (pair.typeA == typeA && pair.typeB == typeB)
            return pair.measure(details, a, b);
        // A circle (10) given with a line (2) matches the entry {2, 10} the other way round, so
        // the objects are swapped and the line is passed first. Objects of equal type already
        // matched above and keep the caller's order, which then decides the row numbers and the
        // direction of a ratio.
        if (pair.typeA == typeB && pair.typeB == typeA)
            return pair.measure(details, b, a);
    }
    // Combinations without an entry end here, such as a point with an angle (0 and 1) or anything
    // with a text (7).
    return false;
}

double RatioPercent(double a, double b)
{
    // The smaller value as a percentage of the larger, so the order of the arguments does not
    // matter: 20 and 80 give 25. The larger value has to be above zero for the result to lie
    // between 0 and 100.
    return std::min(a, b) * 100.0 / std::max(a, b);
}

double DifferencePercent(double a, double b)
{
    const double larger = std::max(a, b);
    // The gap is taken relative to the larger value: 20 and 80 give 60 * 100 / 80 = 75, which
    // together with RatioPercent's 25 makes 100.
    return (larger - std::min(a, b)) * 100.0 / larger;
}

void AddAngleValueRows(ShapeDetails* details, double angle)
{
    // The row helper uses the details pointer without a check, so these two outer functions test
    // it and do nothing for null.
    if (details)
        AddNamedAngleRows(details, Tr("ids_angle"), angle);
}

void AddNumberedAngleValueRows(ShapeDetails* details, int k, double angle)
{
    // Works like AddAngleValueRows but with k in the row name, which keeps the angles apart when
    // one measurement adds several.
    if (details)
        AddNamedAngleRows(details, Numbered("ids_angle", k), angle);
}
