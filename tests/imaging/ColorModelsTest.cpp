/*
 * Checks colour conversions against hand-worked values, against Qt and against their own inverses,
 * then checks the palettes taken from bitmaps. The free functions take loose channels and run
 * through tables of cases held as int triples; in the hue-based ones a grey has hue -1. The RgbHls
 * struct carries both forms of one colour with a known flag for each, so its tests depend on the
 * order in which flags are cleared and channels overwritten. The palette tests look at the entry
 * count, the entries past a short table and the nearest-colour search.
 */
#include "imaging/ColorModels.h"
#include "imaging/DibPalette.h"
#include "imaging/DibTone.h"

#include <gtest/gtest.h>

#include <QColor>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Channels are int and not std::uint8_t so that a failure prints numbers; a stream would print
// bytes as characters.
struct ColorModelsRgb
{
    int r, g, b;
    bool operator==(const ColorModelsRgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ColorModelsRgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

TEST(ColorModels, RgbToCmyk)
{
    struct Case { ColorModelsRgb in; int c, m, y, k; };
    // Black is 255 minus the largest channel, and the other inks are the distance of each channel
    // from that largest one, without rescaling. For (100, 150, 50) the largest is 150, which gives
    // k = 105, c = 50, m = 0 and y = 100.
    const Case cases[] = {
        {{255, 0, 0}, 0, 255, 255, 0},
        {{0, 0, 0}, 0, 0, 0, 255},
        {{255, 255, 255}, 0, 0, 0, 0},
        {{100, 150, 50}, 50, 0, 100, 105},
    };
    for (const Case& t : cases) {
        std::uint8_t c, m, y, k;
        RgbToCmyk(std::uint8_t(t.in.r), std::uint8_t(t.in.g), std::uint8_t(t.in.b), c, m, y, k);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<int, 4>{c, m, y, k}), (std::array<int, 4>{t.c, t.m, t.y, t.k})) << t.in;
    }
}

TEST(ColorModels, RgbToHls)
{
    struct Case { ColorModelsRgb in; double h, l, s; };
    // A grey has no hue, which is reported as -1 with saturation 0. Lightness is the mean of the
    // largest and smallest channel over 255, so pure red gives (255 + 0) / 510 = 0.5.
    const Case cases[] = {
        {{255, 0, 0}, 0, 0.5, 1},
        {{0, 0, 255}, 240, 0.5, 1},
        {{0, 255, 0}, 120, 0.5, 1},
        {{255, 0, 255}, 300, 0.5, 1},
        {{0, 0, 0}, -1, 0, 0},
        {{128, 128, 128}, -1, 128 / 255.0, 0},
        {{255, 255, 255}, -1, 1, 0},
    };
    for (const Case& t : cases) {
        double h, l, s;
        ConvertRgbToHls(std::uint8_t(t.in.r), std::uint8_t(t.in.g), std::uint8_t(t.in.b), h, l, s);
        EXPECT_DOUBLE_EQ(h, t.h) << t.in;
        EXPECT_DOUBLE_EQ(l, t.l) << t.in;
        EXPECT_DOUBLE_EQ(s, t.s) << t.in;
    }
}

TEST(ColorModels, HlsToRgb)
{
    struct Case { double h, l, s; ColorModelsRgb out; };
    const Case cases[] = {
        // No saturation: the grey trunc(L x 255 + 0.5) whatever the hue.
        {-1, 0.5, 0, {128, 128, 128}},
        {200, 0.5, 0, {128, 128, 128}},
        {0, 0.2, 0, {51, 51, 51}},
        {0, 0.5, 1, {255, 0, 0}},
        {240, 0.5, 1, {0, 0, 255}},
        {360, 0.5, 1, {255, 0, 0}},
        // A hue one turn below zero comes back into range.
        {-120, 0.5, 1, {0, 0, 255}},
    };
    for (const Case& t : cases) {
        // The 7s match no expected channel, so an output left unwritten fails the comparison.
        std::uint8_t r = 7, g = 7, b = 7;
        ConvertHlsToRgb(t.h, t.l, t.s, r, g, b);
        EXPECT_EQ((ColorModelsRgb{r, g, b}), t.out) << t.h << ' ' << t.l << ' ' << t.s;
    }
}

