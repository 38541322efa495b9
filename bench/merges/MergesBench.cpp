// The merges of the image-processing library beside OpenCV called directly on the
// same pixels, in one run:
// - stitching a 3 x 3 scan of 2-megapixel tiles cut from one scene by olvo_stitch
//   (the options nearest cv::Stitcher's panorama mode) and by cv::Stitcher;
// - exposure fusion of five 12-megapixel exposures by olvo_hdr and by
//   MergeMertens::process.
//
//   cmake --build build --target bench_merges && build/bin/bench_merges [rounds] [stitch|hdr]
//
// Each measurement runs in a child process of its own, so that its peak memory
// (the child's maximum resident set, inputs included) is its own. The two sides
// run in alternating order for a number of rounds (3 unless given) on the cores
// the process may use, after one pair that is not counted; the median time of
// each is printed with the ratio ours / OpenCV, the smallest peak and the load
// average before and after. The bench fails with a message in place of a ratio
// when either side failed, or, for the fusion, when the fused exposures of both,
// compared sample by sample, differ by more than one level.
//
// Both fusions run under the same matrix allocator, the library's block reuse
// (MatBlockReuse), which olvo_hdr installs for its call: the peer's call is made
// inside one too, so that the ratio is that of the work and not of two
// allocators. olvo_hdr takes MergeMertens' steps itself, reading the exposures
// where they are stored, so the two pictures are the same sample for sample.

#include "bench/BenchFigures.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/MatBlockReuse.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/stitching.hpp>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTileWidth = 1728, kTileHeight = 1152; // 2 megapixels
constexpr int kStepX = 1300, kStepY = 860;
constexpr int kHdrWidth = 4000, kHdrHeight = 3000; // 12 megapixels

// A textured scene: discs of many sizes over shading and fine noise.
cv::Mat MakeScene(int width, int height)
{
    cv::Mat scene(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.at<cv::Vec3b>(y, x) = cv::Vec3b(std::uint8_t(40 + 150 * x / width), std::uint8_t(60 + 120 * y / height),
                                                  std::uint8_t(180 - 120 * x / width));
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i)
        cv::circle(scene, {int(random() % width), int(random() % height)}, 4 + int(random() % 60),
                   cv::Scalar(random() % 256, random() % 256, random() % 256), cv::FILLED, cv::LINE_AA);
    cv::Mat noise(scene.size(), CV_16SC3);
    cv::randn(noise, 0, 6);
    cv::add(scene, noise, scene, cv::noArray(), CV_8UC3);
    return scene;
}

std::vector<cv::Mat> Tiles()
{
    const cv::Mat scene = MakeScene(kTileWidth + 2 * kStepX, kTileHeight + 2 * kStepY);
    std::vector<cv::Mat> tiles;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            tiles.push_back(scene(cv::Rect(column * kStepX, row * kStepY, kTileWidth, kTileHeight)).clone());
    return tiles;
}

std::vector<cv::Mat> Exposures()
{
    const cv::Mat scene = MakeScene(kHdrWidth, kHdrHeight);
    std::vector<cv::Mat> exposures;
    for (double gain : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        cv::Mat e;
        scene.convertTo(e, CV_8U, gain);
        exposures.push_back(e);
    }
    return exposures;
}

DibHandle Pack(const cv::Mat& pixels)
{
    DibHandle dib(DibCreate(pixels.cols, pixels.rows, 24));
    for (int y = 0; y < pixels.rows; ++y)
        std::memcpy(DibRow(dib.get(), y), pixels.ptr(y), pixels.cols * std::size_t(3));
    return dib;
}

std::vector<DibHandle> PackAll(const std::vector<cv::Mat>& images)
{
    std::vector<DibHandle> packed;
    for (const cv::Mat& m : images)
        packed.push_back(Pack(m));
    return packed;
}

void* ProgramAllocate(std::size_t bytes)
{
    return DibAllocate(bytes);
}

struct Figure
{
    double milliseconds = -1.0; // negative: the work failed
    double peakMegabytes = 0.0;
};

