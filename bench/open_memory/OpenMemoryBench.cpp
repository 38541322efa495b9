// The memory an open takes: the peak resident size while a large file is opened,
// beside the size of the picture it decodes to, for our library, for the program's
// own open (the loader an image window uses, which takes the library's picture
// over) and for libvips opening the same file into memory.
//
//   cmake --build build --target bench_open_memory && build/bin/bench_open_memory [WIDTHxHEIGHT ...]
//
// Without sizes: 6000 x 4000 and 10000 x 10000. Every open runs in a new process of
// this program, so that memory an earlier open kept or freed hides nothing: the
// process notes its resident size, resets its peak (/proc/self/clear_refs), opens
// the file and reads the peak (VmHWM) back. The figure is the peak less the size
// before, so the file's pages mapped or read count as much as the picture's.

#include "bench/BenchFigures.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/ProcessMemory.h"
#include "view/ImageLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#ifdef NORVANE_BENCH_VIPS
#include <vips/vips.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The child: opens the file one way and prints "<peak bytes> <decoded bytes>
// <milliseconds>"; the peak is less the resident size before the open.
int MeasureOpen(const QString& side, const QString& path)
{
    const long long before = ProcessStatusBytes("VmRSS");
    if (!ResetPeakResident())
        std::fprintf(stderr, "the peak could not be reset: the figure includes start-up\n");
    QElapsedTimer timer;
    timer.start();
    long long decoded = -1;
    if (side == QLatin1String("library")) {
        ImageFileInfo info{};
        const DibHandle image(Tessaro_Open(path, &info));
        if (image)
            decoded = (long long)(DibStride(image.get()) * std::size_t(image->biHeight));
    } else if (side == QLatin1String("program")) {
        const ImageLoader loader(WindowOffers{}, ImageFileReaders::Files());
        const LoadedImage loaded = loader.Load(path);
        if (loaded.image)
            decoded = (long long)(DibStride(loaded.image.get()) * std::size_t(loaded.image->biHeight));
    } else {
#ifdef NORVANE_BENCH_VIPS
        // Read front to back, as a viewer that holds the whole picture would.
        VipsImage* image = vips_image_new_from_file(path.toLocal8Bit().constData(), "access", VIPS_ACCESS_SEQUENTIAL,
                                                    nullptr);
        if (image) {
            std::size_t size = 0;
            void* memory = vips_image_write_to_memory(image, &size);
            g_object_unref(image);
            if (memory)
                decoded = (long long)size;
            g_free(memory);
        }
#endif
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long peak = ProcessStatusBytes("VmHWM");
    if (decoded < 0 || peak < 0 || before < 0)
        return 1;
    std::printf("%lld %lld %.0f\n", peak - before, decoded, ms);
    return 0;
}

struct Measurement
{
    double peakMb = -1;
    double decodedMb = -1;
    double ms = -1;
};

Measurement RunChild(const QString& side, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), side, path});
    Measurement m;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return m;
    const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
    if (fields.size() == 3) {
        m.peakMb = fields[0].toDouble() / 1e6;
        m.decodedMb = fields[1].toDouble() / 1e6;
        m.ms = fields[2].toDouble();
    }
    return m;
}

// A photograph-like picture: shading, a disc and a little noise, so that PNG and
// JPEG files have realistic sizes.
DibHandle MakePicture(int width, int height, int bits)
{
    DibHandle dib(DibCreate(width, height, bits));
    if (!dib)
        return dib;
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double disc = (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) < 0.0625 ? 0.3 : 0.0;
            const double channel[3] = {0.2 + 0.5 * v + disc, 0.3 + 0.4 * u * v, 0.6 - 0.4 * u + disc / 2};
            for (int c = 0; c < 3; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const double noise = (double(state & 0xFF) - 127.5) / 255.0 * 0.03;
                const double value = std::clamp(channel[c] + noise, 0.0, 1.0);
                if (bits == 24)
                    row[3 * x + 2 - c] = std::uint8_t(value * 255 + 0.5);
                else
                    reinterpret_cast<std::uint16_t*>(row)[3 * x + 2 - c] = std::uint16_t(value * 65535 + 0.5);
            }
        }
    }
    return dib;
}

struct Kind
{
    const char* label;
    const char* extension;
    int bits;
    int option;  // TIFF uncompressed, PNG level 6, JPEG quality 90
};

