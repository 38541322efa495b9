// PNG through libpng. The measurement block travels in a private chunk "nvMB"
// (ancillary, private, not safe to copy) in front of the image data.
//
// libpng reports errors by longjmp: the functions that call it create every C++
// object before setjmp, so that the jump skips no destructor.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/ChannelOrder.h"
#include "libs/tessaro/FileMetadata.h"
#include "libs/tessaro/PngFilters.h"
#include "libs/tessaro/RowBands.h"
#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace tessaro {
namespace {

constexpr png_byte kMeasurementChunk[5] = {'n', 'v', 'M', 'B', 0};
constexpr png_byte kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngState
{
    char message[256];
};

void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The file's bytes as libpng reads them, front to back, given back to the system
// behind the reading. libpng allocates a chunk's claimed length before reading
// it, so a damaged length must never reach it: for libpng the file ends at its
// first chunk that claims more bytes than are left (a file cut short simply ends
// there). Each chunk's header is checked once the reading reaches it, so that
// the file is gone through once.
class MemoryReader
{
public:
    explicit MemoryReader(const DecodeJob& job) : m_input(job.input), m_end(job.input.size()), m_trail(job) {}

    // The next `length` bytes into out; false (and nothing read) past the end.
    bool Read(png_bytep out, std::size_t length)
    {
        if (length > m_input.size() - m_position)
            return false;
        CheckChunksBefore(m_position + length);
        if (length > m_end - m_position)
            return false;
        std::memcpy(out, m_input.data() + m_position, length);
        m_position += length;
        m_trail.Passed(m_position);
        return true;
    }

private:
    void CheckChunksBefore(std::size_t offset)
    {
        while (!m_endFound && m_nextChunk < offset) {
            if (m_input.size() - m_nextChunk < 12 || Be32(&m_input[m_nextChunk]) > m_input.size() - m_nextChunk - 12) {
                m_end = m_nextChunk;
                m_endFound = true;
                return;
            }
            m_nextChunk += 12 + std::size_t(Be32(&m_input[m_nextChunk]));
        }
    }

    Bytes m_input;
    std::size_t m_position = 0;
    std::size_t m_nextChunk = 8;  // where the next chunk not yet checked starts
    std::size_t m_end;
    bool m_endFound = false;
    InputTrail m_trail;
};

void ReadData(png_structp png, png_bytep out, png_size_t length)
{
    if (!static_cast<MemoryReader*>(png_get_io_ptr(png))->Read(out, length))
        png_error(png, "truncated");
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<OutputSink*>(png_get_io_ptr(png));
    if (out->Append(data, length))
        return;
    char text[200];
    {
        // Gone before the jump, which would skip its destructor.
        const QByteArray message = out->Error().toLocal8Bit();
        std::snprintf(text, sizeof text, "%s", message.constData());
    }
    png_error(png, text);
}

void FlushData(png_structp) {}

void TakeChunks(png_structp png, png_infop info, DecodeJob& job, FileMetadata* meta, bool* haveMeta)
{
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i)
        if (std::memcmp(chunks[i].name, kMeasurementChunk, 4) == 0 && !job.hasMeasurements)
            job.SetMeasurements(chunks[i].data, chunks[i].size);
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (!job.imageOnly && png_get_eXIf_1(png, info, &exifSize, &exif) && exif && exifSize)
        *haveMeta = ReadExifBlock(Bytes(exif, exifSize), meta) || *haveMeta;
}

// 16-bit grey samples at the start of each row spread to B = G = R, last pixel first
// so that nothing is overwritten before it is read.
void SpreadGrey16(PackedDib* dib)
{
    for (int y = 0; y < dib->biHeight; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(DibRow(dib, y));
        for (int x = dib->biWidth - 1; x >= 0; --x)
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = p[x];
    }
}

void ShiftSamples(PackedDib* dib, int shift)
{
    for (int y = 0; y < dib->biHeight; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(DibRow(dib, y));
        for (int i = 0; i < dib->biWidth * 3; ++i)
            p[i] = std::uint16_t(p[i] >> shift);
    }
}

// An s-bit sample spread over 16 bits by repeating its top bits, as PNG asks.
std::uint16_t ScaleTo16(std::uint16_t v, int bits)
{
    return std::uint16_t((v << (16 - bits)) | (v >> (2 * bits - 16)));
}

