// Thumbnails of a folder of 500 JPEGs of 4000 x 3000: our worker with an empty
// cache (from the resume to the end of its pass), then again with every cache file
// valid (a new list of the same folder), beside vipsthumbnail -s 96 over the same
// files in one process. The pictures are made once by ImageMagick (one noisy
// picture, copied), in a temporary folder. An optional argument sets the count.
//
// The worker runs at idle priority: on a busy machine its cold time includes the
// time other work kept it waiting.

#include "browse/BrowseItem.h"
#include "browse/BrowseList.h"
#include "browse/BrowseStore.h"
#include "browse/BrowseViewLink.h"
#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

class PassWaiter : public BrowseViewReceiver
{
public:
    void InvalidateItem(BrowseItem*) override {}
    void PassDone() override { ++passes; }
    std::atomic<int> passes{0};
};

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Milliseconds of one pass over the files, from the resume to the worker's notice.
double TimePass(ThumbnailWorker& worker, const QStringList& files, PassWaiter& waiter)
{
    worker.Suspend();
    worker.ClearItems();
    for (const QString& file : files)
        worker.Items().push_back(new BrowseItem(file));
    const int before = waiter.passes.load();
    QElapsedTimer timer;
    timer.start();
    worker.Resume(0);
    while (waiter.passes.load() == before)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    const QString pictures = dir.filePath("pictures");
    QDir().mkpath(pictures);

    const QString first = pictures + "/0000.jpg";
    if (!Run("convert", {"-size", "4000x3000", "xc:gray", "+noise", "Random", "-blur", "0x3", "-quality", "90",
                         first})) {
        std::fprintf(stderr, "ImageMagick could not make the pictures\n");
        return 1;
    }
    QStringList files{first};
    for (int i = 1; i < count; ++i) {
        const QString name = pictures + QString::asprintf("/%04d.jpg", i);
        QFile::copy(first, name);
        files << name;
    }
    // The pictures are older than any cache file written from now on.
    for (const QString& file : files) {
        timespec times[2] {};
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
    }

    PassWaiter waiter;
    const BrowseMetrics metrics;
    ThumbnailCache cache(ThumbnailCache::MakeRoot(), metrics.LargeThumbSize, metrics.SmallThumbSize);
    auto worker = std::make_unique<ThumbnailWorker>(false, cache, waiter);
    if (cache.Root().isEmpty() || !worker->Start()) {
        std::fprintf(stderr, "the thumbnail worker did not start\n");
        return 1;
    }
    cache.Clear();
    const double cold = TimePass(*worker, files, waiter);
    const double warm = TimePass(*worker, files, waiter);
    worker.reset();

    QStringList args{"-s", "96", "-o", dir.filePath("vips") + "/%s.jpg"};
    QDir().mkpath(dir.filePath("vips"));
    args << files;
    QElapsedTimer timer;
    timer.start();
    if (!Run("vipsthumbnail", args)) {
        std::fprintf(stderr, "vipsthumbnail failed\n");
        return 1;
    }
    const double vips = timer.nsecsElapsed() / 1e6;

    std::printf("%d JPEGs of 4000 x 3000\n", count);
    std::printf("ours cold      %10.1f ms  (%.2f x vipsthumbnail's time; goal <= 1)\n", cold, cold / vips);
    std::printf("ours warm      %10.1f ms  (vipsthumbnail / warm = %.1f; goal >= 20)\n", warm, vips / warm);
    std::printf("vipsthumbnail  %10.1f ms\n", vips);
    return 0;
}
