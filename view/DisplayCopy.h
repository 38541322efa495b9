#pragma once
// The 24-bit copy a view draws from instead of its image. Reduced copies of exactly
// the displayed size keep large images from being stretched on every paint; deep
// images (three 16-bit samples) need a 24-bit form before they can be shown at
// all. Copies exist only for 24-bit and deep images, only up to a zoom of 2, and
// only within the process-wide memory budget; beyond that the image is stretched
// directly (a deep image through one full-size 24-bit conversion).

#include "imaging/PackedDib.h"

#include <cstdint>

class DisplayCopy
{
public:
    // The image to blit for a display size of width x height: the cached copy, a
    // new one, or the image itself. `budget` bounds the pixel bytes of a copy of
    // the display size.
    const PackedDib* Drawable(const PackedDib* image, int width, int height, std::uint64_t budget);

    // Frees the copy; every change of the image comes here first.
    void Drop() { m_copy.reset(); }

    const PackedDib* Copy() const { return m_copy.get(); }
    bool HasCopyOfSize(int width, int height) const;

private:
    const PackedDib* FullSizeConversion(const PackedDib* image);
    const PackedDib* ReducedCopy(const PackedDib* image, int width, int height);

    DibHandle m_copy;
};

// Bytes of the pixels of a 24-bit image of width x height (rows padded to 4 bytes).
std::uint64_t Dib24PixelBytes(int width, int height);
