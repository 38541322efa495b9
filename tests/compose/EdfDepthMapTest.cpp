// The depth-map method: decision and vote, islands, hole filling, the Fourier gains,
// assembly and the whole job, on stacks and depth maps the tests make.

#include "compose/edf/EdfApi.h"
#include "compose/edf/EdfEngine.h"
#include "tests/compose/EdfRecorder.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Hashes the coordinates into a repeatable texture, so a test can recompute a pixel instead of
// storing it. The hash gives 20 to 179 and alternate 8 x 8 squares add 60, so values stay within
// 20 to 239 and need no clamping.
int EdfDepthMapTexture(int x, int y)
{
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 20 + int(h % 160) + ((x / 8 + y / 8) % 2) * 60;
}

// Mean of the 7 x 7 neighbourhood, hence the division by 49. Coordinates are clamped, so near a
// border the edge pixels count several times and the divisor still holds.
int BlurredTexture(int x, int y, int width, int height)
{
    int sum = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            sum += EdfDepthMapTexture(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1));
    return sum / 49;
}

Rgb Grey(int v) { return Rgb{v, v, v}; }

// Five images of one scene; image i is sharp in horizontal band i only.
constexpr int kBands = 5;
// A row belongs to image y / band: with height 200, rows 40 to 79 are sharp in image 1. Heights
// should divide by five, as leftover rows would be blurred in all images.
std::vector<Rows> BandStack(int width, int height)
{
    std::vector<Rows> stack;
    const int band = height / kBands;
    for (int i = 0; i < kBands; ++i)
        stack.push_back(MakeRows(width, height, [&](int x, int y) {
            return Grey(y / band == i ? EdfDepthMapTexture(x, y) : BlurredTexture(x, y, width, height));
        }));
    return stack;
}

// An engine with the stack loaded and added by the maximum rule, ready to finish.
struct Loaded
{
    // The engine keeps a pointer to this flag, so it is declared first: members are destroyed in
    // reverse order, and the engine goes while the flag still exists.
    std::atomic<int> run{1};
    EdfEngine engine;

    // Leaves the engine at the point where the depth can be decided. The checks are EXPECT because
    // ASSERT returns from the function, which a constructor does not allow; a failed load is
    // reported but does not stop the test.
    Loaded(const std::vector<Rows>& stack, int width, int height, int workers = 0) : engine({.workers = workers})
    {
        // Some tests pass a temporary stack, so these pointers are good only until the constructor
        // returns.
        std::vector<const std::uint8_t*> images;
        for (const Rows& r : stack)
            images.push_back(r.data());
        engine.Setup(true, &run, nullptr, 0);
        EXPECT_TRUE(engine.LoadImages(images.data(), int(images.size()), width, height));
        EXPECT_TRUE(engine.HasDepthPlans());
        EXPECT_TRUE(engine.PrepareLevels(3));
        for (int i = 0; i < int(images.size()); ++i)
            engine.AddImageMaximum(i);
    }
    std::int32_t* Depth() { return engine.Plane(EdfEngine::kDepthPlane); }
    // Takes coordinates of the padded plane, not of the image: image pixel (x, y) lies at (x +
    // Border(), y + Border()).
    std::int32_t& DepthAt(int x, int y) { return Depth()[std::size_t(y) * engine.PaddedWidth() + x]; }
    Rows Result()
    {
        Rows out(RowBytes(engine.Width()) * std::size_t(engine.Height()));
        engine.StoreResult(out.data());
        return out;
    }
};

bool Decided(std::int32_t v) { return (v & EdfEngine::kDecided) != 0; }
// The low 16 bits hold the depth in 1/256 of an image step: 512 is image 2, 384 is half way
// between images 1 and 2.
int DepthOf(std::int32_t v) { return v & 0xFFFF; }

// Sharpness of rows y0 to y1 - 1 in channel 1, as the variance of the four-neighbour Laplacian,
// which blur lowers. It reads one row beyond each end, so y0 must be at least 1 and y1 less than
// the height.
double EdfDepthMapLaplacianVariance(const Rows& rows, int width, int y0, int y1)
{
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 8; x < width - 8; ++x) {
            const int l = 4 * At(rows, width, x, y, 1) - At(rows, width, x - 1, y, 1) - At(rows, width, x + 1, y, 1)
                - At(rows, width, x, y - 1, 1) - At(rows, width, x, y + 1, 1);
            sum += l;
            sum2 += double(l) * l;
            ++n;
        }
    const double mean = sum / n;
    return sum2 / n - mean * mean;
}

} // namespace

