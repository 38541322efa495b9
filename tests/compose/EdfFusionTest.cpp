// Pyramid fusion, methods 0 (the sharpest detail wins) and 1 (details weighted by
// contrast energy), on stacks the tests synthesise.

#include "compose/edf/EdfEngine.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

struct EdfFusionGains
{
    int brightness = 100, foreground = 100, background = 100;
};

// `wide`: method 0 in 32-bit planes, the reference for its 16-bit ones.
Rows Fuse(const std::vector<Rows>& stack, int width, int height, int method, EdfFusionGains g = {}, int workers = -1,
          bool wide = false)
{
    std::vector<const std::uint8_t*> images;
    for (const Rows& r : stack)
        images.push_back(r.data());
    std::atomic<int> run{1};
    EdfEngine engine({.workers = workers, .wideSamples = wide});
    engine.Setup(false, &run, nullptr, 0);
    Rows out(RowBytes(width) * std::size_t(height), 0);
    EXPECT_TRUE(engine.LoadImages(images.data(), int(images.size()), width, height));
    EXPECT_EQ(engine.Workers(), workers < 0 ? 0 : workers);
    EXPECT_TRUE(engine.PrepareLevels(method));
    for (int i = 0; i < int(images.size()); ++i) {
        if (method == 1)
            engine.AddImageWeighted(i);
        else
            engine.AddImageMaximum(i);
    }
    if (method == 1)
        engine.FinishWeighted(g.brightness, g.foreground, g.background);
    else
        engine.FinishMaximum(g.brightness, g.foreground, g.background);
    engine.StoreResult(out.data());
    engine.Release();
    return out;
}

// A deterministic texture of fine and coarse structure.
int Texture(int x, int y)
{
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 40 + int(h % 120) + ((x / 16 + y / 16) % 2) * 50;
}

// 5 x 5 box blur of a grey function inside [x0, x1).
template <typename F>
int Blurred(F f, int x, int y, int width, int height)
{
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            sum += f(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1));
    return sum / 25;
}

// Variance of the Laplacian of the green channel over a region.
double LaplacianVariance(const Rows& rows, int width, int x0, int x1, int y0, int y1)
{
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int l = 4 * At(rows, width, x, y, 1) - At(rows, width, x - 1, y, 1) - At(rows, width, x + 1, y, 1)
                - At(rows, width, x, y - 1, 1) - At(rows, width, x, y + 1, 1);
            sum += l;
            sum2 += double(l) * l;
            ++n;
        }
    const double mean = sum / n;
    return sum2 / n - mean * mean;
}

double MeanAbsDifference(const Rows& a, const Rows& b, int width, int height, int channel)
{
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum += std::abs(At(a, width, x, y, channel) - At(b, width, x, y, channel));
    return sum / (double(width) * height);
}

int MaxAbsDifference(const Rows& a, const Rows& b)
{
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

} // namespace

TEST(EdfFusion, EqualConstantImagesGiveTheConstant)
{
    // Tiny and thin images included: their pyramids need more room than one plane.
    const int sizes[][2] = {{60, 40}, {1, 1}, {15, 1}, {2, 3}, {32, 32}, {1, 130}};
    for (int method : {0, 1})
        for (const auto& size : sizes)
            for (int value : {0, 1, 77, 255}) {
                const int w = size[0], h = size[1];
                const Rows flat = MakeRows(w, h, [&](int, int) { return Rgb{value, value / 2, 255 - value}; });
                const Rows fused = Fuse({flat, flat, flat}, w, h, method);
                EXPECT_EQ(fused, flat) << "method " << method << ", " << w << "x" << h << ", value " << value;
            }
}

