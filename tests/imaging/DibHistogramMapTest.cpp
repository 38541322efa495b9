/*
 * Checks histogram-based tone mappings on small images whose results can be worked out by hand,
 * then checks that the combined enhancement entry point reaches the same code. Expected values
 * come from the cumulative share of pixels (cdf) at or below a level, recomputed in the tests or
 * written as short formulas. The mappings change the image in place, so tests that need the
 * original levels clone the image or copy its bytes first. Whole-image and tiled mappings sit in
 * two parallel tables, which the last test also uses as its reference results.
 */
#include "imaging/DibConvolve.h"
#include "imaging/DibEnhance.h"
#include "imaging/DibHistogramMap.h"
#include "imaging/DibRankFilter.h"

#include "FilterImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

using namespace filter_test;

namespace {

using Whole = int (*)(PackedDib*);
using Tiled = int (*)(PackedDib*, int);
// The position in this table is also the mapping number that DibEnhanceFilter takes, and kTiled
// must keep the same order: index 3 is the stretch in both. Tests of the curves alone loop over
// the first three entries.
const Whole kWhole[] = {DibEqualize, DibEqualizeLog, DibEqualizeExp, DibStretch};
const Tiled kTiled[] = {DibLocalEqualize, DibLocalEqualizeLog, DibLocalEqualizeExp, DibLocalStretch};

// An 8-bit or grey 24-bit image of the levels, row by row from the top.
DibHandle Levels(int width, int height, int bits, const std::vector<int>& levels)
{
    // The list needs at least width * height entries, since pixel (x, y) reads entry y * width +
    // x. The third argument, the channel, is ignored, so a 24-bit image gets equal channels.
    return MakeImage(width, height, bits, [&](int x, int y, int) { return levels[std::size_t(y * width + x)]; });
}

// Builds the level list from runs. The counts should add up to the pixel count of the image made
// from it, such as 3 + 47 + 47 + 3 = 100 for 10 x 10.
std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs) // (count, level)
{
    std::vector<int> out;
    for (const auto& [count, level] : runs)
        out.insert(out.end(), std::size_t(count), level);
    return out;
}

TEST(HistogramMap, StretchBoundsAtAShareOfExactlyThreePercent)
{
    // cdf is exactly 0.03 from level 40 on and 0.97 from level 80 on: 8-bit images
    // take neither as a bound (lo 60, hi 79), 24-bit ones take both (lo 40, hi 249).
    const std::vector<int> levels = Repeat({{3, 40}, {47, 60}, {47, 80}, {3, 250}});
    const DibHandle grey = Levels(10, 10, 8, levels), colour = Levels(10, 10, 24, levels);
    ASSERT_EQ(DibStretch(grey.get()), 1);
    ASSERT_EQ(DibStretch(colour.get()), 1);
    // Each row holds a level, its 8-bit result and its 24-bit result. With bounds 40 and 249 the
    // span is 209, so level 60 becomes 20 * 255 / 209 = 24 and level 80 becomes 48. At 8 bits, 60
    // sits on the low bound and gives 0, while 80 is past the high bound of 79 and gives 255.
    const std::array<std::array<int, 3>, 4> want = {{{40, 0, 0}, {60, 0, 20 * 255 / 209}, {80, 255, 40 * 255 / 209},
                                                     {250, 255, 255}}};
    for (const auto& [level, wantGrey, wantColour] : want) {
        // The first pixel of each level stands for the whole run: index 50 for level 80 is column
        // 0 of row 5.
        const auto it = std::find(levels.begin(), levels.end(), level);
        const int i = int(it - levels.begin());
        EXPECT_EQ(At(grey.get(), i % 10, i / 10), wantGrey) << level;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(colour.get(), i % 10, i / 10, c), wantColour) << level;
    }
}

TEST(HistogramMap, StretchOverASingleLevelKeepsThatLevel)
{
    // lo and hi are both 20 on the 8-bit image.
    const std::vector<int> levels = Repeat({{3, 10}, {50, 20}, {47, 21}});
    const DibHandle image = Levels(10, 10, 8, levels);
    // Equal bounds leave a span of zero, which cannot be divided by. Levels below the bound still
    // go to 0 and levels above it to 255; the level on it is kept.
    ASSERT_EQ(DibStretch(image.get()), 1);
    EXPECT_EQ(At(image.get(), 0, 0), 0);
    EXPECT_EQ(At(image.get(), 5, 0), 20);
    EXPECT_EQ(At(image.get(), 9, 9), 255);
}

