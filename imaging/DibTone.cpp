#include "imaging/DibTone.h"

#include "imaging/ColorModels.h"
#include "imaging/DibPalette.h"
#include "imaging/FilterSupport.h"
#include "imaging/ToneRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {


using Lut = std::array<std::uint8_t, 256>;
using Histogram = std::array<std::uint64_t, 256>;

bool IsIndexed(const PackedDib* dib)
{
    return dib->biBitCount == 1 || dib->biBitCount == 4 || dib->biBitCount == 8;
}

bool DibToneHasPixels(const PackedDib* dib)
{
    return dib->biWidth > 0 && dib->biHeight > 0;
}

// The four depths whose colours the tone routines change: a table, or 24-bit pixels.
bool IsToneDepth(const PackedDib* dib)
{
    return DibToneHasPixels(dib) && (IsIndexed(dib) || dib->biBitCount == 24);
}

// The table entries the block really holds: the table's byte length wraps at 65536,
// so a huge biClrUsed does not make the routines run into the pixels.
int TableEntries(const PackedDib* dib)
{
    const std::uint32_t n = DibColorTableSize(dib);
    return int(std::min(n, ((4 * n) & 0xFFFF) / 4));
}

std::uint8_t DibToneClampToByte(std::int64_t v)
{
    return std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
}

// Calls rows(first, last) on slices of a 24-bit image's rows, among the cores when the
// image is large enough. `cellsPerByte` weighs the work per byte, so that costly
// per-pixel conversions split smaller images too. Rows never depend on each other.
template <typename Rows>
void SplitRows(const PackedDib* dib, std::size_t cellsPerByte, Rows rows)
{
    imaging_detail::ParallelRows(0, dib->biHeight,
                                 imaging_detail::MinRowsPerSlice(3 * std::size_t(dib->biWidth), cellsPerByte),
                                 [&rows](int first, int last) { rows(first, last); });
}

// Calls f(blue, green, red) with references to every table entry of an indexed
// image, or to every pixel of a 24-bit one. f is called from several threads at once
// on a 24-bit image: it must keep no state of its own.
template <typename F>
void ForEachColor(PackedDib* dib, const F& f, std::size_t cellsPerByte = 1)
{
    if (IsIndexed(dib)) {
        RGBQUAD* table = DibColorTable(dib);
        const int n = TableEntries(dib);
        for (int i = 0; i < n; ++i)
            f(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        return;
    }
    const std::size_t stride = DibStride(dib);
    const std::size_t bytes = 3 * std::size_t(dib->biWidth);
    std::uint8_t* bits = DibBits(dib);
    SplitRows(dib, cellsPerByte, [&](int first, int last) {
        std::uint8_t* row = bits + std::size_t(first) * stride;
        for (int y = first; y < last; ++y, row += stride) {
            std::uint8_t* end = row + bytes;
            for (std::uint8_t* p = row; p != end; p += 3)
                f(p[0], p[1], p[2]);
        }
    });
}

// The three tables of a 24-bit look-up side by side, blue at 0, green at 256 and red
// at 512: 768 bytes, which stay in the first-level cache while the rows stream past.
using ChannelLuts = std::array<std::uint8_t, 768>;

ChannelLuts SideBySide(const Lut& blue, const Lut& green, const Lut& red)
{
    ChannelLuts luts{};
    std::copy(blue.begin(), blue.end(), luts.begin());
    std::copy(green.begin(), green.end(), luts.begin() + 256);
    std::copy(red.begin(), red.end(), luts.begin() + 512);
    return luts;
}

// Maps every byte of rows [first, last) of a 24-bit image through one table, two
// bytes per look-up: a table of every byte pair halves the look-ups, and at 128 KiB
// it stays in each core's second-level cache.
void MapRowsByPairs(std::uint8_t* bits, std::size_t stride, std::size_t bytes, int first, int last,
                    const Lut& lut, const std::uint16_t* pairs)
{
    std::uint8_t* row = bits + std::size_t(first) * stride;
    for (int y = first; y < last; ++y, row += stride) {
        std::size_t i = 0;
        for (; i + 2 <= bytes; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, row + i, 2);
            v = pairs[v];
            std::memcpy(row + i, &v, 2);
        }
        for (; i < bytes; ++i)
            row[i] = lut[row[i]];
    }
}

