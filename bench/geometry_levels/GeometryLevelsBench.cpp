// Resizing and rotation by 45 degrees of the pixel library on one 20-megapixel
// 24-bit picture, beside OpenCV and libvips doing the same in this process through
// their libraries, on the same cores and the same pixels, with the outputs
// compared; quantisation to 256 colours is timed alone.
//
//   cmake --build build --target geometry_levels && taskset -c 0-3 build/bin/geometry_levels [rounds [operation [scale]]]
//
// Resizing runs twice: through the image-processing library (the path 24-bit
// images take: OpenCV's area average to reduce, halving by the library's own loop
// to the same bytes, bilinear to enlarge) and through
// our own bicubic resampling (the path of the other depths and of a failed library
// call). Each peer gets the same geometry as ours (output pixel x reads the source
// at x times the ratio, no half-pixel shift; the rotation's own mapping, white
// outside) and the nearest kernel it offers; the kernels are named in the table.
// Every side allocates its result, as ours does, with huge pages for all (see
// UseHugePages). The sides alternate within a round, the short operations run
// several times in a row per round (Row::repetitions) and timed as their mean;
// the best and the median of the rounds are printed, and the largest and
// mean sample difference of each peer's result from ours. The resizes' libvips
// peer is vips_resize (a shrink and vips_reduce, or an enlargement, with the
// kernel named), the call libvips' users make, faster than vips_affine; it puts
// pixel centres where its own convention has them, so its output differs from ours
// by half a source pixel's shift besides its kernel.
//
// The bench stops with a message, and prints no ratio, when a side fails or a
// peer's result has another size or differs from ours by more than the row's
// stated mean (Row::meanTolerance). A scale below 1 shrinks the picture, for a
// quick check that the bench works.

#include "imaging/DibGeometry.h"
#include "imaging/DibQuantize.h"
#include "imaging/FilterSupport.h"
#include "libs/ostimar/ostimar.h"

#include "bench/BenchFigures.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

int kWidth = 5472; // a multiple of 4: rows of 3 x kWidth bytes need no padding, so libvips reads the DIB's rows
int kHeight = 3648;

// A photograph-like picture: smooth shading, a disc and a little noise.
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

// A result: its rows, top to bottom in memory order, without padding.
struct Result
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

cv::Mat View(const PackedDib* dib)
{
    return cv::Mat(dib->biHeight, dib->biWidth, CV_8UC3, const_cast<std::uint8_t*>(DibBits(dib)), DibStride(dib));
}

Result FromDib(const PackedDib* dib)
{
    Result r{dib->biWidth, dib->biHeight, {}};
    r.bytes.resize(std::size_t(r.width) * 3 * std::size_t(r.height));
    for (int y = 0; y < r.height; ++y)
        std::memcpy(r.bytes.data() + std::size_t(y) * r.width * 3, DibBits(dib) + std::size_t(y) * DibStride(dib),
                    std::size_t(r.width) * 3);
    return r;
}

Result FromMat(const cv::Mat& m)
{
    Result r{m.cols, m.rows, {}};
    r.bytes.resize(std::size_t(r.width) * 3 * std::size_t(r.height));
    for (int y = 0; y < r.height; ++y)
        std::memcpy(r.bytes.data() + std::size_t(y) * r.width * 3, m.ptr(y), std::size_t(r.width) * 3);
    return r;
}

struct Difference
{
    int largest = -1;
    double mean = -1;
};

Difference Compare(const Result& a, const Result& b)
{
    if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size())
        return {};
    Difference d{0, 0.0};
    double sum = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        const int e = std::abs(int(a.bytes[i]) - int(b.bytes[i]));
        d.largest = std::max(d.largest, e);
        sum += e;
    }
    d.mean = sum / double(a.bytes.size());
    return d;
}

// libvips on the picture's own rows (no copy in), the result written to memory, as
// ours and OpenCV's are.
VipsImage* VipsView(const PackedDib* dib)
{
    return vips_image_new_from_memory(DibBits(dib), DibStride(dib) * std::size_t(dib->biHeight), dib->biWidth,
                                      dib->biHeight, 3, VIPS_FORMAT_UCHAR);
}

bool VipsFinish(VipsImage* out, Result* result)
{
    if (!out)
        return false;
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(out, &size);
    const int w = vips_image_get_width(out), h = vips_image_get_height(out);
    g_object_unref(out);
    if (!memory)
        return false;
    if (result) {
        result->width = w;
        result->height = h;
        result->bytes.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    }
    g_free(memory);
    return true;
}

