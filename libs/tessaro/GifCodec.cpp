// GIF through giflib, read only: the first image of the file as an 8-bit palette
// image with its colour table.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/Tessaro.h"

#include <gif_lib.h>

#include <cstring>

namespace tessaro {
namespace {

struct GifInput
{
    // A view of the job's bytes, not a copy; they must outlive the giflib handle.
    Bytes data;
    std::size_t position = 0;
};

// The callback giflib pulls its input through. It copies what is left when less remains than was
// asked: with 10 bytes left, a request for 256 returns 10, and giflib takes the short count as a
// failed read. A negative length counts as 0, and position never passes the end, so the
// subtraction cannot wrap.
int ReadInput(GifFileType* gif, GifByteType* out, int length)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(length, 0)), in->data.size() - in->position);
    std::memcpy(out, in->data.data() + in->position, n);
    in->position += n;
    return int(n);
}

// Closes the giflib handle on every return path of Decode. It is declared after the GifInput
// there, so it is destroyed first, while the input giflib points to still exists.
class GifCloser
{
public:
    explicit GifCloser(GifFileType* gif) : m_gif(gif) {}
    ~GifCloser()
    {
        int error = 0;
        if (m_gif)
            DGifCloseFile(m_gif, &error);
    }
    GifCloser(const GifCloser&) = delete;
    GifCloser& operator=(const GifCloser&) = delete;

private:
    GifFileType* m_gif;
};

class Gif final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_GIF; }

    bool Recognizes(Bytes h) const override
    {
        return h.size() >= 6 && (std::memcmp(h.data(), "GIF87a", 6) == 0 || std::memcmp(h.data(), "GIF89a", 6) == 0);
    }

    bool Decode(DecodeJob& job) const override
    {
        // Fewer than six bytes cannot hold the signature, so such input is reported as truncated
        // rather than as another format.
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 6 ? TruncatedText() : QStringLiteral("not a GIF file"));
        GifInput input{job.input, 0};
        int error = 0;
        // giflib already reads the file header through ReadInput during this call, so input must
        // be complete before it.
        GifFileType* gif = DGifOpen(&input, ReadInput, &error);
        if (!gif)
            return job.Fail(TruncatedText());
        GifCloser closer(gif);
        // Walks the records up to the first image; later images are not read.
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(gif, &record) == GIF_ERROR)
                return job.Fail(TruncatedText());
            if (record == TERMINATE_RECORD_TYPE)
                return job.Fail(QStringLiteral("the GIF file holds no image"));
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* extension = nullptr;
                if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                    return job.Fail(TruncatedText());
                // An extension's data blocks must be read to the end, where giflib sets the
                // pointer to null, before the next record type can be asked for.
                while (extension)
                    if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                        return job.Fail(TruncatedText());
                continue;
            }
            if (record == IMAGE_DESC_RECORD_TYPE)
                return ReadFirstImage(gif, job);
        }
    }

private:
    static bool ReadFirstImage(GifFileType* gif, DecodeJob& job)
    {
        // Fills gif->Image, so it has to come before the size, the colour map and the lines are
        // used.
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return job.Fail(TruncatedText());
        const int width = gif->Image.Width;
        const int height = gif->Image.Height;
        PackedDib* dib = job.CreateImage(width, height, 8);
        if (!dib)
            return false;
        // The job owns the image from here on, so the failing returns below need not free it.
        job.image.reset(dib);
        RGBQUAD* table = DibColorTable(dib);
        dib->biClrUsed = 256;
        // The image's own colour map takes precedence over the file's global one. With neither,
        // the grey ramp from CreateImage stays.
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (map && map->Colors) {
            // Entries beyond a short map become black instead of keeping the grey ramp.
            std::memset(table, 0, 256 * sizeof(RGBQUAD));
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
                table[i] = {map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        }
        auto readRow = [&](int y) { return DGifGetLine(gif, DibRow(dib, y), width) != GIF_ERROR; };
        // Interlaced lines arrive in four passes. For a height of 10 the order is 0, 8, then 4,
        // then 2, 6, then 1, 3, 5, 7, 9, which covers each line once.
        if (gif->Image.Interlace) {
            static const int kStart[] = {0, 4, 2, 1};
            static const int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < height; y += kStep[pass])
                    if (!readRow(y))
                        return job.Fail(TruncatedText());
        } else {
            for (int y = 0; y < height; ++y)
                if (!readRow(y))
                    return job.Fail(TruncatedText());
        }
        return true;
    }
};

} // namespace

// One instance can serve all callers because the codec has no members; the state of a decode lives
// in the job and in locals.
const ImageCodec& GifCodec()
{
    static const Gif codec;
    return codec;
}

} // namespace tessaro
