#include "imaging/DibRankFilter.h"

#include "imaging/FilterSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

// The vector path for windows of up to 7 x 7. Every window is seen as a columns of
// a values. Each column is sorted once for all the windows that share it (a
// sorting network run along the row, MedianNetworks.h), and then a selection
// network picks the rank element out of the a sorted columns of each window. For
// the median that network is written out in MedianNetworks.h; for the other ranks
// it is built here once per window and rank, from Batcher's odd-even merges over
// columns padded to a power of two with "larger than anything" values, pruned to
// the operations the rank element depends on. There each operation is a minimum or
// maximum of two byte runs, which the compiler turns into vector instructions; the
// runs are chunks of a row, so that the working values of a chunk stay in the
// first-level cache.

// The loops over byte runs get an AVX2 copy beside the plain one, chosen when the
// program loads. Not under GCC's thread sanitizer: it instruments the chooser,
// which the loader runs before it has bound the program's calls into the
// sanitizer's runtime, and every program then crashes at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define NORVANE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NORVANE_AVX2_CLONES
#endif

constexpr int kChunk = 256; // bytes of a row handled at once
constexpr int kMaxVectorWindow = 7;


// A value computed from two others: the minimum into `low`, the maximum into `high`
// (either -1 when not needed).
struct NetOp
{
    int a, b, low, high;
};

// A network over numbered values: the inputs are 0 .. inputs - 1, each operation
// makes new ones. `slots` is the number of scratch runs the computed values need
// when every run is reused as soon as its value is no longer read.
struct Network
{
    int inputs = 0;
    std::vector<NetOp> ops;
    std::vector<int> outputs;
    std::vector<int> slot; // per value: the scratch run holding it (-1: an input or an output)
    int slots = 0;
};

class NetBuilder
{
public:
    // `wires` holds per wire a value number or kInfinite.
    explicit NetBuilder(std::vector<int> wires, int nextValue) : m_wires(std::move(wires)), m_next(nextValue) {}

    static constexpr int kInfinite = -1;

    void CompareExchange(int i, int j)
    {
        if (m_wires[std::size_t(j)] == kInfinite)
            return;
        if (m_wires[std::size_t(i)] == kInfinite) {
            std::swap(m_wires[std::size_t(i)], m_wires[std::size_t(j)]);
            return;
        }
        const NetOp op{m_wires[std::size_t(i)], m_wires[std::size_t(j)], m_next, m_next + 1};
        m_next += 2;
        m_ops.push_back(op);
        m_wires[std::size_t(i)] = op.low;
        m_wires[std::size_t(j)] = op.high;
    }
    // Batcher's merge of the sorted halves of wires lo .. lo + n - 1 taken r apart
    // (n a power of two).
    void Merge(int lo, int n, int r)
    {
        const int m = 2 * r;
        if (m < n) {
            Merge(lo, n, m);
            Merge(lo + r, n, m);
            for (int i = lo + r; i + r < lo + n; i += m)
                CompareExchange(i, i + r);
        } else {
            CompareExchange(lo, lo + r);
        }
    }

