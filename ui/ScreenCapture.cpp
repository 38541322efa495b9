/*
 * Converts Qt images to packed images and captures screen areas through the same conversion.
 * One-bit and 8-bit indexed images keep their depth and colour table, while other formats become
 * 24-bit. A window capture becomes a screen rectangle, which is clipped, grabbed and converted;
 * failures along the way return null.
 */
#include "ui/ScreenCapture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

PackedDib* NewImage(int width, int height, int bits)
{
    PackedDib* dib = DibCreate(width, height, bits);
    if (!dib)
        return nullptr;
    // A bitmap's table is its own: none of the grey ramp DibCreate starts 8-bit
    // images with.
    if (bits <= 8)
        std::memset(DibColorTable(dib), 0, DibColorTableSize(dib) * sizeof(RGBQUAD));
    return dib;
}

void CopyTable(const QImage& image, PackedDib* dib)
{
    RGBQUAD* table = DibColorTable(dib);
    const QList<QRgb> colours = image.colorTable();
    // Copies no more than the smaller table holds; entries beyond that keep the zeros from
    // NewImage.
    const int count = std::min<int>(int(colours.size()), int(DibColorTableSize(dib)));
    for (int i = 0; i < count; ++i) {
        const QRgb c = colours[i];
        table[i] = RGBQUAD{std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c)), 0};
    }
}

bool ScreenIsReadable()
{
    // Wayland does not let a client read the screen directly, so captures there return null.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

PackedDib* DibFromBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return nullptr;
    const int width = bitmap.width();
    const int height = bitmap.height();
    const QImage::Format format = bitmap.format();
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        // Most significant bit first, as the rows of a packed image.
        const QImage mono = bitmap.convertToFormat(QImage::Format_Mono);
        PackedDib* dib = NewImage(width, height, 1);
        if (!dib)
            return nullptr;
        CopyTable(mono, dib);
        // Only the bytes holding pixels are copied, as QImage may pad its lines. For width 10 that
        // is 2 bytes, and the mask 0xFF00 >> 2 has low byte 0xC0, keeping the last two pixels'
        // bits.
        const std::size_t bytes = std::size_t(width + 7) / 8;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = DibRow(dib, y);
            std::memcpy(row, mono.constScanLine(y), bytes);
            // The bits past the last pixel are padding, zero as in any new row.
            if (width % 8)
                row[bytes - 1] = std::uint8_t(row[bytes - 1] & (0xFF00 >> (width % 8)));
        }
        return dib;
    }
    if (format == QImage::Format_Indexed8) {
        PackedDib* dib = NewImage(width, height, 8);
        if (!dib)
            return nullptr;
        CopyTable(bitmap, dib);
        for (int y = 0; y < height; ++y)
            std::memcpy(DibRow(dib, y), bitmap.constScanLine(y), std::size_t(width));
        return dib;
    }
    // Brings the remaining formats to one 32-bit layout, so a single loop can read them as QRgb.
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return nullptr;
    PackedDib* dib = NewImage(width, height, 24);
    if (!dib)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            // Bytes are stored blue, green, red, the order of a 24-bit DIB.
            out[3 * x] = std::uint8_t(qBlue(in[x]));
            out[3 * x + 1] = std::uint8_t(qGreen(in[x]));
            out[3 * x + 2] = std::uint8_t(qRed(in[x]));
        }
    }
    return dib;
}

PackedDib* CaptureScreenRect(const QRect& rect)
{
    if (rect.isEmpty() || !ScreenIsReadable())
        return nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    const QSize size = screen->size();
    // The result can be smaller than requested: on a 1920 x 1080 screen, a 100 x 50 rectangle at
    // (-10, 0) yields a 90 x 50 image starting at (0, 0).
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), size));
    if (clipped.isEmpty())
        return nullptr;
    const QPixmap grab = screen->grabWindow(0, clipped.x(), clipped.y(), clipped.width(), clipped.height());
    if (grab.isNull())
        return nullptr;
    // Always 24 bits: the screen has no palette here.
    return DibFromBitmap(grab.toImage().convertToFormat(QImage::Format_RGB32));
}

PackedDib* CaptureWindowDib(const QWidget* window)
{
    if (!window)
        return nullptr;
    // Maps the widget's own area without any window frame. The pixels come from the screen, so
    // whatever covers the window is captured too.
    const QRect client(window->mapToGlobal(QPoint(0, 0)), window->size());
    return CaptureScreenRect(client);
}
