/*
 * Finds the image library's format number for an extension and decides from it whether
 * measurements fit inside the file.
 */
#include "app/ImageFormatRules.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"

int ImageFormatFromExtension(const QString& extension)
{
    QStringView ext(extension);
    // One leading dot is dropped, so ".JPG" and "jpg" find the same entry; "." alone gives 0.
    if (ext.startsWith(u'.'))
        ext = ext.mid(1);
    if (ext.isEmpty())
        return 0;
    // An entry with a null extension ends the table.
    for (const TessaroExtFmt* e = Tessaro_ExtFmt(); e->ext; ++e)
        if (ext.compare(QLatin1StringView(e->ext), Qt::CaseInsensitive) == 0)
            return e->format;
    return 0;
}

bool FormatCanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize)
{
    const int format = ImageFormatFromExtension(FileExtension(fileName));
    const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
    if (!info || !(info->flags & TESSARO_CARRIES_MEASUREMENTS))
        return false;
    // The size matters only for JPEG, where a block of exactly the limit still fits.
    return format != TESSARO_FMT_JPEG || blockSize <= TESSARO_JPEG_MEASUREMENT_LIMIT;
}

bool CanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize)
{
    return FormatCanEmbedMeasurements(fileName, blockSize) || PathMatchSpecNoCase(fileName, QStringLiteral("*.tft"));
}
