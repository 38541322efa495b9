// The pixel statistics of outlined areas of a 100-megapixel 24-bit and 48-bit
// image, in one run:
//  - a rectangle covering 90 % of the image beside `vips crop` then `vips stats`
//    of the same region (vips reads its own ".v" copy of the pixels, a memory map,
//    and uses every core; its figure is the two runs less two `vipsheader` runs,
//    which start vips and open the file without visiting the pixels);
//  - a 20-vertex polygon and an ellipse beside OpenCV's meanStdDev with a mask
//    drawn by fillPoly or ellipse (mask drawing included, as our scans include
//    their inside tests).
//
//   cmake --build build --target intensity_stats && build/bin/intensity_stats [repeats]
//
// Every figure is the best of the repeats, in milliseconds; ours runs on one core,
// as cv::meanStdDev does. The bench stops with a message, and prints no ratio,
// when a scan of ours fails or finds no pixels, or when the picture cannot be
// made; a missing vips only drops its column.

#include "bench/BenchFigures.h"
#include "measure/objects/IntensityStats.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
#include <numbers>
#include <random>

namespace {

constexpr int kWidth = 12240;
constexpr int kHeight = 8170; // 100 megapixels
constexpr double kNone = std::numeric_limits<double>::infinity();

DibHandle MakePicture(int bitCount)
{
    DibHandle dib(DibCreate(kWidth, kHeight, bitCount));
    if (!dib)
        return dib;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(0, 15);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < kWidth; ++x) {
            const int base = (x * 200 / kWidth + y * 40 / kHeight) + noise(random);
            const int channel[3] = {base, base / 2 + 60, 250 - base}; // blue, green, red
            for (int c = 0; c < 3; ++c) {
                if (bitCount == 24) {
                    row[3 * x + c] = std::uint8_t(std::clamp(channel[c], 0, 255));
                } else {
                    const std::uint16_t v = std::uint16_t(std::clamp(channel[c], 0, 255) * 257 + noise(random));
                    std::memcpy(row + 6 * x + 2 * c, &v, 2);
                }
            }
        }
    }
    return dib;
}

// The picture as a binary PPM (R, G, B, top row first; 16-bit samples
// big-endian), which vips then copies into its own format.
bool WritePpm(const QString& path, const PackedDib* dib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool deep = dib->biBitCount == 48;
    file.write(QByteArray("P6\n") + QByteArray::number(dib->biWidth) + ' ' + QByteArray::number(dib->biHeight)
               + (deep ? "\n65535\n" : "\n255\n"));
    QByteArray row(3 * (deep ? 2 : 1) * dib->biWidth, Qt::Uninitialized);
    for (int y = 0; y < dib->biHeight; ++y) {
        const std::uint8_t* p = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                if (deep) {
                    std::uint16_t v;
                    std::memcpy(&v, p + 6 * x + 2 * (2 - c), 2);
                    row[6 * x + 2 * c] = char(v >> 8);
                    row[6 * x + 2 * c + 1] = char(v & 0xFF);
                } else {
                    row[3 * x + c] = char(p[3 * x + 2 - c]);
                }
            }
        if (file.write(row) != row.size())
            return false;
    }
    return true;
}

bool Run(const QStringList& arguments, const QString& program = QStringLiteral("vips"))
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double Best(int repeats, const std::function<bool()>& action)
{
    double best = kNone;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!action())
            return kNone;
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void Report(const char* what, int bitCount, double ours, const char* tool, double theirs, const IntensityStats& s)
{
    if (std::isinf(ours) || s.count <= 0)
        BenchFail("%d-bit %s: our scan failed or found no pixels", bitCount, what);
    std::printf("%2d-bit %-9s ours %7.0f  %-22s %7s  ratio %5s   (n %d, mean %.2f)\n", bitCount, what, ours, tool,
                std::isinf(theirs) ? "n/a" : qPrintable(QString::number(theirs, 'f', 0)),
                std::isinf(theirs) || theirs <= 0 ? "n/a" : qPrintable(QString::number(ours / theirs, 'f', 2)),
                s.count, s.mean);
}

// The image's stored rows as an OpenCV matrix (bottom row first: shapes given
// to OpenCV are flipped to match).
cv::Mat Wrap(PackedDib* dib)
{
    const int type = dib->biBitCount == 48 ? CV_16UC3 : CV_8UC3;
    return cv::Mat(kHeight, kWidth, type, DibRow(dib, kHeight - 1), DibStride(dib));
}

