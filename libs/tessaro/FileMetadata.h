#pragma once
// The record's metadata in the form image files store it (EXIF names and forms),
// and the EXIF block that JPEG, PNG and WebP files carry.

#include "libs/tessaro/ImageCodec.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace tessaro {

struct FileMetadata
{
    QByteArray model;
    QByteArray serialNumber;
    QByteArray imageUniqueId;
    QByteArray dateTimeOriginal;    // "YYYY:MM:DD HH:MM:SS"
    QByteArray dateTimeDigitized;
    std::uint32_t exposureNumerator = 0;
    std::uint32_t exposureDenominator = 0;
    QByteArray copyright;           // UTF-8
    QByteArray artist;
    QByteArray userComment;
    QByteArray description;
    bool hasPosition = false;
    std::int32_t latitude = 0;      // degrees x 10^6
    std::int32_t longitude = 0;
    // Pixels per metre; 0 when not known.
    std::int32_t xPpm = 0;
    std::int32_t yPpm = 0;

    bool IsEmpty() const;
};

// The metadata a save stores for a record; a unique image id is made when the
// record asks for one.
FileMetadata MetadataOfRecord(const ImageFileInfo& info);
// Fills the record's metadata fields from a file's.
void ApplyMetadataToRecord(const FileMetadata& meta, ImageFileInfo& info);

// The EXIF block (TIFF form: byte-order header and IFDs) holding the metadata and,
// when known, the resolution; empty when there is nothing to store.
std::vector<std::uint8_t> BuildExifBlock(const FileMetadata& meta);
// The metadata of a block in TIFF form (an EXIF block or a whole TIFF file); false
// when it cannot be read.
bool ReadExifBlock(Bytes tiffForm, FileMetadata* meta);

// "YYYY-MM-DDTHH:MM:SS" <-> "YYYY:MM:DD HH:MM:SS"; anything else passes unchanged.
QByteArray ExifDateFromRecord(const QByteArray& recordDate);
QByteArray RecordDateFromExif(const QByteArray& exifDate);

// The position as the three rationals (degrees, minutes, seconds) EXIF stores, and back.
struct DmsRational
{
    std::uint32_t numerator[3];
    std::uint32_t denominator[3];
};
DmsRational MicroDegreesToDms(std::int32_t microDegrees);
std::int32_t DmsToMicroDegrees(const double dms[3], bool negative);

} // namespace tessaro
