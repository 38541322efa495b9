#include "platform/PostedMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

MessageEvent::MessageEvent(Message m) : QEvent(EventType()), m_message(std::move(m)) {}

QEvent::Type MessageEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* receiver, UINT id, WPARAM wParam, LPARAM lParam,
                 std::unique_ptr<MessageBlock> block)
{
    if (!receiver)
        return false; // the block is freed here
    Message m{id, wParam, lParam, std::move(block)};
    // postEvent takes ownership of the event even when the receiver dies first.
    QCoreApplication::postEvent(receiver, new MessageEvent(std::move(m)));
    return true;
}

LRESULT SendMessage(QObject* receiver, UINT id, WPARAM wParam, LPARAM lParam,
                    std::unique_ptr<MessageBlock> block)
{
    auto* target = dynamic_cast<MessageTarget*>(receiver);
    if (!target)
        return 0;
    Message m{id, wParam, lParam, std::move(block)};
    if (receiver->thread() == QThread::currentThread())
        return target->OnMessage(m);
    LRESULT result = 0;
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(
        receiver,
        [&] {
            if (guard)
                result = target->OnMessage(m);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

void SendMessageToDescendants(QWidget* parent, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (!parent)
        return;
    // Collected first: a handler may create or destroy windows.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : parent->findChildren<QWidget*>())
        children.append(child);
    for (const QPointer<QWidget>& child : children)
        if (child)
            SendMessage(child, id, wParam, lParam);
}
