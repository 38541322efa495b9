// The tone and colour operations of the pixel library on one 20-megapixel 24-bit
// picture, beside OpenCV and libvips doing the same work on the same pixels in this
// process through their libraries, on the same cores, with the outputs compared, and
// a memcpy of the pixel bytes in the same bands as the floor.
//
//   cmake --build build --target tone_ops && taskset -c 0-3 build/bin/tone_ops [rounds]
//
// The table-driven operations (brightness, contrast, gamma, invert) map every
// sample through a table: the peers get our own table (cv::LUT, vips_maplut), so
// the work and the result are the same. The automatic ones first make a histogram
// of each channel: the peer makes the three histograms (cv::calcHist) and maps
// through the tables ours ended with (cv::calcHist on one band of rows per core,
// as one call runs on one thread). Grey: cv::cvtColor, which weighs the
// channels 0.299, 0.587, 0.114 and rounds where ours takes (30 R + 59 G + 11 B) /
// 100 truncated. The colour changes in HLS and HSI have no peer that does the same
// sums. The sides alternate within a round; best and median of the rounds.
//
// The bench stops with a message, and prints no ratio, when one of our operations
// leaves the picture as it was (each of them changes this one, and a peer that
// maps through our unchanged tables would then match a run that did nothing), a
// peer fails, or a peer's result differs from ours by more than kTolerance (0; 1
// for grey, by the rounding above).

#include "bench/BenchFigures.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibTone.h"
#include "imaging/FilterSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5472; // 3 x 5472 bytes a row: no padding, so every side reads the DIB's rows as they are
constexpr int kHeight = 3648;

DibHandle MakePicture()
{
    DibHandle dib(DibCreate(kWidth, kHeight, 24));
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.02);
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

// Makes a libvips result's pixels and hands them to out (when given); the result
// is released either way.
bool TakePixels(VipsImage* image, std::vector<std::uint8_t>* out)
{
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(image, &size);
    g_object_unref(image);
    if (memory && out)
        out->assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return memory != nullptr;
}

cv::Mat View(const PackedDib* dib)
{
    return cv::Mat(dib->biHeight, dib->biWidth, dib->biBitCount == 8 ? CV_8UC1 : CV_8UC3,
                   const_cast<std::uint8_t*>(DibBits(dib)), DibStride(dib));
}

// The picture after one of our operations, on a copy.
DibHandle Ours(const PackedDib* source, const std::function<void(PackedDib**)>& operation)
{
    PackedDib* slot = DibDuplicate(source);
    operation(&slot);
    return DibHandle(slot);
}

// The table ours applied to each channel: read off the picture and its result (a
// value the picture does not hold keeps its own).
cv::Mat TablesFrom(const PackedDib* before, const PackedDib* after)
{
    cv::Mat lut(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        lut.at<cv::Vec3b>(0, v) = cv::Vec3b(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
    for (int y = 0; y < before->biHeight; ++y) {
        const std::uint8_t* a = DibRow(before, y);
        const std::uint8_t* b = DibRow(after, y);
        for (int i = 0; i < 3 * before->biWidth; ++i)
            lut.at<cv::Vec3b>(0, a[i])[i % 3] = b[i];
    }
    return lut;
}

// The largest sample difference from ours that is still the same output.
constexpr int kTolerance = 0;
constexpr int kGreyTolerance = 1;

struct Difference
{
    int largest = -1;
    double mean = -1;
};

Difference Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes)
{
    Difference d{0, 0.0};
    double sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int e = std::abs(int(a[i]) - int(b[i]));
        d.largest = std::max(d.largest, e);
        sum += e;
    }
    d.mean = bytes ? sum / double(bytes) : 0.0;
    return d;
}

// A peer's run: fills `out` (the result's bytes, rows as the picture's) when given.
using Run = std::function<bool(std::vector<std::uint8_t>* out)>;

struct Peer
{
    const char* what;
    Run run;
};

