#include "ui/LibraryImage.h"

#include "imaging/TftBitmap.h"
#include "libs/tessaro/Tessaro.h"

#include <QFile>

#include <cstring>
#include <vector>

PackedDib* AdoptLibraryImage(PackedDib* library)
{
    if (!library)
        return nullptr;
    PackedDib* own = nullptr;
    const std::size_t block = DibBlockSize(library);
    const int bits = library->biBitCount;
    if (library->biSize >= sizeof(BITMAPINFOHEADER) && library->biWidth > 0 && library->biHeight > 0 &&
        DibComputeSize(library) <= block) {
        const std::uint32_t full = bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
        const std::uint32_t given = std::min(DibColorTableSize(library), full);
        const std::size_t pixels = DibStride(library) * std::size_t(library->biHeight);
        const std::size_t size = library->biSize + full * sizeof(RGBQUAD) + pixels;
        // A block already in that form, as the library's own readers make them, is
        // kept as it is: a copy would hold the picture twice while it is made.
        if (DibColorTableSize(library) == full && DibPixelOffset(library) == library->biSize + full * sizeof(RGBQUAD) &&
            block == size) {
            library->biClrUsed = full;
            return library;
        }
        own = DibAllocate(size);
        if (own) {
            auto* out = reinterpret_cast<std::uint8_t*>(own);
            std::memcpy(out, library, library->biSize);
            std::memcpy(out + library->biSize, DibColorTable(library), given * sizeof(RGBQUAD));
            own->biClrUsed = full;
            std::memcpy(DibBits(own), DibBits(library), pixels);
        }
    }
    Tessaro_Free(library);
    return own;
}

namespace {

// Bytes from the file's position to its end; -1 when the file cannot say.
std::int64_t BytesLeft(std::FILE* file)
{
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return end < position ? -1 : std::int64_t(end - position);
}

// The plain bitmap whose 14-byte file header has been read: the info header, the
// full colour table and the rows directly behind it.
PackedDib* ReadPlainBitmap(std::FILE* file, const std::uint8_t (&fileHeader)[14])
{
    std::uint8_t headers[kTftHeadersSize];
    std::memcpy(headers, fileHeader, 14);
    TftBitmapLayout layout;
    if (std::fread(headers + 14, 1, 40, file) != 40 ||
        ParseTftBitmapHeaders(headers, false, &layout) != TftBitmapError::None)
        return nullptr;
    const std::int64_t left = BytesLeft(file);
    if (left < 0 || std::uint64_t(left) < layout.BodyBytes())
        return nullptr;
    // Read straight into the image's block: no second copy of the pixels.
    DibHandle image(AllocateTftBitmap(layout));
    if (!image)
        return nullptr;
    auto* body = reinterpret_cast<std::uint8_t*>(image.get()) + sizeof(BITMAPINFOHEADER);
    if (std::fread(body, 1, layout.BodyBytes(), file) != layout.BodyBytes())
        return nullptr;
    return image.release();
}

constexpr std::uint8_t kJpegVariantTag[10] = {0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A};

} // namespace

PackedDib* LoadImageViaTempFile(std::FILE* file, std::uint64_t byteCount, int openFlag)
{
    // Read into memory rather than copied to a temporary file, which another user
    // of the temporary folder could foresee and replace.
    if (!file || byteCount == 0)
        return nullptr;
    const std::int64_t left = BytesLeft(file);
    if (left < 0 || byteCount > std::uint64_t(left))
        return nullptr;
    std::vector<std::uint8_t> bytes(byteCount);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return nullptr;
    ImageFileInfo record;
    ClearImageFileInfo(record);
    record.options.openFlag = std::uint8_t(openFlag);
    return AdoptLibraryImage(Tessaro_OpenMemory(bytes.data(), bytes.size(), &record));
}

PackedDib* LoadBmpOrEmbeddedImage(const QString& path)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return nullptr;
    PackedDib* image = nullptr;
    std::uint8_t head[14];
    if (std::fread(head, 1, sizeof head, file) == sizeof head) {
        const bool bitmapType = head[0] == 'B' && head[1] == 'M';
        const bool reservedZero = head[6] == 0 && head[7] == 0 && head[8] == 0 && head[9] == 0;
        if (bitmapType && reservedZero) {
            image = ReadPlainBitmap(file, head);
        } else if (std::memcmp(head, kJpegVariantTag, sizeof kJpegVariantTag) == 0) {
            const std::uint32_t length = std::uint32_t(head[10]) | (std::uint32_t(head[11]) << 8) |
                                         (std::uint32_t(head[12]) << 16) | (std::uint32_t(head[13]) << 24);
            image = LoadImageViaTempFile(file, length, 1);
        } else {
            // The bzip2 variant (a "BM" with a reserved field set is refused there).
            std::rewind(file);
            image = ReadBzip2Bmp(file);
        }
    }
    std::fclose(file);
    return image;
}
