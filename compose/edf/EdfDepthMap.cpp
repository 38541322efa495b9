// Depth-map fusion: every pixel is told which image of the stack is sharp there (a
// depth with a fraction toward the next image), small isolated regions of that map
// are dropped, its holes are filled smoothly on a grid hierarchy and it is smoothed
// once more in the frequency domain. The result blends, at every pixel, the image at
// its depth with the next one; it is then sharpened and its contrast stretched.
//
// Depths are in 1/256 of an image step; the hole filling works in 1/65536. All the
// integer divisions are those of signed values.

#include "compose/edf/EdfEngine.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kEdfDepthMapBestBase = 524;       // best level-0 detail per channel
constexpr int kEdfDepthMapBestPyramid = 527;    // best-detail pyramids (region 3: index records)
constexpr int kEdfDepthMapIndexBase = 530;      // level-0 index records
constexpr int kDecisionBase = 540;   // channel decisions (level-0 layout)
constexpr int kGridPlane = 540;      // the fill grid, once the decisions are voted
constexpr int kMaskPlane = 541;      // its mask bytes
constexpr int kCopyPlane = 542;      // a copy of a grid for the smoothing steps
constexpr int kCoarsePlane = 543;    // the coarse grids, one after another
constexpr int kMaxGrids = 64;

// The image index sits in the upper half and a nonzero mark in the lower, so image 0 can be told
// from no record: 0x00000001 names image 0, while 0 is unset.
constexpr bool IsSet(std::int32_t record) { return (record & 0xFFFF) != 0; }
constexpr int ImageOf(std::int32_t record) { return int(std::uint32_t(record) >> 16); }
constexpr bool IsDecided(std::int32_t v) { return (v & EdfEngine::kDecided) != 0; }
// Only 16 bits of depth survive here, so a stored depth must stay below 65536: image 255 gives
// 65280, but an image 256 would give 65536 and read back as 0.
constexpr int DepthOf(std::int32_t v) { return v & 0xFFFF; }
constexpr std::int32_t Decided(int d) { return EdfEngine::kDecided | d; }

// One grid step's record, handed to the sliced routines through the task's context.
struct GridTask
{
    // FillCycle leaves depth, W, H and count unset and FillDepth leaves the coarse fields unset,
    // so a task may only be dispatched from the step that fills the fields it reads.
    std::int32_t* depth = nullptr;     // the depth map, W x H
    std::int32_t* fine = nullptr;      // a grid (or the fill grid)
    std::uint8_t* fineMask = nullptr;
    const std::int32_t* copy = nullptr;   // a copy of `fine` taken before the step
    std::int32_t* coarse = nullptr;
    std::uint8_t* coarseMask = nullptr;
    int W = 0, H = 0;                  // depth map
    int w = 0, h = 0;                  // fine grid
    int cw = 0, ch = 0;                // coarse grid
    int count = 0;
};

// Reads all eight neighbours without a bounds check, so p must not point into the outermost ring
// of its grid.
inline std::int32_t Sum9(const std::int32_t* p, int w)
{
    return p[-w - 1] + p[-w] + p[-w + 1] + p[-1] + p[0] + p[1] + p[w - 1] + p[w] + p[w + 1];
}

// Task 17: depth pixels 1 .. H - 2 by 1 .. W - 2 into the fill grid, with one step of
// growth into undecided pixels from their decided neighbours.
void SeedFillGrid(const EdfTaskArgs& a, const GridTask& g)
{
    // Rows start at 1 + k and step by n, so slices that differ only in k (below n) never write the
    // same row. The depth map is only read here; the grown values go back in a separate task,
    // otherwise a pixel could grow from one that was itself just grown and the result would depend
    // on the order of the slices.
    for (int y = 1 + a.k; y <= g.H - 2; y += a.n) {
        for (int x = 1; x <= g.W - 2; ++x) {
            const std::int32_t* p = g.depth + std::size_t(y) * g.W + x;
            // The grid has one more ring of cells than the depth map on each side, so pixel (x, y)
            // lives in cell (x + 1, y + 1).
            const std::size_t cell = std::size_t(y + 1) * g.w + x + 1;
            if (IsDecided(*p)) {
                // Times 256 takes the depth from 1/256 to 1/65536 of an image step.
                g.fine[cell] = DepthOf(*p) * 256;
                g.fineMask[cell] = 1;
                continue;
            }
            std::int32_t sum = 0;
            int m = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::int32_t v = p[dy * g.W + dx];
                    if ((dx || dy) && IsDecided(v)) {
                        sum += DepthOf(v);
                        ++m;
                    }
                }
            }
            // Rounded mean of the decided neighbours in 1/65536. Neighbours at 512, 768 and 768
            // give sum 2048 and m 3, so (524288 + 1) / 3 = 174763, which MarkSeeded stores as
            // depth 683. Without a decided neighbour the cell stays free and starts at 0.
            g.fine[cell] = m ? (256 * sum + m / 2) / m : 0;
            g.fineMask[cell] = m ? 1 : 0;
        }
    }
}

// Task 18: fixed cells back into the depth map as decided.
void MarkSeeded(const EdfTaskArgs& a, const GridTask& g)
{
    for (int y = 1 + a.k; y <= g.H - 2; y += a.n) {
        for (int x = 1; x <= g.W - 2; ++x) {
            const std::size_t cell = std::size_t(y + 1) * g.w + x + 1;
            // Cells that were already decided get their own depth back, since d * 256 rounds to d
            // again; only the grown ones change the map.
            if (g.fineMask[cell])
                g.depth[std::size_t(y) * g.W + x] = Decided((g.fine[cell] + 128) >> 8);
        }
    }
}

