// Pyramid fusion: each colour channel of each image is split into detail levels, a
// contrast pyramid of the grey value says how sharp the image is at each level and
// place, and the details are either selected (the sharpest image wins) or averaged
// by contrast energy. The fused pyramid is then collapsed with three user gains.
//
// All values are signed 32-bit integers but the weighted sums, which are 64-bit so
// that deep stacks cannot overflow them, and method 0's pyramids, whose values fit
// 16 bits (see EdfSamples) and are widened again for the collapse, where the gains
// can take them further. Colour values carry 4 fractional bits.

#include "compose/edf/EdfEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Working planes. Per image (rebuilt for every image and channel):
constexpr int kChannelBase = 539;     // level 0 of a channel, then its detail
constexpr int kChannelPyramid = 540;  // its levels 1 to L + 1: region 1 detail, region 2 Gaussian
constexpr int kGreyBase = 541;        // level 0 of the grey value, then its energy
constexpr int kContrastPyramid = 542; // the grey value's energy levels (region 1)
constexpr int kScratchA = 543;        // replicated level when collapsing
constexpr int kScratchB = 544;        // smoothed level when collapsing
// Maximum rule, per channel (red, green, blue):
constexpr int kBestBase = 524;        // best level-0 detail
constexpr int kBestPyramid = 527;     // best detail, last Gaussian, index records (regions 1-3)
constexpr int kIndexBase = 530;       // level-0 index records
// The three channels choose by the same grey energy, so they share its best values:
// every channel compares with the energy held before the image, the last one stores
// the new best.
constexpr int kEnergyBase = 533;      // best level-0 energy
constexpr int kEnergyPyramid = 536;   // best energy levels (region 1)
// Weighted rule, per channel, two planes each (64-bit values):
constexpr int kSumBase = 546;         // level-0 weighted sums
constexpr int kWeightBase = 552;      // level-0 weight sums
constexpr int kSumPyramid = 558;      // sums, Gaussian (32-bit), plain sums (32-bit), weight sums
constexpr int kPlainBase = 564;       // level-0 plain sums of the details, 564 to 566
// Method 0's 16-bit planes, in the roles of the 32-bit ones above. Of the Gaussian
// copies (region 2) it keeps only the top detail level's, the one its collapse reads,
// and it keeps no index records.
constexpr int kNarrowChannelBase = 576;
constexpr int kNarrowChannelPyramid = 577;
constexpr int kNarrowGreyBase = 578;
constexpr int kNarrowContrastPyramid = 579;
constexpr int kNarrowBestBase = 582;      // 582 to 584
constexpr int kNarrowBestPyramid = 585;   // 585 to 587
constexpr int kNarrowEnergyBase = 588;
constexpr int kNarrowEnergyPyramid = 589;

template <typename T>
constexpr EdfSamples SamplesOf()
{
    if constexpr (std::is_same_v<T, std::int16_t>)
        return EdfSamples::Int16;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return EdfSamples::UInt16;
    else
        return EdfSamples::Int32;
}

// Runs a step templated on its sample type with the type the arguments name.
template <typename Step>
void BySamples(EdfSamples samples, Step&& step)
{
    switch (samples) {
    case EdfSamples::Int16:
        step(std::int16_t{});
        break;
    case EdfSamples::UInt16:
        step(std::uint16_t{});
        break;
    default:
        step(std::int32_t{});
        break;
    }
}

template <typename T>
const T* In(const EdfTaskArgs& a, int i)
{
    return static_cast<const T*>(a.in[i]);
}

template <typename T>
T* Out(const EdfTaskArgs& a, int i)
{
    return static_cast<T*>(a.out[i]);
}

// A packed image read as its padded plane: plane row y and column x show the image
// pixel they mirror.
struct PackedSource
{
    const std::uint8_t* pixels = nullptr;
    std::size_t rowBytes = 0;
    const int* rowOf = nullptr;    // per plane row: the image row
    const int* byteOf = nullptr;   // per plane column: the pixel's first byte in its row
};

constexpr int kChannelShift[3] = {16, 8, 0};   // red, green, blue bytes of a pixel

// Fills the 2-value frame of a level by repeating the nearest inner row or column;
// where the inner size came from an odd one, the extra column (row) repeats the last
// computed one first.
template <typename T>
void FillFrame2(T* p, const EdfLevel& l)
{
    const int w = l.width;
    const int h = l.height;
    const bool extraColumn = w - 4 > l.innerWidth;
    for (int r = 2; r <= h - 3; ++r) {
        T* row = p + std::size_t(r) * w;
        if (extraColumn)
            row[2 + l.innerWidth] = row[1 + l.innerWidth];
        row[0] = row[1] = row[2];
        row[w - 2] = row[w - 1] = row[w - 3];
    }
    auto copyRow = [&](int to, int from) {
        std::memcpy(p + std::size_t(to) * w, p + std::size_t(from) * w, std::size_t(w) * sizeof *p);
    };
    if (h - 4 > l.innerHeight)
        copyRow(2 + l.innerHeight, 1 + l.innerHeight);
    copyRow(0, 2);
    copyRow(1, 2);
    copyRow(h - 2, h - 3);
    copyRow(h - 1, h - 3);
}

