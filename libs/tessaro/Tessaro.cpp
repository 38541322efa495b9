// Opening and saving through the format codecs.

#include "libs/tessaro/Tessaro.h"

#include "libs/tessaro/Codecs.h"
#include "platform/FileNames.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <cstring>
#include <exception>

using namespace tessaro;

namespace {

// Clears what an open fills, keeping the caller's requests: whether to return an
// embedded block, the open flag and the reduced-scale box. Nothing after the open
// part is touched.
void ResetOpenRecord(ImageFileInfo* info, bool* wantMeasurements, bool* imageOnly)
{
    *wantMeasurements = info->ExtraSize != 0;
    *imageOnly = info->options.openFlag != 0;
    const std::uint8_t openFlag = info->options.openFlag;
    const std::int32_t boxWidth = info->reduceBoxWidth;
    const std::int32_t boxHeight = info->reduceBoxHeight;
    std::memset(static_cast<void*>(info), 0, kOpenRecordSize);
    info->options.openFlag = openFlag;
    info->reduceBoxWidth = boxWidth;
    info->reduceBoxHeight = boxHeight;
}

// `mapped`: the bytes are the file's read-only mapping, which the readers may give
// back page by page as they go.
PackedDib* OpenBytes(Bytes bytes, const QString& extension, ImageFileInfo* info, bool mapped = false)
{
    ImageFileInfo scratch;
    if (!info) {
        ClearImageFileInfo(scratch);
        info = &scratch;
    }
    DecodeJob job;
    ResetOpenRecord(info, &job.wantMeasurements, &job.imageOnly);
    job.input = bytes;
    job.inputMapped = mapped;
    job.extension = extension;
    job.info = info;
    job.reduceBoxWidth = info->reduceBoxWidth;
    job.reduceBoxHeight = info->reduceBoxHeight;

    const ImageCodec* codec = CodecForContent(bytes, extension);
    if (!codec) {
        info->SetError(bytes.empty() ? QStringLiteral("empty file") : QStringLiteral("unknown file format"));
        return nullptr;
    }
    info->format = codec->Format();
    const std::uint8_t openFlag = info->options.openFlag;
    info->options = tesopt_get_default(codec->Format());
    info->options.openFlag = openFlag;

    bool ok = false;
    try {
        ok = codec->Decode(job);
    } catch (const std::exception& e) {
        job.Fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        job.Fail(QStringLiteral("decoding failed"));
    }
    if (!ok || !job.image) {
        info->format = TESSARO_FMT_NONE;
        info->SetError(job.error.isEmpty() ? QStringLiteral("decoding failed") : job.error);
        return nullptr;
    }
    if (info->fullWidth == 0 && info->fullHeight == 0) {
        info->fullWidth = job.image->biWidth;
        info->fullHeight = job.image->biHeight < 0 ? -job.image->biHeight : job.image->biHeight;
    }
    if (job.hasMeasurements && !job.measurements.empty() && job.measurements.size() <= 0xFFFFFFFFu) {
        // Library blocks of every kind are released the same way (Tessaro_Free).
        PackedDib* block = DibAllocate(job.measurements.size());
        if (block) {
            std::memcpy(block, job.measurements.data(), job.measurements.size());
            info->ExtraData = block;
            info->ExtraSize = std::uint32_t(job.measurements.size());
        }
    }
    return job.image.release();
}

QString LowerExtension(const QString& path)
{
    return FileExtension(path).toLower();
}

} // namespace

PackedDib* Tessaro_Open(const QString& path, ImageFileInfo* info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (info) {
            bool want, imageOnly;
            ResetOpenRecord(info, &want, &imageOnly);
            info->SetError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
        }
        return nullptr;
    }
    const qint64 size = file.size();
    if (size <= 0)
        return OpenBytes({}, LowerExtension(path), info);
    // Mapped, so that a large file is not copied before decoding, and read through
    // once: the readers give back what they have read as they go.
    if (uchar* mapped = file.map(0, size))
        return OpenBytes(Bytes(mapped, std::size_t(size)), LowerExtension(path), info, true);
    const QByteArray data = file.readAll();
    return OpenBytes(Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())),
                     LowerExtension(path), info);
}

