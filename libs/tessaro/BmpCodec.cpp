// Windows bitmaps: every header size, bit count and compression the system's own
// readers take; written uncompressed at 1, 4, 8, 24 and 32 bits.

#include "libs/tessaro/Codecs.h"

#include "imaging/DibDecode.h"
#include "libs/tessaro/Tessaro.h"

#include <cstring>

namespace tessaro {
namespace {

// Reads and writes bitmaps. Decode sorts the header's fields into a DibPixelSource while one
// running offset moves past header, masks and colour table, then leaves unpacking the rows to
// DecodeDibPixels. That source points into job.input instead of holding a copy, so the input has
// to stay alive until the call returns. Encode appends file header, 40-byte info header, full
// colour table and rows in file order, and relies on the conditions that CanEncode tests.
class Bmp final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_BMP; }

    bool Recognizes(Bytes head) const override
    {
        return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
    }

    bool Decode(DecodeJob& job) const override
    {
        const Bytes in = job.input;
        // 14 bytes of file header plus the 4-byte size field that opens the next header; the reads
        // below need both.
        if (in.size() < 18)
            return job.Fail(TruncatedText());
        if (!Recognizes(in))
            return job.Fail(QStringLiteral("not a BMP file"));
        const std::uint32_t pixelOffset = Le32(&in[10]);
        const std::uint32_t headerSize = Le32(&in[14]);
        // With at least 18 bytes in hand the subtraction cannot wrap. Past this check, fields
        // inside the declared header need no further bounds tests.
        if (headerSize < 12 || headerSize > in.size() - 14)
            return job.Fail(headerSize < 12 ? QStringLiteral("not a BMP file") : TruncatedText());
        const std::uint8_t* h = &in[14];

        DibPixelSource source;
        std::size_t entryBytes = 4;
        std::uint32_t colorsUsed = 0;
        if (headerSize == 12) {   // the old core header: 16-bit sizes, 3-byte table entries
            source.width = Le16(h + 4);
            source.height = std::int16_t(Le16(h + 6));
            source.bitCount = Le16(h + 10);
            entryBytes = 3;
        } else {
            // Fields up to byte 35 of the header are read below, so sizes from 13 to 39 are turned
            // away first.
            if (headerSize < 40)
                return job.Fail(QStringLiteral("not a BMP file"));
            source.width = std::int32_t(Le32(h + 4));
            source.height = std::int32_t(Le32(h + 8));
            source.bitCount = Le16(h + 14);
            source.compression = Le32(h + 16);
            source.xPelsPerMeter = std::int32_t(Le32(h + 24));
            source.yPelsPerMeter = std::int32_t(Le32(h + 28));
            colorsUsed = Le32(h + 32);
        }
        // The plane count follows the size fields: at byte 8 after two 16-bit sizes, at byte 12
        // after two 32-bit ones.
        if (Le16(h + (headerSize == 12 ? 8 : 12)) != 1)
            return job.Fail(QStringLiteral("not a BMP file"));

        std::size_t offset = 14 + headerSize;
        if (source.compression == BI_BITFIELDS || source.compression == BI_ALPHABITFIELDS) {
            // From 52 bytes on, the header itself holds the masks. A shorter one has them right
            // behind it, and the offset must step over them before the colour table is read: 12
            // bytes for three masks, 16 where an alpha mask follows. Three masks are copied in
            // either case.
            if (headerSize >= 52) {
                std::memcpy(source.masks, h + 40, 12);
            } else {
                if (offset + 12 > in.size())
                    return job.Fail(TruncatedText());
                std::memcpy(source.masks, &in[offset], 12);
                offset += source.compression == BI_ALPHABITFIELDS ? 16 : 12;
            }
        }
        if (source.bitCount <= 8) {
            // A count of 0 means a full table, and larger counts are cut to that: at 4 bits, 0 and
            // 300 both give 16 entries, while 5 gives 5.
            std::uint32_t entries = colorsUsed ? colorsUsed : 1u << std::min(source.bitCount, 8);
            entries = std::min<std::uint32_t>(entries, 1u << std::min(source.bitCount, 8));
            if (offset + std::size_t(entries) * entryBytes > in.size())
                return job.Fail(TruncatedText());
            source.palette.resize(entries);
            for (std::uint32_t i = 0; i < entries; ++i) {
                const std::uint8_t* e = &in[offset + i * entryBytes];
                source.palette[i] = {e[0], e[1], e[2], 0};
            }
            offset += std::size_t(entries) * entryBytes;
        }
        // The file header's offset is where the rows are; writers that leave it 0
        // mean "right behind the table".
        if (pixelOffset >= offset && pixelOffset <= in.size())
            offset = pixelOffset;
        if (offset > in.size())
            return job.Fail(TruncatedText());
        source.bits = in.data() + offset;
        source.bitsSize = in.size() - offset;

        // The height may be negative. Widening before the sign change matters for the lowest
        // 32-bit value, whose positive counterpart does not fit in 32 bits.
        const std::int64_t rows = source.height < 0 ? -std::int64_t(source.height) : source.height;
        const bool indexed = source.bitCount <= 8;
        if (!job.CheckImageSize(source.width, rows, indexed ? source.bitCount : 24))
            return false;
        DibDecodeError error;
        job.image.reset(DecodeDibPixels(source, job.MemoryBudget(), &error));
        switch (error) {
        case DibDecodeError::None: return true;
        case DibDecodeError::Truncated: return job.Fail(TruncatedText());
        case DibDecodeError::Unsupported:
            return job.Fail(source.compression == BI_RGB || source.compression == BI_BITFIELDS
                                ? UnsupportedDepthText()
                                : QStringLiteral("unsupported BMP compression"));
        case DibDecodeError::TooLarge: return job.Fail(TruncatedText());
        case DibDecodeError::NoMemory: return job.Fail(NoMemoryText());
        }
        return false;
    }