    // The network that delivers the values now on the wires `outputs`, stripped of
    // what they do not depend on, with scratch runs assigned.
    Network Finish(int inputs, const std::vector<int>& outputWires) const
    {
        Network net;
        net.inputs = inputs;
        std::vector<char> needed(std::size_t(m_next), 0);
        for (int w : outputWires) {
            net.outputs.push_back(m_wires[std::size_t(w)]);
            needed[std::size_t(m_wires[std::size_t(w)])] = 1;
        }
        for (auto op = m_ops.rbegin(); op != m_ops.rend(); ++op) {
            NetOp kept = *op;
            if (!needed[std::size_t(kept.low)])
                kept.low = -1;
            if (!needed[std::size_t(kept.high)])
                kept.high = -1;
            if (kept.low < 0 && kept.high < 0)
                continue;
            needed[std::size_t(kept.a)] = needed[std::size_t(kept.b)] = 1;
            net.ops.push_back(kept);
        }
        std::reverse(net.ops.begin(), net.ops.end());

        // Scratch runs: a value's run is free again after its last reader.
        std::vector<int> lastUse(std::size_t(m_next), -1);
        for (int i = 0; i < int(net.ops.size()); ++i)
            lastUse[std::size_t(net.ops[std::size_t(i)].a)] = lastUse[std::size_t(net.ops[std::size_t(i)].b)] = i;
        std::vector<char> isOutput(std::size_t(m_next), 0);
        for (int v : net.outputs)
            isOutput[std::size_t(v)] = 1;
        net.slot.assign(std::size_t(m_next), -1);
        std::vector<int> free;
        for (int i = 0; i < int(net.ops.size()); ++i) {
            const NetOp& op = net.ops[std::size_t(i)];
            for (int v : {op.low, op.high})
                if (v >= 0 && !isOutput[std::size_t(v)]) {
                    if (free.empty()) {
                        net.slot[std::size_t(v)] = net.slots++;
                    } else {
                        net.slot[std::size_t(v)] = free.back();
                        free.pop_back();
                    }
                }
            // Freed after the results have theirs, so that no operation writes
            // over what it reads.
            for (int v : {op.a, op.b})
                if (lastUse[std::size_t(v)] == i && net.slot[std::size_t(v)] >= 0)
                    free.push_back(net.slot[std::size_t(v)]);
        }
        return net;
    }

private:
    std::vector<int> m_wires;
    std::vector<NetOp> m_ops;
    int m_next;
};

int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Picks element `rank` of a window of a sorted columns; input c * a + k is element k
// of column c.
Network WindowNetwork(int a, int rank)
{
    const int p = PowerOfTwoAtLeast(a);
    std::vector<int> wires(std::size_t(p * p), NetBuilder::kInfinite);
    for (int c = 0; c < a; ++c)
        for (int k = 0; k < a; ++k)
            wires[std::size_t(c * p + k)] = c * a + k;
    NetBuilder builder(wires, a * a);
    for (int n = 2 * p; n <= p * p; n *= 2)
        for (int lo = 0; lo < p * p; lo += n)
            builder.Merge(lo, n, 1);
    return builder.Finish(a * a, {rank});
}

struct WindowPrograms
{
    Network window;
};

const WindowPrograms& Programs(int a, int rank)
{
    // Process-wide: networks built once per window and rank, the same for every
    // image and every caller, with nothing a user sees.
    static std::mutex mutex;
    static std::vector<std::pair<int, std::unique_ptr<WindowPrograms>>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    const int key = a * 1000 + rank;
    for (const auto& entry : cache)
        if (entry.first == key)
            return *entry.second;
    auto made = std::make_unique<WindowPrograms>(WindowPrograms{WindowNetwork(a, rank)});
    cache.emplace_back(key, std::move(made));
    return *cache.back().second;
}

// The three kinds of operation over kChunk bytes, written for the vectoriser.
__attribute__((always_inline)) inline void MinMaxRun(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                                     std::uint8_t* __restrict lo, std::uint8_t* __restrict hi)
{
    for (int i = 0; i < kChunk; ++i) {
        const std::uint8_t x = a[i], y = b[i];
        lo[i] = x < y ? x : y;
        hi[i] = x < y ? y : x;
    }
}
__attribute__((always_inline)) inline void MinRun(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                                  std::uint8_t* __restrict lo)
{
    for (int i = 0; i < kChunk; ++i)
        lo[i] = a[i] < b[i] ? a[i] : b[i];
}
__attribute__((always_inline)) inline void MaxRun(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                                  std::uint8_t* __restrict hi)
{
    for (int i = 0; i < kChunk; ++i)
        hi[i] = a[i] < b[i] ? b[i] : a[i];
}

