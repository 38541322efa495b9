#pragma once
// The sums of a video's frames for image stacking: the first frame is the
// reference, every later one is aligned to it and then added, channel by channel.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <memory>
#include <vector>

class VideoStack
{
public:
    enum class Outcome
    {
        Added,
        Skipped,   // no alignment found, or a frame unlike the first one
        Refused,   // a first frame that is not 24-bit
        NoMemory,  // the buffers of the first frame could not be had
    };

    // Adds one bottom-up 24-bit frame (rows padded to 4 bytes).
    Outcome Add(const void* bits, const BITMAPINFOHEADER& header);

    int FramesAdded() const { return m_added; }
    const BITMAPINFOHEADER& Header() const { return m_header; }
    // Blue, green and red sums, one entry per pixel slot of a row's bytes / 3.
    const std::vector<std::uint32_t> (&Sums() const)[3] { return m_sums; }
    // The average of the frames added (null before any).
    DibHandle Average() const;

private:
    Outcome Start(const BITMAPINFOHEADER& header);
    void Accumulate(const std::uint8_t* rows);
    bool SameForm(const BITMAPINFOHEADER& header) const;

    BITMAPINFOHEADER m_header{};
    std::size_t m_stride = 0;
    std::unique_ptr<std::uint8_t[]> m_reference;
    std::unique_ptr<std::uint8_t[]> m_current;
    std::vector<std::uint32_t> m_sums[3];
    int m_added = 0;
};