    bool CanEncode(const PackedDib& image) const override
    {
        const int bits = image.biBitCount;
        // A positive height means the bottom row comes first, which lets Encode copy the rows as
        // they lie.
        return image.biCompression == BI_RGB && image.biWidth > 0 && image.biHeight > 0 &&
               (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
    }

    bool Encode(EncodeJob& job) const override
    {
        const PackedDib* image = job.image;
        const int bits = image->biBitCount;
        const std::uint32_t entries = bits <= 8 ? 1u << bits : 0;
        const std::size_t pixels = DibStride(image) * std::size_t(image->biHeight);
        // An 8-bit image has 256 entries, so its rows start at 14 + 40 + 1024 = 1078; a 24-bit
        // image has no table and starts at 54.
        const std::size_t offBits = 14 + 40 + entries * 4;
        const std::uint64_t total = offBits + pixels;
        // The file stores its total size and row offset in 32-bit fields.
        if (total > 0xFFFFFFFFu)
            return job.Fail(QStringLiteral("image too large for BMP"));
        auto& out = job.output;
        out.reserve(std::size_t(total));
        out.push_back('B');
        out.push_back('M');
        PutLe32(out, std::uint32_t(total));
        PutLe32(out, 0);
        PutLe32(out, std::uint32_t(offBits));
        BITMAPINFOHEADER h = *image;
        // Exactly 40 bytes of header are written, and the used-colour count has to match the full
        // table that follows.
        h.biSize = 40;
        h.biClrUsed = entries;
        h.biClrImportant = 0;
        h.biSizeImage = std::uint32_t(pixels);
        const auto* hp = reinterpret_cast<const std::uint8_t*>(&h);
        out.insert(out.end(), hp, hp + 40);
        if (entries) {
            // The full table: entries the image does not give are black.
            std::vector<std::uint8_t> table(entries * 4, 0);
            const std::size_t given = std::min<std::size_t>(DibColorTableSize(image), entries);
            std::memcpy(table.data(), DibColorTable(image), given * 4);
            out.insert(out.end(), table.begin(), table.end());
        }
        const std::uint8_t* bitsPtr = DibBits(image);
        out.insert(out.end(), bitsPtr, bitsPtr + pixels);
        return true;
    }
};

} // namespace

const ImageCodec& BmpCodec()
{
    static const Bmp codec;
    return codec;
}

} // namespace tessaro
