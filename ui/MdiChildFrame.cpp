/*
 * Ties a frame to the sub-window found as its direct parent. Following it passes the title on once
 * and reports activation from its state changes; closing goes through the same lookup.
 */
#include "ui/MdiChildFrame.h"

#include <QMdiSubWindow>

QMdiSubWindow* MdiSubWindowOf(const QWidget* frame)
{
    return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

void FollowMdiSubWindow(QWidget* frame, QPointer<QWidget>& followed, std::function<void(bool active)> activeChanged)
{
    QMdiSubWindow* sub = MdiSubWindowOf(frame);
    // An unchanged parent returns here, which keeps the callback from being connected twice; the
    // newly passed one is then dropped.
    if (sub == followed)
        return;
    if (followed)
        QObject::disconnect(followed, nullptr, frame, nullptr);
    followed = sub;
    if (!sub)
        return;
    sub->setWindowTitle(frame->windowTitle());
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, frame,
                     [activeChanged = std::move(activeChanged)](Qt::WindowStates, Qt::WindowStates now) {
                         activeChanged(now.testFlag(Qt::WindowActive));
                     });
}

void CloseMdiChild(QWidget* frame)
{
    if (QMdiSubWindow* sub = MdiSubWindowOf(frame))
        sub->close();
    else
        frame->close();
}
