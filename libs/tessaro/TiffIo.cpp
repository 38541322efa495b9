/*
 * Connects libtiff to a memory buffer or a file descriptor through client callbacks, and offers a
 * separate structural check of a TIFF's directories. A TiffFile holds a heap-allocated Stream,
 * whose address libtiff gets both as its I/O handle and as the user pointer of its error handler,
 * so the callbacks share one position and one error state. Each open function registers the tag
 * extender before it opens, since the extender runs while a handle is being set up. Failures
 * collect in the Stream and come out through Error() and Close().
 */
#include "libs/tessaro/TiffIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tessaro {

// Backing store of one handle. A valid fd takes precedence, then output, then input.
struct TiffFile::Stream
{
    Bytes input;
    ByteBuffer* output = nullptr;
    int fd = -1;                  // a file written in place of output
    std::uint64_t fileSize = 0;   // its end, as far as written
    std::uint64_t position = 0;
    std::string error;
    int systemError = 0;          // errno of the first failed file access

    bool ToFile() const { return fd >= 0; }
    std::uint64_t Size() const { return ToFile() ? fileSize : output ? output->size() : input.size(); }
    const std::uint8_t* Data() const { return output ? output->data() : input.data(); }
};

namespace {

// The extender installed before ours, or null. ExtendTags calls it so that tags registered by
// other code keep working.
TIFFExtendProc g_parentExtender = nullptr;

// Teaches every TIFF handle the measurement tag, so it is read and written like
// any other.
void ExtendTags(TIFF* tif)
{
    // With TIFF_VARIABLE2 and the pass-count flag set, TIFFSetField and TIFFGetField take a 32-bit
    // count ahead of the data pointer for this tag.
    static const TIFFFieldInfo kFields[] = {
        {kMeasurementTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("MeasurementBlock")},
    };
    TIFFMergeFieldInfo(tif, kFields, 1);
    if (g_parentExtender)
        g_parentExtender(tif);
}

void RegisterTags()
{
    // Registering twice would return ExtendTags as its own parent, and it would then call itself
    // without end.
    static std::once_flag once;
    std::call_once(once, [] { g_parentExtender = TIFFSetTagExtender(ExtendTags); });
}

// Keeps the first message, cut to 511 characters, because later ones tend to be consequences of
// it. The nonzero return tells libtiff not to pass the error on to its global handler.
int TiffIoOnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* s = static_cast<TiffFile::Stream*>(user);
    if (s->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        s->error = text;
    }
    return 1;
}

// Returning 1 drops the warning before libtiff's default handler can print it.
int TiffIoOnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Positioned reads and writes of a file, whole or failed: a short count only at its
// end (reads) or never (writes).
tsize_t ReadFile(TiffFile::Stream* s, std::uint8_t* buffer, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(s->fd, buffer + done, std::size_t(size - done), off_t(s->position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && s->systemError == 0)
            s->systemError = errno;
        // Zero is the end of the file and is not recorded as an error. A failed read stops here
        // too, with its errno kept, and the bytes read so far are still counted.
        if (n <= 0)
            break;
        done += std::uint64_t(n);
    }
    s->position += done;
    return tsize_t(done);
}

tsize_t WriteFile(TiffFile::Stream* s, const std::uint8_t* buffer, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(s->fd, buffer + done, std::size_t(size - done), off_t(s->position + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves no bytes sets no errno, so EIO stands in for it. Leaving here also
        // keeps the loop from spinning, and position and fileSize stay as they were.
        if (n <= 0) {
            if (s->systemError == 0)
                s->systemError = n < 0 ? errno : EIO;
            return -1;
        }
        done += std::uint64_t(n);
    }
    s->position += size;
    // libtiff goes back to patch offsets it wrote earlier, so the end must not shrink: with
    // fileSize 1000, writing 4 bytes at 4 leaves it at 1000.
    s->fileSize = std::max(s->fileSize, s->position);
    return tsize_t(size);
}

tsize_t ReadProc(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto* s = static_cast<TiffFile::Stream*>(h);
    // The position may lie past the end after a seek. Testing it first keeps the subtractions
    // below from wrapping.
    if (size <= 0 || s->position >= s->Size())
        return 0;
    if (s->ToFile())
        return ReadFile(s, static_cast<std::uint8_t*>(buffer), std::min<std::uint64_t>(std::uint64_t(size), s->Size() - s->position));
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), s->Size() - s->position);
    std::memcpy(buffer, s->Data() + s->position, std::size_t(n));
    s->position += n;
    return tsize_t(n);
}

