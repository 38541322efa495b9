// Focus stacking against the truth: the engine (method 0 with shift-and-scale
// alignment) beside the Hugin tools' align_image_stack followed by enfuse with
// contrast weights and hard masks, on the same TIFF files, both aligned to the same
// frame, each result compared with the sharp scene the stack was made from.
//
//   cmake --build build --target bench_focus_stack && taskset -c 0-5 build/bin/bench_focus_stack [scale [rounds]]
//   build/bin/bench_focus_stack --ours out.tif mode file...   (the engine alone, by hand)
//
// The stack: 10 images of 2000 x 1500 (the scale multiplies both sides) of a scene
// drawn with sub-pixel precision (a colour gradient, large and small discs) over a
// depth ramp from left to right; each image is sharp in one tenth of the depth and
// blurred elsewhere with a Gaussian growing with the distance from its focus, and
// carries its own sensor noise. Five stacks drift toward their last image, which is
// drawn in the scene's own geometry: 2 pixels a step along x, along y and along
// both while growing 0.2 % a step, along y while shrinking, and by fractions of a
// pixel (1.3 and -0.7) while growing 0.15 %. The engine
// resamples every image into the last one's geometry, and align_image_stack, given
// the files from the last to the first, into its first file's, the same frame. So
// both results are compared with the scene itself (PSNR over all three channels,
// inside a margin as wide as the largest drift), without resampling the truth.
//
// A second stack without drift is fused without alignment on both sides: the gap
// there is the fusion method's own, apart from the alignment.
//
// Each side runs in a child process of its own, forked from a process that holds no
// pictures, so that its peak memory is its own. Ours also shows what its job added to
// the memory the process held before it: the libraries this bench loads for its
// drawing and measuring (OpenCV's codecs and their own dependencies) alone take some
// 70 MB of a process that maps them.

#include "compose/edf/EdfApi.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 10;
constexpr double kDriftPixels = 2.0;
constexpr double kGrowth = 0.002;
constexpr double kNoise = 2.0;

struct Disc
{
    double x, y, r;
    cv::Scalar colour;
};

struct Scene
{
    int width = 0;
    int height = 0;
    std::vector<Disc> discs;
};

Scene MakeScene(int width, int height)
{
    Scene s{width, height, {}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ux(0, width), uy(0, height), unit(0, 1);
    auto colour = [&] { return cv::Scalar(random() % 256, random() % 256, random() % 256); };
    const int large = width * height / 4000, small = width * height / 400;
    for (int i = 0; i < large; ++i)
        s.discs.push_back({ux(random), uy(random), 2 + 28 * unit(random), colour()});
    for (int i = 0; i < small; ++i)
        s.discs.push_back({ux(random), uy(random), 0.8 + 2.2 * unit(random), colour()});
    return s;
}

// How a stack moves from image to image toward its last one: pixels a step along
// x and y, and the growth a step (negative: the stack shrinks toward its last).
struct Drift
{
    const char* name;
    double dx = 0;
    double dy = 0;
    double growth = 0;
};

// Where a scene point lands in image i: grown about the centre, then shifted. The
// last image is the scene's own geometry.
struct Geometry
{
    double scale = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
};

Geometry GeometryOf(int i, const Drift& drift)
{
    const int fromLast = i - (kCount - 1);
    return {1.0 + drift.growth * fromLast, drift.dx * fromLast, drift.dy * fromLast};
}

// The sharp scene drawn in a geometry.
cv::Mat Draw(const Scene& s, Geometry g)
{
    const double cx = s.width / 2.0, cy = s.height / 2.0;
    cv::Mat image(s.height, s.width, CV_8UC3);
    for (int y = 0; y < s.height; ++y) {
        const double ys = (y - cy - g.shiftY) / g.scale + cy;
        auto* row = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < s.width; ++x) {
            const double xs = (x - cx - g.shiftX) / g.scale + cx;
            row[x] = cv::Vec3b(cv::saturate_cast<std::uint8_t>(40 + 150 * xs / s.width),
                               cv::saturate_cast<std::uint8_t>(60 + 120 * ys / s.height),
                               cv::saturate_cast<std::uint8_t>(180 - 120 * xs / s.width));
        }
    }
    constexpr int kFraction = 8;   // sub-pixel bits of the drawing
    for (const Disc& d : s.discs) {
        const double x = (d.x - cx) * g.scale + cx + g.shiftX, y = (d.y - cy) * g.scale + cy + g.shiftY;
        cv::circle(image, {int(std::lround(x * (1 << kFraction))), int(std::lround(y * (1 << kFraction)))},
                   int(std::lround(d.r * g.scale * (1 << kFraction))), d.colour, cv::FILLED, cv::LINE_AA,
                   kFraction);
    }
    return image;
}

