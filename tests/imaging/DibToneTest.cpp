/*
 * Checks the tone and colour routines on packed bitmaps of 1 to 48 bits per pixel against worked
 * values and against the same operation run another way. Small builders make an image whose unused
 * row bytes hold a marker or a pattern, a routine changes it, and the readers turn the result back
 * into colours or raw bytes. For 24-bit images the pixels are expected to change, for indexed ones
 * the colour table, except that auto contrast picks new indices. Routines that take a slot may
 * replace the block, so those tests hand over ownership first, or keep it where the block must
 * stay the same. Refusals are checked by a return value of 0 and an unchanged block.
 */
#include "imaging/DibTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Neither 0 nor 255, so a routine that clears the padding or runs it through a table shows up:
// inverting it, for one, would leave 90.
constexpr std::uint8_t kPadding = 0xA5;

struct Rgb
{
    // Plain ints, so expected values can be computed without wrapping; the builders narrow them to
    // bytes when they store a colour.
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

using Bytes = std::vector<std::uint8_t>;

Bytes BlockBytes(const PackedDib* dib)
{
    // The image is one contiguous block, so this copy takes in header, colour table, pixels and
    // padding: the strictest test for "nothing changed".
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return Bytes(p, p + DibBlockSize(dib));
}

Bytes PixelBytes(const PackedDib* dib)
{
    // Starts behind the header and table and runs to the end of the block, so row padding is part
    // of the comparison.
    const auto* start = DibBits(dib);
    const auto* end = reinterpret_cast<const std::uint8_t*>(dib) + DibBlockSize(dib);
    return Bytes(start, end);
}

// A 24-bit image whose pixels are the colours row by row from the top; the row
// padding holds a marker that no routine may change.
DibHandle Make24(int width, int height, const std::vector<Rgb>& colors)
{
    DibHandle dib(DibCreate(width, height, 24));
    // The marker goes over whole rows before the pixels are written, so it survives just in the
    // bytes no pixel uses: width 3 takes 9 bytes of a 12-byte row and leaves 3.
    std::memset(DibBits(dib.get()), kPadding, DibStride(dib.get()) * std::size_t(height));
    for (int i = 0; i < width * height; ++i) {
        std::uint8_t* p = DibRow(dib.get(), i / width) + 3 * (i % width);
        // The colours start over when there are fewer than pixels: with two colours on 3 x 2,
        // pixel 4 gets colour 0 again. The list must not be empty, as its size is the divisor.
        const Rgb& c = colors[std::size_t(i) % colors.size()];
        p[0] = std::uint8_t(c.b);
        p[1] = std::uint8_t(c.g);
        p[2] = std::uint8_t(c.r);
    }
    return dib;
}

DibHandle Filled24(int value)
{
    // Three pixels take 9 bytes of a 12-byte row, so both rows have padding to check, which
    // callers do by passing 9 as the used bytes.
    return Make24(3, 2, {{value, value, value}});
}

bool PaddingIntact(const PackedDib* dib, std::size_t usedBytes)
{
    // The used bytes are counted from the start of a row, 3 * width at 24 bits. When they fill the
    // stride there is nothing to look at and the answer is true.
    const std::size_t stride = DibStride(dib);
    for (int y = 0; y < dib->biHeight; ++y)
        for (std::size_t i = usedBytes; i < stride; ++i)
            if (DibRow(dib, y)[i] != kPadding)
                return false;
    return true;
}

// The colour a pixel shows: its table entry, or its own bytes.
Rgb ShownColor(const PackedDib* dib, int x, int y)
{
    // Handles 1, 4, 8 and 24 bits; another depth would be read as if it had one index byte per
    // pixel. The index is not checked against the table's size, so the image has to be consistent.
    const std::uint8_t* row = DibRow(dib, y);
    if (dib->biBitCount == 24)
        return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    // At 4 bits an even column sits in the high half of its byte, and at 1 bit the leftmost pixel
    // is the highest bit: pixel 10 is byte 1 shifted right by 5.
    int index = row[x];
    if (dib->biBitCount == 4)
        index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    else if (dib->biBitCount == 1)
        index = (row[x / 8] >> (7 - x % 8)) & 1;
    const RGBQUAD& e = DibColorTable(dib)[index];
    return {e.rgbRed, e.rgbGreen, e.rgbBlue};
}

std::vector<Rgb> Colors(const PackedDib* dib)
{
    // The order is the one in which Make24 lays its colours out, so the result can be compared
    // directly with the list an image was built from.
    std::vector<Rgb> colors;
    for (int y = 0; y < dib->biHeight; ++y)
        for (int x = 0; x < dib->biWidth; ++x)
            colors.push_back(ShownColor(dib, x, y));
    return colors;
}

TEST(DibTone, LookupTableOperationsMapEveryByteAndSkipThePadding)
{
    struct Case
    {
        const char* name;
        // Returns nothing, so the routines are judged here by the pixels alone.
        std::function<void(PackedDib*)> apply;
        int in, out;
    };
    // Worked values: brightness 150 turns 100 into 100 * 255 / 105 = 242, and -150 takes 100 * 150
    // / 255 = 58 away and leaves 42. Contrast turns about 128, which stays put: at -100 a 0 moves
    // up to 128 - 128 * 155 / 255, about 50. Gamma 2 gives 255 * (100 / 255)^2 = 39.2, so 39, and
    // gamma 0.5 turns 64 into 127.7, which rounds to 128. Gamma 0 makes even black white, as 0 to
    // the power 0 counts as 1.
    const Case cases[] = {
        {"brightness 150", [](PackedDib* d) { DibAdjustBrightness(d, 150); }, 100, 242},
        {"brightness -150", [](PackedDib* d) { DibAdjustBrightness(d, -150); }, 100, 42},
        {"brightness 100", [](PackedDib* d) { DibAdjustBrightness(d, 100); }, 0, 0},
        // 255 would divide by zero and more would blacken the image: both act as 254.
        {"brightness 255", [](PackedDib* d) { DibAdjustBrightness(d, 255); }, 1, 255},
        {"brightness 1000", [](PackedDib* d) { DibAdjustBrightness(d, 1000); }, 1, 255},
        {"brightness 1000 on black", [](PackedDib* d) { DibAdjustBrightness(d, 1000); }, 0, 0},
        {"brightness min", [](PackedDib* d) { DibAdjustBrightness(d, std::numeric_limits<int>::min()); }, 200, 0},
        {"contrast 100 at 128", [](PackedDib* d) { DibAdjustContrast(d, 100); }, 128, 128},
        {"contrast 100 at 0", [](PackedDib* d) { DibAdjustContrast(d, 100); }, 0, 0},
        {"contrast 100 at 255", [](PackedDib* d) { DibAdjustContrast(d, 100); }, 255, 255},
        {"contrast -100 at 0", [](PackedDib* d) { DibAdjustContrast(d, -100); }, 0, 50},
        {"gamma 0 at 0", [](PackedDib* d) { DibAdjustGamma(d, 0.0); }, 0, 255},
        {"gamma 0 at 100", [](PackedDib* d) { DibAdjustGamma(d, 0.0); }, 100, 255},
        {"gamma 2", [](PackedDib* d) { DibAdjustGamma(d, 2.0); }, 100, 39},
        {"gamma 0.5", [](PackedDib* d) { DibAdjustGamma(d, 0.5); }, 64, 128},
        {"invert", [](PackedDib* d) { DibInvert(d); }, 200, 55},
    };
    for (const Case& t : cases) {
        DibHandle image = Filled24(t.in);
        t.apply(image.get());
        for (const Rgb& c : Colors(image.get()))
            ASSERT_EQ(c, (Rgb{t.out, t.out, t.out})) << t.name;
        EXPECT_TRUE(PaddingIntact(image.get(), 9)) << t.name;
    }
}

TEST(DibTone, GammaOfOneOrNoNumberDoesNothing)
{
    // A gamma so near 1 that no byte would move is treated like 1 itself. NaN and infinity have no
    // usable table, so they too return 0 and leave the block alone.
    for (double gamma : {1.0, 1.0 + 1e-9, std::nan(""), std::numeric_limits<double>::infinity()}) {
        DibHandle image = Filled24(100);
        const Bytes before = BlockBytes(image.get());
        EXPECT_EQ(DibAdjustGamma(image.get(), gamma), 0) << gamma;
        EXPECT_EQ(BlockBytes(image.get()), before) << gamma;
    }
    DibHandle image = Filled24(100);
    // The counterpart: 1.1 is far enough from 1 to count as work done.
    EXPECT_EQ(DibAdjustGamma(image.get(), 1.1), 1);
}

TEST(DibTone, HighlightsAndShadows)
{
    // The three amounts are added to the channels of colours in their own range and the sums are
    // clamped to 0 to 255.
    struct Case { int highlight, midtone, shadow; Rgb in, out; };
    // The range is decided for the colour as a whole, not by channel: the same midtone setting
    // leaves grey 100 alone, yet -20 moves the 100 in (10, 100, 30) down to 80. In the same way
    // highlight 20 lifts the 20 in (250, 250, 20) to 40. With midtone 200 the dark 10 becomes 210
    // and is no longer dark, so the shadow step passes it by.
    const Case cases[] = {
        {0, 20, 0, {10, 10, 10}, {30, 30, 30}},
        {0, 20, 0, {100, 100, 100}, {100, 100, 100}},
        {20, 0, 0, {250, 250, 20}, {255, 255, 40}},
        {20, 0, 0, {10, 10, 10}, {10, 10, 10}},
        // Midtone then shadow, both on dark colours: the second sees the first's result.
        {0, 20, 20, {10, 10, 10}, {50, 50, 50}},
        {0, 200, 20, {10, 10, 10}, {210, 210, 210}},
        {0, -20, 0, {10, 100, 30}, {0, 80, 10}},
    };
    for (const Case& t : cases) {
        DibHandle image = Make24(1, 1, {t.in});
        // The return value is 1 even for the colours that fall outside the range and stay as they
        // were; it says that the settings were applied, not that a pixel moved.
        EXPECT_EQ(DibAdjustHms(image.get(), t.highlight, t.midtone, t.shadow), 1);
        EXPECT_EQ(ShownColor(image.get(), 0, 0), t.out) << t.in << ' ' << t.highlight << '/' << t.midtone << '/' << t.shadow;
        EXPECT_TRUE(PaddingIntact(image.get(), 3));
    }
    DibHandle image = Make24(1, 1, {{10, 10, 10}});
    const Bytes before = BlockBytes(image.get());
    // Three zero amounts are the one setting here that reports nothing done.
    EXPECT_EQ(DibAdjustHms(image.get(), 0, 0, 0), 0);
    EXPECT_EQ(BlockBytes(image.get()), before);
}

TEST(DibTone, ColorAdjustmentInEachModel)
{
    // The meaning of x, y and z depends on the model: in HSI y is saturation and z intensity, in
    // HLS y is lightness and z saturation. Hue shifts are in degrees.
    struct Case { int model; double x, y, z; Rgb in, out; };
    // RGB amounts lose their fraction before they are added, so -0.9 is 0 and 100 stays 100. In
    // CMY, red 50 is cyan 205; 205 + 100 = 305 wraps to 49, and 255 - 49 gives 206. HSI intensity
    // moves by percent of full scale, 100 + 51 = 151, while HLS lightness moves by percent of
    // itself: +100 doubles grey 100 to 200, and -50 halves pure red's lightness, which gives 128.
    const Case cases[] = {
        {DibModelRgb, 10, -20, 300, {100, 100, 100}, {110, 80, 255}},
        {DibModelRgb, 10.9, -0.9, 0, {100, 100, 100}, {110, 100, 100}},
        // Cyan, magenta and yellow wrap around instead of clamping.
        {DibModelCmy, 100, 0, 0, {50, 50, 50}, {206, 50, 50}},
        {DibModelCmy, -100, 0, 0, {200, 50, 50}, {44, 50, 50}},
        {DibModelCmy, 0, 512, -257, {200, 50, 50}, {200, 50, 51}},
        {DibModelHsi, 120, 0, 0, {255, 0, 0}, {0, 255, 0}},
        {DibModelHsi, -120, 0, 0, {255, 0, 0}, {0, 0, 255}},
        // A grey has no hue: once shifted, the hue names no colour and the grey
        // keeps its value even though the intensity moved.
        {DibModelHsi, 30, 0, 50, {100, 100, 100}, {100, 100, 100}},
        {DibModelHsi, 0, 0, 20, {100, 100, 100}, {151, 151, 151}},
        // No saturation left, but the hue is defined: no colour, so the pixel stays.
        {DibModelHsi, 0, -100, 0, {255, 0, 0}, {255, 0, 0}},
        {DibModelHls, 120, 0, 0, {255, 0, 0}, {0, 255, 0}},
        {DibModelHls, 0, -50, 0, {255, 0, 0}, {128, 0, 0}},
        {DibModelHls, 0, 0, -100, {255, 0, 0}, {128, 128, 128}},
        {DibModelHls, 0, 100, 0, {100, 100, 100}, {200, 200, 200}},
        {DibModelHls, 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& t : cases) {
        DibHandle image = Make24(1, 1, {t.in});
        EXPECT_EQ(DibAdjustColor(image.get(), t.model, t.x, t.y, t.z), 1);
        EXPECT_EQ(ShownColor(image.get(), 0, 0), t.out)
            << "model " << t.model << " (" << t.x << ", " << t.y << ", " << t.z << ") on " << t.in;
        EXPECT_TRUE(PaddingIntact(image.get(), 3));
    }
}

// A large image is split among threads, converted colours are remembered and tables
// look up byte pairs: every pixel must still come out as it does on its own. The
// colours repeat often and collide in the remembered table; the width is odd so that
// a row ends in half a pair.
TEST(DibTone, LargeImagesGiveEachPixelItsOwnResult)
{
    // A fixed seed gives the same picture on every run, so a reported pixel number can be looked
    // up again.
    std::mt19937 random(7);
    std::vector<Rgb> palette;
    for (int i = 0; i < 5000; ++i)
        palette.push_back({int(random() % 256), int(random() % 256), int(random() % 256)});
    // A sure grey among the random colours, because a colour without hue takes its own branch in
    // the hue models.
    palette.push_back({90, 90, 90});
    // A row has 3003 bytes of pixels in a stride of 3004, which leaves one padding byte for the
    // check below.
    const int width = 1001, height = 300;
    std::vector<Rgb> colors;
    for (int i = 0; i < width * height; ++i)
        colors.push_back(palette[random() % palette.size()]);
    const std::function<void(PackedDib*)> operations[] = {
        [](PackedDib* d) { DibAdjustColor(d, DibModelHsi, 30, 10, 10); },
        [](PackedDib* d) { DibAdjustColor(d, DibModelHsi, -75, -20, -5); },
        [](PackedDib* d) { DibAdjustColor(d, DibModelHls, 30, 10, 10); },
        [](PackedDib* d) { DibAdjustColor(d, DibModelHls, 200, -30, 40); },
        [](PackedDib* d) { DibAdjustBrightness(d, 40); },
        [](PackedDib* d) { DibAdjustContrast(d, -60); },
    };
    for (std::size_t op = 0; op < std::size(operations); ++op) {
        DibHandle image = Make24(width, height, colors);
        operations[op](image.get());
        EXPECT_TRUE(PaddingIntact(image.get(), 3 * width)) << "operation " << op;
        // Remembers the result of each input colour, so that the 300300 pixels need at most 5001
        // one-pixel images per operation.
        std::map<std::tuple<int, int, int>, Rgb> alone;
        int wrong = 0;
        // Stops after five wrong pixels, since one broken operation could otherwise report
        // hundreds of thousands.
        for (int i = 0; i < width * height && wrong < 5; ++i) {
            const Rgb& in = colors[std::size_t(i)];
            // The insertion succeeds just on the first meeting with a colour; the empty result it
            // stores is filled in right below, before it is read.
            auto [it, added] = alone.try_emplace({in.r, in.g, in.b});
            if (added) {
                DibHandle single = Make24(1, 1, {in});
                operations[op](single.get());
                it->second = ShownColor(single.get(), 0, 0);
            }
            const Rgb out = ShownColor(image.get(), i % width, i / width);
            if (out != it->second) {
                ++wrong;
                ADD_FAILURE() << "operation " << op << " pixel " << i << " " << in << ": " << out << " alone "
                              << it->second;
            }
        }
    }
}

// Table look-ups run a vector path (where the processor has one) and a plain one,
// a row in words and a row's end byte by byte, and the automatic operations count
// in several sets per slice. Every road must give the bytes of the plainest: the
// same colours as a one-pixel-wide image on the plain path. The widths end a row at
// each phase of the 64-byte vectors; runs of one colour fill the same counters.
TEST(DibTone, TableOperationsGiveTheSameBytesOnEveryPath)
{
    std::mt19937 random(19);
    // The lambdas pass the path on, apart from inversion, which is called without one and so runs
    // the same way each time.
    const std::function<void(PackedDib*, DibPath)> operations[] = {
        [](PackedDib* d, DibPath p) { DibAdjustBrightness(d, 40, p); },
        [](PackedDib* d, DibPath p) { DibAdjustBrightness(d, -60, p); },
        [](PackedDib* d, DibPath p) { DibAdjustContrast(d, -60, p); },
        [](PackedDib* d, DibPath p) { DibAdjustGamma(d, 0.8, p); },
        [](PackedDib* d, DibPath p) { DibAutoLevel(d, 0.01, 0.99, p); },
        [](PackedDib* d, DibPath p) { DibAutoContrast(d, 0.01, 0.99, p); },
        [](PackedDib* d, DibPath) { DibInvert(d); },
    };
    // Widths 21, 22 and 43 give rows of 63, 66 and 129 bytes: one short of a 64-byte vector, two
    // past it, and one past two of them. Width 1 never fills a vector, and the last size is large.
    for (const auto& [width, height] : {std::pair{1, 7}, {5, 3}, {21, 4}, {22, 4}, {43, 5}, {1001, 300}}) {
        std::vector<Rgb> colors;
        while (colors.size() < std::size_t(width) * std::size_t(height)) {
            // Red stays within 40 to 189 and blue within 90 to 189, so the automatic operations
            // have a range to stretch in those channels, while green may use all levels.
            const Rgb c{int(40 + random() % 150), int(random() % 256), int(90 + random() % 100)};
            // About one colour in four becomes a run of 1 to 40 equal pixels. A run can overshoot
            // the size asked for, hence the cut after the loop.
            colors.insert(colors.end(), random() % 4 == 0 ? 1 + random() % 40 : 1, c);
        }
        colors.resize(std::size_t(width) * std::size_t(height));
        for (std::size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << ", operation " << op);
            // The same pixels in another shape have the same counts per level, so the automatic
            // operations find the same bounds and their results can be compared too.
            DibHandle column = Make24(1, width * height, colors);
            operations[op](column.get(), DibPath::Plain);
            DibHandle plain = Make24(width, height, colors);
            operations[op](plain.get(), DibPath::Plain);
            DibHandle vector = Make24(width, height, colors);
            operations[op](vector.get(), DibPath::Fastest);
            // The two shapes pad their rows differently, so this compares colours. The next line
            // can compare raw bytes because both images have the same shape.
            EXPECT_EQ(Colors(plain.get()), Colors(column.get()));
            EXPECT_EQ(PixelBytes(vector.get()), PixelBytes(plain.get()));
            EXPECT_TRUE(PaddingIntact(vector.get(), 3 * std::size_t(width)));
            EXPECT_TRUE(PaddingIntact(plain.get(), 3 * std::size_t(width)));
        }
    }
}

TEST(DibTone, ColorAdjustmentRefusesUnknownModelsAndNonNumbers)
{
    struct Case { int model; double x; };
    // Numbers outside the known models on both sides, then NaN and infinity with valid models, so
    // that each refusal has one cause.
    const Case cases[] = {{4, 10}, {-1, 10}, {DibModelRgb, std::nan("")}, {DibModelHsi, INFINITY}};
    for (const Case& t : cases) {
        DibHandle image = Make24(1, 1, {{10, 20, 30}});
        const Bytes before = BlockBytes(image.get());
        EXPECT_EQ(DibAdjustColor(image.get(), t.model, t.x, 0, 0), 0) << t.model << ' ' << t.x;
        EXPECT_EQ(BlockBytes(image.get()), before);
    }
}

TEST(DibTone, AutoLevelStretchesEachChannelOnItsOwn)
{
    // Blue 100 everywhere, red 0 everywhere, green on two neighbouring levels.
    DibHandle image = Make24(3, 2, {{0, 10, 100}, {0, 11, 100}});
    // In green three pixels lie at or below 10 and all six at or below 11. The count passes the
    // upper share only at 11, so the high bound stays at 10 and meets the low one.
    ASSERT_EQ(DibAutoLevel(image.get(), 0.005, 0.995), 1);
    for (const Rgb& c : Colors(image.get())) {
        EXPECT_EQ(c.b, 255);
        EXPECT_EQ(c.r, 0);
        // Low and high bound are both 10: the level and all above it become 255
        // (no division by zero).
        EXPECT_EQ(c.g, 255);
    }
    EXPECT_TRUE(PaddingIntact(image.get(), 9));

    // A ramp: the lowest value goes to 0, and the top one past the high bound to 255.
    DibHandle ramp = Make24(3, 2, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}, {200, 200, 200}, {250, 250, 250}});
    // Five of the six pixels lie at or below 249 and the sixth is at 250, which puts the high
    // bound at 249 rather than at the top value itself.
    ASSERT_EQ(DibAutoLevel(ramp.get(), 0.005, 0.995), 1);
    const std::vector<Rgb> colors = Colors(ramp.get());
    // N = 6: L = 0, H = 5, so the range is 0..249.
    const int expected[] = {0, 50 * 255 / 249, 100 * 255 / 249, 150 * 255 / 249, 200 * 255 / 249, 255};
    // Whole-number division cuts the results: 50 * 255 / 249 is 51 and 200 * 255 / 249 is 204. The
    // 250 lies past the bound and becomes 255 without the formula.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(colors[i], (Rgb{expected[i], expected[i], expected[i]})) << i;
}