// Maps the blue, green and red of every pixel of rows [first, last) through their
// own tables.
void MapRowsByPixels(std::uint8_t* bits, std::size_t stride, std::size_t bytes, int first, int last,
                     const ChannelLuts& luts)
{
    const std::uint8_t* t = luts.data();
    std::uint8_t* row = bits + std::size_t(first) * stride;
    for (int y = first; y < last; ++y, row += stride) {
        for (std::uint8_t *p = row, *end = row + bytes; p != end; p += 3) {
            p[0] = t[p[0]];
            p[1] = t[256 + p[1]];
            p[2] = t[512 + p[2]];
        }
    }
}

// Maps the blue, green and red of every table entry, or every byte of every 24-bit
// pixel, through one table per channel (blue, green, red).
void ApplyLuts(PackedDib* dib, const Lut& blue, const Lut& green, const Lut& red, DibPath path)
{
    if (IsIndexed(dib)) {
        ForEachColor(dib, [&](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
            b = blue[b];
            g = green[g];
            r = red[r];
        });
        return;
    }
    const ChannelLuts luts = SideBySide(blue, green, red);
    const bool oneTable = blue == green && green == red;
    const std::size_t stride = DibStride(dib);
    const std::size_t bytes = 3 * std::size_t(dib->biWidth);
    std::uint8_t* bits = DibBits(dib);
    if (path == DibPath::Fastest && imaging_detail::ProcessorHasAvx512Vbmi()) {
        SplitRows(dib, 1, [&](int first, int last) {
            imaging_detail::MapRowsAvx512(bits, stride, bytes, first, last, luts.data(), oneTable);
        });
        return;
    }
    std::unique_ptr<std::uint16_t[]> pairs;
    if (oneTable) {
        pairs.reset(new (std::nothrow) std::uint16_t[65536]);
        if (pairs) {
            for (std::size_t i = 0; i < 65536; ++i) {
                const std::uint8_t in[2] = {std::uint8_t(i & 0xFF), std::uint8_t(i >> 8)};
                const std::uint8_t out[2] = {blue[in[0]], blue[in[1]]};
                std::uint16_t key, value;
                std::memcpy(&key, in, 2);
                std::memcpy(&value, out, 2);
                pairs[key] = value;
            }
        }
    }
    SplitRows(dib, 1, [&](int first, int last) {
        if (pairs)
            MapRowsByPairs(bits, stride, bytes, first, last, blue, pairs.get());
        else
            MapRowsByPixels(bits, stride, bytes, first, last, luts);
    });
}

void ApplyLut(PackedDib* dib, const Lut& lut, DibPath path)
{
    if (IsToneDepth(dib))
        ApplyLuts(dib, lut, lut, lut, path);
}

