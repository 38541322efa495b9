// The SDK's image routines: demosaicing of known mosaics and one-push white
// balance of a finished picture.

#include "tests/libs/wrenlox/CameraHarness.h"

#include <gtest/gtest.h>

using namespace camsdk;

namespace {

struct MosaicCase
{
    const char* topDown; // the sensor's top-left cell, row by row, as seen from the top
    std::uint32_t code;  // the code of that mosaic stored bottom row first
};

constexpr MosaicCase kMosaics[] = {
    {"RGGB", kFourCcGrbg},
    {"GRBG", kFourCcBggr},
    {"GBRG", kFourCcRggb},
    {"BGGR", kFourCcGbrg},
};

// A 4 x 4 mosaic of one colour (blue, green, red samples), stored bottom row first.
std::vector<std::uint16_t> Mosaic(const char* topDown, const int bgr[3])
{
    std::vector<std::uint16_t> raw(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const char c = topDown[(y & 1) * 2 + (x & 1)];
            raw[std::size_t((3 - y) * 4 + x)] = std::uint16_t(bgr[c == 'B' ? 0 : c == 'G' ? 1 : 2]);
        }
    return raw;
}

} // namespace

TEST(WrenloxDeBayer, KnownMosaicsGiveTheirColour)
{
    auto debayer = Wrenlox().entry<WrenloxDeBayerV2Fn>("Wrenlox_deBayerV2");
    ASSERT_NE(debayer, nullptr);
    for (const auto& m : kMosaics) {
        SCOPED_TRACE(m.topDown);
        // 8-bit samples into 24 bits.
        const int colour8[3] = {40, 110, 220};
        const auto wide = Mosaic(m.topDown, colour8);
        std::vector<std::uint8_t> raw8(wide.begin(), wide.end());
        std::vector<std::uint8_t> out24(4 * 12, 0);
        ASSERT_EQ(debayer(m.code, 4, 4, raw8.data(), out24.data(), 8, 24), 0);
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out24[std::size_t(i * 3 + c)], colour8[c]) << "pixel " << i << " channel " << c;

        // 12-bit samples into 48 bits (depth kept) and into 24 bits.
        const int colour12[3] = {640, 1760, 3520};
        const auto raw12 = Mosaic(m.topDown, colour12);
        std::vector<std::uint16_t> out48(4 * 12, 0);
        ASSERT_EQ(debayer(m.code, 4, 4, raw12.data(), out48.data(), 12, 48), 0);
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out48[std::size_t(i * 3 + c)], colour12[c]);
        ASSERT_EQ(debayer(m.code, 4, 4, raw12.data(), out24.data(), 12, 24), 0);
        EXPECT_EQ(out24[0], 40);
        EXPECT_EQ(out24[2], 220);
    }
}

TEST(WrenloxDeBayer, MonochromeAndBadArguments)
{
    auto debayer = Wrenlox().entry<WrenloxDeBayerV2Fn>("Wrenlox_deBayerV2");
    std::vector<std::uint16_t> grey(16, 1000);
    std::vector<std::uint16_t> out(4 * 12, 0);
    ASSERT_EQ(debayer(kFourCcMono, 4, 4, grey.data(), out.data(), 16, 48), 0);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[47], 1000);
    EXPECT_EQ(debayer(MakeFourCc('X', 'Y', 'Z', 'W'), 4, 4, grey.data(), out.data(), 16, 48), -1);
    EXPECT_EQ(debayer(kFourCcRggb, 4, 4, nullptr, out.data(), 16, 48), -1);
    EXPECT_EQ(debayer(kFourCcRggb, 4, 4, grey.data(), out.data(), 17, 48), -1);
    EXPECT_EQ(debayer(kFourCcRggb, 4, 4, grey.data(), out.data(), 16, 32), -1);
}

TEST(WrenloxAwbOnce, BalancesTheWholePictureFromTheRectangle)
{
    auto awb = Wrenlox().entry<WrenloxAwbOnceFn>("DllAwbOnce");
    ASSERT_NE(awb, nullptr);
    // 8 x 4 pixels, bottom row first; the top two picture rows hold a warm grey
    // card, the rest a darker warm tone.
    const int width = 8, height = 4, stride = 24;
    std::vector<std::uint8_t> image(std::size_t(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image[std::size_t((height - 1 - y) * stride + x * 3)];
            const bool card = y < 2;
            p[0] = card ? 80 : 40;   // blue
            p[1] = card ? 120 : 60;  // green
            p[2] = card ? 160 : 80;  // red
        }
    ASSERT_EQ(awb(24, image.data(), width, height, 0, 0, 7, 1, 8), 0);
    const std::uint8_t* card = &image[std::size_t((height - 1) * stride)];
    EXPECT_EQ(card[0], 120);
    EXPECT_EQ(card[1], 120);
    EXPECT_EQ(card[2], 120);
    const std::uint8_t* other = &image[0];
    EXPECT_EQ(other[0], 60);
    EXPECT_EQ(other[2], 60);
    EXPECT_EQ(awb(24, image.data(), width, height, 5, 3, 2, 1, 8), -1) << "an empty rectangle";
}
