#include "ui/DrawDib.h"

#include "imaging/DibRender.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cstdlib>
#include <memory>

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

} // namespace

int DrawDib(const PackedDib* dib, QPainter& painter, const QRect& dest, const QRect& source)
{
    if (!dib || dest.isEmpty() || source.isEmpty())
        return 0;
    const QRect visible = VisiblePart(painter, dest);
    if (visible.isEmpty())
        return 0;

    thread_local ScratchPixels scratch;
    std::uint32_t* pixels = scratch.Get(std::size_t(visible.width()) * std::size_t(visible.height()));
    if (!pixels)
        return 0;

    const DibStretch stretch{source.x(), source.y(), source.width(), source.height(), dest.width(), dest.height()};
    const std::size_t stride = std::size_t(visible.width()) * 4;
    if (!DibRenderRgb32(dib, stretch, visible.x() - dest.x(), visible.y() - dest.y(), visible.width(),
                        visible.height(), pixels, stride))
        return 0;

    const QImage image(reinterpret_cast<const uchar*>(pixels), visible.width(), visible.height(),
                       qsizetype(stride), QImage::Format_RGB32);
    painter.drawImage(visible.topLeft(), image);
    return visible.height();
}