// The outermost ring only, after the detail steps.
template <typename T>
void FillFrame1(T* p, const EdfLevel& l)
{
    const int w = l.width;
    const int h = l.height;
    for (int r = 1; r <= h - 2; ++r) {
        T* row = p + std::size_t(r) * w;
        row[0] = row[1];
        row[w - 1] = row[w - 2];
    }
    std::memcpy(p, p + w, std::size_t(w) * sizeof *p);
    std::memcpy(p + std::size_t(h - 1) * w, p + std::size_t(h - 2) * w, std::size_t(w) * sizeof *p);
}

// 3 x 3 binomial sum (1 2 1 / 2 4 2 / 1 2 1) around p.
inline std::int32_t Binomial(const std::int32_t* p, int w)
{
    const std::int32_t* a = p - w;
    const std::int32_t* c = p + w;
    return a[-1] + 2 * a[0] + a[1] + 2 * (p[-1] + 2 * p[0] + p[1]) + c[-1] + 2 * c[0] + c[1];
}

void LevelZeroOfChannel(const EdfTaskArgs& a)
{
    const int W = a.width;
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::int32_t* src = In<std::int32_t>(a, 0) + std::size_t(y) * W;
        std::int32_t* dst = Out<std::int32_t>(a, 0) + std::size_t(y + 2) * (W + 4) + 2;
        for (int x = 0; x < W; ++x)
            dst[x] = ((std::uint32_t(src[x]) >> a.shift) & 255u) * 16;
    }
}

void LevelZeroOfGrey(const EdfTaskArgs& a)
{
    const int W = a.width;
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::int32_t* src = In<std::int32_t>(a, 0) + std::size_t(y) * W;
        std::int32_t* dst = Out<std::int32_t>(a, 0) + std::size_t(y + 2) * (W + 4) + 2;
        for (int x = 0; x < W; ++x) {
            const std::uint32_t v = std::uint32_t(src[x]);
            dst[x] = std::int32_t(((v & 255u) + (v >> 8 & 255u) + (v >> 16 & 255u)) / 3);
        }
    }
}

// The same two from a packed image (method 0): a colour byte x 16, or the grey mean.
template <typename T, bool Grey>
void PackedLevelZero(const EdfTaskArgs& a)
{
    const auto* source = static_cast<const PackedSource*>(a.context);
    const int W = a.width;
    const int byte = a.shift / 8;
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::uint8_t* src = source->pixels + std::size_t(source->rowOf[y]) * source->rowBytes;
        T* dst = Out<T>(a, 0) + std::size_t(y + 2) * (W + 4) + 2;
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = src + source->byteOf[x];
            dst[x] = Grey ? T((p[0] + p[1] + p[2]) / 3) : T(p[byte] * 16);
        }
    }
}

// Each inner value of the coarser level is the truncated mean of a 2 x 2 block of the
// finer one (the contrast pyramid).
template <typename T>
void Reduce(const EdfTaskArgs& a)
{
    const int wf = a.width;
    const int wc = a.width2;
    for (int y = a.k; y < a.rows; y += a.n) {
        const T* f0 = In<T>(a, 0) + std::size_t(2 * y + 2) * wf + 2;
        const T* f1 = f0 + wf;
        T* c1 = Out<T>(a, 0) + std::size_t(y + 2) * wc + 2;
        T* c2 = a.out[1] ? Out<T>(a, 1) + std::size_t(y + 2) * wc + 2 : nullptr;
        for (int x = 0; x < a.columns; ++x) {
            const T v = T((std::int32_t(f0[2 * x]) + f0[2 * x + 1] + f1[2 * x] + f1[2 * x + 1]) / 4);
            c1[x] = v;
            if (c2)
                c2[x] = v;
        }
    }
}

// The Laplacian's reduction: the same means taken of the level's rounded 5 x 5
// means, with a second copy (the Gaussian level) where out[1] asks for one. The 2 x 2
// blocks all lie where the 5 x 5 window fits inside the level, so the blurred rows
// are made two at a time, as the blocks need them, and the blurred level is never
// stored.
template <typename T>
void BlurReduce(const EdfTaskArgs& a)
{
    const int wf = a.width;
    const int wc = a.width2;
    const int n = 2 * a.columns;   // blurred columns 2 to n + 1
    std::vector<std::int32_t> columns(std::size_t(n) + 4);
    std::vector<std::int32_t> blurred(2 * std::size_t(n));
    for (int y = a.k; y < a.rows; y += a.n) {
        for (int half = 0; half < 2; ++half) {
            const T* src = In<T>(a, 0) + std::size_t(2 * y + 2 + half) * wf;
            for (int x = 0; x < n + 4; ++x)
                columns[x] = std::int32_t(src[x - 2 * wf]) + src[x - wf] + src[x] + src[x + wf] + src[x + 2 * wf];
            std::int32_t* row = blurred.data() + std::size_t(half) * n;
            std::int32_t sum = columns[0] + columns[1] + columns[2] + columns[3] + columns[4];
            for (int x = 0; x < n; ++x) {
                // Stored as a level value would be, then read back.
                row[x] = T((sum + 12) / 25);
                if (x + 1 < n)
                    sum += columns[x + 5] - columns[x];
            }
        }
        const std::int32_t* b0 = blurred.data();
        const std::int32_t* b1 = b0 + n;
        T* c1 = Out<T>(a, 0) + std::size_t(y + 2) * wc + 2;
        T* c2 = a.out[1] ? Out<T>(a, 1) + std::size_t(y + 2) * wc + 2 : nullptr;
        for (int x = 0; x < a.columns; ++x) {
            const T v = T((b0[2 * x] + b0[2 * x + 1] + b1[2 * x] + b1[2 * x + 1]) / 4);
            c1[x] = v;
            if (c2)
                c2[x] = v;
        }
    }
}

