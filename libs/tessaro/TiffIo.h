#pragma once
// libtiff over memory: reading straight from the file's bytes, writing into a
// growing byte vector. Every handle collects its own error text, so threads never
// share libtiff's global handlers.

#include "libs/tessaro/ImageCodec.h"

#include <tiffio.h>

#include <memory>
#include <string>

namespace tessaro {

// The private tag that carries the measurement block in our TIFF files.
inline constexpr ttag_t kMeasurementTag = 65100;

class TiffFile
{
public:
    // Null handle when the bytes are no TIFF file; then Error() says why. No single
    // allocation of libtiff may exceed maxAlloc bytes.
    static TiffFile OpenRead(Bytes input, std::uint64_t maxAlloc);
    static TiffFile OpenWrite(ByteBuffer* output, bool bigTiff);
    // Writes into an open, empty file as libtiff makes the bytes (each strip as it
    // is encoded), never holding the whole file in memory.
    static TiffFile OpenWriteFile(int fd, bool bigTiff);

    TiffFile(TiffFile&& other) noexcept;
    TiffFile& operator=(TiffFile&&) = delete;
    ~TiffFile();

    TIFF* Handle() const { return m_tif; }
    explicit operator bool() const { return m_tif != nullptr; }
    // The first error libtiff reported, empty when none; for a file, the system's
    // reason when writing or reading it failed.
    QString Error() const;
    // Closes the file (flushing a written one); false when libtiff reported an error.
    bool Close();

    // The byte stream under the handle (defined in the implementation).
    struct Stream;

private:
    TiffFile();

    std::unique_ptr<Stream> m_stream;
    TIFF* m_tif = nullptr;
};

// True when the bytes begin a TIFF or BigTIFF file.
bool LooksLikeTiff(Bytes head);

// True when every directory of the file (the chain, and the sub-, EXIF and GPS
// directories they point to) and every value of their entries lies inside the
// bytes and has a known type. Readers less careful than libtiff get only such
// files.
bool TiffDirectoriesAreSound(Bytes file);

} // namespace tessaro
