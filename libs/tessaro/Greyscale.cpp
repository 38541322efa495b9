// The grey test and the one-plane copy that the FITS writer uses for colour images
// that only look grey.

#include "libs/tessaro/Tessaro.h"

#include "libs/tessaro/RawFrame.h"
#include "libs/tessaro/SaveSource.h"

#include <cstring>

namespace {

// Accepts uncompressed colour images with a full header. The last test compares the size the
// header calls for with the size of the block, so that the row loops stay inside the memory.
bool IsRgbImage(const PackedDib* image)
{
    if (!image || image->biCompression != BI_RGB || image->biWidth <= 0 || image->biHeight <= 0 ||
        image->biSize < sizeof(BITMAPINFOHEADER))
        return false;
    const int bits = image->biBitCount;
    return (bits == 24 || DibIsHighDepth(bits)) && DibComputeSize(image) <= DibBlockSize(image);
}

} // namespace

bool tessaro_checkgreyscale(const PackedDib* image)
{
    return IsRgbImage(image) && tessaro::RgbImageIsGrey(image);
}

// Returns a new block that the caller owns, or null when the image is not grey or memory runs out.
// The second argument is ignored.
PackedDib* tessaro_convertgreyscale(const PackedDib* image, int)
{
    if (!tessaro_checkgreyscale(image))
        return nullptr;
    const int width = image->biWidth;
    const int height = image->biHeight;
    const bool deep = DibIsHighDepth(image->biBitCount);
    const std::size_t sampleBytes = deep ? 2 : 1;
    PackedDib* out = DibAllocate(sizeof(BITMAPINFOHEADER) + std::size_t(width) * std::size_t(height) * sampleBytes);
    if (!out)
        return nullptr;
    *out = *image;
    out->biSize = sizeof(BITMAPINFOHEADER);
    // The depth becomes that of one sample: 48 bits per pixel gives 16.
    out->biBitCount = std::uint16_t(deep ? image->biBitCount / 3 : 8);
    out->biCompression = kRawMono;
    out->biSizeImage = std::uint32_t(std::size_t(width) * std::size_t(height) * sampleBytes);
    out->biClrUsed = 0;
    out->biClrImportant = 0;
    // The samples follow the header directly, as there is no colour table.
    auto* samples = reinterpret_cast<std::uint8_t*>(out) + sizeof(BITMAPINFOHEADER);
    // Both keep the bottom-up row order; only the padding and two channels go.
    for (int row = 0; row < height; ++row) {
        // Input rows are padded and output rows are not: a 24-bit row of 5 pixels takes 16 bytes
        // in and 5 out.
        const std::uint8_t* in = DibBits(image) + std::size_t(row) * DibStride(image);
        std::uint8_t* o = samples + std::size_t(row) * std::size_t(width) * sampleBytes;
        if (deep) {
            // The first channel of each pixel stands for all three; p counts in 16-bit samples, so
            // a pixel is three steps.
            const auto* p = reinterpret_cast<const std::uint16_t*>(in);
            for (int x = 0; x < width; ++x)
                std::memcpy(o + 2 * x, p + 3 * x, 2);
        } else {
            for (int x = 0; x < width; ++x)
                o[x] = in[3 * x];
        }
    }
    return out;
}
