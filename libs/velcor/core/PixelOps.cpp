/*
 * Copies, crops, flips, recolours, converts and measures images in buffers the caller owns,
 * keeping no state between calls. Functions given a Picture mostly address rows from the top
 * through Row, while those given bare padded rows derive the stride from width and depth.
 * PatternChannels turns a mosaic pattern into a small table that both mosaic conversions index by
 * the parity of x and y. Luma supplies the grey value wherever one is needed, so grey images,
 * histograms and means agree. Sizes and depths of destination buffers are the caller's duty.
 */
#include "libs/velcor/core/PixelOps.h"

#include "imaging/PackedDib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velcor {

void CopyPastCaches(void* dst, const void* src, std::size_t n)
{
#if defined(__SSE2__)
    auto* d = static_cast<std::uint8_t*>(dst);
    const auto* s = static_cast<const std::uint8_t*>(src);
    // The streaming stores want 16-byte aligned targets.
    const std::size_t head = std::min(n, (16 - reinterpret_cast<std::uintptr_t>(d) % 16) % 16);
    // An ordinary copy brings the target up to alignment: an address 5 past a 16-byte boundary
    // needs 11 bytes. When n is smaller than that, head equals n and nothing is left for the later
    // steps.
    std::memcpy(d, s, head);
    std::size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    std::memcpy(d + i, s + i, n - i);
    // Streaming stores are weakly ordered, so without the fence another thread could see a later
    // "ready" flag before the bytes themselves.
    _mm_sfence();
#else
    std::memcpy(dst, src, n);
#endif
}