TEST(EdfDepthMap, EachBandNamesItsSharpImageAndFillingLeavesNoHole)
{
    const int w = 160, h = 200, band = h / kBands;
    Loaded l(BandStack(w, h), w, h);
    ASSERT_TRUE(l.engine.DecideDepth(3, 48));
    ASSERT_TRUE(l.engine.RemoveIslands(5));
    const int b = l.engine.Border();
    for (int i = 0; i < kBands; ++i) {
        int decided = 0, right = 0;
        // Six rows at each band edge are skipped, because there the neighbourhood mixes two bands.
        // Of 40 rows, 28 count.
        for (int y = i * band + 6; y < (i + 1) * band - 6; ++y)
            for (int x = 6; x < w - 6; ++x) {
                const std::int32_t v = l.DepthAt(x + b, y + b);
                // A pixel may still be undecided before filling, so it stays out of the ratio;
                // requiring decided > 0 keeps the ratio from passing on nothing.
                if (!Decided(v))
                    continue;
                ++decided;
                right += DepthOf(v) == 256 * i;
            }
        EXPECT_GT(decided, 0) << i;
        EXPECT_GE(right, 0.95 * decided) << "band " << i;
    }
    ASSERT_TRUE(l.engine.FillDepth());
    const std::int32_t* depth = l.Depth();
    const std::size_t pixels = std::size_t(l.engine.PaddedWidth()) * l.engine.PaddedHeight();
    EXPECT_EQ(std::count_if(depth, depth + pixels, [](std::int32_t v) { return !Decided(v); }), 0);
}

TEST(EdfDepthMap, VoteNeedsTwoAgreeingChannelsAndHolesFillFromAround)
{
    const int w = 40, h = 40;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(100); });
    Loaded l({flat, flat, flat, flat}, w, h);
    EdfEngine& e = l.engine;
    const int lw = e.Levels().level[0].width;
    const std::size_t values = std::size_t(lw) * e.Levels().level[0].height;
    // A record carries the image in its upper half and 1 below, so image 0 gives 1 and stays
    // distinct from 0, which means not set. Image 2 gives 0x20001.
    auto record = [](int image) { return std::int32_t(image << 16 | 1); };
    // Every channel names image 2 with a strong detail, except at the crafted pixels.
    for (int c = 0; c < 3; ++c) {
        // The planes from 524 take the detail and those from 530 the records, one per colour
        // channel. They are overwritten after loading, so the vote sees these values and not those
        // of the flat images.
        std::fill_n(e.Plane(524 + c), values, 1000);
        std::fill_n(e.Plane(530 + c), values, record(2));
    }
    struct Case
    {
        int x, y;
        int red, green, blue;   // image named, -1 not set
        int expected;           // image decided, -1 undecided
    };
    // Two equal channels win wherever the odd one sits: 3, 0, 3 and 0, 3, 3 both give image 3.
    // Three different names, a lone one or none leave the pixel undecided.
    const Case cases[] = {
        {10, 10, 1, 1, 1, 1}, {14, 10, 3, 0, 3, 3}, {18, 10, 0, 3, 3, 3},
        {10, 20, 0, 1, 3, -1}, {14, 20, 1, -1, -1, -1}, {18, 20, -1, -1, -1, -1}, {22, 20, 1, -1, 1, 1},
    };
    for (const Case& c : cases) {
        const int rgb[3] = {c.red, c.green, c.blue};
        for (int ch = 0; ch < 3; ++ch) {
            // The level plane is offset by two from the depth plane in both directions: pixel (10,
            // 10) is at 12 * lw + 12.
            const std::size_t o = std::size_t(c.y + 2) * lw + c.x + 2;
            e.Plane(530 + ch)[o] = rgb[ch] < 0 ? 0 : record(rgb[ch]);
        }
    }
    ASSERT_TRUE(e.DecideDepth(3, 48));
    for (const Case& c : cases) {
        const std::int32_t v = l.DepthAt(c.x, c.y);
        const std::int32_t expected = c.expected < 0 ? EdfEngine::kUndecided : EdfEngine::kDecided | c.expected << 8;
        EXPECT_EQ(v, expected) << c.x << "," << c.y;
    }
    ASSERT_TRUE(e.FillDepth());
    for (const Case& c : cases) {
        if (c.expected < 0) {
            // The pixels next to each hole name image 2, so the filled value must be exactly 512.
            // The pixel of image 1 at (22, 20) is four columns from the nearest hole and must not
            // pull it.
            EXPECT_EQ(l.DepthAt(c.x, c.y), EdfEngine::kDecided | 2 << 8) << c.x << "," << c.y;
        }
    }
}

