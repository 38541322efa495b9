#pragma once
// The arithmetic of the histogram control: zoom steps, scroll limits, curve
// vertices, the axis step and its labels, and the statistics line. Plain C++ so
// that every rule can be checked without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace histogram {

// The largest zoom in percent; the smallest is 100.
constexpr int kMaxZoom = 10000;

// The zoom after one step in or out (integer arithmetic, truncating); the zoom
// itself when no step is possible.
int ZoomInStep(int zoom);
int ZoomOutStep(int zoom);

// The largest scroll offset of an axis of the given extent at the zoom.
int MaxScroll(int extent, int zoom);
// The offset limited to 0 .. MaxScroll.
int ClampScroll(int scroll, int extent, int zoom);
// The offset that keeps the middle of the extent on the same level when the zoom
// changes from oldZoom to newZoom (before clamping).
int ScrollKeepingCentre(int scroll, int extent, int oldZoom, int newZoom);

// The plot area in the control's pixels.
struct PlotRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool StrictlyContains(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};

struct View
{
    int zoomX = 100;
    int zoomY = 100;
    int scrollX = 0;
    int scrollY = 0;
};

struct Point
{
    int x = 0;
    int y = 0;
};

// The vertices of the curves, planes * levels points, plane after plane. Returns
// false (and leaves nothing to draw) when the largest count is 0 (linear) or no
// count reaches 2 (logarithmic). logValues is scratch of planes * levels doubles.
bool LinearVertices(const std::uint32_t* counts, int planes, int levels, const PlotRect& plot, const View& view,
                    Point* points);
bool LogVertices(const std::uint32_t* counts, int planes, int levels, const PlotRect& plot, const View& view,
                 double* logValues, Point* points);

// e: the width of 100 levels at 96 dpi; the axis step follows from it.
double HundredLevelsWidth(int plotWidth, int zoomX, int levels, int dpiY);
int AxisStep(double hundredLevelsWidth);

// What the axis shows: the "0" label, the end label (levels - 1) and the ticks,
// each with its label or none.
struct AxisTick
{
    int x = 0;
    unsigned level = 0;
    bool labelled = false;
};
struct AxisLayout
{
    bool zeroLabel = false;
    bool endLabel = false;
    std::vector<AxisTick> ticks;
};
// textWidth measures a label in pixels.
AxisLayout LayoutAxis(const PlotRect& plot, const View& view, int levels, int step,
                      const std::function<int(const std::string&)>& textWidth);

struct ChannelStats
{
    unsigned min = 0;
    unsigned max = 0;
    double mean = 0;
    double std = 0;
};
// Lowest and highest level with a count, mean and population standard deviation.
// An empty plane gives all zeros.
ChannelStats HistogramChannelStats(const std::uint32_t* counts, int levels);

// The level under the mouse, or -1 when the mouse is not strictly inside the plot
// or beyond the last level. INT_MIN marks no mouse.
int HoverLevel(int mouseX, int mouseY, const PlotRect& plot, const View& view, int levels);

// The translated labels of the statistics line.
struct StatLabels
{
    std::string max, min, mean, std;
};
// The statistics line of one or three planes; hover is the level under the mouse
// or -1. Logarithmic lines show the hovered counts as log10.
std::string StatisticsText(const std::uint32_t* counts, int planes, int levels, int hover, bool linear,
                           const StatLabels& labels);

// Bits the control accepts (1 to 16); anything else clears it.
constexpr bool AcceptedBits(int bits) { return bits >= 1 && bits <= 16; }

} // namespace histogram