TEST(DibTone, AutoLevelKeepsHugeFractionsInRange)
{
    // Thresholds far past any integer: nothing below the range, everything under it.
    DibHandle image = Make24(3, 2, {{10, 20, 30}, {40, 50, 60}});
    const Bytes before = BlockBytes(image.get());
    // Six times 1e300 does not fit an int, and converting it would be undefined, so the thresholds
    // have to be limited first. The range is then 0 to 255, which maps each level to itself: the
    // call reports success although no byte changes.
    ASSERT_EQ(DibAutoLevel(image.get(), 1e300, 1e300), 1);
    EXPECT_EQ(BlockBytes(image.get()), before);
}

TEST(DibTone, AutoContrastStretchesAllChannelsOverOneRange)
{
    DibHandle image = Make24(3, 2, {{50, 50, 60}, {150, 140, 150}});
    // Blue 60 shows the difference from auto level: over the common range it becomes 10 * 255 / 99
    // = 25, while a range of its own would send it to 0. Green 140 becomes 90 * 255 / 99 = 231,
    // and 150 lies past 149, so it is 255.
    ASSERT_EQ(DibAutoContrast(image.get(), 0.005, 0.995), 1);
    // Low bounds 50, 50, 60; high bounds 149, 139, 149: the common range is 50..149.
    const std::vector<Rgb> colors = Colors(image.get());
    EXPECT_EQ(colors[0], (Rgb{0, 0, 10 * 255 / 99}));
    EXPECT_EQ(colors[1], (Rgb{255, 90 * 255 / 99, 255}));
    EXPECT_TRUE(PaddingIntact(image.get(), 9));

    // Two grey levels in equal shares: low and high bound coincide.
    DibHandle flat = Make24(3, 2, {{80, 80, 80}, {81, 81, 81}});
    const Bytes before = BlockBytes(flat.get());
    // Both bounds are 80, so the range has no width to divide by. Auto level turns such a channel
    // white and returns 1; auto contrast gives up with 0 and leaves the image alone.
    EXPECT_EQ(DibAutoContrast(flat.get(), 0.005, 0.995), 0);
    EXPECT_EQ(BlockBytes(flat.get()), before);
}

