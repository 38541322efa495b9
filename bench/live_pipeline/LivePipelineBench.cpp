// Frames per second and processor time per frame of the live pipeline: a
// simulated camera (20 megapixels, and 1080p at 60 frames a second) through the
// capture library to a grabbed packed image and a drawn viewport, for every frame
// notice the window gets, and the latency from the source's frame to the paint
// that shows it. Beside it, in the same run and on the same two processor cores:
// FFmpeg's swscale in this process scaling the camera's BGR frame to BGR at the
// displayed size with two threads, and the ffmpeg program generating and
// discarding a test source of the same size.
//
//   cmake --build build --target live_pipeline && build/bin/live_pipeline [seconds] [ui]
//
// seconds: how long each stream is measured (30 by default); ui: only the rows of
// the UI thread (the 2048 x 1536 stream and the program).
//
// A third row: the simulated 1080p60 camera of the camera SDK (libwrenlox.so
// beside the program), its frames pulled as BGR on every image event, with the
// sensor's dark signal, the lens falloff and the noise rendered into each. Below
// it, the simulator's render of such a frame on its own (RenderFrame in this
// process, on the same cores), with all their threads and with one.
//
// Last, the program itself: the ordinary edition brought up by its own start-up
// in a child process of this one (offscreen unless QT_QPA_PLATFORM says
// otherwise), its live window on the simulated 2048 x 1536 camera at 30 frames a
// second, and the processor time of its UI thread (the thread's own clock) over
// the run: per frame shown and as a share of one core, beside the library's own
// grab and draw of such frames on this process's UI thread and swscale scaling
// them. The goal is under half a core.

#include "bench/BenchFigures.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"
#include "libs/velcor/sources/VideoClassSource.h"
#include "libs/velcor/velcor.h"
#include "libs/wrenlox/FramePipeline.h"
#include "libs/wrenlox/ModelCatalogue.h"
#include "libs/wrenlox/SceneTexture.h"
#include "platform/PostedMessage.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of the calling thread.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The live view: grabs and draws on every frame notice.
class View : public MessageReceiver<QObject>
{
public:
    HVELCOR handle = nullptr;
    int width = 0, height = 0;
    int grabbed = 0, drawn = 0;
    // The clock the source's time stamps count from (taken just before it starts,
    // so the latency read against it is an upper bound).
    QElapsedTimer sourceClock;
    bool measuring = false;
    std::vector<double> latencies; // ms, one for each paint while measuring
    QImage viewport{1920, 1080, QImage::Format_RGB32};
    DibHandle buffer;

    LRESULT OnMessage(Message& m) override
    {
        if (m.id != 0x0400 + 1100 || !handle)
            return 0;
        const std::size_t bytes = DibStride(width, 24) * std::size_t(height);
        if (!buffer)
            buffer.reset(DibAllocate(40 + bytes));
        VelcorFrameInfo info{};
        if (velcor_grab(handle, buffer.get(), &info, std::uint32_t(bytes), 0, 0, 0, 0, 0, 0) == 0)
            ++grabbed;
        // Fit the frame into the viewport, as the live view does.
        const double zoom = std::min(1920.0 / width, 1080.0 / height);
        const VelcorRect destination{0, 0, int(width * zoom), int(height * zoom)};
        QPainter painter(&viewport);
        const VelcorDrawRecord record{&destination, &destination, nullptr, width, height, 1, 1, 1};
        if (velcor_draw_gdi(handle, &painter, &record) == 0) {
            ++drawn;
            // Timed from the frame the paint drew: a frame that arrives during the
            // grab is the one painted, and the grabbed one is never shown.
            const velcor::ConstFramePtr& shown = reinterpret_cast<velcor::LiveSession*>(handle)->Cache().frame;
            if (measuring && shown)
                latencies.push_back(sourceClock.nsecsElapsed() / 1e6 - shown->timestampUs / 1e3);
        }
        return 0;
    }
};

void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Result
{
    double fps = 0;     // frames through the pipeline a second
    double grabFps = 0; // frames grabbed and drawn by the window a second
    double cpuMs = 0;   // processor time per frame
    double uiMs = 0;    // the UI thread's processor time per frame
    double uiShare = 0; // the UI thread's processor time over the run, in cores
    // From a source frame to the end of the paint showing it.
    double latencyMs = 0, p99LatencyMs = 0, worstLatencyMs = 0;
    // Paints by latency in half frame periods: under 1/2, 1, 3/2, 2, and beyond.
    int latencyHistogram[5] = {};
};

