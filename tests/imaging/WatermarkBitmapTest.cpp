// Bitmap files turned into the live watermark's 32-bit picture, and the files it
// refuses.

#include "imaging/WatermarkBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using WatermarkBitmapPixel = std::array<std::uint8_t, 3>; // B, G, R

// Writes the value low byte first, as bitmap files store numbers: 54 in four bytes becomes 54, 0,
// 0, 0. The bytes must already exist, since the vector is not enlarged.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A bitmap file of `bits` per pixel; `rows` are listed bottom-up as stored, each
// row's pixels B, G, R (and A for 32 bits) and padded to 4 bytes.
std::vector<std::uint8_t> BitmapFile(int width, int height, int bits, const std::vector<std::uint8_t>& pixels,
                                     std::uint32_t infoSize = 40)
{
    // The info header always takes 40 bytes here. Another infoSize changes only the field that
    // states the size, not the layout.
    std::vector<std::uint8_t> file(14 + 40 + pixels.size());
    file[0] = 'B';
    file[1] = 'M';
    PutWord(file, 2, std::uint32_t(file.size()), 4);
    PutWord(file, 10, 54, 4);
    PutWord(file, 14, infoSize, 4);
    PutWord(file, 18, std::uint32_t(width), 4);
    // The cast keeps the bit pattern of a negative height, which marks a top-down picture.
    PutWord(file, 22, std::uint32_t(height), 4);
    PutWord(file, 26, 1, 2);
    PutWord(file, 28, std::uint32_t(bits), 2);
    std::copy(pixels.begin(), pixels.end(), file.begin() + 54);
    return file;
}

// Rows of 24-bit pixels, bottom row first, padded.
std::vector<std::uint8_t> Rows24(const std::vector<std::vector<WatermarkBitmapPixel>>& rows)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& row : rows) {
        for (const WatermarkBitmapPixel& p : row)
            bytes.insert(bytes.end(), p.begin(), p.end());
        // Looking at the total length works because each row starts on a multiple of 4. Three
        // pixels add 9 bytes and get 3 zeros, making 12.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    return bytes;
}

// Returns B, G, R and alpha. y counts the rows as stored, so 0 is the bottom of the picture.
std::array<std::uint8_t, 4> PixelAt(const PackedDib* picture, int x, int y)
{
    const auto* bits = reinterpret_cast<const std::uint8_t*>(picture) + 40;
    // Pixels of 4 bytes need no row padding, so the width alone gives the distance between rows.
    const std::uint8_t* p = bits + (std::size_t(y) * std::size_t(picture->biWidth) + std::size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(WatermarkBitmap, HalfTransparencyPremultipliesWithAlpha128)
{
    // At 50 percent the alpha is 128 and the stored colours are already multiplied by it: 50, 100
    // and 200 become 25, 50 and 100.
    const auto file = BitmapFile(1, 1, 24, Rows24({{{50, 100, 200}}}));
    DibHandle picture;
    ASSERT_EQ(ReadWatermarkBitmap(file.data(), file.size(), 50, picture), WatermarkBitmapError::None);
    EXPECT_EQ(picture->biBitCount, 32);
    EXPECT_EQ(picture->biSizeImage, 0u);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), (std::array<std::uint8_t, 4>{25, 50, 100, 128}));
}

TEST(WatermarkBitmap, ZeroTransparencyKeysOutTheTopLeftColour)
{
    // nearWhite differs from the key colour by 1 in red, to show that only an exact match is made
    // clear.
    const WatermarkBitmapPixel white{255, 255, 255}, grey{128, 128, 128}, nearWhite{255, 255, 254};
    // 3 x 2, stored bottom-up: the top row is the second one, white at its left.
    const auto file = BitmapFile(3, 2, 24, Rows24({{grey, white, nearWhite}, {white, grey, white}}));
    DibHandle picture;
    ASSERT_EQ(ReadWatermarkBitmap(file.data(), file.size(), 0, picture), WatermarkBitmapError::None);
    const std::array<std::uint8_t, 4> clear{0, 0, 0, 0};
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
    // White is cleared in both rows, not just at the corner that supplies the key. The other
    // pixels keep their colour and get alpha 255.
    EXPECT_EQ(PixelAt(picture.get(), 1, 0), clear);
    EXPECT_EQ(PixelAt(picture.get(), 2, 0), (std::array<std::uint8_t, 4>{255, 255, 254, 255}));
    EXPECT_EQ(PixelAt(picture.get(), 0, 1), clear);
    EXPECT_EQ(PixelAt(picture.get(), 1, 1), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(picture.get(), 2, 1), clear);
}

