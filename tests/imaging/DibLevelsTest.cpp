/*
 * Checks level adjustments on packed images: curves, range stretching, thresholds, pseudo-colour
 * and channel counts. Most tests run over several depths, because an indexed image is adjusted
 * through its colour table while a 24-bit one is adjusted in its pixels. Small images are built
 * with a table and a per-pixel function, passed to the operation, and then read back from the
 * table or the rows. Most operations work in place, but the threshold takes the address of the
 * image pointer and may replace the block, so ownership is released before that call and taken up
 * again after it.
 */
#include "imaging/DibLevels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The fields of RGBQUAD run blue, green, red, reserved, which is also the order of the braces used
// throughout the tests.
RGBQUAD Grey(int v) { return RGBQUAD{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0}; }

// The reserved byte is left out of the comparison; where it matters, a test checks it separately.
bool Same(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

// An image of the depth with its table (for indexed images) and pixels set by
// `index` (an index, or a grey level at 24 bits) of pixel (x, y).
template <typename F>
DibHandle Image(int width, int height, int bits, std::vector<RGBQUAD> table, F index)
{
    // The table size is passed on as the number of colours, so an indexed image can have fewer
    // entries than its depth allows. At 24 bits the count is 0.
    DibHandle dib(DibCreate(width, height, bits, bits == 24 ? 0 : std::uint32_t(table.size())));
    if (!table.empty())
        std::memcpy(DibColorTable(dib.get()), table.data(), table.size() * sizeof(RGBQUAD));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            const int v = index(x, y);
            switch (bits) {
            // The leftmost pixel is the highest bit, so x = 0 sets bit 7 and x = 9 sets bit 6 of
            // the second byte. Bits are merged with OR, which relies on the new image starting
            // with zeroed pixels.
            case 1: row[x / 8] = std::uint8_t(row[x / 8] | (v & 1) << (7 - x % 8)); break;
            // Two pixels share a byte, with the even column in the high half.
            case 4: row[x / 2] = std::uint8_t(row[x / 2] | (x % 2 ? v & 15 : (v & 15) << 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            default: std::memset(row + 3 * x, v, 3);
            }
        }
    }
    return dib;
}

std::uint8_t* Px(PackedDib* dib, int x, int y) { return DibRow(dib, y) + 3 * x; }

// The four curves: master = 255 - v (high bits set, only the low byte counts),
// red = v / 2, green = v, blue = 255.
std::vector<std::int32_t> Curves()
{
    std::vector<std::int32_t> c(4 * 256);
    for (int v = 0; v < 256; ++v) {
        // The curves lie one after another in blocks of 256: master, red, green, blue. An entry
        // such as 0x77FF for v = 0 must be read as 255.
        c[std::size_t(v)] = 0x7700 | (255 - v);
        c[std::size_t(256 + v)] = v / 2;
        c[std::size_t(512 + v)] = v;
        c[std::size_t(768 + v)] = 255;
    }
    return c;
}

} // namespace

