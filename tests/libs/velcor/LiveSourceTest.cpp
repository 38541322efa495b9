// The capture library opened headless, as the live window opens it: each kind of
// source through the state road 0 -> 1 -> 2 -> 1 -> 3, its notices, and grabs
// compared with the known picture.

#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/EventLoop.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/PixelOps.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velcor_test;

namespace {

// Each test hands the addresses of both logs to the library as the two receivers of its notices,
// so a Windows must outlive the handle opened with it: the tests call velcor_free before it leaves
// scope.
struct Windows
{
    NoticeLog frame;
    NoticeLog view;
};

// The path and name are locals, so the pointers in the descriptor are good for the call of
// velcor_device and no longer. A kind the library does not know gives a null handle, as the test
// of bad files checks with kind 9.
HVELCOR OpenDevice(Windows& w, int kind, const QString& path, int subKind = 0)
{
    std::u16string p = path.toStdU16String();
    std::u16string name = u"test";
    VelcorSourceDesc desc{p.data(), name.data(), kind, subKind, nullptr};
    return velcor_device(&w.frame, &w.view, &desc);
}

// The state road every source takes, with the notices of a start.
void RunStateRoad(Windows& w, HVELCOR h)
{
    // The source must be freshly opened and is left running in state 1; the step to 3 is the
    // caller's, by velcor_stop or by the source's own end. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    EXPECT_EQ(velcor_get_state(h), 0);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    EXPECT_EQ(velcor_get_state(h), 1);
    // Waiting for the first frame notice also covers the two start notices, which are then checked
    // without a wait of their own: they have to arrive before any frame is announced.
    ASSERT_TRUE(WaitUntil([&] { return w.view.Count(wm::CaptureNewFrame) > 0; }));
    ASSERT_TRUE(w.view.Last(wm::CaptureStreamStarted));
    ASSERT_TRUE(w.frame.Last(wm::CaptureStreamStarted));
    int width = 0, height = 0;
    ASSERT_TRUE(velcor_video_size(h, &width, &height));
    EXPECT_EQ(w.view.Last(wm::CaptureStreamStarted)->wParam, WPARAM(width));
    EXPECT_EQ(w.view.Last(wm::CaptureStreamStarted)->lParam, LPARAM(height));
    EXPECT_TRUE(velcor_fsource(h));
    EXPECT_TRUE(velcor_fpreviewing(h));

    EXPECT_EQ(velcor_put_state(h, 2), 0);
    EXPECT_EQ(velcor_get_state(h), 2);
    // Paused still counts as previewing; it is the stop, in state 3, that ends it.
    EXPECT_TRUE(velcor_fpreviewing(h));
    EXPECT_EQ(velcor_put_state(h, 1), 0);
    EXPECT_EQ(velcor_get_state(h), 1);
}

std::vector<std::string> SimulatedKeys()
{
    // Each key is the tail of a device path and also the test's name suffix, so it must be unique
    // and made of letters, digits or underscores, as GoogleTest demands.
    return {"uvc", "fbs", "his1", "his5", "his10", "his20", "his45", "his60", "sam"};
}

class SimulatedCamera : public testing::TestWithParam<std::string>
{
};

TEST_P(SimulatedCamera, RunsTheStateRoadAndGrabsThePattern)
{
    Windows w;
    const QString path = QStringLiteral("sim:vid_5a50&pid_0000#") + QString::fromStdString(GetParam());
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, path);
    ASSERT_TRUE(h);
    RunStateRoad(w, h);

