// Opening and saving large image files: this library beside libvips and ImageMagick
// on the same pictures, in one run.
//
//   cmake --build build --target bench_image_files && build/bin/bench_image_files [rounds] [rows]
//
// rows, when given, keeps only the rows whose label contains it ("TIFF", "16-bit").
//
// The JPEG rows open files written by other programs, as users' files are: one by
// libvips with its defaults (quality 75, 4:2:0), one written through libjpeg's API
// the way its cjpeg does (quality 75, 4:2:0, JFIF), and a camera-like one (quality
// 95, 4:2:2, an EXIF segment); none has restart markers.
//
// First table: every side in this process through its own library (libvips' C API
// with its operation cache off, Magick++), the same settings per format on every
// side, rounds alternating between the sides and each figure the best whole open +
// save of the rounds. Our save replaces the file safely (written beside it, synced
// to disk, renamed over it); the peers write in place without syncing, so the sync
// is measured apart and left out of the ratio.
//
// Second table: every side a new process (start-up included): this program copying
// one file, "vips copy" and "convert".

#include "bench/BenchFigures.h"
#include "libs/tessaro/Tessaro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef NORVANE_BENCH_VIPS
#include <vips/vips.h>
#endif
#ifdef NORVANE_BENCH_MAGICK
#include <Magick++.h>
#endif

#include <jpeglib.h>

#include <dlfcn.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kNone = std::numeric_limits<double>::infinity();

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

// Milliseconds the action took; infinity when it failed.
double Time(const std::function<bool()>& action)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = action();
    const double ms = timer.nsecsElapsed() / 1e6;
    return ok ? ms : kNone;
}

void KeepBest(double* best, double ms)
{
    *best = std::min(*best, ms);
}

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// One row of the table: a file kind, who writes the input file and the settings
// each side saves it with.
enum class Kind { Tiff, Jpeg, Png };
enum class Writer { Ours, Vips, Cjpeg, Camera };
struct Case
{
    const char* label;
    Kind kind;
    int bits;
    bool defaults;  // each side's own default settings instead of matched ones
    Writer writer = Writer::Ours;
};

// The picture's samples top row first in R, G, B order.
std::vector<std::uint8_t> RgbRows(const PackedDib* picture)
{
    const int width = picture->biWidth, height = std::abs(picture->biHeight);
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = DibRow(picture, y);
        std::uint8_t* out = rgb.data() + std::size_t(y) * std::size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return rgb;
}

