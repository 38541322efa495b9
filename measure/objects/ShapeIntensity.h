#pragma once
// The pixel statistics under an object, kept in the object (its `intensity`)
// until its geometry changes.

#include <QString>

class Shape;
struct ShapeDetails;

// The mean of the pixel statistics. With the cache allowed a valid `intensity`
// answers at once; otherwise the statistics are measured again, and a failure
// leaves them stale.
bool GetMeanIntensity(Shape& shape, double& out, bool useCache);
// The mean as a text (see GetMeanIntensity).
bool FormatMeanIntensity(Shape& shape, QString& out, bool useCache);
// The six intensity cells into details->stats, when the set has an image to
// measure on and the statistics can be had.
void CollectIntensityStats(Shape& shape, ShapeDetails* details);
