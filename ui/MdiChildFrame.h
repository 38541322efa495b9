// What every MDI child frame does with the sub-window that holds it: the
// sub-window takes the frame's title and reports the frame's activation, and a
// close request closes the sub-window with the frame in it.
#pragma once

#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QWidget;

// The sub-window the frame is shown in, or null while it stands alone.
QMdiSubWindow* MdiSubWindowOf(const QWidget* frame);

// Follows the frame's sub-window after its parent changed: gives it the frame's
// title and calls `activeChanged` with the window's active state each time the
// sub-window's state changes. `followed` remembers the sub-window between calls.
void FollowMdiSubWindow(QWidget* frame, QPointer<QWidget>& followed, std::function<void(bool active)> activeChanged);

// Closes the frame's sub-window, or the frame itself when it has none.
void CloseMdiChild(QWidget* frame);
