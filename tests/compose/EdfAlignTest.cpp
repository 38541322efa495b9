// Alignment of a loaded stack: gain equalisation, shift and scale (kind 1) and
// rotation (kind 2), on stacks synthesised from one smooth textured scene.

#include "compose/edf/EdfEngine.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A smooth but unambiguous scene, defined everywhere (also off the image).
Rgb EdfAlignScene(double x, double y)
{
    const double a = 128 + 50 * std::sin(x * 0.13) * std::cos(y * 0.11) + 30 * std::sin((x + 2 * y) * 0.031)
                     + 20 * std::cos((3 * x - y) * 0.047);
    const double b = 128 + 45 * std::cos(x * 0.09 + 1) * std::sin(y * 0.15) + 35 * std::sin((x - y) * 0.027);
    auto clamp = [](double v) { return std::max(0, std::min(255, int(std::lround(v)))); };
    return {clamp(a), clamp(b), clamp((a + b) / 2 + 10 * std::sin(y * 0.05))};
}

struct EdfAlignLoaded
{
    std::atomic<int> run{1};
    EdfEngine engine;
    std::vector<Rows> stack;

    EdfAlignLoaded(std::vector<Rows> rows, int width, int height, int workers = -1)
        : engine({.workers = workers}), stack(std::move(rows))
    {
        std::vector<const std::uint8_t*> images;
        for (const Rows& r : stack)
            images.push_back(r.data());
        engine.Setup(false, &run, nullptr, 0);
        EXPECT_TRUE(engine.LoadImages(images.data(), int(images.size()), width, height));
    }

    std::vector<std::int32_t> PlaneCopy(int i)
    {
        const std::int32_t* p = engine.Plane(i);
        return {p, p + std::size_t(engine.PaddedWidth()) * std::size_t(engine.PaddedHeight())};
    }

    // Image-area pixel (x, y) of plane i.
    std::uint32_t At(int i, int x, int y)
    {
        const int b = engine.Border();
        return std::uint32_t(engine.Plane(i)[std::size_t(b + y) * engine.PaddedWidth() + std::size_t(b + x)]);
    }
};

int Channel(std::uint32_t v, int c)
{
    return int((v >> (8 * c)) & 0xFF);
}

int MaxDifference(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(Channel(a, c) - Channel(b, c)));
    return d;
}

constexpr int kW = 320;
constexpr int kH = 240;

std::vector<Rows> DriftingStack(int count, int drift)
{
    std::vector<Rows> stack;
    for (int i = 0; i < count; ++i)
        stack.push_back(MakeRows(kW, kH, [&](int x, int y) { return EdfAlignScene(x - drift * i, y); }));
    return stack;
}

} // namespace

TEST(EdfAlign, IdenticalImagesStayByteIdentical)
{
    EdfAlignLoaded s(DriftingStack(3, 0), kW, kH);
    std::vector<std::vector<std::int32_t>> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(s.PlaneCopy(i));
    s.engine.Align(1, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.PlaneCopy(i), before[std::size_t(i)]) << "image " << i;
}

TEST(EdfAlign, DriftIsAlignedToTheLastImageAndOutsideColumnsAreMarked)
{
    const int count = 5;
    const int drift = 3;
    EdfAlignLoaded s(DriftingStack(count, drift), kW, kH);
    // The search and resampling alone: the gains of drifted images differ a little.
    std::vector<std::vector<std::uint32_t>> firstColumn(count);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < kH; ++y)
            firstColumn[std::size_t(i)].push_back(s.At(i, 0, y));
    s.engine.AlignShiftScale();
    ASSERT_EQ(s.run.load(), 1);
    const int last = count - 1;
    for (int i = 0; i < last; ++i) {
        const int missing = drift * (last - i);   // columns that came from outside image i
        int worst = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t v = s.At(i, x, y);
                if (x >= missing) {
                    worst = std::max(worst, MaxDifference(v, s.At(last, x, y)));
                    continue;
                }
                ASSERT_TRUE((v >> 24) & 16) << "image " << i << " column " << x;
                ASSERT_EQ(v & 0xFFFFFFu, firstColumn[std::size_t(i)][std::size_t(y)] & 0xFFFFFFu)
                    << "image " << i << " column " << x;
            }
        }
        EXPECT_LE(worst, 1) << "image " << i;
    }
}

