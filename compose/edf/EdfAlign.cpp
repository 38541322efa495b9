/*
 * Align is the way in: it evens out the brightness, then runs AlignShiftScale or AlignRotation.
 * Both build an image pyramid per plane, let EdfAligner find each pair's match from coarse to
 * fine, and afterwards walk back from the last image, accumulating the pair results into one map
 * per plane. Per-pixel work is packed into a job struct on the caller's stack and sent through
 * Dispatch to RunAlignTask, where each slice takes interleaved rows and writes only its own.
 * Cancellation is polled between steps and simply returns, so planes may be left partly processed.
 */
#include "compose/edf/EdfAlign.h"
#include "compose/edf/EdfEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Registration of a stack: every image is matched to its predecessor (shift and
// scale, optionally a rotation), then all images but the last are resampled into
// the last image's geometry. The match errors compare sparse sample grids away from
// the borders; the heavy loops run in row slices on the engine's workers.

namespace {

// A sentinel no real sum reaches: a pixel adds at most 3 * (65025 >> 4) = 12192, so 2^60 would
// take more than 9 * 10^13 samples.
constexpr std::uint64_t kOutOfBounds = std::uint64_t(1) << 60;
// A bit in a pixel's top byte, set where the resampling had to limit or wrap its source point.
constexpr std::uint32_t kMarkerOutside = 16;
// Rounded, but used for angles both to and from hundredths of a degree, so the rounding cancels
// there.
constexpr double kTwoPi = 6.28318;

inline int Channel(std::int32_t v, int c)
{
    return int((std::uint32_t(v) >> (8 * c)) & 0xFF);
}

inline std::uint32_t Marker(std::int32_t v)
{
    // The unsigned shift keeps a marker of 128 or more positive; a signed one would spread the
    // sign bit.
    return std::uint32_t(v) >> 24;
}

// Nothing is masked here: each channel must already lie in 0..255 and the marker within a byte, or
// it spills into its neighbour.
inline std::int32_t Pack(int c0, int c1, int c2, std::uint32_t marker)
{
    return std::int32_t(std::uint32_t(c0) | std::uint32_t(c1) << 8 | std::uint32_t(c2) << 16 | marker << 24);
}

inline std::uint64_t PixelError(std::int32_t ref, std::int32_t mov)
{
    std::uint64_t e = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = Channel(ref, c) - Channel(mov, c);
        // Dropping four bits ignores slight noise: a difference of 3 gives 9 >> 4 = 0, a
        // difference of 4 gives 1.
        e += std::uint64_t(d * d) >> 4;
    }
    return e;
}

// One level of an alignment pyramid.
struct AlignLevel
{
    int w = 0;
    int h = 0;
    // Not owned: it points into the caller's plane or into the pyramid's storage.
    const std::int32_t* data = nullptr;
};

// Level 0 is the plane itself; each next level is the 2 x 2 rounded mean of the
// one before, made while both sides of the last level exceed 32.
struct AlignPyramid
{
    std::vector<AlignLevel> levels;
    // The levels point into these buffers. Moving a pyramid, or growing this vector, keeps the
    // inner buffers in place and the pointers valid; a copy's levels would still point into the
    // original.
    std::vector<std::vector<std::int32_t>> storage;
};

// The input of one error measurement, shared by its slices. Each slice writes its own entry of
// partial, so no lock is needed, but the slice number must stay below 8.
struct ErrorJob
{
    const std::int32_t* ref = nullptr;
    const std::int32_t* mov = nullptr;
    int w = 0;
    int h = 0;
    int sx = 0;
    int sy = 0;
    float scale = 1.0f;
    std::uint64_t partial[8] = {};
};