// Pixel indices of 1-, 4- and 8-bit rows: the leftmost pixel in the high bits.
int DibToneIndexAt(const std::uint8_t* row, int x, int bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

void SetIndexAt(std::uint8_t* row, int x, int bits, int index)
{
    switch (bits) {
    case 1: {
        const int mask = 1 << (7 - (x & 7));
        row[x >> 3] = std::uint8_t(index ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) ? std::uint8_t((row[x >> 1] & 0xF0) | index)
                              : std::uint8_t((row[x >> 1] & 0x0F) | (index << 4));
        break;
    default:
        row[x] = std::uint8_t(index);
    }
}

// Counts how often each index occurs among the pixels of an indexed image.
Histogram CountIndices(const PackedDib* dib)
{
    Histogram counts{};
    const std::size_t stride = DibStride(dib);
    const std::uint8_t* row = DibBits(dib);
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (int x = 0; x < dib->biWidth; ++x)
            ++counts[std::size_t(DibToneIndexAt(row, x, dib->biBitCount))];
    return counts;
}

// Histograms of blue, green and red, and the number of values each holds.
struct ChannelHistograms
{
    std::array<Histogram, 3> channel{};
    double total = 0;
};

// Counts of blue, green and red in eight sets, pixel i of a row going to set i % 8:
// neighbouring pixels often share their values (a flat background all of them), and
// increments of one counter in a row would each wait for the one before. 24 KiB,
// in the first-level cache.
constexpr std::size_t kCountSets = 8;
using SubHistograms = std::array<std::array<std::array<std::uint32_t, 256>, 3>, kCountSets>;

void CountPixels(const std::uint8_t* p, std::size_t pixels, SubHistograms& counts)
{
    const std::uint8_t* whole = p + 3 * (pixels - pixels % kCountSets);
    for (; p != whole; p += 3 * kCountSets) {
        for (std::size_t set = 0; set < kCountSets; ++set) {
            ++counts[set][0][p[3 * set]];
            ++counts[set][1][p[3 * set + 1]];
            ++counts[set][2][p[3 * set + 2]];
        }
    }
    for (std::size_t i = 0; i < pixels % kCountSets; ++i, p += 3) {
        ++counts[i][0][p[0]];
        ++counts[i][1][p[1]];
        ++counts[i][2][p[2]];
    }
}

ChannelHistograms PixelHistograms(const PackedDib* dib)
{
    ChannelHistograms h;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    const std::uint8_t* bits = DibBits(dib);
    // A set's 32-bit counters take this many rows before they could overflow.
    const std::int64_t rowsPerFlush = std::int64_t(std::max<std::size_t>(1, (std::size_t(1) << 31) / width));
    std::mutex merging;
    // Each slice counts into its own histograms and adds them in at the end: counts
    // add up the same whatever the order.
    SplitRows(dib, 1, [&](int first, int last) {
        std::array<Histogram, 3> local{};
        SubHistograms counts;
        for (int y = first; y < last;) {
            const int until = int(std::min<std::int64_t>(last, y + rowsPerFlush));
            counts = SubHistograms{};
            for (; y < until; ++y)
                CountPixels(bits + std::size_t(y) * stride, width, counts);
            for (const auto& set : counts)
                for (std::size_t c = 0; c < 3; ++c)
                    for (std::size_t v = 0; v < 256; ++v)
                        local[c][v] += set[c][v];
        }
        const std::lock_guard<std::mutex> lock(merging);
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t v = 0; v < 256; ++v)
                h.channel[c][v] += local[c][v];
    });
    h.total = double(dib->biWidth) * double(dib->biHeight);
    return h;
}

ChannelHistograms TableHistograms(const PackedDib* dib)
{
    ChannelHistograms h;
    const RGBQUAD* table = DibColorTable(dib);
    const int n = TableEntries(dib);
    for (int i = 0; i < n; ++i) {
        ++h.channel[0][table[i].rgbBlue];
        ++h.channel[1][table[i].rgbGreen];
        ++h.channel[2][table[i].rgbRed];
    }
    h.total = n;
    return h;
}

struct Range
{
    int low;
    int high;
};

// The range that clips `lower` of the values below it and ends where `upper` of
// them lie at or below it (strictly below when `strictHigh`). The thresholds stay in
// double precision: a huge fraction must not overflow an integer.
Range ClipRange(const Histogram& histogram, double total, double lower, double upper, bool strictHigh)
{
    const double lowThreshold = std::trunc(total * lower);
    const double highThreshold = std::trunc(total * upper);
    Range range{0, 255};
    bool lowFound = false;
    bool highFound = false;
    double sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += double(histogram[std::size_t(k)]);
        if (!lowFound && sum > lowThreshold) {
            range.low = k;
            lowFound = true;
        }
        if (strictHigh ? sum < highThreshold : sum <= highThreshold) {
            range.high = k;
            highFound = true;
        }
    }
    if (!highFound)
        range.high = 255;
    return range;
}

// Stretches low..high over 0..255. A high bound below the low one leaves only 0 and
// 255; equal bounds would divide by zero, so that level goes to 255 with the values
// above it.
Lut StretchLut(Range range)
{
    Lut lut{};
    for (int v = 0; v < 256; ++v) {
        if (v < range.low)
            lut[std::size_t(v)] = 0;
        else if (v > range.high || range.high == range.low)
            lut[std::size_t(v)] = 255;
        else
            lut[std::size_t(v)] = std::uint8_t((v - range.low) * 255 / (range.high - range.low));
    }
    return lut;
}