// Runs `prepare` then times `work` in a child process; the child reports the time
// through a pipe, the parent reads the child's peak memory.
Figure InChild(const std::function<void()>& prepare, const std::function<bool()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        prepare();
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!done)
            ms = -1.0;
        (void)!write(channel[1], &ms, sizeof ms);
        _exit(0);
    }
    close(channel[1]);
    Figure figure;
    if (read(channel[0], &figure.milliseconds, sizeof figure.milliseconds) != sizeof figure.milliseconds)
        figure.milliseconds = -1.0;
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    figure.peakMegabytes = usage.ru_maxrss / 1024.0;
    return figure;
}

// The better of two figures: the faster one, failures last; the smaller peak.
Figure Best(const Figure& a, const Figure& b)
{
    Figure best;
    if (a.milliseconds < 0 || b.milliseconds < 0)
        best.milliseconds = std::max(a.milliseconds, b.milliseconds);
    else
        best.milliseconds = std::min(a.milliseconds, b.milliseconds);
    best.peakMegabytes = a.peakMegabytes <= 0 ? b.peakMegabytes
                         : b.peakMegabytes <= 0 ? a.peakMegabytes
                                                : std::min(a.peakMegabytes, b.peakMegabytes);
    return best;
}

// Runs both sides `rounds` times, in alternating order: the median time of each
// (a failed round fails the figure) and the smallest peak.
void Compare(int rounds, const std::function<Figure()>& ours, const std::function<Figure()>& theirs, Figure& bestOurs,
             Figure& bestTheirs)
{
    // One pair first, not counted: the first child of a run finds free memory
    // scattered and has the kernel compact it for huge pages (on a busy machine
    // seconds of a fusion); the children after it reuse what it freed. Without
    // this the side that starts the first round pays it.
    ours();
    theirs();
    std::vector<double> ourTimes, theirTimes;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        const Figure first = oursFirst ? ours() : theirs();
        const Figure second = oursFirst ? theirs() : ours();
        const Figure& o = oursFirst ? first : second;
        const Figure& t = oursFirst ? second : first;
        bestOurs = round == 0 ? o : Best(bestOurs, o);
        bestTheirs = round == 0 ? t : Best(bestTheirs, t);
        ourTimes.push_back(o.milliseconds);
        theirTimes.push_back(t.milliseconds);
        std::printf("  round %d (%s first): ours %.0f ms, OpenCV %.0f ms\n", round + 1, oursFirst ? "ours" : "OpenCV",
                    o.milliseconds, t.milliseconds);
    }
    const bool ourFailure = std::any_of(ourTimes.begin(), ourTimes.end(), [](double v) { return v < 0; });
    const bool theirFailure = std::any_of(theirTimes.begin(), theirTimes.end(), [](double v) { return v < 0; });
    bestOurs.milliseconds = ourFailure ? -1.0 : Median(ourTimes);
    bestTheirs.milliseconds = theirFailure ? -1.0 : Median(theirTimes);
}

