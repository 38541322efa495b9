// The image-processing library's filters on a 20-megapixel 24-bit picture (BM3D on
// a 4-megapixel grey one), beside the same OpenCV function called directly on a
// cv::Mat of the same pixels, and the unsharp mask and CLAHE beside ImageMagick
// and libvips, in one run.
//
//   cmake --build build --target bench_ostimar_filters && build/bin/bench_ostimar_filters [repeats [scale]]
//
// Each figure is the best of the repeats (default 1), the wrapped filters' ratios
// also of the medians; a wrapped filter and its direct call take turns, and the
// load average is given before and after. The
// library keeps the blocks its OpenCV calls allocate for the next call; the
// direct call would pay the first touch of new memory each time, so the bench
// runs with huge pages for both (see UseHugePages). A wrapped filter's result is
// compared with the direct call's (largest and mean difference per sample); the
// bench stops with a message, and prints no ratio, when a filter of ours fails or
// the mean difference is above kMeanTolerance, except in the rows that say why
// they differ. A scale below 1 shrinks the
// pictures, for a quick check that the bench works. The external tools run as
// processes on a file in their own format; their figures are given with and
// without the time the same tool takes to copy the file, so that starting up,
// reading and writing are not charged to the filter.

#include "bench/BenchFigures.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

int kWidth = 5472;
int kHeight = 3648;
int kGreySide = 2000;

// The largest mean difference per sample between a wrapped filter's result and
// its direct call's that still counts as the same output: the library may hand
// the call its rows in another order or round its colour conversions apart.
constexpr double kMeanTolerance = 1.0;

// A photograph-like picture: shading, discs, bars and sensor noise.
cv::Mat MakePicture(int width, int height, int channels)
{
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(std::uint8_t(40 + 150 * x / width),
                                                    std::uint8_t(60 + 120 * y / height),
                                                    std::uint8_t(180 - 120 * x / width));
    std::mt19937 random(3);
    for (int i = 0; i < 400; ++i)
        cv::circle(picture, {int(random() % width), int(random() % height)}, 10 + int(random() % 200),
                   cv::Scalar(random() % 256, random() % 256, random() % 256), cv::FILLED, cv::LINE_AA);
    cv::Mat noise(picture.size(), CV_16SC3);
    cv::randn(noise, 0, 12);
    cv::Mat noisy;
    cv::add(picture, noise, noisy, cv::noArray(), CV_8UC3);
    if (channels == 1)
        cv::cvtColor(noisy, noisy, cv::COLOR_BGR2GRAY);
    return noisy;
}

DibHandle Pack(const cv::Mat& pixels)
{
    DibHandle dib(DibCreate(pixels.cols, pixels.rows, pixels.channels() == 1 ? 8 : 24));
    for (int y = 0; y < pixels.rows; ++y)
        std::memcpy(DibRow(dib.get(), y), pixels.ptr(y), pixels.cols * std::size_t(pixels.channels()));
    return dib;
}

// Best wall time of the repeats in milliseconds; the bench stops when the action
// failed.
double Best(const char* what, int repeats, const std::function<bool()>& action)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!action())
            BenchFail("%s failed", what);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

std::string LoadAverages()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen))
        return "n/a";
    return one + ' ' + five + ' ' + fifteen;
}

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The largest and mean difference per sample of two pictures of the same size and
// type; the bench stops when they are not.
struct Difference
{
    double max = 0, mean = 0;
};

// `why`: the reason the row's outputs differ by design, or null for a row whose
// outputs must agree within kMeanTolerance.
Difference Compare(const char* name, const cv::Mat& ours, const cv::Mat& direct, const char* why)
{
    if (ours.size() != direct.size() || ours.type() != direct.type())
        BenchFail("%s: our result is %d x %d of type %d, the direct call's %d x %d of type %d", name, ours.cols,
                  ours.rows, ours.type(), direct.cols, direct.rows, direct.type());
    cv::Mat difference;
    cv::absdiff(ours, direct, difference);
    difference = difference.reshape(1);
    Difference d;
    cv::minMaxLoc(difference, nullptr, &d.max);
    d.mean = cv::mean(difference)[0];
    if (!why && d.mean > kMeanTolerance)
        BenchFail("%s: our result differs from the direct call's by %.2f on average (tolerance %.1f)", name, d.mean,
                  kMeanTolerance);
    return d;
}

// A copy of a DIB's pixels as a matrix, top row first (as Pack wrote them).
cv::Mat Unpack(const PackedDib* dib)
{
    cv::Mat pixels(dib->biHeight, dib->biWidth, dib->biBitCount == 8 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < pixels.rows; ++y)
        std::memcpy(pixels.ptr(y), DibRow(dib, y), pixels.cols * pixels.elemSize());
    return pixels;
}

