/*
 * Converts between histogram levels 0 to 255 and pixel positions inside a control. The constructor
 * fixes the plot rectangle and the pixels per level, and the other methods work from these two, so
 * a resized control or a new dpi needs a new object. LargestShownBin supplies the peak that Ticks
 * and Polyline scale to; both need the same value for the labels to match the curve.
 */
#include "imageui/dialogs/LevelPlot.h"

#include <algorithm>
#include <cmath>

LevelPlot::LevelPlot(const LevelRect& item, int dpiX) : m_dpiX(dpiX)
{
    m_plot = {item.left + Scaled(72), item.top + Scaled(6), item.right - Scaled(16), item.bottom - Scaled(20)};
    // 256 levels span 255 steps, so level 255 falls on the right edge: a plot 510 pixels wide
    // gives 2.0, and level 100 lies 200 pixels from the left.
    m_scale = (m_plot.right - m_plot.left) / 255.0;
}

int LevelPlot::Scaled(int length) const
{
    return int(std::lround(double(length) * m_dpiX / 96.0));
}

int LevelPlot::LevelX(int v) const
{
    return m_plot.left + int(v * m_scale);
}

int LevelPlot::LevelAt(int x) const
{
    if (m_scale <= 0.0)
        return 0;
    return std::clamp(int((x - m_plot.left) / m_scale), 0, 255);
}

bool LevelPlot::NearLevel(int x, int v) const
{
    return std::abs(x - LevelX(v)) <= Scaled(4);
}

std::vector<LevelTick> LevelPlot::Ticks(std::uint32_t largest) const
{
    std::vector<LevelTick> ticks;
    const int tick = Scaled(6);
    const int height = m_plot.bottom - m_plot.top;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        // Multiplying before dividing makes quarter 4 land exactly on the bottom edge whatever the
        // height.
        const int y = m_plot.top + height * quarter / 4;
        std::string label;
        if (quarter == 0)
            label = std::to_string(largest);
        else if (quarter == 2)
            label = std::to_string(largest / 2);
        else if (quarter == 4)
            label = "0";
        ticks.push_back({{m_plot.left - tick, y}, {m_plot.left, y}, label});
    }
    for (int level = 0; level <= 250; level += 50) {
        const int x = LevelX(level);
        ticks.push_back({{x, m_plot.bottom}, {x, m_plot.bottom + tick}, level % 100 == 0 ? std::to_string(level) : ""});
    }
    return ticks;
}

std::vector<LevelPoint> LevelPlot::Polyline(const LevelHistogram& bins, std::uint32_t largest) const
{
    std::vector<LevelPoint> points;
    points.reserve(256);
    const std::int64_t height = m_plot.bottom - m_plot.top;
    for (int i = 0; i < 256; ++i) {
        // The 64-bit height keeps a large bin count from overflowing the product. A bin of 50 with
        // a largest of 200 and a height of 100 rises 25 pixels.
        const int rise = largest == 0 ? 0 : int(std::int64_t(bins[i]) * height / std::int64_t(largest));
        points.push_back({LevelX(i), m_plot.bottom - rise});
    }
    return points;
}

void LevelPlot::DragBand(int startLow, int startHigh, int startX, int x, int& low, int& high) const
{
    const int shift = m_scale > 0.0 ? int((x - startX) / m_scale) : 0;
    // A band pushed against an end narrows: 10 to 50 shifted by -20 becomes 0 to 30. As the shift
    // applies to the start values, moving back restores the width.
    low = std::clamp(startLow + shift, 0, 255);
    high = std::clamp(startHigh + shift, 0, 255);
}

std::pair<int, int> LevelPlot::BandConfinement(int pressX, int low, int high) const
{
    return {pressX - int(low * m_scale) - 1, pressX + int((256 - high) * m_scale) + 1};
}

std::uint32_t LargestShownBin(const LevelHistogram histograms[4], int mode)
{
    const int shown = mode == 1 ? 1 : (mode == 4 ? 4 : 0);
    std::uint32_t largest = 0;
    for (int h = 0; h < shown; ++h)
        largest = std::max(largest, *std::max_element(histograms[h].begin(), histograms[h].end()));
    return largest;
}
