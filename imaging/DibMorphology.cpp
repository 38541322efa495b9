#include "imaging/DibMorphology.h"

#include "imaging/DibConvolve.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibPalette.h"
#include "imaging/FilterSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

using namespace imaging_detail;

namespace {

// ---- Erosion and dilation ------------------------------------------------------

struct MorphJob
{
    const std::uint8_t* reference; // the pixels before the pass
    std::uint8_t* target;          // the image
    std::ptrdiff_t stride;
    int width;
    int height;
    int bpp;
    bool dilate;
    const KernelCell* cells;
    int count;
    // Each cell as a distance in bytes, and the columns and rows whose every cell
    // lies inside the image.
    std::vector<std::ptrdiff_t> offsets;
    int innerX0, innerX1, innerY0, innerY1; // inclusive; empty when X0 > X1 or Y0 > Y1
};

// One pixel near the edges: only the cells inside the image take part.
void MorphPixel(const MorphJob& job, int x, int y)
{
    for (int c = 0; c < job.bpp; ++c) {
        int extreme = job.dilate ? 0 : 255;
        for (int k = 0; k < job.count; ++k) {
            const std::int64_t xx = std::int64_t(x) + job.cells[k].dx;
            const std::int64_t yy = std::int64_t(y) + job.cells[k].dy;
            if (xx < 0 || yy < 0 || xx >= job.width || yy >= job.height)
                continue;
            const int v = job.reference[yy * job.stride + xx * job.bpp + c];
            extreme = job.dilate ? std::max(extreme, v) : std::min(extreme, v);
        }
        if (job.dilate ? extreme > 0 : extreme < 255)
            job.target[std::ptrdiff_t(y) * job.stride + std::ptrdiff_t(x) * job.bpp + c] = std::uint8_t(extreme);
    }
}

// The bytes [first, end) of a row whose every cell lies inside the image.
void MorphInner(const MorphJob& job, std::ptrdiff_t rowStart, std::ptrdiff_t first, std::ptrdiff_t end)
{
    const std::uint8_t* here = job.reference + rowStart;
    std::uint8_t* out = job.target + rowStart;
    const std::size_t cells = job.offsets.size();
    std::ptrdiff_t i = first;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi8(job.dilate ? 0 : char(-1));
    for (; i + 16 <= end; i += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i + job.offsets[0]));
        for (std::size_t k = 1; k < cells; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i + job.offsets[k]));
            m = job.dilate ? _mm_max_epu8(m, v) : _mm_min_epu8(m, v);
        }
        // Where the extreme is 0 (dilation) or 255 (erosion) the pixel keeps its value.
        const __m128i stays = _mm_cmpeq_epi8(m, keep);
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_andnot_si128(stays, m), _mm_and_si128(stays, own)));
    }
#endif
    for (; i < end; ++i) {
        int m = here[i + job.offsets[0]];
        for (std::size_t k = 1; k < cells; ++k)
            m = job.dilate ? std::max<int>(m, here[i + job.offsets[k]]) : std::min<int>(m, here[i + job.offsets[k]]);
        if (job.dilate ? m > 0 : m < 255)
            out[i] = std::uint8_t(m);
    }
}

void MorphRows(const MorphJob& job, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y) {
        if (y < job.innerY0 || y > job.innerY1 || job.innerX0 > job.innerX1) {
            for (int x = 0; x < job.width; ++x)
                MorphPixel(job, x, y);
            continue;
        }
        for (int x = 0; x < job.innerX0; ++x)
            MorphPixel(job, x, y);
        MorphInner(job, std::ptrdiff_t(y) * job.stride, std::ptrdiff_t(job.innerX0) * job.bpp,
                   std::ptrdiff_t(job.innerX1 + 1) * job.bpp);
        for (int x = job.innerX1 + 1; x < job.width; ++x)
            MorphPixel(job, x, y);
    }
}

// ---- Erosion and dilation by runs of cells ---------------------------------------
//
// The extreme over an element is the extreme, over its rows, of the extremes over
// each row's runs of neighbouring cells. The extreme of every run length the element
// has is worked out once per source row, for every column (short runs pixel by
// pixel, long ones by doubling), and kept in a ring of rows for as long as the
// element reaches that row; an output row then combines one stored row per run. A
// 5 x 5 square costs 8 comparisons a byte instead of 24.
//
// Rows and columns beyond the image read the neutral value (0 for dilation, 255 for
// erosion), which leaves every extreme as the cells inside the image make it, so the
// pixels along the edges take the same path as the others. The image is written in
// place, band by band on the allowed cores: a band reads each of its rows before it
// writes it, and the rows a band reads from its neighbours are copied before any
// band starts.


struct CellRun
{
    int dy;
    int dx;          // the run's first cell
    int lengthIndex; // into RunPlan::lengths
};

// The tallest element whose output rows are combined in pairs.
constexpr std::size_t kMostStacked = 16;

struct RunPlan
{
    std::vector<CellRun> runs;
    std::vector<int> lengths; // the distinct run lengths, ascending
    int low = 0;              // an output row reads source rows [y + low, y + high];
    int high = 0;             // the range holds y itself, which is read for its own value
    int padLeft = 0;          // neutral pixels before and after each source row
    int padRight = 0;
    bool holdsPixel = false; // the cell (0, 0) is among the element's
    // One run in every row from the first to the last, all alike (a rectangle): two
    // output rows then share all but one of their stored rows.
    bool stacked = false;
};