TEST(HistogramMap, CurvesOfTheWholeImage)
{
    // Four levels in equal shares: cdf 0.25, 0.5, 0.75, 1.
    const std::vector<int> levels = Repeat({{4, 10}, {4, 20}, {4, 30}, {4, 40}});
    // Equalize, log and exp in the order of kWhole, each taking a cdf to a level. At cdf 0.25 they
    // give 63, 186 and 1 after truncation; at 0.5 the exponential curve gives 13 where the linear
    // one gives 127.
    const std::function<double(double)> curves[] = {
        [](double p) { return p * 255; },
        [](double p) { return 50 * std::log(1 + 163.3133 * p); },
        [](double p) { return std::exp(p * std::log(std::exp(1.0) + 255)) - std::exp(1.0); },
    };
    for (int m = 0; m < 3; ++m)
        for (const int bits : {8, 24}) {
            const DibHandle image = Levels(4, 4, bits, levels);
            ASSERT_EQ(kWhole[m](image.get()), 1);
            // Row i holds level 10 * (i + 1) throughout, so column 0 is enough to read the result
            // for cdf 0.25 * (i + 1).
            for (int i = 0; i < 4; ++i) {
                const int want = std::clamp(int(curves[m](0.25 * (i + 1))), 0, 255);
                EXPECT_EQ(At(image.get(), 0, i, bits == 24 ? 2 : 0), want) << m << " level " << levels[std::size_t(4 * i)];
            }
        }
    // Other depths are refused.
    const DibHandle deep(DibCreate(4, 4, 48));
    EXPECT_EQ(DibEqualize(deep.get()), 0);
    EXPECT_EQ(DibEqualize(nullptr), 0);
}

TEST(HistogramMap, TilesLaidFromTheTopWithRemaindersJoiningTheLastRowAndColumn)
{
    // 10 x 7 pixels in tiles of 3: columns 0-2, 3-5, 6-9 and rows 0-2, 3-6 from the top.
    const DibHandle before = RandomImage(10, 7, 8, 12);
    const DibHandle image = Clone(before.get());
    ASSERT_EQ(DibLocalEqualize(image.get(), 3), 1);
    // The edges are the expected layout: 10 / 3 leaves one spare column and 7 / 3 one spare row,
    // so the last tiles are 4 pixels wide or high instead of 3.
    const int columnEdges[] = {0, 3, 6, 10}, rowEdges[] = {0, 3, 7};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            std::array<int, 256> histogram{};
            int n = 0;
            for (int y = rowEdges[i]; y < rowEdges[i + 1]; ++y)
                for (int x = columnEdges[j]; x < columnEdges[j + 1]; ++x, ++n)
                    ++histogram[At(before.get(), x, y)];
            for (int y = rowEdges[i]; y < rowEdges[i + 1]; ++y)
                for (int x = columnEdges[j]; x < columnEdges[j + 1]; ++x) {
                    int below = 0;
                    for (int k = 0; k <= At(before.get(), x, y); ++k)
                        below += histogram[std::size_t(k)];
                    // The pixel's own level is included in the count. With 5 of 9 pixels at or
                    // below it, the result is 5 / 9 * 255 = 141.67, truncated to 141.
                    EXPECT_EQ(At(image.get(), x, y), int(double(below) / n * 255)) << x << ", " << y;
                }
        }
}

TEST(HistogramMap, ColourTilesScaleEachPixelByItsOwnLuminance)
{
    // One tile of three columns (B, G, R): luminance 21.85 (level 21), 48.15 (level
    // 48) and 0, in equal shares.
    static const int colours[3][3] = {{10, 20, 30}, {60, 50, 40}, {0, 0, 0}};
    const DibHandle image = MakeImage(3, 3, 24, [](int x, int, int c) { return colours[x][c]; });
    ASSERT_EQ(DibLocalEqualize(image.get(), 3), 1);
    const double luminance[2] = {0.299 * 30 + 0.587 * 20 + 0.114 * 10, 0.299 * 40 + 0.587 * 50 + 0.114 * 60};
    // Black counts at level 0 (cdf 1/3); the two colours at 2/3 and 1.
    const int f[2] = {int(2.0 / 3.0 * 255), 255};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c) {
                // The factor uses the unrounded luminance, although the pixel is counted at the
                // truncated level. The first colour is scaled by 170 / 21.85, so its blue 10
                // becomes 77; the second by 255 / 48.15, so its blue 60 would reach 317 and is
                // capped at 255.
                const int want = std::min(255, int(colours[x][c] * (f[x] / luminance[x])));
                EXPECT_EQ(At(image.get(), x, y, c), want) << x << ", " << c;
            }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(At(image.get(), 2, 1, c), 0);
}

