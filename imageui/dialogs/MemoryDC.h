#pragma once

// A flicker-free drawing surface for one paint: drawing goes to an off-screen image
// of the target's clip rectangle, in the target's own coordinates, and the
// destructor copies that rectangle back to the target in one step. A printer is
// drawn on directly. The off-screen image starts with undefined contents: callers
// fill the background themselves.

#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

class CMemoryDC
{
public:
    explicit CMemoryDC(QPainter& target);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // The painter to draw with: the off-screen one, or the target on a printer.
    QPainter& painter();
    QPainter* operator->() { return &painter(); }

    // True when drawing goes through the off-screen image.
    bool MemoryDc() const { return m_memoryDc; }
    // The rectangle drawn, in the target's logical coordinates.
    QRect Rect() const { return m_rect; }

private:
    QPainter& m_target;
    QImage m_bitmap;
    std::optional<QPainter> m_painter;
    QRect m_rect;
    bool m_memoryDc = false;
};
