/*
 * Converts camera settings into three forms: INI text, JSON text and a compact binary block for
 * presets. Both text forms take their keys and order from SettingsValues. The block is written
 * from presetValues and read back by ReadPresetBlock, which share only the position of each value.
 * Reading fits the values to the given model, so a block may come from a camera with other limits.
 */
#include "libs/wrenlox/SettingsExport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace wrenlox {

namespace {

constexpr std::uint8_t kPresetVersion = 0x57; // 'W'

// Stores the lowest byte first by shifting, which gives the same bytes on any host: 0x01020304
// becomes 04 03 02 01.
void settingsExportPut32(std::uint8_t* p, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(u >> (8 * i));
}

std::int32_t settingsExportGet32(const std::uint8_t* p)
{
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                        | (std::uint32_t(p[3]) << 24));
}

// The order here is the stored format: ReadPresetBlock fetches each value by its index in this
// list. Inserting or moving an entry shifts the meaning of existing blocks. Resolution, region of
// interest, rotation, binning and trigger mode are not part of it.
std::vector<long long> presetValues(const CameraSettings& s)
{
    return {s.exposureUs[0], s.exposureUs[1], s.gain, s.autoExposure, s.aeTarget, s.wbGainMode,
            s.temperature, s.tint, s.wbGain[0], s.wbGain[1], s.wbGain[2], s.blackBalance[0],
            s.blackBalance[1], s.blackBalance[2], s.hue, s.saturation, s.brightness, s.contrast,
            s.gamma, s.grey, s.negative, s.hflip, s.vflip, s.antiFlicker, s.blackLevel,
            s.highBitDepth, s.toneCurve, s.demosaic, s.sharpening, s.noiseReduction, s.aePolicy};
}

} // namespace

// The one list behind both text exports; a setting added here appears in INI and JSON alike. It is
// separate from the preset list and holds other members.
std::vector<std::pair<std::string, long long>> SettingsValues(const CameraSettings& s)
{
    return {{"Resolution", s.resolution}, {"ExposureTime", s.exposureUs[0]},
            {"TriggerExposureTime", s.exposureUs[1]}, {"Gain", s.gain}, {"AutoExposure", s.autoExposure},
            {"AutoExposureTarget", s.aeTarget}, {"Temperature", s.temperature}, {"Tint", s.tint},
            {"RedGain", s.wbGain[0]}, {"GreenGain", s.wbGain[1]}, {"BlueGain", s.wbGain[2]},
            {"BlackRed", s.blackBalance[0]}, {"BlackGreen", s.blackBalance[1]}, {"BlackBlue", s.blackBalance[2]},
            {"Hue", s.hue}, {"Saturation", s.saturation}, {"Brightness", s.brightness},
            {"Contrast", s.contrast}, {"Gamma", s.gamma}, {"Grey", s.grey}, {"Negative", s.negative},
            {"HFlip", s.hflip}, {"VFlip", s.vflip}, {"Rotation", s.rotation}, {"Binning", s.binning},
            {"AntiFlicker", s.antiFlicker}, {"BlackLevel", s.blackLevel}, {"HighBitDepth", s.highBitDepth},
            {"RoiX", s.roiX}, {"RoiY", s.roiY}, {"RoiWidth", s.roiW}, {"RoiHeight", s.roiH},
            {"Trigger", s.triggerMode}, {"Speed", s.speed},
            {"AdOffset", s.adOffset}};
}

std::string SettingsToIni(const ModelSpec& model, const CameraSettings& s)
{
    std::ostringstream out;
    out << "[Camera]\nModel=" << model.name << "\n";
    for (const auto& [key, value] : SettingsValues(s))
        out << key << '=' << value << '\n';
    return out.str();
}

std::string SettingsToJson(const ModelSpec& model, const CameraSettings& s)
{
    // The ordered variant keeps the keys in insertion order, where plain nlohmann::json would sort
    // them.
    nlohmann::ordered_json j;
    j["Model"] = model.name;
    for (const auto& [key, value] : SettingsValues(s))
        j[key] = value;
    return j.dump(2) + "\n";
}

// Byte 0 holds the version, bytes 1 to 3 stay zero, and value i starts at 4 + 4 * i, so the gain
// (index 2) lies at byte 12. Clearing the block first gives the unused rest a defined content.
void WritePresetBlock(const CameraSettings& s, std::uint8_t* block)
{
    std::memset(block, 0, kPresetBlockSize);
    block[0] = kPresetVersion;
    const auto values = presetValues(s);
    // A value is written only if all four of its bytes fit into the block.
    for (std::size_t i = 0; i < values.size() && 4 + 4 * i + 4 <= kPresetBlockSize; ++i)
        settingsExportPut32(block + 4 + 4 * i, std::int32_t(values[i]));
}

// Returns false, with `s` untouched, when the version byte differs. The block must hold at least
// 128 bytes, as the last value read, index 30, occupies bytes 124 to 127.
bool ReadPresetBlock(const std::uint8_t* block, const ModelSpec& model, CameraSettings& s)
{
    if (block[0] != kPresetVersion)
        return false;
    auto v = [&](int i) { return settingsExportGet32(block + 4 + 4 * i); };
    // Starting from the caller's settings keeps everything the block does not carry, such as the
    // resolution.
    CameraSettings n = s;
    n.exposureUs[0] = std::clamp(unsigned(v(0)), model.exposureMin, model.exposureMax);
    n.exposureUs[1] = std::clamp(unsigned(v(1)), model.exposureMin, model.exposureMax);
    // The limits are those of the model at hand: a stored gain of 3000 becomes 1600 on a camera
    // that ends there. std::clamp needs minimum <= maximum, which the catalogue check ensures.
    n.gain = std::uint16_t(std::clamp(v(2), int(model.gainMin), int(model.gainMax)));
    n.autoExposure = v(3) != 0;
    n.aeTarget = std::uint16_t(std::clamp(v(4), 16, 220));
    n.wbGainMode = v(5) != 0;
    n.temperature = std::clamp(v(6), 2000, 15000);
    n.tint = std::clamp(v(7), 200, 2500);
    for (int i = 0; i < 3; ++i) {
        n.wbGain[std::size_t(i)] = std::clamp(v(8 + i), -127, 127);
        n.blackBalance[std::size_t(i)] = std::uint16_t(std::clamp(v(11 + i), 0, 65535));
    }
    n.hue = std::clamp(v(14), -180, 180);
    n.saturation = std::clamp(v(15), 0, 255);
    n.brightness = std::clamp(v(16), -64, 64);
    n.contrast = std::clamp(v(17), -100, 100);
    n.gamma = std::clamp(v(18), 20, 180);
    // A mono camera never gets the grey switch, even if the block has it set.
    n.grey = v(19) != 0 && !model.isMono();
    n.negative = v(20) != 0;
    n.hflip = v(21) != 0;
    n.vflip = v(22) != 0;
    n.antiFlicker = std::clamp(v(23), 0, 2);
    n.blackLevel = std::clamp(v(24), 0, 31 << 8);
    // High bit depth is dropped on an 8-bit sensor.
    n.highBitDepth = v(25) != 0 && model.bitDepth > 8;
    n.toneCurve = std::clamp(v(26), 0, 2);
    n.demosaic = v(27);
    n.sharpening = std::clamp(v(28), 0, 500);
    n.noiseReduction = std::clamp(v(29), 0, 100);
    n.aePolicy = std::clamp(v(30), 0, 3);
    s = n;
    return true;
}

} // namespace wrenlox
