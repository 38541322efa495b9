/*
 * Computes the geometry and the numbers of a zoomable histogram: zoom and scroll limits, curve
 * vertices, axis ticks, the level under the mouse and the statistics line. Results depend on the
 * arguments alone, with zoom in percent and scroll in pixels of the zoomed extent. VertexX,
 * LayoutAxis and HoverLevel have to share one scale between levels and pixels, or the ticks and
 * the hovered level would drift away from the curve. HundredLevelsWidth yields the value from
 * which AxisStep picks the step that LayoutAxis takes.
 */
#include "histogram/HistogramMath.h"

#include "platform/WinTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace histogram {

int ZoomInStep(int zoom)
{
    if (zoom >= kMaxZoom)
        return zoom;
    // Steps run 100, 150, 225, 337 and so on; the minimum keeps the last one from passing
    // kMaxZoom.
    return std::min(zoom * 3 / 2, kMaxZoom);
}

int ZoomOutStep(int zoom)
{
    if (zoom <= 100)
        return zoom;
    // Truncation means zooming out does not retrace the steps in: 337 goes to 224, 149 and then
    // 100, where the limit replaces 99.
    return std::max(zoom * 2 / 3, 100);
}

// An extent of 400 at 150 percent is 600 pixels long, so it scrolls by at most 200; at 100 percent
// nothing scrolls.
int MaxScroll(int extent, int zoom) { return MulDiv(extent, zoom, 100) - extent; }

int ClampScroll(int scroll, int extent, int zoom)
{
    const int largest = MaxScroll(extent, zoom);
    if (scroll > largest)
        scroll = largest;
    if (scroll < 0)
        scroll = 0;
    return scroll;
}

int ScrollKeepingCentre(int scroll, int extent, int oldZoom, int newZoom)
{
    const int centre = extent / 2;
    // The middle is first taken back to its position at 100 percent, then projected at the new
    // zoom. With extent 400, scroll 0 and zoom 100 to 200, position 200 moves to 400 and the new
    // scroll is 200. Zooming out can give a negative offset, hence the need for ClampScroll
    // afterwards.
    const int level = MulDiv(centre + scroll, 100, oldZoom);
    return MulDiv(level, newZoom, 100) - centre;
}

namespace {

int VertexX(int i, int levels, const PlotRect& plot, const View& view)
{
    // Divides by levels, not levels - 1, so at 100 percent the last level stays short of the right
    // edge: with 256 levels on 512 pixels, level 255 lies at 510.
    return plot.left - view.scrollX + MulDiv(i * view.zoomX, plot.Width(), levels * 100);
}

// a * b / c taken to the nearest integer, halves away from zero, in 64 bits.
std::int64_t RoundedRatio(std::int64_t numerator, std::int64_t denominator)
{
    return (numerator + denominator / 2) / denominator;
}

} // namespace

bool LinearVertices(const std::uint32_t* counts, int planes, int levels, const PlotRect& plot, const View& view,
                    Point* points)
{
    const std::size_t total = std::size_t(planes) * std::size_t(levels);
    // One maximum over all planes gives the curves a common scale, so their heights can be
    // compared with each other.
    const std::uint32_t largest = total ? *std::max_element(counts, counts + total) : 0;
    if (largest == 0)
        return false;
    const std::int64_t denominator = std::int64_t(largest) * 100;
    const std::int64_t scale = std::int64_t(plot.Height()) * view.zoomY;
    for (int p = 0; p < planes; ++p) {
        for (int i = 0; i < levels; ++i) {
            const std::size_t j = std::size_t(p) * std::size_t(levels) + std::size_t(i);
            const std::int64_t n = RoundedRatio(scale * counts[j], denominator);
            // At height 100, zoomY 200 and a largest count of 1000, a count of 500 rises 100
            // pixels; a zero count sits on the row just above bottom when scrollY is 0.
            points[j] = {VertexX(i, levels, plot, view), int(plot.bottom + view.scrollY - n - 1)};
        }
    }
    return true;
}