tsize_t WriteProc(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto* s = static_cast<TiffFile::Stream*>(h);
    if (s->ToFile() && size >= 0)
        return WriteFile(s, static_cast<const std::uint8_t*>(buffer), std::uint64_t(size));
    if (!s->output || size < 0)
        return -1;
    const std::uint64_t end = s->position + std::uint64_t(size);
    try {
        if (end > s->output->size()) {
            // Grows by at least half so that many small writes don't each reallocate: at capacity
            // 1000, an end of 1200 reserves 1500, while an end of 4000 reserves 4000.
            if (end > s->output->capacity())
                s->output->reserve(std::size_t(std::max<std::uint64_t>(end, s->output->capacity() * 3 / 2)));
            // libtiff seeks past the end to align a directory: the skipped bytes are
            // zero, as in a file, not whatever the buffer held.
            const std::size_t old = s->output->size();
            s->output->resize(std::size_t(end));
            if (s->position > old)
                std::memset(s->output->data() + old, 0, std::size_t(s->position - old));
        }
    } catch (...) {
        // An exception must not travel through libtiff's C frames, so a failed allocation becomes
        // a failed write.
        return -1;
    }
    // The data pointer is fetched after the resize, which may have moved the buffer. Writes below
    // the old size overwrite in place.
    std::memcpy(s->output->data() + s->position, buffer, std::size_t(size));
    s->position = end;
    return size;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffFile::Stream*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = s->Size();
    // The offset is unsigned, so a backward seek relies on wraparound: position 100 plus the
    // 64-bit form of -10 gives 90. Positions past the end are accepted; reads there return 0 and
    // writes extend the data.
    s->position = base + offset;
    return s->position;
}

// Leaves the descriptor open after TIFFClose; closing it is up to whoever passed it in.
int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<TiffFile::Stream*>(h)->Size();
}

// Offers a mapping for input streams alone. Returning 0 makes libtiff go through ReadProc instead.
int MapProc(thandle_t h, tdata_t* base, toff_t* size)
{
    auto* s = static_cast<TiffFile::Stream*>(h);
    if (s->output || s->ToFile())
        return 0;
    *base = const_cast<std::uint8_t*>(s->input.data());
    *size = s->input.size();
    return 1;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

TIFFOpenOptions* MakeOptions(TiffFile::Stream* stream, std::uint64_t maxAlloc)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffIoOnError, stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffIoOnWarning, stream);
    // A maxAlloc of 0 sets no limit. The clamp is there because tmsize_t is signed and a larger
    // value would turn negative.
    if (maxAlloc)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<std::uint64_t>(maxAlloc, INT64_MAX)));
    return options;
}

} // namespace

