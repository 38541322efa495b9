/*
 * Stamps a text label into an image by drawing it white on black in a scratch QImage and using
 * that as an on/off mask. CreateDibTextContext pairs the image with a font, and StampTextOnDib
 * writes the lit mask pixels into the stored rows according to bit depth. The context only points
 * at the image, so the image must outlive it.
 */
#include "ui/DibText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

DibTextContext CreateDibTextContext(PackedDib* image)
{
    DibTextContext context;
    if (!image)
        return context;
    QFont font = QApplication::font("QMenu");
    font.setStyleStrategy(QFont::NoAntialias);
    context.target = image;
    context.font = font;
    return context;
}

void StampTextOnDib(const QString& text, int x, int y, COLORREF colour, bool invert, const DibTextContext& context)
{
    PackedDib* dib = context.target;
    if (!context.IsValid() || text.isEmpty() || dib->biCompression != BI_RGB || dib->biWidth <= 0 ||
        dib->biHeight <= 0 || DibComputeSize(dib) > DibBlockSize(dib))
        return;
    const int bits = dib->biBitCount;
    const bool deep = DibIsHighDepth(bits);
    // An 8-bit pixel is a palette index, so a grey value can be written directly only when the
    // palette is grey.
    const bool grey8 = bits == 8 && DibIsGrayPalette(dib);
    if (bits != 24 && bits != 32 && !deep && !grey8)
        return;

    const QFontMetrics metrics(*context.font);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    if (w <= 0 || h <= 0)
        return;
    QImage label(w, h, QImage::Format_RGB32);
    label.fill(Qt::black);
    {
        // The inner scope ends the painter before the label's pixels are read.
        QPainter painter(&label);
        painter.setFont(*context.font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }

    // Inverting is an XOR, so stamping the same label twice in the same place restores the pixels.
    const std::uint32_t value = invert ? 0xFFFFFFFFu : colour;
    const int channel[3] = {GetBValue(value), GetGValue(value), GetRValue(value)};   // B, G, R
    // For 48 bits the shift is 48 / 3 - 8 = 8, so a component of 255 becomes 65280.
    const int shift = deep ? bits / 3 - 8 : 0;
    // The weights sum to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) / 1000 =
    // 76.
    const int greyValue = (GetRValue(value) * 299 + GetGValue(value) * 587 + GetBValue(value) * 114 + 500) / 1000;
    const int left = x - w / 2;
    const int bottom = y - h / 2;   // the stored row of the label's bottom line
    const std::size_t stride = DibStride(dib);
    for (int v = 0; v < h; ++v) {
        const int row = bottom + (h - 1 - v);
        if (row < 0 || row >= dib->biHeight)
            continue;
        std::uint8_t* line = DibBits(dib) + std::size_t(row) * stride;
        const QRgb* source = reinterpret_cast<const QRgb*>(label.constScanLine(v));
        for (int u = 0; u < w; ++u) {
            const int column = left + u;
            const QRgb p = source[u];
            if (column < 0 || column >= dib->biWidth || (qRed(p) != 255 && qGreen(p) != 255 && qBlue(p) != 255))
                continue;
            if (deep) {
                auto* s = reinterpret_cast<std::uint16_t*>(line) + 3 * column;
                for (int c = 0; c < 3; ++c) {
                    const int scaled = channel[c] << shift;
                    s[c] = std::uint16_t(invert ? s[c] ^ scaled : scaled);
                }
            } else if (grey8) {
                line[column] = std::uint8_t(invert ? line[column] ^ 0xFF : greyValue);
            } else {
                std::uint8_t* s = line + column * (bits / 8);
                for (int c = 0; c < 3; ++c)
                    s[c] = std::uint8_t(invert ? s[c] ^ channel[c] : channel[c]);
            }
        }
    }
}