// Each inner value of the coarser level into a 2 x 2 block of a finer-sized plane.
void Replicate(const EdfTaskArgs& a)
{
    const int wf = a.width;
    const int wc = a.width2;
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::int32_t* c = In<std::int32_t>(a, 0) + std::size_t(y + 2) * wc + 2;
        std::int32_t* f0 = Out<std::int32_t>(a, 0) + std::size_t(2 * y + 2) * wf + 2;
        std::int32_t* f1 = f0 + wf;
        for (int x = 0; x < a.columns; ++x)
            f0[2 * x] = f0[2 * x + 1] = f1[2 * x] = f1[2 * x + 1] = c[x];
    }
}

// Where the replication of a coarser level into a finer-sized plane, its frame
// filled (FillFrame2), takes each value from: per row and column of the finer level,
// the coarser level's row (as an offset) and column. The replication fills the inner
// rows and columns two by two; the frame repeats the nearest inner one, and an odd
// inner size's extra row or column repeats the one before it.
struct Replication
{
    std::vector<std::size_t> rowOffset;
    std::vector<int> column;
};

Replication ReplicationOf(const EdfLevel& fine, const EdfLevel& coarse)
{
    Replication r;
    r.rowOffset.resize(std::size_t(fine.height));
    for (int y = 0; y < fine.height; ++y)
        r.rowOffset[std::size_t(y)] = std::size_t((std::clamp(y, 2, 1 + fine.innerHeight) - 2) / 2 + 2) * coarse.width;
    r.column.resize(std::size_t(fine.width));
    for (int x = 0; x < fine.width; ++x)
        r.column[std::size_t(x)] = (std::clamp(x, 2, 1 + fine.innerWidth) - 2) / 2 + 2;
    return r;
}

// Level minus the binomial-smoothed replication of the coarser level in[0]: the
// detail, or its square (energy). The replication is read through its table
// (context), never stored.
template <typename T, bool Squared>
void Detail(const EdfTaskArgs& a)
{
    const int w = a.width;
    const auto* map = static_cast<const Replication*>(a.context);
    const T* coarse = In<T>(a, 0);
    const int* column = map->column.data();
    for (int r = a.k; r < a.rows; r += a.n) {
        if (r < 1 || r > a.rows - 2)
            continue;
        const T* above = coarse + map->rowOffset[std::size_t(r) - 1];
        const T* middle = coarse + map->rowOffset[std::size_t(r)];
        const T* below = coarse + map->rowOffset[std::size_t(r) + 1];
        T* v = Out<T>(a, 0) + std::size_t(r) * w;
        for (int x = 1; x <= w - 2; ++x) {
            const int left = column[x - 1], centre = column[x], right = column[x + 1];
            const std::int32_t binomial = std::int32_t(above[left]) + 2 * above[centre] + above[right]
                + 2 * (middle[left] + 2 * middle[centre] + middle[right]) + below[left] + 2 * below[centre]
                + below[right];
            const std::int32_t d = std::int32_t(v[x]) - binomial / 16;
            v[x] = T(Squared ? d * d : d);
        }
    }
}

// The binomial-smoothed replication alone (collapsing the pyramid).
void Smooth(const EdfTaskArgs& a)
{
    const int w = a.width;
    for (int r = a.k; r < a.rows; r += a.n) {
        if (r < 1 || r > a.rows - 2)
            continue;
        const std::int32_t* e = In<std::int32_t>(a, 0) + std::size_t(r) * w;
        std::int32_t* up = Out<std::int32_t>(a, 0) + std::size_t(r) * w;
        for (int x = 1; x <= w - 2; ++x)
            up[x] = Binomial(e + x, w) / 16;
    }
}

