#pragma once
// Plays a video file one frame at a time: every Step decodes the next frame on
// the player's own thread and hands it, as a bottom-up 24-bit image, to the push
// callback; the end of the file is a call with null pointers. Stop ends the
// thread; no callback runs after it returns.

#include "libs/camsdk/QuorbelExports.h"
#include "platform/WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quorbel {

class FilePlayer
{
public:
    // Null when the file cannot be opened or holds no video the decoder knows.
    static std::unique_ptr<FilePlayer> open(const std::string& path);
    ~FilePlayer();
    FilePlayer(const FilePlayer&) = delete;
    FilePlayer& operator=(const FilePlayer&) = delete;

    int start(QuorbelPushCallback callback, void* context);
    int step();
    int position(int* milliseconds);
    int duration(int* milliseconds);
    void stop();

private:
    struct Decoder;
    explicit FilePlayer(std::unique_ptr<Decoder> decoder);
    void run();

    std::unique_ptr<Decoder> m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    QuorbelPushCallback m_callback = nullptr;
    void* m_context = nullptr;
    int m_steps = 0;
    bool m_stop = false;
    bool m_ended = false;
    int m_positionMs = 0;
};

} // namespace quorbel
