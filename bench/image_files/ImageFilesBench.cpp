// Opening and saving large image files: this library beside ImageMagick's convert
// and libvips' "vips copy" on the same files, in one run.
//
//   cmake --build build --target bench_image_files && build/bin/bench_image_files [repeats]
//
// The external tools run as processes, so their figures include starting up; each
// figure is the best of the repeats.

#include "libs/tessaro/Tessaro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: smooth shading, edges and a little sensor noise, so
// that compressors have realistic work.
DibHandle MakePicture(int bits)
{
    DibHandle dib(DibCreate(kWidth, kHeight, bits));
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            const double disc = std::hypot(u - 0.5, v - 0.5) < 0.25 ? 0.3 : 0.0;
            const double channel[3] = {0.2 + 0.5 * v + disc, 0.3 + 0.4 * u * v, 0.6 - 0.4 * u + disc / 2};
            for (int c = 0; c < 3; ++c) {
                const double value = std::clamp(channel[c] + noise(random), 0.0, 1.0);
                if (bits == 24)
                    row[3 * x + 2 - c] = std::uint8_t(std::lround(value * 255));
                else
                    reinterpret_cast<std::uint16_t*>(row)[3 * x + 2 - c] = std::uint16_t(std::lround(value * 65535));
            }
        }
    }
    return dib;
}

// Best wall time of the repeats in milliseconds; infinity when the action failed.
double Best(int repeats, const std::function<bool()>& action)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!action())
            return std::numeric_limits<double>::infinity();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Case
{
    const char* label;
    const char* file;
    int bits;
    QStringList convertOptions;   // given to convert before the output name
    const char* vipsSuffix;       // options of vips' output name
};

// What replacing a file safely (QSaveFile: written beside it, synced to disk,
// renamed over it) costs beyond writing it plainly, for this many bytes.
double SyncShare(int repeats, const QString& folder, const QByteArray& bytes)
{
    const double plain = Best(repeats, [&] {
        QFile file(folder + "/plain.bin");
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
    const double safe = Best(repeats, [&] {
        QSaveFile file(folder + "/safe.bin");
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    });
    return std::max(0.0, safe - plain);
}

QString Figure(double ms)
{
    return std::isinf(ms) ? QStringLiteral("     n/a") : QStringLiteral("%1").arg(ms, 8, 'f', 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool haveConvert = !QStandardPaths::findExecutable("convert").isEmpty();
    const bool haveVips = !QStandardPaths::findExecutable("vips").isEmpty();
    QTemporaryDir dir;

    const Case cases[] = {
        {"TIFF 24-bit", "rgb24.tif", 24, {"-compress", "none"}, ""},
        {"TIFF 48-bit", "rgb48.tif", 48, {"-compress", "none"}, ""},
        {"PNG 24-bit", "rgb24.png", 24, {"-define", "png:compression-level=6"}, "[compression=6]"},
        {"JPEG 24-bit", "rgb24.jpg", 24, {"-quality", "90"}, "[Q=90]"},
    };

    std::printf("%d x %d pixels, best of %d; milliseconds\n\n", kWidth, kHeight, repeats);
    std::printf("%-12s %8s %8s %8s %8s %8s %8s   %s\n", "file", "open", "save", "sync", "ours", "convert", "vips",
                "ours / fastest other");
    DibHandle pictures[2] = {MakePicture(24), MakePicture(48)};
    for (const Case& c : cases) {
        const QString input = dir.filePath(c.file);
        const QString extension = QFileInfo(input).suffix();
        ImageFileInfo record{};
        record.options = tesopt_get_default(Tessaro_GetExtFmt(extension));
        if (!Tessaro_Save(input, pictures[c.bits == 48].get(), &record)) {
            std::printf("%-12s could not be written: %s\n", c.label, qPrintable(record.Error()));
            continue;
        }

        PackedDib* opened = nullptr;
        const double open = Best(repeats, [&] {
            Tessaro_Free(opened);
            ImageFileInfo info{};
            opened = Tessaro_Open(input, &info);
            return opened != nullptr;
        });
        const QString ours = dir.filePath(QStringLiteral("ours.") + extension);
        const double save = Best(repeats, [&] {
            ImageFileInfo info{};
            info.options = tesopt_get_default(Tessaro_GetExtFmt(extension));
            return opened && Tessaro_Save(ours, opened, &info) != 0;
        });
        Tessaro_Free(opened);
        QFile written(ours);
        const double sync = written.open(QIODevice::ReadOnly) ? SyncShare(repeats, dir.path(), written.readAll())
                                                              : std::numeric_limits<double>::infinity();

        const QString imOut = dir.filePath(QStringLiteral("convert.") + extension);
        const double convert = haveConvert ? Best(repeats, [&] { return Run("convert", QStringList{input} + c.convertOptions + QStringList{imOut}); })
                                           : std::numeric_limits<double>::infinity();
        const QString vipsOut = dir.filePath(QStringLiteral("vips.") + extension) + QLatin1String(c.vipsSuffix);
        const double vips = haveVips ? Best(repeats, [&] { return Run("vips", {"copy", input, vipsOut}); })
                                     : std::numeric_limits<double>::infinity();

        const double total = open + save;
        const double fastest = std::min(convert, vips);
        std::printf("%-12s %s %s %s %s %s %s   %s\n", c.label, qPrintable(Figure(open)), qPrintable(Figure(save)),
                    qPrintable(Figure(sync)), qPrintable(Figure(total)), qPrintable(Figure(convert)), qPrintable(Figure(vips)),
                    std::isinf(fastest) ? "n/a" : qPrintable(QStringLiteral("%1").arg(total / fastest, 0, 'f', 2)));
    }
    std::printf("\nours = open + save in this process; convert and vips open and save in one process each.\n"
                "sync = the part of save that replacing the file safely costs (written beside it, synced to\n"
                "disk, renamed over it); convert and vips write in place without syncing.\n");
    return 0;
}
