/*
 * Copies fields between the two records through templates that serve both directions, so a field
 * added to one of them travels both ways. Fields whose names differ or that need a cast are
 * assigned by hand in each function. The WithFits functions run the plain copy first and then add
 * their own fields. Whatever is not assigned keeps the value the destination already held.
 */
#include "ui/MetadataConversion.h"

#include <cstring>

namespace {

// Both arrays share one N, so a difference in width fails to compile instead of overrunning a
// buffer.
template <std::size_t N>
void CopyText(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
    // A source that fills all N bytes loses its last character but stays terminated: with N = 4,
    // the bytes ABCD arrive as "ABC".
    to[N - 1] = 0;
}

// The fields both directions copy, written once for both record types.
template <class To, class From>
void CopyShared(To& to, const From& from)
{
    CopyText(to.dateTimeOriginal, from.dateTimeOriginal);
    CopyText(to.dateTimeDigitized, from.dateTimeDigitized);
    CopyText(to.cameraModel, from.cameraModel);
    CopyText(to.serialNumber, from.serialNumber);
    CopyText(to.copyright, from.copyright);
    CopyText(to.observer, from.observer);
    CopyText(to.comment, from.comment);
    CopyText(to.description, from.description);
    to.imageIdSwitch = from.imageIdSwitch;
    to.monoSwitch = from.monoSwitch;
    to.latitude = from.latitude;
    to.longitude = from.longitude;
}

template <class To, class From>
void CopyFits(To& to, const From& from)
{
    to.pixelWidth = from.pixelWidth;
    to.pixelHeight = from.pixelHeight;
    CopyText(to.sensorTemperature, from.sensorTemperature);
    CopyText(to.objectName, from.objectName);
    CopyText(to.imageType, from.imageType);
}

} // namespace

int MetadataToFileInfo(ImageFileInfo* info, const ImageMetadata* meta)
{
    if (!info || !meta)
        return 0;
    // A negative value survives the round trip: -1 is stored as 4294967295, and FileInfoToMetadata
    // casts it back to -1.
    info->exposureNumerator = std::uint32_t(meta->exposureNumerator);
    info->exposureDenominator = std::uint32_t(meta->exposureDenominator);
    info->timeStamp1 = meta->timeStampLow;
    info->timeStamp2 = meta->timeStampHigh;
    info->frameValue = meta->sequenceNumber;
    CopyShared(*info, *meta);
    return meta->monoSwitch;
}

int MetadataToFileInfoWithFits(ImageFileInfo* info, const ImageMetadata* meta)
{
    // Repeated here because the assignments after the nested call dereference both pointers. A
    // mono switch of 0 also returns 0, so the result alone does not show that a copy took place.
    if (!info || !meta)
        return 0;
    MetadataToFileInfo(info, meta);
    info->gain = std::uint32_t(meta->gain);
    info->binning = std::uint32_t(meta->binning);
    CopyFits(*info, *meta);
    return meta->monoSwitch;
}

void FileInfoToMetadata(ImageMetadata* meta, const ImageFileInfo* info)
{
    if (!meta || !info)
        return;
    meta->exposureNumerator = std::int32_t(info->exposureNumerator);
    meta->exposureDenominator = std::int32_t(info->exposureDenominator);
    meta->timeStampLow = info->timeStamp1;
    meta->timeStampHigh = info->timeStamp2;
    meta->sequenceNumber = info->frameValue;
    CopyShared(*meta, *info);
}

void FileInfoToMetadataWithFits(ImageMetadata* meta, const ImageFileInfo* info)
{
    if (!meta || !info)
        return;
    FileInfoToMetadata(meta, info);
    meta->gain = std::int32_t(info->gain);
    meta->binning = std::int32_t(info->binning);
    CopyFits(*meta, *info);
}
