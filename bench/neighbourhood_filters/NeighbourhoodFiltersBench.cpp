// The neighbourhood filters of the pixel library on one 20-megapixel 24-bit image and
// its 8-bit grey version, beside libvips and ImageMagick doing the same work on the
// same pictures, in one run: the 5 x 5 median, the "gauss 5x5" convolution, and
// dilation and erosion with a 5 x 5 square.
//
//   cmake --build build --target neighbourhood_filters && build/bin/neighbourhood_filters [repeats]
//
// Each tool reads and writes its own uncompressed format (vips .v, ImageMagick
// .mpc); its figure is the time of the operation less the time of a plain copy
// through the same tool, so that starting up, reading and writing cancel out. Our
// filters split their rows among the cores, and so do both tools. Every figure is
// the best of the repeats, in milliseconds.

#include "imaging/DibConvolve.h"
#include "imaging/DibMorphology.h"
#include "imaging/DibRankFilter.h"
#include "imaging/DibTone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr double kNone = std::numeric_limits<double>::infinity();

// A photograph-like picture: smooth shading, a disc and some noise, so that the
// windows hold varied values.
DibHandle MakePicture()
{
    DibHandle dib(DibCreate(kWidth, kHeight, 24));
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.05);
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

// A binary PPM (R, G, B) or PGM, top row first, which both tools read.
bool WritePnm(const QString& path, const PackedDib* dib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool grey = dib->biBitCount == 8;
    file.write(QByteArray(grey ? "P5\n" : "P6\n") + QByteArray::number(dib->biWidth) + ' ' +
               QByteArray::number(dib->biHeight) + "\n255\n");
    const int bpp = grey ? 1 : 3;
    QByteArray row(bpp * dib->biWidth, Qt::Uninitialized);
    for (int y = 0; y < dib->biHeight; ++y) {
        const std::uint8_t* p = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x)
            for (int c = 0; c < bpp; ++c)
                row[bpp * x + c] = char(p[bpp * x + (grey ? 0 : 2 - c)]);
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

// One picture as each tool keeps it, and the tools' net times on it.
class Subject
{
public:
    Subject(const QTemporaryDir& dir, const QString& name, const PackedDib* picture, Tool& vips, Tool& magick)
        : m_vips(vips), m_magick(magick)
    {
        const QString pnm = dir.filePath(name + ".pnm");
        m_vipsIn = dir.filePath(name + ".v");
        m_vipsOut = dir.filePath(name + "-out.v");
        m_imIn = dir.filePath(name + ".mpc");
        m_imOut = dir.filePath(name + "-out.mpc");
        const bool written = WritePnm(pnm, picture);
        m_haveVips = written && vips.Present() && vips.Run({"copy", pnm, m_vipsIn});
        m_haveMagick = written && magick.Present() && magick.Run({pnm, m_imIn});
        m_vipsCopy = m_haveVips ? vips.Time({"copy", m_vipsIn, m_vipsOut}) : kNone;
        m_imCopy = m_haveMagick ? magick.Time({m_imIn, m_imOut}) : kNone;
    }

    // vips <operation> in out <arguments>
    double Vips(const QString& operation, const QStringList& arguments)
    {
        if (!m_haveVips)
            return kNone;
        return std::max(0.0, m_vips.Time(QStringList{operation, m_vipsIn, m_vipsOut} + arguments) - m_vipsCopy);
    }
    double Magick(const QStringList& options)
    {
        if (!m_haveMagick)
            return kNone;
        return std::max(0.0, m_magick.Time(QStringList{m_imIn} + options + QStringList{m_imOut}) - m_imCopy);
    }
    double VipsCopy() const { return m_vipsCopy; }
    double MagickCopy() const { return m_imCopy; }

private:
    Tool& m_vips;
    Tool& m_magick;
    QString m_vipsIn, m_vipsOut, m_imIn, m_imOut;
    bool m_haveVips = false, m_haveMagick = false;
    double m_vipsCopy = kNone, m_imCopy = kNone;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const DibHandle colour = MakePicture();
    PackedDib* greySlot = nullptr;
    {
        DibHandle copy(DibAllocate(DibBlockSize(colour.get())));
        std::memcpy(copy.get(), colour.get(), DibBlockSize(colour.get()));
        greySlot = copy.release();
        if (!DibToGray(&greySlot)) {
            std::printf("could not make the grey picture\n");
            return 1;
        }
    }
    const DibHandle grey(greySlot);

    // The 5 x 5 square as a vips mask: 255 marks a cell of the element.
    const QString mask = dir.filePath("square5.mat");
    {
        QFile file(mask);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("5 5\n");
        for (int i = 0; i < 5; ++i)
            file.write("255 255 255 255 255\n");
    }

    Tool vips("vips", repeats), magick("convert", repeats);
    const KERNAL* gauss = FindBuiltinKernel(u"gauss 5x5");
    const KERNAL* square = FindBuiltinKernel(u"Square 5x5");

    std::printf("%d x %d pixels, best of %d; milliseconds, tool figures less their plain copy\n\n", kWidth, kHeight,
                repeats);
    std::printf("%-26s %8s %8s %8s   %7s %7s\n", "operation", "ours", "vips", "magick", "/vips", "/magick");
    for (const PackedDib* picture : {colour.get(), grey.get()}) {
        const bool rgb = picture->biBitCount == 24;
        Subject subject(dir, rgb ? "colour" : "grey", picture, vips, magick);
        const struct
        {
            const char* name;
            std::function<void(PackedDib*)> ours;
            double vips;
            double magick;
        } rows[] = {
            {"median 5x5", [](PackedDib* d) { DibRankFilter(d, 5, 1, 50); }, subject.Vips("rank", {"5", "5", "12"}),
             subject.Magick({"-statistic", "Median", "5x5"})},
            {"gauss 5x5", [&](PackedDib* d) { DibConvolve(d, gauss, 1, 10); }, subject.Vips("gaussblur", {"1"}),
             subject.Magick({"-gaussian-blur", "0x1"})},
            {"dilate square 5x5",
             [&](PackedDib* d) { rgb ? DibDilateRgbKernel(d, square, 1) : DibDilateGreyKernel(d, square, 1); },
             subject.Vips("morph", {mask, "dilate"}), subject.Magick({"-morphology", "Dilate", "Square:2"})},
            {"erode square 5x5",
             [&](PackedDib* d) { rgb ? DibErodeRgbKernel(d, square, 1) : DibErodeGreyKernel(d, square, 1); },
             subject.Vips("morph", {mask, "erode"}), subject.Magick({"-morphology", "Erode", "Square:2"})},
        };
        const std::size_t blockBytes = DibBlockSize(picture);
        for (const auto& row : rows) {
            PackedDib* work = nullptr;
            const double ours = Best(
                repeats,
                [&] {
                    DibFree(work);
                    work = DibAllocate(blockBytes);
                    if (work)
                        std::memcpy(work, picture, blockBytes);
                    return work != nullptr;
                },
                [&] {
                    row.ours(work);
                    return true;
                });
            DibFree(work);
            std::printf("%-26s %s %s %s   %s %s\n",
                        (QString::fromLatin1(row.name) + (rgb ? ", 24-bit" : ", 8-bit")).toLatin1().constData(),
                        qPrintable(Figure(ours)), qPrintable(Figure(row.vips)), qPrintable(Figure(row.magick)),
                        qPrintable(Ratio(ours, row.vips)), qPrintable(Ratio(ours, row.magick)));
        }
        std::printf("  (plain copies: vips %s, convert %s)\n", qPrintable(Figure(subject.VipsCopy()).trimmed()),
                    qPrintable(Figure(subject.MagickCopy()).trimmed()));
    }
    std::printf("\nvips: rank 5 5 12 (the median), gaussblur 1, morph with a 5 x 5 mask of 255.\n"
                "ImageMagick: -statistic Median 5x5, -gaussian-blur 0x1, -morphology Dilate/Erode\n"
                "Square:2. Goals: ours within 1.5 x vips and below ImageMagick.\n");
    return 0;
}
