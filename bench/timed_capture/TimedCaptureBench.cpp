// Timed capture in frame-rate-control mode into an MJPG AVI: a simulated 1920 x 1080
// camera at 60 frames a second calls back once per frame, and each call does what
// a tick of the live window's timed capture does (one atomic decrement of the
// frames still to take, the queue's memory check, a grab, the video queue); the
// video writer encodes at quality 80. Reported: frames written a second, skipped
// ticks and processor time, for 600 frames at 60 and at 30 frames a second, and the
// writer on its own with the 600 frames queued at once. In the same run FFmpeg
// encodes the same number of frames of the same size from its testsrc2 source
// with -c:v mjpeg.
//
//   cmake --build build --target bench_timed_capture && build/bin/bench_timed_capture [frames]

#include "bench/BenchFigures.h"
#include "capture/SaveQueue.h"
#include "imaging/PackedDib.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"
#include "libs/velcor/sources/VideoClassSource.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the capture callback reaches.
struct Capture
{
    HVELCOR handle = nullptr;
    CaptureQueues* queues = nullptr;
    std::atomic<int> remaining{0};
    std::atomic<int> skipped{0};
    std::atomic<int> queued{0};
};
Capture g_capture;

PackedDib* Grab(HVELCOR handle)
{
    const std::size_t bytes = DibStride(kWidth, 24) * std::size_t(kHeight);
    DibHandle image(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    VelcorFrameInfo info{};
    if (!image || velcor_grab(handle, image.get(), &info, std::uint32_t(bytes), 0, 0, 0, 0, 0, 0) < 0)
        return nullptr;
    return image.release();
}

// One tick on the library's frame thread.
void OnFrame()
{
    Capture& c = g_capture;
    const int left = c.remaining.fetch_sub(1) - 1;
    if (left < 0)
        return;
    if (!c.queues->CanQueueSaveJob(false)) {
        ++c.skipped;
        return;
    }
    if (PackedDib* image = Grab(c.handle)) {
        c.queues->QueueVideoFrame(image);
        ++c.queued;
    }
    if (left == 0)
        c.queues->QueueVideoFrame(nullptr);
}

// Hears the writer's WM_USER+1115.
class Closed : public MessageReceiver<QObject>
{
public:
    QEventLoop loop;
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::RecordingClosed)
            loop.quit();
        return 0;
    }
};

struct Result
{
    double fps = 0, cpuSeconds = 0;
    int written = 0, skipped = 0;
};

Result RunTimedCapture(int rate, int frames, const QString& path)
{
    velcor::SimulatedCameraModel model{QStringLiteral("bench"), QStringLiteral("Bench camera"), 0x5A50, 0x0fff, 0, 0,
                                       {{kWidth, kHeight, 0, 24, 10000000 / rate}}, {}};
    QObject frame, view;
    auto* session = new velcor::LiveSession(&frame, &view, velcor::SessionIdentity{3, 0, "bench", "bench", nullptr});
    session->SetSource(std::make_unique<velcor::VideoClassSource>(
        std::make_unique<velcor::SimulatedVideoClassDevice>(model), 0, 0));
    auto* handle = reinterpret_cast<HVELCOR>(session);
    if (velcor_start(handle, nullptr) != 0) {
        std::fprintf(stderr, "the source did not start\n");
        return {};
    }
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    CaptureQueues queues;
    Closed closed;
    queues.ReportReceiver = &closed;
    queues.SetVideoWriter(velcor_avi_open(reinterpret_cast<const char16_t*>(path.utf16()), kWidth, kHeight, 80, rate),
                          kWidth, kHeight);
    g_capture.handle = handle;
    g_capture.queues = &queues;
    g_capture.remaining = frames;
    g_capture.skipped = 0;
    g_capture.queued = 0;
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    velcor_control_framerate(handle, 1);
    QTimer::singleShot(120000, &closed.loop, &QEventLoop::quit);
    closed.loop.exec();
    velcor_control_framerate(handle, 0);
    Result r;
    r.fps = g_capture.queued / (timer.elapsed() / 1000.0);
    r.cpuSeconds = CpuSeconds() - cpuBefore;
    r.written = g_capture.queued;
    r.skipped = g_capture.skipped;
    velcor_free(handle);
    return r;
}