// Task 19: 3 x 3 mean of every free cell of grid rows 1 .. H, columns 1 .. W.
void SmoothFreeCells(const EdfTaskArgs& a, const GridTask& g)
{
    // Reads the snapshot and writes the grid, so a cell never sees a neighbour already smoothed in
    // this pass. Fixed cells are left as they are but still count in their neighbours' means.
    for (int r = 1 + a.k; r <= g.H; r += a.n) {
        for (int c = 1; c <= g.W; ++c) {
            const std::size_t cell = std::size_t(r) * g.w + c;
            if (!g.fineMask[cell])
                g.fine[cell] = (Sum9(g.copy + cell, g.w) + 5) / 9;
        }
    }
}

// Task 20: free cells back into the depth map, limited to the last image.
void StoreFilledDepth(const EdfTaskArgs& a, const GridTask& g)
{
    // The last image's depth in grid units. With 5 images it is 262144, so the largest depth
    // stored here is 1024: image 4 with fraction 0.
    const std::int32_t top = (g.count - 1) * 65536;
    for (int y = a.k; y < g.H; y += a.n) {
        for (int x = 0; x < g.W; ++x) {
            const std::size_t cell = std::size_t(y + 1) * g.w + x + 1;
            // MarkSeeded has already stored the fixed cells, so only the free ones are written.
            // Rows and columns run over the whole map here, because its outermost ring is free as
            // well.
            if (g.fineMask[cell])
                continue;
            const std::int32_t e = std::min(g.fine[cell], top);
            g.depth[std::size_t(y) * g.W + x] = Decided(e < 0 ? 0 : (e + 128) >> 8);
        }
    }
}

// Task 21: coarse cells 1 .. w' - 2 by 1 .. h' - 2 from the fine grid (the coarse grid
// has been cleared before the task).
void RestrictGrid(const EdfTaskArgs& a, const GridTask& g)
{
    for (int i = 1 + a.k; i <= g.ch - 2; i += a.n) {
        // Coarse cell i stands on fine cell 2i - 1; the limit h - 2 keeps the 3 x 3 sum inside the
        // fine grid. With h = 66 there are 35 coarse rows, and row 33 would land on fine row 65,
        // the last one, so it takes 64. ProlongGrid relies on the same pairing.
        const int fy = std::min(2 * i - 1, g.h - 2);
        for (int j = 1; j <= g.cw - 2; ++j) {
            const int fx = std::min(2 * j - 1, g.w - 2);
            const std::size_t fine = std::size_t(fy) * g.w + fx;
            const std::size_t coarse = std::size_t(i) * g.cw + j;
            // A fixed cell is carried down unaveraged and stays fixed, so the known depths hold
            // the coarse solution in place too.
            if (g.fineMask[fine]) {
                g.coarse[coarse] = g.fine[fine];
                g.coarseMask[coarse] = 1;
            } else {
                g.coarse[coarse] = (Sum9(g.fine + fine, g.w) + 5) / 9;
                g.coarseMask[coarse] = 0;
            }
        }
    }
}

// Task 22: free fine cells from the coarse grid, bilinearly; slice rows are the pairs
// of fine rows 2m + 1 and 2m + 2.
void ProlongGrid(const EdfTaskArgs& a, const GridTask& g)
{
    // The inverse of the pairing in RestrictGrid: fine row 2m + 1 lies on coarse row m + 1, and
    // row 2m + 2 halfway to coarse row m + 2. A slice owns whole pairs, so no fine row is written
    // by two slices.
    for (int m = a.k; 2 * m + 1 < g.h - 1; m += a.n) {
        for (int i = 1; i < g.w - 1; i += 2) {
            // For i = 1, 3, 5 this gives j = 1, 2, 3. The fine cell at i takes the coarse value
            // itself, the one to its right the mean of two, the one below likewise, and the
            // diagonal one the mean of four.
            const int j = (i + 1) / 2;
            const std::int32_t p = g.coarse[std::size_t(m + 1) * g.cw + j];
            const std::int32_t q = g.coarse[std::size_t(m + 1) * g.cw + j + 1];
            const std::int32_t r = g.coarse[std::size_t(m + 2) * g.cw + j];
            const std::int32_t s = g.coarse[std::size_t(m + 2) * g.cw + j + 1];
            const std::size_t top = std::size_t(2 * m + 1) * g.w + i;
            const std::size_t bottom = top + g.w;
            if (!g.fineMask[top])
                g.fine[top] = p;
            if (!g.fineMask[top + 1])
                g.fine[top + 1] = (p + q + 1) / 2;
            if (!g.fineMask[bottom])
                g.fine[bottom] = (p + r + 1) / 2;
            if (!g.fineMask[bottom + 1])
                g.fine[bottom + 1] = (p + q + r + s + 2) / 4;
        }
    }
}

// Task 23: five-point mean of every free cell of rows 1 .. h - 2, columns 1 .. w - 2.
void RelaxFreeCells(const EdfTaskArgs& a, const GridTask& g)
{
    // Every new value comes from the copy, so the outcome is the same however the rows are shared
    // out. The copy must therefore be taken after the last change to the grid.
    for (int r = 1 + a.k; r <= g.h - 2; r += a.n) {
        for (int c = 1; c <= g.w - 2; ++c) {
            const std::size_t cell = std::size_t(r) * g.w + c;
            if (!g.fineMask[cell]) {
                const std::int32_t* p = g.copy + cell;
                g.fine[cell] = (p[-g.w] + p[-1] + p[0] + p[1] + p[g.w] + 3) / 5;
            }
        }
    }
}

// Views a plane of 32-bit integers as floats of the same size, so the transforms and gains can use
// the engine's planes; such a plane must not be read as integers while it holds floats.
float* Floats(std::int32_t* plane) { return reinterpret_cast<float*>(plane); }

