#pragma once
// The two buffers that carry the camera's histogram from its thread to the
// window: the camera's thread fills one and posts its index, the window hands it
// to the graph. Marks say which buffer holds counts not yet shown; when both do,
// the second is overwritten. One mutex covers a copy in and a hand-over out, so a
// histogram is never shown half written.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class CameraHistogramBuffer
{
public:
    static constexpr int kBins = 256;
    // Four planes in the graph's order: luminance, red, green, blue.
    using Planes = std::array<float, 4 * kBins>;

    // From the camera's thread: stores the counts (each plane kBins long) and
    // returns the index of the buffer they went to.
    int Store(const std::uint32_t* luminance, const std::uint32_t* red, const std::uint32_t* green,
              const std::uint32_t* blue);
    // From the window: calls `show` with the buffer's planes and clears its mark;
    // false (nothing called) when the buffer holds nothing new.
    template <class Show>
    bool Take(int index, Show&& show)
    {
        if (index < 0 || index > 1)
            return false;
        std::lock_guard lock(m_mutex);
        if (!(m_marks.load() & (1u << index)))
            return false;
        show(m_buffers[size_t(index)]);
        m_marks.fetch_and(~(1u << index));
        return true;
    }
    unsigned Marks() const { return m_marks.load(); }

private:
    std::mutex m_mutex;
    std::atomic<unsigned> m_marks{0};
    std::array<Planes, 2> m_buffers{};
};
