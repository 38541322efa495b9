#include "libs/velcor/record/AviFinish.h"

#include "platform/PositionalIo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velcor {

namespace {

// The header chunks of an AVI file are all in its first bytes; this is ample for
// what FFmpeg writes (the OpenDML index space included).
constexpr std::size_t kHeaderBytes = 1 << 20;

bool Is(const std::uint8_t* p, const char* fourcc)
{
    return std::memcmp(p, fourcc, 4) == 0;
}

std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Where the fields live: file offsets of the chunks' data, 0 when absent.
struct Layout
{
    std::uint64_t avih = 0;
    std::uint64_t strh = 0;   // the first video stream's
    std::uint64_t dmlh = 0;
    std::uint64_t movi = 0;   // the movi list's own header ("LIST")
};

// Walks the chunks of [begin, end) of the header, into hdrl's lists, until movi.
bool Walk(const std::vector<std::uint8_t>& h, std::size_t begin, std::size_t end, Layout& out)
{
    std::size_t at = begin;
    while (at + 8 <= end) {
        const std::uint8_t* c = h.data() + at;
        const std::uint32_t size = U32(c + 4);
        if (Is(c, "LIST")) {
            if (at + 12 > end)
                return false;
            if (Is(c + 8, "movi")) {
                out.movi = at;
                return true;
            }
            // A list whose size runs past the header read (or is unknown) is walked
            // up to what was read.
            const std::size_t inner = std::min<std::size_t>(end, at + 8 + std::size_t(size));
            if (Walk(h, at + 12, inner, out) && out.movi)
                return true;
        } else if (Is(c, "avih") && size >= 56 && at + 8 + 56 <= end) {
            out.avih = at + 8;
        } else if (Is(c, "strh") && size >= 36 && at + 8 + 36 <= end && !out.strh && Is(c + 8, "vids")) {
            out.strh = at + 8;
        } else if (Is(c, "dmlh") && size >= 4 && at + 12 <= end) {
            out.dmlh = at + 8;
        }
        at += 8 + std::size_t(size) + (size & 1);
    }
    return true;
}

bool Put(int fd, std::uint64_t offset, std::uint32_t value)
{
    std::uint8_t b[4];
    PutU32(b, value);
    return WriteFullyAt(fd, b, 4, offset);
}

// The legacy index of the frames in the movi list: every chunk of stream 0, each a
// key frame (MJPEG and uncompressed frames stand alone).
std::vector<std::uint8_t> IndexOf(int fd, std::uint64_t movi, std::uint64_t end)
{
    std::vector<std::uint8_t> index(8);
    std::memcpy(index.data(), "idx1", 4);
    const std::uint64_t base = movi + 8; // offsets count from the "movi" fourcc
    std::uint64_t at = movi + 12;
    std::uint8_t c[8];
    while (at + 8 <= end && ReadFullyAt(fd, c, 8, at)) {
        const std::uint32_t size = U32(c + 4);
        if (at + 8 + size > end)
            break;
        if (c[0] == '0' && c[1] == '0' && (c[2] == 'd' || c[2] == 'w')) {
            std::uint8_t e[16];
            std::memcpy(e, c, 4);
            PutU32(e + 4, 0x10); // a key frame
            PutU32(e + 8, std::uint32_t(at - base));
            PutU32(e + 12, size);
            index.insert(index.end(), e, e + 16);
        }
        at += 8 + size + (size & 1);
    }
    PutU32(index.data() + 4, std::uint32_t(index.size() - 8));
    return index;
}

} // namespace

int FinishAviFile(const char* path, const AviFinish& finish)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    std::vector<std::uint8_t> header(std::size_t(std::min<std::uint64_t>(size, kHeaderBytes)));
    Layout at;
    if (header.size() < 12 || !ReadFullyAt(fd, header.data(), header.size(), 0) || !Is(header.data(), "RIFF")
        || !Is(header.data() + 8, "AVI ") || !Walk(header, 12, header.size(), at) || !at.avih || !at.movi) {
        ::close(fd);
        return EINVAL;
    }
    bool ok = true;
    if (finish.framesPerSecond > 0 && std::isfinite(finish.framesPerSecond)) {
        // The rate in thousandths of a frame a second, and the time of a frame.
        const double rate = std::clamp(finish.framesPerSecond, 0.001, 1e6);
        ok = ok && Put(fd, at.avih, std::uint32_t(std::lround(1e6 / rate)));
        if (at.strh) {
            ok = ok && Put(fd, at.strh + 20, 1000);
            ok = ok && Put(fd, at.strh + 24, std::uint32_t(std::llround(rate * 1000)));
        }
    }
    if (finish.unfinished && size <= 0xFFFFFFFFull) {
        const std::uint32_t frames = std::uint32_t(std::clamp<std::int64_t>(finish.frames, 0, 0xFFFFFFFF));
        // The counts and sizes first: they need no room, and make the file whole
        // for every player that reads the headers, with or without an index.
        ok = ok && Put(fd, at.avih + 16, frames);
        if (at.strh)
            ok = ok && Put(fd, at.strh + 32, frames);
        if (at.dmlh)
            ok = ok && Put(fd, at.dmlh, frames);
        ok = ok && Put(fd, at.movi + 4, std::uint32_t(size - at.movi - 8));
        ok = ok && Put(fd, 4, std::uint32_t(size - 8));
        if (ok) {
            const std::vector<std::uint8_t> index = IndexOf(fd, at.movi, size);
            if (index.size() > 8 && size + index.size() <= 0xFFFFFFFFull) {
                if (WriteFullyAt(fd, index.data(), index.size(), size)) {
                    Put(fd, 4, std::uint32_t(size + index.size() - 8));
                    std::uint8_t flags[4];
                    if (ReadFullyAt(fd, flags, 4, at.avih + 12))
                        Put(fd, at.avih + 12, U32(flags) | 0x10); // AVIF_HASINDEX
                } else if (::ftruncate(fd, off_t(size)) != 0) {
                    ok = false; // the index could not be written, nor taken back
                }
            }
        }
    }
    const int error = ok ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && ok)
        return errno;
    return error;
}

} // namespace velcor