// Accepts "II" or "MM" followed by 42 (classic) or 43 (BigTIFF) in that byte order. Eight bytes is
// the length of a classic header.
bool LooksLikeTiff(Bytes h)
{
    if (h.size() < 8)
        return false;
    return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
           (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

namespace {

// Walks the directory chain and the nested directories, checking that each entry's data lies
// inside the file. The constructor reads the header bytes unchecked, so LooksLikeTiff must have
// passed first.
class DirectoryWalker
{
public:
    explicit DirectoryWalker(Bytes file)
        : m_file(file), m_little(file[0] == 'I'), m_big((m_little ? file[2] : file[3]) == 43)
    {
    }

    bool Walk()
    {
        // BigTIFF keeps its first offset in bytes 8 to 15, so a shorter file yields 0 and is
        // refused like a file without directories.
        const std::uint64_t first = m_big ? (m_file.size() >= 16 ? U64(8) : 0) : U32(4);
        return first != 0 && Directory(first, 0, true);
    }

private:
    // m_seen counts directories over the whole walk, nested ones included, so a chain that loops
    // back on itself ends in failure instead of running forever.
    static constexpr int kMaxDirectories = 256;
    static constexpr int kMaxDepth = 4;

    // Assembles an integer in the file's byte order: 2A 00 in a little-endian file and 00 2A in a
    // big-endian one both give 42. It does no bounds check; callers establish the range
    // beforehand.
    std::uint64_t Read(std::uint64_t at, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t b = m_file[std::size_t(at) + std::size_t(i)];
            v |= m_little ? b << (8 * i) : b << (8 * (bytes - 1 - i));
        }
        return v;
    }
    std::uint64_t U16(std::uint64_t at) const { return Read(at, 2); }
    std::uint64_t U32(std::uint64_t at) const { return Read(at, 4); }
    std::uint64_t U64(std::uint64_t at) const { return Read(at, 8); }
    bool Inside(std::uint64_t at, std::uint64_t bytes) const
    {
        // Compares against the remaining space because at + bytes could wrap. In a 100-byte file,
        // 20 bytes at 90 fail as 20 > 10.
        return at <= m_file.size() && bytes <= m_file.size() - at;
    }

    // Bytes per value of a field type; 0 marks an unknown type, which makes Directory reject the
    // file.
    static int TypeSize(std::uint64_t type)
    {
        switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: case 16: case 17: case 18: return 8;
        default: return 0;
        }
    }

    // Checks the directory at the given offset and, if chain is set, those linked after it. Nested
    // directories are checked alone, without following their next offset.
    bool Directory(std::uint64_t at, int depth, bool chain)
    {
        while (at != 0) {
            if (++m_seen > kMaxDirectories || depth > kMaxDepth)
                return false;
            const int countBytes = m_big ? 8 : 2;
            const int entryBytes = m_big ? 20 : 12;
            const int inlineBytes = m_big ? 8 : 4;
            if (!Inside(at, std::uint64_t(countBytes)))
                return false;
            const std::uint64_t count = m_big ? U64(at) : U16(at);
            const std::uint64_t entries = at + std::uint64_t(countBytes);
            // The division comes first so that the multiplication can't overflow. The second test
            // adds room for the next-directory offset: in a 96-byte classic file with a directory
            // at 8, a count of 7 passes the division (86 / 12) but needs 88 bytes and fails.
            if (count > (m_file.size() - entries) / std::uint64_t(entryBytes) ||
                !Inside(entries, count * std::uint64_t(entryBytes) + std::uint64_t(inlineBytes)))
                return false;
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t e = entries + i * std::uint64_t(entryBytes);
                const std::uint64_t tag = U16(e);
                const std::uint64_t type = U16(e + 2);
                const std::uint64_t n = m_big ? U64(e + 4) : U32(e + 4);
                const int size = TypeSize(type);
                // Bounding n by the file size also keeps n * size below from overflowing.
                if (size == 0 || n > m_file.size())
                    return false;
                const std::uint64_t bytes = n * std::uint64_t(size);
                const std::uint64_t value = e + 4 + std::uint64_t(inlineBytes);
                // Values that fit the entry are stored in it, others at an offset. In a classic
                // file two 16-bit values (4 bytes) are inline, three (6 bytes) are not.
                const std::uint64_t where = bytes <= std::uint64_t(inlineBytes) ? value : (m_big ? U64(value) : U32(value));
                if (!Inside(where, bytes))
                    return false;
                // Sub-directories, EXIF, GPS and interoperability directories.
                if (tag == 330 || tag == 34665 || tag == 34853 || tag == 40965) {
                    const int step = size;
                    for (std::uint64_t k = 0; k < n && k < 64; ++k) {
                        // Offsets must be 4 or 8 bytes wide; any other width gives 0 and fails the
                        // walk. At most 64 children per entry are followed.
                        const std::uint64_t child = step == 8 ? U64(where + k * 8) : step == 4 ? U32(where + k * 4) : 0;
                        if (child == 0 || !Directory(child, depth + 1, false))
                            return false;
                    }
                }
            }
            if (!chain)
                return true;
            const std::uint64_t next = entries + count * std::uint64_t(entryBytes);
            at = m_big ? U64(next) : U32(next);
        }
        return true;
    }

    Bytes m_file;
    bool m_little;
    bool m_big;
    int m_seen = 0;
};

} // namespace

