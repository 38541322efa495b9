#pragma once
// An image with its measurement overlays (or the manual count marks) burnt in, for
// exports, reports and Layer > Merge to Image.

#include "imaging/PackedDib.h"

class CScopeView;
class IManualCountDialog;

// Draws the image (high-depth RGB through 24 bits), then the manual count marks
// when `marks` is given, else the view's layers in export mode with the label font
// when they hold objects. The result is a new 24-bit image with the source's
// width, height and pixels per metre and no colour table; null when it cannot be
// made.
PackedDib* RenderImageWithOverlays(CScopeView* view, const PackedDib* image, int fontHeight, int fontWeight,
                                   IManualCountDialog* marks);