    VelcorFrameInfo info{};
    // The source is running, so which frame this gets depends on timing. The sequence number that
    // comes with the pixels says which pattern to draw for the comparison.
    DibHandle dib = Grab(h, VELCOR_FORMAT_RGB24, &info);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biWidth, 640);
    EXPECT_EQ(dib->biHeight, 480);
    EXPECT_EQ(dib->biBitCount, 24);
    ASSERT_TRUE(info.flags & VELCOR_FRAMEINFO_TIME);
    EXPECT_TRUE(SamePixels(dib.get(), PatternRows(640, 480, info.sequence)))
        << "largest difference " << MaxDifference(dib.get(), PatternRows(640, 480, info.sequence));

    // A stopped source stays at 3 and does not go back to 0. The handle still answers until
    // velcor_free.
    EXPECT_EQ(velcor_stop(h, 0), 0);
    EXPECT_EQ(velcor_get_state(h), 3);
    EXPECT_FALSE(velcor_fpreviewing(h));
    velcor_free(h);
}

INSTANTIATE_TEST_SUITE_P(EachBridge, SimulatedCamera, testing::ValuesIn(SimulatedKeys()),
                         [](const auto& info) { return info.param; });

TEST(LiveSource, GrabFormatsAndTheirBlocks)
{
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    // The pause below needs a frame to hold, so it waits until one can be grabbed. Without the
    // pause the two grabs could come from different frames and their samples could not be
    // compared.
    ASSERT_TRUE(WaitUntil([&] { return velcor_can_grab(h, VELCOR_FORMAT_RGB24) != 0; }));
    ASSERT_EQ(velcor_put_state(h, 2), 0); // hold one frame for both grabs

    VelcorFrameInfo info{};
    DibHandle rgb24 = Grab(h, VELCOR_FORMAT_RGB24, &info);
    DibHandle rgb48 = Grab(h, VELCOR_FORMAT_RGB48);
    ASSERT_TRUE(rgb24 && rgb48);
    EXPECT_EQ(rgb48->biBitCount, 48);
    // A row of 640 pixels at 6 bytes is 3840 bytes, already a multiple of 4, so there is no
    // padding and the picture takes 3840 * 480 = 1843200 bytes.
    EXPECT_EQ(rgb48->biSizeImage, DibStride(640, 48) * 480);
    // Each 16-bit sample is the 8-bit one at full scale.
    const auto* wide = reinterpret_cast<const std::uint16_t*>(DibBits(rgb48.get()));
    const std::uint8_t* narrow = DibBits(rgb24.get());
    // The factor 257 repeats the byte in both halves: 0x5A becomes 0x5A5A, and 255 becomes 65535,
    // the full scale. One index serves both pictures because neither has row padding; the last one
    // is sample 7 of stored row 100.
    for (int i : {0, 1, 2, 999, 640 * 3 * 100 + 7})
        EXPECT_EQ(wide[i], narrow[i] * 257) << "sample " << i;

    // A video-class camera has no mosaic, and a short buffer is refused untouched.
    EXPECT_FALSE(velcor_can_grab(h, VELCOR_FORMAT_RAW));
    // 40 bytes for the header and two for each pixel, so that the refusal comes from the format
    // and not from a lack of room.
    DibHandle raw(DibAllocate(40 + 640 * 480 * 2));
    EXPECT_LT(velcor_grab(h, raw.get(), nullptr, 640 * 480 * 2, VELCOR_FORMAT_RAW, 0, 0, 0, 0, 0), 0);
    DibHandle small(DibAllocate(40 + 100));
    // The picture needs 1920 * 480 = 921600 bytes and 100 are offered. The header's biSize still
    // being 0 afterwards shows that the size is checked before anything is written.
    EXPECT_EQ(velcor_grab(h, small.get(), nullptr, 100, VELCOR_FORMAT_RGB24, 0, 0, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(small->biSize, 0u);
    velcor_free(h);
}

TEST(LiveSource, StillsArriveAsDeviceCaptureRequests)
{
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    ASSERT_TRUE(velcor_has_still(h));
    int sw = 0, sh = 0;
    ASSERT_TRUE(velcor_still_size(h, &sw, &sh));
    EXPECT_EQ(sw, 2592);
    EXPECT_EQ(sh, 1944);
    // The last argument comes back as the lParam of the notice, which lets the receiver tell which
    // request a still belongs to.
    ASSERT_EQ(velcor_grab_still(h, 0, 2), 0);
    ASSERT_TRUE(WaitUntil([&] { return w.view.Count(wm::CaptureDeviceTrigger) == 1; }));
    EXPECT_EQ(w.view.Last(wm::CaptureDeviceTrigger)->lParam, 2);
    VelcorFrameInfo info{};
    // The last argument asks for the still instead of the live frame, so the pattern is drawn at
    // 2592 x 1944. The still carries its own sequence number, which picks the pattern.
    DibHandle still = Grab(h, VELCOR_FORMAT_RGB24, &info, true);
    ASSERT_TRUE(still);
    EXPECT_TRUE(SamePixels(still.get(), PatternRows(2592, 1944, info.sequence)));
    velcor_free(h);
}

TEST(LiveSource, ASlowWindowGetsOneFrameNoticeAndNoCaptureIsLost)
{
    // The callback takes no argument and captures nothing, so what it shares with the test has to
    // be static, and atomic where it is written while the test thread reads it.
    static std::atomic<int> triggered{0};
    static std::atomic<int> grabbedInOrder{0};
    static std::atomic<std::uint32_t> lastSequence{0};
    static HVELCOR handle = nullptr;
    // Statics keep their values when the test is repeated in one process. lastSequence needs no
    // reset, because the first capture, with triggered still 0, is not compared with it.
    triggered = grabbedInOrder = 0;
    VelcorInitRecord record{};
    record.triggeredCapture = [] {
        // The triggered frame is the current one while the callback runs.
        VelcorFrameInfo info{};
        DibHandle dib = Grab(handle, VELCOR_FORMAT_RGB24, &info);
        // Sequences 41, 42, 44 would give three captures but two in order, as 44 is not 42 + 1. A
        // grab that fails is not counted either, so the two totals agree only if no capture was
        // missed.
        if (dib && (triggered == 0 || info.sequence == lastSequence + 1))
            ++grabbedInOrder;
        lastSequence = info.sequence;
        // Counted last, so that once the test reads n here, the grabs and sequences of those n
        // captures are already recorded.
        ++triggered;
    };
    velcor_init(&record);

    Windows w;
    handle = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(handle, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(handle) != 0; }));
    // The callback grabs through the static handle, so the loop is switched on after that has been
    // set and the source has delivered a frame.
    ASSERT_EQ(velcor_put_trigger(handle, 1, 2), 0); // a software-trigger loop: every frame is a capture

    // The UI thread is busy (it handles no events) while ten frames are captured:
    // the captures do not wait for it, and it gets one notice for them all.
    w.view.notices.clear();
    // A plain sleeping loop keeps this thread from handling events. The limit of 30 seconds ends
    // it if captures stall, and the check after it then reports the shortfall.
    const auto until = DeadlineIn(std::chrono::seconds(30));
    while (triggered.load() < 10 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(triggered.load(), 10) << "captures went on while the UI thread was busy";
    QCoreApplication::processEvents();
    // Zero passes as well: the check is that notices do not pile up, one for each of the ten or
    // more frames.
    EXPECT_LE(w.view.Count(wm::CaptureNewFrame), 1);

    // The trigger is switched off and the source freed before the totals are compared, so that no
    // capture falls between the reading of one counter and the other.
    velcor_put_trigger(handle, 0, 0);
    velcor_free(handle);
    EXPECT_EQ(grabbedInOrder.load(), triggered.load()) << "every triggered frame grabbed, none skipped";
    // Later tests share this process, and the callback would grab through a handle that has been
    // freed.
    record.triggeredCapture = nullptr;
    velcor_init(&record);
}

TEST(LiveSource, FrameHooksChangeWhatIsShownAndRemovalWaits)
{
    // The hook writes these while the test thread reads them, hence the atomics. The state lives
    // on this test's stack, so the hook must be removed before the test returns.
    struct HookState
    {
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    } state;
    // Here bits counts one channel, so a pixel takes three times as many; the tap further down
    // gets the bits of a whole pixel.
    const VelcorFrameHook paint = [](void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                     std::int32_t bits) {
        auto* s = static_cast<HookState*>(user);
        s->inside = true;
        // The fill covers row padding too, and as every byte is 0x5A the later checks may read any
        // offset.
        std::memset(pixels, 0x5A, DibStride(width, bits * 3) * std::size_t(height));
        ++s->calls;
        // The long stay inside makes it practical for the test to catch the hook running and to
        // remove it at that moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s->inside = false;
    };
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_EQ(velcor_frame_pre(h, 1, paint, &state), 0);
    // A second call means that the first has returned, so a wholly painted frame has been through
    // the hook before the grab.
    ASSERT_TRUE(WaitUntil([&] { return state.calls.load() >= 2; }));
    DibHandle dib = Grab(h);
    ASSERT_TRUE(dib);
    EXPECT_EQ(DibBits(dib.get())[0], 0x5A);
    EXPECT_EQ(DibBits(dib.get())[640 * 3 * 200 + 30], 0x5A);

    ASSERT_TRUE(WaitUntil([&] { return state.inside.load(); }));
    ASSERT_EQ(velcor_frame_pre(h, 0, paint, nullptr), 0); // removed while it runs
    EXPECT_FALSE(state.inside.load());
    // The count is read after the removal, then given three times the hook's own 50 ms in which a
    // late call would show.
    const int after = state.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(state.calls.load(), after);
    velcor_free(h);
}

class VideoFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("pattern.mkv");
        // Twenty frames of 320 x 240 at 25 a second. FFV1 is lossless, which is why grabs can be
        // compared with the pattern exactly. If this fails, GoogleTest skips the test body.
        ASSERT_TRUE(MakePatternVideo(path, 320, 240, 20, 25, {"-c:v", "ffv1"}));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(VideoFile, PlaysToItsEndAndGrabsEqualTheFile)
{
    Windows w;
    const std::u16string p = path.toStdU16String();
    HVELCOR h = velcor_file(&w.frame, &w.view, p.c_str());
    ASSERT_TRUE(h);
    RunStateRoad(w, h);
    std::int64_t duration = 0;
    ASSERT_EQ(velcor_get_seek(h, &duration), 0);
    // One frame lasts 10000000 / 25 = 400000 units, so the whole is 8000000. A difference of one
    // frame is allowed.
    EXPECT_NEAR(double(duration), 20 * 400000.0, 400000.0); // 20 frames at 25 a second, 100 ns units

    EXPECT_EQ(velcor_put_state(h, 2), 0);
    VelcorFrameInfo info{};
    DibHandle dib = Grab(h, VELCOR_FORMAT_RGB24, &info);
    ASSERT_TRUE(dib);
    EXPECT_TRUE(SamePixels(dib.get(), PatternRows(320, 240, info.sequence))) << "frame " << info.sequence;

    // Stepping shows the next frame of the file and stays paused.
    const std::uint32_t before = info.sequence;
    // The step needs a frame left to go to, so the pause above has to fall before the last one;
    // the file plays for 0.8 seconds in all.
    ASSERT_EQ(velcor_step(h), 0);
    ASSERT_TRUE(WaitUntil([&] {
        VelcorFrameInfo now{};
        return Grab(h, VELCOR_FORMAT_RGB24, &now) && now.sequence == before + 1;
    }));
    EXPECT_EQ(velcor_get_state(h), 2);

    EXPECT_EQ(velcor_put_state(h, 1), 0);
    // Nothing stops the file here: state 3 comes from reaching the end. The notice is waited for
    // separately, since it may reach the window later than the state changes.
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_state(h) == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return w.view.Last(wm::CaptureMessage3) != nullptr; }));
    EXPECT_EQ(w.view.Last(wm::CaptureMessage3)->wParam, WPARAM(VELCOR_CAPTURE_SOURCE_ENDED));
    VelcorFrameInfo last{};
    ASSERT_TRUE(Grab(h, VELCOR_FORMAT_RGB24, &last));
    // Frames count from 0, so the twentieth is 19, and it can still be grabbed after the end.
    EXPECT_EQ(last.sequence, 19u);

    // A file at its end plays again from the start.
    EXPECT_EQ(velcor_put_state(h, 1), 0);
    // The picture stood at 19, so any number below 10 proves a return to the start. The exact
    // frame depends on when the grab happens.
    ASSERT_TRUE(WaitUntil([&] {
        VelcorFrameInfo now{};
        return Grab(h, VELCOR_FORMAT_RGB24, &now) && now.sequence < 10;
    }));
    velcor_free(h);
}

