#pragma once
// The picture of a view that shows an image of its own: the document's image at
// the view's zoom. The view paints it (it keeps the display copies); the commands
// copy, drag, count on and measure the document's image itself.

#include "view/ViewPicture.h"

#include <functional>

class ImageDocument;
class ViewZoom;

class StillPicture : public ViewPicture
{
public:
    using PaintImage = std::function<void(QPainter& painter, const QRect& display)>;

    StillPicture(const ImageDocument& document, ViewZoom& zoom, PaintImage paint);

    bool HasContent() const override;
    bool HasSource() const override;
    QSize PictureSize() const override;
    QSize ZoomedSize() const override;
    void PaintPicture(QPainter& painter, const QRect& display) override;

    ZoomRatio Zoom() const override;
    void ApplyZoom(ZoomRatio zoom) override;

    bool CanGrabFrame() const override;
    const PackedDib* CopySource(DibHandle& grabbed) const override;
    bool HasFrameToCount(bool autoCountOpen) const override;
    PackedDib** CompareSlot(ImageDocument& document) const override;
    bool CanDragOut(Qt::KeyboardModifiers modifiers, bool& still) const override;
    QMimeData* DragOutData(bool still) const override;
    const PackedDib* CountExportSource(DibHandle& grabbed, ImageMetadata* metadata, bool* captured) const override;

    bool AllowsCalibration() const override;
    bool CanStartGreyReadout() const override;
    int MeasureGrey(const QRect& area) const override;

protected:
    const ImageDocument& m_document;
    ViewZoom& m_zoom;
    const PaintImage m_paint;
};

// The picture of a SER movie's view: the frame the document has read. Its frames
// are not edited or saved as an image; the movie is their file. Delete removes the
// frame shown, and the seek slider's keys step through the frames.
class MoviePicture final : public StillPicture
{
public:
    // A key of the seek slider pressed on the picture; false when it is not one.
    using SeekKey = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;

    MoviePicture(const ImageDocument& document, ViewZoom& zoom, PaintImage paint, SeekKey seekKey);

    bool OnPictureKey(int key, Qt::KeyboardModifiers modifiers) override { return m_seekKey(key, modifiers); }
    bool CanDelete(bool objectsAnswer) const override;
    void RunDelete(const std::function<void()>& deleteObjects, const std::function<void()>& deleteFrame) override
    {
        deleteFrame();
    }
    bool CanEditPixels() const override { return false; }
    bool CanSave(bool) const override { return false; }
    bool CanQuickSave(bool) const override { return false; }
    bool OffersExternalApp() const override { return false; }
    void OpenInExternalApp(const std::function<void()>&, const std::function<void(const QString&)>&) override {}

private:
    const SeekKey m_seekKey;
};
