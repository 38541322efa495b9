#pragma once
// The level histogram of an image as the histogram pane shows it.
//
// An 8-bit image with the grey ramp as its table has one channel of 256 counters;
// a 24-bit image three channels of 256 counters and a deep RGB image (30, 36, 42 or
// 48 bits) three channels of 2^(bits / 3) counters, in the order red, green, blue
// (the pixels store blue, green, red). The monochrome flag of an RGB image is 1
// only when every pixel has equal red, green and blue.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <vector>

struct DibHistogram
{
    int bitsPerChannel = 0;
    int monochrome = 1;
    std::vector<std::uint32_t> bins;
};

// The histogram of the image; false (and `out` empty: 0 bits, flag 1, no bins) for
// no image or a depth the histogram does not show: 1, 4, 16 and 32 bits, and 8 bits
// with a table other than the grey ramp. A deep sample above its channel's maximum
// counts at the maximum.
bool ComputeDibHistogram(const PackedDib* dib, DibHistogram& out);
