#include "ui/DrawDib.h"

#include "imaging/DibRender.h"
#include "platform/ThreadHandOff.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The pixels of the last paint, kept so that the next one on this thread needs no
// fresh allocation (and no fresh page faults) for a viewport-sized buffer.
class ScratchPixels
{
public:
    std::uint32_t* Get(std::size_t pixels)
    {
        if (pixels > m_capacity) {
            m_data.reset(static_cast<std::uint32_t*>(std::malloc(pixels * 4)));
            m_capacity = m_data ? pixels : 0;
        }
        return m_data.get();
    }

private:
    struct Free
    {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint32_t, Free> m_data;
    std::size_t m_capacity = 0;
};

// Converting a full-HD viewport is memory-bound; bands of rows on the pool's
// threads bring it near the cost of copying the pixels. A band is handed over only
// when it carries enough pixels to outweigh waking a thread for it (a few tens of
// microseconds on a busy machine), so small paints (a scrolled strip, a repainted
// handle) stay on the painting thread and middling ones get fewer bands.
constexpr qsizetype kPixelsPerBand = 128 * 1024;
constexpr int kMinBandRows = 32;

bool RenderInBands(const PackedDib* dib, const RenderStretch& stretch, const QRect& part, std::uint32_t* pixels,
                   std::size_t stride)
{
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const qsizetype area = qsizetype(part.width()) * part.height();
    const int bands = area < 2 * kPixelsPerBand
                          ? 1
                          : std::clamp(int(std::min<qsizetype>(area / kPixelsPerBand, part.height() / kMinBandRows)), 1,
                                       threads);
    if (bands == 1)
        return DibRenderRgb32(dib, stretch, part.x(), part.y(), part.width(), part.height(), pixels, stride);

    struct Band
    {
        int top, rows;
        bool ok;
    };
    std::vector<Band> work;
    for (int i = 0; i < bands; ++i) {
        const int top = part.height() * i / bands;
        const int bottom = part.height() * (i + 1) / bands;
        work.push_back({top, bottom - top, false});
    }
    // The pool orders each band after this point and the return after every band;
    // the marks tell the thread sanitizer so (the pool's locks are Qt's own).
    MarkHandedOff(&work);
    QtConcurrent::blockingMap(work, [&](Band& b) {
        MarkTakenOver(&work);
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + std::size_t(b.top) * stride);
        b.ok = DibRenderRgb32(dib, stretch, part.x(), part.y() + b.top, part.width(), b.rows, out, stride);
        MarkHandedOff(&b);
    });
    for (const Band& b : work)
        MarkTakenOver(&b);
    return std::all_of(work.begin(), work.end(), [](const Band& b) { return b.ok; });
}

QRect VisiblePart(const QPainter& painter, const QRect& dest)
{
    QRect visible = dest;
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect().toAlignedRect();
    if (const QPaintDevice* device = painter.device()) {
        const QRect deviceRect(0, 0, device->width(), device->height());
        visible &= painter.transform().inverted().mapRect(deviceRect);
    }
    return visible;
}

// The raster engine's own pixels when the part can be written there directly, as
// the painter would have drawn it: an unscaled 32-bit image, a translation only,
// and the part wholly inside one clip rectangle and the system clip (so nothing
// that covers the widget, nor overlays drawn before, is overwritten). Saves
// converting into a scratch buffer and copying it over.
std::uint32_t* DirectPixels(QPainter& painter, const QRect& part, std::size_t& stride)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (image->devicePixelRatio() != 1.0
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return nullptr;
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() != 1 || !clip.boundingRect().contains(part))
            return nullptr;
    }
    const QRect target = part.translated(qRound(transform.dx()), qRound(transform.dy()));
    if (!image->rect().contains(target))
        return nullptr;
    const QRegion system = engine->systemClip();
    if (!system.isEmpty() && (system & target) != QRegion(target))
        return nullptr;
    stride = std::size_t(image->bytesPerLine());
    return reinterpret_cast<std::uint32_t*>(image->scanLine(target.top())) + target.left();
}

} // namespace

int DrawDib(const PackedDib* dib, QPainter& painter, const QRect& dest, const QRect& source)
{
    if (!dib || dest.isEmpty() || source.isEmpty())
        return 0;
    const QRect visible = VisiblePart(painter, dest);
    if (visible.isEmpty())
        return 0;

    const RenderStretch stretch{source.x(), source.y(), source.width(), source.height(), dest.width(), dest.height()};
    const QRect part = visible.translated(-dest.topLeft());
    std::size_t directStride = 0;
    if (std::uint32_t* direct = DirectPixels(painter, visible, directStride))
        return RenderInBands(dib, stretch, part, direct, directStride) ? visible.height() : 0;

    thread_local ScratchPixels scratch;
    std::uint32_t* pixels = scratch.Get(std::size_t(visible.width()) * std::size_t(visible.height()));
    if (!pixels)
        return 0;

    const std::size_t stride = std::size_t(visible.width()) * 4;
    if (!RenderInBands(dib, stretch, part, pixels, stride))
        return 0;

    const QImage image(reinterpret_cast<const uchar*>(pixels), visible.width(), visible.height(),
                       qsizetype(stride), QImage::Format_RGB32);
    painter.drawImage(visible.topLeft(), image);
    return visible.height();
}
