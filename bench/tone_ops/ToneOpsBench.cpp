// The tone and colour operations of the pixel library on one 20-megapixel 24-bit
// image, beside libvips and ImageMagick doing the same work on the same picture, and
// a plain memcpy of the pixel bytes as the floor, in one run.
//
//   cmake --build build --target tone_ops && build/bin/tone_ops [repeats]
//
// Each tool reads and writes its own uncompressed format (vips .v, ImageMagick
// .mpc); its figure is the time of the operation less the time of a plain copy
// through the same tool, so that starting up, reading and writing cancel out. The
// tools run on one thread, as our routines do. Every figure is the best of the
// repeats, in milliseconds.

#include "imaging/DibTone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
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

double Best(int repeats, const std::function<bool()>& prepare, const std::function<bool()>& action)
{
    double best = kNone;
    for (int i = 0; i < repeats; ++i) {
        if (!prepare())
            return kNone;
        QElapsedTimer timer;
        timer.start();
        if (!action())
            return kNone;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

class Tool
{
public:
    Tool(QString program, int repeats)
        : m_program(std::move(program)), m_repeats(repeats)
    {
        m_present = !QStandardPaths::findExecutable(m_program).isEmpty();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", "1");
        env.insert("MAGICK_THREAD_LIMIT", "1");
        m_process.setProcessEnvironment(env);
    }

    bool Present() const { return m_present; }
    bool Run(const QStringList& arguments)
    {
        m_process.start(m_program, arguments);
        return m_process.waitForFinished(-1) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    double Time(const QStringList& arguments)
    {
        if (!m_present)
            return kNone;
        return Best(m_repeats, [] { return true; }, [&] { return Run(arguments); });
    }

private:
    QString m_program;
    int m_repeats;
    bool m_present = false;
    QProcess m_process;
};

QString Figure(double ms)
{
    return std::isinf(ms) ? QStringLiteral("     n/a") : QStringLiteral("%1").arg(ms, 8, 'f', 0);
}

QString Ratio(double a, double b)
{
    return std::isinf(a) || std::isinf(b) || b <= 0 ? QStringLiteral("  n/a") : QStringLiteral("%1").arg(a / b, 5, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const DibHandle picture = MakePicture();
    const std::size_t pixelBytes = DibStride(picture.get()) * std::size_t(kHeight);

    std::vector<std::uint8_t> copy(pixelBytes);
    const double floor = Best(repeats, [] { return true; }, [&] {
        std::memcpy(copy.data(), DibBits(picture.get()), pixelBytes);
        return copy[pixelBytes / 2] == DibBits(picture.get())[pixelBytes / 2];
    });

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
    Tool vips("vips", repeats), magick("convert", repeats);
    if (!WritePpm(ppm, picture.get()) || !WriteLut(lut, brightness)) {
        std::printf("could not write the picture\n");
        return 1;
    }
    const QString vipsLut = dir.filePath("lut.v");
    const bool haveVips = vips.Present() && vips.Run({"copy", ppm, vipsIn}) && vips.Run({"copy", lut, vipsLut});
    const bool haveMagick = magick.Present() && magick.Run({ppm, imIn});
    const double vipsCopy = haveVips ? vips.Time({"copy", vipsIn, vipsOut}) : kNone;
    const double imCopy = haveMagick ? magick.Time({imIn, imOut}) : kNone;
    const auto vipsNet = [&](const QStringList& args) {
        return haveVips ? std::max(0.0, vips.Time(args) - vipsCopy) : kNone;
    };
    const auto imNet = [&](const QStringList& options) {
        return haveMagick ? std::max(0.0, magick.Time(QStringList{imIn} + options + QStringList{imOut}) - imCopy) : kNone;
    };

    const double maplut = vipsNet({"maplut", vipsIn, vipsOut, vipsLut});
    struct Row
    {
        const char* name;
        std::function<void(PackedDib**)> ours;
        double vips;
        double magick;
        bool tableDriven;
    };
    const QStringList perChannelLevel = {"-channel", "R", "-auto-level", "-channel", "G", "-auto-level",
                                         "-channel", "B", "-auto-level", "+channel"};
    const Row rows[] = {
        {"brightness", [](PackedDib** s) { DibAdjustBrightness(*s, 40); }, maplut, imNet({"-brightness-contrast", "16x0"}), true},
        {"contrast", [](PackedDib** s) { DibAdjustContrast(*s, 40); }, maplut, imNet({"-brightness-contrast", "0x16"}), true},
        {"gamma", [](PackedDib** s) { DibAdjustGamma(*s, 0.8); }, maplut, imNet({"-gamma", "1.25"}), true},
        {"auto level", [](PackedDib** s) { DibAutoLevel(*s, 0.005, 0.995); }, maplut, imNet(perChannelLevel), true},
        {"auto contrast", [](PackedDib** s) { DibAutoContrast(*s, 0.005, 0.995); }, maplut, imNet({"-auto-level"}), true},
        {"colour HLS", [](PackedDib** s) { DibAdjustColor(*s, DibModelHls, 30, 10, 10); }, kNone,
         imNet({"-modulate", "110,110,108"}), false},
        {"colour HSI", [](PackedDib** s) { DibAdjustColor(*s, DibModelHsi, 30, 10, 10); }, kNone,
         imNet({"-define", "modulate:colorspace=HSI", "-modulate", "110,110,108"}), false},
        {"grey", [](PackedDib** s) { DibToGray(s); }, vipsNet({"colourspace", vipsIn, vipsOut, "b-w"}),
         imNet({"-grayscale", "Rec601Luma"}), false},
        {"invert", [](PackedDib** s) { DibInvert(*s); }, vipsNet({"invert", vipsIn, vipsOut}), imNet({"-negate"}), true},
    };

    std::printf("%d x %d pixels, 24 bits, best of %d; milliseconds; the tools on one thread\n", kWidth, kHeight, repeats);
    std::printf("memcpy of the pixel bytes: %s\n\n", qPrintable(Figure(floor)));
    std::printf("%-14s %8s %8s %8s   %7s %7s %7s\n", "operation", "ours", "vips", "magick", "/floor", "/vips", "/magick");
    const std::size_t blockBytes = DibBlockSize(picture.get());
    for (const Row& row : rows) {
        PackedDib* work = nullptr;
        const double ours = Best(
            repeats,
            [&] {
                DibFree(work);
                work = DibAllocate(blockBytes);
                if (work)
                    std::memcpy(work, picture.get(), blockBytes);
                return work != nullptr;
            },
            [&] {
                row.ours(&work);
                return true;
            });
        DibFree(work);
        std::printf("%-14s %s %s %s   %s %s %s%s\n", row.name, qPrintable(Figure(ours)), qPrintable(Figure(row.vips)),
                    qPrintable(Figure(row.magick)), qPrintable(Ratio(ours, floor)), qPrintable(Ratio(ours, row.vips)),
                    qPrintable(Ratio(ours, row.magick)), row.tableDriven ? "" : "  (per pixel)");
    }
    std::printf("\nvips: maplut with our brightness table stands for every table-driven operation (the\n"
                "automatic ones add a histogram pass); colourspace b-w for grey; invert. ImageMagick:\n"
                "-brightness-contrast, -gamma, -auto-level per channel and together, -modulate in HSL and\n"
                "HSI, -grayscale Rec601Luma, -negate. Tool figures are less their plain copy (vips %s,\n"
                "convert %s).\n",
                qPrintable(Figure(vipsCopy).trimmed()), qPrintable(Figure(imCopy).trimmed()));
    return 0;
}
