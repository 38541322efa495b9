#pragma once
// Turns a packed image into screen pixels: the source rectangle stretched onto a
// destination rectangle by nearest-neighbour sampling (what a colour-on-colour
// stretch shows), written as 32-bit 0xFFRRGGBB pixels. Only the requested part of
// the destination is produced, so a paint converts what it shows and no more.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>

struct RenderStretch
{
    // Source rectangle in image pixels, top row first; it must lie in the image.
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    // Size of the whole destination rectangle the source is stretched onto.
    int dstWidth = 0, dstHeight = 0;
};

// Renders the destination pixels [x, x + width) x [y, y + height) (relative to the
// destination's top-left) into `out`, whose rows are `outStride` bytes apart.
// Handles 1-, 4- and 8-bit images through their colour table, 16-bit (5-5-5),
// 24-bit, 32-bit and the high-depth forms (their upper 8 bits). False for an image
// it cannot show, or rectangles outside the image or the destination.
bool DibRenderRgb32(const PackedDib* dib, const RenderStretch& stretch, int x, int y, int width, int height,
                    std::uint32_t* out, std::size_t outStride);

// The source coordinate a destination coordinate samples: the source pixel under
// the destination pixel's centre.
inline int DibStretchSample(int dst, int srcStart, int srcExtent, int dstExtent)
{
    return srcStart + int((std::int64_t(2 * dst + 1) * srcExtent) / (2 * std::int64_t(dstExtent)));
}
