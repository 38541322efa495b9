// JPEG 2000 through OpenJPEG: JP2 files and raw codestreams, grey and colour of up
// to 16 bits. Written lossless by default; a non-zero option is a compression ratio.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace tessaro {
namespace {

// Converts between JPEG 2000 data in memory and packed DIB images, with OpenJPEG doing the coding.
// OpenJPEG reaches the bytes through callbacks that share one Stream, which tracks a position over
// either the job's input or its output buffer. Decode runs its checks from cheap to costly:
// signature, size marker, component layout, then memory, and only afterwards decodes and scales
// samples into DIB rows. Encode goes the other way, spreading the source's rows over integer
// planes before compressing. The codec object holds no state, so everything a call needs lives in
// its job and its locals.
constexpr std::uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// A null output means reading from input; otherwise the callbacks write to output, which the
// Stream does not own. One position serves read, write, skip and seek alike.
struct Stream
{
    Bytes input;
    ByteBuffer* output = nullptr;
    std::uint64_t position = 0;

    std::uint64_t Size() const { return output ? output->size() : input.size(); }
};

// OpenJPEG takes OPJ_SIZE_T(-1) as the end of the data. A short read is normal: with 10 bytes of
// input and the position at 8, a request for 64 returns 2, and the next call returns -1.
OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<Stream*>(user);
    if (s->position >= s->input.size())
        return OPJ_SIZE_T(-1);
    const std::size_t n = std::size_t(std::min<std::uint64_t>(size, s->input.size() - s->position));
    std::memcpy(buffer, s->input.data() + s->position, n);
    s->position += n;
    return n;
}

OPJ_SIZE_T WriteStream(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<Stream*>(user);
    const std::uint64_t end = s->position + size;
    try {
        // The buffer only grows, so after a seek back the bytes are overwritten in place and what
        // follows them stays. OpenJPEG needs this to fill in a JP2 box length once the codestream
        // has been written.
        if (end > s->output->size())
            s->output->resize(std::size_t(end));
    } catch (...) {
        // An exception must not travel through the C library's frames, so a failed resize is
        // reported as a failed write.
        return OPJ_SIZE_T(-1);
    }
    std::memcpy(s->output->data() + s->position, buffer, size);
    s->position = end;
    return size;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<Stream*>(user);
    if (count < 0 && std::uint64_t(-count) > s->position)
        return -1;
    // A negative count becomes a huge unsigned number, but the sum wraps to the right place:
    // position 100 and count -30 give 70. The check above keeps it from going below 0.
    const std::uint64_t target = s->position + std::uint64_t(count);
    // Input skips stop at the end and return the distance really moved: at 90 of 100 bytes, a skip
    // of 20 moves 10. Output may skip past its end, as the next write enlarges the buffer.
    if (!s->output && target > s->input.size()) {
        const OPJ_OFF_T skipped = OPJ_OFF_T(s->input.size() - s->position);
        s->position = s->input.size();
        return skipped;
    }
    s->position = target;
    return count;
}

OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<Stream*>(user);
    if (position < 0 || (!s->output && std::uint64_t(position) > s->input.size()))
        return OPJ_FALSE;
    s->position = std::uint64_t(position);
    return OPJ_TRUE;
}

void Jpeg2000CodecOnError(const char* message, void* user)
{
    auto* text = static_cast<QString*>(user);
    // Keeps just the first message, since later ones tend to be consequences of it. Trimming
    // removes the line break that OpenJPEG ends its messages with.
    if (text->isEmpty())
        *text = QString::fromLatin1(message).trimmed();
}

