/*
 * Exercises the functions that copy, turn, mirror, crop, rotate and resize packed DIB blocks,
 * mostly by building a patterned image, transforming a duplicate and looking up the result's
 * pixels in the untouched source. Functions that may change the image size take the address of a
 * block pointer and can put a new block there, so a DibHandle takes ownership only after the call.
 * On refusal the pointer must stay as it was, which lets those tests pass a block that a handle
 * still owns. The resize tests plug in their own library callbacks, which share one call counter.
 */
#include "imaging/DibGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(DibDuplicate, CopiesTheWholeBlockOrTheGivenPrefix)
{
    DibHandle image(DibCreate(3, 2, 24));
    const std::size_t block = DibBlockSize(image.get());
    DibRow(image.get(), 0)[0] = 0x5A;

    DibHandle whole(DibDuplicate(image.get()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(DibBlockSize(whole.get()), block);
    EXPECT_EQ(std::memcmp(whole.get(), image.get(), block), 0);

    // The copy's header still describes 3 x 2 pixels, but its block ends after those 40 bytes, so
    // only header fields may be read.
    DibHandle header(DibDuplicate(image.get(), sizeof(BITMAPINFOHEADER)));
    ASSERT_TRUE(header);
    EXPECT_EQ(DibBlockSize(header.get()), sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header->biWidth, 3);
}

TEST(DibDuplicate, KeepsBytesBehindThePixelRows)
{
    // A block larger than its pixels: the tail travels with a whole-block copy.
    DibHandle image(DibAllocate(sizeof(BITMAPINFOHEADER) + 8 + 5));
    *image = BITMAPINFOHEADER{40, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
    // Header and row take 48 bytes; the last byte of the block lies in the 5 behind them, which
    // the header's dimensions do not account for.
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.get());
    bytes[DibBlockSize(image.get()) - 1] = 0xEE;
    DibHandle copy(DibDuplicate(image.get(), 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(copy.get())[DibBlockSize(copy.get()) - 1], 0xEE);
}

TEST(DibDuplicate, RefusesNothingToCopyAndCountsBeyondTheBlock)
{
    DibHandle image(DibCreate(3, 2, 8));
    EXPECT_EQ(DibDuplicate(nullptr), nullptr);
    EXPECT_EQ(DibDuplicate(image.get(), DibBlockSize(image.get()) + 1), nullptr);
}

} // namespace

// --- Quarter turns, mirrors, rotation and crop -------------------------------

namespace turns {

// Pixel (x, y) of a 1-, 4-, 8- or 24-bit image as a number.
std::uint32_t Pixel(const PackedDib* dib, int x, int y)
{
    const std::uint8_t* row = DibRow(dib, y);
    switch (dib->biBitCount) {
    // The leftmost pixel sits in the highest bit: x = 3 is bit 4 of the first byte.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
    case 8: return row[x];
    // Blue lands in the low byte, so blue 10, green 120 and red 230 read as 0xE6780A.
    default: return row[3 * x] | row[3 * x + 1] << 8 | std::uint32_t(row[3 * x + 2]) << 16;
    }
}

// An image whose pixels differ as far as the depth allows, its padding marked.
DibHandle Numbered(int width, int height, int bits)
{
    DibHandle dib(DibCreate(width, height, bits));
    // Clearing is required because 1- and 4-bit pixels are OR-ed in below. It also gives the
    // padding known bytes, which Block includes in its comparisons.
    std::memset(DibBits(dib.get()), 0, DibStride(dib.get()) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            // The product term keeps neighbouring rows from differing by a mere constant. Pixel
            // (2, 1) has v = 29, stored as 1, 13 or 29 at 1, 4 or 8 bits and as the bytes 29, 3, 2
            // at 24 bits.
            const std::uint32_t v = std::uint32_t(x * 7 + y * 13 + x * y);
            switch (bits) {
            case 1: row[x / 8] |= std::uint8_t((v & 1u) << (7 - x % 8)); break;
            case 4: row[x / 2] |= std::uint8_t(x % 2 ? v & 15u : (v & 15u) << 4); break;
            case 8: row[x] = std::uint8_t(v); break;
            default: row[3 * x] = std::uint8_t(v); row[3 * x + 1] = std::uint8_t(v >> 3); row[3 * x + 2] = std::uint8_t(x); break;
            }
        }
    }
    return dib;
}

// Takes the bytes up to the size DibComputeSize gives, so a comparison covers header, colour table
// and row padding, not just pixels.
std::vector<std::uint8_t> Block(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

// Pairs a turn with the inverse mapping its result must satisfy: the test walks the new image and
// asks where each pixel came from.
struct TurnCase
{
    int (*turn)(PackedDib**);
    bool swaps;
    // The source pixel of new pixel (x, y) for a source of w x h.
    void (*source)(int x, int y, int w, int h, int* sx, int* sy);
};

// For a 13 x 5 source, new pixel (0, 0) comes from (0, 4) clockwise, from (12, 4) for the half
// turn and from (12, 0) counter-clockwise. Rows count from the top.
const TurnCase kTurns[] = {
    {&DibRotate90Cw, true, [](int x, int y, int, int h, int* sx, int* sy) { *sx = y; *sy = h - 1 - x; }},
    {&DibRotate180, false, [](int x, int y, int w, int h, int* sx, int* sy) { *sx = w - 1 - x; *sy = h - 1 - y; }},
    {&DibRotate90Ccw, true, [](int x, int y, int w, int, int* sx, int* sy) { *sx = w - 1 - y; *sy = x; }},
};

} // namespace turns

TEST(DibQuarterTurn, MovesEveryPixelOfEveryIndexedAndRgbDepth)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        for (const TurnCase& c : kTurns) {
            DibHandle source = Numbered(13, 5, bits);
            PackedDib* slot = DibDuplicate(source.get());
            ASSERT_EQ(c.turn(&slot), 1) << bits;
            DibHandle turned(slot);
            ASSERT_EQ(turned->biWidth, c.swaps ? 5 : 13);
            ASSERT_EQ(turned->biHeight, c.swaps ? 13 : 5);
            // The field is expected to keep the source's value even though the rows change: at 24
            // bits 5 rows of 40 bytes become 13 rows of 16.
            EXPECT_EQ(turned->biSizeImage, source->biSizeImage);
            EXPECT_EQ(std::memcmp(DibColorTable(turned.get()), DibColorTable(source.get()),
                                  DibColorTableSize(source.get()) * 4), 0);
            for (int y = 0; y < turned->biHeight; ++y)
                for (int x = 0; x < turned->biWidth; ++x) {
                    int sx = 0;
                    int sy = 0;
                    c.source(x, y, 13, 5, &sx, &sy);
                    ASSERT_EQ(Pixel(turned.get(), x, y), Pixel(source.get(), sx, sy)) << bits << " " << x << "," << y;
                }
        }
    }
}

