#pragma once
// The image in memory: one contiguous block holding a 40-byte bitmap header, the
// colour table and the pixel rows (bottom row first, each padded to 4 bytes). 24-bit
// pixels are B, G, R; the high-depth forms (30, 36, 42, 48 bits) store B, G, R as
// 16-bit samples with full scale 1023, 4095, 16383 and 65535.
//
// The block records its own length just before the header, so a holder can always
// ask how many bytes it spans (DibBlockSize). Blocks are made with DibAllocate and
// freed with DibFree by their last holder; DibHandle owns one.

#include <cstddef>
#include <cstdint>
#include <memory>

struct BITMAPINFOHEADER
{
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD
{
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;

// A packed image is addressed by its header.
using PackedDib = BITMAPINFOHEADER;

// Allocates a block of `bytes` (zero-filled); null when the memory cannot be had.
PackedDib* DibAllocate(std::size_t bytes);
// As DibAllocate, for a caller that writes every byte of the block itself: the
// block is left as the memory holds it, which spares clearing a large picture
// that is about to be overwritten.
PackedDib* DibAllocateForOverwrite(std::size_t bytes);
// Test hook: the next DibAllocate fails as if the memory could not be had, so that
// tests can show what a routine does then.
void DibFailNextAllocation();
// Frees a block made by DibAllocate (null is fine).
void DibFree(PackedDib* dib);
// The allocation size of the block.
std::size_t DibBlockSize(const PackedDib* dib);

struct DibDeleter
{
    void operator()(PackedDib* dib) const { DibFree(dib); }
};
using DibHandle = std::unique_ptr<PackedDib, DibDeleter>;

// True for 30, 36, 42 and 48 bits: three 16-bit samples per pixel.
constexpr bool DibIsHighDepth(int bitCount)
{
    return bitCount == 30 || bitCount == 36 || bitCount == 42 || bitCount == 48;
}
// The bits a row is laid out with: 48 for the high-depth forms, else the bit count.
constexpr int DibStorageBits(int bitCount) { return DibIsHighDepth(bitCount) ? 48 : bitCount; }
// Bytes of one row: ((width * bits + 31) / 32) * 4.
std::size_t DibStride(std::int64_t width, int bitCount);
std::size_t DibStride(const BITMAPINFOHEADER* header);
// Entries of the colour table: biClrUsed (low 16 bits) when not 0, else 2, 16 or 256
// for 1, 4 or 8 bits, else 0.
std::uint32_t DibColorTableSize(const BITMAPINFOHEADER* header);
// Byte offset of the pixels from the start of the block: biSize + the table's bytes
// (modulo 65536) + the three masks of a bit-field image.
std::size_t DibPixelOffset(const BITMAPINFOHEADER* header);
// Header + colour table + stride * height.
std::size_t DibComputeSize(const BITMAPINFOHEADER* header);

RGBQUAD* DibColorTable(PackedDib* dib);
const RGBQUAD* DibColorTable(const PackedDib* dib);
std::uint8_t* DibBits(PackedDib* dib);
const std::uint8_t* DibBits(const PackedDib* dib);
// Start of the row y counted from the top of the picture.
std::uint8_t* DibRow(PackedDib* dib, int y);
const std::uint8_t* DibRow(const PackedDib* dib, int y);

// A new zeroed image with a 40-byte header; `colors` table entries (0 = the full
// table of the bit count). 8-bit images get the grey ramp. Null for a bit count
// other than 1, 4, 8, 24, 32, 30, 36, 42 or 48, sizes <= 0, or no memory.
PackedDib* DibCreate(int width, int height, int bitCount, std::uint32_t colors = 0);
// As DibCreate, for a caller that writes every pixel itself: the pixels are left
// as the memory holds them (a reused block is not cleared first), the header, the
// table and the padding at the end of each row are set.
PackedDib* DibCreateForOverwrite(int width, int height, int bitCount);

// True for an 8-bit image whose table is exactly the 256-entry grey ramp.
bool DibIsGrayPalette(const PackedDib* dib);

// The check every block from a file, the clipboard or a drop passes before use:
// header length 40 or more, one plane, a bit count of 1, 4, 8, 16, 24, 32, 30, 36,
// 42 or 48, uncompressed (bit fields only at 16 and 32 bits), a positive width, a
// non-zero height (negative, top-down, only when allowed), and the table and rows
// inside the given bytes.
bool DibIsValidBlock(const void* data, std::size_t size, bool allowTopDown = false);

// A block of our own holding a copy of foreign bytes that passed DibIsValidBlock
// (with the same allowance); null when they did not.
PackedDib* DibFromBytes(const void* data, std::size_t size, bool allowTopDown = false);
