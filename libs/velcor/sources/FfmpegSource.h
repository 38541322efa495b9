#pragma once
// Video files (kind 4) and network streams (kinds 5 and 6) through libavformat and
// libavcodec. Files play at their own pace (times the speed), can be paused,
// stepped, sought and played again from the start; at their end the source
// reports the end and waits. Streams deliver what arrives; a stream that stops
// ends the source.

#include "libs/velcor/sources/FrameSource.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velcor {

class FfmpegSource final : public FrameSource
{
public:
    enum class Kind { File, Stream };
    // rtspOverTcp: RTP interleaved in the RTSP connection instead of UDP.
    FfmpegSource(QString location, Kind kind, bool rtspOverTcp = false);
    ~FfmpegSource() override;

    HResult Start(FrameSink& sink) override;
    void Stop() override;
    bool CanPause() const override { return m_kind == Kind::File; }
    void SetPaused(bool paused) override;
    QString Describe() const override;

    bool VideoSize(int& width, int& height) const override;
    std::vector<SourceFormat> Capabilities() const override;
    std::uint32_t FourCC() const override;

    bool Seekable() const override { return m_kind == Kind::File; }
    std::int64_t Duration() const override { return m_duration.load(); }
    std::int64_t Position() const override { return m_position.load(); }
    HResult Seek(std::int64_t position) override;
    void SetSpeed(int speed) override { m_speed = speed; }
    HResult Step() override;
    HResult Rewind() override { return Seek(0); }

private:
    struct Decoder;
    HResult Open();   // on the caller's thread for files, on the source's for streams
    void Run();
    bool Interrupted() const;
    static int InterruptCallback(void* self);

    QString m_location;
    Kind m_kind;
    bool m_rtspOverTcp;
    FrameSink* m_sink = nullptr;
    std::unique_ptr<Decoder> m_decoder;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_paused = false;
    int m_steps = 0;
    std::int64_t m_seekTo = -1;
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_speed{0};
    std::atomic<std::int64_t> m_duration{0};
    std::atomic<std::int64_t> m_position{-1};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<std::uint32_t> m_fourcc{0};
    std::atomic<std::int64_t> m_frameTime{0};
    std::uint32_t m_sequence = 0; // frames of a stream so far
};

} // namespace velcor