TEST(DibTone, GreyOfA24BitImageIsAnEightBitGreyImage)
{
    DibHandle image = Make24(3, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {10, 20, 30}, {0, 0, 0}});
    // Two different resolutions, so a swap of the two fields would show as well as a loss.
    image->biXPelsPerMeter = 3780;
    image->biYPelsPerMeter = 2835;
    // The routine puts a new block into the slot, so the handle must let go first; otherwise it
    // would still own the old one. The new handle takes over whatever the slot holds after
    // success.
    PackedDib* slot = image.release();
    ASSERT_EQ(DibToGray(&slot), 1);
    DibHandle gray(slot);
    EXPECT_EQ(gray->biBitCount, 8);
    EXPECT_EQ(gray->biWidth, 3);
    EXPECT_EQ(gray->biHeight, 2);
    // A zero count stands for the full table, 256 entries at 8 bits.
    EXPECT_EQ(gray->biClrUsed, 0u);
    EXPECT_EQ(gray->biXPelsPerMeter, 3780);
    EXPECT_EQ(gray->biYPelsPerMeter, 2835);
    EXPECT_TRUE(DibIsGrayPalette(gray.get()));
    EXPECT_EQ(DibBlockSize(gray.get()), DibComputeSize(gray.get()));
    // Weights 30, 59 and 11 over 100, cut to whole numbers: pure red is 76.5 and gives 76, pure
    // green 150.45 gives 150, and (10, 20, 30) gives 1810 / 100 = 18.
    const int levels[] = {76, 150, 28, 255, (30 * 10 + 59 * 20 + 11 * 30) / 100, 0};
    const std::vector<Rgb> colors = Colors(gray.get());
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(colors[i], (Rgb{levels[i], levels[i], levels[i]})) << i;
}