TEST(EdfDepthMap, IslandsDropSmallRegions)
{
    const int w = 40, h = 40;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(100); });
    struct Case
    {
        int islands;
        bool kept;
    };
    // The argument acts as a size limit: 2 clears a 2 x 2 region, while 1 and 0 leave it.
    for (const Case c : {Case{2, false}, Case{1, true}, Case{0, true}}) {
        Loaded l({flat, flat, flat}, w, h);
        const int W = l.engine.PaddedWidth(), H = l.engine.PaddedHeight();
        std::fill_n(l.Depth(), std::size_t(W) * H, EdfEngine::kUndecided);
        // A large region of image 0 and an isolated 2 x 2 region of image 2.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 10; ++x)
                l.DepthAt(x, y) = EdfEngine::kDecided;
        for (int y = 20; y < 22; ++y)
            for (int x = 20; x < 22; ++x)
                l.DepthAt(x, y) = EdfEngine::kDecided | 2 << 8;
        ASSERT_TRUE(l.engine.RemoveIslands(c.islands));
        // A dropped region turns back into undecided pixels rather than taking another depth;
        // filling is a separate step.
        EXPECT_EQ(l.DepthAt(21, 21), c.kept ? (EdfEngine::kDecided | 2 << 8) : EdfEngine::kUndecided) << c.islands;
        EXPECT_EQ(l.DepthAt(5, 5), EdfEngine::kDecided) << c.islands;
    }
}

TEST(EdfDepthMap, LargeHoleInARampFillsMonotonically)
{
    const int w = 300, h = 300;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(100); });
    Loaded l({flat, flat, flat, flat, flat}, w, h);
    const int W = l.engine.PaddedWidth(), H = l.engine.PaddedHeight();
    auto ramp = [&](int x) { return x * 1000 / W; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            l.DepthAt(x, y) = EdfEngine::kDecided | ramp(x);
    const int x0 = 50, y0 = 60;
    // The hole covers columns 50 to 249 and rows 60 to 259, so known pixels remain on all four
    // sides and the ramp at columns 49 and 250 bounds the filled values.
    for (int y = y0; y < y0 + 200; ++y)
        for (int x = x0; x < x0 + 200; ++x)
            l.DepthAt(x, y) = EdfEngine::kUndecided;
    ASSERT_TRUE(l.engine.FillDepth());
    // All three start at 0 and record violations: below and above grow when a depth leaves the
    // range of the two edges, worstStep goes negative when a depth is less than the one to its
    // left.
    int worstStep = 0, below = 0, above = 0;
    for (int y = y0; y < y0 + 200; ++y) {
        for (int x = x0; x < x0 + 200; ++x) {
            const std::int32_t v = l.DepthAt(x, y);
            ASSERT_TRUE(Decided(v)) << x << "," << y;
            below = std::max(below, ramp(x0 - 1) - DepthOf(v));
            above = std::max(above, DepthOf(v) - ramp(x0 + 200));
            // At the first hole column this compares with the known pixel at column 49, so a drop
            // at the left edge counts too.
            worstStep = std::min(worstStep, DepthOf(v) - DepthOf(l.DepthAt(x - 1, y)));
        }
    }
    // Between the edges' values and never falling across.
    EXPECT_LE(below, 0);
    EXPECT_LE(above, 0);
    EXPECT_GE(worstStep, 0);
    EXPECT_EQ(l.DepthAt(20, 150), EdfEngine::kDecided | ramp(20));
}

