#pragma once
// The arithmetic of the histogram graph: where levels fall on the plot, which
// ticks a bit depth labels, how a curve is scaled, where the range markers stand,
// what a click hits and what a dropped marker makes of the owner's range. Plain
// C++, so the widget only paints and routes the mouse.

#include <array>
#include <cstdint>
#include <vector>

namespace histogram_graph {

// The client rectangle in the Windows form: right and bottom are exclusive.
struct PlotRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int textHeight = 0;   // the label band under the plot

    int Width() const { return right - left; }
    int PlotBottom() const { return bottom - textHeight; }
};

using Range = std::array<std::uint16_t, 4>;   // 0 blue, 1 green, 2 red, 3 luminance

// x of level v: left + v·w / maxLevel, truncating.
int LevelToX(const PlotRect& rect, int maxLevel, int level);
// The level under x: (x - left)·maxLevel / w, truncating, clamped to 0..maxLevel.
int XToLevel(const PlotRect& rect, int maxLevel, int x);

// The four labelled ticks of a bit depth; depths without a row of their own use
// the 8-bit row.
std::array<unsigned, 4> TickValues(int bits);

// The values a curve plots: the plane itself when linear, else log10(v / m) for
// every v above the smallest positive value m and 0 for the rest.
std::vector<float> CurveValues(const float* plane, int levels, bool linear);
// The largest curve value, at least 0; a curve whose peak is 0 is not drawn.
float CurvePeak(const std::vector<float>& values);

struct Point
{
    int x = 0;
    int y = 0;
};
// One point per level: x in single precision, y scaled by the curve's own peak.
std::vector<Point> CurvePoints(const PlotRect& rect, int maxLevel, const std::vector<float>& values, float peak);

// Where a marker is drawn when it is not being dragged: the low marker moves off
// the left edge to left + 1, the high marker at or beyond right - 1 to right - 2.
int LowMarkerX(const PlotRect& rect, int maxLevel, int low);
int HighMarkerX(const PlotRect& rect, int maxLevel, int high);

// The one-curve range as drawn: swapped when reversed, widened by one level on
// each side when empty.
void DrawnRange(int maxLevel, int& low, int& high);

// 1 on the low marker, 2 on the high one, 0 elsewhere (the low marker wins where
// their zones overlap). halfZone is the zone's half width in pixels.
int HitTest(const PlotRect& rect, int maxLevel, int channel, const Range& lows, const Range& highs, int halfZone,
    int x, int y);

// A monochrome source offers only the luminance markers, a colour one all others.
bool CanDragChannel(bool mono, int channel);

// The owner's range after a marker is dropped on level v.
void DropMarker(bool lowMarker, int channel, int maxLevel, int level, Range& lows, Range& highs);

} // namespace histogram_graph
