/*
 * Delivers messages to objects on any thread, either queued as Qt events or sent with a wait for
 * the result. A queued event is also listed in one process-wide table under a lock, from its
 * construction until it is delivered or freed, so that waiting messages can be taken back. Sending
 * bypasses the table and calls the handler directly or through a blocking call.
 */
#include "platform/PostedMessage.h"

#include <QCoreApplication>
#include <QHash>
#include <mutex>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

namespace {

// The posted messages still waiting for their receivers, so that a receiver can
// take some back before they are handled.
struct WaitingMessages
{
    std::mutex lock;
    QHash<QObject*, QList<MessageEvent*>> byReceiver;
};

WaitingMessages& Waiting()
{
    static WaitingMessages waiting;
    return waiting;
}

// The caller must hold the table's lock. A receiver's entry goes with its last message, so
// receivers with nothing waiting don't pile up.
void Forget(QObject* receiver, MessageEvent* event)
{
    WaitingMessages& w = Waiting();
    const auto it = w.byReceiver.find(receiver);
    if (it == w.byReceiver.end())
        return;
    it->removeOne(event);
    if (it->isEmpty())
        w.byReceiver.erase(it);
}

} // namespace

MessageEvent::MessageEvent(Message m, QObject* receiver)
    : QEvent(EventType()), m_message(std::move(m)), m_receiver(receiver)
{
    if (m_receiver) {
        std::lock_guard locker(Waiting().lock);
        Waiting().byReceiver[m_receiver].append(this);
    }
}

// Also freed undelivered, on the receiver's thread, when the receiver has gone.
MessageEvent::~MessageEvent()
{
    // Taken over before its first read here: the poster's thread wrote it.
    MarkTakenOver(this);
    // Null once delivery has unlisted the event. One freed undelivered must leave the table here,
    // or RemovePostedMessages would follow a dangling pointer.
    if (m_receiver) {
        std::lock_guard locker(Waiting().lock);
        Forget(m_receiver, this);
    }
}

bool MessageEvent::TakeForDelivery()
{
    std::lock_guard locker(Waiting().lock);
    if (m_receiver) {
        Forget(m_receiver, this);
        m_receiver = nullptr;
    }
    return !m_removed;
}

int RemovePostedMessages(QObject* receiver, UINT id)
{
    std::lock_guard locker(Waiting().lock);
    int removed = 0;
    const auto it = Waiting().byReceiver.constFind(receiver);
    if (it == Waiting().byReceiver.cend())
        return 0;
    for (MessageEvent* event : *it)
        if (!event->m_removed && event->m_message.id == id) {
            // Only marked: the event stays queued and listed until it arrives or is freed. With
            // two matches waiting, a first call returns 2 and a second one 0.
            event->m_removed = true;
            ++removed;
        }
    return removed;
}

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
    auto* event = new MessageEvent(std::move(m), receiver);
    // Must come before postEvent: the receiver's thread may handle and free the event before
    // postEvent returns, so it can't be touched afterwards.
    MarkHandedOff(event);
    QCoreApplication::postEvent(receiver, event);
    return true;
}

LRESULT SendMessage(QObject* receiver, UINT id, WPARAM wParam, LPARAM lParam,
                    std::unique_ptr<MessageBlock> block)
{
    auto* target = dynamic_cast<MessageTarget*>(receiver);
    if (!target)
        return 0;
    Message m{id, wParam, lParam, std::move(block)};
    // A blocking queued call to the current thread would deadlock, so the handler is called
    // directly.
    if (receiver->thread() == QThread::currentThread())
        return target->OnMessage(m);
    LRESULT result = 0;
    QPointer<QObject> guard(receiver);
    MarkHandedOff(&m);
    // The lambda may refer to locals because the caller stays blocked until it has run or been
    // dropped.
    QMetaObject::invokeMethod(
        receiver,
        [&] {
            MarkTakenOver(&m);
            if (guard)
                result = target->OnMessage(m);
            MarkHandedOff(&result);
        },
        Qt::BlockingQueuedConnection);
    MarkTakenOver(&result);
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

UINT RegisterWindowMessage(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, UINT> numbers;
    const std::lock_guard lock(mutex);
    const auto it = numbers.constFind(name);
    if (it != numbers.constEnd())
        return *it;
    // The first name gets 0xC000, the second 0xC001. Names are never removed, so the table's size
    // can't give the same number twice.
    const UINT number = 0xC000u + UINT(numbers.size());
    numbers.insert(name, number);
    return number;
}
