#pragma once
// A recording of the live frames into a file: SER, AVI, MP4 or MKV by the file's
// extension. Frames are queued by the frame thread and written by the recorder's
// own thread; the queue is bounded (a slow disk drops frames, it never fills the
// memory). The recording ends when it is stopped, at its time or frame limit, or
// at a write error; after an error the file keeps the frames written before it.

#include "libs/velcor/core/Picture.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velcor {

using HResult = std::int32_t;

struct RecordingRequest
{
    QString path;
    int timeLimitSeconds = 0;  // 0: none
    int frameLimit = 0;        // 0: none
    int frameRate = 25;        // written into AVI and MP4 files
    int bitRateKbps = 0;       // MP4: 0 chooses by quality
    int quality = 90;          // AVI: MJPEG quality
    bool grey = false;         // SER: write monochrome
    QString instrument;        // SER header
};

class Recorder
{
public:
    // Called once on the recorder's thread when the recording ended by itself
    // (a limit or an error: the code).
    using Finished = std::function<void(HResult)>;

    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Checks that the file can be made in its folder and starts the thread; the
    // file is created with the first frame (its size decides the layout).
    HResult Start(const RecordingRequest& request, Finished finished);
    // Queues a frame (frame thread); false when it was dropped.
    bool Push(ConstFramePtr frame);
    // Ends the recording and closes the file (waits for the queue to be written).
    HResult Stop();

    bool IsRunning() const { return m_running.load(); }
    std::uint32_t StartTick() const { return m_startTick; }
    int TimeLimit() const { return m_request.timeLimitSeconds; }
    int FrameLimit() const { return m_request.frameLimit; }
    std::int64_t FramesWritten() const { return m_written.load(); }
    std::int64_t FramesDropped() const { return m_dropped.load(); }
    std::int64_t FileSize() const { return m_fileSize.load(); }
    QString Path() const;
    // Why the last recording could not start or go on: the system's error number
    // (errno), a negative result code when the system gave none, 0 when it did
    // not fail.
    int Failure() const { return m_failure.load(); }

    // The steady clock in milliseconds, cut to 32 bits (the tick of the status).
    static std::uint32_t NowTick();

    // The most frames that wait for the disk; fewer when they are large, so that
    // the queue never holds more than a set number of bytes.
    static constexpr std::size_t kMaxQueuedFrames = 16;

private:
    void Run();
    HResult WriteOne(const Picture& frame, std::int64_t arrivalUs);
    bool LimitReached() const;
    // Keeps the first failure of the recording.
    void NoteFailure(int systemError, HResult result);

    RecordingRequest m_request;
    Finished m_finished;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // A frame waiting to be written, with the steady clock's time it came at: the
    // time it is stamped with when its source gives none.
    struct Queued
    {
        ConstFramePtr frame;
        std::int64_t arrivalUs = 0;
    };
    std::deque<Queued> m_queue;
    // Whether the frames' own times stamp the file: decided by the first frame
    // (a source gives times for all its frames or for none).
    enum class Clock { Undecided, Frames, Arrival } m_clock = Clock::Undecided;
    bool m_stopRequested = false;
    std::atomic<bool> m_running{false};
    std::atomic<std::int64_t> m_written{0};
    std::atomic<std::int64_t> m_dropped{0};
    std::atomic<std::int64_t> m_fileSize{0};
    std::atomic<int> m_failure{0};
    std::uint32_t m_startTick = 0;
    HResult m_result = 0;
    struct Writers;
    std::shared_ptr<Writers> m_writers;
};

} // namespace velcor