// libpng's masks for the filters 0 (none) to 4 (Paeth).
constexpr int kFilterMasks[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

// Row y of a 24-bit, full 16-bit colour or 8-bit grey image as the file stores it.
void StoredRow(const PackedDib* image, int y, std::size_t pixelBytes, std::uint8_t* out)
{
    const std::size_t width = std::size_t(image->biWidth);
    if (pixelBytes == 6)
        ReversePixelBytes6(DibRow(image, y), out, width);
    else if (pixelBytes == 3)
        ReverseChannels8(DibRow(image, y), out, width);
    else
        std::memcpy(out, DibRow(image, y), width);
}

// The adaptive filter of every row of the image (row 0 included), in bands of
// rows on all cores; empty when memory ran out (libpng then chooses itself).
std::vector<RowFilter> ChooseFilters(const SaveSource& source, std::size_t pixelBytes)
{
    const int height = source.Height();
    const std::size_t rowBytes = source.RowBytes();
    std::vector<RowFilter> filters(std::size_t(height), RowFilter::None);
    std::atomic<bool> failed{false};
    ForEachBand(height, std::max(1, int((std::size_t(1) << 19) / rowBytes)), [&](int first, int last) {
        try {
            std::vector<std::uint8_t> above(rowBytes, 0), row(rowBytes);
            if (first > 0)
                StoredRow(source.Image(), first - 1, pixelBytes, above.data());
            for (int y = first; y < last; ++y) {
                StoredRow(source.Image(), y, pixelBytes, row.data());
                filters[std::size_t(y)] = ChooseRowFilter(row.data(), above.data(), rowBytes, pixelBytes);
                above.swap(row);
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    if (failed)
        filters.clear();
    return filters;
}

int LevelOf(const TessaroOptions& options)
{
    return options.option >= 1 && options.option <= 9 ? options.option : 6;
}

class Png final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_PNG; }

    bool Recognizes(Bytes head) const override
    {
        return head.size() >= 8 && std::memcmp(head.data(), kSignature, 8) == 0;
    }

    bool Decode(DecodeJob& job) const override
    {
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 8 ? TruncatedText() : QStringLiteral("not a PNG file"));
        PngState state{};
        MemoryReader reader(job);
        FileMetadata meta;
        bool haveMeta = false;
        std::vector<png_bytep> rows;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (!png)
            return job.Fail(NoMemoryText());
        png_infop info = png_create_info_struct(png);
        png_infop endInfo = png_create_info_struct(png);
        PageFaulter faulter;
        PackedDib* volatile dib = nullptr;
        volatile bool rowsDone = false;
        if (!info || !endInfo) {
            png_destroy_read_struct(&png, &info, &endInfo);
            return job.Fail(NoMemoryText());
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, &endInfo);
            faulter.Wait();
            // Chunks behind the image that cannot be read cost the metadata, not
            // the picture.
            if (rowsDone) {
                job.image.reset(dib);
                return true;
            }
            DibFree(dib);
            return job.Fail(QString::fromLatin1(state.message));
        }
        png_set_read_fn(png, &reader, ReadData);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kMeasurementChunk, 1);
        png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(job.input.size(), 8u << 20));
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_read_info(png, info);

        png_uint_32 width = 0, height = 0;
        int depth = 0, colorType = 0, interlace = 0;
        png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
        int outBits = 24;
        bool grey16 = false;
        switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            outBits = depth == 1 ? 1 : depth == 4 ? 4 : 8;
            if (depth == 2)
                png_set_packing(png);
            break;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            if (depth == 1) {
                outBits = 1;
            } else if (depth < 8) {
                png_set_expand_gray_1_2_4_to_8(png);
                outBits = 8;
            } else if (depth == 8) {
                outBits = 8;
            } else {
                outBits = 48;
                grey16 = true;
                png_set_swap(png);
            }
            if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_strip_alpha(png);
            break;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (depth == 16)
                outBits = 48;
            // Plain colour rows are read as stored and put in the image's order
            // afterwards, a vector at a time; libpng reorders the others.
            if (colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                png_set_bgr(png);
                if (depth == 16)
                    png_set_swap(png);
                png_set_strip_alpha(png);
            }
            break;
        default:
            png_destroy_read_struct(&png, &info, &endInfo);
            return job.Fail(UnsupportedDepthText());
        }
        if (interlace != PNG_INTERLACE_NONE)
            png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (!job.CheckImageSize(width, height, outBits)) {
            png_destroy_read_struct(&png, &info, &endInfo);
            return false;
        }
        TakeChunks(png, info, job, &meta, &haveMeta);
        dib = DibCreate(int(width), int(height), outBits);
        if (!dib) {
            png_destroy_read_struct(&png, &info, &endInfo);
            return job.Fail(NoMemoryText());
        }
        if (outBits <= 8) {
            RGBQUAD* table = DibColorTable(dib);
            dib->biClrUsed = 1u << outBits;
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                png_colorp palette = nullptr;
                int entries = 0;
                png_get_PLTE(png, info, &palette, &entries);
                std::memset(table, 0, sizeof(RGBQUAD) << outBits);
                for (int i = 0; i < std::min(entries, 1 << outBits); ++i)
                    table[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
            } else if (outBits == 1) {
                table[0] = {0, 0, 0, 0};
                table[1] = {255, 255, 255, 0};
            }
        }
        png_uint_32 xPpm = 0, yPpm = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) && unit == PNG_RESOLUTION_METER && xPpm <= 0x7FFFFFFF &&
            yPpm <= 0x7FFFFFFF) {
            dib->biXPelsPerMeter = std::int32_t(xPpm);
            dib->biYPelsPerMeter = std::int32_t(yPpm);
        }
        int significant = 16;
        png_color_8p sbit = nullptr;
        if (depth == 16 && png_get_sBIT(png, info, &sbit) && sbit) {
            const int s = grey16 ? sbit->gray : sbit->red;
            if ((s == 10 || s == 12 || s == 14) && (grey16 || (sbit->green == s && sbit->blue == s)))
                significant = s;
        }

        // The decoder fills the image from one thread; the new pages are faulted
        // in on the other cores meanwhile.
        faulter.Start(DibBits(dib), DibStride(dib) * std::size_t(height));
        if (interlace == PNG_INTERLACE_NONE) {
            // Row by row, so that a plain colour row is put in the image's order
            // while it is still in the cache.
            for (png_uint_32 y = 0; y < height; ++y) {
                std::uint8_t* row = DibRow(dib, int(y));
                png_read_row(png, row, nullptr);
                if (colorType == PNG_COLOR_TYPE_RGB && depth == 16)
                    ReversePixelBytes6(row, row, width);
                else if (colorType == PNG_COLOR_TYPE_RGB)
                    ReverseChannels8(row, row, width);
            }
        } else {
            rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = DibRow(dib, int(y));
            png_read_image(png, rows.data());
            if (colorType == PNG_COLOR_TYPE_RGB) {
                for (png_uint_32 y = 0; y < height; ++y) {
                    if (depth == 16)
                        ReversePixelBytes6(rows[y], rows[y], width);
                    else
                        ReverseChannels8(rows[y], rows[y], width);
                }
            }
        }
        rowsDone = true;
        faulter.Wait();
        if (grey16)
            SpreadGrey16(dib);
        if (significant < 16) {
            ShiftSamples(dib, 16 - significant);
            dib->biBitCount = std::uint16_t(significant * 3);
        }
        if (grey16 || colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            job.info->monoSwitch = 1;
        png_read_end(png, endInfo);
        TakeChunks(png, endInfo, job, &meta, &haveMeta);
        png_destroy_read_struct(&png, &info, &endInfo);
        if (haveMeta)
            ApplyMetadataToRecord(meta, *job.info);
        job.image.reset(dib);
        return true;
    }

    bool CanEncode(const PackedDib& image) const override { return SaveSource::From(&image, false).has_value(); }
    bool StreamsToFile() const override { return true; }

    bool Encode(EncodeJob& job) const override
    {
        const auto source = SaveSource::From(job.image, job.OnePlaneWanted());
        if (!source)
            return job.Fail(QStringLiteral("PNG cannot store this image"));
        const PackedDib* image = job.image;
        const SampleLayout layout = source->Layout();
        const int sampleBits = source->SampleBits();
        // Rows that match the file's layout byte for byte go in as they stand.
        const bool direct = layout == SampleLayout::Indexed || (layout == SampleLayout::Bilevel) ||
                            (layout == SampleLayout::Grey8 && image->biBitCount == 8);
        // Colour rows that differ only in channel (and byte) order are put in the
        // file's order here, a vector at a time, rather than by libpng's per-sample
        // transforms; the bytes reaching the filters are the same.
        const bool reordered = (layout == SampleLayout::Rgb8 && image->biBitCount == 24) ||
                               (layout == SampleLayout::Rgb16 && sampleBits == 16);
        std::vector<std::uint8_t> row(source->RowBytes() + 16);
        FileMetadata meta = MetadataOfRecord(*job.info);
        const std::vector<std::uint8_t> exif = BuildExifBlock(meta);
        std::vector<png_color> palette;
        if (layout == SampleLayout::Indexed || (layout == SampleLayout::Bilevel && source->WhiteIsZero())) {
            for (int i = 0; i < source->PaletteSize(); ++i) {
                const RGBQUAD& c = source->Palette()[std::size_t(i)];
                palette.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue});
            }
        }
        if (job.outputFile < 0)
            job.output.reserve(source->RowBytes() * std::size_t(source->Height()) / 2 + 4096);
        OutputSink sink(job);
        // The filter of every row from the second on, chosen ahead on all cores as
        // libpng's adaptive filtering would; libpng then applies the one filter
        // instead of trying all five while it compresses. The first row keeps
        // libpng's own choice, which also sets up the compressor as before.
        const bool greyDirect = layout == SampleLayout::Grey8 && image->biBitCount == 8;
        const std::uint64_t imageBytes = std::uint64_t(source->RowBytes()) * std::uint64_t(source->Height());
        std::vector<RowFilter> filters;
        if ((reordered || greyDirect) && source->Width() >= 2 && source->Height() >= 2 &&
            imageBytes >= (std::uint64_t(4) << 20))
            filters = ChooseFilters(*source, reordered ? (layout == SampleLayout::Rgb16 ? 6 : 3) : 1);

        PngState state{};
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        if (!png)
            return job.Fail(NoMemoryText());
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return job.Fail(NoMemoryText());
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return job.Fail(QString::fromLatin1(state.message));
        }
        png_set_write_fn(png, &sink, WriteData, FlushData);
        // Up to the default level, run-length matching: several times faster than
        // full matching on camera pictures and nearly as small. Levels 7 to 9 ask
        // for the smallest file.
        const int level = LevelOf(job.info->options);
        png_set_compression_level(png, level);
        if (level <= 6)
            png_set_compression_strategy(png, Z_RLE);
        int colorType = PNG_COLOR_TYPE_RGB;
        int depth = 8;
        switch (layout) {
        case SampleLayout::Bilevel:
            colorType = palette.empty() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
            depth = 1;
            break;
        case SampleLayout::Indexed:
            colorType = PNG_COLOR_TYPE_PALETTE;
            depth = source->IndexBits();
            break;
        case SampleLayout::Grey8: colorType = PNG_COLOR_TYPE_GRAY; break;
        case SampleLayout::Rgb8: colorType = PNG_COLOR_TYPE_RGB; break;
        case SampleLayout::Grey16:
            colorType = PNG_COLOR_TYPE_GRAY;
            depth = 16;
            break;
        case SampleLayout::Rgb16:
            colorType = PNG_COLOR_TYPE_RGB;
            depth = 16;
            break;
        }
        png_set_IHDR(png, info, png_uint_32(source->Width()), png_uint_32(source->Height()), depth, colorType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (image->biXPelsPerMeter > 0 && image->biYPelsPerMeter > 0)
            png_set_pHYs(png, info, png_uint_32(image->biXPelsPerMeter), png_uint_32(image->biYPelsPerMeter),
                         PNG_RESOLUTION_METER);
        if (depth == 16 && sampleBits < 16) {
            png_color_8 sbit{};
            sbit.red = sbit.green = sbit.blue = sbit.gray = png_byte(sampleBits);
            png_set_sBIT(png, info, &sbit);
        }
        if (!exif.empty())
            png_set_eXIf_1(png, info, png_uint_32(exif.size()), const_cast<png_bytep>(exif.data()));
        png_unknown_chunk chunk{};
        if (!job.measurements.empty()) {
            std::memcpy(chunk.name, kMeasurementChunk, 5);
            chunk.data = const_cast<png_bytep>(job.measurements.data());
            chunk.size = job.measurements.size();
            chunk.location = PNG_HAVE_IHDR;
            png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kMeasurementChunk, 1);
            png_set_unknown_chunks(png, info, &chunk, 1);
        }
        png_write_info(png, info);
        if (depth == 16 && !reordered)
            png_set_swap(png);
        for (int y = 0; y < source->Height(); ++y) {
            png_bytep in;
            if (direct) {
                in = const_cast<png_bytep>(DibRow(image, y));
            } else if (reordered) {
                if (depth == 16)
                    ReversePixelBytes6(DibRow(image, y), row.data(), std::size_t(source->Width()));
                else
                    ReverseChannels8(DibRow(image, y), row.data(), std::size_t(source->Width()));
                in = row.data();
            } else {
                source->Row(y, row.data());
                if (depth == 16 && sampleBits < 16) {
                    auto* p = reinterpret_cast<std::uint16_t*>(row.data());
                    for (int i = 0; i < source->Width() * source->Channels(); ++i)
                        p[i] = ScaleTo16(p[i], sampleBits);
                }
                in = row.data();
            }
            if (y > 0 && !filters.empty())
                png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilterMasks[int(filters[std::size_t(y)])]);
            png_write_row(png, in);
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        if (!sink.Finish())
            return job.Fail(sink.Error());
        return true;
    }
};

} // namespace

const ImageCodec& PngCodec()
{
    static const Png codec;
    return codec;
}

} // namespace tessaro