// The element's runs. Cells that never land inside the image (a reach of the width
// or the height or more) are left out: they would only read neutral values.
RunPlan PlanRuns(const KernelCell* cells, int count, int width, int height)
{
    std::vector<std::pair<int, int>> kept; // (dy, dx)
    kept.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k)
        if (std::llabs(cells[k].dx) < width && std::llabs(cells[k].dy) < height)
            kept.emplace_back(cells[k].dy, cells[k].dx);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    RunPlan plan;
    std::vector<std::pair<CellRun, int>> runs; // with their lengths
    for (std::size_t i = 0; i < kept.size();) {
        std::size_t j = i + 1;
        while (j < kept.size() && kept[j].first == kept[i].first && kept[j].second == kept[j - 1].second + 1)
            ++j;
        runs.push_back({{kept[i].first, kept[i].second, 0}, int(j - i)});
        plan.low = std::min(plan.low, kept[i].first);
        plan.high = std::max(plan.high, kept[i].first);
        plan.padLeft = std::max(plan.padLeft, -kept[i].second);
        plan.padRight = std::max(plan.padRight, kept[j - 1].second);
        plan.lengths.push_back(int(j - i));
        plan.holdsPixel = plan.holdsPixel || (kept[i].first == 0 && kept[i].second <= 0 && kept[j - 1].second >= 0);
        i = j;
    }
    std::sort(plan.lengths.begin(), plan.lengths.end());
    plan.lengths.erase(std::unique(plan.lengths.begin(), plan.lengths.end()), plan.lengths.end());
    for (auto& [run, length] : runs) {
        const auto at = std::lower_bound(plan.lengths.begin(), plan.lengths.end(), length);
        run.lengthIndex = int(at - plan.lengths.begin());
        plan.runs.push_back(run);
    }
    plan.stacked = plan.runs.size() >= 2 && plan.runs.size() <= kMostStacked;
    for (std::size_t k = 1; k < plan.runs.size() && plan.stacked; ++k)
        plan.stacked = plan.runs[k].dy == plan.runs[k - 1].dy + 1 && plan.runs[k].dx == plan.runs[0].dx &&
                       plan.runs[k].lengthIndex == plan.runs[0].lengthIndex;
    return plan;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define NORVANE_MORPHOLOGY_AVX2 1

template <bool Dilate>
__attribute__((target("avx2"))) __m256i Extreme(__m256i a, __m256i b)
{
    return Dilate ? _mm256_max_epu8(a, b) : _mm256_min_epu8(a, b);
}

template <bool Dilate>
__attribute__((target("avx2"))) std::size_t ExtremeOfTwoAvx2(std::uint8_t* dst, const std::uint8_t* a,
                                                              const std::uint8_t* b, std::size_t n)
{
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j),
                            Extreme<Dilate>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j))));
    return j;
}

// Count sources known at compile time keep their pointers in registers.
template <bool Dilate, bool Blend, int Count>
__attribute__((target("avx2"))) std::size_t CombineRowAvx2(std::uint8_t* out, const std::uint8_t* const* sources,
                                                            std::size_t count, std::size_t n)
{
    const std::uint8_t* s[Count > 0 ? Count : 1];
    for (int k = 0; k < (Count > 0 ? Count : 1); ++k)
        s[k] = sources[k];
    const __m256i keep = _mm256_set1_epi8(char(Dilate ? 0 : 255));
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s[0] + j));
        if constexpr (Count > 0) {
            for (int k = 1; k < Count; ++k)
                m = Extreme<Dilate>(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s[k] + j)));
        } else {
            for (std::size_t k = 1; k < count; ++k)
                m = Extreme<Dilate>(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[k] + j)));
        }
        if constexpr (Blend) {
            const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + j));
            m = _mm256_blendv_epi8(m, own, _mm256_cmpeq_epi8(m, keep));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), m);
    }
    return j;
}

// Two output rows at once: out0 from sources[0 .. count), out1 from
// sources[1 .. count]; the rows between are combined once for both.
template <bool Dilate, bool Blend, int Count>
__attribute__((target("avx2"))) std::size_t CombinePairAvx2(std::uint8_t* out0, std::uint8_t* out1,
                                                             const std::uint8_t* const* sources, std::size_t count,
                                                             std::size_t n)
{
    const std::size_t rows = Count > 0 ? std::size_t(Count) : count;
    const __m256i keep = _mm256_set1_epi8(char(Dilate ? 0 : 255));
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        __m256i shared = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[1] + j));
        for (std::size_t k = 2; k < rows; ++k)
            shared = Extreme<Dilate>(shared, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[k] + j)));
        __m256i m0 = Extreme<Dilate>(shared, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[0] + j)));
        __m256i m1 = Extreme<Dilate>(shared, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[rows] + j)));
        if constexpr (Blend) {
            m0 = _mm256_blendv_epi8(m0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out0 + j)),
                                    _mm256_cmpeq_epi8(m0, keep));
            m1 = _mm256_blendv_epi8(m1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out1 + j)),
                                    _mm256_cmpeq_epi8(m1, keep));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out0 + j), m0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out1 + j), m1);
    }
    return j;
}

