#pragma once
// What the three live objects share: a thread of their own that takes the frames,
// a slot where at most one copied frame waits (a newer one replaces it, so the
// camera's thread is never held up), the stop that no callback outlives, and the
// table of the objects that exist, so that a stale or unknown handle is ignored.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

namespace ostimar::live {

// Bytes of a row of width pixels padded to 4 bytes.
std::size_t RowBytes(std::int32_t width, std::int32_t bitsPerPixel);

// One frame as the capture library hands it: rows bottom-up, padded to 4 bytes,
// B, G, R bytes (24 bits a pixel) or three 16-bit samples (48).
struct Frame
{
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0; // 0: a frame of a form no object takes

    // The rows as a matrix over the frame's memory (row 0 is the bottom row):
    // CV_8UC3 or CV_16UC3.
    cv::Mat Rows();
    // The rows reduced to 8 bits a sample (a view when they are 8 bits already).
    cv::Mat Rows8();
};

enum class Kind { FocusStack, Stitch, Stack };

class LiveObject
{
public:
    explicit LiveObject(Kind kind) : m_kind(kind) {}
    virtual ~LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    Kind kind() const { return m_kind; }

    // Starts the object's thread; false when it ran before or cannot be started.
    bool Start();
    // Takes no more frames and ends the thread. Once it has returned no callback
    // runs or starts. It never waits for a caller that is offering a frame.
    void Stop();

    // Copies a frame into the waiting slot and returns; false when the object
    // does not take frames now. bitsPerPixel other than 24 or 48 queues a frame
    // of no form (the object decides what to say of it).
    bool Offer(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);

    // Frames that were replaced in the slot before the thread took them.
    std::uint64_t Dropped() const { return m_dropped; }

protected:
    // The object's work on one frame, on its thread.
    virtual void Process(Frame& frame) = 0;
    // A frame or the work on it could not be had (memory) or failed (other), on
    // the object's thread.
    virtual void Failed(bool outOfMemory) = 0;

    // Whether Stop has been asked for (long work may end early).
    bool StopRequested() const { return m_exit; }

private:
    void Run();

    const Kind m_kind;
    std::mutex m_feedMutex; // one feeder at a time fills the spare frame
    Frame m_spare;

    std::mutex m_mutex; // the slot and the flags
    std::condition_variable m_wake;
    Frame m_pending;
    bool m_hasPending = false;
    bool m_memoryFailed = false;
    std::atomic<bool> m_exit{false};
    bool m_started = false;
    bool m_taking = false;
    std::uint64_t m_dropped = 0;

    std::mutex m_joinMutex;
    std::thread m_thread;
};

// The objects that exist, by handle. Every call and feed looks its handle up
// here, so a zero, unknown or deleted handle is ignored; the object lives on
// while a feed still uses it.
void* Register(std::shared_ptr<LiveObject> object);
std::shared_ptr<LiveObject> Find(void* handle, Kind kind);
std::shared_ptr<LiveObject> Unregister(void* handle, Kind kind);

template <class T>
std::shared_ptr<T> FindAs(void* handle, Kind kind)
{
    return std::static_pointer_cast<T>(Find(handle, kind));
}

} // namespace ostimar::live