inline int Limit(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline int SourcePoint(int x, int shift, int half, float scale)
{
    // Gives the moving plane's point for reference point x, scaled about the centre and rounded.
    // With half = 100, shift 2 and scale 1, x = 110 gives 108.5 and so 108. The result can lie
    // outside the plane; callers limit it.
    return int(float((x - shift) - half) / scale + float(half) + 0.5f);
}

// Sums the pixel errors on a sparse grid. Slices start stepY apart and advance by a.n * stepY, so
// together they visit the grid's rows once and the total does not depend on how many slices there
// are.
void GridError(const EdfTaskArgs& a)
{
    auto* job = static_cast<ErrorJob*>(a.context);
    const int w = job->w, h = job->h;
    const int stepX = std::max(2, w / 1000), stepY = std::max(2, h / 1000);
    const int d = w - w / 32;
    // Source points are held inside the plane. For w = 1600 the step is 2, x runs from 50 to 1549
    // and the source column is limited to 96..1453.
    const int xLo = d / 16, xHi = 15 * d / 16, yLo = h / 16, yHi = 15 * h / 16;
    std::uint64_t sum = 0;
    for (int y = h / 32 + a.k * stepY; y < h - h / 32; y += a.n * stepY) {
        const int yy = Limit(SourcePoint(y, job->sy, h / 2, job->scale), yLo, yHi);
        const std::int32_t* ref = job->ref + std::size_t(y) * w;
        const std::int32_t* mov = job->mov + std::size_t(yy) * w;
        for (int x = w / 32; x < d; x += stepX)
            sum += PixelError(ref[x], mov[Limit(SourcePoint(x, job->sx, w / 2, job->scale), xLo, xHi)]);
    }
    job->partial[a.k] = sum;
}

// The error of a turned plane. Its corners hold pixels that Rotate wrapped in from the opposite
// side, so only a disc is compared. For a plane of 1600 x 1600 the centre is 750 and the radius
// 650: the farthest sample lies about 721 from the plane's true centre, within the 800 that stay
// filled at any angle.
void DiscError(const EdfTaskArgs& a)
{
    auto* job = static_cast<ErrorJob*>(a.context);
    const int w = job->w, h = job->h;
    const int stepX = std::max(2, w / 1000), stepY = std::max(2, h / 1000);
    const int cx = w / 2 - w / 32, cy = h / 2 - h / 32;
    const int r = std::min(cx, cy) - std::min(w, h) / 16;
    const std::int64_t r2 = std::int64_t(r) * r;
    const int xHi = std::min(w - 1, (cx + r) * 17 / 16), yHi = std::min(h - 1, (cy + r) * 17 / 16);
    std::uint64_t sum = 0;
    for (int y = cy - r + a.k * stepY; y < cy + r; y += a.n * stepY) {
        if (y < 0)
            continue;
        const int yy = Limit(SourcePoint(y, job->sy, h / 2, job->scale), 2, yHi);
        const std::int32_t* ref = job->ref + std::size_t(y) * w;
        const std::int32_t* mov = job->mov + std::size_t(yy) * w;
        const std::int64_t dy2 = std::int64_t(y - cy) * (y - cy);
        for (int x = std::max(0, cx - r); x < cx + r; x += stepX) {
            // Skips the corners of the square around the disc.
            if (std::int64_t(x - cx) * (x - cx) + dy2 > r2)
                continue;
            sum += PixelError(ref[x], mov[Limit(SourcePoint(x, job->sx, w / 2, job->scale), 2, xHi)]);
        }
    }
    job->partial[a.k] = sum;
}

// in[0]: a level of a.width x 2 * a.rows values; out[0]: a.rows rows of a.columns.
void AlignReduce(const EdfTaskArgs& a)
{
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::int32_t* r0 = static_cast<const std::int32_t*>(a.in[0]) + std::size_t(2 * y) * a.width;
        const std::int32_t* r1 = r0 + a.width;
        std::int32_t* out = static_cast<std::int32_t*>(a.out[0]) + std::size_t(y) * a.columns;
        for (int x = 0; x < a.columns; ++x) {
            int c[3];
            // Adding 2 rounds the mean: 1, 2, 2, 2 gives 9 / 4 = 2. An odd last column or row of
            // the source is left out, because the caller halves the sizes rounding down.
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = (Channel(r0[2 * x], ch) + Channel(r0[2 * x + 1], ch) + Channel(r1[2 * x], ch)
                         + Channel(r1[2 * x + 1], ch) + 2) / 4;
            // Markers are dropped, as the matching compares just the three colour channels.
            out[x] = Pack(c[0], c[1], c[2], 0);
        }
    }
}

// The kind-1 resampling: per column and row of the plane a limited source index,
// the weights of its four neighbours (index - 1 to index + 2) and whether it was
// limited. The weights are Catmull-Rom's cubic, in 2048ths: beside the bilinear
// weights it keeps the detail the fusion selects (a bilinear step at half a pixel
// halves the finest detail), and of the kernels measured against a known scene
// (bilinear, Catmull-Rom, Lanczos-3) it came closest. Its outer neighbours exist
// for every limited index: the plane's mirrored border is at least 2 wide.
struct ShiftResampleJob
{
    // Source and target must be different planes: each output pixel reads sixteen source pixels,
    // some of which would already be overwritten.
    const std::int32_t* src = nullptr;
    std::int32_t* dst = nullptr;
    int W = 0;
    int border = 0;
    int width = 0;
    int height = 0;
    // These tables are indexed by padded-plane coordinates, border included, not by image columns
    // and rows.
    std::vector<int> colIndex, rowIndex;
    std::vector<std::array<int, 4>> colWeights, rowWeights;
    std::vector<std::uint8_t> colLimited, rowLimited;
};

void ResampleShift(const EdfTaskArgs& a)
{
    auto* job = static_cast<ShiftResampleJob*>(a.context);
    const int W = job->W;
    // Half of 2^22, the product of two weights in 2048ths, so that the shift by 22 rounds to
    // nearest.
    constexpr std::int64_t kHalf = std::int64_t(1) << 21;
    for (int j = a.k; j < job->height; j += a.n) {
        const int y = job->border + j;
        const int iy = job->rowIndex[y];
        const std::array<int, 4>& wy = job->rowWeights[y];
        const std::int32_t* rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = job->src + std::ptrdiff_t(iy + r - 1) * W;
        std::int32_t* out = job->dst + std::size_t(y) * W;
        for (int x = job->border; x < job->border + job->width; ++x) {
            const int ix = job->colIndex[x];
            const std::array<int, 4>& wx = job->colWeights[x];
            std::int64_t sum[3] = {kHalf, kHalf, kHalf};
            for (int r = 0; r < 4; ++r) {
                const std::int32_t* p = rows[r] + ix - 1;
                std::int64_t h[3] = {};
                for (int q = 0; q < 4; ++q) {
                    const std::uint32_t v = std::uint32_t(p[q]);
                    h[0] += std::int64_t(wx[q]) * (v & 0xFF);
                    h[1] += std::int64_t(wx[q]) * ((v >> 8) & 0xFF);
                    h[2] += std::int64_t(wx[q]) * ((v >> 16) & 0xFF);
                }
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += h[ch] * wy[r];
            }
            int c[3];
            // The outer cubic weights are negative, so the sum can overshoot at an edge and has to
            // be brought back to 0..255.
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = int(std::clamp<std::int64_t>(sum[ch] >> 22, 0, 255));
            const std::int32_t* s0 = rows[1] + ix;
            const std::int32_t* s1 = rows[2] + ix;
            // Markers come from the inner 2 x 2 neighbours; the two outer rows and columns add to
            // the colour without passing on theirs.
            std::uint32_t marker = Marker(s0[0]) | Marker(s0[1]) | Marker(s1[0]) | Marker(s1[1]);
            if (job->colLimited[x] || job->rowLimited[y])
                marker |= kMarkerOutside;
            out[x] = Pack(c[0], c[1], c[2], marker & 0xFF);
        }
    }
}

