// The line profile's sampling: the points of a long multi-segment line walked with
// each segment's end left out, and the pixel values read along them from a 24-bit
// and a 48-bit image, beside OpenCV's cv::LineIterator walking the same segments
// over the same pixels in one run.
//
//   cmake --build build --target bench_line_profile && build/bin/bench_line_profile [repeats]
//
// Both read every point of every segment; the figures are the best of the repeats,
// in milliseconds, on one thread, with the sample counts and the share of equal
// samples printed to show that both sides did the same work. Ratios are ours / peer.
// The bench stops with a message, and prints no ratio, when the two sides read
// different numbers of samples, fewer than kEqualShare of them are equal (the
// walks may round a half-way minor step apart, nothing more), or the point-list
// walk reads other samples than the line's own.

#include "bench/BenchFigures.h"
#include "imageui/commands/LineProfile.h"
#include "measure/objects/ShapeTypes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// The share of samples both sides must read alike.
constexpr double kEqualShare = 0.995;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double Best(int repeats, const std::function<void()>& action)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The picture as OpenCV holds it: top row first, no padding.
template <typename T>
cv::Mat TopDown(const PackedDib* image, int type)
{
    cv::Mat mat(kHeight, kWidth, type);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(mat.ptr(y), DibRow(image, y), std::size_t(kWidth) * 3 * sizeof(T));
    return mat;
}

template <typename T>
std::size_t OpenCvSamples(const cv::Mat& mat, const std::vector<QPointF>& corners, std::vector<COLORREF16>& out)
{
    out.clear();
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const cv::Point a(int(corners[i - 1].x()), int(corners[i - 1].y()));
        const cv::Point b(int(corners[i].x()), int(corners[i].y()));
        cv::LineIterator it(mat, a, b, 8);
        // The iterator includes the end point; the profile leaves it to the next segment.
        for (int k = 0; k + 1 < it.count; ++k, ++it) {
            const auto* p = reinterpret_cast<const T*>(*it);
            out.push_back({std::uint16_t(p[2]), std::uint16_t(p[1]), std::uint16_t(p[0])});
        }
    }
    return out.size();
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    cv::setNumThreads(1);

    // A zig-zag line of 200 segments across the whole picture.
    ShapeGeometry line;
    line.typeId = 19;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, kWidth - 1), row(0, kHeight - 1);
    for (int i = 0; i <= 200; ++i)
        line.points.emplace_back(column(random), row(random));

    DibHandle rgb(DibCreate(kWidth, kHeight, 24));
    DibHandle deep(DibCreate(kWidth, kHeight, 48));
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* r = DibRow(rgb.get(), y);
        auto* d = reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), y));
        for (int x = 0; x < 3 * kWidth; ++x) {
            r[x] = std::uint8_t(byte(random));
            d[x] = std::uint16_t(r[x] * 257);
        }
    }
    const cv::Mat rgbMat = TopDown<std::uint8_t>(rgb.get(), CV_8UC3);
    const cv::Mat deepMat = TopDown<std::uint16_t>(deep.get(), CV_16UC3);

    std::vector<COLORREF16> ours, theirs;
    std::size_t ourCount = 0, theirCount = 0;
    std::printf("line profile of %zu segments on %d x %d, best of %d (ms)\n", line.points.size() - 1, kWidth,
                kHeight, repeats);
    for (const auto& [name, image, mat] : {std::tuple{"24-bit", rgb.get(), &rgbMat}, std::tuple{"48-bit", deep.get(), &deepMat}}) {
        const double ourTime = Best(repeats, [&] {
            ours.clear();
            SampleLineProfile(image, line, ours);
            ourCount = ours.size();
        });
        // The walk through a list of points, which the line's fast path replaces:
        // printed for reference, and its samples must be the fast path's.
        std::vector<COLORREF16> listed;
        const double listTime = Best(repeats, [&] {
            listed.clear();
            SampleImageAlong(image, ProfileLinePoints(line), listed);
        });
        const double theirTime = Best(repeats, [&] {
            theirCount = image->biBitCount == 24 ? OpenCvSamples<std::uint8_t>(*mat, line.points, theirs)
                                                 : OpenCvSamples<std::uint16_t>(*mat, line.points, theirs);
        });
        auto same = [](const COLORREF16& a, const COLORREF16& b) {
            return a.red == b.red && a.green == b.green && a.blue == b.blue;
        };
        const bool listSame = listed.size() == ours.size() && std::equal(ours.begin(), ours.end(), listed.begin(), same);
        // The two walks may round a half-way minor step differently, so the points,
        // and with them the values, can differ at such steps.
        std::size_t equal = 0;
        for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
            equal += same(ours[i], theirs[i]);
        const double equalShare = double(equal) / double(std::max<std::size_t>(1, ourCount));
        if (ourCount == 0 || ourCount != theirCount)
            BenchFail("%s: ours read %zu samples, OpenCV %zu", name, ourCount, theirCount);
        if (equalShare < kEqualShare)
            BenchFail("%s: only %.2f %% of the samples are equal (at least %.1f %%)", name, 100 * equalShare,
                      100 * kEqualShare);
        if (!listSame)
            BenchFail("%s: the point-list walk read other samples than the line's", name);
        std::printf("  %s: Norvane %.3f (%zu samples)   OpenCV LineIterator %.3f (%zu samples)   ours/peer %.2f   "
                    "equal samples: %.2f %%\n",
                    name, ourTime, ourCount, theirTime, theirCount, ourTime / theirTime,
                    100.0 * double(equal) / double(std::max<std::size_t>(1, ourCount)));
        std::printf("          through a point list %.3f (ours/peer %.2f), same samples as the walk: %s\n", listTime,
                    listTime / theirTime, listSame ? "yes" : "NO");
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