namespace {

int BytesPerPixel(int bitsPerPixel) { return bitsPerPixel == 48 ? 6 : bitsPerPixel / 8; }

void ReversePixels(std::uint8_t* row, int width, int bytes)
{
    // Room for one pixel or sample, of which the largest used here is 6 bytes (48 bits).
    std::uint8_t tmp[8];
    // The two indices meet in the middle, so the centre pixel of an odd width stays where it is.
    for (int a = 0, b = width - 1; a < b; ++a, --b) {
        std::memcpy(tmp, row + a * bytes, bytes);
        std::memcpy(row + a * bytes, row + b * bytes, bytes);
        std::memcpy(row + b * bytes, tmp, bytes);
    }
}

void SwapRows(std::uint8_t* base, std::size_t stride, int height)
{
    std::unique_ptr<std::uint8_t[]> tmp(new (std::nothrow) std::uint8_t[stride]);
    if (!tmp)
        return;
    for (int a = 0, b = height - 1; a < b; ++a, --b) {
        std::uint8_t* ra = base + stride * a;
        std::uint8_t* rb = base + stride * b;
        std::memcpy(tmp.get(), ra, stride);
        std::memcpy(ra, rb, stride);
        std::memcpy(rb, tmp.get(), stride);
    }
}

// The colour (0 blue, 1 green, 2 red, 3 grey) of each cell position of a pattern.
std::array<int, 4> PatternChannels(std::uint32_t pattern)
{
    // RGGB gives {2, 1, 1, 0}; YYYY falls to the default and gives 3 in all four places.
    std::array<int, 4> channels{};
    for (int i = 0; i < 4; ++i) {
        switch (char((pattern >> (8 * i)) & 0xFF)) {
        case 'B': channels[i] = 0; break;
        case 'G': channels[i] = 1; break;
        case 'R': channels[i] = 2; break;
        default: channels[i] = 3; break;
        }
    }
    return channels;
}

inline std::uint32_t ReadSample(const std::uint8_t* raw, std::size_t index, int bytes)
{
    if (bytes == 1)
        return raw[index];
    // Copying the two bytes avoids asking for 2-byte alignment from a plain byte buffer.
    std::uint16_t v;
    std::memcpy(&v, raw + index * 2, 2);
    return v;
}

inline std::uint8_t Clamp8(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

} // namespace

// The part must lie wholly inside src, and dst must already have its size and depth, since nothing
// is checked before copying.
void CropFrame(const Picture& src, int x, int y, Picture& dst)
{
    const int bpp = src.BitsPerPixel() / 8;
    const std::size_t rowBytes = std::size_t(dst.Width()) * bpp;
    for (int r = 0; r < dst.Height(); ++r)
        std::memcpy(dst.Row(r), src.Row(y + r) + std::size_t(x) * bpp, rowBytes);
    // A reused dst may still hold the mosaic of an earlier frame, which would not belong to these
    // pixels.
    if (!src.HasRaw()) {
        dst.DropRaw();
        return;
    }
    // An odd offset starts the part on the other column or row of the 2 x 2 cell, which reorders
    // the letters just as mirroring does: x = 1 on RGGB gives GRBG. If the mosaic memory cannot be
    // had, dst keeps the colour pixels and reports no mosaic.
    if (!dst.AttachRaw(MirrorPattern(src.RawPattern(), x & 1, y & 1), src.RawBits()))
        return;
    const int bps = src.RawBytesPerSample();
    for (int r = 0; r < dst.Height(); ++r)
        std::memcpy(dst.Raw() + std::size_t(r) * dst.Width() * bps,
                    src.Raw() + (std::size_t(y + r) * src.Width() + x) * bps, std::size_t(dst.Width()) * bps);
}

void FlipRows(std::uint8_t* bits, int width, int height, int bitsPerPixel, bool horizontal, bool vertical)
{
    const std::size_t stride = DibStride(width, bitsPerPixel);
    if (horizontal) {
        // Only the pixels are reversed; the padding stays at the end of the row.
        const int bytes = BytesPerPixel(bitsPerPixel);
        for (int y = 0; y < height; ++y)
            ReversePixels(bits + stride * y, width, bytes);
    }
    if (vertical)
        SwapRows(bits, stride, height);
}

// Moves samples without touching the pattern that describes them. With an even width a horizontal
// flip brings the other column colour to the front, so the pattern must change too; with an odd
// width the same colour stays first. Height and vertical flips behave alike.
void FlipMosaic(std::uint8_t* raw, int width, int height, int bytesPerSample, bool horizontal, bool vertical)
{
    const std::size_t stride = std::size_t(width) * bytesPerSample;
    if (horizontal)
        for (int y = 0; y < height; ++y)
            ReversePixels(raw + stride * y, width, bytesPerSample);
    if (vertical)
        SwapRows(raw, stride, height);
}

// Rows at depths other than 24 and 48 are left unchanged.
void MakeGrey(std::uint8_t* bits, int width, int height, int bitsPerPixel)
{
    const std::size_t stride = DibStride(width, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bits + stride * y;
        if (bitsPerPixel == 24) {
            for (int x = 0; x < width; ++x, p += 3) {
                const std::uint8_t l = std::uint8_t(Luma(p[0], p[1], p[2]));
                p[0] = p[1] = p[2] = l;
            }
        } else if (bitsPerPixel == 48) {
            auto* q = reinterpret_cast<std::uint16_t*>(p);
            for (int x = 0; x < width; ++x, q += 3) {
                // The weights in Luma add up to 65536, so equal samples keep their value and full
                // white at 65535 still fits in 32 bits.
                const std::uint16_t l = std::uint16_t(Luma(q[0], q[1], q[2]));
                q[0] = q[1] = q[2] = l;
            }
        }
    }
}

// Subtracting from the maximum is its own inverse, so a second call restores the image. Padding
// bytes are not touched.
void MakeNegative(std::uint8_t* bits, int width, int height, int bitsPerPixel)
{
    const std::size_t stride = DibStride(width, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bits + stride * y;
        if (bitsPerPixel == 48) {
            auto* q = reinterpret_cast<std::uint16_t*>(p);
            for (int i = 0; i < width * 3; ++i)
                q[i] = std::uint16_t(0xFFFF - q[i]);
        } else {
            const int n = width * BytesPerPixel(bitsPerPixel);
            for (int i = 0; i < n; ++i)
                p[i] = std::uint8_t(0xFF - p[i]);
        }
    }
}

// Keeps one of the three samples at each pixel, the one the pattern assigns to that position, then
// shifts it to the mosaic's depth. From 8 to 12 bits 255 becomes 4080, and from 16 to 12 bits
// 65535 becomes 4095. The raw buffer must hold width x height samples.
void MosaicFromBgr(const Picture& src, std::uint32_t pattern, std::uint8_t* raw, int rawBits)
{
    const auto channels = PatternChannels(pattern);
    const bool wide = rawBits > 8;
    const int srcBits = src.BitsPerChannel();
    for (int y = 0; y < src.Height(); ++y) {
        const std::uint8_t* row = src.Row(y);
        for (int x = 0; x < src.Width(); ++x) {
            std::uint32_t b, g, r;
            if (srcBits == 8) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                const auto* q = reinterpret_cast<const std::uint16_t*>(row) + x * 3;
                b = q[0];
                g = q[1];
                r = q[2];
            }
            // The parities pick the cell position: x = 3, y = 2 gives index 1, which is green in
            // RGGB.
            const int c = channels[(y & 1) * 2 + (x & 1)];
            std::uint32_t v = c == 0 ? b : c == 1 ? g : c == 2 ? r : Luma(b, g, r);
            // Rescale from the frame's sample depth to the mosaic's.
            if (srcBits == 8 && wide)
                v <<= (rawBits - 8);
            else if (srcBits == 16)
                v >>= (16 - (wide ? rawBits : 8));
            const std::size_t i = std::size_t(y) * src.Width() + x;
            if (wide) {
                const std::uint16_t s = std::uint16_t(v);
                std::memcpy(raw + i * 2, &s, 2);
            } else {
                raw[i] = std::uint8_t(v);
            }
        }
    }
}

