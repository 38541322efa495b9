#include "libs/velcor/record/SerWriter.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velcor {

namespace {
constexpr int kHeaderSize = 178;

// 100 ns ticks since 0001-01-01, as the header's times count.
std::int64_t Ticks(const QDateTime& t)
{
    constexpr std::int64_t kEpochTicks = 621355968000000000LL; // 1970-01-01
    return kEpochTicks + t.toMSecsSinceEpoch() * 10000;
}

void Put32(QByteArray& b, int offset, std::int32_t v) { std::memcpy(b.data() + offset, &v, 4); }
void Put64(QByteArray& b, int offset, std::int64_t v) { std::memcpy(b.data() + offset, &v, 8); }

// How often the header's frame count follows the frames while recording.
constexpr auto kCountInterval = std::chrono::milliseconds(500);

// Writes all of `data` at `offset`; errno tells why not.
bool WriteAt(int fd, const char* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// Anything but 0 counts as 1, as does a value that is missing or not a number.
bool SettingOn(const QString& name)
{
    return LibrarySettings::Instance().Int(name, 1) != 0;
}
} // namespace

SerWriter::~SerWriter()
{
    if (IsOpen())
        Close();
}

std::int32_t SerWriter::ColourIdOf(std::uint32_t pattern)
{
    switch (pattern) {
    case kPatternMono: return kMono;
    case kPatternRGGB: return kBayerRggb;
    case kPatternGRBG: return kBayerGrbg;
    case kPatternGBRG: return kBayerGbrg;
    case kPatternBGGR: return kBayerBggr;
    default: return -1;
    }
}

QByteArray SerWriter::Header(std::int32_t frames) const
{
    QByteArray h(kHeaderSize, '\0');
    std::memcpy(h.data(), "LUCAM-RECORDER", 14);
    Put32(h, 14, 0);
    Put32(h, 18, m_colourId);
    Put32(h, 22, m_depth > 8 && m_bigEndian ? 1 : 0);
    Put32(h, 26, m_width);
    Put32(h, 30, m_height);
    Put32(h, 34, m_stretch && m_depth > 8 && m_depth < 16 ? 16 : m_depth);
    Put32(h, 38, frames);
    const QByteArray instrument = m_instrument.toUtf8().left(39);
    std::memcpy(h.data() + 82, instrument.constData(), std::size_t(instrument.size()));
    // Both times are the start of the recording: local time, then UTC.
    Put64(h, 162, m_startTicks);
    Put64(h, 170, m_startUtcTicks);
    return h;
}

bool SerWriter::WriteCount(std::int32_t frames)
{
    char bytes[4];
    std::memcpy(bytes, &frames, 4);
    if (!WriteAt(m_fd, bytes, 4, 38))
        return false;
    m_countOnDisk = frames;
    m_countWritten = std::chrono::steady_clock::now();
    return true;
}

HResult SerWriter::Fail(int error)
{
    if (m_systemError == 0)
        m_systemError = error != 0 ? error : EIO;
    return kFail;
}

HResult SerWriter::Open(const QString& path, const Picture& first, bool grey, const QString& instrument)
{
    if (IsOpen())
        return kWrongState;
    if (first.Width() <= 0 || first.Height() <= 0)
        return kInvalidArg;
    m_path = path;
    m_instrument = instrument;
    m_width = first.Width();
    m_height = first.Height();
    m_useRaw = first.HasRaw() && ColourIdOf(first.RawPattern()) >= 0;
    if (m_useRaw) {
        m_pattern = first.RawPattern();
        m_depth = first.RawBits();
    } else {
        m_pattern = grey ? kPatternMono : kPatternRGGB;
        m_depth = first.BitsPerChannel();
    }
    m_colourId = ColourIdOf(m_pattern);
    m_bigEndian = SettingOn(QStringLiteral("SerByteOrder"));
    m_stretch = SettingOn(QStringLiteral("SerStretch"));
    m_frames = 0;
    m_systemError = 0;
    m_stamps.clear();
    m_timeOrigin = -1;
    m_trailerDone = false;
    const QDateTime now = QDateTime::currentDateTime();
    m_startUtcTicks = Ticks(now);
    m_startTicks = m_startUtcTicks + std::int64_t(now.offsetFromUtc()) * 10000000;
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int error = errno;
        m_systemError = error;
        return error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kFail;
    }
    const QByteArray header = Header(0);
    if (!WriteAt(m_fd, header.constData(), std::size_t(header.size()), 0)) {
        const int error = errno;
        Abort();
        m_systemError = error;
        return kFail;
    }
    m_bytes = kHeaderSize;
    m_countOnDisk = 0;
    m_countWritten = std::chrono::steady_clock::now();
    return kOk;
}