TEST(DibTone, ExtractingAChannelMakesARampImage)
{
    struct Case { int channel; Rgb top; };
    const Case cases[] = {{DibChannelRed, {255, 0, 0}}, {DibChannelGreen, {0, 255, 0}}, {DibChannelBlue, {0, 0, 255}}};
    for (const Case& t : cases) {
        // The channels differ at each pixel, so a mix-up of channels cannot give the right
        // indices.
        PackedDib* slot = Make24(3, 1, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}).release();
        ASSERT_EQ(DibExtractChannel(&slot, t.channel), 1);
        DibHandle channel(slot);
        ASSERT_EQ(channel->biBitCount, 8);
        // The table runs from black to the pure channel colour, so the index is the sample itself
        // and the picture still shows in its own colour.
        const RGBQUAD* table = DibColorTable(channel.get());
        EXPECT_EQ((Rgb{table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue}), (Rgb{0, 0, 0}));
        EXPECT_EQ((Rgb{table[255].rgbRed, table[255].rgbGreen, table[255].rgbBlue}), t.top);
        // The first pixel is (10, 20, 30) and each next one is 30 higher: green must give 20, 50
        // and 80.
        const int offset = t.channel == DibChannelRed ? 10 : t.channel == DibChannelGreen ? 20 : 30;
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(DibRow(channel.get(), 0)[x], offset + 30 * x) << t.channel;
    }
}