TEST(EdfAlign, BreathingStackIsScaledToTheLastImage)
{
    // Each image 1 % larger about the plane's centre, and 2 pixels lower.
    EdfAlignLoaded probe({MakeRows(kW, kH, [](int, int) { return Rgb{0, 0, 0}; })}, kW, kH);
    const double cx = probe.engine.PaddedWidth() / 2 - probe.engine.Border();
    const double cy = probe.engine.PaddedHeight() / 2 - probe.engine.Border();
    const int count = 3;
    std::vector<Rows> stack;
    for (int i = 0; i < count; ++i) {
        const double s = 1.0 + 0.01 * i;
        stack.push_back(
            MakeRows(kW, kH, [&](int x, int y) { return EdfAlignScene(cx + (x - cx) / s, cy + (y - 2 * i - cy) / s); }));
    }
    EdfAlignLoaded s(std::move(stack), kW, kH);
    s.engine.AlignShiftScale();
    int worst = 0;
    for (int i = 0; i < count - 1; ++i)
        for (int y = 24; y < kH - 24; ++y)
            for (int x = 24; x < kW - 24; ++x)
                worst = std::max(worst, MaxDifference(s.At(i, x, y), s.At(count - 1, x, y)));
    // Scale steps of 2 / L leave up to half a pixel at the sides (the scene changes by
    // up to 10 levels per pixel); unaligned, the images differ by far more.
    EXPECT_LE(worst, 8);
}

TEST(EdfAlign, ResamplingKeepsFineDetailOfABreathingStack)
{
    // The scene with detail a few pixels fine on top, each image 1 % larger and
    // 1 pixel lower than the one before: resampled into the last image's geometry,
    // each image should show what the last one shows, the scene drawn there. A
    // bilinear resampling softens that detail wherever the source point falls
    // between pixels (by 10 % or more of its amplitude at half a pixel). The search
    // finds the scale in steps, so the images are compared by their detail, which a
    // misregistration of a fraction of a pixel leaves as it is.
    EdfAlignLoaded probe({MakeRows(kW, kH, [](int, int) { return Rgb{0, 0, 0}; })}, kW, kH);
    const double cx = probe.engine.PaddedWidth() / 2 - probe.engine.Border();
    const double cy = probe.engine.PaddedHeight() / 2 - probe.engine.Border();
    auto scene = [](double x, double y) {
        Rgb c = EdfAlignScene(x, y);
        const double fine = 24 * std::sin(0.9 * x + 0.4 * y) + 16 * std::cos(0.7 * y - 0.3 * x);
        for (int& v : c)
            v = std::max(0, std::min(255, int(std::lround(v * 0.7 + 38 + fine))));
        return c;
    };
    const int count = 3;
    std::vector<Rows> stack;
    for (int i = 0; i < count; ++i) {
        const double s = 1.0 + 0.01 * i;
        stack.push_back(MakeRows(kW, kH, [&](int x, int y) { return scene(cx + (x - cx) / s, cy + (y - i - cy) / s); }));
    }
    EdfAlignLoaded s(std::move(stack), kW, kH);
    s.engine.AlignShiftScale();
    ASSERT_EQ(s.run.load(), 1);
    // The energy of the finest detail (squared Laplacian).
    auto detail = [&](int i) {
        double energy = 0;
        for (int y = 16; y < kH - 16; ++y)
            for (int x = 16; x < kW - 16; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int l = 4 * Channel(s.At(i, x, y), c) - Channel(s.At(i, x - 1, y), c)
                                  - Channel(s.At(i, x + 1, y), c) - Channel(s.At(i, x, y - 1), c)
                                  - Channel(s.At(i, x, y + 1), c);
                    energy += double(l) * l;
                }
        return energy;
    };
    const double truth = detail(count - 1);
    // Bilinear weights kept 85 % of it here, the cubic ones 97 %.
    for (int i = 0; i < count - 1; ++i)
        EXPECT_NEAR(detail(i) / truth, 1.0, 0.06) << "image " << i;
}

