#pragma once
// Writes frames into a video file through libavformat and libavcodec: MJPEG or
// uncompressed AVI, H.264 in MP4, MKV or MOV. Frames are B, G, R rows, bottom row
// first, 8 bits a channel. MP4 and MOV files are written in fragments of about a
// second, so that a file cut by a crash plays up to its last fragment. A file that
// stops growing (a full disk) is kept with the frames it holds, an AVI file with
// its headers counting them; a file without a frame is removed. An existing file of the same name is replaced only once the
// new one is closed.

#include <QString>

#include <cstdint>
#include <memory>

namespace velcor {

using HResult = std::int32_t;

struct VideoWriterSettings
{
    int width = 0;
    int height = 0;
    int frameRate = 25;     // frames a second (1..1000)
    int quality = 85;       // MJPEG quality 1..100, or -1 for uncompressed AVI
    int bitRateKbps = 0;    // H.264: 0 chooses by quality
};

class VideoWriter
{
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The container follows the extension: ".avi" (MJPEG, or raw with quality -1),
    // ".mp4", ".mkv", ".mov" (H.264). Width and height must be positive; H.264
    // needs even sizes, so an odd last row or column is left out.
    HResult Open(const QString& path, const VideoWriterSettings& settings);
    // One frame; `stride` bytes a row (0: rows padded to 4 bytes). `timeUs` is when
    // the frame was taken, in microseconds of any clock the recording keeps to
    // (negative: unknown, the frame then follows the last at the set rate). H.264
    // files are stamped with these times, so that a camera that slows down plays
    // back at its own pace; an AVI file, whose rate is fixed, is given the mean rate
    // of its timed frames when it is finished.
    HResult Write(const std::uint8_t* bottomUpBgr, std::size_t stride = 0, std::int64_t timeUs = -1);
    // Finishes the file; a failure when it could not be completed. The file is kept
    // whenever it holds a frame.
    HResult Close();
    // Drops the file being written.
    void Abort();

    bool IsOpen() const;
    QString Path() const;
    std::int64_t FramesWritten() const;
    // Bytes written so far.
    std::int64_t BytesWritten() const;
    // The system's error number (errno) of the first failure; 0 without one.
    int SystemError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velcor
