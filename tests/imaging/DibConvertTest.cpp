/*
 * Builds small bitmaps in memory, converts them and compares pixels with values worked out by
 * hand. ClipboardBlock lays out a header, masks or table, and rows exactly as given; other tests
 * start from DibCreate or from a loose pixel source. DibConvertPixel then reads B, G, R back from
 * 24-bit results. Rows with a positive height are stored bottom-up while the tests count y from
 * the top, so many expectations turn on row order. Input that contradicts its own header must come
 * back as null.
 */
#include "imaging/DibConvert.h"
#include "imaging/DibDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A bitmap block as the clipboard hands it over: header, then `extra` bytes
// (masks, table), then the rows.
DibHandle ClipboardBlock(int width, int height, int bits, std::uint32_t compression,
                         const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& rows,
                         std::uint32_t clrUsed = 0)
{
    // The helper adds no padding and checks nothing, so callers pad rows to 4 bytes themselves and
    // can build blocks that are too short on purpose. A negative height marks top-down rows.
    DibHandle block(DibAllocate(40 + extra.size() + rows.size()));
    // Tests that need a longer header put its additional bytes at the front of `extra` and
    // overwrite biSize afterwards.
    block->biSize = 40;
    block->biWidth = width;
    block->biHeight = height;
    block->biPlanes = 1;
    block->biBitCount = std::uint16_t(bits);
    block->biCompression = compression;
    block->biClrUsed = clrUsed;
    auto* p = reinterpret_cast<std::uint8_t*>(block.get()) + 40;
    std::copy(extra.begin(), extra.end(), p);
    std::copy(rows.begin(), rows.end(), p + extra.size());
    return block;
}

