// FITS reading and writing: our reader followed by our writer against CFITSIO's
// fitscopy copying the same file, for a 6000 x 4000 three-plane 16-bit file and a
// one-plane 8-bit file that astropy writes, all in one temporary folder.
//
// The measures alternate round by round (fitscopy, ours, our read, our write, our
// write over an existing file) so that a change of load on the machine hits all of
// them alike; each column shows its best round. Both sides write a new file: the
// output of the round before is deleted before the clock starts, for fitscopy
// (which does not overwrite) and for ours alike.
//
// Columns besides the comparison:
// - replace: our write when the target exists. The rename that puts the new file in
//   place then also makes ext4 start writing the new file's data to disk
//   (auto_da_alloc), which costs far more than the write itself on a busy disk.
// - sync: the time our writes spent in fsync or fdatasync (the bench stands in for
//   both and times the system's own), with the number of calls. The ratio is
//   judged without it and shown with it as well.
// - plain: writing as many bytes as our output file holds, from one buffer in
//   pieces of 256 KiB with nothing to convert: the least any writer of that file
//   spends. A grey file comes back as an RGB image with equal channels and is
//   written back as one plane, the bytes fitscopy copies; the read still fills an
//   image of three times the file's size.
// The Rice-compressed write is shown for information.
//
// Usage: bench_fits_io [rounds]   (7 rounds unless given)

#include "bench/BenchFigures.h"
#include "imagefiles/fits/FitsWriter.h"
#include "imagefiles/fits/FitsReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include <dlfcn.h>

namespace {

constexpr double kFailed = -1;

struct SyncClock
{
    long calls = 0;
    double ms = 0;
};
SyncClock g_syncClock;

int TimedSync(bool data, int fd)
{
    using SyncFunction = int (*)(int);
    static const auto realFsync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fsync"));
    static const auto realFdatasync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fdatasync"));
    const SyncFunction real = data ? realFdatasync : realFsync;
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const int result = real(fd);
    g_syncClock.ms += timer.nsecsElapsed() / 1e6;
    ++g_syncClock.calls;
    return result;
}

// One timed run in milliseconds, or kFailed.
double Timed(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    return run() ? timer.nsecsElapsed() / 1e6 : kFailed;
}

// The best of the runs so far; a failed run spoils the column.
struct Best
{
    double ms = 1e30;
    bool failed = false;
    void Add(double run)
    {
        if (run == kFailed)
            failed = true;
        else
            ms = std::min(ms, run);
    }
    double Value() const { return failed ? kFailed : ms; }
};

bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A grey file is read as RGB with equal channels; asking for one plane when the
// channels are equal writes it back as the grey file it was, the same work as
// fitscopy copying it.
int Write(const QString& path, const PackedDib* image, int compression, bool onePlaneIfGrey)
{
    FitsWriteOptions options;
    options.compression = compression;
    options.onePlaneIfGrey = onePlaneIfGrey;
    return WriteFitsImage(path, image, options);
}

// Writes `bytes` bytes of zeros to a new file in pieces of 256 KiB.
bool PlainWrite(const QString& path, qint64 bytes)
{
    static const QByteArray piece(256 * 1024, '\0');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    for (qint64 done = 0; done < bytes; done += piece.size())
        if (file.write(piece.constData(), std::min<qint64>(piece.size(), bytes - done)) <= 0)
            return false;
    return true;
}

QByteArray LoadAverages()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

} // namespace

extern "C" int fsync(int fd)
{
    return TimedSync(false, fd);
}

extern "C" int fdatasync(int fd)
{
    return TimedSync(true, fd);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir dir;
    const char* script = R"PY(
import os, sys
import numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(1)
fits.PrimaryHDU(rng.integers(0, 65536, (3, 4000, 6000), dtype=np.uint16)).writeto(os.path.join(d, 'rgb16.fits'))
fits.PrimaryHDU(rng.integers(0, 256, (4000, 6000), dtype=np.uint8)).writeto(os.path.join(d, 'grey8.fits'))
)PY";
    if (!RunQuiet(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", script, dir.path()})) {
        std::fprintf(stderr, "astropy could not write the files\n");
        return 1;
    }
    std::printf("best of %d alternating rounds\n", rounds);
    for (const char* name : {"rgb16.fits", "grey8.fits"}) {
        const QString in = dir.filePath(name);
        const bool grey = QByteArray(name).startsWith("grey");
        const QString ours = dir.filePath(QStringLiteral("ours_%1").arg(name));
        const QString theirs = dir.filePath(QStringLiteral("theirs_%1").arg(name));
        const QString rice = dir.filePath(QStringLiteral("rice_%1").arg(name));
        const QByteArray loadBefore = LoadAverages();
        DibHandle image(ReadFitsImage(in));
        const QString plain = dir.filePath(QStringLiteral("plain_%1").arg(name));
        Best oursBest, theirsBest, readBest, writeBest, replaceBest, plainBest, riceBest;
        double syncMs = 1e30;
        long syncCalls = 0;
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(theirs);
            theirsBest.Add(Timed([&] { return RunQuiet("fitscopy", {in, theirs}); }));
            QFile::remove(ours);
            g_syncClock = {};
            oursBest.Add(Timed([&] {
                DibHandle copy(ReadFitsImage(in));
                return copy && Write(ours, copy.get(), 0, grey) == 0;
            }));
            syncMs = std::min(syncMs, g_syncClock.ms);
            syncCalls = std::max(syncCalls, g_syncClock.calls);
            readBest.Add(Timed([&] { return DibHandle(ReadFitsImage(in)) != nullptr; }));
            QFile::remove(ours);
            writeBest.Add(Timed([&] { return image && Write(ours, image.get(), 0, grey) == 0; }));
            replaceBest.Add(Timed([&] { return image && Write(ours, image.get(), 0, grey) == 0; }));
            const qint64 outputBytes = QFileInfo(ours).size();
            QFile::remove(plain);
            plainBest.Add(Timed([&] { return PlainWrite(plain, outputBytes); }));
        }
        QFile::remove(plain);
        for (int round = 0; round < std::min(rounds, 3); ++round)
            riceBest.Add(Timed([&] { return image && Write(rice, image.get(), 2, grey) == 0; }));
        QFile::remove(rice);

        const double o = oursBest.Value();
        const double t = theirsBest.Value();
        if (o == kFailed)
            BenchFail("%s: our read and write failed", name);
        if (t == kFailed)
            BenchFail("%s: fitscopy failed", name);
        const double withSync = o;
        const double withoutSync = o == kFailed ? kFailed : o - syncMs;
        std::printf("%-11s ours (read + write) %7.1f ms   fitscopy %7.1f ms   ratio %.2f (with sync %.2f)\n", name,
                    withoutSync, t, t > 0 && o > 0 ? withoutSync / t : 0.0, t > 0 && o > 0 ? withSync / t : 0.0);
        std::printf("            read %.1f ms, write %.1f ms, replace %.1f ms, plain %.1f ms, sync %.1f ms in %ld "
                    "calls, Rice write %.1f ms   (load %s -> %s)\n",
                    readBest.Value(), writeBest.Value(), replaceBest.Value(), plainBest.Value(),
                    syncCalls ? syncMs : 0.0, syncCalls, riceBest.Value(), loadBefore.constData(),
                    LoadAverages().constData());
        QFile::remove(ours);
        QFile::remove(theirs);
    }
    return 0;
}
