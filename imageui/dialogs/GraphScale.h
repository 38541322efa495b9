#pragma once
// The arithmetic of the line profile graph: tick steps, the statistics of a series,
// and the view ranges its zoom, wheel and pan commands choose. Plain functions, no
// window, so that every rule is tested on its own.

#include <cstdint>

// The distance in data units between two ticks, for a range shown over `pixels`
// (ticks land roughly 40 to 100 device-independent pixels apart). Taken in 32 bits:
// ranges reach 524288 samples.
int ChooseTickStep(int pixels, int range, int dpiY);

struct SeriesStats
{
    int maximum = 0;
    int minimum = 0;
    double mean = 0.0;
    double deviation = 0.0;   // population form
};
// Maximum (from 0) and minimum (from INT_MAX) by signed comparison, mean and
// population deviation of `count` values; count must be positive.
SeriesStats ComputeSeriesStats(const int* values, unsigned count);

// A visible range [low, high) of one axis whose whole range is lo .. hi.
struct AxisRange
{
    int low = 0;
    int high = 0;
    bool operator==(const AxisRange&) const = default;
};

// Puts a candidate range in order, widens it to a hundredth of the whole range and
// shifts it back inside lo .. hi.
AxisRange NormalizeRange(AxisRange candidate, int lo, int hi);
// The candidate of a zoom in: an eighth of the range off each side, normalised.
AxisRange ZoomInRange(AxisRange range, int lo, int hi);
// Zoom out of the sample axis (0 .. count) and of the value axis (lo .. hi),
// normalised.
AxisRange ZoomOutSamples(AxisRange range, int count);
AxisRange ZoomOutValues(AxisRange range, int lo, int hi);
// The wheel: the value range moved up (delta > 0) or down by a tenth of its width,
// held inside lo .. hi.
AxisRange WheelValues(AxisRange range, int delta, int lo, int hi);

// The pan of a drag: `shift` data units from the range saved at button-down. A
// positive shift on the sample axis shows earlier samples; on the value axis higher
// values. A zero shift returns `current`.
AxisRange PanSamples(AxisRange saved, AxisRange current, int shift, int count);
AxisRange PanValues(AxisRange saved, AxisRange current, int shift, int lo, int hi);

// The luma of a sample, truncated toward zero and cut to 16 bits.
int SampleLuma(int red, int green, int blue);
