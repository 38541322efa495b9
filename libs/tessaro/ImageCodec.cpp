/*
 * Holds the limits, error handling and buffered output that the format codecs share. A reader
 * passes its claimed size through CheckImageSize or CreateImage before it allocates, and hands
 * input it has finished with back through ReleaseInput or an InputTrail. A writer sends its bytes
 * through OutputSink::Append in file order and must call Finish at the end, or the last buffered
 * part never reaches the file. Failures are returned as false or null, with the reason kept in the
 * job or the sink.
 */
#include "libs/tessaro/ImageCodec.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessaro {

QString TruncatedText() { return QStringLiteral("truncated"); }
QString TooLargeText() { return QStringLiteral("image too large"); }
QString UnsupportedDepthText() { return QStringLiteral("unsupported bit depth"); }
QString NoMemoryText() { return QStringLiteral("not enough memory"); }

// Keeps the first text, so a general message from an outer caller cannot replace the specific one.
// Returning false lets callers write "return job.Fail(...)".
bool DecodeJob::Fail(const QString& text)
{
    if (error.isEmpty())
        error = text;
    return false;
}

// Input of 1000 bytes allows 1000 * 4096 + 1048576 = 5144576 bytes. The slack lets tiny files hold
// modest images, and a product that would overflow is held at the maximum.
std::uint64_t DecodeJob::MemoryBudget() const
{
    const std::uint64_t n = input.size();
    if (n > (std::numeric_limits<std::uint64_t>::max() - kExpansionSlack) / kMaxExpansion)
        return std::numeric_limits<std::uint64_t>::max();
    return n * kMaxExpansion + kExpansionSlack;
}

bool DecodeJob::CheckImageSize(std::int64_t width, std::int64_t height, int bitCount)
{
    if (width <= 0 || height <= 0)
        return Fail(QStringLiteral("invalid image size"));
    // Each side is tested alone first, so both are at most 2^28 and their product cannot overflow.
    if (width > std::int64_t(kMaxPixels) || height > std::int64_t(kMaxPixels) ||
        std::uint64_t(width) * std::uint64_t(height) > kMaxPixels)
        return Fail(TooLargeText());
    // More bytes than the input could expand to means that the file is cut short or its header is
    // wrong, so this is reported as truncated.
    const std::uint64_t bytes = std::uint64_t(DibStride(width, bitCount)) * std::uint64_t(height);
    if (bytes > MemoryBudget())
        return Fail(TruncatedText());
    return true;
}

PackedDib* DecodeJob::CreateImage(std::int64_t width, std::int64_t height, int bitCount)
{
    if (!CheckImageSize(width, height, bitCount))
        return nullptr;
    PackedDib* dib = DibCreate(int(width), int(height), bitCount);
    if (!dib)
        Fail(NoMemoryText());
    return dib;
}

void DecodeJob::SetMeasurements(const std::uint8_t* data, std::size_t size)
{
    // Without a request, or for an empty block, hasMeasurements stays as it was.
    if (!wantMeasurements || size == 0)
        return;
    measurements.assign(data, data + size);
    hasMeasurements = true;
}