bool LogVertices(const std::uint32_t* counts, int planes, int levels, const PlotRect& plot, const View& view,
                 double* logValues, Point* points)
{
    const std::size_t total = std::size_t(planes) * std::size_t(levels);
    double largest = 0;
    for (std::size_t j = 0; j < total; ++j) {
        // Counts of 0 and 1 share the base line: log10(1) is 0 anyway, and log10(0) must not be
        // taken.
        logValues[j] = counts[j] >= 2 ? std::log10(double(counts[j])) : 0.0;
        largest = std::max(largest, logValues[j]);
    }
    if (!(largest > 0))
        return false;
    const double h = plot.Height();
    for (int p = 0; p < planes; ++p) {
        for (int i = 0; i < levels; ++i) {
            const std::size_t j = std::size_t(p) * std::size_t(levels) + std::size_t(i);
            const double y = plot.bottom - logValues[j] * h / largest * view.zoomY / 100.0 + view.scrollY - 1;
            points[j] = {VertexX(i, levels, plot, view), int(std::trunc(y))};
        }
    }
    return true;
}

double HundredLevelsWidth(int plotWidth, int zoomX, int levels, int dpiY)
{
    // Scaling by 96 / dpiY keeps the label density alike on dense screens. A 512 pixel plot of 256
    // levels at zoom 100 and 96 dpi gives 200, for which AxisStep returns 100.
    return double(MulDiv(100, 96, dpiY)) * (double(plotWidth) * zoomX) / (double(levels) * 100.0);
}

int AxisStep(double e)
{
    struct Row
    {
        double upTo;
        int step;
    };
    // Rows must stay sorted by upTo because the first match wins; the limits are inclusive, and
    // widths above 20000 fall through to a step of 1.
    static constexpr Row kSteps[] = {{2, 5000},   {4, 2000}, {10, 1000}, {50, 500},    {80, 200},   {200, 100},
                                     {400, 50},   {800, 20}, {1000, 10}, {10000, 5}, {20000, 2}};
    for (const Row& row : kSteps)
        if (e <= row.upTo)
            return row.step;
    return 1;
}

AxisLayout LayoutAxis(const PlotRect& plot, const View& view, int levels, int step,
                      const std::function<int(const std::string&)>& textWidth)
{
    AxisLayout layout;
    const int w = plot.Width();
    layout.zeroLabel = view.scrollX == 0;
    // True only when the view reaches the right end of the zoomed axis: with w = 400 at 150
    // percent, scrollX must be at least 200.
    layout.endLabel = w + view.scrollX >= w * view.zoomX / 100;
    const std::string endText = std::to_string(unsigned(levels - 1));
    // Testing step inside the condition keeps a zero step from looping forever.
    for (int m = step; step > 0 && m < levels; m += step) {
        const int x = plot.left - view.scrollX + MulDiv(w, m * view.zoomX, levels * 100);
        if (x < plot.left || x > plot.right)
            continue;
        AxisTick tick{x, unsigned(m), true};
        // The last tick keeps its line but loses its label when it would crowd the end label: with
        // plot.right at 500 and an end text 20 pixels wide, that holds from x = 380 on.
        if (layout.endLabel && m + step >= levels && x + textWidth(endText) + 100 >= plot.right) {
            tick.labelled = false;
            layout.ticks.push_back(tick);
            break;
        }
        layout.ticks.push_back(tick);
    }
    return layout;
}

ChannelStats HistogramChannelStats(const std::uint32_t* counts, int levels)
{
    ChannelStats stats;
    double sum = 0;
    double weighted = 0;
    bool any = false;
    for (int i = 0; i < levels; ++i) {
        if (counts[i] == 0)
            continue;
        if (!any)
            stats.min = unsigned(i);
        stats.max = unsigned(i);
        any = true;
        sum += counts[i];
        weighted += double(i) * counts[i];
    }
    if (!any)
        return stats; // nothing counted: no mean, no spread
    stats.mean = weighted / sum;
    // The spread needs the finished mean, hence a second pass. One count each at levels 2 and 4
    // gives mean 3 and deviation 1.
    double spread = 0;
    for (int i = 0; i < levels; ++i)
        if (counts[i]) {
            const double d = i - stats.mean;
            spread += d * d * counts[i];
        }
    stats.std = std::sqrt(spread / sum);
    return stats;
}

