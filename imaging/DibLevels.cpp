/*
 * Adjusts levels, thresholds, recolours and measures images of 1, 4, 8 and 24 bits. Level changes
 * to an indexed image go through its colour table and leave the pixel indices alone, while 24-bit
 * pixels are rewritten through lookup tables built first. DibThreshold instead builds a new 1-bit
 * image and swaps it into the caller's slot. The median and the automatic threshold are both read
 * from LuminanceHistogram and change nothing, but DibChannelHistogram also turns the image grey
 * when asked for the grey histogram.
 */
#include "imaging/DibLevels.h"

#include "imaging/DibPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

bool DibLevelsIsIndexed(int bits) { return bits == 1 || bits == 4 || bits == 8; }
bool IsSupported(int bits) { return DibLevelsIsIndexed(bits) || bits == 24; }

bool HasPixels(const PackedDib* dib) { return dib && dib->biWidth > 0 && dib->biHeight > 0; }

// The table index of pixel x of an indexed row.
int IndexAt(const std::uint8_t* row, int x, int bits)
{
    // Within a byte the leftmost pixel sits in the highest bits. At 4 bits an even x is the high
    // half; at 1 bit, x = 10 is byte 1 shifted right by 5.
    if (bits == 8)
        return row[x];
    if (bits == 4)
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The table entries as a reader sees them: an index the table does not reach
// reads as black rather than as bytes of the pixels.
class TableView
{
public:
    // The view holds a pointer into the image, not a copy, so it must not be used after the image
    // is freed, and writes through Entry change the image itself.
    explicit TableView(PackedDib* dib)
        : m_table(DibColorTable(dib)), m_size(DibColorTableSize(dib))
    {
    }
    std::uint32_t Size() const { return m_size; }
    RGBQUAD At(int index) const
    {
        // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
        // both ends.
        return std::uint32_t(index) < m_size ? m_table[index] : RGBQUAD{0, 0, 0, 0};
    }
    // Null marks an index past the table. Loops that stop at Size() can dereference the result
    // without a test; loops over all 256 indices cannot.
    RGBQUAD* Entry(int index) { return std::uint32_t(index) < m_size ? &m_table[index] : nullptr; }

private:
    RGBQUAD* m_table;
    std::uint32_t m_size;
};

// Returns the unrounded value, which DibThreshold compares directly; the histograms of luminance
// use the truncated form.
float Luminance(int red, int green, int blue)
{
    const float y = 0.3f * float(red) + 0.59f * float(green);
    return y + 0.11f * float(blue);
}

int TruncatedLuminance(int red, int green, int blue)
{
    return std::clamp(int(Luminance(red, green, blue)), 0, 255);
}

// Integer arithmetic with the same weights, cut down: pure green gives 15045 / 100 = 150. A grey
// input returns itself, since the weights add up to 100.
int GreyLevel(int red, int green, int blue) { return (30 * red + 59 * green + 11 * blue) / 100; }

// Calls f(row pointer, x) for every pixel, rows from the top.
template <typename F>
void ForEachPixel(PackedDib* dib, F f)
{
    // The callback gets the row and x rather than a pixel address because pixels of 1 and 4 bits
    // share bytes.
    for (int y = 0; y < dib->biHeight; ++y) {
        std::uint8_t* row = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x)
            f(row, x);
    }
}

// The stretch of DibApplyRange and DibAutoRange; high > low.
std::uint8_t Stretch(int v, int low, int high)
{
    if (v < low)
        return 0;
    if (v > high)
        return 255;
    // With low 50 and high 200, level 80 becomes 30 * 255 / 150 = 51. Callers run Widen first so
    // that the divisor is at least 1.
    return std::uint8_t(std::clamp((v - low) * 255 / (high - low), 0, 255));
}

// A range whose high does not lie above its low would divide by zero or invert the
// image: it is widened to one level, as equal bounds always were.
void Widen(int low, int& high)
{
    // Bounds 100 and 100 become 100 and 101, which Stretch turns into a hard step: 100 and below
    // give 0, 101 and above give 255.
    if (high <= low)
        high = low + 1;
}

} // namespace