// A 3 x 2 image of another depth with a pattern in every byte.
DibHandle MakeDeep(int bits)
{
    // Uncompressed, 3 x 2, with a 40-byte header; the block's size is worked out from this header
    // before there is a block.
    BITMAPINFOHEADER h{40, 3, 2, 1, std::uint16_t(bits), BI_RGB, 0, 0, 0, 0, 0};
    DibHandle dib(DibAllocate(DibComputeSize(&h)));
    *dib = h;
    // The pixel address is found from the block alone, so the header has to be copied in first.
    std::uint8_t* bits0 = DibBits(dib.get());
    // Steps of 29 modulo 256 do not repeat within the 40 bytes or fewer of these images, so a
    // moved byte shows. The padding gets the pattern as well.
    for (std::size_t i = 0; i < DibStride(dib.get()) * 2; ++i)
        bits0[i] = std::uint8_t(17 + 29 * i);
    return dib;
}

std::uint16_t Sample(const PackedDib* dib, int x, int y, int position)
{
    // Deep pixels take 6 bytes, three 16-bit samples with the low byte first. Position 0 is blue
    // and 2 is red. Reading by bytes avoids any demand on alignment.
    const std::uint8_t* p = DibRow(dib, y) + 6 * x + 2 * position;
    return std::uint16_t(p[0] | (p[1] << 8));
}

void SetSample(PackedDib* dib, int x, int y, int position, std::uint16_t v)
{
    std::uint8_t* p = DibRow(dib, y) + 6 * x + 2 * position;
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

TEST(DibTone, InversionOfDeepImages)
{
    // Full scale is 2^(bits / 3) - 1 and the result is full scale minus the sample: at 30 bits
    // 1023 - 1000 = 23, at 42 bits 16383 - 0.
    struct Case { int bits; std::uint16_t in, out; };
    const Case cases[] = {
        {48, 0, 65535}, {48, 65535, 0}, {30, 1000, 23}, {36, 4095, 0}, {42, 0, 16383},
        // Above full scale: 0, not a wrapped-round huge value.
        {30, 2000, 0},
    };
    for (const Case& t : cases) {
        DibHandle image = MakeDeep(t.bits);
        SetSample(image.get(), 1, 1, 2, t.in);
        // Taken after the sample is set, so the comparison of the padding starts from the image
        // that is inverted.
        const Bytes before = BlockBytes(image.get());
        ASSERT_EQ(DibInvert(image.get()), 1);
        EXPECT_EQ(Sample(image.get(), 1, 1, 2), t.out) << t.bits << ' ' << t.in;
        // The row padding (stride 20 for 18 bytes of samples) stays.
        const Bytes after = BlockBytes(image.get());
        const std::size_t rowEnd = DibPixelOffset(image.get()) + 18;
        EXPECT_EQ(after[rowEnd], before[rowEnd]);
        EXPECT_EQ(after[rowEnd + 1], before[rowEnd + 1]);
    }

    DibHandle image = MakeDeep(32);
    const Bytes before = PixelBytes(image.get());
    ASSERT_EQ(DibInvert(image.get()), 1);
    const Bytes after = PixelBytes(image.get());
    // The fourth byte of a 32-bit pixel is not a colour and must stay. Rows of 12 bytes have no
    // padding, so i % 4 holds across both rows.
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], i % 4 == 3 ? before[i] : 255 - before[i]) << i;

    // At 16 bits the samples do not fill whole bytes, and the routine refuses the depth.
    DibHandle sixteen = MakeDeep(16);
    EXPECT_EQ(DibInvert(sixteen.get()), 0);
}