int HoverLevel(int mouseX, int mouseY, const PlotRect& plot, const View& view, int levels)
{
    if (mouseX <= 0 || mouseY <= 0 || !plot.StrictlyContains(mouseX, mouseY))
        return -1;
    // Inverts VertexX, rounding to the nearest level. The strict containment test above also
    // guarantees a width that is not zero. Rounding can reach levels itself: offset 511 of 512
    // pixels with 256 levels gives 256, which the next line turns into -1.
    const int index = MulDiv(mouseX - plot.left + view.scrollX, levels * 100, view.zoomX * plot.Width());
    return index >= 0 && index < levels ? index : -1;
}

namespace {

std::string Format(const char* format, ...)
{
    // Longer text is cut to 1023 characters, since vsnprintf never writes past the given size and
    // ends the string itself.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Follows the same rule as LogVertices, so the number shown is the value the curve is drawn from.
double ShownLog(std::uint32_t count) { return count >= 2 ? std::log10(double(count)) : 0.0; }

} // namespace

// Every plane count other than 1 is read as three planes in the order red, green, blue. A hover of
// 0 or more indexes counts directly, so it must be below levels, which HoverLevel ensures.
std::string StatisticsText(const std::uint32_t* counts, int planes, int levels, int hover, bool linear,
                           const StatLabels& labels)
{
    const char* mx = labels.max.c_str();
    const char* mn = labels.min.c_str();
    const char* av = labels.mean.c_str();
    const char* sd = labels.std.c_str();
    if (planes == 1) {
        const ChannelStats s = HistogramChannelStats(counts, levels);
        if (hover < 0)
            return Format("%s: %u; %s: %u; %s: %.2f; %s: %.2f", mx, s.max, mn, s.min, av, s.mean, sd, s.std);
        const std::uint32_t y = counts[hover];
        if (linear)
            return Format("%s: %u; %s: %u; %s: %.2f; %s: %.2f; X: %u, Y: %u", mx, s.max, mn, s.min, av, s.mean, sd,
                          s.std, unsigned(hover), unsigned(y));
        return Format("%s: %u; %s: %u; %s: %.2f; %s: %.2f; X: %u, Y: %.2f", mx, s.max, mn, s.min, av, s.mean, sd,
                      s.std, unsigned(hover), ShownLog(y));
    }
    const ChannelStats r = HistogramChannelStats(counts, levels);
    const ChannelStats g = HistogramChannelStats(counts + levels, levels);
    const ChannelStats b = HistogramChannelStats(counts + 2 * std::size_t(levels), levels);
    const std::string head =
        Format("%s: %u, %u, %u; %s: %u, %u, %u; %s: %.2f, %.2f, %.2f; %s: %.2f, %.2f, %.2f", mx, r.max, g.max, b.max, mn,
               r.min, g.min, b.min, av, r.mean, g.mean, b.mean, sd, r.std, g.std, b.std);
    if (hover < 0)
        return head;
    const std::uint32_t yr = counts[hover];
    const std::uint32_t yg = counts[std::size_t(levels) + hover];
    const std::uint32_t yb = counts[2 * std::size_t(levels) + hover];
    if (linear)
        return head + Format("; X: %u; Y: %u, %u, %u", unsigned(hover), unsigned(yr), unsigned(yg), unsigned(yb));
    return head + Format("; X: %u; Y: %.2f, %.2f, %.2f", unsigned(hover), ShownLog(yr), ShownLog(yg), ShownLog(yb));
}

} // namespace histogram