TEST(EdfFusion, IdenticalFramesComeBackUnchanged)
{
    // A stack of one frame taken again and again holds nothing to choose between: with
    // the gains at 100 both rules must give the frame back, its coarse shading (a
    // gradient across the picture) as well as its fine detail and its noise.
    auto scene = [](int width, int height, int noise) {
        return [=](int x, int y) {
            const int disc = ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) < width * width / 36;
            const int grain = noise ? Texture(x, y) % (2 * noise + 1) - noise : 0;
            auto level = [&](int v) { return std::clamp(v + grain, 0, 255); };
            return Rgb{level(30 + 190 * x / width), level(200 - 150 * y / height - 60 * disc),
                       level(60 + 100 * (x + y) / (width + height) + 90 * disc)};
        };
    };
    struct Case
    {
        int width, height, count, noise;
    } cases[] = {
        {200, 150, 3, 0}, {200, 150, 3, 12}, {97, 61, 10, 0}, {97, 61, 10, 12}, {640, 48, 2, 6}, {300, 260, 4, 12},
    };
    for (const Case& c : cases) {
        const Rows frame = MakeRows(c.width, c.height, scene(c.width, c.height, c.noise));
        const std::vector<Rows> stack(std::size_t(c.count), frame);
        for (int method : {0, 1})
            EXPECT_LE(MaxAbsDifference(Fuse(stack, c.width, c.height, method), frame), 1)
                << "method " << method << ", " << c.count << " frames of " << c.width << "x" << c.height
                << ", noise " << c.noise;
    }
}

TEST(EdfFusion, EachHalfTakesTheSharperImage)
{
    const int w = 192, h = 128;
    auto sharp = [&](int x, int y) { return Texture(x, y); };
    auto grey = [](int v) { return Rgb{v, v, v}; };
    const Rows a = MakeRows(w, h, [&](int x, int y) { return grey(x < w / 2 ? sharp(x, y) : Blurred(sharp, x, y, w, h)); });
    const Rows b = MakeRows(w, h, [&](int x, int y) { return grey(x >= w / 2 ? sharp(x, y) : Blurred(sharp, x, y, w, h)); });
    const double left = LaplacianVariance(a, w, 8, w / 2 - 8, 8, h - 8);
    const double right = LaplacianVariance(b, w, w / 2 + 8, w - 8, 8, h - 8);
    for (int method : {0, 1}) {
        const Rows fused = Fuse({a, b}, w, h, method);
        EXPECT_NEAR(LaplacianVariance(fused, w, 8, w / 2 - 8, 8, h - 8), left, 0.1 * left) << method;
        EXPECT_NEAR(LaplacianVariance(fused, w, w / 2 + 8, w - 8, 8, h - 8), right, 0.1 * right) << method;
    }
}

TEST(EdfFusion, MaximumRuleKeepsTheEarlierImageOnEqualEnergy)
{
    // Both images have the same grey value everywhere, so the same contrast energy;
    // the texture lies in red for one and in green for the other.
    const int w = 64, h = 64;
    auto texture = [](int x, int y) { return ((x / 2 + y / 2) % 2) * 160 + 40; };
    const Rows a = MakeRows(w, h, [&](int x, int y) { return Rgb{120, 120, texture(x, y)}; });
    const Rows b = MakeRows(w, h, [&](int x, int y) { return Rgb{120, texture(x, y), 120}; });
    const Rows aAlone = Fuse({a}, w, h, 0);
    const Rows bAlone = Fuse({b}, w, h, 0);
    const Rows ab = Fuse({a, b}, w, h, 0);
    const Rows ba = Fuse({b, a}, w, h, 0);
    // Every channel keeps the first image's detail: A's textured red and flat green
    // first, B's flat red and textured green when B comes first.
    for (int c : {1, 2}) {
        EXPECT_LT(MeanAbsDifference(ab, aAlone, w, h, c), 2.0) << c;
        EXPECT_LT(MeanAbsDifference(ba, bAlone, w, h, c), 2.0) << c;
        EXPECT_GT(MeanAbsDifference(ab, ba, w, h, c), 30.0) << c;
    }
}

TEST(EdfFusion, SingleImageComesBackThroughTheFinish)
{
    const int w = 80, h = 56;
    const Rows image = MakeRows(w, h, [](int x, int y) { return Rgb{Texture(x, y), Texture(x + 5, y), Texture(x, y + 3)}; });
    for (int method : {0, 1}) {
        const Rows fused = Fuse({image}, w, h, method);
        for (int c = 0; c < 3; ++c)
            EXPECT_LT(MeanAbsDifference(fused, image, w, h, c), 0.5) << "method " << method << " channel " << c;
        // The gains act: a brightness of 50 halves the result.
        const Rows dim = Fuse({image}, w, h, method, {50, 100, 100});
        EXPECT_LT(MeanAbsDifference(dim, fused, w, h, 0), 0.55 * MeanAbsDifference(fused, Rows(fused.size(), 0), w, h, 0));
    }
}