// libvips' affine transform with the inverse map p = m * X + t (ours and OpenCV's
// convention), the given output size, interpolator and white outside.
bool VipsAffine(const PackedDib* dib, const double m[2][3], int width, int height, const char* interpolator,
                Result* result)
{
    VipsImage* in = VipsView(dib);
    if (!in)
        return false;
    // Forward matrix a = m^-1; vips maps X = a * (p + i): i = -t.
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double a = m[1][1] / det, b = -m[0][1] / det, c = -m[1][0] / det, d = m[0][0] / det;
    VipsInterpolate* interpolate = vips_interpolate_new(interpolator);
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
    VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
    VipsImage* out = nullptr;
    const int failed = vips_affine(in, &out, a, b, c, d, "interpolate", interpolate, "oarea", area, "idx", -m[0][2],
                                   "idy", -m[1][2], "odx", 0.0, "ody", 0.0, "background", white, "extend",
                                   VIPS_EXTEND_BACKGROUND, nullptr);
    vips_area_unref(VIPS_AREA(area));
    vips_area_unref(VIPS_AREA(white));
    g_object_unref(interpolate);
    g_object_unref(in);
    return failed == 0 && VipsFinish(out, result);
}

// Resizing as libvips' users resize: vips_resize with the given kernel.
bool VipsResize(const PackedDib* dib, double ratio, VipsKernel kernel, Result* result)
{
    VipsImage* in = VipsView(dib);
    VipsImage* out = nullptr;
    const int failed = in ? vips_resize(in, &out, ratio, "kernel", kernel, nullptr) : -1;
    if (in)
        g_object_unref(in);
    return failed == 0 && VipsFinish(out, result);
}

bool VipsShrink(const PackedDib* dib, Result* result)
{
    VipsImage* in = VipsView(dib);
    VipsImage* out = nullptr;
    const int failed = in ? vips_shrink(in, &out, 2.0, 2.0, nullptr) : -1;
    if (in)
        g_object_unref(in);
    return failed == 0 && VipsFinish(out, result);
}

struct Side
{
    const char* kernel;
    // Runs the operation on the picture; fills the result when given one.
    std::function<bool(Result*)> run;
};

struct Row
{
    const char* name;
    Side ours;
    std::vector<Side> peers; // OpenCV, then libvips; an empty run is no peer
    // The largest mean sample difference of a peer's result from ours that is still
    // the same picture: other kernels and pixel-centre conventions move it by a
    // level or two, vips_reduce's kernel (widened to the reduction, so that it
    // averages the picture's noise where ours samples it) by up to about four; a
    // shifted or broken picture by tens.
    double meanTolerance = 0;
    // Runs of each side a round times one after the other, the round's figure being
    // their mean: an operation of a few milliseconds is otherwise ranked by the
    // scheduler's and the allocator's noise more than by its own work.
    int repetitions = 1;
};


} // namespace