TEST_F(VideoFile, SeekingMovesAPausedFile)
{
    Windows w;
    const std::u16string p = path.toStdU16String();
    HVELCOR h = velcor_file(&w.frame, &w.view, p.c_str());
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    ASSERT_EQ(velcor_put_state(h, 2), 0);
    // 12 * 400000 = 4800000 units, or 0.48 seconds, is where frame 12 begins.
    ASSERT_EQ(velcor_put_pos(h, 12 * 400000), 0);
    ASSERT_TRUE(WaitUntil([&] {
        VelcorFrameInfo now{};
        return Grab(h, VELCOR_FORMAT_RGB24, &now) && now.sequence == 12;
    }));
    EXPECT_NEAR(double(velcor_get_pos(h)), 12 * 400000.0, 1.0);
    // Two seeks in a row, as Home and a page step in the seek slider give: the
    // file shows the second place, however the reader's thread meets them (the
    // pauses between the two sweep the time the first seek takes).
    for (int round = 0; round < 40; ++round) {
        // This gives 2 to 16: round 0 seeks 2, round 14 seeks 16, round 15 seeks 2 again. It is
        // never 0, the first seek's place, and differs from the round before, so a leftover
        // picture cannot pass for the right one.
        const std::uint32_t second = 2 + std::uint32_t(round % 15);
        ASSERT_EQ(velcor_put_pos(h, 0), 0);
        // From 0 in the first round to 780 microseconds in the last.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 20));
        ASSERT_EQ(velcor_put_pos(h, second * 400000), 0);
        ASSERT_TRUE(WaitUntil([&] {
            VelcorFrameInfo now{};
            return Grab(h, VELCOR_FORMAT_RGB24, &now) && now.sequence == second;
        })) << "round " << round << ", at " << velcor_get_pos(h);
    }
    EXPECT_EQ(velcor_get_state(h), 2);
    EXPECT_EQ(velcor_put_speed(h, 5), E_INVALIDARG);
    EXPECT_EQ(velcor_put_speed(h, 2), 0);
    EXPECT_EQ(velcor_get_speed(h), 2);
    velcor_free(h);
}