// Maximum rule: the detail of the image with the larger contrast energy (ties keep the
// earlier one). Method 0 takes the first image's details everywhere (takeAll), so
// that a place where no image has any contrast keeps a detail of the stack rather
// than none: a stack of one picture then comes back as that picture. The index
// record names the last image whose detail exceeded, in magnitude, the best detail
// held before it.
template <typename D, typename E>
void Select(const EdfTaskArgs& a)
{
    const int w = a.width;
    const std::int32_t record = std::int32_t(std::uint32_t(a.image) << 16 | 1u);
    for (int r = a.k; r < a.rows; r += a.n) {
        const std::size_t o = std::size_t(r) * w;
        const D* detail = In<D>(a, 0) + o;
        const E* energy = In<E>(a, 2) + o;
        D* best = Out<D>(a, 0) + o;
        E* bestEnergy = Out<E>(a, 2) + o;
        std::int32_t* index = a.out[3] ? Out<std::int32_t>(a, 3) + o : nullptr;
        for (int x = 0; x < w; ++x) {
            if (index && std::abs(detail[x]) > std::abs(best[x]))
                index[x] = record;
            if (a.takeAll || std::abs(bestEnergy[x]) < std::abs(energy[x])) {
                best[x] = detail[x];
                if (a.lastChannel)
                    bestEnergy[x] = energy[x];
            }
        }
        if (a.in[1])
            std::memcpy(Out<D>(a, 1) + o, In<D>(a, 1) + o, std::size_t(w) * sizeof(D));
    }
}

// Weighted rule: sums of energy x detail and of energies, and the plain sum of the
// details for places where no image has any contrast. The details keep their 4
// fractional bits: 64-bit sums hold a stack of 512 images at the largest energies
// and details without halving, so the weighted mean of equal details is that detail.
void Weigh(const EdfTaskArgs& a)
{
    const int w = a.width;
    for (int r = a.k; r < a.rows; r += a.n) {
        const std::size_t o = std::size_t(r) * w;
        const std::int32_t* detail = In<std::int32_t>(a, 0) + o;
        const std::int32_t* energy = In<std::int32_t>(a, 2) + o;
        std::int64_t* sums = a.wide[0] + o;
        std::int64_t* weights = a.wide[1] + o;
        std::int32_t* plain = Out<std::int32_t>(a, 2) + o;
        for (int x = 0; x < w; ++x) {
            sums[x] += std::int64_t(energy[x]) * detail[x];
            weights[x] += energy[x];
            plain[x] += detail[x];
        }
        if (a.in[1])
            std::memcpy(Out<std::int32_t>(a, 1) + o, In<std::int32_t>(a, 1) + o, std::size_t(w) * sizeof(std::int32_t));
    }
}

// One level of the maximum rule's collapse: gain1 is g (detail gain), gain2 e.
void CollapseMaximumLevel(const EdfTaskArgs& a)
{
    const int w = a.width;
    for (int r = a.k; r < a.rows; r += a.n) {
        const std::size_t o = std::size_t(r) * w;
        const std::int32_t* up = In<std::int32_t>(a, 0) + o;
        std::int32_t* v = Out<std::int32_t>(a, 0) + o;
        for (int x = 0; x < w; ++x) {
            if (a.level == 1)
                v[x] = a.gain1 * v[x] / 100 + up[x];
            else
                v[x] = a.gain2 * up[x] / 100 + a.gain1 * v[x] / 100;
        }
    }
}

// One level of the weighted rule's collapse: gain1 is h (detail gain), gain2 f, image
// the number of images. Where no image had any contrast (no weight), the details
// count alike: their plain mean.
void CollapseWeightedLevel(const EdfTaskArgs& a)
{
    const int w = a.width;
    for (int r = a.k; r < a.rows; r += a.n) {
        const std::size_t o = std::size_t(r) * w;
        const std::int32_t* up = In<std::int32_t>(a, 0) + o;
        const std::int32_t* plain = In<std::int32_t>(a, 1) + o;
        const std::int64_t* sums = a.wide[0] + o;
        const std::int64_t* weights = a.wide[1] + o;
        std::int32_t* v = Out<std::int32_t>(a, 0) + o;
        for (int x = 0; x < w; ++x) {
            const std::int64_t d = weights[x] * 100 / a.gain1;
            const std::int32_t detail = d != 0 ? std::int32_t(sums[x] / d)
                                               : std::int32_t(std::int64_t(plain[x]) * a.gain1 / (100 * a.image));
            v[x] = detail + (a.level == 1 ? up[x] : a.gain2 * up[x] / 100);
        }
    }
}

void ToPixels(const EdfTaskArgs& a)
{
    const int W = a.width;
    auto pixel = [&](std::int32_t v) -> std::uint32_t {
        const std::int64_t p = std::int64_t(v) * a.gain1 / 1600;
        return p < 0 ? 0u : p > 255 ? 255u : std::uint32_t(p);
    };
    for (int y = a.k; y < a.rows; y += a.n) {
        const std::size_t o = std::size_t(y + 2) * (W + 4) + 2;
        const std::int32_t* red = In<std::int32_t>(a, 0) + o;
        const std::int32_t* green = In<std::int32_t>(a, 1) + o;
        const std::int32_t* blue = In<std::int32_t>(a, 2) + o;
        std::int32_t* dst = Out<std::int32_t>(a, 0) + std::size_t(y) * W;
        for (int x = 0; x < W; ++x)
            dst[x] = std::int32_t(pixel(blue[x]) | pixel(green[x]) << 8 | pixel(red[x]) << 16 | 1u << 24);
    }
}

