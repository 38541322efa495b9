/*
 * Checks how messages and calls reach an object: a posted message waits in Qt's event queue, a
 * sent one returns its handler's result, and a posted call runs on the receiver's thread. Small
 * receivers record what arrives, and a block type counts its living instances, which shows when a
 * payload is freed. Posted messages are delivered by hand with sendPostedEvents; where a worker
 * thread takes part, the test runs the event loop instead.
 */
#include "platform/Messages.h"
#include "platform/PostedCall.h"
#include "platform/PostedMessage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The tests share this count, so those that use it set it to 0 first.
std::atomic<int> g_liveBlocks{0};

// Construction and destruction balance, so a count of 0 means that every block made was freed,
// whichever path it took.
struct CountingBlock : MessageBlock
{
    CountingBlock() { ++g_liveBlocks; }
    ~CountingBlock() override { --g_liveBlocks; }
    int payload = 42;
};

class Receiver : public MessageReceiver<QObject>
{
public:
    LRESULT OnMessage(Message& m) override
    {
        ids.push_back(m.id);
        // Taking the block makes the receiver its owner, so it outlives the message until `kept`
        // is reset.
        if (keep && m.block)
            kept = m.TakeBlock();
        if (auto* b = dynamic_cast<CountingBlock*>(m.block.get()))
            seenPayload = b->payload;
        // The sum shows that both parameters arrived: 4 and 5 give 9.
        return LRESULT(m.wParam + m.lParam);
    }
    std::vector<UINT> ids;
    bool keep = false;
    std::unique_ptr<MessageBlock> kept;
    int seenPayload = 0;
};

// The inherited constructors accept a parent widget, which is what makes one of these a descendant
// of another.
class WidgetReceiver : public MessageReceiver<QWidget>
{
public:
    using MessageReceiver::MessageReceiver;
    LRESULT OnMessage(Message& m) override
    {
        received.push_back(m.id);
        return 0;
    }
    std::vector<UINT> received;
};

TEST(PostedMessage, ABlockIsFreedWhetherHandledIgnoredOrUndelivered)
{
    g_liveBlocks = 0;
    {
        // Handled without keeping it.
        Receiver r;
        PostMessage(&r, wm::OpenPath, 0, 0, std::make_unique<CountingBlock>());
        // Posting only queues: the message, and its block with it, lives until the events are
        // sent.
        EXPECT_EQ(g_liveBlocks, 1);
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(r.seenPayload, 42);
        EXPECT_EQ(g_liveBlocks, 0);

        // Kept by the receiver: alive until the receiver lets it go.
        r.keep = true;
        PostMessage(&r, wm::OpenPath, 0, 0, std::make_unique<CountingBlock>());
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(g_liveBlocks, 1);
        r.kept.reset();
        EXPECT_EQ(g_liveBlocks, 0);

        // Ignored: an object that takes no messages.
        QObject plain;
        PostMessage(&plain, wm::OpenPath, 0, 0, std::make_unique<CountingBlock>());
        QCoreApplication::sendPostedEvents(&plain);
        EXPECT_EQ(g_liveBlocks, 0);

        // The receiver is destroyed before the message arrives.
        auto* doomed = new Receiver;
        PostMessage(doomed, wm::OpenPath, 0, 0, std::make_unique<CountingBlock>());
        // Qt drops the events still waiting for an object when it is destroyed, and the block has
        // to go with them.
        delete doomed;
        EXPECT_EQ(g_liveBlocks, 0);

        // No receiver at all.
        EXPECT_FALSE(PostMessage(nullptr, wm::OpenPath, 0, 0, std::make_unique<CountingBlock>()));
        // The refused post frees the block it was given, so its caller has nothing left to
        // release.
        EXPECT_EQ(g_liveBlocks, 0);
    }
}

