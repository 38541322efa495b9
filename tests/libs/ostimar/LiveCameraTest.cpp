// The live objects fed by simulated cameras through the capture library, as the
// live windows feed them: the frame hooks call the feeds of olvo_init's table, the
// frame tap hands frames to a live stack whose results go back through the output
// route. The objects must not slow the camera down, and closing the source while
// they run stops them cleanly.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace velcor_test;

namespace {

using Clock = std::chrono::steady_clock;

// Times the frames a source delivers, from a hook of its own.
struct FrameClock
{
    std::mutex mutex;
    int frames = 0;
    Clock::time_point first, last;

    static void Hook(void* user, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t)
    {
        auto* c = static_cast<FrameClock*>(user);
        std::lock_guard lock(c->mutex);
        c->last = Clock::now();
        if (c->frames++ == 0)
            c->first = c->last;
    }
    void Restart()
    {
        std::lock_guard lock(mutex);
        frames = 0;
    }
    // The mean interval between frames since the restart, in milliseconds.
    double Interval()
    {
        std::lock_guard lock(mutex);
        return frames < 2 ? 1e9 : std::chrono::duration<double, std::milli>(last - first).count() / (frames - 1);
    }
};

// What a live view holds: the object, the feed, the callbacks inside the library.
struct LiveUser
{
    OlvoFrameFeed feed = nullptr;
    void* object = nullptr;
    std::atomic<int> running{0};
    std::atomic<int> results{0};

    static void Hook(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t bits)
    {
        auto* u = static_cast<LiveUser*>(user);
        ++u->running;
        u->feed(u->object, reinterpret_cast<std::uintptr_t>(pixels), std::uintptr_t(width), std::uintptr_t(height),
                std::uintptr_t(bits), 0);
        --u->running;
    }
    void WaitForFeeds() const
    {
        while (running.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
};

void StitchResult(void* view, std::intptr_t, std::intptr_t, std::int32_t, std::int32_t, std::intptr_t, std::intptr_t,
                  std::int32_t, std::int32_t, std::int32_t, std::int32_t, float, std::int32_t, std::int32_t)
{
    ++static_cast<LiveUser*>(view)->results;
}
void StitchStatus(void*, std::int32_t) {}
void EdfReady(void* view)
{
    ++static_cast<LiveUser*>(view)->results;
}
void EdfError(void*, std::int32_t) {}

// The live-stacking group: the tap adds frames, stacked images go back.
struct StackUser
{
    void* stack = nullptr;
    VelcorOutputRoute route{};
    std::atomic<int> inputs{0};
    std::atomic<int> outputs{0};

    static void Tap(void* context, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                    std::int32_t bits)
    {
        auto* s = static_cast<StackUser*>(context);
        ++s->inputs;
        ostimar_livestack_add(s->stack, pixels, width, height, bits);
    }
    static void Result(void* context, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t status, std::int32_t bits)
    {
        auto* s = static_cast<StackUser*>(context);
        if (status == 0 && bits && s->route.put) {
            ++s->outputs;
            s->route.put(s->route.route, pixels, width, height, bits);
        }
    }
};

struct Windows
{
    NoticeLog frame;
    NoticeLog view;
};

HVELCOR OpenVideoClass(Windows& w)
{
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc";
    std::u16string name = u"test";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    return velcor_device(&w.frame, &w.view, &desc);
}

// The astronomy camera of the camera SDK, at its smaller size; null when the SDK
// is not built beside the tests.
HVELCOR OpenAstronomyCamera(Windows& w)
{
    qputenv("WRENLOX_MODELS", "ATR3CMOS08300KPA");
    static VelcorInitRecord record{};
    record.cameraSdkFile = u"libwrenlox.so";
    record.astronomyEdition = 1;
    velcor_init(&record);
    VelcorSourceDesc* list = velcor_enum_device();
    HVELCOR h = nullptr;
    for (VelcorSourceDesc* d = list; d && d->path && !h; ++d)
        if (d->kind == VELCOR_KIND_CAMERA_SDK) {
            VelcorSourceDesc desc = *d;
            h = velcor_device(&w.frame, &w.view, &desc);
        }
    velcor_free_dsvi(list);
    if (h)
        velcor_put_esize(h, 1, 0, nullptr);
    return h;
}

TEST(LiveObjectsOnCameras, StitcherStackerAndLiveStackRunBesideTheCameraAndStopWithIt)
{
    const OlvoFeedTable feeds = olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });
    ASSERT_TRUE(feeds.stitch && feeds.edf);

