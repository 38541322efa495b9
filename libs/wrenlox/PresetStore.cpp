/*
 * Keeps up to 64 named presets as fixed-size byte records, each a UTF-16 name field followed by a
 * settings block, and a separate block that serves as the settings memory. WritePresetBlock and
 * ReadPresetBlock do the encoding for both, so this code only handles names, indices and bounds.
 * It takes no lock itself.
 */
#include "libs/wrenlox/PresetStore.h"

#include "libs/wrenlox/SettingsExport.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wrenlox {

using namespace camsdk;

namespace {

constexpr unsigned kMaxPresets = 64;

} // namespace

PresetStore::PresetStore(const CameraSettings& factory)
{
    storeInMemory(factory);
}

HRESULT PresetStore::copy(unsigned index, void* record) const
{
    if (!record)
        return E_POINTER;
    if (index >= m_presets.size())
        return E_INVALIDARG;
    std::memcpy(record, m_presets[index].data(), kCameraPresetSize);
    return S_OK;
}

HRESULT PresetStore::save(const char16_t* name, const CameraSettings& s)
{
    if (!name || !*name)
        return -2;
    // The name is cut before the search for duplicates, so two names that differ only after 127
    // characters count as the same and the second gets -3.
    std::u16string n(name);
    if (n.size() > 127)
        n.resize(127);
    for (const auto& p : m_presets)
        if (std::u16string(reinterpret_cast<const char16_t*>(p.data())) == n)
            return -3;
    if (m_presets.size() >= kMaxPresets)
        return -1;
    // The record starts zeroed, so the unused rest of the name field ends the name.
    Record record{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        // Low byte first: 0x20AC is stored as AC 20.
        record[2 * i] = std::uint8_t(n[i] & 0xFF);
        record[2 * i + 1] = std::uint8_t(n[i] >> 8);
    }
    WritePresetBlock(s, record.data() + kCameraPresetNameBytes);
    m_presets.push_back(record);
    return S_OK;
}

HRESULT PresetStore::load(unsigned index, const ModelSpec& model, CameraSettings& s) const
{
    if (index >= m_presets.size())
        return E_INVALIDARG;
    // On failure `s` keeps its old values, because ReadPresetBlock assigns it only at the end.
    return ReadPresetBlock(m_presets[index].data() + kCameraPresetNameBytes, model, s) ? S_OK : E_FAIL;
}

HRESULT PresetStore::overwrite(unsigned index, const CameraSettings& s)
{
    if (index >= m_presets.size())
        return E_INVALIDARG;
    // Writing starts behind the name field, so the preset keeps its name.
    WritePresetBlock(s, m_presets[index].data() + kCameraPresetNameBytes);
    return S_OK;
}

HRESULT PresetStore::replaceAll(const void* records, unsigned count)
{
    // The arguments are checked before anything is replaced, so a refused call leaves the presets
    // as they were. A count of 0 clears them and needs no records.
    if (count && !records)
        return E_POINTER;
    if (count > kMaxPresets)
        return E_INVALIDARG;
    m_presets.assign(count, {});
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(m_presets[i].data(), static_cast<const std::uint8_t*>(records) + std::size_t(i) * kCameraPresetSize,
                    kCameraPresetSize);
        // A name always ends inside its field.
        m_presets[i][kCameraPresetNameBytes - 2] = m_presets[i][kCameraPresetNameBytes - 1] = 0;
    }
    return S_OK;
}

void PresetStore::storeInMemory(const CameraSettings& s)
{
    m_memory.assign(kPresetBlockSize, 0);
    WritePresetBlock(s, m_memory.data());
}

HRESULT PresetStore::readMemory(unsigned offset, void* buffer, unsigned length) const
{
    if (!buffer)
        return E_POINTER;
    if (offset >= m_memory.size())
        return E_INVALIDARG;
    // A read across the end is shortened: 100 bytes asked for 10 before the end copy 10 and return
    // 10.
    const unsigned count = std::min<unsigned>(length, unsigned(m_memory.size()) - offset);
    std::memcpy(buffer, m_memory.data() + offset, count);
    return HRESULT(count);
}

} // namespace wrenlox