double OpenCvMasked(int repeats, const cv::Mat& image, const std::function<void(cv::Mat&)>& draw)
{
    return Best(repeats, [&] {
        cv::Mat mask = cv::Mat::zeros(image.size(), CV_8U);
        draw(mask);
        cv::Scalar mean, deviation;
        cv::meanStdDev(image, mean, deviation, mask);
        return mean[0] >= 0;
    });
}

void Measure(int bitCount, int repeats, const QTemporaryDir& dir, bool vips)
{
    DibHandle dib = MakePicture(bitCount);
    if (!dib)
        BenchFail("%d-bit: no memory for the picture", bitCount);
    const cv::Mat image = Wrap(dib.get());
    IntensityStats s;

    // A 20-vertex polygon around the centre.
    std::vector<ScanVertex> polygon;
    std::vector<cv::Point> flipped;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> radius(0.35, 0.48);
    for (int i = 0; i < 20; ++i) {
        const double t = 2 * std::numbers::pi * i / 20;
        const double r = radius(random) * kHeight;
        const ScanVertex v{int(kWidth / 2 + r * 1.45 * std::cos(t)), int(kHeight / 2 + r * std::sin(t))};
        polygon.push_back(v);
        flipped.emplace_back(v.x, kHeight - 1 - v.y);
    }
    const double oursPolygon = Best(repeats, [&] { return ScanPolygon(dib.get(), VertexBox(polygon), polygon, s); });
    const double cvPolygon = OpenCvMasked(repeats, image, [&](cv::Mat& mask) {
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{flipped}, cv::Scalar(255));
    });
    Report("polygon", bitCount, oursPolygon, "OpenCV fillPoly+mean", cvPolygon, s);

    // An ellipse turned by 20 degrees.
    const double a = 0.45 * kWidth;
    const double b = 0.45 * kHeight;
    const double theta = 20 * std::numbers::pi / 180;
    const double f = std::sqrt(a * a - b * b);
    const ScanPoint centre{kWidth / 2.0, kHeight / 2.0};
    const ScanPoint f1{centre.x + f * std::cos(theta), centre.y + f * std::sin(theta)};
    const ScanPoint f2{centre.x - f * std::cos(theta), centre.y - f * std::sin(theta)};
    const double oursEllipse =
        Best(repeats, [&] { return ScanFocalEllipse(dib.get(), DiscBox(centre, a), f1, f2, 2 * a, s); });
    const double cvEllipse = OpenCvMasked(repeats, image, [&](cv::Mat& mask) {
        cv::ellipse(mask, cv::Point(kWidth / 2, kHeight - 1 - kHeight / 2), cv::Size(int(a), int(b)), -20, 0, 360,
                    cv::Scalar(255), cv::FILLED);
    });
    Report("ellipse", bitCount, oursEllipse, "OpenCV ellipse+mean", cvEllipse, s);

    // A rectangle of 90 % of the image.
    const int w = int(kWidth * std::sqrt(0.9));
    const int h = int(kHeight * std::sqrt(0.9));
    const int left = (kWidth - w) / 2;
    const int top = (kHeight - h) / 2;
    const double oursRect = Best(repeats, [&] { return ScanRect(dib.get(), {left, top, left + w, top + h}, s); });
    double theirs = kNone;
    if (vips) {
        const QString ppm = dir.filePath(QStringLiteral("picture.ppm"));
        const QString file = dir.filePath(QStringLiteral("picture.v"));
        const QString crop = dir.filePath(QStringLiteral("crop.v"));
        const QString stats = dir.filePath(QStringLiteral("stats.v"));
        if (WritePpm(ppm, dib.get()) && Run({QStringLiteral("copy"), ppm, file})) {
            QFile::remove(ppm);
            const QStringList region{QString::number(left), QString::number(top), QString::number(w),
                                     QString::number(h)};
            const double full = Best(repeats, [&] {
                return Run(QStringList{QStringLiteral("crop"), file, crop} + region)
                       && Run({QStringLiteral("stats"), crop, stats});
            });
            const double floor = Best(repeats, [&] { return Run({file}, QStringLiteral("vipsheader")); });
            theirs = std::max(0.0, full - 2 * floor);
        }
        QFile::remove(file);
        QFile::remove(crop);
        QFile::remove(stats);
    }
    Report("rectangle", bitCount, oursRect, "vips crop+stats", theirs, s);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool vips = !QStandardPaths::findExecutable(QStringLiteral("vips")).isEmpty();
    if (!vips)
        std::printf("vips is not installed (Debian package libvips-tools): no rectangle comparison\n");
    QTemporaryDir dir;
    std::printf("pixel statistics in a %d x %d image, best of %d, milliseconds\n", kWidth, kHeight, repeats);
    Measure(24, repeats, dir, vips);
    Measure(48, repeats, dir, vips);
    return 0;
}