// Turns a plane about its centre (nearest source pixel, coordinates wrapped).
struct RotateJob
{
    const std::int32_t* src = nullptr;
    std::int32_t* dst = nullptr;
    int W = 0;
    int H = 0;
    // Fixed point: 2048 stands for 1.0, matched by the + 1024 and the shift by 11 in Rotate.
    std::int64_t sine = 0;     // x 2048
    std::int64_t cosine = 0;
};

inline int Wrap(std::int64_t v, int n)
{
    // The remainder keeps the sign in C++, so -1 gives -1 and becomes n - 1.
    v %= n;
    return int(v < 0 ? v + n : v);
}

void Rotate(const EdfTaskArgs& a)
{
    auto* job = static_cast<RotateJob*>(a.context);
    const int W = job->W, H = job->H;
    for (int y = a.k; y < H; y += a.n) {
        const std::int64_t dy = y - H / 2;
        std::int32_t* out = job->dst + std::size_t(y) * W;
        for (int x = 0; x < W; ++x) {
            const std::int64_t dx = x - W / 2;
            // Adding 1024 before the shift rounds to the nearest pixel, for negative values too.
            // An angle of 0.01 gives sine 20 and cosine 2048: for dx = 100, dy = 0 the x offset is
            // 205824 >> 11 = 100 and the y offset is -976 >> 11 = -1.
            const std::int64_t sx = ((dy * job->sine + dx * job->cosine + 1024) >> 11) + W / 2;
            const std::int64_t sy = ((dy * job->cosine - dx * job->sine + 1024) >> 11) + H / 2;
            out[x] = job->src[std::size_t(Wrap(sy, H)) * W + std::size_t(Wrap(sx, W))];
        }
    }
}

// The kind-2 resampling (double precision, wrapped source points).
struct RotationResampleJob
{
    // Scale multiplies the distance from the centre here, where SourcePoint divides by it;
    // AlignRotation therefore passes the inverse. The whole padded plane is written, not just the
    // image area.
    const std::int32_t* src = nullptr;
    std::int32_t* dst = nullptr;
    int W = 0;
    int H = 0;
    double scale = 1.0;
    double sine = 0.0;
    double cosine = 1.0;
    int shiftX = 0;
    int shiftY = 0;
};

void ResampleRotation(const EdfTaskArgs& a)
{
    auto* job = static_cast<RotationResampleJob*>(a.context);
    const int W = job->W, H = job->H;
    for (int y = a.k; y < H; y += a.n) {
        const double dy = double(y - H / 2) * job->scale;
        std::int32_t* out = job->dst + std::size_t(y) * W;
        for (int x = 0; x < W; ++x) {
            const double dx = double(x - W / 2) * job->scale;
            // The output point is scaled and turned about the centre, and the shift is subtracted
            // last. Because AlignRotation accumulates negated pair shifts, a pair shift of 3
            // reaches this line as -3 and reads 3 columns further right.
            double X = dy * job->sine + dx * job->cosine + W / 2 - job->shiftX;
            double Y = dy * job->cosine - dx * job->sine + H / 2 - job->shiftY;
            bool outside = false;
            while (X < 0) { X += W; outside = true; }
            while (X >= W) { X -= W; outside = true; }
            while (Y < 0) { Y += H; outside = true; }
            while (Y >= H) { Y -= H; outside = true; }
            const int ix = std::min(W - 1, int(X)), iy = std::min(H - 1, int(Y));
            const double fx = X - ix, fy = Y - iy;
            // Beyond the last column or row comes the first, in keeping with the wrapped source
            // points.
            const int ix1 = ix + 1 < W ? ix + 1 : 0, iy1 = iy + 1 < H ? iy + 1 : 0;
            const std::int32_t p00 = job->src[std::size_t(iy) * W + ix], p10 = job->src[std::size_t(iy) * W + ix1];
            const std::int32_t p01 = job->src[std::size_t(iy1) * W + ix], p11 = job->src[std::size_t(iy1) * W + ix1];
            int c[3];
            for (int ch = 0; ch < 3; ++ch) {
                const double v = (1 - fx) * (1 - fy) * Channel(p00, ch) + fx * (1 - fy) * Channel(p10, ch)
                                 + (1 - fx) * fy * Channel(p01, ch) + fx * fy * Channel(p11, ch);
                c[ch] = std::clamp(int(v), 0, 255);
            }
            // A wrapped point gets the outside marker alone; otherwise the markers of the four
            // neighbours are merged.
            const std::uint32_t marker = outside ? kMarkerOutside
                                                 : (Marker(p00) | Marker(p10) | Marker(p01) | Marker(p11));
            out[x] = Pack(c[0], c[1], c[2], marker & 0xFF);
        }
    }
}

} // namespace

// Takes the position between the two inner neighbours in 2048ths, 0 to 2048. 1024 gives -128,
// 1152, 1152, -128; 0 puts the full weight on the second entry and 2048 on the third, which
// AlignShiftScale uses to reach the last column.
std::array<int, 4> EdfEngine::CubicWeights(int fraction)
{
    const double t = fraction / 2048.0, t2 = t * t, t3 = t2 * t;
    std::array<int, 4> w;
    w[0] = int(std::lround((-t3 + 2 * t2 - t) / 2 * 2048));
    w[2] = int(std::lround((-3 * t3 + 4 * t2 + t) / 2 * 2048));
    w[3] = int(std::lround((t3 - t2) / 2 * 2048));
    // The nearest neighbour takes what rounding left, so the weights sum to 2048
    // and a flat area stays flat.
    w[1] = 2048 - w[0] - w[2] - w[3];
    return w;
}