// The gains are percentages of 10 to 240; outside values would divide by zero or
// overflow the level arithmetic.
int ClampGain(int gain)
{
    return gain < 10 ? 10 : gain > 240 ? 240 : gain;
}

std::int64_t* Wide(std::int32_t* p)
{
    return reinterpret_cast<std::int64_t*>(p);
}

} // namespace

void EdfEngine::RunTask(int task, const EdfTaskArgs& args)
{
    switch (task) {
    case TaskRed: case TaskGreen: case TaskBlue:
        if (args.samples == EdfSamples::Int32)
            LevelZeroOfChannel(args);
        else
            PackedLevelZero<std::int16_t, false>(args);
        break;
    case TaskGrey:
        if (args.samples == EdfSamples::Int32)
            LevelZeroOfGrey(args);
        else
            PackedLevelZero<std::uint16_t, true>(args);
        break;
    case TaskReduce:
        BySamples(args.samples, [&](auto t) { BlurReduce<decltype(t)>(args); });
        break;
    case TaskContrastReduce:
        BySamples(args.samples, [&](auto t) { Reduce<decltype(t)>(args); });
        break;
    case TaskExpand:
        Replicate(args);
        break;
    case TaskDetail:
        BySamples(args.samples, [&](auto t) { Detail<decltype(t), false>(args); });
        break;
    case TaskContrastDetail:
        BySamples(args.samples, [&](auto t) { Detail<decltype(t), true>(args); });
        break;
    case TaskSelectLevel: case TaskSelectBase:
        if (args.samples == EdfSamples::Int32)
            Select<std::int32_t, std::int32_t>(args);
        else
            Select<std::int16_t, std::uint16_t>(args);
        break;
    case TaskWeighLevel: case TaskWeighBase:
        Weigh(args);
        break;
    case TaskSmooth:
        Smooth(args);
        break;
    case TaskCollapseMaximum:
        CollapseMaximumLevel(args);
        break;
    case TaskCollapseWeighted:
        CollapseWeightedLevel(args);
        break;
    case TaskToPixels:
        ToPixels(args);
        break;
    default:
        if (task >= TaskSeedFillGrid && task <= TaskRelaxFreeCells)
            RunDepthTask(task, args);
        else
            RunAlignTask(task, args);
        break;
    }
}

const EdfEngine::MaximumPlanes EdfEngine::kWidePlanes{
    kChannelBase, kChannelPyramid, kGreyBase, kContrastPyramid,
    kBestBase, kBestPyramid, kEnergyBase, kEnergyPyramid};
const EdfEngine::MaximumPlanes EdfEngine::kNarrowPlanes{
    kNarrowChannelBase, kNarrowChannelPyramid, kNarrowGreyBase, kNarrowContrastPyramid, kNarrowBestBase, kNarrowBestPyramid, kNarrowEnergyBase, kNarrowEnergyPyramid};

bool EdfEngine::PrepareLevels(int method)
{
    m_levels = MakeLevels(m_paddedWidth, m_paddedHeight);
    if (m_planeValues == 0)
        return false;
    const std::size_t T = m_levels.total;
    m_narrow = method == 0 && !m_options.wideSamples;
    m_firstFillsBest = method == 0;
    if (m_narrow) {
        if (!PackImages())
            return false;
        // Level-0 planes, pyramids of region 1 only (contrast, energies) or of regions 1
        // and 2 (details), all cleared.
        auto narrow = [&](int id, std::size_t values) {
            void* p = Block(id, values * sizeof(std::int16_t));
            if (p)
                std::memset(p, 0, values * sizeof(std::int16_t));
            return p != nullptr;
        };
        const std::size_t plane = m_planeValues;
        bool ok = narrow(kNarrowChannelBase, plane) && narrow(kNarrowChannelPyramid, 2 * T)
            && narrow(kNarrowGreyBase, plane) && narrow(kNarrowContrastPyramid, T)
            && narrow(kNarrowEnergyBase, plane) && narrow(kNarrowEnergyPyramid, T);
        for (int c = 0; c < 3 && ok; ++c)
            ok = narrow(kNarrowBestBase + c, plane) && narrow(kNarrowBestPyramid + c, 2 * T);
        return ok;
    }
    // A pyramid plane holds three regions of T values (the weighted rule's 64-bit
    // sums take two values each); small and thin images need more than one plane.
    const auto planesFor = [&](std::size_t values) { return int((values + m_planeValues - 1) / m_planeValues); };
    const int pyramidSpan = planesFor(3 * T);
    const int widePyramidSpan = planesFor(6 * T);
    for (int id = kChannelBase; id <= kScratchB; ++id) {
        const bool pyramid = id == kChannelPyramid || id == kContrastPyramid;
        if (!Plane(id, pyramid ? pyramidSpan : 1))
            return false;
    }
    if (!Plane(kResultPlane))
        return false;
    const std::size_t bytes = m_planeValues * sizeof(std::int32_t);
    auto cleared = [&](int id, int span) {
        std::int32_t* p = Plane(id, span);
        if (p)
            std::memset(p, 0, bytes * std::size_t(span));
        return p != nullptr;
    };
    for (int c = 0; c < 3; ++c) {
        const bool ok = method == 1
            ? cleared(kSumBase + 2 * c, 2) && cleared(kWeightBase + 2 * c, 2)
                  && cleared(kSumPyramid + 2 * c, widePyramidSpan) && cleared(kPlainBase + c, 1)
            // Only the depth-map method reads the level-0 index records: method 0
            // goes without their three planes.
            : cleared(kBestBase + c, 1) && cleared(kBestPyramid + c, pyramidSpan)
                  && (method != 3 || cleared(kIndexBase + c, 1))
                  && (c > 0 || (cleared(kEnergyBase, 1) && cleared(kEnergyPyramid, pyramidSpan)));
        if (!ok)
            return false;
    }
    return true;
}

