// The segmentation engine on a 20-megapixel 24-bit picture holding about 10,000
// objects: olvo_segm_pro with five categories and olvo_segm_result, beside the
// OpenCV chain that finds the same objects for the same five categories (the
// mask, its outer outlines with the smallest area, their areas, perimeters,
// centres and mean grey levels, and the objects painted), and beside ImageMagick's
// -connected-components 8 on one thresholded mask, in one run.
//
//   cmake --build build --target bench_segmentation && build/bin/bench_segmentation [repeats [scale]]
//
// Each figure is the median of the repeats (default 3), the best round beside it,
// as wall time and as the processor time of all the process's threads (steadier
// on a busy machine) and its user part (without the kernel's page faults), for a
// segmentation that
// counted before (warm) and for a new one (cold: its copy of the input included);
// the OpenCV chain keeps its matrices (warm) or makes them anew (cold). The rounds
// alternate between the two sides, who goes first changing from round to round.
// Both sides allocate their matrices anew in cold, so the bench runs with huge
// pages for both (see UseHugePages). Goal: the library's run at most 1.0 times
// the OpenCV chain. Beyond the chain, the library orders the objects and keeps
// what it found for the next count.
//
// Both sides count the same objects, category by category, or the bench stops with
// a message: the library's objects are the outer outlines of a category's mask
// (holes filled, so a component inside another's hole is part of it) whose area
// (inside the outline) is at least the smallest area, 10. The OpenCV chain does
// the same with findContours and contourArea, and makes its grey picture with the
// library's weights (30 R + 59 G + 11 B) / 100, rounded; with cv::cvtColor's
// weights and connectedComponents' count of every component, specks and enclosed
// ones included, the two sides would not count the same objects (9,506 against
// 9,889 at full size). The measures are not compared here: bench/counting
// compares them object by object for the same chain.

#include "bench/BenchFigures.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The full size; a second argument below 1 scales both sides down (and the
// number of discs with the area), for a quick check that the bench works.
int kWidth = 5472;
int kHeight = 3648;
int kObjects = 10000;

// Discs of four colours (red, green, blue, white), radii 4 to 24, on dark grey
// with a little noise.
cv::Mat MakePicture()
{
    cv::Mat picture(kHeight, kWidth, CV_8UC3, cv::Scalar::all(40));
    const cv::Scalar colours[4] = {{30, 30, 220}, {30, 200, 30}, {210, 40, 40}, {225, 225, 225}};
    std::mt19937 random(11);
    for (int i = 0; i < kObjects; ++i)
        cv::circle(picture, {int(random() % kWidth), int(random() % kHeight)}, 4 + int(random() % 21),
                   colours[i % 4], cv::FILLED, cv::LINE_8);
    cv::Mat noise(picture.size(), CV_8UC3);
    cv::randu(noise, 0, 8);
    picture += noise;
    return picture;
}

DibHandle Pack(const cv::Mat& pixels)
{
    DibHandle dib(DibCreate(pixels.cols, pixels.rows, 24));
    for (int y = 0; y < pixels.rows; ++y)
        std::memcpy(DibRow(dib.get(), y), pixels.ptr(y), pixels.cols * std::size_t(3));
    return dib;
}

// Wall time, processor time of all the process's threads, and the part of it
// spent in the program itself (without the kernel's, mostly the first touch of
// new memory) in milliseconds.
struct Times
{
    double wall = 0;
    double cpu = 0;
    double user = 0;
};

// Every round of one side, for its median and its best round.
struct Rounds
{
    std::vector<double> wall, cpu, user;

    void Add(const Times& t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        user.push_back(t.user);
    }
    Times Middle() const { return {Median(wall), Median(cpu), Median(user)}; }
    Times Best() const
    {
        return {*std::min_element(wall.begin(), wall.end()), *std::min_element(cpu.begin(), cpu.end()),
                *std::min_element(user.begin(), user.end())};
    }
};

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double UserMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
}

// The times of one run of the action; the bench stops when it failed.
Times Measure(const char* what, const std::function<bool()>& action)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuMs(), user = UserMs();
    if (!action())
        BenchFail("%s failed", what);
    return {timer.nsecsElapsed() / 1e6, CpuMs() - cpu, UserMs() - user};
}

