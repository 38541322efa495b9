// Camera raw files through LibRaw: developed with the camera's white balance into
// 48-bit colour. Read only.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/Tessaro.h"
#include "libs/tessaro/TiffIo.h"

#include <libraw/libraw.h>

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <memory>

namespace tessaro {

// Develops a camera raw file held in memory into a 48-bit image and, unless only the image is
// wanted, fills the record with camera, texts, exposure and time. The LibRaw calls depend on their
// order: open, unpack, process, then make the memory image that is copied into the DIB.
// CameraRaw::Decode is a thin wrapper around this function, and the DNG reader falls back on it
// too.
bool DecodeWithLibRaw(DecodeJob& job)
{
    // LibRaw's TIFF parser trusts the file's directories; raw files built on TIFF
    // reach it only when every directory checks out.
    if (LooksLikeTiff(job.input) && !TiffDirectoriesAreSound(job.input))
        return job.Fail(QStringLiteral("corrupt raw file"));
    // A LibRaw object is large, so it lives on the heap and not on the stack.
    auto raw = std::make_unique<LibRaw>(0);
    raw->imgdata.params.output_bps = 16;
    raw->imgdata.params.use_camera_wb = 1;
    // LibRaw counts in megabytes, hence the shift by 20. A budget of 512 MiB gives 512, and one of
    // 8 MiB is raised to 16.
    raw->imgdata.params.max_raw_memory_mb =
        unsigned(std::clamp<std::uint64_t>(job.MemoryBudget() >> 20, 16, 4096));
    int status = raw->open_buffer(const_cast<std::uint8_t*>(job.input.data()), job.input.size());
    if (status != LIBRAW_SUCCESS)
        return job.Fail(status == LIBRAW_FILE_UNSUPPORTED ? QStringLiteral("unknown file format")
                                                           : QString::fromLatin1(libraw_strerror(status)));
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    // Opening has read only the headers, so the size is checked before unpack allocates for it.
    // The larger of the sensor and the visible size counts.
    if (!job.CheckImageSize(std::max<int>(sizes.raw_width, sizes.width), std::max<int>(sizes.raw_height, sizes.height), 48))
        return false;
    if ((status = raw->unpack()) != LIBRAW_SUCCESS || (status = raw->dcraw_process()) != LIBRAW_SUCCESS)
        return job.Fail(QString::fromLatin1(libraw_strerror(status)));
    libraw_processed_image_t* developed = raw->dcraw_make_mem_image(&status);
    if (!developed)
        return job.Fail(QString::fromLatin1(libraw_strerror(status)));
    // LibRaw allocated this block and must free it; the holder does so on the early returns below
    // as well.
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> holder(
        developed, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 16 || (developed->colors != 3 && developed->colors != 1))
        return job.Fail(UnsupportedDepthText());
    const int width = developed->width;
    const int height = developed->height;
    PackedDib* dib = job.CreateImage(width, height, 48);
    if (!dib)
        return false;
    job.image.reset(dib);
    const auto* in = reinterpret_cast<const std::uint16_t*>(developed->data);
    const int colours = developed->colors;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint16_t*>(DibRow(dib, y));
        // The developed samples are packed without row padding, so a row starts at y * width *
        // colours samples.
        const std::uint16_t* row = in + std::size_t(y) * std::size_t(width) * std::size_t(colours);
        for (int x = 0; x < width; ++x, out += 3, row += colours) {
            // LibRaw delivers R, G, B while the image rows hold B, G, R. A one-colour result has
            // its single sample repeated three times.
            out[0] = row[colours == 3 ? 2 : 0];
            out[1] = row[colours == 3 ? 1 : 0];
            out[2] = row[0];
        }
    }
    if (colours == 1)
        job.info->monoSwitch = 1;

    if (!job.imageOnly) {
        const libraw_iparams_t& id = raw->imgdata.idata;
        const libraw_imgother_t& other = raw->imgdata.other;
        QByteArray model = QByteArray(id.make).trimmed();
        const QByteArray name = QByteArray(id.model).trimmed();
        // Make and model are joined with a space; if either is empty, the other stands alone.
        if (!name.isEmpty())
            model = model.isEmpty() ? name : model + ' ' + name;
        SetFixedText(job.info->cameraModel, std::string_view(model.constData(), std::size_t(model.size())));
        // The fixed arrays are measured with a bound, so a text that fills its array needs no
        // terminating zero.
        SetFixedText(job.info->observer, std::string_view(other.artist, ::strnlen(other.artist, sizeof other.artist)));
        SetFixedText(job.info->description, std::string_view(other.desc, ::strnlen(other.desc, sizeof other.desc)));
        // Stored as microseconds over a million: 1/125 s becomes 8000/1000000. Below 4000 s the
        // numerator stays under 4,000,000,000 and fits 32 bits.
        if (other.shutter > 0 && other.shutter < 4000) {
            job.info->exposureNumerator = std::uint32_t(std::lround(double(other.shutter) * 1e6));
            job.info->exposureDenominator = 1000000;
        }
        if (other.timestamp > 0) {
            // Qt turns the seconds into local time here.
            const QByteArray when = QDateTime::fromSecsSinceEpoch(other.timestamp)
                                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
            SetFixedText(job.info->dateTimeOriginal, std::string_view(when.constData(), std::size_t(when.size())));
        }
    }
    return true;
}

namespace {

class CameraRaw final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_CAMERA_RAW; }
    // Raw files are known by their names, not their first bytes.
    bool Recognizes(Bytes) const override { return false; }
    bool Decode(DecodeJob& job) const override { return DecodeWithLibRaw(job); }
};

} // namespace

const ImageCodec& CameraRawCodec()
{
    static const CameraRaw codec;
    return codec;
}

} // namespace tessaro
