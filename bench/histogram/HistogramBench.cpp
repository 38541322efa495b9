// The histogram that activating an image window hands to the histogram pane (bins
// and the monochrome test) of a 100-megapixel 24-bit and 48-bit image, beside
// OpenCV's cv::calcHist of the three channels on the same pixels in this process
// (one call runs on one thread, so it runs on one band of rows per core of the
// affinity mask and the bands' counts are added; the bins must equal ours), and
// beside `vips hist_find` on the same pixels stored as a vips file, in one run.
//
//   cmake --build build --target histogram && build/bin/histogram [repeats [scale]]
//
// vips runs as its own process with its default threads, reading its file from the
// page cache; its figure is the whole run less that of `vipsheader` on the same file
// (which starts vips and opens the file without visiting the pixels); `vips max`,
// which visits every pixel once, is shown beside it. Ours is the
// call alone, on the cores ParallelRows gives it. Ours and OpenCV take turns for the
// repeats; every figure is the best of the repeats in milliseconds, and the medians
// of ours and OpenCV's are printed beside them.
// The bench stops with a message, and prints no ratio, when our histogram fails or
// the picture cannot be made; a missing vips only drops its column.

#include "bench/BenchFigures.h"
#include "imaging/DibHistogram.h"
#include "imaging/FilterSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

// 100 megapixels; a scale below 1 (the second argument) shrinks the picture, for
// a quick check that the bench works.
int kWidth = 12240;
int kHeight = 8170;
constexpr double kNone = std::numeric_limits<double>::infinity();

// Smooth shading with noise, so that the bins are not trivial; a grey image would
// let the monochrome test run to the end, so the channels differ.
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

// The picture as a binary PPM (R, G, B, top row first; 16-bit samples big-endian),
// which vips reads; it is then copied into a vips file.
bool WritePpm(const QString& path, const PackedDib* dib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool deep = dib->biBitCount == 48;
    file.write(QByteArray("P6\n") + QByteArray::number(dib->biWidth) + ' ' + QByteArray::number(dib->biHeight)
               + (deep ? "\n65535\n" : "\n255\n"));
    const int sample = deep ? 2 : 1;
    QByteArray row(3 * sample * dib->biWidth, Qt::Uninitialized);
    for (int y = 0; y < dib->biHeight; ++y) {
        const std::uint8_t* p = DibRow(dib, y);
        for (int x = 0; x < dib->biWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Stored blue, green, red; the file wants red first.
                if (deep) {
                    std::uint16_t v;
                    std::memcpy(&v, p + 6 * x + 2 * (2 - c), 2);
                    row[6 * x + 2 * c] = char(v >> 8);
                    row[6 * x + 2 * c + 1] = char(v & 0xFF);
                } else {
                    row[3 * x + c] = char(p[3 * x + 2 - c]);
                }
            }
        }
        if (file.write(row) != row.size())
            return false;
    }
    return true;
}

