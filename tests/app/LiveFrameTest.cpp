// Live windows opened on simulated cameras and closed while frames arrive, as
// a user opens and closes the live window again and again. The capture library's
// callbacks (a triggered capture on every frame, the program's demosaicing of the
// raw frames) reach a window only while it is whole, and its source ends with it.
// The callbacks reach the window through recorders of the test's own in place of
// the program's capture step.
// In a NORVANE_TSAN build the same cycles show that nothing the callbacks read
// races with the window's teardown.

#include "core/BrandInfo.h"
#include "app/CaptureContract.h"
#include "core/LiveFrameAccess.h"
#include "core/LiveFrameSlot.h"
#include "core/ProgramSettings.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/velcor.h"
#include "tests/support/EventLoop.h"
#include "view/PlaybackFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// A count kept with relaxed atomics: counting puts no order between the threads,
// so under the thread sanitizer only the live window's own guarantees order the
// callbacks before the window's teardown.
class RelaxedCount
{
public:
    void Add() { m_value.fetch_add(1, std::memory_order_relaxed); }
    operator int() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_value{0};
};

// What the live window's callbacks saw.
struct CallbackLog
{
    RelaxedCount captures;
    RelaxedCount optionReads;
    // Calls that found a window no longer whole, or without its source.
    RelaxedCount brokenWindows;
};
CallbackLog g_log;

HVELCOR SourceOf(CScopeFrame* frame)
{
    auto* video = qobject_cast<CVideoFrame*>(frame);
    HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    if (!handle)
        g_log.brokenWindows.Add();
    return handle;
}

// The triggered-capture step as the live window takes it: the triggered frame is
// grabbed from the window's source on the frame thread.
void GrabTriggeredFrame(CScopeFrame* frame)
{
    HVELCOR handle = SourceOf(frame);
    int width = 0, height = 0;
    if (!handle || !velcor_video_size(handle, &width, &height))
        return;
    const std::size_t bytes = DibStride(width, 24) * std::size_t(height);
    DibHandle dib(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    if (dib && velcor_grab(handle, dib.get(), nullptr, std::uint32_t(bytes), VELCOR_FORMAT_RGB24, 0, 0, 0, 0, 0) >= 0)
        g_log.captures.Add();
}

// Reads an option of the window's camera object, as the demosaicing asks for it.
bool ReadCameraOption(CScopeFrame* frame, int option, int& value)
{
    HVELCOR handle = SourceOf(frame);
    auto* camera = handle ? static_cast<camsdk::ICameraDevice*>(velcor_get_interface(handle, nullptr)) : nullptr;
    if (!camera)
        return false;
    const bool read = camera->GetOption(unsigned(option), &value) >= 0;
    camera->Release();
    g_log.optionReads.Add();
    return read;
}

// The live window's entries the callbacks go through: the recorders above in
// place of the program's capture step and option read.
LiveFrameAccess RecordingAccess()
{
    LiveFrameAccess access;
    access.runTriggeredCapture = &GrabTriggeredFrame;
    access.readCameraOption = &ReadCameraOption;
    return access;
}
const LiveFrameAccess g_access = RecordingAccess();
// The live frame the test's windows enter and the record's callbacks visit: the
// library calls back with no context.
const std::shared_ptr<LiveFrameSlot> g_liveFrame = std::make_shared<LiveFrameSlot>();

// The record's two callbacks that reach the live window, through the entries above.
void TriggeredCapture()
{
    RunLiveTriggeredCapture(*g_liveFrame, g_access);
}

std::int32_t Demosaic(std::uint32_t a0, std::int32_t a1, std::int32_t a2, const void* a3, void* a4, std::uint32_t a5,
                      std::uint32_t a6)
{
    return DemosaicForLiveFrame(*g_liveFrame, g_access, a0, a1, a2, a3, a4, a5, a6);
}

class LiveFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // One colour camera with raw frames.
        qputenv("WRENLOX_MODELS", "SCM1200C");
        brand.wrenloxSdk = QStringLiteral("libwrenlox.so");
        VelcorInitRecord record = MakeCaptureContractRecord(brand, false, false, nullptr, true);
        ASSERT_EQ(record.triggeredCapture, &OnTriggeredCapture);
        ASSERT_EQ(record.demosaic, &DemosaicCallback);
        record.triggeredCapture = &TriggeredCapture;
        record.demosaic = &Demosaic;
        velcor_init(&record);

        VelcorSourceDesc* list = velcor_enum_device();
        for (VelcorSourceDesc* d = list; d && d->path; ++d)
            if (d->kind == VELCOR_KIND_CAMERA_SDK) {
                path = d->path;
                name = d->name ? d->name : u"";
                model = d->model;
                break;
            }
        velcor_free_dsvi(list);
        ASSERT_FALSE(path.empty()) << "the simulated camera SDK lists no camera";
    }

    void TearDown() override
    {
        const VelcorInitRecord none{};
        velcor_init(&none);
    }

    // Opens a source in `frame`, which takes over its handle, and starts it with
    // every frame a triggered capture. The video-class camera of the library's own
    // simulation opens fast; the colour camera of the camera SDK delivers raw
    // frames, which the program demosaics, reading the camera's option through
    // the window.
    void OpenSource(CVideoFrame* frame, bool cameraSdk)
    {
        std::u16string videoClassPath = u"sim:vid_5a50&pid_0100#uvc", videoClassName = u"uvc";
        VelcorSourceDesc desc = cameraSdk
                                    ? VelcorSourceDesc{path.data(), name.data(), VELCOR_KIND_CAMERA_SDK, 0, model}
                                    : VelcorSourceDesc{videoClassPath.data(), videoClassName.data(),
                                                       VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
        HVELCOR handle = velcor_device(frame, frame->View(), &desc);
        ASSERT_TRUE(handle);
        frame->SetCaptureHandle(handle);
        if (cameraSdk) {
            auto* camera = static_cast<camsdk::ICameraDevice*>(velcor_get_interface(handle, nullptr));
            ASSERT_TRUE(camera);
            camera->SetResolution(unsigned(camera->GetResolutionCount() - 1)); // the smallest
            camera->Release();
        }
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        if (cameraSdk) {
            ASSERT_EQ(velcor_put_capture(handle, VELCOR_FORMAT_RAW), 0);
        }
        ASSERT_EQ(velcor_put_trigger(handle, 1, 2), 0);
    }

    BrandInfo brand;
    ProgramSettings settings;
    std::u16string path, name;
    void* model = nullptr;
};

