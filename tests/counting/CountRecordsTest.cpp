// The records of the automatic count: the blocks handed to the library, the level
// scale of deep images and the limit texts of the options dialog.

#include "view/counting/CountRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how the count's settings become the plain blocks that the library receives, and how
// limits and levels are derived on the way. Limits fills a CountExtra with numeric limits, from
// which MakeSegmRenderBlock orders the bounds and scales the colour. MakeSegmRenderParams makes
// the second block, which borrows the category's cubes instead of copying them. The remaining
// tests take the level scale and the limit parser through tables of single values.
CountExtra Limits(int area, double minA, double maxA, int perimeter, double minP, double maxP)
{
    CountExtra e;
    e.bEnableArea = area;
    e.minArea = minA;
    e.maxArea = maxA;
    e.bEnablePerimeter = perimeter;
    e.minPerimeter = minP;
    e.maxPerimeter = maxP;
    return e;
}

// The larger bound comes out first even if the user typed the limits the wrong way round. A filter
// that is off becomes the widest range, 0 to kCountNoLimit, whatever its stored limits are.
TEST(CountRecords, TheRenderBlockOrdersTheLimitsAndScalesTheColourOnly)
{
    struct Row
    {
        const char* what;
        CountExtra extra;
        int scale;
        double largestA, smallestA, largestP, smallestP;
        std::uint32_t blue, green, red;
    };
    const std::uint32_t colour = 0x00102030; // blue 0x10, green 0x20, red 0x30
    // At 48 bits the scale is 256, so blue 0x10 becomes 0x1000.
    const Row rows[] = {
        {"in order", Limits(1, 10, 500, 1, 5, 50), 1, 500, 10, 50, 5, 0x10, 0x20, 0x30},
        {"typed reversed", Limits(1, 500, 10, 1, 50, 5), 1, 500, 10, 50, 5, 0x10, 0x20, 0x30},
        {"filters off", Limits(0, 10, 500, 0, 5, 50), 1, kCountNoLimit, 0, kCountNoLimit, 0, 0x10, 0x20, 0x30},
        {"48-bit image", Limits(1, 1, 2, 0, 0, 0), CountLevelScale(48), 2, 1, kCountNoLimit, 0, 0x1000, 0x2000,
         0x3000},
    };
    for (const Row& r : rows) {
        CountExtra extra = r.extra;
        extra.labelcolor = 0x00ABCDEF;
        const SegmRenderBlock b = MakeSegmRenderBlock(colour, extra, r.scale);
        // The limits are read at fixed byte offsets and not by member name, because the library
        // depends on the layout: a moved member would still compile.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&b);
        // memcpy reads the double without breaking the aliasing rules.
        auto at = [bytes](std::size_t offset) {
            double v;
            std::memcpy(&v, bytes + offset, 8);
            return v;
        };
        EXPECT_EQ(at(16), r.largestA) << r.what;
        EXPECT_EQ(at(24), r.smallestA) << r.what;
        EXPECT_EQ(at(32), r.largestP) << r.what;
        EXPECT_EQ(at(40), r.smallestP) << r.what;
        EXPECT_EQ(b.blue, r.blue) << r.what;
        EXPECT_EQ(b.green, r.green) << r.what;
        EXPECT_EQ(b.red, r.red) << r.what;
        EXPECT_EQ(b.labelColor, 0x00ABCDEFu) << r.what << ": the label colour is never scaled";
        EXPECT_EQ(b.reserved0, 0u);
        EXPECT_EQ(b.reserved1, 0u);
    }
}

// The block holds a pointer into param.cubes, so param must outlive it and its vector must not be
// resized while the block is in use. Without cubes the pointer is null and the count 0.
TEST(CountRecords, TheMethodBlockPointsAtTheCategoryCubes)
{
    CountMethodParam param;
    param.enable = 1;
    param.method = 2;
    param.range = {1, 2, 3, 4, 5, 6};
    SegmMethodBlock none = MakeSegmRenderParams(param);
    EXPECT_EQ(none.cubeCount, 0u);
    EXPECT_EQ(none.cubes, nullptr);
    EXPECT_EQ(none.gmax, 4);

    param.cubes = {{{10, 20, 30, 40, 50, 60}, 0}, {{1, 1, 1, 1, 1, 1}, 1}};
    const SegmMethodBlock two = MakeSegmRenderParams(param);
    ASSERT_EQ(two.cubeCount, 2u);
    EXPECT_EQ(static_cast<const void*>(two.cubes), static_cast<const void*>(param.cubes.data()));
    EXPECT_EQ(two.cubes[0].bmax, 60);
    EXPECT_EQ(two.cubes[1].invert, 1);
}

// A channel has a third of the bits. 30 bits give 10 per channel, so the maximum is 2^10 - 1 =
// 1023 and the scale from 8-bit levels is 2^2 = 4. 32 bits count like 24.
TEST(CountRecords, LevelsOfTheImageDepths)
{
    const std::pair<int, std::pair<int, int>> rows[] = {
        {24, {1, 255}}, {32, {1, 255}}, {30, {4, 1023}}, {36, {16, 4095}}, {42, {64, 16383}}, {48, {256, 65535}}};
    for (const auto& [bits, expected] : rows) {
        EXPECT_EQ(CountLevelScale(bits), expected.first) << bits;
        EXPECT_EQ(CountMaxLevel(bits), expected.second) << bits;
    }
}

// The -7 is the fallback for an empty or blank text, chosen so that it cannot be mistaken for a
// parsed 0. Outer blanks are accepted here, inner ones are not.
TEST(CountRecords, LimitTexts)
{
    struct Row
    {
        const char16_t* text;
        QChar separator;
        bool ok;
        double value;
    };
    const Row rows[] = {
        {u" 10 ", u'.', true, 10},     {u"", u'.', true, -7},      {u"   ", u'.', true, -7},
        {u"10x", u'.', false, 0},      {u"abc", u'.', false, 0},   {u"1,5", u',', true, 1.5},
        {u"1,5", u'.', false, 0},      {u"1.5", u'.', true, 1.5},  {u"1.5", u',', false, 0},
        {u"-3", u'.', true, -3},       {u"1e3", u'.', true, 1000}, {u"1 0", u'.', false, 0},
    };
    for (const Row& r : rows) {
        double value = 0;
        const bool ok = ParseCountLimit(QString::fromUtf16(r.text), r.separator, -7, value);
        EXPECT_EQ(ok, r.ok) << QString::fromUtf16(r.text).toStdString();
        // After a refusal the output value is not checked, so callers should look at the result
        // first.
        if (r.ok)
            EXPECT_EQ(value, r.value) << QString::fromUtf16(r.text).toStdString();
    }
}

} // namespace
