// Demosaicing raw mosaics of every cell order into B, G, R pixels.

#include "libs/ostimar/ostimar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Code(const char (&letters)[5])
{
    // Packs the first letter into the lowest byte: "RGGB" gives 0x42474752. Going through uint8_t
    // first keeps a char with its top bit set from sign-extending over the other letters.
    return std::uint32_t(std::uint8_t(letters[0])) | (std::uint32_t(std::uint8_t(letters[1])) << 8) |
           (std::uint32_t(std::uint8_t(letters[2])) << 16) | (std::uint32_t(std::uint8_t(letters[3])) << 24);
}

struct Colour
{
    int r, g, b;
};

// A mosaic of one colour: the code names the buffer's 2 x 2 cell column by column,
// so the sample at (x, y) is of letter (x % 2) * 2 + y % 2.
std::vector<std::uint8_t> Mosaic(const char (&code)[5], int width, int height, int bits, Colour c)
{
    // Samples deeper than 8 bits take two bytes, low byte first: 3000 is stored as 0xB8, 0x0B.
    const int bytes = bits > 8 ? 2 : 1;
    std::vector<std::uint8_t> raw(std::size_t(width) * height * bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For "GRBG", (0, 0) is G, (0, 1) is R, (1, 0) is B and (1, 1) is G. Reading the code
            // row by row instead would swap red and blue in this cell.
            const char letter = code[(x % 2) * 2 + y % 2];
            const int value = letter == 'R' ? c.r : letter == 'G' ? c.g : letter == 'B' ? c.b : c.g;
            const std::size_t at = (std::size_t(y) * width + x) * bytes;
            raw[at] = std::uint8_t(value);
            if (bytes == 2)
                raw[at + 1] = std::uint8_t(value >> 8);
        }
    }
    return raw;
}

int Sample(const std::vector<std::uint8_t>& out, std::size_t stride, int bits, int x, int y, int channel)
{
    const std::size_t at = std::size_t(y) * stride;
    if (bits <= 8)
        return out[at + std::size_t(x) * 3 + channel];
    // The bytes are copied out because a byte buffer may not be read directly as 16-bit values.
    std::uint16_t v;
    std::memcpy(&v, out.data() + at + (std::size_t(x) * 3 + channel) * 2, 2);
    return v;
}

// Since the mosaic comes from a single colour, every method should rebuild that colour wherever it
// has full neighbourhoods. A wrong cell order shows at once, as the three channel values lie far
// apart.
TEST(DemosaicTest, EveryCellOrderGivesTheSceneColourInEveryMethod)
{
    const char* codes[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
    const int width = 9, height = 8; // odd width: output rows carry padding
    for (const char* name : codes) {
        char code[5];
        std::memcpy(code, name, 5);
        for (const int bits : {8, 12}) {
            const Colour scene = bits == 8 ? Colour{200, 100, 40} : Colour{3000, 1500, 600};
            const std::vector<std::uint8_t> raw = Mosaic(code, width, height, bits, scene);
            // Rounds the row up to a multiple of 4: nine pixels take 27 bytes at 8 bits, giving a
            // stride of 28, and 54 bytes at 12 bits, giving 56.
            const std::size_t stride = (std::size_t(width) * 3 * (bits > 8 ? 2 : 1) + 3) & ~std::size_t(3);
            for (const std::int32_t method : {OSTIMAR_DEMOSAIC_BILINEAR, OSTIMAR_DEMOSAIC_VNG, OSTIMAR_DEMOSAIC_EDGE_AWARE}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(bits) + " bits, method " + std::to_string(method));
                // The fill value marks bytes nobody wrote; the padding check below relies on it.
                std::vector<std::uint8_t> out(stride * height, 0xEE);
                ASSERT_EQ(ostimar_demosaic(raw.data(), out.data(), width, height, std::uint8_t(bits), Code(code), 0, method), 0);
                // Two pixels on each side are left out, so the methods are free in how they treat
                // borders. Columns 2 to 6 and rows 2 to 5 are compared.
                for (int y = 2; y < height - 2; ++y) {
                    for (int x = 2; x < width - 2; ++x) {
                        EXPECT_NEAR(Sample(out, stride, bits, x, y, 0), scene.b, 2) << x << "," << y;
                        EXPECT_NEAR(Sample(out, stride, bits, x, y, 1), scene.g, 2) << x << "," << y;
                        EXPECT_NEAR(Sample(out, stride, bits, x, y, 2), scene.r, 2) << x << "," << y;
                    }
                }
                const std::size_t rowBytes = std::size_t(width) * 3 * (bits > 8 ? 2 : 1);
                // Looks at the first row's padding: byte 27 at 8 bits, bytes 54 and 55 at 12 bits.
                for (std::size_t pad = rowBytes; pad < stride; ++pad)
                    EXPECT_EQ(out[pad], 0xEE) << "row padding is left alone";
            }
        }
    }
}

TEST(DemosaicTest, AMonochromeSensorGivesGrey)
{
    const std::uint8_t raw[] = {10, 20, 30, 40};
    std::uint8_t out[2 * 8] = {};
    ASSERT_EQ(ostimar_demosaic(raw, out, 2, 2, 8, Code("YYYY"), 0, OSTIMAR_DEMOSAIC_BILINEAR), 0);
    // Each sample is repeated in B, G and R without interpolation. Two pixels fill 6 bytes of an
    // 8-byte row, and the last two keep the zeros they started with.
    const std::uint8_t expected[] = {10, 10, 10, 20, 20, 20, 0, 0, 30, 30, 30, 40, 40, 40, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

TEST(DemosaicTest, WhatItCannotTakeIsRefused)
{
    // Sized for 8 x 8 pixels at two bytes per sample: 128 bytes in, and 384 bytes out, which fit
    // in 512.
    std::vector<std::uint8_t> raw(64 * 2), out(64 * 8);
    struct Case
    {
        int width, height, bits;
        std::uint32_t pattern;
        int method;
        const char* what;
    } cases[] = {
        {1, 8, 8, Code("RGGB"), 0, "one column"},
        {8, 0, 8, Code("RGGB"), 0, "no rows"},
        {-8, 8, 8, Code("RGGB"), 0, "a negative width"},
        {8, 8, 0, Code("RGGB"), 0, "no bits"},
        {8, 8, 17, Code("RGGB"), 0, "more than 16 bits"},
        {8, 8, 8, Code("RGBG"), 0, "an unknown cell"},
        {8, 8, 8, Code("RGGB"), 3, "an unknown method"},
    };
    // Each row departs from 8 x 8, 8 bits, RGGB, method 0 in one argument, so a wrong acceptance
    // points straight at the check concerned. A new row should keep to that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ostimar_demosaic(raw.data(), out.data(), c.width, c.height, std::uint8_t(c.bits), c.pattern, 0, c.method), -1);
    }
    EXPECT_EQ(ostimar_demosaic(nullptr, out.data(), 8, 8, 8, Code("RGGB"), 0, 0), -1);
}

} // namespace
