// Drags out of the view.

#include "view/ViewDragOut.h"

#include "ui/DibMimeData.h"
#include "view/ViewPicture.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>

#include <cstdlib>

ViewDragOut::ViewDragOut(CScopeView& view)
    : ViewCollaborator(view)
{
}

bool ViewDragOut::Start(Qt::KeyboardModifiers flags, const QPoint& point)
{
    const bool ctrlOrShift = flags.testFlag(Qt::ControlModifier) || flags.testFlag(Qt::ShiftModifier);
    if (!ctrlOrShift || m_view.HasMouseCapture())
        return false;
    // From a live picture Shift drags a still, else a frame, when the source can
    // give one.
    bool still = false;
    if (!m_view.Picture().CanDragOut(flags, still))
        return false;
    m_view.CaptureMouse();
    m_pending = true;
    // The kind is settled at the press, so releasing the key before the drag starts does not
    // change what BuildData asks for.
    m_still = still;
    m_start = point;
    return true;
}

bool ViewDragOut::Move(const QPoint& point)
{
    if (!m_pending)
        return false;
    // Without the capture the drag stays armed but cannot start, and the move is still swallowed.
    if (!m_view.HasMouseCapture())
        return true;
    const int dx = QApplication::startDragDistance();
    // Each axis counts alone: with a distance of 10, a move by (10, 10) still waits and one by
    // (11, 0) starts the drag.
    if (std::abs(point.x() - m_start.x()) <= dx && std::abs(point.y() - m_start.y()) <= dx)
        return true;
    // Disarmed before Run, which returns only once the drag has ended.
    m_view.ReleaseMouseCapture();
    m_pending = false;
    Run();
    return true;
}

QMimeData* ViewDragOut::BuildData() const
{
    return m_view.Picture().DragOutData(m_still);
}

void ViewDragOut::Run()
{
    QMimeData* data = BuildData();
    if (!data)
        return;
    QDrag drag(&m_view);
    // The drag owns the data from here.
    drag.setMimeData(data);
    drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}