std::int64_t SerWriter::StampOf(std::int64_t timeUs)
{
    // The first frame is the recording's start. A clock that goes back (a source
    // that started it again) goes on from the last frame's time, so that the times
    // of the file never go back either.
    if (m_timeOrigin < 0 || timeUs < m_lastTime) {
        m_stampOrigin = m_stamps.empty() ? m_startUtcTicks : m_stamps.back();
        m_timeOrigin = timeUs;
    }
    m_lastTime = timeUs;
    return m_stampOrigin + (timeUs - m_timeOrigin) * 10;
}

bool SerWriter::WriteTrailer()
{
    if (m_trailerDone || m_stamps.empty())
        return true;
    m_trailerDone = true;
    std::vector<char> trailer(m_stamps.size() * 8);
    for (std::size_t i = 0; i < m_stamps.size(); ++i)
        for (int b = 0; b < 8; ++b)
            trailer[i * 8 + std::size_t(b)] = char(std::uint64_t(m_stamps[i]) >> (8 * b));
    const bool written = WriteAt(m_fd, trailer.data(), trailer.size(), m_bytes);
    const int error = errno;
    // A trailer cut short is no trailer: the file then ends with its last frame.
    while (::ftruncate(m_fd, off_t(m_bytes + (written ? std::int64_t(trailer.size()) : 0))) != 0 && errno == EINTR) {
    }
    errno = error;
    return written;
}

HResult SerWriter::Write(const Picture& frame, std::int64_t timeUs)
{
    if (!IsOpen())
        return kWrongState;
    if (frame.Width() != m_width || frame.Height() != m_height)
        return kInvalidArg; // a size change ends nothing, but such frames are not written
    const int bytes = m_depth > 8 ? 2 : 1;
    const std::size_t size = std::size_t(m_width) * m_height * bytes;
    m_buffer.resize(size);
    if (m_useRaw && frame.HasRaw() && frame.RawPattern() == m_pattern && frame.RawBits() == m_depth)
        std::memcpy(m_buffer.data(), frame.Raw(), size);
    else
        MosaicFromBgr(frame, m_pattern, m_buffer.data(), m_depth);
    if (bytes == 2)
        ShapeSamples(m_buffer.data(), size / 2);
    if (m_systemError != 0)
        return kFail; // the file stopped growing at its last whole frame
    if (!WriteAt(m_fd, reinterpret_cast<const char*>(m_buffer.data()), size, m_bytes)) {
        const int error = errno;
        // What reached the disk of this frame gives way to the trailer (in the
        // room kept for it), so that the file ends with whole frames and their
        // times.
        WriteTrailer();
        return Fail(error);
    }
    m_bytes += std::int64_t(size);
    ++m_frames;
    m_stamps.push_back(StampOf(timeUs));
    // Keep room for the trailer past the end of the file, so that a disk that
    // fills with the next frame leaves it written. File systems without
    // reservations write it when the file is finished, where there is room.
    ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(m_bytes), off_t(m_stamps.size() * 8));
    // The frames are on disk before the header counts them.
    if (std::chrono::steady_clock::now() - m_countWritten >= kCountInterval && !WriteCount(std::int32_t(m_frames)))
        return Fail(errno);
    return kOk;
}

void SerWriter::ShapeSamples(std::uint8_t* samples, std::size_t count) const
{
    const bool stretch = m_stretch && m_depth > 8 && m_depth < 16;
    if (!stretch && !m_bigEndian)
        return;
    const std::uint32_t top = (1u << m_depth) - 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = samples + i * 2;
        std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        if (stretch)
            v = (std::min(v, top) * 65535u + top / 2) / top;
        p[0] = std::uint8_t(m_bigEndian ? v >> 8 : v);
        p[1] = std::uint8_t(m_bigEndian ? v : v >> 8);
    }
}

HResult SerWriter::Close()
{
    if (!IsOpen())
        return kWrongState;
    // The trailer before the count: a file cut between the two has more bytes
    // past its counted frames than a trailer of that count, which no reader takes
    // for one.
    if (!WriteTrailer())
        Fail(errno);
    bool ok = m_frames == m_countOnDisk || WriteCount(std::int32_t(m_frames));
    if (!ok)
        Fail(errno);
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        Fail(errno);
    }
    m_fd = -1;
    if (m_frames == 0) {
        // A file without frames is no SER file: nothing is left behind.
        QFile::remove(m_path);
        return kFail;
    }
    return ok && m_systemError == 0 ? kOk : kFail;
}

void SerWriter::Abort()
{
    if (!IsOpen())
        return;
    ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_path);
}

} // namespace velcor