// Mean, 99th percentile, worst and histogram of the paints' latencies.
void SummariseLatency(std::vector<double> latencies, double framePeriodMs, Result& r)
{
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (const double latency : latencies) {
        sum += latency;
        ++r.latencyHistogram[std::min(4, int(latency / (framePeriodMs / 2)))];
    }
    r.latencyMs = sum / double(latencies.size());
    const std::size_t rank = (latencies.size() * 99 + 99) / 100; // the smallest value at or above 99 %
    r.p99LatencyMs = latencies[std::min(latencies.size(), rank) - 1];
    r.worstLatencyMs = latencies.back();
}

Result RunLibrary(int width, int height, int rate, double seconds)
{
    velcor::SimulatedCameraModel model{QStringLiteral("bench"), QStringLiteral("Bench camera"), 0x5A50, 0x0fff, 0, 0,
                                       {{width, height, 0, 24, 10000000 / rate}}, {}};
    View view;
    QObject frame;
    auto* session = new velcor::LiveSession(&frame, &view, velcor::SessionIdentity{3, 0, "bench", "bench", nullptr});
    session->SetSource(std::make_unique<velcor::VideoClassSource>(
        std::make_unique<velcor::SimulatedVideoClassDevice>(model), 0, 0));
    auto* handle = reinterpret_cast<HVELCOR>(session);
    view.handle = handle;
    view.width = width;
    view.height = height;
    view.latencies.reserve(std::size_t(seconds * rate) + 16);
    view.sourceClock.start();
    if (velcor_start(handle, nullptr) != 0) {
        std::fprintf(stderr, "the source did not start\n");
        return {};
    }
    // Let the stream settle, then measure; the window sleeps in its event loop
    // between notices, as a real one does.
    RunEventLoop(500);
    const std::uint64_t shownBefore = session->FramesShown();
    const int grabbedBefore = view.grabbed;
    const double cpuBefore = CpuSeconds();
    const double uiBefore = ThreadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    view.measuring = true;
    RunEventLoop(int(seconds * 1000));
    view.measuring = false;
    const double elapsed = timer.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    const double ui = ThreadCpuSeconds() - uiBefore;
    const double frames = double(session->FramesShown() - shownBefore);
    velcor_free(handle);
    Result r;
    r.fps = frames / elapsed;
    r.grabFps = (view.grabbed - grabbedBefore) / elapsed;
    r.cpuMs = frames > 0 ? cpu * 1000 / frames : 0;
    r.uiMs = frames > 0 ? ui * 1000 / frames : 0;
    r.uiShare = elapsed > 0 ? ui / elapsed : 0;
    SummariseLatency(std::move(view.latencies), 1000.0 / rate, r);
    return r;
}

// The child process's part: the program brought up by its own start-up in a
// private home, its live window on the simulated camera, and its UI thread's
// processor time over `seconds`. Prints one line: frames a second shown, UI
// thread ms per frame, UI thread share of a core, the picture's size.
int RunProgramChild(int argc, char** argv, double seconds)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/norvane-bench-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "tmp", "runtime", "Documents"})
        QDir().mkpath(root + u'/' + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    qputenv("NORVANE_SYSTEM_STORE", (root + QStringLiteral("/config/system.reg")).toUtf8());
    if (qEnvironmentVariableIsEmpty("NORVANE_BIN_DIR"))
        qputenv("NORVANE_BIN_DIR", NORVANE_BENCH_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("NORVANE_SOURCE_DIR"))
        qputenv("NORVANE_SOURCE_DIR", NORVANE_BENCH_SOURCE_DIR);
    CScopeApp app(argc, argv);
    ProgramSetup setup;
    setup.cameras.wrenloxModels = "SCM1200C"; // 2048 x 1536, 30 frames a second
    setup.cameras.wrenloxScene = "moving";
    if (!Program::Start(Edition::Ordinary, setup))
        return 3;
    // A full-HD main window, as on a desktop (the offscreen screen is smaller).
    Program::MainFrame().showNormal();
    Program::MainFrame().setGeometry(0, 0, 1920, 1080);
    ProcessEvents(100);
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    if (!live) {
        std::fprintf(stderr, "the simulated camera did not open\n");
        std::fflush(stderr);
        std::_Exit(4);
    }
    auto* session = reinterpret_cast<velcor::LiveSession*>(live->CaptureHandle());
    RunEventLoop(1500); // the stream settles, the panes fill
    const std::uint64_t shownBefore = session->FramesShown();
    const double uiBefore = ThreadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    RunEventLoop(int(seconds * 1000));
    const double elapsed = timer.elapsed() / 1000.0;
    const double ui = ThreadCpuSeconds() - uiBefore;
    const double frames = double(session->FramesShown() - shownBefore);
    const QSize shown = live->View()->GetImageDisplayRect().size();
    std::printf("program %.2f %.3f %.3f %dx%d %dx%d\n", frames / elapsed, frames > 0 ? ui * 1000 / frames : 0.0,
                ui / elapsed, GeometryOf(live).ImageWidth(), GeometryOf(live).ImageHeight(), shown.width(), shown.height());
    std::fflush(stdout);
    // The program is not taken down: its measure is all this process is for.
    home.remove();
    std::_Exit(0);
}