TEST(DibTone, RemovingAChannelClearsItAtEveryDepth)
{
    for (int bits : {24, 32, 30, 48}) {
        for (int channel : {DibChannelRed, DibChannelGreen, DibChannelBlue}) {
            DibHandle image = MakeDeep(bits);
            const Bytes before = PixelBytes(image.get());
            ASSERT_EQ(DibRemoveChannel(image.get(), channel), 1);
            const Bytes after = PixelBytes(image.get());
            // Deep images store 6 bytes per pixel whatever their nominal depth: at 30 bits, bits /
            // 8 would give 3.
            const std::size_t pixel = DibIsHighDepth(bits) ? 6 : std::size_t(bits / 8);
            const std::size_t sample = DibIsHighDepth(bits) ? 2 : 1;
            // Channels count from 1 for red while memory holds blue first, so 3 - channel is the
            // position. Green at 48 bits starts at (3 - 2) * 2 = 2, and bytes 2 and 3 of each
            // pixel are cleared.
            const std::size_t cleared = std::size_t(3 - channel) * sample;
            const std::size_t stride = DibStride(image.get());
            for (std::size_t i = 0; i < after.size(); ++i) {
                const std::size_t inRow = i % stride;
                // Bytes past the third pixel are padding and must keep their pattern: at 24 bits
                // those are bytes 9 to 11 of a row.
                const bool inPixel = inRow < pixel * 3;
                const std::size_t at = inRow % pixel;
                const bool clear = inPixel && at >= cleared && at < cleared + sample;
                ASSERT_EQ(after[i], clear ? 0 : before[i]) << bits << " channel " << channel << " byte " << i;
            }
        }
    }
}

TEST(DibTone, SlotRoutinesKeepTheImageWhenTheyFail)
{
    using SlotRoutine = std::function<int(PackedDib**)>;
    const std::pair<const char*, SlotRoutine> routines[] = {
        {"grey", [](PackedDib** s) { return DibToGray(s); }},
        {"extract", [](PackedDib** s) { return DibExtractChannel(s, DibChannelGreen); }},
    };
    for (const auto& [name, routine] : routines) {
        DibHandle image = Make24(3, 2, {{10, 20, 30}});
        // The handle keeps the block here, since the call must fail and leave the slot pointing at
        // it. A success would leave the handle with a stale pointer, which is why the other tests
        // release first.
        PackedDib* slot = image.get();
        const Bytes before = BlockBytes(image.get());
        // Set after the image and its snapshot are made, so that the failure falls on the
        // routine's own allocation.
        DibFailNextAllocation();
        EXPECT_EQ(routine(&slot), 0) << name;
        EXPECT_EQ(slot, image.get()) << name;
        EXPECT_EQ(BlockBytes(image.get()), before) << name;
    }
}

TEST(DibTone, BadChannelsAndDepthsChangeNothing)
{
    using Routine = std::function<int(PackedDib**)>;
    // Each routine runs at the listed depths. Where the channel is valid the depth is the reason
    // for the refusal; where the depth is usable the channel is.
    struct Case { const char* name; Routine apply; std::vector<int> depths; };
    const Case cases[] = {
        {"remove channel 4", [](PackedDib** s) { return DibRemoveChannel(*s, 4); }, {8, 24, 48}},
        {"remove channel 0", [](PackedDib** s) { return DibRemoveChannel(*s, 0); }, {8, 24}},
        {"extract channel 4", [](PackedDib** s) { return DibExtractChannel(s, 4); }, {8, 24}},
        {"extract channel -1", [](PackedDib** s) { return DibExtractChannel(s, -1); }, {24}},
        {"extract 32-bit", [](PackedDib** s) { return DibExtractChannel(s, 1); }, {32, 16, 48}},
        {"grey 32-bit", [](PackedDib** s) { return DibToGray(s); }, {32, 16, 48}},
        {"gamma", [](PackedDib** s) { return DibAdjustGamma(*s, 2.0); }, {16, 32, 48}},
        {"hms", [](PackedDib** s) { return DibAdjustHms(*s, 10, 10, 10); }, {16, 32, 48}},
        {"colour", [](PackedDib** s) { return DibAdjustColor(*s, DibModelHls, 10, 10, 10); }, {16, 32, 48}},
        {"auto level", [](PackedDib** s) { return DibAutoLevel(*s, 0.1, 0.9); }, {16, 32, 48}},
        {"auto contrast", [](PackedDib** s) { return DibAutoContrast(*s, 0.1, 0.9); }, {16, 32, 48}},
        {"remove 16-bit", [](PackedDib** s) { return DibRemoveChannel(*s, 1); }, {16}},
    };
    for (const Case& t : cases) {
        for (int bits : t.depths) {
            // MakeDeep writes no colour table, so the 8-bit image comes from DibCreate.
            DibHandle image = bits == 8 ? DibHandle(DibCreate(3, 2, 8)) : MakeDeep(bits);
            PackedDib* slot = image.get();
            const Bytes before = BlockBytes(image.get());
            EXPECT_EQ(t.apply(&slot), 0) << t.name << " at " << bits;
            EXPECT_EQ(slot, image.get());
            EXPECT_EQ(BlockBytes(image.get()), before) << t.name << " at " << bits;
        }
    }
    // The other 16- and 32-bit routines leave those images alone too.
    for (int bits : {16, 32}) {
        DibHandle image = MakeDeep(bits);
        const Bytes before = BlockBytes(image.get());
        // The four calls work on one block in turn and a single comparison follows, so a change by
        // any of them shows.
        DibAdjustBrightness(image.get(), 50);
        DibAdjustContrast(image.get(), 50);
        DibAdjustHighlights(image.get(), 50);
        DibAdjustShadows(image.get(), 50);
        EXPECT_EQ(BlockBytes(image.get()), before) << bits;
    }
}

