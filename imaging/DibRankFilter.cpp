#include "imaging/DibRankFilter.h"

#include "imaging/FilterSupport.h"

#include <array>
#include <cstring>

using namespace imaging_detail;

namespace {

// The values of one channel's window as it slides along a row, with the rank
// element kept up to date: `level` is the element, `below` how many values lie
// under it.
class SlidingRank
{
public:
    explicit SlidingRank(int rank) : m_rank(rank) {}

    void Clear()
    {
        m_counts.fill(0);
        m_level = 0;
        m_below = 0;
    }
    void Add(std::uint8_t v)
    {
        ++m_counts[v];
        m_below += v < m_level;
    }
    void Remove(std::uint8_t v)
    {
        --m_counts[v];
        m_below -= v < m_level;
    }
    std::uint8_t Element()
    {
        while (m_below > m_rank)
            m_below -= m_counts[--m_level];
        while (m_below + m_counts[m_level] <= m_rank)
            m_below += m_counts[m_level++];
        return std::uint8_t(m_level);
    }

private:
    std::array<int, 256> m_counts{};
    int m_rank;
    int m_level = 0;
    int m_below = 0;
};

struct RankJob
{
    const std::uint8_t* source;
    std::uint8_t* target;
    std::ptrdiff_t stride;
    int width;
    int bpp;
    int radius;
    int rank;
};

void RankRows(const RankJob& job, int firstRow, int endRow)
{
    const int a = 2 * job.radius + 1;
    const int bpp = job.bpp;
    SlidingRank channels[3] = {SlidingRank(job.rank), SlidingRank(job.rank), SlidingRank(job.rank)};
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* top = job.source + (y - job.radius) * job.stride;
        std::uint8_t* out = job.target + y * job.stride;
        for (int c = 0; c < bpp; ++c) {
            SlidingRank& h = channels[c];
            h.Clear();
            for (int r = 0; r < a; ++r)
                for (int x = 0; x < a; ++x)
                    h.Add(top[r * job.stride + x * bpp + c]);
        }
        for (int x = job.radius;; ++x) {
            for (int c = 0; c < bpp; ++c)
                out[x * bpp + c] = channels[c].Element();
            if (x + job.radius + 1 >= job.width)
                break;
            // Slide: the column leaving on the left, the one entering on the right.
            const std::uint8_t* leaving = top + (x - job.radius) * bpp;
            const std::uint8_t* entering = top + (x + job.radius + 1) * bpp;
            for (int r = 0; r < a; ++r, leaving += job.stride, entering += job.stride)
                for (int c = 0; c < bpp; ++c) {
                    channels[c].Remove(leaving[c]);
                    channels[c].Add(entering[c]);
                }
        }
    }
}

} // namespace

int CompareBytes(const void* first, const void* second)
{
    const std::uint8_t a = *static_cast<const std::uint8_t*>(first);
    const std::uint8_t b = *static_cast<const std::uint8_t*>(second);
    return a < b ? -1 : a > b ? 1 : 0;
}

int DibRankFilter(PackedDib* dib, int window, int passes, int rankPercent)
{
    if (!dib || window < 1 || window % 2 == 0 || rankPercent < 0 || rankPercent > 100)
        return 0;
    if (!IsGreyOrRgb(dib) || passes <= 0)
        return 1;
    const int radius = (window - 1) / 2;
    if (dib->biWidth < window || dib->biHeight < window)
        return 1;
    const std::size_t bytes = PixelArrayBytes(dib);
    ScratchBuffer copy(bytes);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);
    std::memcpy(copy.Data(), pixels, bytes);

    RankJob job{};
    job.stride = std::ptrdiff_t(DibStride(dib));
    job.width = dib->biWidth;
    job.bpp = dib->biBitCount / 8;
    job.radius = radius;
    job.rank = int(std::int64_t(rankPercent) * (std::int64_t(window) * window - 1) / 100);
    const int minRows = MinRowsPerSlice(RowBytes(dib), std::size_t(2 * window + 4));

    std::uint8_t* buffers[2] = {copy.Data(), pixels};
    for (int pass = 0; pass < passes; ++pass) {
        job.source = buffers[pass % 2];
        job.target = buffers[1 - pass % 2];
        ParallelRows(radius, dib->biHeight - radius, minRows, [&](int first, int end) { RankRows(job, first, end); });
    }
    if (passes % 2 == 0)
        std::memcpy(pixels, copy.Data(), bytes);
    return 1;
}
