#include "ui/GlyphGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(GlyphGeometry, CentringAndLeftAlignment)
{
    struct Row
    {
        QRect rect;
        QSize glyph;
        QRect centred;
        QRect left;
    };
    const Row rows[] = {
        // The odd pixel goes to the right and to the bottom.
        {QRect(0, 0, 20, 15), QSize(13, 13), QRect(3, 1, 13, 13), QRect(4, 1, 13, 13)},
        {QRect(10, 10, 14, 13), QSize(13, 13), QRect(10, 10, 13, 13), QRect(11, 10, 13, 13)},
        // Smaller than the glyph: unchanged on that axis.
        {QRect(0, 0, 10, 10), QSize(13, 13), QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)},
    };
    for (const Row& r : rows) {
        QRect c = r.rect;
        CenterSizeInRect(c, r.glyph);
        EXPECT_EQ(c, r.centred);
        QRect l = r.rect;
        AlignGlyphLeft(l, r.glyph, 4);
        EXPECT_EQ(l, r.left);
    }
    EXPECT_EQ(RadioButtonWidth(4, 13, 50), 67);
}

} // namespace
