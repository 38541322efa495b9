#pragma once
// The presets of the manual count: named sets of mark types without marks, in a
// packed binary list of their own (format id, MD5 digest, UTF-16 strings with
// their lengths). Version 1 types have no size and shape; the writer writes
// version 2.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class ProfileStore;

struct CountManualTypeSave
{
    QString label;
    std::uint32_t color = 0; // 0x00BBGGRR
    std::uint8_t size = 0;   // marker size 1..7
    std::uint8_t shape = 0;  // marker shape 0..6
};

struct CountManualSaveV2
{
    QString name;
    std::vector<CountManualTypeSave> types;
};

extern const std::uint8_t kManualPresetsV1Id[16];
extern const std::uint8_t kManualPresetsV2Id[16];

// The version 2 blob of the whole list: at least 36 bytes.
QByteArray ManualPresetsToBlob(const std::vector<CountManualSaveV2>& list);
// The presets of a blob of either version; empty for a wrong id, a wrong digest
// or fewer than 36 bytes. Counts that the bytes cannot hold are cut to what they
// can; where a field runs past the end, reading stops and keeps what it has,
// with the rest of the announced presets empty.
std::vector<CountManualSaveV2> ManualPresetsFromBlob(const char* data, std::size_t size);
// Reads ("CountManual", "save"): a missing value or one of 32 bytes or fewer
// leaves the list, a longer one replaces it.
void LoadManualPresets(const ProfileStore& profile, std::vector<CountManualSaveV2>& list);
