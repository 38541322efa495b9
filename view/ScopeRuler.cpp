#include "view/ScopeRuler.h"

#include "platform/Messages.h"

#include <QPainter>
#include <QPaintEvent>

CScopeRuler::CScopeRuler(Orientation orientation, ViewKind kind, CScopeFrame* frame, CScopeView* view)
    : m_orientation(orientation)
    , m_kind(kind)
    , m_frame(frame)
    , m_view(view)
{
    setCursor(Qt::ArrowCursor);
}

void CScopeRuler::SetZoom(int num, int den)
{
    m_zoomNum = num;
    m_zoomDen = den;
    update();
}

void CScopeRuler::SetResolution(double resolution)
{
    m_resolution = resolution;
    update();
}

LRESULT CScopeRuler::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::RulerOrigin:
        SetOrigin(int(m.wParam), int(m.lParam));
        break;
    case wm::RulerCursor:
        SetCursorMarker(int(m.wParam), int(m.lParam));
        break;
    default:
        break;
    }
    return 0;
}

void CScopeRuler::SetOrigin(int x, int y)
{
    // Only the coordinate along the ruler moves its ticks.
    const bool moved = m_orientation == Horizontal ? x != m_originX : y != m_originY;
    m_originX = x;
    m_originY = y;
    if (moved)
        update();
}

QRect CScopeRuler::CursorBand() const
{
    return m_orientation == Horizontal ? QRect(m_cursor.x() - 1, 0, 3, height())
                                       : QRect(0, m_cursor.y() - 1, width(), 3);
}

void CScopeRuler::SetCursorMarker(int screenX, int screenY)
{
    // (0, y) and (x, <= 0) hide the marker: the cursor left the image.
    if (screenX != 0 && screenY > 0) {
        if (m_cursorShown)
            update(CursorBand());
        m_cursor = mapFromGlobal(QPoint(screenX, screenY));
        m_cursorShown = true;
        update(CursorBand());
    } else if (m_cursorShown) {
        m_cursorShown = false;
        update(CursorBand());
    }
}

void CScopeRuler::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().button());
}