TEST(PostedMessage, PostsArriveInOrderAndSendReturnsTheResult)
{
    Receiver r;
    PostMessage(&r, WM_USER + 1);
    PostMessage(&r, WM_USER + 2);
    // A send runs the handler at once on this thread and overtakes the two posts, so its id comes
    // first in `ids`.
    EXPECT_EQ(SendMessage(&r, WM_USER + 3, 4, 5), 9);
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.ids, (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
    QObject plain;
    EXPECT_EQ(SendMessage(&plain, WM_USER + 3, 4, 5), 0);
}

TEST(PostedMessage, WaitingMessagesOfOneIdCanBeTakenBackUnhandled)
{
    g_liveBlocks = 0;
    Receiver r, other;
    // Two messages to remove with another id between them, and the same id for a second receiver:
    // removal has to go by both receiver and id.
    PostMessage(&r, WM_USER + 1, 0, 0, std::make_unique<CountingBlock>());
    PostMessage(&r, WM_USER + 2);
    PostMessage(&r, WM_USER + 1, 0, 0, std::make_unique<CountingBlock>());
    PostMessage(&other, WM_USER + 1);
    EXPECT_EQ(RemovePostedMessages(&r, WM_USER + 1), 2);
    EXPECT_EQ(RemovePostedMessages(&r, WM_USER + 1), 0) << "each message is taken back once";
    PostMessage(&r, WM_USER + 1);
    QCoreApplication::sendPostedEvents(&r);
    QCoreApplication::sendPostedEvents(&other);
    EXPECT_EQ(r.ids, (std::vector<UINT>{WM_USER + 2, WM_USER + 1})) << "a message posted afterwards arrives";
    EXPECT_EQ(other.ids, std::vector<UINT>{WM_USER + 1}) << "another receiver keeps its own";
    EXPECT_EQ(g_liveBlocks, 0) << "taken-back messages free their blocks";
    EXPECT_EQ(RemovePostedMessages(&r, WM_USER + 1), 0) << "handled messages are no longer waiting";
    EXPECT_EQ(RemovePostedMessages(nullptr, WM_USER + 1), 0);
}

TEST(PostedMessage, ValueBlocksCarryTypedValues)
{
    Receiver r;
    QString got;
    class PathReceiver : public MessageReceiver<QObject>
    {
    public:
        // Only a reference is kept, so the string has to outlive the receiver.
        explicit PathReceiver(QString& out) : m_out(out) {}
        LRESULT OnMessage(Message& m) override
        {
            // Hands over the QString that MakeBlock wrapped, without a cast in the handler.
            m.TakeValue(m_out);
            return 0;
        }
        QString& m_out;
    } pr(got);
    PostMessage(&pr, wm::OpenPath, 0, 0, MakeBlock(QString("/tmp/a.png")));
    QCoreApplication::sendPostedEvents(&pr);
    EXPECT_EQ(got, "/tmp/a.png");
}

TEST(PostedMessage, SendFromAWorkerThreadRunsOnTheReceiversThread)
{
    class ThreadReceiver : public MessageReceiver<QObject>
    {
    public:
        LRESULT OnMessage(Message&) override
        {
            handledOn = QThread::currentThread();
            return 7;
        }
        QThread* handledOn = nullptr;
    } r;
    LRESULT result = 0;
    QThread* worker = QThread::create([&] { result = SendMessage(&r, WM_USER + 9); });
    worker->start();
    // The worker's SendMessage waits until the handler has run on this thread. Calling wait()
    // first would leave both threads waiting for each other, so events are handled until the
    // worker is finished.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 7);
    EXPECT_EQ(r.handledOn, QThread::currentThread());
}

TEST(PostedMessage, DescendantsReceiveABroadcast)
{
    WidgetReceiver top;
    // The parent deletes its child widgets, so the plain `new` needs no matching delete.
    auto* child = new WidgetReceiver(&top);
    auto* grandChild = new WidgetReceiver(child);
    new QWidget(child); // takes no messages
    SendMessageToDescendants(&top, wm::UnitOrScaleChanged, 17);
    // The broadcast goes to what lies below the widget, not to the widget itself.
    EXPECT_TRUE(top.received.empty());
    EXPECT_EQ(child->received, std::vector<UINT>{wm::UnitOrScaleChanged});
    EXPECT_EQ(grandChild->received, std::vector<UINT>{wm::UnitOrScaleChanged});
}

// What the worker wrote before posting is read by the call on the receiver's
// thread; a thread-sanitizer build checks that this hand-over is seen as ordered.
TEST(PostedCall, ACallFromAWorkerRunsOnTheReceiversThreadAfterWhatTheWorkerWrote)
{
    QObject receiver;
    // A plain vector without a lock: only the post and its delivery put the worker's write before
    // the read.
    std::vector<int> written;
    std::vector<int> read;
    QThread* ranOn = nullptr;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        written = {1, 2, 3};
        PostCall(&receiver, [&] {
            ranOn = QThread::currentThread();
            read = written;
            done = true;
        });
    });
    // The call waits in the receiver's queue until this thread handles events, and `done` is set
    // as its last step.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3}));
}

// A call whose receiver is destroyed before it arrives never runs, and what it
// holds is freed with it.
TEST(PostedCall, ACallToAReceiverDestroyedFirstIsFreedUnrun)
{
    auto held = std::make_shared<int>(7);
    bool ran = false;
    auto* receiver = new QObject;
    // The thread has its own copy of `held`, gone after join(). That leaves two owners: the local
    // pointer and the queued call.
    std::thread worker([&, held] { PostCall(receiver, [&ran, held] { ran = true; }); });
    worker.join();
    EXPECT_EQ(held.use_count(), 2) << "the waiting call holds its copy";
    delete receiver;
    // Events run once more after the deletion, so a call that was still queued would get its
    // chance and set `ran`.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
