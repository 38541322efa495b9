/*
 * Tests the memory blocks that hold a bitmap header, its colour table and its pixel rows in one
 * piece. Small helpers build headers and raw byte blocks, and the tests compare offsets, strides
 * and lengths with values worked out by hand. Two tests dirty a large block, free it and make
 * another, to see what the reused memory still holds. The others cover the grey and colour checks,
 * the refusal of malformed headers and the copying of bytes from elsewhere.
 */
#include "imaging/PackedDib.h"

#include "imaging/DibPalette.h"
#include "imaging/DibSpare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Value initialisation leaves the fields not set here at 0, among them the compression, which the
// validity check requires to be 0.
BITMAPINFOHEADER Header(int width, int height, int bits, std::uint32_t clrUsed = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bits);
    h.biClrUsed = clrUsed;
    return h;
}

TEST(PackedDib, PixelsStartAfterTheColourTable)
{
    struct Row { int bits; std::uint32_t clrUsed; std::size_t offset; };
    // A table entry takes 4 bytes. With clrUsed 0 the depth decides: 2 entries for 1 bit, 16 for 4
    // bits, 256 for 8 bits and none above. A stated count holds even at 24 bits, so 2 entries give
    // 40 + 8 = 48, and 0x10004 counts as 4 entries, giving 40 + 16 = 56.
    const Row rows[] = {
        {8, 0, 40 + 1024}, {8, 16, 40 + 64}, {24, 2, 48}, {24, 0, 40},
        {1, 0, 48}, {4, 0, 104}, {48, 0, 40},
        {24, 0x10004, 56}, // only the low 16 bits of biClrUsed count
    };
    for (const Row& r : rows) {
        const BITMAPINFOHEADER h = Header(3, 2, r.bits, r.clrUsed);
        EXPECT_EQ(DibPixelOffset(&h), r.offset) << r.bits << "/" << r.clrUsed;
    }
}

TEST(PackedDib, StrideOfTheHighDepthFormsUses48Bits)
{
    // These depths all take 6 bytes per pixel, so 3 pixels need 18 bytes, rounded up to a multiple
    // of 4.
    for (int bits : {30, 36, 42, 48})
        EXPECT_EQ(DibStride(3, bits), 20u) << bits;
    EXPECT_EQ(DibStride(3, 24), 12u);
    EXPECT_EQ(DibStride(3, 8), 4u);
    // 33 bits need 5 bytes and are padded to 8; five 4-bit pixels below need 3 bytes and are
    // padded to 4.
    EXPECT_EQ(DibStride(33, 1), 8u);
    EXPECT_EQ(DibStride(5, 4), 4u);
}

TEST(PackedDib, CreatedBlocksCarryTheirLength)
{
    DibHandle grey(DibCreate(5, 3, 8));
    ASSERT_TRUE(grey);
    // Header, full table of 256 entries, and three rows of 5 bytes padded to 8.
    EXPECT_EQ(DibBlockSize(grey.get()), 40u + 1024u + 8u * 3u);
    EXPECT_EQ(DibComputeSize(grey.get()), DibBlockSize(grey.get()));
    EXPECT_TRUE(DibIsGrayPalette(grey.get()));
    EXPECT_TRUE(DibIsValidBlock(grey.get(), DibBlockSize(grey.get())));

    // Row 0 is the top of the picture and the last row of the block.
    EXPECT_EQ(DibRow(grey.get(), 0), DibBits(grey.get()) + 2 * 8);

    DibHandle deep(DibCreate(3, 2, 36));
    ASSERT_TRUE(deep);
    // 36-bit pixels are stored in 48 bits, so the stride is 20 and there is no colour table.
    EXPECT_EQ(DibBlockSize(deep.get()), 40u + 20u * 2u);
    EXPECT_EQ(deep->biClrUsed, 0u);

    EXPECT_EQ(DibCreate(0, 3, 24), nullptr);
    EXPECT_EQ(DibCreate(3, -3, 24), nullptr);
    EXPECT_EQ(DibCreate(3, 3, 12), nullptr);
    // The pixels would take about 2.8e19 bytes, more than a 64-bit size can express, so the size
    // calculation has to notice the overflow and not wrap to a small block.
    EXPECT_EQ(DibCreate(0x7FFFFFFF, 0x7FFFFFFF, 48), nullptr);
}