// Expects four curves of kCurveEntries each, back to back: master, red, green, blue. The result is
// 1 for any image and curves that are not null, even if the depth is one the function leaves
// unchanged.
int DibApplyCurves(PackedDib* dib, const std::int32_t* curves)
{
    if (!dib || !curves)
        return 0;
    const std::int32_t* master = curves;
    const std::int32_t* red = curves + kCurveEntries;
    const std::int32_t* green = curves + 2 * kCurveEntries;
    const std::int32_t* blue = curves + 3 * kCurveEntries;
    // Only the low byte of a curve entry counts, so 256 acts as 0 and -1 as 255.
    auto level = [](const std::int32_t* curve, std::uint8_t v) { return std::uint8_t(curve[v] & 0xFF); };
    const int bits = dib->biBitCount;
    // Tables of 1- and 4-bit images go through the master curve alone; the three channel curves
    // are not applied.
    if (bits == 1 || bits == 4) {
        TableView table(dib);
        for (std::uint32_t i = 0; i < table.Size(); ++i) {
            RGBQUAD& e = *table.Entry(int(i));
            e.rgbBlue = level(master, e.rgbBlue);
            e.rgbGreen = level(master, e.rgbGreen);
            e.rgbRed = level(master, e.rgbRed);
        }
    } else if (bits == 8) {
        TableView table(dib);
        // The grey branch below indexes the curve by table position, so a shorter table is left as
        // it is, still with result 1.
        if (table.Size() != 256)
            return 1;
        const bool grey = DibIsColor(dib) == 0;
        for (int i = 0; i < 256; ++i) {
            RGBQUAD& e = *table.Entry(i);
            if (grey) {
                // Taken to be the identity ramp, so the master curve is the new table.
                const std::uint8_t v = std::uint8_t(master[i] & 0xFF);
                e = RGBQUAD{v, v, v, 0};
            } else {
                // The master curve runs first and its result indexes the channel curve. If master
                // takes 100 to 120 and blue takes 120 to 130, a blue of 100 ends at 130.
                e.rgbBlue = level(blue, level(master, e.rgbBlue));
                e.rgbGreen = level(green, level(master, e.rgbGreen));
                e.rgbRed = level(red, level(master, e.rgbRed));
                e.rgbReserved = 0;
            }
        }
    } else if (bits == 24 && HasPixels(dib)) {
        // Each pair of curves is folded into one table up front, so a pixel costs three lookups.
        // The order, master and then channel, matches the 8-bit branch.
        std::array<std::uint8_t, 256> mapB{}, mapG{}, mapR{};
        for (int v = 0; v < 256; ++v) {
            const std::uint8_t m = level(master, std::uint8_t(v));
            mapB[v] = level(blue, m);
            mapG[v] = level(green, m);
            mapR[v] = level(red, m);
        }
        ForEachPixel(dib, [&](std::uint8_t* row, int x) {
            std::uint8_t* p = row + std::size_t(x) * 3;
            p[0] = mapB[p[0]];
            p[1] = mapG[p[1]];
            p[2] = mapR[p[2]];
        });
    }
    return 1;
}

namespace {

// Both range routines stretch alike once the bounds are known.
int ApplyStretch(PackedDib* dib, int low, int high)
{
    // A depth that is not indexed is handled as three bytes per pixel, so callers must check
    // IsSupported and HasPixels beforehand.
    const int bits = dib->biBitCount;
    if (DibLevelsIsIndexed(bits)) {
        TableView table(dib);
        for (std::uint32_t i = 0; i < table.Size(); ++i) {
            RGBQUAD& e = *table.Entry(int(i));
            e.rgbBlue = Stretch(e.rgbBlue, low, high);
            e.rgbGreen = Stretch(e.rgbGreen, low, high);
            e.rgbRed = Stretch(e.rgbRed, low, high);
        }
        return 1;
    }
    std::array<std::uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = Stretch(v, low, high);
    ForEachPixel(dib, [&](std::uint8_t* row, int x) {
        std::uint8_t* p = row + std::size_t(x) * 3;
        p[0] = map[p[0]];
        p[1] = map[p[1]];
        p[2] = map[p[2]];
    });
    return 1;
}

} // namespace

int DibApplyRange(PackedDib* dib, int* low, int* high)
{
    if (!HasPixels(dib) || !low || !high || !IsSupported(dib->biBitCount))
        return 0;
    // Widen works on the caller's variable, so a raised high bound is visible to the caller after
    // the call.
    Widen(*low, *high);
    return ApplyStretch(dib, *low, *high);
}