int main(int argc, char** argv)
{
    UseHugePages(argv);
    if (VIPS_INIT(argv[0]) != 0)
        BenchFail("libvips does not start");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    if (const double scale = argc > 3 ? std::atof(argv[3]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale) / 4 * 4);
        kHeight = std::max(64, int(kHeight * scale) / 2 * 2);
    }
    const int cores = imaging_detail::AllowedCores();
    cv::setNumThreads(cores);
    vips_concurrency_set(cores);
    const DibHandle picture = MakePicture();
    const PackedDib* source = picture.get();
    const std::size_t blockBytes = DibBlockSize(source);

    // Ours works on a copy of the picture in its slot; the copy is made outside the timing.
    PackedDib* work = nullptr;
    // The operations answer 1 when done, 0 when not (the slot then keeps the picture).
    const auto ours = [&](const std::function<int(PackedDib**)>& operation) {
        return [&, operation](Result* result) {
            if (result) {
                PackedDib* slot = DibDuplicate(source);
                const bool done = slot && operation(&slot) == 1;
                if (done)
                    *result = FromDib(slot);
                DibFree(slot);
                return done;
            }
            return operation(&work) == 1;
        };
    };
    const auto library = [](int w, int h) {
        return [w, h](PackedDib** s) {
            return DibResize(s, w, h, 2, &ostimar_resize);
        };
    };
    const auto own = [](int w, int h) {
        return [w, h](PackedDib** s) {
            return DibResize(s, w, h, 2);
        };
    };
    const auto openCv = [&](const std::function<void(const cv::Mat&, cv::Mat&)>& operation) {
        return [&, operation](Result* result) {
            cv::Mat out;
            operation(View(source), out);
            if (result)
                *result = FromMat(out);
            return !out.empty();
        };
    };
    // Output pixel x reads the source at x times the ratio, as our resize does.
    const auto scaleMap = [](double ratio) { return cv::Matx23d(1.0 / ratio, 0, 0, 0, 1.0 / ratio, 0); };

    // The rotation's mapping, from our own: a destination pixel (column, stored row)
    // reads the source at sx = (column - W/2) c + (H/2 - row) s + w/2,
    // sy = (column - W/2) s - (H/2 - row) c + h/2.
    PackedDib* turned = DibDuplicate(source);
    DibRotate(&turned, 0, 45.f);
    const int turnedW = turned->biWidth, turnedH = turned->biHeight;
    DibFree(turned);
    const double theta = double(float(45.0 / 180.0 * 3.14159265358979323846));
    const double c = double(std::cos(float(theta))), s = double(std::sin(float(theta)));
    const double W2 = turnedW / 2, H2 = turnedH / 2, w2 = kWidth / 2, h2 = kHeight / 2;
    const double rotation[2][3] = {{c, -s, -W2 * c + H2 * s + w2}, {s, c, -W2 * s - H2 * c + h2}};
    const cv::Matx23d rotationMap(rotation[0][0], rotation[0][1], rotation[0][2], rotation[1][0], rotation[1][1],
                                  rotation[1][2]);
    const auto warp = [&](const cv::Matx23d& map, int w, int h, int interpolation, int border) {
        return openCv([=](const cv::Mat& in, cv::Mat& out) {
            cv::warpAffine(in, out, map, cv::Size(w, h), interpolation | cv::WARP_INVERSE_MAP, border,
                           cv::Scalar(255, 255, 255));
        });
    };

    const int halfW = kWidth / 2, halfH = kHeight / 2, doubleW = kWidth * 2, doubleH = kHeight * 2;
    const std::vector<Row> rows = {
        {"resize 50% lib",
         {"area", ours(library(halfW, halfH))},
         {{"INTER_AREA", openCv([&](const cv::Mat& in, cv::Mat& out) {
               cv::resize(in, out, cv::Size(halfW, halfH), 0, 0, cv::INTER_AREA);
           })},
          {"shrink 2", [&](Result* r) { return VipsShrink(source, r); }}},
         1.0,
         20},
        {"resize 200% lib",
         {"bilinear", ours(library(doubleW, doubleH))},
         {{"INTER_LINEAR", openCv([&](const cv::Mat& in, cv::Mat& out) {
               cv::resize(in, out, cv::Size(doubleW, doubleH), 0, 0, cv::INTER_LINEAR);
           })},
          {"resize linear", [&](Result* r) { return VipsResize(source, 2.0, VIPS_KERNEL_LINEAR, r); }}},
         3.0},
        {"resize 50% own",
         {"cubic a=-1", ours(own(halfW, halfH))},
         {{"cubic a=-0.75", warp(scaleMap(0.5), halfW, halfH, cv::INTER_CUBIC, cv::BORDER_REPLICATE)},
          {"resize cubic", [&](Result* r) { return VipsResize(source, 0.5, VIPS_KERNEL_CUBIC, r); }}},
         6.0,
         10},
        {"resize 75% own",
         {"cubic a=-1", ours(own(kWidth * 3 / 4, kHeight * 3 / 4))},
         {{"cubic a=-0.75",
           warp(scaleMap(0.75), kWidth * 3 / 4, kHeight * 3 / 4, cv::INTER_CUBIC, cv::BORDER_REPLICATE)},
          {"resize cubic", [&](Result* r) { return VipsResize(source, 0.75, VIPS_KERNEL_CUBIC, r); }}},
         6.0},
        {"resize 200% own",
         {"cubic a=-1", ours(own(doubleW, doubleH))},
         {{"cubic a=-0.75", warp(scaleMap(2.0), doubleW, doubleH, cv::INTER_CUBIC, cv::BORDER_REPLICATE)},
          {"resize cubic", [&](Result* r) { return VipsResize(source, 2.0, VIPS_KERNEL_CUBIC, r); }}},
         6.0},
        {"rotate 45 bilin",
         {"bilinear", ours([](PackedDib** p) { return DibRotate(p, 0, 45.f); })},
         {{"INTER_LINEAR", warp(rotationMap, turnedW, turnedH, cv::INTER_LINEAR, cv::BORDER_CONSTANT)},
          {"bilinear", [&](Result* r) { return VipsAffine(source, rotation, turnedW, turnedH, "bilinear", r); }}},
         2.0},
        {"rotate 45 bicub",
         {"cubic a=-1", ours([](PackedDib** p) { return DibRotate(p, 1, 45.f); })},
         {{"cubic a=-0.75", warp(rotationMap, turnedW, turnedH, cv::INTER_CUBIC, cv::BORDER_CONSTANT)},
          {"cubic a=-0.5", [&](Result* r) { return VipsAffine(source, rotation, turnedW, turnedH, "bicubic", r); }}},
         2.0},
        {"256 colours", {"median cut", ours([](PackedDib** p) { return DibQuantizeColors(p, 8); })}, {}},
    };

    std::printf("%d x %d pixels, 24 bits, %d alternating rounds on %d allowed cores (ours, OpenCV %s and libvips %s\n"
                "on all of them), load average %.1f, allocation: %s; milliseconds, best and median of the rounds\n\n",
                kWidth, kHeight, rounds, cores, CV_VERSION, vips_version_string(), LoadAverage(), AllocationNote());
    std::printf("%-16s %-13s %8s %8s | %-13s %8s %8s %6s %6s %4s %6s\n", "operation", "ours kernel", "best",
                "median", "peer kernel", "best", "median", "best/", "med/", "max", "mean");
    for (const Row& row : rows) {
        if (std::string(row.name).find(only) == std::string::npos)
            continue;
        const std::size_t sides = 1 + row.peers.size();
        std::vector<std::vector<double>> times(sides);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < sides; ++i) {
                const Side& side = i == 0 ? row.ours : row.peers[i - 1];
                qint64 nanoseconds = 0;
                for (int repetition = 0; repetition < row.repetitions; ++repetition) {
                    if (i == 0) {
                        DibFree(work);
                        work = DibAllocate(blockBytes);
                        std::memcpy(work, source, blockBytes);
                    }
                    QElapsedTimer timer;
                    timer.start();
                    if (!side.run(nullptr))
                        BenchFail("%s: %s failed", row.name, i == 0 ? "ours" : row.peers[i - 1].kernel);
                    nanoseconds += timer.nsecsElapsed();
                }
                times[i].push_back(nanoseconds / 1e6 / row.repetitions);
            }
        }
        // A result is kept only to compare with a peer (the quantised picture is not 24-bit).
        Result mine;
        if (!row.peers.empty() && !row.ours.run(&mine))
            BenchFail("%s: ours failed", row.name);
        const double best = *std::min_element(times[0].begin(), times[0].end());
        const double median = Median(times[0]);
        if (row.peers.empty())
            std::printf("%-16s %-13s %8.0f %8.0f | no peer in this process\n", row.name, row.ours.kernel, best, median);
        for (std::size_t i = 1; i < sides; ++i) {
            Result theirs;
            if (!row.peers[i - 1].run(&theirs))
                BenchFail("%s: %s failed", row.name, row.peers[i - 1].kernel);
            const Difference d = Compare(mine, theirs);
            if (d.largest < 0)
                BenchFail("%s: %s made a %d x %d picture, ours %d x %d", row.name, row.peers[i - 1].kernel,
                          theirs.width, theirs.height, mine.width, mine.height);
            if (d.mean > row.meanTolerance)
                BenchFail("%s: %s differs from ours by %.2f levels on average (tolerance %.1f)", row.name,
                          row.peers[i - 1].kernel, d.mean, row.meanTolerance);
            const double peerBest = *std::min_element(times[i].begin(), times[i].end());
            const double peerMedian = Median(times[i]);
            std::printf("%-16s %-13s %8.1f %8.1f | %-13s %8.1f %8.1f %6.2f %6.2f %4d %6.2f\n",
                        i == 1 ? row.name : "", i == 1 ? row.ours.kernel : "", best, median, row.peers[i - 1].kernel,
                        peerBest, peerMedian, best / peerBest, median / peerMedian, d.largest, d.mean);
        }
    }
    DibFree(work);
    std::printf("\nPeers: the first line of a row is OpenCV, the second libvips (vips_shrink, vips_resize, and\n"
                "vips_affine with the same map as ours for the rotations). Ratios ours / peer; max and mean: the\n"
                "largest and mean sample difference from ours, within each row's tolerance. Rows that differ:\n"
                "the cubic ones by kernel (ours is the cubic convolution with a = -1, OpenCV's a = -0.75,\n"
                "libvips' Catmull-Rom a = -0.5; none offers ours); vips_resize's rows also by its pixel-centre\n"
                "convention (half a pixel) and, reducing, by its kernel widened to the reduction (it averages\n"
                "the noise ours samples); the rotations at the edges.\n");
    vips_shutdown();
    return 0;
}
