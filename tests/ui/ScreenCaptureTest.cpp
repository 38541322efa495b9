/*
 * Checks two ways of getting a packed DIB: converting a QImage, and copying a window or a screen
 * rectangle. The conversion test and the empty-input test need no real display. The other two ask
 * OnX11 first and hand over to SkipOrFailWithoutTool when it says no. Results are held in a
 * DibHandle, and 24-bit pixels are compared through Pixel24.
 */
#include "tests/support/SkipOrFail.h"
#include "ui/ScreenCapture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives the pixel as 0xRRGGBB, because a 24-bit DIB stores blue, green and red in that byte order.
// The DIB must have 24 bits per pixel and x and y must lie inside it, since nothing is checked
// here.
std::uint32_t Pixel24(const PackedDib* dib, int x, int y)
{
    const std::uint8_t* p = DibRow(dib, y) + 3 * x;
    return p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16;
}

// The screen can only be read from a real X11 display: the test program runs a
// second time under Xvfb for these.
bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

TEST(DibFromBitmap, OneBitIndexedAndRgbImages)
{
    QImage mono(11, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(10, 20, 30), qRgb(200, 150, 100)});
    mono.fill(0);
    mono.setPixel(0, 0, 1);
    mono.setPixel(10, 2, 1);
    DibHandle one(DibFromBitmap(mono));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->biBitCount, 1);
    EXPECT_EQ(one->biWidth, 11);
    EXPECT_EQ(DibColorTable(one.get())[1].rgbRed, 200);
    EXPECT_EQ(DibColorTable(one.get())[0].rgbBlue, 30);
    // The leftmost pixel is the highest bit of its byte, so pixel 0 gives 0x80.
    EXPECT_EQ(DibRow(one.get(), 0)[0], 0x80);
    // Pixel 10 lies in byte 10 / 8 = 1, at bit 7 - 10 % 8 = 5, which is 0x20.
    EXPECT_EQ(DibRow(one.get(), 2)[1], 0x20);
    EXPECT_EQ(DibRow(one.get(), 2)[0], 0x00);

    QImage indexed(5, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(250, 0, 7)});
    indexed.fill(1);
    indexed.setPixel(4, 1, 2);
    DibHandle eight(DibFromBitmap(indexed));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->biBitCount, 8);
    // The image brings three colours, but the DIB's table has the full 256 entries. Unused ones,
    // such as entry 200 below, read as black.
    EXPECT_EQ(DibColorTableSize(eight.get()), 256u);
    const RGBQUAD e = DibColorTable(eight.get())[2];
    EXPECT_EQ(e.rgbRed, 250);
    EXPECT_EQ(e.rgbBlue, 7);
    EXPECT_EQ(DibColorTable(eight.get())[200].rgbRed, 0);
    EXPECT_EQ(DibRow(eight.get(), 1)[4], 2);
    EXPECT_EQ(DibRow(eight.get(), 0)[4], 1);

    QImage rgb(7, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            rgb.setPixel(x, y, qRgb(x * 30, y * 60, 99));
    DibHandle full(DibFromBitmap(rgb));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->biBitCount, 24);
    EXPECT_EQ(DibBlockSize(full.get()), DibComputeSize(full.get()));
    // At x = 2, y = 1 the colour is red 60, green 60, blue 99, so 0x3C3C63 is expected. No channel
    // passes 180, so none spills into its neighbour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(Pixel24(full.get(), x, y), std::uint32_t(99 | (y * 60) << 8 | (x * 30) << 16)) << x << "," << y;

    EXPECT_EQ(DibFromBitmap(QImage()), nullptr);
}

TEST(ScreenCapture, EmptyRectanglesAndNoWindowGiveNone)
{
    EXPECT_EQ(CaptureScreenRect(QRect()), nullptr);
    EXPECT_EQ(CaptureScreenRect(QRect(10, 10, 0, 5)), nullptr);
    EXPECT_EQ(CaptureScreenRect(QRect(-50, -50, 20, 20)), nullptr) << "wholly off the screen";
    EXPECT_EQ(CaptureWindowDib(nullptr), nullptr);
}

TEST(ScreenCapture, WindowClientAreaAsItShows)
{
    if (!OnX11())
        SkipOrFailWithoutTool("needs an X11 display");
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(30, 160, 220));
    window.setPalette(palette);
    window.setGeometry(40, 30, 120, 70);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An exposed window may not have its painted pixels on the screen yet, so the capture waits a
    // little longer.
    QTest::qWait(200);

    DibHandle dib(CaptureWindowDib(&window));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biWidth, 120);
    EXPECT_EQ(dib->biHeight, 70);
    // 0x1EA0DC is the palette colour 30, 160, 220. The steps land on row 69 and column 119 as
    // well, so the last row and column are sampled too.
    for (int y = 0; y < 70; y += 23)
        for (int x = 0; x < 120; x += 17)
            ASSERT_EQ(Pixel24(dib.get(), x, y), 0x1EA0DCu) << x << "," << y;
}

TEST(ScreenCapture, RectangleClippedToTheScreen)
{
    if (!OnX11())
        SkipOrFailWithoutTool("needs an X11 display");
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Of the 100 x 50 rectangle, 30 columns lie left of the screen's right edge and 10 rows lie
    // above its top, which leaves 30 x 40.
    DibHandle dib(CaptureScreenRect(QRect(screen.width() - 30, -10, 100, 50)));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biWidth, 30);
    EXPECT_EQ(dib->biHeight, 40);
}
