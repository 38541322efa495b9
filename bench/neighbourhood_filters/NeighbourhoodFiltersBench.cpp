// The neighbourhood filters of the pixel library on one 20-megapixel 24-bit image and
// its 8-bit grey version, beside OpenCV doing the same work on the same pixels in
// this process: the median of every window the filter sheet offers (3, 5, 7), the
// "gauss 5x5" convolution (cv::filter2D with the same weights: they are not the
// product of a row and a column, 1 1 2 1 1 / 1 2 4 2 1 / 2 4 8 4 2 / ..., so
// cv::sepFilter2D cannot run them; it would, were they), and dilation and erosion
// with a 5 x 5 square (cv::dilate / cv::erode).
//
//   cmake --build build --target neighbourhood_filters
//   taskset -c 0-3 build/bin/neighbourhood_filters [rounds [operation]]
//
// An operation (e.g. "median 3x3") limits the run to the rows whose name starts
// with it.
// Both sides use the cores of the process's affinity mask (taskset), no more.
// cv::medianBlur, cv::filter2D and cv::sepFilter2D run on one thread whatever cv::setNumThreads
// says, so OpenCV runs them on one band of rows per core, each band with the rows
// its window needs around it: the output is the same as one call's. The
// rounds alternate between ours and OpenCV; the figures are the medians of the
// rounds, in milliseconds, with the best round beside. Ours works in place, so every
// round starts from a fresh copy made outside the timer; OpenCV writes into an
// image allocated before. The outputs are compared inside the band that our filters
// leave as it is along the edges (OpenCV fills it from replicated borders): maximum
// and mean absolute difference per channel value. A difference above the row's
// stated tolerance stops the bench with a message (see Row::tolerance).

#include "bench/BenchFigures.h"
#include "imaging/DibConvolve.h"
#include "imaging/DibMorphology.h"
#include "imaging/DibRankFilter.h"
#include "imaging/DibTone.h"
#include "imaging/FilterSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>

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

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;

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

using imaging_detail::AllowedCores;

// The image's pixels as OpenCV sees them, without a copy (rows bottom-up, which
// does not matter to symmetric windows).
cv::Mat View(const PackedDib* dib)
{
    return cv::Mat(dib->biHeight, dib->biWidth, dib->biBitCount == 8 ? CV_8UC1 : CV_8UC3,
                   const_cast<std::uint8_t*>(DibBits(dib)), DibStride(dib));
}

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Difference
{
    int max = 0;
    double mean = 0;
};

Difference Compare(const cv::Mat& ours, const cv::Mat& theirs, int margin)
{
    const cv::Rect inside(margin, margin, ours.cols - 2 * margin, ours.rows - 2 * margin);
    cv::Mat diff;
    cv::absdiff(ours(inside), theirs(inside), diff);
    diff = diff.reshape(1);
    double maxValue = 0;
    cv::minMaxLoc(diff, nullptr, &maxValue);
    return {int(maxValue), cv::mean(diff)[0]};
}

// A single-threaded OpenCV call run on one band of rows per core. Each band reads
// `radius` rows more on either side (fewer at the picture's edges, where the call
// replicates the border as it would on the whole picture) into a band buffer made
// before the timer, and keeps its own rows.
class Banded
{
public:
    using Call = std::function<void(const cv::Mat&, cv::Mat&)>;

    Banded(Call call, int radius, int bands)
        : m_call(std::move(call))
        , m_radius(radius)
        , m_buffers(std::size_t(std::max(bands, 1)))
    {
    }

    void operator()(const cv::Mat& source, cv::Mat& target)
    {
        const int bands = int(m_buffers.size());
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band) {
                const int first = source.rows * band / bands, last = source.rows * (band + 1) / bands;
                const int from = std::max(0, first - m_radius), to = std::min(source.rows, last + m_radius);
                cv::Mat& buffer = m_buffers[std::size_t(band)];
                m_call(source.rowRange(from, to), buffer);
                buffer.rowRange(first - from, last - from).copyTo(target.rowRange(first, last));
            }
        }, bands);
    }

private:
    Call m_call;
    int m_radius;
    std::vector<cv::Mat> m_buffers;
};

struct Row
{
    std::string name;
    int margin;    // the band our filter leaves as it is
    int tolerance; // the largest difference per channel value that is still the same output
    std::function<void(PackedDib*)> ours;
    std::function<void(const cv::Mat&, cv::Mat&)> peer;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string only = argc > 2 ? argv[2] : "";
    const int cores = AllowedCores();
    cv::setNumThreads(cores);

    const DibHandle colour = MakePicture();
    PackedDib* greySlot = nullptr;
    {
        DibHandle copy(DibAllocate(DibBlockSize(colour.get())));
        std::memcpy(copy.get(), colour.get(), DibBlockSize(colour.get()));
        greySlot = copy.release();
        if (!DibToGray(&greySlot))
            BenchFail("could not make the grey picture");
    }
    const DibHandle grey(greySlot);