// A large block's memory is kept for the next one when freed: the next block
// must still come cleared and carry its own length, whether it reuses the memory
// (about the same size) or not (much smaller, or larger).
TEST(PackedDib, ALargeBlockMadeAfterAnotherWasFreedComesCleared)
{
    constexpr std::size_t kLarge = std::size_t(24) << 20;
    struct Row { std::size_t next; };
    // In order: the same size, a little smaller, three fifths, one third, and just over twice the
    // size.
    const Row rows[] = {{kLarge}, {kLarge - 4096 * 3 - 5}, {kLarge * 3 / 5}, {kLarge / 3}, {kLarge * 2 + 7}};
    for (const Row& r : rows) {
        PackedDib* first = DibAllocate(kLarge);
        ASSERT_NE(first, nullptr);
        // Fills the block with non-zero bytes so that anything left over shows in the count below.
        std::memset(first, 0xA5, kLarge);
        DibFree(first);
        PackedDib* next = DibAllocate(r.next);
        ASSERT_NE(next, nullptr) << r.next;
        // The new block is all zero, header included, so its length must be kept somewhere other
        // than the header fields.
        EXPECT_EQ(DibBlockSize(next), r.next);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(next);
        // Counting first gives one failure per size in place of one per byte.
        std::size_t dirty = 0;
        for (std::size_t i = 0; i < r.next; ++i)
            dirty += bytes[i] != 0;
        EXPECT_EQ(dirty, 0u) << r.next;
        // The whole block is the caller's.
        std::memset(next, 0x5A, r.next);
        DibFree(next);
    }
    // Gives back the memory kept from the last free, so it does not stay behind for later tests.
    DibReleaseSpareMemory();
}

// An image for a caller that writes every pixel may reuse a freed block without
// clearing it, but its header, table and row padding must not carry the old
// bytes: a saved block would hand them on. Odd widths pad every row.
TEST(PackedDib, AnImageMadeForOverwriteOverAFreedBlockHasCleanHeaderTableAndPadding)
{
    struct Case { int width, height, bits; };
    // The padding per row is 2, 1 and 3 bytes: 2047 pixels of 6 bytes make 12282, padded to 12284;
    // 4093 of 3 bytes make 12279, padded to 12280; and 4093 bytes are padded to 4096.
    const Case cases[] = {{2047, 1024, 48}, {4093, 1024, 24}, {4093, 2048, 8}};
    for (const Case& c : cases) {
        DibHandle reference(DibCreate(c.width, c.height, c.bits));
        ASSERT_TRUE(reference);
        const std::size_t size = DibBlockSize(reference.get());
        const std::size_t headerAndTable = std::size_t(DibBits(reference.get()) - reinterpret_cast<std::uint8_t*>(reference.get()));
        // Freed before the dirty block is made, and made again only after the image, so that the
        // image is the first to get a chance at the dirty memory.
        reference.reset();
        PackedDib* dirty = DibAllocate(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size);
        DibFree(dirty);

        DibHandle image(DibCreateForOverwrite(c.width, c.height, c.bits));
        ASSERT_TRUE(image) << c.bits;
        reference.reset(DibCreate(c.width, c.height, c.bits));
        ASSERT_EQ(DibBlockSize(image.get()), size);
        // Compares up to the first pixel only, since the pixels of the image may still hold old
        // bytes.
        EXPECT_EQ(std::memcmp(image.get(), reference.get(), headerAndTable), 0) << c.bits;
        const std::size_t stride = DibStride(image.get());
        const std::size_t rowBytes = (std::size_t(c.width) * std::size_t(c.bits) + 7) / 8;
        // Without padding the loop below would check nothing and pass.
        ASSERT_GT(stride, rowBytes) << c.bits;
        std::size_t dirtyPadding = 0;
        for (int y = 0; y < c.height; ++y)
            for (std::size_t i = rowBytes; i < stride; ++i)
                dirtyPadding += DibBits(image.get())[std::size_t(y) * stride + i] != 0;
        EXPECT_EQ(dirtyPadding, 0u) << c.bits;
    }
    DibReleaseSpareMemory();
}

TEST(PackedDib, GreyRampWithOneWrongEntryIsNotGrey)
{
    DibHandle dib(DibCreate(2, 2, 8));
    ASSERT_TRUE(DibIsGrayPalette(dib.get()));
    // The ramp has 77 in all three colours of this entry, so 78 in one of them is the smallest
    // possible departure.
    DibColorTable(dib.get())[77].rgbGreen = 78;
    EXPECT_FALSE(DibIsGrayPalette(dib.get()));
    // A table of 16 entries is not the full ramp of 256, and the 24-bit image below has no table
    // to judge.
    DibHandle small(DibCreate(2, 2, 8, 16));
    EXPECT_FALSE(DibIsGrayPalette(small.get()));
    DibHandle colour(DibCreate(2, 2, 24));
    EXPECT_FALSE(DibIsGrayPalette(colour.get()));
}

