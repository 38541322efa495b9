/*
 * Allocates a frame's pixel block and its optional mosaic block without throwing, so callers check
 * IsValid or AttachRaw's result, and reorders a mosaic pattern for mirrored pictures.
 */
#include "libs/velcor/core/Picture.h"

#include "imaging/PackedDib.h"

#include <new>
#include <utility>

namespace velcor {

// The member order matters here: m_stride has to be declared ahead of m_data, because the
// allocation size is computed from it.
Picture::Picture(int width, int height, int bitsPerChannel)
    : m_width(width), m_height(height), m_bits(bitsPerChannel),
      m_stride(DibStride(width, bitsPerChannel * 3)),
      // Not zeroed: every producer writes each row in full.
      m_data(new (std::nothrow) std::uint8_t[m_stride * std::size_t(height) + kScalerReadSlack])
{
}

bool Picture::AttachRaw(std::uint32_t pattern, int bits)
{
    const std::size_t bytes = std::size_t(m_width) * m_height * (bits > 8 ? 2 : 1);
    // The block only grows, so a smaller mosaic reuses it. Old samples are not cleared or carried
    // over, and the caller fills the block after each attach.
    if (bytes > m_rawCapacity) {
        m_raw.reset(new (std::nothrow) std::uint8_t[bytes]);
        m_rawCapacity = m_raw ? bytes : 0;
        if (!m_raw) {
            // The former block is already freed here, so HasRaw must turn false as well.
            m_rawBits = 0;
            return false;
        }
    }
    m_rawPattern = pattern;
    m_rawBits = bits;
    return true;
}

std::uint32_t MirrorPattern(std::uint32_t pattern, bool horizontal, bool vertical)
{
    if (pattern == kPatternMono)
        return pattern;
    // The four letters are the 2 x 2 cell: top-left, top-right, bottom-left, bottom-right.
    std::uint8_t c[4] = {std::uint8_t(pattern), std::uint8_t(pattern >> 8), std::uint8_t(pattern >> 16),
                         std::uint8_t(pattern >> 24)};
    // RGGB becomes GRBG when mirrored horizontally, GBRG vertically and BGGR both ways.
    if (horizontal) {
        std::swap(c[0], c[1]);
        std::swap(c[2], c[3]);
    }
    if (vertical) {
        std::swap(c[0], c[2]);
        std::swap(c[1], c[3]);
    }
    return MakeFourcc(char(c[0]), char(c[1]), char(c[2]), char(c[3]));
}

} // namespace velcor