void EdfEngine::RunAlignTask(int task, const EdfTaskArgs& args)
{
    // The context is untyped, so the task number alone decides which job struct it is cast to; a
    // Dispatch must pair the two correctly. Unknown numbers do nothing.
    switch (task) {
    case TaskGridError:
        GridError(args);
        break;
    case TaskDiscError:
        DiscError(args);
        break;
    case TaskAlignReduce:
        AlignReduce(args);
        break;
    case TaskResampleShift:
        ResampleShift(args);
        break;
    case TaskResampleRotation:
        ResampleRotation(args);
        break;
    case TaskRotate:
        Rotate(args);
        break;
    default:
        break;
    }
}

// The searches of one alignment, on the engine's workers.
class EdfAligner
{
public:
    explicit EdfAligner(EdfEngine& engine) : m_engine(engine) {}

    // The plane must outlive the pyramid, whose level 0 points at it. A plane of 1600 x 1200 gives
    // seven levels down to 25 x 18. On cancellation the pyramid is shorter but still has level 0.
    AlignPyramid Build(const std::int32_t* plane)
    {
        AlignPyramid p;
        p.levels.push_back({m_engine.PaddedWidth(), m_engine.PaddedHeight(), plane});
        while (p.levels.back().w > 32 && p.levels.back().h > 32) {
            if (m_engine.Cancelled())
                return p;
            // This reference becomes invalid when push_back below grows the vector, so what is
            // needed of it is copied first.
            const AlignLevel& last = p.levels.back();
            const int w = last.w / 2, h = last.h / 2;
            p.storage.emplace_back(std::size_t(w) * h);
            EdfTaskArgs a;
            a.rows = h;
            a.columns = w;
            a.width = last.w;
            a.in[0] = last.data;
            a.out[0] = p.storage.back().data();
            m_engine.Dispatch(EdfEngine::TaskAlignReduce, a);
            p.levels.push_back({w, h, p.storage.back().data()});
        }
        return p;
    }

    // The match error of one shift and scale, or kOutOfBounds when the shift exceeds an eighth of
    // the level or the inverse scale leaves 0.95..1.05. Both levels must have the same size, since
    // the job takes its sizes from the reference.
    std::uint64_t Error(int task, const AlignLevel& ref, const AlignLevel& mov, int sx, int sy, float scale)
    {
        if (std::abs(sx) > ref.w / 8 || std::abs(sy) > ref.h / 8)
            return kOutOfBounds;
        const float inverse = 1.0f / scale;
        // Written as a negated test so that a NaN is refused as well.
        if (!(inverse >= 0.95f && inverse <= 1.05f))
            return kOutOfBounds;
        ErrorJob job;
        job.ref = ref.data;
        job.mov = mov.data;
        job.w = ref.w;
        job.h = ref.h;
        job.sx = sx;
        job.sy = sy;
        job.scale = scale;
        EdfTaskArgs a;
        a.rows = ref.h;
        a.context = &job;
        // The job lives on this stack and its partial sums are read next, so the slices must have
        // finished when Dispatch returns.
        m_engine.Dispatch(task, a);
        std::uint64_t sum = 0;
        for (std::uint64_t p : job.partial)
            sum += p;
        return sum;
    }

    // The x +- 1 and y +- 1 steps until neither improves; false when cancelled.
    bool ShiftSteps(const AlignLevel& ref, const AlignLevel& mov, int& sx, int& sy, float scale,
                    std::uint64_t& best, bool& moved)
    {
        // On entry best must be the error at the given sx, sy and scale. Only a strict improvement
        // moves the point, so equal errors cannot make the loop circle.
        moved = false;
        for (;;) {
            if (m_engine.Cancelled())
                return false;
            bool improved = false;
            const int x0 = sx, y0 = sy;
            // Both steps start from x0, so a round moves x by at most one pixel. The y steps that
            // follow already use the new sx.
            for (int dx : {-1, 1}) {
                const std::uint64_t e = Error(EdfEngine::TaskGridError, ref, mov, x0 + dx, sy, scale);
                if (e < best) {
                    best = e;
                    sx = x0 + dx;
                    improved = true;
                }
            }
            for (int dy : {-1, 1}) {
                const std::uint64_t e = Error(EdfEngine::TaskGridError, ref, mov, sx, y0 + dy, scale);
                if (e < best) {
                    best = e;
                    sy = y0 + dy;
                    improved = true;
                }
            }
            if (!improved)
                return true;
            moved = true;
        }
    }

    // Shift and scale from the coarsest level to full size; false when cancelled.
    bool Search(const AlignPyramid& ref, const AlignPyramid& mov, int& sx, int& sy, float& scale)
    {
        sx = sy = 0;
        scale = 1.0f;
        // Starts at the coarsest level both pyramids have, where one pixel covers the most ground.
        const int top = int(std::min(ref.levels.size(), mov.levels.size())) - 1;
        for (int level = top; level >= 0; --level) {
            const AlignLevel& r = ref.levels[std::size_t(level)];
            const AlignLevel& m = mov.levels[std::size_t(level)];
            const int L = std::max(r.w, r.h);
            // One step lengthens the longer side by two pixels, one at each end: L = 1000 gives
            // 0.002. At L = 25 it is 0.08, which Error refuses, so the scale stays 1 on such a
            // level.
            const float step = float(L + 2) / float(L) - 1.0f;
            std::uint64_t best = Error(EdfEngine::TaskGridError, r, m, sx, sy, scale);
            // Shift and scale depend on each other, so they take turns until a scale pass changes
            // nothing.
            for (;;) {
                bool moved = false;
                if (!ShiftSteps(r, m, sx, sy, scale, best, moved))
                    return false;
                const float start = scale;
                float bestScale = scale;
                // Upward while not worse than the best so far.
                for (float t = start + step;; t += step) {
                    if (m_engine.Cancelled())
                        return false;
                    const std::uint64_t e = Error(EdfEngine::TaskGridError, r, m, sx, sy, t);
                    // Equal errors let the walk cross a plateau; the scale limit in Error ends it
                    // at the latest.
                    if (e >= kOutOfBounds || e > best)
                        break;
                    if (e < best) {
                        best = e;
                        bestScale = t;
                    }
                }
                // Downward while not worse than the previous step.
                std::uint64_t previous = Error(EdfEngine::TaskGridError, r, m, sx, sy, start);
                for (float t = start - step;; t -= step) {
                    if (m_engine.Cancelled())
                        return false;
                    const std::uint64_t e = Error(EdfEngine::TaskGridError, r, m, sx, sy, t);
                    if (e >= kOutOfBounds || e > previous)
                        break;
                    previous = e;
                    if (e < best) {
                        best = e;
                        bestScale = t;
                    }
                }
                if (bestScale == start)
                    break;
                scale = bestScale;
            }
            if (level > 0) {
                // One pixel here is two on the next finer level: a shift of 3 found on level 2
                // enters level 1 as 6. The scale is a ratio and carries over as it is.
                sx *= 2;
                sy *= 2;
            }
        }
        std::uint64_t best = Error(EdfEngine::TaskGridError, ref.levels[0], mov.levels[0], sx, sy, scale);
        bool moved = false;
        return ShiftSteps(ref.levels[0], mov.levels[0], sx, sy, scale, best, moved);
    }