// Lays the header out as raw bytes followed by `extra` zero bytes, which stand for the table and
// pixels.
std::vector<std::uint8_t> PackedDibBlock(const BITMAPINFOHEADER& h, std::size_t extra)
{
    std::vector<std::uint8_t> bytes(sizeof h + extra);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

TEST(PackedDib, TheValidityCheckRefusesBadBlocks)
{
    const BITMAPINFOHEADER good = Header(4, 4, 24);
    // Four pixels of 3 bytes make a stride of 12, for 4 rows.
    const std::size_t pixels = 12 * 4;
    EXPECT_TRUE(DibIsValidBlock(PackedDibBlock(good, pixels).data(), sizeof good + pixels));

    // A header that claims more rows than the block holds.
    EXPECT_FALSE(DibIsValidBlock(PackedDibBlock(good, pixels - 1).data(), sizeof good + pixels - 1));

    struct Row { const char* what; BITMAPINFOHEADER h; };
    // Changes a copy of the good header, so each case below differs from an accepted block only in
    // the named respect.
    auto with = [&](auto change) { BITMAPINFOHEADER h = good; change(h); return h; };
    // The "table" case claims 300 colours where 8 bits can address only 256.
    const Row bad[] = {
        {"header size", with([](auto& h) { h.biSize = 12; })},
        {"planes", with([](auto& h) { h.biPlanes = 2; })},
        {"bit count", with([](auto& h) { h.biBitCount = 7; })},
        {"width", with([](auto& h) { h.biWidth = 0; })},
        {"height", with([](auto& h) { h.biHeight = 0; })},
        {"top-down", with([](auto& h) { h.biHeight = -4; })},
        {"compression", with([](auto& h) { h.biCompression = 1; })},
        {"huge", with([](auto& h) { h.biWidth = 0x7FFFFFFF; h.biHeight = 0x7FFFFFFF; })},
        {"table", with([](auto& h) { h.biBitCount = 8; h.biClrUsed = 300; })},
    };
    for (const Row& r : bad)
        EXPECT_FALSE(DibIsValidBlock(PackedDibBlock(r.h, pixels).data(), sizeof good + pixels)) << r.what;

    EXPECT_FALSE(DibIsValidBlock(nullptr, 100));
    // One byte less than the header itself.
    EXPECT_FALSE(DibIsValidBlock(PackedDibBlock(good, 0).data(), 39));
    const BITMAPINFOHEADER topDown = with([](auto& h) { h.biHeight = -4; });
    // The third argument admits negative heights; the same header is refused without it above.
    EXPECT_TRUE(DibIsValidBlock(PackedDibBlock(topDown, pixels).data(), sizeof good + pixels, true));
}

TEST(PackedDib, ForeignBytesAreCopiedIntoABlockOfOurOwn)
{
    const BITMAPINFOHEADER h = Header(2, 1, 24);
    // Two pixels take 6 bytes, padded to 8, so the block proper is 48 bytes and 16 more follow it.
    std::vector<std::uint8_t> bytes = PackedDibBlock(h, 8 + 16); // trailing bytes are not copied
    bytes[40] = 0xAB;
    DibHandle dib(DibFromBytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(dib);
    EXPECT_EQ(DibBlockSize(dib.get()), 48u);
    EXPECT_EQ(DibBits(dib.get())[0], 0xAB);
    // One byte short of the 48 that the header calls for.
    EXPECT_EQ(DibFromBytes(bytes.data(), 47), nullptr);
}

} // namespace

// Unlike DibIsGrayPalette, this asks only whether the entries are grey, whatever their order. Null
// counts as not colour, and a 24-bit image as colour whatever its pixels hold.
TEST(DibIsColor, GreyTablesOnlyAreNotColour)
{
    EXPECT_EQ(DibIsColor(nullptr), 0);
    DibHandle grey(DibCreate(2, 2, 8));
    EXPECT_EQ(DibIsColor(grey.get()), 0);
    // Any grey table counts, not only the ramp.
    DibColorTable(grey.get())[3] = RGBQUAD{9, 9, 9, 0};
    EXPECT_EQ(DibIsColor(grey.get()), 0);
    // The last entry becomes unequal in its three values, so the check has to go through the whole
    // table.
    DibColorTable(grey.get())[255].rgbGreen = 1;
    EXPECT_EQ(DibIsColor(grey.get()), 1);
    DibHandle rgb(DibCreate(2, 2, 24));
    EXPECT_EQ(DibIsColor(rgb.get()), 1);
    DibHandle bits(DibCreate(2, 2, 1));
    DibColorTable(bits.get())[1] = RGBQUAD{255, 255, 255, 0};
    EXPECT_EQ(DibIsColor(bits.get()), 0);
}