TEST(EdfDepthMap, SmallGridsFillByGrowthAndSmoothingAlone)
{
    const int w = 40, h = 30;   // grid under 64 cells both ways: no cycle
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(100); });
    Loaded l({flat, flat}, w, h);
    const int W = l.engine.PaddedWidth(), H = l.engine.PaddedHeight();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            l.DepthAt(x, y) = (x / 6 + y / 6) % 2 ? EdfEngine::kUndecided : EdfEngine::kDecided | 200;
    ASSERT_TRUE(l.engine.FillDepth());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ASSERT_TRUE(Decided(l.DepthAt(x, y))) << x << "," << y;
            // Values may move off 200 while the holes close, so the limit is 256, the depth of the
            // last of the two images.
            EXPECT_LE(DepthOf(l.DepthAt(x, y)), 256) << x << "," << y;
        }
}

TEST(EdfDepthMap, GainsAndTheirEffect)
{
    const int w = 60, h = 44;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(90); });
    Loaded l({flat}, w, h);
    EdfEngine& e = l.engine;
    // The spectrum of real data is symmetric, so H / 2 + 1 values are enough for each u; value (u,
    // v) is at u * V + v.
    const int W = e.PaddedWidth(), H = e.PaddedHeight(), V = H / 2 + 1;
    const float* gain = reinterpret_cast<const float*>(e.Plane(EdfEngine::kGainPlane));
    // Distance from the highest frequency, scaled so that the mean at (0, 0) gives 1 and (W / 2, H
    // / 2) gives 0. A low-pass therefore cuts where rho is small.
    auto rho = [&](int u, int v) {
        const double a = 1 - u * 2.0 / W, b = 1 - v * 2.0 / H;
        return std::sqrt(a * a + b * b) / std::sqrt(2.0);
    };
    ASSERT_TRUE(e.BuildLowpassKernel(250));
    EXPECT_FLOAT_EQ(gain[0], 1.0f);
    for (int u = 0; u <= W / 2; ++u) {
        for (int v = 0; v < V; ++v) {
            // The argument 250 puts the cut at 1 - 0.250 = 0.75; testing up to 0.749 leaves out
            // values that rounding could place on either side.
            if (rho(u, v) <= 0.749) {
                ASSERT_EQ(gain[std::size_t(u) * V + v], 0.0f) << u << "," << v;
            }
        }
    }
    // Both kernels share one gain plane, so this build replaces the low-pass gains.
    ASSERT_TRUE(e.BuildHighpassKernel(750));
    EXPECT_NEAR(gain[0], 0.617, 0.001);
    EXPECT_NEAR(gain[std::size_t(W / 2) * V + H / 2], 1.0, 1e-4);

    // A checkerboard at the highest frequency around a flat mean.
    std::int32_t* result = e.Plane(EdfEngine::kResultPlane);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            result[std::size_t(y) * W + x] = ((x + y) % 2 ? 120 : 80) * 0x010101 | 1 << 24;
    ASSERT_TRUE(e.KeepResult());
    ASSERT_TRUE(e.SharpenResult());
    // A flat plane keeps its value although the mean's gain is 0.617, so what counts is the ratio
    // 1 / 0.617 = 1.62: 80 goes to about 67.6 and 120 to 132.4 around the mean of 100.
    EXPECT_NEAR(result[0] & 255, 100 - 20 * 1.62, 1.0);
    EXPECT_NEAR(result[1] & 255, 100 + 20 * 1.62, 1.0);

    // A flat plane keeps its value through both filters.
    std::fill_n(result, std::size_t(W) * H, 90 * 0x010101 | 1 << 24);
    ASSERT_TRUE(e.KeepResult());
    ASSERT_TRUE(e.SharpenResult());
    EXPECT_EQ(std::count(result, result + std::size_t(W) * H, 90 * 0x010101 | 1 << 24), W * H);
    std::fill_n(l.Depth(), std::size_t(W) * H, EdfEngine::kDecided | 77);
    // The high-pass build replaced the low-pass gains, so they must be built again before the
    // depth is filtered.
    ASSERT_TRUE(e.BuildLowpassKernel(250));
    ASSERT_TRUE(e.LowpassDepth());
    for (int o : {0, W * H / 2 + 3, W * H - 1})
        EXPECT_NEAR(DepthOf(l.Depth()[o]), 77, 1) << o;
}