TEST(LiveSource, BadFilesGiveTheCodesTheLiveWindowTellsApart)
{
    QTemporaryDir dir;
    QFile garbage(dir.filePath("notavideo.avi"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QFile locked(dir.filePath("locked.mkv"));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("x");
    locked.close();
    locked.setPermissions(QFileDevice::Permissions());

    // (An administrator reads the locked file anyway, and finds no video in it.)
    const bool lockedReadable = QFileInfo(locked.fileName()).isReadable();
    const struct
    {
        QString path;
        HRESULT code;
    } cases[] = {
        {dir.filePath("missing.mp4"), VELCOR_E_NOT_FOUND},
        {dir.filePath("notavideo.avi"), VELCOR_E_UNSUPPORTED},
        {dir.filePath("locked.mkv"), lockedReadable ? VELCOR_E_UNSUPPORTED : VELCOR_E_NOT_FOUND},
        {dir.path(), VELCOR_E_NOT_FOUND},
    };
    for (const auto& c : cases) {
        Windows w;
        const std::u16string p = c.path.toStdU16String();
        HVELCOR h = velcor_file(&w.frame, &w.view, p.c_str());
        // Even a missing file gives a handle: opening takes just the name, and the file's trouble
        // shows as the code of velcor_start. State 0 then remains, and a grab fails because there
        // is no frame.
        ASSERT_TRUE(h) << c.path.toStdString();
        EXPECT_EQ(velcor_start(h, nullptr), c.code) << c.path.toStdString();
        EXPECT_EQ(velcor_get_state(h), 0);
        EXPECT_FALSE(velcor_fsource(h));
        DibHandle dib(DibAllocate(100));
        EXPECT_LT(velcor_grab(h, dib.get(), nullptr, 60, 0, 0, 0, 0, 0, 0), 0);
        velcor_free(h);
    }
    // Records the library cannot use at all give no handle.
    Windows w;
    EXPECT_FALSE(velcor_device(&w.frame, &w.view, nullptr));
    EXPECT_FALSE(velcor_file(&w.frame, &w.view, nullptr));
    EXPECT_FALSE(OpenDevice(w, 9, "x"));
    // A stale handle is refused, not followed.
    EXPECT_EQ(velcor_get_state(reinterpret_cast<HVELCOR>(&w)), 0);
    // State 0 is also what a source that was not started reports, so it is the failing start that
    // shows the refusal.
    EXPECT_LT(velcor_start(reinterpret_cast<HVELCOR>(&w), nullptr), 0);
}

TEST(LiveSource, AnMjpegStreamRunsAndEndsWhenItStops)
{
    // Declared before the source is opened, so the server is still there when the source is freed.
    MjpegTestServer server(320, 240, 40, 20);
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_URL, QStringLiteral("http://127.0.0.1:%1/stream").arg(server.Port()));
    ASSERT_TRUE(h);
    RunStateRoad(w, h);
    VelcorFrameInfo info{};
    DibHandle dib = Grab(h, VELCOR_FORMAT_RGB24, &info);
    ASSERT_TRUE(dib);
    // JPEG at quality 100 keeps the pattern within a few levels; frame n of the
    // stream is pattern frame n.
    EXPECT_LE(MaxDifference(dib.get(), PatternRows(320, 240, info.sequence)), 48);
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_state(h) == 3; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return w.view.Last(wm::CaptureMessage3) != nullptr; }));
    // CaptureMessage3 carries several events; its wParam says which. Here it is the end of the
    // source, in the broadcast test the broadcast.
    EXPECT_EQ(w.view.Last(wm::CaptureMessage3)->wParam, WPARAM(VELCOR_CAPTURE_SOURCE_ENDED));
    velcor_free(h);

    // Nobody listening: the start fails with a code and leaves state 0.
    Windows none;
    HVELCOR refused = OpenDevice(none, VELCOR_KIND_URL, QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_LT(velcor_start(refused, nullptr), 0);
    EXPECT_EQ(velcor_get_state(refused), 0);
    velcor_free(refused);
}

} // namespace