// Image i: sharp where the depth ramp (left to right in the scene) is near its focus.
cv::Mat MakeImage(const Scene& s, int i, const Drift& drift)
{
    const Geometry g = GeometryOf(i, drift);
    const cv::Mat sharp = Draw(s, g);
    std::vector<cv::Mat> blurs{sharp};
    for (int level = 1; level < kCount; ++level) {
        cv::Mat b;
        cv::GaussianBlur(sharp, b, cv::Size(), 0.9 * level);
        blurs.push_back(b);
    }
    cv::Mat image(sharp.size(), CV_8UC3);
    const double focus = (i + 0.5) / kCount, cx = s.width / 2.0;
    for (int x = 0; x < s.width; ++x) {
        const double xs = (x - cx - g.shiftX) / g.scale + cx;
        const double distance = std::abs(xs / s.width - focus);
        const int level = std::min(kCount - 1, int(distance * kCount));
        blurs[std::size_t(level)].col(x).copyTo(image.col(x));
    }
    cv::Mat noise(image.size(), CV_16SC3);
    cv::RNG rng(std::uint64_t(100 + i));
    rng.fill(noise, cv::RNG::NORMAL, 0, kNoise);
    cv::Mat noisy;
    cv::add(image, noise, noisy, cv::noArray(), CV_8UC3);
    return noisy;
}

// Inside the margin that every image covers.
cv::Rect Inner(int width, int height)
{
    const int margin = int(kDriftPixels * (kCount - 1) + kGrowth * (kCount - 1) * std::max(width, height) / 2) + 8;
    return {margin, margin, width - 2 * margin, height - 2 * margin};
}

double Psnr(const cv::Mat& image, const cv::Mat& truth)
{
    if (image.empty() || image.size() != truth.size())
        return 0;
    const cv::Rect r = Inner(truth.cols, truth.rows);
    return cv::PSNR(image(r), truth(r));
}

double LaplacianEnergy(const cv::Mat& image)
{
    const cv::Rect r = Inner(image.cols, image.rows);
    cv::Mat grey, laplacian;
    cv::cvtColor(image(r), grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, laplacian, CV_64F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian, mean, deviation);
    return deviation[0] * deviation[0];
}

struct Measured
{
    double seconds = 0;
    double peakMegabytes = 0;
    double beforeMegabytes = 0;   // held before the job, where the worker said so
    bool ok = false;
};

// Where a worker tells its middle process the memory it holds before its job.
int g_beforeChannel = -1;

long ResidentKilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes;
}

void TellMemoryBeforeJob()
{
    const long kilobytes = ResidentKilobytes();
    if (g_beforeChannel >= 0 && write(g_beforeChannel, &kilobytes, sizeof kilobytes) != sizeof kilobytes)
        g_beforeChannel = -1;
}