TEST(ColorModels, HlsAgreesWithQtOverAGridOfColours)
{
    // The loops run to 256 and the value is clamped to 255, so the grid holds 0, 16, ... 240 and
    // also full scale, which a plain step of 16 would miss.
    for (int r = 0; r <= 256; r += 16)
        for (int g = 0; g <= 256; g += 16)
            for (int b = 0; b <= 256; b += 16) {
                const ColorModelsRgb c{std::min(r, 255), std::min(g, 255), std::min(b, 255)};
                double h, l, s;
                ConvertRgbToHls(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), h, l, s);
                float qh, qs, ql;
                // Qt hands back hue, saturation, lightness, while our functions use hue,
                // lightness, saturation; the arguments are named to match Qt's order.
                QColor(c.r, c.g, c.b).getHslF(&qh, &qs, &ql);
                // Qt's hue is a fraction of a turn, negative for greys. That case is mapped to our
                // -1 first, since scaling it would give -360.
                const double qtHue = qh < 0 ? -1 : qh * 360.0;
                // Qt reports pure-red-like hues as 0 where 360 is the same angle.
                const double hueDifference = std::fabs(h - qtHue);
                EXPECT_TRUE(hueDifference <= 0.1 || std::fabs(hueDifference - 360) <= 0.1)
                    << c << " hue " << h << " Qt " << qtHue;
                EXPECT_NEAR(l, ql, 0.001) << c;
                EXPECT_NEAR(s, qs, 0.001) << c;
            }
}

TEST(ColorModels, HsiRoundTripsAndLeavesUndefinedColoursAlone)
{
    double h, s, i;
    RgbToHsi(255, 0, 0, h, s, i);
    EXPECT_DOUBLE_EQ(h, 0);
    EXPECT_DOUBLE_EQ(s, 1);
    // Intensity is the mean of the three channels over 255, so pure red reaches 255 / 765 = 1/3,
    // where HLS lightness gives 0.5.
    EXPECT_DOUBLE_EQ(i, 1 / 3.0);

    struct Case { double h, s, i; ColorModelsRgb before, after; };
    // A grey must come with hue -1 to be written, as in the second and third cases. The "before"
    // colour shows whether the outputs were touched.
    const Case cases[] = {
        {0, 1, 1 / 3.0, {1, 2, 3}, {255, 0, 0}},
        {-1, 0, 0, {1, 2, 3}, {0, 0, 0}},
        {-1, 0, 0.5, {1, 2, 3}, {128, 128, 128}},
        // Saturation 0 with a defined hue names no colour: nothing is written.
        {120, 0, 0.5, {1, 2, 3}, {1, 2, 3}},
        {120, 1, 1 / 3.0, {1, 2, 3}, {0, 255, 0}},
        {240, 1, 1 / 3.0, {1, 2, 3}, {0, 0, 255}},
    };
    for (const Case& t : cases) {
        std::uint8_t r = std::uint8_t(t.before.r), g = std::uint8_t(t.before.g), b = std::uint8_t(t.before.b);
        HsiToRgb(t.h, t.s, t.i, r, g, b);
        EXPECT_EQ((ColorModelsRgb{r, g, b}), t.after) << t.h << ' ' << t.s << ' ' << t.i;
    }

    RgbToHsi(0, 0, 0, h, s, i);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(i, 0);

    // Every colour of a coarse grid survives the round trip within rounding.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                RgbToHsi(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), h, s, i);
                // Starting from 0 means a grey above black would fail here if the first conversion
                // gave it a defined hue with saturation 0, because then nothing would be written.
                std::uint8_t rr = 0, gg = 0, bb = 0;
                HsiToRgb(h, s, i, rr, gg, bb);
                EXPECT_NEAR(rr, r, 1) << ColorModelsRgb{r, g, b};
                EXPECT_NEAR(gg, g, 1) << ColorModelsRgb{r, g, b};
                EXPECT_NEAR(bb, b, 1) << ColorModelsRgb{r, g, b};
            }
}

