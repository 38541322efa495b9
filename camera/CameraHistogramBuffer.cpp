#include "camera/CameraHistogramBuffer.h"

int CameraHistogramBuffer::Store(const std::uint32_t* luminance, const std::uint32_t* red,
                                 const std::uint32_t* green, const std::uint32_t* blue)
{
    std::lock_guard lock(m_mutex);
    // Buffer 0 unless it still waits to be shown; then buffer 1, shown or not.
    const int index = (m_marks.load() & 1u) ? 1 : 0;
    Planes& planes = m_buffers[size_t(index)];
    const std::uint32_t* sources[4] = {luminance, red, green, blue};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < kBins; ++i)
            planes[size_t(p * kBins + i)] = sources[p] ? float(sources[p][i]) : 0.0f;
    m_marks.fetch_or(1u << index);
    return index;
}
