#pragma once
// The centre marker of the astronomy live view: the crosshairs, circle or circle
// with a hole (style 1 to 3, 0 none) at a point of the live picture, chosen by the
// marker commands, placed by a click or a drag in the marker's mouse mode or at
// the window's centre, and kept in the profile when the live view closes.

#include "view/ViewCollaborator.h"

#include <QPoint>

class QPainter;
class QRect;

class ViewZoom;

class ViewCentreMarker : private ViewCollaborator
{
public:
    // `zoom` is the view's: the overlay maps its image points with it.
    ViewCentreMarker(CScopeView& view, const ViewZoom& zoom);

    // Crosshairs, Circle, Circle with Hole and Center, registered on the view.
    void RegisterCommands();
    // A marker command: the style and its mouse mode, or, chosen again, neither.
    void Choose(int style, int mode);
    // Center: the marker point under the middle of the window.
    void MoveToWindowCentre();

    int Style() const { return m_style; }
    void SetStyle(int style) { m_style = style; }
    // The marker's point in live picture pixels; (-1, -1) for none.
    QPoint Point() const { return m_point; }
    void SetPoint(const QPoint& point) { m_point = point; }
    // Whether the marker has something to draw.
    bool IsShown() const { return m_style != 0 && m_point.x() >= 0 && m_point.y() >= 0; }
    // Writes the point to the profile for the next live view (astronomy only).
    void StorePoint() const;

    // The mouse in a marker mode: a press puts the marker under the client point
    // and holds the mouse, a move drags it while held, the release lets go.
    static bool IsMarkerMode(int mode);
    void Press(const QPoint& point);
    void Move(const QPoint& point);

    // The marker over the picture; `display` is the image's display rectangle.
    void Draw(QPainter& painter, const QRect& display) const;

private:
    const ViewZoom& m_zoom;
    int m_style = 0;
    QPoint m_point{-1, -1};
};

// Puts the marker into the view's overlay order (done by every live window).
void InstallCentreMarkerOverlay();