// Level 0 of the image's channel (or grey value) and its pyramid. The Laplacian blurs
// as it reduces and keeps the Gaussian levels in region 2; the contrast pyramid
// reduces the level itself and squares the detail.
template <typename T>
void EdfEngine::BuildPyramid(int image, int levelZeroTask, const MaximumPlanes& ids)
{
    const bool contrast = levelZeroTask == TaskGrey;
    const EdfSamples samples = SamplesOf<T>();
    T* base = As<T>(contrast ? ids.greyBase : ids.channelBase);
    T* pyramid = As<T>(contrast ? ids.contrastPyramid : ids.channelPyramid);
    const std::size_t T2 = m_levels.total;

    EdfTaskArgs a;
    PackedSource packed;
    if (m_narrow) {
        packed.pixels = As<const std::uint8_t>(image);
        packed.rowBytes = 3 * std::size_t(m_width);
        packed.rowOf = m_mirrorRow.data();
        packed.byteOf = m_mirrorByte.data();
        a.context = &packed;
    } else {
        a.in[0] = m_planes[image];
    }
    a.out[0] = base;
    a.rows = m_paddedHeight;
    a.width = m_paddedWidth;
    a.shift = contrast ? 0 : kChannelShift[levelZeroTask - TaskRed];
    a.samples = samples;
    Dispatch(levelZeroTask, a);
    FillFrame2(base, m_levels.level[0]);

    for (int k = 0; k <= m_levels.top; ++k) {
        const EdfLevel& fine = m_levels.level[k];
        const EdfLevel& coarse = m_levels.level[k + 1];
        T* level = LevelOf(base, pyramid, k);
        T* next = pyramid + coarse.offset;
        // The 16-bit planes keep the one Gaussian copy the collapse reads.
        const bool gaussian = !contrast && (!m_narrow || k + 1 == m_levels.top);
        EdfTaskArgs r;
        r.in[0] = level;
        r.out[0] = next;
        r.out[1] = gaussian ? next + T2 : nullptr;
        r.rows = coarse.innerHeight;
        r.columns = coarse.innerWidth;
        r.width = fine.width;
        r.width2 = coarse.width;
        r.samples = samples;
        Dispatch(contrast ? TaskContrastReduce : TaskReduce, r);
        FillFrame2(next, coarse);
        if (gaussian)
            FillFrame2(next + T2, coarse);

        Replication replication = ReplicationOf(fine, coarse);
        EdfTaskArgs d;
        d.in[0] = next;
        d.context = &replication;
        d.out[0] = level;
        d.rows = fine.height;
        d.width = fine.width;
        d.samples = samples;
        Dispatch(contrast ? TaskContrastDetail : TaskDetail, d);
        FillFrame1(level, fine);
    }
}

template <typename Detail, typename Energy>
void EdfEngine::AddImage(int i, const MaximumPlanes& ids)
{
    BuildPyramid<Energy>(i, TaskGrey, ids);
    const std::size_t T = m_levels.total;
    const int L = m_levels.top;
    const Detail* channelBase = As<Detail>(ids.channelBase);
    const Detail* channelPyramid = As<Detail>(ids.channelPyramid);
    const Energy* greyBase = As<Energy>(ids.greyBase);
    const Energy* contrastPyramid = As<Energy>(ids.contrastPyramid);
    Energy* energyBase = As<Energy>(ids.energyBase);
    Energy* energyPyramid = As<Energy>(ids.energyPyramid);
    for (int c = 0; c < 3; ++c) {
        BuildPyramid<Detail>(i, TaskRed + c, ids);
        Detail* bestPyramid = As<Detail>(ids.bestPyramid + c);
        for (int k = L; k >= 0; --k) {
            const EdfLevel& l = m_levels.level[k];
            const std::size_t o = l.offset;
            EdfTaskArgs a;
            a.rows = l.height;
            a.width = l.width;
            a.image = i;
            a.lastChannel = c == 2;
            a.takeAll = m_firstFillsBest && i == 0;
            a.samples = SamplesOf<Detail>();
            if (k > 0) {
                a.in[0] = channelPyramid + o;
                a.in[2] = contrastPyramid + o;
                a.out[0] = bestPyramid + o;
                a.out[2] = energyPyramid + o;
                // The 16-bit planes keep the top level's Gaussian copy and no records.
                if (!m_narrow || k == L) {
                    a.in[1] = channelPyramid + T + o;
                    a.out[1] = bestPyramid + T + o;
                }
                if (!m_narrow)
                    a.out[3] = As<std::int32_t>(kBestPyramid + c) + 2 * T + o;
            } else {
                a.in[0] = channelBase;
                a.in[2] = greyBase;
                a.out[0] = As<Detail>(ids.bestBase + c);
                a.out[2] = energyBase;
                a.out[3] = m_narrow ? nullptr : m_planes[kIndexBase + c];   // null for method 0
            }
            Dispatch(k > 0 ? TaskSelectLevel : TaskSelectBase, a);
        }
    }
}

