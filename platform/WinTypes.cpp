/*
 * Scales an integer by a fraction, rounding on magnitudes and restoring the sign last.
 */
#include "platform/WinTypes.h"

#include <cstdlib>
#include <limits>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t absProduct = product < 0 ? -product : product;
    // Widened before negation, since negating INT_MIN overflows an int.
    const std::int64_t absDenominator = denominator < 0 ? -std::int64_t(denominator) : denominator;
    // Half the divisor rounds halves up: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    std::int64_t result = (absProduct + absDenominator / 2) / absDenominator;
    if (negative)
        result = -result;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}
