/*
 * Turns a ruler character into the bytes of a grey texture. A fixed table gives the size and
 * placement of its box, and the outline from the label font is stretched to fill that box, so the
 * label layout does not depend on the face the system supplies. RasterizeGlyph goes through
 * FindGlyph, so a character missing from the table gives an empty vector.
 */
#include "imageui/dialogs/SurfaceGlyphs.h"

#include "imageui/dialogs/SurfaceMesh.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace {

struct GlyphRow
{
    char character;
    GlyphMetrics metrics;
};

// For '0' the box top is 32 above the baseline and the box 33 high, so it reaches one pixel below;
// its advance of 1152 is 18 pixels.
constexpr GlyphRow kGlyphTable[] = {
    {'0', {1, 15, 33, 1, 32, 1152}},  {'1', {2, 5, 32, 6, 32, 1152}},   {'2', {3, 14, 32, 1, 32, 1152}},
    {'3', {4, 13, 33, 2, 32, 1152}},  {'4', {5, 15, 32, 1, 32, 1152}},  {'5', {6, 13, 33, 2, 32, 1152}},
    {'6', {7, 14, 33, 2, 32, 1152}},  {'7', {8, 14, 33, 2, 32, 1152}},  {'8', {9, 15, 33, 1, 32, 1152}},
    {'9', {10, 14, 32, 2, 32, 1152}}, {'X', {11, 17, 32, 0, 32, 1088}}, {'Y', {12, 15, 32, 0, 32, 960}},
    {'Z', {13, 14, 32, 0, 32, 896}},
};

} // namespace

const GlyphMetrics* FindGlyph(char character)
{
    for (const GlyphRow& row : kGlyphTable)
        if (row.character == character)
            return &row.metrics;
    return nullptr;
}

QFont SurfaceLabelFont()
{
    QFont font;
    font.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setPixelSize(48);
    font.setWeight(QFont::Medium);
    return font;
}

std::vector<std::uint8_t> RasterizeGlyph(char character, const QFont& font)
{
    const GlyphMetrics* metrics = FindGlyph(character);
    if (!metrics)
        return {};
    QImage grey(metrics->boxWidth, metrics->boxHeight, QImage::Format_Grayscale8);
    grey.fill(0);
    QPainterPath outline;
    outline.addText(0, 0, font, QString(QLatin1Char(character)));
    const QRectF ink = outline.boundingRect();
    if (!ink.isEmpty()) {
        // The metrics are fixed whatever face the system picks: the glyph's ink is
        // fitted to its box.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The translation below acts on the outline first, then this scale; width and height are
        // fitted separately, so proportions are not kept.
        painter.scale(metrics->boxWidth / ink.width(), metrics->boxHeight / ink.height());
        painter.translate(-ink.topLeft());
        painter.fillPath(outline, Qt::white);
    }
    std::vector<std::uint8_t> bytes(std::size_t(metrics->boxWidth) * metrics->boxHeight);
    for (int y = 0; y < metrics->boxHeight; ++y) {
        // QImage pads its scan lines to 4 bytes, so a box 15 wide takes 16 here but 15 in the
        // result.
        const std::uint8_t* row = grey.constScanLine(y);
        // Rounds to 64 levels first: 128 gives (8192 + 127) / 255 = 32, which becomes byte 128.
        for (int x = 0; x < metrics->boxWidth; ++x)
            bytes[std::size_t(y) * metrics->boxWidth + x] = GlyphLevelToByte((row[x] * 64 + 127) / 255);
    }
    return bytes;
}