namespace {

std::uintptr_t PageSize()
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

void DecodeJob::ReleaseInput(std::size_t offset, std::size_t size) const
{
    if (!inputMapped || offset >= input.size())
        return;
    size = std::min(size, input.size() - offset);
    // Only pages wholly inside the range: the ones at its edges may hold bytes
    // still to be read.
    const std::uintptr_t page = PageSize();
    // The start is rounded up and the end down to page borders. With 4096-byte pages, a start at
    // address 5000 and a size of 10000, first is 8192 and last is 12288, so one page is released.
    const auto begin = reinterpret_cast<std::uintptr_t>(input.data() + offset);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void DecodeJob::ReleaseInput(const std::uint8_t* begin, const std::uint8_t* end) const
{
    // A range that is empty or not wholly inside the input is ignored.
    if (begin >= input.data() && end > begin && end <= input.data() + input.size())
        ReleaseInput(std::size_t(begin - input.data()), std::size_t(end - begin));
}

// Waits until a megabyte has gathered, so that a reader can call this after every row without a
// system call each time.
void InputTrail::Passed(std::size_t offset)
{
    constexpr std::size_t kStep = std::size_t(1) << 20;
    if (offset < m_released + kStep)
        return;
    m_job.ReleaseInput(m_released, offset - m_released);
    // The page the offset falls in is given back with the next stretch.
    const auto at = reinterpret_cast<std::uintptr_t>(m_job.input.data() + offset);
    m_released = offset - std::size_t(at % PageSize());
}

namespace {
constexpr std::size_t kSinkBuffer = std::size_t(1) << 20;
}

// Without an output file the bytes go straight to job.output. Otherwise small pieces gather in
// m_buffer, and a piece of a megabyte or more is written at once.
bool OutputSink::Append(const std::uint8_t* data, std::size_t size)
{
    try {
        if (m_job.outputFile < 0) {
            m_job.output.insert(m_job.output.end(), data, data + size);
            return true;
        }
        if (m_buffer.capacity() < kSinkBuffer)
            m_buffer.reserve(kSinkBuffer);
        // What is buffered goes out before a piece that does not fit, which keeps the file in
        // order and the buffer within its reserved size.
        if (m_buffer.size() + size > kSinkBuffer && !Flush())
            return false;
        if (size >= kSinkBuffer) {
            m_buffer.assign(data, data + size);
            return Flush();
        }
        m_buffer.insert(m_buffer.end(), data, data + size);
        return true;
    } catch (...) {
        // A failed allocation turns into a plain false, with the reason kept for Error().
        m_noMemory = true;
        return false;
    }
}

bool OutputSink::Flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        // A write may take only part of the data, so the loop continues from done. m_written is
        // the file offset of the buffer's first byte.
        const ssize_t n = ::pwrite(m_job.outputFile, m_buffer.data() + done, m_buffer.size() - done,
                                   off_t(m_written + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno; it is treated as EIO so that the loop cannot run
        // forever.
        if (n <= 0) {
            m_systemError = n < 0 ? errno : EIO;
            return false;
        }
        done += std::size_t(n);
    }
    m_written += done;
    m_buffer.clear();
    return true;
}

bool OutputSink::Finish()
{
    return m_job.outputFile < 0 || Flush();
}

QString OutputSink::Error() const
{
    if (m_systemError != 0)
        return QStringLiteral("cannot write the file: %1").arg(QString::fromLocal8Bit(std::strerror(m_systemError)));
    return m_noMemory ? NoMemoryText() : QString();
}

bool EncodeJob::Fail(const QString& text)
{
    if (error.isEmpty())
        error = text;
    return false;
}

// This and Encode are the defaults for read-only formats; the GIF codec overrides neither.
bool ImageCodec::CanEncode(const PackedDib&) const
{
    return false;
}

bool ImageCodec::Encode(EncodeJob& job) const
{
    return job.Fail(QStringLiteral("this format cannot be written"));
}

// 300 dpi gives 11811 pixels per metre. The negated test also catches NaN, and the upper limit
// keeps the result within 32 bits; 0 means no resolution.
std::int32_t PpmFromDpi(double dpi)
{
    if (!(dpi > 0) || dpi > 1e7)
        return 0;
    return std::int32_t(std::lround(dpi / 0.0254));
}

std::int32_t PpmFromDpcm(double dpcm)
{
    if (!(dpcm > 0) || dpcm > 1e7)
        return 0;
    return std::int32_t(std::lround(dpcm * 100.0));
}

double DpcmFromPpm(std::int32_t ppm)
{
    return ppm > 0 ? ppm / 100.0 : 0.0;
}

} // namespace tessaro
