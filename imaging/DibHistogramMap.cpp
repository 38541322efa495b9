/*
 * Remaps the levels of 8- and 24-bit images in place through functions of the cumulative
 * histogram. Both drivers follow one path: Count gathers a histogram over an area, Cumulative
 * turns it into shares, and Table or Curve turns the shares into new levels that are written back
 * over the same area. MapWhole does this once for the image, MapTiles once for each tile. An area
 * is counted completely before its first pixel changes, and tiles do not overlap, so every
 * histogram describes unmodified pixels.
 */
#include "imaging/DibHistogramMap.h"

#include "imaging/FilterSupport.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace imaging_detail;

namespace {

enum class Mapping { Equalize, Log, Exp, Stretch };

using DibHistogramMapHistogram = std::array<std::uint64_t, 256>;
using Cdf = std::array<double, 256>;

// The bytes are stored blue, green, red, so the red weight goes with p[2].
double DibHistogramMapLuminance(const std::uint8_t* p)
{
    return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
}

// The level a pixel is counted at.
int Level(const std::uint8_t* p, int bpp)
{
    // The luminance is truncated, not rounded: pure red gives 76.245 and is counted at 76. Code
    // that looks a pixel up in the cdf must truncate the same way to hit its own bin.
    return bpp == 1 ? p[0] : int(DibHistogramMapLuminance(p));
}

Cdf Cumulative(const DibHistogramMapHistogram& histogram)
{
    std::uint64_t total = 0;
    for (std::uint64_t n : histogram)
        total += n;
    Cdf cdf{};
    std::uint64_t running = 0;
    for (int k = 0; k < 256; ++k) {
        running += histogram[std::size_t(k)];
        // Sums stay integers until this division, so the last entry is exactly 1 for a non-empty
        // area. An empty area gives all zeros instead of dividing by zero.
        cdf[std::size_t(k)] = total ? double(running) / double(total) : 0.0;
    }
    return cdf;
}

double Clamp255(double v)
{
    return std::clamp(v, 0.0, 255.0);
}

// f(k) of the three curves, clamped, not yet truncated.
double Curve(Mapping mapping, double cdf)
{
    const double e = std::exp(1.0);
    // The clamp matters at the ends: Log reaches about 255.09 at cdf 1, and Exp starts at 1 - e,
    // about -1.72, at cdf 0. For cdf 0.5 the curves give 127.5, about 220.7 and about 13.3.
    switch (mapping) {
    case Mapping::Equalize: return Clamp255(cdf * 255.0);
    case Mapping::Log: return Clamp255(50.0 * std::log(1.0 + 163.3133 * cdf));
    case Mapping::Exp: return Clamp255(std::exp(cdf * std::log(e + 255.0)) - e);
    case Mapping::Stretch: break;
    }
    return 0;
}

// The linear stretch of level k between lo and hi; a single-level range keeps k.
int StretchLevel(int k, int lo, int hi)
{
    // After the two range tests k lies within lo..hi, so the divisor below can only be zero when
    // the bounds are equal, which is tested first. With lo 50 and hi 200, level 125 gives 75 * 255
    // / 150 = 127.
    if (k < lo)
        return 0;
    if (k > hi)
        return 255;
    if (hi == lo)
        return k;
    return std::clamp((k - lo) * 255 / (hi - lo), 0, 255);
}

// The 256-entry table of a mapping.
std::array<std::uint8_t, 256> Table(Mapping mapping, const Cdf& cdf, int lo, int hi)
{
    std::array<std::uint8_t, 256> table{};
    for (int k = 0; k < 256; ++k)
        table[std::size_t(k)] = std::uint8_t(mapping == Mapping::Stretch ? StretchLevel(k, lo, hi)
                                                                          : int(Curve(mapping, cdf[std::size_t(k)])));
    return table;
}

// A rectangle of block rows [rowFirst, rowEnd) and columns [colFirst, colEnd).
struct Area
{
    int rowFirst, rowEnd, colFirst, colEnd;
};

template <typename F>
void DibHistogramMapForEachPixel(PackedDib* dib, const Area& area, F f)
{
    // f gets a pointer to the pixel's first byte and may write through it. Rows are taken in
    // stored order, and the padding at the end of a row is not visited.
    const std::size_t stride = DibStride(dib);
    const int bpp = dib->biBitCount / 8;
    std::uint8_t* bits = DibBits(dib);
    for (int y = area.rowFirst; y < area.rowEnd; ++y) {
        std::uint8_t* p = bits + std::size_t(y) * stride + std::size_t(area.colFirst) * std::size_t(bpp);
        for (int x = area.colFirst; x < area.colEnd; ++x, p += bpp)
            f(p);
    }
}

DibHistogramMapHistogram Count(PackedDib* dib, const Area& area)
{
    DibHistogramMapHistogram histogram{};
    const int bpp = dib->biBitCount / 8;
    DibHistogramMapForEachPixel(dib, area, [&](const std::uint8_t* p) { ++histogram[std::size_t(Level(p, bpp))]; });
    return histogram;
}

int MapWhole(PackedDib* dib, Mapping mapping)
{
    if (!dib || !IsGreyOrRgb(dib))
        return 0;
    const bool grey = dib->biBitCount == 8;
    const Area all{0, dib->biHeight, 0, dib->biWidth};
    const Cdf cdf = Cumulative(Count(dib, all));
    // These defaults stand when no level meets a test: if all pixels are level 0, the cdf is 1
    // everywhere and hi stays 255.
    int lo = 0, hi = 255;
    if (mapping == Mapping::Stretch) {
        // 8-bit images take the bounds strictly inside the shares, 24-bit ones with them.
        for (int k = 0; k < 256; ++k)
            if (grey ? cdf[std::size_t(k)] > 0.03 : cdf[std::size_t(k)] >= 0.03) {
                lo = k;
                break;
            }
        // The cdf never falls as k grows, so scanning down from the top finds the last level still
        // under the upper share.
        for (int k = 255; k >= 0; --k)
            if (grey ? cdf[std::size_t(k)] < 0.97 : cdf[std::size_t(k)] <= 0.97) {
                hi = k;
                break;
            }
    }
    const auto table = Table(mapping, cdf, lo, hi);
    const int bpp = dib->biBitCount / 8;
    // All three channels of a 24-bit pixel use the one table built from luminance, so equal
    // channels stay equal.
    DibHistogramMapForEachPixel(dib, all, [&](std::uint8_t* p) {
        for (int c = 0; c < bpp; ++c)
            p[c] = table[p[c]];
    });
    return 1;
}

// Multiplies a 24-bit pixel by f / Y of its luminance; black stays black.
void Scale(std::uint8_t* p, double y, double f)
{
    if (y <= 0)
        return;
    // One factor for the three channels keeps their proportions, apart from truncation and the
    // clamp: doubling a red of 200 stops at 255.
    const double factor = f / y;
    for (int c = 0; c < 3; ++c)
        p[c] = std::uint8_t(Clamp255(p[c] * factor));
}

int MapTiles(PackedDib* dib, int tileSize, Mapping mapping)
{
    if (!dib)
        return 0;
    if (!IsGreyOrRgb(dib) || tileSize <= 0)
        return 1;
    const int width = dib->biWidth, height = dib->biHeight;
    const int columns = width / tileSize, rows = height / tileSize;
    if (columns == 0 || rows == 0)
        return 1;
    const bool grey = dib->biBitCount == 8;
    // The local stretch carries its bounds over tiles that have none of their own.
    int lo = 0, hi = 255;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // Tile row 0 is the top of the picture and takes the highest block rows. For height
            // 100 and tile size 30 the rows are 70..100, 40..70 and 0..40, the last one absorbing
            // the remainder.
            const Area tile{i == rows - 1 ? 0 : height - (i + 1) * tileSize, height - i * tileSize, j * tileSize,
                            j == columns - 1 ? width : (j + 1) * tileSize};
            const Cdf cdf = Cumulative(Count(dib, tile));
            if (mapping == Mapping::Stretch) {
                for (int k = 0; k < 256; ++k)
                    if (cdf[std::size_t(k)] > 0.03) {
                        lo = k;
                        break;
                    }
                for (int k = 0; k < 256; ++k)
                    if (cdf[std::size_t(k)] >= 0.97) {
                        hi = k == 0 ? 0 : k - 1;
                        break;
                    }
                // This also catches a tile of one level, where hi ends up below lo, and it keeps
                // the divisor hi - lo used below at 5 or more.
                if (hi - lo < 5)
                    continue;
            }
            if (grey) {
                const auto table = Table(mapping, cdf, lo, hi);
                DibHistogramMapForEachPixel(dib, tile, [&](std::uint8_t* p) { p[0] = table[p[0]]; });
            } else if (mapping == Mapping::Stretch) {
                DibHistogramMapForEachPixel(dib, tile, [&](std::uint8_t* p) {
                    const double y = DibHistogramMapLuminance(p);
                    const double f = y < lo ? 0.0 : y > hi ? 255.0 : (y - lo) * 255.0 / (hi - lo);
                    Scale(p, y, f);
                });
            } else {
                DibHistogramMapForEachPixel(dib, tile, [&](std::uint8_t* p) {
                    const double y = DibHistogramMapLuminance(p);
                    // The cdf index is truncated as in Level, and the curve value is cut to a
                    // whole level as in Table.
                    Scale(p, y, std::trunc(Curve(mapping, cdf[std::size_t(int(y))])));
                });
            }
        }
    return 1;
}

} // namespace

int DibEqualize(PackedDib* dib) { return MapWhole(dib, Mapping::Equalize); }
int DibEqualizeLog(PackedDib* dib) { return MapWhole(dib, Mapping::Log); }
int DibEqualizeExp(PackedDib* dib) { return MapWhole(dib, Mapping::Exp); }
int DibStretch(PackedDib* dib) { return MapWhole(dib, Mapping::Stretch); }

int DibLocalEqualize(PackedDib* dib, int tileSize) { return MapTiles(dib, tileSize, Mapping::Equalize); }
int DibLocalEqualizeLog(PackedDib* dib, int tileSize) { return MapTiles(dib, tileSize, Mapping::Log); }
int DibLocalEqualizeExp(PackedDib* dib, int tileSize) { return MapTiles(dib, tileSize, Mapping::Exp); }
int DibLocalStretch(PackedDib* dib, int tileSize) { return MapTiles(dib, tileSize, Mapping::Stretch); }