int AutoContrastIndexed(PackedDib* dib, double lower, double upper)
{
    const std::optional<DibPalette> palette = DibCreatePalette(dib);
    if (!palette)
        return 0;
    // Every pixel counts with its table colour; indices past a short table read the
    // palette's black.
    const Histogram indices = CountIndices(dib);
    ChannelHistograms h;
    for (int i = 0; i < palette->Size(); ++i) {
        const DibPalette::Entry& e = palette->At(i);
        const std::uint64_t count = indices[std::size_t(i)];
        h.channel[0][e.blue] += count;
        h.channel[1][e.green] += count;
        h.channel[2][e.red] += count;
    }
    h.total = double(dib->biWidth) * double(dib->biHeight);
    Range common{255, 0};
    for (const Histogram& channel : h.channel) {
        const Range r = ClipRange(channel, h.total, lower, upper, true);
        common.low = std::min(common.low, r.low);
        common.high = std::max(common.high, r.high);
    }
    if (common.low == common.high)
        return 0;
    const Lut lut = StretchLut(common);
    // Each index is re-picked once; a new index stays inside the table the image has.
    const int among = TableEntries(dib);
    std::array<std::uint8_t, 256> repick{};
    for (int i = 0; i < palette->Size(); ++i) {
        const DibPalette::Entry& e = palette->At(i);
        repick[std::size_t(i)] = std::uint8_t(palette->NearestIndex(lut[e.red], lut[e.green], lut[e.blue], among));
    }
    const std::size_t stride = DibStride(dib);
    std::uint8_t* row = DibBits(dib);
    const int bits = dib->biBitCount;
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (int x = 0; x < dib->biWidth; ++x)
            SetIndexAt(row, x, bits, repick[std::size_t(DibToneIndexAt(row, x, bits))]);
    return 1;
}

int AutoContrastRgb(PackedDib* dib, double lower, double upper, DibPath path)
{
    const ChannelHistograms h = PixelHistograms(dib);
    Range common{255, 0};
    for (const Histogram& channel : h.channel) {
        const Range r = ClipRange(channel, h.total, lower, upper, false);
        common.low = std::min(common.low, r.low);
        common.high = std::max(common.high, r.high);
    }
    if (common.low == common.high)
        return 0;
    ApplyLut(dib, StretchLut(common), path);
    return 1;
}

// The shift of DibAdjustColor for one colour in one model.
class ColorShift
{
public:
    ColorShift(int model, double x, double y, double z)
        : m_model(model), m_x(x), m_y(y), m_z(z)
    {
        if (model == DibModelCmy) {
            // Subtracting modulo 256 only needs the offsets modulo 256.
            m_wrap[0] = int(std::fmod(std::trunc(z), 256.0));
            m_wrap[1] = int(std::fmod(std::trunc(y), 256.0));
            m_wrap[2] = int(std::fmod(std::trunc(x), 256.0));
        }
        m_hue = x < 0 ? x + 360 : x;
    }

    void operator()(std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) const
    {
        switch (m_model) {
        case DibModelRgb:
            r = Add(r, m_x);
            g = Add(g, m_y);
            b = Add(b, m_z);
            break;
        case DibModelCmy:
            b = std::uint8_t(b - m_wrap[0]);
            g = std::uint8_t(g - m_wrap[1]);
            r = std::uint8_t(r - m_wrap[2]);
            break;
        case DibModelHsi: {
            double hue, saturation, intensity;
            RgbToHsi(r, g, b, hue, saturation, intensity);
            saturation = Saturate(saturation, m_y / 100);
            intensity = std::clamp(intensity + m_z / 100, 0.0, 1.0);
            // Writes nothing for a grey whose hue the shift made defined.
            HsiToRgb(hue + m_hue, saturation, intensity, r, g, b);
            break;
        }
        default: {
            double hue, lightness, saturation;
            ConvertRgbToHls(r, g, b, hue, lightness, saturation);
            lightness = std::clamp(lightness * (1 + m_y / 100), 0.0, 1.0);
            saturation = Saturate(saturation, m_z / 100);
            ConvertHlsToRgb(hue + m_hue, lightness, saturation, r, g, b);
        }
        }
    }

private:
    static std::uint8_t Add(std::uint8_t value, double delta)
    {
        return std::uint8_t(std::clamp(value + std::trunc(delta), 0.0, 255.0));
    }

