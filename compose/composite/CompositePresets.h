#pragma once
// The presets of the colour composite: per channel its dye colour, levels,
// offset, background flag, exposure and dye name, with the global levels and
// offset. The profile value ("ColorComposite", "save") and the ".ccp" files hold
// the same block: format id, MD5 digest, then the presets with UTF-16 strings.
// Versions 1 and 2 are read; version 3 is written.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class ProfileStore;

struct CompositePresetChannel
{
    std::uint32_t colour = 0; // 0x00BBGGRR
    std::int32_t brightness = 0, contrast = 0, gamma = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t background = 0;
    std::int32_t autoExposure = 0;
    std::int32_t exposureTime = 0; // microseconds
    std::int32_t gain = 0;
    QString dyeName;
};

struct CompositePreset
{
    QString name;
    std::int32_t brightness = 0, contrast = 0, gamma = 0;
    std::int32_t x = 0, y = 0;
    std::vector<CompositePresetChannel> channels;
};

inline constexpr std::size_t kMaxCompositePresets = 32;

extern const std::uint8_t kCompositePresetsV1Id[16];
extern const std::uint8_t kCompositePresetsV2Id[16];
extern const std::uint8_t kCompositePresetsV3Id[16];

// The version 3 block of the whole list: at least 36 bytes.
QByteArray WriteCompositePresets(const std::vector<CompositePreset>& list);
// The presets of a block of any version; empty for an unknown id, a wrong digest
// or fewer than 36 bytes. Counts that the bytes cannot hold are cut to what they
// can; where a field runs past the end, reading stops with the rest empty.
std::vector<CompositePreset> ReadCompositePresets(const char* data, std::size_t size);
// Reads ("ColorComposite", "save"): more than 32 bytes replace the list, else
// it stays.
void LoadCompositePresets(const ProfileStore& profile, std::vector<CompositePreset>& list);
