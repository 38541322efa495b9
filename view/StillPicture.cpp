#include "view/StillPicture.h"

#include "imaging/PackedDib.h"
#include "view/ImageDocument.h"
#include "view/ViewGeometry.h"
#include "view/ViewZoom.h"

#include <cstdlib>
#include <utility>

StillPicture::StillPicture(const ImageDocument& document, const ViewZoom& zoom, PaintImage paint)
    : m_document(document)
    , m_zoom(zoom)
    , m_paint(std::move(paint))
{
}

bool StillPicture::HasContent() const { return m_document.Image() != nullptr; }

bool StillPicture::HasSource() const { return HasContent(); }

QSize StillPicture::PictureSize() const
{
    const PackedDib* image = m_document.Image();
    return image ? QSize(image->biWidth, std::abs(image->biHeight)) : QSize();
}

QSize StillPicture::ZoomedSize() const
{
    const PackedDib* image = m_document.Image();
    if (!image)
        return QSize(0, 0);
    return ::ZoomedSize(QSize(image->biWidth, image->biHeight), m_zoom.Ratio());
}

void StillPicture::PaintPicture(QPainter& painter, const QRect& display) { m_paint(painter, display); }