// OpenCV's counts of the three channels, red, green and blue as ours orders them.
std::vector<std::uint32_t> OpenCvHistogram(const PackedDib* dib, int cores)
{
    const bool deep = dib->biBitCount == 48;
    const cv::Mat pixels(dib->biHeight, dib->biWidth, deep ? CV_16UC3 : CV_8UC3,
                         const_cast<std::uint8_t*>(DibBits(dib)), DibStride(dib));
    const int size = deep ? 65536 : 256;
    const float range[] = {0, float(size)};
    const float* ranges = range;
    std::vector<std::array<cv::Mat, 3>> bands(static_cast<std::size_t>(cores));
    cv::parallel_for_(cv::Range(0, cores), [&](const cv::Range& r) {
        for (int b = r.start; b < r.end; ++b) {
            const cv::Mat rows = pixels.rowRange(pixels.rows * b / cores, pixels.rows * (b + 1) / cores);
            for (int c = 0; c < 3; ++c)
                cv::calcHist(&rows, 1, &c, cv::Mat(), bands[std::size_t(b)][std::size_t(c)], 1, &size, &ranges);
        }
    }, cores);
    std::vector<std::uint32_t> bins(std::size_t(3 * size), 0);
    for (int c = 0; c < 3; ++c)
        for (const auto& band : bands)
            for (int i = 0; i < size; ++i)
                bins[std::size_t((2 - c) * size + i)] += std::uint32_t(band[std::size_t(c)].at<float>(i));
    return bins;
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

void Measure(int bitCount, int repeats, const QTemporaryDir& dir, bool vips)
{
    DibHandle dib = MakePicture(bitCount);
    if (!dib)
        BenchFail("%d-bit: no memory for the picture", bitCount);
    DibHistogram histogram;
    const int cores = imaging_detail::AllowedCores();
    cv::setNumThreads(cores);
    std::vector<std::uint32_t> openCvBins;
    // The two sides take turns, so that a change in the machine's load falls on both.
    std::vector<double> ourTimes, openCvTimes;
    for (int i = 0; i < repeats; ++i) {
        const auto ourRun = [&] {
            ourTimes.push_back(Best(1, [&] { return ComputeDibHistogram(dib.get(), histogram); }));
        };
        const auto openCvRun = [&] {
            openCvTimes.push_back(Best(1, [&] {
                openCvBins = OpenCvHistogram(dib.get(), cores);
                return true;
            }));
        };
        if (i % 2 == 0)
            ourRun(), openCvRun();
        else
            openCvRun(), ourRun();
    }
    if (std::any_of(ourTimes.begin(), ourTimes.end(), [](double t) { return std::isinf(t); }))
        BenchFail("%d-bit: our histogram failed", bitCount);
    if (openCvBins != histogram.bins)
        BenchFail("%d-bit: our bins differ from OpenCV's", bitCount);
    const double ours = *std::min_element(ourTimes.begin(), ourTimes.end());
    const double openCv = *std::min_element(openCvTimes.begin(), openCvTimes.end());
    std::printf("%2d-bit  ours %8.0f   OpenCV calcHist on %d bands %8.0f   ratio %.2f   medians %.0f / %.0f, ratio %.2f"
                "   (the same bins)\n",
                bitCount, ours, cores, openCv, ours / openCv, Median(ourTimes), Median(openCvTimes),
                Median(ourTimes) / Median(openCvTimes));

    double theirs = kNone;
    if (vips) {
        const QString ppm = dir.filePath(QStringLiteral("picture.ppm"));
        const QString image = dir.filePath(QStringLiteral("picture.v"));
        const QString out = dir.filePath(QStringLiteral("hist.v"));
        if (WritePpm(ppm, dib.get()) && Run({QStringLiteral("copy"), ppm, image})) {
            QFile::remove(ppm);
            dib.reset();
            const double full = Best(repeats, [&] { return Run({QStringLiteral("hist_find"), image, out}); });
            const double floor = Best(repeats, [&] { return Run({image}, QStringLiteral("vipsheader")); });
            const double max = Best(repeats, [&] { return Run({QStringLiteral("max"), image}); });
            theirs = std::max(0.0, full - floor);
            std::printf("%2d-bit  vips hist_find run %8.0f, vipsheader run %8.0f (vips max run %8.0f)\n", bitCount,
                        full, floor, max);
        }
        QFile::remove(image);
        QFile::remove(out);
    }
    std::printf("%2d-bit  ours %8.0f   vips hist_find %8s   ratio %s\n", bitCount, ours,
                std::isinf(theirs) ? "n/a" : qPrintable(QString::number(theirs, 'f', 0)),
                std::isinf(theirs) || theirs <= 0 ? "n/a" : qPrintable(QString::number(ours / theirs, 'f', 2)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (const double scale = argc > 2 ? std::atof(argv[2]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale));
        kHeight = std::max(64, int(kHeight * scale));
    }
    const bool vips = !QStandardPaths::findExecutable(QStringLiteral("vips")).isEmpty();
    if (!vips)
        std::printf("vips is not installed (Debian package libvips-tools): our figures only\n");
    QTemporaryDir dir;
    std::printf("histogram of a %d x %d image, best of %d, milliseconds\n", kWidth, kHeight, repeats);
    Measure(24, repeats, dir, vips);
    Measure(48, repeats, dir, vips);
    return 0;
}
