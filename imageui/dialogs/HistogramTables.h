#pragma once
// The count tables behind the histogram dialog: per channel (0 luminance, 1 red,
// 2 green, 3 blue, the order of the dialog's channel list) the pixels of each
// level, the largest count and the running sums, and the pixel count and share of
// a range of levels.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>

struct HistogramTables
{
    enum : int { Luminance = 0, Red = 1, Green = 2, Blue = 3 };

    std::array<std::array<std::int32_t, 256>, 4> counts{};
    // Entry i: the counts of levels 0..i.
    std::array<std::array<std::int32_t, 256>, 4> sums{};
    std::array<std::int32_t, 4> maxima{};

    // Adds the image's pixels: 1-, 4- and 8-bit images through their colour table,
    // 24-bit images by their bytes; other depths add nothing. The luminance level is
    // int(0.36 R + 0.53 G + 0.11 B). Then the maxima and running sums.
    void Compute(const PackedDib* image);

    // The pixels from `low` to `high`, both included, of one channel.
    std::int32_t RangeCount(int channel, int low, int high) const;
};

// count × 100 / total; 0 for an image without pixels.
double HistogramPercent(std::int64_t count, std::int64_t total);