struct Row
{
    const char* name;
    std::function<void(PackedDib**)> ours;
    std::vector<Peer> peers;
};

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        BenchFail("libvips does not start");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int cores = imaging_detail::AllowedCores();
    cv::setNumThreads(cores);
    vips_concurrency_set(cores);
    const DibHandle picture = MakePicture();
    const PackedDib* source = picture.get();
    const std::size_t pixelBytes = DibStride(source) * std::size_t(kHeight);
    const std::size_t blockBytes = DibBlockSize(source);

    // OpenCV writes into a result it keeps from round to round, already touched, as
    // ours works in place on a block already touched; libvips allocates its result.
    const auto openCvLut = [&](cv::Mat lut) -> Run {
        return [&, lut, result = cv::Mat()](std::vector<std::uint8_t>* out) mutable {
            cv::LUT(View(source), lut, result);
            if (out)
                out->assign(result.data, result.data + pixelBytes);
            return !result.empty();
        };
    };
    const auto vipsLut = [&](cv::Mat lut) -> Run {
        return [&, lut](std::vector<std::uint8_t>* out) {
            VipsImage* in = vips_image_new_from_memory(DibBits(source), pixelBytes, kWidth, kHeight, 3,
                                                       VIPS_FORMAT_UCHAR);
            VipsImage* table = vips_image_new_from_memory(lut.data, 256 * 3, 256, 1, 3, VIPS_FORMAT_UCHAR);
            VipsImage* mapped = nullptr;
            const int failed = vips_maplut(in, &mapped, table, nullptr);
            g_object_unref(in);
            g_object_unref(table);
            return !failed && TakePixels(mapped, out);
        };
    };
    // The automatic ones: the three histograms, then the tables. cv::calcHist runs
    // on one thread, so it runs on one band of rows per core and the bands' counts
    // are added.
    const auto openCvAuto = [&](cv::Mat lut) -> Run {
        return [&, lut, result = cv::Mat()](std::vector<std::uint8_t>* out) mutable {
            const cv::Mat view = View(source);
            const int size = 256;
            const float range[] = {0, 256};
            const float* ranges = range;
            std::vector<std::array<cv::Mat, 3>> bands(static_cast<std::size_t>(cores));
            cv::parallel_for_(cv::Range(0, cores), [&](const cv::Range& r) {
                for (int b = r.start; b < r.end; ++b) {
                    const cv::Mat rows = view.rowRange(view.rows * b / cores, view.rows * (b + 1) / cores);
                    for (int c = 0; c < 3; ++c)
                        cv::calcHist(&rows, 1, &c, cv::Mat(), bands[std::size_t(b)][std::size_t(c)], 1, &size,
                                     &ranges);
                }
            }, cores);
            cv::Mat histograms[3];
            for (int c = 0; c < 3; ++c) {
                histograms[c] = bands[0][std::size_t(c)].clone();
                for (std::size_t b = 1; b < bands.size(); ++b)
                    histograms[c] += bands[b][std::size_t(c)];
            }
            cv::LUT(view, lut, result);
            if (out)
                out->assign(result.data, result.data + pixelBytes);
            return histograms[2].total() == 256 && cv::sum(histograms[2])[0] == double(view.total());
        };
    };

    const auto brightness = [](PackedDib** s) { DibAdjustBrightness(*s, 40); };
    const auto contrast = [](PackedDib** s) { DibAdjustContrast(*s, 40); };
    const auto gamma = [](PackedDib** s) { DibAdjustGamma(*s, 0.8); };
    const auto autoLevel = [](PackedDib** s) { DibAutoLevel(*s, 0.005, 0.995); };
    const auto autoContrast = [](PackedDib** s) { DibAutoContrast(*s, 0.005, 0.995); };
    const auto invert = [](PackedDib** s) { DibInvert(*s); };
    const auto tables = [&](const std::function<void(PackedDib**)>& op) {
        const DibHandle after = Ours(source, op);
        return TablesFrom(source, after.get());
    };
    const std::vector<Row> rows = {
        {"brightness", brightness, {{"cv::LUT", openCvLut(tables(brightness))}, {"vips_maplut", vipsLut(tables(brightness))}}},
        {"contrast", contrast, {{"cv::LUT", openCvLut(tables(contrast))}, {"vips_maplut", vipsLut(tables(contrast))}}},
        {"gamma", gamma, {{"cv::LUT", openCvLut(tables(gamma))}, {"vips_maplut", vipsLut(tables(gamma))}}},
        {"auto level", autoLevel, {{"calcHist+LUT", openCvAuto(tables(autoLevel))}}},
        {"auto contrast", autoContrast, {{"calcHist+LUT", openCvAuto(tables(autoContrast))}}},
        {"invert", invert,
         {{"bitwise_not", [&, result = cv::Mat()](std::vector<std::uint8_t>* out) mutable {
               cv::bitwise_not(View(source), result);
               if (out)
                   out->assign(result.data, result.data + pixelBytes);
               return !result.empty();
           }},
          {"vips_invert", [&](std::vector<std::uint8_t>* out) {
               VipsImage* in = vips_image_new_from_memory(DibBits(source), pixelBytes, kWidth, kHeight, 3,
                                                          VIPS_FORMAT_UCHAR);
               VipsImage* inverted = nullptr;
               const int failed = vips_invert(in, &inverted, nullptr);
               g_object_unref(in);
               return !failed && TakePixels(inverted, out);
           }}}},
        {"grey", [](PackedDib** s) { DibToGray(s); },
         // Ours makes a new 8-bit block, so OpenCV makes a new result too.
         {{"cvtColor GRAY", [&](std::vector<std::uint8_t>* out) {
               cv::Mat result;
               cv::cvtColor(View(source), result, cv::COLOR_BGR2GRAY);
               if (out)
                   out->assign(result.data, result.data + result.total());
               return !result.empty();
           }}}},
        {"colour HLS", [](PackedDib** s) { DibAdjustColor(*s, DibModelHls, 30, 10, 10); }, {}},
        {"colour HSI", [](PackedDib** s) { DibAdjustColor(*s, DibModelHsi, 30, 10, 10); }, {}},
    };

    // The floor: the pixel bytes copied in the bands our routines split this image into.
    const int bandRows = imaging_detail::MinRowsPerSlice(3 * std::size_t(kWidth));
    std::vector<std::uint8_t> copy(pixelBytes);
    std::vector<double> floorTimes;

    std::printf("%d x %d pixels, 24 bits, %d alternating rounds on %d allowed cores (ours, OpenCV %s and libvips %s\n"
                "on all of them), load average %.1f; milliseconds, best and median of the rounds\n\n",
                kWidth, kHeight, rounds, cores, CV_VERSION, vips_version_string(), LoadAverage());
    std::printf("%-14s %7s %7s %6s | %-13s %7s %7s %6s %6s %4s %6s\n", "operation", "best", "median", "/floor",
                "peer", "best", "median", "best/", "med/", "max", "mean");
    PackedDib* work = nullptr;
    for (const Row& row : rows) {
        std::vector<std::vector<double>> times(1 + row.peers.size());
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            imaging_detail::ParallelRows(0, kHeight, bandRows, [&](int first, int last) {
                const std::size_t begin = std::size_t(first) * DibStride(source);
                std::memcpy(copy.data() + begin, DibBits(source) + begin, std::size_t(last - first) * DibStride(source));
            });
            floorTimes.push_back(timer.nsecsElapsed() / 1e6);
            DibFree(work);
            work = DibAllocate(blockBytes);
            std::memcpy(work, source, blockBytes);
            timer.restart();
            row.ours(&work);
            times[0].push_back(timer.nsecsElapsed() / 1e6);
            for (std::size_t i = 0; i < row.peers.size(); ++i) {
                timer.restart();
                if (!row.peers[i].run(nullptr))
                    BenchFail("%s: %s failed", row.name, row.peers[i].what);
                times[i + 1].push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        const double floorBest = *std::min_element(floorTimes.begin(), floorTimes.end());
        const double best = *std::min_element(times[0].begin(), times[0].end());
        const double median = Median(times[0]);
        if (row.peers.empty())
            std::printf("%-14s %7.1f %7.1f %6.2f | no peer does the same sums\n", row.name, best, median,
                        best / floorBest);
        const DibHandle mine = Ours(source, row.ours);
        const std::size_t bytes = DibStride(mine.get()) * std::size_t(mine->biHeight);
        if (mine->biBitCount == source->biBitCount && bytes == pixelBytes &&
            std::memcmp(DibBits(mine.get()), DibBits(source), bytes) == 0)
            BenchFail("%s: ours left the picture as it was", row.name);
        const int tolerance = mine->biBitCount == 8 ? kGreyTolerance : kTolerance;
        for (std::size_t i = 0; i < row.peers.size(); ++i) {
            std::vector<std::uint8_t> theirs;
            if (!row.peers[i].run(&theirs))
                BenchFail("%s: %s failed", row.name, row.peers[i].what);
            if (theirs.size() != bytes)
                BenchFail("%s: %s made %zu bytes, ours %zu", row.name, row.peers[i].what, theirs.size(), bytes);
            const Difference d = Compare(DibBits(mine.get()), theirs.data(), bytes);
            if (d.largest > tolerance)
                BenchFail("%s: %s differs from ours by up to %d (tolerance %d)", row.name, row.peers[i].what,
                          d.largest, tolerance);
            const double peerBest = *std::min_element(times[i + 1].begin(), times[i + 1].end());
            const double peerMedian = Median(times[i + 1]);
            std::printf("%-14s %7.1f %7.1f %6.2f | %-13s %7.1f %7.1f %6.2f %6.2f %4d %6.3f\n", i == 0 ? row.name : "",
                        best, median, best / floorBest, row.peers[i].what, peerBest, peerMedian, best / peerBest,
                        median / peerMedian, d.largest, d.mean);
        }
    }
    DibFree(work);
    std::printf("\nfloor: memcpy of the pixel bytes in the bands of our row splitter, best %.1f ms. Ratios\n"
                "ours / peer; max and mean: the largest and mean sample difference of the peer's result from\n"
                "ours. Rows that differ: grey only, by at most 1 (cvtColor rounds, ours truncates).\n",
                *std::min_element(floorTimes.begin(), floorTimes.end()));
    vips_shutdown();
    return 0;
}
