#pragma once
// The camera's presets (named records of its settings) and its settings memory,
// the parameter block a reader of the camera's bytes sees. Plain state: the
// camera calls it under its lock.

#include "libs/camsdk/CameraDevice.h"
#include "libs/wrenlox/CameraSettings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace wrenlox {

class PresetStore
{
public:
    // The settings memory starts with the factory settings.
    explicit PresetStore(const CameraSettings& factory);

    int count() const { return int(m_presets.size()); }
    HRESULT copy(unsigned index, void* record) const;
    // Errors as the SDK has them: -2 no name, -3 the name is taken, -1 full.
    HRESULT save(const char16_t* name, const CameraSettings& s);
    HRESULT load(unsigned index, const ModelSpec& model, CameraSettings& s) const;
    HRESULT overwrite(unsigned index, const CameraSettings& s);
    HRESULT replaceAll(const void* records, unsigned count);

    void storeInMemory(const CameraSettings& s);
    // Bytes read, or E_INVALIDARG for an offset past the memory.
    HRESULT readMemory(unsigned offset, void* buffer, unsigned length) const;

private:
    using Record = std::array<std::uint8_t, camsdk::kCameraPresetSize>;
    std::vector<Record> m_presets;
    std::vector<std::uint8_t> m_memory;
};

} // namespace wrenlox