template <bool Dilate, bool Blend>
std::size_t CombinePairAvx2(std::uint8_t* out0, std::uint8_t* out1, const std::uint8_t* const* sources,
                            std::size_t count, std::size_t n)
{
    switch (count) {
    case 2: return CombinePairAvx2<Dilate, Blend, 2>(out0, out1, sources, count, n);
    case 3: return CombinePairAvx2<Dilate, Blend, 3>(out0, out1, sources, count, n);
    case 4: return CombinePairAvx2<Dilate, Blend, 4>(out0, out1, sources, count, n);
    case 5: return CombinePairAvx2<Dilate, Blend, 5>(out0, out1, sources, count, n);
    case 6: return CombinePairAvx2<Dilate, Blend, 6>(out0, out1, sources, count, n);
    case 7: return CombinePairAvx2<Dilate, Blend, 7>(out0, out1, sources, count, n);
    default: return CombinePairAvx2<Dilate, Blend, 0>(out0, out1, sources, count, n);
    }
}

template <bool Dilate, bool Blend>
std::size_t CombineRowAvx2(std::uint8_t* out, const std::uint8_t* const* sources, std::size_t count, std::size_t n)
{
    switch (count) {
    case 1: return CombineRowAvx2<Dilate, Blend, 1>(out, sources, count, n);
    case 2: return CombineRowAvx2<Dilate, Blend, 2>(out, sources, count, n);
    case 3: return CombineRowAvx2<Dilate, Blend, 3>(out, sources, count, n);
    case 4: return CombineRowAvx2<Dilate, Blend, 4>(out, sources, count, n);
    case 5: return CombineRowAvx2<Dilate, Blend, 5>(out, sources, count, n);
    case 6: return CombineRowAvx2<Dilate, Blend, 6>(out, sources, count, n);
    case 7: return CombineRowAvx2<Dilate, Blend, 7>(out, sources, count, n);
    default: return CombineRowAvx2<Dilate, Blend, 0>(out, sources, count, n);
    }
}
#endif

// dst[j] = the extreme of a[j] and b[j], for j < n.
template <bool Dilate>
void ExtremeOfTwo(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t j = 0;
#if defined(NORVANE_MORPHOLOGY_AVX2)
    if (ProcessorHasAvx2())
        j = ExtremeOfTwoAvx2<Dilate>(dst, a, b, n);
#endif
#if defined(__SSE2__)
    for (; j + 16 <= n; j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), Dilate ? _mm_max_epu8(x, y) : _mm_min_epu8(x, y));
    }
#endif
    for (; j < n; ++j)
        dst[j] = Dilate ? std::max(a[j], b[j]) : std::min(a[j], b[j]);
}

// One output row: the extreme over the rows `sources` (count of them, at least one)
// at each of the n bytes, written where it is not the neutral value. An element that
// holds the pixel itself needs no check: its extreme is neutral only where the
// pixel's own value is (Blend false).
template <bool Dilate, bool Blend>
void CombineRow(std::uint8_t* out, const std::uint8_t* const* sources, std::size_t count, std::size_t n)
{
    constexpr std::uint8_t neutral = Dilate ? 0 : 255;
    std::size_t j = 0;
#if defined(NORVANE_MORPHOLOGY_AVX2)
    if (ProcessorHasAvx2())
        j = CombineRowAvx2<Dilate, Blend>(out, sources, count, n);
#endif
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi8(char(neutral));
    for (; j + 16 <= n; j += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[0] + j));
        for (std::size_t k = 1; k < count; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[k] + j));
            m = Dilate ? _mm_max_epu8(m, v) : _mm_min_epu8(m, v);
        }
        if (Blend) {
            const __m128i stays = _mm_cmpeq_epi8(m, keep);
            const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j));
            m = _mm_or_si128(_mm_andnot_si128(stays, m), _mm_and_si128(stays, own));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), m);
    }
#endif
    for (; j < n; ++j) {
        std::uint8_t m = sources[0][j];
        for (std::size_t k = 1; k < count; ++k)
            m = Dilate ? std::max(m, sources[k][j]) : std::min(m, sources[k][j]);
        if (!Blend || m != neutral)
            out[j] = m;
    }
}

// CombineRow for two consecutive output rows of a stacked element: out0 from
// sources[0 .. count), out1 from sources[1 .. count], count at most kMostStacked.
template <bool Dilate, bool Blend>
void CombinePair(std::uint8_t* out0, std::uint8_t* out1, const std::uint8_t* const* sources, std::size_t count,
                 std::size_t n)
{
    std::size_t j = 0;
#if defined(NORVANE_MORPHOLOGY_AVX2)
    if (ProcessorHasAvx2())
        j = CombinePairAvx2<Dilate, Blend>(out0, out1, sources, count, n);
#endif
    if (j == n)
        return;
    const std::uint8_t* rest[kMostStacked + 1];
    for (std::size_t k = 0; k <= count; ++k)
        rest[k] = sources[k] + j;
    CombineRow<Dilate, Blend>(out0 + j, rest, count, n - j);
    CombineRow<Dilate, Blend>(out1 + j, rest + 1, count, n - j);
}

struct RunJob
{
    const RunPlan* plan;
    std::uint8_t* image;
    std::ptrdiff_t stride;
    int height;
    int bpp;
    std::size_t rowBytes;    // width x bpp
    std::size_t paddedBytes; // (padLeft + width + padRight) x bpp
    std::size_t lineBytes;   // paddedBytes rounded up: the step between scratch rows
    int window;              // the rows of each ring: high - low + 1, one more for a stacked element
    std::vector<int> bandStart; // band b covers rows [bandStart[b], bandStart[b + 1])
    std::uint8_t* scratch;   // per band: bandBytes from b x bandBytes
    std::size_t bandBytes;   // three work rows, then the rings, then the copied neighbour rows
};

