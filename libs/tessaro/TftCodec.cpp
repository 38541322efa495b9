// The program's own image file: a bitmap or a JPEG with the measurement block
// behind the pixels. Three variants, told apart by their first 14 bytes:
//   0  the plain bitmap ("BM", reserved fields 0), then the block;
//   1  one bzip2 stream holding the bitmap, a 32-bit block length and the block;
//   2  "pjpjpjpjpj", the 32-bit length L of the JPEG, L bytes of JPEG, the block.

#include "libs/tessaro/Codecs.h"

#include "imaging/TftBitmap.h"
#include "libs/tessaro/Tessaro.h"

#include <bzlib.h>

#include <cstring>

namespace tessaro {
namespace {

// Ten bytes without a terminating zero, compared and written by count. They put the 32-bit JPEG
// length at offset 10 and the JPEG itself at offset 14.
constexpr std::uint8_t kJpegMagic[10] = {0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A, 0x70, 0x6A};
// bzip2 packs flat pictures far tighter than other compressions.
constexpr std::uint64_t kBzip2Expansion = 65536;

// Bytes 2 to 5 of the header are not looked at. A "BM" file with a nonzero reserved field is
// turned down here and, matching neither other test, ends as BadSyntax in Decode.
bool IsPlainBitmap(Bytes h)
{
    return h.size() >= 10 && h[0] == 'B' && h[1] == 'M' && Le16(&h[6]) == 0 && Le16(&h[8]) == 0;
}

bool IsJpegVariant(Bytes h)
{
    return h.size() >= 10 && std::memcmp(h.data(), kJpegMagic, 10) == 0;
}

bool IsBzip2(Bytes h)
{
    return h.size() >= 3 && h[0] == 'B' && h[1] == 'Z' && h[2] == 'h';
}

QString TftCodecTextOf(TftBitmapError error)
{
    return QString::fromLatin1(TftBitmapErrorText(error));
}

// Truncated is kept apart from Corrupt because the bytes decoded up to that point are still used.
enum class BunzipResult
{
    Complete,
    Truncated,   // the input ended inside the stream
    Corrupt,
    TooLarge,
};

// Decompresses a whole bzip2 stream, growing the output only as data arrives and
// never past `limit` bytes.
BunzipResult Bunzip(Bytes input, std::uint64_t limit, std::vector<std::uint8_t>* out)
{
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return BunzipResult::Corrupt;
    stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input.data()));
    stream.avail_in = unsigned(std::min<std::size_t>(input.size(), 0xFFFFFFFFu));
    out->clear();
    BunzipResult outcome = BunzipResult::Truncated;
    for (;;) {
        if (out->size() >= limit) {
            outcome = BunzipResult::TooLarge;
            break;
        }
        const std::size_t old = out->size();
        // Doubles the buffer from a 64 KiB start: 65536, then 131072, then 262144 bytes in all.
        // The step is never zero, since the test above leaves old below limit.
        const std::size_t grow = std::size_t(std::min<std::uint64_t>(std::max<std::size_t>(old, 1 << 16), limit - old));
        out->resize(old + grow);
        // Set anew each round, because the resize may have moved the buffer.
        stream.next_out = reinterpret_cast<char*>(out->data() + old);
        stream.avail_out = unsigned(grow);
        const int result = BZ2_bzDecompress(&stream);
        // Cuts the buffer back to what was really written: old 65536 and grow 65536 with 60000
        // bytes unused leave 71072.
        out->resize(old + grow - stream.avail_out);
        if (result == BZ_STREAM_END) {
            outcome = BunzipResult::Complete;
            break;
        }
        if (result != BZ_OK) {
            outcome = BunzipResult::Corrupt;
            break;
        }
        // Spent input alone does not end the loop: with the output full, the decoder may still
        // hold data and gets another round. Only spare room as well shows that nothing more will
        // come.
        if (stream.avail_in == 0 && stream.avail_out != 0)
            break;   // truncated
    }
    BZ2_bzDecompressEnd(&stream);
    return outcome;
}

