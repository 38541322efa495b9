// The live objects of the image-processing library at 1080p and at 20 megapixels,
// on two cores, beside OpenCV's phaseCorrelate on the same frame pairs (the floor
// of a registration), in one run:
// - cost per frame: each frame fed once the last one was done (time per frame);
// - frames dropped: frames fed at 30 per second from a camera thread, how many
//   were replaced before the object took them (counted once it is idle again).
//
//   cmake --build build --target bench_live_objects && build/bin/bench_live_objects
//
// The frames move 8 pixels a frame over a textured scene, as under a microscope
// whose stage is moved. The bench stops with a message when an object processed
// none of the frames fed to it.

#include "bench/BenchFigures.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A textured scene: fine grain over coarse patches.
cv::Mat MakeScene(cv::Size size)
{
    cv::RNG rng(7);
    cv::Mat fine(size, CV_8UC3), coarse(size / 16, CV_8UC3);
    rng.fill(fine, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(80));
    cv::GaussianBlur(fine, fine, cv::Size(), 1.2);
    rng.fill(coarse, cv::RNG::UNIFORM, cv::Scalar::all(30), cv::Scalar::all(170));
    cv::resize(coarse, coarse, size, 0, 0, cv::INTER_LINEAR);
    return fine + coarse;
}

// Frames in the capture library's row form (bottom-up, padded to 4 bytes), each
// 8 pixels right of the last.
std::vector<std::vector<std::uint8_t>> MakeFrames(cv::Size size, int count)
{
    const cv::Mat scene = MakeScene({size.width + 8 * count, size.height});
    const std::size_t rowBytes = ((std::size_t(size.width) * 24 + 31) / 32) * 4;
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> rows(rowBytes * std::size_t(size.height));
        const cv::Mat cut = scene(cv::Rect(8 * i, 0, size.width, size.height));
        for (int y = 0; y < size.height; ++y)
            std::memcpy(rows.data() + std::size_t(size.height - 1 - y) * rowBytes, cut.ptr(y),
                        std::size_t(size.width) * 3);
        frames.push_back(std::move(rows));
    }
    return frames;
}

// Counts the frames an object finished.
struct Done
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    void Add()
    {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        changed.notify_all();
    }
    bool WaitFor(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

// One live object behind a common face.
struct Subject
{
    const char* name;
    std::function<void*(Done*)> make;
    std::function<int(void*, const std::uint8_t*, cv::Size)> feed;
    std::function<void(void*)> finish;
};

struct Figures
{
    double msPerFrame = 0;
    int fed = 0, processed = 0;
};

Figures Measure(const Subject& subject, const std::vector<std::vector<std::uint8_t>>& frames, cv::Size size)
{
    Figures f;
    // Cost: one frame at a time.
    {
        Done done;
        void* object = subject.make(&done);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            subject.feed(object, frames[i].data(), size);
            done.WaitFor(int(i) + 1);
        }
        f.msPerFrame = 1000.0 * Seconds(Clock::now() - start) / double(frames.size());
        subject.finish(object);
    }
    // Dropped: fed at 30 frames per second from a camera thread.
    {
        Done done;
        void* object = subject.make(&done);
        const auto period = std::chrono::microseconds(33333);
        auto next = Clock::now();
        for (const auto& frame : frames) {
            std::this_thread::sleep_until(next);
            next += period;
            subject.feed(object, frame.data(), size);
        }
        // The frame in hand and the one waiting are finished before counting.
        const auto quiet = std::chrono::milliseconds(int(std::max(3000.0, 5 * f.msPerFrame)));
        int processed = -1;
        for (;;) {
            std::unique_lock lock(done.mutex);
            if (done.count == processed)
                break;
            processed = done.count;
            done.changed.wait_for(lock, quiet, [&] { return done.count != processed; });
        }
        f.fed = int(frames.size());
        f.processed = processed;
        subject.finish(object);
    }
    return f;
}

