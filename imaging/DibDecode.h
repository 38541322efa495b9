#pragma once
// Turns the pixel part of any device-independent bitmap (as a BMP file or the
// clipboard holds it: bit fields, 16- and 32-bit pixels, run-length encoding,
// top-down rows) into a packed image of the program's own forms: 1-, 4- and 8-bit
// images keep their index and get the full colour table, everything else becomes
// 24-bit.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

struct DibPixelSource
{
    std::int32_t width = 0;
    std::int32_t height = 0;         // negative: rows stored top-down
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t masks[3] = {0, 0, 0};   // red, green, blue of a bit-field image
    std::vector<RGBQUAD> palette;    // the entries given (at most 256)
    const std::uint8_t* bits = nullptr;
    std::size_t bitsSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

enum class DibDecodeError
{
    None,
    Truncated,     // fewer pixel bytes than the header promises
    Unsupported,   // a bit count or compression no bitmap reader knows
    TooLarge,      // more than maxBytes of output
    NoMemory,
};

// The decoded image, or null with the reason. Output beyond maxBytes is refused
// before anything is allocated.
PackedDib* DecodeDibPixels(const DibPixelSource& source, std::uint64_t maxBytes, DibDecodeError* error);