TEST_F(LiveFrameTest, WindowsClosedWhileFramesArriveAreNotReachedAfterwards)
{
    constexpr int kCycles = 16;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Both kinds of video window (a playback window comes apart from its most
        // derived part first); every fourth one on the camera SDK's camera.
        const bool playback = cycle % 2 == 1;
        const bool cameraSdk = cycle % 4 == 3;
        SCOPED_TRACE(testing::Message() << "cycle " << cycle << (playback ? ", playback window" : "")
                                        << (cameraSdk ? ", camera SDK" : ""));
        WindowOffers offers;
        offers.liveFrame = g_liveFrame;
        CVideoFrame* frame = playback ? new CPlaybackFrame(settings, offers) : new CVideoFrame(settings, offers);
        ASSERT_EQ(g_liveFrame->Get(), frame);
        OpenSource(frame, cameraSdk);
        if (HasFatalFailure()) {
            delete frame;
            return;
        }
        const int captures = g_log.captures, reads = g_log.optionReads;
        ASSERT_TRUE(WaitUntil([&] {
            return g_log.captures >= captures + 2 && (!cameraSdk || g_log.optionReads >= reads + 2);
        })) << g_log.captures - captures << " captures and " << g_log.optionReads - reads << " option reads";

        // Closed while the source runs, right after a callback has used the window:
        // once the window is gone its source is gone too, so no callback comes after.
        const int lastSeen = g_log.captures;
        ASSERT_TRUE(WaitUntil([&] { return g_log.captures > lastSeen; }, 10000, WhileWaiting::Spin));
        HVELCOR handle = frame->CaptureHandle();
        delete frame;
        EXPECT_EQ(g_liveFrame->Get(), nullptr);
        const int capturesAtClose = g_log.captures, readsAtClose = g_log.optionReads;
        EXPECT_EQ(velcor_get_state(handle), 0) << "the source was freed with its window";
        QCoreApplication::processEvents(); // notices still queued for the window are dropped
        EXPECT_EQ(g_log.captures, capturesAtClose);
        EXPECT_EQ(g_log.optionReads, readsAtClose);
    }
    EXPECT_EQ(g_log.brokenWindows, 0);
}

} // namespace
