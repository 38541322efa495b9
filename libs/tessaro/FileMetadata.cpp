/*
 * Carries image metadata between three forms: the fixed-size record, FileMetadata, and a TIFF-form
 * EXIF block built and parsed by Exiv2. On the way out, MetadataOfRecord turns a record into
 * FileMetadata and BuildExifBlock encodes that. On the way in, ReadExifBlock fills a FileMetadata
 * and ApplyMetadataToRecord copies it into a record. The date and position helpers come in pairs,
 * one for each direction, so a change to one needs the matching change in the other. The
 * resolution travels only between FileMetadata and the block; the record conversions leave it
 * alone.
 */
#include "libs/tessaro/FileMetadata.h"

#include <exiv2/exiv2.hpp>

#include <QUuid>

#include <cmath>
#include <cstring>
#include <mutex>
#include <typeinfo>

namespace tessaro {

namespace {

// The length is bounded by the array, so a field filled to its last byte with no terminator is
// still read in full and not beyond.
QByteArray Field(const char* field, std::size_t size)
{
    return QByteArray(field, qsizetype(::strnlen(field, size)));
}
template <std::size_t N>
QByteArray Field(const char (&field)[N])
{
    return Field(field, N);
}

// Exiv2 hands a user comment back as a CommentValue when it read the comment's
// character-set header. The type is asked by the name the object's own type
// information carries, as a cast across libraries compares it: the program links
// none of Exiv2's data, its type information included, so that the library is
// opened only when a file's metadata is first read.
bool IsCommentValue(const Exiv2::Value& value)
{
    return std::strcmp(typeid(value).name(), "N5Exiv212CommentValueE") == 0;
}

// The log level is one setting for the whole library, so it is set once, and call_once makes that
// hold across threads. Both the building and the reading of a block call this before they touch
// Exiv2 data, which keeps its messages out of the program's output.
void QuietExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

std::string Std(const QByteArray& b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

// A missing tag gives an empty text, the same as a tag that holds only padding. Trailing NULs and
// spaces are dropped because EXIF texts are often terminated or padded with them; leading spaces
// stay.
QByteArray TextOf(const Exiv2::ExifData& data, const char* key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end())
        return {};
    std::string s = it->toString();
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    return QByteArray::fromStdString(s);
}

// The count is checked first, so a tag with too few values, such as a latitude with only degrees,
// gives false. In that case the output is left untouched. The denominator may still be zero, so
// callers check it before dividing.
bool RationalOf(const Exiv2::ExifData& data, const char* key, long index, Exiv2::Rational* out)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() <= index)
        return false;
    *out = it->toRational(index);
    return true;
}

} // namespace

// Exposure counts as absent when its denominator is zero, whatever the numerator. A position
// counts by its flag and not by its values, so 0, 0 with the flag set is not empty.
bool FileMetadata::IsEmpty() const
{
    return model.isEmpty() && serialNumber.isEmpty() && imageUniqueId.isEmpty() && dateTimeOriginal.isEmpty() &&
           dateTimeDigitized.isEmpty() && exposureDenominator == 0 && copyright.isEmpty() && artist.isEmpty() &&
           userComment.isEmpty() && description.isEmpty() && !hasPosition && xPpm <= 0 && yPpm <= 0;
}

// Only the length and the three separators are tested, not the digits. The colons of the time are
// the same in both forms, so just three characters change.
QByteArray ExifDateFromRecord(const QByteArray& d)
{
    // 2024-01-02T03:04:05 -> 2024:01:02 03:04:05
    if (d.size() == 19 && d[4] == '-' && d[7] == '-' && d[10] == 'T') {
        QByteArray e = d;
        e[4] = ':';
        e[7] = ':';
        e[10] = ' ';
        return e;
    }
    return d;
}

QByteArray RecordDateFromExif(const QByteArray& e)
{
    if (e.size() == 19 && e[4] == ':' && e[7] == ':' && e[10] == ' ') {
        QByteArray d = e;
        d[4] = '-';
        d[7] = '-';
        d[10] = 'T';
        return d;
    }
    return e;
}