TEST(DibQuarterTurn, RefusesOtherDepthsAndKeepsTheSlot)
{
    DibHandle deep(DibCreate(4, 3, 48));
    // The handle keeps ownership; this works only because a refused turn neither frees nor
    // replaces the block.
    PackedDib* slot = deep.get();
    EXPECT_EQ(DibRotate90Cw(&slot), 0);
    EXPECT_EQ(slot, deep.get());
    PackedDib* none = nullptr;
    EXPECT_EQ(DibRotate180(&none), 0);
}

TEST(DibRotate, ReducesTheAngleAndTakesTheQuarterTurnPath)
{
    using namespace turns;
    struct Case
    {
        float angle;
        int result;
        int width; // of the 13 x 5 source afterwards
    };
    // Angles are reduced by full turns and matched with a small tolerance: 450 acts as 90, 270.004
    // as 270, and 360.005 as no turn, which returns 0. At 45 degrees the sum is 13.23, so the
    // width is 13 again and only the result code shows that something was done.
    const Case cases[] = {
        {90.f, 1, 5}, {450.f, 1, 5}, {180.f, 1, 13}, {270.004f, 1, 5}, {0.f, 0, 13},
        {360.005f, 0, 13}, {-720.f, 0, 13},
        // The arbitrary path: trunc(13 x 0.7071 + 5 x 0.7071 + 0.5), and -90 as
        // old height x old width.
        {45.f, 1, 13}, {-90.f, 1, 5},
    };
    for (const Case& c : cases) {
        DibHandle source = Numbered(13, 5, 8);
        PackedDib* slot = DibDuplicate(source.get());
        const PackedDib* before = slot;
        EXPECT_EQ(DibRotate(&slot, 3, c.angle), c.result) << c.angle;
        DibHandle after(slot);
        EXPECT_EQ(after->biWidth, c.width) << c.angle;
        // A result of 0 promises more than unchanged pixels: the same block, with the same bytes,
        // is still in the slot.
        if (!c.result) {
            EXPECT_EQ(slot, before);
            EXPECT_EQ(Block(after.get()), Block(source.get()));
        }
    }
}

