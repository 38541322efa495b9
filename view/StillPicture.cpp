/*
 * Answers a view's questions about its picture from the document's image, which is fetched anew
 * for each answer, so a replaced or removed image shows at once. Zoom is read from and applied
 * through the view's ViewZoom, and painting goes to the callback given at construction. Document
 * and zoom are held by reference and must outlive the picture. MoviePicture reuses all this and
 * adds its own key handling and delete rule.
 */
#include "view/StillPicture.h"

#include "core/TextFormat.h"
#include "imaging/PackedDib.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "ui/DibMimeData.h"
#include "ui/MetadataConversion.h"
#include "imagefiles/SerFile.h"
#include "ui/Texts.h"
#include "view/ImageDocument.h"
#include "view/ViewGeometry.h"
#include "view/ViewZoom.h"

#include <QMimeData>
#include <QRect>

#include <cstdlib>
#include <utility>

namespace {

// Shared by CanStartGreyReadout and MeasureGrey, so a readout that may start is not refused later
// for the same depth.
bool IsGreyReadableDepth(int bits) { return DibIsHighDepth(bits) || bits == 8 || bits == 24 || bits == 32; }

} // namespace

StillPicture::StillPicture(const ImageDocument& document, ViewZoom& zoom, PaintImage paint)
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
    // A top-down DIB has a negative height, hence the absolute value. Without an image the size is
    // Qt's invalid QSize, whereas ZoomedSize answers 0 by 0.
    return image ? QSize(image->biWidth, std::abs(image->biHeight)) : QSize();
}

QSize StillPicture::ZoomedSize() const
{
    const PackedDib* image = m_document.Image();
    if (!image)
        return QSize(0, 0);
    // The leading colons reach the free function; the member of the same name would hide it.
    return ::ZoomedSize(QSize(image->biWidth, image->biHeight), m_zoom.Ratio());
}

void StillPicture::PaintPicture(QPainter& painter, const QRect& display) { m_paint(painter, display); }

ZoomRatio StillPicture::Zoom() const { return m_zoom.Ratio(); }

void StillPicture::ApplyZoom(ZoomRatio zoom) { m_zoom.ZoomImage(zoom); }

bool StillPicture::CanGrabFrame() const { return HasContent(); }

// Lends the document's own image and leaves the handle untouched, so the caller has nothing to
// release.
const PackedDib* StillPicture::CopySource(DibHandle&) const { return m_document.Image(); }

bool StillPicture::HasFrameToCount(bool autoCountOpen) const { return !autoCountOpen && HasContent(); }

// Works on the document passed in, not on m_document, which is held const. The result is the
// address of that document's image pointer, or null when it has no image.
PackedDib** StillPicture::CompareSlot(ImageDocument& document) const
{
    return document.Image() ? document.ImageSlot() : nullptr;
}

bool StillPicture::CanDragOut(Qt::KeyboardModifiers, bool& still) const
{
    // Dragging is allowed even without an image; DragOutData then answers null.
    still = false;
    return true;
}

QMimeData* StillPicture::DragOutData(bool) const
{
    if (!m_document.Image())
        return nullptr;
    // The new object is handed to the caller, who must pass it on or delete it.
    auto* data = new QMimeData;
    SetDibMimeData(data, m_document.Image());
    return data;
}

const PackedDib* StillPicture::CountExportSource(DibHandle&, ImageMetadata* metadata, bool* captured) const
{
    // Both outputs are optional and are filled even when the returned image is null.
    if (metadata)
        FileInfoToMetadataWithFits(metadata, &m_document.FileInfo());
    if (captured)
        *captured = m_document.IsCaptured();
    return m_document.Image();
}

bool StillPicture::AllowsCalibration() const
{
    // A line drawn on a shrunk image is imprecise; the user may go on.
    const ZoomRatio zoom = m_zoom.Ratio();
    // At 1 to 4 the question shows 25, and at 2 to 3 it shows 66, as the division truncates.
    // Checking the denominator first avoids dividing by zero. "No" is the default button, so
    // pressing Enter declines.
    if (zoom.den > 0 && zoom.num < zoom.den)
        return AfxMessageBox(FillTextFields(Text(u"ids_videozoomfloat"), {QString::number(zoom.num * 100 / zoom.den)}),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    return true;
}

bool StillPicture::CanStartGreyReadout() const
{
    const PackedDib* image = m_document.Image();
    return image && IsGreyReadableDepth(image->biBitCount);
}

int StillPicture::MeasureGrey(const QRect& area) const
{
    const PackedDib* image = m_document.Image();
    // -1 stands for no measurement: either no image or a depth that is not readable.
    if (!image || !IsGreyReadableDepth(image->biBitCount))
        return -1;
    const int bits = image->biBitCount;
    // Right and bottom lie one past the last pixel: left 10 and width 5 give 15, where
    // QRect::right() would give 14.
    const VelcorRect rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // Only 8-bit pixels are passed with a colour table.
    return velcor_greycalibration(DibBits(image), bits, image->biWidth, std::abs(image->biHeight), &rect,
                                  bits == 8 ? DibColorTable(image) : nullptr);
}

MoviePicture::MoviePicture(const ImageDocument& document, ViewZoom& zoom, PaintImage paint, SeekKey seekKey)
    : StillPicture(document, zoom, std::move(paint))
    , m_seekKey(std::move(seekKey))
{
}

bool MoviePicture::CanDelete(bool) const
{
    // A movie keeps at least one frame.
    const SerState& ser = m_document.Ser();
    // Needs an open movie file; with two frames one may go, with one the delete is refused.
    return ser.file && ser.frameCount >= 2;
}
