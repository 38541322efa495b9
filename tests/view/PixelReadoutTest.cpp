// The pipette's read-out of one pixel, by the image's depth.

#include "view/PixelReadout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 16-bit image, which no pipette form covers.
DibHandle GreyImage16(int width, int height)
{
    // The pixel rows follow the header directly, with no colour table between. Four pixels take 8
    // bytes, already a multiple of the 4 that DIB rows are padded to.
    const std::size_t stride = DibStride(width, 16);
    DibHandle dib(DibAllocate(sizeof(BITMAPINFOHEADER) + stride * std::size_t(height)));
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = width;
    dib->biHeight = height;
    dib->biPlanes = 1;
    dib->biBitCount = 16;
    return dib;
}

TEST(PixelReadoutTest, EachDepthReadsItsOwnForm)
{
    DibHandle deep(DibCreate(4, 3, 48));
    // Pixel 2 starts 12 bytes into its row, at three 16-bit samples a pixel. The text puts red
    // first, so the stored order comes out reversed.
    std::uint8_t* p = DibRow(deep.get(), 1) + 2 * 6;
    const std::uint16_t samples[3] = {3000, 2000, 1000}; // blue first
    std::memcpy(p, samples, sizeof samples);
    EXPECT_EQ(PipetteText(deep.get(), {2, 1}), QStringLiteral("RGB: 1000, 2000, 3000"));

    DibHandle rgb(DibCreate(4, 3, 24));
    const std::uint8_t bytes[3] = {1, 2, 3};
    std::memcpy(DibRow(rgb.get(), 2) + 3, bytes, 3);
    EXPECT_EQ(PipetteText(rgb.get(), {1, 2}), QStringLiteral("RGB: 3, 2, 1"));

    DibHandle rgba(DibCreate(4, 3, 32));
    std::memcpy(DibRow(rgba.get(), 0) + 3 * 4, bytes, 3);
    EXPECT_EQ(PipetteText(rgba.get(), {3, 0}), QStringLiteral("RGB: 3, 2, 1"));

    DibHandle palette(DibCreate(4, 3, 8));
    // An RGBQUAD holds blue, green, red in that order, so entry 7 must read as 10, 20, 30.
    DibColorTable(palette.get())[7] = RGBQUAD{30, 20, 10, 0};
    DibRow(palette.get(), 1)[3] = 7;
    EXPECT_EQ(PipetteText(palette.get(), {3, 1}), QStringLiteral("RGB: 10, 20, 30"));

    DibHandle mono(DibCreate(9, 2, 1));
    DibColorTable(mono.get())[1] = RGBQUAD{4, 5, 6, 0};
    // The highest bit is the leftmost pixel, so the ninth pixel is the top bit of the second byte,
    // and it selects entry 1.
    DibRow(mono.get(), 0)[1] = 0x80; // pixel 8
    EXPECT_EQ(PipetteText(mono.get(), {8, 0}), QStringLiteral("RGB: 6, 5, 4"));

    EXPECT_TRUE(PipetteText(GreyImage16(4, 3).get(), {1, 1}).isEmpty());
}

TEST(PixelReadoutTest, NothingOutsideTheImage)
{
    DibHandle rgb(DibCreate(4, 3, 24));
    // Each point lies one step past an edge; the last pixel inside is (3, 2).
    for (const QPoint& p : {QPoint(-1, 0), QPoint(4, 0), QPoint(0, 3), QPoint(0, -1)})
        EXPECT_TRUE(PipetteText(rgb.get(), p).isEmpty()) << p.x() << "," << p.y();
    EXPECT_TRUE(PipetteText(nullptr, {0, 0}).isEmpty());
}

} // namespace
