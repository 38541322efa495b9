#pragma once
// Pictures and frames for the tests of the live objects: textured scenes, frames
// in the capture library's row form, and a counter that waits for callbacks.

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace live_test {

// A textured colour scene, top row first (CV_8UC3), the same for the same seed.
cv::Mat TexturedScene(cv::Size size, unsigned seed);

// A picture (CV_8UC3 or CV_16UC3, top row first) as the capture library's rows:
// bottom row first, padded to 4 bytes.
std::vector<std::uint8_t> FrameRows(const cv::Mat& picture);
// Rows of that form (bottom-up) as a picture, top row first.
cv::Mat PictureOf(const std::uint8_t* rows, cv::Size size, int type = CV_8UC3);

// The variance of the Laplacian of the grey levels: how much fine detail there is.
double Sharpness(const cv::Mat& picture);

// Counts events and lets a test wait for a count.
class Counter
{
public:
    void Add()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    bool WaitFor(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count >= count; });
    }
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

} // namespace live_test
