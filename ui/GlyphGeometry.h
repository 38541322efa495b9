#pragma once
// Placement of check-box and radio glyphs inside owner-drawn cells.

#include <QRect>
#include <QSize>

// On each axis where the rectangle is larger than the size, shrinks it to the
// size, centred (the odd pixel goes to the right or bottom).
void CenterSizeInRect(QRect& rect, const QSize& size);

// Horizontally: when the rectangle is at least as wide as the glyph, moves its left
// edge right by the smaller of the spare width and `indent` pixels (4 at 96 dpi,
// scaled) and makes it as wide as the glyph. Vertically: centred as above.
void AlignGlyphLeft(QRect& rect, const QSize& size, int indent);

// The width a radio button needs for its glyph and caption: indent + glyph width +
// caption width.
int RadioButtonWidth(int indent, int glyphWidth, int captionWidth);
