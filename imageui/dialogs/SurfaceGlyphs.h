#pragma once
// The letters and digits of the surface plot's rulers: fixed metrics per character
// and their grey bitmaps, rasterised from the label font and turned into texture
// bytes.

#include <QFont>

#include <cstdint>
#include <vector>

struct GlyphMetrics
{
    int texture;      // position in "0123456789XYZ", from 1
    int boxWidth;
    int boxHeight;
    int originX;      // left of the box from the pen position
    int originY;      // top of the box above the baseline
    int advance;      // in 1/64 pixel
};

// The characters that have glyphs, in texture order.
inline constexpr char kGlyphCharacters[] = "0123456789XYZ";
// The metrics of a character, or null when it has no glyph.
const GlyphMetrics* FindGlyph(char character);

// The label font: 48 pixels high, medium weight, a sans-serif face.
QFont SurfaceLabelFont();
// The glyph as box width x box height texture bytes, rows top first, tightly
// packed: the font's grey levels 0 .. 64 made 0 .. 255.
std::vector<std::uint8_t> RasterizeGlyph(char character, const QFont& font);
