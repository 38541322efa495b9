// The histogram the pane is given: bins, channel order and the monochrome flag.

#include "imaging/DibHistogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

// Writes one 24-bit pixel, stored as blue, green, red in three bytes. The row comes from DibRow so
// that padding at the row ends is accounted for.
void PutBgr(PackedDib* dib, int x, int y, int b, int g, int r)
{
    std::uint8_t* p = DibRow(dib, y) + 3 * x;
    p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r);
}

// Writes one pixel of a 30- to 48-bit image, which takes six bytes at each of these depths: three
// 16-bit samples in blue, green, red order. Copying the bytes avoids writing through a cast
// pointer.
void PutDeep(PackedDib* dib, int x, int y, std::uint16_t b, std::uint16_t g, std::uint16_t r)
{
    const std::uint16_t s[3] = {b, g, r};
    std::memcpy(DibRow(dib, y) + 6 * x, s, sizeof s);
}

// Adds up one channel's slice of the bins. The 64-bit start value makes the addition itself
// 64-bit.
std::uint64_t Sum(const std::vector<std::uint32_t>& bins, std::size_t first, std::size_t count)
{
    return std::accumulate(bins.begin() + std::ptrdiff_t(first), bins.begin() + std::ptrdiff_t(first + count),
                           std::uint64_t(0));
}

TEST(DibHistogramTest, GreyRgbImageIsOneChannelWithItsCounts)
{
    // Odd width: the last pixel of each row is counted alone, past the row padding.
    DibHandle dib(DibCreate(7, 5, 24));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            PutBgr(dib.get(), x, y, x * 10, x * 10, x * 10);
    DibHistogram h;
    ASSERT_TRUE(ComputeDibHistogram(dib.get(), h));
    EXPECT_EQ(h.bitsPerChannel, 8);
    EXPECT_EQ(h.monochrome, 1);
    // A monochrome 24-bit image still gets room for three channels; the counts checked below are
    // in the first 256 bins.
    ASSERT_EQ(h.bins.size(), 3u * 256);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(h.bins[std::size_t(x * 10)], 5u) << "level " << x * 10;
    EXPECT_EQ(Sum(h.bins, 0, 256), 35u);
}

TEST(DibHistogramTest, OneColouredPixelGivesThreeChannelsRedFirst)
{
    // Pixels are counted four at a time, the rest of a row one by one; grey rows
    // before the coloured one are tested, rows after it are not.
    struct At { int x, y; };
    // With 7 columns, x = 0 and 3 are the ends of the group of four, and 5 and 6 fall in the
    // remainder. The last two positions put the colour in the first and last row, so the switch to
    // three channels is tried with no grey row before it and with none after it.
    for (const At at : {At{0, 1}, At{3, 1}, At{5, 1}, At{6, 1}, At{2, 0}, At{6, 2}}) {
        DibHandle dib(DibCreate(7, 3, 24));
        PutBgr(dib.get(), at.x, at.y, 10, 20, 30); // blue 10, green 20, red 30
        DibHistogram h;
        ASSERT_TRUE(ComputeDibHistogram(dib.get(), h));
        EXPECT_EQ(h.monochrome, 0) << at.x << "," << at.y;
        EXPECT_EQ(h.bins[30], 1u) << "red";
        EXPECT_EQ(h.bins[256 + 20], 1u) << "green";
        EXPECT_EQ(h.bins[512 + 10], 1u) << "blue";
        // The other 20 of the 21 pixels are left as DibCreate made them and count as black.
        EXPECT_EQ(h.bins[0], 20u);
        EXPECT_EQ(Sum(h.bins, 512, 256), 21u);
    }
}