TEST(DibApplyCurves, TablesAndPixelsByDepth)
{
    const std::vector<std::int32_t> curves = Curves();
    struct Case
    {
        const char* what;
        int bits;
        std::vector<RGBQUAD> table;
        RGBQUAD entry0After; // table entry 0 afterwards (or pixel (0, 0) at 24 bits)
    };
    // The reversed table is grey at each entry but runs downwards, and the colour table varies in
    // blue alone. They lead an 8-bit image down two different paths.
    std::vector<RGBQUAD> reversed(256);
    std::vector<RGBQUAD> colour(256);
    for (int i = 0; i < 256; ++i) {
        reversed[std::size_t(i)] = Grey(255 - i);
        colour[std::size_t(i)] = RGBQUAD{std::uint8_t(i), 10, 20, 9};
    }
    // For the colour table, entry 0 starts as blue 0, green 10, red 20. The master curve gives
    // 255, 245, 235, and the channel curves then give 255, 245 and 235 / 2 = 117. In the 1-bit and
    // 4-bit rows the master curve alone is applied: red 200 becomes 55 and is not halved. An 8-bit
    // image with a short table is left as it is, yet the call still returns 1.
    const Case cases[] = {
        // Grey but not the ramp: the master curve itself becomes the table.
        {"grey 8-bit", 8, reversed, Grey(255)},
        // Master, then blue 255, green v, red v / 2.
        {"colour 8-bit", 8, colour, RGBQUAD{255, 245, 117, 0}},
        {"1-bit", 1, {RGBQUAD{0, 100, 200, 0}, Grey(255)}, RGBQUAD{255, 155, 55, 0}},
        {"4-bit", 4, std::vector<RGBQUAD>(16, RGBQUAD{1, 2, 3, 0}), RGBQUAD{254, 253, 252, 0}},
        {"8-bit with 16 entries stays", 8, std::vector<RGBQUAD>(16, RGBQUAD{1, 2, 3, 0}), RGBQUAD{1, 2, 3, 0}},
        {"24-bit", 24, {}, RGBQUAD{255, 195, 97, 0}},
    };
    for (const Case& c : cases) {
        // The 60 in column 0 matters at 24 bits, where pixel (0, 0) is checked: 255 - 60 = 195,
        // and red is halved to 97. At the other depths the check looks at the table.
        DibHandle image = Image(5, 3, c.bits, c.table, [](int x, int) { return x == 0 ? 60 : x; });
        ASSERT_EQ(DibApplyCurves(image.get(), curves.data()), 1) << c.what;
        if (c.bits == 24) {
            const std::uint8_t* p = Px(image.get(), 0, 0);
            EXPECT_TRUE(Same(RGBQUAD{p[0], p[1], p[2], 0}, c.entry0After)) << c.what << " " << int(p[0]) << ","
                                                                           << int(p[1]) << "," << int(p[2]);
        } else {
            const RGBQUAD e = DibColorTable(image.get())[0];
            EXPECT_TRUE(Same(e, c.entry0After)) << c.what << " " << int(e.rgbBlue) << "," << int(e.rgbGreen) << ","
                                                << int(e.rgbRed);
        }
    }
    DibHandle grey = Image(2, 2, 8, reversed, [](int, int) { return 0; });
    ASSERT_EQ(DibApplyCurves(grey.get(), curves.data()), 1);
    // The curve is indexed by the entry's position, not by its grey. Entry 0 holds 255 and must
    // end as master[0] = 255; passing its grey through the curve would give 0.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(Same(DibColorTable(grey.get())[i], Grey(255 - i))) << i;
    EXPECT_EQ(DibApplyCurves(nullptr, curves.data()), 0);
}

TEST(DibApplyRange, StretchesAndWidensAnEmptyOrInvertedRange)
{
    struct Case
    {
        int low, high;
        int highAfter;
        std::array<int, 4> in, out;
    };
    // Within the range a level maps to (v - low) * 255 / (high - low), truncated: 100 in 50..150
    // gives 127. If high is not above low, it becomes low + 1, which turns the stretch into a
    // step: low itself goes to 0 and the next level to 255.
    const Case cases[] = {
        {50, 150, 150, {49, 50, 100, 151}, {0, 0, 127, 255}},
        {100, 100, 101, {99, 100, 101, 102}, {0, 0, 255, 255}},
        {150, 100, 151, {149, 150, 151, 152}, {0, 0, 255, 255}}, // would have inverted the image
    };
    for (const Case& c : cases) {
        DibHandle image = Image(4, 1, 24, {}, [&](int x, int) { return c.in[std::size_t(x)]; });
        int low = c.low;
        int high = c.high;
        ASSERT_EQ(DibApplyRange(image.get(), &low, &high), 1);
        EXPECT_EQ(high, c.highAfter);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(image.get(), x, 0)[1], c.out[std::size_t(x)]) << c.low << "," << c.high << " " << x;

        DibHandle indexed = Image(1, 1, 8, {Grey(c.in[0]), Grey(c.in[2]), Grey(c.in[3])}, [](int, int) { return 0; });
        // Both bounds are set again because the first call may have written a widened high bound
        // back through its pointer.
        low = c.low;
        high = c.high;
        ASSERT_EQ(DibApplyRange(indexed.get(), &low, &high), 1);
        EXPECT_EQ(DibColorTable(indexed.get())[1].rgbRed, c.out[2]);
    }
    DibHandle deep(DibCreate(2, 2, 32));
    int low = 0;
    int high = 10;
    EXPECT_EQ(DibApplyRange(deep.get(), &low, &high), 0);
}

