/*
 * Builds a colour composite by summing dyed, shifted channels into one result image, and works out
 * the levels that suit an image. ComputeComposite clears the result and passes the listed, enabled
 * channels to AddChannelToComposite, which settles the source, its levels and the shift before one
 * of two adders, for bytes or for 16-bit samples, does the sum. Channel levels and global levels
 * go through the same table from LevelTable. CompositeBestFit runs the other way: it reads a
 * histogram and solves that table's formula for brightness and contrast. The result must exist
 * before ComputeComposite is called, or nothing happens.
 */
#include "compose/composite/CompositeMath.h"

#include "imaging/DibGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A DIB's height is negative when its rows run top-down, so row counts and size comparisons use
// the magnitude.
int ImageHeight(const PackedDib* image) { return std::abs(image->biHeight); }

// A COLORREF has red in its low byte, while the pixel rows have blue first, so the adders below
// pair the components by name and not by position.
std::uint8_t Red(COLORREF c) { return std::uint8_t(c & 0xFF); }
std::uint8_t Green(COLORREF c) { return std::uint8_t((c >> 8) & 0xFF); }
std::uint8_t Blue(COLORREF c) { return std::uint8_t((c >> 16) & 0xFF); }

// The part of the result a shifted channel covers: destination rows and columns;
// the source pixel of (c, r) is (c - dx, r - dy).
struct Overlap
{
    // Half-open ranges: row1 and col1 lie one past the last covered row and column.
    int row0, row1, col0, col1;
    bool Empty() const { return row0 >= row1 || col0 >= col1; }
};

// For a width of 100, dx = 30 gives columns 30 to 99, fed by source columns 0 to 69; dx = -30
// gives columns 0 to 69, fed by 30 to 99.
Overlap OverlapOf(int width, int height, int dx, int dy)
{
    // In 64 bits: offsets are not bounded and may lie far outside the image.
    auto clampTo = [](long long v, int lo, int hi) { return int(std::clamp<long long>(v, lo, hi)); };
    return {clampTo(std::max<long long>(0, dy), 0, height), clampTo(std::min<long long>(height, (long long)height + dy), 0, height),
            clampTo(std::max<long long>(0, dx), 0, width), clampTo(std::min<long long>(width, (long long)width + dx), 0, width)};
}

// Expects a result of three bytes per pixel and a source of 8 or 24 bits with the result's size;
// AddChannelToComposite checks the source before the call.
void AddEightBitColour(PackedDib* result, const PackedDib* source, COLORREF colour, const Overlap& o, int dx, int dy)
{
    // The dye's share of every sample value, one table per component.
    std::array<std::uint8_t, 256> shareR{}, shareG{}, shareB{};
    for (int v = 0; v < 256; ++v) {
        // A sample of 200 under a dye component of 128 gives 200 * 128 / 255 = 100, rounded down;
        // a component of 255 keeps the sample as it is.
        shareR[v] = std::uint8_t(v * Red(colour) / 255);
        shareG[v] = std::uint8_t(v * Green(colour) / 255);
        shareB[v] = std::uint8_t(v * Blue(colour) / 255);
    }
    const std::size_t resultStride = CompositeRowBytes(result->biWidth, result->biBitCount);
    const std::size_t sourceStride = DibStride(source);
    const bool indexed = source->biBitCount == 8;
    const RGBQUAD* table = indexed ? DibColorTable(source) : nullptr;
    std::uint8_t* resultBits = DibBits(result);
    const std::uint8_t* sourceBits = DibBits(source);
    // The sum is formed as an int and stops at 255, so overlapping bright channels saturate
    // instead of wrapping round to dark values.
    auto add = [](std::uint8_t& to, std::uint8_t share) { to = std::uint8_t(std::min(255, to + share)); };
    for (int r = o.row0; r < o.row1; ++r) {
        std::uint8_t* to = resultBits + std::size_t(r) * resultStride + std::size_t(o.col0) * 3;
        const std::uint8_t* from = sourceBits + std::size_t(r - dy) * sourceStride;
        for (int c = o.col0; c < o.col1; ++c, to += 3) {
            std::uint8_t b, g, rd;
            if (indexed) {
                // An 8-bit pixel is an index: its colour comes from the source's colour table
                // before the dye is applied.
                const RGBQUAD& entry = table[from[c - dx]];
                b = entry.rgbBlue;
                g = entry.rgbGreen;
                rd = entry.rgbRed;
            } else {
                const std::uint8_t* p = from + std::size_t(c - dx) * 3;
                b = p[0];
                g = p[1];
                rd = p[2];
            }
            add(to[0], shareB[b]);
            add(to[1], shareG[g]);
            add(to[2], shareR[rd]);
        }
    }
}

