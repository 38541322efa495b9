/*
 * Turns the pixel data of a bitmap into a new bottom-up block: indexed images keep their depth and
 * get a full colour table, all others become 24-bit. DecodeDibPixels first settles the format,
 * then checks the sizes against the limits and the data at hand, and only then allocates.
 * Run-length data goes through DecodeRle, which can still fail on short data; other rows are
 * copied or converted one by one, with a MaskChannel per colour for masked pixels. The caller owns
 * the returned block.
 */
#include "imaging/DibDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// One channel of a bit-field pixel scaled to 8 bits.
struct MaskChannel
{
    std::uint32_t mask = 0;
    int shift = 0;
    // Spans the lowest to the highest set bit, so a mask with gaps counts them in.
    int width = 0;

    explicit MaskChannel(std::uint32_t m) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            // Mask 0x03E0 has 5 zero bits below and 22 above: shift 5, width 32 - 22 - 5 = 5.
            width = 32 - std::countl_zero(m) - shift;
        }
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        // An empty mask must stop here: its width of 0 would make max 0 and the division below
        // fail.
        if (width == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits; 10 bits lose the lowest 2.
        if (width >= 8)
            return std::uint8_t(v >> (width - 8));
        // Narrow channels are stretched so that full stays full: of 5 bits, 31 gives 255 and 16
        // gives 16 x 255 / 31 = 131.
        const std::uint32_t max = (1u << width) - 1;
        return std::uint8_t(v * 255u / max);
    }
};

// Fits the palette to the table the header declares: surplus colours are dropped and missing ones
// become black. biClrUsed must therefore be set before the call.
void StorePalette(PackedDib* dib, const std::vector<RGBQUAD>& palette)
{
    RGBQUAD* table = DibColorTable(dib);
    const std::uint32_t entries = DibColorTableSize(dib);
    const std::size_t given = std::min<std::size_t>(palette.size(), entries);
    std::memset(table, 0, entries * sizeof(RGBQUAD));
    // An empty vector may hand out a null pointer, which memcpy must not get even for 0 bytes.
    if (given)
        std::memcpy(table, palette.data(), given * sizeof(RGBQUAD));
    for (std::uint32_t i = 0; i < entries; ++i)
        table[i].rgbReserved = 0;
}