TEST(DibAutoRange, TakesTheSmallestBoundsOfTheChannels)
{
    // 200 pixels: 99 black, one at 100, 100 at blue 201, green 241, red 251: the
    // high bounds are 200, 240 and 250, and 200 is taken.
    DibHandle image(DibCreate(20, 10, 24));
    // Pixel 99 is the single mid-grey one, at column 19 of row 4. The bright pixels start at index
    // 100, which is column 0 of row 5.
    for (int i = 0; i < 200; ++i) {
        std::uint8_t* p = Px(image.get(), i % 20, i / 20);
        if (i == 99)
            std::memset(p, 100, 3);
        else if (i >= 100)
            p[0] = 201, p[1] = 241, p[2] = 251;
    }
    int low = -1;
    int high = -1;
    ASSERT_EQ(DibAutoRange(image.get(), &low, &high), 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(Px(image.get(), 19, 4)[0], 127); // pixel 99: 100 * 255 / 200
    EXPECT_EQ(Px(image.get(), 0, 5)[0], 255);

    // Table entries count once each, whatever the pixels: 16 entries 10, 20 .. 160
    // give low 10 and high 159.
    std::vector<RGBQUAD> table;
    for (int i = 1; i <= 16; ++i)
        table.push_back(Grey(10 * i));
    DibHandle indexed = Image(8, 2, 4, table, [](int, int) { return 0; });
    ASSERT_EQ(DibAutoRange(indexed.get(), &low, &high), 1);
    EXPECT_EQ(low, 10);
    // The highest entry is 160 and the bound lies one below it, as with 201 and 200 above. Entry 7
    // holds 80 and becomes 70 * 255 / 149 = 119, while the last entry is past the bound and is
    // clipped to 255.
    EXPECT_EQ(high, 159);
    EXPECT_EQ(DibColorTable(indexed.get())[0].rgbGreen, 0);
    EXPECT_EQ(DibColorTable(indexed.get())[7].rgbGreen, 119);
    EXPECT_EQ(DibColorTable(indexed.get())[15].rgbGreen, 255);

    // A uniform image: the high bound falls below the low one; widened, not inverted.
    DibHandle uniform = Image(4, 4, 24, {}, [](int, int) { return 100; });
    ASSERT_EQ(DibAutoRange(uniform.get(), &low, &high), 1);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 101);
    EXPECT_EQ(Px(uniform.get(), 0, 0)[0], 0);
}