void Row(const char* name, const std::vector<double>& ours, const std::vector<double>& direct, const Difference& d,
         const char* why)
{
    const double best = *std::min_element(ours.begin(), ours.end());
    const double directBest = *std::min_element(direct.begin(), direct.end());
    std::printf("%-28s %10.0f ms %10.0f ms  %5.2f x  %5.2f x   %4.0f / %.3f%s%s\n", name, best, directBest,
                best / directBest, Median(ours) / Median(direct), d.max, d.mean, why ? "   differs: " : "",
                why ? why : "");
}

void OwnRow(const char* name, double ours, double megapixels)
{
    std::printf("%-28s %10.0f ms %10.1f ms/MP\n", name, ours, ours / megapixels);
}

} // namespace

int main(int argc, char** argv)
{
    UseHugePages(argv);
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (const double scale = argc > 2 ? std::atof(argv[2]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale) / 4 * 4);
        kHeight = std::max(64, int(kHeight * scale));
        kGreySide = std::max(64, int(kGreySide * scale) / 4 * 4);
    }
    olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });

    const cv::Mat picture = MakePicture(kWidth, kHeight, 3);
    const cv::Mat grey = MakePicture(kGreySide, kGreySide, 1);
    const double megapixels = kWidth * double(kHeight) / 1e6;
    // Every run starts from the picture's pixels; restoring them is not timed.
    DibHandle image = Pack(picture);
    const std::vector<std::uint8_t> pristine(reinterpret_cast<std::uint8_t*>(image.get()),
                                             reinterpret_cast<std::uint8_t*>(image.get()) + DibBlockSize(image.get()));
    auto runOurs = [&](const std::function<std::int32_t(PackedDib*)>& filter) {
        std::memcpy(image.get(), pristine.data(), pristine.size());
        return Best("our filter", 1, [&] { return filter(image.get()) >= 0; });
    };
    cv::Mat directOut;
    auto runDirect = [&](const std::function<void(const cv::Mat&, cv::Mat&)>& call) {
        return Best("the direct call", 1, [&] {
            directOut.release();
            call(picture, directOut);
            return !directOut.empty();
        });
    };
    auto ours = [&](const std::function<std::int32_t(PackedDib*)>& filter) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < repeats; ++i)
            best = std::min(best, runOurs(filter));
        return best;
    };
    // A wrapped filter and its direct call take turns, so that a burst of other work
    // on the machine falls on both alike. The last results are compared; a filter
    // whose result is a new image hands it over through `result`.
    cv::Mat result;
    auto wrappedRow = [&](const char* name, const std::function<std::int32_t(PackedDib*)>& filter,
                          const std::function<void(const cv::Mat&, cv::Mat&)>& call, const char* why = nullptr) {
        std::vector<double> wrapped, direct;
        for (int i = 0; i < repeats; ++i) {
            result.release();
            wrapped.push_back(runOurs(filter));
            direct.push_back(runDirect(call));
        }
        Row(name, wrapped, direct, Compare(name, result.empty() ? Unpack(image.get()) : result, directOut, why),
            why);
    };

    std::printf("%d x %d, 24 bits (%.1f MP); best of %d, the wrapped and the direct call in turn\n", kWidth, kHeight,
                megapixels, repeats);
    std::printf("load average before: %s; allocation: %s\n\n", LoadAverages().c_str(), AllocationNote());
    std::printf("%-28s %13s %13s %8s %8s   %s\n", "wrapped OpenCV filters", "library", "direct", "ratio",
                "medians", "difference max / mean");
    wrappedRow("non-local means (10, 7, 21)", [](PackedDib* d) { return olvo_nlm(d, 10, 10, 7, 21); },
               [](const cv::Mat& in, cv::Mat& out) { cv::fastNlMeansDenoisingColored(in, out, 10, 10, 7, 21); });
    wrappedRow("bilateral (5, 20)", [](PackedDib* d) { return olvo_bilateral(d, 5, 20); },
               [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, -1, 50, 4); });
    wrappedRow("CLAHE (40)", [](PackedDib* d) { return olvo_clahe(d, 40); }, [](const cv::Mat& in, cv::Mat& out) {
            // The usual direct route for a colour image: lightness of Lab.
            cv::Mat lab;
            cv::cvtColor(in, lab, cv::COLOR_BGR2Lab);
            std::vector<cv::Mat> planes;
            cv::split(lab, planes);
            cv::createCLAHE(40, {8, 8})->apply(planes[0], planes[0]);
            cv::merge(planes, lab);
            cv::cvtColor(lab, out, cv::COLOR_Lab2BGR);
        }, "ours equalises the grey level and scales each pixel's colour with it; this route equalises L*");
    wrappedRow("detail enhance (60, 40)", [](PackedDib* d) { return olvo_detailenhance(d, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::detailEnhance(in, out, 60, 0.4f); });
    wrappedRow("edge-preserving 1 (60, 40)", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 1, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::edgePreservingFilter(in, out, 1, 60, 0.4f); });
    wrappedRow("edge-preserving 2 (60, 40)", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 2, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::edgePreservingFilter(in, out, 2, 60, 0.4f); });
    // The returned image is kept for the comparison; the source stays untouched.
    wrappedRow("decolor",
               [&](PackedDib* d) {
                   std::int32_t status = 0;
                   DibHandle grey(olvo_decolor(d, &status));
                   if (grey)
                       result = Unpack(grey.get());
                   return grey ? 0 : -1;
               },
               [](const cv::Mat& in, cv::Mat& out) {
                   cv::Mat boost;
                   cv::decolor(in, out, boost);
               });

    std::printf("\n%-28s %13s\n", "filters of our own", "library");
    const double unsharp = ours([](PackedDib* d) { return olvo_unsharp_mask(d, 1, 5, 1); });
    OwnRow("unsharp mask (1, 5, 1)", unsharp, megapixels);
    OwnRow("local colour correction", ours([](PackedDib* d) { return olvo_llc(d, 50); }), megapixels);
    OwnRow("adaptive Wiener", ours(olvo_awf), megapixels);
    OwnRow("Laplacian sharpen", ours(olvo_laplaciansharp), megapixels);
    OwnRow("retinex", ours(olvo_amsr), megapixels);
    OwnRow("deinterlace", ours(olvo_deinterlace), megapixels);
    DibHandle greyImage = Pack(grey);
    OwnRow("BM3D (2, 8, 17), 4 MP grey",
           Best("BM3D", repeats, [&] { return olvo_bm3d(greyImage.get(), 2, 8, 17) >= 0; }), kGreySide * double(kGreySide) / 1e6);

    // The public tools, on a file of the same pixels.
    QTemporaryDir folder;
    const QString ppm = folder.filePath(QStringLiteral("picture.ppm"));
    {
        cv::Mat rgb;
        cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
        FILE* file = std::fopen(ppm.toLocal8Bit().constData(), "wb");
        std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
        std::fwrite(rgb.data, 1, rgb.total() * 3, file);
        std::fclose(file);
    }
    const QString vipsIn = folder.filePath(QStringLiteral("picture.v"));
    const bool haveVips = !QStandardPaths::findExecutable(QStringLiteral("vips")).isEmpty() &&
                          Run(QStringLiteral("vips"), {QStringLiteral("copy"), ppm, vipsIn});
    const bool haveMagick = !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
    const QString out = folder.filePath(QStringLiteral("out"));
    std::printf("\n%-28s %13s %13s %13s\n", "public tools (process)", "whole", "less copy", "library");
    if (haveMagick) {
        const double copy =
            Best("convert", repeats, [&] { return Run(QStringLiteral("convert"), {ppm, out + ".ppm"}); });
        // Sigma 2 and gain 1.25 as the library's (1, 5, 1); threshold 1/255.
        const double whole = Best("convert -unsharp", repeats, [&] {
            return Run(QStringLiteral("convert"), {ppm, QStringLiteral("-unsharp"), QStringLiteral("0x2+1.25+0.004"),
                                                   out + ".ppm"});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "ImageMagick -unsharp", whole, whole - copy, unsharp);
    }
    if (haveVips) {
        const double copy = Best("vips copy", repeats, [&] {
            return Run(QStringLiteral("vips"), {QStringLiteral("copy"), vipsIn, out + ".v"});
        });
        const double sharpen = Best("vips sharpen", repeats, [&] {
            return Run(QStringLiteral("vips"), {QStringLiteral("sharpen"), vipsIn, out + ".v", QStringLiteral("--sigma"),
                                                QStringLiteral("2")});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "vips sharpen", sharpen, sharpen - copy, unsharp);
        const double clahe = ours([](PackedDib* d) { return olvo_clahe(d, 40); });
        const double local = Best("vips hist_local", repeats, [&] {
            return Run(QStringLiteral("vips"), {QStringLiteral("hist_local"), vipsIn, out + ".v", QString::number(kWidth / 8),
                                                QString::number(kHeight / 8), QStringLiteral("--max-slope"),
                                                QStringLiteral("3")});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "vips hist_local (CLAHE)", local, local - copy, clahe);
    }
    std::printf("\nThe wrapped filters' rows give the same output within %.1f per sample on average (checked),\n"
                "but for those that say why they differ;\n"
                "the public tools' rows are other filters of the same kind, not compared.\n"
                "load average after: %s\n",
                kMeanTolerance, LoadAverages().c_str());
    return 0;
}
