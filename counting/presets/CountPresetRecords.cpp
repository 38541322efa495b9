/*
 * Converts lists of counting presets to and from a blob made of a 16-byte MD5 digest and the JSON
 * text it covers. Writing builds a JSON array through the ToJson overloads, then hashes the text;
 * reading checks the digest before parsing and fills each record through FromJson. The helpers
 * report a bad field by throwing, and PresetListFromBlob turns that into an empty list, so a list
 * is read completely or not at all. The same blob goes into the profile directly and into preset
 * files behind a prefix made from the extension.
 */
#include "counting/presets/CountPresetRecords.h"

#include "core/Md5.h"
#include "core/TextConversion.h"
#include "platform/ProfileStore.h"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

using nlohmann::json;

namespace {

// Any failure while reading a record: the whole list is refused.
struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Reads a JSON number of any form as 64 bits, from which the callers keep the low bits their field
// holds. Booleans count as 1 and 0 only where the caller accepts them; strings, null and
// containers are refused.
std::int64_t NumberOf(const json& value, bool acceptBoolean)
{
    if (value.is_boolean()) {
        if (!acceptBoolean)
            throw ReadError("type");
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_integer())
        return value.is_number_unsigned() ? std::int64_t(value.get<std::uint64_t>()) : value.get<std::int64_t>();
    if (value.is_number_float()) {
        // The fraction is cut toward zero, so 2.9 reads as 2 and -2.9 as -2. Infinity and NaN pass
        // through trunc and are caught by the check below.
        const double number = std::trunc(value.get<double>());
        // Outside this range no 32-bit field could hold the number's low bits.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            throw ReadError("range");
        return std::int64_t(number);
    }
    throw ReadError("type");
}

// The reference points into the parsed document, which must outlive it. A missing key throws, so
// adding a required key to a reader makes it refuse lists stored without that key.
const json& Key(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw ReadError("missing");
    return *it;
}

std::int32_t Int(const json& object, const char* key)
{
    // Going through the unsigned type keeps the low 32 bits: 4294967295 reads as -1.
    return std::int32_t(std::uint32_t(NumberOf(Key(object, key), true)));
}

std::uint32_t Unsigned(const json& object, const char* key)
{
    // A negative number wraps the other way: -1 reads as 0xFFFFFFFF.
    return std::uint32_t(NumberOf(Key(object, key), true));
}

QString Text(const json& object, const char* key)
{
    const json& value = Key(object, key);
    if (!value.is_string())
        throw ReadError("type");
    return Utf8ToWide(value.get_ref<const std::string&>());
}

const json& Object(const json& object, const char* key)
{
    const json& value = Key(object, key);
    if (!value.is_object())
        throw ReadError("type");
    return value;
}

const json& Array(const json& object, const char* key)
{
    const json& value = Key(object, key);
    if (!value.is_array())
        throw ReadError("type");
    return value;
}

std::string Utf8(const QString& text)
{
    return WideToUtf8(text);
}

// A limit text: leading white space skipped, a decimal number with the user's
// separator and nothing after it. An empty text gives the empty value.
double LimitValue(const QString& text, double emptyValue)
{
    // Must come before the look at the last character, which an empty text does not have.
    if (text.isEmpty())
        return emptyValue;
    if (text.back().isSpace())
        throw ReadError("bad format");
    double value = 0.0;
    if (!ParseCountLimit(text, QLocale().decimalPoint().front(), emptyValue, value) || text.trimmed().isEmpty())
        throw ReadError("bad format");
    return value;
}

// These keys are the stored format: ColorRangeFrom looks up the same six and throws if one is
// absent, so both functions must change together.
json ToJson(const CountColorRange& r)
{
    return json{{"rmin", r.rmin}, {"rmax", r.rmax}, {"gmin", r.gmin},
                {"gmax", r.gmax}, {"bmin", r.bmin}, {"bmax", r.bmax}};
}

CountColorRange ColorRangeFrom(const json& o)
{
    if (!o.is_object())
        throw ReadError("type");
    CountColorRange r;
    r.rmin = Int(o, "rmin");
    r.rmax = Int(o, "rmax");
    r.gmin = Int(o, "gmin");
    r.gmax = Int(o, "gmax");
    r.bmin = Int(o, "bmin");
    r.bmax = Int(o, "bmax");
    return r;
}

json ToJson(const std::vector<CountCubeRange>& cubes)
{
    json array = json::array();
    for (const CountCubeRange& cube : cubes)
        array.push_back(json{{"r", ToJson(cube.range)}, {"invert", cube.invert}});
    return array;
}

// The order of the cubes is kept, and an empty array gives an empty list rather than an error.
std::vector<CountCubeRange> CubesFrom(const json& array)
{
    std::vector<CountCubeRange> cubes;
    for (const json& o : array) {
        if (!o.is_object())
            throw ReadError("type");
        CountCubeRange cube;
        cube.range = ColorRangeFrom(Object(o, "r"));
        cube.invert = Int(o, "invert");
        cubes.push_back(cube);
    }
    return cubes;
}

// Only the limit texts are written. The numeric limits are not stored; ReadFilter works them out
// again from the texts.
json ToJson(const CountExtra& e)
{
    return json{{"labelcolor", e.labelcolor},
                {"bEnableArea", e.bEnableArea},
                {"strminArea", Utf8(e.strminArea)},
                {"strmaxArea", Utf8(e.strmaxArea)},
                {"bEnablePerimeter", e.bEnablePerimeter},
                {"strminPerimeter", Utf8(e.strminPerimeter)},
                {"strmaxPerimeter", Utf8(e.strmaxPerimeter)}};
}

// One filter: its switch, and its texts and limits only while it is on.
void ReadFilter(const json& o, const char* enableKey, const char* minKey, const char* maxKey, std::int32_t& enabled,
                QString& minText, QString& maxText, double& minValue, double& maxValue)
{
    // Everything is reset before the switch is tested, so a filter that is off ends with empty
    // texts and the range 0 to kCountNoLimit. Its text keys are then not even looked up, and may
    // be missing. Switched on with "10" and an empty maximum, it gives 10 to kCountNoLimit.
    enabled = Int(o, enableKey);
    minText.clear();
    maxText.clear();
    minValue = 0.0;
    maxValue = kCountNoLimit;
    if (!enabled)
        return;
    minText = Text(o, minKey);
    maxText = Text(o, maxKey);
    minValue = LimitValue(minText, 0.0);
    maxValue = LimitValue(maxText, kCountNoLimit);
}

CountExtra ExtraFrom(const json& o)
{
    CountExtra e;
    e.labelcolor = Unsigned(o, "labelcolor");
    ReadFilter(o, "bEnableArea", "strminArea", "strmaxArea", e.bEnableArea, e.strminArea, e.strmaxArea, e.minArea,
               e.maxArea);
    ReadFilter(o, "bEnablePerimeter", "strminPerimeter", "strmaxPerimeter", e.bEnablePerimeter, e.strminPerimeter,
               e.strmaxPerimeter, e.minPerimeter, e.maxPerimeter);
    return e;
}

// The detection settings sit in a nested "param" object, where "r" is the single range and "v" the
// cubes; CategoryFrom reads the same nesting.
json ToJson(const CountCategory& c)
{
    const json param{{"enable", c.param.enable},
                     {"method", c.param.method},
                     {"r", ToJson(c.param.range)},
                     {"v", ToJson(c.param.cubes)}};
    return json{{"category", Utf8(c.name)}, {"color", c.color}, {"param", param}, {"extra", ToJson(c.extra)}};
}

CountCategory CategoryFrom(const json& o)
{
    if (!o.is_object())
        throw ReadError("type");
    CountCategory c;
    c.name = Text(o, "category");
    c.color = Unsigned(o, "color");
    const json& param = Object(o, "param");
    c.param.enable = Int(param, "enable");
    // Unlike the fields read through Int, the method must be a real number: true or false here
    // refuses the list.
    c.param.method = std::int32_t(NumberOf(Key(param, "method"), false));
    c.param.range = ColorRangeFrom(Object(param, "r"));
    c.param.cubes = CubesFrom(Array(param, "v"));
    c.extra = ExtraFrom(Object(o, "extra"));
    return c;
}

std::array<std::uint16_t, 3> LevelsFrom(const json& o, const char* key)
{
    const json& array = Array(o, key);
    // Entries after the third are ignored. Each level keeps its low 16 bits, so 65535 stays as it
    // is and 65536 becomes 0.
    if (array.size() < 3)
        throw ReadError("levels");
    std::array<std::uint16_t, 3> levels{};
    for (std::size_t i = 0; i < 3; ++i)
        levels[i] = std::uint16_t(NumberOf(array[i], true));
    return levels;
}

// One record kind's JSON form.
json ToJson(const CountAutoSave& s)
{
    json categories = json::array();
    for (const CountCategory& c : s.categories)
        categories.push_back(ToJson(c));
    return json{{"name", Utf8(s.name)}, {"bits", s.bits}, {"vec", categories}};
}

// Categories are appended, so the record must come in empty; PresetListFromBlob passes a fresh one
// for each element.
void FromJson(const json& o, CountAutoSave& s)
{
    s.name = Text(o, "name");
    s.bits = Int(o, "bits");
    for (const json& c : Array(o, "vec"))
        s.categories.push_back(CategoryFrom(c));
}

json ToJson(const CountColorCubeSave& s)
{
    return json{{"name", Utf8(s.name)}, {"category", Utf8(s.category)}, {"bits", s.bits},
                {"color", s.color},     {"extra", ToJson(s.extra)},     {"vec", ToJson(s.cubes)}};
}

// The bounds and the filter sit in objects of their own, so a failure deep inside a cube or the
// extra part also throws out of here and refuses the list.
void FromJson(const json& o, CountColorCubeSave& s)
{
    s.name = Text(o, "name");
    s.category = Text(o, "category");
    s.bits = Int(o, "bits");
    s.color = Unsigned(o, "color");
    s.extra = ExtraFrom(Object(o, "extra"));
    s.cubes = CubesFrom(Array(o, "vec"));
}

json ToJson(const CountOtsuSave& s)
{
    return json{{"name", Utf8(s.name)}, {"category", Utf8(s.category)}, {"color", s.color}, {"extra", ToJson(s.extra)}};
}

void FromJson(const json& o, CountOtsuSave& s)
{
    s.name = Text(o, "name");
    s.category = Text(o, "category");
    s.color = Unsigned(o, "color");
    s.extra = ExtraFrom(Object(o, "extra"));
}

json ToJson(const CountHistogramSave& s)
{
    return json{{"name", Utf8(s.name)}, {"category", Utf8(s.category)}, {"bits", s.bits},   {"color", s.color},
                {"low", s.low},         {"high", s.high},               {"extra", ToJson(s.extra)}};
}

void FromJson(const json& o, CountHistogramSave& s)
{
    s.name = Text(o, "name");
    s.category = Text(o, "category");
    s.bits = Int(o, "bits");
    s.color = Unsigned(o, "color");
    // Both ends hold three levels each and are taken as stored; low is not compared with high.
    s.low = LevelsFrom(o, "low");
    s.high = LevelsFrom(o, "high");
    s.extra = ExtraFrom(Object(o, "extra"));
}

json ToJson(const CountOptionsSave& s)
{
    return json{{"name", Utf8(s.name)}, {"color", s.color}, {"extra", ToJson(s.extra)}};
}

void FromJson(const json& o, CountOptionsSave& s)
{
    s.name = Text(o, "name");
    s.color = Unsigned(o, "color");
    s.extra = ExtraFrom(Object(o, "extra"));
}

// Hashes the JSON text alone, without the 16 bytes in front of it, since those are where the
// result is kept.
void CountPresetRecordsDigest(const char* data, std::size_t size, std::uint8_t digest[16])
{
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, data, std::uint32_t(size));
    Md5Final(digest, &md5);
}

} // namespace

