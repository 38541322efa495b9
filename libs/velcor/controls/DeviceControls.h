#pragma once
// The controls of a video-class device by their V4L2 control ids (brightness,
// exposure, gain, ...): a real device answers through its driver, the simulated
// one from a store of its own.

#include <cstdint>
#include <map>
#include <mutex>

namespace velcor {

// Automatic sharpness has no standard V4L2 control: the simulated cameras that
// offer it keep its switch under this id of the user class's unused end.
constexpr std::uint32_t kSharpnessAutoControl = 0x0098F900;

struct ControlInfo
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 1;
    std::int32_t defaultValue = 0;
    bool readOnly = false; // the device sets it itself; writes are refused
};

class DeviceControls
{
public:
    virtual ~DeviceControls() = default;
    // False when the device lacks the control.
    virtual bool Query(std::uint32_t id, ControlInfo& info) const = 0;
    virtual bool Read(std::uint32_t id, std::int32_t& value) const = 0;
    // False when the device refuses the value or lacks the control.
    virtual bool Write(std::uint32_t id, std::int32_t value) = 0;
};

// Controls kept in memory (the simulated device's, and tests').
class ControlStore final : public DeviceControls
{
public:
    void Define(std::uint32_t id, const ControlInfo& info);
    bool Query(std::uint32_t id, ControlInfo& info) const override;
    bool Read(std::uint32_t id, std::int32_t& value) const override;
    bool Write(std::uint32_t id, std::int32_t value) override;
    // The device's own change of a value, read-only ones included.
    bool Store(std::uint32_t id, std::int32_t value);

private:
    struct Entry
    {
        ControlInfo info;
        std::int32_t value = 0;
    };
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, Entry> m_entries;
};

} // namespace velcor