TEST(EdfFusion, WeightedSumsOfDeepStacksDoNotOverflow)
{
    const int w = 32, h = 32;
    const Rows board = MakeRows(w, h, [](int x, int y) { const int v = (x + y) % 2 ? 255 : 0; return Rgb{v, v, v}; });
    const Rows alone = Fuse({board}, w, h, 1);
    const Rows deep = Fuse(std::vector<Rows>(200, board), w, h, 1);
    EXPECT_LE(MaxAbsDifference(deep, alone), 1);
}

TEST(EdfFusion, WorkersGiveByteIdenticalResults)
{
    struct Size
    {
        int width, height;
    } sizes[] = {{1000, 800}, {3000, 130}};
    for (const Size& s : sizes) {
        std::vector<Rows> stack;
        for (int i = 0; i < 4; ++i)
            stack.push_back(MakeRows(s.width, s.height, [&](int x, int y) {
                return Rgb{Texture(x + i, y), Texture(y, x * (i + 1)), (x * y + i * 37) % 256};
            }));
        for (int method : {0, 1}) {
            const Rows alone = Fuse(stack, s.width, s.height, method, {107, 125, 93}, 0);
            for (int workers : {2, 4})
                EXPECT_TRUE(Fuse(stack, s.width, s.height, method, {107, 125, 93}, workers) == alone)
                    << s.width << "x" << s.height << " method " << method << " workers " << workers;
        }
    }
}

TEST(EdfFusion, SixteenBitPlanesGiveTheResultOfThirtyTwoBitOnes)
{
    // Extremes included: a board of 0 and 255 gives the largest details and contrast
    // energies, the largest gains take the collapse furthest.
    auto board = [](int x, int y) { const int v = (x + y) % 2 ? 255 : 0; return Rgb{v, 255 - v, v}; };
    auto texture = [](int i) {
        return [i](int x, int y) { return Rgb{Texture(x + i, y), Texture(y, x * (i + 1)), (x * y + i * 37) % 256}; };
    };
    struct Case
    {
        int width, height, workers;
        EdfFusionGains gains;
    } cases[] = {
        {1, 1, 0, {100, 100, 100}}, {7, 5, 0, {240, 240, 240}}, {33, 17, 0, {10, 10, 10}},
        {131, 130, 0, {107, 240, 10}}, {130, 131, 0, {240, 10, 240}}, {1001, 130, 2, {240, 240, 240}},
    };
    for (const Case& c : cases) {
        std::vector<Rows> stack{MakeRows(c.width, c.height, board)};
        for (int i = 0; i < 4; ++i)
            stack.push_back(MakeRows(c.width, c.height, texture(i)));
        EXPECT_TRUE(Fuse(stack, c.width, c.height, 0, c.gains, c.workers)
                    == Fuse(stack, c.width, c.height, 0, c.gains, c.workers, true))
            << c.width << "x" << c.height << " gains " << c.gains.brightness << "/" << c.gains.foreground << "/"
            << c.gains.background;
    }
}

TEST(EdfFusion, MaximumRuleWorkspaceStaysUnderTwiceTheStack)
{
    // Ten drifting images aligned and fused: the images, the alignment's copy, the
    // pyramids and the collapse never hold more than twice the stack's pixels.
    const int w = 640, h = 480, count = 10;
    std::vector<Rows> stack;
    for (int i = 0; i < count; ++i)
        stack.push_back(MakeRows(w, h, [&](int x, int y) {
            return Rgb{Texture(x + i, y), Texture(x + i + 5, y + 1), Texture(x + i, y + 3)};
        }));
    std::vector<const std::uint8_t*> images;
    for (const Rows& r : stack)
        images.push_back(r.data());
    std::atomic<int> run{1};
    EdfEngine engine;
    engine.Setup(false, &run, nullptr, 0);
    ASSERT_TRUE(engine.LoadImages(images.data(), count, w, h));
    engine.Align(1, 0);
    ASSERT_TRUE(engine.PrepareLevels(0));
    for (int i = 0; i < count; ++i)
        engine.AddImageMaximum(i);
    EXPECT_TRUE(engine.FinishMaximum(100, 100, 100));
    const std::size_t pixels = std::size_t(count) * std::size_t(w) * std::size_t(h) * 3;
    EXPECT_LE(engine.PeakBytes(), 2 * pixels);
    EXPECT_GT(engine.PeakBytes(), pixels);
    engine.Release();
}
