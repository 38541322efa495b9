#pragma once
// Burning text labels into the pixels of a packed image, as the counting results do
// with object numbers.

#include "imaging/PackedDib.h"
#include "platform/WinTypes.h"

#include <QFont>
#include <QString>

#include <optional>

struct DibTextContext
{
    PackedDib* target = nullptr;
    // The menu font without antialiasing, so that a label pixel is either on or off.
    std::optional<QFont> font;

    bool IsValid() const { return target && font; }
};

// A context for the image; empty for a null image.
DibTextContext CreateDibTextContext(PackedDib* image);

// Draws the one-line text centred on (x, y), where x is a column and y a stored row
// of the bottom-up image; the label reads upright. Pixels of the label that fall
// outside the image are dropped. A label pixel is set to the colour, or with
// `invert` every channel of the image pixel is inverted. 24- and 32-bit images take
// the colour as it is, high-depth images each component scaled to their full scale,
// and 8-bit grey images the colour's grey value; other images are left unchanged.
void StampTextOnDib(const QString& text, int x, int y, COLORREF colour, bool invert, const DibTextContext& context);