// B, G, R of pixel (x, y), y counted from the top.
std::vector<int> DibConvertPixel(const PackedDib* dib, int x, int y)
{
    // Three bytes a pixel, so this fits 24-bit images only.
    const std::uint8_t* p = DibRow(dib, y) + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(RenderDibTo24Bit, BitFieldAndSixteenBitPixels)
{
    // 5-6-5 bit fields: pure red, then pure green, one row of two pixels.
    const std::vector<std::uint8_t> masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    // The masks are little-endian 0xF800, 0x07E0 and 0x001F, and the two pixels equal the first
    // two masks. A full field has to be scaled to 255: shifting 31 left by 3 would stop at 248.
    DibHandle fields = ClipboardBlock(2, 1, 16, BI_BITFIELDS, masks, {0x00, 0xF8, 0xE0, 0x07});
    DibHandle rgb(RenderDibTo24Bit(fields.get()));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->biBitCount, 24);
    EXPECT_EQ(DibConvertPixel(rgb.get(), 0, 0), (std::vector<int>{0, 0, 255})) << "5 bits of 31 are full red";
    EXPECT_EQ(DibConvertPixel(rgb.get(), 1, 0), (std::vector<int>{0, 255, 0}));

    // Plain 16-bit pixels are 5-5-5.
    DibHandle plain = ClipboardBlock(2, 1, 16, BI_RGB, {}, {0x1F, 0x00, 0x00, 0x7C});
    DibHandle out(RenderDibTo24Bit(plain.get()));
    ASSERT_TRUE(out);
    // The words are 0x001F, the low five bits and so blue, and 0x7C00, the top five of fifteen and
    // so red. Read as 5-6-5, the second would be red 15 and green 32.
    EXPECT_EQ(DibConvertPixel(out.get(), 0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(DibConvertPixel(out.get(), 1, 0), (std::vector<int>{0, 0, 255}));
}

TEST(RenderDibTo24Bit, RunLengthImagesAndAShortTable)
{
    // RLE8 of a 4 x 2 picture: bottom row "1 1 1 2", top row "0 0 0 0".
    const std::vector<std::uint8_t> table = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    // Pairs of count and index: three of 1, one of 2, then 0 0 ends the line, four of 0, and 0 1
    // ends the picture. The first line decoded is the bottom one, so it is y = 1 below.
    const std::vector<std::uint8_t> rle = {3, 1, 1, 2, 0, 0, 4, 0, 0, 1};
    DibHandle block = ClipboardBlock(4, 2, 8, BI_RLE8, table, rle, 3);
    DibHandle rgb(RenderDibTo24Bit(block.get()));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(DibConvertPixel(rgb.get(), 0, 1), (std::vector<int>{40, 50, 60}));
    EXPECT_EQ(DibConvertPixel(rgb.get(), 3, 1), (std::vector<int>{70, 80, 90}));
    EXPECT_EQ(DibConvertPixel(rgb.get(), 2, 0), (std::vector<int>{10, 20, 30}));

    // RLE4 with an absolute run: "1 2 3" in the one row.
    const std::vector<std::uint8_t> rle4 = {0, 3, 0x12, 0x30, 0, 1};
    // A leading 0 with a count of 3 or more starts literal pixels: 0 3 takes three 4-bit indices
    // from 0x12 0x30. The table has entries 0 to 2, so index 3 has no colour.
    DibHandle four = ClipboardBlock(3, 1, 4, BI_RLE4, table, rle4, 3);
    DibHandle out(RenderDibTo24Bit(four.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(DibConvertPixel(out.get(), 1, 0), (std::vector<int>{70, 80, 90}));
    EXPECT_EQ(DibConvertPixel(out.get(), 2, 0), (std::vector<int>{0, 0, 0})) << "entries past the table are black";

    // Runs that end before the last row are a damaged picture.
    DibHandle cut = ClipboardBlock(4, 2, 8, BI_RLE8, table, {3, 1}, 3);
    // The single run covers three pixels of the bottom row and no end mark follows.
    EXPECT_FALSE(RenderDibTo24Bit(cut.get()));
}

TEST(RenderDibTo24Bit, RefusesBlocksShorterThanTheirRows)
{
    // Four rows of 12 bytes need 48 bytes and 20 are there.
    DibHandle block = ClipboardBlock(4, 4, 24, BI_RGB, {}, std::vector<std::uint8_t>(20, 0));
    EXPECT_FALSE(RenderDibTo24Bit(block.get()));
    // Three bytes stand where three 4-byte masks belong, so reading the masks would already run
    // past the block.
    DibHandle masks = ClipboardBlock(1, 1, 32, BI_BITFIELDS, {1, 2, 3}, {});
    EXPECT_FALSE(RenderDibTo24Bit(masks.get()));
    // The 4 bytes are enough for one padded 24-bit row, which leaves the compression value as the
    // reason for the refusal.
    DibHandle jpeg = ClipboardBlock(1, 1, 24, 4, {}, std::vector<std::uint8_t>(4, 0));
    EXPECT_FALSE(RenderDibTo24Bit(jpeg.get()));
}

TEST(DibDecode, TopDownRowsComeOutBottomUp)
{
    DibPixelSource source;
    source.width = 1;
    source.height = -2;
    source.bitCount = 24;
    const std::uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0};   // the top row first
    source.bits = rows;
    // The source only points at `rows`, so the size given here is what tells the decoder where the
    // data ends.
    source.bitsSize = sizeof rows;
    DibDecodeError error;
    DibHandle dib(DecodeDibPixels(source, 1 << 20, &error));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biHeight, 2);
    EXPECT_EQ(DibConvertPixel(dib.get(), 0, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(DibConvertPixel(dib.get(), 0, 1), (std::vector<int>{4, 5, 6}));
    // 70000 rows of 4 bytes make 280000, below the limit of 1048576, so the missing data is what
    // gets reported.
    source.height = 70000;
    EXPECT_FALSE(DecodeDibPixels(source, 1 << 20, &error));
    EXPECT_EQ(error, DibDecodeError::Truncated);
    // Now 300000 bytes a row by 70000 rows is 21000000000, which also overflows 32 bits. The data
    // is short here too, so the size limit has to be tested before the data length.
    source.width = 100000;
    EXPECT_FALSE(DecodeDibPixels(source, 1 << 20, &error));
    EXPECT_EQ(error, DibDecodeError::TooLarge);
}

TEST(FlipDibRows, KeepsTheColourTableOfAShortPalette)
{
    // A top-down 8-bit picture with a 2-entry table, its height made positive.
    DibHandle block = ClipboardBlock(4, 3, 8, BI_RGB, {1, 2, 3, 0, 4, 5, 6, 0},
                                     {10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30}, 2);
    // Two table entries put the rows at 40 + 8 = 48. Assuming a full 256-entry table would look
    // for them at 1064, far outside this block.
    FlipDibRows(block.get());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.get());
    EXPECT_EQ(std::vector<int>(bytes + 40, bytes + 48), (std::vector<int>{1, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(bytes[48], 30);
    EXPECT_EQ(bytes[52], 20);
    EXPECT_EQ(bytes[56], 10);
}

TEST(HighDepthTo24Bit, KeepsTheUpperBitsOfEverySample)
{
    struct Row { int bits; std::uint16_t sample; int expected; };
    // Samples of all these depths sit in 16-bit words and lose their low bits: 48 bits shifts by
    // 8, 42 by 6, 36 by 4 and 30 by 2. So 0x2000 >> 6 and 0x200 >> 2 both give 0x80.
    const Row rows[] = {{48, 0xABCD, 0xAB}, {30, 0x3FF, 0xFF}, {30, 0x200, 0x80}, {36, 4095, 255}, {42, 0x2000, 0x80}};
    for (const Row& r : rows) {
        DibHandle deep(DibCreate(2, 1, r.bits));
        deep->biXPelsPerMeter = 1234;
        auto* p = reinterpret_cast<std::uint16_t*>(DibBits(deep.get()));
        p[0] = r.sample;
        // Word 4 is the green sample of the second pixel, so it must land in byte 4 of the output
        // row.
        p[4] = r.sample;
        DibHandle out(HighDepthTo24Bit(deep.get()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->biBitCount, 24);
        EXPECT_EQ(out->biXPelsPerMeter, 1234);
        // Two pixels take 6 bytes, padded to 8.
        EXPECT_EQ(out->biSizeImage, 8u);
        EXPECT_EQ(DibBits(out.get())[0], r.expected) << r.bits;
        EXPECT_EQ(DibBits(out.get())[4], r.expected) << r.bits << ": the order B, G, R stays";
        EXPECT_EQ(DibBits(out.get())[1], 0);
    }
    DibHandle rgb(DibCreate(2, 1, 24));
    EXPECT_FALSE(HighDepthTo24Bit(rgb.get()));
}

// A picture tall enough to be shared among threads: every row converted, each
// once, from its own samples.
TEST(HighDepthTo24Bit, ConvertsEveryRowOfATallPicture)
{
    // The odd width gives rows of 303 samples, which need padding in both images, so a converter
    // that ignored the stride would drift from row to row.
    const int width = 101, height = 2003;
    DibHandle deep(DibCreate(width, height, 36));
    // A fixed seed makes the picture the same on each run. The samples come from the upper bits
    // because the low bits of such a generator repeat after a short period.
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            const std::uint16_t sample = std::uint16_t((state >> 16) & 0xFFF);
            std::memcpy(DibRow(deep.get(), y) + 2 * i, &sample, 2);
        }
    DibHandle out(HighDepthTo24Bit(deep.get()));
    ASSERT_TRUE(out);
    // Mismatches are counted and checked once, since a check for each of 606909 samples could bury
    // the log.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i) {
            std::uint16_t sample;
            std::memcpy(&sample, DibRow(deep.get(), y) + 2 * i, 2);
            wrong += DibRow(out.get(), y)[i] != (sample >> 4);
        }
    EXPECT_EQ(wrong, 0);
}

// Deep pictures with more than the header in front of their rows: bit-field masks,
// or a header of odd length that leaves every sample at an odd address. The copy is
// a plain 24-bit image whose rows lie inside its block.
TEST(HighDepthTo24Bit, ConvertsRowsBehindMasksAndOddHeaders)
{
    // One row of two 30-bit pixels: B, G, R = 0x3FF, 0x200, 0x100 and 0x004, 0x3FC, 0.
    const std::vector<std::uint8_t> samples = {0xFF, 0x03, 0x00, 0x02, 0x00, 0x01, 0x04, 0x00, 0xFC, 0x03, 0x00, 0x00};
    struct Row
    {
        std::uint32_t headerSize;
        std::uint32_t compression;
    } rows[] = {{40, BI_BITFIELDS}, {41, BI_RGB}, {61, BI_RGB}, {61, BI_BITFIELDS}};
    // The samples start at byte 52, 41, 61 and 73 in turn. The bytes between are 0xEE, so a wrong
    // start shows in the pixels, and the masks hold that filler too, so they can't be what the
    // result is built from.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "header " << r.headerSize << ", compression " << r.compression);
        const std::size_t masks = r.compression == BI_BITFIELDS ? 12 : 0;
        DibHandle deep = ClipboardBlock(2, 1, 30, r.compression,
                                        std::vector<std::uint8_t>(r.headerSize - 40 + masks, 0xEE), samples);
        deep->biSize = r.headerSize;
        // Both entry points must agree on deep images. Dropping two bits turns 0x3FF, 0x200, 0x100
        // into 0xFF, 0x80, 0x40.
        const DibHandle outs[] = {DibHandle(HighDepthTo24Bit(deep.get())), DibHandle(RenderDibTo24Bit(deep.get()))};
        for (const DibHandle& out : outs) {
            ASSERT_TRUE(out);
            EXPECT_EQ(out->biSize, 40u);
            EXPECT_EQ(out->biCompression, BI_RGB);
            // The size worked out from the new header must fit the allocation. A copied longer
            // biSize or a leftover bit-field mark would push the computed rows past the end.
            EXPECT_LE(DibComputeSize(out.get()), DibBlockSize(out.get()));
            EXPECT_EQ(DibConvertPixel(out.get(), 0, 0), (std::vector<int>{0xFF, 0x80, 0x40}));
            EXPECT_EQ(DibConvertPixel(out.get(), 1, 0), (std::vector<int>{0x01, 0xFF, 0x00}));
        }
    }
}

TEST(Dib32To24Bit, DropsTheFourthByte)
{
    DibHandle wide(DibCreate(2, 2, 32));
    std::uint8_t* top = DibRow(wide.get(), 0);
    const std::uint8_t pixels[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    std::memcpy(top, pixels, 8);
    DibHandle out(Dib32To24Bit(wide.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->biSizeImage, 16u);
    EXPECT_EQ(DibConvertPixel(out.get(), 1, 0), (std::vector<int>{4, 5, 6}));
    // The bottom row was not filled in, so it keeps the zeros that DibCreate left.
    EXPECT_EQ(DibConvertPixel(out.get(), 0, 1), (std::vector<int>{0, 0, 0}));
}

// Pasted and dropped blocks: top-down rows turned over, 32 bits reduced to 24, and
// blocks that do not hold what they claim refused.
TEST(ClipboardDibToImage, TopDown32BitBecomesBottomUp24Bit)
{
    // Two rows of two pixels, top row first: (1,2,3) (4,5,6) / (7,8,9) (10,11,12).
    const std::vector<std::uint8_t> rows = {1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF};
    DibHandle block = ClipboardBlock(2, -2, 32, BI_RGB, {}, rows);
    // The second argument is the length of the memory handed over, which the claimed image is
    // measured against.
    DibHandle image(ClipboardDibToImage(block.get(), DibBlockSize(block.get())));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->biBitCount, 24);
    EXPECT_EQ(image->biHeight, 2);
    EXPECT_EQ(image->biSizeImage, 16u);
    EXPECT_EQ(DibConvertPixel(image.get(), 0, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(DibConvertPixel(image.get(), 1, 0), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(DibConvertPixel(image.get(), 0, 1), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(DibConvertPixel(image.get(), 1, 1), (std::vector<int>{10, 11, 12}));
}

TEST(ClipboardDibToImage, TopDownPaletteImageKeepsItsTable)
{
    const std::vector<std::uint8_t> table = {10, 20, 30, 0, 40, 50, 60, 0};
    DibHandle block = ClipboardBlock(1, -2, 8, BI_RGB, table, {0, 0, 0, 0, 1, 0, 0, 0}, 2);
    DibHandle image(ClipboardDibToImage(block.get(), DibBlockSize(block.get())));
    ASSERT_TRUE(image);
    // Unlike the 32-bit block above, an 8-bit one keeps its depth; the rows are turned over and
    // the table stays where it was.
    EXPECT_EQ(image->biBitCount, 8);
    EXPECT_EQ(DibRow(image.get(), 0)[0], 0);
    EXPECT_EQ(DibRow(image.get(), 1)[0], 1);
    EXPECT_EQ(std::memcmp(DibColorTable(image.get()), table.data(), table.size()), 0);
}

TEST(ClipboardDibToImage, RefusesBlocksThatDoNotHoldTheirImage)
{
    const std::vector<std::uint8_t> rows(16, 7);
    struct Row
    {
        // A 2 x 2 image at 32 bits needs exactly the 16 bytes supplied, so taking one off is
        // enough to refuse it. The other cases have bytes to spare and fail on a zero or negative
        // size.
        int width, height;
        std::size_t cut;   // bytes taken off the end
    } cases[] = {{2, 2, 1}, {0, 2, 0}, {-2, 2, 0}, {2, 0, 0}};
    for (const Row& r : cases) {
        DibHandle block = ClipboardBlock(r.width, r.height, 32, BI_RGB, {}, rows);
        EXPECT_FALSE(ClipboardDibToImage(block.get(), DibBlockSize(block.get()) - r.cut))
            << r.width << 'x' << r.height << " cut " << r.cut;
    }
    // 16 bytes can't hold a 40-byte header, so the length has to be checked before the header
    // fields are read.
    EXPECT_FALSE(ClipboardDibToImage(rows.data(), 16));
}

// A run-length block has no rows to measure, but its header is checked before the
// renderer reads anything: runs exist only at 4 and 8 bits, bottom-up, with a table
// the bit count allows.
TEST(ClipboardDibToImage, ChecksARunLengthHeaderBeforeRendering)
{
    const std::vector<std::uint8_t> runs = {2, 1, 0, 1};   // 2 x 1: "1 1", end of picture
    struct Row
    {
        const char* what;
        std::uint32_t headerSize;
        int bits;
        std::uint32_t compression;
        int height;
        std::uint32_t colors;
        bool opens;
    } rows[] = {
        {"8-bit runs", 40, 8, BI_RLE8, 1, 2, true},
        {"8-bit runs behind a longer header", 61, 8, BI_RLE8, 1, 2, true},
        {"48 bits claiming runs, odd header", 61, 48, BI_RLE8, 1, 0, false},
        {"48 bits claiming runs, odd header", 41, 48, BI_RLE8, 1, 0, false},
        {"4 bits claiming 8-bit runs", 40, 4, BI_RLE8, 1, 2, false},
        {"8 bits claiming 4-bit runs", 40, 8, BI_RLE4, 1, 2, false},
        {"top-down runs", 40, 8, BI_RLE8, -1, 2, false},
        {"more colours than 4 bits can index", 40, 4, BI_RLE4, 1, 17, false},
    };
    for (const Row& r : rows) {
        // First the bytes that lengthen the header, then the table. Entry i has blue i, so the
        // pixel value (1, 20, 30) proves that index 1 was looked up in the right place.
        std::vector<std::uint8_t> extra(r.headerSize - 40, 0);
        for (std::uint32_t i = 0; i < r.colors; ++i)
            extra.insert(extra.end(), {std::uint8_t(i), 20, 30, 0});
        DibHandle block = ClipboardBlock(2, r.height, r.bits, r.compression, extra, runs, r.colors);
        block->biSize = r.headerSize;
        DibHandle image(ClipboardDibToImage(block.get(), DibBlockSize(block.get())));
        EXPECT_EQ(bool(image), r.opens) << r.what << ", header " << r.headerSize;
        if (image) {
            // The pixel is read at three bytes a pixel, so a run-length block comes out as 24
            // bits, not as an indexed image.
            EXPECT_EQ(DibConvertPixel(image.get(), 1, 0), (std::vector<int>{1, 20, 30})) << r.what;
        }
    }
}

} // namespace
