// Drawing the current frame with the program's painter.

#include "libs/velcor/api/Handle.h"
#include "libs/velcor/core/DisplayImage.h"
#include "libs/velcor/overlay/OverlayRenderer.h"

#include <QPainter>

#include <utility>

using namespace velcor;

namespace {
// Right and bottom are exclusive in VelcorRect but inclusive in QRect's corner constructor: 0 to
// 640 becomes 0 to 639, a width of 640.
QRect ToQRect(const VelcorRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
} // namespace

extern "C" {

// Returns 1 when there is no frame yet, and 0 both after drawing and when nothing would be
// visible.
std::int32_t velcor_draw_gdi(HVELCOR h, QPainter* painter, const VelcorDrawRecord* record)
{
    LiveSession* s = SessionOf(h);
    if (!s || !painter || !record || !record->destination)
        return E_INVALIDARG;
    const ConstFramePtr frame = s->DisplayedFrame();
    if (!frame)
        return 1;
    const QRect destination = ToQRect(*record->destination);
    if (destination.isEmpty())
        return 0;
    // The source part, its rows counted from the bottom of the frame as bitmap
    // blits count them.
    const QRect whole(0, 0, frame->Width(), frame->Height());
    QRect source = whole;
    if (record->source) {
        const VelcorRect& r = *record->source;
        // In a 480-row frame, top 0 and bottom 100 select rows 380 to 479. Clipping to the frame
        // does not shrink the destination, so what remains is stretched over all of it.
        source = QRect(QPoint(r.left, frame->Height() - r.bottom), QPoint(r.right - 1, frame->Height() - 1 - r.top));
        source = source.intersected(whole);
        if (source.isEmpty())
            return 0;
    }
    QRect visible = destination;
    if (record->display)
        visible &= ToQRect(*record->display);
    if (painter->hasClipping())
        visible &= painter->clipBoundingRect().toAlignedRect();
    if (visible.isEmpty())
        return 0;

    // A repaint with the same frame and geometry reuses the image; a null image is tried again on
    // the next call.
    LiveSession::DrawCache& cache = s->Cache();
    if (cache.frame != frame || cache.source != source || cache.destination != destination ||
        cache.visible != visible || cache.image.isNull()) {
        // The frame thread makes the next frames' images at this geometry; this
        // one's may be made already.
        s->RequestDisplay(source, destination, visible);
        if (!s->TakePreparedDisplay(frame, source, destination, visible, cache.image))
            cache.image = RenderDisplayImage(*frame, source, destination, visible, std::move(cache.image));
        cache.frame = frame;
        cache.source = source;
        cache.destination = destination;
        cache.visible = visible;
    }
    if (!cache.image.isNull())
        painter->drawImage(visible.topLeft(), cache.image);

    // Overlays are painted over the cached image and not into it, so changing them needs no new
    // rendering.
    if (record->overlays) {
        const OverlaySnapshot overlays = s->Overlays().Snapshot();
        if (overlays.IsActive()) {
            painter->save();
            // The clip is set before the transform because visible is in the painter's
            // coordinates, not in image pixels.
            painter->setClipRect(visible, Qt::IntersectClip);
            // Image pixels to the painter: the source part lands on the destination.
            QTransform t;
            // The last call applies first: with a 320x240 source at (100, 50) and a 640x480
            // destination at (0, 0), pixel (110, 60) moves to (10, 10), then scales to (20, 20).
            t.translate(destination.left(), destination.top());
            t.scale(double(destination.width()) / source.width(), double(destination.height()) / source.height());
            t.translate(-source.left(), -source.top());
            painter->setTransform(t, true);
            DrawOverlays(*painter, overlays, frame->Width(), frame->Height(),
                         Library::Instance().Config().antialias);
            painter->restore();
        }
    }
    return 0;
}

std::int32_t velcor_draw_buffered(HVELCOR h)
{
    LiveSession* s = SessionOf(h);
    return s && s->Overlays().IsActive() ? 1 : 0;
}

} // extern "C"