TEST(DibHistogramTest, DeepImagesHaveTwoToTheChannelBitsCounters)
{
    struct Case
    {
        int bitCount;
        std::size_t binsPerChannel;
    };
    for (const Case c : {Case{48, 65536}, Case{42, 16384}, Case{36, 4096}, Case{30, 1024}}) {
        DibHandle dib(DibCreate(5, 4, c.bitCount));
        const std::uint16_t top = std::uint16_t(c.binsPerChannel - 1);
        // Blue 3, green 2 and red 1 are distinct so that a swapped channel order shows up: the
        // bins run red, green, blue, and red must be counted in bin 1 of the first block.
        PutDeep(dib.get(), 1, 1, 3, 2, 1);
        // Beyond the channel's maximum (possible in a 30- to 42-bit file): the top bin.
        PutDeep(dib.get(), 2, 2, 0xFFFF, 0xFFFF, 0xFFFF);
        DibHistogram h;
        ASSERT_TRUE(ComputeDibHistogram(dib.get(), h)) << c.bitCount;
        EXPECT_EQ(h.bitsPerChannel, c.bitCount / 3);
        EXPECT_EQ(h.monochrome, 0);
        ASSERT_EQ(h.bins.size(), 3 * c.binsPerChannel);
        const std::size_t n = c.binsPerChannel;
        EXPECT_EQ(h.bins[1], 1u);
        EXPECT_EQ(h.bins[n + 2], 1u);
        EXPECT_EQ(h.bins[2 * n + 3], 1u);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(h.bins[channel * n + top], 1u) << c.bitCount << " channel " << channel;
            // Each channel must account for all 5 x 4 pixels, including the one whose samples are
            // beyond the maximum. At 42 bits that one is counted in bin 16383.
            EXPECT_EQ(Sum(h.bins, channel * n, n), 20u);
        }
    }
    DibHandle grey(DibCreate(3, 3, 48));
    PutDeep(grey.get(), 0, 0, 700, 700, 700);
    DibHistogram h;
    ASSERT_TRUE(ComputeDibHistogram(grey.get(), h));
    // One grey pixel among black ones keeps a 48-bit image monochrome, since its three samples are
    // equal.
    EXPECT_EQ(h.monochrome, 1);
}

TEST(DibHistogramTest, GreyRampImageHas256Counters)
{
    DibHandle dib(DibCreate(256, 3, 8));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            DibRow(dib.get(), y)[x] = std::uint8_t(x);
    DibHistogram h;
    ASSERT_TRUE(ComputeDibHistogram(dib.get(), h));
    EXPECT_EQ(h.bitsPerChannel, 8);
    EXPECT_EQ(h.monochrome, 1);
    // An 8-bit grey image gets a single block of 256 bins, unlike the 24-bit case with its 3 *
    // 256.
    ASSERT_EQ(h.bins.size(), 256u);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(h.bins[std::size_t(v)], 3u) << v;
}

TEST(DibHistogramTest, OtherImagesClearTheHistogram)
{
    DibHandle coloured(DibCreate(4, 4, 8));
    // One table entry with red unlike green and blue is enough to make the image count as
    // coloured, and so to be refused.
    DibColorTable(coloured.get())[5].rgbRed = 200;
    DibHandle images[] = {std::move(coloured), DibHandle(DibCreate(4, 4, 1)), DibHandle(DibCreate(4, 4, 4)),
                          DibHandle(DibCreate(4, 4, 32))};
    // A 16-bit image: DibCreate does not make one; change the count of a 32-bit one.
    DibHandle sixteen(DibCreate(4, 4, 32));
    sixteen->biBitCount = 16;
    // These are borrowed pointers; the handles above keep the images alive for the loop. The null
    // entry checks that a missing image is refused in the same way.
    const std::vector<const PackedDib*> cases = {images[0].get(), images[1].get(), images[2].get(),
                                                 images[3].get(), sixteen.get(), nullptr};
    for (const PackedDib* dib : cases) {
        DibHistogram h;
        // Old contents are planted so that the test can tell a cleared histogram from one that was
        // left alone.
        h.bins.assign(3, 1);
        EXPECT_FALSE(ComputeDibHistogram(dib, h)) << (dib ? dib->biBitCount : -1);
        EXPECT_EQ(h.bitsPerChannel, 0);
        EXPECT_EQ(h.monochrome, 1);
        EXPECT_TRUE(h.bins.empty());
    }
}

} // namespace
