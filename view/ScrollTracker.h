#pragma once
// Panning by dragging: a rubber band anchored at the press point whose every
// change of size scrolls the target by that change, so the content follows the
// mouse.

#include <QPoint>
#include <QSize>

#include <optional>

#include <Qt>

class IScroll;

class CScrollTracker
{
public:
    explicit CScrollTracker(IScroll* target) : m_target(target) {}

    void Begin(const QPoint& press);
    // The mouse moved to `point` (client coordinates) while the button is down.
    void Track(const QPoint& point);
    void End() { m_tracking = false; }

    bool IsTracking() const { return m_tracking; }
    // Whether any movement scrolled since Begin.
    bool Moved() const { return m_moved; }

private:
    IScroll* m_target;
    QPoint m_anchor;
    QSize m_size;
    bool m_tracking = false;
    bool m_moved = false;
};

// The cursor of a rectangle hit code: 0 moves, 1 and 5 the diagonal from top-left,
// 2 and 6 vertical, 3 and 7 the other diagonal, 4 and 8 horizontal; none for other
// codes.
std::optional<Qt::CursorShape> GetTrackerCursor(int hit);