std::size_t RingRows(const RunPlan& plan, int window)
{
    return plan.lengths.size() * std::size_t(window);
}

template <bool Dilate>
class RunBand
{
public:
    RunBand(const RunJob& job, int band)
        : m_job(job), m_plan(*job.plan), m_first(job.bandStart[std::size_t(band)]),
          m_end(job.bandStart[std::size_t(band) + 1]), m_base(job.scratch + std::size_t(band) * job.bandBytes),
          m_sources(m_plan.runs.size() + 1)
    {
    }

    // The rows this band reads from its neighbours, before any band writes.
    void CopyNeighbourRows() const
    {
        for (int r = m_first + m_plan.low; r < m_first; ++r)
            if (r >= 0)
                std::memcpy(Neighbour(r), m_job.image + r * m_job.stride, m_job.rowBytes);
        for (int r = m_end; r < m_end + m_plan.high && r < m_job.height; ++r)
            std::memcpy(Neighbour(r), m_job.image + r * m_job.stride, m_job.rowBytes);
    }

    void Run()
    {
        for (int r = m_first + m_plan.low; r < m_first + m_plan.high; ++r)
            Enter(r);
        int y = m_first;
        if (m_plan.stacked) {
            // Rows in pairs: the ring holds one row more than the element for this.
            const CellRun& top = m_plan.runs.front();
            const std::size_t count = m_plan.runs.size();
            for (; y + 1 < m_end; y += 2) {
                Enter(y + m_plan.high);
                Enter(y + 1 + m_plan.high);
                for (std::size_t k = 0; k <= count; ++k)
                    m_sources[k] = Ring(top.lengthIndex, y + top.dy + int(k)) +
                                   std::ptrdiff_t(m_plan.padLeft + top.dx) * m_job.bpp;
                std::uint8_t* out = m_job.image + y * m_job.stride;
                if (m_plan.holdsPixel)
                    CombinePair<Dilate, false>(out, out + m_job.stride, m_sources.data(), count, m_job.rowBytes);
                else
                    CombinePair<Dilate, true>(out, out + m_job.stride, m_sources.data(), count, m_job.rowBytes);
            }
        }
        for (; y < m_end; ++y) {
            Enter(y + m_plan.high);
            for (std::size_t k = 0; k < m_plan.runs.size(); ++k) {
                const CellRun& run = m_plan.runs[k];
                m_sources[k] = Ring(run.lengthIndex, y + run.dy) + std::ptrdiff_t(m_plan.padLeft + run.dx) * m_job.bpp;
            }
            std::uint8_t* out = m_job.image + y * m_job.stride;
            if (m_plan.holdsPixel)
                CombineRow<Dilate, false>(out, m_sources.data(), m_plan.runs.size(), m_job.rowBytes);
            else
                CombineRow<Dilate, true>(out, m_sources.data(), m_plan.runs.size(), m_job.rowBytes);
        }
    }

private:
    static constexpr std::uint8_t kNeutral = Dilate ? 0 : 255;
    // Runs up to this length are taken pixel by pixel, longer ones by doubling.
    static constexpr int kDirectLength = 7;

    // dst[j] = the extreme of the `length` pixels from line[j], for j < n.
    void RunsOf(std::uint8_t* dst, const std::uint8_t* line, int length, std::size_t n) const
    {
        const std::uint8_t* shifted[kDirectLength];
        for (int k = 0; k < length; ++k)
            shifted[k] = line + std::size_t(k) * std::size_t(m_job.bpp);
        CombineRow<Dilate, false>(dst, shifted, std::size_t(length), n);
    }

    std::uint8_t* Work(int i) const { return m_base + std::size_t(i) * m_job.lineBytes; }
    std::uint8_t* Ring(int lengthIndex, int row) const
    {
        const int slot = (row - (m_first + m_plan.low)) % m_job.window;
        return Work(3 + lengthIndex * m_job.window + slot);
    }
    std::uint8_t* Neighbour(int row) const
    {
        const int index = row < m_first ? row - (m_first + m_plan.low) : -m_plan.low + (row - m_end);
        return m_base + (3 + RingRows(m_plan, m_job.window)) * m_job.lineBytes + std::size_t(index) * m_job.rowBytes;
    }

