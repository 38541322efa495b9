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
// The same image with its header set and its colour table and rows still zero, for
// a reader to fill at DibColorTable (layout.BodyBytes() bytes); null when memory
// runs out.
PackedDib* AllocateTftBitmap(const TftBitmapLayout& layout);

// The bzip2 variant read from an open file: the bitmap first, then whatever the
// stream holds behind it. The decompressor starts at the file's position when the
// reader is made and is closed with the reader; the file stays open.
class TftBzip2Reader
{
public:
    explicit TftBzip2Reader(std::FILE* file);
    ~TftBzip2Reader();
    TftBzip2Reader(const TftBzip2Reader&) = delete;
    TftBzip2Reader& operator=(const TftBzip2Reader&) = delete;

    // False when the decompressor could not be started.
    bool IsOpen() const { return m_stream != nullptr; }

    // The 54 header bytes, the colour table and the rows. The rows are read in
    // growing pieces, so a stream that only claims a large image costs no more
    // memory than it holds.
    TftBitmapError ReadBitmap(bool checkFileSize, DibHandle* image);
    // Exactly `count` bytes, read in growing pieces for the same reason; false when
    // the stream ends or fails sooner.
    bool ReadBytes(std::uint64_t count, std::vector<std::uint8_t>* out);

private:
    std::size_t Read(std::uint8_t* out, std::size_t size);

    void* m_stream = nullptr;
    bool m_failed = false;
    bool m_ended = false;
};

// The bitmap of a bzip2 stream that starts at the file's position. Null for a short
// stream or any mismatch; the bzip2 reader is closed in every case, the file is not.
PackedDib* ReadBzip2Bmp(std::FILE* file);

// The 54 header bytes, the full colour table and the rows of a 1-, 4-, 8- or 24-bit
// image; empty for any other image.
std::vector<std::uint8_t> TftBitmapBytes(const PackedDib* image);