TEST(WatermarkBitmap, ThirtyTwoBitFilesPassAsStored)
{
    const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8};
    const auto file = BitmapFile(2, 1, 32, pixels);
    DibHandle picture;
    ASSERT_EQ(ReadWatermarkBitmap(file.data(), file.size(), 50, picture), WatermarkBitmapError::None);
    // Makes sure that the comparison below stays inside the block: 40 header bytes and two pixels
    // of 4 bytes.
    ASSERT_GE(DibBlockSize(picture.get()), 48u);
    // The transparency of 50 passed above has no effect here: the file's own alpha bytes are kept
    // and the colours are not multiplied.
    EXPECT_EQ(std::memcmp(picture.get(), file.data() + 14, 48), 0);
}

TEST(WatermarkBitmap, RefusesWhatItCannotReadSafely)
{
    // Each row of two pixels takes 6 bytes and 2 of padding, so the file is 70 bytes long. The
    // next cases are copies with one thing changed.
    const auto good = BitmapFile(2, 2, 24, Rows24({{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {1, 1, 1}}}));
    auto cut = good;
    cut.resize(cut.size() - 1);
    auto topDown = good;
    PutWord(topDown, 22, std::uint32_t(-2), 4);
    auto reserved = good;
    reserved[6] = 1;
    auto compressed = good;
    // The compression field lies 16 bytes into the info header, at 14 + 16 = 30.
    PutWord(compressed, 30, 1, 4);
    const auto v5 = BitmapFile(2, 2, 24, Rows24({{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {1, 1, 1}}}), 124);
    // Leaves room for 256 table entries and the one row of 4 bytes, so the refusal is due to the
    // depth and not to missing data.
    const auto eightBit = BitmapFile(4, 1, 8, std::vector<std::uint8_t>(4 + 1024));
    // Two 32-bit pixels need 8 bytes and only 7 are there.
    auto short32 = BitmapFile(2, 1, 32, std::vector<std::uint8_t>(7));
    const std::vector<std::uint8_t> tiny{'B', 'M'};

    const struct
    {
        const char* name;
        // Refers to the vectors above without copying them, so they have to outlive the array.
        const std::vector<std::uint8_t>& file;
        WatermarkBitmapError error;
    } cases[] = {
        {"cut short", cut, WatermarkBitmapError::Unreadable},
        {"top-down", topDown, WatermarkBitmapError::Unreadable},
        {"reserved word", reserved, WatermarkBitmapError::Unreadable},
        {"compressed", compressed, WatermarkBitmapError::Unreadable},
        {"BITMAPV5HEADER", v5, WatermarkBitmapError::Unreadable},
        {"8 bits", eightBit, WatermarkBitmapError::BitCount},
        {"32 bits cut short", short32, WatermarkBitmapError::Unreadable},
        {"no header", tiny, WatermarkBitmapError::Unreadable},
    };
    for (const auto& c : cases) {
        // A fresh handle for each case, so a picture found after a refusal can only come from that
        // call.
        DibHandle picture;
        EXPECT_EQ(ReadWatermarkBitmap(c.file.data(), c.file.size(), 50, picture), c.error) << c.name;
        EXPECT_FALSE(picture) << c.name;
    }

    DibHandle picture;
    // Set just before the call so that the failure hits the picture's own allocation. Lack of
    // memory has an error of its own, apart from an unreadable file, and leaves the handle empty
    // too.
    DibFailNextAllocation();
    EXPECT_EQ(ReadWatermarkBitmap(good.data(), good.size(), 50, picture), WatermarkBitmapError::NoMemory);
    EXPECT_FALSE(picture);
}

} // namespace