    // Source row r joins the rings: its run extremes for every length of the element.
    void Enter(int r)
    {
        const std::size_t bpp = std::size_t(m_job.bpp);
        const std::size_t padded = m_job.paddedBytes;
        const std::size_t left = std::size_t(m_plan.padLeft) * bpp;
        const std::size_t right = padded - left - m_job.rowBytes;
        const std::vector<int>& lengths = m_plan.lengths;
        if (r < 0 || r >= m_job.height) {
            for (std::size_t i = 0; i < lengths.size(); ++i)
                std::memset(Ring(int(i), r), kNeutral, padded - std::size_t(lengths[i] - 1) * bpp);
            return;
        }
        const std::uint8_t* source = r < m_first || r >= m_end ? Neighbour(r) : m_job.image + r * m_job.stride;
        // The next row is asked for (into the outer caches) while this one is worked
        // on: the processor's own prefetcher stops at every page boundary, and reading
        // the picture is most of the time.
        if (r + 1 >= m_first && r + 1 < m_end)
            for (std::size_t i = 0; i < m_job.rowBytes; i += 64)
                __builtin_prefetch(m_job.image + (r + 1) * m_job.stride + std::ptrdiff_t(i), 0, 1);

        // Short runs read their pixels in one sweep, straight from the row where they
        // lie inside it, and from padded copies of its ends near them.
        const std::size_t reach = std::size_t(std::min(lengths.back(), kDirectLength) - 1) * bpp;
        if (lengths.back() <= kDirectLength && m_job.rowBytes >= reach) {
            std::uint8_t* head = Work(0); // padded bytes [0, left + reach)
            std::uint8_t* tail = Work(1); // padded bytes [left + rowBytes - reach, padded)
            std::memset(head, kNeutral, left);
            std::memcpy(head + left, source, reach);
            std::memcpy(tail, source + m_job.rowBytes - reach, reach);
            std::memset(tail + reach, kNeutral, right);
            for (std::size_t i = 0; i < lengths.size(); ++i) {
                const std::size_t span = std::size_t(lengths[i] - 1) * bpp;
                std::uint8_t* ring = Ring(int(i), r);
                RunsOf(ring, head, lengths[i], left);
                RunsOf(ring + left, source, lengths[i], m_job.rowBytes - span);
                RunsOf(ring + left + m_job.rowBytes - span, tail + reach - span, lengths[i], right);
            }
            return;
        }

        std::uint8_t* line = Work(0);
        std::memset(line, kNeutral, left);
        std::memcpy(line + left, source, m_job.rowBytes);
        std::memset(line + left + m_job.rowBytes, kNeutral, right);
        // With long runs (or a row shorter than the short ones) the whole padded row.
        std::size_t next = 0;
        for (; next < lengths.size() && lengths[next] <= kDirectLength; ++next)
            RunsOf(Ring(int(next), r), line, lengths[next], padded - std::size_t(lengths[next] - 1) * bpp);
        // Long runs by doubling: `current` holds the extremes of runs of `span`
        // pixels at every byte it is valid for; each length L with span <= L < 2 span
        // takes the extreme of two such runs that overlap, starting L - span apart.
        const std::uint8_t* current = line;
        int span = 1;
        while (next < lengths.size()) {
            const std::size_t valid = padded - std::size_t(span - 1) * bpp;
            for (; next < lengths.size() && lengths[next] < 2 * span; ++next) {
                const std::size_t shift = std::size_t(lengths[next] - span) * bpp;
                ExtremeOfTwo<Dilate>(Ring(int(next), r), current, current + shift, valid - shift);
            }
            if (next == lengths.size())
                break;
            std::uint8_t* doubled = Work(current == Work(1) ? 2 : 1);
            const std::size_t shift = std::size_t(span) * bpp;
            ExtremeOfTwo<Dilate>(doubled, current, current + shift, valid - shift);
            current = doubled;
            span *= 2;
        }
    }

    const RunJob& m_job;
    const RunPlan& m_plan;
    int m_first;
    int m_end;
    std::uint8_t* m_base;
    std::vector<const std::uint8_t*> m_sources;
};

// The run path for one image: 1 done, 0 when its scratch cannot be had, -1 without
// touching the image when its scratch would be out of proportion (large elements on
// small images), which leaves the plain path.
int ErodeDilateByRuns(PackedDib* dib, int bitCount, const KernelCell* cells, int count, int passes, bool dilate)
{
    const int width = dib->biWidth, height = dib->biHeight;
    const RunPlan plan = PlanRuns(cells, count, width, height);
    if (plan.runs.empty())
        return 1; // no cell ever lands inside the image: every pixel keeps its value

    RunJob job{};
    job.plan = &plan;
    job.image = DibBits(dib);
    job.stride = std::ptrdiff_t(DibStride(dib));
    job.height = height;
    job.bpp = bitCount / 8;
    job.rowBytes = RowBytes(dib);
    job.paddedBytes =
        (std::size_t(plan.padLeft) + std::size_t(width) + std::size_t(plan.padRight)) * std::size_t(job.bpp);
    job.lineBytes = (job.paddedBytes + 63) & ~std::size_t(63);
    job.window = plan.high - plan.low + (plan.stacked ? 2 : 1);

    // Work per byte: a comparison per run, per length and per doubling.
    const std::size_t work = plan.runs.size() + 2 * plan.lengths.size();
    const int bands = std::clamp(height / MinRowsPerSlice(job.rowBytes, work), 1, AllowedCores());
    for (int b = 0; b <= bands; ++b)
        job.bandStart.push_back(int(std::int64_t(height) * b / bands));
    // The plain path needs one copy of the image: more than that is left to it.
    const double lines = 3.0 + double(RingRows(plan, job.window));
    const double bandBytes = lines * double(job.lineBytes) + double(job.window - 1) * double(job.rowBytes);
    const double budget = std::max<double>(double(PixelArrayBytes(dib)), double(std::size_t(64) << 20));
    if (bandBytes * bands > budget)
        return -1;
    job.bandBytes = (std::size_t(bandBytes) + 63) & ~std::size_t(63);
    ScratchBuffer scratch(job.bandBytes * std::size_t(bands));
    if (!scratch)
        return 0;
    job.scratch = scratch.Data();

    for (int pass = 0; pass < passes; ++pass) {
        if (bands > 1)
            for (int b = 0; b < bands; ++b)
                dilate ? RunBand<true>(job, b).CopyNeighbourRows() : RunBand<false>(job, b).CopyNeighbourRows();
        ParallelRows(0, bands, 1, [&](int first, int end) {
            for (int b = first; b < end; ++b)
                dilate ? RunBand<true>(job, b).Run() : RunBand<false>(job, b).Run();
        });
    }
    return 1;
}

