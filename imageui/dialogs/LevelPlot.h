#pragma once

// The geometry the range and threshold controls share, without widgets: the plot
// rectangle inside the control, level <-> x, the axis ticks and labels, the
// histogram polylines and the marker and band rules of the mouse.
// Rectangles are left/top inclusive, right/bottom exclusive.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct LevelRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const LevelRect&, const LevelRect&) = default;
};

struct LevelPoint
{
    int x = 0, y = 0;
    friend bool operator==(const LevelPoint&, const LevelPoint&) = default;
};

// A tick from `from` to `to` and, when `label` is not empty, its label.
struct LevelTick
{
    LevelPoint from, to;
    std::string label;
};

using LevelHistogram = std::array<std::uint32_t, 256>;

class LevelPlot
{
public:
    // `item` is the control's rectangle; lengths are given at 96 dpi and scaled with dpiX.
    LevelPlot(const LevelRect& item, int dpiX = 96);

    const LevelRect& Plot() const { return m_plot; }
    double Scale() const { return m_scale; }

    // The x of level v, and the level under a mouse x (0-255).
    int LevelX(int v) const;
    int LevelAt(int x) const;
    // The marker's green line; its blue twin lies 3 pixels to the right.
    int MarkerX(int v) const { return LevelX(v) - 2; }
    // A press within 4 (scaled) pixels of a level's position.
    bool NearLevel(int x, int v) const;

    // The left ticks with the labels M, M / 2 and "0", then the bottom ticks at
    // 0, 50, ... 250 with the labels "0", "100" and "200".
    std::vector<LevelTick> Ticks(std::uint32_t largest) const;
    // The histogram as 256 points, scaled to `largest` (flat along the bottom when 0).
    std::vector<LevelPoint> Polyline(const LevelHistogram& bins, std::uint32_t largest) const;

    // The band drag: the start values moved by the x offset, each clamped on its own.
    void DragBand(int startLow, int startHigh, int startX, int x, int& low, int& high) const;
    // The x range a band drag is confined to (right exclusive): the band can be
    // pushed at most one level past either end.
    std::pair<int, int> BandConfinement(int pressX, int low, int high) const;

private:
    int Scaled(int length) const;

    LevelRect m_plot;
    int m_dpiX;
    double m_scale;
};

// The largest bin of the histograms a display mode shows: mode 1 the first
// (luminance), mode 4 all four, anything else none.
std::uint32_t LargestShownBin(const LevelHistogram histograms[4], int mode);
