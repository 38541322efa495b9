// A library that the stubs test opens through its stubs: functions whose
// results show every argument arrived in its place, in registers and on the
// stack, with variable arguments and with values returned in two registers.

#include <stdarg.h>

long lazy_probe_ints(long a, long b, long c, long d, long e, long f, long g, long h)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double lazy_probe_mixed(int first, double x0, double x1, double x2, double x3, double x4, double x5, double x6,
                        double x7, double x8, int last)
{
    return first + x0 + 2 * x1 + 3 * x2 + 4 * x3 + 5 * x4 + 6 * x5 + 7 * x6 + 8 * x7 + 9 * x8 + 10 * last;
}

double lazy_probe_varargs(int count, ...)
{
    va_list list;
    va_start(list, count);
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (i + 1) * va_arg(list, double);
    va_end(list);
    return sum;
}

struct LazyProbePair
{
    double first;
    double second;
};

struct LazyProbePair lazy_probe_swap(double first, double second)
{
    struct LazyProbePair pair = {second, first};
    return pair;
}