// Runs `body` in a child of a child: the middle process reads its own children's
// peak memory (theirs alone) and hands it back through a pipe, with what the worker
// said it held before its job.
Measured InChild(const std::function<int()>& body)
{
    int channel[2], before[2];
    if (pipe(channel) != 0)
        return {};
    if (pipe(before) != 0) {
        close(channel[0]);
        close(channel[1]);
        return {};
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t middle = fork();
    if (middle == 0) {
        close(channel[0]);
        const pid_t worker = fork();
        if (worker == 0) {
            close(before[0]);
            g_beforeChannel = before[1];
            _exit(body());
        }
        close(before[1]);
        long figures[2] = {0, 0};
        if (read(before[0], &figures[1], sizeof figures[1]) != sizeof figures[1])
            figures[1] = 0;
        int status = 0;
        waitpid(worker, &status, 0);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        figures[0] = usage.ru_maxrss;
        if (write(channel[1], figures, sizeof figures) != sizeof figures)
            _exit(2);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    close(channel[1]);
    close(before[0]);
    close(before[1]);
    long figures[2] = {0, 0};
    if (read(channel[0], figures, sizeof figures) != sizeof figures)
        figures[0] = figures[1] = 0;
    close(channel[0]);
    int status = 0;
    waitpid(middle, &status, 0);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMegabytes = double(figures[0]) / 1024.0;
    m.beforeMegabytes = double(figures[1]) / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// The engine on the files with a method (bits 0-7 of the mode) and its values; the
// result written to `out`.
int RunOurs(const std::vector<std::string>& files, const std::string& out, std::uint32_t mode,
            const EdfParams& params)
{
    TellMemoryBeforeJob();
    EdfJobRunner engine;
    engine.Start();
    std::vector<std::u16string> names;
    for (const auto& f : files)
        names.push_back(QString::fromStdString(f).toStdU16String());
    std::vector<const char16_t*> list;
    for (const auto& n : names)
        list.push_back(n.c_str());
    struct Result
    {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::uint8_t> block;
        int status = 1;
        int width = 0, height = 0;
    } result;
    engine.SubmitFiles(list.data(), std::uint32_t(list.size()), mode, &params,
                   [](void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                      std::int32_t status) -> void* {
                       auto* r = reinterpret_cast<Result*>(user);
                       std::lock_guard lock(r->mutex);
                       if (status == EDF_NEED_BLOCK) {
                           r->block.assign(40 + std::size_t((width * 24 + 31) / 32 * 4) * std::size_t(height), 0);
                           return r->block.data();
                       }
                       if (status < 0 || (status == EDF_DONE && image)) {
                           r->status = status;
                           r->width = width;
                           r->height = height;
                           r->done.notify_all();
                       }
                       return nullptr;
                   },
                   reinterpret_cast<std::uintptr_t>(&result));
    {
        std::unique_lock lock(result.mutex);
        result.done.wait(lock, [&] { return result.status <= 0; });
    }
    engine.Shutdown();
    if (result.status != 0)
        return 1;
    const std::size_t stride = std::size_t((result.width * 24 + 31) / 32 * 4);
    cv::Mat bottomUp(result.height, result.width, CV_8UC3, result.block.data() + 40, stride);
    cv::Mat image;
    cv::flip(bottomUp, image, 0);
    return cv::imwrite(out, image) ? 0 : 1;
}


std::string EnfuseCommand(const std::filesystem::path& dir, const std::vector<std::string>& files,
                          const std::string& out, bool align)
{
    const std::string enfuse = "enfuse --exposure-weight=0 --saturation-weight=0 --contrast-weight=1 --hard-mask -o '"
                               + out + "'";
    std::string command = "cd '" + dir.string() + "' && ";
    if (!align) {
        command += enfuse;
        for (const auto& f : files)
            command += " '" + f + "'";
        return command + " > /dev/null 2>&1";
    }
    // From the last file to the first: align_image_stack keeps its first file's geometry.
    command += "rm -f aligned_*.tif && align_image_stack -m -a aligned_";
    for (auto f = files.rbegin(); f != files.rend(); ++f)
        command += " '" + *f + "'";
    return command + " > /dev/null 2>&1 && " + enfuse + " aligned_*.tif > /dev/null 2>&1";
}

struct Row
{
    const char* name;
    Measured best;
    double psnr = 0;
    double energy = 0;
};

void Print(const Row& r, double truthEnergy)
{
    std::printf("  %-34s %s %6.2f s  peak %5.0f MB  PSNR %5.2f dB  Laplacian energy %.2f x the truth\n", r.name,
                r.best.ok ? "ok    " : "FAILED", r.best.seconds, r.best.peakMegabytes, r.psnr,
                truthEnergy > 0 ? r.energy / truthEnergy : 0.0);
    if (r.best.beforeMegabytes > 0)
        std::printf("  %-34s        of which %.0f MB held before the job, %.0f MB the job's own\n", "",
                    r.best.beforeMegabytes, r.best.peakMegabytes - r.best.beforeMegabytes);
}

} // namespace

int main(int argc, char** argv)
{
    // bench_focus_stack --ours out.tif mode file...: the engine alone on given files
    // with the gains at 100, to look at one side by hand.
    if (argc > 4 && std::strcmp(argv[1], "--ours") == 0)
        return RunOurs(std::vector<std::string>(argv + 4, argv + argc), argv[2], std::uint32_t(std::atoi(argv[3])),
                       EdfParams{{100, 100, 100, 0, 0, 0}});
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int width = int(2000 * scale) / 4 * 4, height = int(1500 * scale) / 4 * 4;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "norvane_focus_stack";
    std::filesystem::create_directories(dir);
    // The drifts each aligned on both sides: one direction at a time, both at once,
    // either stack order (growing or shrinking toward the last image) and steps of
    // a fraction of a pixel. Each moves by at most kDriftPixels a step along an
    // axis and kGrowth a step, which Inner's margin allows for.
    const std::vector<Drift> drifts{
        {"along x, growing", kDriftPixels, 0, kGrowth},
        {"along y, growing", 0, kDriftPixels, kGrowth},
        {"along x and y, growing", kDriftPixels, kDriftPixels, kGrowth},
        {"along y, shrinking", 0, -kDriftPixels, -kGrowth},
        {"fractions of a pixel, growing", 1.3, -0.7, 0.75 * kGrowth},
    };
    std::vector<std::vector<std::string>> drifting(drifts.size());
    std::vector<std::string> still;
    for (int i = 0; i < kCount; ++i) {
        for (std::size_t d = 0; d < drifts.size(); ++d)
            drifting[d].push_back(
                (dir / ("drift" + std::to_string(d) + "_" + std::to_string(i) + ".tif")).string());
        still.push_back((dir / ("still" + std::to_string(i) + ".tif")).string());
    }
    const std::string truthFile = (dir / "truth.tif").string();

    // The pictures are made in a child, so that the measured children, forked from
    // this process, do not start with them in their memory.
    std::printf("Making %zu x %d images of %d x %d ...\n", drifts.size() + 1, kCount, width, height);
    const Measured made = InChild([&] {
        const Scene s = MakeScene(width, height);
        bool ok = cv::imwrite(truthFile, Draw(s, {}));
        for (int i = 0; i < kCount; ++i) {
            for (std::size_t d = 0; d < drifts.size(); ++d)
                ok = ok && cv::imwrite(drifting[d][std::size_t(i)], MakeImage(s, i, drifts[d]));
            ok = ok && cv::imwrite(still[std::size_t(i)], MakeImage(s, i, Drift{"none"}));
        }
        return ok ? 0 : 1;
    });
    if (!made.ok) {
        std::fprintf(stderr, "could not write the stacks into %s\n", dir.string().c_str());
        return 1;
    }

    const EdfParams gains{{100, 100, 100, 0, 0, 0}};
    auto best = [](Measured& kept, const Measured& m) {
        // The time of the fastest round, the memory of the largest job.
        const bool larger = m.peakMegabytes - m.beforeMegabytes > kept.peakMegabytes - kept.beforeMegabytes;
        const Measured memory = larger || !kept.ok ? m : kept;
        if (!kept.ok || (m.ok && m.seconds < kept.seconds))
            kept.seconds = m.ok ? m.seconds : kept.seconds;
        kept.ok = kept.ok || m.ok;
        kept.peakMegabytes = memory.peakMegabytes;
        kept.beforeMegabytes = memory.beforeMegabytes;
    };
    struct Pair
    {
        std::string title;
        Row ours{"ours (method 0, shift and scale)", {}};
        Row theirs{"align_image_stack + enfuse", {}};
        std::string oursOut, theirsOut, theirsCommand;
        std::function<int()> runOurs;
    };
    std::vector<Pair> pairs;
    for (std::size_t d = 0; d < drifts.size(); ++d) {
        Pair p;
        p.title = std::string("drifting ") + drifts[d].name + ", aligned to its last image on both sides:";
        p.oursOut = (dir / ("ours" + std::to_string(d) + ".tif")).string();
        p.theirsOut = (dir / ("theirs" + std::to_string(d) + ".tif")).string();
        p.theirsCommand = EnfuseCommand(dir, drifting[d], p.theirsOut, true);
        p.runOurs = [&, d, out = p.oursOut] { return RunOurs(drifting[d], out, 256, gains); };
        pairs.push_back(std::move(p));
    }
    {
        Pair p;
        p.title = "the same scene without drift, no alignment (the fusion method's own gap):";
        p.ours.name = "ours, method 0 alone";
        p.theirs.name = "enfuse alone";
        p.oursOut = (dir / "ours_still.tif").string();
        p.theirsOut = (dir / "theirs_still.tif").string();
        p.theirsCommand = EnfuseCommand(dir, still, p.theirsOut, false);
        p.runOurs = [&, out = p.oursOut] { return RunOurs(still, out, 0, gains); };
        pairs.push_back(std::move(p));
    }
    // Rounds alternate the sides, so that neither has the quieter moments.
    for (int round = 0; round < rounds; ++round)
        for (Pair& p : pairs) {
            best(p.ours.best, InChild(p.runOurs));
            best(p.theirs.best, InChild([&] { return std::system(p.theirsCommand.c_str()) == 0 ? 0 : 1; }));
        }

    const cv::Mat truth = cv::imread(truthFile);
    auto measure = [&](Row& r, const std::string& file) {
        const cv::Mat image = cv::imread(file);
        r.psnr = Psnr(image, truth);
        r.energy = image.empty() ? 0 : LaplacianEnergy(image);
    };
    const double truthEnergy = LaplacianEnergy(truth);
    const double inputMegabytes = kCount * double(width) * height * 3 / (1024.0 * 1024.0);

    std::printf("%d images of %d x %d (%.0f MB of pixels), best of %d round(s):\n", kCount, width, height,
                inputMegabytes, rounds);
    bool failed = false;
    for (Pair& p : pairs) {
        measure(p.ours, p.oursOut);
        measure(p.theirs, p.theirsOut);
        std::printf(" %s\n", p.title.c_str());
        Print(p.ours, truthEnergy);
        Print(p.theirs, truthEnergy);
        if (!p.ours.best.ok || p.ours.psnr <= 0) {
            std::printf("  ours failed: no ratio\n");
            failed = true;
            continue;
        }
        if (!p.theirs.best.ok || p.theirs.psnr <= 0) {
            std::printf("  the peer failed: no ratio\n");
            continue;
        }
        std::printf("  ours / peer: time %.2f, peak memory %.2f; PSNR gap %+.2f dB (ours - peer)\n",
                    p.ours.best.seconds / p.theirs.best.seconds,
                    p.ours.best.peakMegabytes / p.theirs.best.peakMegabytes, p.ours.psnr - p.theirs.psnr);
    }
    const Row& ours = pairs.front().ours;
    std::printf("memory of our job: %.0f MB (process peak %.0f MB), goal at most twice the input plus one image: "
                "%.0f MB\n",
                ours.best.peakMegabytes - ours.best.beforeMegabytes, ours.best.peakMegabytes,
                2 * inputMegabytes + inputMegabytes / kCount);
    return failed ? 1 : 0;
}
