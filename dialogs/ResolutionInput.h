#pragma once
// Reading and showing the size of one pixel in the resolution dialog. The value
// is kept in the base length unit; the user sees and types it in a chosen unit
// (value = typed number * unit factor).

#include <QString>

enum class ResolutionInput
{
    Accepted,   // the value is set (0 for "no resolution")
    NotANumber, // "ids_inputv"
    OutOfRange, // "ids_outofrange"
};

// Reads a typed resolution: a decimal number (sign, digits, point, exponent)
// with nothing after it, blanks around it allowed. Results not above the
// smallest normal double (zero and negatives too) become 0, no resolution; a
// positive result outside the float range is out of range.
ResolutionInput ParseCustomResolution(const QString& text, double unitFactor, double& value);

// The value shown in a unit, with 0 to 6 decimal places.
QString FormatResolution(double value, double unitFactor, int decimalPlaces);

// The unit box's stored selection held to the items there are (-1 when none).
int ClampUnitSelection(int stored, int unitCount);