// A JPEG file written through libjpeg's own API: the cjpeg program's defaults
// (quality 75, 4:2:0, a JFIF header), or as a camera writes (quality 95, chroma
// halved across only, an EXIF segment before the tables).
bool WriteWithLibjpeg(const QString& path, const PackedDib* picture, bool camera)
{
    const std::vector<std::uint8_t> rgb = RgbRows(picture);
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(picture->biWidth);
    cinfo.image_height = JDIMENSION(std::abs(picture->biHeight));
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, camera ? 95 : 75, TRUE);
    if (camera) {
        cinfo.write_JFIF_header = FALSE;
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (camera) {
        // "Exif", a little-endian TIFF header and an empty directory.
        const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    const std::size_t rowBytes = std::size_t(cinfo.image_width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(rgb.data() + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

#ifdef NORVANE_BENCH_VIPS
// A JPEG file written by libvips with its defaults (quality 75, 4:2:0).
bool WriteWithVips(const QString& path, const PackedDib* picture)
{
    const std::vector<std::uint8_t> rgb = RgbRows(picture);
    VipsImage* image = vips_image_new_from_memory(rgb.data(), rgb.size(), picture->biWidth, std::abs(picture->biHeight),
                                                  3, VIPS_FORMAT_UCHAR);
    if (!image)
        return false;
    const int result = vips_jpegsave(image, path.toLocal8Bit().constData(), nullptr);
    g_object_unref(image);
    if (result != 0)
        vips_error_clear();
    return result == 0;
}
#endif

// The settings of a row for our library.
TessaroOptions OurOptions(const Case& c)
{
    const int format = c.kind == Kind::Tiff ? TESSARO_FMT_TIFF : c.kind == Kind::Jpeg ? TESSARO_FMT_JPEG : TESSARO_FMT_PNG;
    TessaroOptions options = tesopt_get_default(format);
    if (c.defaults)
        return options;
    switch (c.kind) {
    case Kind::Tiff: options.option = 0; break;   // uncompressed
    case Kind::Jpeg: options.option = 90; break;  // quality 90; 4:2:0 and standard Huffman tables always
    case Kind::Png: options.option = 6; break;    // level 6: zlib's run-length strategy, adaptive filters
    }
    return options;
}

const char* Extension(Kind kind)
{
    return kind == Kind::Tiff ? "tif" : kind == Kind::Jpeg ? "jpg" : "png";
}

// Our open and save in this process. The sync share is the time the save spends
// syncing the new file to disk before renaming it into place: the bench stands in
// for fsync and fdatasync (the library's calls reach these definitions first) and
// times the system's own.
struct SyncClock
{
    long calls = 0;
    double ms = 0;
};
SyncClock g_syncClock;

int TimedSync(const char* name, int fd)
{
    using SyncFunction = int (*)(int);
    static const auto realFsync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fsync"));
    static const auto realFdatasync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fdatasync"));
    const SyncFunction real = qstrcmp(name, "fsync") == 0 ? realFsync : realFdatasync;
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

struct OursRound
{
    double open = kNone;
    double save = kNone;
    double sync = kNone;
};

OursRound RunOurs(const QString& input, const QString& output, const TessaroOptions& options)
{
    OursRound round;
    PackedDib* opened = nullptr;
    round.open = Time([&] {
        ImageFileInfo info{};
        opened = Tessaro_Open(input, &info);
        return opened != nullptr;
    });
    const SyncClock before = g_syncClock;
    round.save = Time([&] {
        ImageFileInfo info{};
        info.options = options;
        return opened && Tessaro_Save(output, opened, &info) != 0;
    });
    Tessaro_Free(opened);
    if (g_syncClock.calls > before.calls)
        round.sync = g_syncClock.ms - before.ms;

    return round;
}

#ifdef NORVANE_BENCH_VIPS
// libvips streams the file through: opened for sequential access, saved as it is read.
bool RunVips(const QString& input, const QString& output, const Case& c)
{
    VipsImage* image = vips_image_new_from_file(input.toLocal8Bit().constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image)
        return false;
    const QByteArray out = output.toLocal8Bit();
    int result = -1;
    if (c.defaults) {
        result = vips_image_write_to_file(image, out.constData(), nullptr);
    } else {
        switch (c.kind) {
        case Kind::Tiff:
            result = vips_image_write_to_file(image, out.constData(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_NONE, nullptr);
            break;
        case Kind::Jpeg:
            result = vips_image_write_to_file(image, out.constData(), "Q", 90, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON,
                                              "optimize_coding", FALSE, nullptr);
            break;
        case Kind::Png:
            // libvips sets no zlib strategy: its default one stays.
            result = vips_image_write_to_file(image, out.constData(), "compression", 6, "filter", VIPS_FOREIGN_PNG_FILTER_ALL,
                                              nullptr);
            break;
        }
    }
    g_object_unref(image);
    if (result != 0)
        vips_error_clear();
    return result == 0;
}
#endif

#ifdef NORVANE_BENCH_MAGICK
bool RunMagick(const QString& input, const QString& output, const Case& c)
{
    try {
        Magick::Image image;
        image.read(input.toStdString());
        if (!c.defaults) {
            switch (c.kind) {
            case Kind::Tiff: image.compressType(MagickCore::NoCompression); break;
            case Kind::Jpeg:
                image.quality(90);
                image.defineValue("jpeg", "sampling-factor", "2x2,1x1,1x1");
                image.defineValue("jpeg", "optimize-coding", "false");
                break;
            case Kind::Png:
                image.defineValue("png", "compression-level", "6");
                image.defineValue("png", "compression-strategy", "3");  // Z_RLE
                image.defineValue("png", "compression-filter", "5");    // adaptive
                break;
            }
        }
        image.write(output.toStdString());
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Magick++: %s\n", e.what());
        return false;
    }
}
#endif

// The largest and mean difference of the samples of two saved files, both opened
// by this library; empty when either is missing or their sizes differ.
QString OutputDifference(const QString& a, const QString& b)
{
    ImageFileInfo infoA{}, infoB{};
    const DibHandle first(Tessaro_Open(a, &infoA));
    const DibHandle second(Tessaro_Open(b, &infoB));
    if (!first || !second || first->biWidth != second->biWidth || first->biHeight != second->biHeight ||
        first->biBitCount != second->biBitCount)
        return QStringLiteral("-");
    const int height = std::abs(first->biHeight);
    const std::size_t rowBytes = std::size_t(first->biWidth) * std::size_t(first->biBitCount / 8);
    const bool wide = first->biBitCount == 48;
    long long largest = 0;
    double sum = 0;
    std::size_t samples = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = DibRow(first.get(), y);
        const std::uint8_t* q = DibRow(second.get(), y);
        if (wide) {
            const auto* p16 = reinterpret_cast<const std::uint16_t*>(p);
            const auto* q16 = reinterpret_cast<const std::uint16_t*>(q);
            for (std::size_t i = 0; i < rowBytes / 2; ++i) {
                const long long d = std::llabs((long long)p16[i] - q16[i]);
                largest = std::max(largest, d);
                sum += double(d);
            }
            samples += rowBytes / 2;
        } else {
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const long long d = std::llabs((long long)p[i] - q[i]);
                largest = std::max(largest, d);
                sum += double(d);
            }
            samples += rowBytes;
        }
    }
    return QStringLiteral("%1/%2").arg(largest).arg(samples ? sum / double(samples) : 0.0, 0, 'f', 3);
}

QString Figure(double ms)
{
    return std::isinf(ms) ? QStringLiteral("n/a") : QString::number(ms, 'f', 0);
}

QString Size(qint64 bytes)
{
    return bytes > 0 ? QString::number(bytes / 1e6, 'f', 1) : QStringLiteral("-");
}

// Whether a new process of this program copying one file is asked for; then does it.
int CopyProcess(int argc, char** argv)
{
    if (argc != 4 || qstrcmp(argv[1], "--copy") != 0)
        return -1;
    ImageFileInfo info{};
    PackedDib* image = Tessaro_Open(QString::fromLocal8Bit(argv[2]), &info);
    if (!image)
        return 1;
    ImageFileInfo out{};
    out.options = tesopt_get_default(Tessaro_GetExtFmt(QFileInfo(QString::fromLocal8Bit(argv[3])).suffix().toLower()));
    const int ok = Tessaro_Save(QString::fromLocal8Bit(argv[3]), image, &out);
    Tessaro_Free(image);
    return ok ? 0 : 1;
}

bool RunProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

extern "C" int fsync(int fd)
{
    return TimedSync("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return TimedSync("fdatasync", fd);
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--copy") == 0) {
        QCoreApplication app(argc, argv);
        return CopyProcess(argc, argv) == 0 ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QString vipsMissing, magickMissing;
#ifdef NORVANE_BENCH_VIPS
    if (VIPS_INIT(argv[0]) != 0)
        vipsMissing = QStringLiteral("libvips did not start");
    vips_cache_set_max(0);
#else
    vipsMissing = QStringLiteral("built without libvips (libvips-dev not found)");
#endif
#ifdef NORVANE_BENCH_MAGICK
    Magick::InitializeMagick(argv[0]);
#else
    magickMissing = QStringLiteral("built without Magick++ (libmagick++-dev not found)");
#endif
    QTemporaryDir dir;

    const Case cases[] = {
        {"TIFF 8-bit", Kind::Tiff, 24, false},  {"TIFF 16-bit", Kind::Tiff, 48, false},
        {"JPEG by vips", Kind::Jpeg, 24, false, Writer::Vips},
        {"JPEG by cjpeg", Kind::Jpeg, 24, false, Writer::Cjpeg},
        {"JPEG camera", Kind::Jpeg, 24, false, Writer::Camera},
        {"JPEG default", Kind::Jpeg, 24, true, Writer::Vips},
        {"PNG 8-bit", Kind::Png, 24, false},    {"PNG 16-bit", Kind::Png, 48, false},
    };

    std::printf("%d x %d pixels RGB, best of %d alternating rounds; milliseconds, sizes in MB\n", kWidth, kHeight, rounds);
    if (!vipsMissing.isEmpty())
        std::printf("vips column skipped: %s\n", qPrintable(vipsMissing));
    if (!magickMissing.isEmpty())
        std::printf("magick column skipped: %s\n", qPrintable(magickMissing));
    std::printf("\nIn this process, matched settings\n");
    std::printf("%-13s %6s %6s %6s %7s %7s %7s %7s  %7s %7s %7s  %s\n", "file", "open", "save", "sync", "ours", "vips",
                "magick", "ratio", "ours MB", "vips MB", "mgk MB", "ours-vips");

    DibHandle pictures[2] = {MakePicture(24), MakePicture(48)};
    QStringList processInputs;
    for (const Case& c : cases) {
        if (!QString::fromLatin1(c.label).contains(only, Qt::CaseInsensitive))
            continue;
        const QString extension = QString::fromLatin1(Extension(c.kind));
        const QString input = dir.filePath(QStringLiteral("in%1-%2.%3").arg(c.bits).arg(int(c.writer)).arg(extension));
        if (!QFileInfo::exists(input)) {
            const PackedDib* picture = pictures[c.bits == 48].get();
            ImageFileInfo record{};
            record.options = OurOptions(c);
            bool written = false;
            switch (c.writer) {
            case Writer::Ours: written = Tessaro_Save(input, picture, &record) != 0; break;
            case Writer::Vips:
#ifdef NORVANE_BENCH_VIPS
                written = vipsMissing.isEmpty() && WriteWithVips(input, picture);
#endif
                break;
            case Writer::Cjpeg: written = WriteWithLibjpeg(input, picture, false); break;
            case Writer::Camera: written = WriteWithLibjpeg(input, picture, true); break;
            }
            if (!written) {
                std::printf("%-13s could not be written: %s\n", c.label,
                            c.writer == Writer::Ours ? qPrintable(record.Error()) : "by its writer");
                continue;
            }
            processInputs << input;
        }
        const QString ours = dir.filePath(QStringLiteral("ours.") + extension);
        const QString vips = dir.filePath(QStringLiteral("vips.") + extension);
        const QString magick = dir.filePath(QStringLiteral("magick.") + extension);

        double bestOpen = kNone, bestSave = kNone, bestSync = kNone, bestOurs = kNone, bestVips = kNone, bestMagick = kNone;
        std::vector<double> oursRounds, vipsRounds;
        for (int round = 0; round < rounds; ++round) {
            const OursRound r = RunOurs(input, ours, OurOptions(c));
            KeepBest(&bestOpen, r.open);
            KeepBest(&bestSave, r.save);
            KeepBest(&bestSync, r.sync);
            // The whole run of this round without the sync, like the peers' runs.
            oursRounds.push_back(r.open + r.save - (std::isinf(r.sync) ? 0.0 : r.sync));
            KeepBest(&bestOurs, oursRounds.back());
#ifdef NORVANE_BENCH_VIPS
            if (vipsMissing.isEmpty())
            {
                vipsRounds.push_back(Time([&] { return RunVips(input, vips, c); }));
                KeepBest(&bestVips, vipsRounds.back());
            }
#endif
#ifdef NORVANE_BENCH_MAGICK
            KeepBest(&bestMagick, Time([&] { return RunMagick(input, magick, c); }));
#endif
        }
        const double fastest = std::min(bestVips, bestMagick);
        std::printf("%-13s %6s %6s %6s %7s %7s %7s %7s  %7s %7s %7s  %s\n", c.label, qPrintable(Figure(bestOpen)),
                    qPrintable(Figure(bestSave)), qPrintable(Figure(bestSync)), qPrintable(Figure(bestOurs)),
                    qPrintable(Figure(bestVips)), qPrintable(Figure(bestMagick)),
                    std::isinf(fastest) || std::isinf(bestOurs) ? "n/a" : qPrintable(QString::number(bestOurs / fastest, 'f', 2)),
                    qPrintable(Size(FileSize(ours))), qPrintable(Size(FileSize(vips))), qPrintable(Size(FileSize(magick))),
                    qPrintable(OutputDifference(ours, vips)));
        if (!vipsRounds.empty())
            std::printf("%-13s median of the rounds: ours %.0f, vips %.0f, ours / vips %.2f\n", "", Median(oursRounds),
                        Median(vipsRounds), Median(oursRounds) / Median(vipsRounds));
        QFile::remove(ours);
        QFile::remove(vips);
        QFile::remove(magick);
    }
    std::printf("\nopen, save: our best of each. sync: the part of our save spent syncing the new file to disk\n"
                "before renaming it over the old one (the peers write in place without syncing).\n"
                "ours = best round of open + save - sync; vips, magick = best round of open + save.\n"
                "ratio = ours / fastest peer. Matched settings: TIFF uncompressed; JPEG quality 90, 4:2:0, standard\n"
                "Huffman tables; PNG level 6, adaptive filters, zlib's run-length strategy (libvips sets no\n"
                "strategy and keeps zlib's default). JPEG default: each side's own defaults.\n"
                "ours-vips: largest / mean difference of the samples of the two saved files, both opened by\n"
                "this library. The JPEG inputs are written by other programs, without restart markers: by\n"
                "libvips (its defaults, quality 75, 4:2:0), through libjpeg as cjpeg writes (quality 75, 4:2:0),\n"
                "and as a camera writes (quality 95, 4:2:2, EXIF); JPEG default saves each side's defaults.\n");

    // Every side a new process, start-up included.
    const bool haveConvert = !QStandardPaths::findExecutable("convert").isEmpty();
    const bool haveVipsTool = !QStandardPaths::findExecutable("vips").isEmpty();
    std::printf("\nEach side a new process (start-up included), default settings\n");
    if (!haveConvert)
        std::printf("convert column skipped: the convert program was not found\n");
    if (!haveVipsTool)
        std::printf("vips column skipped: the vips program was not found\n");
    std::printf("%-13s %7s %7s %7s %7s\n", "file", "ours", "vips", "convert", "ratio");
    const QString self = QCoreApplication::applicationFilePath();
    for (const QString& input : processInputs) {
        const QString extension = QFileInfo(input).suffix();
        const QString out = dir.filePath(QStringLiteral("process.") + extension);
        double ours = kNone, vips = kNone, convert = kNone;
        for (int round = 0; round < rounds; ++round) {
            KeepBest(&ours, Time([&] { return RunProcess(self, {"--copy", input, out}); }));
            if (haveVipsTool)
                KeepBest(&vips, Time([&] { return RunProcess("vips", {"copy", input, out}); }));
            if (haveConvert)
                KeepBest(&convert, Time([&] { return RunProcess("convert", {input, out}); }));
        }
        QFile::remove(out);
        const double fastest = std::min(vips, convert);
        std::printf("%-13s %7s %7s %7s %7s\n", qPrintable(QFileInfo(input).fileName()), qPrintable(Figure(ours)),
                    qPrintable(Figure(vips)), qPrintable(Figure(convert)),
                    std::isinf(fastest) || std::isinf(ours) ? "n/a" : qPrintable(QString::number(ours / fastest, 'f', 2)));
    }
    return 0;
}