// Run-length decoding into a bottom-up indexed image; false when the data ends
// before every row was reached.
bool DecodeRle(const std::uint8_t* p, std::size_t size, PackedDib* dib, bool four)
{
    const int width = dib->biWidth;
    const int height = dib->biHeight;
    const std::size_t stride = DibStride(dib);
    std::uint8_t* bits = DibBits(dib);
    // Runs and deltas can carry x and row beyond the picture; pixels out there are dropped, so the
    // loops below need no bounds of their own.
    auto put = [&](int x, int row, int index) {
        if (x < 0 || x >= width || row < 0 || row >= height)
            return;
        std::uint8_t* line = bits + std::size_t(row) * stride;
        if (four) {
            std::uint8_t& b = line[x >> 1];
            // Even x is the high half of the byte, odd x the low half; the neighbour's half is
            // kept.
            b = (x & 1) ? std::uint8_t((b & 0xF0) | (index & 0x0F)) : std::uint8_t((b & 0x0F) | (index << 4));
        } else {
            line[x] = std::uint8_t(index);
        }
    };
    std::size_t i = 0;
    int x = 0;
    int row = 0;
    while (row < height) {
        if (i + 2 > size)
            return false;
        const int count = p[i];
        const int value = p[i + 1];
        i += 2;
        if (count > 0) {
            // At 4 bits the two halves of the value alternate: count 5 with value 0x12 gives 1, 2,
            // 1, 2, 1. A run never wraps to the next row; only an escape code moves on.
            for (int k = 0; k < count; ++k, ++x)
                put(x, row, four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {          // end of line
            x = 0;
            ++row;
        } else if (value == 1) {   // end of bitmap
            // Ending early is valid: rows not reached keep what the block was created with.
            return true;
        } else if (value == 2) {   // delta
            if (i + 2 > size)
                return false;
            // A delta moves relative to the current position and writes nothing. If it takes row
            // to height or beyond, the loop ends with success.
            x += p[i];
            row += p[i + 1];
            i += 2;
        } else {                   // absolute run of `value` pixels, padded to a word
            // Three pixels take 2 bytes at 4 bits and 3 bytes at 8 bits.
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            if (i + bytes > size)
                return false;
            for (int k = 0; k < value; ++k, ++x) {
                const std::uint8_t b = p[i + (four ? std::size_t(k) / 2 : std::size_t(k))];
                put(x, row, four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            // Rounds up to an even count, so 3 bytes advance i by 4.
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    return true;
}

} // namespace

PackedDib* DecodeDibPixels(const DibPixelSource& s, std::uint64_t maxBytes, DibDecodeError* error)
{
    DibDecodeError dummy;
    DibDecodeError& err = error ? *error : dummy;
    err = DibDecodeError::None;

    const bool topDown = s.height < 0;
    // Negated in 64 bits, since the lowest 32-bit height has no positive counterpart there; the
    // range check below then refuses it.
    const std::int64_t height = topDown ? -std::int64_t(s.height) : s.height;
    const std::int64_t width = s.width;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        err = DibDecodeError::Unsupported;
        return nullptr;
    }

    bool indexed = false;
    bool masked = false;
    std::uint32_t masks[3] = {s.masks[0], s.masks[1], s.masks[2]};
    switch (s.compression) {
    case BI_RGB:
        if (s.bitCount == 1 || s.bitCount == 4 || s.bitCount == 8) {
            indexed = true;
        } else if (s.bitCount == 16) {
            // Without bit fields, 16-bit pixels are 5-5-5, so the masks passed in are replaced.
            masked = true;
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (s.bitCount != 24 && s.bitCount != 32) {
            err = DibDecodeError::Unsupported;
            return nullptr;
        }
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (s.bitCount != 16 && s.bitCount != 32) {
            err = DibDecodeError::Unsupported;
            return nullptr;
        }
        masked = true;
        break;
    case BI_RLE8:
    case BI_RLE4:
        // DecodeRle fills rows from the bottom up only, and the bit count must agree with the
        // encoding.
        if (topDown || s.bitCount != (s.compression == BI_RLE8 ? 8 : 4)) {
            err = DibDecodeError::Unsupported;
            return nullptr;
        }
        indexed = true;
        break;
    default:
        err = DibDecodeError::Unsupported;
        return nullptr;
    }

    const bool rle = s.compression == BI_RLE8 || s.compression == BI_RLE4;
    // No picture has more pixels than this, and run-length data that claims more
    // than 4096 pixels per byte describes mostly nothing.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // The first limit is 268,435,456 pixels. For run-length data of 10 bytes the second is (10 +
    // 2) x 4096 = 49,152, so a tiny input cannot demand a huge block.
    if (pixels > (std::uint64_t(1) << 28) || (rle && pixels > (std::uint64_t(s.bitsSize) + 2) * 4096)) {
        err = DibDecodeError::TooLarge;
        return nullptr;
    }

    const int outBits = indexed ? s.bitCount : 24;
    const std::uint64_t outBytes = std::uint64_t(DibStride(width, outBits)) * std::uint64_t(height);
    if (outBytes > maxBytes || outBytes > 0x7FFFFFFF) {
        err = DibDecodeError::TooLarge;
        return nullptr;
    }
    const std::size_t inStride = DibStride(width, s.bitCount);
    // Checked before allocating, so that the row loop can read without bounds checks. Run-length
    // data has no fixed row size and is bounded by DecodeRle instead.
    if (!rle && std::uint64_t(inStride) * std::uint64_t(height) > s.bitsSize) {
        err = DibDecodeError::Truncated;
        return nullptr;
    }

    PackedDib* dib = DibCreate(int(width), int(height), outBits);
    if (!dib) {
        err = DibDecodeError::NoMemory;
        return nullptr;
    }
    dib->biXPelsPerMeter = s.xPelsPerMeter;
    dib->biYPelsPerMeter = s.yPelsPerMeter;
    if (indexed) {
        // A full table, 16 entries at 4 bits, gives every possible index a colour. It has to be
        // declared before the pixels are written, as they follow the table.
        dib->biClrUsed = 1u << outBits;
        StorePalette(dib, s.palette);
    }

    if (rle) {
        if (!DecodeRle(s.bits, s.bitsSize, dib, s.compression == BI_RLE4)) {
            // A partly decoded picture is discarded, not returned.
            DibFree(dib);
            err = DibDecodeError::Truncated;
            return nullptr;
        }
        return dib;
    }

    const MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::int64_t y = 0; y < height; ++y) {
        // Row y of the source in storage order; the output is always bottom-up.
        const std::uint8_t* in = s.bits + std::size_t(y) * inStride;
        // Of a top-down image 3 rows high, source row 0 goes to output row 2.
        std::uint8_t* out = DibBits(dib) + std::size_t(topDown ? height - 1 - y : y) * DibStride(dib);
        if (indexed || s.bitCount == 24) {
            // Input and output have the same depth here, hence the same stride, so whole rows are
            // copied with their padding.
            std::memcpy(out, in, DibStride(width, s.bitCount));
        } else if (!masked) {   // 32-bit B, G, R, unused
            for (std::int64_t x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        } else {
            const int step = s.bitCount / 8;
            for (std::int64_t x = 0; x < width; ++x, in += step, out += 3) {
                // Put together byte by byte, low byte first, so the data needs no alignment. The
                // top byte is made unsigned before its shift to keep it out of an int's sign bit.
                const std::uint32_t pixel = step == 2 ? std::uint32_t(in[0] | (in[1] << 8))
                                                      : std::uint32_t(in[0] | (in[1] << 8) | (in[2] << 16)) |
                                                            (std::uint32_t(in[3]) << 24);
                out[0] = blue(pixel);
                out[1] = green(pixel);
                out[2] = red(pixel);
            }
        }
    }
    return dib;
}
