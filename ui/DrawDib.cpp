#include "ui/DrawDib.h"

#include "imaging/DibRender.h"
#include "platform/ThreadHandOff.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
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
// Bands per thread taking part: a thread that starts late (waking one can take
// milliseconds on a busy machine) leaves its share to the others.
constexpr int kBandsPerThread = 2;

struct Band
{
    int top, rows;
    bool ok;
};

// The bands of one paint, taken one at a time by the painting thread and by the
// pool's threads as they come, so that the painting thread never sits idle waiting
// for a thread to wake: it takes the next band itself. A pool thread that starts
// after the last band was taken finds nothing to do and touches nothing of the
// paint; the queue it holds outlives the paint.
class BandQueue
{
public:
    BandQueue(std::vector<Band> bands, std::function<bool(const Band&)> render)
        : m_bands(std::move(bands))
        , m_render(std::move(render))
    {
    }

    // Renders bands until none is left to take.
    void Work()
    {
        for (int i = m_next.fetch_add(1); i < int(m_bands.size()); i = m_next.fetch_add(1)) {
            Band& band = m_bands[std::size_t(i)];
            band.ok = m_render(band);
            std::lock_guard lock(m_mutex);
            if (++m_done == int(m_bands.size()))
                m_allDone.notify_all();
        }
    }

    // After Work on the painting thread: waits for the bands other threads took.
    bool WaitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_allDone.wait(lock, [this] { return m_done == int(m_bands.size()); });
        return std::all_of(m_bands.begin(), m_bands.end(), [](const Band& b) { return b.ok; });
    }

private:
    std::vector<Band> m_bands;
    std::function<bool(const Band&)> m_render;
    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    int m_done = 0;
};

// One of the pool's threads working down a band queue (deleted by the pool).
class BandHelper final : public QRunnable
{
public:
    explicit BandHelper(std::shared_ptr<BandQueue> queue) : m_queue(std::move(queue)) {}

    void run() override
    {
        MarkTakenOver(this);
        m_queue->Work();
    }

private:
    std::shared_ptr<BandQueue> m_queue;
};

bool RenderInBands(const PackedDib* dib, const RenderStretch& stretch, const QRect& part, std::uint32_t* pixels,
                   std::size_t stride)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = std::max(1, pool->maxThreadCount());
    const qsizetype area = qsizetype(part.width()) * part.height();
    const int bands = area < 2 * kPixelsPerBand
                          ? 1
                          : std::clamp(int(std::min<qsizetype>(area / kPixelsPerBand, part.height() / kMinBandRows)), 1,
                                       kBandsPerThread * threads);
    if (bands == 1 || threads == 1)
        return DibRenderRgb32(dib, stretch, part.x(), part.y(), part.width(), part.height(), pixels, stride);

    std::vector<Band> work;
    for (int i = 0; i < bands; ++i) {
        const int top = part.height() * i / bands;
        const int bottom = part.height() * (i + 1) / bands;
        work.push_back({top, bottom - top, false});
    }
    auto queue = std::make_shared<BandQueue>(std::move(work), [&](const Band& b) {
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + std::size_t(b.top) * stride);
        return DibRenderRgb32(dib, stretch, part.x(), part.y() + b.top, part.width(), b.rows, out, stride);
    });
    // The pool orders each helper after its hand-off (its locks are Qt's own, which
    // the thread sanitizer does not see), and with it the queue made before; the
    // queue's lock orders the rest. A runnable of our own is marked as a whole, so
    // what it holds is read only after it is taken over (a lambda's copy, made
    // inside the pool's start, would be read before).
    const int helpers = std::min(threads, bands) - 1; // the painting thread is one
    for (int i = 0; i < helpers; ++i) {
        auto* helper = new BandHelper(queue);
        MarkHandedOff(helper);
        pool->start(helper);
    }
    queue->Work();
    return queue->WaitForAll();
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
