#pragma once
// The picture of a view that shows an image of its own: the document's image at
// the view's zoom. The view paints it (it keeps the display copies); the rest of
// what the view asks of a picture has nothing to do for a still image.

#include "view/ViewPicture.h"

#include <functional>

class ImageDocument;
class ViewZoom;

class StillPicture final : public ViewPicture
{
public:
    using PaintImage = std::function<void(QPainter& painter, const QRect& display)>;

    StillPicture(const ImageDocument& document, const ViewZoom& zoom, PaintImage paint);

    bool HasContent() const override;
    bool HasSource() const override;
    QSize PictureSize() const override;
    QSize ZoomedSize() const override;
    void PaintPicture(QPainter& painter, const QRect& display) override;

private:
    const ImageDocument& m_document;
    const ViewZoom& m_zoom;
    const PaintImage m_paint;
};
