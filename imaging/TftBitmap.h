#pragma once
// The bitmap at the start of the program's own image file: a 14-byte file header
// ("BM", both reserved fields 0), a 40-byte info header (size 40, one plane,
// uncompressed, 1, 4, 8 or 24 bits), the full colour table (2, 16 or 256 entries,
// none for 24 bits) and the rows, with nothing between them. The plain variant holds
// it as it stands, the bzip2 variant inside one bzip2 stream.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

inline constexpr std::size_t kTftHeadersSize = 54;

enum class TftBitmapError
{
    None,
    Short,        // "Failed to read file"
    BadSyntax,    // "Bad syntax": not "BM" with zero reserved fields
    BadHeader,    // "Bad BITMAPINFOHEADER"
    BitCount,     // "BitCount not supported"
    FileSize,     // "Invalid file size"
    TooLarge,     // more pixels than any image may have
    NoMemory,     // "Low memory"
};

// The reader's own English text of an error.
const char* TftBitmapErrorText(TftBitmapError error);

struct TftBitmapLayout
{
    BITMAPINFOHEADER header{};
    std::uint32_t fileSizeField = 0;
    std::size_t tableBytes = 0;
    std::size_t pixelBytes = 0;

    std::size_t BodyBytes() const { return tableBytes + pixelBytes; }
};

// Checks the 54 header bytes; with checkFileSize the file header's size field must
// equal 54 + table + pixel bytes.
TftBitmapError ParseTftBitmapHeaders(const std::uint8_t* headers, bool checkFileSize, TftBitmapLayout* layout);

// The packed image of checked headers and the colour table and rows behind them
// (layout.BodyBytes() bytes); null when memory runs out.
PackedDib* MakeTftBitmap(const TftBitmapLayout& layout, const std::uint8_t* body);

// The bitmap of a bzip2 stream that starts at the file's position. Null for a short
// stream or any mismatch; the bzip2 reader is closed in every case, the file is not.
PackedDib* ReadBzip2Bmp(std::FILE* file);

// The 54 header bytes, the full colour table and the rows of a 1-, 4-, 8- or 24-bit
// image; empty for any other image.
std::vector<std::uint8_t> TftBitmapBytes(const PackedDib* image);
