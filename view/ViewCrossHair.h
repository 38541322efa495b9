#pragma once
// The cross hair of drawing mode: the inverted lines through the mouse position
// that the view settings' cross hair asks for (-1 none). It follows the mouse
// while a tool draws, repaints only the bands of its old and new lines, and is
// hidden by every scroll, zoom or mode change.

#include "view/ViewCollaborator.h"

#include <QPoint>

class QPainter;

class ViewCrossHair : private ViewCollaborator
{
public:
    explicit ViewCrossHair(CScopeView& view);

    bool IsShown() const { return m_shown; }
    // The client point the lines go through.
    QPoint Point() const { return m_point; }
    // Moves the lines to a client point and shows them (nothing with the setting -1).
    void MoveTo(const QPoint& point);
    // Forgets the lines; the caller repaints.
    void Hide() { m_shown = false; }
    // The lines over the finished picture, in client coordinates.
    void Draw(QPainter& painter) const;

private:
    void UpdateBands(const QPoint& point) const;

    bool m_shown = false;
    QPoint m_point;
};