struct CodecDeleter
{
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter
{
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

StreamPtr MakeStream(Stream* s, bool input)
{
    StreamPtr stream(opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream)
        return stream;
    // The null third argument leaves the Stream with the caller, so it must outlive the returned
    // pointer.
    opj_stream_set_user_data(stream.get(), s, nullptr);
    if (input) {
        // OpenJPEG works out how many bytes are left from this length, and the callbacks alone
        // cannot tell it.
        opj_stream_set_user_data_length(stream.get(), s->input.size());
        opj_stream_set_read_function(stream.get(), ReadStream);
    } else {
        opj_stream_set_write_function(stream.get(), WriteStream);
    }
    opj_stream_set_skip_function(stream.get(), SkipStream);
    opj_stream_set_seek_function(stream.get(), SeekStream);
    return stream;
}

int BitsForPrecision(bool colour, int precision)
{
    if (precision <= 8)
        return colour ? 24 : 8;
    // These depths have a packed layout of their own, so 12 bits give 36 per pixel, for grey too.
    // Other depths above 8, such as 9 or 16, go to 48.
    if (precision == 10 || precision == 12 || precision == 14)
        return 3 * precision;
    return 48;
}

// Checks the codestream's size marker before OpenJPEG sees it: OpenJPEG sets up
// every tile while it reads the header, so a few bytes claiming tens of thousands
// of tiles cost seconds. Each tile needs at least one tile-part header (14 bytes)
// in a real file.
bool PlausibleCodestream(DecodeJob& job)
{
    const Bytes in = job.input;
    static constexpr std::uint8_t kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
    // A search, because in a JP2 file the codestream lies behind boxes of varying length. A raw
    // codestream matches at offset 0.
    const auto at = std::search(in.begin(), in.end(), std::begin(kStart), std::end(kStart));
    const std::size_t siz = std::size_t(at - in.begin()) + 2;
    if (at == in.end() || in.size() - siz < 40)
        return job.Fail(TruncatedText());
    const std::uint8_t* p = in.data() + siz + 6;   // past the marker, Lsiz and Rsiz
    const std::uint64_t width = Be32(p), height = Be32(p + 4), x0 = Be32(p + 8), y0 = Be32(p + 12);
    const std::uint64_t tileWidth = Be32(p + 16), tileHeight = Be32(p + 20), tileX0 = Be32(p + 24),
                        tileY0 = Be32(p + 28);
    if (width <= x0 || height <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        return job.Fail(QStringLiteral("corrupt JPEG 2000 data"));
    // The component count and depth are not known yet, so 24 bits stand in; Decode repeats the
    // check with the real depth.
    if (!job.CheckImageSize(std::int64_t(width - x0), std::int64_t(height - y0), 24))
        return false;
    // Both factors round up. An area of 1000 x 600 in tiles of 256 x 256 gives 4 * 3 = 12 tiles,
    // which a file of 154 bytes or more may claim (154 / 14 + 1 = 12).
    const std::uint64_t tiles = ((width - tileX0 + tileWidth - 1) / tileWidth) * ((height - tileY0 + tileHeight - 1) / tileHeight);
    if (tiles > in.size() / 14 + 1)
        return job.Fail(TruncatedText());
    return true;
}

class Jpeg2000 final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_JPEG2000; }

    bool Recognizes(Bytes h) const override
    {
        return (h.size() >= 12 && std::memcmp(h.data(), kJp2Signature, 12) == 0) ||
               (h.size() >= 4 && std::memcmp(h.data(), kCodestreamSignature, 4) == 0);
    }

    bool Decode(DecodeJob& job) const override
    {
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 4 ? TruncatedText() : QStringLiteral("not a JPEG 2000 file"));
        // Recognizes has passed, so the first byte is either 0 (JP2) or 0xFF (codestream).
        const bool jp2 = job.input[0] == 0;
        if (!PlausibleCodestream(job))
            return false;
        // Declared before the codec, as the input is before its stream: locals are destroyed in
        // reverse, so neither library object is left holding a dead pointer.
        QString error;
        Stream in{job.input};
        StreamPtr stream = MakeStream(&in, true);
        CodecPtr codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!stream || !codec)
            return job.Fail(NoMemoryText());
        opj_set_error_handler(codec.get(), Jpeg2000CodecOnError, &error);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return job.Fail(QStringLiteral("JPEG 2000 decoder unavailable"));
        opj_image_t* raw = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &raw))
            return job.Fail(error.isEmpty() ? TruncatedText() : error);
        ImagePtr image(raw);
        const int n = int(image->numcomps);
        if (n < 1 || n > 4)
            return job.Fail(QStringLiteral("unsupported JPEG 2000 image"));
        const std::uint32_t width = image->x1 - image->x0;
        const std::uint32_t height = image->y1 - image->y0;
        const bool colour = n >= 3;
        const int precision = int(image->comps[0].prec);
        // Only the components that reach the picture must match: the first of one or two, or the
        // first three of three or four. An extra one is ignored, though the memory check below
        // counts it.
        for (int c = 0; c < (colour ? 3 : 1); ++c) {
            const opj_image_comp_t& comp = image->comps[c];
            if (comp.dx != 1 || comp.dy != 1 || int(comp.prec) != precision || comp.sgnd)
                return job.Fail(QStringLiteral("unsupported JPEG 2000 image"));
        }
        if (precision < 1 || precision > 16)
            return job.Fail(UnsupportedDepthText());
        const int outBits = BitsForPrecision(colour, precision);
        // The decoder keeps four bytes per sample of every component.
        if (!job.CheckImageSize(width, height, outBits) ||
            std::uint64_t(width) * height * 4 * std::uint64_t(n) > job.MemoryBudget())
            return job.Fail(TruncatedText());
        // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of
        // 1.
        opj_codec_set_threads(codec.get(), int(std::min(4u, std::max(1u, std::thread::hardware_concurrency()))));
        if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
            return job.Fail(error.isEmpty() ? TruncatedText() : error);
        // The sample loop indexes every plane by width and height without further checks, so a
        // missing or differently sized plane has to be refused here.
        for (int c = 0; c < (colour ? 3 : 1); ++c)
            if (!image->comps[c].data || image->comps[c].w != width || image->comps[c].h != height)
                return job.Fail(QStringLiteral("unsupported JPEG 2000 image"));

        PackedDib* dib = job.CreateImage(width, height, outBits);
        if (!dib)
            return false;
        job.image.reset(dib);
        if (!colour)
            job.info->monoSwitch = 1;
        const int fullScale = outBits <= 24 ? 255 : (1 << (outBits / 3)) - 1;
        const int max = (1 << precision) - 1;
        // Clamps, then scales with rounding so that the largest input gives the largest output. At
        // 4 bits into 8, a 7 becomes (7 * 255 + 7) / 15 = 119 and a 15 becomes 255.
        auto sample = [&](int c, std::size_t i) -> int {
            const int v = std::clamp(image->comps[c].data[i], 0, max);
            return max == fullScale ? v : int((std::int64_t(v) * fullScale + max / 2) / max);
        };
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* out = DibRow(dib, int(y));
            const std::size_t base = std::size_t(y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t i = base + x;
                if (outBits == 8) {
                    out[x] = std::uint8_t(sample(0, i));
                } else if (outBits == 24) {
                    out[3 * x] = std::uint8_t(sample(2, i));
                    out[3 * x + 1] = std::uint8_t(sample(1, i));
                    out[3 * x + 2] = std::uint8_t(sample(0, i));
                } else {
                    // Deeper images use three 16-bit words a pixel in B, G, R order; grey repeats
                    // its one component in all three.
                    auto* p = reinterpret_cast<std::uint16_t*>(out) + 3 * x;
                    p[0] = std::uint16_t(sample(colour ? 2 : 0, i));
                    p[1] = std::uint16_t(sample(colour ? 1 : 0, i));
                    p[2] = std::uint16_t(sample(0, i));
                }
            }
        }
        return true;
    }

    bool CanEncode(const PackedDib& image) const override { return SaveSource::From(&image, false).has_value(); }

    bool Encode(EncodeJob& job) const override
    {
        const auto source = SaveSource::From(job.image, job.OnePlaneWanted());
        if (!source)
            return job.Fail(QStringLiteral("JPEG 2000 cannot store this image"));
        const int w = source->Width();
        const int h = source->Height();
        const bool grey = source->IsGrey();
        const bool sixteen = !source->IsEightBit();
        const int n = grey ? 1 : 3;
        const int precision = sixteen ? source->SampleBits() : 8;

        opj_image_cmptparm_t components[3];
        // The zeros matter: they leave the samples unsigned and the component origins at 0.
        std::memset(components, 0, sizeof components);
        for (int c = 0; c < n; ++c) {
            components[c].dx = components[c].dy = 1;
            components[c].w = OPJ_UINT32(w);
            components[c].h = OPJ_UINT32(h);
            components[c].prec = OPJ_UINT32(precision);
        }
        ImagePtr image(opj_image_create(OPJ_UINT32(n), components, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
        if (!image)
            return job.Fail(NoMemoryText());
        // opj_image_create sizes the planes from the component parameters but leaves the image's
        // own area unset, and the encoder needs it.
        image->x0 = image->y0 = 0;
        image->x1 = OPJ_UINT32(w);
        image->y1 = OPJ_UINT32(h);
        // The RGB branch reads three bytes a pixel, which may exceed the source's own row size, so
        // the buffer takes the larger of the two.
        std::vector<std::uint8_t> row(std::max<std::size_t>(source->RowBytes(), std::size_t(w) * 3) + 8);
        for (int y = 0; y < h; ++y) {
            const std::size_t base = std::size_t(y) * std::size_t(w);
            if (sixteen) {
                source->Row(y, row.data());
                const auto* p = reinterpret_cast<const std::uint16_t*>(row.data());
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < n; ++c)
                        image->comps[c].data[base + std::size_t(x)] = p[x * n + c];
            } else if (grey) {
                source->RowGrey8(y, row.data());
                for (int x = 0; x < w; ++x)
                    image->comps[0].data[base + std::size_t(x)] = row[std::size_t(x)];
            } else {
                source->RowRgb8(y, row.data());
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        image->comps[c].data[base + std::size_t(x)] = row[std::size_t(x) * 3 + std::size_t(c)];
            }
        }

        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.tcp_numlayers = 1;
        parameters.cp_disto_alloc = 1;
        const int ratio = job.info->options.option;
        // A ratio of 10 aims at a tenth of the raw size with the irreversible wavelet. Ratios of 1
        // or less stay on the default reversible one, which the lossless promise depends on.
        if (ratio > 1) {
            parameters.tcp_rates[0] = float(ratio);
            parameters.irreversible = 1;
        } else {
            parameters.tcp_rates[0] = 0;   // lossless
        }
        // The colour transform works on exactly three components, so it must be off for grey.
        parameters.tcp_mct = n == 3 ? 1 : 0;
        // Each resolution level halves the picture, so small ones get fewer. From OpenJPEG's
        // default of 6, a shorter side of 20 gives 5, since 32 is over 20 and 16 is not.
        while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > std::min(w, h))
            --parameters.numresolution;

        QString error;
        // Raw codestreams only under their own names; everything else gets the JP2 box.
        const bool codestream = job.extension == QLatin1String("j2k") || job.extension == QLatin1String("j2c") ||
                                job.extension == QLatin1String("jpc");
        CodecPtr codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
        Stream out;
        out.output = &job.output;
        StreamPtr stream = MakeStream(&out, false);
        if (!codec || !stream)
            return job.Fail(NoMemoryText());
        opj_set_error_handler(codec.get(), Jpeg2000CodecOnError, &error);
        // The calls must run in this order, and the chain stops at the first failure.
        // opj_end_compress completes the file, so its result counts as well.
        if (!opj_setup_encoder(codec.get(), &parameters, image.get()) ||
            !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
            !opj_end_compress(codec.get(), stream.get()))
            return job.Fail(error.isEmpty() ? QStringLiteral("JPEG 2000 encoding failed") : error);
        return true;
    }
};

} // namespace

const ImageCodec& Jpeg2000Codec()
{
    static const Jpeg2000 codec;
    return codec;
}

} // namespace tessaro
