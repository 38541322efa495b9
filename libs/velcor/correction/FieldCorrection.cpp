/*
 * Averages captured frames into a reference picture and corrects live frames with it, either by
 * subtracting it or by scaling with per-sample gains. BeginCapture arms a capture, Accumulate sums
 * frames until the target is reached, and Finish turns the sums into averages, plus gains for a
 * flat field, and switches the correction on. Apply then works in place on frames whose size and
 * depth match the data. Import and Export move the same data through files, a bitmap for dark and
 * the ffc layout for flat. One mutex guards all the changing state, so the frame thread and the
 * callers that start, switch, load or save may overlap.
 */
#include "libs/velcor/correction/FieldCorrection.h"

#include "imaging/PackedDib.h"
#include "libs/velcor/core/ResultCodes.h"
#include "platform/BinaryIo.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace velcor {

namespace {
constexpr HResult kNotFound = HResult(0x80070002u);
constexpr char kFfcMagic[8] = {'V', 'C', 'F', 'F', 'C', 0, 0, 1};
// The 8 magic bytes are followed by width, height and sample bits as 4-byte integers, so the
// samples begin at byte 20.
constexpr int kFfcHeader = 8 + 12;
constexpr int kMd5Bytes = 16;

// Sample c (0 B, 1 G, 2 R) of pixel x in a frame row.
inline std::uint32_t SampleAt(const std::uint8_t* row, int bits, int i)
{
    // The index counts samples, not pixels: i = x * 3 + c, so green of pixel 2 is index 7. Any
    // depth other than 8 is read as 16-bit words.
    return bits == 8 ? row[i] : reinterpret_cast<const std::uint16_t*>(row)[i];
}

// Turns the step at which saving failed into a result code. A file that cannot be opened is
// reported as access denied, a failure at a later step as a general failure.
HResult WriteWhole(const QString& path, const QByteArray& bytes)
{
    switch (SaveWholeFile(path, bytes).failedAt) {
    case SaveStep::None:
        return kOk;
    case SaveStep::Open:
        return kAccessDenied;
    default:
        return kFail;
    }
}
} // namespace

// Averages already in use are left alone, so Apply goes on correcting with the old data until
// Finish replaces it. The emptied sum makes the next Accumulate take its sizes from the frame it
// gets. A request for 0 frames becomes 1, which also keeps the divisor in Finish above zero.
void FieldCorrection::BeginCapture(int frames)
{
    std::lock_guard lock(m_mutex);
    m_target = std::clamp(frames, 1, 99);
    m_taken = 0;
    m_sum.clear();
    m_captureWidth = m_captureHeight = m_captureBits = 0;
}

bool FieldCorrection::IsCapturing() const
{
    std::lock_guard lock(m_mutex);
    return m_target > 0;
}

// Returns a Progress with counted false when no capture runs. The lock is held for the whole
// frame, and the call that adds the last frame also runs Finish before it returns.
FieldCorrection::Progress FieldCorrection::Accumulate(const Picture& frame)
{
    std::lock_guard lock(m_mutex);
    Progress p;
    if (m_target <= 0)
        return p;
    const int w = frame.Width(), h = frame.Height(), bits = frame.BitsPerChannel();
    // A change of size or depth drops what was summed but keeps the target: with 5 of 10 frames
    // taken, the first frame of the new size reports 1 of 10.
    if (m_sum.empty() || w != m_captureWidth || h != m_captureHeight || bits != m_captureBits) {
        // The first frame (or a size change) starts the average afresh.
        m_captureWidth = w;
        m_captureHeight = h;
        m_captureBits = bits;
        m_taken = 0;
        // 32 bits are enough for a sum: 99 frames of 65535 come to 6,487,965.
        m_sum.assign(std::size_t(w) * h * 3, 0);
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = frame.Row(y);
        // The sums are packed without row padding, so their row start is computed from the width
        // while the picture supplies its own row address.
        std::uint32_t* sum = m_sum.data() + std::size_t(y) * w * 3;
        for (int i = 0; i < w * 3; ++i)
            sum[i] += SampleAt(row, bits, i);
    }
    ++m_taken;
    p.counted = true;
    p.done = m_taken;
    // Copied before Finish runs, because Finish sets m_target to 0.
    p.total = m_target;
    if (m_taken >= m_target) {
        Finish();
        p.finished = true;
    }
    return p;
}

// Needs the lock held and m_taken at least 1. It publishes the capture's size and depth together
// with the averages, ends the capture by clearing m_target, and switches the correction on even if
// it was off before.
void FieldCorrection::Finish()
{
    m_width = m_captureWidth;
    m_height = m_captureHeight;
    m_bits = m_captureBits;
    m_data.resize(m_sum.size());
    // Half the divisor is added first so that the division rounds to nearest: a sum of 302 over 3
    // frames gives 303 / 3 = 101, not 100.
    for (std::size_t i = 0; i < m_sum.size(); ++i)
        m_data[i] = std::uint16_t((m_sum[i] + std::uint32_t(m_taken) / 2) / std::uint32_t(m_taken));
    // clear alone would keep the buffer's capacity, which is 12 bytes a pixel.
    m_sum.clear();
    m_sum.shrink_to_fit();
    m_target = 0;
    m_enabled = true;
    if (m_kind == Kind::Flat) {
        // Each channel is scaled back to its own mean.
        std::uint64_t mean[3] = {0, 0, 0};
        // The totals need 64 bits: 70,000 full-scale 16-bit samples already exceed 32 bits.
        const std::size_t pixels = std::size_t(m_width) * m_height;
        for (std::size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c)
                mean[c] += m_data[i * 3 + c];
        m_flatGain.resize(m_data.size());
        for (std::size_t i = 0; i < m_data.size(); ++i) {
            const std::uint64_t m = mean[i % 3] / std::max<std::size_t>(1, pixels);
            // A gain of 4096 means 1.0. With a mean of 120, a sample averaging 100 gets 120 * 4096
            // / 100 = 4915. A zero average is divided as 1, and the cap of 16 times keeps nearly
            // black spots from being blown up without limit.
            m_flatGain[i] = std::uint32_t(std::min<std::uint64_t>(m * 4096 / std::max<std::uint16_t>(1, m_data[i]), 16u * 4096));
        }
    }
}

// A frame of another size or depth passes through unchanged. The lock is held until the last row,
// so the data and gains cannot be swapped in the middle of a frame.
void FieldCorrection::Apply(Picture& frame) const
{
    std::lock_guard lock(m_mutex);
    if (!m_enabled || m_bits == 0 || frame.Width() != m_width || frame.Height() != m_height ||
        frame.BitsPerChannel() != m_bits)
        return;
    const int n = m_width * 3;
    const std::uint32_t maxValue = m_bits == 8 ? 255u : 65535u;
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = frame.Row(y);
        const std::size_t base = std::size_t(y) * n;
        if (m_kind == Kind::Dark) {
            // Subtraction stops at zero: a sample of 10 with a dark value of 12 becomes 0, where a
            // plain 8-bit result would wrap to 254.
            const std::uint16_t* dark = m_data.data() + base;
            if (m_bits == 8) {
                for (int i = 0; i < n; ++i)
                    row[i] = std::uint8_t(row[i] > dark[i] ? row[i] - dark[i] : 0);
            } else {
                auto* q = reinterpret_cast<std::uint16_t*>(row);
                for (int i = 0; i < n; ++i)
                    q[i] = std::uint16_t(q[i] > dark[i] ? q[i] - dark[i] : 0);
            }
        } else {
            // Adding 2048, half a unit, before the shift rounds to nearest: 100 with gain 4915
            // gives 493548 >> 12 = 120. Results above full scale are held there, so 200 at gain
            // 8192 gives 255 and not 400.
            const std::uint32_t* gain = m_flatGain.data() + base;
            if (m_bits == 8) {
                for (int i = 0; i < n; ++i)
                    row[i] = std::uint8_t(std::min<std::uint32_t>((row[i] * gain[i] + 2048) >> 12, maxValue));
            } else {
                auto* q = reinterpret_cast<std::uint16_t*>(row);
                for (int i = 0; i < n; ++i)
                    q[i] = std::uint16_t(std::min<std::uint64_t>((std::uint64_t(q[i]) * gain[i] + 2048) >> 12, maxValue));
            }
        }
    }
}

void FieldCorrection::NoteFrameSize(int width, int height)
{
    std::lock_guard lock(m_mutex);
    m_frameWidth = width;
    m_frameHeight = height;
}

void FieldCorrection::Enable(bool on)
{
    std::lock_guard lock(m_mutex);
    m_enabled = on;
}

// The switch may be on while there is nothing to apply, so data is required as well.
bool FieldCorrection::IsEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled && m_bits != 0;
}

bool FieldCorrection::HasData() const
{
    std::lock_guard lock(m_mutex);
    return m_bits != 0;
}

// With data in use and 3 of 10 frames taken the word is 0x000A0301. The upper fields stay zero
// when no capture runs.
int FieldCorrection::StateWord() const
{
    std::lock_guard lock(m_mutex);
    int word = m_bits == 0 ? 0 : (m_enabled ? 1 : 2);
    if (m_target > 0)
        word |= (std::min(m_taken, 255) << 8) | (std::min(m_target, 255) << 16);
    return word;
}

// The kind of the correction chooses the parser, not the file's extension. Existence is tested
// before opening so that a missing file and an unreadable one give different codes.
HResult FieldCorrection::Import(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return kNotFound;
    if (!file.open(QIODevice::ReadOnly))
        return kAccessDenied;
    // Correction data is at most a few hundred megabytes; anything larger is not ours.
    if (file.size() > (qint64(1) << 31))
        return kInvalidArg;
    const QByteArray bytes = file.readAll();
    return m_kind == Kind::Dark ? ImportBitmap(bytes) : ImportFfc(bytes);
}

HResult FieldCorrection::Export(const QString& path) const
{
    // The file image is built under the lock and written after its release, so a slow disk does
    // not hold up the frame thread.
    QByteArray bytes;
    {
        std::lock_guard lock(m_mutex);
        if (m_bits == 0)
            return kWrongState;
        bytes = m_kind == Kind::Dark ? ExportBitmap() : ExportFfc();
    }
    return WriteWhole(path, bytes);
}

// Needs the lock held and data present. Builds a 54-byte header, 14 bytes for the file and 40 for
// the picture, and then the rows.
QByteArray FieldCorrection::ExportBitmap() const
{
    const int bitCount = m_bits == 8 ? 24 : 48;
    const std::size_t stride = DibStride(m_width, bitCount);
    const std::uint32_t pixelBytes = std::uint32_t(stride * m_height);
    BinaryWriter b;
    b.WriteBytes("BM", 2);
    b.Write(54 + pixelBytes);
    b.Write(std::uint32_t(0));
    b.Write(std::uint32_t(54));
    b.Write(std::uint32_t(40));
    b.Write(std::int32_t(m_width));
    b.Write(std::int32_t(m_height));
    b.Write(std::uint16_t(1));
    b.Write(std::uint16_t(bitCount));
    b.Write(std::uint32_t(0));
    b.Write(pixelBytes);
    b.WriteZeros(16);
    // Zero-filled at full stride, so the padding after the last sample stays zero.
    QByteArray row(int(stride), '\0');
    // A positive height in the header means bottom row first, while m_data is kept top row first.
    for (int y = m_height - 1; y >= 0; --y) {
        const std::uint16_t* src = m_data.data() + std::size_t(y) * m_width * 3;
        for (int i = 0; i < m_width * 3; ++i) {
            if (bitCount == 24)
                row[i] = char(src[i]);
            else
                std::memcpy(row.data() + i * 2, &src[i], 2);
        }
        b.WriteBytes(row);
    }
    return b.Take();
}