QString Figure(double value, int decimals)
{
    return value < 0 ? QStringLiteral("n/a") : QString::number(value, 'f', decimals);
}

QString Ratio(double part, double whole)
{
    return part < 0 || whole <= 0 ? QStringLiteral("n/a") : QString::number(part / whole, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
#ifdef NORVANE_BENCH_VIPS
        if (std::strcmp(argv[2], "vips") == 0) {
            if (VIPS_INIT(argv[0]) != 0)
                return 1;
            vips_cache_set_max(0);
        }
#endif
        return MeasureOpen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            sizes.emplace_back(w, h);
    }
    if (sizes.empty())
        sizes = {{6000, 4000}, {10000, 10000}};

    const Kind kinds[] = {
        {"TIFF 8-bit", "tif", 24, 0}, {"TIFF 16-bit", "tif", 48, 0}, {"PNG 8-bit", "png", 24, 6},
        {"PNG 16-bit", "png", 48, 6}, {"JPEG", "jpg", 24, 90},
    };
    QTemporaryDir dir;
    std::printf("Peak memory of one open, each in a new process: MB above the resident size before the open\n");
#ifndef NORVANE_BENCH_VIPS
    std::printf("vips column skipped: built without libvips (libvips-dev not found)\n");
#endif
    std::printf("%-12s %11s %7s %8s %8s %6s %8s %6s %8s %6s\n", "file", "size", "file MB", "decoded", "library",
                "/dec", "program", "/dec", "vips", "/dec");
    for (const auto& [width, height] : sizes) {
        for (const int bits : {24, 48}) {
            std::vector<QString> paths;
            {
                const DibHandle picture = MakePicture(width, height, bits);
                if (!picture)
                    BenchFail("%d x %d at %d bits: no memory for the picture", width, height, bits);
                for (const Kind& kind : kinds) {
                    if (kind.bits != bits)
                        continue;
                    const QString path = dir.filePath(QStringLiteral("%1-%2.%3").arg(width).arg(bits).arg(
                        QLatin1String(kind.extension)));
                    ImageFileInfo record{};
                    record.options = tesopt_get_default(Tessaro_GetExtFmt(QLatin1String(kind.extension)));
                    record.options.option = kind.option;
                    if (!Tessaro_Save(path, picture.get(), &record))
                        BenchFail("%s could not be written: %s", kind.label, qPrintable(record.Error()));
                    paths.push_back(path);
                }
            }
            for (const Kind& kind : kinds) {
                const QString path = dir.filePath(QStringLiteral("%1-%2.%3").arg(width).arg(bits).arg(
                    QLatin1String(kind.extension)));
                if (kind.bits != bits || std::find(paths.begin(), paths.end(), path) == paths.end())
                    continue;
                const Measurement library = RunChild(QStringLiteral("library"), path);
                const Measurement program = RunChild(QStringLiteral("program"), path);
                Measurement vips;
#ifdef NORVANE_BENCH_VIPS
                vips = RunChild(QStringLiteral("vips"), path);
#endif
                if (library.peakMb < 0 || program.peakMb < 0)
                    BenchFail("%s: our open failed (library %s, program %s)", kind.label,
                              library.peakMb < 0 ? "failed" : "done", program.peakMb < 0 ? "failed" : "done");
                const double decoded = library.decodedMb;
                std::printf("%-12s %5d x %-5d %7.1f %8s %8s %6s %8s %6s %8s %6s\n", kind.label, width, height,
                            QFileInfo(path).size() / 1e6, qPrintable(Figure(decoded, 1)),
                            qPrintable(Figure(library.peakMb, 1)), qPrintable(Ratio(library.peakMb, decoded)),
                            qPrintable(Figure(program.peakMb, 1)), qPrintable(Ratio(program.peakMb, decoded)),
                            qPrintable(Figure(vips.peakMb, 1)), qPrintable(Ratio(vips.peakMb, decoded)));
                QFile::remove(path);
            }
        }
    }
    std::printf("\nfile MB: the file's size; decoded: our picture's pixel bytes (rows padded to 4 bytes; libvips'\n"
                "picture of the same file has the same samples, unpadded). library: Tessaro_Open. program: the\n"
                "image window's loader (the library's open and the program taking its picture over). vips:\n"
                "vips_image_new_from_file with sequential access and vips_image_write_to_memory. /dec: the peak\n"
                "over the decoded size. Saved as: TIFF uncompressed, PNG level 6, JPEG quality 90.\n");
    return 0;
}
