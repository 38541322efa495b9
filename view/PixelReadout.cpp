/*
 * Formats one pixel's colour as text, taking it by bit depth from direct samples or through the
 * colour table; a point or format it cannot read gives an empty string.
 */
#include "view/PixelReadout.h"

#include <cstring>

namespace {

QString FormatRgb(unsigned r, unsigned g, unsigned b)
{
    return QStringLiteral("RGB: %1, %2, %3").arg(r).arg(g).arg(b);
}

std::uint16_t Sample16(const std::uint8_t* p)
{
    // Low byte first, read bytewise, so p needs no alignment.
    return std::uint16_t(p[0] | (p[1] << 8));
}

} // namespace

QString PipetteText(const PackedDib* image, const QPoint& imagePoint)
{
    // A DIB's height may be negative, so its magnitude bounds y.
    if (!image || imagePoint.x() < 0 || imagePoint.y() < 0 || imagePoint.x() >= image->biWidth
        || imagePoint.y() >= std::abs(image->biHeight))
        return QString();
    const std::uint8_t* row = DibRow(image, imagePoint.y());
    const int x = imagePoint.x();
    const int bits = image->biBitCount;
    if (DibIsHighDepth(bits)) {
        const std::uint8_t* p = row + std::size_t(x) * 6; // blue, green, red
        return FormatRgb(Sample16(p + 4), Sample16(p + 2), Sample16(p));
    }
    if (bits == 24 || bits == 32) {
        const std::uint8_t* p = row + std::size_t(x) * std::size_t(bits / 8);
        // At 32 bits the fourth byte is ignored.
        return FormatRgb(p[2], p[1], p[0]);
    }
    if (bits == 1 || bits == 4 || bits == 8) {
        const int perByte = 8 / bits;
        const std::uint8_t byte = row[x / perByte];
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 reads byte 1 with shift 8
        // - 4 * 2 = 0, the low nibble.
        const int shift = 8 - bits * (x % perByte + 1);
        const unsigned index = (byte >> shift) & ((1u << bits) - 1);
        // An index beyond a short colour table has no colour to show.
        if (index >= DibColorTableSize(image))
            return QString();
        const RGBQUAD& entry = DibColorTable(image)[index];
        return FormatRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
    return QString();
}