// OpenRead checks just the header, so a caller wanting this deeper check has to run it separately.
bool TiffDirectoriesAreSound(Bytes file)
{
    return LooksLikeTiff(file) && DirectoryWalker(file).Walk();
}

TiffFile::TiffFile() : m_stream(std::make_unique<Stream>()) {}

// The Stream keeps its heap address, so the pointers libtiff holds stay valid. The source is left
// with neither stream nor handle, which Error() and Close() allow for.
TiffFile::TiffFile(TiffFile&& other) noexcept : m_stream(std::move(other.m_stream)), m_tif(other.m_tif)
{
    other.m_tif = nullptr;
}

// TIFFClose may still write through the callbacks; the Stream is destroyed after this body, so it
// is alive for that. Errors at this point are lost, so writers should call Close() first.
TiffFile::~TiffFile()
{
    if (m_tif)
        TIFFClose(m_tif);
}

QString TiffFile::Error() const
{
    if (!m_stream)
        return QString();
    // A system error takes precedence over libtiff's message, being closer to the cause.
    if (m_stream->systemError != 0)
        return QStringLiteral("cannot write the file: %1").arg(QString::fromLocal8Bit(std::strerror(m_stream->systemError)));
    return QString::fromStdString(m_stream->error);
}

// Closing flushes pending data and can itself fail, so the result is read afterwards. A second
// call skips the close and gives the same answer.
bool TiffFile::Close()
{
    if (m_tif) {
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
    return m_stream && m_stream->error.empty() && m_stream->systemError == 0;
}

// Failure is reported through the returned object, which then has no libtiff handle and a nonempty
// Error().
TiffFile TiffFile::OpenRead(Bytes input, std::uint64_t maxAlloc)
{
    RegisterTags();
    TiffFile file;
    file.m_stream->input = input;
    if (!LooksLikeTiff(input)) {
        file.m_stream->error = input.size() < 8 ? "truncated" : "not a TIFF file";
        return file;
    }
    TIFFOpenOptions* options = MakeOptions(file.m_stream.get(), maxAlloc);
    // Mapped: libtiff reads strips in place from the file's bytes.
    file.m_tif = TIFFClientOpenExt("memory", "r", file.m_stream.get(), ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!file.m_tif && file.m_stream->error.empty())
        file.m_stream->error = "not a TIFF file";
    return file;
}

// Discards what output held. The buffer must stay alive until the handle is closed, as closing can
// still write to it.
TiffFile TiffFile::OpenWrite(ByteBuffer* output, bool bigTiff)
{
    RegisterTags();
    TiffFile file;
    file.m_stream->output = output;
    output->clear();
    TIFFOpenOptions* options = MakeOptions(file.m_stream.get(), 0);
    file.m_tif = TIFFClientOpenExt("memory", bigTiff ? "w8" : "w", file.m_stream.get(), ReadProc, WriteProc, SeekProc,
                                   CloseProc, SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return file;
}

TiffFile TiffFile::OpenWriteFile(int fd, bool bigTiff)
{
    RegisterTags();
    TiffFile file;
    // fileSize starts at 0, so Size() reflects what is written through this handle, not what the
    // file held before.
    file.m_stream->fd = fd;
    TIFFOpenOptions* options = MakeOptions(file.m_stream.get(), 0);
    file.m_tif = TIFFClientOpenExt("file", bigTiff ? "w8" : "w", file.m_stream.get(), ReadProc, WriteProc, SeekProc,
                                   CloseProc, SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return file;
}

} // namespace tessaro