int ErodeDilate(PackedDib* dib, int bitCount, const KernelCell* cells, int count, int passes, bool dilate,
                DibPath path = DibPath::Fastest)
{
    if (!dib || !IsAddressable(dib) || dib->biBitCount != bitCount || count < 0 || (count > 0 && !cells))
        return 0;
    if (passes <= 0 || count == 0)
        return 1;
    const int byRuns = path == DibPath::Fastest ? ErodeDilateByRuns(dib, bitCount, cells, count, passes, dilate) : -1;
    if (byRuns >= 0)
        return byRuns;

    const std::size_t bytes = PixelArrayBytes(dib);
    ScratchBuffer reference(bytes);
    if (!reference)
        return 0;

    MorphJob job{};
    job.reference = reference.Data();
    job.target = DibBits(dib);
    job.stride = std::ptrdiff_t(DibStride(dib));
    job.width = dib->biWidth;
    job.height = dib->biHeight;
    job.bpp = bitCount / 8;
    job.dilate = dilate;
    job.cells = cells;
    job.count = count;
    std::int64_t x0 = 0, x1 = job.width - 1, y0 = 0, y1 = job.height - 1;
    for (int k = 0; k < count; ++k) {
        job.offsets.push_back(std::ptrdiff_t(cells[k].dy) * job.stride + std::ptrdiff_t(cells[k].dx) * job.bpp);
        x0 = std::max<std::int64_t>(x0, -std::int64_t(cells[k].dx));
        x1 = std::min<std::int64_t>(x1, job.width - 1 - std::int64_t(cells[k].dx));
        y0 = std::max<std::int64_t>(y0, -std::int64_t(cells[k].dy));
        y1 = std::min<std::int64_t>(y1, job.height - 1 - std::int64_t(cells[k].dy));
    }
    // Clamped into the image so that an element larger than it leaves no inner part.
    job.innerX0 = int(std::min<std::int64_t>(x0, job.width));
    job.innerX1 = int(std::max<std::int64_t>(x1, -1));
    job.innerY0 = int(std::min<std::int64_t>(y0, job.height));
    job.innerY1 = int(std::max<std::int64_t>(y1, -1));

    const int minRows = MinRowsPerSlice(RowBytes(dib), std::size_t(count));
    for (int pass = 0; pass < passes; ++pass) {
        std::memcpy(reference.Data(), job.target, bytes);
        ParallelRows(0, job.height, minRows, [&](int first, int end) { MorphRows(job, first, end); });
    }
    return 1;
}

int WithKernel(PackedDib* dib, int bitCount, const KERNAL* kernel, int passes, bool dilate)
{
    if (!kernel)
        return 0;
    return ErodeDilate(dib, bitCount, kernel->cells, kernel->count, passes, dilate);
}

int OpenClose(PackedDib* dib, int bitCount, const KERNAL* kernel, int passes, bool open)
{
    if (!WithKernel(dib, bitCount, kernel, passes, !open))
        return 0;
    return WithKernel(dib, bitCount, kernel, passes, open);
}

// ---- Weighted variants ---------------------------------------------------------

bool IsGrey8(const PackedDib* dib)
{
    return IsAddressable(dib) && dib->biBitCount == 8;
}

// Usable table entries: what the block holds of DibColorTableSize, at most 256.
int DibMorphologyTableEntries(const PackedDib* dib)
{
    const std::uint32_t n = DibColorTableSize(dib);
    return int(std::min<std::uint32_t>(256, std::min(n, ((4 * n) & 0xFFFF) / 4)));
}

int Weighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count, bool dilate)
{
    if (!IsGrey8(dib) || count < 0 || (count > 0 && (!cells || !weights)))
        return 0;
    const bool fullTable = DibColorTableSize(dib) == 256;
    std::optional<DibPalette> palette;
    if (!fullTable && !(palette = DibCreatePalette(dib)))
        return 0;
    const int entries = DibMorphologyTableEntries(dib);
    const PixelCopy copy(dib);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);
    const std::ptrdiff_t stride = std::ptrdiff_t(DibStride(dib));
    const int width = dib->biWidth, height = dib->biHeight;
    const int sign = dilate ? -1 : 1; // dilation reads the reflected cells
    auto level = [&](std::uint8_t index) { return fullTable ? int(index) : int(palette->At(index).red); };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int extreme = -1;
            for (int k = 0; k < count; ++k) {
                const std::int64_t xx = x + sign * std::int64_t(cells[k].dx);
                const std::int64_t yy = y + sign * std::int64_t(cells[k].dy);
                if (xx < 0 || yy < 0 || xx >= width || yy >= height)
                    continue;
                const int l = level(copy.Data()[yy * stride + xx]);
                const int v = std::uint8_t(dilate ? l + weights[k] : l - weights[k]);
                extreme = extreme < 0 ? v : dilate ? std::max(extreme, v) : std::min(extreme, v);
            }
            if (extreme < 0)
                continue; // no cell inside the image: the pixel keeps its value
            pixels[y * stride + x] =
                fullTable ? std::uint8_t(extreme)
                          : std::uint8_t(palette->NearestIndex(extreme, extreme, extreme, entries));
        }
    return 1;
}

} // namespace

