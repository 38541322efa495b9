// The merges of the image-processing library beside OpenCV called directly on the
// same pixels, in one run:
// - stitching a 3 x 3 scan of 2-megapixel tiles cut from one scene by olvo_stitch
//   (the options nearest cv::Stitcher's panorama mode) and by cv::Stitcher;
// - exposure fusion of five 12-megapixel exposures by olvo_hdr and by
//   MergeMertens::process.
//
//   cmake --build build --target bench_merges && build/bin/bench_merges
//
// Each measurement runs in a child process of its own, so that its peak memory
// (the child's maximum resident set, inputs included) is its own.

#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/stitching.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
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

void Print(const char* name, const Figure& ours, const Figure& theirs, double timeGoal, double memoryGoal)
{
    std::printf("%-18s ours %9.0f ms %7.0f MB | OpenCV %9.0f ms %7.0f MB | time x%.2f (goal %.1f)", name,
                ours.milliseconds, ours.peakMegabytes, theirs.milliseconds, theirs.peakMegabytes,
                ours.milliseconds / theirs.milliseconds, timeGoal);
    if (memoryGoal > 0)
        std::printf(", memory x%.2f (goal %.1f)", ours.peakMegabytes / theirs.peakMegabytes, memoryGoal);
    std::printf("\n");
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as soon as it is measured
    olvo_init(&ProgramAllocate);
    std::vector<cv::Mat> tiles;
    std::vector<DibHandle> packedTiles;
    const Figure stitchOurs = InChild(
        [&] {
            packedTiles = PackAll(Tiles());
        },
        [&] {
            std::vector<BITMAPINFOHEADER*> pointers;
            for (const DibHandle& t : packedTiles)
                pointers.push_back(t.get());
            DibHandle result(olvo_stitch(2, 0, 2, 2, 0, 30, 100, 5, 25, pointers.data(), std::int32_t(pointers.size()),
                                         0, nullptr, nullptr, nullptr));
            return bool(result);
        });
    const Figure stitchOpencv = InChild([&] { tiles = Tiles(); },
                                        [&] {
                                            cv::Mat panorama;
                                            return cv::Stitcher::create(cv::Stitcher::PANORAMA)->stitch(tiles, panorama) ==
                                                   cv::Stitcher::OK;
                                        });
    Print("stitch 3x3 x 2 MP", stitchOurs, stitchOpencv, 1.1, 1.2);

    std::vector<cv::Mat> exposures;
    std::vector<DibHandle> packedExposures;
    const Figure hdrOurs = InChild([&] { packedExposures = PackAll(Exposures()); },
                                   [&] {
                                       std::vector<BITMAPINFOHEADER*> pointers;
                                       for (const DibHandle& e : packedExposures)
                                           pointers.push_back(e.get());
                                       DibHandle result(olvo_hdr(pointers.data(), std::int32_t(pointers.size())));
                                       return bool(result);
                                   });
    const Figure hdrOpencv = InChild([&] { exposures = Exposures(); },
                                     [&] {
                                         cv::Mat fused;
                                         cv::createMergeMertens()->process(exposures, fused);
                                         return !fused.empty();
                                     });
    Print("hdr 5 x 12 MP", hdrOurs, hdrOpencv, 1.1, 0);
    return 0;
}
