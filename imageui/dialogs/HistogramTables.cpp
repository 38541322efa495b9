/*
 * Counts how many pixels of an image fall on each level of four channels and answers range queries
 * from those counts. Compute walks the pixels once to fill the counts, then derives the maxima and
 * running sums from them, so RangeCount depends on Compute having run. A range then costs one
 * addition and one subtraction, whatever its width.
 */
#include "imageui/dialogs/HistogramTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The fraction is cut off, not rounded: 200, 100, 50 gives 72 + 53 + 5.5 = 130.5, so level 130.
int LuminanceLevel(int r, int g, int b) { return std::min(255, int(0.36 * r + 0.53 * g + 0.11 * b)); }

} // namespace

void HistogramTables::Compute(const PackedDib* image)
{
    if (image && image->biWidth > 0 && image->biHeight != 0) {
        const int bits = image->biBitCount;
        const int width = image->biWidth;
        const int height = std::abs(image->biHeight);
        const RGBQUAD* table = DibColorTable(image);
        const std::uint32_t tableSize = DibColorTableSize(image);
        auto add = [this](int r, int g, int b) {
            ++counts[Red][std::size_t(r)];
            ++counts[Green][std::size_t(g)];
            ++counts[Blue][std::size_t(b)];
            ++counts[Luminance][std::size_t(LuminanceLevel(r, g, b))];
        };
        if (bits == 1 || bits == 4 || bits == 8) {
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = DibRow(image, y);
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0.
                    const int shift = 8 - bits * (x % perByte + 1);
                    const std::uint32_t index = (row[x / perByte] >> shift) & mask;
                    // An index past the table has no colour: it is not counted.
                    if (index < tableSize)
                        add(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
                }
            }
        } else if (bits == 24) {
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* p = DibRow(image, y);
                // Pixels are stored blue, green, red.
                for (int x = 0; x < width; ++x, p += 3)
                    add(p[2], p[1], p[0]);
            }
        }
    }
    for (std::size_t c = 0; c < 4; ++c) {
        std::int32_t sum = 0;
        for (std::size_t level = 0; level < 256; ++level) {
            maxima[c] = std::max(maxima[c], counts[c][level]);
            sum += counts[c][level];
            sums[c][level] = sum;
        }
    }
}

std::int32_t HistogramTables::RangeCount(int channel, int low, int high) const
{
    const auto c = std::size_t(std::clamp(channel, 0, 3));
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    // Adding counts[low] back keeps `low` included without reading sums[low - 1], which does not
    // exist for level 0. Counts 5, 2, 7 have sums 5, 7, 14, so levels 1 to 2 give 14 + 2 - 7 = 9.
    return sums[c][std::size_t(high)] + counts[c][std::size_t(low)] - sums[c][std::size_t(low)];
}

double HistogramPercent(std::int64_t count, std::int64_t total)
{
    return total > 0 ? double(count) * 100.0 / double(total) : 0.0;
}