template <>
PresetKind PresetKindOf<CountAutoSave>(bool)
{
    return {u".capst", "CountAutoDlg", "preset1"};
}
template <>
PresetKind PresetKindOf<CountColorCubeSave>(bool)
{
    return {u".ccpst", "CountColorCubeDlg", "preset1"};
}
template <>
PresetKind PresetKindOf<CountOtsuSave>(bool)
{
    // Colour cube presets use the same extension, so the file prefix does not tell the two kinds
    // apart. A file of Otsu records is still refused by the cube reader, which requires "bits".
    return {u".ccpst", "CountOtsuDlg", "preset1"};
}
template <>
PresetKind PresetKindOf<CountHistogramSave>(bool rgbMode)
{
    // The modes differ only in their profile section. Extension and record form are the same, so a
    // file exported in one mode can be imported in the other.
    return {u".chpst", rgbMode ? "CountHistogramRGBDlg" : "CountHistogramHSVDlg", "preset1"};
}
template <>
PresetKind PresetKindOf<CountOptionsSave>(bool)
{
    return {u".copst", "CountOption", "preset"};
}

// Lays the blob out as PresetListFromBlob expects it: digest first, then the indented text. An
// empty list still gives 18 bytes, the digest and "[]".
template <class Save>
QByteArray PresetListToBlob(const std::vector<Save>& list)
{
    json array = json::array();
    for (const Save& record : list)
        array.push_back(ToJson(record));
    // Texts come from valid UTF-16 but a lone surrogate must not stop the write.
    const std::string text = array.dump(4, ' ', false, json::error_handler_t::replace);
    // The 16 bytes are reserved before the text is appended, and the pointer for the digest is
    // taken afterwards because appending may move the buffer.
    QByteArray blob(16, '\0');
    blob.append(text.data(), qsizetype(text.size()));
    CountPresetRecordsDigest(text.data(), text.size(), reinterpret_cast<std::uint8_t*>(blob.data()));
    return blob;
}

