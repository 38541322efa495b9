/*
 * Turns a focus position into a blur strength and applies zoom and blur to a picture in place.
 * LensDefocus yields a strength from 0 to 1, the scale ApplyLensOptics takes and converts to a box
 * radius. Magnification runs before the blur, so the radius counts pixels of the finished picture
 * whatever the zoom. The pixel helpers are templates on the sample type, which ApplyLensOptics
 * picks from the bit depth.
 */
#include "libs/velcor/bridge/LensOptics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velcor {

namespace {

// The box radius of the widest blur, in pixels.
constexpr double kWidestBlurRadius = 8.0;

// A running-sum box filter along one line of `count` pixels, `step` samples apart,
// three channels each; the ends repeat the edge pixel.
template <typename Sample>
void BoxLine(Sample* line, int count, std::ptrdiff_t step, int radius, std::vector<std::uint32_t>& scratch)
{
    // The line is copied first because the filter writes in place and still needs the old values
    // behind it.
    scratch.resize(std::size_t(count) * 3);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            scratch[std::size_t(i) * 3 + std::size_t(c)] = line[i * step + c];
    const int window = 2 * radius + 1;
    for (int c = 0; c < 3; ++c) {
        auto at = [&](int i) { return scratch[std::size_t(std::clamp(i, 0, count - 1)) * 3 + std::size_t(c)]; };
        std::uint64_t sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            line[i * step + c] = Sample((sum + std::uint64_t(window / 2)) / std::uint64_t(window));
            sum += at(i + radius + 1);
            sum -= at(i - radius);
        }
    }
}

// Rows first, then columns over the row result, which equals a square box at a cost independent of
// the radius.
template <typename Sample>
void Blur(Picture& frame, int radius)
{
    const int w = frame.Width(), h = frame.Height();
    const std::ptrdiff_t rowStep = std::ptrdiff_t(frame.Stride() / sizeof(Sample));
    auto* base = reinterpret_cast<Sample*>(frame.Data());
    std::vector<std::uint32_t> scratch;
    for (int y = 0; y < h; ++y)
        BoxLine(base + y * rowStep, w, 3, radius, scratch);
    for (int x = 0; x < w; ++x)
        BoxLine(base + x * 3, h, rowStep, radius, scratch);
}

template <typename Sample>
void Magnify(Picture& frame, double zoom)
{
    const int w = frame.Width(), h = frame.Height();
    const std::size_t stride = frame.Stride();
    std::vector<std::uint8_t> copy(frame.Data(), frame.Data() + frame.Bytes());
    // Maps a target pixel centre back to its source: for size 8 and zoom 2, pixel 0 reads 2 and
    // pixel 7 reads 5.
    auto source = [&](int i, int size) {
        return std::clamp(int(std::floor(size * 0.5 + (i + 0.5 - size * 0.5) / zoom)), 0, size - 1);
    };
    std::vector<int> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = source(x, w);
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const Sample*>(copy.data() + stride * std::size_t(source(y, h)));
        auto* to = reinterpret_cast<Sample*>(frame.Data() + stride * std::size_t(y));
        for (int x = 0; x < w; ++x)
            std::memcpy(to + x * 3, from + columns[std::size_t(x)] * 3, 3 * sizeof(Sample));
    }
}

} // namespace

double LensDefocus(int position, int best, int range)
{
    if (range <= 0 || position == best)
        return 0.0;
    // With a range of 400, 50 steps away gives 0.5 and 100 or more gives 1.
    return std::clamp(4.0 * std::abs(double(position) - best) / range, 0.0, 1.0);
}

void ApplyLensOptics(Picture& frame, double defocus, double zoom)
{
    if (!frame.IsValid() || frame.Width() < 1 || frame.Height() < 1)
        return;
    const bool wide = frame.BitsPerChannel() > 8;
    if (zoom > 1.0)
        wide ? Magnify<std::uint16_t>(frame, zoom) : Magnify<std::uint8_t>(frame, zoom);
    // A defocus of 0.5 gives radius 4; below 0.0625 it rounds to 0 and no blur runs.
    const int radius = int(std::lround(std::clamp(defocus, 0.0, 1.0) * kWidestBlurRadius));
    if (radius > 0)
        wide ? Blur<std::uint16_t>(frame, radius) : Blur<std::uint8_t>(frame, radius);
}

} // namespace velcor
