#pragma once
// The thirds guides of a view: a rectangle in image pixels (left, top, right,
// bottom) that starts on the middle third of the picture, is measured by the grey
// calibration and, while shown, moves and resizes by its handles in every mouse
// mode. The view owns one and routes the left button to it.

#include "view/ViewCollaborator.h"

#include <QPoint>
#include <QSize>

#include <array>

class ViewZoom;

class ViewGuideRect : private ViewCollaborator
{
public:
    // `zoom` is the view's: the overlay maps its image points with it.
    ViewGuideRect(CScopeView& view, const ViewZoom& zoom);

    const std::array<float, 4>& Guides() const { return m_guides; }
    void SetGuides(const std::array<float, 4>& guides) { m_guides = guides; }
    // The middle third of a picture of this size.
    void ResetToThirds(const QSize& picture);
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // The handle a drag holds (RectHit), -1 without a drag.
    int Handle() const { return m_handle; }
    void DropDrag() { m_handle = -1; }

    // A left click: grabs a handle or the inside of the shown rectangle under the
    // client point, takes the mouse and shows the handle's cursor. False when
    // nothing was hit.
    bool Grab(const QPoint& point);
    // Moves or resizes by the held handle to the client point.
    void Drag(const QPoint& point);
    // Ends a drag; `released` moves to the point first. False without a drag.
    bool Release(bool released, const QPoint& point);
    // Hover feedback over the handles; false when none is hit.
    bool UpdateHoverCursor(const QPoint& point);

private:
    // The handle under a client point (RectHit).
    int HitTest(const QPoint& point) const;

    const ViewZoom& m_zoom;
    std::array<float, 4> m_guides{};
    bool m_shown = false;
    int m_handle = -1;
    QPoint m_dragLast; // document coordinates
};