    // A cut scales the saturation down, a boost adds to it.
    static double Saturate(double saturation, double delta)
    {
        return std::clamp(delta < 0 ? saturation * (1 + delta) : saturation + delta, 0.0, 1.0);
    }

    int m_model;
    double m_x, m_y, m_z;
    double m_hue;
    int m_wrap[3] = {0, 0, 0};
};

// Shifts every pixel of a 24-bit image through the HSI or HLS model. The conversions
// cost square roots and angles, and what comes out depends on the colour alone, while
// camera pictures repeat their colours a great deal: each slice of rows keeps its
// latest results in a small direct-mapped table, so a repeated colour is looked up,
// not computed again. The results are the same bytes either way.
void ShiftConvertedPixels(PackedDib* dib, const ColorShift& shift)
{
    // A slice of a noisy 20-megapixel picture meets a few hundred thousand colours:
    // 2^18 entries (2 MiB, a core's second-level cache) keep most of them; smaller
    // slices get a table about their own size.
    constexpr unsigned kMaxSlotBits = 18;
    const std::size_t stride = DibStride(dib);
    const std::size_t bytes = 3 * std::size_t(dib->biWidth);
    std::uint8_t* bits = DibBits(dib);
    SplitRows(dib, 128, [&](int first, int last) {
        const std::uint64_t pixels = std::uint64_t(last - first) * std::uint64_t(dib->biWidth);
        unsigned slotBits = 8;
        while (slotBits < kMaxSlotBits && (std::uint64_t(1) << slotBits) < pixels)
            ++slotBits;
        const std::size_t slots = std::size_t(1) << slotBits;
        // An entry holds a colour in its low half and its result in its high half; no
        // 24-bit colour matches the all-ones low half of an empty entry.
        std::unique_ptr<std::uint64_t[]> memo(new (std::nothrow) std::uint64_t[slots]);
        if (memo)
            std::fill_n(memo.get(), slots, ~std::uint64_t(0));
        std::uint8_t* row = bits + std::size_t(first) * stride;
        for (int y = first; y < last; ++y, row += stride) {
            std::uint8_t* end = row + bytes;
            for (std::uint8_t* p = row; p != end; p += 3) {
                if (!memo) {
                    shift(p[0], p[1], p[2]);
                    continue;
                }
                const std::uint32_t colour = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                std::uint64_t& entry = memo[(colour * 2654435761u) >> (32 - slotBits)];
                if (std::uint32_t(entry) != colour) {
                    shift(p[0], p[1], p[2]);
                    const std::uint32_t result =
                        std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                    entry = colour | std::uint64_t(result) << 32;
                    continue;
                }
                const std::uint32_t result = std::uint32_t(entry >> 32);
                p[0] = std::uint8_t(result);
                p[1] = std::uint8_t(result >> 8);
                p[2] = std::uint8_t(result >> 16);
            }
        }
    });
}

std::uint8_t GrayLevel(std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    return std::uint8_t((30 * r + 59 * g + 11 * b) / 100);
}

// A new 8-bit image of the source's size and resolution, its table and pixels still
// zero. The header is the source's but for the depth and the table counts.
PackedDib* NewEightBitLike(const PackedDib* source)
{
    BITMAPINFOHEADER h = *source;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biBitCount = 8;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    PackedDib* dib = DibAllocate(DibComputeSize(&h));
    if (dib)
        *dib = h;
    return dib;
}

