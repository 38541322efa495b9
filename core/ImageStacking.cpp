/*
 * Divides per-pixel channel sums by the frame count and packs the results into a 24-bit image. All
 * sizes are checked before the single allocation, which holds header and rows together and belongs
 * to the returned handle.
 */
#include "core/ImageStacking.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

DibHandle AverageStackSums(const BITMAPINFOHEADER& frameHeader, const std::vector<std::uint32_t> (&sums)[3],
                           int frames)
{
    const int width = frameHeader.biWidth;
    // A negative height marks rows stored top-down. Only the size needs the absolute value; the
    // copied header keeps the sign, so the rows need no flipping.
    const int height = std::abs(frameHeader.biHeight);
    if (frames <= 0 || width <= 0 || height <= 0)
        return nullptr;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    for (const std::vector<std::uint32_t>& sum : sums)
        if (sum.size() < pixels)
            return nullptr;
    constexpr int kBits = 24;
    // Rows are padded to four bytes: width 5 gives (120 + 31) / 32 * 4 = 16 bytes for 15 of
    // pixels.
    const std::size_t stride = (std::size_t(kBits) * std::size_t(width) + 31) / 32 * 4;
    DibHandle image(DibAllocate(sizeof(BITMAPINFOHEADER) + stride * std::size_t(height)));
    if (!image)
        return nullptr;
    BITMAPINFOHEADER header = frameHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biBitCount = kBits;
    header.biCompression = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    header.biSizeImage = std::uint32_t(stride * std::size_t(height));
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    std::memcpy(image.get(), &header, sizeof header);
    std::uint8_t* bits = reinterpret_cast<std::uint8_t*>(image.get()) + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + stride * std::size_t(y);
        const std::size_t first = std::size_t(y) * std::size_t(width);
        // The division drops the fraction: a sum of 500 over 3 frames gives 166.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = std::uint8_t(std::min<std::uint32_t>(sums[c][first + std::size_t(x)] / std::uint32_t(frames), 255));
    }
    return image;
}
