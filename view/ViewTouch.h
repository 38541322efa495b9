#pragma once
// Touch on a view: two fingers pan the picture or pinch its zoom. The view owns
// one and hands it its viewport's touch and gesture events.

#include "view/ViewCollaborator.h"

#include <QtGlobal>

class QEvent;
class QGestureEvent;
class QPoint;

class ViewTouch : private ViewCollaborator
{
public:
    explicit ViewTouch(CScopeView& view);

    // A touch event: keeps the fingers' distance while two touch.
    void OnTouchEvent(QEvent* event);
    // A pan or pinch; false when it changed nothing and is left to others.
    bool OnGestureEvent(QGestureEvent* event);
    // A pan scrolls by (to - from); false when nothing moved.
    bool OnPan(const QPoint& from, const QPoint& to);

private:
    // The fingers' distance of the touch in progress and the one the last pinch
    // step used, in pixels (0 without two fingers).
    qreal m_touchDistance = 0;
    qreal m_pinchDistance = 0;
};
