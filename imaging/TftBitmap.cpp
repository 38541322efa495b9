/*
 * Turns the bitmap at the head of an image stream into a packed DIB, and a DIB back into file
 * bytes. ReadBitmap pulls the headers through Read, ParseTftBitmapHeaders checks them and fills a
 * TftBitmapLayout, and the sizes in that layout then drive ReadBytes and MakeTftBitmap. The
 * reader's failed and ended flags stay set once raised, so a later read yields no bytes.
 * TftBitmapBytes goes the other way and needs no reader.
 */
#include "imaging/TftBitmap.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

namespace {

// 2^28 is 268,435,456 pixels; an image of 16384 x 16384 is exactly that many and still passes.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit at << 24.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

} // namespace

const char* TftBitmapErrorText(TftBitmapError error)
{
    switch (error) {
    case TftBitmapError::None: return "";
    case TftBitmapError::Short: return "Failed to read file";
    case TftBitmapError::BadSyntax: return "Bad syntax";
    case TftBitmapError::BadHeader: return "Bad BITMAPINFOHEADER";
    case TftBitmapError::BitCount: return "BitCount not supported";
    case TftBitmapError::FileSize: return "Invalid file size";
    case TftBitmapError::TooLarge: return "Invalid file size";
    case TftBitmapError::NoMemory: return "Low memory";
    }
    return "";
}

// Needs 54 readable bytes. The layout is written only after the last check, so an error leaves the
// caller's copy as it was.
TftBitmapError ParseTftBitmapHeaders(const std::uint8_t* p, bool checkFileSize, TftBitmapLayout* layout)
{
    if (Le16(p) != 0x4D42 || Le16(p + 6) != 0 || Le16(p + 8) != 0)
        return TftBitmapError::BadSyntax;
    BITMAPINFOHEADER h;
    // Copied rather than cast, because offset 14 need not be aligned for the struct.
    std::memcpy(&h, p + 14, sizeof h);
    if (h.biSize != 40 || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0)
        return TftBitmapError::BadHeader;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
        return TftBitmapError::BitCount;
    // Width and height are known to be positive here, so the casts keep their values and the
    // product stays below 2^62.
    const std::uint64_t pixels = std::uint64_t(h.biWidth) * std::uint64_t(h.biHeight);
    // Four bytes for each of 2^bits entries: 4 << 8 = 1024 bytes at 8 bits, 4 << 1 = 8 at 1 bit.
    const std::uint64_t table = h.biBitCount == 24 ? 0 : 4u << h.biBitCount;
    const std::uint64_t body = std::uint64_t(DibStride(h.biWidth, h.biBitCount)) * std::uint64_t(h.biHeight);
    const std::uint32_t sizeField = Le32(p + 2);
    // An 8-bit image of 100 x 50 needs 54 + 1024 + 5000 = 6078 here. The sum is 64 bits wide, so a
    // huge image cannot wrap round to match the 32-bit field.
    if (checkFileSize && kTftHeadersSize + table + body != sizeField)
        return TftBitmapError::FileSize;
    if (pixels > kMaxPixels)
        return TftBitmapError::TooLarge;
    layout->header = h;
    layout->fileSizeField = sizeField;
    layout->tableBytes = std::size_t(table);
    layout->pixelBytes = std::size_t(body);
    return TftBitmapError::None;
}

// The caller owns the returned block and must free it; ReadBitmap hands it to a DibHandle.
PackedDib* AllocateTftBitmap(const TftBitmapLayout& layout)
{
    PackedDib* dib = DibAllocate(sizeof(BITMAPINFOHEADER) + layout.BodyBytes());
    if (!dib)
        return nullptr;
    *dib = layout.header;
    // The table is read as full, whatever the header's colour count says.
    if (dib->biBitCount <= 8)
        dib->biClrUsed = 1u << dib->biBitCount;
    return dib;
}

PackedDib* MakeTftBitmap(const TftBitmapLayout& layout, const std::uint8_t* body)
{
    PackedDib* dib = AllocateTftBitmap(layout);
    if (dib)
        std::memcpy(reinterpret_cast<std::uint8_t*>(dib) + sizeof(BITMAPINFOHEADER), body, layout.BodyBytes());
    return dib;
}

TftBzip2Reader::TftBzip2Reader(std::FILE* file)
{
    if (!file)
        return;
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    if (bz && error == BZ_OK) {
        m_stream = bz;
    } else if (bz) {
        // A handle that comes with an error is closed at once, since the destructor knows only
        // m_stream.
        BZ2_bzReadClose(&error, bz);
    }
}

TftBzip2Reader::~TftBzip2Reader()
{
    int error = BZ_OK;
    if (m_stream)
        BZ2_bzReadClose(&error, static_cast<BZFILE*>(m_stream));
}