void EdfEngine::AddImageMaximum(int i)
{
    if (!m_narrow) {
        AddImage<std::int32_t, std::int32_t>(i, kWidePlanes);
        return;
    }
    AddImage<std::int16_t, std::uint16_t>(i, kNarrowPlanes);
    // Method 0 reads an image once: it goes as soon as it is in the best pyramids.
    FreePlane(i);
}

// Method 0's collapse runs on 32-bit planes, as the gains can take its values past 16
// bits: the best pyramids are widened into them, the other 16-bit planes go first.
bool EdfEngine::WidenBest()
{
    for (int id : {kNarrowChannelBase, kNarrowChannelPyramid, kNarrowGreyBase, kNarrowContrastPyramid,
                   kNarrowEnergyBase, kNarrowEnergyPyramid})
        FreePlane(id);
    const std::size_t T = m_levels.total;
    const EdfLevel& zero = m_levels.level[0];
    const EdfLevel& top = m_levels.level[m_levels.top];
    const std::size_t topValues = std::size_t(top.width) * std::size_t(top.height);
    const int pyramidSpan = int((2 * T + m_planeValues - 1) / m_planeValues);
    for (int c = 0; c < 3; ++c) {
        std::int32_t* base = Plane(kBestBase + c);
        std::int32_t* pyramid = Plane(kBestPyramid + c, pyramidSpan);
        if (!base || !pyramid)
            return false;
        const std::int16_t* narrowBase = As<std::int16_t>(kNarrowBestBase + c);
        const std::int16_t* narrowPyramid = As<std::int16_t>(kNarrowBestPyramid + c);
        std::copy(narrowBase, narrowBase + std::size_t(zero.width) * std::size_t(zero.height), base);
        std::copy(narrowPyramid, narrowPyramid + T, pyramid);
        std::copy(narrowPyramid + T + top.offset, narrowPyramid + T + top.offset + topValues,
                  pyramid + T + top.offset);
        FreePlane(kNarrowBestBase + c);
        FreePlane(kNarrowBestPyramid + c);
    }
    m_narrow = false;
    return Plane(kScratchA) && Plane(kScratchB) && Plane(kResultPlane);
}

void EdfEngine::AddImageWeighted(int i)
{
    BuildPyramid<std::int32_t>(i, TaskGrey, kWidePlanes);
    const std::size_t T = m_levels.total;
    for (int c = 0; c < 3; ++c) {
        BuildPyramid<std::int32_t>(i, TaskRed + c, kWidePlanes);
        std::int32_t* acc = m_planes[kSumPyramid + 2 * c];
        for (int k = m_levels.top; k >= 0; --k) {
            const EdfLevel& l = m_levels.level[k];
            const std::size_t o = l.offset;
            EdfTaskArgs a;
            a.rows = l.height;
            a.width = l.width;
            a.image = i;
            if (k > 0) {
                a.in[0] = m_planes[kChannelPyramid] + o;
                a.in[1] = m_planes[kChannelPyramid] + T + o;
                a.in[2] = m_planes[kContrastPyramid] + o;
                a.wide[0] = Wide(acc) + o;
                a.out[1] = acc + 2 * T + o;
                a.out[2] = acc + 3 * T + o;
                a.wide[1] = Wide(acc + 4 * T) + o;
            } else {
                a.in[0] = m_planes[kChannelBase];
                a.in[2] = m_planes[kGreyBase];
                a.out[2] = m_planes[kPlainBase + c];
                a.wide[0] = Wide(m_planes[kSumBase + 2 * c]);
                a.wide[1] = Wide(m_planes[kWeightBase + 2 * c]);
            }
            Dispatch(k > 0 ? TaskWeighLevel : TaskWeighBase, a);
        }
    }
}

// Replicates level a into a plane of level a - 1's size and smooths it: `up`.
void EdfEngine::CollapseStep(int a, std::int32_t* coarse, std::int32_t*& up)
{
    const EdfLevel& fine = m_levels.level[a - 1];
    const EdfLevel& from = m_levels.level[a];
    std::int32_t* replicated = m_planes[kScratchA];
    up = m_planes[kScratchB];

    EdfTaskArgs r;
    r.in[0] = coarse;
    r.out[0] = replicated;
    r.rows = from.innerHeight;
    r.columns = from.innerWidth;
    r.width = fine.width;
    r.width2 = from.width;
    Dispatch(TaskExpand, r);
    FillFrame2(replicated, fine);

    EdfTaskArgs s;
    s.in[0] = replicated;
    s.out[0] = up;
    s.rows = fine.height;
    s.width = fine.width;
    Dispatch(TaskSmooth, s);
    FillFrame1(up, fine);
}