TEST(DibRotate, TwoHalfTurnsAndFourQuarterTurnsGiveTheImageBack)
{
    using namespace turns;
    DibHandle source = Numbered(9, 4, 4);
    PackedDib* slot = DibDuplicate(source.get());
    // Both calls do the same to the same slot, so their order does not matter; 2 means that both
    // succeeded.
    ASSERT_EQ(DibRotate(&slot, 3, 180.f) + DibRotate(&slot, 3, 180.f), 2);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(DibRotate90Cw(&slot), 1);
    DibHandle back(slot);
    // Nine 4-bit pixels leave half a byte and three padding bytes per row, which are zero in the
    // source and must be zero again here.
    EXPECT_EQ(Block(back.get()), Block(source.get()));
}

TEST(DibFlip, MirrorsRowsAndPixelsAndLeavesThePadding)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Numbered(11, 3, bits);
        // Filler bits of the row padding must stay as they are.
        std::uint8_t* first = DibRow(source.get(), 0);
        // Eleven pixels fill 2, 6, 11 or 33 bytes by depth, in rows of 4, 8, 12 and 36, so the
        // last byte is padding each time.
        first[DibStride(source.get()) - 1] = 0x5A;
        DibHandle image(DibDuplicate(source.get()));
        ASSERT_EQ(DibFlipHorizontal(image.get()), 1) << bits;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(Pixel(image.get(), x, y), Pixel(source.get(), 10 - x, y)) << bits;
        EXPECT_EQ(DibRow(image.get(), 0)[DibStride(image.get()) - 1], 0x5A) << bits;
        ASSERT_EQ(DibFlipVertical(image.get()), 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(Pixel(image.get(), x, y), Pixel(source.get(), 10 - x, 2 - y)) << bits;
    }
}

TEST(DibFlip, HorizontalKeepsWholePixelsOf32BitsAndHighDepth)
{
    DibHandle wide(DibCreate(3, 1, 32));
    for (int i = 0; i < 12; ++i)
        DibRow(wide.get(), 0)[i] = std::uint8_t(i);
    ASSERT_EQ(DibFlipHorizontal(wide.get()), 1);
    const std::uint8_t want32[] = {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(DibRow(wide.get(), 0), want32, 12), 0);

    DibHandle deep(DibCreate(2, 1, 48));
    auto* samples = reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), 0));
    for (int i = 0; i < 6; ++i)
        samples[i] = std::uint16_t(1000 + i);
    ASSERT_EQ(DibFlipHorizontal(deep.get()), 1);
    const std::uint16_t want48[] = {1003, 1004, 1005, 1000, 1001, 1002};
    EXPECT_EQ(std::memcmp(samples, want48, sizeof want48), 0);

    DibHandle sixteen(DibAllocate(40 + 4));
    *sixteen = BITMAPINFOHEADER{40, 2, 1, 1, 16, BI_RGB, 4, 0, 0, 0, 0};
    // Mirroring within a row depends on the pixel size and refuses 16 bits, while the vertical
    // flip moves whole rows.
    EXPECT_EQ(DibFlipHorizontal(sixteen.get()), 0);
    EXPECT_EQ(DibFlipVertical(sixteen.get()), 1) << "rows of any depth";
}

