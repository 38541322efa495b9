#pragma once
// Queues a call for the thread of a receiver from any thread, as
// QMetaObject::invokeMethod(receiver, call, Qt::QueuedConnection) does: the call
// runs in the receiver's event loop, and not at all when the receiver is
// destroyed first.
//
// Qt is not built with the thread sanitizer, so the lock of its event queue is
// invisible to it: the call object Qt allocates on the posting thread and runs and
// frees on the receiving one, and everything the posting thread wrote before,
// would look unordered with the receiver's reads. The call is therefore wrapped:
// it marks itself handed off once Qt has moved it into its place (after Qt has
// written the rest of its call object), and taken over before it runs or is freed
// (platform/ThreadHandOff.h). Outside a sanitizer build the wrapper is only the
// call.

#include "platform/ThreadHandOff.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

template <class F>
class HandedOffCall
{
public:
    explicit HandedOffCall(F call) : m_call(std::move(call)) {}
    HandedOffCall(HandedOffCall&& other) noexcept : m_call(std::move(other.m_call)) { MarkHandedOff(this); }
    HandedOffCall(const HandedOffCall&) = delete;
    HandedOffCall& operator=(const HandedOffCall&) = delete;
    HandedOffCall& operator=(HandedOffCall&&) = delete;
    // Also freed unrun, on the receiver's thread, when the receiver has gone.
    ~HandedOffCall() { MarkTakenOver(this); }

    void operator()()
    {
        MarkTakenOver(this);
        m_call();
    }

private:
    F m_call;
};

template <class F>
void PostCall(QObject* receiver, F call)
{
    QMetaObject::invokeMethod(receiver, HandedOffCall<F>(std::move(call)), Qt::QueuedConnection);
}
