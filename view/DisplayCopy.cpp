#include "view/DisplayCopy.h"

#include "imaging/DibConvert.h"
#include "libs/ostimar/ostimar.h"

#include <cstdlib>

namespace {

bool SameSize(const PackedDib* dib, int width, int height)
{
    return dib->biWidth == width && dib->biHeight == height;
}

// A new 24-bit block of width x height whose header is the image's with the size,
// depth and byte count set; the pixels are zero.
PackedDib* Allocate24(const PackedDib* image, int width, int height)
{
    BITMAPINFOHEADER h = *image;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biSizeImage = std::uint32_t(Dib24PixelBytes(width, height));
    PackedDib* dib = DibAllocate(DibComputeSize(&h));
    if (dib)
        *dib = h;
    return dib;
}

} // namespace

std::uint64_t Dib24PixelBytes(int width, int height)
{
    return std::uint64_t(DibStride(width, 24)) * std::uint64_t(height > 0 ? height : 0);
}

bool DisplayCopy::HasCopyOfSize(int width, int height) const
{
    return m_copy && SameSize(m_copy.get(), width, height);
}

const PackedDib* DisplayCopy::Drawable(const PackedDib* image, int width, int height, std::uint64_t budget,
                                       std::uint64_t laterAboveBytes)
{
    if (!image || width <= 0 || height <= 0)
        return image;
    const std::uint64_t bytes = Dib24PixelBytes(width, height);
    const bool enlargedBeyondTwo = std::int64_t(image->biWidth) * 2 < width;

    if (DibIsHighDepth(image->biBitCount)) {
        const bool fullSize = enlargedBeyondTwo || bytes > budget;
        const int copyWidth = fullSize ? image->biWidth : width;
        const int copyHeight = fullSize ? image->biHeight : height;
        if (!HasCopyOfSize(copyWidth, copyHeight) && WaitsForLater(image, copyWidth, copyHeight, laterAboveBytes))
            return Later(image, width, height);
        const PackedDib* drawn = fullSize ? FullSizeConversion(image) : ReducedCopy(image, width, height);
        return drawn ? drawn : image;
    }

    if (SameSize(image, width, height) || image->biBitCount != 24 || enlargedBeyondTwo || bytes > budget) {
        Drop();
        return image;
    }
    if (!HasCopyOfSize(width, height) && WaitsForLater(image, width, height, laterAboveBytes))
        return Later(image, width, height);
    const PackedDib* drawn = ReducedCopy(image, width, height);
    return drawn ? drawn : image;
}

// Only a new picture or a new display size waits: when the pixels change under the
// same display (a preview following a slider, a frame of a film, an undo) the copy
// is made at once, as before, so that the sampled picture does not flash up
// between two smooth ones on every change.
bool DisplayCopy::WaitsForLater(const PackedDib* image, int copyWidth, int copyHeight, std::uint64_t laterAboveBytes)
{
    const Request request{image->biWidth, image->biHeight, image->biBitCount, copyWidth, copyHeight};
    const bool seen = request == m_lastRequest;
    m_lastRequest = request;
    if (seen)
        return CopyPending(); // another paint before the copy is made
    return std::uint64_t(DibStride(image)) * std::uint64_t(std::abs(image->biHeight)) > laterAboveBytes;
}

// The image is drawn as it is until the copy is made. A copy of another size is
// of no use to the paints to come, but freeing a large one takes milliseconds
// too: it goes when the new one is made.
const PackedDib* DisplayCopy::Later(const PackedDib* image, int width, int height)
{
    m_pendingWidth = width;
    m_pendingHeight = height;
    return image;
}

bool DisplayCopy::MakePendingCopy(const PackedDib* image, std::uint64_t budget)
{
    if (!CopyPending())
        return false;
    const int width = m_pendingWidth, height = m_pendingHeight;
    m_pendingWidth = m_pendingHeight = 0;
    Drawable(image, width, height, budget);
    return true;
}

const PackedDib* DisplayCopy::FullSizeConversion(const PackedDib* image)
{
    if (m_copy && !SameSize(m_copy.get(), image->biWidth, image->biHeight))
        Drop();
    if (!m_copy)
        m_copy.reset(HighDepthTo24Bit(image));
    return m_copy.get();
}

// A copy of exactly width x height resampled from the image (a deep image through
// its 24-bit conversion).
const PackedDib* DisplayCopy::ReducedCopy(const PackedDib* image, int width, int height)
{
    if (HasCopyOfSize(width, height))
        return m_copy.get();
    Drop();

    const bool deep = DibIsHighDepth(image->biBitCount);
    DibHandle converted;
    if (deep) {
        converted.reset(HighDepthTo24Bit(image));
        if (!converted)
            return nullptr;
        // At the image's own size the conversion already is the copy; resampling it
        // onto itself would only cost a second image's worth of memory.
        if (SameSize(image, width, height)) {
            m_copy = std::move(converted);
            return m_copy.get();
        }
    }
    const PackedDib* source = deep ? converted.get() : image;

    DibHandle reduced(Allocate24(image, width, height));
    if (!reduced) {
        // Without room for the reduced copy a deep image is still drawn from its
        // full-size conversion; a 24-bit image is drawn as it is.
        m_copy = std::move(converted);
        return m_copy.get();
    }
    if (ostimar_resize(source, reduced.get(), 0) < 0)
        return nullptr;
    m_copy = std::move(reduced);
    return m_copy.get();
}
