// Which image a view blits: reduced 24-bit copies within the budget, one full-size
// conversion of deep images, and the image itself; and large images' copies left
// for after the first paint.

#include "view/DisplayCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// Samples that differ from their neighbours, so that a copy made from the wrong
// rows, columns or bits shows.
DibHandle Noise(int w, int h, int bits)
{
    DibHandle dib(DibCreate(w, h, bits));
    std::uint32_t state = std::uint32_t(w * 7919 + h * 31 + bits);
    const std::size_t bytes = DibStride(dib.get()) * std::size_t(h);
    std::uint8_t* p = DibBits(dib.get());
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = std::uint8_t(state >> 24);
    }
    return dib;
}

std::vector<std::uint8_t> PixelsOf(const PackedDib* dib)
{
    const std::uint8_t* p = DibBits(dib);
    return {p, p + DibStride(dib) * std::size_t(dib->biHeight)};
}

// A copy left for later is, once made, the copy the paint would have made at
// once, byte for byte; until then the image itself is drawn.
TEST(DisplayCopy, ACopyLeftForLaterIsTheCopyAPaintWouldHaveMade)
{
    struct Case
    {
        int width, height, bits, displayWidth, displayHeight;
        std::uint64_t budget;
    } cases[] = {
        {997, 613, 24, 100, 61, kLargeBudget},    // fitted, about a tenth
        {1001, 333, 24, 500, 166, kLargeBudget},  // about half
        {257, 129, 24, 385, 193, kLargeBudget},   // enlarged one and a half times
        {31, 17, 24, 62, 34, kLargeBudget},       // twice
        {4097, 5, 24, 41, 1, kLargeBudget},       // one row
        {1, 1, 24, 2, 2, kLargeBudget},           // one pixel
        {997, 613, 48, 100, 61, kLargeBudget},
        {333, 211, 48, 333, 211, kLargeBudget},   // its own size: the conversion
        {129, 65, 48, 387, 195, kLargeBudget},    // above twice: the full-size conversion
        {601, 401, 48, 300, 200, 1000},           // over the budget: the full-size conversion
        {257, 33, 30, 128, 16, kLargeBudget},
        {3, 1, 48, 1, 1, kLargeBudget},
        {300, 200, 24, 300, 200, kLargeBudget},   // no copy: its own size
        {100, 50, 24, 301, 151, kLargeBudget},    // no copy: above twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bits << " bits, shown "
                                        << c.displayWidth << " x " << c.displayHeight);
        DibHandle image = Noise(c.width, c.height, c.bits);
        DisplayCopy now;
        const PackedDib* made = now.Drawable(image.get(), c.displayWidth, c.displayHeight, c.budget);
        ASSERT_TRUE(made);

        DisplayCopy later;
        EXPECT_EQ(later.Drawable(image.get(), c.displayWidth, c.displayHeight, c.budget, 0), image.get());
        if (made == image.get()) {
            EXPECT_FALSE(later.CopyPending());
            EXPECT_FALSE(later.Copy());
            continue;
        }
        EXPECT_TRUE(later.CopyPending());
        // Another paint before the copy is made draws the image again.
        EXPECT_EQ(later.Drawable(image.get(), c.displayWidth, c.displayHeight, c.budget, 0), image.get());
        EXPECT_TRUE(later.CopyPending());
        EXPECT_TRUE(later.MakePendingCopy(image.get(), c.budget));
        EXPECT_FALSE(later.CopyPending());
        const PackedDib* copy = later.Drawable(image.get(), c.displayWidth, c.displayHeight, c.budget, 0);
        ASSERT_NE(copy, image.get());
        EXPECT_EQ(copy, later.Copy()); // reused, not left for later again
        EXPECT_FALSE(later.CopyPending());
        EXPECT_EQ(copy->biBitCount, 24);
        EXPECT_EQ(copy->biWidth, made->biWidth);
        EXPECT_EQ(copy->biHeight, made->biHeight);
        EXPECT_TRUE(PixelsOf(copy) == PixelsOf(made));
        EXPECT_FALSE(later.MakePendingCopy(image.get(), c.budget));
    }
}

TEST(DisplayCopy, OnlyLargeImagesShownAnewLeaveTheirCopiesForLater)
{
    DibHandle image(DibCreate(400, 300, 24)); // 360000 bytes of pixels
    DisplayCopy cache;
    EXPECT_NE(cache.Drawable(image.get(), 200, 150, kLargeBudget, 360000), image.get());
    EXPECT_FALSE(cache.CopyPending());
    // Another display size: the copy waits.
    EXPECT_EQ(cache.Drawable(image.get(), 100, 75, kLargeBudget, 359999), image.get());
    EXPECT_TRUE(cache.CopyPending());
    // A change of the image forgets the copy waiting to be made.
    cache.Drop();
    EXPECT_FALSE(cache.CopyPending());
    EXPECT_FALSE(cache.MakePendingCopy(image.get(), kLargeBudget));
    EXPECT_FALSE(cache.Copy());
    // Changed pixels at the same display size get their copy at once.
    EXPECT_NE(cache.Drawable(image.get(), 100, 75, kLargeBudget, 0), image.get());
    cache.Drop();
    EXPECT_NE(cache.Drawable(image.get(), 100, 75, kLargeBudget, 0), image.get());
    EXPECT_FALSE(cache.CopyPending());
    // Another picture of the same display size is shown anew.
    DibHandle other(DibCreate(401, 300, 24));
    cache.Drop();
    EXPECT_EQ(cache.Drawable(other.get(), 100, 75, kLargeBudget, 0), other.get());
    EXPECT_TRUE(cache.CopyPending());
}

} // namespace
