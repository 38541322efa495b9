#pragma once
// The dispatcher of the filter sheet's enhancement page.

#include "imaging/PackedDib.h"

// Kinds: 0 low pass, 1 high pass, 2 Gaussian, 3 high Gaussian, 5 unsharp (the size
// index 0, 1, 2 picks the kernel, passes and strength go with it); 4 a histogram
// mapping (local 0: the whole image, 1: tiles of tileSize; mapping 0 equalise,
// 1 logarithmic, 2 exponential, 3 stretch); 6 none; 7 the median and 8 the rank
// filter at rankPercent, of window 3, 5 or 7 by the size index. The chosen filter's
// result; 0 for kind 6 and for any value outside these lists.
int DibEnhanceFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int tileSize, int rankPercent,
                     int kind, int local, int mapping);