TEST(EdfAlign, GainsMatchTheLastImage)
{
    const double factor[] = {0.8, 1.0, 1.2};
    std::vector<Rows> stack;
    for (double f : factor)
        stack.push_back(MakeRows(kW, kH, [&](int x, int y) {
            Rgb c = EdfAlignScene(x, y);
            for (int& v : c)
                v = std::min(255, int(v * f * 0.8));
            return c;
        }));
    EdfAlignLoaded s(std::move(stack), kW, kH);
    s.engine.EqualiseGains();
    const int W = s.engine.PaddedWidth(), H = s.engine.PaddedHeight();
    auto sums = [&](int i) {
        std::array<double, 3> t{};
        for (int y = 0; y < H; y += H / 100 + 1)
            for (int x = 0; x < W; x += W / 100 + 1)
                for (int c = 0; c < 3; ++c)
                    t[std::size_t(c)] += Channel(std::uint32_t(s.engine.Plane(i)[std::size_t(y) * W + x]), c);
        return t;
    };
    const auto reference = sums(2);
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c)
            // Gains in 64ths and truncated tables: within 1/64 and a rounding step.
            EXPECT_NEAR(sums(i)[std::size_t(c)] / reference[std::size_t(c)], 1.0, 0.02) << i << "/" << c;
}

TEST(EdfAlign, RotationIsFoundAndResampled)
{
    // Rotate about the plane's centre, which the engine turns about.
    EdfAlignLoaded probe({MakeRows(kW, kH, [](int, int) { return Rgb{0, 0, 0}; })}, kW, kH);
    const double cx = probe.engine.PaddedWidth() / 2 - probe.engine.Border();
    const double cy = probe.engine.PaddedHeight() / 2 - probe.engine.Border();
    const double t = 0.5 * M_PI / 180;
    std::vector<Rows> stack;
    stack.push_back(MakeRows(kW, kH, [](int x, int y) { return EdfAlignScene(x, y); }));
    stack.push_back(MakeRows(kW, kH, [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        return EdfAlignScene(cx + dx * std::cos(t) - dy * std::sin(t), cy + dx * std::sin(t) + dy * std::cos(t));
    }));
    EdfAlignLoaded s(std::move(stack), kW, kH);
    EXPECT_NEAR(EdfEngine::FirstAngleStep(10 * 10), 0.0202, 0.00005);   // maxAngle 10: 1.0 degree
    s.engine.Align(2, 10);
    ASSERT_EQ(s.run.load(), 1);
    const int r = std::min(kW, kH) / 2 - 24;
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= double(r) * r)
                worst = std::max(worst, MaxDifference(s.At(0, x, y), s.At(1, x, y)));
    EXPECT_LE(worst, 2);
}

TEST(EdfAlign, WorkerCountDoesNotChangeTheResult)
{
    for (int kind : {1, 2}) {
        std::vector<std::vector<std::int32_t>> reference;
        for (int workers : {0, 2, 4}) {
            EdfAlignLoaded s(DriftingStack(3, 2), kW, kH, workers);
            s.engine.Align(kind, 5);
            std::vector<std::vector<std::int32_t>> planes;
            for (int i = 0; i < 3; ++i)
                planes.push_back(s.PlaneCopy(i));
            if (reference.empty())
                reference = planes;
            else
                EXPECT_TRUE(planes == reference) << "kind " << kind << ", " << workers << " workers";
        }
    }
}

TEST(EdfAlign, ClearingTheRunFlagEndsTheSearchEarly)
{
    for (int kind : {1, 2}) {
        for (int workers : {0, 2}) {
            EdfAlignLoaded s(DriftingStack(4, 3), kW, kH, workers);
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                s.run = 0;
            });
            s.engine.Align(kind, 10);
            stopper.join();
            EXPECT_TRUE(s.engine.Cancelled());
            s.engine.Release();
        }
    }
}