TEST(HistogramMap, ImagesThatChangeUnderNoMapping)
{
    for (const int bits : {8, 24}) {
        // Smaller than one tile in either direction.
        for (const auto& [w, h] : {std::pair{5, 20}, {20, 5}}) {
            const DibHandle image = RandomImage(w, h, bits, 1);
            const Bytes before = PixelBytes(image.get());
            for (Tiled map : kTiled) {
                // Having nothing to map still counts as success: the return value is 1 and the
                // bytes stay as they were.
                EXPECT_EQ(map(image.get(), 6), 1);
                EXPECT_EQ(PixelBytes(image.get()), before);
            }
        }
        // A uniform tile has no range to stretch.
        const DibHandle flat = Uniform(8, 8, bits, 90);
        const Bytes flatBefore = PixelBytes(flat.get());
        EXPECT_EQ(DibLocalStretch(flat.get(), 4), 1);
        EXPECT_EQ(PixelBytes(flat.get()), flatBefore);
    }
    // Black 24-bit images stay black under the tile mappings (Y = 0 scales by
    // nothing) and the whole-image stretch (lo 0, hi 255). The whole-image curves
    // put level 0 at cdf 1, where each of them gives 255.
    const DibHandle black = Uniform(9, 9, 24, 0);
    const Bytes blackBytes = PixelBytes(black.get());
    EXPECT_EQ(DibStretch(black.get()), 1);
    EXPECT_EQ(PixelBytes(black.get()), blackBytes);
    for (int m = 0; m < 3; ++m) {
        const DibHandle curve = Clone(black.get());
        EXPECT_EQ(kWhole[m](curve.get()), 1);
        EXPECT_EQ(At(curve.get(), 4, 4, 1), 255) << m;
    }
    for (Tiled map : kTiled) {
        EXPECT_EQ(map(black.get(), 3), 1);
        EXPECT_EQ(PixelBytes(black.get()), blackBytes);
    }
}

TEST(HistogramMap, LocalStretchLeavesATileOfFewerThanFiveLevels)
{
    // Left tile: a ramp stretched to the full range; right tile: levels 100 to 103,
    // whose range is below 5 levels, stays.
    const DibHandle image = MakeImage(8, 4, 8, [](int x, int y, int) { return x < 4 ? 10 * (4 * y + x) : 100 + x % 4; });
    const DibHandle before = Clone(image.get());
    ASSERT_EQ(DibLocalStretch(image.get(), 4), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            EXPECT_EQ(At(image.get(), x, y), At(before.get(), x, y));
    EXPECT_EQ(At(image.get(), 0, 0), 0);
    EXPECT_EQ(At(image.get(), 3, 3), 255);
}

TEST(DibEnhanceFilter, KindsReachTheirFilters)
{
    const DibHandle source = RandomImage(20, 14, 24, 21);
    // Runs the combined filter and the direct call on separate clones of one source and compares
    // the bytes. The fixed arguments 2, 8, 6 and 30 reappear in the direct calls where a kind uses
    // them: 2 and 8 in the convolutions, 6 as the tile size and 30 in the rank filter of kind 8.
    const auto same = [&](auto direct, int sizeIndex, int kind, int local = 0, int mapping = 0) {
        const DibHandle a = Clone(source.get()), b = Clone(source.get());
        EXPECT_EQ(DibEnhanceFilter(a.get(), sizeIndex, 2, 8, 6, 30, kind, local, mapping), 1);
        direct(b.get());
        EXPECT_EQ(PixelBytes(a.get()), PixelBytes(b.get())) << "kind " << kind << " size " << sizeIndex;
    };
    const auto convolve = [](const char16_t* name) {
        return [name](PackedDib* d) { DibConvolve(d, FindBuiltinKernel(name), 2, 8); };
    };
    same(convolve(u"lopass 5x5"), 1, 0);
    same(convolve(u"hipass 3x3"), 0, 1);
    same(convolve(u"gauss 7x7"), 2, 2);
    same(convolve(u"higauss 9x9"), 2, 3);
    same(convolve(u"unsharp 5x5"), 1, 5);
    // Kind 7 uses 50 here even though 30 is passed, whereas kind 8 takes the 30.
    same([](PackedDib* d) { DibRankFilter(d, 5, 2, 50); }, 1, 7);
    same([](PackedDib* d) { DibRankFilter(d, 7, 2, 30); }, 2, 8);
    for (int m = 0; m < 4; ++m) {
        // Size index 9 would be out of range for a sized filter; kind 4 has to accept it because
        // the mappings do not use a size.
        same([m](PackedDib* d) { kWhole[m](d); }, 9, 4, 0, m);
        same([m](PackedDib* d) { kTiled[m](d, 6); }, 9, 4, 1, m);
    }

    const DibHandle image = Clone(source.get());
    const Bytes before = PixelBytes(image.get());
    // Columns are size index, kind, local and mapping. The rows try unknown kinds 6 and 9, size
    // indexes 3 and -1, a local flag of 2, and mappings 4 and -1; each must return 0 and leave the
    // pixels untouched.
    const std::array<int, 4> refused[] = {{0, 6, 0, 0}, {0, 9, 0, 0}, {3, 0, 0, 0}, {-1, 7, 0, 0},
                                          {0, 4, 2, 0}, {0, 4, 0, 4}, {0, 4, 1, -1}};
    for (const auto& [sizeIndex, kind, local, mapping] : refused) {
        EXPECT_EQ(DibEnhanceFilter(image.get(), sizeIndex, 1, 10, 6, 50, kind, local, mapping), 0) << kind;
        EXPECT_EQ(PixelBytes(image.get()), before);
    }
}

} // namespace
