/*
 * Keeps controls in a map from id to description and current value, with a mutex held for each
 * access so that threads can share the store.
 */
#include "libs/velcor/controls/DeviceControls.h"

namespace velcor {

// Defining an id again replaces its entry and resets the value to the default.
void ControlStore::Define(std::uint32_t id, const ControlInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_entries[id] = Entry{info, info.defaultValue};
}

bool ControlStore::Query(std::uint32_t id, ControlInfo& info) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    info = it->second.info;
    return true;
}

bool ControlStore::Read(std::uint32_t id, std::int32_t& value) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    value = it->second.value;
    return true;
}

bool ControlStore::Write(std::uint32_t id, std::int32_t value)
{
    {
        // The lock ends with this block because Store takes the same non-recursive mutex; Store
        // looks the entry up again.
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(id);
        if (it == m_entries.end() || it->second.info.readOnly)
            return false;
    }
    return Store(id, value);
}

bool ControlStore::Store(std::uint32_t id, std::int32_t value)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    const ControlInfo& info = it->second.info;
    // Both bounds are allowed; a value outside is refused, not clamped, and the old one stays.
    if (value < info.minimum || value > info.maximum)
        return false;
    it->second.value = value;
    return true;
}

} // namespace velcor