namespace {

struct DriftCase
{
    const char* name;
    double dx;       // pixels a frame
    double dy;
    double growth;   // magnification a frame, about the image's centre
    int width;
    int height;
};

void PrintTo(const DriftCase& c, std::ostream* os)
{
    *os << c.name;
}

// How far image i's pixels sit from the last image's in a window, in pixels: the
// least-squares offset d with A(x) ~ B(x + d) on the grey values.
std::array<double, 2> WindowOffset(EdfAlignLoaded& s, int i, int last, int x0, int y0, int side)
{
    auto grey = [&](int image, int x, int y) {
        const std::uint32_t v = s.At(image, x, y);
        return double(Channel(v, 0) + Channel(v, 1) + Channel(v, 2));
    };
    double a = 0, b = 0, c = 0, p = 0, q = 0;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const double gx = (grey(last, x + 1, y) - grey(last, x - 1, y)) / 2;
            const double gy = (grey(last, x, y + 1) - grey(last, x, y - 1)) / 2;
            const double e = grey(i, x, y) - grey(last, x, y);
            a += gx * gx;
            b += gx * gy;
            c += gy * gy;
            p += gx * e;
            q += gy * e;
        }
    const double det = a * c - b * b;
    return {(c * p - b * q) / det, (a * q - b * p) / det};
}

class EdfDriftAlign : public testing::TestWithParam<DriftCase> {};

} // namespace

// Focus stacks drift while they magnify (the focus drive tilts, the optics breathe
// about the middle of the picture). Each image must land on the last one within a
// fifth of a pixel everywhere, also the first image, farthest from the last, at the
// corners, where a scale error shows most.
TEST_P(EdfDriftAlign, EveryImageLandsOnTheLastWithinAFifthOfAPixel)
{
    const DriftCase& k = GetParam();
    const int count = 8;
    const double cx = (k.width - 1) / 2.0, cy = (k.height - 1) / 2.0;
    auto scene = [](double x, double y) {
        Rgb c = EdfAlignScene(x, y);
        const double fine = 20 * std::sin(0.45 * x + 0.2 * y) + 14 * std::cos(0.35 * y - 0.15 * x);
        for (int& v : c)
            v = std::max(0, std::min(255, int(std::lround(v * 0.75 + 32 + fine))));
        return c;
    };
    std::vector<Rows> stack;
    for (int i = 0; i < count; ++i) {
        const double s = std::pow(1.0 + k.growth, i);
        stack.push_back(MakeRows(k.width, k.height, [&](int x, int y) {
            return scene((x - cx) / s + cx - k.dx * i, (y - cy) / s + cy - k.dy * i);
        }));
    }
    EdfAlignLoaded s(std::move(stack), k.width, k.height);
    s.engine.AlignShiftScale();
    ASSERT_EQ(s.run.load(), 1);
    const int side = 48;
    const int last = count - 1;
    // Windows at the middle and near the four corners, clear of what came from
    // outside the first image.
    const int mx = k.width / 2 - side / 2, my = k.height / 2 - side / 2;
    const int lx = k.width / 8 + 8, ly = k.height / 8 + 8;
    const int rx = k.width - k.width / 8 - 8 - side, ry = k.height - k.height / 8 - 8 - side;
    const std::array<std::array<int, 2>, 5> windows{{{mx, my}, {lx, ly}, {rx, ly}, {lx, ry}, {rx, ry}}};
    for (int i = 0; i < last; ++i)
        for (const auto& w : windows) {
            const auto d = WindowOffset(s, i, last, w[0], w[1], side);
            EXPECT_LE(std::hypot(d[0], d[1]), 0.2)
                << "image " << i << " window at " << w[0] << "," << w[1] << ": off by " << d[0] << ", " << d[1];
        }
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, EdfDriftAlign,
    testing::Values(DriftCase{"DownWhileGrowing", 0, 1, 0.004, 480, 360},
                    DriftCase{"RightWhileGrowing", 1, 0, 0.004, 480, 360},
                    DriftCase{"DiagonalWhileGrowing", 1, 1, 0.004, 480, 360},
                    DriftCase{"UpWhileShrinking", 0, -1, -0.004, 480, 360},
                    DriftCase{"FractionsWhileGrowing", 0.6, -0.35, 0.003, 400, 300},
                    DriftCase{"TallPictureDownWhileGrowing", 0, 1.5, 0.004, 300, 420}),
    [](const testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });
