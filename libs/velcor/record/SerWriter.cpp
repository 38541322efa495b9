#include "libs/velcor/record/SerWriter.h"

#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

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

// Anything but 0 counts as 1, as does a value that is missing or not a number.
bool SettingOn(const QString& name)
{
    return LibrarySettings::Instance().Int(name, 1) != 0;
}
} // namespace

SerWriter::~SerWriter() { Abort(); }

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
    Put64(h, 162, m_startTicks);
    Put64(h, 170, Ticks(QDateTime::currentDateTimeUtc()));
    return h;
}

HResult SerWriter::Open(const QString& path, const VideoFrame& first, bool grey, const QString& instrument)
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
    const QDateTime now = QDateTime::currentDateTime();
    m_startTicks = Ticks(now) + std::int64_t(now.offsetFromUtc()) * 10000000;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return kAccessDenied;
    if (m_file.write(Header(0)) != kHeaderSize) {
        Abort();
        return kFail;
    }
    return kOk;
}

HResult SerWriter::Write(const VideoFrame& frame)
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
    if (m_file.write(reinterpret_cast<const char*>(m_buffer.data()), qint64(size)) != qint64(size))
        return kFail;
    ++m_frames;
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
    bool ok = m_file.seek(0) && m_file.write(Header(std::int32_t(m_frames))) == kHeaderSize;
    ok = m_file.flush() && ok;
    m_file.close();
    if (!ok || m_frames == 0) {
        // A file without frames is no SER file: nothing is left behind.
        QFile::remove(m_path);
        return kFail;
    }
    return kOk;
}

void SerWriter::Abort()
{
    if (!IsOpen())
        return;
    m_file.close();
    QFile::remove(m_path);
}

} // namespace velcor
