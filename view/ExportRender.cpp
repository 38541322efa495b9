/*
 * Paints an image and its overlays with Qt on a 32-bit canvas of the image's own size, then copies
 * the pixels into a new 24-bit DIB. Manual count marks take precedence over the document's layers;
 * the two are not drawn together. The layers' zoom is changed for the drawing and put back. Each
 * step that cannot get its bitmap or draw the image returns null.
 */
#include "view/ExportRender.h"

#include "measure/layers/LayerSet.h"
#include "measure/layers/LayerSetRender.h"
#include "imaging/DibConvert.h"
#include "ui/DrawDib.h"
#include "view/ImageDocument.h"
#include "view/ViewDialogs.h"

#include <QImage>
#include <QPainter>

#include <cstring>

DibHandle RenderImageWithOverlays(ImageDocument* document, const PackedDib* image, const ExportOptions& options,
                                  IManualCountDialog* marks)
{
    const int fontHeight = options.fontHeight;
    const int fontWeight = options.fontWeight;
    if (!image || image->biWidth <= 0 || image->biHeight == 0)
        return nullptr;
    // Owns the temporary 24-bit copy that `source` may point into, so it has to live until the
    // drawing is done.
    DibHandle converted;
    const PackedDib* source = image;
    if (IsHighDepthRgb(image)) {
        converted.reset(HighDepthTo24Bit(image));
        if (!converted)
            return nullptr;
        source = converted.get();
    }
    const int width = source->biWidth;
    // A negative biHeight marks a top-down DIB; -480 means 480 rows.
    const int height = source->biHeight < 0 ? -source->biHeight : source->biHeight;
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        return nullptr;
    canvas.fill(Qt::black);
    {
        // The inner scope ends the painter before the canvas's pixels are read below.
        QPainter painter(&canvas);
        const QRect all(0, 0, width, height);
        if (DrawDib(source, painter, all, all) == 0)
            return nullptr;
        if (marks) {
            marks->DrawMarks(painter, 1, 1, fontWeight, fontHeight);
        } else if (document && LayerSetCountShapes(&document->Layers()) > 0) {
            painter.setBackgroundMode(Qt::TransparentMode);
            // The export is the image at 1:1: the objects are drawn at that zoom and
            // the view's own zoom comes back afterwards.
            LayerSet& layers = document->Layers();
            // Without a selection there is no zoom to remember, and 1:1 is what gets set
            // afterwards.
            const int num = layers.selection ? layers.selection->zoomNum : 1;
            const int den = layers.selection ? layers.selection->zoomDen : 1;
            LayerSetSetZoom(&layers, 1, 1);
            LayerSetRender(&layers, &painter, true, fontHeight, fontWeight);
            LayerSetSetZoom(&layers, num, den);
        }
    }

    DibHandle result(DibCreate(width, height, 24));
    if (!result)
        return nullptr;
    // Taken from the caller's image, so the resolution does not depend on what the 24-bit
    // conversion carries over.
    result->biXPelsPerMeter = image->biXPelsPerMeter;
    result->biYPelsPerMeter = image->biYPelsPerMeter;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        std::uint8_t* out = DibRow(result.get(), y);
        for (int x = 0; x < width; ++x) {
            // A 24-bit DIB stores blue, green, red: pixel x = 2 fills bytes 6, 7 and 8.
            out[3 * x] = std::uint8_t(qBlue(in[x]));
            out[3 * x + 1] = std::uint8_t(qGreen(in[x]));
            out[3 * x + 2] = std::uint8_t(qRed(in[x]));
        }
    }
    return result;
}