int DibErodeGrey(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path)
{
    return ErodeDilate(dib, 8, cells, count, passes, false, path);
}
int DibDilateGrey(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path)
{
    return ErodeDilate(dib, 8, cells, count, passes, true, path);
}
int DibErodeRgb(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path)
{
    return ErodeDilate(dib, 24, cells, count, passes, false, path);
}
int DibDilateRgb(PackedDib* dib, const KernelCell* cells, int count, int passes, DibPath path)
{
    return ErodeDilate(dib, 24, cells, count, passes, true, path);
}

int DibErodeGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 8, kernel, passes, false); }
int DibDilateGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 8, kernel, passes, true); }
int DibErodeRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 24, kernel, passes, false); }
int DibDilateRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 24, kernel, passes, true); }

int DibMorphOpenGrey(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 8, kernel, passes, true); }
int DibMorphOpenRgb(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 24, kernel, passes, true); }
int DibMorphCloseGrey(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 8, kernel, passes, false); }
int DibMorphCloseRgb(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 24, kernel, passes, false); }

int DibDilateWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count)
{
    return Weighted(dib, cells, weights, count, true);
}
int DibErodeWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count)
{
    return Weighted(dib, cells, weights, count, false);
}

int DibMorphGradient(PackedDib* dib, const KERNAL* kernel)
{
    if (!kernel || !IsGrey8(dib))
        return 0;
    DibHandle eroded(DibDuplicate(dib));
    if (!eroded)
        return 0;
    // The erosion of the copy first: should it fail the image is still untouched.
    if (!DibErodeWeighted(eroded.get(), kernel->cells, kernel->values, kernel->count))
        return 0;
    if (!DibDilateWeighted(dib, kernel->cells, kernel->values, kernel->count))
        return 0;
    return DibSubtractClamped(dib, eroded.get());
}

int DibSubtractClamped(PackedDib* dib, const PackedDib* second)
{
    if (!IsAddressable(dib) || !IsAddressable(second) || dib->biWidth != second->biWidth ||
        dib->biHeight != second->biHeight || dib->biBitCount != second->biBitCount)
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* a = DibBits(dib);
    const std::uint8_t* b = DibBits(second);
    for (int y = 0; y < dib->biHeight; ++y, a += stride, b += stride)
        for (std::size_t i = 0; i < width; ++i)
            a[i] = std::uint8_t(a[i] > b[i] ? a[i] - b[i] : 0);
    return 1;
}

int DibInvertBytes(PackedDib* dib)
{
    if (!IsAddressable(dib))
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* row = DibBits(dib);
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (std::size_t i = 0; i < width; ++i)
            row[i] = std::uint8_t(255 - row[i]);
    return 1;
}

int DibBinarize(PackedDib* dib, int percent)
{
    if (!IsGrey8(dib))
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* bits = DibBits(dib);
    if (DibColorTableSize(dib) == 256) {
        const int t = int(std::int64_t(percent) * 255 / 100);
        std::uint8_t* row = bits;
        for (int y = 0; y < dib->biHeight; ++y, row += stride)
            for (std::size_t i = 0; i < width; ++i)
                row[i] = row[i] > t ? 255 : 0;
        return 1;
    }
    const std::optional<DibPalette> palette = DibCreatePalette(dib);
    if (!palette)
        return 0;
    const int entries = std::max(1, DibMorphologyTableEntries(dib));
    int lo = 255, hi = 0;
    for (int i = 0; i < entries; ++i) {
        lo = std::min<int>(lo, palette->At(i).red);
        hi = std::max<int>(hi, palette->At(i).red);
    }
    const int t = int(std::uint8_t(std::int64_t(hi - lo) * percent / 100));
    const std::uint8_t high = std::uint8_t(palette->NearestIndex(hi, hi, hi, entries));
    const std::uint8_t low = std::uint8_t(palette->NearestIndex(lo, lo, lo, entries));
    std::uint8_t* row = bits;
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (std::size_t i = 0; i < width; ++i)
            row[i] = palette->At(row[i]).red > t ? high : low;
    return 1;
}

