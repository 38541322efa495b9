// Touch gestures on a view.

#include "view/ViewTouch.h"

#include "view/ScopeView.h"
#include "view/ViewZoom.h"

#include <QGesture>
#include <QGestureEvent>
#include <QLineF>
#include <QTouchEvent>

#include <cmath>

ViewTouch::ViewTouch(CScopeView& view)
    : ViewCollaborator(view)
{
}

void ViewTouch::OnTouchEvent(QEvent* event)
{
    // The cast is unchecked, so the caller must pass touch events only.
    const auto* touch = static_cast<QTouchEvent*>(event);
    const QList<QEventPoint>& points = touch->points();
    m_touchDistance = points.size() == 2 && event->type() != QEvent::TouchEnd
                          ? QLineF(points[0].position(), points[1].position()).length()
                          : 0;
}

bool ViewTouch::OnPan(const QPoint& from, const QPoint& to)
{
    const QPoint delta = to - from;
    if (delta.isNull())
        return false;
    m_view.ScrollByDelta(delta.x(), delta.y());
    return true;
}

bool ViewTouch::OnGestureEvent(QGestureEvent* event)
{
    bool handled = false;
    if (auto* pan = static_cast<QPanGesture*>(event->gesture(Qt::PanGesture))) {
        // The gesture's delta is the movement since its previous event, so it can be passed as a
        // move starting at the origin.
        const QPoint delta = pan->delta().toPoint();
        if (OnPan(QPoint(), delta)) {
            event->accept(pan);
            handled = true;
        }
    }
    if (auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture))) {
        // A pinch carries scale factors only: the fingers' distance comes from the
        // touch points, and each step hands on its change since the last one.
        const bool begin = pinch->state() == Qt::GestureStarted;
        // The first step reports 0 because no earlier distance belongs to this pinch. If the
        // distance then grows from 200 to 230 pixels, the next step hands on 30.
        const int delta = begin ? 0 : int(std::lround(m_touchDistance - m_pinchDistance));
        // Stored after the difference is taken and whether or not the zoom uses it, so the next
        // step measures from here.
        m_pinchDistance = m_touchDistance;
        if (m_view.Zooming().OnPinch(begin, delta)) {
            event->accept(pinch);
            handled = true;
        }
    }
    return handled;
}
