#pragma once
// What the capture library's tests share: a window stand-in that records the
// notices it is posted, waiting while events are delivered, grabbing the current
// frame, the test pattern to compare with, and test videos made by ffmpeg.

#include "imaging/PackedDib.h"
#include "libs/velcor/velcor.h"
#include "platform/PostedMessage.h"
#include "tests/support/EventLoop.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace velcor_test {

struct Notice
{
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
};

// A frame or view window: remembers every notice in arrival order.
class NoticeLog : public MessageReceiver<QObject>
{
public:
    LRESULT OnMessage(Message& m) override;
    int Count(UINT id) const;
    // The most recent notice of that number, or null.
    const Notice* Last(UINT id) const;
    std::vector<Notice> notices;
};

// The end of every source's state road: paused, running again, stopped (2, 1, 3).
void RunStateRoadTail(HVELCOR h);

// The current frame (or the still) as a packed image in the given format; null
// when the grab fails.
DibHandle Grab(HVELCOR h, int format = VELCOR_FORMAT_RGB24, VelcorFrameInfo* info = nullptr, bool still = false);

// The test pattern's frame `sequence` at that size, as 24-bit bottom-up rows.
std::vector<std::uint8_t> PatternRows(int width, int height, std::uint32_t sequence);
// Whether the image's pixels equal those rows (max difference within tolerance).
bool SamePixels(const PackedDib* dib, const std::vector<std::uint8_t>& rows, int tolerance = 0);
// The largest sample difference.
int MaxDifference(const PackedDib* dib, const std::vector<std::uint8_t>& rows);

// Writes `frames` frames of the test pattern into a video file with ffmpeg
// (frame i is pattern frame i). codecArgs: e.g. {"-c:v", "ffv1"}.
bool MakePatternVideo(const QString& path, int width, int height, int frames, int rate,
                      const QStringList& codecArgs);

// ffprobe's answer for the first video stream: "width", "height", "codec_name",
// "r_frame_rate", "nb_read_frames" (counted).
QString Probe(const QString& path, const QString& field);

// ffmpeg decoding the whole file: its exit code and what it said at the error
// level (empty when the file decoded cleanly).
struct Decoded
{
    int exitCode = -1;
    QString errors;
};
Decoded DecodeWithFfmpeg(const QString& path);

// A loopback HTTP server sending a multipart JPEG stream of the test pattern, on
// a thread of its own. It stops sending (and closes) after `frames` frames.
class MjpegTestServer
{
public:
    MjpegTestServer(int width, int height, int frames, int rate);
    ~MjpegTestServer();
    int Port() const { return m_port; }
    int FramesSent() const { return m_sent.load(); }

private:
    void Run();
    int m_width, m_height, m_frames, m_rate;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

} // namespace velcor_test