PackedDib* Tessaro_OpenMemory(const void* data, std::size_t size, ImageFileInfo* info)
{
    if (!data)
        size = 0;
    return OpenBytes(Bytes(static_cast<const std::uint8_t*>(data), size), QString(), info);
}

void Tessaro_Free(void* block)
{
    DibFree(static_cast<PackedDib*>(block));
}

int Tessaro_CanSave(const ImageFileInfo* info, const PackedDib* image)
{
    if (!info || !image)
        return 0;
    const TessaroFmtInfo* format = Tessaro_GetFmtInfo(info->format);
    const ImageCodec* codec = CodecForFormat(info->format);
    if (!format || !codec || !(format->flags & TESSARO_CAN_WRITE))
        return 0;
    return codec->CanEncode(*image) ? 1 : 0;
}

int Tessaro_Save(const QString& path, const PackedDib* image, ImageFileInfo* info)
{
    ImageFileInfo scratch;
    if (!info) {
        ClearImageFileInfo(scratch);
        info = &scratch;
    }
    info->SetError(QString());
    const QString extension = LowerExtension(path);
    int format = Tessaro_GetExtFmt(extension);
    if (format == TESSARO_FMT_NONE)
        format = info->format;
    const TessaroFmtInfo* formatInfo = Tessaro_GetFmtInfo(format);
    const ImageCodec* codec = CodecForFormat(format);
    if (!formatInfo || !codec || !(formatInfo->flags & TESSARO_CAN_WRITE)) {
        info->SetError(QStringLiteral("no image format can be written under this name"));
        return 0;
    }
    if (!image || !codec->CanEncode(*image)) {
        info->SetError(QStringLiteral("%1 cannot store this image").arg(QLatin1StringView(formatInfo->name)));
        return 0;
    }

    EncodeJob job;
    job.image = image;
    job.info = info;
    job.extension = extension;
    if ((formatInfo->flags & TESSARO_CARRIES_MEASUREMENTS) && info->ExtraData && info->ExtraSize &&
        (format != TESSARO_FMT_JPEG || info->ExtraSize <= TESSARO_JPEG_MEASUREMENT_LIMIT))
        job.measurements = Bytes(static_cast<const std::uint8_t*>(info->ExtraData), info->ExtraSize);

    // Written beside the target and moved over it when complete, so a failure never
    // leaves a half-written file in place of a good one. A writer that streams gets
    // the file before it starts; the others' bytes are written when complete.
    bool encoded = true;
    auto encode = [&job, codec, &encoded] {
        try {
            encoded = codec->Encode(job);
        } catch (const std::exception& e) {
            job.Fail(QString::fromLocal8Bit(e.what()));
            encoded = false;
        } catch (...) {
            job.Fail(QStringLiteral("encoding failed"));
            encoded = false;
        }
        return encoded;
    };
    WholeFileResult saved;
    if (codec->StreamsToFile()) {
        saved = SaveWholeFileWith(path, [&job, &encode](QIODevice& device) {
            job.outputFile = static_cast<QFileDevice&>(device).handle();
            if (!encode())
                return EIO;
            // A writer that streams may still have made a small file in memory.
            return WriteAll(device, QByteArrayView(job.output.data(), qsizetype(job.output.size()))) ? 0 : -1;
        });
    } else if (encode()) {
        saved = SaveWholeFile(path, QByteArrayView(job.output.data(), qsizetype(job.output.size())));
    }
    if (!encoded) {
        info->SetError(job.error.isEmpty() ? QStringLiteral("encoding failed") : job.error);
        return 0;
    }
    if (!saved) {
        info->SetError(QStringLiteral("cannot write the file: %1").arg(saved.text));
        return 0;
    }
    return 1;
}
