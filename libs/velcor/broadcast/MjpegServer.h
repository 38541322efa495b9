#pragma once
// The broadcast of a live source: an HTTP server on its own thread that sends the
// latest frames as a multipart JPEG stream ("multipart/x-mixed-replace") to every
// client that connects, at most 15 pictures a second. A client that does not keep
// up is dropped; frames are never queued.

#include "libs/velcor/core/Picture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace velcor {

using HResult = std::int32_t;

class MjpegServer
{
public:
    MjpegServer() = default;
    ~MjpegServer();
    MjpegServer(const MjpegServer&) = delete;
    MjpegServer& operator=(const MjpegServer&) = delete;

    // The port of the library's settings ("BroadcastPort", 8080 by default).
    static int ConfiguredPort();

    // Listens on every address at the port (0: a free port).
    HResult Start(int port);
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    int Port() const { return m_port.load(); }
    // Frame thread: the frame to send next (the older one is forgotten).
    void Push(ConstFramePtr frame);

private:
    void Run();

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_port{0};
    int m_listen = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    ConstFramePtr m_next;
    bool m_stop = false;
};

} // namespace velcor
