#pragma once
// One frame as the library keeps it: B, G, R rows, bottom row first, each padded to
// 4 bytes (the row layout of a packed image), with 8 or 16 bits a channel. A frame
// from a raw camera also carries its mosaic, top row first, so that RAW captures
// and SER recordings keep the sensor's own samples.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velcor {

class FramePool;

// Bytes kept after the last row of pixels handed to FFmpeg's scaler: it reads a
// few bytes past the end of packed RGB input (8 with the x86 routines), which
// faults when the block ends at a page boundary.
constexpr std::size_t kScalerReadSlack = 64;

class Picture
{
public:
    Picture(int width, int height, int bitsPerChannel);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerChannel() const { return m_bits; }
    int BitsPerPixel() const { return m_bits * 3; }
    std::size_t Stride() const { return m_stride; }
    std::size_t Bytes() const { return m_stride * std::size_t(m_height); }
    std::uint8_t* Data() { return m_data.get(); }
    const std::uint8_t* Data() const { return m_data.get(); }
    // Row y counted from the top of the picture.
    std::uint8_t* Row(int y) { return m_data.get() + m_stride * std::size_t(m_height - 1 - y); }
    const std::uint8_t* Row(int y) const { return m_data.get() + m_stride * std::size_t(m_height - 1 - y); }
    // False when the pixel memory could not be had.
    bool IsValid() const { return m_data != nullptr; }
    bool SameShape(int width, int height, int bits) const
    {
        return m_width == width && m_height == height && m_bits == bits;
    }

    // The mosaic: one sample a pixel (1 byte up to 8 bits, else 2), top row first,
    // no padding; the pattern is the colour order of the top-left 2 x 2 pixels
    // ("RGGB" as a FourCC, first letter in the lowest byte, or "YYYY" for grey).
    bool HasRaw() const { return m_rawBits != 0; }
    // False when the memory for the mosaic could not be had.
    bool AttachRaw(std::uint32_t pattern, int bits);
    void DropRaw() { m_rawBits = 0; }
    std::uint32_t RawPattern() const { return m_rawPattern; }
    int RawBits() const { return m_rawBits; }
    int RawBytesPerSample() const { return m_rawBits > 8 ? 2 : 1; }
    std::uint8_t* Raw() { return m_raw.get(); }
    const std::uint8_t* Raw() const { return m_raw.get(); }
    std::size_t RawBytes() const { return std::size_t(m_width) * m_height * RawBytesPerSample(); }

    // What the source knows about the frame.
    std::uint64_t timestampUs = 0;
    std::uint32_t sequence = 0;
    std::uint32_t exposureUs = 0; // 0 unknown
    std::uint32_t gain = 0;       // 0 unknown
    // Delivered on request (a step, or the frame a paused file was moved to): shown
    // although the source is paused.
    bool forced = false;

private:
    friend class FramePool;
    int m_width;
    int m_height;
    int m_bits;
    std::size_t m_stride;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::unique_ptr<std::uint8_t[]> m_raw;
    std::size_t m_rawCapacity = 0;
    std::uint32_t m_rawPattern = 0;
    int m_rawBits = 0;
};

using FramePtr = std::shared_ptr<Picture>;
using ConstFramePtr = std::shared_ptr<const Picture>;

// FourCCs of mosaic patterns, first letter in the lowest byte.
constexpr std::uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}
constexpr std::uint32_t kPatternRGGB = MakeFourcc('R', 'G', 'G', 'B');
constexpr std::uint32_t kPatternGRBG = MakeFourcc('G', 'R', 'B', 'G');
constexpr std::uint32_t kPatternGBRG = MakeFourcc('G', 'B', 'R', 'G');
constexpr std::uint32_t kPatternBGGR = MakeFourcc('B', 'G', 'G', 'R');
constexpr std::uint32_t kPatternMono = MakeFourcc('Y', 'Y', 'Y', 'Y');

// The pattern after mirroring the picture (horizontally and/or vertically).
std::uint32_t MirrorPattern(std::uint32_t pattern, bool horizontal, bool vertical);

} // namespace velcor
