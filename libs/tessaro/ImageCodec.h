#pragma once
// What every format's reader and writer shares: the job records they work on and
// the base class the format table dispatches through.

#include "imaging/LargeBlocks.h"
#include "imaging/PackedDib.h"
#include "libs/tessaro/ImageFileInfo.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tessaro {

using Bytes = std::span<const std::uint8_t>;

// Bytes of a file being written. Growing it leaves the new bytes unset (the writers
// fill every byte they add, and clearing a large file first costs as much again),
// and a large buffer gets huge pages.
template <class T>
struct UninitializedAllocator
{
    using value_type = T;
    template <class U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        void* p = std::malloc(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        AdviseHugePages(p, n * sizeof(T));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const UninitializedAllocator<U>&) const noexcept
    {
        return true;
    }
};
using ByteBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// No decoded image may exceed this many pixels (16384 x 16384).
inline constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;
// Nor claim more output than its input can plausibly expand to: no compression the
// library reads packs more than this many bytes of pixels into one byte of file.
inline constexpr std::uint64_t kMaxExpansion = 4096;
inline constexpr std::uint64_t kExpansionSlack = std::uint64_t(1) << 20;

// Plain messages shared by the readers.
QString TruncatedText();
QString TooLargeText();
QString UnsupportedDepthText();
QString NoMemoryText();

struct DecodeJob
{
    Bytes input;
    bool wantMeasurements = false;   // return an embedded measurement block
    bool imageOnly = false;          // the open flag: skip metadata
    QString extension;               // of the file's name, lower case; empty from memory
    // The input is a read-only mapping of the file: pages given back by
    // ReleaseInput are read from the file again if touched once more.
    bool inputMapped = false;
    ImageFileInfo* info = nullptr;   // metadata goes here (never null)
    int reduceBoxWidth = 0;          // a reader that can may decode reduced to cover this box
    int reduceBoxHeight = 0;

    DibHandle image;
    std::vector<std::uint8_t> measurements;
    bool hasMeasurements = false;
    QString error;

    // Records the first reason of a failure; always false.
    bool Fail(const QString& text);
    // The check every reader makes before allocating an image: positive sizes, the
    // pixel limit, and no more bytes than the input can expand to.
    bool CheckImageSize(std::int64_t width, std::int64_t height, int bitCount);
    // The bytes a reader may allocate for one image's worth of work.
    std::uint64_t MemoryBudget() const;
    // CheckImageSize, then a zeroed image (8-bit images get the grey ramp); null with
    // the error set when it cannot be had.
    PackedDib* CreateImage(std::int64_t width, std::int64_t height, int bitCount);
    void SetMeasurements(const std::uint8_t* data, std::size_t size);
    // Gives the whole pages inside input bytes [offset, offset + size) back to the
    // system when the input is a file's mapping, so that a large file read once
    // does not stay resident beside the picture made from it; does nothing for
    // input in memory (the caller's bytes).
    void ReleaseInput(std::size_t offset, std::size_t size) const;
    void ReleaseInput(const std::uint8_t* begin, const std::uint8_t* end) const;
};

// The input behind a reader that goes through it front to back, given back a
// megabyte at a time.
class InputTrail
{
public:
    explicit InputTrail(const DecodeJob& job) : m_job(job) {}
    // Everything before `offset` has been read.
    void Passed(std::size_t offset);

private:
    const DecodeJob& m_job;
    std::size_t m_released = 0;
};

struct EncodeJob
{
    const PackedDib* image = nullptr;
    const ImageFileInfo* info = nullptr;
    QString extension;               // of the target's name, lower case
    Bytes measurements;              // the block to embed; empty when none
    // A writer that streams (ImageCodec::StreamsToFile) is given the open, empty
    // file here and writes into it as it encodes; every other writer fills output.
    int outputFile = -1;
    ByteBuffer output;
    QString error;

    bool Fail(const QString& text);
    bool OnePlaneWanted() const { return info && info->monoSwitch != 0; }
};

// The bytes of a file in the order a writer makes them: into the job's file
// through a buffer of a megabyte when the save streams, else onto the job's output.
class OutputSink
{
public:
    explicit OutputSink(EncodeJob& job) : m_job(job) {}

    // False when the bytes could not be kept; Error() says why.
    bool Append(const std::uint8_t* data, std::size_t size);
    // Writes what is buffered; false on failure.
    bool Finish();
    QString Error() const;

private:
    bool Flush();

    EncodeJob& m_job;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_written = 0;
    int m_systemError = 0;
    bool m_noMemory = false;
};

class ImageCodec
{
public:
    virtual ~ImageCodec() = default;

    virtual int Format() const = 0;
    // True when the first bytes of a file are this format's signature.
    virtual bool Recognizes(Bytes head) const = 0;
    virtual bool Decode(DecodeJob& job) const = 0;
    virtual bool CanEncode(const PackedDib& image) const;
    virtual bool Encode(EncodeJob& job) const;
    // True when Encode writes a large file straight into EncodeJob::outputFile, so
    // that the whole file is never held in memory.
    virtual bool StreamsToFile() const { return false; }
};

// Resolution helpers: pixels per metre from and to the units files use.
std::int32_t PpmFromDpi(double dpi);
std::int32_t PpmFromDpcm(double dpcm);
double DpcmFromPpm(std::int32_t ppm);

// Little-endian and big-endian reads from a byte pointer.
inline std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}
template <class Buffer>
void PutLe16(Buffer& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
template <class Buffer>
void PutLe32(Buffer& out, std::uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

} // namespace tessaro