// One category's objects through OpenCV, delivering what the library delivers for
// each: its outer outline (holes filled) with at least the smallest area, the
// outline's area and perimeter, its pixels' centre and mean grey level (the
// filled outlines labelled with their pixel counts and centres, the grey sums
// per label in one pass), the kept outlines left for painting. Returns the number
// of objects.
int CategoryObjects(const cv::Mat& mask, const cv::Mat& picture, double smallestArea, cv::Mat& filled,
                    cv::Mat& labels, std::vector<std::vector<cv::Point>>& kept)
{
    std::vector<std::vector<cv::Point>> outlines;
    kept.clear();
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<double> perimeters;
    for (std::vector<cv::Point>& outline : outlines)
        if (cv::contourArea(outline) >= smallestArea) {
            perimeters.push_back(cv::arcLength(outline, true));
            kept.push_back(std::move(outline));
        }
    filled.create(mask.size(), CV_8UC1);
    filled.setTo(0);
    cv::fillPoly(filled, kept, cv::Scalar(255), cv::LINE_8);
    cv::Mat stats, centroids;
    const int n = cv::connectedComponentsWithStats(filled, labels, stats, centroids, 8, CV_32S);
    std::mutex merge;
    std::vector<std::int64_t> grey(std::size_t(n), 0);
    cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range& rows) {
        std::vector<std::int64_t> sums(std::size_t(n), 0);
        for (int y = rows.start; y < rows.end; ++y) {
            const int* l = labels.ptr<int>(y);
            const std::uint8_t* p = picture.ptr<std::uint8_t>(y);
            for (int x = 0; x < picture.cols; ++x, p += 3)
                if (l[x])
                    sums[std::size_t(l[x])] += 30 * p[2] + 59 * p[1] + 11 * p[0];
        }
        std::lock_guard lock(merge);
        for (int i = 1; i < n; ++i)
            grey[std::size_t(i)] += sums[std::size_t(i)];
    });
    // The filled outlines of separate components stay apart: one label each.
    return n - 1 == int(kept.size()) ? n - 1 : -1;
}

bool Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok =
        process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

SegmMethodBlock Method(int method, int rmin = 0, int rmax = 0, int gmin = 0, int gmax = 0, int bmin = 0,
                       int bmax = 0)
{
    SegmMethodBlock m{};
    m.enable = 1;
    m.method = method;
    m.rmin = rmin, m.rmax = rmax, m.gmin = gmin, m.gmax = gmax, m.bmin = bmin, m.bmax = bmax;
    return m;
}

