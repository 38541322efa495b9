#pragma once
// The keys both browsing views scroll with: pages and lines up and down, columns
// left and right, Home and End to either side.

#include <QAbstractScrollArea>
#include <QScrollBar>

// Scrolls `area` for `key`; false for a key that does not scroll.
inline bool ScrollForKey(QAbstractScrollArea* area, int key)
{
    QScrollBar* v = area->verticalScrollBar();
    QScrollBar* h = area->horizontalScrollBar();
    switch (key) {
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Home:
        h->setValue(h->minimum());
        return true;
    case Qt::Key_End:
        h->setValue(h->maximum());
        return true;
    default:
        return false;
    }
}
