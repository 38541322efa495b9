/*
 * Decides from a file name's extension and the block's size whether measurements can go into the
 * image file.
 */
#include "core/ImageFormatRules.h"

#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"

int ImageFormatFromExtension(const QString& extension)
{
    // The library's extension table, searched in order without regard to case.
    return Tessaro_GetExtFmt(extension);
}

bool FormatCanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize)
{
    const int format = ImageFormatFromExtension(FileExtension(fileName));
    const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
    if (!info || !(info->flags & TESSARO_CARRIES_MEASUREMENTS))
        return false;
    // The limit itself still fits: 65000 bytes pass for JPEG, 65001 do not.
    return format != TESSARO_FMT_JPEG || blockSize <= TESSARO_JPEG_MEASUREMENT_LIMIT;
}

bool CanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize)
{
    // A ".tft" name passes whatever the block size.
    return FormatCanEmbedMeasurements(fileName, blockSize) || PathMatchSpecNoCase(fileName, QStringLiteral("*.tft"));
}
