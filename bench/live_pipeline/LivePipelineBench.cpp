// Frames per second and processor time per frame of the live pipeline: a
// simulated camera (20 megapixels, and 1080p at 60 frames a second) through the
// capture library to a grabbed packed image and a drawn viewport, for every frame
// notice the window gets. Beside it, ffmpeg generating and discarding a test
// source of the same size in the same run. Both run on two processor cores.

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"
#include "libs/velcor/sources/VideoClassSource.h"
#include "libs/velcor/velcor.h"
#include "platform/PostedMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The live view: grabs and draws on every frame notice.
class View : public MessageReceiver<QObject>
{
public:
    HVELCOR handle = nullptr;
    int width = 0, height = 0;
    int grabbed = 0, drawn = 0;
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
        if (velcor_draw_gdi(handle, &painter, &record) == 0)
            ++drawn;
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
};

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
    QElapsedTimer timer;
    timer.start();
    RunEventLoop(int(seconds * 1000));
    const double elapsed = timer.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    const double frames = double(session->FramesShown() - shownBefore);
    velcor_free(handle);
    Result r;
    r.fps = frames / elapsed;
    r.grabFps = (view.grabbed - grabbedBefore) / elapsed;
    r.cpuMs = frames > 0 ? cpu * 1000 / frames : 0;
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
    // Two cores for the library and for ffmpeg (which inherits the mask).
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
    QApplication app(argc, argv);
    VelcorInitRecord record{};
    velcor_init(&record);

    struct Case
    {
        const char* name;
        int width, height, rate;
        double goal;
    } cases[] = {{"20 MP, 8-bit colour", 5472, 3648, 30, 15}, {"1080p60", 1920, 1080, 60, 60}};
    std::printf("%-22s %-10s %10s %12s %14s\n", "source", "pipeline", "frames/s", "window fps", "CPU ms/frame");
    for (const Case& c : cases) {
        const Result ours = RunLibrary(c.width, c.height, c.rate, 5.0);
        const Result theirs = RunFfmpeg(c.width, c.height, c.rate, c.width > 4000 ? 60 : 300);
        std::printf("%-22s %-10s %10.1f %12.1f %14.2f   (goal %.0f fps)\n", c.name, "velcor", ours.fps, ours.grabFps,
                    ours.cpuMs, c.goal);
        std::printf("%-22s %-10s %10.1f %12s %14.2f\n", "", "ffmpeg", theirs.fps, "-", theirs.cpuMs);
    }
    return 0;
}
