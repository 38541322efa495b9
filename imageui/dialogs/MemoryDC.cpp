/*
 * Collects the drawing of one paint in an image and puts it on the target when the object is
 * destroyed. The constructor chooses between the image and direct drawing, and painter() and the
 * destructor follow that choice. The target painter must still be active at destruction.
 */
#include "imageui/dialogs/MemoryDC.h"

#include <QPaintDevice>

namespace {

QRect TargetRect(const QPainter& target)
{
    const QPaintDevice* device = target.device();
    const QRect whole(0, 0, device->width(), device->height());
    if (!target.hasClipping())
        return target.transform().inverted().mapRect(whole);
    return target.clipBoundingRect().toAlignedRect();
}

} // namespace

CMemoryDC::CMemoryDC(QPainter& target) : m_target(target)
{
    const QPaintDevice* device = target.device();
    m_memoryDc = device && device->devType() != QInternal::Printer;
    if (!m_memoryDc)
        return;
    m_rect = TargetRect(target);
    const qreal ratio = device->devicePixelRatio();
    m_bitmap = QImage(m_rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_bitmap.setDevicePixelRatio(ratio);
    if (m_bitmap.isNull()) {
        // No memory for the surface: draw straight onto the target instead.
        m_memoryDc = false;
        return;
    }
    m_painter.emplace(&m_bitmap);
    // Shifts the origin so that callers can keep using the target's coordinates although the image
    // starts at 0, 0.
    m_painter->translate(-m_rect.topLeft());
}

CMemoryDC::~CMemoryDC()
{
    if (!m_memoryDc)
        return;
    m_painter->end();
    m_target.save();
    // Source mode replaces the target's pixels, alpha included, instead of blending with them.
    m_target.setCompositionMode(QPainter::CompositionMode_Source);
    m_target.drawImage(m_rect.topLeft(), m_bitmap);
    m_target.restore();
}

QPainter& CMemoryDC::painter()
{
    return m_memoryDc ? *m_painter : m_target;
}
