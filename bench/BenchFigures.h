#pragma once
// Figures every bench prints beside its times: the machine's load, which says
// how far a wall time can be trusted, and the median of alternating rounds.

#include <algorithm>
#include <cstdlib>
#include <vector>

// The one-minute load average, or -1 where the system does not tell it.
inline double LoadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// The median of the rounds; -1 when there were none.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? -1.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