void AddHighDepthColour(PackedDib* result, const PackedDib* source, COLORREF colour, const Overlap& o, int dx, int dy)
{
    // The bit count covers three samples, so 36 bits mean 12 per sample and a ceiling of 4095,
    // although each sample occupies 16 bits in the row.
    const std::uint32_t maximum = (1u << (source->biBitCount / 3)) - 1;
    // In the order of the samples in a row: blue, green, red. The product below fits in 32 bits
    // even for 16-bit samples, as 65535 * 255 is about 16.7 million.
    const std::uint32_t factor[3] = {Blue(colour), Green(colour), Red(colour)};
    const std::size_t resultStride = CompositeRowBytes(result->biWidth, result->biBitCount);
    const std::size_t sourceStride = DibStride(source);
    std::uint8_t* resultBits = DibBits(result);
    const std::uint8_t* sourceBits = DibBits(source);
    for (int r = o.row0; r < o.row1; ++r) {
        auto* to = reinterpret_cast<std::uint16_t*>(resultBits + std::size_t(r) * resultStride) + std::size_t(o.col0) * 3;
        const auto* from = reinterpret_cast<const std::uint16_t*>(sourceBits + std::size_t(r - dy) * sourceStride);
        for (int c = o.col0; c < o.col1; ++c, to += 3) {
            const std::uint16_t* p = from + std::size_t(c - dx) * 3;
            for (int k = 0; k < 3; ++k)
                to[k] = std::uint16_t(std::min<std::uint32_t>(maximum, to[k] + p[k] * factor[k] / 255));
        }
    }
}

} // namespace

std::size_t CompositeRowBytes(int width, int bitCount)
{
    const std::size_t bits = DibIsHighDepth(bitCount) ? 48 : std::size_t(bitCount);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    return ((std::size_t(width) * bits + 31) / 32) * 4;
}

PackedDib* CreateCompositeResult(int width, int height, int bitsPerChannel)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const int bitCount = 3 * bitsPerChannel;
    const std::size_t imageBytes = CompositeRowBytes(width, bitCount) * std::size_t(height);
    PackedDib* image = DibAllocate(sizeof(BITMAPINFOHEADER) + imageBytes);
    if (!image)
        return nullptr;
    image->biSize = sizeof(BITMAPINFOHEADER);
    image->biWidth = width;
    image->biHeight = height;
    image->biPlanes = 1;
    // Holds 30, 36 or 42 for the depths between 8 and 16 bits; the sample depth is recovered from
    // it as biBitCount / 3, while the row size comes from CompositeRowBytes.
    image->biBitCount = std::uint16_t(bitCount);
    image->biCompression = BI_RGB;
    image->biSizeImage = std::uint32_t(imageBytes);
    return image;
}

void ComputeComposite(CompositeState& state)
{
    if (!state.result)
        return;
    // The channels are added to what the result holds, so the sum of an earlier call has to go
    // first.
    std::memset(DibBits(state.result), 0,
                CompositeRowBytes(state.result->biWidth, state.result->biBitCount) * ImageHeight(state.result));
    // Shared by all calls in the loop: the first pending channel that reaches the live frame
    // clears it, and later pending ones are left out.
    bool liveFrameAvailable = true;
    bool first = true;
    for (const CompositeChannel& channel : state.channels) {
        if (!channel.listed || !channel.enabled)
            continue;
        // The pixel size comes from the first listed, enabled channel, even if
        // AddChannelToComposite then leaves that channel out.
        if (first) {
            state.resultPixelSize = channel.pixelSize;
            first = false;
        }
        AddChannelToComposite(state, channel, liveFrameAvailable);
    }
    // While a best fit is pending, the channels' own levels are skipped as well, so the result is
    // the plain sum of the dyed channels.
    if (!state.bestFitPending && !(state.brightness == 50 && state.contrast == 50 && state.gamma == 50))
        ApplyBrightnessContrastGamma(state.result, state.brightness, state.contrast, state.gamma);
}

