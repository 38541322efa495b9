// The tone and colour operations of the pixel library on one 20-megapixel 24-bit
// image, beside libvips and ImageMagick doing the same work on the same picture, and
// a plain memcpy of the pixel bytes as the floor, in one run.
//
//   cmake --build build --target tone_ops && build/bin/tone_ops [rounds]
//
// Our routines split the rows into bands among the cores, so every side gets the
// same number of threads: the floor is a memcpy of the same bands on the same row
// splitter, and the tools run with VIPS_CONCURRENCY and MAGICK_THREAD_LIMIT set to
// that count. Each tool reads and writes its own uncompressed format (vips .v,
// ImageMagick .mpc); its figure is the time of the operation less the time of a
// plain copy through the same tool, so that starting up, reading and writing cancel
// out. The machine may be busy with other work: every measurement runs once per
// round, the rounds alternate between all of them, and each figure is the best of
// the rounds, in milliseconds, with the load average beside it.

#include "imaging/DibTone.h"
#include "imaging/FilterSupport.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr double kNone = std::numeric_limits<double>::infinity();

// A photograph-like picture: smooth shading, a disc and a little noise, so that the
// histograms and colours are not trivial.
DibHandle MakePicture()
{
    DibHandle dib(DibCreate(kWidth, kHeight, 24));
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            const double disc = std::hypot(u - 0.5, v - 0.5) < 0.25 ? 0.25 : 0.0;
            const double channel[3] = {0.15 + 0.5 * v + disc, 0.25 + 0.4 * u * v, 0.6 - 0.4 * u + disc / 2};
            for (int c = 0; c < 3; ++c)
                row[3 * x + 2 - c] = std::uint8_t(std::lround(std::clamp(channel[c] + noise(random), 0.0, 1.0) * 255));
        }
    }
    return dib;
}

// The picture as a binary PPM (R, G, B, top row first), which both tools read.
bool WritePpm(const QString& path, const PackedDib* dib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray("P6\n") + QByteArray::number(dib->biWidth) + ' ' + QByteArray::number(dib->biHeight) + "\n255\n");
    QByteArray row(3 * dib->biWidth, Qt::Uninitialized);
    for (int y = 0; y < dib->biHeight; ++y) {
        const std::uint8_t* p = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x) {
            row[3 * x] = char(p[3 * x + 2]);
            row[3 * x + 1] = char(p[3 * x + 1]);
            row[3 * x + 2] = char(p[3 * x]);
        }
        if (file.write(row) != row.size())
            return false;
    }
    return true;
}

// A 256 x 1 grey PGM holding a lookup table, for vips maplut.
bool WriteLut(const QString& path, const std::vector<std::uint8_t>& lut)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("P5\n256 1\n255\n") > 0 &&
           file.write(reinterpret_cast<const char*>(lut.data()), 256) == 256;
}

// One timed piece of work: `prepare` (not timed) sets it up, `action` is timed.
struct Measurement
{
    std::function<bool()> prepare;
    std::function<bool()> action;
    double best = kNone;
    bool failed = false;
};

// Runs every measurement once per round, round after round, keeping each one's best
// time: a burst of other work on the machine then spoils one round of each, not all
// the rounds of one.
void RunRounds(std::vector<Measurement*>& measurements, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        for (Measurement* m : measurements) {
            if (m->failed)
                continue;
            if (m->prepare && !m->prepare()) {
                m->failed = true;
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            if (!m->action()) {
                m->failed = true;
                continue;
            }
            m->best = std::min(m->best, timer.nsecsElapsed() / 1e6);
        }
    }
    for (Measurement* m : measurements)
        if (m->failed)
            m->best = kNone;
}

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "n/a";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

class Tool
{
public:
    Tool(QString program, int threads)
        : m_program(std::move(program))
    {
        m_present = !QStandardPaths::findExecutable(m_program).isEmpty();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", QString::number(threads));
        env.insert("MAGICK_THREAD_LIMIT", QString::number(threads));
        m_process.setProcessEnvironment(env);
    }

