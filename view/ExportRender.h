#pragma once
// An image with its measurement overlays (or the manual count marks) burnt in, for
// exports, reports and Layer > Merge to Image.

#include "imaging/PackedDib.h"

class ImageDocument;
class IManualCountDialog;

// How an export draws its labels: the font height and weight code (0 normal,
// 1 bold, 2 heavy). The export options dialog or the manual count's export dialog
// fills it.
struct ExportOptions
{
    int fontHeight = 0;
    int fontWeight = 1;
};

// Draws the image (high-depth RGB through 24 bits), then the manual count marks
// when `marks` is given, else the document's layers in export mode with the label
// font when they hold objects (no document: the image alone). `image` is the
// document's own or a picture shown with its layers (a live frame). The result is
// a new 24-bit image with the source's width, height and pixels per metre and no
// colour table; null when it cannot be made.
DibHandle RenderImageWithOverlays(ImageDocument* document, const PackedDib* image, const ExportOptions& options,
                                  IManualCountDialog* marks = nullptr);
