#pragma once
// Maps the properties of the video-class interfaces (camera control and video
// processing amplifier) onto V4L2 controls. Exposure travels in the log2-seconds
// scale of those interfaces while V4L2 counts it in 100 microsecond units.

#include "libs/velcor/controls/DeviceControls.h"

#include <cstdint>
#include <memory>

namespace velcor {

using HResult = std::int32_t;

enum class PropertySet { CameraControl, VideoProcAmp };

class PropertyMapper
{
public:
    explicit PropertyMapper(std::shared_ptr<DeviceControls> controls) : m_controls(std::move(controls)) {}

    HResult GetRange(PropertySet set, std::int32_t property, std::int32_t* minimum, std::int32_t* maximum,
                     std::int32_t* step, std::int32_t* defaultValue, std::int32_t* capsFlags) const;
    HResult Get(PropertySet set, std::int32_t property, std::int32_t* value, std::int32_t* flags) const;
    HResult Set(PropertySet set, std::int32_t property, std::int32_t value, std::int32_t flags);

    // Exposure time conversions: 100 us units <-> log2 seconds.
    static std::int32_t Log2SecondsFromUnits(std::int32_t units);
    static std::int32_t UnitsFromLog2Seconds(std::int32_t log2Seconds);

private:
    struct Binding
    {
        std::uint32_t value = 0;     // the V4L2 control of the value (0: none)
        std::uint32_t automatic = 0; // the control that switches automatic mode (0: none)
        std::int32_t autoOn = 1;     // its values for on and off
        std::int32_t autoOff = 0;
        bool logExposure = false;
        std::int32_t maximumCap = INT32_MAX; // the property's own upper bound
    };
    static Binding Bind(PropertySet set, std::int32_t property);
    bool IsAutomatic(const Binding& b) const;

    std::shared_ptr<DeviceControls> m_controls;
};

} // namespace velcor
