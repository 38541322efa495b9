#pragma once
// What relates two selected objects: the distances between their centres and
// lines, the angles between their lines, where two lines cross, and how their
// areas, lengths or angles compare. A fixed table of pairs of type ids picks the
// measurement; each measurement appends its rows to the caller's details.

class Shape;
struct ShapeDetails;

// Looks the pair of type ids up in the table, first as (a, b) and then as
// (b, a) per entry, and measures the first match with the objects in the entry's
// order. Two objects of one type id are measured in the caller's order. False and
// no rows when no entry matches or a needed value is missing.
bool MeasureTwoShapes(ShapeDetails* details, Shape* a, Shape* b);

// The smaller of two values as a percentage of the larger (100 for equal ones).
double RatioPercent(double a, double b);
// (larger - smaller) x 100 / larger (0 for equal ones).
double DifferencePercent(double a, double b);

// Angle rows (radians in): one "ids_angle" row in the current angle unit, or,
// with all angle units shown, one per unit; the numbered form names them
// "Angle.k".
void AddAngleValueRows(ShapeDetails* details, double angle);
void AddNumberedAngleValueRows(ShapeDetails* details, int k, double angle);

// One entry of the pair table; exposed so that tests can read its order.
struct TwoShapePair
{
    int typeA;
    int typeB;
    bool (*measure)(ShapeDetails*, Shape*, Shape*);
};
inline constexpr int kTwoShapePairCount = 79;
const TwoShapePair* TwoShapePairs();
