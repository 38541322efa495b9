// The colours of the pseudo-colour gradient and its colour table.

#include "imaging/DibTone.h"
#include "imageui/dialogs/GradientColors.h"

#include <gtest/gtest.h>

namespace {

constexpr GradientColor kRed{255, 0, 0};
constexpr GradientColor kBlue{0, 0, 255};

float HueOf(GradientColor c)
{
    RgbHls color;
    color.red = c.red;
    color.green = c.green;
    color.blue = c.blue;
    RgbToHls(&color);
    return color.hue;
}

GradientColor WithHue(float hue)
{
    RgbHls color;
    color.hue = hue;
    color.lightness = 0.5f;
    color.saturation = 1.0f;
    HlsToRgb(&color);
    return {color.red, color.green, color.blue};
}

TEST(GradientColors, PaletteOfTwoHoldsTheEndsAndTheRestStaysZero)
{
    const std::vector<RGBQUAD> table = GradientPalette(kRed, kBlue, 2);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ((std::array<int, 4>{table[0].rgbBlue, table[0].rgbGreen, table[0].rgbRed, table[0].rgbReserved}),
              (std::array<int, 4>{0, 0, 255, 0}));
    EXPECT_EQ((std::array<int, 3>{table[1].rgbBlue, table[1].rgbGreen, table[1].rgbRed}),
              (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(table[2].rgbBlue + table[2].rgbRed + table[255].rgbBlue, 0);
}

TEST(GradientColors, CountsAbove256AndZeroFillExactlyTheTable)
{
    // 0 means 256; a larger count is held to the table's 256 entries, so the last
    // entry is the last colour in both.
    for (int count : {0, 256, 300, 100000}) {
        const std::vector<RGBQUAD> table = GradientPalette(kRed, kBlue, count);
        ASSERT_EQ(table.size(), 256u) << count;
        EXPECT_EQ(table[255].rgbBlue, 255) << count;
        EXPECT_EQ(table[255].rgbRed, 0) << count;
    }
}

TEST(GradientColors, HueRunsAsAPlainNumber)
{
    // Red to blue: hue 0 up to 240, through green.
    const std::vector<GradientColor> up = GradientColors(kRed, kBlue, 241);
    EXPECT_EQ(up.front(), kRed);
    EXPECT_EQ(up.back(), kBlue);
    EXPECT_EQ(up[120], (GradientColor{0, 255, 0}));
    // Hue 350 to hue 10: backwards through every hue, cyan (180) on the way.
    const std::vector<GradientColor> down = GradientColors(WithHue(350), WithHue(10), 341);
    float previous = 361;
    for (const GradientColor& c : down) {
        const float hue = HueOf(c);
        EXPECT_LE(hue, previous + 1.0f);
        previous = hue;
    }
    EXPECT_NEAR(HueOf(down[170]), 180.0f, 1.5f);
    // Grey to white: lightness alone changes.
    const std::vector<GradientColor> grey = GradientColors({0, 0, 0}, {255, 255, 255}, 3);
    EXPECT_EQ(grey[1].red, grey[1].blue);
    EXPECT_NEAR(grey[1].red, 127, 1);
}

} // namespace
