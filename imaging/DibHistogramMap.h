#pragma once
// Histogram mappings of 8- and 24-bit images, over the whole image or tile by tile.
//
// Each maps a level through a function of the cumulative histogram cdf (the share
// of pixels at or below the level): equalise cdf x 255, logarithmic
// 50 ln(1 + 163.3133 cdf), exponential e^(cdf ln(e + 255)) - e, and the linear
// stretch between a low and a high bound. The level of an 8-bit pixel is its value,
// that of a 24-bit pixel its luminance 0.299 R + 0.587 G + 0.114 B.

#include "imaging/PackedDib.h"

// Whole image: 8-bit values map through the function, 24-bit channel values through
// the function of the luminance histogram. The stretch runs from the first level with
// cdf > 0.03 to the last with cdf < 0.97 on 8-bit images, >= 0.03 and <= 0.97 on
// 24-bit ones; pixels at a single-level range keep their value. 1 done, 0 for no
// image or another depth.
int DibEqualize(PackedDib* dib);
int DibEqualizeLog(PackedDib* dib);
int DibEqualizeExp(PackedDib* dib);
int DibStretch(PackedDib* dib);

// Tile by tile, each with its own histogram: tiles of size x size pixels laid from
// the top left, the remainders joining the last tile row and column; an image
// smaller than one tile is left as it is. 24-bit pixels are scaled by f(Y) / Y of
// their own luminance Y. The local stretch leaves a tile whose range is below 5
// levels. 1 (also when nothing was done), 0 for no image.
int DibLocalEqualize(PackedDib* dib, int tileSize);
int DibLocalEqualizeLog(PackedDib* dib, int tileSize);
int DibLocalEqualizeExp(PackedDib* dib, int tileSize);
int DibLocalStretch(PackedDib* dib, int tileSize);
