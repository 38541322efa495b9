/*
 * Maps levels to pixels and back, scales curves to the plot and applies marker drags to the low
 * and high entry of a channel. No function here keeps state: plot size and ranges arrive as
 * arguments, and DrawnRange and DropMarker change theirs in place. A curve passes through
 * CurveValues, CurvePeak and CurvePoints in that order, since the points are scaled by the peak of
 * the same values.
 */
#include "histogram/HistogramGraphMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace histogram_graph {

int LevelToX(const PlotRect& rect, int maxLevel, int level)
{
    if (maxLevel <= 0)
        return rect.left;
    // The product is taken in 64 bits because 65535 levels times a plot wider than 32768 pixels
    // would overflow an int.
    return rect.left + int(std::int64_t(level) * rect.Width() / maxLevel);
}

int XToLevel(const PlotRect& rect, int maxLevel, int x)
{
    const int w = rect.Width();
    if (w <= 0)
        return 0;
    const std::int64_t v = std::int64_t(x - rect.left) * maxLevel / w;
    return int(std::clamp<std::int64_t>(v, 0, maxLevel));
}

std::array<unsigned, 4> TickValues(int bits)
{
    switch (bits) {
    case 10: return {200, 400, 600, 800};
    case 12: return {800, 1600, 2400, 3200};
    case 14: return {3000, 6000, 9000, 12000};
    case 16: return {12000, 24000, 36000, 48000};
    default: return {50, 100, 150, 200};
    }
}

std::vector<float> CurveValues(const float* plane, int levels, bool linear)
{
    std::vector<float> values(plane, plane + levels);
    if (linear)
        return values;
    float smallest = FLT_MAX;
    for (float v : values)
        if (v > 0.0f && v < smallest)
            smallest = v;
    // The smallest positive value itself gives 0, as do zeros, which have no logarithm: 0, 2, 200
    // become 0, 0, 2. A plane without positive values leaves smallest at FLT_MAX, so the whole
    // curve is 0 and its peak too.
    for (float& v : values)
        v = v > smallest ? std::log10(v / smallest) : 0.0f;
    return values;
}

float CurvePeak(const std::vector<float>& values)
{
    float peak = 0.0f;
    for (float v : values)
        peak = std::max(peak, v);
    return peak;
}

std::vector<Point> CurvePoints(const PlotRect& rect, int maxLevel, const std::vector<float>& values, float peak)
{
    std::vector<Point> points;
    if (peak <= 0.0f || maxLevel <= 0)
        return points;
    points.reserve(values.size());
    const int pb = rect.PlotBottom();
    const int h = pb - rect.top;
    const float step = float(rect.Width()) / float(maxLevel);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int x = rect.left + int(float(i) * step);
        // A zero value lands on pb - 1, the last row above the labels; with h = 100, half the peak
        // lands on pb - 51.
        const int y = pb - int(float(h) * (values[i] / peak)) - 1;
        points.push_back({x, y});
    }
    return points;
}

int LowMarkerX(const PlotRect& rect, int maxLevel, int low)
{
    const int x = LevelToX(rect, maxLevel, low);
    return x == rect.left ? rect.left + 1 : x;
}

int HighMarkerX(const PlotRect& rect, int maxLevel, int high)
{
    const int x = LevelToX(rect, maxLevel, high);
    return x >= rect.right - 1 ? rect.right - 2 : x;
}

void DrawnRange(int maxLevel, int& low, int& high)
{
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        low = std::max(low - 1, 0);
        high = std::min(high + 1, maxLevel);
    }
}

int HitTest(const PlotRect& rect, int maxLevel, int channel, const Range& lows, const Range& highs, int halfZone,
    int x, int y)
{
    int low = 0;
    int high = 0;
    if (channel == 4) {
        low = std::min({lows[0], lows[1], lows[2]});
        high = std::max({highs[0], highs[1], highs[2]});
    } else if (channel >= 0 && channel < 4) {
        low = lows[channel];
        high = highs[channel];
    } else {
        return 0;
    }
    const auto inZone = [&](int markerX) {
        // Half open on both axes: a marker at x = 50 with halfZone 3 is hit from 47 to 52, and the
        // label band is left out.
        return x >= markerX - halfZone && x < markerX + halfZone && y >= rect.top && y < rect.PlotBottom();
    };
    if (inZone(LevelToX(rect, maxLevel, low)))
        return 1;
    if (inZone(LevelToX(rect, maxLevel, high)))
        return 2;
    return 0;
}

bool CanDragChannel(bool mono, int channel)
{
    if (channel < 0 || channel > 4)
        return false;
    return mono ? channel == 3 : channel != 3;
}

void DropMarker(bool lowMarker, int channel, int maxLevel, int level, Range& lows, Range& highs)
{
    const auto value = std::uint16_t(std::clamp(level, 0, maxLevel));
    Range& moved = lowMarker ? lows : highs;
    if (channel == 4) {
        // Only the dragged side of the three colours is set; the luminance entry keeps its value.
        moved[0] = moved[1] = moved[2] = value;
        return;
    }
    if (channel < 0 || channel > 3)
        return;
    moved[channel] = value;
    // Dragging one marker past the other exchanges them: low dropped on 200 with high at 150
    // stores 150 and 200.
    if (lows[channel] > highs[channel])
        std::swap(lows[channel], highs[channel]);
    if (lows[channel] == highs[channel]) {
        lows[channel] = std::uint16_t(std::max(level - 1, 0));
        highs[channel] = std::uint16_t(std::min(level + 1, maxLevel));
    }
}

} // namespace histogram_graph