bool AddChannelToComposite(CompositeState& state, const CompositeChannel& channel, bool& liveFrameAvailable)
{
    // The pending mark is not null and passes this test, so the image must not be read before
    // IsPending has been asked.
    if (!channel.image || !state.result)
        return false;
    DibHandle copy;
    const PackedDib* source = channel.image;
    if (channel.IsPending()) {
        if (!state.live || !liveFrameAvailable)
            return false;
        // Cleared before the copy is made, so a failed copy also uses up the frame for this pass.
        liveFrameAvailable = false;
        copy.reset(DibDuplicate(state.frameBuffer));
        if (!copy)
            return false;
        source = copy.get();
    }
    // The levels are applied in place, so they need a private copy to leave the channel's image
    // unchanged; a pending channel already has one from the frame buffer. The copy lives until
    // this method returns.
    if (!state.bestFitPending && !channel.NeutralLevels()) {
        if (!copy) {
            copy.reset(DibDuplicate(source));
            if (!copy)
                return false;
        }
        ApplyBrightnessContrastGamma(copy.get(), channel.brightness, channel.contrast, channel.gamma);
        source = copy.get();
    }

    // A source of another size or depth would be read outside its rows: it is left
    // out rather than trusted.
    PackedDib* result = state.result;
    if (source->biWidth != result->biWidth || ImageHeight(source) != ImageHeight(result))
        return false;
    // The two adders read samples of different widths, so bytes and 16-bit samples cannot be mixed
    // in one composite.
    const bool highDepthResult = DibIsHighDepth(result->biBitCount);
    if (highDepthResult != DibIsHighDepth(source->biBitCount))
        return false;
    if (!highDepthResult && source->biBitCount != 8 && source->biBitCount != 24)
        return false;

    // The channel's offset and the whole composite's offset add up; in 64 bits the sum of two
    // 32-bit values cannot overflow.
    const long long dxl = (long long)channel.x + state.x;
    const long long dyl = (long long)channel.y + state.y;
    const int width = result->biWidth;
    const int height = ImageHeight(result);
    // At a width of 100, a shift of 100 or -100 already leaves no common column. Past this test
    // both offsets lie within the image's size and fit an int. Such a channel counts as added, not
    // as left out.
    if (dxl <= -width || dxl >= width || dyl <= -height || dyl >= height)
        return true; // shifted out of the picture entirely
    const int dx = int(dxl), dy = int(dyl);
    const Overlap overlap = OverlapOf(width, height, dx, dy);
    if (overlap.Empty())
        return true;
    if (highDepthResult)
        AddHighDepthColour(result, source, channel.colour, overlap, dx, dy);
    else
        AddEightBitColour(result, source, channel.colour, overlap, dx, dy);
    return true;
}

double GammaExponent(int g)
{
    // At 50 this is 1.55 - 5.55 + 5 = 1, a straight line. The value stays above zero over 0 to
    // 100, so the power curve always maps 0 to 0.
    return 0.00062 * g * g - 0.111 * g + 5.0;
}

// Builds a linear stretch and a gamma curve and folds them into one table, so an image needs one
// lookup per sample. The stretch comes first and the curve works on its clamped result.
std::vector<std::uint16_t> LevelTable(int b, int c, int g, int maximum)
{
    // Brightness moves values by up to 128 and contrast cuts up to 96 from each end, both on the 0
    // to 255 scale. With contrast 75, e is 48: 48 maps to 0 and 207 to 159 * 255 / 159 = 255. As e
    // never passes 96 for settings up to 100, the divisor stays positive.
    const double d = (b - 50) * 128.0 / 50.0;
    const double e = (c - 50) * 96.0 / 50.0;
    const double gamma = GammaExponent(g);
    const double m = maximum;
    std::vector<std::uint16_t> stretch(std::size_t(maximum) + 1), curve(std::size_t(maximum) + 1);
    for (int i = 0; i <= maximum; ++i) {
        // Both forms are the same mapping; for deeper samples the shift is scaled from 255 to the
        // maximum.
        const double v = maximum == 255 ? (i + d - e) * 255.0 / (255.0 - 2.0 * e)
                                        : (i + (d - e) * m / 255.0) / (1.0 - 2.0 * e / 255.0);
        stretch[i] = std::uint16_t(std::clamp(v, 0.0, m));
        curve[i] = std::uint16_t(std::clamp(std::pow(i / m, gamma) * m, 0.0, m));
    }
    for (int i = 0; i <= maximum; ++i)
        stretch[i] = curve[stretch[i]];
    return stretch;
}