TEST(ColorModels, ToneOffsetsChangeOnlyBrightOrDarkColours)
{
    struct Case { bool bright; int offset; ColorModelsRgb in, out; };
    // Bright means a channel sum strictly above 510, dark a sum strictly below 255. 250 + 250 + 11
    // = 511 is shifted by 20 and clamped to (255, 255, 31), while a sum of exactly 510 is left
    // alone. The offsets of 300 show the clamping at both ends.
    const Case cases[] = {
        {true, 20, {250, 250, 11}, {255, 255, 31}},
        {true, 20, {250, 250, 10}, {250, 250, 10}}, // sum 510
        {true, -300, {255, 255, 255}, {0, 0, 0}},
        {false, -10, {100, 100, 54}, {90, 90, 44}},
        {false, -10, {100, 100, 55}, {100, 100, 55}}, // sum 255
        {false, 300, {0, 0, 0}, {255, 255, 255}},
    };
    for (const Case& t : cases) {
        std::uint8_t r = std::uint8_t(t.in.r), g = std::uint8_t(t.in.g), b = std::uint8_t(t.in.b);
        (t.bright ? OffsetBrightRgb : OffsetDarkRgb)(t.offset, r, g, b);
        EXPECT_EQ((ColorModelsRgb{r, g, b}), t.out) << t.in << " offset " << t.offset;
    }
}

TEST(RgbHls, PureRedIsHue360AndComesBack)
{
    RgbHls red;
    red.red = 255;
    RgbToHls(&red);
    EXPECT_TRUE(red.hlsKnown);
    // This struct form gives pure red 360, where ConvertRgbToHls gives 0 for the same colour, so
    // the two hues can't be compared directly.
    EXPECT_FLOAT_EQ(red.hue, 360);
    EXPECT_FLOAT_EQ(red.lightness, 0.5f);
    EXPECT_FLOAT_EQ(red.saturation, 1);

    // With red wiped, 255 can come back only from the HLS fields.
    red.red = 0;
    HlsToRgb(&red);
    EXPECT_TRUE(red.rgbKnown);
    EXPECT_EQ((ColorModelsRgb{red.red, red.green, red.blue}), (ColorModelsRgb{255, 0, 0}));
}

TEST(RgbHls, EachConversionRunsOnlyWhileItsFlagIsClear)
{
    RgbHls color;
    color.red = 10;
    color.green = 200;
    color.blue = 30;
    color.hlsKnown = true;
    RgbToHls(&color);
    // The flag was set by hand before anything was computed, so the call returns early and the
    // fields keep their initial zeros.
    EXPECT_EQ(color.hue, 0);
    EXPECT_EQ(color.lightness, 0);

    color.hlsKnown = false;
    RgbToHls(&color);
    // Green is the largest channel at 200 and red the smallest at 10, a spread of 190. Red lies
    // 190 / 190 = 1 below the maximum and blue 170 / 190, so the hue is about 126.3 degrees.
    EXPECT_NEAR(color.hue, (2 + 1 - 170.0 / 190) * 60, 0.001);
    const float hue = color.hue;
    color.green = 0;
    RgbToHls(&color); // already known: the old values stay
    EXPECT_EQ(color.hue, hue);

    // Green is now 0 while the HLS fields still describe 200. A set rgbKnown keeps that 0; once
    // the flag is cleared, the old colour is rebuilt from HLS within rounding.
    color.rgbKnown = true;
    HlsToRgb(&color);
    EXPECT_EQ(color.green, 0);
    color.rgbKnown = false;
    HlsToRgb(&color);
    EXPECT_NEAR(color.red, 10, 1);
    EXPECT_NEAR(color.green, 200, 1);
    EXPECT_NEAR(color.blue, 30, 1);
}

