#include "imaging/DibGeometry.h"

#include "imaging/DibPalette.h"
#include "imaging/DibResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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
    // Every byte is overwritten: the block is not cleared first (a reused large
    // block would be cleared only to be copied over).
    PackedDib* copy = DibAllocateForOverwrite(bytes);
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

// Copies the width x height pixels at (left, top) of `from` to the top left of
// `to`, which has the same bit count.
void CopyPixels(const PackedDib* from, PackedDib* to, int left, int top, int width, int height)
{
    const int bits = from->biBitCount;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(from, top + y);
        std::uint8_t* out = DibRow(to, y);
        if (bits == 8 || bits == 24) {
            const std::size_t bytes = std::size_t(bits / 8);
            std::memcpy(out, in + std::size_t(left) * bytes, std::size_t(width) * bytes);
        } else {
            for (int x = 0; x < width; ++x)
                WritePixel(out, x, bits, ReadPixel(in, left + x, bits));
        }
    }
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

namespace {

// The palette the samplers map colours back through; none at 24 bits.
std::optional<DibPalette> SamplingPalette(const PackedDib* dib)
{
    return dib->biBitCount == 24 ? std::nullopt : DibCreatePalette(dib);
}

DibSampleSource SampleSource(const PackedDib* dib, const std::optional<DibPalette>& palette)
{
    DibSampleSource source;
    source.bits = DibBits(dib);
    source.width = dib->biWidth;
    source.height = dib->biHeight;
    source.stride = DibStride(dib);
    source.image = dib;
    source.palette = palette ? &*palette : nullptr;
    return source;
}

DibSampleTarget SampleTarget(PackedDib* dib)
{
    return {DibBits(dib), dib->biWidth, dib->biHeight, DibStride(dib)};
}

// The byte the canvas of a turned image is filled with: 0xFF, white at 24 bits
// and the last entry of a full table. An indexed image whose table is shorter
// would get an index past its table: it gets the entry nearest to white instead.
std::uint8_t BackgroundByte(const PackedDib* dib, const std::optional<DibPalette>& palette)
{
    const int bits = dib->biBitCount;
    const std::uint32_t entries = DibColorTableSize(dib);
    if (bits == 24 || !palette || entries >= (1u << bits))
        return 0xFF;
    const int index = palette->NearestIndex(255, 255, 255, int(entries));
    switch (bits) {
    case 1: return index ? 0xFF : 0x00;
    case 4: return std::uint8_t(index << 4 | index);
    default: return std::uint8_t(index);
    }
}

int RotateArbitrary(PackedDib** slot, int sampling, double degrees)
{
    const PackedDib* old = *slot;
    if (!IsIndexedOrRgb24(old) || old->biWidth <= 0 || old->biHeight <= 0)
        return 0;
    const float theta = float(degrees / 180.0 * 3.14159265358979323846);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float w = float(old->biWidth);
    const float h = float(old->biHeight);
    const float newW = std::max(std::fabs(w * c - h * s), std::fabs(w * c + h * s)) + 0.5f;
    const float newH = std::max(std::fabs(h * c - w * s), std::fabs(w * s + h * c)) + 0.5f;
    const int width = std::max(1, int(newW));
    const int height = std::max(1, int(newH));
    PackedDib* fresh = AllocateLike(old, width, height);
    if (!fresh)
        return 0;
    const std::optional<DibPalette> palette = SamplingPalette(old);
    const std::uint8_t background = BackgroundByte(old, palette);
    const DibSampleSource source = SampleSource(old, palette);
    const DibSampleTarget target = SampleTarget(fresh);
    if (!DibRotate24(source, c, s, sampling, target, background)) {
        std::memset(DibBits(fresh), background, DibStride(fresh) * std::size_t(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                DibRotateByAngle(source, c, s, column, row, sampling, target);
    }
    Install(slot, fresh);
    return 1;
}

// number * numerator / denominator rounded half away from zero, -1 when the
// denominator is 0 or the result does not fit: the rule the resolution has always
// been scaled by.
std::int32_t ScaleResolution(std::int32_t number, std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    std::int64_t quotient = product / denominator;
    const std::int64_t remainder = product % denominator;
    if (2 * (remainder < 0 ? -remainder : remainder) >= (denominator < 0 ? -std::int64_t(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return std::int32_t(quotient);
}

// The header and colour table of the resized image, as step one writes them and
// as the own path writes them again after a failed library call.
void WriteResizedHeader(const PackedDib* old, PackedDib* fresh, int width, int height)
{
    std::memcpy(fresh, old, DibPixelOffset(old));
    fresh->biWidth = width;
    fresh->biHeight = height;
    fresh->biSizeImage = std::uint32_t(DibStride(width, old->biBitCount) * std::size_t(height));
    fresh->biXPelsPerMeter = ScaleResolution(old->biXPelsPerMeter, width, old->biWidth);
    fresh->biYPelsPerMeter = ScaleResolution(old->biYPelsPerMeter, height, old->biHeight);
}

} // namespace

int DibRotate(PackedDib** slot, int sampling, float angle)
{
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
    return RotateArbitrary(slot, sampling, r);
}

int DibResize(PackedDib** slot, int newWidth, int newHeight, int method, DibLibraryResize library)
{
    if (!slot || !*slot)
        return 0;
    const PackedDib* old = *slot;
    if (newWidth == old->biWidth && newHeight == old->biHeight)
        return 0;
    // Depths the samplers cannot write would come out as a black image.
    if (newWidth < 1 || newHeight < 1 || (method != 1 && method != 2) || !IsIndexedOrRgb24(old) ||
        old->biWidth <= 0 || old->biHeight <= 0)
        return 0;
    const std::size_t offset = DibPixelOffset(old);
    const std::size_t stride = DibStride(newWidth, old->biBitCount);
    const std::size_t pixelBytes = stride * std::size_t(newHeight);
    const bool libraryTried = old->biBitCount == 24 && library;
    // The library writes every pixel: its block is not cleared beforehand, only the
    // bytes that pad its rows are, afterwards.
    PackedDib* fresh = libraryTried ? DibAllocateForOverwrite(offset + pixelBytes) : DibAllocate(offset + pixelBytes);
    if (!fresh)
        return 0;
    WriteResizedHeader(old, fresh, newWidth, newHeight);
    if (libraryTried && library(old, fresh, 0) >= 0) {
        const std::size_t rowBytes = std::size_t(newWidth) * 3;
        if (stride > rowBytes)
            for (int row = 0; row < newHeight; ++row)
                std::memset(DibBits(fresh) + std::size_t(row) * stride + rowBytes, 0, stride - rowBytes);
        Install(slot, fresh);
        return 1;
    }
    // A failed library call may have written anything into the block, which was
    // not cleared before it; a block that no call touched is still zeroed from its
    // allocation, and its pages are left for the resampling threads to touch first.
    if (libraryTried) {
        WriteResizedHeader(old, fresh, newWidth, newHeight);
        std::memset(DibBits(fresh), 0, pixelBytes);
    }
    const std::optional<DibPalette> palette = SamplingPalette(old);
    const DibSampleSource source = SampleSource(old, palette);
    const DibSampleTarget target = SampleTarget(fresh);
    const float ratioX = float(old->biWidth) / float(newWidth);
    const float ratioY = float(old->biHeight) / float(newHeight);
    if (method == 2 && DibResampleBicubic24(source, target, ratioX, ratioY)) {
        Install(slot, fresh);
        return 1;
    }
    for (int row = 0; row < newHeight; ++row) {
        const float y = float(row) * ratioY;
        const int y0 = std::min(int(y), old->biHeight - 1);
        for (int column = 0; column < newWidth; ++column) {
            const float x = float(column) * ratioX;
            const int x0 = std::min(int(x), old->biWidth - 1);
            DibSamplePixel(x0, y0, x, y, column, row, source, target, method);
        }
    }
    Install(slot, fresh);
    return 1;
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
    CopyPixels(old, fresh, left, top, width, height);
    Install(slot, fresh);
    return 1;
}

PackedDib* DibCopyRect(const PackedDib* dib, int left, int top, int width, int height)
{
    if (!dib || !IsIndexedOrRgb24(dib) || dib->biWidth <= 0 || dib->biHeight <= 0)
        return nullptr;
    // Outside the image the copy would read and write past both blocks.
    if (left < 0 || top < 0 || width < 1 || height < 1 || width > dib->biWidth - left ||
        height > dib->biHeight - top)
        return nullptr;
    PackedDib* fresh = AllocateLike(dib, width, height);
    if (!fresh)
        return nullptr;
    fresh->biSizeImage = 0;
    CopyPixels(dib, fresh, left, top, width, height);
    return fresh;
}