void EdfEngine::WritePixels(std::int32_t* const levelZero[3], int brightness)
{
    std::int32_t* result = m_planes[kResultPlane];
    EdfTaskArgs a;
    a.in[0] = levelZero[0];
    a.in[1] = levelZero[1];
    a.in[2] = levelZero[2];
    a.out[0] = result;
    a.rows = m_paddedHeight;
    a.width = m_paddedWidth;
    a.gain1 = brightness;
    Dispatch(TaskToPixels, a);
}

bool EdfEngine::FinishMaximum(int brightness, int foreground, int background)
{
    if (m_narrow && !WidenBest())
        return false;
    brightness = ClampGain(brightness);
    foreground = ClampGain(foreground);
    background = ClampGain(background);
    m_brightness = brightness;
    m_foreground = foreground;
    m_background = background;
    const int L = m_levels.top;
    const std::size_t T = m_levels.total;
    std::int32_t* results[3];
    for (int c = 0; c < 3; ++c) {
        std::int32_t* base = m_planes[kBestBase + c];
        std::int32_t* pyramid = m_planes[kBestPyramid + c];
        // The collapse starts from the top level's Gaussian, which holds that level's
        // detail already: adding the selected detail to it as well would count the
        // coarsest shading twice and tilt the brightness along every gradient.
        const EdfLevel& top = m_levels.level[L];
        std::int32_t* v = pyramid + top.offset;
        const std::int32_t* gauss = v + T;
        for (std::size_t x = 0; x < std::size_t(top.width) * top.height; ++x)
            v[x] = gauss[x] * background / 100;
        for (int a = L; a >= 1; --a) {
            std::int32_t* up = nullptr;
            CollapseStep(a, pyramid + m_levels.level[a].offset, up);
            const EdfLevel& fine = m_levels.level[a - 1];
            EdfTaskArgs m;
            m.in[0] = up;
            m.out[0] = LevelOf(base, pyramid, a - 1);
            m.rows = fine.height;
            m.width = fine.width;
            m.level = a;
            m.gain1 = a < 4 ? 100 + (foreground - 100) * (12 - a) / 12 : 100;
            m.gain2 = std::abs(a - L) < 4 ? 100 : 100 + a * (background - 100) * a / (L * L);
            Dispatch(TaskCollapseMaximum, m);
        }
        results[c] = base;
    }
    WritePixels(results, brightness);
    return true;
}

void EdfEngine::FinishWeighted(int brightness, int foreground, int background)
{
    brightness = ClampGain(brightness);
    foreground = ClampGain(foreground);
    background = ClampGain(background);
    m_brightness = brightness;
    m_foreground = foreground;
    m_background = background;
    const int L = m_levels.top;
    const std::size_t T = m_levels.total;
    // The collapsed levels replace the Gaussian copies (region 2); level 0 goes to a
    // per-image plane, free once every image has been added.
    std::int32_t* results[3] = {m_planes[kChannelBase], m_planes[kChannelPyramid], m_planes[kGreyBase]};
    for (int c = 0; c < 3; ++c) {
        std::int32_t* acc = m_planes[kSumPyramid + 2 * c];
        std::int32_t* collapsed = acc + 2 * T;
        const EdfLevel& top = m_levels.level[L];
        // As in the maximum rule, the top level's Gaussian alone: it holds the
        // level's detail already.
        for (std::size_t x = 0; x < std::size_t(top.width) * top.height; ++x) {
            const std::size_t o = top.offset + x;
            collapsed[o] = collapsed[o] * background / 100;
        }
        for (int a = L; a >= 1; --a) {
            std::int32_t* up = nullptr;
            CollapseStep(a, collapsed + m_levels.level[a].offset, up);
            const EdfLevel& fine = m_levels.level[a - 1];
            EdfTaskArgs m;
            m.in[0] = up;
            if (a == 1) {
                m.out[0] = results[c];
                m.in[1] = m_planes[kPlainBase + c];
                m.wide[0] = Wide(m_planes[kSumBase + 2 * c]);
                m.wide[1] = Wide(m_planes[kWeightBase + 2 * c]);
            } else {
                m.out[0] = collapsed + fine.offset;
                m.in[1] = acc + 3 * T + fine.offset;
                m.wide[0] = Wide(acc) + fine.offset;
                m.wide[1] = Wide(acc + 4 * T) + fine.offset;
            }
            m.rows = fine.height;
            m.width = fine.width;
            m.level = a;
            m.image = std::max(m_count, 1);
            m.gain1 = a < 4 ? 100 + (foreground - 100) * (12 - a) / 12 : 100;
            m.gain2 = std::abs(a - L) < 2 ? 100 : 100 + a * (background - 100) / (L * 8);
            Dispatch(TaskCollapseWeighted, m);
        }
    }
    WritePixels(results, brightness);
}