    bool Present() const { return m_present; }
    bool Run(const QStringList& arguments)
    {
        m_process.start(m_program, arguments);
        return m_process.waitForFinished(-1) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QString m_program;
    bool m_present = false;
    QProcess m_process;
};

QString Figure(double ms)
{
    return std::isinf(ms) ? QStringLiteral("     n/a") : QStringLiteral("%1").arg(ms, 8, 'f', 1);
}

QString Ratio(double a, double b)
{
    return std::isinf(a) || std::isinf(b) || b <= 0 ? QStringLiteral("  n/a") : QStringLiteral("%1").arg(a / b, 5, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const DibHandle picture = MakePicture();
    const std::size_t stride = DibStride(picture.get());
    const std::size_t pixelBytes = stride * std::size_t(kHeight);
    const std::size_t blockBytes = DibBlockSize(picture.get());

    // The floor: the pixel bytes copied in the bands our routines split this image
    // into, on the same splitter, and for reference on one thread.
    const int bandRows = imaging_detail::MinRowsPerSlice(3 * std::size_t(kWidth));
    std::atomic<int> bandCount{0};
    imaging_detail::ParallelRows(0, kHeight, bandRows, [&](int, int) { ++bandCount; });
    const int threads = bandCount.load();
    std::vector<std::uint8_t> copy(pixelBytes);
    const std::uint8_t* source = DibBits(picture.get());
    Measurement floor{nullptr, [&] {
                          imaging_detail::ParallelRows(0, kHeight, bandRows, [&](int first, int last) {
                              const std::size_t begin = std::size_t(first) * stride;
                              std::memcpy(copy.data() + begin, source + begin, std::size_t(last - first) * stride);
                          });
                          return copy[pixelBytes / 2] == source[pixelBytes / 2];
                      }};
    Measurement floorOne{nullptr, [&] {
                             std::memcpy(copy.data(), source, pixelBytes);
                             return copy[pixelBytes / 2] == source[pixelBytes / 2];
                         }};

    // Our brightness table, given to vips as the same lookup work.
    std::vector<std::uint8_t> brightness(256);
    {
        DibHandle ramp(DibCreate(256, 1, 8));
        DibAdjustBrightness(ramp.get(), 40);
        for (int i = 0; i < 256; ++i)
            brightness[std::size_t(i)] = DibColorTable(ramp.get())[i].rgbRed;
    }

    const QString ppm = dir.filePath("picture.ppm");
    const QString vipsIn = dir.filePath("picture.v"), vipsOut = dir.filePath("out.v"), lut = dir.filePath("lut.pgm");
    const QString imIn = dir.filePath("picture.mpc"), imOut = dir.filePath("out.mpc");
    Tool vips("vips", threads), magick("convert", threads);
    if (!WritePpm(ppm, picture.get()) || !WriteLut(lut, brightness)) {
        std::printf("could not write the picture\n");
        return 1;
    }
    const QString vipsLut = dir.filePath("lut.v");
    const bool haveVips = vips.Present() && vips.Run({"copy", ppm, vipsIn}) && vips.Run({"copy", lut, vipsLut});
    const bool haveMagick = magick.Present() && magick.Run({ppm, imIn});
    QFile::remove(ppm);

    // A tool's run of the given arguments; a missing tool measures nothing.
    const auto toolRun = [](Tool& tool, bool present, QStringList arguments) {
        Measurement m{nullptr, [&tool, arguments] { return tool.Run(arguments); }};
        m.failed = !present;
        return m;
    };
    const auto vipsRun = [&](const QStringList& args) { return toolRun(vips, haveVips, args); };
    const auto imRun = [&](const QStringList& options) {
        return toolRun(magick, haveMagick, QStringList{imIn} + options + QStringList{imOut});
    };

    struct Row
    {
        const char* name;
        void (*ours)(PackedDib**);
        Measurement* vips; // null: vips has no such operation
        Measurement magick;
        bool tableDriven;
        Measurement measured{};
    };
    Measurement vipsCopy = vipsRun({"copy", vipsIn, vipsOut});
    Measurement imCopy = imRun({});
    Measurement maplut = vipsRun({"maplut", vipsIn, vipsOut, vipsLut});
    Measurement vipsGrey = vipsRun({"colourspace", vipsIn, vipsOut, "b-w"});
    Measurement vipsInvert = vipsRun({"invert", vipsIn, vipsOut});
    const QStringList perChannelLevel = {"-channel", "R", "-auto-level", "-channel", "G", "-auto-level",
                                         "-channel", "B", "-auto-level", "+channel"};
    Row rows[] = {
        {"brightness", [](PackedDib** s) { DibAdjustBrightness(*s, 40); }, &maplut, imRun({"-brightness-contrast", "16x0"}), true},
        {"contrast", [](PackedDib** s) { DibAdjustContrast(*s, 40); }, &maplut, imRun({"-brightness-contrast", "0x16"}), true},
        {"gamma", [](PackedDib** s) { DibAdjustGamma(*s, 0.8); }, &maplut, imRun({"-gamma", "1.25"}), true},
        {"auto level", [](PackedDib** s) { DibAutoLevel(*s, 0.005, 0.995); }, &maplut, imRun(perChannelLevel), true},
        {"auto contrast", [](PackedDib** s) { DibAutoContrast(*s, 0.005, 0.995); }, &maplut, imRun({"-auto-level"}), true},
        {"colour HLS", [](PackedDib** s) { DibAdjustColor(*s, DibModelHls, 30, 10, 10); }, nullptr,
         imRun({"-modulate", "110,110,108"}), false},
        {"colour HSI", [](PackedDib** s) { DibAdjustColor(*s, DibModelHsi, 30, 10, 10); }, nullptr,
         imRun({"-define", "modulate:colorspace=HSI", "-modulate", "110,110,108"}), false},
        {"grey", [](PackedDib** s) { DibToGray(s); }, &vipsGrey, imRun({"-grayscale", "Rec601Luma"}), false},
        {"invert", [](PackedDib** s) { DibInvert(*s); }, &vipsInvert, imRun({"-negate"}), true},
    };

    // Ours work on a fresh copy of the picture each time (the copy is not timed);
    // grey replaces the block, so the copy goes into a new one.
    PackedDib* work = nullptr;
    std::vector<Measurement*> all{&floor, &floorOne, &vipsCopy, &imCopy, &maplut, &vipsGrey, &vipsInvert};
    for (Row& row : rows) {
        row.measured.prepare = [&work, &picture, blockBytes] {
            DibFree(work);
            work = DibAllocate(blockBytes);
            if (work)
                std::memcpy(work, picture.get(), blockBytes);
            return work != nullptr;
        };
        row.measured.action = [&work, ours = row.ours] {
            ours(&work);
            return true;
        };
        all.push_back(&row.measured);
        all.push_back(&row.magick);
    }
    const QByteArray loadBefore = LoadAverage();
    RunRounds(all, rounds);
    DibFree(work);
    const QByteArray loadAfter = LoadAverage();

    const auto net = [](const Measurement& m, const Measurement& copy) {
        return std::isinf(m.best) || std::isinf(copy.best) ? kNone : std::max(0.0, m.best - copy.best);
    };
    std::printf("%d x %d pixels, 24 bits; best of %d alternating rounds; milliseconds\n", kWidth, kHeight, rounds);
    std::printf("threads: ours %d (rows in %d bands), vips VIPS_CONCURRENCY=%d, ImageMagick MAGICK_THREAD_LIMIT=%d\n",
                threads, threads, threads, threads);
    std::printf("load average: %s before, %s after\n", loadBefore.constData(), loadAfter.constData());
    std::printf("floor, memcpy of the pixel bytes in the same %d bands: %s (on one thread: %s)\n\n", threads,
                qPrintable(Figure(floor.best).trimmed()), qPrintable(Figure(floorOne.best).trimmed()));
    std::printf("%-14s %8s %8s %8s   %7s %7s %7s\n", "operation", "ours", "vips", "magick", "/floor", "/vips", "/magick");
    for (const Row& row : rows) {
        const double ours = row.measured.best;
        const double vipsNet = row.vips ? net(*row.vips, vipsCopy) : kNone;
        const double imNet = net(row.magick, imCopy);
        std::printf("%-14s %s %s %s   %s %s %s%s\n", row.name, qPrintable(Figure(ours)), qPrintable(Figure(vipsNet)),
                    qPrintable(Figure(imNet)), qPrintable(Ratio(ours, floor.best)), qPrintable(Ratio(ours, vipsNet)),
                    qPrintable(Ratio(ours, imNet)), row.tableDriven ? "" : "  (per pixel)");
    }
    std::printf("\nvips: maplut with our brightness table stands for every table-driven operation (the\n"
                "automatic ones add a histogram pass); colourspace b-w for grey; invert. ImageMagick:\n"
                "-brightness-contrast, -gamma, -auto-level per channel and together, -modulate in HSL and\n"
                "HSI, -grayscale Rec601Luma, -negate. Tool figures are less their plain copy (vips %s,\n"
                "convert %s).\n",
                qPrintable(Figure(vipsCopy.best).trimmed()), qPrintable(Figure(imCopy.best).trimmed()));
    return 0;
}
