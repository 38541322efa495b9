// The image-processing library's filters on a 20-megapixel 24-bit picture (BM3D on
// a 4-megapixel grey one), beside the same OpenCV function called directly on a
// cv::Mat of the same pixels, and the unsharp mask and CLAHE beside ImageMagick
// and libvips, in one run.
//
//   cmake --build build --target bench_ostimar_filters && build/bin/bench_ostimar_filters [repeats]
//
// Each figure is the best of the repeats (default 1); a wrapped filter and its
// direct call take turns, and the load average is given before and after. The external tools run as
// processes on a file in their own format; their figures are given with and
// without the time the same tool takes to copy the file, so that starting up,
// reading and writing are not charged to the filter.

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

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr int kGreySide = 2000;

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

// Best wall time of the repeats in milliseconds, each on a fresh copy when a copy
// is given; infinity when the action failed.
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

std::string LoadAverage()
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

void Row(const char* name, double ours, double direct)
{
    std::printf("%-28s %10.0f ms %10.0f ms  %5.2f x\n", name, ours, direct, ours / direct);
}

void OwnRow(const char* name, double ours, double megapixels)
{
    std::printf("%-28s %10.0f ms %10.1f ms/MP\n", name, ours, ours / megapixels);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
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
        return Best(1, [&] { return filter(image.get()) >= 0; });
    };
    auto runDirect = [&](const std::function<void(const cv::Mat&, cv::Mat&)>& call) {
        return Best(1, [&] {
            cv::Mat out;
            call(picture, out);
            return !out.empty();
        });
    };
    auto ours = [&](const std::function<std::int32_t(PackedDib*)>& filter) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < repeats; ++i)
            best = std::min(best, runOurs(filter));
        return best;
    };
    // A wrapped filter and its direct call take turns, so that a burst of other work
    // on the machine falls on both alike.
    auto wrappedRow = [&](const char* name, const std::function<std::int32_t(PackedDib*)>& filter,
                          const std::function<void(const cv::Mat&, cv::Mat&)>& call) {
        double wrapped = std::numeric_limits<double>::infinity(), direct = wrapped;
        for (int i = 0; i < repeats; ++i) {
            wrapped = std::min(wrapped, runOurs(filter));
            direct = std::min(direct, runDirect(call));
        }
        Row(name, wrapped, direct);
    };

    std::printf("%d x %d, 24 bits (%.1f MP); best of %d, the wrapped and the direct call in turn\n", kWidth, kHeight,
                megapixels, repeats);
    std::printf("load average before: %s\n\n", LoadAverage().c_str());
    std::printf("%-28s %13s %13s\n", "wrapped OpenCV filters", "library", "direct");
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
        });
    wrappedRow("detail enhance (60, 40)", [](PackedDib* d) { return olvo_detailenhance(d, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::detailEnhance(in, out, 60, 0.4f); });
    wrappedRow("edge-preserving 1 (60, 40)", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 1, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::edgePreservingFilter(in, out, 1, 60, 0.4f); });
    wrappedRow("edge-preserving 2 (60, 40)", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 2, 60, 40); },
               [](const cv::Mat& in, cv::Mat& out) { cv::edgePreservingFilter(in, out, 2, 60, 0.4f); });
    // The returned image is freed at once; the source stays untouched.
    wrappedRow("decolor",
               [](PackedDib* d) {
                   std::int32_t status = 0;
                   DibHandle result(olvo_decolor(d, &status));
                   return result ? 0 : -1;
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
           Best(repeats, [&] { return olvo_bm3d(greyImage.get(), 2, 8, 17) >= 0; }), kGreySide * double(kGreySide) / 1e6);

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
        const double copy = Best(repeats, [&] { return Run(QStringLiteral("convert"), {ppm, out + ".ppm"}); });
        // Sigma 2 and gain 1.25 as the library's (1, 5, 1); threshold 1/255.
        const double whole = Best(repeats, [&] {
            return Run(QStringLiteral("convert"), {ppm, QStringLiteral("-unsharp"), QStringLiteral("0x2+1.25+0.004"),
                                                   out + ".ppm"});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "ImageMagick -unsharp", whole, whole - copy, unsharp);
    }
    if (haveVips) {
        const double copy = Best(repeats, [&] { return Run(QStringLiteral("vips"), {QStringLiteral("copy"), vipsIn, out + ".v"}); });
        const double sharpen = Best(repeats, [&] {
            return Run(QStringLiteral("vips"), {QStringLiteral("sharpen"), vipsIn, out + ".v", QStringLiteral("--sigma"),
                                                QStringLiteral("2")});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "vips sharpen", sharpen, sharpen - copy, unsharp);
        const double clahe = ours([](PackedDib* d) { return olvo_clahe(d, 40); });
        const double local = Best(repeats, [&] {
            return Run(QStringLiteral("vips"), {QStringLiteral("hist_local"), vipsIn, out + ".v", QString::number(kWidth / 8),
                                                QString::number(kHeight / 8), QStringLiteral("--max-slope"),
                                                QStringLiteral("3")});
        });
        std::printf("%-28s %10.0f ms %10.0f ms %10.0f ms\n", "vips hist_local (CLAHE)", local, local - copy, clahe);
    }
    std::printf("\nload average after: %s\n", LoadAverage().c_str());
    return 0;
}
