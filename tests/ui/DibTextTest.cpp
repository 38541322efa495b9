/*
 * Stamps short labels into small in-memory images and reads the pixels back to see where the text
 * landed and which values it wrote. Each test creates an image, makes a text context from that
 * same image and passes it to the stamping call. Placement is measured through the extent of
 * non-zero pixels, so it depends on a new image being all zero. Colour, inversion and depth are
 * checked on the raw channel values.
 */
#include "ui/DibText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pixels that are not zero, as stored rows.
struct Extent
{
    int count = 0;
    // The lows start above and the highs below any real position, so the first marked pixel sets
    // all four. With nothing marked they keep these values, so check `count` before using them.
    int lowRow = 1 << 30, highRow = -1, lowColumn = 1 << 30, highColumn = -1;
};

Extent Marked(const PackedDib* dib)
{
    Extent e;
    // High depth pixels are three 16-bit channels, 6 bytes; otherwise 24 bits give 3 and 8 bits
    // give 1. One bit per pixel would give 0 and never show a mark, so the bilevel check below
    // reads the bytes itself.
    const int bytes = DibIsHighDepth(dib->biBitCount) ? 6 : dib->biBitCount / 8;
    for (int row = 0; row < dib->biHeight; ++row) {
        // Rows are a stride apart, which can be more than width times pixel size; the padding at
        // the end is not looked at.
        const std::uint8_t* line = DibBits(dib) + std::size_t(row) * DibStride(dib);
        for (int x = 0; x < dib->biWidth; ++x) {
            bool on = false;
            for (int b = 0; b < bytes; ++b)
                on = on || line[x * bytes + b] != 0;
            if (on) {
                ++e.count;
                e.lowRow = std::min(e.lowRow, row);
                e.highRow = std::max(e.highRow, row);
                e.lowColumn = std::min(e.lowColumn, x);
                e.highColumn = std::max(e.highColumn, x);
            }
        }
    }
    return e;
}

TEST(StampTextOnDib, DrawsTheColourCentredOnTheStoredRow)
{
    DibHandle dib(DibCreate(120, 60, 24));
    const DibTextContext context = CreateDibTextContext(dib.get());
    ASSERT_TRUE(context.IsValid());
    StampTextOnDib(QStringLiteral("88"), 60, 20, RGB(10, 20, 30), false, context);
    const Extent e = Marked(dib.get());
    ASSERT_GT(e.count, 0);
    // The size of the glyphs depends on the font, so the test asks only that the marks reach to or
    // across row 20 and column 60.
    EXPECT_LE(e.lowRow, 20);
    EXPECT_GE(e.highRow, 20);
    EXPECT_LE(e.lowColumn, 60);
    EXPECT_GE(e.highColumn, 60);
    // Every marked pixel carries the colour, blue first.
    for (int row = 0; row < 60; ++row)
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* p = DibBits(dib.get()) + row * DibStride(dib.get()) + 3 * x;
            if (p[0] || p[1] || p[2]) {
                // Exact equality also rules out smoothed edges: a pixel blended with the black
                // background would fail here.
                ASSERT_EQ(p[0], 30);
                ASSERT_EQ(p[1], 20);
                ASSERT_EQ(p[2], 10);
            }
        }
}

TEST(StampTextOnDib, EdgesClipAndOutsideLeavesTheImage)
{
    DibHandle dib(DibCreate(40, 30, 24));
    const DibTextContext context = CreateDibTextContext(dib.get());
    // Stored row 0 is the bottom of the image. The label is centred on the corner, so the parts
    // beyond the edges have to be clipped while the rest is drawn.
    StampTextOnDib(QStringLiteral("8"), 0, 0, RGB(255, 255, 255), false, context);
    const Extent corner = Marked(dib.get());
    ASSERT_GT(corner.count, 0) << "a label at the bottom row and left column is drawn there";
    EXPECT_EQ(corner.lowRow, 0);
    EXPECT_EQ(corner.lowColumn, 0);

    DibHandle clean(DibCreate(40, 30, 24));
    const DibTextContext other = CreateDibTextContext(clean.get());
    StampTextOnDib(QStringLiteral("8"), 500, -500, RGB(255, 255, 255), false, other);
    EXPECT_EQ(Marked(clean.get()).count, 0);
}

TEST(StampTextOnDib, InvertsAndScalesForHighDepth)
{
    DibHandle deep(DibCreate(60, 30, 30));
    const DibTextContext context = CreateDibTextContext(deep.get());
    StampTextOnDib(QStringLiteral("8"), 30, 15, RGB(255, 0, 128), false, context);
    bool found = false;
    for (int row = 0; row < 30 && !found; ++row)
        for (int x = 0; x < 60 && !found; ++x) {
            // The stride counts bytes, so it is added before the cast; after it, 3 * x steps over
            // whole 16-bit channels.
            const auto* s = reinterpret_cast<const std::uint16_t*>(DibBits(deep.get()) + row * DibStride(deep.get())) + 3 * x;
            if (s[2]) {
                // Each 8-bit value is multiplied by 4: 255 gives 1020 and 128 gives 512. Red is
                // the third channel, as in the 24-bit layout.
                EXPECT_EQ(s[2], 1020) << "255 becomes 1020 at 10 bits per channel";
                EXPECT_EQ(s[1], 0);
                EXPECT_EQ(s[0], 512);
                found = true;
            }
        }
    EXPECT_TRUE(found);

    DibHandle grey(DibCreate(60, 30, 24));
    // Every byte starts as 0x0F, whose inverse is 0xF0. Neither value occurs in the colour passed
    // below, so a hit can only come from inverting.
    std::memset(DibBits(grey.get()), 0x0F, DibStride(grey.get()) * 30);
    const DibTextContext invert = CreateDibTextContext(grey.get());
    StampTextOnDib(QStringLiteral("8"), 30, 15, RGB(1, 2, 3), true, invert);
    int inverted = 0;
    for (int i = 0; i < int(DibStride(grey.get()) * 30); ++i)
        if (DibBits(grey.get())[i] == 0xF0)
            ++inverted;
    EXPECT_GT(inverted, 0) << "the invert flag ignores the colour and flips every channel";
}

TEST(StampTextOnDib, GreyImagesTakeTheGreyValueOthersAreLeftAlone)
{
    DibHandle grey(DibCreate(60, 30, 8));
    StampTextOnDib(QStringLiteral("8"), 30, 15, RGB(200, 200, 200), false, CreateDibTextContext(grey.get()));
    int marked = 0;
    for (int i = 0; i < int(DibStride(grey.get()) * 30); ++i)
        if (DibBits(grey.get())[i] == 200)
            ++marked;
    EXPECT_GT(marked, 0);

    DibHandle bilevel(DibCreate(60, 30, 1));
    StampTextOnDib(QStringLiteral("8"), 30, 15, RGB(255, 255, 255), false, CreateDibTextContext(bilevel.get()));
    // Walks the whole pixel block byte by byte, padding included, so a single set bit would fail
    // the test.
    for (int i = 0; i < int(DibStride(bilevel.get()) * 30); ++i)
        ASSERT_EQ(DibBits(bilevel.get())[i], 0);
    EXPECT_FALSE(CreateDibTextContext(nullptr).IsValid());
}

} // namespace
