// Focus stacking of a drifting, breathing stack: the engine (method 0 with
// shift-and-scale alignment) beside the Hugin tools' align_image_stack followed by
// enfuse with contrast weights and hard masks, on the same TIFF files, in one run.
// The engine's depth-map method runs on the same stack too; its time and sharpness
// are printed beside method 0's.
//
//   cmake --build build --target bench_focus_stack && build/bin/bench_focus_stack [scale]
//
// The stack: 10 images of 5472 x 3648 (a scale below 1 shrinks both sides), a
// textured scene over a smooth depth ramp, each image sharp in one tenth of the
// depth and blurred elsewhere with a Gaussian growing with the distance from its
// focus, drifting 2 pixels and growing 0.2 % per image. Each side runs in a child
// process of its own, so that its peak memory is its own.

#include "compose/edf/EdfApi.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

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

cv::Mat MakeScene(int width, int height)
{
    cv::Mat scene(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.at<cv::Vec3b>(y, x) = cv::Vec3b(std::uint8_t(40 + 150 * x / width), std::uint8_t(60 + 120 * y / height),
                                                  std::uint8_t(180 - 120 * x / width));
    std::mt19937 random(7);
    const int discs = width * height / 4000;
    for (int i = 0; i < discs; ++i)
        cv::circle(scene, {int(random() % unsigned(width)), int(random() % unsigned(height))}, 2 + int(random() % 30),
                   cv::Scalar(random() % 256, random() % 256, random() % 256), cv::FILLED, cv::LINE_AA);
    cv::Mat noise(scene.size(), CV_16SC3);
    cv::randn(noise, 0, 5);
    cv::add(scene, noise, scene, cv::noArray(), CV_8UC3);
    return scene;
}

// Image i: sharp where the depth ramp (left to right) is near its focus.
cv::Mat MakeImage(const cv::Mat& scene, const std::vector<cv::Mat>& blurs, int i)
{
    const int width = scene.cols;
    cv::Mat image(scene.size(), CV_8UC3);
    const double focus = (i + 0.5) / kCount;
    for (int x = 0; x < width; ++x) {
        const double distance = std::abs(double(x) / width - focus);
        const int level = std::min(int(blurs.size()) - 1, int(distance * kCount));
        blurs[std::size_t(level)].col(x).copyTo(image.col(x));
    }
    // Drift and breathing about the centre.
    const double scale = 1.0 + 0.002 * i;
    const cv::Point2f centre(width / 2.0f, scene.rows / 2.0f);
    cv::Mat warp = cv::getRotationMatrix2D(centre, 0.0, scale);
    warp.at<double>(0, 2) += 2.0 * i;
    cv::Mat moved;
    cv::warpAffine(image, moved, warp, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return moved;
}

double Sharpness(const cv::Mat& image)
{
    const cv::Rect centre(image.cols / 10, image.rows / 10, image.cols * 8 / 10, image.rows * 8 / 10);
    cv::Mat grey, laplacian;
    cv::cvtColor(image(centre), grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, laplacian, CV_64F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian, mean, deviation);
    return deviation[0] * deviation[0];
}

struct Measured
{
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs `body` in a child of a child: the middle process reads its own children's
// peak memory (theirs alone) and hands it back through a pipe.
Measured InChild(const std::function<int()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t middle = fork();
    if (middle == 0) {
        close(channel[0]);
        const pid_t worker = fork();
        if (worker == 0)
            _exit(body());
        int status = 0;
        waitpid(worker, &status, 0);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const long peak = usage.ru_maxrss;
        if (write(channel[1], &peak, sizeof peak) != sizeof peak)
            _exit(2);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    close(channel[1]);
    long peak = 0;
    if (read(channel[0], &peak, sizeof peak) != sizeof peak)
        peak = 0;
    close(channel[0]);
    int status = 0;
    waitpid(middle, &status, 0);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMegabytes = double(peak) / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// The engine on the files with a method (bits 0-7 of the mode) and its values; the
// result written to `out`.
int RunOurs(const std::vector<std::string>& files, const std::string& out, std::uint32_t mode,
            const EdfParams& params)
{
    EdfInit();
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
    EdfSubmitFiles(list.data(), std::uint32_t(list.size()), mode, &params,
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
    EdfShutdown();
    if (result.status != 0)
        return 1;
    const std::size_t stride = std::size_t((result.width * 24 + 31) / 32 * 4);
    cv::Mat bottomUp(result.height, result.width, CV_8UC3, result.block.data() + 40, stride);
    cv::Mat image;
    cv::flip(bottomUp, image, 0);
    return cv::imwrite(out, image) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int width = int(5472 * scale) / 4 * 4, height = int(3648 * scale) / 4 * 4;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "norvane_focus_stack";
    std::filesystem::create_directories(dir);

    std::printf("Making %d images of %d x %d ...\n", kCount, width, height);
    const cv::Mat scene = MakeScene(width, height);
    std::vector<cv::Mat> blurs{scene};
    for (int level = 1; level < kCount; ++level) {
        cv::Mat b;
        cv::GaussianBlur(scene, b, cv::Size(), 0.9 * level);
        blurs.push_back(b);
    }
    std::vector<std::string> files;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = (dir / ("stack" + std::to_string(i) + ".tif")).string();
        cv::imwrite(name, MakeImage(scene, blurs, i));
        files.push_back(name);
    }

    const std::string ours = (dir / "ours.tif").string();
    const Measured a = InChild([&] { return RunOurs(files, ours, 256, EdfParams{{100, 100, 100, 0, 0, 0}}); });
    // The depth-map method on the same stack, with its usual values (no goal).
    const std::string depthMap = (dir / "ours_depth_map.tif").string();
    const Measured c = InChild([&] { return RunOurs(files, depthMap, 256 | 3, EdfParams{{3, 5, 250, 750, 5, 0}}); });

    std::string command = "cd '" + dir.string() + "' && align_image_stack -m -a aligned_";
    for (const auto& f : files)
        command += " '" + f + "'";
    command += " > /dev/null 2>&1 && enfuse --exposure-weight=0 --saturation-weight=0 --contrast-weight=1"
               " --hard-mask -o theirs.tif aligned_*.tif > /dev/null 2>&1";
    const Measured b = InChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });

    const cv::Mat ourImage = cv::imread(ours), theirImage = cv::imread((dir / "theirs.tif").string());
    std::printf("ours:   %s %.1f s, peak %.0f MB, sharpness %.1f\n", a.ok ? "ok" : "FAILED", a.seconds, a.peakMegabytes,
                ourImage.empty() ? 0.0 : Sharpness(ourImage));
    const cv::Mat depthMapImage = cv::imread(depthMap);
    std::printf("ours, depth map: %s %.1f s, peak %.0f MB, sharpness %.1f\n", c.ok ? "ok" : "FAILED", c.seconds,
                c.peakMegabytes, depthMapImage.empty() ? 0.0 : Sharpness(depthMapImage));
    std::printf("theirs: %s %.1f s, peak %.0f MB, sharpness %.1f\n", b.ok ? "ok" : "FAILED", b.seconds,
                b.peakMegabytes, theirImage.empty() ? 0.0 : Sharpness(theirImage));
    if (a.ok && b.ok)
        std::printf("speed ratio (theirs / ours): %.2f; memory per input megapixel: %.1f MB (goal <= 50)\n",
                    b.seconds / a.seconds, a.peakMegabytes / (kCount * width * double(height) / 1e6));
    return a.ok ? 0 : 1;
}