    const KERNAL* gauss = FindBuiltinKernel(u"gauss 5x5");
    const KERNAL* square = FindBuiltinKernel(u"Square 5x5");
    // The same weights for OpenCV, normalised by their sum.
    cv::Mat gaussWeights(gauss->height, gauss->width, CV_32F, cv::Scalar(0));
    double weightSum = 0;
    for (int i = 0; i < gauss->count; ++i)
        weightSum += gauss->values[i];
    for (int i = 0; i < gauss->count; ++i)
        gaussWeights.at<float>(gauss->anchorY - gauss->cells[i].dy, gauss->anchorX + gauss->cells[i].dx) =
            float(gauss->values[i] / weightSum);
    // Its separable form, where it has one: the row and column sums, whose product
    // gives the weights back only then.
    cv::Mat gaussX, gaussY;
    cv::reduce(gaussWeights, gaussX, 0, cv::REDUCE_SUM);
    cv::reduce(gaussWeights, gaussY, 1, cv::REDUCE_SUM);
    const bool separable = cv::norm(gaussY * gaussX, gaussWeights, cv::NORM_INF) < 1e-6;
    const auto gaussPeer = [&](const cv::Mat& s, cv::Mat& t) {
        if (separable)
            cv::sepFilter2D(s, t, -1, gaussX, gaussY);
        else
            cv::filter2D(s, t, -1, gaussWeights);
    };
    const cv::Mat rect = cv::getStructuringElement(cv::MORPH_RECT, {5, 5});

    std::printf("%d x %d pixels, %d cores (affinity mask), median of %d alternating rounds (best in brackets), ms;\n"
                "OpenCV %s in process; load average %.1f at the start\n\n",
                kWidth, kHeight, cores, rounds, CV_VERSION, LoadAverage());
    std::printf("%-24s %16s %16s %7s   %s\n", "operation", "ours", "OpenCV", "ours/cv", "output difference max / mean");
    for (const PackedDib* picture : {colour.get(), grey.get()}) {
        const bool rgb = picture->biBitCount == 24;
        std::vector<Row> rows;
        // The medians are exact on both sides; our convolution truncates its
        // division where OpenCV rounds, so they may be 1 apart.
        for (const int window : {3, 5, 7})
            rows.push_back({"median " + std::to_string(window) + "x" + std::to_string(window), window / 2, 0,
                            [window](PackedDib* d) { DibRankFilter(d, window, 1, 50); },
                            Banded([window](const cv::Mat& s, cv::Mat& t) { cv::medianBlur(s, t, window); },
                                   window / 2, cores)});
        rows.push_back({"gauss 5x5", 2, 1, [&](PackedDib* d) { DibConvolve(d, gauss, 1, 10); },
                        Banded(gaussPeer, 2, cores)});
        rows.push_back({"dilate square 5x5", 2, 0,
                        [&](PackedDib* d) { rgb ? DibDilateRgbKernel(d, square, 1) : DibDilateGreyKernel(d, square, 1); },
                        [&](const cv::Mat& s, cv::Mat& t) { cv::dilate(s, t, rect); }});
        rows.push_back({"erode square 5x5", 2, 0,
                        [&](PackedDib* d) { rgb ? DibErodeRgbKernel(d, square, 1) : DibErodeGreyKernel(d, square, 1); },
                        [&](const cv::Mat& s, cv::Mat& t) { cv::erode(s, t, rect); }});

        const std::size_t blockBytes = DibBlockSize(picture);
        const cv::Mat source = View(picture);
        for (const Row& row : rows) {
            if (row.name.rfind(only, 0) != 0)
                continue;
            DibHandle work(DibAllocate(blockBytes));
            cv::Mat theirs(source.size(), source.type());
            std::vector<double> oursTimes, peerTimes;
            for (int round = 0; round < rounds; ++round) {
                std::memcpy(work.get(), picture, blockBytes);
                double start = Now();
                row.ours(work.get());
                oursTimes.push_back(Now() - start);
                start = Now();
                row.peer(source, theirs);
                peerTimes.push_back(Now() - start);
            }
            const Difference d = Compare(View(work.get()), theirs, row.margin);
            if (d.max > row.tolerance)
                BenchFail("%s: the outputs differ by up to %d levels (tolerance %d)", row.name.c_str(), d.max,
                          row.tolerance);
            const double ours = Median(oursTimes), peer = Median(peerTimes);
            std::printf("%-24s %7.1f (%6.1f) %7.1f (%6.1f) %7.2f   %d / %.4f\n",
                        (row.name + (rgb ? ", 24-bit" : ", 8-bit")).c_str(), ours,
                        *std::min_element(oursTimes.begin(), oursTimes.end()), peer,
                        *std::min_element(peerTimes.begin(), peerTimes.end()), ours / peer, d.max, d.mean);
            std::fflush(stdout);
        }
        if (rgb && only.empty()) {
            // The plain (histogram) path of the median, for comparison.
            DibHandle work(DibAllocate(blockBytes));
            std::vector<double> times;
            for (int round = 0; round < std::min(rounds, 3); ++round) {
                std::memcpy(work.get(), picture, blockBytes);
                const double start = Now();
                DibRankFilter(work.get(), 5, 1, 50, DibPath::Plain);
                times.push_back(Now() - start);
            }
            std::printf("%-24s %7.1f (%6.1f)   (the sliding-histogram path, for comparison)\n",
                        "median 5x5 plain, 24-bit", Median(times), *std::min_element(times.begin(), times.end()));
        }
    }
    std::printf("\nload average %.1f at the end. Differences are over the pixels whose whole window lies inside\n"
                "the image. Rows that differ: gauss 5x5 only, up to 1 level, as our convolution truncates its division\n"
                "where OpenCV rounds; the medians, dilation and erosion are the same. OpenCV's gauss 5x5: %s.\n",
                LoadAverage(),
                separable ? "cv::sepFilter2D" : "cv::filter2D, as the weights are not separable (rank 2)");
    return 0;
}