TEST(DibCrop, KeepsTheInclusiveRectangleAndRefusesOneOutsideTheImage)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Numbered(20, 12, bits);
        PackedDib* slot = DibDuplicate(source.get());
        // The corners are inclusive: columns 3 to 12 make 10 and rows 2 to 8 make 7. Starting at
        // column 3 forces 1- and 4-bit pixels to change their place within the byte.
        ASSERT_EQ(DibCrop(&slot, 3, 2, 12, 8), 1) << bits;
        DibHandle cropped(slot);
        ASSERT_EQ(cropped->biWidth, 10);
        ASSERT_EQ(cropped->biHeight, 7);
        EXPECT_EQ(DibComputeSize(cropped.get()), DibBlockSize(cropped.get()));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(Pixel(cropped.get(), x, y), Pixel(source.get(), 3 + x, 2 + y)) << bits;
    }
    DibHandle source = Numbered(20, 12, 8);
    PackedDib* slot = DibDuplicate(source.get());
    ASSERT_EQ(DibCrop(&slot, 0, 0, 19, 11), 1) << "the whole image is a copy";
    DibHandle whole(slot);
    EXPECT_EQ(std::memcmp(DibBits(whole.get()), DibBits(source.get()), DibStride(source.get()) * 12), 0);

    // One edge is wrong per row: left, top, right at 20 of 20 columns, bottom at 12 of 12 rows,
    // and last a right edge smaller than the left.
    const int outside[][4] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {15, 0, 20, 5}, {0, 8, 5, 12}, {5, 5, 4, 9}};
    for (const auto& r : outside) {
        PackedDib* same = whole.get();
        EXPECT_EQ(DibCrop(&same, r[0], r[1], r[2], r[3]), 0) << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
        EXPECT_EQ(same, whole.get());
    }
    DibHandle deep(DibCreate(4, 4, 48));
    PackedDib* deepSlot = deep.get();
    EXPECT_EQ(DibCrop(&deepSlot, 0, 0, 1, 1), 0);
}

// --- Rotation by any angle, resizing and rectangle copies ----------------------

