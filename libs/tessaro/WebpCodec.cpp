// WebP through libwebp: decoded to 24 bits (any alpha dropped); written lossy with
// the option's quality or, with option byte 3 set, lossless. Metadata travels in the
// container's EXIF chunk.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/FileMetadata.h"
#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

namespace tessaro {
namespace {

// Holds no state: each call works on its job alone, which lets WebpCodec hand out one shared
// instance.
class Webp final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_WEBP; }

    bool Recognizes(Bytes h) const override
    {
        // Bytes 4 to 7 hold the RIFF size and are not compared. The length test comes first so
        // that neither comparison reads past the end.
        return h.size() >= 12 && std::memcmp(h.data(), "RIFF", 4) == 0 && std::memcmp(h.data() + 8, "WEBP", 4) == 0;
    }

    bool Decode(DecodeJob& job) const override
    {
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 12 ? TruncatedText() : QStringLiteral("not a WebP file"));
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return job.Fail(QStringLiteral("WebP decoder unavailable"));
        // Only the header is parsed here, to learn the dimensions the image must be created with
        // before decoding.
        if (WebPGetFeatures(job.input.data(), job.input.size(), &config.input) != VP8_STATUS_OK)
            return job.Fail(TruncatedText());
        PackedDib* dib = job.CreateImage(config.input.width, config.input.height, 24);
        if (!dib)
            return false;
        // The job owns the image from here on, so the error returns below need not free it; dib
        // stays usable as a plain pointer.
        job.image.reset(dib);
        // Decoded straight into the image, upside down so that the rows run bottom-up.
        config.options.flip = 1;
        config.output.colorspace = MODE_BGR;
        // libwebp writes into the image's own rows instead of allocating a buffer. It gets the
        // DIB's stride, which may exceed width * 3 because of row padding, and the total size as
        // its bound.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = DibBits(dib);
        config.output.u.RGBA.stride = int(DibStride(dib));
        config.output.u.RGBA.size = DibStride(dib) * std::size_t(dib->biHeight);
        const VP8StatusCode status = WebPDecode(job.input.data(), job.input.size(), &config);
        // Frees only what libwebp allocated itself; external pixels stay untouched, so this is
        // right on success and failure alike.
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK)
            return job.Fail(status == VP8_STATUS_NOT_ENOUGH_DATA ? TruncatedText() : QStringLiteral("corrupt WebP data"));
        // ReadMetadata reports nothing back: a file with missing or unreadable metadata still
        // decodes.
        if (!job.imageOnly)
            ReadMetadata(job);
        return true;
    }

    bool CanEncode(const PackedDib& image) const override
    {
        // Encode repeats this test, but the dimension limit is checked only there, so an image
        // accepted here can still be refused for its size.
        const auto source = SaveSource::From(&image, false);
        return source && source->IsEightBit();
    }

    bool Encode(EncodeJob& job) const override
    {
        const auto source = SaveSource::From(job.image, false);
        if (!source || !source->IsEightBit())
            return job.Fail(QStringLiteral("WebP cannot store this image"));
        const int w = source->Width();
        const int h = source->Height();
        if (w > WEBP_MAX_DIMENSION || h > WEBP_MAX_DIMENSION)
            return job.Fail(QStringLiteral("image too large for WebP"));
        const TessaroOptions& o = job.info->options;
        // Values outside 1 to 100 fall back to 90, so option 0 means 90 and not the lowest
        // quality. The lossless path ignores this number.
        const float quality = o.option >= 1 && o.option <= 100 ? float(o.option) : 90.0f;
        // Rows are packed without padding, which is why the encoders below are given w * 3 as the
        // stride.
        std::vector<std::uint8_t> rgb(std::size_t(w) * 3 * std::size_t(h));
        for (int y = 0; y < h; ++y)
            source->RowRgb8(y, rgb.data() + std::size_t(y) * std::size_t(w) * 3);
        std::uint8_t* encoded = nullptr;
        // Both encoders return 0 on failure and otherwise allocate the result, which must go back
        // through WebPFree on every path.
        const std::size_t size = o.byte3 ? WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &encoded)
                                         : WebPEncodeRGB(rgb.data(), w, h, w * 3, quality, &encoded);
        if (!size || !encoded) {
            WebPFree(encoded);
            return job.Fail(QStringLiteral("WebP encoding failed"));
        }
        FileMetadata meta = MetadataOfRecord(*job.info);
        // The resolution comes from the image header, replacing whatever the record gave. It
        // travels in the EXIF block, where ReadMetadata finds it again.
        meta.xPpm = job.image->biXPelsPerMeter;
        meta.yPpm = job.image->biYPelsPerMeter;
        const std::vector<std::uint8_t> exif = BuildExifBlock(meta);
        bool ok = true;
        // The encoder's result is already a complete WebP file, so without metadata it needs no
        // muxing.
        if (exif.empty()) {
            job.output.assign(encoded, encoded + size);
        } else {
            ok = AddExif(encoded, size, exif, &job.output);
        }
        WebPFree(encoded);
        return ok || job.Fail(QStringLiteral("WebP metadata failed"));
    }

private:
    static void ReadMetadata(DecodeJob& job)
    {
        // The demuxer and the chunk iterator point into the job's input without copying it, so the
        // input must stay alive until both are released.
        WebPData data = {job.input.data(), job.input.size()};
        WebPDemuxer* demux = WebPDemux(&data);
        if (!demux)
            return;
        WebPChunkIterator chunk;
        // Chunk numbers start at 1, so this asks for the first EXIF chunk.
        if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            FileMetadata meta;
            Bytes exif(chunk.chunk.bytes, chunk.chunk.size);
            // Some writers keep the JPEG segment's "Exif\0\0" in front.
            if (exif.size() > 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
                exif = exif.subspan(6);
            if (ReadExifBlock(exif, &meta)) {
                ApplyMetadataToRecord(meta, *job.info);
                // Both directions must be positive, otherwise the image keeps the resolution it
                // already has.
                if (meta.xPpm > 0 && meta.yPpm > 0) {
                    job.image->biXPelsPerMeter = meta.xPpm;
                    job.image->biYPelsPerMeter = meta.yPpm;
                }
            }
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }

    static bool AddExif(const std::uint8_t* image, std::size_t size, const std::vector<std::uint8_t>& exif,
                        ByteBuffer* out)
    {
        WebPMux* mux = WebPMuxNew();
        if (!mux)
            return false;
        const WebPData imageData = {image, size};
        const WebPData exifData = {exif.data(), exif.size()};
        WebPData assembled = {nullptr, 0};
        // The image is referenced, not copied (0), so the caller may free it only after this
        // returns; the EXIF bytes are copied (1). The first failing step ends the chain, and the
        // output is then left unchanged.
        const bool ok = WebPMuxSetImage(mux, &imageData, 0) == WEBP_MUX_OK &&
                        WebPMuxSetChunk(mux, "EXIF", &exifData, 1) == WEBP_MUX_OK &&
                        WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
        if (ok)
            out->assign(assembled.bytes, assembled.bytes + assembled.size);
        // Assembled data is allocated by libwebp and outlives the mux, so it is freed separately;
        // clearing the empty value after a failure does nothing.
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
        return ok;
    }
};

} // namespace

const ImageCodec& WebpCodec()
{
    static const Webp codec;
    return codec;
}

} // namespace tessaro