bool ApplyBrightnessContrastGamma(PackedDib* image, int b, int c, int g)
{
    if (!image)
        return false;
    const int bits = image->biBitCount;
    const int width = image->biWidth;
    const int height = ImageHeight(image);
    const std::size_t stride = DibStride(image);
    std::uint8_t* rows = DibBits(image);
    if (bits == 8 || bits == 24) {
        const std::vector<std::uint16_t> table = LevelTable(b, c, g, 255);
        // Covers the pixels without the row's padding. In an 8-bit image the index bytes
        // themselves are mapped and the colour table stays as it is.
        const std::size_t bytes = std::size_t(width) * (bits / 8);
        for (int r = 0; r < height; ++r) {
            std::uint8_t* p = rows + std::size_t(r) * stride;
            for (std::size_t i = 0; i < bytes; ++i)
                p[i] = std::uint8_t(table[p[i]]);
        }
        return true;
    }
    if (!DibIsHighDepth(bits))
        return false;
    const int maximum = (1 << (bits / 3)) - 1;
    const std::vector<std::uint16_t> table = LevelTable(b, c, g, maximum);
    for (int r = 0; r < height; ++r) {
        auto* p = reinterpret_cast<std::uint16_t*>(rows + std::size_t(r) * stride);
        // The table ends at the maximum, so a 16-bit word above it is limited first; otherwise the
        // lookup would run past the end.
        for (std::size_t i = 0; i < std::size_t(width) * 3; ++i)
            p[i] = table[std::min<int>(p[i], maximum)];
    }
    return true;
}

std::array<std::uint32_t, 256> LuminanceHistogram(const PackedDib* image)
{
    std::array<std::uint32_t, 256> bins{};
    if (!image)
        return bins;
    const int bits = image->biBitCount;
    const int width = image->biWidth;
    const int height = ImageHeight(image);
    const std::size_t stride = DibStride(image);
    const std::uint8_t* rows = DibBits(image);
    auto luminance = [](double red, double green, double blue) { return 0.587 * green + 0.299 * red + 0.114 * blue; };
    if (bits == 8 || bits == 24) {
        const RGBQUAD* table = bits == 8 ? DibColorTable(image) : nullptr;
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* p = rows + std::size_t(r) * stride;
            for (int c = 0; c < width; ++c) {
                double v;
                if (table) {
                    const RGBQUAD& e = table[p[c]];
                    v = luminance(e.rgbRed, e.rgbGreen, e.rgbBlue);
                } else {
                    const std::uint8_t* q = p + std::size_t(c) * 3;
                    v = luminance(q[2], q[1], q[0]);
                }
                ++bins[std::size_t(std::clamp(v, 0.0, 255.0))];
            }
        }
    } else if (DibIsHighDepth(bits)) {
        const int n = bits / 3;
        const double maximum = (1 << n) - 1;
        for (int r = 0; r < height; ++r) {
            const auto* p = reinterpret_cast<const std::uint16_t*>(rows + std::size_t(r) * stride);
            for (int c = 0; c < width; ++c) {
                const std::uint16_t* q = p + std::size_t(c) * 3;
                const double v = std::clamp(std::trunc(luminance(q[2], q[1], q[0])), 0.0, maximum);
                // Keeps the top 8 bits: a 12-bit luminance of 1000 goes to bin 1000 >> 4 = 62, and
                // 4095 goes to bin 255.
                ++bins[std::size_t(v) >> (n - 8)];
            }
        }
    }
    return bins;
}

CompositeLevels CompositeBestFit(const PackedDib* image)
{
    CompositeLevels levels;
    if (!image)
        return levels;
    // One percent of the pixels, rounded down: 3072 for 640 x 480. Each end of the range is the
    // first bin at which the running count exceeds this.
    const double tail = std::trunc(image->biWidth * 0.01 * ImageHeight(image));
    const std::array<std::uint32_t, 256> bins = LuminanceHistogram(image);
    int low = 256;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += bins[i];
        if (sum > tail) {
            low = i;
            break;
        }
    }
    int high = -1;
    sum = 0;
    for (int i = 255; i >= 0; --i) {
        sum += bins[i];
        if (sum > tail) {
            high = i;
            break;
        }
    }
    // A nearly flat image would be stretched to its noise, so it gets the full range, which yields
    // 50 for both levels. An image of another depth has empty bins, leaves low at 256 and high at
    // -1, and also ends here.
    if (high - low < 10) {
        low = 0;
        high = 255;
    }
    // Solves LevelTable's stretch for low to 0 and high to 255. For 40 and 199 the halves are 8
    // and 48, giving brightness 53 and contrast 75; the stretch then takes 40 to 0 and 199 to 254.
    const int halfSpan = (255 - low - high) / 2;
    const int halfContrast = (low - high + 255) / 2;
    levels.brightness = std::clamp(int(std::trunc(halfSpan * 50.0 / 128.0 + 50.0)), 0, 100);
    levels.contrast = std::clamp(int(std::trunc(halfContrast * 50.0 / 96.0 + 50.0)), 0, 100);
    levels.gamma = 50;
    return levels;
}
