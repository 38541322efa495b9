#pragma once
// The view's selection rectangle: its edges in image pixels (left, top, right,
// bottom), whether it is shown, the rubber band that draws a new one, the handle
// a drag holds, Select All and Select None, and the outline with its eight
// handles. The object count follows every change of it (the count region).

#include "view/ViewCollaborator.h"

#include <functional>

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <array>
#include <cstdint>

class QPainter;

class ViewZoom;

class ViewSelection : private ViewCollaborator
{
public:
    // `changed` is told after every change of the rectangle (the count region
    // follows it); `zoom` is the view's.
    ViewSelection(CScopeView& view, const ViewZoom& zoom, std::function<void()> changed);

    // ID_EDIT_SELECT_ALL and ID_EDIT_SELECT_NONE, registered on the view. With a
    // current layer they act on its objects instead.
    void RegisterCommands();
    void SelectAll();
    void SelectNone();

    // Whether the rectangle is shown, and whether a rubber band is being dragged.
    bool IsActive() const { return m_active; }
    bool IsRubberBand() const { return m_rubberBand; }
    // CScopeView::FlagSelection and FlagRubberBand as they stand.
    std::uint32_t Flags() const;

    // The selection in image pixels (left, top, right, bottom).
    void Set(const QRectF& selection);
    // Hides the rectangle; the count region stays as it is.
    void Clear();
    // Hides the rectangle, and the count region follows.
    void Dismiss();
    // Hides the rectangle and ends a rubber band (a window switch); the count
    // region follows.
    void Reset();
    // Ends a rubber band or a handle's drag where it stands (a live geometry change).
    void DropDrag();
    // The edges in image pixels as left, top, right, bottom.
    QRectF Rect() const;
    // The selection in whole image pixels; all zero without one.
    QRect PixelRect() const;
    // The selection in document coordinates.
    QRect DisplayRect() const;
    // Holds the selection inside the picture; an empty one is dropped. The count
    // region follows in every case.
    void Clamp();
    // The handle a drag holds (RectHit), -1 without one.
    int Handle() const { return m_handle; }

    // Select mode's mouse, in client pixels: a press grabs a handle of the shown
    // rectangle or starts a rubber band on the picture, a move drags (or, with no
    // button held, shows the cursor of the handle under the mouse), the release
    // ends it.
    void Press(const QPoint& point);
    void Move(const QPoint& point);
    void UpdateHoverCursor(const QPoint& point);
    void Release(bool released, const QPoint& point);

    // The outline and the handles of the selection, or of the rubber band, in
    // document coordinates.
    void Draw(QPainter& painter) const;

private:
    const ViewZoom& m_zoom;
    const std::function<void()> m_changed;
    std::array<float, 4> m_edges{};
    bool m_active = false;
    bool m_rubberBand = false;
    QPoint m_rubberBandStart; // document coordinates
    QPoint m_rubberBandEnd;
    int m_handle = -1;
    QPoint m_dragLast; // document coordinates
    QPen m_pen;
};