// The writer alone: every frame queued at once, timed to the file's close.
Result RunWriterAlone(int frames, const QString& path)
{
    const std::size_t bytes = DibStride(kWidth, 24) * std::size_t(kHeight);
    std::vector<PackedDib*> images;
    for (int i = 0; i < frames; ++i) {
        PackedDib* image = DibAllocate(sizeof(BITMAPINFOHEADER) + bytes);
        *static_cast<BITMAPINFOHEADER*>(image) = BITMAPINFOHEADER{40, kWidth, kHeight, 1, 24, 0, 0, 0, 0, 0, 0};
        auto* pixels = reinterpret_cast<std::uint8_t*>(image) + sizeof(BITMAPINFOHEADER);
        // Smooth moving gradients, as a test pattern or a camera picture has them
        // (noise would make every encoder far slower than on real pictures).
        const std::size_t stride = DibStride(kWidth, 24);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[std::size_t(y) * stride + std::size_t(x) * 3 + std::size_t(c)] =
                        std::uint8_t((x / 4 + y / 3 + i * 2 + c * 60) & 0xff);
        images.push_back(image);
    }
    CaptureQueues queues;
    queues.Probes.availableMemory = [] { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); };
    Closed closed;
    queues.ReportReceiver = &closed;
    queues.SetVideoWriter(velcor_avi_open(reinterpret_cast<const char16_t*>(path.utf16()), kWidth, kHeight, 80, 60),
                          kWidth, kHeight);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (PackedDib* image : images)
        queues.QueueVideoFrame(image);
    queues.QueueVideoFrame(nullptr);
    QTimer::singleShot(300000, &closed.loop, &QEventLoop::quit);
    closed.loop.exec();
    Result r;
    r.fps = frames / (timer.elapsed() / 1000.0);
    r.cpuSeconds = CpuSeconds() - cpuBefore;
    r.written = frames;
    return r;
}

Result RunFfmpeg(int frames, const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-benchmark", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=size=%1x%2:rate=60").arg(kWidth).arg(kHeight), "-frames:v",
                  QString::number(frames), "-c:v", "mjpeg", path});
    if (!ffmpeg.waitForFinished(600000))
        return {};
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    const auto match = QRegularExpression(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"))
                           .match(output);
    if (!match.hasMatch())
        return {};
    Result r;
    const double real = match.captured(3).toDouble();
    r.fps = real > 0 ? frames / real : 0;
    r.cpuSeconds = match.captured(1).toDouble() + match.captured(2).toDouble();
    r.written = frames;
    return r;
}

void Print(const char* name, const Result& r)
{
    std::printf("%-34s %8d %12.1f %9d %10.2f\n", name, r.written, r.fps, r.skipped, r.cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int frames = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 600;
    QApplication app(argc, argv);
    VelcorInitRecord record{};
    record.triggeredCapture = &OnFrame;
    velcor_init(&record);
    QTemporaryDir dir;

    std::printf("%d frames of %d x %d, MJPG quality 80\n", frames, kWidth, kHeight);
    std::printf("%-34s %8s %12s %9s %10s\n", "run", "frames", "frames/s", "skipped", "CPU s");
    const Result at60 = RunTimedCapture(60, frames, dir.filePath("t60.avi"));
    Print("timed capture, camera at 60 fps", at60);
    const Result at30 = RunTimedCapture(30, frames, dir.filePath("t30.avi"));
    Print("timed capture, camera at 30 fps", at30);
    const Result alone = RunWriterAlone(frames, dir.filePath("alone.avi"));
    Print("video writer alone", alone);
    const Result ffmpeg = RunFfmpeg(frames, dir.filePath("ffmpeg.avi"));
    Print("ffmpeg -c:v mjpeg (testsrc2)", ffmpeg);
    if (QFileInfo(dir.filePath("alone.avi")).size() <= 0)
        BenchFail("the video writer wrote no file");
    if (at30.written <= 0 || at60.written <= 0)
        BenchFail("the timed capture wrote no frames");
    if (ffmpeg.fps <= 0)
        BenchFail("ffmpeg did not encode");
    const double ratio = alone.fps / ffmpeg.fps;
    std::printf("\nwriter / ffmpeg encode rate: %.2f (goal at least 0.70); skipped ticks at 30 fps: %d (goal 0)\n",
                ratio, at30.skipped);
    std::printf("The timed-capture rows are bound by the camera's rate; the writer row is the encode rate that\n"
                "compares with ffmpeg's.\n");
    return 0;
}