TEST(DibThreshold, MakesABlackAndWhiteImage)
{
    struct Case
    {
        const char* what;
        int bits;
        int threshold;
        int level; // grey of pixel 0 (its entry in indexed images)
        int bit;   // its bit afterwards
    };
    // A level equal to the threshold does not give the same bit at each threshold: at 8 bits it is
    // black for 128 and white for 129. The rows pin both results down.
    const Case cases[] = {
        {"8-bit equal at 128", 8, 128, 128, 0}, {"8-bit equal at 129", 8, 129, 129, 1},
        {"8-bit above", 8, 128, 129, 1},        {"24-bit equal at 128", 24, 128, 128, 0},
        {"24-bit below", 24, 200, 199, 0},      {"4-bit above", 4, 10, 11, 1},
    };
    for (const Case& c : cases) {
        std::vector<RGBQUAD> table;
        if (c.bits != 24)
            for (int i = 0; i < (1 << c.bits); ++i)
                table.push_back(Grey(i == 0 ? c.level : 255));
        // Pixel 0 of each row carries the level under test and the others are 255, so the
        // remaining bits must come out white whatever the threshold here.
        DibHandle source = Image(10, 2, c.bits, table, [&](int x, int) { return c.bits == 24 ? (x ? 255 : c.level) : (x ? 1 : 0); });
        source->biXPelsPerMeter = 1234;
        // The call can swap the block behind the pointer, so the handle must let go first;
        // otherwise it would still own the old address.
        PackedDib* slot = source.release();
        ASSERT_EQ(DibThreshold(&slot, c.threshold), 1) << c.what;
        DibHandle result(slot);
        ASSERT_EQ(result->biBitCount, 1);
        EXPECT_EQ(result->biClrUsed, 2u);
        EXPECT_EQ(result->biXPelsPerMeter, 1234);
        // The block must have the size that its new 1-bit header calls for, with nothing left over
        // from the deeper source.
        EXPECT_EQ(DibBlockSize(result.get()), DibComputeSize(result.get()));
        EXPECT_TRUE(Same(DibColorTable(result.get())[0], Grey(0)));
        EXPECT_TRUE(Same(DibColorTable(result.get())[1], Grey(255)));
        // Pixel 0 is the top bit of the first byte. The mask on the second row covers pixels 1 to
        // 7, which are white in each case.
        EXPECT_EQ(DibRow(result.get(), 0)[0] >> 7, c.bit) << c.what;
        EXPECT_EQ(DibRow(result.get(), 1)[0] & 0x7F, 0x7F) << c.what;
    }
    // 1 bit: the entries turn black or white (equal at 128 is white), the bits stay.
    DibHandle mono = Image(9, 1, 1, {Grey(128), Grey(127)}, [](int x, int) { return x % 2; });
    PackedDib* slot = mono.release();
    ASSERT_EQ(DibThreshold(&slot, 128), 1);
    DibHandle result(slot);
    EXPECT_TRUE(Same(DibColorTable(result.get())[0], Grey(255)));
    EXPECT_TRUE(Same(DibColorTable(result.get())[1], Grey(0)));
    // Columns alternate 0, 1, 0, 1 and so on, which packs to 0x55. The picture still changes,
    // because entry 0 is now white and entry 1 black.
    EXPECT_EQ(DibRow(result.get(), 0)[0], 0x55);

    DibHandle kept = Image(4, 4, 24, {}, [](int, int) { return 9; });
    PackedDib* same = kept.get();
    // Must come after the image is built, since building it allocates too. When the new block
    // cannot be allocated, the call returns 0 and the pointer still refers to the source, which
    // the handle never gave up.
    DibFailNextAllocation();
    EXPECT_EQ(DibThreshold(&same, 5), 0);
    EXPECT_EQ(same, kept.get());
    DibHandle deep(DibCreate(2, 2, 48));
    same = deep.get();
    EXPECT_EQ(DibThreshold(&same, 5), 0);
}

TEST(DibMedianLuminance, NearestLevelToHalfThePixels)
{
    struct Case
    {
        int bits;
        int a, b; // grey of the left and the right half
        int median;
    };
    // With half the pixels at 10 and half at 200, the cumulative count is exactly half at each
    // level from 10 to 199, and the highest of these is expected. An all-black image is expected
    // to give 1, while 0 is the result for a depth that is not handled, as checked below.
    const Case cases[] = {{24, 10, 200, 199}, {8, 10, 200, 199}, {24, 128, 128, 128}, {1, 77, 77, 77}, {24, 0, 0, 1}};
    for (const Case& c : cases) {
        std::vector<RGBQUAD> table;
        if (c.bits != 24)
            for (int i = 0; i < (1 << c.bits); ++i)
                table.push_back(Grey(i == 0 ? c.a : c.b));
        DibHandle image = Image(6, 3, c.bits, table, [&](int x, int) {
            return c.bits == 24 ? (x < 3 ? c.a : c.b) : (x < 3 ? 0 : 1);
        });
        EXPECT_EQ(DibMedianLuminance(image.get()), c.median) << c.bits << " " << c.a << "/" << c.b;
    }
    DibHandle deep(DibCreate(2, 2, 48));
    EXPECT_EQ(DibMedianLuminance(deep.get()), 0);
}