double PhaseCorrelateMs(const std::vector<std::vector<std::uint8_t>>& frames, cv::Size size)
{
    const std::size_t rowBytes = ((std::size_t(size.width) * 24 + 31) / 32) * 4;
    auto grey = [&](const std::vector<std::uint8_t>& rows) {
        cv::Mat bgr(size, CV_8UC3, const_cast<std::uint8_t*>(rows.data()), rowBytes), g, f;
        cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
        g.convertTo(f, CV_32F);
        return f;
    };
    cv::Mat window;
    cv::createHanningWindow(window, size, CV_32F);
    cv::Mat previous = grey(frames[0]);
    const auto start = Clock::now();
    for (std::size_t i = 1; i < frames.size(); ++i) {
        cv::Mat current = grey(frames[i]);
        cv::phaseCorrelate(previous, current, window);
        previous = current;
    }
    return 1000.0 * Seconds(Clock::now() - start) / double(frames.size() - 1);
}

} // namespace

int main()
{
    // Two cores, for the objects and for OpenCV alike.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
    cv::setNumThreads(2);
    const OlvoFeedTable feeds = olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });

    struct Size
    {
        const char* name;
        cv::Size size;
        int frames;
    };
    std::printf("%-10s %-15s %12s %8s %10s %8s\n", "size", "object", "ms/frame", "fed", "processed", "dropped");
    for (const Size s : {Size{"1080p", {1920, 1080}, 90}, Size{"20 MP", {5472, 3648}, 30}}) {
        const auto frames = MakeFrames(s.size, s.frames);
        const cv::Size size = s.size;
        const Subject objects[] = {
            {"stitching",
             [&](Done* d) {
                 void* o = ostimar_stitch_new(
                     0, size.width, size.height, 2,
                     [](void* v, std::intptr_t, std::intptr_t, std::int32_t, std::int32_t, std::intptr_t,
                        std::intptr_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, float, std::int32_t,
                        std::int32_t) { static_cast<Done*>(v)->Add(); },
                     [](void*, std::int32_t) {}, d);
                 ostimar_stitch_start(o);
                 return o;
             },
             [&](void* o, const std::uint8_t* p, cv::Size z) {
                 return feeds.stitch(o, reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(z.width),
                                     std::uintptr_t(z.height), 8, 0);
             },
             [](void* o) {
                 ostimar_stitch_stop(o, 0, 0);
                 ostimar_stitch_delete(o);
             }},
            {"focus stacking",
             [&](Done* d) {
                 void* o = ostimar_edf_new(
                     0, [](void* v) { static_cast<Done*>(v)->Add(); }, [](void*, std::int32_t) {}, d);
                 ostimar_edf_start(o);
                 return o;
             },
             [&](void* o, const std::uint8_t* p, cv::Size z) {
                 return feeds.edf(o, reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(z.width),
                                  std::uintptr_t(z.height), 8, 0);
             },
             [](void* o) {
                 ostimar_edf_stop(o);
                 ostimar_edf_delete(o);
             }},
            {"live stack",
             [&](Done* d) {
                 void* o = ostimar_livestack_new(
                     2, 1,
                     [](void* v, const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
                         static_cast<Done*>(v)->Add();
                     },
                     d);
                 ostimar_livestack_setalign(o, 1);
                 ostimar_livestack_setnum(o, 10);
                 ostimar_livestack_start(o);
                 return o;
             },
             [&](void* o, const std::uint8_t* p, cv::Size z) {
                 return int(ostimar_livestack_add(o, p, z.width, z.height, 24));
             },
             [](void* o) {
                 ostimar_livestack_stop(o);
                 ostimar_livestack_delete(o);
             }},
        };
        for (const Subject& subject : objects) {
            const Figures f = Measure(subject, frames, size);
            if (f.processed <= 0)
                BenchFail("%s at %s: no frame was processed", subject.name, s.name);
            std::printf("%-10s %-15s %12.1f %8d %10d %8d\n", s.name, subject.name, f.msPerFrame, f.fed, f.processed,
                        f.fed - f.processed);
            std::fflush(stdout);
        }
        std::printf("%-10s %-15s %12.1f\n", s.name, "phaseCorrelate", PhaseCorrelateMs(frames, size));
        std::fflush(stdout);
    }
    return 0;
}