// Reads the layout ExportBitmap writes: uncompressed, 24 or 48 bits, bottom row first. Everything
// is parsed into a local buffer and swapped in at the end, so a refused file leaves the current
// data untouched.
HResult FieldCorrection::ImportBitmap(const QByteArray& bytes)
{
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return kFail;
    BinaryReader header(bytes);
    // Skips the signature, file size and reserved words to reach the pixel offset.
    header.Skip(10);
    const auto offset = header.Get<std::uint32_t>();
    const auto headerSize = header.Get<std::uint32_t>();
    const auto width = header.Get<std::int32_t>();
    const auto height = header.Get<std::int32_t>();
    const auto planes = header.Get<std::uint16_t>();
    const auto bitCount = header.Get<std::uint16_t>();
    const auto compression = header.Get<std::uint32_t>();
    if (headerSize != 40 || planes != 1 || compression != 0 || (bitCount != 24 && bitCount != 48) || width <= 0 ||
        height <= 0 || width > 65536 || height > 65536)
        return kFail;
    const std::size_t stride = DibStride(width, bitCount);
    // Checked before the samples are allocated, so the header cannot claim more rows than the file
    // holds.
    if (offset < 54 || std::size_t(bytes.size()) < offset + stride * std::size_t(height))
        return kFail;
    std::vector<std::uint16_t> data(std::size_t(width) * height * 3);
    const char* p = bytes.constData();
    for (int y = 0; y < height; ++y) {
        const char* row = p + offset + stride * std::size_t(height - 1 - y);
        std::uint16_t* dst = data.data() + std::size_t(y) * width * 3;
        for (int i = 0; i < width * 3; ++i) {
            if (bitCount == 24)
                dst[i] = std::uint8_t(row[i]);
            else
                std::memcpy(&dst[i], row + i * 2, 2);
        }
    }
    std::lock_guard lock(m_mutex);
    // The data must fit the frames the source delivers now (when it has shown any).
    if (m_frameWidth && (width != m_frameWidth || height != m_frameHeight))
        return kInvalidArg;
    m_width = width;
    m_height = height;
    m_bits = bitCount == 24 ? 8 : 16;
    m_data = std::move(data);
    m_enabled = true;
    return kOk;
}

QByteArray FieldCorrection::ExportFfc() const
{
    BinaryWriter b;
    b.WriteBytes(kFfcMagic, 8);
    b.Write(std::int32_t(m_width));
    b.Write(std::int32_t(m_height));
    b.Write(std::int32_t(m_bits));
    b.WriteBytes(m_data.data(), qsizetype(m_data.size() * 2));
    // The digest covers what has been written so far, header and samples, so it must stay the last
    // write.
    b.WriteBytes(QCryptographicHash::hash(b.Data(), QCryptographicHash::Md5));
    return b.Take();
}

HResult FieldCorrection::ImportFfc(const QByteArray& bytes)
{
    if (bytes.size() < kFfcHeader + kMd5Bytes || std::memcmp(bytes.constData(), kFfcMagic, 8) != 0)
        return kFail;
    const QByteArray body = bytes.left(bytes.size() - kMd5Bytes);
    if (QCryptographicHash::hash(body, QCryptographicHash::Md5) != bytes.right(kMd5Bytes))
        return kFail;
    BinaryReader header(bytes);
    header.Skip(8);
    const auto width = header.Get<std::int32_t>();
    const auto height = header.Get<std::int32_t>();
    const auto bits = header.Get<std::int32_t>();
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536 || (bits != 8 && bits != 16))
        return kFail;
    const std::size_t samples = std::size_t(width) * height * 3;
    // The length must match exactly: a 2 x 1 picture has 6 samples, so 20 + 12 bytes of body and
    // 16 of digest make 48.
    if (std::size_t(body.size()) != kFfcHeader + samples * 2)
        return kFail;
    std::lock_guard lock(m_mutex);
    if (m_frameWidth && (width != m_frameWidth || height != m_frameHeight))
        return kInvalidArg;
    m_width = width;
    m_height = height;
    m_bits = bits;
    m_data.resize(samples);
    std::memcpy(m_data.data(), bytes.constData() + kFfcHeader, samples * 2);
    // Rebuild the gains from the averages, as a capture does.
    m_captureWidth = width;
    m_captureHeight = height;
    m_captureBits = bits;
    // The averages are passed off as the sum of one frame, so Finish divides by 1 and reproduces
    // them while computing the gains. It also ends a capture that was running.
    m_sum.assign(m_data.begin(), m_data.end());
    m_taken = 1;
    Finish();
    return kOk;
}

} // namespace velcor
