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

void CountRgb24(const PackedDib* dib, SharedTotals& totals)
{
    const std::size_t stride = DibStride(dib);
    const std::uint8_t* bits = DibBits(dib);
    const int width = dib->biWidth;
    imaging_detail::ParallelRows(0, Rows(dib), imaging_detail::MinRowsPerSlice(stride), [&](int first, int last) {
        // Two sets of counters per channel (even and odd pixels).
        std::vector<std::uint32_t> counts(6 * 256, 0);
        std::uint32_t* red = counts.data();
        std::uint32_t* green = red + 256;
        std::uint32_t* blue = green + 256;
        std::uint32_t* red2 = blue + 256;
        std::uint32_t* green2 = red2 + 256;
        std::uint32_t* blue2 = green2 + 256;
        unsigned difference = 0;
        for (int y = first; y < last; ++y) {
            const std::uint8_t* p = bits + std::size_t(y) * stride;
            int x = 0;
            for (; x + 2 <= width; x += 2, p += 6) {
                const unsigned b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
                ++blue[b0];
                ++green[g0];
                ++red[r0];
                ++blue2[b1];
                ++green2[g1];
                ++red2[r1];
                difference |= (b0 ^ g0) | (g0 ^ r0) | (b1 ^ g1) | (g1 ^ r1);
            }
            if (x < width) {
                ++blue[p[0]];
                ++green[p[1]];
                ++red[p[2]];
                difference |= (unsigned(p[0]) ^ p[1]) | (unsigned(p[1]) ^ p[2]);
            }
        }
        for (int i = 0; i < 3 * 256; ++i)
            counts[std::size_t(i)] += counts[std::size_t(3 * 256 + i)];
        counts.resize(3 * 256);
        totals.Add(counts, difference == 0);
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
