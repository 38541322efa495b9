#include "libs/velcor/record/MuxerFile.h"

#include "platform/FfmpegApi.h"
#include "platform/PositionalIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velcor {

namespace {
constexpr int kBufferBytes = 1 << 16;
// An uncompressed frame of a large sensor is written as it comes once it passes
// this, instead of being held whole: its write could not be one anyway.
constexpr std::size_t kMostHeld = std::size_t(64) << 20;

// FFmpeg 7 made the written bytes const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using PieceBytes = const std::uint8_t*;
#else
using PieceBytes = std::uint8_t*;
#endif
} // namespace

MuxerFile::~MuxerFile() { Close(); }

int MuxerFile::Open(const platform::FfmpegApi& ff, const char* path)
{
    if (IsOpen())
        return AVERROR(EBUSY);
    m_error = 0;
    m_position = 0;
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return AVERROR(errno);
    m_ff = &ff;
    auto* buffer = static_cast<unsigned char*>(ff.av_malloc(kBufferBytes));
    if (buffer)
        m_io = ff.avio_alloc_context(
            buffer, kBufferBytes, 1, this, nullptr,
            [](void* self, PieceBytes data, int size) { return static_cast<MuxerFile*>(self)->Hold(data, size); },
            [](void* self, std::int64_t offset, int whence) {
                return static_cast<MuxerFile*>(self)->Seek(offset, whence);
            });
    if (!m_io) {
        ff.av_free(buffer);
        ::close(m_fd);
        m_fd = -1;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int MuxerFile::Hold(const std::uint8_t* data, int size)
{
    if (m_error < 0)
        return m_error;
    m_pending.insert(m_pending.end(), data, data + size);
    if (m_pending.size() >= kMostHeld)
        if (const int r = WritePending(); r < 0)
            return r;
    return size;
}

std::int64_t MuxerFile::Seek(std::int64_t offset, int whence)
{
    // What is held belongs before the new position.
    if (const int r = WritePending(); r < 0)
        return r;
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(m_fd, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
    }
    // FFmpeg's own seek hands every move over as a position from the start.
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET || offset < 0)
        return AVERROR(EINVAL);
    return m_position = offset;
}

int MuxerFile::WritePending()
{
    if (m_error == 0 && !m_pending.empty()) {
        errno = 0;
        if (WriteFullyAt(m_fd, m_pending.data(), m_pending.size(), std::uint64_t(m_position))) {
            m_position += std::int64_t(m_pending.size());
        } else {
            // A full disk takes some of the bytes, then refuses the rest; the
            // writer cuts the file back to its last whole packet.
            m_error = AVERROR(errno != 0 ? errno : EIO);
        }
    }
    m_pending.clear();
    return m_error;
}

int MuxerFile::Commit()
{
    if (!IsOpen())
        return AVERROR(EBADF);
    m_ff->avio_flush(m_io);
    if (m_io->error < 0)
        return m_io->error;
    return WritePending();
}

int MuxerFile::Close()
{
    if (!IsOpen())
        return 0;
    int result = m_io->error < 0 ? m_io->error : Commit();
    m_error = 0;
    m_ff->av_freep(&m_io->buffer);
    m_ff->avio_context_free(&m_io);
    if (::close(m_fd) < 0 && result == 0)
        result = AVERROR(errno);
    m_fd = -1;
    return result;
}

} // namespace velcor
