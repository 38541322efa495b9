#pragma once
// The file a video muxer writes through. FFmpeg hands its output over in pieces
// the size of its buffer, so written straight through, one MP4 fragment (one
// AVI or MKV frame) reaches the disk in many writes, and a recording killed
// between two of them ends in half a fragment that players report as broken.
// Here the pieces wait in memory until the writer commits a whole packet, which
// then goes to the file in one write.

#include <cstdint>
#include <vector>

struct AVIOContext;

namespace platform {
struct FfmpegApi;
}

namespace velcor {

class MuxerFile {
public:
    MuxerFile() = default;
    ~MuxerFile();
    MuxerFile(const MuxerFile&) = delete;
    MuxerFile& operator=(const MuxerFile&) = delete;

    // Creates (or empties) the file at `path` and the I/O context over it; 0, or
    // an FFmpeg error code carrying the errno.
    int Open(const platform::FfmpegApi& ff, const char* path);
    bool IsOpen() const { return m_io != nullptr; }
    // For AVFormatContext::pb; owned by this object.
    AVIOContext* Io() const { return m_io; }

    // Sends everything the muxer has written so far to the file, in one write.
    int Commit();
    // Commits, then frees the context and closes the file; the first error seen.
    int Close();

private:
    int Hold(const std::uint8_t* data, int size);
    std::int64_t Seek(std::int64_t offset, int whence);
    int WritePending();

    const platform::FfmpegApi* m_ff = nullptr;
    AVIOContext* m_io = nullptr;
    int m_fd = -1;
    std::int64_t m_position = 0; // where the held bytes go
    int m_error = 0; // the first failed write; nothing is written after it
    std::vector<std::uint8_t> m_pending;
};

} // namespace velcor