// Decode picks the variant by its signature. The plain bitmap and the unpacked bzip2 data share
// DecodeBitmap, while the JPEG variant hands its middle part to the JPEG codec. Encode mirrors
// this by the TftCompress setting, and what it writes must keep the offsets and length fields the
// decoders read.
class Tft final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_TFT; }

    bool Recognizes(Bytes h) const override { return IsPlainBitmap(h) || IsJpegVariant(h) || IsBzip2(h); }

    bool Decode(DecodeJob& job) const override
    {
        const Bytes in = job.input;
        // Besides rejecting stubs, this lets DecodeJpegVariant read the length at offset 10 and
        // subtract 14 from the size without wrapping.
        if (in.size() < 14)
            return job.Fail(QString::fromLatin1(TftBitmapErrorText(TftBitmapError::Short)));
        if (IsJpegVariant(in))
            return DecodeJpegVariant(job);
        if (IsPlainBitmap(in))
            return DecodeBitmap(job, in, true);
        if (!IsBzip2(in))
            return job.Fail(TftCodecTextOf(TftBitmapError::BadSyntax));
        // Bounds the memory a small file can claim: 1000 input bytes allow 65,536,000 plus the
        // slack. The second term caps this for large files at three bytes per pixel of the largest
        // image, plus 2 GiB less one byte for the rest.
        const std::uint64_t limit = std::min<std::uint64_t>(in.size() * kBzip2Expansion + kExpansionSlack,
                                                            kMaxPixels * 3 + 0x7FFFFFFFull);
        std::vector<std::uint8_t> plain;
        switch (Bunzip(in, limit, &plain)) {
        case BunzipResult::Complete:
        case BunzipResult::Truncated:   // what arrived is checked like a short file
            return DecodeBitmap(job, Bytes(plain), false);
        case BunzipResult::TooLarge:
            return job.Fail(TooLargeText());
        case BunzipResult::Corrupt:
            break;
        }
        return job.Fail(QStringLiteral("corrupt bzip2 data"));
    }

    bool CanEncode(const PackedDib& image) const override
    {
        const int bits = image.biBitCount;
        return image.biCompression == BI_RGB && image.biWidth > 0 && image.biHeight > 0 &&
               (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    }

    bool Encode(EncodeJob& job) const override
    {
        // Out-of-range settings go to the nearest variant: -1 is stored as 0, 7 as 2.
        const int variant = std::clamp(job.info->TftCompress, 0, 2);
        if (variant == 2)
            return EncodeJpegVariant(job);
        std::vector<std::uint8_t> bitmap = TftBitmapBytes(job.image);
        if (bitmap.empty())
            return job.Fail(QStringLiteral("TFT cannot store this image"));
        if (variant == 0) {
            job.output.reserve(bitmap.size() + job.measurements.size());
            job.output.assign(bitmap.begin(), bitmap.end());
            job.output.insert(job.output.end(), job.measurements.begin(), job.measurements.end());
            return true;
        }
        PutLe32(bitmap, std::uint32_t(job.measurements.size()));
        bitmap.insert(bitmap.end(), job.measurements.begin(), job.measurements.end());
        // The block is part of this total, so passing the test also proves that its length fitted
        // the 32-bit field written above.
        if (bitmap.size() > 0xFFFFFFFFu)
            return job.Fail(QStringLiteral("image too large for TFT"));
        // libbz2 asks for an output buffer one percent plus 600 bytes larger than the input, as
        // data that does not compress grows: 1,000,000 bytes get 1,010,600.
        unsigned packed = unsigned(std::min<std::size_t>(bitmap.size() + bitmap.size() / 100 + 600, 0xFFFFFFFFu));
        job.output.resize(packed);
        const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(job.output.data()), &packed,
                                                    reinterpret_cast<char*>(bitmap.data()), unsigned(bitmap.size()),
                                                    9, 0, 0);
        if (result != BZ_OK)
            return job.Fail(QStringLiteral("bzip2 compression failed"));
        // The call has replaced packed, the buffer's capacity, with the compressed size.
        job.output.resize(packed);
        return true;
    }

