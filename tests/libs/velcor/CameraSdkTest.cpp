// Cameras of the two SDKs through the library, loaded by name as the program
// loads them. The build puts the SDKs beside the test programs; only where they
// are absent are these tests skipped. An SDK that is there but does not load, or
// lists no camera, fails them.

#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/SkipOrFail.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/sources/CameraSdks.h"
#include "libs/velcor/sources/DeviceWatcher.h"
#include "libs/velcor/sources/NetworkCameraSource.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace velcor_test;

namespace {

// The first listed device of that kind (its path is kept in `path`).
bool FindDevice(int kind, std::u16string& path, std::u16string& name, void*& model)
{
    VelcorSourceDesc* list = velcor_enum_device();
    bool found = false;
    for (VelcorSourceDesc* d = list; d && d->path && !found; ++d)
        if (d->kind == kind) {
            path = d->path;
            name = d->name ? d->name : u"";
            model = d->model;
            found = true;
        }
    velcor_free_dsvi(list);
    return found;
}

// The SDK file where the build puts it (and where the loader looks).
QString BuiltSdk(const char* fileName)
{
    return qEnvironmentVariable("NORVANE_BIN_DIR") + '/' + QLatin1String(fileName);
}

class CameraSdks : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("WRENLOX_MODELS", "all");
        qputenv("QUORBEL_MODELS", "all");
        record.cameraSdkFile = u"libwrenlox.so";
        record.networkSdkFile = u"libquorbel.so";
        record.networkCameras = 1;
        velcor_init(&record);
    }
    VelcorInitRecord record{};
};

TEST_F(CameraSdks, ACameraOfTheCameraSdkRunsAndHandsOutItsObject)
{
    std::u16string path, name;
    void* model = nullptr;
    if (!FindDevice(VELCOR_KIND_CAMERA_SDK, path, name, model)) {
        if (!QFileInfo::exists(BuiltSdk("libwrenlox.so")))
            SkipOrFailWithoutTool("the camera SDK is not built beside the program");
        FAIL() << "libwrenlox.so is built but lists no camera: it did not load or enumerated nothing";
    }
    EXPECT_TRUE(model);
    NoticeLog frame, view;
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_CAMERA_SDK, 0, model};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_TRUE(h);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureNewFrame) > 0; }));
    EXPECT_TRUE(view.Last(wm::CaptureStreamStarted));

    auto* camera = static_cast<camsdk::ICameraDevice*>(velcor_get_interface(h, nullptr));
    ASSERT_TRUE(camera);
    // The video size is the camera's resolution; the frames are what it delivers.
    unsigned index = 0;
    int rw = 0, rh = 0, w = 0, hh = 0;
    ASSERT_EQ(camera->GetResolutionIndex(&index), 0);
    ASSERT_EQ(camera->GetResolution(index, &rw, &rh), 0);
    ASSERT_EQ(camera->GetFrameSize(&w, &hh), 0);
    int vw = 0, vh = 0;
    ASSERT_TRUE(velcor_video_size(h, &vw, &vh));
    EXPECT_EQ(vw, rw);
    EXPECT_EQ(vh, rh);
    const bool mono = camera->IsMonochrome() != 0;
    camera->Release();

    VelcorFrameInfo info{};
    DibHandle dib = Grab(h, VELCOR_FORMAT_RGB24, &info);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biWidth, w);
    EXPECT_EQ(dib->biHeight, hh);

    // RAW: one plane of the sensor's samples with the mosaic code in the header.
    if (!mono) {
        ASSERT_EQ(velcor_put_capture(h, VELCOR_FORMAT_RAW), 0);
        ASSERT_TRUE(WaitUntil([&] { return velcor_can_grab(h, VELCOR_FORMAT_RAW) != 0; }));
        DibHandle raw(DibAllocate(40 + std::size_t(w) * hh * 2));
        ASSERT_EQ(velcor_grab(h, raw.get(), nullptr, std::uint32_t(w * hh * 2), VELCOR_FORMAT_RAW, 0, 0, 0, 0, 0), 0);
        const std::uint32_t code = raw->biCompression;
        EXPECT_TRUE(code == VELCOR_RAW_RGGB || code == VELCOR_RAW_GRBG || code == VELCOR_RAW_GBRG ||
                    code == VELCOR_RAW_BGGR);
        EXPECT_EQ(raw->biSizeImage, std::uint32_t(w) * hh * (raw->biBitCount > 8 ? 2 : 1));
    }
    RunStateRoadTail(h);
    velcor_free(h);
}