    // Sharpens a whole-pixel match to fractions of a pixel and of a scale step:
    // Gauss-Newton steps on the grey values of the image area, the moving plane
    // read with bilinear weights. Whole shifts and scale steps cannot express a
    // drift of a fraction of a pixel, nor a magnification about another point
    // than the plane's centre (the image sits at the top left of its padded
    // plane), and matching each image to its predecessor adds up what each pair
    // leaves. `area` is the image area of the level: first column and row, width
    // and height.
    void Refine(const AlignLevel& ref, const AlignLevel& mov, int areaX, int areaY, int areaW, int areaH,
                double& sx, double& sy, double& scale)
    {
        const int w = ref.w, h = ref.h;
        // Too small an area leaves the whole-pixel result as it came in.
        if (areaW < 16 || areaH < 16)
            return;
        auto grey = [](const AlignLevel& level) {
            std::vector<float> g(std::size_t(level.w) * std::size_t(level.h));
            for (std::size_t p = 0; p < g.size(); ++p)
                g[p] = float(Channel(level.data[p], 0) + Channel(level.data[p], 1) + Channel(level.data[p], 2));
            return g;
        };
        const std::vector<float> r = grey(ref), m = grey(mov);
        // Halved as integers, to have the same centre as SourcePoint.
        const double cx = w / 2, cy = h / 2;
        // Samples stay a margin away from the area's sides, where the moving image's
        // mirrored border would be compared with the reference's own pixels.
        const int margin = std::max(2, std::min(areaW, areaH) / 16);
        const int x0 = areaX + margin, x1 = areaX + areaW - margin;
        const int y0 = areaY + margin, y1 = areaY + areaH - margin;
        // Limits the work on large images: a short side of 2800 is sampled at every fourth pixel.
        const int step = std::max(1, std::min(areaW, areaH) / 700);
        // With these limits ix + 1 and iy + 1 still lie inside the image area, so the bilinear
        // read does not touch the mirrored border.
        const double loX = areaX + 1, hiX = areaX + areaW - 2, loY = areaY + 1, hiY = areaY + areaH - 2;
        // Worked in the inverse scale because the sample position (x - sx - cx) * u + cx is linear
        // in it.
        double u = 1.0 / scale;
        for (int iteration = 0; iteration < 12; ++iteration) {
            if (m_engine.Cancelled())
                return;
            // The normal equations of the least-squares step: A sums the products of the
            // derivatives, b the derivatives times the remaining error.
            double A[3][3] = {}, b[3] = {};
            for (int y = y0; y < y1; y += step) {
                const double dy = y - sy - cy;
                const double Y = dy * u + cy;
                if (Y < loY || Y > hiY)
                    continue;
                const int iy = int(Y);
                const double fy = Y - iy;
                const float* m0 = m.data() + std::size_t(iy) * w;
                const float* m1 = m0 + w;
                const float* rr = r.data() + std::size_t(y) * w;
                for (int x = x0; x < x1; x += step) {
                    const double dx = x - sx - cx;
                    const double X = dx * u + cx;
                    if (X < loX || X > hiX)
                        continue;
                    const int ix = int(X);
                    const double fx = X - ix;
                    const double v = (1 - fy) * ((1 - fx) * m0[ix] + fx * m0[ix + 1])
                                     + fy * ((1 - fx) * m1[ix] + fx * m1[ix + 1]);
                    // Central differences read one pixel to each side; the margin of at least 2
                    // keeps them within the area.
                    const double gx = 0.5 * (rr[x + 1] - rr[x - 1]);
                    const double gy = 0.5 * (rr[x + w] - rr[x - w]);
                    // The reference's gradient stands for the moving image's, divided
                    // by u, near the match; J is d(moving sample)/d(sx, sy, u).
                    const double J[3] = {-gx, -gy, (gx * dx + gy * dy) / u};
                    const double e = v - rr[x];
                    for (int i = 0; i < 3; ++i) {
                        b[i] += J[i] * e;
                        for (int k = 0; k < 3; ++k)
                            A[i][k] += J[i] * J[k];
                    }
                }
            }
            double d[3];
            // A flat area or one with stripes in a single direction has no unique solution; the
            // values reached so far are then kept.
            if (!Solve3(A, b, d))
                return;
            const double nsx = sx - d[0], nsy = sy - d[1], nu = u - d[2];
            // A step that leaves the search's own bounds is no refinement.
            if (!(nu > 1 / 1.06 && nu < 1 / 0.94) || std::abs(nsx - sx) > 2 || std::abs(nsy - sy) > 2)
                return;
            sx = nsx;
            sy = nsy;
            u = nu;
            scale = 1.0 / u;
            // The step expressed in pixels: a change of u counts by what it does at the end of the
            // longer side. 0.000001 on a side of 2000 moves that end by 0.001.
            const double moved = std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]) * std::max(w, h) / 2;
            if (moved < 0.002)
                return;
        }
    }

