/*
 * Works out what the graph's axes show: the distance between ticks, the figures of the statistics
 * line, and the sample or value range that follows a zoom, a wheel turn or a drag. The functions
 * keep no state; a range goes in with its limits and a new one comes back, which the caller has to
 * store. The zoom functions first choose a rough range and then pass it through NormalizeRange,
 * while the wheel and pan functions keep to the limits themselves.
 */
#include "imageui/dialogs/GraphScale.h"

#include "platform/WinTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

int ChooseTickStep(int pixels, int range, int dpiY)
{
    if (range <= 0)
        return 10000;
    // This is the width of 100 data units in pixels, scaled to 96 dpi. At 96 dpi, 500 pixels over
    // a range of 255 give 50000 / 255 = 196, which picks step 50 and puts the ticks about 98
    // pixels apart.
    const std::int64_t c = std::int64_t(MulDiv(100, 96, dpiY)) * pixels / range;
    static constexpr struct
    {
        std::int64_t upTo;
        int step;
    } kSteps[] = {{1, 10000}, {2, 5000}, {5, 2000}, {10, 1000}, {20, 500}, {50, 200}, {100, 100},
                  {200, 50},  {500, 20}, {1000, 10}, {2000, 5}, {5000, 2}};
    for (const auto& row : kSteps)
        if (c <= row.upTo)
            return row.step;
    return 1;
}

SeriesStats ComputeSeriesStats(const int* values, unsigned count)
{
    SeriesStats stats;
    stats.minimum = INT_MAX;
    double sum = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        stats.maximum = std::max(stats.maximum, values[i]);
        stats.minimum = std::min(stats.minimum, values[i]);
        sum += values[i];
    }
    // The deviation needs the finished mean, hence the second pass. The values 2 and 4 give mean
    // 3, squares 2 and deviation 1.
    stats.mean = sum / count;
    double squares = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        const double d = values[i] - stats.mean;
        squares += d * d;
    }
    stats.deviation = std::sqrt(squares / count);
    return stats;
}

AxisRange NormalizeRange(AxisRange r, int lo, int hi)
{
    if (r.low > r.high)
        std::swap(r.low, r.high);
    const int minimumWidth = (hi - lo) / 100;
    if (r.high - r.low < minimumWidth) {
        const int a = (minimumWidth - (r.high - r.low)) / 2;
        r.low -= a;
        r.high += a;
    }
    if (r.low < lo) {
        r.high += lo - r.low;
        r.low = lo;
    }
    if (r.high > hi) {
        r.low -= r.high - hi;
        r.high = hi;
    }
    return r;
}

AxisRange ZoomInRange(AxisRange r, int lo, int hi)
{
    // Each half gives up a quarter of itself: 0..255 has its middle at 127 and becomes 31..223.
    const int mid = (r.low + r.high) / 2;
    return NormalizeRange({r.low + (mid - r.low) / 4, r.high - (r.high - mid) / 4}, lo, hi);
}

AxisRange ZoomOutSamples(AxisRange r, int count)
{
    const int w = r.high - r.low;
    int f = w / 4;
    if (w + f > count)
        f = count - w;
    // At least one unit is added per side, so that even a very narrow range can grow. With 1000
    // samples, 100..200 becomes 88..212.
    const int g = std::max(f, 2) / 2;
    return NormalizeRange({std::max(r.low - g, 0), std::min(r.high + g, count)}, 0, count);
}

AxisRange ZoomOutValues(AxisRange r, int lo, int hi)
{
    const int w = r.high - r.low;
    int h = w / 2;
    if (w + h > hi - lo)
        h = (hi - lo) - w;
    const int m = std::max(h, 2) / 2;
    return NormalizeRange({std::max(r.low - m, lo), std::min(r.high + m, hi)}, lo, hi);
}

AxisRange WheelValues(AxisRange r, int delta, int lo, int hi)
{
    const int w = r.high - r.low;
    if (delta > 0) {
        // The upper end is limited first and the lower end derived from it, so the width survives
        // at the limit.
        const int h = std::min(r.high + w / 10, hi);
        return {std::max(h - w, lo), h};
    }
    const int l = std::max(r.low - w / 10, lo);
    return {l, std::min(l + w, hi)};
}

AxisRange PanSamples(AxisRange saved, AxisRange current, int shift, int count)
{
    // The shift counts from the saved range, so successive moves of one drag don't add up. From
    // 100..200, a shift of 30 gives 70..170 and one of 150 stops at 0..100.
    const int w = saved.high - saved.low;
    if (shift > 0) {
        const int start = std::max(saved.low - shift, 0);
        return {start, start + w};
    }
    if (shift < 0) {
        const int end = std::min(saved.high - shift, count);
        return {end - w, end};
    }
    return current;
}

AxisRange PanValues(AxisRange saved, AxisRange current, int shift, int lo, int hi)
{
    const int w = saved.high - saved.low;
    if (shift > 0) {
        const int high = std::min(saved.high + shift, hi);
        return {high - w, high};
    }
    if (shift < 0) {
        const int low = std::max(saved.low + shift, lo);
        return {low, low + w};
    }
    return current;
}

int SampleLuma(int red, int green, int blue)
{
    // The weights add up to 1, so the result stays within the range of the inputs. Red 255 alone
    // gives 76.245, hence 76.
    const double luma = 0.587 * green + 0.299 * red + 0.114 * blue;
    return int(std::uint16_t(int(luma)));
}