// Whether a grid of w x h cells at that depth has no coarser grid below it.
bool IsCoarsest(int w, int h, int depth)
{
    // The second and third tests look at the size the next grid would have: a 200 x 26 grid is
    // already the coarsest, since 26 / 2 + 2 = 15, although its longer side is well above 64.
    return std::max(w, h) < 64 || w / 2 + 2 < 16 || h / 2 + 2 < 16 || depth >= kMaxGrids;
}

// The coarsest grid of the hierarchy is relaxed until it rests (or for a bounded number
// of passes): left at its restricted values, the middle of a large hole would stay near
// 0, far below the depths around it.
void RelaxToRest(std::int32_t* grid, const std::uint8_t* mask, int w, int h, std::int32_t* copy)
{
    const std::size_t cells = std::size_t(w) * h;
    // A value travels one cell per pass, so the bound allows about four crossings of the longer
    // side: at most 252 passes for a 63 x 40 grid.
    const int passes = 4 * std::max(w, h);
    for (int pass = 0; pass < passes; ++pass) {
        // The whole grid goes into `copy`, which must hold w * h cells. The frame is never written
        // below, so it keeps the values the caller gave it and acts as a fixed border.
        std::memcpy(copy, grid, cells * sizeof *grid);
        bool changed = false;
        for (int r = 1; r <= h - 2; ++r) {
            for (int c = 1; c <= w - 2; ++c) {
                const std::size_t cell = std::size_t(r) * w + c;
                if (mask[cell])
                    continue;
                const std::int32_t* p = copy + cell;
                const std::int32_t v = (p[-w] + p[-1] + p[0] + p[1] + p[w] + 3) / 5;
                changed |= v != grid[cell];
                grid[cell] = v;
            }
        }
        // A pass that changed nothing would repeat itself, so the grid is at rest.
        if (!changed)
            break;
    }
}

} // namespace

void EdfEngine::RunDepthTask(int task, const EdfTaskArgs& args)
{
    // The record lives on the stack of FillCycle or FillDepth, so a slice must be done with it
    // before those return.
    const GridTask& g = *static_cast<const GridTask*>(args.context);
    switch (task) {
    case TaskSeedFillGrid: SeedFillGrid(args, g); break;
    case TaskMarkSeeded: MarkSeeded(args, g); break;
    case TaskSmoothFreeCells: SmoothFreeCells(args, g); break;
    case TaskStoreFilledDepth: StoreFilledDepth(args, g); break;
    case TaskRestrictGrid: RestrictGrid(args, g); break;
    case TaskProlongGrid: ProlongGrid(args, g); break;
    case TaskRelaxFreeCells: RelaxFreeCells(args, g); break;
    default: break;
    }
}

// Runs the steps in the one order that works: each reads planes the previous ones left behind, and
// the two gains share one plane, so the lowpass gain must be used before the highpass gain is
// built. A step that returns false is reported here as EDF_ERR_MEMORY. A cancelled run returns
// true without a report from here, so true alone does not mean the result is complete.
bool EdfEngine::FinishDepthMap(int depthLevels, int islands, int lowpass, int highpass, int contrast)
{
    const auto fail = [this] {
        Report(nullptr, 0, 0, EDF_ERR_MEMORY);
        return false;
    };
    // The runners refuse such jobs before any work; a direct caller gets the same answer.
    if (!DepthMapAccepts(m_count, lowpass)) {
        Report(nullptr, 0, 0, EDF_ERR_ALIGN);
        return false;
    }
    // The level count is limited to what the pyramid has, but the threshold follows the requested
    // number: depthLevels 5 gives 80 even when fewer levels are used.
    if (!DecideDepth(std::min(depthLevels, m_levels.top), 16 * depthLevels))
        return fail();
    if (Cancelled())
        return true;
    if (!RemoveIslands(islands))
        return fail();
    if (Cancelled())
        return true;
    if (!FillDepth())
        return fail();
    if (Cancelled())
        return true;
    if (!BuildLowpassKernel(lowpass))
        return fail();
    if (Cancelled())
        return true;
    if (!LowpassDepth())
        return fail();
    if (Cancelled())
        return true;
    if (!AssembleFromDepth())
        return fail();
    if (Cancelled())
        return true;
    // SharpenResult reads the kept copy and writes the result plane, so the blended picture has to
    // be kept first. The same holds for StretchContrast below, and the last KeepResult leaves the
    // finished picture in both planes.
    if (!KeepResult() || !BuildHighpassKernel(highpass))
        return fail();
    if (Cancelled())
        return true;
    if (!SharpenResult())
        return fail();
    if (Cancelled())
        return true;
    if (!KeepResult() || !StretchContrast(contrast) || !KeepResult())
        return fail();
    return true;
}

