/*
 * Sums 24-bit video frames per channel so that their average can be taken at the end. The first
 * frame fixes size and stride, allocates the buffers and becomes the reference; later frames are
 * copied, matched against it and summed. A frame that differs in form or finds no match leaves
 * sums and count as they were.
 */
#include "capture/VideoStack.h"

#include "core/ImageStacking.h"
#include "libs/ostimar/olvo.h"

#include <cstring>
#include <new>

namespace {

// A 32768 x 32768 frame needs 98304 x 32768 = 3,221,225,472 bytes, which still fits in 32 unsigned
// bits.
constexpr int kMaximumSide = 1 << 15;

} // namespace

bool VideoStack::SameForm(const BITMAPINFOHEADER& header) const
{
    return header.biWidth == m_header.biWidth && header.biHeight == m_header.biHeight
        && header.biBitCount == m_header.biBitCount;
}

VideoStack::Outcome VideoStack::Start(const BITMAPINFOHEADER& header)
{
    // Only 24-bit frames are summed as three bytes per pixel.
    if (header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > kMaximumSide
        || header.biHeight > kMaximumSide)
        return Outcome::Refused;
    m_header = header;
    m_stride = DibStride(header.biWidth, 24);
    const std::size_t bytes = m_stride * std::size_t(header.biHeight);
    const std::size_t pixels = std::size_t(header.biWidth) * std::size_t(header.biHeight);
    m_reference.reset(new (std::nothrow) std::uint8_t[bytes]);
    m_current.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!m_reference || !m_current)
        return Outcome::NoMemory;
    try {
        for (auto& sum : m_sums)
            sum.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        return Outcome::NoMemory;
    }
    return Outcome::Added;
}

VideoStack::Outcome VideoStack::Add(const void* bits, const BITMAPINFOHEADER& header)
{
    const std::size_t bytes = m_stride * std::size_t(header.biHeight);
    if (m_added == 0) {
        if (const Outcome started = Start(header); started != Outcome::Added)
            return started;
        // The size is worked out again because `bytes` above was taken before Start set the
        // stride.
        std::memcpy(m_reference.get(), bits, m_stride * std::size_t(m_header.biHeight));
        Accumulate(m_reference.get());
        return Outcome::Added;
    }
    // A frame of another size would overrun the buffers.
    if (!SameForm(header))
        return Outcome::Skipped;
    std::memcpy(m_current.get(), bits, bytes);
    // The matcher works on the private copy, and that buffer is summed as it stands after the
    // call.
    if (olvo_matcher(m_current.get(), m_reference.get(), m_header.biWidth, m_header.biHeight) < 0)
        return Outcome::Skipped;
    Accumulate(m_current.get());
    return Outcome::Added;
}

void VideoStack::Accumulate(const std::uint8_t* rows)
{
    ++m_added;
    const int width = m_header.biWidth;
    std::uint32_t* blue = m_sums[0].data();
    std::uint32_t* green = m_sums[1].data();
    std::uint32_t* red = m_sums[2].data();
    for (int y = 0; y < m_header.biHeight; ++y) {
        const std::uint8_t* p = rows + std::size_t(y) * m_stride;
        // Sums have no row padding: at width 5, row 2 starts at byte 32 of the frame but at entry
        // 10 of the sums.
        const std::size_t base = std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, p += 3) {
            blue[base + std::size_t(x)] += p[0];
            green[base + std::size_t(x)] += p[1];
            red[base + std::size_t(x)] += p[2];
        }
    }
}

DibHandle VideoStack::Average() const
{
    return m_added > 0 ? AverageStackSums(m_header, m_sums, m_added) : DibHandle();
}