// A noisy dark background with a few bright discs covering a sixth of it: the
// level must part the discs from the background. The median lies inside the
// background's noise and would turn half of it white.
TEST(DibAutoThreshold, PartsBrightDiscsFromANoisyBackground)
{
    constexpr int kWidth = 210, kHeight = 140, kRadius = 11;
    // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. The top byte
    // is reduced to 0..24 and shifted to be centred on zero.
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24) % 25 - 12; // -12..12
    };
    auto inDisc = [](int x, int y) {
        // 7 x 2 discs on a grid of 30 x 70 pixels.
        const int cx = 15 + x / 30 * 30, cy = 35 + y / 70 * 70;
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
    };
    int discPixels = 0;
    DibHandle image = Image(kWidth, kHeight, 24, {}, [&](int x, int y) {
        // The count relies on Image calling this once per pixel. It is checked afterwards to be
        // under a fifth of the image, so that the median has to fall in the background.
        discPixels += inDisc(x, y);
        return (inDisc(x, y) ? 200 : 30) + noise();
    });
    ASSERT_LT(discPixels * 5, kWidth * kHeight);

    const int level = DibAutoThreshold(image.get());
    // The background spans 18 to 42 and the discs 188 to 212, so a level strictly between 42 and
    // 188 parts them without a single wrong pixel, which the loop at the end confirms.
    EXPECT_GT(level, 30 + 12);
    EXPECT_LT(level, 200 - 12);
    EXPECT_LT(DibMedianLuminance(image.get()), 30 + 12) << "the median stays in the background";

    PackedDib* block = image.release();
    ASSERT_EQ(DibThreshold(&block, level), 1);
    const DibHandle binary(block);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool white = (DibRow(binary.get(), y)[x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(white, inDisc(x, y)) << x << "," << y;
        }
}

TEST(DibAutoThreshold, HistogramsWithoutTwoClassesAndOtherDepths)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::uint64_t>> bins; // level, count
        int level;
    };
    // With two levels the result is the midpoint, (10 + 200) / 2 = 105, however uneven the counts
    // are. With three, 10 and 20 form one class, and the cut is halfway between 20 and 200, at
    // 110. An empty histogram gives 0, and a single level gives itself.
    const Case cases[] = {
        {"empty", {}, 0},
        {"one level", {{77, 50}}, 77},
        {"two levels split in the middle of the gap", {{10, 900}, {200, 100}}, 105},
        {"a third level joins its nearer side", {{10, 500}, {20, 500}, {200, 500}}, 110},
    };
    for (const Case& c : cases) {
        std::array<std::uint64_t, 256> histogram{};
        for (const auto& [level, count] : c.bins)
            histogram[std::size_t(level)] = count;
        EXPECT_EQ(OtsuLevel(histogram), c.level) << c.name;
    }
    // Indexed pictures through their table; depths without luminance give 0.
    DibHandle indexed = Image(8, 2, 4, {Grey(20), Grey(200)}, [](int x, int) { return x < 6 ? 0 : 1; });
    // The pixels use entries 0 and 1, which hold 20 and 200, so the midpoint is again 110.
    EXPECT_EQ(DibAutoThreshold(indexed.get()), 110);
    DibHandle deep(DibCreate(2, 2, 48));
    EXPECT_EQ(DibAutoThreshold(deep.get()), 0);
}