// The sign is dropped here; the caller stores it as the N/S or E/W reference. Negation goes
// through 64 bits because the lowest 32-bit value has no positive counterpart. For -12345678: 12
// degrees, a rest of 345678 x 60 = 20740680 giving 20 minutes, then 740680 x 60 = 44440800, stored
// as 44440800/1000000 seconds.
DmsRational MicroDegreesToDms(std::int32_t microDegrees)
{
    // Whole degrees and minutes, and the seconds in microseconds of arc, so that
    // reading back gives the same millionths of a degree.
    const std::uint32_t v = microDegrees < 0 ? std::uint32_t(-std::int64_t(microDegrees)) : std::uint32_t(microDegrees);
    const std::uint32_t degrees = v / 1000000;
    const std::uint64_t rest = std::uint64_t(v % 1000000) * 60;   // micro-minutes
    const std::uint32_t minutes = std::uint32_t(rest / 1000000);
    const std::uint64_t secondsMicro = (rest % 1000000) * 60;      // micro-seconds
    DmsRational r{};
    r.numerator[0] = degrees;
    r.denominator[0] = 1;
    r.numerator[1] = minutes;
    r.denominator[1] = 1;
    r.numerator[2] = std::uint32_t(secondsMicro);
    r.denominator[2] = 1000000;
    return r;
}

// Values that are not finite, negative or above 360 give 0, which also keeps the conversion within
// 32 bits, as 360 degrees is 360000000. Rounding rather than truncating restores the exact
// millionth: 12, 20 and 44.4408 give 12.345678 degrees up to floating-point error, hence 12345678.
std::int32_t DmsToMicroDegrees(const double dms[3], bool negative)
{
    const double degrees = dms[0] + dms[1] / 60.0 + dms[2] / 3600.0;
    if (!std::isfinite(degrees) || degrees > 360.0 || degrees < 0)
        return 0;
    const auto micro = std::int32_t(std::llround(degrees * 1e6));
    return negative ? -micro : micro;
}

// A new id is drawn on each call when the switch is set, so two calls for one record differ; keep
// the result if the same id is needed twice.
FileMetadata MetadataOfRecord(const ImageFileInfo& info)
{
    FileMetadata m;
    m.model = Field(info.cameraModel);
    m.serialNumber = Field(info.serialNumber);
    if (info.imageIdSwitch)
        m.imageUniqueId = QUuid::createUuid().toByteArray(QUuid::Id128).toUpper();
    m.dateTimeOriginal = ExifDateFromRecord(Field(info.dateTimeOriginal));
    m.dateTimeDigitized = ExifDateFromRecord(Field(info.dateTimeDigitized));
    if (info.exposureDenominator) {
        m.exposureNumerator = info.exposureNumerator;
        m.exposureDenominator = info.exposureDenominator;
    }
    m.copyright = Field(info.copyright);
    m.artist = Field(info.observer);
    m.userComment = Field(info.comment);
    m.description = Field(info.description);
    // The record has no flag for a position, so zero in both coordinates means none. One nonzero
    // coordinate is enough, which keeps places on the equator or the zero meridian.
    m.hasPosition = info.latitude != 0 || info.longitude != 0;
    m.latitude = info.latitude;
    m.longitude = info.longitude;
    return m;
}

// Texts are written even when empty, so they replace what the record held. Exposure and position
// are written only when the metadata has them; otherwise the record keeps its own.
void ApplyMetadataToRecord(const FileMetadata& m, ImageFileInfo& info)
{
    auto put = [](auto& field, const QByteArray& text) {
        SetFixedText(field, std::string_view(text.constData(), std::size_t(text.size())));
    };
    put(info.cameraModel, m.model);
    put(info.serialNumber, m.serialNumber);
    // Only the presence of an id is kept, not its text, so a later save from this record makes a
    // new one.
    info.imageIdSwitch = m.imageUniqueId.isEmpty() ? 0 : 1;
    put(info.dateTimeOriginal, RecordDateFromExif(m.dateTimeOriginal));
    put(info.dateTimeDigitized, RecordDateFromExif(m.dateTimeDigitized));
    if (m.exposureDenominator) {
        // Kept as microseconds, the form the capture path records.
        const double seconds = double(m.exposureNumerator) / double(m.exposureDenominator);
        // The numerator must fit 32 bits, which limits the exposure to just under 4295 seconds; a
        // longer one leaves the record unchanged. An exposure of 1/250 becomes 4000/1000000.
        if (seconds >= 0 && seconds * 1e6 < 4294967295.0) {
            info.exposureNumerator = std::uint32_t(std::llround(seconds * 1e6));
            info.exposureDenominator = 1000000;
        }
    }
    put(info.copyright, m.copyright);
    put(info.observer, m.artist);
    put(info.comment, m.userComment);
    put(info.description, m.description);
    if (m.hasPosition) {
        info.latitude = m.latitude;
        info.longitude = m.longitude;
    }
}

