#pragma once
// The named presets of the automatic count and its method pages. Each kind is a
// list of one record type, kept in the profile as one binary value and carried
// between machines as a preset file. Both hold the same blob: the list as JSON
// text (keys sorted, indent 4), led by the MD5 digest of that text. A file puts
// the kind's extension in front, as six UTF-16LE code units.

#include "view/counting/CountRecords.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ProfileStore;

// A whole counting set-up of the automatic counting dialog.
struct CountAutoSave
{
    QString name;
    std::int32_t bits = 0;
    std::vector<CountCategory> categories;
};

struct CountColorCubeSave
{
    QString name;
    QString category;
    std::int32_t bits = 0;
    std::uint32_t color = 0;
    CountExtra extra;
    std::vector<CountCubeRange> cubes;
};

// The Otsu and watershed page: no method, so applying keeps the page's own.
struct CountOtsuSave
{
    QString name;
    QString category;
    std::uint32_t color = 0;
    CountExtra extra;
};

// Thresholds in the page's channel order: blue, green, red (RGB) or hue,
// saturation, value (HSV).
struct CountHistogramSave
{
    QString name;
    QString category;
    std::int32_t bits = 0;
    std::uint32_t color = 0;
    std::array<std::uint16_t, 3> low{};
    std::array<std::uint16_t, 3> high{};
    CountExtra extra;
};

struct CountOptionsSave
{
    QString name;
    std::uint32_t color = 0;
    CountExtra extra;
};

// Where a kind lives: its file extension (also the file's prefix) and its
// profile value.
struct PresetKind
{
    const char16_t* extension;
    const char* section;
    const char* value;
};

// The kind of a record type; the histogram kind has one list per mode.
template <class Save>
PresetKind PresetKindOf(bool rgbMode = true);

// Lists longer than this cannot be offered: the menus hold 32 preset items.
inline constexpr std::size_t kMaxPresets = 32;
// The largest preset file an import reads. A list of presets, even one far longer
// than the menus offer, is a few kilobytes of text; a larger file is not one, and
// is refused before it is read.
inline constexpr std::int64_t kMaxPresetFileBytes = std::int64_t(4) << 20;

// The blob of the whole list; never empty.
template <class Save>
QByteArray PresetListToBlob(const std::vector<Save>& list);
// The records of a valid blob, or an empty list on any failure. Sizes of 16
// bytes or fewer give an empty list.
template <class Save>
std::vector<Save> PresetListFromBlob(const char* data, std::size_t size);
// Reads the kind's profile value: a missing value or one of 16 bytes or fewer
// leaves the list; a longer value replaces it (an unreadable one empties it).
template <class Save>
void LoadPresetList(const ProfileStore& profile, std::vector<Save>& list, bool rgbMode = true);

// The extension as UTF-16LE code units, the prefix of every file of the kind.
QByteArray PresetFilePrefix(const char16_t* extension);
// Prefix then blob.
QByteArray PresetFileBytes(const char16_t* extension, const QByteArray& blob);

// What the check of a preset file's bytes found.
enum class PresetFileCheck
{
    Accepted,
    TooShort,    // no more than prefix and digest: ignored without a word
    WrongFormat, // another prefix or no presets: a format error
};
// The blob of a file whose bytes are long enough and begin with the prefix
// (case counts); the caller still reads the list and refuses an empty one.
PresetFileCheck CheckPresetFilePrefix(const QByteArray& file, const char16_t* extension);