// An empty result stands both for a stored empty list and for a refused blob; a caller cannot tell
// them apart.
template <class Save>
std::vector<Save> PresetListFromBlob(const char* data, std::size_t size)
{
    // Without this check size - 16 would wrap round for a short blob.
    if (!data || size <= 16)
        return {};
    // The digest is taken over the stored bytes, not the parsed values, so a change in indentation
    // does not invalidate older lists, while a single altered byte in the text refuses the list
    // before parsing.
    std::uint8_t digest[16];
    CountPresetRecordsDigest(data + 16, size - 16, digest);
    if (std::memcmp(digest, data, 16) != 0)
        return {};
    try {
        const json value = json::parse(data + 16, data + size);
        if (!value.is_array())
            return {};
        // Filled locally, so a failure at the third record also drops the two already read.
        std::vector<Save> list;
        list.reserve(value.size());
        for (const json& element : value) {
            if (!element.is_object())
                return {};
            Save record;
            FromJson(element, record);
            list.push_back(std::move(record));
        }
        return list;
    } catch (const json::exception&) {
    } catch (const ReadError&) {
    } catch (const std::range_error&) {
    } catch (const std::bad_alloc&) {
    }
    // Caught failures all end here: bad JSON, a wrong or missing field, a range error or lack of
    // memory. Other exceptions pass on to the caller.
    return {};
}

