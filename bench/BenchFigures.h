#pragma once
// Figures every bench prints beside its times: the machine's load, which says
// how far a wall time can be trusted, and the median of alternating rounds; and
// the way a bench stops when a figure would mislead.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

// Ends the bench with the reason on the error stream and status 1. Called when our
// side failed or the two sides' outputs differ beyond the bench's stated
// tolerance: a ratio beside such a run compares different work, so none is
// printed.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void BenchFail(const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("bench failed: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::exit(1);
}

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

// Runs the bench again, before it does anything else, with glibc's malloc asking
// for transparent huge pages. Where both sides allocate large blocks, a side whose
// allocator keeps its blocks (as the image-processing library's does) would
// otherwise win by the other's first-touch page faults, not by its work; with huge
// pages for both, that cost is small on both. An already set GLIBC_TUNABLES is
// left as it is, so that a run can choose otherwise.
inline void UseHugePages(char** argv)
{
    if (std::getenv("GLIBC_TUNABLES"))
        return;
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    execv("/proc/self/exe", argv);
    std::perror("the bench could not restart itself with huge pages");
}

// Says in the heading how the run allocates.
inline const char* AllocationNote()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables ? tunables : "glibc defaults";
}
