#pragma once
// Touch on a view: two fingers pan the picture or pinch its zoom. The view owns
// one and hands it its viewport's touch and gesture events.

#include <QtGlobal>

class CScopeView;
class QEvent;
class QGestureEvent;
class QPoint;

class ViewTouch
{
public:
    explicit ViewTouch(CScopeView& view);
    ViewTouch(const ViewTouch&) = delete;
    ViewTouch& operator=(const ViewTouch&) = delete;

    // A touch event: keeps the fingers' distance while two touch.
    void OnTouchEvent(QEvent* event);
    // A pan or pinch; false when it changed nothing and is left to others.
    bool OnGestureEvent(QGestureEvent* event);
    // A pan scrolls by (to - from); false when nothing moved.
    bool OnPan(const QPoint& from, const QPoint& to);

private:
    CScopeView& m_view;
    // The fingers' distance of the touch in progress and the one the last pinch
    // step used, in pixels (0 without two fingers).
    qreal m_touchDistance = 0;
    qreal m_pinchDistance = 0;
};
