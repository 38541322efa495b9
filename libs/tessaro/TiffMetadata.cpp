/*
 * Stores a record's metadata in a TIFF in two passes around the writing of the image's directory.
 * The first pass sets the text tags and zero offsets as placeholders; the second writes the EXIF
 * and GPS directories, returns to the image's directory and fills in where they landed.
 * HasExifPart and hasPosition decide in both passes which directories exist, so both must be given
 * the same metadata.
 */
#include "libs/tessaro/TiffMetadata.h"

#include <QString>

#include <vector>

namespace tessaro {

namespace {

void SetText(TIFF* tif, ttag_t tag, const QByteArray& text)
{
    if (!text.isEmpty())
        TIFFSetField(tif, tag, text.constData());
}

// A rational array tag: libtiff takes it as floats or doubles depending on the tag.
void SetRationals(TIFF* tif, ttag_t tag, const double* values, int count)
{
    // TIFFSetField is variadic and cannot convert the array, so its element type must match what
    // the tag expects: size 8 means doubles, otherwise floats. The float branch passes on at most
    // three values.
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field)
        return;
    if (TIFFFieldSetGetSize(field) == 8) {
        TIFFSetField(tif, tag, values);
    } else {
        float f[3];
        for (int i = 0; i < count && i < 3; ++i)
            f[i] = float(values[i]);
        TIFFSetField(tif, tag, f);
    }
}

// A zero denominator means no exposure time, which also keeps the division in WriteExifDirectories
// from dividing by zero.
bool HasExifPart(const FileMetadata& m)
{
    return m.exposureDenominator || !m.dateTimeOriginal.isEmpty() || !m.dateTimeDigitized.isEmpty() ||
           !m.serialNumber.isEmpty() || !m.userComment.isEmpty() || !m.imageUniqueId.isEmpty();
}

} // namespace

void SetTiffTextTags(TIFF* tif, const FileMetadata& m)
{
    SetText(tif, TIFFTAG_IMAGEDESCRIPTION, m.description);
    SetText(tif, TIFFTAG_MODEL, m.model);
    SetText(tif, TIFFTAG_ARTIST, m.artist);
    SetText(tif, TIFFTAG_COPYRIGHT, m.copyright);
    // The digitizing time wins over the original one. The tag's fixed form, YYYY:MM:DD HH:MM:SS,
    // is 14 digits and 5 separators, so a text of another length is left out.
    const QByteArray& when = m.dateTimeDigitized.isEmpty() ? m.dateTimeOriginal : m.dateTimeDigitized;
    if (when.size() == 19)
        TIFFSetField(tif, TIFFTAG_DATETIME, when.constData());
}

bool NeedsExifDirectories(const FileMetadata& m)
{
    return HasExifPart(m) || m.hasPosition;
}

void ReserveExifDirectories(TIFF* tif, const FileMetadata& m)
{
    // Placeholders, so that the directory keeps its size when the real offsets are
    // filled in and can be rewritten where it stands.
    const std::uint64_t none = 0;
    if (HasExifPart(m))
        TIFFSetField(tif, TIFFTAG_EXIFIFD, none);
    if (m.hasPosition)
        TIFFSetField(tif, TIFFTAG_GPSIFD, none);
}

bool WriteExifDirectories(TIFF* tif, const FileMetadata& m)
{
    std::uint64_t exifOffset = 0;
    std::uint64_t gpsOffset = 0;
    if (HasExifPart(m)) {
        // These two return 0 on success.
        if (TIFFCreateEXIFDirectory(tif) != 0)
            return false;
        if (m.exposureDenominator)
            TIFFSetField(tif, EXIFTAG_EXPOSURETIME, double(m.exposureNumerator) / double(m.exposureDenominator));
        SetText(tif, EXIFTAG_DATETIMEORIGINAL, m.dateTimeOriginal);
        SetText(tif, EXIFTAG_DATETIMEDIGITIZED, m.dateTimeDigitized);
        SetText(tif, EXIFTAG_BODYSERIALNUMBER, m.serialNumber);
        SetText(tif, EXIFTAG_IMAGEUNIQUEID, m.imageUniqueId);
        if (!m.userComment.isEmpty()) {
            // The comment's character code, then the text as UTF-16 in the file's
            // (little-endian) byte order.
            const QString text = QString::fromUtf8(m.userComment);
            // The byte count covers the 8-byte code as well: "AB" gives 8 + 4 = 12 bytes. A
            // character outside the basic plane takes two code units, so 4 bytes.
            std::vector<std::uint8_t> comment = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
            for (QChar c : text) {
                comment.push_back(std::uint8_t(c.unicode() & 0xFF));
                comment.push_back(std::uint8_t(c.unicode() >> 8));
            }
            TIFFSetField(tif, EXIFTAG_USERCOMMENT, std::uint32_t(comment.size()), comment.data());
        }
        if (!TIFFWriteCustomDirectory(tif, &exifOffset))
            return false;
        // Creating the next directory does not free this one's values.
        TIFFFreeDirectory(tif);
    }
    if (m.hasPosition) {
        if (TIFFCreateGPSDirectory(tif) != 0)
            return false;
        const std::uint8_t version[4] = {2, 3, 0, 0};
        TIFFSetField(tif, GPSTAG_VERSIONID, version);
        // The sign is stored as the reference letter; zero counts as positive and gets "N" or "E".
        auto position = [&](ttag_t refTag, ttag_t tag, std::int32_t value, const char* pos, const char* neg) {
            TIFFSetField(tif, refTag, value < 0 ? neg : pos);
            const DmsRational r = MicroDegreesToDms(value);
            double dms[3];
            for (int i = 0; i < 3; ++i)
                dms[i] = double(r.numerator[i]) / double(r.denominator[i]);
            SetRationals(tif, tag, dms, 3);
        };
        position(GPSTAG_LATITUDEREF, GPSTAG_LATITUDE, m.latitude, "N", "S");
        position(GPSTAG_LONGITUDEREF, GPSTAG_LONGITUDE, m.longitude, "E", "W");
        if (!TIFFWriteCustomDirectory(tif, &gpsOffset))
            return false;
        TIFFFreeDirectory(tif);
    }
    // The custom directories replaced the image's directory as the current one, so it is loaded
    // again before its tags change. The image must be the file's first directory.
    if (!TIFFSetDirectory(tif, 0))
        return false;
    // Zero still means that no directory was written: a TIFF's header occupies offset 0.
    if (exifOffset)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
    if (gpsOffset)
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    return TIFFRewriteDirectory(tif) != 0;
}

} // namespace tessaro
