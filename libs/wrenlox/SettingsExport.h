#pragma once
// The camera's settings as named values: written as an INI or JSON file by
// ExportSettings, and packed into the parameter block of a camera preset.

#include "libs/wrenlox/CameraSettings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wrenlox {

std::vector<std::pair<std::string, long long>> SettingsValues(const CameraSettings& s);
std::string SettingsToIni(const ModelSpec& model, const CameraSettings& s);
std::string SettingsToJson(const ModelSpec& model, const CameraSettings& s);

// Preset parameter block (224 bytes): a version byte, then the values of
// SettingsValues that a preset restores, each as a little-endian 32-bit integer.
constexpr std::size_t kPresetBlockSize = 224;
void WritePresetBlock(const CameraSettings& s, std::uint8_t* block);
// False when the block is not one of ours; the settings are then left alone.
bool ReadPresetBlock(const std::uint8_t* block, const ModelSpec& model, CameraSettings& s);

} // namespace wrenlox