namespace {

int FreePort()
{
    // The port is left 0 in the address, which makes the system choose a free one at bind;
    // getsockname then reads it back. The socket is closed before returning so that the broadcast
    // can take the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(LiveSource, ABroadcastIsAStreamOthersCanOpen)
{
    const int port = FreePort();
    // Set before velcor_start_broadcast, which takes no port of its own; the viewer below connects
    // to the same number.
    velcor::LibrarySettings::Instance().SetInt("BroadcastPort", port);
    Windows camera;
    HVELCOR h = OpenDevice(camera, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    ASSERT_EQ(velcor_start_broadcast(h), 0);
    EXPECT_TRUE(velcor_fbroadcasting(h));
    ASSERT_TRUE(WaitUntil([&] { return camera.view.Last(wm::CaptureMessage3) != nullptr; }));
    EXPECT_EQ(camera.view.Last(wm::CaptureMessage3)->wParam, WPARAM(VELCOR_CAPTURE_BROADCAST));

    Windows viewer;
    HVELCOR stream = OpenDevice(viewer, VELCOR_KIND_STREAM, QStringLiteral("http://127.0.0.1:%1/").arg(port));
    ASSERT_EQ(velcor_start(stream, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(stream) != 0; }));
    int w = 0, hh = 0;
    ASSERT_TRUE(velcor_video_size(stream, &w, &hh));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hh, 480);

    // The broadcast ends: so does the stream that shows it.
    ASSERT_EQ(velcor_stop_broadcast(h), 0);
    EXPECT_FALSE(velcor_fbroadcasting(h));
    // The camera itself still runs; the viewer's source reaches 3 because its stream ended,
    // without a call on its handle.
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_state(stream) == 3; }, 15000));
    velcor_free(stream);
    velcor_free(h);
}

} // namespace