void Print(const char* name, const Figure& ours, const Figure& theirs, double timeGoal, double memoryGoal)
{
    std::printf("%-18s ours %9.0f ms %7.0f MB | OpenCV %9.0f ms %7.0f MB | time x%.2f (goal %.2f)", name,
                ours.milliseconds, ours.peakMegabytes, theirs.milliseconds, theirs.peakMegabytes,
                ours.milliseconds / theirs.milliseconds, timeGoal);
    if (memoryGoal > 0)
        std::printf(", memory x%.2f (goal %.2f)", ours.peakMegabytes / theirs.peakMegabytes, memoryGoal);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as soon as it is measured
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    olvo_init(&ProgramAllocate);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 1;
    cv::setNumThreads(cores);
    std::printf("median of %d rounds each on %d cores; load average %.1f at the start\n", rounds, cores, LoadAverage());

    // cv::Stitcher's panorama mode: spherical projection, graph cut seams on
    // colour, gains in blocks, ray bundle adjustment, horizontal wave
    // correction, match confidence 0.3, confidence threshold 1, and a blend in 5
    // bands. The blend strength is the share of the panorama's scale the blend
    // spans; on this panorama (about 4300 x 2900) 1 gives the 5 bands.
    std::vector<cv::Mat> tiles;
    std::vector<DibHandle> packedTiles;
    const auto stitchOurs = [&] {
        return InChild([&] { packedTiles = PackAll(Tiles()); },
                       [&] {
                           std::vector<BITMAPINFOHEADER*> pointers;
                           for (const DibHandle& t : packedTiles)
                               pointers.push_back(t.get());
                           DibHandle result(olvo_stitch(2, 0, 2, 2, 0, 30, 100, 1, 25, pointers.data(),
                                                        std::int32_t(pointers.size()), 0, nullptr, nullptr, nullptr));
                           return bool(result);
                       });
    };
    const auto stitchOpencv = [&] {
        return InChild([&] { tiles = Tiles(); },
                       [&] {
                           cv::Mat panorama;
                           return cv::Stitcher::create(cv::Stitcher::PANORAMA)->stitch(tiles, panorama) ==
                                  cv::Stitcher::OK;
                       });
    };
    const std::string only = argc > 2 ? argv[2] : "";
    Figure ours, theirs;
    if (only.empty() || only == "stitch") {
        Compare(rounds, stitchOurs, stitchOpencv, ours, theirs);
        if (ours.milliseconds < 0 || theirs.milliseconds < 0) {
            std::printf("stitch failed: %s\n",
                        ours.milliseconds < 0 ? "olvo_stitch made no panorama" : "cv::Stitcher made none");
            return 1;
        }
        Print("stitch 3x3 x 2 MP", ours, theirs, 1.1, 1.2);
    }
    if (!only.empty() && only != "hdr")
        return 0;

    std::vector<cv::Mat> exposures;
    std::vector<DibHandle> packedExposures;
    const auto hdrOurs = [&] {
        return InChild([&] { packedExposures = PackAll(Exposures()); },
                       [&] {
                           std::vector<BITMAPINFOHEADER*> pointers;
                           for (const DibHandle& e : packedExposures)
                               pointers.push_back(e.get());
                           DibHandle result(olvo_hdr(pointers.data(), std::int32_t(pointers.size())));
                           return bool(result);
                       });
    };
    const auto hdrOpencv = [&] {
        return InChild([&] { exposures = Exposures(); },
                       [&] {
                           const ostimar::MatBlockReuse sameAllocator;
                           cv::Mat fused;
                           cv::createMergeMertens()->process(exposures, fused);
                           return !fused.empty();
                       });
    };
    std::printf("hdr allocator: the library's block reuse on both sides\n");
    Compare(rounds, hdrOurs, hdrOpencv, ours, theirs);
    if (ours.milliseconds < 0 || theirs.milliseconds < 0) {
        std::printf("hdr failed: %s\n", ours.milliseconds < 0 ? "olvo_hdr made no picture" : "MergeMertens made none");
        return 1;
    }
    {
        // Our result (B, G, R) against OpenCV's fused image brought to 8 bits the
        // way a caller would.
        exposures = Exposures();
        packedExposures = PackAll(exposures);
        std::vector<BITMAPINFOHEADER*> pointers;
        for (const DibHandle& e : packedExposures)
            pointers.push_back(e.get());
        DibHandle result(olvo_hdr(pointers.data(), std::int32_t(pointers.size())));
        cv::Mat fused, eight;
        cv::createMergeMertens()->process(exposures, fused);
        fused.convertTo(eight, CV_8U, 255.0);
        int largest = 0;
        double sum = 0;
        for (int y = 0; result && y < eight.rows; ++y) {
            const std::uint8_t* a = DibRow(result.get(), y);
            const std::uint8_t* b = eight.ptr(y);
            for (int x = 0; x < 3 * eight.cols; ++x) {
                const int d = std::abs(int(a[x]) - int(b[x]));
                largest = std::max(largest, d);
                sum += d;
            }
        }
        // The same arithmetic on the same pixels. One level is allowed for OpenCV
        // releases whose call adds the exposures' pyramids in the order its
        // threads finish them, which can move a rounding by one level.
        constexpr int kTolerance = 1;
        if (!result) {
            std::printf("hdr output: the merge failed\n");
            return 1;
        }
        std::printf("hdr output against OpenCV's: max difference %d, mean %.4f (tolerance %d)\n", largest,
                    sum / (3.0 * eight.cols * eight.rows), kTolerance);
        if (largest > kTolerance) {
            std::printf("hdr failed: the outputs differ by more than the tolerance\n");
            return 1;
        }
    }
    // The ratio only for pictures that agree.
    Print("hdr 5 x 12 MP", ours, theirs, 1.05, 0);
    std::printf("load average %.1f at the end\n", LoadAverage());
    return 0;
}
