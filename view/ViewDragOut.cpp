// Drags out of the view.

#include "view/ViewDragOut.h"

#include "app/ProcessState.h"
#include "ui/DibMimeData.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>

namespace {

void PutLe32(QByteArray& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

ViewDragOut::ViewDragOut(CScopeView& view)
    : ViewCollaborator(view)
{
}

bool ViewDragOut::Start(Qt::KeyboardModifiers flags, const QPoint& point)
{
    const bool ctrlOrShift = flags.testFlag(Qt::ControlModifier) || flags.testFlag(Qt::ShiftModifier);
    if (!ctrlOrShift || m_view.HasMouseCapture())
        return false;
    bool still = false;
    if (IsVideoViewKind(m_view.Kind())) {
        CScopeFrame* frame = m_view.Frame();
        if (g_clipboardFormat.isEmpty() || !frame || frame->IsCaptureBusy())
            return false;
        if (flags.testFlag(Qt::ShiftModifier)) {
            if (!CanGrabLiveStill(frame))
                return false;
            still = true;
        } else if (!CanGrabLiveFrame(frame)) {
            return false;
        }
    }
    m_view.CaptureMouse();
    m_pending = true;
    m_still = still;
    m_start = point;
    return true;
}

bool ViewDragOut::Move(const QPoint& point)
{
    if (!m_pending)
        return false;
    if (!m_view.HasMouseCapture())
        return true;
    const int dx = QApplication::startDragDistance();
    if (std::abs(point.x() - m_start.x()) <= dx && std::abs(point.y() - m_start.y()) <= dx)
        return true;
    m_view.ReleaseMouseCapture();
    m_pending = false;
    Run();
    return true;
}

QMimeData* ViewDragOut::BuildData() const
{
    if (IsVideoViewKind(m_view.Kind())) {
        CScopeFrame* frame = m_view.Frame();
        if (g_clipboardFormat.isEmpty() || !frame)
            return nullptr;
        QByteArray record;
        PutLe32(record, FrameDragHandle(frame));
        PutLe32(record, m_still ? 1u : 0u);
        auto* data = new QMimeData;
        data->setData(g_clipboardFormat, record);
        return data;
    }
    if (!m_view.Document()->Image())
        return nullptr;
    auto* data = new QMimeData;
    SetDibMimeData(data, m_view.Document()->Image());
    return data;
}

void ViewDragOut::Run()
{
    QMimeData* data = BuildData();
    if (!data)
        return;
    QDrag drag(&m_view);
    drag.setMimeData(data);
    drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}