TEST(RgbHls, GreyHasHueZeroAndTruncatedLightness)
{
    RgbHls grey;
    grey.red = grey.green = grey.blue = 77;
    RgbToHls(&grey);
    // Greys get hue 0 in this struct, not the -1 of the free functions.
    EXPECT_EQ(grey.hue, 0);
    EXPECT_EQ(grey.saturation, 0);
    grey.rgbKnown = false;
    grey.red = grey.green = grey.blue = 0;
    HlsToRgb(&grey);
    // trunc(154 / 510 x 255) in single precision.
    EXPECT_EQ(int(grey.red), int(154.0f / 510.0f * 255.0f));
    EXPECT_EQ(grey.red, grey.blue);
}

TEST(DibPalette, OnlyIndexedImagesHaveOne)
{
    for (int bits : {24, 32, 48}) {
        DibHandle image(DibCreate(3, 2, bits));
        EXPECT_FALSE(DibCreatePalette(image.get())) << bits;
    }
    EXPECT_FALSE(DibCreatePalette(nullptr));
    for (int bits : {1, 4, 8}) {
        DibHandle image(DibCreate(3, 2, bits));
        const auto palette = DibCreatePalette(image.get());
        ASSERT_TRUE(palette) << bits;
        // The size follows the bit count: 2, 16 or 256 entries.
        EXPECT_EQ(palette->Size(), 1 << bits);
    }
}

TEST(DibPalette, AShortTableIsFilledWithBlack)
{
    // 16 entries on an 8-bit image: the pixel bytes after them are no colours.
    DibHandle image(DibCreate(4, 4, 8, 16));
    // RGBQUAD stores blue, green, red, so entry 15 is written as 15, 115, 215 and must read back
    // with red 215.
    RGBQUAD* table = DibColorTable(image.get());
    for (int i = 0; i < 16; ++i)
        table[i] = {std::uint8_t(i), std::uint8_t(100 + i), std::uint8_t(200 + i), 0};
    // These 16 pixel bytes sit right behind the table. Read as colours they would turn entries 16
    // to 19 into 0xEE greys, which the loop below would catch.
    std::memset(DibBits(image.get()), 0xEE, 16);
    const auto palette = DibCreatePalette(image.get());
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->Size(), 256);
    EXPECT_EQ(palette->At(15).red, 215);
    EXPECT_EQ(palette->At(15).green, 115);
    EXPECT_EQ(palette->At(15).blue, 15);
    for (int i = 16; i < 256; ++i) {
        const DibPalette::Entry& e = palette->At(i);
        ASSERT_EQ((ColorModelsRgb{e.red, e.green, e.blue}), (ColorModelsRgb{0, 0, 0})) << i;
    }
}

TEST(DibPalette, NearestEntryTakesTheFirstOnTies)
{
    DibPalette palette(16);
    palette.Set(0, {0, 0, 0});
    palette.Set(1, {100, 100, 100});
    palette.Set(2, {120, 120, 120});
    palette.Set(3, {100, 100, 100});
    palette.Set(4, {250, 10, 10});
    // Entries 5 to 15 stay black.
    struct Case { ColorModelsRgb color; int among; int index; };
    // A count of 256 goes beyond the 16 entries, so the search must also stop at the palette's
    // size. In the last case squared distance decides: (255, 0, 0) is 65025 from black but 155² +
    // 2 x 100² = 44025 from entry 1. A plain sum of differences would pick black, 255 against 355.
    const Case cases[] = {
        {{0, 0, 0}, 256, 0},
        {{110, 110, 110}, 256, 1}, // as near to 1 as to 2: the first
        {{100, 100, 100}, 256, 1}, // equal to 1 and 3: the first
        {{111, 110, 110}, 256, 2},
        {{255, 0, 0}, 256, 4},
        {{255, 0, 0}, 4, 1}, // only the first four take part; 1 and 3 tie
    };
    for (const Case& t : cases)
        EXPECT_EQ(palette.NearestIndex(t.color.r, t.color.g, t.color.b, t.among), t.index) << t.color;
}

} // namespace