TEST(EdfDepthMap, AssemblyBlendsNeighbouringImages)
{
    const int w = 20, h = 10;
    const Rows a = MakeRows(w, h, [](int, int) { return Rgb{10, 20, 30}; });
    const Rows b = MakeRows(w, h, [](int, int) { return Rgb{110, 120, 130}; });
    const Rows c = MakeRows(w, h, [](int, int) { return Rgb{200, 210, 220}; });
    Loaded l({a, b, c}, w, h);
    EdfEngine& e = l.engine;
    const int W = e.PaddedWidth(), H = e.PaddedHeight();
    std::fill_n(l.Depth(), std::size_t(W) * H, EdfEngine::kDecided);
    struct Case
    {
        int x, depth;
        std::uint32_t expected;
    };
    const std::uint32_t mark = 1u << 24;
    // The first channel is in the lowest byte. Depth 384 is 256 + 128, so the third channel
    // becomes (130 + 220) / 2 = 175. Depth 765 lies past 512, the depth of the last image, and
    // must give that image unblended.
    const Case cases[] = {
        {5, 0, mark | 30 << 16 | 20 << 8 | 10},
        {6, 256, mark | 130 << 16 | 120 << 8 | 110},
        {7, 128, mark | 80 << 16 | 70 << 8 | 60},               // half way from image 0 to 1
        {8, 256 + 128, mark | 175 << 16 | 165 << 8 | 155},     // from image 1 to 2
        {9, 3 * 255, std::uint32_t(e.Plane(2)[std::size_t(5) * W + 9])},   // the last image as it is
    };
    for (const Case& k : cases)
        l.DepthAt(k.x, 5) = EdfEngine::kDecided | k.depth;
    ASSERT_TRUE(e.AssembleFromDepth());
    for (const Case& k : cases)
        EXPECT_EQ(std::uint32_t(e.Plane(EdfEngine::kResultPlane)[std::size_t(5) * W + k.x]), k.expected) << k.depth;
}

TEST(EdfDepthMap, SingleImageStaysItselfAndFlatStaysFlat)
{
    const int w = 64, h = 48;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(128); });
    Loaded one({flat}, w, h);
    ASSERT_TRUE(one.engine.FinishDepthMap(3, 5, 250, 750, 5));
    const Rows out = one.Result();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::uint8_t v) { return v == out[0]; }));

    const Rows textured = MakeRows(w, h, [](int x, int y) { return Grey(EdfDepthMapTexture(x, y)); });
    Loaded t({textured}, w, h);
    ASSERT_TRUE(t.engine.FinishDepthMap(3, 5, 250, 750, 5));
    const std::size_t pixels = std::size_t(t.engine.PaddedWidth()) * t.engine.PaddedHeight();
    // With one image the depth should stay near 0; a fraction is accepted, but 256 would already
    // name a second image.
    EXPECT_TRUE(std::all_of(t.Depth(), t.Depth() + pixels, [](std::int32_t v) { return Decided(v) && DepthOf(v) <= 255; }));
}

TEST(EdfDepthMap, JobOnTheBandStackKeepsEachBandSharp)
{
    const int w = 160, h = 200, band = h / kBands;
    const std::vector<Rows> stack = BandStack(w, h);
    std::vector<const std::uint8_t*> images;
    for (const Rows& r : stack)
        images.push_back(r.data());
    EdfJobRunner engine;
    engine.Start();
    const EdfParams params{{3, 5, 250, 750, 5, 0}};
    Rows output(RowBytes(w) * h, 0);
    Recorder r;
    engine.SubmitImages(images.data(), kBands, w, h, 3, &params, output.data(), &Recorder::Callback, r.User());
    ASSERT_TRUE(r.WaitEnd());
    ASSERT_FALSE(r.Statuses().empty());
    std::vector<int> statuses = r.Statuses();
    // Guards the iterator arithmetic below, as end() - 8 is invalid on a shorter list. Just the
    // last eight statuses are fixed by the test.
    ASSERT_GE(statuses.size(), 8u);
    EXPECT_EQ(std::vector<int>(statuses.end() - 8, statuses.end()), (std::vector<int>{20, 20, 35, 50, 65, 80, 100, 0}));

    // The fused bands are as sharp as one sharp image through the same job: the
    // high-boost raises both alike.
    const Rows sharp = MakeRows(w, h, [](int x, int y) { return Grey(EdfDepthMapTexture(x, y)); });
    Recorder single;
    Rows reference(RowBytes(w) * h, 0);
    const std::uint8_t* one[] = {sharp.data()};
    engine.SubmitImages(one, 1, w, h, 3, &params, reference.data(), &Recorder::Callback, single.User());
    ASSERT_TRUE(single.WaitEnd());
    engine.Shutdown();
    for (int i = 0; i < kBands; ++i) {
        const int y0 = i * band + 8, y1 = (i + 1) * band - 8;
        const double expected = EdfDepthMapLaplacianVariance(reference, w, y0, y1);
        EXPECT_NEAR(EdfDepthMapLaplacianVariance(output, w, y0, y1), expected, 0.15 * expected) << "band " << i;
    }
}