int DibAutoRange(PackedDib* dib, int* low, int* high)
{
    if (!HasPixels(dib) || !IsSupported(dib->biBitCount))
        return 0;
    // Blue, green, red.
    std::array<std::array<double, 256>, 3> histograms{};
    double n = 0;
    if (dib->biBitCount == 24) {
        ForEachPixel(dib, [&](std::uint8_t* row, int x) {
            const std::uint8_t* p = row + std::size_t(x) * 3;
            for (int c = 0; c < 3; ++c)
                histograms[std::size_t(c)][p[c]] += 1;
        });
        n = double(dib->biWidth) * double(dib->biHeight);
    } else {
        TableView table(dib);
        // Each table entry counts once, however many pixels use it, so the bounds of an indexed
        // image follow its palette and not its picture.
        for (std::uint32_t i = 0; i < table.Size(); ++i) {
            const RGBQUAD e = table.At(int(i));
            histograms[0][e.rgbBlue] += 1;
            histograms[1][e.rgbGreen] += 1;
            histograms[2][e.rgbRed] += 1;
        }
        n = table.Size();
    }
    // For 1000 pixels the limits are 5 and 995: a channel's low is the first level with more than
    // 5 pixels at or below it, its high the last level with at most 995. A table of 16 entries
    // gives 0 and 15.
    const double lowCount = std::trunc(n * 0.5 / 100.0);
    const double highCount = std::trunc(n * 99.5 / 100.0);
    int lowBound = 255;
    int highBound = 255;
    for (const auto& histogram : histograms) {
        double sum = 0;
        int channelLow = -1;
        int channelHigh = 255;
        bool highFound = false;
        for (int k = 0; k < 256; ++k) {
            sum += histogram[std::size_t(k)];
            if (channelLow < 0 && sum > lowCount)
                channelLow = k;
            // The running sum never falls, so the last level to pass is the one kept. If level 0
            // alone exceeds the limit, none passes and the channel offers 255.
            if (sum <= highCount) {
                channelHigh = k;
                highFound = true;
            }
        }
        // Happens only when nothing was counted, as with an empty colour table.
        if (channelLow < 0)
            channelLow = 255;
        // All channels share one pair of bounds, each the smallest found, so the stretch treats
        // blue, green and red alike.
        lowBound = std::min(lowBound, channelLow);
        highBound = std::min(highBound, highFound ? channelHigh : 255);
    }
    Widen(lowBound, highBound);
    ApplyStretch(dib, lowBound, highBound);
    // Both pointers are optional here, unlike in DibApplyRange, and receive the bounds after
    // widening.
    if (low)
        *low = lowBound;
    if (high)
        *high = highBound;
    return 1;
}

// On success *slot points to a new image and the old one is freed, so other pointers to it become
// invalid. On failure the slot and the image stay as they were.
int DibThreshold(PackedDib** slot, int threshold)
{
    if (!slot || !HasPixels(*slot))
        return 0;
    PackedDib* old = *slot;
    const int bits = old->biBitCount;
    if (!IsSupported(bits))
        return 0;
    const int width = old->biWidth;
    const int height = old->biHeight;
    const std::size_t stride = DibStride(width, 1);
    const std::size_t headerBytes = old->biSize;
    PackedDib* fresh = DibAllocate(headerBytes + 2 * sizeof(RGBQUAD) + stride * std::size_t(height));
    if (!fresh)
        return 0;
    // The whole header is copied, which carries over size and other fields; only the depth and
    // colour counts are then replaced.
    std::memcpy(fresh, old, headerBytes);
    fresh->biBitCount = 1;
    fresh->biClrUsed = 2;
    fresh->biClrImportant = 0;
    RGBQUAD* table = DibColorTable(fresh);
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
    TableView oldTable(old);
    if (bits == 1) {
        // A 1-bit source keeps its pixel bits and only its two colours are judged, so both entries
        // may end up the same colour.
        for (int i = 0; i < 2; ++i) {
            const RGBQUAD e = oldTable.At(i);
            const float y = Luminance(e.rgbRed, e.rgbGreen, e.rgbBlue);
            const bool white = y > float(threshold) || (y == float(threshold) && threshold >= 128);
            table[i] = white ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
        }
        // Both images have 1 bit per pixel and the same width, so one stride fits both and whole
        // rows can be copied.
        for (int y = 0; y < height; ++y)
            std::memcpy(DibRow(fresh, y), DibRow(old, y), stride);
    } else {
        // A level equal to the threshold is white only when the threshold is above 128; at 128 or
        // below it is black.
        auto white = [threshold](float y) {
            return y > float(threshold) || (y == float(threshold) && threshold > 128);
        };
        // One answer per table entry, so that the pixels only look it up.
        std::array<bool, 256> entryWhite{};
        if (bits != 24) {
            for (int i = 0; i < 256; ++i) {
                // At returns black past the end of the table, so all 256 answers are filled
                // whatever the table size and any index can be looked up.
                const RGBQUAD e = oldTable.At(i);
                entryWhite[std::size_t(i)] = white(Luminance(e.rgbRed, e.rgbGreen, e.rgbBlue));
            }
        }
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = DibRow(old, y);
            std::uint8_t* out = DibRow(fresh, y);
            for (int x = 0; x < width; ++x) {
                bool bit;
                if (bits == 24) {
                    const std::uint8_t* p = in + std::size_t(x) * 3;
                    bit = white(Luminance(p[2], p[1], p[0]));
                } else {
                    bit = entryWhite[std::size_t(IndexAt(in, x, bits))];
                }
                // Only white pixels are written, so black ones depend on the new rows starting as
                // zeros. Pixel x = 10 sets mask 0x20 in byte 1.
                if (bit)
                    out[x >> 3] = std::uint8_t(out[x >> 3] | (0x80u >> (x & 7)));
            }
        }
    }
    // The old image can go only now, because the table view and the source rows point into it.
    DibFree(old);
    *slot = fresh;
    return 1;
}

