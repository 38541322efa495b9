// The rulers' glyphs: fixed metrics, and bitmaps that fill their boxes with the
// texture bytes of the 0 .. 64 grey levels.

#include "imageui/dialogs/SurfaceGlyphs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(SurfaceGlyphs, EveryCharacterFillsItsFixedBox)
{
    const QFont font = SurfaceLabelFont();
    for (const char* c = kGlyphCharacters; *c; ++c) {
        const GlyphMetrics* metrics = FindGlyph(*c);
        ASSERT_NE(metrics, nullptr) << *c;
        EXPECT_EQ(metrics->texture, int(c - kGlyphCharacters) + 1);
        const std::vector<std::uint8_t> bytes = RasterizeGlyph(*c, font);
        ASSERT_EQ(bytes.size(), std::size_t(metrics->boxWidth) * metrics->boxHeight) << *c;
        // Ink and background both, and only bytes a grey level can give.
        EXPECT_TRUE(std::count(bytes.begin(), bytes.end(), 255) > 0) << *c;
        EXPECT_TRUE(std::count(bytes.begin(), bytes.end(), 0) > 0) << *c;
        for (std::uint8_t b : bytes)
            ASSERT_TRUE(b == 255 || b % 4 == 0) << *c << " " << int(b);
    }
    EXPECT_EQ(FindGlyph('x'), nullptr);
    EXPECT_TRUE(RasterizeGlyph('-', font).empty());
    EXPECT_EQ(FindGlyph('X')->advance, 1088);
}

} // namespace