bool EdfEngine::DecideDepth(int levels, int threshold)
{
    // At least 3, so the propagation always goes from level 2 through level 1 to level 0.
    const int n = std::max(3, levels);
    if (m_count < 1)
        return true;
    // These planes are inputs gathered from the stack earlier, so a missing one fails the step
    // here before any decision is written.
    for (int c = 0; c < 3; ++c) {
        if (!m_planes[kEdfDepthMapBestBase + c] || !m_planes[kEdfDepthMapBestPyramid + c] || !m_planes[kEdfDepthMapIndexBase + c])
            return false;
    }
    try {
        // One buffer serves all three channels in turn; DecideChannel overwrites it completely
        // each time.
        std::vector<std::int32_t> copy;
        for (int c = 0; c < 3; ++c) {
            if (!DecideChannel(c, n, threshold, copy))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // VoteDepth uses m_planes directly and checks nothing, so the depth plane has to be obtained
    // first.
    if (!Plane(kDepthPlane))
        return false;
    VoteDepth();
    return true;
}

// Gives each level-0 cell of one channel the record of the image with the strongest detail there.
// It starts from the level-0 records that are clear enough, then lets larger details of coarser
// levels replace weaker ones, level by level down to 0.
bool EdfEngine::DecideChannel(int channel, int n, int threshold, std::vector<std::int32_t>& copy)
{
    std::int32_t* decision = Plane(kDecisionBase + channel);
    if (!decision)
        return false;
    // The details (region 1) and records (region 3) of the best-detail pyramid are
    // copied: the propagation changes the copy, never the accumulators.
    const std::size_t T = m_levels.total;
    const std::int32_t* pyramid = m_planes[kEdfDepthMapBestPyramid + channel];
    // Details fill the first T values and their records the second T, so a cell's record is T
    // values after its detail.
    copy.resize(2 * T);
    std::memcpy(copy.data(), pyramid, T * sizeof(std::int32_t));
    std::memcpy(copy.data() + T, pyramid + 2 * T, T * sizeof(std::int32_t));

    const EdfLevel& zero = m_levels.level[0];
    const std::size_t zeroValues = std::size_t(zero.width) * zero.height;
    const std::int32_t* best = m_planes[kEdfDepthMapBestBase + channel];
    const std::int32_t* index = m_planes[kEdfDepthMapIndexBase + channel];
    // Level 0 alone must pass a doubled threshold, strictly: with threshold 80 a detail of 160
    // leaves the cell unset and 161 takes its record. Cells left at 0 can still be set by the
    // propagation from level 1.
    for (std::size_t o = 0; o < zeroValues; ++o)
        decision[o] = std::abs(best[o]) > 2 * threshold ? index[o] : 0;

    // Hands the records of level k to level k - 1 where the coarse detail is above T2, has a
    // record and is strictly larger than the fine one; on a tie the fine record stays.
    const auto propagate = [&](int k, std::int32_t* fineDetail, std::int32_t* fineRecord, int T2) {
        const EdfLevel& fl = m_levels.level[k - 1];
        const EdfLevel& cl = m_levels.level[k];
        const std::int32_t* coarseDetail = copy.data() + cl.offset;
        const std::int32_t* coarseRecord = copy.data() + T + cl.offset;
        for (int r = 2; r <= fl.height - 3; ++r) {
            // Levels carry a frame of two cells, so the halving works on positions without it:
            // fine rows 2 and 3 read coarse row 2, rows 4 and 5 read row 3.
            const std::size_t crow = std::size_t((r - 2) / 2 + 2) * cl.width;
            for (int c = 2; c <= fl.width - 3; ++c) {
                const std::size_t co = crow + (c - 2) / 2 + 2;
                const std::size_t fo = std::size_t(r) * fl.width + c;
                const std::int32_t cd = coarseDetail[co];
                if (std::abs(cd) > T2 && IsSet(coarseRecord[co]) && std::abs(fineDetail[fo]) < std::abs(cd)) {
                    fineRecord[fo] = coarseRecord[co];
                    // The detail moves along with its record so that it can win again on the next
                    // finer level. At k = 1 the fine details are the level-0 accumulator itself,
                    // which must stay unchanged; this test is what makes the const_cast below
                    // harmless.
                    if (k > 1)
                        fineDetail[fo] = cd;
                }
            }
        }
    };
    // Coarse to fine, because each step reads what the one before wrote into level k. The other
    // way round, a record could descend only one level. The limit grows with the level: at
    // threshold 80, level 3 must exceed 240 and level 2 must exceed 160.
    for (int k = n - 1; k >= 2; --k) {
        const std::size_t o = m_levels.level[k - 1].offset;
        propagate(k, copy.data() + o, copy.data() + T + o, threshold * k);
    }
    propagate(1, const_cast<std::int32_t*>(best), decision, threshold);
    return true;
}

// Two of the three channels have to name the same image, otherwise the pixel stays undecided.
// Images 4, 7 and 7 give 7 * 256 = 1792; 4, 7 and 9 give no decision. At this stage depths are
// whole images; fractions come with the filling and smoothing.
void EdfEngine::VoteDepth()
{
    const int W = m_paddedWidth;
    const int lw = m_levels.level[0].width;
    std::int32_t* depth = m_planes[kDepthPlane];
    const std::int32_t* d[3] = {m_planes[kDecisionBase], m_planes[kDecisionBase + 1], m_planes[kDecisionBase + 2]};
    const auto agree = [](std::int32_t a, std::int32_t b) { return IsSet(a) && IsSet(b) && ImageOf(a) == ImageOf(b); };
    for (int y = 0; y < m_paddedHeight; ++y) {
        for (int x = 0; x < W; ++x) {
            // The decision planes have the level-0 layout with its two-cell frame, the depth map
            // has none.
            const std::size_t o = std::size_t(y + 2) * lw + x + 2;
            const std::int32_t r = d[0][o], g = d[1][o], b = d[2][o];
            std::int32_t v = kUndecided;
            if (agree(r, g) || agree(r, b))
                v = Decided(ImageOf(r) * 256);
            else if (agree(g, b))
                v = Decided(ImageOf(g) * 256);
            depth[std::size_t(y) * W + x] = v;
        }
    }
}

// Grows the regions of decided pixels from every unlabelled decided seed in row order,
// with an explicit stack. A region joins neighbours within one image of its seed, or
// of the seed's image only when `sameImage`.
void EdfEngine::GrowRegions(bool sameImage, std::vector<std::int32_t>& labels, std::vector<std::int32_t>& sizes,
                            std::vector<std::uint8_t>& visited)
{
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    const std::int32_t* depth = m_planes[kDepthPlane];
    // Label -1 means no region; undecided pixels keep it, which is how RemoveIslands skips them.
    std::fill(labels.begin(), labels.end(), -1);
    std::fill(visited.begin(), visited.end(), 0);
    sizes.clear();
    // Pixel positions as 32-bit pairs: padded sides may exceed 16 bits.
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    std::vector<std::size_t> region;
    // Nearest image: depth 640, which is 2.5 images, becomes (640 + 128) >> 8 = 3.
    const auto rounded = [&](std::size_t o) { return (DepthOf(depth[o]) + 128) >> 8; };
    for (int y0 = 0; y0 < H; ++y0) {
        for (int x0 = 0; x0 < W; ++x0) {
            const std::size_t seed = std::size_t(y0) * W + x0;
            if (!IsDecided(depth[seed]) || labels[seed] != -1)
                continue;
            const int w = rounded(seed);
            const int label = int(sizes.size());
            std::int32_t size = 0;
            stack.clear();
            region.clear();
            stack.emplace_back(x0, y0);
            // Marked when pushed rather than when popped, so a pixel enters the stack once per
            // region and is counted once in its size.
            visited[seed] = 1;
            region.push_back(seed);
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                labels[std::size_t(y) * W + x] = label;
                ++size;
                const int nx[4] = {x - 1, x, x, x + 1};
                const int ny[4] = {y, y - 1, y + 1, y};
                for (int q = 0; q < 4; ++q) {
                    if (nx[q] < 0 || nx[q] >= W || ny[q] < 0 || ny[q] >= H)
                        continue;
                    const std::size_t o = std::size_t(ny[q]) * W + nx[q];
                    if (visited[o] || !IsDecided(depth[o]))
                        continue;
                    const int r = rounded(o);
                    // Compared with the seed and not with the neighbour it was reached from, so a
                    // region cannot drift through the stack along a slope. With the seed at image
                    // 4, images 3, 4 and 5 join and 6 does not.
                    const bool joins = sameImage ? r == w : (w - 2 < r && r < std::min(m_count, w + 2));
                    if (!joins)
                        continue;
                    visited[o] = 1;
                    region.push_back(o);
                    stack.emplace_back(nx[q], ny[q]);
                }
            }
            // Only this region's marks are cleared. A later region from another seed may then take
            // over pixels already labelled: they get the new label and count in its size too,
            // while the earlier region's size still includes them.
            for (std::size_t o : region)
                visited[o] = 0;
            sizes.push_back(size);
        }
    }
}

// Drops small regions twice: first those tolerant of one image of difference, then those of a
// single image, grown anew on what the first pass left. With islands = 100 the limits are 300 and
// 100 pixels, and a region of exactly that size stays. With 0 nothing is dropped.
bool EdfEngine::RemoveIslands(int islands)
{
    std::int32_t* depth = Plane(kDepthPlane);
    if (!depth)
        return false;
    const std::size_t pixels = std::size_t(m_paddedWidth) * m_paddedHeight;
    try {
        std::vector<std::uint8_t> visited(pixels);
        std::vector<std::int32_t> labels(pixels);
        std::vector<std::int32_t> sizes;
        const auto drop = [&](std::int64_t below) {
            for (std::size_t o = 0; o < pixels; ++o) {
                if (labels[o] >= 0 && sizes[std::size_t(labels[o])] < below)
                    depth[o] = kUndecided;
            }
        };
        GrowRegions(false, labels, sizes, visited);
        drop(3 * std::int64_t(islands));
        GrowRegions(true, labels, sizes, visited);
        drop(islands);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One multigrid cycle: the grid is restricted to half its size, the coarse problem is solved by
// relaxation or by three cycles of its own, and the answer is interpolated into the free cells and
// relaxed once. Fixed cells never change. `freeOffset` is the first unused byte of the coarse
// plane; deeper grids follow behind this one.
void EdfEngine::FillCycle(std::int32_t* grid, std::uint8_t* mask, int w, int h, int depth, std::size_t freeOffset)
{
    const int cw = w / 2 + 2;
    const int ch = h / 2 + 2;
    if (IsCoarsest(w, h, depth))
        return;
    const std::size_t cells = std::size_t(cw) * ch;
    // The mask bytes are rounded up to a multiple of 4 so that the next grid's integers stay
    // aligned: 35 x 35 cells take 4900 + 1228 = 6128 bytes.
    const std::size_t bytes = cells * sizeof(std::int32_t) + ((cells + 3) & ~std::size_t(3));
    // Without room for the coarse grid the cycle ends here and leaves the fine grid as it was.
    if (freeOffset + bytes > m_planeValues * sizeof(std::int32_t))
        return;
    auto* base = reinterpret_cast<std::uint8_t*>(m_planes[kCoarsePlane]) + freeOffset;
    auto* coarse = reinterpret_cast<std::int32_t*>(base);
    std::uint8_t* coarseMask = base + cells * sizeof(std::int32_t);
    // Cleared whole before any slice fills its rows.
    std::memset(base, 0, cells * (sizeof(std::int32_t) + 1));

    GridTask g;
    g.fine = grid;
    g.fineMask = mask;
    g.coarse = coarse;
    g.coarseMask = coarseMask;
    g.w = w;
    g.h = h;
    g.cw = cw;
    g.ch = ch;
    EdfTaskArgs a;
    a.context = &g;
    a.rows = ch;
    Dispatch(TaskRestrictGrid, a);

    // The coarse frame repeats its neighbours and is free.
    std::memcpy(coarse, coarse + cw, std::size_t(cw) * sizeof *coarse);
    std::memcpy(coarse + std::size_t(ch - 1) * cw, coarse + std::size_t(ch - 2) * cw, std::size_t(cw) * sizeof *coarse);
    // The side columns come after the top and bottom rows, so the corners take the value of the
    // nearest inner cell.
    for (int i = 0; i < ch; ++i) {
        std::int32_t* row = coarse + std::size_t(i) * cw;
        row[0] = row[1];
        row[cw - 1] = row[cw - 2];
        coarseMask[std::size_t(i) * cw] = 0;
        coarseMask[std::size_t(i) * cw + cw - 1] = 0;
    }
    std::memset(coarseMask, 0, std::size_t(cw));
    std::memset(coarseMask + std::size_t(ch - 1) * cw, 0, std::size_t(cw));

    // The same test the nested call would make first. It must be made here, since a nested call on
    // a coarsest grid returns at once and would leave it unsolved.
    if (IsCoarsest(cw, ch, depth + 1))
        RelaxToRest(coarse, coarseMask, cw, ch, m_planes[kCopyPlane]);
    else
        for (int c = 0; c < 3; ++c)
            FillCycle(coarse, coarseMask, cw, ch, depth + 1, freeOffset + bytes);

    // ProlongGrid counts pairs of fine rows, hence half the height.
    a.rows = h / 2;
    Dispatch(TaskProlongGrid, a);

    const std::size_t fineCells = std::size_t(w) * h;
    for (std::size_t o = 0; o < fineCells; ++o)
        grid[o] = std::max(grid[o], 0);
    std::int32_t* copy = m_planes[kCopyPlane];
    // Every level uses the same copy plane, so the snapshot can only be taken now that the coarser
    // levels are done with it and the interpolated values are in place.
    std::memcpy(copy, grid, fineCells * sizeof *grid);
    g.copy = copy;
    a.rows = h;
    Dispatch(TaskRelaxFreeCells, a);
}

bool EdfEngine::FillDepth()
{
    std::int32_t* depth = Plane(kDepthPlane);
    std::int32_t* grid = Plane(kGridPlane);
    auto* mask = reinterpret_cast<std::uint8_t*>(Plane(kMaskPlane));
    std::int32_t* copy = Plane(kCopyPlane);
    if (!depth || !grid || !mask || !copy || !Plane(kCoarsePlane))
        return false;
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    const int w = W + 2;
    const int h = H + 2;
    GridTask g;
    g.depth = depth;
    g.fine = grid;
    g.fineMask = mask;
    g.copy = copy;
    g.W = W;
    g.H = H;
    g.w = w;
    g.h = h;
    g.count = m_count;
    EdfTaskArgs a;
    a.context = &g;
    a.rows = H;
    // Seeding has to be complete before MarkSeeded starts, because it reads the depths that
    // MarkSeeded writes.
    Dispatch(TaskSeedFillGrid, a);
    Dispatch(TaskMarkSeeded, a);

    // The depth map's outermost ring becomes free; the grid's outermost ring stays 0.
    const auto clearRow = [&](int r) {
        std::memset(grid + std::size_t(r) * w, 0, std::size_t(w) * sizeof *grid);
        std::memset(mask + std::size_t(r) * w, 0, std::size_t(w));
    };
    // SeedFillGrid reaches only grid rows 2 to H - 1 and columns 2 to W - 1. The two outer rows
    // and columns on each side still hold whatever the plane was used for before, so they are
    // cleared in both the grid and the mask.
    clearRow(0);
    clearRow(1);
    clearRow(H);
    clearRow(H + 1);
    for (int r = 0; r < h; ++r) {
        for (int c : {0, 1, W, W + 1}) {
            grid[std::size_t(r) * w + c] = 0;
            mask[std::size_t(r) * w + c] = 0;
        }
    }

    // Each cycle improves on the grid left by the one before; the coarse grids are built anew from
    // offset 0 each time.
    for (int c = 0; c < 4; ++c)
        FillCycle(grid, mask, w, h, 0, 0);

    for (int pass = 0; pass < 2; ++pass) {
        // A fresh copy for each pass, so the second one smooths the result of the first.
        std::memcpy(copy, grid, std::size_t(w) * h * sizeof *grid);
        a.rows = H + 1;
        Dispatch(TaskSmoothFreeCells, a);
    }
    a.rows = H;
    Dispatch(TaskStoreFilledDepth, a);
    return true;
}

namespace {

enum class GainKind { Lowpass, Highboost };

// Fills W rows of H / 2 + 1 gains, the layout of the half spectrum that the real transform gives.
// `rho` is 1 at frequency zero and falls to 0 at the highest one.
void BuildGain(float* gain, int W, int H, float s, float w, GainKind kind)
{
    const int V = H / 2 + 1;
    const float du = 2.0f / float(W);
    const float dv = 2.0f / float(H);
    const float root2 = std::sqrt(2.0f);
    float a = 1.0f;
    for (int u = 0; u <= W / 2; ++u, a -= du) {
        float b = 1.0f;
        float* row = gain + std::size_t(u) * V;
        for (int v = 0; v <= H / 2; ++v, b -= dv) {
            const float rho = std::sqrt(a * a + b * b) / root2;
            // For the lowpass, q is the distance from frequency zero and the gain falls from 1
            // there to 0 at q = w: with w = 0.1, q = 0.05 gives 1 - sin(45 degrees), about 0.29.
            // For the highboost the gain is about 1 at high frequencies and lowest at zero: s =
            // 0.3 gives q = 0.7 and about 0.11.
            float q = kind == GainKind::Lowpass ? (1.0f - s) - rho : rho - s;
            q = std::clamp(q, 0.0f, 1.0f);
            float value = kind == GainKind::Lowpass ? 1.0f - std::sin(q / w * 1.570795f)
                                                    : std::sin(q / w * 1.570795f - 3.14159f) + 1.0f;
            // Beyond w the sine would turn back and let the gain rise again, so the band ends
            // here.
            if (q > w || value < 0.0f)
                value = 0.0f;
            row[v] = value;
        }
        std::memcpy(gain + std::size_t(W - 1 - u) * V, row, std::size_t(V) * sizeof *row);
    }
}

} // namespace

bool EdfEngine::BuildLowpassKernel(int lowpass)
{
    std::int32_t* gain = Plane(kGainPlane);
    // The value is in thousandths and becomes the divisor w in BuildGain, so 0 must not get
    // through.
    if (!gain || lowpass <= 0)
        return false;
    BuildGain(Floats(gain), m_paddedWidth, m_paddedHeight, 0.0f, float(lowpass) / 1000.0f, GainKind::Lowpass);
    return true;
}

bool EdfEngine::BuildHighpassKernel(int highpass)
{
    std::int32_t* gain = Plane(kGainPlane);
    if (!gain)
        return false;
    BuildGain(Floats(gain), m_paddedWidth, m_paddedHeight, float(highpass) / 1000.0f, 1.0f, GainKind::Highboost);
    return true;
}

void EdfEngine::ApplyGain(int arrays)
{
    const float* gain = Floats(m_planes[kGainPlane]);
    // Scales the gains so that frequency zero, the mean of the plane, passes unchanged. A
    // highboost gain of 0.11 there makes the high frequencies about 9 times stronger. If the gain
    // at zero is almost nothing, the factor stays 1 rather than becoming huge.
    const float c = gain[0] > 1.0f / 1024.0f ? 1.0f / gain[0] : 1.0f;
    const std::size_t values = std::size_t(m_paddedWidth) * std::size_t(m_paddedHeight / 2 + 1);
    for (int k = 0; k < arrays; ++k) {
        float* spectrum = Floats(m_planes[kTransformPlane + k]);
        for (std::size_t o = 0; o < values; ++o) {
            const float f = c * gain[o];
            spectrum[2 * o] *= f;
            spectrum[2 * o + 1] *= f;
        }
    }
}

bool EdfEngine::MakeDepthPlans()
{
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    // Plans depend only on the size, so they are kept until the padded size changes.
    if (HasDepthPlans() && m_planWidth == W && m_planHeight == H)
        return true;
    DestroyDepthPlans();
    const std::size_t floats = std::size_t(W) * std::size_t(2 * (H / 2 + 1));
    // The plans are made on a scratch array and later run on the engine's planes. FFTW allows that
    // only for arrays of the same alignment and, as here, transforms in place.
    float* scratch = fftwf_alloc_real(floats);
    if (!scratch)
        return false;
    auto* spectrum = reinterpret_cast<fftwf_complex*>(scratch);
    m_forwardPlan = fftwf_plan_dft_r2c_2d(W, H, scratch, spectrum, FFTW_ESTIMATE);
    m_backwardPlan = fftwf_plan_dft_c2r_2d(W, H, spectrum, scratch, FFTW_ESTIMATE);
    fftwf_free(scratch);
    // If just one plan could be made it is destroyed too, so the engine holds either both or none.
    if (!HasDepthPlans()) {
        DestroyDepthPlans();
        return false;
    }
    m_planWidth = W;
    m_planHeight = H;
    return true;
}

void EdfEngine::DestroyDepthPlans()
{
    if (m_forwardPlan)
        fftwf_destroy_plan(m_forwardPlan);
    if (m_backwardPlan)
        fftwf_destroy_plan(m_backwardPlan);
    m_forwardPlan = m_backwardPlan = nullptr;
    m_planWidth = m_planHeight = 0;
}

bool EdfEngine::LowpassDepth()
{
    std::int32_t* depth = Plane(kDepthPlane);
    std::int32_t* array = Plane(kTransformPlane);
    if (!depth || !array || !m_planes[kGainPlane] || !MakeDepthPlans())
        return false;
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    // The distance between rows in the array. An in-place real transform needs 2 * (H / 2 + 1)
    // floats per row, two more than H when H is even, to hold the complex output.
    const int P = TransformRow();
    float* f = Floats(array);
    // The transform's rows are the plane's columns.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            f[std::size_t(x) * P + y] = float(DepthOf(depth[std::size_t(y) * W + x]));
    auto* spectrum = reinterpret_cast<fftwf_complex*>(f);
    fftwf_execute_dft_r2c(m_forwardPlan, f, spectrum);
    ApplyGain(1);
    fftwf_execute_dft_c2r(m_backwardPlan, spectrum, f);
    // FFTW does not normalise: forward and back together multiply by W * H.
    const float scale = float(W) * float(H);
    // Keeps the image index below m_count, so every pixel finds its image in AssembleFromDepth.
    // With 10 images the limit is 2550, which is image 9 with fraction 246.
    const int top = m_count * 255;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float v = f[std::size_t(x) * P + y] / scale;
            const int d = v < 0.0f ? 0 : std::min(int(v), top);
            depth[std::size_t(y) * W + x] = Decided(d);
        }
    }
    return true;
}

bool EdfEngine::AssembleFromDepth()
{
    const std::int32_t* depth = m_planes[kDepthPlane];
    std::int32_t* result = Plane(kResultPlane);
    if (!depth || !result)
        return false;
    const std::size_t pixels = std::size_t(m_paddedWidth) * m_paddedHeight;
    // One pass per image; a pixel is written in the pass whose number is the whole part of its
    // depth. The last image has no successor, so its pixels are copied and the fraction is
    // ignored.
    for (int i = 0; i < m_count; ++i) {
        const std::int32_t* image = m_planes[i];
        const std::int32_t* next = i + 1 < m_count ? m_planes[i + 1] : nullptr;
        for (std::size_t o = 0; o < pixels; ++o) {
            const int d = DepthOf(depth[o]);
            if ((d >> 8) != i)
                continue;
            if (!next) {
                result[o] = image[o];
                continue;
            }
            const int f = d & 255;
            const std::uint32_t a = std::uint32_t(image[o]);
            const std::uint32_t b = std::uint32_t(next[o]);
            std::uint32_t v = 1u << 24;
            for (int shift : {0, 8, 16}) {
                const int ca = int(a >> shift & 255u);
                const int cb = int(b >> shift & 255u);
                // Weights add up to 255, so fraction 255 is the next image alone. Depth 576 is
                // image 2 with f = 64: channel values 100 and 200 give (100 * 191 + 200 * 64) /
                // 255 = 125.
                v |= std::uint32_t((ca * (255 - f) + cb * f) / 255) << shift;
            }
            result[o] = std::int32_t(v);
        }
    }
    return true;
}

bool EdfEngine::KeepResult()
{
    const std::int32_t* result = m_planes[kResultPlane];
    // The plane right after the last image, so the stack itself stays untouched.
    std::int32_t* kept = Plane(m_count);
    if (!result || !kept)
        return false;
    const std::size_t pixels = std::size_t(m_paddedWidth) * m_paddedHeight;
    for (std::size_t o = 0; o < pixels; ++o)
        kept[o] = std::int32_t((std::uint32_t(result[o]) & 0xFFFFFFu) | 1u << 24);
    return true;
}

bool EdfEngine::SharpenResult()
{
    const std::int32_t* kept = m_planes[m_count];
    std::int32_t* result = m_planes[kResultPlane];
    if (!kept || !result || !m_planes[kGainPlane] || !MakeDepthPlans())
        return false;
    // All three channel planes must be held at once, since they are transformed and filtered
    // together before any pixel is put back.
    float* arrays[3];
    for (int k = 0; k < 3; ++k) {
        std::int32_t* p = Plane(kTransformPlane + k);
        if (!p)
            return false;
        arrays[k] = Floats(p);
    }
    const int W = m_paddedWidth;
    const int H = m_paddedHeight;
    const int P = TransformRow();
    constexpr int kShift[3] = {16, 8, 0};   // red, green, blue
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const std::uint32_t v = std::uint32_t(kept[std::size_t(y) * W + x]);
            for (int k = 0; k < 3; ++k)
                arrays[k][std::size_t(x) * P + y] = float(v >> kShift[k] & 255u);
        }
    }
    for (float* f : arrays)
        fftwf_execute_dft_r2c(m_forwardPlan, f, reinterpret_cast<fftwf_complex*>(f));
    ApplyGain(3);
    for (float* f : arrays)
        fftwf_execute_dft_c2r(m_backwardPlan, reinterpret_cast<fftwf_complex*>(f), f);
    const float scale = float(W) * float(H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint32_t& v = reinterpret_cast<std::uint32_t&>(result[std::size_t(y) * W + x]);
            for (int k = 0; k < 3; ++k) {
                // The half rounds to the nearest value. The boosted edges can overshoot, so the
                // result is limited to 0 .. 255.
                const float value = arrays[k][std::size_t(x) * P + y] / scale + 0.5f;
                const int byte = value <= 0.0f ? 0 : std::min(int(value), 255);
                // Replaces one channel's byte and leaves the others, including the top byte.
                v = (v & ~(255u << kShift[k])) | std::uint32_t(byte) << kShift[k];
            }
        }
    }
    return true;
}

