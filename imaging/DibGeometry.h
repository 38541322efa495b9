#pragma once
// Operations of the pixel library that move pixels or make new blocks rather than
// change pixel values.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>

// A new block holding a byte-for-byte copy of the first `bytes` bytes of the image
// (0: the whole heap block, including any bytes after the pixel rows). Null without
// an image, for a count of 0 that leaves nothing to copy, a count beyond the block,
// or when the memory cannot be had.
PackedDib* DibDuplicate(const PackedDib* dib, std::size_t bytes = 0);

// --- Quarter turns, mirrors, rotation and cropping ---------------------------
// Operations on the image slot put a new block there and free the old one when
// they succeed; when they fail the slot keeps the very same block. Results: 1 done,
// 0 nothing done.

// Exact quarter turns of 1-, 4-, 8- and 24-bit images (the new block keeps the
// header, with width and height swapped for the 90-degree turns, and the table).
int DibRotate90Cw(PackedDib** slot);
int DibRotate180(PackedDib** slot);
int DibRotate90Ccw(PackedDib** slot);

// Mirrors the pixels of every row in place: 1, 4, 8, 24, 32 bits and the
// high-depth forms.
int DibFlipHorizontal(PackedDib* dib);
// Puts the rows in reverse order, in place, whatever the depth.
int DibFlipVertical(PackedDib* dib);

// Rotates clockwise by `angle` degrees. The angle is first reduced to the turn it
// ends in, keeping its sign; within 0.01 of 0 nothing happens (0), within 0.01 of
// 90, 180 or 270 the exact quarter turn runs. Any other angle (-90 among them)
// makes a 1-, 4-, 8- or 24-bit image on a canvas that holds the whole turned
// picture, filled with 0xFF bytes where no source pixel lands (white at 24 bits),
// each pixel resampled (`sampling`: 0 bilinear, other values bicubic).
int DibRotate(PackedDib** slot, int sampling, float angle);

// The resize of the image-processing library: fills `target`, whose header already
// holds the new size, from `source` (both 24-bit); negative on failure.
using DibLibraryResize = std::int32_t (*)(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target,
                                          std::int32_t mode);

// Resizes a 1-, 4-, 8- or 24-bit image to newWidth x newHeight; the resolution is
// scaled with it, so that the physical size stays. 24-bit images go through the
// image-processing library's resize when the caller hands it over (the pixel library
// lies below that library) and it succeeds; otherwise, and at other depths, each
// pixel is resampled (`method` 1 bilinear, 2 bicubic) at (x * W / newWidth,
// y * H / newHeight). 0 for the same size, a size below 1, an unknown method, an
// unsupported depth or no memory.
int DibResize(PackedDib** slot, int newWidth, int newHeight, int method, DibLibraryResize library = nullptr);

// Keeps the inclusive rectangle (left, top, right, bottom; picture coordinates)
// of a 1-, 4-, 8- or 24-bit image. A rectangle not wholly inside the image is
// refused (0).
int DibCrop(PackedDib** slot, int left, int top, int right, int bottom);

// A new block holding the rectangle (left, top, width, height; picture
// coordinates) of a 1-, 4-, 8- or 24-bit image, with biSizeImage 0; the caller owns
// it. Null without an image, for an unsupported depth, a rectangle not wholly
// inside the image, or no memory.
PackedDib* DibCopyRect(const PackedDib* dib, int left, int top, int width, int height);
