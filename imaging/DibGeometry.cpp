#include "imaging/DibGeometry.h"

#include <cmath>
#include <cstring>
#include <vector>

PackedDib* DibDuplicate(const PackedDib* dib, std::size_t bytes)
{
    if (!dib)
        return nullptr;
    const std::size_t blockSize = DibBlockSize(dib);
    if (bytes == 0)
        bytes = blockSize;
    // Copying past the end of the source block would read memory that is not the
    // image's; a caller's count is never allowed to reach beyond it.
    if (bytes == 0 || bytes > blockSize)
        return nullptr;
    PackedDib* copy = DibAllocate(bytes);
    if (copy)
        std::memcpy(copy, dib, bytes);
    return copy;
}

namespace {

// The depths whose pixels the quarter turns and the crop move one by one.
bool IsIndexedOrRgb24(const PackedDib* dib)
{
    const int bits = dib->biBitCount;
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// One pixel of a 1-, 4-, 8- or 24-bit row as a number (24-bit: B | G << 8 | R << 16).
std::uint32_t ReadPixel(const std::uint8_t* row, int x, int bits)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] & (0x80u >> (x & 7))) ? 1u : 0u;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    default: {
        const std::uint8_t* p = row + std::size_t(x) * 3;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    }
    }
}

void WritePixel(std::uint8_t* row, int x, int bits, std::uint32_t value)
{
    switch (bits) {
    case 1: {
        const std::uint8_t mask = std::uint8_t(0x80u >> (x & 7));
        row[x >> 3] = value ? std::uint8_t(row[x >> 3] | mask) : std::uint8_t(row[x >> 3] & ~mask);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0u) | (value & 0x0Fu));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0Fu) | ((value & 0x0Fu) << 4));
        break;
    case 8:
        row[x] = std::uint8_t(value);
        break;
    default: {
        std::uint8_t* p = row + std::size_t(x) * 3;
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value >> 16);
        break;
    }
    }
}

// A new block with the old header and colour table and the given size; the pixel
// area is zeroed.
PackedDib* AllocateLike(const PackedDib* dib, int width, int height)
{
    const std::size_t offset = DibPixelOffset(dib);
    const std::size_t bytes = offset + DibStride(width, dib->biBitCount) * std::size_t(height);
    PackedDib* out = DibAllocate(bytes);
    if (!out)
        return nullptr;
    std::memcpy(out, dib, offset);
    out->biWidth = width;
    out->biHeight = height;
    return out;
}

void Install(PackedDib** slot, PackedDib* fresh)
{
    DibFree(*slot);
    *slot = fresh;
}

enum class Turn { Cw, Half, Ccw };

int QuarterTurn(PackedDib** slot, Turn turn)
{
    if (!slot || !*slot)
        return 0;
    const PackedDib* old = *slot;
    if (!IsIndexedOrRgb24(old) || old->biWidth <= 0 || old->biHeight <= 0)
        return 0;
    const int w = old->biWidth;
    const int h = old->biHeight;
    const int bits = old->biBitCount;
    const int newW = turn == Turn::Half ? w : h;
    const int newH = turn == Turn::Half ? h : w;
    PackedDib* fresh = AllocateLike(old, newW, newH);
    if (!fresh)
        return 0;
    std::vector<const std::uint8_t*> rows(std::size_t(h), nullptr);
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = DibRow(old, y);
    for (int y = 0; y < newH; ++y) {
        std::uint8_t* out = DibRow(fresh, y);
        for (int x = 0; x < newW; ++x) {
            int sx = 0;
            int sy = 0;
            switch (turn) {
            case Turn::Cw: sx = y; sy = h - 1 - x; break;
            case Turn::Half: sx = w - 1 - x; sy = h - 1 - y; break;
            case Turn::Ccw: sx = w - 1 - y; sy = x; break;
            }
            WritePixel(out, x, bits, ReadPixel(rows[std::size_t(sy)], sx, bits));
        }
    }
    Install(slot, fresh);
    return 1;
}

} // namespace