private:
    // The bitmap at the start of `data`, the block behind it. The plain variant's
    // block is everything after the pixels; the bzip2 variant's has its length
    // first, and a stream that ends after the pixels has none.
    static bool DecodeBitmap(DecodeJob& job, Bytes data, bool plain)
    {
        if (data.size() < kTftHeadersSize)
            return job.Fail(TftCodecTextOf(TftBitmapError::Short));
        TftBitmapLayout layout;
        const TftBitmapError error = ParseTftBitmapHeaders(data.data(), true, &layout);
        if (error != TftBitmapError::None)
            return job.Fail(TftCodecTextOf(error));
        // Subtracting from the size, already known to cover the headers, avoids a sum that could
        // wrap. It also keeps the subspan below within the data.
        if (layout.BodyBytes() > data.size() - kTftHeadersSize)
            return job.Fail(TftCodecTextOf(TftBitmapError::Short));
        job.image.reset(MakeTftBitmap(layout, data.data() + kTftHeadersSize));
        if (!job.image)
            return job.Fail(TftCodecTextOf(TftBitmapError::NoMemory));
        Bytes rest = data.subspan(kTftHeadersSize + layout.BodyBytes());
        if (!plain) {
            // No room for a length means no block, and the image opens without measurements.
            if (rest.size() < 4)
                return true;
            const std::uint32_t length = Le32(rest.data());
            rest = rest.subspan(4);
            if (length > rest.size())
                return true;   // a short block is ignored; the image stands
            // Bytes after the stated length are ignored.
            rest = rest.first(length);
        }
        job.SetMeasurements(rest.data(), rest.size());
        return true;
    }

    // In a file of 1014 bytes with L = 900, the JPEG takes offsets 14 to 913 and the block the
    // last 100 bytes. Only Decode may call this, after its size check.
    static bool DecodeJpegVariant(DecodeJob& job)
    {
        const std::uint32_t length = Le32(&job.input[10]);
        if (length == 0 || length > job.input.size() - 14)
            return job.Fail(TruncatedText());
        // A separate job shows the JPEG codec just its own bytes. The info record is shared, so
        // what that codec notes there reaches the caller.
        DecodeJob inner;
        inner.input = job.input.subspan(14, length);
        inner.imageOnly = job.imageOnly;
        inner.info = job.info;
        if (!JpegCodec().Decode(inner))
            return job.Fail(inner.error);
        job.image = std::move(inner.image);
        const Bytes rest = job.input.subspan(14 + std::size_t(length));
        job.SetMeasurements(rest.data(), rest.size());
        // Set after the inner decode, which works on the same record, so that the file counts as
        // TFT and not as the JPEG inside it.
        job.info->format = TESSARO_FMT_TFT;
        return true;
    }

    static bool EncodeJpegVariant(EncodeJob& job)
    {
        // The JPEG goes to a buffer of its own, because its length has to be written before its
        // first byte.
        EncodeJob inner;
        inner.image = job.image;
        inner.info = job.info;
        inner.extension = QStringLiteral("jpg");
        if (!EncodeJpeg(inner, std::clamp(job.info->TftCompressRatio, 1, 100)))
            return job.Fail(inner.error);
        if (inner.output.size() > 0xFFFFFFFFu)
            return job.Fail(QStringLiteral("image too large for TFT"));
        job.output.assign(kJpegMagic, kJpegMagic + 10);
        PutLe32(job.output, std::uint32_t(inner.output.size()));
        job.output.insert(job.output.end(), inner.output.begin(), inner.output.end());
        job.output.insert(job.output.end(), job.measurements.begin(), job.measurements.end());
        return true;
    }
};

} // namespace

// The one instance is built on the first call, which C++ makes thread-safe, and lives until the
// program ends. Tft adds no fields, so callers share it without touching each other's state.
const ImageCodec& TftCodec()
{
    static const Tft codec;
    return codec;
}

} // namespace tessaro