std::vector<std::uint8_t> BuildExifBlock(const FileMetadata& m)
{
    std::vector<std::uint8_t> block;
    if (m.IsEmpty())
        return block;
    QuietExiv2();
    Exiv2::ExifData data;
    // Empty texts are skipped so that no blank tags are written.
    auto text = [&](const char* key, const QByteArray& value) {
        if (!value.isEmpty())
            data[key] = Std(value);
    };
    text("Exif.Image.Model", m.model);
    text("Exif.Image.ImageDescription", m.description);
    text("Exif.Image.Artist", m.artist);
    text("Exif.Image.Copyright", m.copyright);
    // The general date takes the digitized date and falls back to the original one. ReadExifBlock
    // does not read this tag back.
    text("Exif.Image.DateTime", m.dateTimeDigitized.isEmpty() ? m.dateTimeOriginal : m.dateTimeDigitized);
    text("Exif.Photo.DateTimeOriginal", m.dateTimeOriginal);
    text("Exif.Photo.DateTimeDigitized", m.dateTimeDigitized);
    text("Exif.Photo.BodySerialNumber", m.serialNumber);
    text("Exif.Photo.ImageUniqueID", m.imageUniqueId);
    // Exiv2 takes the "charset=" prefix as the choice of character-set header and does not store
    // it as part of the comment.
    if (!m.userComment.isEmpty())
        data["Exif.Photo.UserComment"] = "charset=Unicode " + Std(m.userComment);
    if (m.exposureDenominator)
        data["Exif.Photo.ExposureTime"] =
            Exiv2::URational(m.exposureNumerator, m.exposureDenominator);
    // 11811 pixels per metre is stored as 11811/100, that is 118.11 per centimetre. Unit 3 is the
    // centimetre, which the reader tests for.
    if (m.xPpm > 0 && m.yPpm > 0) {
        // Centimetres with the pixels-per-metre value over 100: exact both ways.
        data["Exif.Image.XResolution"] = Exiv2::URational(std::uint32_t(m.xPpm), 100);
        data["Exif.Image.YResolution"] = Exiv2::URational(std::uint32_t(m.yPpm), 100);
        data["Exif.Image.ResolutionUnit"] = std::uint16_t(3);
    }
    if (m.hasPosition) {
        // The rationals are unsigned, so the reference letter alone carries the sign; zero gets N
        // or E.
        auto position = [&](const char* refKey, const char* key, std::int32_t value, const char* pos,
                            const char* neg) {
            data[refKey] = std::string(value < 0 ? neg : pos);
            const DmsRational r = MicroDegreesToDms(value);
            // Made by the library from its text form ("n/d n/d n/d", exact for
            // 32-bit parts): a value class of our own would bring Exiv2's type
            // information into the program.
            const Exiv2::Value::AutoPtr v = Exiv2::Value::create(Exiv2::unsignedRational);
            std::string text;
            for (int i = 0; i < 3; ++i)
                text += (i ? " " : "") + std::to_string(r.numerator[i]) + '/' + std::to_string(r.denominator[i]);
            v->read(text);
            // The add call clones the value, so the one made here is freed when the lambda ends.
            data.add(Exiv2::ExifKey(key), v.get());
        };
        data["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
        position("Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude", m.latitude, "N", "S");
        position("Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSLongitude", m.longitude, "E", "W");
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    block.assign(blob.begin(), blob.end());
    return block;
}

// Each false return comes before the first write, so the output is then unchanged. On success the
// plain texts are all replaced, with empty ones for missing tags, while the comment, exposure,
// resolution and position keep their earlier values when absent. Start from a fresh FileMetadata
// to tell absent from old.
bool ReadExifBlock(Bytes tiffForm, FileMetadata* m)
{
    // A TIFF header takes 8 bytes, so anything shorter cannot be a block. The upper limit keeps
    // the size within the 32-bit length passed to the decoder.
    if (tiffForm.size() < 8 || tiffForm.size() > 0x7FFFFFFF)
        return false;
    QuietExiv2();
    Exiv2::ExifData data;
    try {
        Exiv2::ExifParser::decode(data, tiffForm.data(), std::uint32_t(tiffForm.size()));
    } catch (...) {
        return false;
    }
    if (data.empty())
        return false;
    m->model = TextOf(data, "Exif.Image.Model");
    m->description = TextOf(data, "Exif.Image.ImageDescription");
    m->artist = TextOf(data, "Exif.Image.Artist");
    m->copyright = TextOf(data, "Exif.Image.Copyright");
    m->dateTimeOriginal = TextOf(data, "Exif.Photo.DateTimeOriginal");
    m->dateTimeDigitized = TextOf(data, "Exif.Photo.DateTimeDigitized");
    m->serialNumber = TextOf(data, "Exif.Photo.BodySerialNumber");
    m->imageUniqueId = TextOf(data, "Exif.Photo.ImageUniqueID");
    const auto comment = data.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (comment != data.end()) {
        const Exiv2::Value& value = comment->value();
        if (IsCommentValue(value))
            m->userComment = QByteArray::fromStdString(static_cast<const Exiv2::CommentValue&>(value).comment());
    }
    Exiv2::Rational r;
    // The tag is read as signed, so the signs are checked before the casts to unsigned.
    if (RationalOf(data, "Exif.Photo.ExposureTime", 0, &r) && r.first >= 0 && r.second > 0) {
        m->exposureNumerator = std::uint32_t(r.first);
        m->exposureDenominator = std::uint32_t(r.second);
    }
    Exiv2::Rational xr, yr;
    if (RationalOf(data, "Exif.Image.XResolution", 0, &xr) && RationalOf(data, "Exif.Image.YResolution", 0, &yr) &&
        xr.second > 0 && yr.second > 0) {
        const auto unit = data.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        // A missing unit means inches, the TIFF default. Units other than 2 and 3 give no absolute
        // scale, so the resolution is then left as it was.
        const long u = unit != data.end() && unit->count() > 0 ? unit->toLong() : 2;
        const double x = double(xr.first) / xr.second;
        const double y = double(yr.first) / yr.second;
        if (u == 3) {
            m->xPpm = PpmFromDpcm(x);
            m->yPpm = PpmFromDpcm(y);
        } else if (u == 2) {
            m->xPpm = PpmFromDpi(x);
            m->yPpm = PpmFromDpi(y);
        }
    }
    // All three parts must be there with nonzero denominators. A missing reference letter counts
    // as north or east.
    auto position = [&](const char* refKey, const char* key, char negative, std::int32_t* out) {
        double dms[3];
        for (int i = 0; i < 3; ++i) {
            Exiv2::Rational part;
            if (!RationalOf(data, key, i, &part) || part.second == 0)
                return false;
            dms[i] = double(part.first) / part.second;
        }
        const QByteArray ref = TextOf(data, refKey);
        *out = DmsToMicroDegrees(dms, !ref.isEmpty() && ref[0] == negative);
        return true;
    };
    // Both coordinates are read into locals first, so a block with only one of them leaves the
    // position untouched.
    std::int32_t lat = 0, lon = 0;
    if (position("Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude", 'S', &lat) &&
        position("Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSLongitude", 'W', &lon)) {
        m->hasPosition = true;
        m->latitude = lat;
        m->longitude = lon;
    }
    return true;
}

} // namespace tessaro
