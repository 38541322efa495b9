#pragma once
// The 24-bit copy a view draws from instead of its image. Reduced copies of exactly
// the displayed size keep large images from being stretched on every paint; deep
// images (three 16-bit samples) need a 24-bit form before they can be shown at
// all. Copies exist only for 24-bit and deep images, only up to a zoom of 2, and
// only within the process-wide memory budget; beyond that the image is stretched
// directly (a deep image through one full-size 24-bit conversion).
//
// Making a copy reads every pixel of the image, which for a large picture costs
// many times a paint that samples only the pixels it shows. So the copy of a large
// image shown anew (just opened, zoomed, resized) can be left for later: the paint
// draws the image itself meanwhile (exactly the samples a stretch of the image
// shows), and the copy is made once that paint is on the screen.

#include "imaging/PackedDib.h"

#include <cstdint>

class DisplayCopy
{
public:
    // Images with more pixel bytes than this have their copies made after the paint
    // (about 5.6 megapixels at 24 bits): reading them takes milliseconds, beside the
    // tenth of one a sampled paint of a full-HD view takes.
    static constexpr std::uint64_t kLaterAboveBytes = std::uint64_t(16) << 20;

    // The image to blit for a display size of width x height: the cached copy, a
    // new one, or the image itself. `budget` bounds the pixel bytes of a copy of
    // the display size. For an image of more than `laterAboveBytes` pixel bytes
    // shown anew (another picture or display size than the last copy's) a copy
    // that does not exist yet is not made: the image itself is returned and the
    // copy waits for MakePendingCopy.
    const PackedDib* Drawable(const PackedDib* image, int width, int height, std::uint64_t budget,
                              std::uint64_t laterAboveBytes = UINT64_MAX);

    // True while a copy left for later waits to be made.
    bool CopyPending() const { return m_pendingWidth > 0; }
    // Makes the copy left for later of `image` (the one the view shows now), as
    // Drawable would have made it then. False when none waited.
    bool MakePendingCopy(const PackedDib* image, std::uint64_t budget);

    // Frees the copy and forgets one left for later; every change of the image
    // comes here first. The copy made next for the same picture and display size
    // is made at once.
    void Drop()
    {
        m_copy.reset();
        m_pendingWidth = m_pendingHeight = 0;
    }

    const PackedDib* Copy() const { return m_copy.get(); }
    bool HasCopyOfSize(int width, int height) const;

private:
    const PackedDib* FullSizeConversion(const PackedDib* image);
    const PackedDib* ReducedCopy(const PackedDib* image, int width, int height);

    bool WaitsForLater(const PackedDib* image, int copyWidth, int copyHeight, std::uint64_t laterAboveBytes);
    const PackedDib* Later(const PackedDib* image, int width, int height);

    // The picture (its size and depth) and the size of the copy last made or left
    // for later; Drop keeps it.
    struct Request
    {
        int imageWidth = 0, imageHeight = 0, bits = 0, width = 0, height = 0;
        bool operator==(const Request&) const = default;
    };

    DibHandle m_copy;
    Request m_lastRequest;
    // The display size of the paint that left its copy for later.
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
};

// Bytes of the pixels of a 24-bit image of width x height (rows padded to 4 bytes).
std::uint64_t Dib24PixelBytes(int width, int height);