TEST(DibTone, NoImageIsNothingDone)
{
    // Slot routines can lack an image in two ways, with a null slot or with a slot that holds
    // null, and grey conversion is tried with both.
    PackedDib* empty = nullptr;
    EXPECT_EQ(DibAdjustGamma(nullptr, 2), 0);
    EXPECT_EQ(DibAutoLevel(nullptr, 0, 1), 0);
    EXPECT_EQ(DibAutoContrast(nullptr, 0, 1), 0);
    EXPECT_EQ(DibAdjustHms(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(DibAdjustColor(nullptr, 0, 1, 1, 1), 0);
    EXPECT_EQ(DibToGray(&empty), 0);
    EXPECT_EQ(DibToGray(nullptr), 0);
    EXPECT_EQ(DibInvert(nullptr), 0);
    EXPECT_EQ(DibRemoveChannel(nullptr, 1), 0);
    EXPECT_EQ(DibExtractChannel(&empty, 1), 0);
    // These calls have no result to compare: the test passes when they return without touching the
    // null pointer.
    DibAdjustBrightness(nullptr, 10);
    DibAdjustContrast(nullptr, 10);
    DibAdjustHighlights(nullptr, 10);
    DibAdjustShadows(nullptr, 10);
    RgbToHls(nullptr);
    HlsToRgb(nullptr);
}

// --- Indexed images ---

// Sixteen colours with greys, pure colours, bright and dark ones.
const std::vector<Rgb> kSixteen = {
    {0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {250, 250, 20}, {10, 20, 30}, {255, 0, 0},
    {0, 255, 0}, {0, 0, 255}, {200, 100, 50}, {30, 60, 90}, {90, 30, 200}, {255, 255, 0},
    {100, 100, 100}, {240, 240, 250}, {5, 5, 5}, {60, 180, 120},
};

void SetIndex(PackedDib* dib, int x, int y, int index)
{
    // Replaces one pixel and keeps its neighbours in the byte. The old bits are cleared first
    // because the rows start out filled with the marker, not with zeros. At 4 bits the index must
    // be below 16, or it would spill into the other half.
    std::uint8_t* row = DibRow(dib, y);
    switch (dib->biBitCount) {
    case 1:
        // For x = 5 the mask is 0x80 >> 5 = 0x04; any index but 0 sets the bit.
        row[x / 8] = std::uint8_t((row[x / 8] & ~(0x80 >> (x % 8))) | (index ? 0x80 >> (x % 8) : 0));
        break;
    case 4:
        row[x / 2] = (x & 1) ? std::uint8_t((row[x / 2] & 0xF0) | index) : std::uint8_t((row[x / 2] & 0x0F) | (index << 4));
        break;
    default:
        row[x] = std::uint8_t(index);
    }
}

// A 4 x 4 image with a table of the given colours whose pixel i (row by row from
// the top) shows entry i; unused row bytes hold the padding marker.
DibHandle MakeIndexed(int bits, const std::vector<Rgb>& table, const std::vector<int>& indices)
{
    // At 8 bits the table gets exactly the given number of entries and the pixels follow it
    // directly; at 4 bits it has its full size, so at most 16 colours may be passed.
    DibHandle dib(DibCreate(4, 4, bits, bits == 8 ? std::uint32_t(table.size()) : 0));
    std::memset(DibBits(dib.get()), kPadding, DibStride(dib.get()) * 4);
    RGBQUAD* entries = DibColorTable(dib.get());
    for (std::size_t i = 0; i < table.size(); ++i)
        entries[i] = {std::uint8_t(table[i].b), std::uint8_t(table[i].g), std::uint8_t(table[i].r), 0};
    // Needs 16 indices. Four pixels take 2 of 4 row bytes at 4 bits and leave padding, while at 8
    // bits they fill the row.
    for (int i = 0; i < 16; ++i)
        SetIndex(dib.get(), i % 4, i / 4, indices[std::size_t(i)]);
    return dib;
}

std::vector<int> Identity16()
{
    // Shows each of the 16 entries once, so the counts per level equal those of a 24-bit image
    // with the same 16 colours. Auto level needs this to find the same bounds on both.
    std::vector<int> indices(16);
    for (int i = 0; i < 16; ++i)
        indices[std::size_t(i)] = i;
    return indices;
}

TEST(DibTone, IndexedImagesChangeOnlyTheirTable)
{
    // Each routine applied to an indexed image must give its table the colours the
    // same routine gives the pixels of a 24-bit image holding each colour once.
    using Routine = std::function<int(PackedDib**)>;
    const std::pair<const char*, Routine> routines[] = {
        {"brightness", [](PackedDib** s) { DibAdjustBrightness(*s, 60); return 1; }},
        {"darkness", [](PackedDib** s) { DibAdjustBrightness(*s, -40); return 1; }},
        {"contrast", [](PackedDib** s) { DibAdjustContrast(*s, 80); return 1; }},
        {"gamma", [](PackedDib** s) { return DibAdjustGamma(*s, 0.5); }},
        {"auto level", [](PackedDib** s) { return DibAutoLevel(*s, 0.1, 0.8); }},
        {"hms", [](PackedDib** s) { return DibAdjustHms(*s, 30, -20, 10); }},
        {"rgb", [](PackedDib** s) { return DibAdjustColor(*s, DibModelRgb, 20, -30, 40); }},
        {"cmy", [](PackedDib** s) { return DibAdjustColor(*s, DibModelCmy, 100, -50, 300); }},
        {"hsi", [](PackedDib** s) { return DibAdjustColor(*s, DibModelHsi, 60, 30, -20); }},
        {"hls", [](PackedDib** s) { return DibAdjustColor(*s, DibModelHls, 200, -30, 40); }},
        {"grey", [](PackedDib** s) { return DibToGray(s); }},
        {"invert", [](PackedDib** s) { return DibInvert(*s); }},
        {"remove green", [](PackedDib** s) { return DibRemoveChannel(*s, DibChannelGreen); }},
        {"extract blue", [](PackedDib** s) { return DibExtractChannel(s, DibChannelBlue); }},
    };
    for (int bits : {8, 4}) {
        for (const auto& [name, routine] : routines) {
            DibHandle indexed = MakeIndexed(bits, kSixteen, Identity16());
            // A copy by value, since the routine works on the block itself; comparing it later
            // shows that size, depth and colour count stayed.
            const BITMAPINFOHEADER header = *indexed;
            const Bytes pixels = PixelBytes(indexed.get());
            PackedDib* slot = indexed.get();
            ASSERT_EQ(routine(&slot), 1) << name << " at " << bits;
            // The same pointer proves that the work was done in place, even by the slot routines,
            // and that the handle still owns the block.
            ASSERT_EQ(slot, indexed.get()) << name;
            EXPECT_EQ(PixelBytes(indexed.get()), pixels) << name << " at " << bits;
            EXPECT_EQ(std::memcmp(&header, indexed.get(), sizeof header), 0) << name;

            // At 24 bits the grey and extract routines replace the block, so the slot owns this
            // one until the reference handle takes it.
            PackedDib* direct = Make24(4, 4, kSixteen).release();
            ASSERT_EQ(routine(&direct), 1) << name;
            DibHandle reference(direct);
            EXPECT_EQ(Colors(indexed.get()), Colors(reference.get())) << name << " at " << bits;
            // Guards against a false pass: two images that were both left alone would agree as
            // well.
            EXPECT_NE(Colors(indexed.get()), kSixteen) << name << " changed nothing";
        }
    }
}

// The entry nearest to a colour, the first on ties.
int NearestEntry(const std::vector<Rgb>& table, Rgb c)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int dr = c.r - table[i].r, dg = c.g - table[i].g, db = c.b - table[i].b;
        // The strict comparison keeps the first of equally near entries. The largest squared
        // distance, 3 * 255 * 255 = 195075, fits an int easily.
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = int(i);
        }
    }
    return best;
}

