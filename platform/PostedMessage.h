#pragma once
// Messages between windows and from worker threads to windows: a number and two
// word arguments, optionally with a heap block that travels with the message. The
// block belongs to the message: it is freed with the event whether the receiver
// handled the message, ignored it, or was destroyed before it arrived. A receiver
// that keeps the block takes it out with Message::TakeBlock.

#include "platform/ThreadHandOff.h"
#include "platform/WinTypes.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>

// Base of every heap block carried by a message.
class MessageBlock
{
public:
    virtual ~MessageBlock() = default;
};

// A block holding one value of any movable type.
template <class T>
class ValueBlock final : public MessageBlock
{
public:
    explicit ValueBlock(T v) : value(std::move(v)) {}
    T value;
};

template <class T>
std::unique_ptr<MessageBlock> MakeBlock(T value)
{
    return std::make_unique<ValueBlock<T>>(std::move(value));
}

struct Message
{
    UINT id = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::unique_ptr<MessageBlock> block;

    // The carried value when the block holds a T, else null.
    template <class T>
    T* Value() const
    {
        auto* b = dynamic_cast<ValueBlock<T>*>(block.get());
        return b ? &b->value : nullptr;
    }
    // Moves the carried value out; the block itself is freed with the message.
    template <class T>
    bool TakeValue(T& out)
    {
        if (T* v = Value<T>()) {
            out = std::move(*v);
            return true;
        }
        return false;
    }
    std::unique_ptr<MessageBlock> TakeBlock() { return std::move(block); }
};

class MessageEvent final : public QEvent
{
public:
    explicit MessageEvent(Message m, QObject* receiver = nullptr);
    ~MessageEvent() override;
    static QEvent::Type EventType();
    Message& message() { return m_message; }
    // Called as the receiver takes the message: false when the message was taken
    // back from the queue (RemovePostedMessages) and must not be handled.
    bool TakeForDelivery();

private:
    friend int RemovePostedMessages(QObject* receiver, UINT id);
    Message m_message;
    QObject* m_receiver;   // set while the message waits in the queue
    bool m_removed = false;
};

// Takes every message of this id still waiting for the receiver out of the queue:
// they are freed unhandled. Returns how many there were.
int RemovePostedMessages(QObject* receiver, UINT id);

// Implemented by every object that receives messages.
class MessageTarget
{
public:
    virtual ~MessageTarget() = default;
    // Returns the message's result (0 unless the message defines one).
    virtual LRESULT OnMessage(Message& m) = 0;
};

// Mixes message reception into a QObject or QWidget class:
//   class CMainFrame : public MessageReceiver<QMainWindow> { ... OnMessage ... };
template <class Base>
class MessageReceiver : public Base, public MessageTarget
{
public:
    using Base::Base;

protected:
    bool event(QEvent* e) override
    {
        // A message may come from another thread (PostMessage).
        MarkTakenOver(e);
        if (e->type() == MessageEvent::EventType()) {
            auto* message = static_cast<MessageEvent*>(e);
            if (message->TakeForDelivery())
                OnMessage(message->message());
            return true;
        }
        return Base::event(e);
    }
};

// Queues a message for the receiver's thread (any thread may post). Returns false,
// freeing the block, when there is no receiver.
bool PostMessage(QObject* receiver, UINT id, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::unique_ptr<MessageBlock> block = nullptr);

// Delivers a message and waits for its result. From the receiver's own thread the
// handler runs at once; from another thread the caller blocks until the receiver's
// thread has handled it. Returns 0 when the receiver does not take messages.
LRESULT SendMessage(QObject* receiver, UINT id, WPARAM wParam = 0, LPARAM lParam = 0,
                    std::unique_ptr<MessageBlock> block = nullptr);

// Sends the message to every descendant widget of the parent, at all depths, that
// takes messages; the parent itself is not included.
class QWidget;
void SendMessageToDescendants(QWidget* parent, UINT id, WPARAM wParam = 0, LPARAM lParam = 0);

// A message number of the program's own for a name, the same for the same name
// for the life of the process (0xC000 and up, above every fixed message number).
UINT RegisterWindowMessage(const QString& name);
