/*
 * Checks a bitmap file held in memory and builds the 32-bit watermark block from it.
 * ReadWatermarkBitmap validates the headers, proves that the rows are all present and only then
 * allocates. A 32-bit file is copied as it stands, while a 24-bit file goes through
 * ConvertWatermarkPixels. The caller's handle is emptied at the start and filled only with a
 * finished picture.
 */
#include "imaging/WatermarkBitmap.h"

#include <cstring>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint16_t Word(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

BITMAPINFOHEADER ReadInfoHeader(const std::uint8_t* p)
{
    BITMAPINFOHEADER header;
    std::memcpy(&header, p, kInfoHeaderSize); // little-endian host, the file's own order
    return header;
}

} // namespace

// Checks nothing itself: width and height must be positive, and source must hold every padded row.
// The two buffers must not overlap.
void ConvertWatermarkPixels(const std::uint8_t* source, int width, int height, int transparency,
                            std::uint8_t* target)
{
    // Rows are rounded up to 4 bytes: a width of 5 gives (120 + 31) / 32 * 4 = 16, that is 15
    // bytes of pixels and 1 of padding.
    const std::size_t stride = ((std::size_t(width) * 24 + 31) / 32) * 4;
    const std::size_t w = std::size_t(width);
    if (transparency == 0) {
        // The colour key is the first pixel of the top row, the last one stored.
        const std::uint8_t* key = source + stride * std::size_t(height - 1);
        const std::uint8_t kb = key[0], kg = key[1], kr = key[2];
        for (std::size_t y = 0; y < std::size_t(height); ++y) {
            const std::uint8_t* s = source + stride * y;
            std::uint8_t* t = target + w * 4 * y;
            for (std::size_t x = 0; x < w; ++x, s += 3, t += 4) {
                // Only an exact match counts; a pixel one step off in any channel stays opaque.
                if (s[0] == kb && s[1] == kg && s[2] == kr) {
                    t[0] = t[1] = t[2] = t[3] = 0;
                } else {
                    t[0] = s[0];
                    t[1] = s[1];
                    t[2] = s[2];
                    t[3] = 255;
                }
            }
        }
        return;
    }
    // A transparency of 30 gives 255 - 76 = 179. The range 1 to 99 keeps alpha between 253 and 3.
    const unsigned alpha = 255u - unsigned(transparency) * 255u / 100u;
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        const std::uint8_t* s = source + stride * y;
        std::uint8_t* t = target + w * 4 * y;
        for (std::size_t x = 0; x < w; ++x, s += 3, t += 4) {
            // The library takes premultiplied colours.
            t[0] = std::uint8_t(s[0] * alpha / 255u);
            // At alpha 179 a sample of 200 becomes 35800 / 255 = 140. Rounding down means no
            // colour exceeds its alpha, as premultiplied data requires.
            t[1] = std::uint8_t(s[1] * alpha / 255u);
            t[2] = std::uint8_t(s[2] * alpha / 255u);
            t[3] = std::uint8_t(alpha);
        }
    }
}

WatermarkBitmapError ReadWatermarkBitmap(const std::uint8_t* file, std::size_t size, int transparency,
                                         DibHandle& picture)
{
    picture.reset();
    if (!file || size < kFileHeaderSize + kInfoHeaderSize)
        return WatermarkBitmapError::Unreadable;
    if (Word(file) != 0x4D42 || Word(file + 6) != 0 || Word(file + 8) != 0)
        return WatermarkBitmapError::Unreadable;
    const std::uint8_t* body = file + kFileHeaderSize;
    const std::size_t bodySize = size - kFileHeaderSize;
    BITMAPINFOHEADER header = ReadInfoHeader(body);
    if (header.biSize != kInfoHeaderSize || header.biCompression != BI_RGB)
        return WatermarkBitmapError::Unreadable;
    if (header.biBitCount != 24 && header.biBitCount != 32)
        return WatermarkBitmapError::BitCount;
    // Rows stored top-down (a negative height) and empty pictures are refused
    // rather than read the wrong way round.
    if (header.biWidth <= 0 || header.biHeight <= 0)
        return WatermarkBitmapError::Unreadable;

    const std::uint64_t width = std::uint64_t(header.biWidth);
    const std::uint64_t height = std::uint64_t(header.biHeight);
    const std::uint64_t pixels32 = width * height * 4; // below 2^64: both factors below 2^31
    // Cannot wrap, because the size check at the top guarantees at least 40 bytes here.
    const std::uint64_t available = bodySize - kInfoHeaderSize;
    // Pixels of 4 bytes never need row padding, so the file's rows already have the target layout.
    // The transparency is not used on this path.
    if (header.biBitCount == 32) {
        // The file's own block; its rows must all be there.
        if (pixels32 > available)
            return WatermarkBitmapError::Unreadable;
        PackedDib* block = DibAllocate(std::size_t(kInfoHeaderSize + pixels32));
        if (!block)
            return WatermarkBitmapError::NoMemory;
        std::memcpy(block, body, std::size_t(kInfoHeaderSize + pixels32));
        picture.reset(block);
        return WatermarkBitmapError::None;
    }
    const std::uint64_t stride = ((width * 24 + 31) / 32) * 4;
    // Testing before allocating ties the block to the file's real length: the 32-bit pixels take
    // at most 4/3 of the row bytes found.
    if (stride * height > available)
        return WatermarkBitmapError::Unreadable; // a file cut short
    PackedDib* block = DibAllocate(std::size_t(kInfoHeaderSize + pixels32));
    if (!block)
        return WatermarkBitmapError::NoMemory;
    // The header now describes the converted pixels. The old image size no longer fits, and 0 is
    // permitted for BI_RGB.
    header.biBitCount = 32;
    header.biSizeImage = 0;
    std::memcpy(block, &header, kInfoHeaderSize);
    ConvertWatermarkPixels(body + kInfoHeaderSize, header.biWidth, header.biHeight, transparency,
                           reinterpret_cast<std::uint8_t*>(block) + kInfoHeaderSize);
    // Ownership passes to the handle only once the block is filled.
    picture.reset(block);
    return WatermarkBitmapError::None;
}
