#include "imaging/DibHistogram.h"

#include "imaging/FilterSupport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Several threads count slices of rows into their own bins; the totals are summed
// under a lock at the end of each slice.
struct SharedTotals
{
    std::mutex lock;
    std::vector<std::uint32_t> bins;
    bool grey = true;

    void Add(const std::vector<std::uint32_t>& local, bool localGrey)
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (std::size_t i = 0; i < bins.size(); ++i)
            bins[i] += local[i];
        grey = grey && localGrey;
    }
};

int Rows(const PackedDib* dib) { return dib->biHeight < 0 ? -dib->biHeight : dib->biHeight; }

void CountGrey8(const PackedDib* dib, SharedTotals& totals)
{
    const std::size_t stride = DibStride(dib);
    const std::uint8_t* bits = DibBits(dib);
    const int width = dib->biWidth;
    imaging_detail::ParallelRows(0, Rows(dib), imaging_detail::MinRowsPerSlice(stride), [&](int first, int last) {
        // Four sets of counters, so that runs of one value do not wait on each other.
        std::vector<std::uint32_t> counts(4 * 256, 0);
        for (int y = first; y < last; ++y) {
            const std::uint8_t* p = bits + std::size_t(y) * stride;
            int x = 0;
            for (; x + 4 <= width; x += 4) {
                ++counts[p[x]];
                ++counts[256 + p[x + 1]];
                ++counts[512 + p[x + 2]];
                ++counts[768 + p[x + 3]];
            }
            for (; x < width; ++x)
                ++counts[p[x]];
        }
        for (int i = 0; i < 256; ++i)
            counts[i] += counts[256 + i] + counts[512 + i] + counts[768 + i];
        counts.resize(256);
        totals.Add(counts, true);
    });
}

// Counts one row of 24-bit pixels into four sets of blue, green and red counters
// (pixel x into set x % 4), so that neighbouring pixels of one level do not wait on
// each other's increments. With `checkGrey` it also returns whether every pixel of
// the row is grey; without, it returns true and spends nothing on the test.
template <bool checkGrey>
bool CountRgb24Row(const std::uint8_t* p, int width, std::uint32_t* counts)
{
    std::uint32_t* set0 = counts;
    std::uint32_t* set1 = counts + 3 * 256;
    std::uint32_t* set2 = counts + 6 * 256;
    std::uint32_t* set3 = counts + 9 * 256;
    unsigned difference = 0;
    int x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        ++set0[p[0]], ++set0[256 + p[1]], ++set0[512 + p[2]];
        ++set1[p[3]], ++set1[256 + p[4]], ++set1[512 + p[5]];
        ++set2[p[6]], ++set2[256 + p[7]], ++set2[512 + p[8]];
        ++set3[p[9]], ++set3[256 + p[10]], ++set3[512 + p[11]];
        if constexpr (checkGrey)
            for (int i = 0; i < 12; i += 3)
                difference |= (unsigned(p[i]) ^ p[i + 1]) | (unsigned(p[i + 1]) ^ p[i + 2]);
    }
    for (; x < width; ++x, p += 3) {
        ++set0[p[0]], ++set0[256 + p[1]], ++set0[512 + p[2]];
        if constexpr (checkGrey)
            difference |= (unsigned(p[0]) ^ p[1]) | (unsigned(p[1]) ^ p[2]);
    }
    return difference == 0;
}

void CountRgb24(const PackedDib* dib, SharedTotals& totals)
{
    const std::size_t stride = DibStride(dib);
    const std::uint8_t* bits = DibBits(dib);
    const int width = dib->biWidth;
    imaging_detail::ParallelRows(0, Rows(dib), imaging_detail::MinRowsPerSlice(stride), [&](int first, int last) {
        // Four sets of blue, green and red counters; the test for grey runs only
        // until the first coloured row.
        std::vector<std::uint32_t> counts(4 * 3 * 256, 0);
        bool grey = true;
        int y = first;
        for (; y < last && grey; ++y)
            grey = CountRgb24Row<true>(bits + std::size_t(y) * stride, width, counts.data());
        for (; y < last; ++y)
            CountRgb24Row<false>(bits + std::size_t(y) * stride, width, counts.data());
        // Stored blue, green, red; the totals hold red, green, blue.
        std::vector<std::uint32_t> local(3 * 256, 0);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const std::size_t at = std::size_t(c * 256 + i);
                local[std::size_t((2 - c) * 256 + i)] =
                    counts[at] + counts[3 * 256 + at] + counts[6 * 256 + at] + counts[9 * 256 + at];
            }
        totals.Add(local, grey);
    });
}

void CountDeepRgb(const PackedDib* dib, int channelBits, SharedTotals& totals)
{
    const std::size_t stride = DibStride(dib);
    const std::uint8_t* bits = DibBits(dib);
    const int width = dib->biWidth;
    const std::size_t levels = std::size_t(1) << channelBits;
    const unsigned maximum = unsigned(levels - 1);
    imaging_detail::ParallelRows(0, Rows(dib), imaging_detail::MinRowsPerSlice(stride), [&](int first, int last) {
        std::vector<std::uint32_t> counts(3 * levels, 0);
        std::uint32_t* red = counts.data();
        std::uint32_t* green = red + levels;
        std::uint32_t* blue = green + levels;
        unsigned difference = 0;
        for (int y = first; y < last; ++y) {
            const std::uint8_t* p = bits + std::size_t(y) * stride;
            for (int x = 0; x < width; ++x, p += 6) {
                std::uint16_t s[3];
                std::memcpy(s, p, sizeof s); // blue, green, red, little-endian
                // A sample beyond the channel's range (a foreign file) counts at the top.
                const unsigned b = std::min<unsigned>(s[0], maximum);
                const unsigned g = std::min<unsigned>(s[1], maximum);
                const unsigned r = std::min<unsigned>(s[2], maximum);
                ++blue[b];
                ++green[g];
                ++red[r];
                difference |= (b ^ g) | (g ^ r);
            }
        }
        totals.Add(counts, difference == 0);
    });
}

} // namespace

bool ComputeDibHistogram(const PackedDib* dib, DibHistogram& out)
{
    out = DibHistogram();
    if (!dib || dib->biWidth <= 0 || dib->biHeight == 0)
        return false;
    SharedTotals totals;
    const int bitCount = dib->biBitCount;
    if (bitCount == 8 && DibIsGrayPalette(dib)) {
        totals.bins.assign(256, 0);
        CountGrey8(dib, totals);
        out.bitsPerChannel = 8;
    } else if (bitCount == 24) {
        totals.bins.assign(3 * 256, 0);
        CountRgb24(dib, totals);
        out.bitsPerChannel = 8;
        out.monochrome = totals.grey ? 1 : 0;
    } else if (DibIsHighDepth(bitCount)) {
        const int channelBits = bitCount / 3;
        totals.bins.assign(3 * (std::size_t(1) << channelBits), 0);
        CountDeepRgb(dib, channelBits, totals);
        out.bitsPerChannel = channelBits;
        out.monochrome = totals.grey ? 1 : 0;
    } else {
        return false;
    }
    out.bins = std::move(totals.bins);
    return true;
}
