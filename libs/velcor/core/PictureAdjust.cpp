/*
 * Changes an 8-bit frame in place in up to three passes: tone through a lookup table, colour by
 * rotating and scaling the colour differences, then detail against a 3 x 3 mean. Each pass reads
 * the rounded and clamped output of the one before, so their order affects the result. A pass
 * whose settings are all neutral is skipped.
 */
#include "libs/velcor/core/PictureAdjust.h"

#include "libs/velcor/core/RowBands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velcor {

namespace {

// Rounds to nearest before clamping, so 127.5 gives 128 and -3 gives 0.
std::uint8_t PictureAdjustClamp8(double v)
{
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Brightness, contrast and gamma act on each sample alone: one table.
void ApplyTone(Picture& frame, const PictureAdjustment& a)
{
    std::array<std::uint8_t, 256> table;
    // The lower limit keeps a gamma of zero or below from dividing by zero or turning the curve
    // round.
    const double exponent = 1.0 / std::max(a.gamma, 0.01);
    for (int v = 0; v < 256; ++v) {
        // Clamping comes before the power because a negative base with a fractional exponent gives
        // NaN. With contrast 2, brightness 10 and gamma 2, level 100 becomes 82 here and 145 in
        // the table.
        const double linear = std::clamp((v - 128.0) * a.contrast + 128.0 + a.brightness, 0.0, 255.0);
        table[v] = PictureAdjustClamp8(255.0 * std::pow(linear / 255.0, exponent));
    }
    ForEachRowBand(frame.Height(), frame.Stride(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* p = frame.Row(y);
            for (int i = 0; i < frame.Width() * 3; ++i)
                p[i] = table[p[i]];
        }
    });
}

// Saturation and hue turn the colour difference (B - Y, R - Y) about the grey axis.
void ApplyColour(Picture& frame, const PictureAdjustment& a)
{
    const double radians = a.hueDegrees * 3.14159265358979323846 / 180.0;
    // Saturation is folded into the rotation terms, so one 2 x 2 product per pixel does both; at 0
    // both differences vanish and the pixel turns grey.
    const double c = std::cos(radians) * a.saturation, s = std::sin(radians) * a.saturation;
    ForEachRowBand(frame.Height(), frame.Stride(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* p = frame.Row(y);
            for (int x = 0; x < frame.Width(); ++x, p += 3) {
                const double luma = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
                const double cb = p[0] - luma, cr = p[2] - luma;
                const double cb2 = cb * c - cr * s, cr2 = cb * s + cr * c;
                p[0] = PictureAdjustClamp8(luma + cb2);
                p[2] = PictureAdjustClamp8(luma + cr2);
                // Green is solved from the luma equation so that the weighted sum of the three
                // changes is zero. Brightness therefore holds, except where a sample is clamped or
                // rounded.
                p[1] = PictureAdjustClamp8(luma - (0.114 * cb2 + 0.299 * cr2) / 0.587);
            }
        }
    });
}

// Sharpening adds the difference to the 3 x 3 mean; smoothing moves toward it.
void ApplyDetail(Picture& frame, double amount)
{
    const int w = frame.Width(), h = frame.Height(), n = w * 3;
    if (w < 3 || h < 3)
        return;
    // Rows are overwritten as the loop goes down, so the unmodified samples of this row and the
    // one above are kept in copies. The row below is still untouched and is read directly.
    std::vector<std::uint8_t> above(n), current(n);
    std::copy_n(frame.Row(0), n, above.begin());
    for (int y = 1; y + 1 < h; ++y) {
        std::copy_n(frame.Row(y), n, current.begin());
        const std::uint8_t* below = frame.Row(y + 1);
        std::uint8_t* out = frame.Row(y);
        // A step of 3 reaches the same colour in the neighbouring pixel. Starting and ending one
        // pixel in keeps the window inside the row, so the border pixels keep their values.
        for (int i = 3; i < n - 3; ++i) {
            const int sum = above[i - 3] + above[i] + above[i + 3] + current[i - 3] + current[i] + current[i + 3] +
                            below[i - 3] + below[i] + below[i + 3];
            const double mean = sum / 9.0;
            // For a sample of 100 with a mean of 90, amount 0.5 gives 105 and amount -1 gives 90.
            out[i] = PictureAdjustClamp8(current[i] + amount * (current[i] - mean));
        }
        above.swap(current);
    }
}

} // namespace

bool PictureAdjustment::IsNeutral() const
{
    return brightness == 0 && contrast == 1.0 && gamma == 1.0 && saturation == 1.0 && hueDegrees == 0.0 &&
           detail == 0.0;
}

void ApplyPictureAdjustment(Picture& frame, const PictureAdjustment& a)
{
    if (frame.BitsPerChannel() != 8 || a.IsNeutral())
        return;
    if (a.brightness != 0 || a.contrast != 1.0 || a.gamma != 1.0)
        ApplyTone(frame, a);
    if (a.saturation != 1.0 || a.hueDegrees != 0.0)
        ApplyColour(frame, a);
    // At -1 the result is exactly the mean; anything lower would overshoot it and invert the
    // detail.
    if (a.detail != 0.0)
        ApplyDetail(frame, std::clamp(a.detail, -1.0, 4.0));
}

} // namespace velcor
