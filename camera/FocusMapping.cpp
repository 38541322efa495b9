/*
 * Converts between focus positions, distances and zoom factors, formats them as text and checks
 * what the user typed. The conversions clamp to the ends of the scale before interpolating, which
 * also keeps their divisor above zero. The checks report through FocusEntry: either an error text
 * id, or the value in the unit the caller stores.
 */
#include "camera/FocusMapping.h"

#include "camera/ExposureScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// a x b / c rounded half away from zero, in 64 bits so the product cannot overflow.
int MulDivRounded(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    // Adding half the divisor before the division does the rounding: 7 x 1 / 2 becomes (7 + 1) / 2
    // = 4. Magnitudes are used and the sign is put back last, so -7 gives -4.
    const std::int64_t half = std::abs(std::int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t(c));
    return int(negative ? -magnitude : magnitude);
}

// Reads a decimal number as the entries accept it; an empty text reads as 0.
bool ReadDecimal(const QString& text, QChar separator, double* number)
{
    const NumberText read = ReadNumberText(text, separator);
    if (read.status == NumberText::Status::Invalid)
        return false;
    *number = read.status == NumberText::Status::Number ? read.value : 0.0;
    return true;
}

} // namespace

QString FocusDistanceText(const FocusScale& s, int value)
{
    if (s.greatest <= s.smallest)
        return QString();
    // With distances 2000 to 12000 over positions 100 to 1100, position 100 gives 2000 + 10000 x
    // 100 / 1000 = 3000, shown as "3.00mm"; FocusValueToDistance returns 2000 for it, as it counts
    // from `smallest`.
    double x = s.distanceAtSmallest
        + double(s.distanceAtGreatest - s.distanceAtSmallest) * value / double(s.greatest - s.smallest);
    // Without this, a tiny negative distance such as -4 would print as "-0.00mm".
    if (std::fabs(x) < 5.0)
        x = 0.0;
    return QString::asprintf("%.2fmm", x / 1000.0);
}

QString FocusPositionText(int value)
{
    return QString::number(value);
}

QString DistanceMillimetresText(int micrometres)
{
    return QString::asprintf("%.2fmm", micrometres / 1000.0);
}

int FocusValueToDistance(const FocusScale& s, int value)
{
    if (value <= s.smallest)
        return s.distanceAtSmallest;
    if (value >= s.greatest)
        return s.distanceAtGreatest;
    // Positions 0 to 1000 over 2000 to 12000: position 250 gives 2500 + 2000 = 4500, and
    // FocusDistanceToValue turns 4500 back into 250.
    return MulDivRounded(value - s.smallest, s.distanceAtGreatest - s.distanceAtSmallest, s.greatest - s.smallest)
        + s.distanceAtSmallest;
}

int FocusDistanceToValue(const FocusScale& s, int micrometres)
{
    if (micrometres <= s.distanceAtSmallest)
        return s.smallest;
    if (micrometres >= s.distanceAtGreatest)
        return s.greatest;
    return MulDivRounded(micrometres - s.distanceAtSmallest, s.greatest - s.smallest,
                         s.distanceAtGreatest - s.distanceAtSmallest)
        + s.smallest;
}

QString ZoomText(int tenths)
{
    return QString::asprintf("%d.%dX", tenths / 10, tenths % 10);
}

QString ZoomEntryText(int tenths)
{
    return QString::asprintf("%.1f", tenths / 10.0);
}

FocusEntry CheckDistanceEntry(const QString& text, int distanceAtSmallest, int distanceAtGreatest, QChar separator)
{
    FocusEntry entry;
    double number = 0.0;
    // An empty text passes as 0 and is then refused only if 0 lies outside the range.
    if (!ReadDecimal(text, separator, &number)) {
        entry.error = u"ids_inputv";
        return entry;
    }
    const double micrometres = std::trunc(number * 1000.0);
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(micrometres >= distanceAtSmallest && micrometres <= distanceAtGreatest)) {
        entry.error = u"ids_outofrange";
        return entry;
    }
    entry.value = int(micrometres);
    entry.text = DistanceMillimetresText(entry.value);
    return entry;
}

FocusEntry CheckPositionEntry(const QString& text, int smallest, int greatest)
{
    FocusEntry entry;
    bool ok = false;
    // Unlike the decimal entries, an empty text fails here, as does a number too large for an int.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        entry.error = u"ids_integerinvalid";
        return entry;
    }
    if (value < smallest || value > greatest) {
        entry.error = u"ids_outofrange";
        return entry;
    }
    entry.value = value;
    return entry;
}

FocusEntry CheckZoomEntry(const QString& text, int smallest, int greatest, QChar separator)
{
    FocusEntry entry;
    double number = 0.0;
    if (!ReadDecimal(text, separator, &number)) {
        entry.error = u"ids_inputv";
        return entry;
    }
    // Further decimals are cut, not rounded: 1.59 becomes 15.
    const double tenths = std::trunc(number * 10.0);
    if (!(tenths >= smallest && tenths <= greatest)) {
        entry.error = u"ids_outofrange";
        return entry;
    }
    entry.value = int(tenths);
    return entry;
}