TEST(DibTone, AutoContrastRepicksIndexedPixelsAndKeepsTheTable)
{
    // Greys 16 i, with entry 3 a second 192 so that a tie shows.
    std::vector<Rgb> table;
    for (int i = 0; i < 16; ++i)
        table.push_back({16 * i, 16 * i, 16 * i});
    // Entries 3 and 12 now show the same colour, and the lower index has to win.
    table[3] = {192, 192, 192};
    // The pixels show 64, 80, 96, 112 and 128, which stretch to 0, 64, 129, 194 and 255. The
    // nearest entries are 0, 4, 8, 3 and 15; the last is grey 240, as the table has no pure white.
    const std::vector<int> indices = {4, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8};
    // All 16 pixels: the range runs from the lowest grey, 64, to just below the
    // highest, 127 (S[k] < 16 with the upper fraction 1).
    const auto stretch = [](int v) { return v < 64 ? 0 : v > 127 ? 255 : (v - 64) * 255 / (127 - 64); };
    for (int bits : {8, 4}) {
        DibHandle image = MakeIndexed(bits, table, indices);
        // Holds the bytes between the start of the table and the first pixel, so the whole table
        // is compared, not just the entries in use.
        const Bytes tableBytes(reinterpret_cast<const std::uint8_t*>(DibColorTable(image.get())),
                               reinterpret_cast<const std::uint8_t*>(DibBits(image.get())));
        ASSERT_EQ(DibAutoContrast(image.get(), 0, 1), 1);
        EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(DibColorTable(image.get())),
                        reinterpret_cast<const std::uint8_t*>(DibBits(image.get()))),
                  tableBytes);
        // Built by the same helper from the indices worked out here, so padding and the packing of
        // 4-bit pixels match and the raw bytes can be compared.
        DibHandle expected = MakeIndexed(bits, table, [&] {
            std::vector<int> repicked;
            for (int index : indices) {
                const int v = stretch(table[std::size_t(index)].r);
                repicked.push_back(NearestEntry(table, {v, v, v}));
            }
            return repicked;
        }());
        EXPECT_EQ(PixelBytes(image.get()), PixelBytes(expected.get())) << bits;
        EXPECT_EQ(ShownColor(image.get(), 0, 3), (Rgb{192, 192, 192})); // entry 3, not 12
        // The first pixel of a 4-bit row is in the high half of its byte. The check on the colour
        // could not tell entry 3 from entry 12, this one can.
        EXPECT_EQ(DibRow(image.get(), 3)[0] >> (bits == 8 ? 0 : 4), 3) << bits;
    }
}

TEST(DibTone, AutoContrastOnOneBitCountsEachPixelOnce)
{
    // Two greys; the upper fraction ends the range below the lighter one, so every
    // pixel stretches to white, which the lighter entry is nearest to.
    DibHandle image(DibCreate(11, 1, 1));
    // Nine of the eleven pixels are dark, more than the half allowed, so the high bound falls
    // below 60 and both greys lie past it.
    RGBQUAD* table = DibColorTable(image.get());
    table[0] = {60, 60, 60, 0};
    table[1] = {120, 120, 120, 0};
    std::uint8_t* row = DibRow(image.get(), 0);
    row[0] = 0b00100100; // pixel 2 and 5 light, the others dark
    row[1] = 0b00010101; // pixels 8 to 10 dark, then five padding bits that stay
    // Eleven bits need 2 bytes and the row is padded to 4, so these two bytes belong to no pixel.
    row[2] = row[3] = kPadding;
    ASSERT_EQ(DibAutoContrast(image.get(), 0, 0.5), 1);
    EXPECT_EQ(row[0], 0xFF);
    // The three pixel bits become 111 and the padding bits 10101 stay as they were.
    EXPECT_EQ(row[1], 0b11110101);
    EXPECT_EQ(row[2], kPadding);
    EXPECT_EQ(row[3], kPadding);
}

TEST(DibTone, AnEightBitImageWithSixteenEntriesKeepsToThem)
{
    // The pixels point past the short table; auto contrast must not pick an index
    // outside it, and the table routines must not touch what follows it.
    // No entry is dark, so stretched colours fall nearest to the palette's black
    // filler behind the table unless the pick keeps to the table.
    std::vector<Rgb> bright;
    // Maps 0 to 255 onto 100 to 255, so black becomes grey 100 and white stays white.
    for (const Rgb& c : kSixteen)
        bright.push_back({100 + c.r * 155 / 255, 100 + c.g * 155 / 255, 100 + c.b * 155 / 255});
    DibHandle image = MakeIndexed(8, bright, Identity16());
    const Bytes pixels = PixelBytes(image.get());
    // The pixels lie directly behind the 16 entries, so a routine that treated the table as 256
    // entries long would change them. The two inversions cancel out and leave the table bright for
    // the pick below.
    DibAdjustBrightness(image.get(), 50);
    DibInvert(image.get());
    DibInvert(image.get());
    DibAdjustBrightness(image.get(), -33);
    EXPECT_EQ(PixelBytes(image.get()), pixels);
    ASSERT_EQ(DibAutoContrast(image.get(), 0.1, 0.9), 1);
    // Four 8-bit pixels fill a row exactly, so there are no marker bytes here that would fail the
    // limit.
    for (std::uint8_t index : PixelBytes(image.get()))
        EXPECT_LT(index, 16);
}

} // namespace