int DibRotate90Cw(PackedDib** slot) { return QuarterTurn(slot, Turn::Cw); }
int DibRotate180(PackedDib** slot) { return QuarterTurn(slot, Turn::Half); }
int DibRotate90Ccw(PackedDib** slot) { return QuarterTurn(slot, Turn::Ccw); }

int DibFlipHorizontal(PackedDib* dib)
{
    if (!dib || dib->biWidth <= 0 || dib->biHeight <= 0)
        return 0;
    const int bits = dib->biBitCount;
    const bool deep = DibIsHighDepth(bits);
    if (!(IsIndexedOrRgb24(dib) || bits == 32 || deep))
        return 0;
    const int w = dib->biWidth;
    const std::size_t stride = DibStride(dib);
    std::vector<std::uint8_t> scratch(stride);
    for (int y = 0; y < dib->biHeight; ++y) {
        std::uint8_t* row = DibRow(dib, y);
        std::memcpy(scratch.data(), row, stride);
        if (bits == 32 || deep) {
            // Whole pixels of 4 bytes, or of three 16-bit samples.
            const std::size_t size = bits == 32 ? 4 : 6;
            for (int x = 0; x < w; ++x)
                std::memcpy(row + std::size_t(x) * size, scratch.data() + std::size_t(w - 1 - x) * size, size);
        } else {
            for (int x = 0; x < w; ++x)
                WritePixel(row, x, bits, ReadPixel(scratch.data(), w - 1 - x, bits));
        }
    }
    return 1;
}

int DibFlipVertical(PackedDib* dib)
{
    if (!dib || dib->biWidth <= 0 || dib->biHeight <= 0)
        return 0;
    const std::size_t stride = DibStride(dib);
    std::uint8_t* bits = DibBits(dib);
    std::vector<std::uint8_t> scratch(stride);
    for (int top = 0, bottom = dib->biHeight - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = bits + std::size_t(top) * stride;
        std::uint8_t* b = bits + std::size_t(bottom) * stride;
        std::memcpy(scratch.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, scratch.data(), stride);
    }
    return 1;
}

int DibRotate(PackedDib** slot, int sampling, float angle)
{
    (void)sampling; // used by the arbitrary-angle path
    if (!slot || !*slot)
        return 0;
    // Keeps the fraction and the sign of the angle: -90 stays -90.
    const double a = angle;
    const double r = a - 360.0 * std::trunc(std::trunc(a) / 360.0);
    if (std::fabs(r) < 0.01)
        return 0;
    if (std::fabs(r - 90.0) < 0.01)
        return DibRotate90Cw(slot);
    if (std::fabs(r - 180.0) < 0.01)
        return DibRotate180(slot);
    if (std::fabs(r - 270.0) < 0.01)
        return DibRotate90Ccw(slot);
    return 0;
}

int DibCrop(PackedDib** slot, int left, int top, int right, int bottom)
{
    if (!slot || !*slot)
        return 0;
    const PackedDib* old = *slot;
    if (!IsIndexedOrRgb24(old) || old->biHeight <= 0)
        return 0;
    if (left < 0 || top < 0 || right < left || bottom < top || right >= old->biWidth || bottom >= old->biHeight)
        return 0;
    const int bits = old->biBitCount;
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    PackedDib* fresh = AllocateLike(old, width, height);
    if (!fresh)
        return 0;
    fresh->biSizeImage = std::uint32_t(DibStride(width, bits) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(old, top + y);
        std::uint8_t* out = DibRow(fresh, y);
        if (bits == 8 || bits == 24) {
            const std::size_t bytes = std::size_t(bits / 8);
            std::memcpy(out, in + std::size_t(left) * bytes, std::size_t(width) * bytes);
        } else {
            for (int x = 0; x < width; ++x)
                WritePixel(out, x, bits, ReadPixel(in, left + x, bits));
        }
    }
    Install(slot, fresh);
    return 1;
}