// Replaces the 24-bit image in the slot by an 8-bit one whose table entry i is
// entry(i) and whose pixels are pick(blue, green, red) of the source's.
template <typename Entry, typename Pick>
int ReplaceByEightBit(PackedDib** slot, Entry entry, Pick pick)
{
    const PackedDib* source = *slot;
    PackedDib* target = NewEightBitLike(source);
    if (!target)
        return 0;
    RGBQUAD* table = DibColorTable(target);
    for (int i = 0; i < 256; ++i)
        table[i] = entry(std::uint8_t(i));
    const std::size_t sourceStride = DibStride(source);
    const std::size_t targetStride = DibStride(target);
    const std::uint8_t* sourceBits = DibBits(source);
    std::uint8_t* targetBits = DibBits(target);
    const int width = source->biWidth;
    SplitRows(source, 1, [&](int first, int last) {
        const std::uint8_t* from = sourceBits + std::size_t(first) * sourceStride;
        std::uint8_t* to = targetBits + std::size_t(first) * targetStride;
        for (int y = first; y < last; ++y, from += sourceStride, to += targetStride)
            for (int x = 0; x < width; ++x)
                to[x] = pick(from[3 * x], from[3 * x + 1], from[3 * x + 2]);
    });
    DibFree(*slot);
    *slot = target;
    return 1;
}

void FlipBits(std::uint8_t* p, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        word = ~word;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < bytes; ++i)
        p[i] = std::uint8_t(~p[i]);
}

