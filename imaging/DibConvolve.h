#pragma once
// Applies a kernel to an 8- or 24-bit image, in place.
//
// Every pixel whose whole kernel lies inside the image becomes, channel by channel,
// the weighted sum of the cells around it, divided by the sum of the weights when
// that is not 0 (truncating toward zero), blended with the pixel's own value by the
// strength (10 is the kernel's full effect, 0 leaves the value), plus the kernel's
// bias, clamped to 0..255. The band along the edges that no kernel position covers
// keeps its values. Each pass filters the result of the one before; 0 passes leave
// the image as it is.
//
// 1 done (also for other depths, which are left as they are), 0 for no image, no
// kernel or when the memory for the working copy cannot be had; the image is then
// unchanged.

#include "imaging/DibPath.h"
#include "imaging/Kernels.h"
#include "imaging/PackedDib.h"

// Kernels of 8 cells or more run on SSE4.1 where the processor has it and the path
// is the fastest, with the very same results as the plain path.
int DibConvolve(PackedDib* dib, const KERNAL* kernel, int passes, int strength, DibPath path = DibPath::Fastest);