// A cold start of the camera SDK and a high-depth recording take well over the
// usual five seconds on a machine busy with parallel builds.
constexpr int kBusyMachineWait = 30000;

// A recording of the camera's own samples with "SerByteOrder" 1 (and no stretch):
// the header says so and every sample's high byte comes first, which the samples'
// depth shows: their high byte never reaches the bits above it.
TEST_F(CameraSdks, AHighDepthSerRecordingWritesItsSamplesHighByteFirst)
{
    std::u16string path, name;
    void* model = nullptr;
    if (!FindDevice(VELCOR_KIND_CAMERA_SDK, path, name, model))
        SkipOrFailWithoutTool("no camera of the camera SDK");
    velcor::LibrarySettings::Instance().SetInt("SerByteOrder", 1);
    velcor::LibrarySettings::Instance().SetInt("SerStretch", 0);
    NoticeLog frame, view;
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_CAMERA_SDK, 0, model};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_TRUE(h);
    auto* camera = static_cast<camsdk::ICameraDevice*>(velcor_get_interface(h, nullptr));
    ASSERT_TRUE(camera);
    const int depth = camera->GetMaxBitDepth();
    const bool mono = camera->IsMonochrome() != 0;
    camera->SetOption(camsdk::kOptionHighBitDepth, 1);
    camera->Release();
    if (mono || depth <= 8 || depth >= 16) {
        velcor_free(h);
        GTEST_SKIP() << "the first camera has no mosaic of 9 to 15 bits";
    }
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureNewFrame) > 0; }, kBusyMachineWait));
    // The sensor's own samples are recorded.
    ASSERT_EQ(velcor_put_capture(h, VELCOR_FORMAT_RAW), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_can_grab(h, VELCOR_FORMAT_RAW) != 0; }, kBusyMachineWait));

    QTemporaryDir dir;
    const QString file = dir.filePath("deep.ser");
    const std::u16string p = file.toStdU16String();
    ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 3), 0);
    ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(h); }, kBusyMachineWait));
    velcor_free(h);

    QFile ser(file);
    ASSERT_TRUE(ser.open(QIODevice::ReadOnly));
    const QByteArray bytes = ser.readAll();
    ASSERT_GT(bytes.size(), 178);
    auto at = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, bytes.constData() + offset, 4);
        return v;
    };
    const int samples = at(34);
    EXPECT_EQ(samples, depth);
    EXPECT_EQ(at(22), 1);
    EXPECT_EQ(at(38), 3);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData() + 178);
    // The frames' samples (their times follow them).
    const qsizetype count = qsizetype(at(38)) * at(26) * at(30);
    ASSERT_GE(bytes.size(), 178 + count * 2);
    int lowNonZero = 0;
    for (qsizetype i = 0; i < count; ++i) {
        ASSERT_LT(data[i * 2], 1 << (samples - 8)) << i;
        lowNonZero += data[i * 2 + 1] != 0;
    }
    EXPECT_GT(lowNonZero, 0);
}

TEST_F(CameraSdks, ANetworkCameraRunsAndForwardsItsEvents)
{
    std::u16string path, name;
    void* model = nullptr;
    if (!FindDevice(VELCOR_KIND_NETWORK, path, name, model)) {
        if (!QFileInfo::exists(BuiltSdk("libquorbel.so")))
            SkipOrFailWithoutTool("the network-camera SDK is not built beside the program");
        FAIL() << "libquorbel.so is built but lists no camera: it did not load or enumerated nothing";
    }
    NoticeLog frame, view;
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_NETWORK, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_TRUE(h);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureNewFrame) > 0; }));
    EXPECT_TRUE(velcor_get_interface(h, nullptr));
    int w = 0, hh = 0;
    ASSERT_TRUE(velcor_video_size(h, &w, &hh));
    DibHandle dib = Grab(h);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biWidth, w);
    RunStateRoadTail(h);
    velcor_free(h);
}

