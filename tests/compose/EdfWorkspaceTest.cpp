// The focus-stacking workspace: padded sizes, loading with the mirrored border, the
// pyramid level table and the worker rule.

#include "compose/edf/EdfEngine.h"
#include "tests/compose/EdfTestImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct Recorded
{
    std::vector<int> statuses;
};

void* Record(void*, std::int32_t, std::int32_t, std::uintptr_t user, std::int32_t status)
{
    reinterpret_cast<Recorded*>(user)->statuses.push_back(status);
    return nullptr;
}

} // namespace

TEST(EdfWorkspace, PaddedSizes)
{
    const int cases[][2] = {{100, 108}, {480, 512}, {640, 672}, {1000, 1024}, {1024, 1152}, {2048, 2304},
                            {1, 8}, {4, 8}, {5, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(EdfEngine::PaddedSize(c[0]), c[1]) << c[0];
    // Far from any cheap size the side is still a multiple of 4 that holds the frame.
    const int large = EdfEngine::PaddedSize(28000);
    EXPECT_GE(large, 28004);
    EXPECT_EQ(large % 4, 0);
}

TEST(EdfWorkspace, LoadingMirrorsTheBorderAndMarksIt)
{
    const int n = 100;
    // A feature in column 1 (one pixel inside the left edge) and row 1 (bottom-up).
    const Rows rows = MakeRows(n, n, [](int x, int y) {
        if (x == 1)
            return Rgb{200, 10, 20};
        if (y == 1)
            return Rgb{30, 40, 250};
        return Rgb{x, y, 7};
    });
    const std::uint8_t* images[] = {rows.data()};
    std::atomic<int> run{1};
    Recorded recorded;
    EdfEngine engine;
    engine.Setup(false, &run, Record, reinterpret_cast<std::uintptr_t>(&recorded));
    ASSERT_TRUE(engine.LoadImages(images, 1, n, n));
    EXPECT_EQ(recorded.statuses, (std::vector<int>{2, EDF_IMAGE_STORED, 2}));
    ASSERT_EQ(engine.PaddedWidth(), 108);
    ASSERT_EQ(engine.Border(), 4);
    EXPECT_EQ(engine.Workers(), 0);
    const std::int32_t* plane = engine.Plane(0);
    const int W = engine.PaddedWidth();
    auto value = [&](int x, int y) { return std::uint32_t(plane[y * W + x]); };
    auto rgbOf = [](std::uint32_t v) { return v & 0xFFFFFFu; };
    const int b = 4;
    const int row = b + 50;
    // Column 1 of the image reappears one pixel outside the left edge; the edge
    // column itself is not repeated.
    EXPECT_EQ(rgbOf(value(b - 1, row)), rgbOf(value(b + 1, row)));
    EXPECT_EQ(rgbOf(value(b + 1, row)), 20u << 16 | 10u << 8 | 200u);
    EXPECT_NE(rgbOf(value(b - 1, row)), rgbOf(value(b, row)));
    // The same for rows (the image's row 1 lies one row above the first plane row of
    // the image in memory order).
    EXPECT_EQ(rgbOf(value(b + 50, b - 1)), rgbOf(value(b + 50, b + 1)));
    // Right margin: column width - 2 mirrored to the first column after the image.
    EXPECT_EQ(rgbOf(value(b + n, row)), rgbOf(value(b + n - 2, row)));
    // Markers: 1 inside, 16 on every margin value (corners included).
    for (int y = 0; y < engine.PaddedHeight(); ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside = x >= b && x < b + n && y >= b && y < b + n;
            ASSERT_EQ(value(x, y) >> 24, inside ? 1u : 16u) << x << "," << y;
        }
    engine.Release();
    engine.Release();
}

TEST(EdfWorkspace, LevelTables)
{
    const EdfLevelTable square = EdfEngine::MakeLevels(1024, 1024);
    const int widths[] = {1028, 516, 260, 132, 68, 36, 20, 12, 8, 6};
    ASSERT_EQ(square.top, 9);
    for (int k = 0; k <= 9; ++k) {
        EXPECT_EQ(square.level[k].width, widths[k]) << k;
        EXPECT_EQ(square.level[k].height, widths[k]) << k;
    }
    EXPECT_EQ(square.level[10].width, 6);
    EXPECT_EQ(square.level[10].height, 6);

    // A wide flat image keeps adding levels until its width reaches 6 as well.
    const EdfLevelTable flat = EdfEngine::MakeLevels(EdfEngine::PaddedSize(4000), EdfEngine::PaddedSize(8));
    EXPECT_EQ(EdfEngine::PaddedSize(4000), 4096);
    EXPECT_EQ(EdfEngine::PaddedSize(8), 12);
    EXPECT_EQ(flat.top, 11);
    EXPECT_EQ(flat.level[11].width, 6);
    EXPECT_EQ(flat.level[11].height, 6);

    // No stack goes beyond level 25.
    EXPECT_EQ(EdfEngine::MakeLevels(1 << 28, 12).top, 25);
}

TEST(EdfWorkspace, WorkerRule)
{
    const int W = EdfEngine::PaddedSize(4000);
    const int H = EdfEngine::PaddedSize(3000);
    struct Case
    {
        int count, width, height, processors, workers;
    } cases[] = {
        {3, 4000, 3000, 8, 0},    // fewer than 4 images
        {4, 4000, 3000, 1, 0},
        {4, 4000, 3000, 2, 2},
        {4, 4000, 3000, 3, 2},    // odd counts are lowered by one
        {4, 4000, 3000, 4, 4},
        {4, 4000, 3000, 16, 4},
        {4, 100, 3000, 8, 0},     // narrower than 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdfEngine::WorkerCount(W, H, c.count, c.width, c.height, c.processors), c.workers)
            << c.count << " images, " << c.processors << " processors";
    // Four small images: not enough pixels for even two workers.
    EXPECT_EQ(EdfEngine::WorkerCount(1024, 1024, 4, 1000, 1000, 8), 0);
    EXPECT_EQ(EdfEngine::WorkerCount(1024, 1024, 8, 1000, 1000, 8), 2);
    EXPECT_EQ(EdfEngine::WorkerCount(1024, 1024, 16, 1000, 1000, 8), 4);
}

TEST(EdfWorkspace, LoadingStopsOnCancellationAndReleaseIsAlwaysSafe)
{
    const Rows rows = MakeRows(16, 16, [](int x, int y) { return Rgb{x, y, 0}; });
    const std::uint8_t* images[] = {rows.data(), rows.data(), rows.data()};
    std::atomic<int> run{0};
    Recorded recorded;
    EdfEngine engine;
    engine.Setup(false, &run, Record, reinterpret_cast<std::uintptr_t>(&recorded));
    engine.Release();
    EXPECT_FALSE(engine.LoadImages(images, 3, 16, 16));
    EXPECT_EQ(recorded.statuses, (std::vector<int>{EDF_ERR_CANCELLED}));
    engine.Release();

    recorded.statuses.clear();
    EdfEngine fresh;
    fresh.Setup(false, &run, Record, reinterpret_cast<std::uintptr_t>(&recorded));
    EXPECT_FALSE(fresh.PrepareLevels(0)) << "nothing loaded: no working plane";
    EXPECT_FALSE(fresh.LoadImages(images, 3, 0, 16));
    EXPECT_EQ(recorded.statuses, (std::vector<int>{EDF_ERR_MEMORY}));
}