namespace {

// The histogram of the truncated luminance of all pixels (through the colour table
// below 24 bits). The image must have pixels of a supported depth.
std::array<std::uint64_t, 256> LuminanceHistogram(const PackedDib* dib)
{
    PackedDib* image = const_cast<PackedDib*>(dib); // read only
    const int bits = dib->biBitCount;
    std::array<std::uint64_t, 256> histogram{};
    if (bits == 24) {
        ForEachPixel(image, [&](std::uint8_t* row, int x) {
            const std::uint8_t* p = row + std::size_t(x) * 3;
            ++histogram[std::size_t(TruncatedLuminance(p[2], p[1], p[0]))];
        });
    } else {
        const TableView table(image);
        // The luminance is worked out once per table entry; indices past the table count at level
        // 0.
        std::array<int, 256> entryLevel{};
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD e = table.At(i);
            entryLevel[std::size_t(i)] = TruncatedLuminance(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        ForEachPixel(image, [&](std::uint8_t* row, int x) {
            ++histogram[std::size_t(entryLevel[std::size_t(IndexAt(row, x, bits))])];
        });
    }
    return histogram;
}

} // namespace

// Finds the level whose cumulative count comes nearest to half the pixels. A result of 0 can be a
// real level as well as a refusal.
int DibMedianLuminance(const PackedDib* dib)
{
    if (!HasPixels(dib) || !IsSupported(dib->biBitCount))
        return 0;
    const std::array<std::uint64_t, 256> histogram = LuminanceHistogram(dib);
    const std::int64_t half = (std::int64_t(dib->biWidth) * dib->biHeight) / 2;
    std::int64_t previous = std::int64_t(histogram[0]);
    for (int k = 1; k < 256; ++k) {
        const std::int64_t sum = previous + std::int64_t(histogram[std::size_t(k)]);
        // The count first passes half at k, and the level before wins only if strictly nearer.
        // With half at 50, 45 pixels up to level 9 and 70 up to level 10, the distances are 5 and
        // 20, so the answer is 9.
        if (sum > half)
            return std::llabs(half - previous) < std::llabs(sum - half) ? k - 1 : k;
        previous = sum;
    }
    return 255;
}

int OtsuLevel(const std::array<std::uint64_t, 256>& histogram)
{
    double count = 0, sum = 0;
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        count += double(histogram[k]);
        sum += double(k) * double(histogram[k]);
    }
    if (count <= 0)
        return 0;
    // Levels up to k against the levels above: the split with the largest
    // variance between the two classes. Where several splits share it (an empty
    // gap between two clusters), the middle one, so that noise either side of the
    // gap falls on its own side.
    double best = -1;
    int first = -1, last = -1;
    double lowCount = 0, lowSum = 0;
    for (int k = 0; k < 255; ++k) {
        lowCount += double(histogram[std::size_t(k)]);
        lowSum += double(k) * double(histogram[std::size_t(k)]);
        const double highCount = count - lowCount;
        // A split with an empty side has no mean there and would divide by zero.
        if (lowCount <= 0 || highCount <= 0)
            continue;
        const double difference = lowSum / lowCount - (sum - lowSum) / highCount;
        // This is the variance between the classes times the squared pixel count, a constant
        // factor that does not affect which split wins.
        const double between = lowCount * highCount * difference * difference;
        // The small relative margin makes splits that differ only by rounding count as ties. Since
        // best starts at -1, the first valid split is always taken.
        if (between > best * (1 + 1e-12)) {
            best = between;
            first = last = k;
        } else if (between >= best * (1 - 1e-12)) {
            last = k;
        }
    }
    if (first < 0) {
        // One level only: nothing to split; that level.
        for (std::size_t k = 0; k < histogram.size(); ++k)
            if (histogram[k] != 0)
                return int(k);
        return 0;
    }
    // With clusters at 50 and 200 alone, the splits 50 to 199 tie and the result is (50 + 199 + 1)
    // / 2 = 125.
    return (first + last + 1) / 2;
}

