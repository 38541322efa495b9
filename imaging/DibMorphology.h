#pragma once
// Morphological filters of 8- and 24-bit images, in place: erosion and dilation with
// a structuring element, opening and closing, the morphological gradient,
// binarisation, the distance map, thinning, and the dispatcher of the filter sheet's
// morphological page.
//
// A cell (dx, dy) of an element names the neighbour (x + dx, y + dy), dy in block
// rows (positive dy is up in the picture). 8-bit images are filtered on their pixel
// values, 24-bit ones channel by channel. Results: 1 done, 0 nothing done.

#include "imaging/DibPath.h"
#include "imaging/Kernels.h"
#include "imaging/PackedDib.h"

// Every pixel's channel becomes the minimum (erosion) or maximum (dilation) of the
// values at its element's cells inside the image; erosion writes only minima below
// 255, dilation only maxima above 0. Each pass works on the result of the one before;
// 0 passes change nothing. 0 when the image has another depth than the routine's (8
// for Grey, 24 for Rgb) or the working copy cannot be had.
// On the fastest path they take the extremes of the element's runs of neighbouring
// cells row by row, with the very same results as the plain path, which reads every
// cell for every pixel.
int DibErodeGrey(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path = DibPath::Fastest);
int DibDilateGrey(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path = DibPath::Fastest);
int DibErodeRgb(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path = DibPath::Fastest);
int DibDilateRgb(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path = DibPath::Fastest);

// The same with a kernel's cells (its weights do not count).
int DibErodeGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes);
int DibDilateGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes);
int DibErodeRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes);
int DibDilateRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes);

// Opening: erosion then dilation; closing: dilation then erosion; each step with the
// passes. 1 when both steps succeed (a failed second step leaves the first done).
int DibMorphOpenGrey(PackedDib* dib, const KERNAL* kernel, int passes);
int DibMorphOpenRgb(PackedDib* dib, const KERNAL* kernel, int passes);
int DibMorphCloseGrey(PackedDib* dib, const KERNAL* kernel, int passes);
int DibMorphCloseRgb(PackedDib* dib, const KERNAL* kernel, int passes);

// Weighted dilation and erosion of an 8-bit image: the maximum of P(x - dx, y - dy) +
// weight, or the minimum of P(x + dx, y + dy) - weight, over the cells inside the
// image, in 8-bit arithmetic. With a colour table of other than 256 entries the
// level of a pixel is the red of its entry, and the level found is written back as
// the index of the table entry nearest to that grey.
int DibDilateWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count);
int DibErodeWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count);

// Weighted dilation less weighted erosion with the kernel's cells and weights, on an
// 8-bit image. 0 before any change when a copy of the image cannot be had.
int DibMorphGradient(PackedDib* dib, const KERNAL* kernel);

// image - second, byte by byte over the first width bytes of each row, negative
// results 0. 0 when the two images differ in size or depth.
int DibSubtractClamped(PackedDib* dib, const PackedDib* second);
// 255 - value for the first width bytes of each row.
int DibInvertBytes(PackedDib* dib);

// An 8-bit image becomes 255 where its value is above percent x 255 / 100 and 0
// elsewhere. With a colour table of other than 256 entries the red of each entry
// decides against (hi - lo) x percent / 100 of the table's red range, and the pixels
// become the entries nearest to the greys hi and lo.
int DibBinarize(PackedDib* dib, int percent);

// On a binarised 8-bit image (0 background, anything else object): every object
// pixel becomes 10 x its Euclidean distance to the nearest background pixel
// (truncated, at most 255), the ends of each row counting as trunc(sqrt(width))
// pixels away from background.
int DibDistanceMap(PackedDib* dib);

// Thins the bright parts of an 8-bit image (at least 255 - percent x 255 / 100) to
// lines one pixel wide: the result is 255 on the lines, 0 elsewhere. 0 and the image
// unchanged when the working copy cannot be had.
int DibThin(PackedDib* dib, int percent);

// The morphological page. Kinds: 0 erode, 1 dilate, 2 open, 3 close with the
// structuring element of elementIndex (0 "Square 2x2", 1 "Row 3x1", 2 "Colomn 1x3",
// 3 "Cross 3x3", 4 "Circle 5x5", 5 "Circle 7x7", 6 "Circle 11x11") and the passes;
// 4 top hat and 5 well: the convolution with the 3 x 3, 5 x 5 or 7 x 7 kernel of the
// size index, passes and strength; on 8-bit images only: 6 gradient with the square
// of the size index, 7 binarisation at the threshold percent then the distance map,
// 8 thinning at the threshold, 9 watershed (nothing, result 1). 0 without touching
// the image for a bit count other than 8 and 24 or than the image's, and for a kind
// or index outside these lists.
int DibMorphFilter(PackedDib* dib, int bitCount, int passes, int strength, int elementIndex, int sizeIndex, int kind,
                   int thresholdPercent);
