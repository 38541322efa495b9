#pragma once
// The rank filter: every pixel whose whole a x a window lies inside the image
// becomes, channel by channel, element q x (a^2 - 1) / 100 of its window's values in
// ascending order (q = 50: the median). The band of (a - 1) / 2 pixels along the
// edges keeps its values; each pass filters the result of the one before.

#include "imaging/DibPath.h"
#include "imaging/PackedDib.h"

// In place on 8- and 24-bit images (others are left as they are). 1 done; 0 for no
// image, a window that is not a positive odd number, a rank outside 0..100, or when
// the working copy cannot be had (the image is then unchanged).
// Windows of up to 7 x 7 take the vector path where the path is the fastest; the
// plain path gives the same output.
int DibRankFilter(PackedDib* dib, int window, int passes, int rankPercent, DibPath path = DibPath::Fastest);

// The order of the values: -1, 0 or 1 as the first byte is below, equal to or above
// the second.
int CompareBytes(const void* first, const void* second);