// The program's row: RunProgramChild in a child process, on every core this
// process may use (the simulated camera renders on the host).
Result RunProgram(double seconds, QString& size)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--program"), QString::number(seconds)});
    if (!child.waitForFinished(int(seconds * 1000) + 120000))
        return {};
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const auto match =
        QRegularExpression(QStringLiteral("program ([0-9.]+) ([0-9.]+) ([0-9.]+) (\\S+) (\\S+)")).match(output);
    if (!match.hasMatch())
        return {};
    Result r;
    r.fps = r.grabFps = match.captured(1).toDouble();
    r.uiMs = match.captured(2).toDouble();
    r.uiShare = match.captured(3).toDouble();
    size = match.captured(4) + QStringLiteral(" shown ") + match.captured(5);
    return r;
}

// The camera SDK's simulated camera `model`, pulled as BGR on every image event.
Result RunCameraSdk(const char* model, double seconds)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/libwrenlox.so");
    void* library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    auto open = library ? reinterpret_cast<WrenloxOpenFn>(dlsym(library, "Wrenlox_Open")) : nullptr;
    if (!open) {
        std::fprintf(stderr, "libwrenlox.so was not found beside the program\n");
        return {};
    }
    setenv("WRENLOX_MODELS", model, 1);
    setenv("WRENLOX_SCENE", "moving", 1);
    camsdk::ICameraDevice* camera = open(nullptr);
    if (!camera)
        return {};
    struct Puller
    {
        camsdk::ICameraDevice* camera;
        std::vector<std::uint8_t> buffer;
        std::atomic<int> pulled{0};
    } puller{camera, {}, {}};
    int width = 0, height = 0;
    camera->GetFrameSize(&width, &height);
    puller.buffer.resize(std::size_t((width * 24 + 31) / 32 * 4) * std::size_t(height));
    auto onEvent = [](int event, int, void* context) {
        auto* p = static_cast<Puller*>(context);
        if (event == camsdk::kCameraEventImage && p->camera->PullImage(p->buffer.data(), 24, 0, nullptr) == S_OK)
            ++p->pulled;
    };
    Result r;
    if (SUCCEEDED(camera->StartPullMode(onEvent, &puller))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int before = puller.pulled.load();
        const double cpuBefore = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
        const double elapsed = timer.elapsed() / 1000.0;
        const double frames = puller.pulled.load() - before;
        r.fps = frames / elapsed;
        r.grabFps = r.fps;
        r.cpuMs = frames > 0 ? (CpuSeconds() - cpuBefore) * 1000 / frames : 0;
        camera->Stop();
    }
    camera->Release();
    return r;
}

// The simulator's render of `model`'s frames at its factory settings, one after
// the other for the given time, on `threads` threads (0: one per core).
Result RunRenderFrame(const char* model, double seconds, int threads)
{
    const wrenlox::ModelSpec* spec = wrenlox::ModelCatalogue::instance().findByName(model);
    if (!spec)
        return {};
    const auto scene = wrenlox::SceneTexture::forModel(*spec);
    wrenlox::RenderRequest rq;
    rq.model = spec;
    rq.scene = scene.get();
    rq.settings.resetToFactory(*spec);
    rq.threads = threads;
    wrenlox::RenderFrame(rq); // the first frame builds the scene's tables
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    while (timer.elapsed() < seconds * 1000) {
        rq.seed = std::uint32_t(++frames);
        rq.seconds = frames / 60.0;
        wrenlox::RenderFrame(rq);
    }
    const double elapsed = timer.elapsed() / 1000.0;
    Result r;
    r.fps = frames / elapsed;
    r.grabFps = r.fps;
    r.cpuMs = frames ? (CpuSeconds() - cpuBefore) * 1000 / frames : 0;
    return r;
}

