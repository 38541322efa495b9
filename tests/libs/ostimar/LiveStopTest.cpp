// Stopping the live objects while frames come in from another thread: once a stop
// has returned no callback runs, later frames are ignored, and the cycle of new,
// start, feed, stop and delete leaves nothing behind (run under the sanitizers).

#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

// Shared by the callbacks and the test thread, hence the atomics. It tells callbacks that come
// after a stop has returned from those that come before.
struct Watch
{
    std::atomic<bool> stopped{false};
    std::atomic<int> calls{0};
    std::atomic<int> late{0};
    void Call()
    {
        ++calls;
        // The flag is set only once the stop has returned, so a callback that runs during the stop
        // adds to calls but not to late.
        if (stopped)
            ++late;
    }
};

void EdfReady(void* user)
{
    static_cast<Watch*>(user)->Call();
}
// Errors count like results, since a late error callback breaks the same promise.
void EdfError(void* user, std::int32_t)
{
    static_cast<Watch*>(user)->Call();
}
void LiveStopStitchResult(void* view, std::intptr_t, std::intptr_t, std::int32_t, std::int32_t, std::intptr_t, std::intptr_t,
                  std::int32_t, std::int32_t, std::int32_t, std::int32_t, float, std::int32_t, std::int32_t)
{
    static_cast<Watch*>(view)->Call();
}
void StitchStatus(void* view, std::int32_t)
{
    static_cast<Watch*>(view)->Call();
}
void StackResult(void* context, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    static_cast<Watch*>(context)->Call();
}

// One kind of live object behind a common face.
struct Kind
{
    const char* name;
    void* (*make)(Watch*);
    std::int32_t (*start)(void*);
    // Hands over one frame of 24-bit rows and answers a negative number when the object does not
    // take it.
    int (*feed)(const OlvoFeedTable&, void*, const std::uint8_t*, int, int);
    void (*stop)(void*);
    void (*destroy)(void*);
};

// The lambdas capture nothing, so they convert to the plain function pointers of Kind. Stopping a
// stitch returns a picture that the caller owns, which is why its stop entry frees the result.
const Kind kKinds[] = {
    {"focus stacking", [](Watch* w) { return ostimar_edf_new(2, &EdfReady, &EdfError, w); }, &ostimar_edf_start,
     [](const OlvoFeedTable& t, void* o, const std::uint8_t* p, int w, int h) {
         return t.edf(o, reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(w), std::uintptr_t(h), 8, 0);
     },
     [](void* o) { ostimar_edf_stop(o); }, [](void* o) { ostimar_edf_delete(o); }},
    {"stitching",
     [](Watch* w) { return ostimar_stitch_new(0, 64, 48, 0, &LiveStopStitchResult, &StitchStatus, w); },
     &ostimar_stitch_start,
     [](const OlvoFeedTable& t, void* o, const std::uint8_t* p, int w, int h) {
         return t.stitch(o, reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(w), std::uintptr_t(h), 8, 0);
     },
     [](void* o) { DibFree(ostimar_stitch_stop(o, 1, 1)); }, [](void* o) { ostimar_stitch_delete(o); }},
    {"stacking",
     [](Watch* w) {
         void* s = ostimar_livestack_new(2, 1, &StackResult, w);
         ostimar_livestack_setalign(s, 1);
         return s;
     },
     &ostimar_livestack_start,
     [](const OlvoFeedTable&, void* o, const std::uint8_t* p, int w, int h) {
         // This kind is fed through its own function rather than the feed table, so the table
         // parameter stays unnamed.
         return int(ostimar_livestack_add(o, p, w, h, 24));
     },
     [](void* o) { ostimar_livestack_stop(o); }, [](void* o) { ostimar_livestack_delete(o); }},
};

TEST(LiveStop, NoCallbackFollowsAStopAndLaterFramesAreIgnored)
{
    const OlvoFeedTable feeds = olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });
    // A row of 64 pixels takes 192 bytes, already a multiple of 4, so the rows need no padding.
    std::vector<std::uint8_t> rows(64 * 3 * 48);
    std::mt19937 rng(1);
    for (std::uint8_t& b : rows)
        b = std::uint8_t(rng());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        int totalCalls = 0;
        for (int cycle = 0; cycle < 100; ++cycle) {
            // Declared before the object is made and destroyed at the end of the cycle, after the
            // object is deleted, so the callbacks' pointer stays valid throughout.
            Watch watch;
            void* object = kind.make(&watch);
            ASSERT_TRUE(object);
            ASSERT_EQ(kind.start(object), 0);
            std::atomic<bool> done{false};
            // Feeds without a pause until done is set, which happens after the stop, so frames
            // arrive before, during and after it.
            std::thread camera([&] {
                while (!done)
                    kind.feed(feeds, object, rows.data(), 64, 48);
            });
            std::thread stopper([&] {
                // The delay runs from 0 to 1800 microseconds in steps of 200, so stops meet the
                // object at different stages of its work. Cycle 7 waits 1400.
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (cycle % 10)));
                kind.stop(object);
                watch.stopped = true;
            });
            stopper.join();
            EXPECT_LT(kind.feed(feeds, object, rows.data(), 64, 48), 0);
            // The camera is still feeding here, which gives a wrongly accepted frame time to cause
            // a late callback.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            done = true;
            // The camera must end before the object is deleted, so that no feed from it overlaps
            // the deletion.
            camera.join();
            kind.destroy(object);
            EXPECT_LT(kind.feed(feeds, object, rows.data(), 64, 48), 0); // gone
            EXPECT_EQ(watch.late.load(), 0) << "cycle " << cycle;
            totalCalls += watch.calls.load();
        }
        // Summed over the 100 cycles because a very early stop may allow no callback at all.
        // Without this check, an object that never called back would pass.
        EXPECT_GT(totalCalls, 0); // the objects did work before their stops
    }
}

} // namespace
