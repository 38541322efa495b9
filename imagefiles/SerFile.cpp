#include "imagefiles/SerFile.h"

#include "platform/PositionalIo.h"

#include "imaging/LargeBlocks.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kHeaderSize = 178;
constexpr int kMinimumSide = 8;
constexpr int kSerFileMaximumSide = 8192;
// The most the frame mover holds at once: large blocks keep the number of system
// calls low on big movies without holding much of them in memory.
constexpr std::int64_t kMoveBlock = 64 * 1024 * 1024;

std::atomic<WrenloxDeBayerV2Fn> g_demosaic{nullptr};

// The open descriptor of a state's file and the path it was opened by; closed
// with the last reference.
struct SerHandle
{
    SerHandle(int descriptor, QString name) : fd(descriptor), path(std::move(name)) {}
    ~SerHandle() { ::close(fd); }
    SerHandle(const SerHandle&) = delete;
    SerHandle& operator=(const SerHandle&) = delete;
    int fd;
    QString path;
};

std::int32_t Int32At(const std::uint8_t* bytes, std::size_t offset)
{
    return std::int32_t(std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8
                        | std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24);
}

void PutInt32(std::uint8_t* bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
}

bool Truncate(int fd, std::int64_t size)
{
    int result;
    do {
        result = ::ftruncate(fd, off_t(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The pattern code the SDK demosaics a bottom-up buffer with, for each colour id.
std::uint32_t PatternCode(std::int32_t colourId)
{
    switch (colourId) {
    case 8: return camsdk::kFourCcGrbg;
    case 9: return camsdk::kFourCcBggr;
    case 10: return camsdk::kFourCcRggb;
    case 11: return camsdk::kFourCcGbrg;
    default: return camsdk::kFourCcMono;
    }
}

bool IsSupportedColour(std::int32_t colourId) { return colourId == 0 || (colourId >= 8 && colourId <= 11); }

void SwapSampleBytes(std::uint8_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::swap(samples[2 * i], samples[2 * i + 1]);
}

// Reads the rows [first, last) of `height` rows stored top row first at `offset`
// into a bottom-up buffer: the rows land in reversed order straight from the
// file, many rows a call.
bool ReadRowsReversed(int fd, std::uint8_t* samples, std::size_t rowBytes, int height, std::int64_t offset, int first,
                      int last)
{
    constexpr int kBatch = 512;
    iovec parts[kBatch];
    for (; first < last; first += kBatch) {
        const int count = std::min(kBatch, last - first);
        for (int k = 0; k < count; ++k) {
            parts[k].iov_base = samples + std::size_t(height - 1 - (first + k)) * rowBytes;
            parts[k].iov_len = rowBytes;
        }
        const std::int64_t at = offset + std::int64_t(first) * std::int64_t(rowBytes);
        const std::int64_t wanted = std::int64_t(count) * std::int64_t(rowBytes);
        ssize_t n;
        do {
            n = ::preadv(fd, parts, count, off_t(at));
        } while (n < 0 && errno == EINTR);
        if (n == wanted)
            continue;
        // A short read: row by row, which goes on after partial transfers.
        for (int k = 0; k < count; ++k)
            if (!ReadFullyAt(fd, parts[k].iov_base, rowBytes, std::uint64_t(at) + std::uint64_t(k) * rowBytes))
                return false;
    }
    return true;
}

// The whole frame on the calling thread. Reading it in bands on other threads
// gained little on a quiet machine (a copy out of the page cache is fast next to
// the demosaicing) and lost much on a busy one, where each new thread waited for a
// turn on a core before it could start: stepping was slower than one read.
bool ReadFrameRows(int fd, std::uint8_t* samples, std::size_t rowBytes, int height, std::int64_t offset)
{
    return ReadRowsReversed(fd, samples, rowBytes, height, offset, 0, height);
}

// Without the SDK every raw sample becomes a grey pixel of the same value.
void FillGrey(PackedDib* image, const std::uint8_t* raw, int width, int height, int bytesPerSample)
{
    // Rows in storage order: the raw buffer is bottom-up like the image.
    const std::size_t stride = DibStride(image);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = DibBits(image) + std::size_t(y) * stride;
        const std::uint8_t* in = raw + std::size_t(y) * std::size_t(width) * std::size_t(bytesPerSample);
        if (bytesPerSample == 1) {
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        } else {
            for (int x = 0; x < width; ++x, out += 6)
                for (int c = 0; c < 3; ++c) {
                    out[2 * c] = in[2 * x];
                    out[2 * c + 1] = in[2 * x + 1];
                }
        }
    }
}

int Flock(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Viewing needs no write access: the movie opens read-only under a shared lock, so
// that a movie on read-only media or one another program still writes opens too.
// A view that deletes frames takes the exclusive lock, which the shared locks of
// other views refuse.
int OpenShared(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies `size` bytes from `in` at `from` to `out` at `to`. Holes of a sparse
// movie stay holes: the caller sets the new file's size at the end.
bool CopyRange(int in, std::int64_t from, int out, std::int64_t to, std::int64_t size, char* buffer,
               std::int64_t bufferSize)
{
    while (size > 0) {
        const std::int64_t chunk = std::min(size, bufferSize);
        const off_t data = ::lseek(in, off_t(from), SEEK_DATA);
        const bool hole = (data < 0 && errno == ENXIO) || (data >= 0 && std::int64_t(data) >= from + chunk);
        if (!hole && (!ReadFullyAt(in, buffer, std::size_t(chunk), std::uint64_t(from))
                     || !WriteFullyAt(out, buffer, std::size_t(chunk), std::uint64_t(to))))
            return false;
        from += chunk;
        to += chunk;
        size -= chunk;
    }
    return true;
}

bool SyncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(path.left(std::max<qsizetype>(1, path.lastIndexOf(u'/'))));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void SetSerDemosaic(WrenloxDeBayerV2Fn demosaic) { g_demosaic = demosaic; }

WrenloxDeBayerV2Fn SerDemosaic() { return g_demosaic; }

SerGeometry SerGeometryOf(const SerState& state)
{
    const std::uint8_t* h = state.header.data();
    SerGeometry g;
    g.colourId = Int32At(h, 18);
    g.byteOrder = Int32At(h, 22);
    g.width = Int32At(h, 26);
    g.height = Int32At(h, 30);
    g.depth = Int32At(h, 34);
    g.frameCount = Int32At(h, 38);
    return g;
}

int SerImageBitCount(int depth)
{
    switch (depth) {
    case 8:
    case 10:
    case 12:
    case 14:
    case 16: return 3 * depth;
    default: return depth > 8 ? 48 : 24;
    }
}

int SerFileDescriptor(const SerState& state)
{
    return state.file ? static_cast<const SerHandle*>(state.file.get())->fd : -1;
}

namespace {

// The last tick of 9999-12-31, the latest date the header's clock holds.
constexpr std::int64_t kLastTick = 3155378975999999999LL;

// The trailer of `count` times at `offset` of a file of `size` bytes; empty
// when there is none (see ReadSerFrameTimes).
std::vector<std::int64_t> ReadTrailer(int fd, std::int64_t offset, std::int32_t count, std::int64_t size)
{
    if (count < 1 || size - offset != std::int64_t(count) * 8)
        return {};
    std::vector<std::uint8_t> bytes(std::size_t(count) * 8);
    if (!ReadFullyAt(fd, bytes.data(), bytes.size(), std::uint64_t(offset)))
        return {};
    std::vector<std::int64_t> times(static_cast<std::size_t>(count));
    std::int64_t previous = 1;
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::uint64_t v = 0;
        for (int b = 7; b >= 0; --b)
            v = v << 8 | bytes[i * 8 + std::size_t(b)];
        if (v > std::uint64_t(kLastTick) || std::int64_t(v) < previous)
            return {};
        times[i] = previous = std::int64_t(v);
    }
    return times;
}

} // namespace

std::vector<std::int64_t> ReadSerFrameTimes(const SerState& state)
{
    const int fd = SerFileDescriptor(state);
    struct stat info{};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return {};
    const SerGeometry g = SerGeometryOf(state);
    return ReadTrailer(fd, g.FrameOffset(g.frameCount), g.frameCount, std::int64_t(info.st_size));
}

int ReadSerHeader(const QString& path, SerState* state)
{
    state->Close();
    const int fd = OpenShared(path);
    if (fd < 0)
        return kSerCannotOpen;
    auto handle = std::make_shared<SerHandle>(fd, path);

    std::array<std::uint8_t, 178> header{};
    if (!ReadFullyAt(fd, header.data(), kHeaderSize, 0))
        return kSerInvalid;
    SerState checked;
    checked.header = header;
    SerGeometry g = SerGeometryOf(checked);
    if (std::memcmp(header.data(), "LUCAM-RECORDER", 14) != 0 || g.width < kMinimumSide || g.width > kSerFileMaximumSide
        || g.height < kMinimumSide || g.height > kSerFileMaximumSide || g.frameCount < 0 || g.depth < 1 || g.depth > 16)
        return kSerInvalid;
    if (!IsSupportedColour(g.colourId))
        return kSerUnsupportedColour;
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return kSerInvalid;
    // A count of 0 is what a recording cut before it finished its header leaves:
    // the whole frames in the file count. A count short of the frames there (a
    // recording cut between two header updates) is taken as it stands.
    if (g.frameCount == 0)
        g.frameCount = std::int32_t(std::min<std::int64_t>(
            (std::int64_t(info.st_size) - kHeaderSize) / g.FrameBytes(), INT_MAX));
    if (g.frameCount < 1 || std::int64_t(info.st_size) < g.FrameOffset(g.frameCount))
        return kSerInvalid;

    checked.file = std::move(handle);
    checked.frameCount = g.frameCount;
    PutInt32(checked.header.data(), 38, g.frameCount);
    *state = std::move(checked);
    return kSerOk;
}

PackedDib* ReadSerFrame(SerState* state, int which)
{
    if (!state || !state->file || state->frameCount < 1)
        return nullptr;
    std::int64_t index;
    if (which == 0)
        index = 0;
    else if (which == 1)
        index = std::int64_t(state->currentFrame) + 1;
    else if (which == kSerPreviousFrame)
        index = std::int64_t(state->currentFrame) - 1;
    else if (which < 0)
        index = ~which;
    else
        index = state->currentFrame;
    index = std::clamp<std::int64_t>(index, 0, state->frameCount - 1);
    state->currentFrame = int(index);

    const SerGeometry g = SerGeometryOf(*state);
    const int b = g.BytesPerSample();
    const std::size_t rawBytes = std::size_t(g.FrameBytes());
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[rawBytes]);
    // Every pixel is written below, by the demosaicing or else as grey.
    DibHandle image(DibCreateForOverwrite(g.width, g.height, SerImageBitCount(g.depth)));
    if (!raw || !image)
        return nullptr;
    AdviseHugePages(raw.get(), rawBytes); // fewer faults on the first touch
    // The file holds the top row first; the image is bottom-up.
    if (!ReadFrameRows(SerFileDescriptor(*state), raw.get(), std::size_t(g.width) * std::size_t(b), g.height,
                       g.FrameOffset(index)))
        return nullptr;
    if (b == 2 && g.byteOrder != 0)
        SwapSampleBytes(raw.get(), rawBytes / 2);

    const WrenloxDeBayerV2Fn demosaic = g_demosaic;
    const int outBits = b == 2 ? 48 : 24;
    const int rawBits = std::max(8, int(g.depth));
    if (!demosaic
        || demosaic(PatternCode(g.colourId), g.width, g.height, raw.get(), DibBits(image.get()),
                    std::uint8_t(rawBits), std::uint8_t(outBits))
               != 0)
        FillGrey(image.get(), raw.get(), g.width, g.height, b);
    return image.release();
}

bool DeleteSerFrames(SerState* state)
{
    if (!state || !state->file)
        return false;
    auto* handle = static_cast<SerHandle*>(state->file.get());
    const int fd = handle->fd;
    const SerGeometry g = SerGeometryOf(*state);
    const std::int64_t s = g.FrameBytes();
    const std::int32_t count = g.frameCount;
    const std::int64_t current = state->currentFrame;
    // A movie without frames cannot be opened again: the last one stays.
    if (s <= 0 || count < 2 || current < 0 || current >= count)
        return false;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || std::int64_t(info.st_size) < g.FrameOffset(count))
        return false;
    // Only this view may hold the movie while it changes. A refused conversion may
    // have dropped the shared lock: it is taken again.
    auto keepShared = [fd] { Flock(fd, LOCK_SH | LOCK_NB); };
    if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        keepShared();
        return false;
    }

    // The kept frames go to a new file beside the movie, which replaces it only
    // when whole: a crash at any moment leaves the old movie or the new one.
    const QByteArray target = QFile::encodeName(handle->path);
    QByteArray pattern = target + ".XXXXXX";
    const int out = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (out < 0) {
        keepShared();
        return false;
    }
    auto discard = [&] {
        ::close(out);
        ::unlink(pattern.constData());
        keepShared();
        return false;
    };
    ::fchmod(out, info.st_mode & 07777);
    Flock(out, LOCK_EX | LOCK_NB);

    std::array<std::uint8_t, 178> header = state->header;
    PutInt32(header.data(), 38, count - 1);
    const std::int64_t removed = g.FrameOffset(current);
    const std::int64_t after = removed + s;
    // The frames' times lose the removed frame's; other bytes past the frames are
    // kept as they are.
    std::vector<std::int64_t> times = ReadTrailer(fd, g.FrameOffset(count), count, std::int64_t(info.st_size));
    const std::int64_t end = times.empty() ? std::int64_t(info.st_size) : g.FrameOffset(count);
    if (!times.empty())
        times.erase(times.begin() + current);
    std::vector<std::uint8_t> trailer(times.size() * 8);
    for (std::size_t i = 0; i < times.size(); ++i)
        for (int b = 0; b < 8; ++b)
            trailer[i * 8 + std::size_t(b)] = std::uint8_t(std::uint64_t(times[i]) >> (8 * b));
    // Whole frames at a time, but no more than there is to move: a small movie
    // needs no large buffer.
    const std::int64_t moved = std::max(removed - kHeaderSize, end - after);
    const std::int64_t block = std::max(s, std::min(kMoveBlock / s * s, moved));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[std::size_t(block)]);
    if (!buffer)
        return discard();
    if (!WriteFullyAt(out, header.data(), kHeaderSize, 0)
        || !CopyRange(fd, kHeaderSize, out, kHeaderSize, removed - kHeaderSize, buffer.get(), block)
        || !CopyRange(fd, after, out, removed, end - after, buffer.get(), block)
        || (!trailer.empty() && !WriteFullyAt(out, trailer.data(), trailer.size(), std::uint64_t(end - s)))
        || !Truncate(out, end - s + std::int64_t(trailer.size())) || ::fsync(out) != 0)
        return discard();
    if (::rename(pattern.constData(), target.constData()) != 0)
        return discard();
    SyncFolder(handle->path);
    // The view reads the new movie from now on; the old one goes with its
    // descriptor.
    Flock(out, LOCK_SH | LOCK_NB);
    state->file = std::make_shared<SerHandle>(out, handle->path);
    state->header = header;
    state->frameCount = count - 1;
    if (current < count - 1)
        --state->currentFrame; // a later frame moved into place
    return true;
}

PackedDib* LoadSerFirstFrame(const QString& path)
{
    SerState state;
    if (ReadSerHeader(path, &state) != kSerOk)
        return nullptr;
    PackedDib* frame = ReadSerFrame(&state, 0);
    state.Close();
    return frame;
}