private:
    static bool Solve3(const double A[3][3], const double b[3], double x[3])
    {
        const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1])
                           - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0])
                           + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
        // The negated comparison also catches a NaN determinant.
        if (!(std::abs(det) > 1e-12) || !std::isfinite(det))
            return false;
        // Cramer's rule: unknown c is the determinant with column c replaced by b, divided by det.
        for (int c = 0; c < 3; ++c) {
            double M[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    M[i][k] = k == c ? b[i] : A[i][k];
            x[c] = (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0])
                    + M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]))
                   / det;
        }
        return true;
    }

    EdfEngine& m_engine;
};

void EdfEngine::EqualiseGains()
{
    const int W = m_paddedWidth, H = m_paddedHeight;
    // About a hundred samples per side are enough for a mean: H = 1600 gives a step of 17 and 95
    // rows.
    const int rowStep = H / 100 + 1, colStep = W / 100 + 1;
    std::vector<std::array<std::uint64_t, 3>> sums;
    sums.resize(std::size_t(m_count));
    for (int i = 0; i < m_count; ++i) {
        if (Cancelled())
            return;
        const std::int32_t* plane = m_planes[std::size_t(i)];
        std::array<std::uint64_t, 3> s{};
        for (int y = 0; y < H; y += rowStep)
            for (int x = 0; x < W; x += colStep)
                for (int c = 0; c < 3; ++c)
                    s[std::size_t(c)] += std::uint64_t(Channel(plane[std::size_t(y) * W + x], c));
        // A channel that is black throughout would otherwise divide by zero below.
        for (auto& v : s)
            v = std::max<std::uint64_t>(v, 1);
        sums[std::size_t(i)] = s;
    }
    // The last image sets the brightness as it also sets the geometry. back() needs at least one
    // image, which Align has checked.
    const auto& reference = sums.back();
    for (int i = 0; i < m_count; ++i) {
        if (Cancelled())
            return;
        std::int64_t gain[3];
        int table[3][256];
        for (int c = 0; c < 3; ++c) {
            // The gain is in 64ths: sums of 3000 against 2000 give 96, and a value of 100 becomes
            // 150. The last image gets 64 and comes out unchanged.
            gain[c] = std::int64_t(reference[std::size_t(c)] * 64 / sums[std::size_t(i)][std::size_t(c)]);
            for (int v = 0; v < 256; ++v)
                table[c][v] = int(std::min<std::int64_t>(255, v * gain[c] / 64));
        }
        std::int32_t* plane = m_planes[std::size_t(i)];
        for (std::size_t p = 0; p < std::size_t(W) * H; ++p) {
            const std::int32_t v = plane[p];
            int c[3];
            const int t0 = table[0][Channel(v, 0)], t1 = table[1][Channel(v, 1)], t2 = table[2][Channel(v, 2)];
            if (t0 != 255 && t1 != 255 && t2 != 255) {
                c[0] = t0; c[1] = t1; c[2] = t2;
            } else {
                // Saturated: keep the hue, the largest channel becomes 255.
                std::int64_t s[3];
                // With a gain of 96 in each channel, (200, 100, 50) becomes 300, 150, 75 and is
                // scaled by 255 / 300 to 255, 127, 63. Limiting the channels one by one would give
                // 255, 150, 75 and shift the hue.
                for (int ch = 0; ch < 3; ++ch)
                    s[ch] = Channel(v, ch) * gain[ch] / 64;
                const std::int64_t m = std::max<std::int64_t>(1, std::max({s[0], s[1], s[2]}));
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = int(std::min<std::int64_t>(255, s[ch] * 255 / m));
            }
            plane[p] = Pack(c[0], c[1], c[2], Marker(v));
        }
    }
}