namespace arbitrary {

using turns::Numbered;
using turns::Pixel;

// A 24-bit image of one colour.
DibHandle Filled(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    DibHandle dib(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = DibRow(dib.get(), y) + 3 * x;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    return dib;
}

// An 8-bit image whose `entries` table colours are not grey, its pixels spread
// over all of them.
DibHandle Palette8(int width, int height, std::uint32_t entries)
{
    DibHandle dib(DibCreate(width, height, 8, entries == 256 ? 0 : entries));
    RGBQUAD* table = DibColorTable(dib.get());
    // Entry 4 becomes blue 212, green 123, red 243, the colour that the rotation test expects as
    // nearest to white.
    for (std::uint32_t i = 0; i < entries; ++i)
        table[i] = RGBQUAD{std::uint8_t(i * 53), std::uint8_t(i * 29 + 7), std::uint8_t(255 - i * 3), 0};
    // Blocks of 3 x 2 pixels share an index, and the remainder keeps every index below the table
    // size.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            DibRow(dib.get(), y)[x] = std::uint8_t((x / 3 + y / 2) % int(entries));
    return dib;
}

std::uint32_t MaxIndex(const PackedDib* dib)
{
    std::uint32_t most = 0;
    for (int y = 0; y < dib->biHeight; ++y)
        for (int x = 0; x < dib->biWidth; ++x)
            most = std::max(most, Pixel(dib, x, y));
    return most;
}

} // namespace arbitrary

TEST(DibRotate, AnyAngleMakesACanvasForTheWholePictureOnWhite)
{
    using namespace arbitrary;
    for (const int sampling : {0, 1}) {
        PackedDib* slot = Filled(100, 50, 10, 120, 230).release();
        slot->biXPelsPerMeter = 3937;
        ASSERT_EQ(DibRotate(&slot, sampling, 45.f), 1);
        DibHandle turned(slot);
        // (100 + 50) x 0.7071 + 0.5 is 106.57, cut to 106. The corners of that canvas lie outside
        // the turned picture and the centre inside it.
        ASSERT_EQ(turned->biWidth, 106);
        ASSERT_EQ(turned->biHeight, 106);
        EXPECT_EQ(turned->biXPelsPerMeter, 3937);
        for (const auto& corner : {std::pair{0, 0}, std::pair{105, 0}, std::pair{0, 105}, std::pair{105, 105}})
            EXPECT_EQ(Pixel(turned.get(), corner.first, corner.second), 0xFFFFFFu) << sampling;
        EXPECT_EQ(Pixel(turned.get(), 53, 53), 0xE6780Au) << sampling;
    }

    // -90 is not a quarter turn: the same size as the counter-clockwise turn, the
    // column that no source pixel reaches left white.
    DibHandle source = Numbered(100, 50, 24);
    PackedDib* slot = DibDuplicate(source.get());
    ASSERT_EQ(DibRotate(&slot, 0, -90.f), 1);
    DibHandle turned(slot);
    ASSERT_EQ(turned->biWidth, 50);
    ASSERT_EQ(turned->biHeight, 100);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(Pixel(turned.get(), 0, y), 0xFFFFFFu) << y;
}

TEST(DibRotate, IndexedImagesKeepToTheirTable)
{
    using namespace arbitrary;
    for (const std::uint32_t entries : {256u, 7u}) {
        DibHandle source = Palette8(40, 30, entries);
        PackedDib* slot = DibDuplicate(source.get());
        ASSERT_EQ(DibRotate(&slot, 1, 30.f), 1);
        DibHandle turned(slot);
        EXPECT_EQ(std::memcmp(DibColorTable(turned.get()), DibColorTable(source.get()), entries * 4), 0);
        // An index at or above the entry count would name a colour that the table does not have.
        EXPECT_LT(MaxIndex(turned.get()), entries) << entries;
        // The canvas corner: 0xFF with a full table, the entry nearest to white
        // (entry 4, (243, 123, 212)) when 0xFF would lie past the table.
        EXPECT_EQ(Pixel(turned.get(), 0, 0), entries == 256 ? 255u : 4u) << entries;
    }
    DibHandle mono(DibCreate(20, 10, 1));
    PackedDib* slot = mono.release();
    ASSERT_EQ(DibRotate(&slot, 0, 10.f), 1);
    DibFree(slot);
}

TEST(DibRotate, AFailedAllocationKeepsTheSlot)
{
    using namespace arbitrary;
    DibHandle image = Filled(10, 10, 1, 2, 3);
    PackedDib* slot = image.get();
    // Armed after the image exists, as creating it allocates too and would use up the failure.
    DibFailNextAllocation();
    EXPECT_EQ(DibRotate(&slot, 0, 33.f), 0);
    EXPECT_EQ(slot, image.get());
}

namespace arbitrary {

// Counts calls of the callbacks below, so a test can tell the library route from DibResize's own
// resampling. Tests set it to 0 before use.
int g_libraryCalls = 0;

// Stands in for the image-processing library: marks the result so that the test
// sees whose pixels ended in the image.
std::int32_t MarkingResize(const BITMAPINFOHEADER*, BITMAPINFOHEADER* target, std::int32_t mode)
{
    ++g_libraryCalls;
    // The test that passes this callback resizes with method 2, which must reach the library as
    // mode 0.
    EXPECT_EQ(mode, 0);
    std::memset(DibBits(target), 0x42, DibStride(target) * std::size_t(target->biHeight));
    return 0;
}

std::int32_t FailingResize(const BITMAPINFOHEADER*, BITMAPINFOHEADER* target, std::int32_t)
{
    ++g_libraryCalls;
    // A failing library may have scribbled over the block already.
    std::memset(target, 0x99, DibBlockSize(target));
    // This result makes DibResize fall back to its own resampling.
    return -2;
}

// Writes the pixels of each row and not the bytes that pad it, as OpenCV does.
std::int32_t RowsOnlyResize(const BITMAPINFOHEADER*, BITMAPINFOHEADER* target, std::int32_t)
{
    ++g_libraryCalls;
    // Writes three bytes per pixel, so it suits 24-bit targets only; the padding keeps whatever
    // the block held.
    for (int y = 0; y < target->biHeight; ++y)
        std::memset(DibRow(target, y), 0x42, std::size_t(target->biWidth) * 3);
    return 0;
}

} // namespace arbitrary

TEST(DibResize, TheSameSizeReportsNothingAndKeepsTheBlock)
{
    using namespace arbitrary;
    DibHandle image = Filled(8, 6, 1, 2, 3);
    PackedDib* slot = image.get();
    EXPECT_EQ(DibResize(&slot, 8, 6, 2), 0);
    EXPECT_EQ(slot, image.get());
    // Rows are width, height and method: sizes below 1 and the methods 0 and 3 on either side of
    // the accepted ones are turned down.
    const int refused[][3] = {{0, 6, 1}, {8, -1, 1}, {4, 3, 0}, {4, 3, 3}};
    for (const auto& r : refused) {
        EXPECT_EQ(DibResize(&slot, r[0], r[1], r[2]), 0) << r[0] << "x" << r[1] << " " << r[2];
        EXPECT_EQ(slot, image.get());
    }
    DibFailNextAllocation();
    // The request itself is valid, so the refusal comes from the failed allocation.
    EXPECT_EQ(DibResize(&slot, 4, 3, 1), 0);
    EXPECT_EQ(slot, image.get());
    // Other depths would come out black: refused.
    DibHandle deep(DibCreate(4, 4, 48));
    PackedDib* deepSlot = deep.get();
    EXPECT_EQ(DibResize(&deepSlot, 8, 8, 1), 0);
    EXPECT_EQ(deepSlot, deep.get());
}

TEST(DibResize, ScalesTheHeaderAndGoesThroughTheLibraryFirst)
{
    using namespace arbitrary;
    g_libraryCalls = 0;
    PackedDib* slot = Filled(10, 8, 5, 6, 7).release();
    slot->biXPelsPerMeter = 2835;
    slot->biYPelsPerMeter = 1000;
    ASSERT_EQ(DibResize(&slot, 20, 3, 2, &MarkingResize), 1);
    DibHandle resized(slot);
    EXPECT_EQ(g_libraryCalls, 1);
    EXPECT_EQ(resized->biWidth, 20);
    EXPECT_EQ(resized->biHeight, 3);
    // The resolution scales with the pixel count, which keeps the physical size: 2835 x 20 / 10 is
    // 5670, and for the height 1000 x 3 / 8 is 375.
    EXPECT_EQ(resized->biXPelsPerMeter, 5670);
    EXPECT_EQ(resized->biYPelsPerMeter, 375);
    EXPECT_EQ(resized->biSizeImage, 60u * 3u);
    EXPECT_EQ(DibBlockSize(resized.get()), DibComputeSize(resized.get()));
    EXPECT_EQ(Pixel(resized.get(), 19, 2), 0x424242u);
}

TEST(DibResize, TheLibrarysResultPadsItsRowsWithZerosInReusedMemory)
{
    using namespace arbitrary;
    g_libraryCalls = 0;
    // A large block full of old bytes, freed: its memory is kept for the next large picture.
    PackedDib* old = DibAllocate(std::size_t(9) << 20);
    ASSERT_TRUE(old);
    // No byte is zero, so padding taken over from this memory without clearing would show as 0xEE.
    std::memset(old, 0xEE, DibBlockSize(old));
    DibFree(old);
    PackedDib* slot = Filled(10, 8, 5, 6, 7).release();
    // The result needs 3004 x 2800 = 8411200 bytes for its rows plus the header, which fits into
    // the 9437184 just freed.
    ASSERT_EQ(DibResize(&slot, 1001, 2800, 2, &RowsOnlyResize), 1); // rows of 3003 bytes, padded to 3004
    DibHandle resized(slot);
    EXPECT_EQ(g_libraryCalls, 1);
    for (int y = 0; y < 2800; ++y) {
        // Byte 3002 is the last of pixel 1000, and byte 3003 is the single padding byte.
        ASSERT_EQ(DibRow(resized.get(), y)[3002], 0x42) << y;
        ASSERT_EQ(DibRow(resized.get(), y)[3003], 0) << y;
    }
}

TEST(DibResize, OwnResamplingWhenTheLibraryFailsAndForOtherDepths)
{
    using namespace arbitrary;
    DibHandle source = Numbered(12, 9, 24);
    for (const int method : {1, 2}) {
        // Without the library and with a failing one, the same pixels.
        PackedDib* own = DibDuplicate(source.get());
        ASSERT_EQ(DibResize(&own, 7, 15, method), 1);
        DibHandle expected(own);
        g_libraryCalls = 0;
        PackedDib* slot = DibDuplicate(source.get());
        // The callback overwrites the whole block, header included, with 0x99 before failing, so
        // equal blocks show that the fallback rebuilt all of it.
        ASSERT_EQ(DibResize(&slot, 7, 15, method, &FailingResize), 1);
        DibHandle resized(slot);
        EXPECT_EQ(g_libraryCalls, 1);
        ASSERT_EQ(DibBlockSize(resized.get()), DibBlockSize(expected.get()));
        EXPECT_EQ(std::memcmp(resized.get(), expected.get(), DibBlockSize(expected.get())), 0) << method;
        // No half-pixel offset: pixel (0, bottom row) is the source's.
        EXPECT_EQ(Pixel(resized.get(), 0, 14), Pixel(source.get(), 0, 8)) << method;
    }
    for (const int method : {1, 2}) {
        // Positions are matched from the bottom row upwards: row 37 of 40 lies 2 above the last
        // and so comes from row 18 of 20, which lies 1 above the last.
        DibHandle palette = Palette8(30, 20, 9);
        PackedDib* slot = DibDuplicate(palette.get());
        ASSERT_EQ(DibResize(&slot, 60, 40, method), 1);
        DibHandle doubled(slot);
        EXPECT_EQ(doubled->biWidth, 60);
        EXPECT_EQ(doubled->biClrUsed, 9u);
        EXPECT_LT(MaxIndex(doubled.get()), 9u) << method;
        // Enlarging by two: every even position is a source pixel.
        EXPECT_EQ(Pixel(doubled.get(), 20, 37), Pixel(palette.get(), 10, 18)) << method;
    }
}

TEST(DibCopyRect, CopiesTheRectangleIntoANewBlock)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Numbered(21, 10, bits);
        const std::vector<std::uint8_t> before = Block(source.get());
        // Given as x, y, width and height, not as the inclusive corners that DibCrop takes. The
        // last one is the single bottom right pixel.
        const int rects[][4] = {{3, 0, 11, 10}, {0, 4, 21, 6}, {20, 9, 1, 1}};
        for (const auto& r : rects) {
            DibHandle copy(DibCopyRect(source.get(), r[0], r[1], r[2], r[3]));
            ASSERT_TRUE(copy) << bits;
            EXPECT_EQ(copy->biWidth, r[2]);
            EXPECT_EQ(copy->biHeight, r[3]);
            EXPECT_EQ(copy->biSizeImage, 0u);
            EXPECT_EQ(DibBlockSize(copy.get()) - DibPixelOffset(copy.get()),
                      DibStride(r[2], bits) * std::size_t(r[3]));
            for (int y = 0; y < r[3]; ++y)
                for (int x = 0; x < r[2]; ++x)
                    ASSERT_EQ(Pixel(copy.get(), x, y), Pixel(source.get(), r[0] + x, r[1] + y)) << bits;
        }
        EXPECT_EQ(Block(source.get()), before);
    }
    DibHandle source = Numbered(21, 10, 8);
    // Covers negative origins, rectangles that pass the right or bottom edge by one, and an empty
    // width; 20 + 2 already exceeds the 21 columns.
    const int outside[][4] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {20, 0, 2, 1}, {0, 9, 1, 2}, {0, 0, 0, 1},
                              {0, 0, 22, 10}, {0, 0, 21, 11}};
    for (const auto& r : outside)
        EXPECT_EQ(DibCopyRect(source.get(), r[0], r[1], r[2], r[3]), nullptr) << r[0] << "," << r[1];
    EXPECT_EQ(DibCopyRect(nullptr, 0, 0, 1, 1), nullptr);
    DibHandle deep(DibCreate(4, 4, 48));
    EXPECT_EQ(DibCopyRect(deep.get(), 0, 0, 1, 1), nullptr);
}
