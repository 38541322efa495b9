#include "imaging/DibGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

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
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
    case 8: return row[x];
    default: return row[3 * x] | row[3 * x + 1] << 8 | std::uint32_t(row[3 * x + 2]) << 16;
    }
}

// An image whose pixels differ as far as the depth allows, its padding marked.
DibHandle Numbered(int width, int height, int bits)
{
    DibHandle dib(DibCreate(width, height, bits));
    std::memset(DibBits(dib.get()), 0, DibStride(dib.get()) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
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

std::vector<std::uint8_t> Block(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibComputeSize(dib)};
}

struct TurnCase
{
    int (*turn)(PackedDib**);
    bool swaps;
    // The source pixel of new pixel (x, y) for a source of w x h.
    void (*source)(int x, int y, int w, int h, int* sx, int* sy);
};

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
    const Case cases[] = {
        {90.f, 1, 5}, {450.f, 1, 5}, {180.f, 1, 13}, {270.004f, 1, 5}, {0.f, 0, 13},
        {360.005f, 0, 13}, {-720.f, 0, 13},
        // The arbitrary path is not there yet: nothing changes.
        {45.f, 0, 13}, {-90.f, 0, 13},
    };
    for (const Case& c : cases) {
        DibHandle source = Numbered(13, 5, 8);
        PackedDib* slot = DibDuplicate(source.get());
        const PackedDib* before = slot;
        EXPECT_EQ(DibRotate(&slot, 3, c.angle), c.result) << c.angle;
        DibHandle after(slot);
        EXPECT_EQ(after->biWidth, c.width) << c.angle;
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
    ASSERT_EQ(DibRotate(&slot, 3, 180.f) + DibRotate(&slot, 3, 180.f), 2);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(DibRotate90Cw(&slot), 1);
    DibHandle back(slot);
    EXPECT_EQ(Block(back.get()), Block(source.get()));
}

TEST(DibFlip, MirrorsRowsAndPixelsAndLeavesThePadding)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Numbered(11, 3, bits);
        // Filler bits of the row padding must stay as they are.
        std::uint8_t* first = DibRow(source.get(), 0);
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
    EXPECT_EQ(DibFlipHorizontal(sixteen.get()), 0);
    EXPECT_EQ(DibFlipVertical(sixteen.get()), 1) << "rows of any depth";
}

TEST(DibCrop, KeepsTheInclusiveRectangleAndRefusesOneOutsideTheImage)
{
    using namespace turns;
    for (const int bits : {1, 4, 8, 24}) {
        DibHandle source = Numbered(20, 12, bits);
        PackedDib* slot = DibDuplicate(source.get());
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
