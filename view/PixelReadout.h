#pragma once
// The pipette's read-out of one image pixel, as the status bar shows it.

#include "imaging/PackedDib.h"

#include <QPoint>
#include <QString>

// "RGB: r, g, b" of the pixel at an image point (top row 0): the 16-bit samples of
// a high-depth image, the bytes of a 24- or 32-bit image, the colour-table entry of
// an image of up to 8 bits. Empty for other depths, without an image and outside
// it.
QString PipetteText(const PackedDib* image, const QPoint& imagePoint);

// The status-bar pane that shows the pipette's read-out.
constexpr int kPipettePaneId = 179;