namespace {

// The pattern frame as the library shows it after its own processing.
std::vector<std::uint8_t> Processed(std::uint32_t sequence, int x, int y, int w, int h, bool flipH, bool grey)
{
    const std::vector<std::uint8_t> full = PatternRows(640, 480, sequence);
    const std::size_t inStride = DibStride(640, 24), outStride = DibStride(w, 24);
    std::vector<std::uint8_t> out(outStride * std::size_t(h));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Mirrored, column 0 takes the region's right edge: with x = 101 and w = 200 it reads
            // column 300, and column 199 reads 101.
            const int sx = flipH ? x + w - 1 - col : x + col;
            // Rows are stored bottom-up, so row 50 from the top lies at stored row 479 - 50 = 429,
            // and the first output row goes to stored row h - 1.
            const std::uint8_t* p = full.data() + inStride * std::size_t(479 - (y + row)) + std::size_t(sx) * 3;
            std::uint8_t* q = out.data() + outStride * std::size_t(h - 1 - row) + std::size_t(col) * 3;
            for (int c = 0; c < 3; ++c)
                q[c] = grey ? std::uint8_t(velcor::Luma(p[0], p[1], p[2])) : p[c];
        }
    return out;
}

TEST(LiveSource, RegionFlipsAndGreyAreAppliedByTheLibrary)
{
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fsource(h) != 0; }));
    // 600 + 100 = 700 goes past the width of 640.
    EXPECT_EQ(velcor_put_roi(h, 600, 0, 100, 100), E_INVALIDARG); // beyond the video
    ASSERT_EQ(velcor_put_roi(h, 100, 50, 201, 121), 0);
    ASSERT_EQ(velcor_put_size(h, 200, 120), 0); // the program shows odd sizes one smaller
    ASSERT_EQ(velcor_put_flip(h, 1, 1), 0);
    ASSERT_EQ(velcor_put_chrome(h, 1), 0);
    EXPECT_EQ(velcor_get_flip(h), 1);
    EXPECT_EQ(velcor_get_chrome(h), 1);
    std::int32_t rx = 0, ry = 0, rw = 0, rh = 0;
    ASSERT_EQ(velcor_get_roi(h, &rx, &ry, &rw, &rh), 0);
    // The region is reported as it was set; the size of 200 given after it does not change it.
    EXPECT_EQ(rw, 201);

    DibHandle dib;
    VelcorFrameInfo info{};
    // Frames made before the settings may still be current. One of 640 x 480 does not fit the
    // block and is refused, so the loop goes on until a grab succeeds at 200 columns.
    ASSERT_TRUE(WaitUntil([&] {
        dib.reset(DibAllocate(40 + DibStride(200, 24) * 120));
        return velcor_grab(h, dib.get(), &info, std::uint32_t(DibStride(200, 24) * 120), 0, 0, 0, 0, 0, 0) == 0 &&
               dib->biWidth == 200;
    }));
    EXPECT_EQ(dib->biHeight, 120);
    // The region is cut first (201 x 121 from 100, 50), mirrored, cut to 200 x 120.
    const auto expected = Processed(info.sequence, 100 + 1, 50, 200, 120, true, true);
    // The region's columns 100 to 300 run from 300 down to 100 once mirrored, and the cut to 200
    // drops the last, column 100. That is why the expected picture starts at 101; cutting before
    // mirroring would give 100 to 299.
    EXPECT_TRUE(SamePixels(dib.get(), expected)) << "largest difference " << MaxDifference(dib.get(), expected);
    ASSERT_EQ(velcor_put_roi(h, 0, 0, 0, 0), 0);
    velcor_free(h);
}

