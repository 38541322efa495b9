#pragma once
// The per-pixel samplers behind resizing and rotation by any angle. Each call
// computes one destination pixel from a fractional position in the source, in
// single precision, and writes it; the caller allocates and fills the destination
// and loops over its pixels. Positions are in source pixels: column x from the
// left, y in stored rows (row 0 is the bottom row). Indexed images (1, 4, 8 bits)
// are interpolated in colour and mapped back to the nearest entry of their palette;
// 1- and 4-bit destinations keep the other pixels of the byte they write into.

#include "imaging/DibPalette.h"
#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>

// |value|, by clearing the sign bit.
float FloatAbs(float value);

// The cubic convolution weight at distance t: 1 - 2a^2 + a^3 below 1,
// 4 - 8a + 5a^2 - a^3 from 1 to 2, else 0 (a = |t|).
float CubicWeight(float t);

// Where the source is read from: its pixel area with width, height and stride, and
// the image itself for its bit count and colour table.
struct DibSampleSource
{
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    const PackedDib* image = nullptr;
    // The palette of an indexed source (DibCreatePalette); unused at 24 bits.
    const DibPalette* palette = nullptr;
};

// Where the pixel goes: the destination pixel area with its size and stride.
struct DibSampleTarget
{
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

// Writes destination pixel (column, row) from source position (x, y), whose
// truncations (x0, y0) the caller passes and which must lie inside the source.
// method 1: bilinear, 2: bicubic; any other method, a depth other than 1, 4, 8 or
// 24, or an indexed source without a palette writes nothing.
void DibSamplePixel(int x0, int y0, float x, float y, int column, int row, const DibSampleSource& source,
                    const DibSampleTarget& target, int method);

// Writes destination pixel (column, row) of a picture turned clockwise by the angle
// whose cosine and sine are given, the two centres kept together. Nothing is
// written when the position falls outside the source. method 0: bilinear, any
// other value bicubic.
void DibRotateByAngle(const DibSampleSource& source, float cosTheta, float sinTheta, int column, int row,
                      int method, const DibSampleTarget& target);

// Turns a whole 24-bit picture: destination pixel (column, row) is what
// DibRotateByAngle writes, to the byte, the pixels outside the source left alone,
// with the rows shared among the allowed cores. A background byte (0 to 255) fills
// every destination row, padding included, before its pixels are sampled, so that
// the pixels outside the source come out as that byte. Returns false, writing
// nothing, for any other depth, so that the caller samples pixel by pixel.
bool DibRotate24(const DibSampleSource& source, float cosTheta, float sinTheta, int method,
                 const DibSampleTarget& target, int background = -1);

// Resizes a whole 24-bit picture bicubically: destination pixel (column, row) is
// what DibSamplePixel gives for x = column * ratioX and y = row * ratioY, to the
// byte, but computed in two passes (each destination row first blends its four
// source rows over the whole width, then the columns) with weights worked out once
// per column and per row, and the rows shared among the allowed cores. Returns
// false, writing nothing, for any other depth or when the scratch rows cannot be
// had, so that the caller samples pixel by pixel.
bool DibResampleBicubic24(const DibSampleSource& source, const DibSampleTarget& target, float ratioX, float ratioY);