void EdfEngine::AlignShiftScale()
{
    EdfAligner aligner(*this);
    const int n = m_count;
    // Per image i, the map from image i - 1's plane to image i's:
    // x' = ((x - shift) - W / 2) / scale + W / 2, and alike for y.
    std::vector<double> shiftX(std::size_t(n), 0.0), shiftY(std::size_t(n), 0.0), scale(std::size_t(n), 1.0);
    // Matching runs over the whole stack before any plane is resampled, because the pyramids read
    // the planes directly and each pair's result refers to the planes as they lie now.
    AlignPyramid previous = aligner.Build(m_planes[0]);
    for (int i = 1; i < n; ++i) {
        if (Cancelled())
            return;
        AlignPyramid current = aligner.Build(m_planes[std::size_t(i)]);
        if (Cancelled())
            return;
        int sx = 0, sy = 0;
        float found = 1.0f;
        if (!aligner.Search(previous, current, sx, sy, found))
            return;
        double x = sx, y = sy, k = found;
        // First on the half-size level, whose grey values vary more slowly and so
        // reach further, then at full size.
        if (previous.levels.size() > 1 && current.levels.size() > 1) {
            // Shifts are halved for the half-size level and doubled afterwards; the scale is the
            // same on both.
            x /= 2;
            y /= 2;
            aligner.Refine(previous.levels[1], current.levels[1], m_border / 2, m_border / 2, m_width / 2,
                           m_height / 2, x, y, k);
            x *= 2;
            y *= 2;
        }
        aligner.Refine(previous.levels[0], current.levels[0], m_border, m_border, m_width, m_height, x, y, k);
        if (Cancelled())
            return;
        shiftX[std::size_t(i)] = x;
        shiftY[std::size_t(i)] = y;
        scale[std::size_t(i)] = k;
        // The current pyramid becomes the next pair's reference, so each plane is reduced once.
        previous = std::move(current);
    }
    // Releases the last pyramid before the work plane is requested.
    previous = {};

    const int W = m_paddedWidth, H = m_paddedHeight;
    std::int32_t* work = Plane(kFirstWorkPlane + 40);
    // Without the work plane the images keep their own geometry; just their brightness has been
    // changed.
    if (!work)
        return;
    // The map from the last image's plane to image w's, composed exactly from the
    // pairs' inverse maps: p = factor * k + offset per axis.
    double factor = 1.0, offsetX = 0.0, offsetY = 0.0;
    const double cx = W / 2, cy = H / 2;
    for (int w = n - 2; w >= 0; --w) {
        if (Cancelled())
            return;
        const double k = scale[std::size_t(w + 1)];
        // Puts the map so far into the pair's inverse, x = (x' - cx) * k + cx + shift. With scales
        // of 1 and shifts of 3 for the last pair and 2 for the one before, the offsets are 3 and
        // then 5.
        offsetX = (offsetX - cx) * k + cx + shiftX[std::size_t(w + 1)];
        offsetY = (offsetY - cy) * k + cy + shiftY[std::size_t(w + 1)];
        factor *= k;
        // Where the map moves the image's centre and corners by less than a
        // hundredth of a pixel, the image is left as it is.
        const double ex = m_border + m_width / 2.0, ey = m_border + m_height / 2.0;
        const double spread = (factor - 1.0) * std::max(m_width, m_height) / 2.0;
        if (std::abs(factor * ex + offsetX - ex) < 0.01 && std::abs(factor * ey + offsetY - ey) < 0.01
            && std::abs(spread) < 0.01)
            continue;
        std::int32_t* plane = m_planes[std::size_t(w)];
        // The plane is its own target, so the source has to be a copy.
        std::memcpy(work, plane, m_planeValues * sizeof(std::int32_t));
        // Marks everything as outside first, as the resampling writes the image area but not the
        // border.
        std::fill(plane, plane + m_planeValues, Pack(0, 0, 0, kMarkerOutside));

        ShiftResampleJob job;
        job.src = work;
        job.dst = plane;
        job.W = W;
        job.border = m_border;
        job.width = m_width;
        job.height = m_height;
        auto table = [&](int size, double offset, int length, std::vector<int>& index,
                         std::vector<std::array<int, 4>>& weights, std::vector<std::uint8_t>& limited) {
            index.resize(std::size_t(size));
            weights.resize(std::size_t(size));
            limited.resize(std::size_t(size));
            // The highest index is the last column but one, so that index + 1 is still in the
            // image. With a border of 8 and a length of 100 the range is 8..106; a point at 107.25
            // is set to 106 with fraction 2048 and reads column 107.
            const int lo = m_border, hi = m_border + std::max(0, length - 2);
            for (int c = 0; c < size; ++c) {
                // To the resampling's own fraction, 1/2048: a whole shift found as
                // 2.9999999 must read the whole column, as a match of 3 would.
                const double x = std::round((factor * c + offset) * 2048.0) / 2048.0;
                const int whole = int(std::floor(x));
                const int at = Limit(whole, lo, hi);
                // A limited point takes the nearest edge column (fraction 0 or 1).
                const int f = int(std::clamp((x - double(at)) * 2048.0, -1.0, 4096.0));
                index[std::size_t(c)] = at;
                // A single column has no right neighbour within the image, so the fraction is
                // forced to 0.
                weights[std::size_t(c)] = CubicWeights(length < 2 ? 0 : Limit(f, 0, 2048));
                limited[std::size_t(c)] = whole != at;
            }
        };
        table(W, offsetX, m_width, job.colIndex, job.colWeights, job.colLimited);
        table(H, offsetY, m_height, job.rowIndex, job.rowWeights, job.rowLimited);
        EdfTaskArgs a;
        a.rows = m_height;
        a.context = &job;
        Dispatch(TaskResampleShift, a);
        MirrorBorder(plane);
    }
    // The fusion's planes come next: the copy is not kept beside them.
    FreePlane(kFirstWorkPlane + 40);
    // The images skipped as unmoved and the last one did not reach the MirrorBorder in the loop;
    // this pass covers them too.
    for (int i = 0; i < n; ++i)
        MirrorBorder(m_planes[std::size_t(i)]);
}