// Runs a network over kChunk bytes: `in[v]` are the runs of the inputs, `out[v]`
// where the network's outputs go (indexed by value), `scratch` its scratch runs.
NORVANE_AVX2_CLONES void RunNetwork(const Network& net, const std::uint8_t* const* in,
                                                                 std::uint8_t* const* out, std::uint8_t* scratch)
{
    const auto run = [&](int v) -> std::uint8_t* {
        if (v < net.inputs)
            return const_cast<std::uint8_t*>(in[v]);
        const int s = net.slot[std::size_t(v)];
        return s >= 0 ? scratch + std::size_t(s) * kChunk : out[v];
    };
    for (const NetOp& op : net.ops) {
        if (op.low >= 0 && op.high >= 0)
            MinMaxRun(run(op.a), run(op.b), run(op.low), run(op.high));
        else if (op.low >= 0)
            MinRun(run(op.a), run(op.b), run(op.low));
        else
            MaxRun(run(op.a), run(op.b), run(op.high));
    }
}

// 32 bytes at once: one AVX2 register, or two SSE2 ones. Only ever inlined, so the
// calling convention for such vectors does not matter (GCC warns about it, for the
// rest of the file, as it reports these at its end).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Bytes32 Min(Bytes32 a, Bytes32 b)
{
    return a < b ? a : b;
}
[[gnu::always_inline]] inline Bytes32 Max(Bytes32 a, Bytes32 b)
{
    return a < b ? b : a;
}

} // namespace

#include "imaging/MedianNetworks.h"

