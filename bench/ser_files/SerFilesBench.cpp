// SER movies: stepping through a 50-frame 4096 x 4096 16-bit RGGB movie with the
// frame reader (demosaiced by the camera SDK) against FFmpeg decoding the same file
// to 48-bit RGB, and deleting the first frame of a 1 GiB copy against dd copying
// the same bytes. Best of three runs each, in one temporary folder.
//
//   bench_ser_files [path of libwrenlox.so]

#include "capture/SerFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 4096;
constexpr int kFrames = 50;
constexpr int kCopyFrames = 32; // 32 frames of 32 MiB: 1 GiB
constexpr qint64 kFrameBytes = qint64(kWidth) * kHeight * 2;

double BestOfThree(const std::function<bool()>& prepare, const std::function<bool()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        if (prepare && !prepare())
            return -1;
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray Header(int frames)
{
    QByteArray h(178, '\0');
    std::memcpy(h.data(), "LUCAM-RECORDER", 14);
    const std::int32_t fields[] = {0, 8, 0, kWidth, kHeight, 12, frames};
    for (int i = 0; i < 7; ++i)
        std::memcpy(h.data() + 14 + 4 * i, &fields[i], 4);
    return h;
}

bool WriteMovie(const QString& path, int frames, const std::vector<std::uint16_t>& frame)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(Header(frames));
    for (int i = 0; i < frames; ++i)
        if (file.write(reinterpret_cast<const char*>(frame.data()), kFrameBytes) != kFrameBytes)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLibrary sdk(argc > 1 ? QString::fromLocal8Bit(argv[1])
                          : QCoreApplication::applicationDirPath() + "/libwrenlox.so");
    if (sdk.load()) {
        const auto prefix = reinterpret_cast<WrenloxDllPrefixFn>(sdk.resolve("DllPrefix"));
        SetSerDemosaic(reinterpret_cast<WrenloxDeBayerV2Fn>(
            sdk.resolve((std::string(prefix ? prefix() : "Wrenlox") + "_deBayerV2").c_str())));
    } else {
        std::fprintf(stderr, "the camera SDK was not found (%s): frames are read without demosaicing\n",
                     qPrintable(sdk.errorString()));
    }

    QTemporaryDir dir;
    std::vector<std::uint16_t> frame(std::size_t(kWidth) * kHeight);
    std::mt19937 random(3);
    for (std::uint16_t& v : frame)
        v = std::uint16_t(random() & 0x0FFF);
    const QString movie = dir.filePath("movie.ser");
    if (!WriteMovie(movie, kFrames, frame)) {
        std::fprintf(stderr, "the movie could not be written\n");
        return 1;
    }

    const double stepMs = BestOfThree(nullptr, [&] {
        SerState state;
        if (ReadSerHeader(movie, &state) != kSerOk)
            return false;
        for (int i = 0; i < kFrames; ++i) {
            DibHandle image(ReadSerFrame(&state, i == 0 ? 0 : 1));
            if (!image)
                return false;
        }
        return true;
    });
    const double ffmpegMs = BestOfThree(nullptr, [&] {
        return RunQuiet("ffmpeg", {"-v", "error", "-i", movie, "-pix_fmt", "rgb48le", "-f", "null", "-"});
    });
    std::printf("stepping %d frames   ReadSerFrame %9.1f ms   ffmpeg %9.1f ms   ratio %.2f\n", kFrames, stepMs,
                ffmpegMs, ffmpegMs > 0 ? stepMs / ffmpegMs : 0.0);

    const QString copy = dir.filePath("copy.ser");
    const QString ddOut = dir.filePath("dd.out");
    const double deleteMs = BestOfThree([&] { return WriteMovie(copy, kCopyFrames, frame); }, [&] {
        SerState state;
        if (ReadSerHeader(copy, &state) != kSerOk)
            return false;
        return DeleteSerFrames(&state);
    });
    const double ddMs = BestOfThree([&] { return QFile::remove(ddOut) || !QFile::exists(ddOut); }, [&] {
        return RunQuiet("dd", {"if=" + copy, "of=" + ddOut, "bs=64M", "status=none"});
    });
    std::printf("deleting frame 0 of 1 GiB   DeleteSerFrames %9.1f ms   dd %9.1f ms   ratio %.2f\n", deleteMs,
                ddMs, ddMs > 0 ? deleteMs / ddMs : 0.0);
    return 0;
}