    Windows microscope;
    HVELCOR h = OpenVideoClass(microscope);
    ASSERT_TRUE(h);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return microscope.view.Count(wm::CaptureNewFrame) > 0; }));
    int width = 0, height = 0;
    ASSERT_TRUE(velcor_video_size(h, &width, &height));

    FrameClock clock;
    ASSERT_EQ(velcor_frame_pre(h, 1, &FrameClock::Hook, &clock), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double alone = clock.Interval();

    LiveUser stitch, edf;
    stitch.feed = feeds.stitch;
    stitch.object = ostimar_stitch_new(0, width, height, 0, &StitchResult, &StitchStatus, &stitch);
    edf.feed = feeds.edf;
    edf.object = ostimar_edf_new(0, &EdfReady, &EdfError, &edf);
    ASSERT_TRUE(stitch.object && edf.object);
    ASSERT_EQ(ostimar_stitch_start(stitch.object), 0);
    ASSERT_EQ(ostimar_edf_start(edf.object), 0);
    ASSERT_EQ(velcor_frame_pre(h, 1, &LiveUser::Hook, &stitch), 0);
    ASSERT_EQ(velcor_frame_pre(h, 1, &LiveUser::Hook, &edf), 0);

    Windows telescope;
    HVELCOR sky = OpenAstronomyCamera(telescope);
    StackUser stacking;
    if (sky) {
        stacking.stack = ostimar_livestack_new(2, 2, &StackUser::Result, &stacking);
        ASSERT_TRUE(stacking.stack);
        ostimar_livestack_setalign(stacking.stack, 1);
        ostimar_livestack_setnum(stacking.stack, 5);
        ASSERT_EQ(ostimar_livestack_start(stacking.stack), 0);
        ASSERT_EQ(velcor_start(sky, nullptr), 0);
        ASSERT_EQ(velcor_frame_inout(sky, &StackUser::Tap, &stacking, &stacking.route), 0);
    } else if (QFileInfo::exists(qEnvironmentVariable("NORVANE_BIN_DIR") + "/libwrenlox.so")) {
        ADD_FAILURE() << "libwrenlox.so is built but lists no astronomy camera";
    }

    clock.Restart();
    const auto end = Clock::now() + std::chrono::seconds(5);
    WaitUntil([&] { return Clock::now() >= end; }, 6000);
    const double running = clock.Interval();
    EXPECT_LE(running, alone * 1.1) << "alone " << alone << " ms, with the live objects " << running << " ms";
    EXPECT_GT(stitch.results.load(), 0);
    EXPECT_GT(edf.results.load(), 0);
    if (sky) {
        EXPECT_GT(stacking.inputs.load(), 0);
        EXPECT_GT(stacking.outputs.load(), 0);
        // Closing the source takes the tap with it; the stack stops after.
        velcor_free(sky);
        EXPECT_EQ(ostimar_livestack_stop(stacking.stack), 0);
        ostimar_livestack_delete(stacking.stack);
    }

    // Closing the microscope's source while the objects run: the views stop them
    // after their hooks are gone.
    velcor_free(h);
    stitch.WaitForFeeds();
    edf.WaitForFeeds();
    DibHandle panorama(ostimar_stitch_stop(stitch.object, 1, 1));
    EXPECT_TRUE(panorama);
    EXPECT_EQ(ostimar_edf_stop(edf.object), 0);
    const int stitched = stitch.results.load(), stacked = edf.results.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stitch.results.load(), stitched);
    EXPECT_EQ(edf.results.load(), stacked);
    ostimar_stitch_delete(stitch.object);
    ostimar_edf_delete(edf.object);
}

} // namespace