namespace {

// The blocks of 32 bytes covering [0, n), the last one overlapping the one before
// when n is not a multiple of 32 (n >= 32).
template <typename Block>
[[gnu::always_inline]] inline void ForBlocks(int n, Block block)
{
    for (int i = 0;; i += int(sizeof(Bytes32))) {
        i = std::min(i, n - int(sizeof(Bytes32)));
        block(i);
        if (i + int(sizeof(Bytes32)) >= n)
            break;
    }
}

[[gnu::always_inline]] inline Bytes32 LoadBytes(const std::uint8_t* p)
{
    Bytes32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int A>
[[gnu::always_inline]] inline void SortColumnsOf(const std::uint8_t* const* rows, std::uint8_t* const* sorted, int n)
{
    ForBlocks(n, [&](int i) __attribute__((always_inline)) {
        const auto load = [&](int r) __attribute__((always_inline)) { return LoadBytes(rows[r] + i); };
        const auto store = [&](int k, Bytes32 v) __attribute__((always_inline)) { std::memcpy(sorted[k] + i, &v, sizeof v); };
        if constexpr (A == 3)
            SortColumn3<Bytes32>(load, store);
        else if constexpr (A == 5)
            SortColumn5<Bytes32>(load, store);
        else
            SortColumn7<Bytes32>(load, store);
    });
}

// Sorts the columns of bytes 0 .. n - 1 of the a rows into the runs sorted[0]
// (smallest) .. sorted[a - 1] (a = 3, 5 or 7).
NORVANE_AVX2_CLONES void SortColumns(int a, const std::uint8_t* const* rows,
                                                                  std::uint8_t* const* sorted, int n)
{
    switch (a) {
    case 3: SortColumnsOf<3>(rows, sorted, n); break;
    case 5: SortColumnsOf<5>(rows, sorted, n); break;
    default: SortColumnsOf<7>(rows, sorted, n); break;
    }
}

template <int A>
[[gnu::always_inline]] inline void MedianRunOf(const std::uint8_t* const* sorted, int bpp, std::uint8_t* out, int n)
{
    ForBlocks(n, [&](int i) __attribute__((always_inline)) {
        const auto load = [&](int c, int k) __attribute__((always_inline)) { return LoadBytes(sorted[k] + i + c * bpp); };
        Bytes32 m;
        if constexpr (A == 3)
            m = SelectMedian3<Bytes32>(load);
        else if constexpr (A == 5)
            m = SelectMedian5<Bytes32>(load);
        else
            m = SelectMedian7<Bytes32>(load);
        std::memcpy(out + i, &m, sizeof m);
    });
}

// The medians of n windows of a sorted columns: sorted[k] is the run of the
// columns' elements k, starting at the first window's left column.
NORVANE_AVX2_CLONES void MedianRun(int a, const std::uint8_t* const* sorted, int bpp,
                                                                std::uint8_t* out, int n)
{
    switch (a) {
    case 3: MedianRunOf<3>(sorted, bpp, out, n); break;
    case 5: MedianRunOf<5>(sorted, bpp, out, n); break;
    default: MedianRunOf<7>(sorted, bpp, out, n); break;
    }
}

// The vector path works in place without a copy of the image. Each slice of rows
// writes a row once the rows after it no longer need its original, and holds back
// its first and last `radius` results (the rows its neighbours read) until all
// slices are done.
class VectorRank
{
public:
    VectorRank(PackedDib* dib, int window, int rank)
        : m_programs(Programs(window, rank)),
          m_pixels(DibBits(dib)),
          m_stride(std::ptrdiff_t(DibStride(dib))),
          m_height(dib->biHeight),
          m_bpp(dib->biBitCount / 8),
          m_radius(window / 2),
          m_a(window),
          m_rowBytes(int(RowBytes(dib))),
          m_runBytes((m_rowBytes + 63) / 64 * 64),
          m_median(rank == (window * window - 1) / 2)
    {
        const int rows = m_height - 2 * m_radius;
        const int minRows = std::max(MinRowsPerSlice(RowBytes(dib), std::size_t(2 * window + 4)), 2 * window);
        m_slices = std::clamp(rows / minRows, 1, AllowedCores());
        // Per slice: the held-back rows, the sorted columns of radius + 1 rows, the
        // networks' scratch runs.
        const int scratchRuns = m_programs.window.slots;
        m_sliceBytes = std::size_t(2 * m_radius + (m_radius + 1) * m_a) * std::size_t(m_runBytes) +
                       std::size_t(scratchRuns) * kChunk;
    }

    std::size_t ScratchBytes() const { return m_sliceBytes * std::size_t(m_slices); }

    // One pass over the image; `scratch` holds ScratchBytes().
    void Pass(std::uint8_t* scratch)
    {
        const int begin = m_radius, rows = m_height - 2 * m_radius;
        const auto first = [&](int slice) { return begin + int(std::int64_t(rows) * slice / m_slices); };
        ParallelRows(0, m_slices, 1, [&](int firstSlice, int endSlice) {
            for (int slice = firstSlice; slice < endSlice; ++slice)
                Slice(first(slice), first(slice + 1), scratch + m_sliceBytes * std::size_t(slice));
        });
        // The held-back rows, now that no slice reads them any more.
        for (int slice = 0; slice < m_slices; ++slice) {
            const int s = first(slice), e = first(slice + 1);
            const std::uint8_t* held = scratch + m_sliceBytes * std::size_t(slice);
            for (int y = s; y < e; ++y)
                if (const int h = HeldIndex(s, e, y); h >= 0)
                    std::memcpy(Row(y) + m_radius * m_bpp, held + std::size_t(h) * m_runBytes + m_radius * m_bpp,
                                std::size_t(m_rowBytes - 2 * m_radius * m_bpp));
        }
    }

private:
    std::uint8_t* Row(int y) const { return m_pixels + y * m_stride; }

    // Where a slice [s, e) holds back row y: 0 .. 2 x radius - 1, or -1 when it
    // writes the row straight away.
    int HeldIndex(int s, int e, int y) const
    {
        if (y < s + m_radius)
            return y - s;
        if (y >= e - m_radius)
            return m_radius + (y - (e - m_radius));
        return -1;
    }

    // Row y's columns are sorted while rows y - radius .. y + radius still hold
    // their originals; row y - radius is written only after that, from the sorted
    // columns kept for it, when no later row needs its original any more.
    void Slice(int s, int e, std::uint8_t* memory)
    {
        const int a = m_a, radius = m_radius;
        const std::size_t run = std::size_t(m_runBytes);
        std::uint8_t* held = memory;
        std::uint8_t* sortedSets = held + std::size_t(2 * radius) * run; // radius + 1 sets of a runs
        std::uint8_t* scratch = sortedSets + std::size_t((radius + 1) * a) * run;
        const Network& window = m_programs.window;
        const int margin = radius * m_bpp;
        const int end = m_rowBytes - margin;
        const auto sortedRun = [&](int row, int k) {
            return sortedSets + (std::size_t(row % (radius + 1)) * std::size_t(a) + std::size_t(k)) * run;
        };

        const std::uint8_t* rows[kMaxVectorWindow];
        std::uint8_t* sortedRuns[kMaxVectorWindow];
        const std::uint8_t* windowIn[kMaxVectorWindow * kMaxVectorWindow];
        std::vector<std::uint8_t*> windowOut(window.slot.size(), nullptr);

        for (int y = s; y < e + radius; ++y) {
            if (y < e) {
                for (int r = 0; r < a; ++r) {
                    rows[r] = Row(y - radius + r);
                    sortedRuns[r] = sortedRun(y, r);
                }
                SortColumns(a, rows, sortedRuns, m_rowBytes);
            }
            const int w = y - radius; // the row written now
            if (w < s)
                continue;
            const int h = HeldIndex(s, e, w);
            std::uint8_t* target = h >= 0 ? held + std::size_t(h) * run : Row(w);
            if (m_median) {
                const std::uint8_t* firstColumns[kMaxVectorWindow];
                for (int k = 0; k < a; ++k)
                    firstColumns[k] = sortedRun(w, k);
                MedianRun(a, firstColumns, m_bpp, target + margin, end - margin);
                continue;
            }
            for (int x0 = margin;; x0 += kChunk) {
                const int x = std::min(x0, end - kChunk);
                for (int c = 0; c < a; ++c)
                    for (int k = 0; k < a; ++k)
                        windowIn[c * a + k] = sortedRun(w, k) + std::size_t(x - margin + c * m_bpp);
                windowOut[std::size_t(window.outputs[0])] = target + x;
                RunNetwork(window, windowIn, windowOut.data(), scratch);
                if (x + kChunk >= end)
                    break;
            }
        }
    }

    const WindowPrograms& m_programs;
    std::uint8_t* m_pixels;
    std::ptrdiff_t m_stride;
    int m_height, m_bpp, m_radius, m_a, m_rowBytes, m_runBytes;
    bool m_median;
    int m_slices = 1;
    std::size_t m_sliceBytes = 0;
};

} // namespace

int CompareBytes(const void* first, const void* second)
{
    const std::uint8_t a = *static_cast<const std::uint8_t*>(first);
    const std::uint8_t b = *static_cast<const std::uint8_t*>(second);
    return a < b ? -1 : a > b ? 1 : 0;
}

int DibRankFilter(PackedDib* dib, int window, int passes, int rankPercent, DibPath path)
{
    if (!dib || window < 1 || window % 2 == 0 || rankPercent < 0 || rankPercent > 100)
        return 0;
    if (!IsGreyOrRgb(dib) || passes <= 0)
        return 1;
    const int radius = (window - 1) / 2;
    if (dib->biWidth < window || dib->biHeight < window)
        return 1;
    const int bpp = dib->biBitCount / 8;
    const int rank = int(std::int64_t(rankPercent) * (std::int64_t(window) * window - 1) / 100);

    // The networks need at least a chunk of filtered bytes in a row.
    if (path == DibPath::Fastest && window > 1 && window <= kMaxVectorWindow &&
        (dib->biWidth - 2 * radius) * bpp >= kChunk) {
        VectorRank filter(dib, window, rank);
        ScratchBuffer scratch(filter.ScratchBytes());
        if (!scratch)
            return 0;
        for (int pass = 0; pass < passes; ++pass)
            filter.Pass(scratch.Data());
        return 1;
    }

    const std::size_t bytes = PixelArrayBytes(dib);
    const PixelCopy copy(dib);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);

    RankJob job{};
    job.stride = std::ptrdiff_t(DibStride(dib));
    job.width = dib->biWidth;
    job.bpp = bpp;
    job.radius = radius;
    job.rank = rank;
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