// Returns fewer bytes than asked only when the stream ends or fails, or was never opened.
std::size_t TftBzip2Reader::Read(std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (m_stream && !m_failed && !m_ended && done < size) {
        int error = BZ_OK;
        // bzip2 takes the length as an int, so a large request is split into chunks of at most 1
        // MiB.
        const int chunk = int(std::min<std::size_t>(size - done, 1 << 20));
        const int n = BZ2_bzRead(&error, static_cast<BZFILE*>(m_stream), out + done, chunk);
        if (error != BZ_OK && error != BZ_STREAM_END) {
            // Output of the failing call is not counted; chunks completed before it are.
            m_failed = true;
            break;
        }
        // The end of the stream can arrive together with the last bytes, so they are counted
        // before the flag is set. After that bzip2 must not be asked to read again.
        if (n > 0)
            done += std::size_t(n);
        if (error == BZ_STREAM_END || n <= 0)
            m_ended = true;
    }
    return done;
}

bool TftBzip2Reader::ReadBytes(std::uint64_t count, std::vector<std::uint8_t>* out)
{
    out->clear();
    while (out->size() < count) {
        const std::size_t old = out->size();
        // The buffer doubles after the first step: for a count of 5 MiB the pieces are 1, 1, 2 and
        // 1 MiB.
        const std::size_t piece =
            std::size_t(std::min<std::uint64_t>(count - old, std::max<std::size_t>(old, 1 << 20)));
        out->resize(old + piece);
        const std::size_t n = Read(out->data() + old, piece);
        // Trimmed to what really arrived, so after a false result the vector holds just the bytes
        // that were read.
        out->resize(old + n);
        if (n < piece)
            return false;
    }
    return true;
}

TftBitmapError TftBzip2Reader::ReadBitmap(bool checkFileSize, DibHandle* image)
{
    // Cleared first, so every error return leaves the handle empty.
    image->reset();
    std::uint8_t headers[kTftHeadersSize];
    if (Read(headers, 14) != 14)
        return TftBitmapError::Short;
    // The file header is judged before the info header is read.
    if (Le16(headers) != 0x4D42 || Le16(headers + 6) != 0 || Le16(headers + 8) != 0)
        return TftBitmapError::BadSyntax;
    if (Read(headers + 14, 40) != 40)
        return TftBitmapError::Short;
    TftBitmapLayout layout;
    const TftBitmapError error = ParseTftBitmapHeaders(headers, checkFileSize, &layout);
    if (error != TftBitmapError::None)
        return error;
    // The body and the finished image exist side by side for a moment, so the peak is about twice
    // BodyBytes().
    std::vector<std::uint8_t> body;
    if (!ReadBytes(layout.BodyBytes(), &body))
        return TftBitmapError::Short;
    image->reset(MakeTftBitmap(layout, body.data()));
    return *image ? TftBitmapError::None : TftBitmapError::NoMemory;
}

PackedDib* ReadBzip2Bmp(std::FILE* file)
{
    TftBzip2Reader reader(file);
    DibHandle image;
    // The error code can be dropped because the handle stays empty on failure. With false, the
    // header's file size field is not compared.
    if (reader.IsOpen())
        reader.ReadBitmap(false, &image);
    return image.release();
}

std::vector<std::uint8_t> TftBitmapBytes(const PackedDib* image)
{
    std::vector<std::uint8_t> out;
    if (!image || image->biCompression != BI_RGB || image->biWidth <= 0 || image->biHeight <= 0)
        return out;
    const int bits = image->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return out;
    const std::size_t tableEntries = bits == 24 ? 0 : std::size_t(1) << bits;
    const std::size_t stride = DibStride(image);
    const std::size_t pixels = stride * std::size_t(image->biHeight);
    const std::size_t total = kTftHeadersSize + tableEntries * 4 + pixels;
    // The file's size field has 32 bits, so a larger total gives an empty result.
    if (total > 0xFFFFFFFFu)
        return out;
    // The new bytes are zero, which already sets the reserved fields and any colour entries not
    // copied below.
    out.resize(total);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    const std::uint32_t size32 = std::uint32_t(total);
    std::memcpy(p + 2, &size32, 4);
    // Rows start right behind the full table: at 54 + 1024 = 1078 for 8 bits, at 54 for 24 bits.
    const std::uint32_t offBits = std::uint32_t(kTftHeadersSize + tableEntries * 4);
    std::memcpy(p + 10, &offBits, 4);
    // Width, height and resolution are kept from the image; the fields set below must match the
    // full table and rows written here.
    BITMAPINFOHEADER h = *image;
    h.biSize = 40;
    h.biPlanes = 1;
    h.biClrUsed = std::uint32_t(tableEntries);
    h.biClrImportant = 0;
    h.biSizeImage = std::uint32_t(pixels);
    std::memcpy(p + 14, &h, sizeof h);
    if (tableEntries) {
        // Entries the image does not give stay black.
        const std::size_t given = std::min<std::size_t>(DibColorTableSize(image), tableEntries);
        std::memcpy(p + kTftHeadersSize, DibColorTable(image), given * 4);
    }
    // The target offset counts the full table, even when the image itself carries fewer entries.
    std::memcpy(p + kTftHeadersSize + tableEntries * 4, DibBits(image), pixels);
    return out;
}
