#pragma once
// The pixel loops of the frame pipeline, plain C++ over raw buffers. Images are
// bottom-up rows padded to 4 bytes (B, G, R; 8 bits a sample or 16), unless a
// function says otherwise.

#include "libs/velcor/core/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velcor {

// Copies n bytes with stores that go past the caches. For copies many times larger
// than the caches (a large frame's grab), where an ordinary copy first reads every
// destination line in only to overwrite it. The stores are complete on return, so
// the caller may hand the bytes to another thread.
void CopyPastCaches(void* dst, const void* src, std::size_t n);

// Copies the part (x, y, width, height) of src (top-down coordinates) into dst,
// which has that size and src's sample depth. The raw mosaic goes along when src
// has one, its pattern re-based on the part's top-left pixel.
void CropFrame(const Picture& src, int x, int y, Picture& dst);

// In place, on bottom-up padded rows of `bitsPerPixel` 8, 24 or 48.
void FlipRows(std::uint8_t* bits, int width, int height, int bitsPerPixel, bool horizontal, bool vertical);
void MakeGrey(std::uint8_t* bits, int width, int height, int bitsPerPixel);
void MakeNegative(std::uint8_t* bits, int width, int height, int bitsPerPixel);
// Flips a top-down mosaic of 1- or 2-byte samples.
void FlipMosaic(std::uint8_t* raw, int width, int height, int bytesPerSample, bool horizontal, bool vertical);

// Grey value of a pixel from its B, G, R samples (ITU-R BT.601 weights).
inline std::uint32_t Luma(std::uint32_t b, std::uint32_t g, std::uint32_t r)
{
    return (r * 19595u + g * 38470u + b * 7471u + 32768u) >> 16;
}

// Mosaic <-> colour. The pattern names the top-left 2 x 2 cell (kPattern*);
// raw samples are top-down without padding.
void MosaicFromBgr(const Picture& src, std::uint32_t pattern, std::uint8_t* raw, int rawBits);
// Bilinear demosaicing into a frame of the mosaic's size (8 bits a channel for up
// to 8-bit samples, else 16 with the samples scaled to the full 16 bits).
void DemosaicBilinear(const std::uint8_t* raw, int width, int height, int rawBits, std::uint32_t pattern,
                      Picture& dst);

// The frame's pixels at 8 bits a channel, bottom-up padded rows: its own rows when
// it has 8 bits, else the top byte of each 16-bit sample, written into `scratch`
// (kept by the caller so that a stream of frames reuses one buffer).
struct EightBitRows
{
    const std::uint8_t* data;
    std::size_t stride;
};
EightBitRows NarrowToEightBits(const Picture& frame, std::vector<std::uint8_t>& scratch);

// Packed YUV 4:2:2 (Y0 U Y1 V, top-down, `stride` bytes a row) <-> 8-bit frame.
void YuyvToBgr(const std::uint8_t* yuyv, std::size_t stride, Picture& dst);
void BgrToYuyv(const Picture& src, std::uint8_t* yuyv, std::size_t stride);

// Histogram of an 8-bit or 16-bit frame in 256 bins per plane (red, green, blue,
// luminance); 16-bit samples use their top 8 bits.
using HistogramPlanes = std::array<std::array<std::uint32_t, 256>, 4>;
void ComputeHistogram(const Picture& frame, HistogramPlanes& out);

// Mean grey value times 10 of the rectangle [left, right) x [top, bottom) of a
// bottom-up image (8-bit with a colour table, 24, 32, or three 16-bit samples at
// 30 to 48 bits); -1 when the rectangle holds no pixel.
std::int32_t MeanGreyTimes10(const std::uint8_t* bits, int bitsPerPixel, int width, int height, int left,
                             int top, int right, int bottom, const std::uint8_t* colourTable);

} // namespace velcor