TEST(EdfDepthMap, ResultsDoNotDependOnWorkers)
{
    const int w = 330, h = 290;
    std::vector<Rows> stack;
    for (int i = 0; i < 4; ++i)
        stack.push_back(MakeRows(w, h, [&](int x, int y) {
            // Tiles of 40 x 30 pixels rotate through the four images, so each pixel is sharp in
            // exactly one of them.
            return Grey((x / 40 + y / 30) % 4 == i ? EdfDepthMapTexture(x, y) : BlurredTexture(x, y, w, h));
        }));
    Rows first;
    for (int workers : {0, 2, 4}) {
        Loaded l(stack, w, h, workers);
        EXPECT_EQ(l.engine.Workers(), workers);
        ASSERT_TRUE(l.engine.FinishDepthMap(3, 5, 250, 750, 5));
        const Rows out = l.Result();
        if (first.empty())
            first = out;
        else
            EXPECT_EQ(out, first) << workers;
    }
}

TEST(EdfDepthMap, ClearedRunFlagStopsAfterTheStepInProgress)
{
    const int w = 100, h = 100;
    Loaded l(BandStack(w, h), w, h);
    std::int32_t* result = l.engine.Plane(EdfEngine::kResultPlane);
    const std::size_t pixels = std::size_t(l.engine.PaddedWidth()) * l.engine.PaddedHeight();
    std::fill_n(result, pixels, 0);
    l.run = 0;
    // A stop is not a failure: the call returns true, so the return value alone does not tell a
    // stopped run from a finished one.
    EXPECT_TRUE(l.engine.FinishDepthMap(3, 5, 250, 750, 5));
    // Decided and voted, but neither filled nor assembled.
    EXPECT_GT(std::count(l.Depth(), l.Depth() + pixels, EdfEngine::kUndecided), 0);
    EXPECT_EQ(std::count(result, result + pixels, 0), std::ptrdiff_t(pixels));
    l.engine.Release();
    EXPECT_FALSE(l.engine.HasDepthPlans());
}

TEST(EdfDepthMap, JobsThatCannotRunAreRefusedBeforeAnyWork)
{
    const int w = 8, h = 8;
    const Rows flat = MakeRows(w, h, [](int, int) { return Grey(50); });
    std::vector<const std::uint8_t*> images(257, flat.data());
    struct Case
    {
        int count, lowpass;
    };
    EdfJobRunner engine;
    engine.Start();
    // A low-pass of 0 or less is refused, and so are 257 images: image 256 would need depth 65536,
    // beyond the 16 depth bits. The three jobs share one runner, so a refusal must leave it ready
    // for the next.
    for (const Case c : {Case{2, 0}, Case{2, -5}, Case{257, 250}}) {
        const EdfParams params{{3, 5, c.lowpass, 750, 5, 0}};
        Rows output(RowBytes(w) * h, 0);
        Recorder r;
        engine.SubmitImages(images.data(), c.count, w, h, 3, &params, output.data(), &Recorder::Callback, r.User());
        ASSERT_TRUE(r.WaitEnd());
        EXPECT_EQ(r.Statuses(), std::vector<int>{EDF_ERR_ALIGN}) << c.count << " " << c.lowpass;
    }
    engine.Shutdown();
}