std::uint16_t LoadSample(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void StoreSample(std::uint8_t* p, std::uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Calls f(pixel) with the first byte of every pixel of a 24-, 32-bit or high-depth
// image, whose pixels are `step` bytes long.
template <typename F>
void DibToneForEachPixel(PackedDib* dib, std::size_t step, F f)
{
    const std::size_t stride = DibStride(dib);
    const std::size_t bytes = step * std::size_t(dib->biWidth);
    std::uint8_t* row = DibBits(dib);
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (std::size_t i = 0; i < bytes; i += step)
            f(row + i);
}

bool IsChannel(int channel)
{
    return channel >= DibChannelRed && channel <= DibChannelBlue;
}

// Component of a table entry for a channel number.
std::uint8_t& Component(RGBQUAD& entry, int channel)
{
    switch (channel) {
    case DibChannelRed: return entry.rgbRed;
    case DibChannelGreen: return entry.rgbGreen;
    default: return entry.rgbBlue;
    }
}

// Position of a channel in a pixel (blue first): red 2, green 1, blue 0.
int ChannelPosition(int channel)
{
    return 3 - channel;
}

} // namespace

void DibAdjustBrightness(PackedDib* dib, int amount, DibPath path)
{
    if (!dib || amount == 0)
        return;
    // 255 would divide by zero below; larger amounts would turn the image black.
    const int a = std::min(amount, 254);
    Lut lut{};
    for (int i = 0; i < 256; ++i) {
        std::int64_t t;
        if (a > 0)
            t = i - std::int64_t(std::trunc(i * (1 - 255.0 / (255 - a))));
        else
            t = i + std::int64_t(a) * i / 255;
        lut[std::size_t(i)] = DibToneClampToByte(t);
    }
    ApplyLut(dib, lut, path);
}

void DibAdjustContrast(PackedDib* dib, int amount, DibPath path)
{
    if (!dib || amount == 0)
        return;
    Lut lut{};
    for (int i = 0; i < 256; ++i)
        lut[std::size_t(i)] = DibToneClampToByte(i + std::int64_t(amount) * (i - 128) / 255);
    ApplyLut(dib, lut, path);
}

int DibAdjustGamma(PackedDib* dib, double gamma, DibPath path)
{
    if (!dib || !IsToneDepth(dib) || !std::isfinite(gamma) || std::fabs(gamma - 1) < 1e-8)
        return 0;
    const double d = std::pow(255.0, gamma) / 255;
    Lut lut{};
    for (int i = 0; i < 256; ++i) {
        // pow(0, 0) is 1, so gamma 0 makes every level 255.
        const double t = std::trunc(std::pow(double(i), gamma) / d + 0.5);
        lut[std::size_t(i)] = t > 0 ? std::uint8_t(std::min(t, 255.0)) : 0;
    }
    ApplyLut(dib, lut, path);
    return 1;
}

int DibAutoLevel(PackedDib* dib, double lower, double upper, DibPath path)
{
    if (!dib || !IsToneDepth(dib))
        return 0;
    const ChannelHistograms h = IsIndexed(dib) ? TableHistograms(dib) : PixelHistograms(dib);
    std::array<Lut, 3> luts;
    for (std::size_t c = 0; c < 3; ++c)
        luts[c] = StretchLut(ClipRange(h.channel[c], h.total, lower, upper, false));
    ApplyLuts(dib, luts[0], luts[1], luts[2], path);
    return 1;
}

int DibAutoContrast(PackedDib* dib, double lower, double upper, DibPath path)
{
    if (!dib || !IsToneDepth(dib))
        return 0;
    return IsIndexed(dib) ? AutoContrastIndexed(dib, lower, upper) : AutoContrastRgb(dib, lower, upper, path);
}

void DibAdjustHighlights(PackedDib* dib, int amount)
{
    if (!dib || amount == 0 || !IsToneDepth(dib))
        return;
    ForEachColor(dib, [amount](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        OffsetBrightRgb(amount, r, g, b);
    });
}

void DibAdjustShadows(PackedDib* dib, int amount)
{
    if (!dib || amount == 0 || !IsToneDepth(dib))
        return;
    ForEachColor(dib, [amount](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        OffsetDarkRgb(amount, r, g, b);
    });
}

int DibAdjustHms(PackedDib* dib, int highlight, int midtone, int shadow)
{
    if (!dib || !IsToneDepth(dib) || (highlight == 0 && midtone == 0 && shadow == 0))
        return 0;
    DibAdjustHighlights(dib, highlight);
    // There is no midtone step of its own: the midtone amount acts on the dark colours.
    DibAdjustShadows(dib, midtone);
    DibAdjustShadows(dib, shadow);
    return 1;
}

int DibAdjustColor(PackedDib* dib, int model, double x, double y, double z)
{
    if (!dib || !IsToneDepth(dib) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return 0;
    if (x == 0 && y == 0 && z == 0)
        return 1;
    if (model < DibModelRgb || model > DibModelHls)
        return 0;
    const ColorShift shift(model, x, y, z);
    if (dib->biBitCount == 24 && (model == DibModelHsi || model == DibModelHls))
        ShiftConvertedPixels(dib, shift);
    else
        ForEachColor(dib, shift);
    return 1;
}

int DibToGray(PackedDib** slot)
{
    PackedDib* dib = slot ? *slot : nullptr;
    if (!dib || !IsToneDepth(dib))
        return 0;
    if (IsIndexed(dib)) {
        ForEachColor(dib, [](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
            b = g = r = GrayLevel(b, g, r);
        });
        return 1;
    }
    return ReplaceByEightBit(
        slot, [](std::uint8_t i) { return RGBQUAD{i, i, i, 0}; },
        [](std::uint8_t b, std::uint8_t g, std::uint8_t r) { return GrayLevel(b, g, r); });
}

int DibInvert(PackedDib* dib)
{
    if (!dib || !DibToneHasPixels(dib))
        return 0;
    const int bits = dib->biBitCount;
    if (IsIndexed(dib)) {
        ForEachColor(dib, [](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
            b = std::uint8_t(255 - b);
            g = std::uint8_t(255 - g);
            r = std::uint8_t(255 - r);
        });
    } else if (bits == 24) {
        // 255 - v is v with every bit flipped: a row is flipped a word at a time.
        const std::size_t stride = DibStride(dib);
        const std::size_t bytes = 3 * std::size_t(dib->biWidth);
        std::uint8_t* pixels = DibBits(dib);
        SplitRows(dib, 1, [&](int first, int last) {
            std::uint8_t* row = pixels + std::size_t(first) * stride;
            for (int y = first; y < last; ++y, row += stride)
                FlipBits(row, bytes);
        });
    } else if (bits == 32) {
        DibToneForEachPixel(dib, 4, [](std::uint8_t* p) {
            p[0] = std::uint8_t(255 - p[0]);
            p[1] = std::uint8_t(255 - p[1]);
            p[2] = std::uint8_t(255 - p[2]);
        });
    } else if (DibIsHighDepth(bits)) {
        const std::uint16_t full = std::uint16_t((1u << (bits / 3)) - 1);
        // A sample above full scale cannot be inverted within the scale: it becomes 0
        // rather than wrapping round to a huge value.
        DibToneForEachPixel(dib, 6, [full](std::uint8_t* p) {
            for (std::uint8_t* sample = p; sample != p + 6; sample += 2)
                StoreSample(sample, std::uint16_t(full - std::min(LoadSample(sample), full)));
        });
    } else {
        return 0;
    }
    return 1;
}

int DibRemoveChannel(PackedDib* dib, int channel)
{
    if (!dib || !DibToneHasPixels(dib) || !IsChannel(channel))
        return 0;
    const int bits = dib->biBitCount;
    const int position = ChannelPosition(channel);
    if (IsIndexed(dib)) {
        RGBQUAD* table = DibColorTable(dib);
        const int n = TableEntries(dib);
        for (int i = 0; i < n; ++i)
            Component(table[i], channel) = 0;
    } else if (bits == 24 || bits == 32) {
        DibToneForEachPixel(dib, std::size_t(bits / 8), [position](std::uint8_t* p) { p[position] = 0; });
    } else if (DibIsHighDepth(bits)) {
        DibToneForEachPixel(dib, 6, [position](std::uint8_t* p) { StoreSample(p + 2 * position, 0); });
    } else {
        return 0;
    }
    return 1;
}

int DibExtractChannel(PackedDib** slot, int channel)
{
    PackedDib* dib = slot ? *slot : nullptr;
    if (!dib || !IsToneDepth(dib) || !IsChannel(channel))
        return 0;
    if (IsIndexed(dib)) {
        RGBQUAD* table = DibColorTable(dib);
        const int n = TableEntries(dib);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t kept = Component(table[i], channel);
            table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = 0;
            Component(table[i], channel) = kept;
        }
        return 1;
    }
    const int position = ChannelPosition(channel);
    return ReplaceByEightBit(
        slot,
        [channel](std::uint8_t i) {
            RGBQUAD entry{0, 0, 0, 0};
            Component(entry, channel) = i;
            return entry;
        },
        [position](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
            const std::uint8_t bgr[3] = {b, g, r};
            return bgr[position];
        });
}

void RgbToHls(RgbHls* color)
{
    if (!color || color->hlsKnown)
        return;
    const float red = color->red;
    const float green = color->green;
    const float blue = color->blue;
    const float mx = std::max({red, green, blue});
    const float mn = std::min({red, green, blue});
    color->lightness = (mx + mn) / 510.0f;
    if (mx == mn) {
        color->saturation = 0;
        color->hue = 0;
    } else {
        const float delta = mx - mn;
        color->saturation = color->lightness <= 0.5f ? delta / (mx + mn) : delta / (510.0f - mx - mn);
        const float r = (mx - red) / delta;
        const float g = (mx - green) / delta;
        const float b = (mx - blue) / delta;
        // Later matches replace earlier ones: on ties blue wins over green over red.
        float hue = 0;
        if (red == mx)
            hue = (6 + b - g) * 60;
        if (green == mx)
            hue = (2 + r - b) * 60;
        if (blue == mx)
            hue = (4 + g - r) * 60;
        if (hue > 360)
            hue -= 360;
        color->hue = hue;
    }
    color->hlsKnown = true;
}

namespace {

float HlsValue(float m1, float m2, float hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

std::uint8_t TruncToByte(float v)
{
    if (!(v > 0))
        return 0;
    return std::uint8_t(std::min(v, 255.0f));
}

} // namespace

void HlsToRgb(RgbHls* color)
{
    if (!color || color->rgbKnown)
        return;
    const float l = color->lightness;
    const float s = color->saturation;
    if (s == 0) {
        color->red = color->green = color->blue = TruncToByte(l * 255);
    } else {
        const float m2 = l <= 0.5f ? l + s * l : l + s - l * s;
        const float m1 = 2 * l - m2;
        color->red = TruncToByte(HlsValue(m1, m2, color->hue + 120) * 255);
        color->green = TruncToByte(HlsValue(m1, m2, color->hue) * 255);
        color->blue = TruncToByte(HlsValue(m1, m2, color->hue - 120) * 255);
    }
    color->rgbKnown = true;
}

namespace imaging_detail {

bool ProcessorHasAvx512Vbmi()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
#else
    return false;
#endif
}

} // namespace imaging_detail