// swscale scaling a BGR frame of the camera's size to BGR at the size the view
// shows it, on two threads, for the given time.
Result RunSwscale(int width, int height, double seconds)
{
    const double zoom = std::min(1920.0 / width, 1080.0 / height);
    const int outWidth = int(width * zoom), outHeight = int(height * zoom);
    SwsContext* context = sws_alloc_context();
    if (!context)
        return {};
    av_opt_set_int(context, "srcw", width, 0);
    av_opt_set_int(context, "srch", height, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(context, "dstw", outWidth, 0);
    av_opt_set_int(context, "dsth", outHeight, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(context, "threads", 2, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return {};
    }
    const int inStride = (width * 3 + 31) / 32 * 32, outStride = (outWidth * 3 + 31) / 32 * 32;
    std::vector<std::uint8_t> in(std::size_t(inStride) * height), out(std::size_t(outStride) * outHeight);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::uint8_t((i * 7) ^ (i >> 11));
    const std::uint8_t* const source[4] = {in.data(), nullptr, nullptr, nullptr};
    std::uint8_t* const target[4] = {out.data(), nullptr, nullptr, nullptr};
    const int inStrides[4] = {inStride, 0, 0, 0}, outStrides[4] = {outStride, 0, 0, 0};
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    while (timer.elapsed() < seconds * 1000) {
        sws_scale(context, source, inStrides, 0, height, target, outStrides);
        ++frames;
    }
    const double elapsed = timer.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    sws_freeContext(context);
    Result r;
    r.fps = frames / elapsed;
    r.grabFps = r.fps;
    r.cpuMs = frames ? cpu * 1000 / frames : 0;
    return r;
}

Result RunFfmpeg(int width, int height, int rate, int frames)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-benchmark", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(width).arg(height).arg(rate), "-frames:v",
                  QString::number(frames), "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(600000))
        return {};
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    const auto match = QRegularExpression(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"))
                           .match(output);
    if (!match.hasMatch())
        return {};
    const double cpu = match.captured(1).toDouble() + match.captured(2).toDouble();
    const double real = match.captured(3).toDouble();
    Result r;
    r.fps = real > 0 ? frames / real : 0;
    r.grabFps = r.fps;
    r.cpuMs = cpu * 1000 / frames;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc > 2 && std::strcmp(argv[1], "--program") == 0)
        return RunProgramChild(argc, argv, std::max(1.0, std::atof(argv[2])));
    // Two cores for the library and for ffmpeg (which inherits the mask); fewer
    // where the machine has fewer.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int pinned = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && pinned < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &cores);
            ++pinned;
        }
    }
    sched_setaffinity(0, sizeof cores, &cores);
    if (pinned < 2)
        std::printf("only %d processor core available: measured on it instead of two\n", pinned);
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 30.0;
    QApplication app(argc, argv);
    VelcorInitRecord record{};
    velcor_init(&record);

    struct Case
    {
        const char* name;
        int width, height, rate;
        double goal;
    } cases[] = {{"20 MP, 8-bit colour", 5472, 3648, 30, 25},
                 {"1080p60", 1920, 1080, 60, 60},
                 {"2048x1536 @ 30", 2048, 1536, 30, 30}};
    std::printf("%.0f s per stream on %d core(s)\n", seconds, pinned);
    std::printf("%-22s %-10s %10s %12s %14s %24s\n", "source", "pipeline", "frames/s", "window fps", "CPU ms/frame",
                "latency ms mean/p99/max");
    Result library3mp, swscale3mp;
    const bool uiOnly = argc > 2 && std::strcmp(argv[2], "ui") == 0;
    for (const Case& c : cases) {
        if (uiOnly && c.width != 2048)
            continue;
        const Result ours = RunLibrary(c.width, c.height, c.rate, seconds);
        const Result scale = RunSwscale(c.width, c.height, std::min(seconds, 10.0));
        const Result theirs = RunFfmpeg(c.width, c.height, c.rate, c.width > 4000 ? 60 : 300);
        if (ours.fps <= 0)
            BenchFail("%s: our pipeline delivered no frames", c.name);
        if (scale.fps <= 0 || theirs.fps <= 0)
            BenchFail("%s: %s delivered no frames", c.name, scale.fps <= 0 ? "swscale" : "ffmpeg");
        std::printf("%-22s %-10s %10.1f %12.1f %14.2f %12.1f/%.1f/%.1f   (goal %.0f fps, latency under %.0f ms)\n",
                    c.name, "velcor", ours.fps, ours.grabFps, ours.cpuMs, ours.latencyMs, ours.p99LatencyMs,
                    ours.worstLatencyMs, c.goal, 2000.0 / c.rate);
        const int* h = ours.latencyHistogram;
        std::printf("%-22s %-10s paints by latency in frame periods of %.1f ms: under 1/2 %d, 1/2-1 %d, 1-3/2 %d, "
                    "3/2-2 %d, 2 or more %d\n",
                    "", "", 1000.0 / c.rate, h[0], h[1], h[2], h[3], h[4]);
        std::printf("%-22s %-10s %10.1f %12s %14.2f   (CPU ratio %.2f)\n", "", "swscale", scale.fps, "-", scale.cpuMs,
                    scale.cpuMs > 0 ? ours.cpuMs / scale.cpuMs : 0.0);
        std::printf("%-22s %-10s UI thread %.2f ms a frame, %.0f %% of a core\n", "", "", ours.uiMs,
                    ours.uiShare * 100);
        std::printf("%-22s %-10s %10.1f %12s %14.2f\n", "", "ffmpeg", theirs.fps, "-", theirs.cpuMs);
        if (c.width == 2048) {
            library3mp = ours;
            swscale3mp = scale;
        }
    }
    if (!uiOnly) {
        // A real camera renders its picture in its own hardware; the simulated one
        // does it on the host's processor. Its row runs on every core the process
        // may use, so the render stands in for the camera and not for the host.
        sched_setaffinity(0, sizeof allowed, &allowed);
        const Result sdk = RunCameraSdk("SCM1080P60", seconds);
        sched_setaffinity(0, sizeof cores, &cores);
        const Result theirs = RunFfmpeg(1920, 1080, 60, 300);
        std::printf("%-22s %-10s %10.1f %12.1f %14.2f   (goal 60 fps)\n", "SCM1080P60", "camera SDK", sdk.fps,
                    sdk.grabFps, sdk.cpuMs);
        std::printf("%-22s %-10s %10.1f %12s %14.2f\n", "", "ffmpeg", theirs.fps, "-", theirs.cpuMs);
        for (int threads : {0, 1}) {
            const Result render = RunRenderFrame("SCM1080P60", std::min(seconds, 10.0), threads);
            std::printf("%-22s %-10s %10.1f %12s %14.2f   (%s)\n", "", "render", render.fps, "-", render.cpuMs,
                        threads ? "one thread" : "a thread per core");
        }
    }
    {
        // The whole program's UI thread with its live window on the 2048 x 1536
        // camera.
        sched_setaffinity(0, sizeof allowed, &allowed);
        QString size;
        const Result program = RunProgram(seconds, size);
        sched_setaffinity(0, sizeof cores, &cores);
        std::printf("\n%-22s %-10s %10s %26s %12s %10s\n", "UI thread", "pipeline", "frames/s", "picture",
                    "UI ms/frame", "of a core");
        std::printf("%-22s %-10s %10.1f %26s %12.2f %9.0f %%   (goal under 50 %%)\n", "2048x1536 @ 30",
                    "program", program.fps, qUtf8Printable(size.isEmpty() ? QStringLiteral("-") : size),
                    program.uiMs, program.uiShare * 100);
        std::printf("%-22s %-10s %10.1f %26s %12.2f %9.0f %%\n", "", "velcor", library3mp.fps, "2048x1536",
                    library3mp.uiMs, library3mp.uiShare * 100);
        std::printf("%-22s %-10s %10.1f %26s %12.2f   (ms a frame, all its threads)\n", "", "swscale",
                    swscale3mp.fps, "2048x1536", swscale3mp.cpuMs);
    }
    std::printf("\nswscale: BGR at the camera's size to BGR at the displayed size, two threads, in this process.\n"
                "ffmpeg: the ffmpeg program generating and discarding a test source of the same size.\n"
                "camera SDK: the simulated camera rendering each frame, pulled as BGR on its image event;\n"
                "            it runs on every allowed core (the render stands in for the camera's hardware).\n"
                "render: the simulator rendering such frames one after the other, nothing else.\n"
                "latency: from the source's time stamp of a frame to the end of the paint that shows it\n"
                "         (mean, 99th percentile and worst of the paints); the goal is under two frame periods.\n"
                "UI thread: the processor time of the UI thread by its own clock, per frame shown and over the run;\n"
                "           program: the ordinary edition's live window on the simulated SCM1200C camera, in a\n"
                "           child process on every allowed core; velcor: this process's grab and draw above.\n");
    return 0;
}
