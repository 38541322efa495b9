/*
 * Computes camera rectangles from plain numbers and keeps no state, so a result depends on the
 * arguments alone. TransformSensorRect carries an area between sensor and display orientation,
 * while ComputeSensorRoiRect turns a drawn selection into a sensor region. That function and
 * RoiSelectionInSensorPixels share one rounding rule, origin down and far side up to even, and
 * must keep agreeing on it. Conversions from float to int truncate toward zero.
 */
#include "view/CameraRectRules.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Only exactly 90 and 270 count; -90 or 450 is treated as no quarter turn.
bool QuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

} // namespace

// The two directions undo each other, so their steps run in opposite order: flip then turn towards
// the display, turn back then flip towards the sensor. With 1920 x 1080, both rotations 90 and no
// flips, {100, 200, 300, 400} becomes {680, 100, 880, 300}, and the way back restores it.
CameraRectF TransformSensorRect(const CameraRectF& rect, bool toSensor, const SensorOrientation& o, int width,
                                int height, int liveRotation)
{
    if (o.hflip == 0 && o.vflip == 0 && o.rotation == 0)
        return rect;
    const float W = float(width), H = float(height);
    // S and S2 follow the live rotation, not the sensor's own: S is the extent a 90 degree turn is
    // measured from, S2 the one for 270.
    const float S = QuarterTurn(liveRotation) ? H : W;
    const float S2 = QuarterTurn(liveRotation) ? W : H;
    // A mirrored left edge becomes the right one, so the pair is swapped to keep left below right.
    auto flip = [&](CameraRectF r) {
        if (o.hflip)
            r = {W - r[2], r[1], W - r[0], r[3]};
        if (o.vflip)
            r = {r[0], H - r[3], r[2], H - r[1]};
        return r;
    };
    CameraRectF r = rect;
    const float L = r[0], T = r[1], R = r[2], B = r[3];
    if (!toSensor) {
        r = flip(r);
        const float l = r[0], t = r[1], rr = r[2], b = r[3];
        switch (o.rotation) {
        case 90: return {S - b, l, S - t, rr};
        case 180: return {W - rr, H - b, W - l, H - t};
        case 270: return {t, S2 - rr, b, S2 - l};
        default: return r;
        }
    }
    switch (o.rotation) {
    case 90: r = {T, S - R, B, S - L}; break;
    case 180: r = {W - R, H - B, W - L, H - T}; break;
    case 270: r = {S2 - B, L, S2 - T, R}; break;
    default: break;
    }
    return flip(r);
}

CameraRectF CentralArea(int width, int height)
{
    return {0.4f * float(width), 0.4f * float(height), 0.6f * float(width), 0.6f * float(height)};
}

// Testing the smallest limit first lets the smaller side decide: 300 x 100 stops at the second
// test and gives 0.2.
double MarginFraction(int w, int h)
{
    if (w < 64 || h < 64)
        return 0.1;
    if (w < 128 || h < 128)
        return 0.2;
    if (w < 256 || h < 256)
        return 0.3;
    return 0.4;
}

// For the ROI {100, 100, 300, 400} the sides are 200 and 300, the margin is 0.3, and the area is
// {160, 190, 240, 310}.
CameraRectF CentredInRoi(const CameraRectF& roi)
{
    const double rw = double(roi[2]) - roi[0], rh = double(roi[3]) - roi[1];
    const double f = MarginFraction(int(rw), int(rh));
    const double left = roi[0] + f * rw, top = roi[1] + f * rh;
    return {float(left), float(top), float(left + (1 - 2 * f) * rw), float(top + (1 - 2 * f) * rh)};
}

CameraRectF ThirdsRect(int width, int height)
{
    const float w = float(width), h = float(height);
    return {float(w / 3.0), float(h / 3.0), float(w - w / 3.0), float(h - h / 3.0)};
}

bool LiesInside(const CameraRectF& r, const CameraRectF& roi)
{
    return r[0] >= roi[0] && r[2] <= roi[2] && r[1] >= roi[1] && r[3] <= roi[3];
}

bool IsValidFbsWindow(int left, int top, int right, int bottom, int vw, int vh)
{
    return right - left >= 48 && bottom - top >= 32 && left >= 0 && top >= 0 && right <= vw && bottom <= vh;
}

// The window is in coordinates that include the ROI offset: with roiX 100 and width 640, left
// starts at 100 and right may reach 740.
bool IsValidSamWindow(int left, int top, int right, int bottom, int width, int height, int roiX, int roiY)
{
    return right - left >= 32 && bottom - top >= 32 && left >= roiX && top >= roiY && right <= width + roiX
           && bottom <= height + roiY;
}

bool IsValidHisWindow(int x, int y, int width, int height, int vw, int vh)
{
    return width >= 48 && height >= 32 && x >= 0 && y >= 0 && x + width <= vw && y + height <= vh;
}

std::array<int, 4> OverlayToViewPixels(const CameraRectF& rect, int num, int den, int divisor)
{
    const double d = double(den) * (divisor > 0 ? divisor : 1);
    std::array<int, 4> out{};
    // A zero denominator yields four zeros instead of a division by zero.
    if (d == 0)
        return out;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = int(std::trunc(double(num) * rect[i] / d));
    return out;
}