// Sums the samples of each 3 x 3 neighbourhood by colour, then takes the mean for each colour the
// pixel lacks. The dst frame must have the mosaic's size, with 16 bits a channel when rawBits is
// above 8, because the output is written in that layout unchecked.
void DemosaicBilinear(const std::uint8_t* raw, int width, int height, int rawBits, std::uint32_t pattern,
                      Picture& dst)
{
    const auto channels = PatternChannels(pattern);
    const int bytes = rawBits > 8 ? 2 : 1;
    // Moves samples to the top of the 16-bit range: 12-bit data shifts by 4, so 4095 becomes
    // 65520.
    const int shift = rawBits > 8 ? 16 - rawBits : 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            std::uint32_t count[4] = {0, 0, 0, 0};
            const int own = channels[(y & 1) * 2 + (x & 1)];
            const std::uint32_t ownValue = ReadSample(raw, std::size_t(y) * width + x, bytes);
            for (int dy = -1; dy <= 1; ++dy) {
                const int yy = y + dy;
                // Neighbours outside the image are left out of both sum and count, so edge pixels
                // average fewer samples.
                if (yy < 0 || yy >= height)
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= width)
                        continue;
                    const int c = channels[(yy & 1) * 2 + (xx & 1)];
                    sum[c] += ReadSample(raw, std::size_t(yy) * width + xx, bytes);
                    ++count[c];
                }
            }
            std::uint32_t bgr[3];
            // The pixel's own sample is kept exactly, and a grey mosaic copies it to all three
            // channels. Means are rounded, so 10 and 11 give 11. In an image one pixel wide or
            // high a colour can be absent from the window, and the own value then stands in and
            // avoids a division by zero.
            for (int c = 0; c < 3; ++c) {
                if (own == 3)
                    bgr[c] = ownValue;
                else if (c == own)
                    bgr[c] = ownValue;
                else
                    bgr[c] = count[c] ? (sum[c] + count[c] / 2) / count[c] : ownValue;
            }
            if (bytes == 1) {
                out[x * 3] = std::uint8_t(bgr[0]);
                out[x * 3 + 1] = std::uint8_t(bgr[1]);
                out[x * 3 + 2] = std::uint8_t(bgr[2]);
            } else {
                auto* q = reinterpret_cast<std::uint16_t*>(out) + x * 3;
                for (int c = 0; c < 3; ++c)
                    q[c] = std::uint16_t(bgr[c] << shift);
            }
        }
    }
}

// The returned pointer refers to the frame or to scratch, so it stays valid only while that owner
// lives and scratch is not resized.
EightBitRows NarrowToEightBits(const Picture& frame, std::vector<std::uint8_t>& scratch)
{
    if (frame.BitsPerChannel() != 16)
        return {frame.Data(), frame.Stride()};
    const std::size_t stride = DibStride(frame.Width(), 24);
    // The slack matches what Picture keeps after its own rows, so either result can go to the
    // scaler.
    scratch.resize(stride * std::size_t(frame.Height()) + kScalerReadSlack);
    for (int y = 0; y < frame.Height(); ++y) {
        // Rows are walked in memory order on both sides, which keeps the bottom-up layout.
        const auto* in = reinterpret_cast<const std::uint16_t*>(frame.Data() + frame.Stride() * std::size_t(y));
        std::uint8_t* out = scratch.data() + stride * std::size_t(y);
        // The low byte is dropped without rounding: 0x12FF becomes 0x12.
        for (int i = 0; i < frame.Width() * 3; ++i)
            out[i] = std::uint8_t(in[i] >> 8);
    }
    return {scratch.data(), stride};
}