// Holds the SDK's thread inside the first frame it hands over until let go.
class HoldingSink final : public velcor::FrameSink
{
public:
    velcor::FramePool& Pool() override { return pool; }
    void OnFrame(velcor::FramePtr) override
    {
        if (stopped.load())
            ++framesAfterStop;
        std::unique_lock lock(mutex);
        if (!inside) {
            inside = true;
            changed.notify_all();
            changed.wait(lock, [this] { return letGo; });
        }
    }
    void OnStill(velcor::FramePtr) override {}
    void OnEnded(velcor::HResult) override {}
    void OnCameraEvent(int, int) override {}
    void OnBridgeEvent(std::uint32_t) override {}

    velcor::FramePool pool;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool letGo = false;
    std::atomic<bool> stopped{false};
    std::atomic<int> framesAfterStop{0};
};

// A live window frees its session once the source has stopped, while the SDK's
// thread may be handing that session a frame: stopping waits for that frame, and
// nothing reaches the sink afterwards.
TEST_F(CameraSdks, StoppingANetworkCameraWaitsForTheFrameItIsHandingOver)
{
    const velcor::QuorbelSdk& sdk = velcor::Quorbel();
    if (!sdk.loaded)
        SkipOrFailWithoutTool("the network-camera SDK is not built beside the program");
    QuorbelCamera* camera = sdk.OpenCamera(nullptr);
    ASSERT_TRUE(camera);
    HoldingSink sink;
    velcor::NetworkCameraSource source(camera);
    ASSERT_EQ(source.Start(sink), 0);
    {
        std::unique_lock lock(sink.mutex);
        ASSERT_TRUE(sink.changed.wait_for(lock, std::chrono::seconds(20), [&] { return sink.inside; }));
    }
    std::atomic<bool> stopReturned{false};
    std::thread stopper([&] {
        source.Stop();
        stopReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(stopReturned.load()) << "stopped while a frame was still being handed over";
    {
        std::lock_guard lock(sink.mutex);
        sink.letGo = true;
    }
    sink.changed.notify_all();
    stopper.join();
    sink.stopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sink.framesAfterStop.load(), 0);
}

TEST(DeviceWatcher, CamerasComingAndGoingAskForANewList)
{
    QTemporaryDir dev;
    NoticeLog mainWindow;
    velcor::DeviceWatcher watcher;
    ASSERT_TRUE(watcher.Start(&mainWindow, wm::CaptureEnumerate, dev.path()));
    QFile other(dev.filePath("ttyUSB0"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QFile node(dev.filePath("video7"));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    ASSERT_TRUE(WaitUntil([&] { return mainWindow.Count(wm::CaptureEnumerate) == 1; }));
    QFile::remove(dev.filePath("video7"));
    ASSERT_TRUE(WaitUntil([&] { return mainWindow.Count(wm::CaptureEnumerate) == 2; }));
    watcher.Stop();
}

} // namespace

// The SDK is loaded once per process, so a damaged copy is tried in a process of
// its own: it lists no camera, and the loader says why on the standard error.
TEST(CameraSdkLoading, ADamagedSdkFileListsNothingAndTheLoaderSaysWhy)
{
    const QString built = BuiltSdk("libwrenlox.so");
    if (!QFileInfo::exists(built))
        SkipOrFailWithoutTool("the camera SDK is not built beside the program");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath("libwrenlox.so");
    ASSERT_TRUE(QFile::copy(built, damaged));
    ASSERT_TRUE(QFile::resize(damaged, 512)) << "cut short in its headers";
    const std::u16string file = damaged.toStdU16String();

    const auto listsACamera = [&file] {
        qputenv("WRENLOX_MODELS", "all");
        VelcorInitRecord record{};
        record.cameraSdkFile = file.c_str();
        velcor_init(&record);
        std::u16string path, name;
        void* model = nullptr;
        return FindDevice(VELCOR_KIND_CAMERA_SDK, path, name, model);
    };
    // "threadsafe": the child starts afresh, with no SDK loaded yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(listsACamera() ? 1 : 0), testing::ExitedWithCode(0),
                "Camera SDK .*libwrenlox.so does not load: .+");
}