SegmRenderBlock Render(std::uint32_t blue, std::uint32_t green, std::uint32_t red)
{
    SegmRenderBlock r{};
    r.blue = blue, r.green = green, r.red = red;
    r.largestArea = FLT_MAX;
    r.smallestArea = 10;
    r.largestPerimeter = FLT_MAX;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    UseHugePages(argv);
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (const double scale = argc > 2 ? std::atof(argv[2]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale));
        kHeight = std::max(64, int(kHeight * scale));
        kObjects = std::max(1, int(kObjects * scale * scale));
    }
    olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });

    const cv::Mat picture = MakePicture();
    DibHandle image = Pack(picture);
    std::printf("%d x %d, 24 bits (%.1f MP), %d discs drawn; %d rounds; allocation: %s\n\n", kWidth, kHeight,
                kWidth * double(kHeight) / 1e6, kObjects, repeats, AllocationNote());

    // The five categories: red by RGB levels, blue by hue, green by a colour cube,
    // the bright discs and the dark background by Otsu's threshold.
    const SegmCubeRange green = {20, 60, 180, 230, 20, 60, 0};
    std::vector<SegmMethodBlock> methods = {
        Method(0, 200, 255, 20, 60, 20, 60), Method(1, 150, 255, 150, 255, 160, 180), Method(2), Method(5),
        Method(4)};
    methods[2].cubeCount = 1;
    methods[2].cubes = &green;
    const std::vector<SegmRenderBlock> renders = {Render(0, 255, 255), Render(255, 255, 0), Render(255, 0, 255),
                                                  Render(0, 0, 255), Render(0, 255, 0)};

    const std::vector<std::uint8_t> pristine(reinterpret_cast<std::uint8_t*>(image.get()),
                                             reinterpret_cast<std::uint8_t*>(image.get()) + DibBlockSize(image.get()));
    const int categories = int(methods.size());
    std::vector<int> ours(std::size_t(categories), 0);
    const auto count = [&](OlvoSegmHandle handle) {
        if (!handle || olvo_segm_pro(handle, image.get(), categories, methods.data(), renders.data()) < 0)
            return false;
        CountObject* block = nullptr;
        const int n = olvo_segm_result(handle, nullptr, &block);
        std::fill(ours.begin(), ours.end(), 0);
        for (int i = 0; i < n; ++i)
            if (block[i].category >= 0 && block[i].category < categories)
                ++ours[std::size_t(block[i].category)];
        std::free(block);
        return n >= 0;
    };

    // The same five masks through OpenCV, the outer outlines of each with at least
    // the smallest area counted; warm keeps the matrices from run to run, cold
    // makes them anew.
    const double smallestArea = renders[0].smallestArea;
    const cv::Matx<float, 1, 4> greyWeights(0.11f, 0.59f, 0.30f, 0.0001f); // the offset rounds .5 up
    std::vector<int> plain(std::size_t(categories), 0);
    cv::Mat otsuMask;
    // findContours, fillPoly and the grey sums run on one thread, so the five
    // categories are measured side by side, one per core; the painting follows in
    // their order, later categories over earlier ones as the library paints them.
    struct PlainMats
    {
        cv::Mat hsv, grey, canvas;
        cv::Mat masks[5], filled[5], labels[5];
        std::vector<std::vector<cv::Point>> outlines[5];
    };
    PlainMats kept;
    const auto plainChain = [&](bool keep) {
        PlainMats fresh;
        PlainMats& m = keep ? kept : fresh;
        // The canvas is the picture painted over, as the library paints the view's
        // image: kept (warm) or copied anew (cold, as the library copies its input).
        if (m.canvas.empty())
            picture.copyTo(m.canvas);
        cv::inRange(picture, cv::Scalar(20, 20, 200), cv::Scalar(60, 60, 255), m.masks[0]);
        cv::cvtColor(picture, m.hsv, cv::COLOR_BGR2HSV_FULL);
        cv::inRange(m.hsv, cv::Scalar(160, 150, 150), cv::Scalar(180, 255, 255), m.masks[1]);
        cv::inRange(picture, cv::Scalar(20, 180, 20), cv::Scalar(60, 230, 60), m.masks[2]);
        cv::transform(picture, m.grey, greyWeights);
        cv::threshold(m.grey, m.masks[3], 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::threshold(m.grey, m.masks[4], 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::parallel_for_(cv::Range(0, categories), [&](const cv::Range& range) {
            for (int c = range.start; c < range.end; ++c)
                plain[std::size_t(c)] = CategoryObjects(m.masks[c], picture, smallestArea, m.filled[c], m.labels[c],
                                                        m.outlines[c]);
        }, categories);
        for (int c = 0; c < categories; ++c) {
            const SegmRenderBlock& r = renders[std::size_t(c)];
            cv::fillPoly(m.canvas, m.outlines[c], cv::Scalar(r.blue, r.green, r.red), cv::LINE_8);
        }
        otsuMask = m.masks[3];
        return std::find(plain.begin(), plain.end(), -1) == plain.end();
    };

    // Warm: a segmentation that counted before, emptied between the runs so that
    // nothing it found is at hand (as when the dialog's categories all change).
    // Cold: a new segmentation each run, as a view's first count, its copy of the
    // input included. The two sides take turns at going first.
    const OlvoSegmHandle warmHandle = olvo_segm_init(image.get(), SegmSettings{1, 0, 0});
    if (!warmHandle || !count(warmHandle))
        BenchFail("the segmentation failed");
    Rounds warm, cold, plainWarm, plainCold;
    const auto oursRound = [&] {
        olvo_segm_pro(warmHandle, image.get(), 0, nullptr, nullptr);
        warm.Add(Measure("the warm segmentation", [&] { return count(warmHandle); }));
        std::memcpy(image.get(), pristine.data(), pristine.size()); // the last run painted it
        OlvoSegmHandle handle = 0;
        cold.Add(Measure("the cold segmentation", [&] {
            handle = olvo_segm_init(image.get(), SegmSettings{1, 0, 0});
            return count(handle);
        }));
        olvo_segm_fini(handle);
    };
    const auto plainRound = [&] {
        plainWarm.Add(Measure("the OpenCV chain", [&] { return plainChain(true); }));
        plainCold.Add(Measure("the OpenCV chain", [&] { return plainChain(false); }));
    };
    for (int i = 0; i < repeats; ++i) {
        if (i % 2) {
            plainRound();
            oursRound();
        } else {
            oursRound();
            plainRound();
        }
    }
    olvo_segm_fini(warmHandle);
    const int objects = std::accumulate(ours.begin(), ours.end(), 0);
    const int plainObjects = std::accumulate(plain.begin(), plain.end(), 0);
    if (objects == 0)
        BenchFail("the segmentation counted no objects");
    for (int c = 0; c < categories; ++c)
        if (ours[std::size_t(c)] != plain[std::size_t(c)])
            BenchFail("category %d: the library counted %d objects, the OpenCV chain %d", c, ours[std::size_t(c)],
                      plain[std::size_t(c)]);
    double oneMask = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i)
        oneMask = std::min(oneMask, Measure("connectedComponentsWithStats", [&] {
            cv::Mat labels, stats, centroids;
            return cv::connectedComponentsWithStats(otsuMask, labels, stats, centroids, 8, CV_32S) > 0;
        }).wall);

    const auto row = [](const char* name, const Rounds& rounds, int n) {
        const Times m = rounds.Middle(), b = rounds.Best();
        std::printf("%-46s %6.0f (%4.0f) ms %6.0f (%4.0f) ms %6.0f (%4.0f) ms %7d\n", name, m.wall, b.wall, m.cpu, b.cpu,
                    m.user, b.user, n);
    };
    const auto ratio = [](const Rounds& ours, const Rounds& plain) {
        const Times om = ours.Middle(), ob = ours.Best(), pm = plain.Middle(), pb = plain.Best();
        std::printf("%-46s %6.2f (%4.2f) x  %6.2f (%4.2f) x  %6.2f (%4.2f) x\n", "  library / plain OpenCV",
                    om.wall / pm.wall, ob.wall / pb.wall, om.cpu / pm.cpu, ob.cpu / pb.cpu, om.user / pm.user,
                    ob.user / pb.user);
    };
    std::printf("medians of %d alternating rounds (best rounds in brackets), load average %.1f\n", repeats,
                LoadAverage());
    std::printf("%-46s %16s %16s %16s %7s\n", "", "wall", "processor", "user", "objects");
    row("warm: olvo_segm_pro (5 categories) + result", warm, objects);
    row("warm: OpenCV masks, outlines, measures, paint", plainWarm, plainObjects);
    ratio(warm, plainWarm);
    row("cold: olvo_segm_init + pro + result", cold, objects);
    row("cold: OpenCV masks, outlines, measures, paint", plainCold, plainObjects);
    ratio(cold, plainCold);
    std::printf("Goal: the library at most 1.0 x the OpenCV chain.\n");
    std::printf("Outputs: the same objects in every category (counts checked), measured and painted on both sides.\n");

    // ImageMagick on the Otsu-bright mask, as a file of its own.
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        std::printf("\nImageMagick's convert is not installed: no comparison with it.\n");
        return 0;
    }
    QTemporaryDir folder;
    const QString pgm = folder.filePath(QStringLiteral("mask.pgm"));
    {
        FILE* file = std::fopen(pgm.toLocal8Bit().constData(), "wb");
        std::fprintf(file, "P5\n%d %d\n255\n", kWidth, kHeight);
        for (int y = 0; y < otsuMask.rows; ++y)
            std::fwrite(otsuMask.ptr(y), 1, std::size_t(kWidth), file);
        std::fclose(file);
    }
    double read = std::numeric_limits<double>::infinity(), magick = read;
    QByteArray listing;
    for (int i = 0; i < repeats; ++i) {
        read = std::min(read, Measure("convert", [&] {
            return Run(QStringLiteral("convert"), {pgm, QStringLiteral("null:")});
        }).wall);
        magick = std::min(magick, Measure("convert -connected-components", [&] {
            return Run(QStringLiteral("convert"),
                       {pgm, QStringLiteral("-define"), QStringLiteral("connected-components:verbose=true"),
                        QStringLiteral("-connected-components"), QStringLiteral("8"), QStringLiteral("null:")},
                       &listing);
        }).wall);
    }
    // One line per component, background included, after a heading.
    const int magickObjects = std::max(0, int(listing.count('\n')) - 2);
    std::printf("\n%-46s %10s %10s\n", "one mask (Otsu bright), wall time", "time", "objects");
    std::printf("%-46s %7.0f ms\n", "OpenCV connectedComponentsWithStats", oneMask);
    std::printf("%-46s %7.0f ms %10d\n", "ImageMagick -connected-components 8", magick, magickObjects);
    std::printf("%-46s %7.0f ms\n", "  less reading the file", magick - read);
    return 0;
}