bool EdfEngine::StretchContrast(int contrast)
{
    const std::int32_t* kept = m_planes[m_count];
    std::int32_t* result = m_planes[kResultPlane];
    if (!kept || !result)
        return false;
    const std::size_t pixels = std::size_t(m_paddedWidth) * m_paddedHeight;
    std::int64_t histogram[256] = {};
    for (std::size_t o = 0; o < pixels; ++o) {
        const std::uint32_t v = std::uint32_t(kept[o]);
        ++histogram[v & 255u];
        ++histogram[v >> 8 & 255u];
        ++histogram[v >> 16 & 255u];
    }
    // Bins with no more than this many entries count as stray values: 2010 for two million pixels.
    // The constant 10 keeps the limit above zero on tiny images.
    const std::int64_t e = std::int64_t(pixels) / 1000 + 10;
    int i = 0;
    while (i < 256 && histogram[i] <= e)
        ++i;
    int j = 255;
    while (j >= 0 && histogram[j] <= e)
        --j;
    // No bin was above the limit, so the upper end falls back to full white.
    if (j < 0)
        j = 255;
    // One black point and one span for all three channels. Contrast 10 with i = 20 and j = 230
    // gives g = min(10, 25) = 10 and s = 230 - 5.5 - 10 = 214.5, so byte 10 becomes 0, 120 becomes
    // 130 and 225 becomes 255.
    const double g = std::min(double(contrast), contrast * 0.5 + i);
    const double s = j - (contrast + 1) * 0.5 - g;
    for (std::size_t o = 0; o < pixels; ++o) {
        const std::uint32_t v = std::uint32_t(kept[o]);
        std::uint32_t out = std::uint32_t(result[o]) & 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const int byte = int(v >> shift & 255u);
            int stretched = byte;
            // With a narrow histogram or a large contrast the span can be 0 or negative; the bytes
            // are then passed on unchanged, which also avoids the division by zero.
            if (s > 0.0) {
                const double x = (byte - g) * (255.0 / s);
                stretched = x <= 0.0 ? 0 : x >= 255.0 ? 255 : int(x);
            }
            out |= std::uint32_t(stretched) << shift;
        }
        result[o] = std::int32_t(out);
    }
    return true;
}