void YuyvToBgr(const std::uint8_t* yuyv, std::size_t stride, Picture& dst)
{
    for (int y = 0; y < dst.Height(); ++y) {
        const std::uint8_t* in = yuyv + stride * y;
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < dst.Width(); x += 2) {
            // Both pixels of a pair share one U and V, stored around 128.
            const int u = in[1] - 128, v = in[3] - 128;
            // An odd width ends in a pair of which only the first pixel is written, though its 4
            // input bytes are still read.
            for (int k = 0; k < 2 && x + k < dst.Width(); ++k) {
                // Factors are scaled by 256, with 128 added for rounding before the shift. With
                // neutral U and V, Y = 16 gives 0 and Y = 235 gives 255.
                const int c = (in[k * 2] - 16) * 298;
                out[(x + k) * 3 + 0] = Clamp8((c + 516 * u + 128) >> 8);
                out[(x + k) * 3 + 1] = Clamp8((c - 100 * u - 208 * v + 128) >> 8);
                out[(x + k) * 3 + 2] = Clamp8((c + 409 * v + 128) >> 8);
            }
            in += 4;
        }
    }
}

// Reads src as 8-bit samples. Each pair writes 4 bytes, so a row 5 pixels wide fills 12 and the
// stride must allow for that.
void BgrToYuyv(const Picture& src, std::uint8_t* yuyv, std::size_t stride)
{
    for (int y = 0; y < src.Height(); ++y) {
        const std::uint8_t* in = src.Row(y);
        std::uint8_t* out = yuyv + stride * y;
        for (int x = 0; x < src.Width(); x += 2) {
            int yv[2], us = 0, vs = 0, n = 0;
            for (int k = 0; k < 2; ++k) {
                // At an odd width the last pixel is used twice to complete its pair.
                const int xx = std::min(x + k, src.Width() - 1);
                const int b = in[xx * 3], g = in[xx * 3 + 1], r = in[xx * 3 + 2];
                // White gives 219 + 16 = 235 and black gives 16.
                yv[k] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
                us += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                vs += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
                ++n;
            }
            out[0] = Clamp8(yv[0]);
            // The pair's chroma is averaged: a pure blue pixel (U 240) beside a black one (128)
            // gives 184.
            out[1] = Clamp8(us / n);
            out[2] = Clamp8(yv[1]);
            out[3] = Clamp8(vs / n);
            out += 4;
        }
    }
}

void ComputeHistogram(const Picture& frame, HistogramPlanes& out)
{
    // Counts start from zero on each call, so out may be reused between frames.
    for (auto& plane : out)
        plane.fill(0);
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            std::uint32_t b, g, r;
            if (frame.BitsPerChannel() == 8) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                const auto* q = reinterpret_cast<const std::uint16_t*>(row) + x * 3;
                b = q[0] >> 8;
                g = q[1] >> 8;
                r = q[2] >> 8;
            }
            ++out[0][r];
            ++out[1][g];
            ++out[2][b];
            // Luminance is taken from the samples already cut to 8 bits, so it cannot exceed bin
            // 255.
            ++out[3][Luma(b, g, r)];
        }
    }
}

std::int32_t MeanGreyTimes10(const std::uint8_t* bits, int bitsPerPixel, int width, int height, int left,
                             int top, int right, int bottom, const std::uint8_t* colourTable)
{
    // A rectangle reaching past the image is cut to it; one that ends up empty or has its edges
    // reversed returns -1. This also guarantees a non-zero pixel count for the division at the
    // end.
    left = std::clamp(left, 0, width);
    right = std::clamp(right, 0, width);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, 0, height);
    if (!bits || left >= right || top >= bottom)
        return -1;
    const bool deep = DibIsHighDepth(bitsPerPixel);
    if (!deep && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return -1;
    // Samples at 8 bits are palette indices and have no grey value without the table.
    if (bitsPerPixel == 8 && !colourTable)
        return -1;
    const std::size_t stride = DibStride(width, bitsPerPixel);
    std::uint64_t sum = 0;
    for (int y = top; y < bottom; ++y) {
        // The rectangle counts rows from the top while memory starts at the bottom, so y = 0 reads
        // the last stored row.
        const std::uint8_t* row = bits + stride * std::size_t(height - 1 - y);
        for (int x = left; x < right; ++x) {
            if (bitsPerPixel == 8) {
                // Table entries are 4 bytes each, with blue, green and red first.
                const std::uint8_t* e = colourTable + 4 * row[x];
                sum += Luma(e[0], e[1], e[2]);
            } else if (deep) {
                const auto* q = reinterpret_cast<const std::uint16_t*>(row) + x * 3;
                sum += Luma(q[0], q[1], q[2]);
            } else {
                const std::uint8_t* p = row + x * (bitsPerPixel / 8);
                sum += Luma(p[0], p[1], p[2]);
            }
        }
    }
    const std::uint64_t n = std::uint64_t(right - left) * std::uint64_t(bottom - top);
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 25, meaning 2.5.
    // The scale follows the samples, reaching 2550 for 8-bit ones and 655350 for 16-bit ones.
    return std::int32_t((sum * 10 + n / 2) / n);
}

} // namespace velcor
