// Which image a view blits: reduced 24-bit copies within the budget, one full-size
// conversion of deep images, and the image itself.

#include "view/DisplayCopy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint64_t kLargeBudget = 1ull << 30;

DibHandle Deep(int w, int h, std::uint16_t b, std::uint16_t g, std::uint16_t r)
{
    DibHandle dib(DibCreate(w, h, 48));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint16_t s[3] = {b, g, r};
            std::memcpy(DibRow(dib.get(), y) + 6 * x, s, sizeof s);
        }
    return dib;
}

TEST(DisplayCopy, DeepImageAtHalfSizeIsDrawnFromA24BitCopyOfExactlyTheDisplayedSize)
{
    DibHandle image = Deep(200, 100, 0x1234, 0x5678, 0x9ABC);
    DisplayCopy cache;
    const PackedDib* drawn = cache.Drawable(image.get(), 100, 50, kLargeBudget);
    ASSERT_NE(drawn, image.get());
    EXPECT_EQ(drawn->biBitCount, 24);
    EXPECT_EQ(drawn->biWidth, 100);
    EXPECT_EQ(drawn->biHeight, 50);
    const std::uint8_t* p = DibRow(drawn, 10) + 3 * 20;
    EXPECT_EQ(p[0], 0x12); // the upper byte of each 16-bit sample, B, G, R
    EXPECT_EQ(p[1], 0x56);
    EXPECT_EQ(p[2], 0x9A);
    // The next paint at the same size reuses it.
    EXPECT_EQ(cache.Drawable(image.get(), 100, 50, kLargeBudget), drawn);
}

TEST(DisplayCopy, DeepImageAboveTwiceIsDrawnFromOneFullSizeConversion)
{
    DibHandle image = Deep(20, 10, 0xFF00, 0x8000, 0x0100);
    DisplayCopy cache;
    const PackedDib* drawn = cache.Drawable(image.get(), 60, 30, kLargeBudget);
    ASSERT_NE(drawn, image.get());
    EXPECT_EQ(drawn->biBitCount, 24);
    EXPECT_EQ(drawn->biWidth, 20);
    EXPECT_EQ(drawn->biHeight, 10);
    EXPECT_EQ(DibRow(drawn, 0)[0], 0xFF);
    EXPECT_EQ(cache.Drawable(image.get(), 80, 40, kLargeBudget), drawn); // any zoom above 2
    // Over the budget the display size cannot have a copy: the conversion serves.
    EXPECT_EQ(cache.Drawable(image.get(), 10, 5, 10), drawn);
}

TEST(DisplayCopy, TwentyFourBitCopiesOnlyWithinTheBudgetAndUpToTwice)
{
    DibHandle image(DibCreate(400, 300, 24));
    DisplayCopy cache;
    // 200 x 150: rows of 600 bytes, 90000 in all.
    EXPECT_EQ(cache.Drawable(image.get(), 200, 150, 89999), image.get());
    EXPECT_FALSE(cache.Copy());
    const PackedDib* reduced = cache.Drawable(image.get(), 200, 150, 90000);
    ASSERT_NE(reduced, image.get());
    EXPECT_TRUE(cache.HasCopyOfSize(200, 150));
    // Up to twice the size an enlarged copy is made, above that none.
    EXPECT_TRUE(cache.Drawable(image.get(), 800, 600, kLargeBudget) != image.get());
    EXPECT_EQ(cache.Drawable(image.get(), 801, 601, kLargeBudget), image.get());
    EXPECT_FALSE(cache.Copy());
    // At the image's own size the image itself is drawn.
    cache.Drawable(image.get(), 200, 150, kLargeBudget);
    EXPECT_EQ(cache.Drawable(image.get(), 400, 300, kLargeBudget), image.get());
    EXPECT_FALSE(cache.Copy());
}

TEST(DisplayCopy, OtherDepthsNeverGetACopy)
{
    DisplayCopy cache;
    for (int bits : {1, 4, 8, 32}) {
        DibHandle image(DibCreate(400, 300, bits));
        EXPECT_EQ(cache.Drawable(image.get(), 200, 150, kLargeBudget), image.get()) << bits;
        EXPECT_FALSE(cache.Copy()) << bits;
    }
}

TEST(DisplayCopy, DeepImageAtItsOwnSizeIsItsConversion)
{
    DibHandle image = Deep(30, 20, 0x4000, 0, 0);
    DisplayCopy cache;
    const PackedDib* drawn = cache.Drawable(image.get(), 30, 20, kLargeBudget);
    ASSERT_NE(drawn, image.get());
    EXPECT_EQ(drawn->biBitCount, 24);
    EXPECT_EQ(DibRow(drawn, 19)[3 * 29], 0x40);
}

} // namespace
