// The live frame as the capture library's threads reach it: a visit holds the
// frame, and a change of the live frame waits for the visits under way.

#include "core/LiveFrameSlot.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The slot never follows the pointer, so any address names a frame.
CScopeFrame* FakeFrame(int& storage)
{
    return reinterpret_cast<CScopeFrame*>(&storage);
}

TEST(LiveFrameSlotTest, ClosingAWindowClearsTheSlotOnlyForTheLiveOne)
{
    int a = 0, b = 0;
    const struct
    {
        const char* what;
        CScopeFrame* live;
        CScopeFrame* closing;
        CScopeFrame* after;
    } cases[] = {
        {"the live window closes", FakeFrame(a), FakeFrame(a), nullptr},
        {"another window closes", FakeFrame(a), FakeFrame(b), FakeFrame(a)},
        {"a window closes while none is live", nullptr, FakeFrame(a), nullptr},
        {"nothing closes", FakeFrame(a), nullptr, FakeFrame(a)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LiveFrameSlot slot;
        slot = c.live;
        slot.Close(c.closing);
        EXPECT_EQ(slot.Get(), c.after);
        CScopeFrame* visited = nullptr;
        EXPECT_EQ(slot.Visit([&visited](CScopeFrame* frame) { visited = frame; }), c.after != nullptr);
        EXPECT_EQ(visited, c.after);
    }
}

// A capture thread is inside a visit when the UI thread changes the slot: the
// change shows at once (the visitor sees it), but returns only after the visit.
TEST(LiveFrameSlotTest, AChangeReturnsOnlyAfterTheVisitUnderWay)
{
    int a = 0, b = 0;
    CScopeFrame* const live = FakeFrame(a);
    CScopeFrame* const next = FakeFrame(b);
    const struct
    {
        const char* what;
        std::function<void(LiveFrameSlot&)> change;
        CScopeFrame* after;
    } cases[] = {
        {"the window's teardown", [live](LiveFrameSlot& slot) { slot.Close(live); }, nullptr},
        {"the slot cleared", [](LiveFrameSlot& slot) { slot = nullptr; }, nullptr},
        {"another live window", [next](LiveFrameSlot& slot) { slot = next; }, next},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LiveFrameSlot slot;
        slot = live;
        std::atomic<bool> inside{false}, changeSeen{false}, changeReturned{false};
        bool returnedDuringVisit = true;
        std::thread captureThread([&] {
            slot.Visit([&](CScopeFrame*) {
                inside = true;
                changeSeen = WaitUntil([&] { return slot.Get() != live; }, 5000, WhileWaiting::Spin);
                returnedDuringVisit = changeReturned.load();
            });
        });
        ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, 5000, WhileWaiting::Spin));
        c.change(slot);
        changeReturned = true;
        captureThread.join();
        EXPECT_TRUE(changeSeen.load());
        EXPECT_FALSE(returnedDuringVisit);
        EXPECT_EQ(slot.Get(), c.after);
    }
}

} // namespace