// {11, 20, 113, 121} is taken as {10, 20, 112, 120}, so 102 x 100. A quarter turn makes it 100 x
// 102, and binning 2 then gives 50 x 50, as 51 is rounded down to even.
RoiLabelSize ComputeRoiLabelSize(const CameraRectF& selection, int liveRotation, int binning)
{
    // The selection as the camera takes it: even coordinates.
    auto even = [](float v) { return unsigned(std::max(0, int(v)) & ~1); };
    const unsigned l = even(selection[0]), t = even(selection[1]);
    const unsigned r = even(selection[2]), b = even(selection[3]);
    // The sizes are unsigned, so a reversed selection must give 0 here rather than wrap to a huge
    // number.
    RoiLabelSize size{r > l ? r - l : 0, b > t ? b - t : 0};
    if (QuarterTurn(liveRotation))
        std::swap(size.width, size.height);
    if (binning > 1) {
        size.width = (size.width / unsigned(binning)) & ~1u;
        size.height = (size.height / unsigned(binning)) & ~1u;
    }
    return size;
}

// Mirrors along one axis per call: bit 0 selects horizontal whatever the other bits are, and
// without it the mirroring is vertical. The far edge is the new near edge plus the size cut to a
// whole number.
CameraRectF MirrorWhiteBalanceRect(const CameraRectF& r, unsigned flipBits, int width, int height)
{
    if (flipBits & 1) {
        const float left = float(width) - r[2];
        return {left, r[1], left + float(int(r[2] - r[0])), r[3]};
    }
    const float top = float(height) - r[3];
    return {r[0], top, r[2], top + float(int(r[3] - r[1]))};
}

bool OverlayNoticeApplies(const OverlaySourceTraits& s, int overlay)
{
    switch (s.kind) {
    case 1:
        return overlay >= 0 && overlay <= 3;
    case 3:
        // This kind accepts no overlay without one of these traits, and black balance (3) not even
        // with them.
        if (!(s.subKind == 1 || s.subKind == 3 || s.bridgeVersion != 0))
            return false;
        if (overlay == 1)
            return true;
        if (overlay == 2)
            return s.supportsSensorRoi;
        if (overlay == 0)
            return s.subKind == 3;
        return false;
    case 2:
        return overlay == 1 && s.networkWhiteBalanceArea;
    default:
        return false;
    }
}

namespace {

// Both also hold below zero: -3 goes down to -4 and up to -2.
int DownToEven(int v) { return v - (v & 1); }
int UpToEven(int v) { return v + (v & 1); }

} // namespace

// On false, out is left untouched. The steps must keep their order: round, turn back, move by the
// region, then mirror.
bool ComputeSensorRoiRect(const CameraRectF& selection, const SensorRoiSource& s, std::array<int, 4>& out)
{
    const int x = int(selection[0]), y = int(selection[1]);
    const int width = int(selection[2] - selection[0]), height = int(selection[3] - selection[1]);
    const int minimum = s.kind == 1 ? 17 : 33;
    // The selection as drawn decides: an even adjustment does not make a small one
    // large enough.
    if (width < minimum || height < minimum)
        return false;
    int l = DownToEven(x), t = DownToEven(y);
    // The far edges start from the rounded origin: left 101 and width 200 give 100 to 300, still
    // 200 wide.
    int r = UpToEven(l + width), b = UpToEven(t + height);

    const int wc = s.roiOn ? s.roiWidth : s.videoWidth;
    const int hc = s.roiOn ? s.roiHeight : s.videoHeight;
    switch (s.rotation) {
    case 90:
        // make_tuple copies the four old values first, so no edge is computed from one already
        // overwritten.
        std::tie(l, t, r, b) = std::make_tuple(t, hc - r, b, hc - l);
        break;
    case 180:
        std::tie(l, t, r, b) = std::make_tuple(wc - r, hc - b, wc - l, hc - t);
        break;
    case 270:
        std::tie(l, t, r, b) = std::make_tuple(wc - b, l, wc - t, r);
        break;
    default:
        break;
    }
    if (s.roiOn) {
        // The mirroring below spans the whole video, so under a flip the offset is counted from
        // the opposite side. With video width 1920, region width 640 and roiX 200, dx is 1080;
        // edges 100 and 300 become 1180 and 1380, then mirror to 540 and 740.
        const int dx = s.hflip ? s.videoWidth - s.roiWidth - s.roiX : s.roiX;
        const int dy = s.vflip ? s.videoHeight - s.roiHeight - s.roiY : s.roiY;
        l += dx;
        r += dx;
        t += dy;
        b += dy;
    }
    if (s.hflip)
        std::tie(l, r) = std::make_pair(s.videoWidth - r, s.videoWidth - l);
    if (s.vflip)
        std::tie(t, b) = std::make_pair(s.videoHeight - b, s.videoHeight - t);
    out = {l, t, r, b};
    return true;
}

// With divisor 2, {101, 51, 507, 457} gives the origin 50, 24 and the size 204 x 204: 25 goes down
// to 24, 203 up to 204.
SensorRoiPixels RoiSelectionInSensorPixels(const CameraRectF& selection, int divisor)
{
    const float d = float(divisor > 0 ? divisor : 1);
    const int l = int(selection[0] / d), t = int(selection[1] / d);
    const int w = int((selection[2] - selection[0]) / d), h = int((selection[3] - selection[1]) / d);
    SensorRoiPixels p;
    p.x = DownToEven(l);
    p.y = DownToEven(t);
    p.width = UpToEven(w);
    p.height = UpToEven(h);
    return p;
}