int DibAutoThreshold(const PackedDib* dib)
{
    if (!HasPixels(dib) || !IsSupported(dib->biBitCount))
        return 0;
    return OtsuLevel(LuminanceHistogram(dib));
}

// Takes only images that DibIsColor reports as not coloured. The colours are copied by table
// position, so the caller must supply at least as many as the table has entries; pixels are
// untouched.
int DibApplyPseudoColor(PackedDib* dib, const RGBQUAD* colors)
{
    if (!dib || !colors || DibIsColor(dib) != 0)
        return 0;
    TableView table(dib);
    for (std::uint32_t i = 0; i < table.Size(); ++i)
        *table.Entry(int(i)) = RGBQUAD{colors[i].rgbBlue, colors[i].rgbGreen, colors[i].rgbRed, 0};
    return 1;
}

int DibChannelHistogram(PackedDib* dib, std::uint32_t* counters, int kind)
{
    if (!HasPixels(dib) || !counters || !IsSupported(dib->biBitCount))
        return 0;
    // The caller's array must hold 256 counters. They are cleared before the kind is checked, so
    // an unknown kind leaves zeros behind.
    std::fill(counters, counters + 256, 0u);
    const int bits = dib->biBitCount;
    const bool known = kind >= kHistogramRed && kind <= kHistogramGrey;
    if (!known)
        return bits == 1 ? 0 : 1;
    auto value = [kind](int red, int green, int blue) {
        switch (kind) {
        case kHistogramRed: return red;
        case kHistogramGreen: return green;
        case kHistogramBlue: return blue;
        default: return GreyLevel(red, green, blue);
        }
    };
    if (bits == 24) {
        // For the grey kind each pixel is overwritten with its level right after being counted.
        // Repeating the call gives the same counters, because grey levels map to themselves.
        ForEachPixel(dib, [&](std::uint8_t* row, int x) {
            std::uint8_t* p = row + std::size_t(x) * 3;
            const int v = value(p[2], p[1], p[0]);
            ++counters[v];
            if (kind == kHistogramGrey)
                p[0] = p[1] = p[2] = std::uint8_t(v);
        });
        return 1;
    }
    TableView table(dib);
    // The values are taken before any entry is greyed, so counting and greying both work from the
    // original colours.
    std::array<int, 256> entryValue{};
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD e = table.At(i);
        entryValue[std::size_t(i)] = value(e.rgbRed, e.rgbGreen, e.rgbBlue);
    }
    std::array<bool, 256> used{};
    ForEachPixel(dib, [&](std::uint8_t* row, int x) {
        const int index = IndexAt(row, x, bits);
        ++counters[entryValue[std::size_t(index)]];
        used[std::size_t(index)] = true;
    });
    if (kind == kHistogramGrey) {
        // The entries counted turn grey; greying an entry twice changes nothing.
        for (int i = 0; i < 256; ++i) {
            // Entries no pixel uses keep their colour, and a used index past the end of the table
            // has no entry to change.
            RGBQUAD* e = table.Entry(i);
            if (used[std::size_t(i)] && e) {
                const std::uint8_t g = std::uint8_t(entryValue[std::size_t(i)]);
                e->rgbBlue = e->rgbGreen = e->rgbRed = g;
            }
        }
    }
    return 1;
}
