#pragma once

// The tone curve's fit: a channel's control points become an 8-connected chain of
// pixels, and the chain becomes a table of 256 levels. No widgets here; the curve
// control draws and applies what these functions compute.

#include <cstdint>
#include <vector>

struct CurvePoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// One segment of the B-spline, x(t) = ax t^3 + bx t^2 + cx t + dx for t in 0..1, y alike.
struct CurveSegment
{
    double ax = 0, bx = 0, cx = 0, dx = 0;
    double ay = 0, by = 0, cy = 0, dy = 0;
};

// The longest chain a fit may produce; a longer one makes the fit fail.
inline constexpr int kMaxCurveChain = 16384;

// The segments of the uniform cubic B-spline through three or more points, whose
// first and last segments have no cubic term. Empty for fewer than three points.
std::vector<CurveSegment> CurveSplineSegments(const std::vector<CurvePoint>& points);

// Rasterises the segments into `chain`, which starts with the first segment's start
// pixel. Returns false when the chain grows past kMaxCurveChain or a segment has to be
// solved along an axis on which it is constant.
bool RasterizeCurveSegments(const std::vector<CurveSegment>& segments, std::vector<CurvePoint>& chain);

// The chain through the points: one pixel, a straight pixel line, or the rasterised
// B-spline. Consecutive equal points count once. False (chain empty) when the fit fails.
bool FitCurveChain(const std::vector<CurvePoint>& points, std::vector<CurvePoint>& chain);

// The table of one channel from its points (x input level, y output level), in
// vertical levels counted from the top (255 - output). On failure `table` keeps its values.
bool BuildCurveTable(const CurvePoint* points, int count, std::int32_t table[256]);
