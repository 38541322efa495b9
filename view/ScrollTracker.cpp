/*
 * Turns the mouse positions of a drag into scroll steps, each the change since the last position
 * passed on, and maps hit codes to cursor shapes.
 */
#include "view/ScrollTracker.h"

#include "view/IScroll.h"

void CScrollTracker::Begin(const QPoint& press)
{
    m_anchor = press;
    m_size = QSize(0, 0);
    m_tracking = true;
    m_moved = false;
}

void CScrollTracker::Track(const QPoint& point)
{
    if (!m_tracking || !m_target)
        return;
    const QSize size(point.x() - m_anchor.x(), point.y() - m_anchor.y());
    if (size == m_size)
        return;
    // With the press at (10, 10), points (15, 10) and (18, 10) scroll by 5, then 3.
    const int dx = size.width() - m_size.width();
    const int dy = size.height() - m_size.height();
    m_size = size;
    m_moved = true;
    m_target->ScrollByDelta(dx, dy);
}

std::optional<Qt::CursorShape> GetTrackerCursor(int hit)
{
    switch (hit) {
    case 0: return Qt::SizeAllCursor;
    case 1: case 5: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeBDiagCursor;
    case 4: case 8: return Qt::SizeHorCursor;
    default: return std::nullopt;
    }
}
