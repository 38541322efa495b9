// Resizing, rotation by 45 degrees and quantisation to 256 colours of the pixel
// library on one 20-megapixel 24-bit image, beside libvips and ImageMagick doing
// the same on the same picture, in one run.
//
//   cmake --build build --target geometry_levels && build/bin/geometry_levels [repeats]
//
// Resizing runs twice: through the image-processing library (the path 24-bit
// images take) and through our own bicubic resampling (the path of the other
// depths and of a failed library call). Each tool reads and writes its own
// uncompressed format (vips .v, ImageMagick .mpc); its figure is the time of the
// operation less the time of a plain copy through the same tool. The tools and
// OpenCV run on one thread, as our routines do. Every figure is the best of the
// repeats, in milliseconds.

#include "imaging/DibGeometry.h"
#include "imaging/DibQuantize.h"
#include "libs/ostimar/ostimar.h"

#include <opencv2/core.hpp>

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
    cv::setNumThreads(1);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    QTemporaryDir dir;
    const DibHandle picture = MakePicture();

    const QString ppm = dir.filePath("picture.ppm");
    const QString vipsIn = dir.filePath("picture.v"), vipsOut = dir.filePath("out.v");
    const QString imIn = dir.filePath("picture.mpc"), imOut = dir.filePath("out.mpc");
    Tool vips("vips", repeats), magick("convert", repeats);
    if (!WritePpm(ppm, picture.get())) {
        std::printf("could not write the picture\n");
        return 1;
    }
    const bool haveVips = vips.Present() && vips.Run({"copy", ppm, vipsIn});
    const bool haveMagick = magick.Present() && magick.Run({ppm, imIn});
    const double vipsCopy = haveVips ? vips.Time({"copy", vipsIn, vipsOut}) : kNone;
    const double imCopy = haveMagick ? magick.Time({imIn, imOut}) : kNone;
    const auto vipsNet = [&](const QStringList& args) {
        return haveVips ? std::max(0.0, vips.Time(args) - vipsCopy) : kNone;
    };
    const auto imNet = [&](const QStringList& options) {
        return haveMagick ? std::max(0.0, magick.Time(QStringList{imIn} + options + QStringList{imOut}) - imCopy) : kNone;
    };

    struct Row
    {
        const char* name;
        std::function<void(PackedDib**)> ours;
        double vips;
        double magick;
    };
    const auto library = [](PackedDib** s, int w, int h) {
        DibSetLibraryResize(&ostimar_resize);
        DibResize(s, w, h, 2);
    };
    const auto own = [](PackedDib** s, int w, int h) {
        DibSetLibraryResize(nullptr);
        DibResize(s, w, h, 2);
    };
    const double vipsHalf = vipsNet({"resize", vipsIn, vipsOut, "0.5"});
    const double vipsDouble = vipsNet({"resize", vipsIn, vipsOut, "2"});
    const double imHalf = imNet({"-resize", "50%"});
    const double imDouble = imNet({"-resize", "200%"});
    const Row rows[] = {
        {"resize 50% lib", [&](PackedDib** s) { library(s, kWidth / 2, kHeight / 2); }, vipsHalf, imHalf},
        {"resize 200% lib", [&](PackedDib** s) { library(s, kWidth * 2, kHeight * 2); }, vipsDouble, imDouble},
        {"resize 50% own", [&](PackedDib** s) { own(s, kWidth / 2, kHeight / 2); }, vipsHalf, imHalf},
        {"resize 200% own", [&](PackedDib** s) { own(s, kWidth * 2, kHeight * 2); }, vipsDouble, imDouble},
        {"rotate 45 bilin", [](PackedDib** s) { DibRotate(s, 0, 45.f); }, vipsNet({"rotate", vipsIn, vipsOut, "45"}),
         imNet({"-rotate", "45"})},
        {"rotate 45 bicub", [](PackedDib** s) { DibRotate(s, 1, 45.f); }, kNone, kNone},
        {"256 colours", [](PackedDib** s) { DibQuantizeColors(s, 8); }, kNone, imNet({"+dither", "-colors", "256"})},
    };

    std::printf("%d x %d pixels, 24 bits, best of %d; milliseconds; the tools and OpenCV on one thread\n\n", kWidth,
                kHeight, repeats);
    std::printf("%-16s %8s %8s %8s   %7s %7s\n", "operation", "ours", "vips", "magick", "/vips", "/magick");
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
        std::printf("%-16s %s %s %s   %s %s\n", row.name, qPrintable(Figure(ours)), qPrintable(Figure(row.vips)),
                    qPrintable(Figure(row.magick)), qPrintable(Ratio(ours, row.vips)),
                    qPrintable(Ratio(ours, row.magick)));
    }
    std::printf("\nvips: resize 0.5 and 2 (its default kernel), rotate 45. ImageMagick: -resize 50%% and\n"
                "200%%, -rotate 45, +dither -colors 256. Goals: the library resize within 1.5 x vips; our\n"
                "rotation and quantisation faster than ImageMagick. Tool figures are less their plain copy\n"
                "(vips %s, convert %s), so a reduction can come out at 0. n/a: not measured, or the tool\n"
                "failed (ImageMagick's resource policy may refuse a picture of 80 megapixels).\n",
                qPrintable(Figure(vipsCopy).trimmed()), qPrintable(Figure(imCopy).trimmed()));
    return 0;
}