template <class Save>
void LoadPresetList(const ProfileStore& profile, std::vector<Save>& list, bool rgbMode)
{
    const PresetKind kind = PresetKindOf<Save>(rgbMode);
    const std::optional<QByteArray> value =
        profile.GetBinary(QString::fromLatin1(kind.section), QString::fromLatin1(kind.value));
    // A missing or too short value leaves the caller's list as it was, so defaults put there
    // beforehand survive. A longer value replaces the list, with an empty one if it is refused.
    if (!value || value->size() <= 16)
        return;
    list = PresetListFromBlob<Save>(value->constData(), std::size_t(value->size()));
}

// The template bodies are visible only in this source file, so each kind must be instantiated here
// for other sources to link. A new kind needs its line below as well as ToJson, FromJson and
// PresetKindOf.
#define NORVANE_PRESET_KIND(Save)                                                                                      \
    template QByteArray PresetListToBlob<Save>(const std::vector<Save>&);                                              \
    template std::vector<Save> PresetListFromBlob<Save>(const char*, std::size_t);                                    \
    template void LoadPresetList<Save>(const ProfileStore&, std::vector<Save>&, bool);

NORVANE_PRESET_KIND(CountAutoSave)
NORVANE_PRESET_KIND(CountColorCubeSave)
NORVANE_PRESET_KIND(CountOtsuSave)
NORVANE_PRESET_KIND(CountHistogramSave)
NORVANE_PRESET_KIND(CountOptionsSave)

QByteArray PresetFilePrefix(const char16_t* extension)
{
    QByteArray prefix;
    // Each UTF-16 unit is written low byte first whatever the machine's byte order, and without
    // the terminating zero: ".capst" gives 12 bytes beginning 2E 00 63 00.
    for (const char16_t* c = extension; *c; ++c) {
        prefix.append(char(*c & 0xFF));
        prefix.append(char(*c >> 8));
    }
    return prefix;
}

QByteArray PresetFileBytes(const char16_t* extension, const QByteArray& blob)
{
    return PresetFilePrefix(extension) + blob;
}

PresetFileCheck CheckPresetFilePrefix(const QByteArray& file, const char16_t* extension)
{
    const QByteArray prefix = PresetFilePrefix(extension);
    // With a 12-byte prefix the file needs at least 29 bytes. Length is tested first, so a short
    // file is TooShort even when its prefix is wrong too.
    if (file.size() <= prefix.size() + 16)
        return PresetFileCheck::TooShort;
    if (!file.startsWith(prefix))
        return PresetFileCheck::WrongFormat;
    // Accepted covers only the length and the prefix; the digest and the records are checked when
    // the blob behind the prefix is read.
    return PresetFileCheck::Accepted;
}