TEST(DibApplyPseudoColor, OnlyGreyTables)
{
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[std::size_t(i)] = RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), 7, 99};
    // DibCreate gives an 8-bit image a grey table, which is the condition for the first call to
    // succeed. That call replaces the table with colours, so repeating it must fail.
    DibHandle grey(DibCreate(3, 3, 8));
    ASSERT_EQ(DibApplyPseudoColor(grey.get(), colours.data()), 1);
    EXPECT_TRUE(Same(DibColorTable(grey.get())[10], RGBQUAD{10, 245, 7, 0}));
    // The source entries carry 99 in the reserved byte, which must not be copied into the table.
    EXPECT_EQ(DibColorTable(grey.get())[10].rgbReserved, 0);
    // Now a colour table, and a 24-bit image has none.
    EXPECT_EQ(DibApplyPseudoColor(grey.get(), colours.data()), 0);
    DibHandle rgb(DibCreate(3, 3, 24));
    EXPECT_EQ(DibApplyPseudoColor(rgb.get(), colours.data()), 0);
}

TEST(DibChannelHistogram, CountsAChannelOrGreysWhatItCounts)
{
    std::array<std::uint32_t, 256> counters{};
    DibHandle rgb(DibCreate(4, 2, 24));
    for (int i = 0; i < 8; ++i) {
        std::uint8_t* p = Px(rgb.get(), i % 4, i / 4);
        p[0] = 10, p[1] = 20, p[2] = i < 5 ? 30 : 40;
    }
    // Kinds 1, 2 and 3 count red, green and blue. These calls leave the pixels alone, so they can
    // run one after another on the same image; kind 4 has to come last.
    const struct
    {
        int kind;
        int level;
        std::uint32_t count;
    } kinds[] = {{1, 30, 5}, {1, 40, 3}, {2, 20, 8}, {3, 10, 8}};
    for (const auto& k : kinds) {
        // Filling with 7 first shows that the call clears the counters instead of adding to them.
        counters.fill(7);
        ASSERT_EQ(DibChannelHistogram(rgb.get(), counters.data(), k.kind), 1);
        EXPECT_EQ(counters[std::size_t(k.level)], k.count) << k.kind;
        EXPECT_EQ(counters[0], 0u);
    }
    // Grey levels (30 r + 59 g + 11 b) / 100, truncated: 21 and 24; the image
    // turns grey.
    ASSERT_EQ(DibChannelHistogram(rgb.get(), counters.data(), 4), 1);
    EXPECT_EQ(counters[21], 5u);
    EXPECT_EQ(counters[24], 3u);
    EXPECT_EQ(Px(rgb.get(), 0, 0)[0], 21);
    EXPECT_EQ(Px(rgb.get(), 0, 0)[2], 21);

    // Each entry is pure red at 200, and all four pixels use entry 3. Kind 1 therefore counts 200
    // four times, and kind 4 counts 30 * 200 / 100 = 60 and rewrites that entry as grey.
    DibHandle indexed = Image(4, 1, 4, std::vector<RGBQUAD>(16, RGBQUAD{0, 0, 200, 0}), [](int, int) { return 3; });
    ASSERT_EQ(DibChannelHistogram(indexed.get(), counters.data(), 1), 1);
    EXPECT_EQ(counters[200], 4u);
    ASSERT_EQ(DibChannelHistogram(indexed.get(), counters.data(), 4), 1);
    EXPECT_EQ(counters[60], 4u);
    EXPECT_TRUE(Same(DibColorTable(indexed.get())[3], Grey(60)));
    EXPECT_EQ(DibColorTable(indexed.get())[4].rgbRed, 200) << "an entry no pixel uses";

    DibHandle mono(DibCreate(4, 1, 1));
    // The refusal comes from the 1-bit depth and not from kind 5, which the 4-bit image on the
    // next line accepts.
    EXPECT_EQ(DibChannelHistogram(mono.get(), counters.data(), 5), 0);
    EXPECT_EQ(DibChannelHistogram(indexed.get(), counters.data(), 5), 1);
    EXPECT_EQ(DibChannelHistogram(indexed.get(), nullptr, 1), 0);
    DibHandle deep(DibCreate(2, 2, 48));
    EXPECT_EQ(DibChannelHistogram(deep.get(), counters.data(), 1), 0);
}
