// The save queue writing captures as fast as they are grabbed: 40 frames of
// 5472 x 3648 and 40 of 1920 x 1080, as TIFF, PNG and JPEG, by 1, 2 and 3 workers.
// Prints images per second, the peak resident set and the longest gap of a 10 ms
// UI timer, beside libvips converting the same frames from binary PPM with the same
// parallelism (vips copy under xargs -P).
//
//   bench_save_queue [frames per size]
//
// The bench stops with a message, and prints no ratio, when our queue has not
// saved every frame within kFrameDeadlineMs a frame (a failing writer would
// otherwise keep it waiting for ever), or vips fails or writes fewer files.

#include "bench/BenchFigures.h"
#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/SaveFolders.h"
#include "capture/SaveQueue.h"
#include "imaging/PackedDib.h"
#include "platform/ProfileStore.h"
#include "view/SaveServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

struct Naming
{
    QString extension;
    QString title = QStringLiteral("b");
    int nameStyle = 6;
    int subfolder = 0;
    int astroSubfolder = 0;
    QString target = QStringLiteral("NA");
    std::mutex mutex;
    int counter = 0;
    QString lastPath;
    int nextNumber = 1;
    CaptureOffers offers;
} g_naming;

AutoSaveState NamingState()
{
    Naming& n = g_naming;
    return {n.extension, n.title, n.nameStyle, n.subfolder, n.astroSubfolder, n.target, n.mutex, n.counter,
            n.lastPath, n.nextNumber, n.offers};
}

// A camera-like frame: smooth gradients with a little texture.
PackedDib* Frame(int width, int height, int seed)
{
    PackedDib* dib = DibCreate(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = std::uint8_t((x + seed) / 24);
            row[3 * x + 1] = std::uint8_t((y * 3 + seed) / 16);
            row[3 * x + 2] = std::uint8_t(((x ^ y) & 15) + 96);
        }
    }
    return dib;
}

void WritePpm(const PackedDib* dib, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(dib->biWidth).arg(dib->biHeight).toLatin1());
    QByteArray row(dib->biWidth * 3, 0);
    for (int y = dib->biHeight - 1; y >= 0; --y) {
        const std::uint8_t* src = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x) {
            row[3 * x] = char(src[3 * x + 2]);
            row[3 * x + 1] = char(src[3 * x + 1]);
            row[3 * x + 2] = char(src[3 * x]);
        }
        file.write(row);
    }
}

long PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Far more than a 20-megapixel PNG takes one worker.
constexpr qint64 kFrameDeadlineMs = 10000;

struct Result
{
    double imagesPerSecond = 0;
    qint64 longestStall = 0;
};

Result RunQueue(const QString& folder, const QString& ext, int workers, int width, int height, int frames)
{
    AppProfile().WriteString(QStringLiteral("Auto"), QStringLiteral("Path"), folder);
    g_naming.extension = ext;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    CaptureQueues queues;
    queues.Probes.logicalProcessors = [workers] { return workers == 1 ? 4u : workers == 2 ? 10u : 16u; };
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ui;
    ui.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ui, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    int queued = 0;
    // A grab copies the camera's frame; the frame itself is made once, outside the
    // measured UI work.
    const DibHandle camera(Frame(width, height, 0));
    const std::size_t bytes = DibBlockSize(camera.get());
    QTimer grab; // one grab per tick, refused while the queue is full
    QObject::connect(&grab, &QTimer::timeout, [&] {
        if (queued < frames && queues.CanQueueSaveJob(true)) {
            PackedDib* copy = DibAllocate(bytes);
            std::memcpy(copy, camera.get(), bytes);
            ++queued;
            queues.QueueSaveJob(copy, nullptr, 0, 0, 1, 1);
        }
    });
    clock.start();
    ui.start(10);
    grab.start(0);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > kFrameDeadlineMs * frames)
            BenchFail("%s, %d workers: %d of %d frames saved in %lld s", qPrintable(ext), workers,
                      int(QDir(folder).entryList({QStringLiteral("*.") + ext}, QDir::Files).size()), frames,
                      static_cast<long long>(clock.elapsed() / 1000));
        if (queued == frames) {
            std::lock_guard lock(queues.SaveQueueMutex);
            if (queues.SaveQueue.empty() &&
                QDir(folder).entryList({QStringLiteral("*.") + ext}, QDir::Files).size() == frames)
                break;
        }
    }
    const double seconds = clock.elapsed() / 1000.0;
    return {frames / seconds, longest};
}

double RunVips(const QString& ppmFolder, const QString& outFolder, const QString& ext, int parallel, int frames)
{
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("ls %1/*.ppm | xargs -P %2 -I{} sh -c 'vips copy {} %3/$(basename {} .ppm).%4'")
                     .arg(ppmFolder)
                     .arg(parallel)
                     .arg(outFolder, ext)});
    shell.waitForFinished(-1);
    const double seconds = clock.elapsed() / 1000.0;
    const qsizetype written = QDir(outFolder).entryList({QStringLiteral("*.") + ext}, QDir::Files).size();
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0 || written != frames)
        BenchFail("vips wrote %d of %d %s files", int(written), frames, qPrintable(ext));
    return frames / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    QTemporaryDir dir;
    SaveServicesTable().autoSaveState = &NamingState;
    const struct
    {
        const char* name;
        int width, height;
    } sizes[] = {{"20 MP 5472x3648", 5472, 3648}, {"1080p 1920x1080", 1920, 1080}};
    std::printf("%-16s %-5s %7s %12s %12s %10s %12s\n", "frames", "fmt", "workers", "ours img/s", "vips img/s",
                "ratio", "UI stall ms");
    for (const auto& size : sizes) {
        const QString ppm = dir.filePath(QStringLiteral("ppm"));
        QDir(ppm).removeRecursively();
        QDir().mkpath(ppm);
        for (int i = 0; i < frames; ++i) {
            DibHandle frame(Frame(size.width, size.height, i));
            WritePpm(frame.get(), ppm + QStringLiteral("/f%1.ppm").arg(i, 3, 10, QLatin1Char('0')));
        }
        for (const char* ext : {"tif", "png", "jpg"}) {
            for (int workers = 1; workers <= 3; ++workers) {
                const Result ours = RunQueue(dir.filePath(QStringLiteral("ours")), QString::fromLatin1(ext), workers,
                                             size.width, size.height, frames);
                const double vips = RunVips(ppm, dir.filePath(QStringLiteral("vips")), QString::fromLatin1(ext),
                                            workers, frames);
                std::printf("%-16s %-5s %7d %12.2f %12.2f %10.2f %12lld\n", size.name, ext, workers,
                            ours.imagesPerSecond, vips, ours.imagesPerSecond / vips,
                            static_cast<long long>(ours.longestStall));
                std::fflush(stdout);
            }
        }
        QDir(ppm).removeRecursively();
    }
    std::printf("peak RSS %ld MiB (bound: 1536 MiB plus four 20 MP frames, about 1765 MiB)\n", PeakRssMiB());
    return 0;
}