int DibDistanceMap(PackedDib* dib)
{
    if (!IsGrey8(dib))
        return 0;
    const int width = dib->biWidth, height = dib->biHeight;
    const std::size_t stride = DibStride(dib);
    std::uint8_t* bits = DibBits(dib);
    // The horizontal distances need more than the pixels' 8 bits on long runs.
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    std::unique_ptr<std::int32_t[]> horizontal(new (std::nothrow) std::int32_t[cells]);
    std::unique_ptr<std::int64_t[]> squares(new (std::nothrow) std::int64_t[std::size_t(height)]);
    if (!horizontal || !squares)
        return 0;
    const std::int32_t s = std::int32_t(std::sqrt(double(width)));

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + std::size_t(y) * stride;
        std::int32_t* h = horizontal.get() + std::size_t(y) * std::size_t(width);
        std::int32_t counter = s;
        for (int x = 0; x < width; ++x) {
            counter = row[x] ? counter + 1 : 0;
            h[x] = counter;
        }
        counter = s;
        for (int x = width - 1; x >= 1; --x) {
            counter = row[x] ? counter + 1 : 0;
            h[x] = std::min(h[x], counter);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const std::int64_t v = horizontal[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            squares[std::size_t(y)] = v * v;
        }
        for (int y = 0; y < height; ++y) {
            const std::int64_t g = squares[std::size_t(y)];
            if (g <= 0)
                continue;
            // i^2 only grows with |i|: once it reaches the best sum no row further
            // away can do better, and the best never exceeds g itself.
            std::int64_t best = g;
            for (std::int64_t i = 1; i * i < best; ++i) {
                if (y - i >= 0)
                    best = std::min(best, i * i + squares[std::size_t(y - i)]);
                if (y + i < height)
                    best = std::min(best, i * i + squares[std::size_t(y + i)]);
            }
            const std::int64_t distance = std::int64_t(std::sqrt(double(best)));
            bits[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(std::min<std::int64_t>(10 * distance, 255));
        }
    }
    return 1;
}

namespace {

// Thinning reads the reference as 1 for object (0) and 0 for background.
struct ThinView
{
    const std::uint8_t* ref;
    std::ptrdiff_t stride;
    int At(std::ptrdiff_t x, std::ptrdiff_t y) const { return ref[y * stride + x] == 0 ? 1 : 0; }

    // 0-to-1 changes walking once around (x, y): N, NW, W, SW, S, SE, E, NE, back to N.
    int Crossings(std::ptrdiff_t x, std::ptrdiff_t y) const
    {
        static constexpr int ring[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
        int changes = 0;
        for (int i = 0; i < 8; ++i) {
            const int a = At(x + ring[i][0], y + ring[i][1]);
            const int b = At(x + ring[(i + 1) % 8][0], y + ring[(i + 1) % 8][1]);
            changes += a == 0 && b == 1;
        }
        return changes;
    }
};

} // namespace

int DibThin(PackedDib* dib, int percent)
{
    if (!IsGrey8(dib))
        return 0;
    const std::size_t bytes = PixelArrayBytes(dib);
    // The reference is had before anything changes, so that failing leaves the image.
    ScratchBuffer reference(bytes);
    if (!reference)
        return 0;
    DibInvertBytes(dib);
    if (!DibBinarize(dib, percent)) {
        DibInvertBytes(dib);
        return 0;
    }
    std::uint8_t* pixels = DibBits(dib);
    std::memcpy(reference.Data(), pixels, bytes);
    const ThinView view{reference.Data(), std::ptrdiff_t(DibStride(dib))};
    const int width = dib->biWidth, height = dib->biHeight;

    bool deleted = true;
    while (deleted) {
        deleted = false;
        for (int y = 2; y <= height - 3; ++y)
            for (int x = 2; x <= width - 3; ++x) {
                if (!view.At(x, y))
                    continue;
                const int n = view.At(x, y + 1), ne = view.At(x + 1, y + 1), e = view.At(x + 1, y);
                const int se = view.At(x + 1, y - 1), s = view.At(x, y - 1), sw = view.At(x - 1, y - 1);
                const int w = view.At(x - 1, y), nw = view.At(x - 1, y + 1);
                const int neighbours = n + ne + e + se + s + sw + w + nw;
                if (neighbours < 2 || neighbours > 6 || view.Crossings(x, y) != 1)
                    continue;
                if (n * w * e != 0 && view.Crossings(x, y + 1) == 1)
                    continue;
                if (n * w * s != 0 && view.Crossings(x - 1, y) == 1)
                    continue;
                pixels[std::ptrdiff_t(y) * view.stride + x] = 255;
                deleted = true;
            }
        if (deleted)
            std::memcpy(reference.Data(), pixels, bytes);
    }
    DibInvertBytes(dib);
    return 1;
}

int DibMorphFilter(PackedDib* dib, int bitCount, int passes, int strength, int elementIndex, int sizeIndex, int kind,
                   int thresholdPercent)
{
    // The elements of the page by element index, as indices of the built-in table.
    static constexpr int elements[] = {28, 24, 4, 5, 1, 2, 3};
    static const char16_t* const tophat[] = {u"tophat 3x3", u"tophat 5x5", u"tophat 7x7"};
    static const char16_t* const well[] = {u"well 3x3", u"well 5x5", u"well 7x7"};
    static const char16_t* const squares[] = {u"Square 3x3", u"Square 5x5", u"Square 7x7"};

    if (!dib || (bitCount != 8 && bitCount != 24) || dib->biBitCount != bitCount || kind < 0 || kind > 9)
        return 0;
    const bool grey = bitCount == 8;
    if (!grey && kind >= 6)
        return 0;
    const bool elementKnown = elementIndex >= 0 && elementIndex < int(std::size(elements));
    const bool sizeKnown = sizeIndex >= 0 && sizeIndex <= 2;
    if ((kind <= 3 && !elementKnown) || (kind >= 4 && kind <= 6 && !sizeKnown))
        return 0;
    const KERNAL* element = elementKnown ? GetBuiltinKernel(elements[elementIndex]) : nullptr;
    switch (kind) {
    case 0: return WithKernel(dib, bitCount, element, passes, false);
    case 1: return WithKernel(dib, bitCount, element, passes, true);
    case 2: return OpenClose(dib, bitCount, element, passes, true);
    case 3: return OpenClose(dib, bitCount, element, passes, false);
    case 4: return DibConvolve(dib, FindBuiltinKernel(tophat[sizeIndex]), passes, strength);
    case 5: return DibConvolve(dib, FindBuiltinKernel(well[sizeIndex]), passes, strength);
    case 6: return DibMorphGradient(dib, FindBuiltinKernel(squares[sizeIndex]));
    case 7: return DibBinarize(dib, thresholdPercent) ? DibDistanceMap(dib) : 0;
    case 8: return DibThin(dib, thresholdPercent);
    default: return 1; // watershed: nothing to do
    }
}
