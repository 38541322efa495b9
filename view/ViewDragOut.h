#pragma once
// A drag out of the view with Ctrl or Shift held: the press only arms it, a move
// beyond the system's drag distance starts the drag. An image window carries its
// whole image in the DIB form; a live window carries a record that asks it for a
// frame (Ctrl) or a still (Shift) once dropped.

#include "view/ViewCollaborator.h"

#include <Qt>
#include <QPoint>

class QMimeData;

class ViewDragOut : private ViewCollaborator
{
public:
    explicit ViewDragOut(CScopeView& view);

    // A left press: arms a drag when Ctrl or Shift is held, the view holds no
    // drag already and, for a live view, the source can give what the key asks
    // for. True when armed (the view then holds the mouse).
    bool Start(Qt::KeyboardModifiers flags, const QPoint& point);
    // A move while armed: past the drag distance the drag runs. False when no drag
    // is armed, the move is then the view's.
    bool Move(const QPoint& point);
    // The button went up before the drag started.
    void Cancel() { m_pending = false; }
    bool IsPending() const { return m_pending; }

    // What the drag carries; null when there is nothing to carry.
    QMimeData* BuildData() const;

private:
    void Run();

    bool m_pending = false;
    bool m_still = false;
    QPoint m_start;
};