TEST(LiveSource, TheTapSeesEveryFrameAndItsRouteReplacesTheLiveOnes)
{
    // The callback reaches both members through its context pointer: it counts frames and sends
    // its picture back through the route that velcor_frame_inout filled in.
    struct Tap
    {
        std::atomic<int> frames{0};
        VelcorOutputRoute route{};
    } tap;
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_EQ(velcor_frame_inout(h,
                                 [](void* context, const std::uint8_t* pixels, std::int32_t width,
                                    std::int32_t height, std::int32_t bits) {
                                     // Here bits is that of a whole pixel, so it goes to DibStride
                                     // and back through the route unchanged.
                                     auto* t = static_cast<Tap*>(context);
                                     ++t->frames;
                                     // Hand back a processed picture: all grey 77.
                                     std::vector<std::uint8_t> out(DibStride(width, bits) * std::size_t(height), 77);
                                     t->route.put(t->route.route, out.data(), width, height, bits);
                                     (void)pixels;
                                 },
                                 &tap, &tap.route),
              0);
    ASSERT_TRUE(tap.route.put);
    ASSERT_TRUE(WaitUntil([&] { return tap.frames.load() >= 2; }));
    DibHandle routed = Grab(h);
    ASSERT_TRUE(routed);
    EXPECT_EQ(DibBits(routed.get())[1000], 77);
    ASSERT_EQ(velcor_frame_inout(h, nullptr, nullptr, nullptr), 0);
    const int after = tap.frames.load();
    // Waiting for a picture without the 77 shows that live frames flow again. The unchanged count
    // below then means that they passed without the tap, not that no frame came.
    ASSERT_TRUE(WaitUntil([&] {
        DibHandle live = Grab(h);
        return live && DibBits(live.get())[1000] != 77;
    }));
    EXPECT_EQ(tap.frames.load(), after);
    velcor_free(h);
}

