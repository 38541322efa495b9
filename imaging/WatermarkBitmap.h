#pragma once
// The picture of a live-video watermark: a bitmap file turned into the 32-bit
// B, G, R, A block (40-byte header, rows bottom-up without padding) that the
// capture library lays over the video. 24-bit files are converted with a
// transparency; 32-bit files keep their own alpha channel.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>

enum class WatermarkBitmapError
{
    None,
    Unreadable, // not a complete bottom-up BI_RGB bitmap with a 40-byte header
    BitCount,   // neither 24 nor 32 bits per pixel
    NoMemory,
};

// Reads a whole bitmap file (its bytes) into the watermark picture. The
// transparency (0..99 percent) applies to 24-bit files only: 1 to 99 premultiply
// every pixel with alpha 255 - t * 255 / 100; 0 makes the top-left pixel's colour
// fully transparent and every other pixel opaque.
WatermarkBitmapError ReadWatermarkBitmap(const std::uint8_t* file, std::size_t size, int transparency,
                                         DibHandle& picture);

// The conversion of one 24-bit image (rows padded to 4 bytes, bottom-up) into
// unpadded 32-bit rows; `target` holds width * height * 4 bytes.
void ConvertWatermarkPixels(const std::uint8_t* source, int width, int height, int transparency,
                            std::uint8_t* target);