void EdfEngine::AlignRotation(int maxHundredths)
{
    EdfAligner aligner(*this);
    const int n = m_count;
    const int W = m_paddedWidth, H = m_paddedHeight;
    std::vector<int> shiftX(std::size_t(n), 0), shiftY(std::size_t(n), 0);
    std::vector<float> scale(std::size_t(n), 1.0f);
    std::vector<double> angle(std::size_t(n), 0.0);
    // Used twice: for the trial rotations during matching, then as the source copy during
    // resampling.
    std::int32_t* turned = Plane(kFirstWorkPlane + 41);
    if (!turned)
        return;

    struct Candidate
    {
        // A fresh candidate means no movement and the worst error, so any measured one beats it.
        std::uint64_t error = kOutOfBounds;
        int sx = 0;
        int sy = 0;
        float scale = 1.0f;
        double angle = 0.0;
    };

    AlignPyramid previous = aligner.Build(m_planes[0]);
    for (int i = 1; i < n; ++i) {
        if (Cancelled())
            return;
        const std::int32_t* moving = m_planes[std::size_t(i)];
        // Turns image i by t, searches shift and scale, and takes the disc error.
        auto evaluate = [&](double t, Candidate& out) -> bool {
            RotateJob rj;
            rj.src = moving;
            rj.dst = turned;
            rj.W = W;
            rj.H = H;
            rj.sine = std::int64_t(std::lround(std::sin(t) * 2048.0));
            rj.cosine = std::int64_t(std::lround(std::cos(t) * 2048.0));
            EdfTaskArgs a;
            a.rows = H;
            a.context = &rj;
            Dispatch(TaskRotate, a);
            if (Cancelled())
                return false;
            // Level 0 of this pyramid is the turned plane itself, so it is valid only until the
            // next trial overwrites that plane.
            AlignPyramid p = aligner.Build(turned);
            if (Cancelled())
                return false;
            out.angle = t;
            if (!aligner.Search(previous, p, out.sx, out.sy, out.scale))
                return false;
            // The search compares on the grid, but angles are ranked by the disc error, which
            // leaves the wrapped corners out.
            out.error = aligner.Error(TaskDiscError, previous.levels[0], p.levels[0], out.sx, out.sy, out.scale);
            return !Cancelled();
        };

        // t is the angle at the centre and c the distance of the two trials beside it; the rounds
        // below move the one and shrink the other.
        double t = 0.0;
        double c = FirstAngleStep(maxHundredths);
        Candidate centre;
        bool haveCentre = false;
        std::uint64_t errMinus = kOutOfBounds, errPlus = kOutOfBounds;
        for (;;) {
            if (Cancelled())
                return;
            if (haveCentre) {
                // Both side errors of the previous round within a thousandth of the centre's mean
                // that a different angle no longer matters.
                const std::uint64_t tolerance = centre.error / 1000;
                auto near = [&](std::uint64_t e) {
                    return (e > centre.error ? e - centre.error : centre.error - e) <= tolerance;
                };
                if (near(errMinus) && near(errPlus))
                    break;
            }
            Candidate minus, plus;
            if (!evaluate(t - c, minus))
                return;
            // The centre is measured in the first round alone; later rounds take over the best
            // candidate of the round before.
            if (!haveCentre) {
                if (!evaluate(t, centre))
                    return;
                haveCentre = true;
            }
            if (!evaluate(t + c, plus))
                return;
            errMinus = minus.error;
            errPlus = plus.error;
            const std::uint64_t startError = centre.error;
            Candidate best = centre;
            if (minus.error < best.error)
                best = minus;
            if (plus.error < best.error)
                best = plus;
            t = best.angle;
            // The vertex of the parabola through the three errors. With 400 and 200 at the sides
            // and 100 in the centre it lies (c / 2) * 200 / 400 = c / 4 towards the plus side. If
            // a side is best, the ratio is 1 or -1 and the fit falls on the limit c / 2 rather
            // than inside it.
            const double denominator = double(errMinus) + double(errPlus) - 2.0 * double(best.error);
            if (denominator != 0.0) {
                const double fitted = t + (c / 2) * (double(errMinus) - double(errPlus)) / denominator;
                if (std::abs(fitted - t) < c / 2) {
                    t = fitted;
                    c /= 2;
                }
            }
            // The fitted angle is stored with the shift, scale and error of the best measured
            // candidate; it is not measured itself.
            best.angle = t;
            centre = best;
            // No trial beat the centre, so look closer. After an accepted fit this quarters the
            // step in one round.
            if (best.error == startError)
                c /= 2;
            // The step in thousandths of a degree: below one the search is fine enough.
            if (c * 360000.0 / kTwoPi < 1.0)
                break;
            // Beyond 45 degrees the match is given up, and the pair counts as not moved at all.
            if (std::abs(t) * 36000.0 / kTwoPi > 4500.0) {
                centre = Candidate{};
                break;
            }
        }
        shiftX[std::size_t(i)] = centre.sx;
        shiftY[std::size_t(i)] = centre.sy;
        scale[std::size_t(i)] = centre.scale;
        angle[std::size_t(i)] = centre.angle;
        // Built from the image as it lies, not from its turned copy, so that the next angle is
        // again relative to the direct predecessor.
        previous = aligner.Build(m_planes[std::size_t(i)]);
    }
    previous = {};

    std::int32_t* work = turned;
    int totalX = 0, totalY = 0;
    double totalAngle = 0.0;
    double totalScale = 1.0;
    for (int j = n - 2; j >= 0; --j) {
        if (Cancelled())
            return;
        // The pair results are negated because the walk goes from the last image back to the
        // first.
        totalX -= shiftX[std::size_t(j + 1)];
        totalY -= shiftY[std::size_t(j + 1)];
        totalAngle -= angle[std::size_t(j + 1)];
        totalScale /= scale[std::size_t(j + 1)];
        // At least 1, as it is a divisor below. A pair scale of 1.02 gives a total of 0.98039,
        // thus 9803, and a job scale of 10000 / 9803 = 1.0201.
        const int tenThousandths = std::max(1, int(totalScale * 10000.0));
        // The angle in whole hundredths of a degree, counted down from a full turn. A total of
        // -0.01 gives 36057, which is turned back below into -57 hundredths or -0.00995.
        const int handed = int(36000.0 - totalAngle * 36000.0 / kTwoPi);
        std::int32_t* plane = m_planes[std::size_t(j)];
        std::memcpy(work, plane, m_planeValues * sizeof(std::int32_t));
        RotationResampleJob job;
        job.src = work;
        job.dst = plane;
        job.W = W;
        job.H = H;
        job.scale = 10000.0 / tenThousandths;
        const double a = (36000 - handed) * kTwoPi / 36000.0;
        job.sine = std::sin(a);
        job.cosine = std::cos(a);
        job.shiftX = totalX;
        job.shiftY = totalY;
        EdfTaskArgs args;
        args.rows = H;
        args.context = &job;
        Dispatch(TaskResampleRotation, args);
    }
    FreePlane(kFirstWorkPlane + 41);
    for (int i = 0; i < n; ++i)
        MirrorBorder(m_planes[std::size_t(i)]);
}

void EdfEngine::Align(int kind, int maxAngle)
{
    if (kind == 0 || m_count < 1)
        return;
    // Comes before any matching, since the errors compare absolute values and a brighter neighbour
    // would look like a bad match.
    EqualiseGains();
    if (Cancelled())
        return;
    // Kind 1 finds shift and scale; any other kind but 0 also searches for a rotation.
    if (kind == 1)
        AlignShiftScale();
    else
        AlignRotation(maxAngle * 10);
}