// The live stack is stopped after its source closed, and may hand back a last
// frame through the route in between: it is dropped, not written into the freed
// source (which a sanitizer build would report).
TEST(LiveSource, AFrameRoutedBackAfterTheSourceClosedIsDropped)
{
    VelcorOutputRoute route{};
    Windows w;
    HVELCOR h = OpenDevice(w, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_EQ(velcor_frame_inout(
                  h, [](void*, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t) {}, nullptr, &route),
              0);
    ASSERT_TRUE(route.put);
    // Freed with the tap still in place, so the test is left holding a route whose source is gone.
    velcor_free(h);
    // A new source may take the freed one's place; it has no tap, so a stray
    // frame is not shown there either.
    Windows other;
    HVELCOR next = OpenDevice(other, VELCOR_KIND_VIDEO_CLASS, "sim:vid_5a50&pid_0100#uvc");
    ASSERT_EQ(velcor_start(next, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return bool(Grab(next)); }));
    // 64 x 48 is unlike the camera's 640 x 480, so the width alone shows whether the stray frame
    // got in.
    const std::vector<std::uint8_t> grey(DibStride(64, 24) * 48, 77);
    route.put(route.route, grey.data(), 64, 48, 24);
    // Events are handled for a while first, so that a frame wrongly accepted would have become the
    // current one by the grab.
    ProcessEvents(50);
    DibHandle live = Grab(next);
    ASSERT_TRUE(live);
    EXPECT_NE(live->biWidth, 64);
    velcor_free(next);
}

} // namespace
