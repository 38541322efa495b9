/*
 * Translates property reads, writes and range queries into V4L2 control accesses. Bind is the one
 * table: it names the value control, the control for automatic mode and the special cases, and
 * GetRange, Get and Set start from its result. The mapper holds no values itself, so answers come
 * from the device controls at the time of the call. Exposure is converted on the way in and out,
 * other values pass unchanged.
 */
#include "libs/velcor/controls/PropertyMapper.h"

#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/core/ResultCodes.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>

namespace velcor {

// Rounds to the nearest power of two: 100 units are 0.01 s, log2 is -6.64, so the result is -7.
// The conversion therefore loses detail, and a time read and written back may change.
std::int32_t PropertyMapper::Log2SecondsFromUnits(std::int32_t units)
{
    if (units <= 0)
        return -14; // below 100 us: the shortest step of the scale
    return std::int32_t(std::lround(std::log2(double(units) * 1e-4)));
}

// -6 gives 10000/64=156.25, so 156 units. -14 gives 0.61 and rounds to 1; the lower clamp keeps
// still shorter times from becoming 0.
std::int32_t PropertyMapper::UnitsFromLog2Seconds(std::int32_t log2Seconds)
{
    const double units = std::ldexp(1.0, log2Seconds) * 1e4;
    return std::int32_t(std::clamp(std::lround(units), 1L, long(INT32_MAX)));
}

// A property without a case comes back with value 0, which the callers report as kNotImpl.
PropertyMapper::Binding PropertyMapper::Bind(PropertySet set, std::int32_t property)
{
    Binding b;
    if (set == PropertySet::CameraControl) {
        switch (property) {
        case CameraControl_Pan: b.value = V4L2_CID_PAN_ABSOLUTE; break;
        case CameraControl_Tilt: b.value = V4L2_CID_TILT_ABSOLUTE; break;
        case CameraControl_Zoom: b.value = V4L2_CID_ZOOM_ABSOLUTE; break;
        case CameraControl_Iris: b.value = V4L2_CID_IRIS_ABSOLUTE; break;
        case CameraControl_Focus:
            b.value = V4L2_CID_FOCUS_ABSOLUTE;
            b.automatic = V4L2_CID_FOCUS_AUTO;
            break;
        case CameraControl_Exposure:
            b.value = V4L2_CID_EXPOSURE_ABSOLUTE;
            b.automatic = V4L2_CID_EXPOSURE_AUTO;
            // Exposure mode is a menu, not a switch: 1 means manual there, so the default on and
            // off values would not fit.
            b.autoOn = V4L2_EXPOSURE_APERTURE_PRIORITY;
            b.autoOff = V4L2_EXPOSURE_MANUAL;
            b.logExposure = true;
            break;
        case CameraControl_LowLightCompensation: b.value = V4L2_CID_EXPOSURE_AUTO_PRIORITY; break;
        default: break;
        }
        return b;
    }
    switch (property) {
    case VideoProcAmp_Brightness: b.value = V4L2_CID_BRIGHTNESS; break;
    case VideoProcAmp_Contrast: b.value = V4L2_CID_CONTRAST; break;
    case VideoProcAmp_Hue:
        b.value = V4L2_CID_HUE;
        b.automatic = V4L2_CID_HUE_AUTO;
        break;
    case VideoProcAmp_Saturation: b.value = V4L2_CID_SATURATION; break;
    case VideoProcAmp_Sharpness:
        b.value = V4L2_CID_SHARPNESS;
        b.automatic = kSharpnessAutoControl;
        break;
    case VideoProcAmp_Gamma: b.value = V4L2_CID_GAMMA; break;
    case VideoProcAmp_WhiteBalance:
        b.value = V4L2_CID_WHITE_BALANCE_TEMPERATURE;
        b.automatic = V4L2_CID_AUTO_WHITE_BALANCE;
        break;
    case VideoProcAmp_BacklightCompensation: b.value = V4L2_CID_BACKLIGHT_COMPENSATION; break;
    case VideoProcAmp_Gain:
        b.value = V4L2_CID_GAIN;
        b.automatic = V4L2_CID_AUTOGAIN;
        break;
    case VideoProcAmp_PowerLineFrequency:
        // V4L2 adds 3 (automatic); the property knows disabled, 50 Hz and 60 Hz.
        b.value = V4L2_CID_POWER_LINE_FREQUENCY;
        b.maximumCap = 2;
        break;
    default: break;
    }
    return b;
}

// A missing automatic control or a failed read counts as manual, and so does any exposure mode
// other than aperture priority.
bool PropertyMapper::IsAutomatic(const Binding& b) const
{
    std::int32_t mode = 0;
    return b.automatic && m_controls->Read(b.automatic, mode) && mode == b.autoOn;
}

HResult PropertyMapper::GetRange(PropertySet set, std::int32_t property, std::int32_t* minimum,
                                 std::int32_t* maximum, std::int32_t* step, std::int32_t* defaultValue,
                                 std::int32_t* capsFlags) const
{
    // Checked before anything is written, so a refused call leaves the outputs untouched.
    if (!minimum || !maximum || !step || !defaultValue || !capsFlags)
        return kPointer;
    const Binding b = Bind(set, property);
    ControlInfo info;
    if (!b.value || !m_controls->Query(b.value, info))
        return kNotImpl;
    ControlInfo automatic;
    const bool hasAuto = b.automatic && m_controls->Query(b.automatic, automatic);
    // A device range of 3 to 2047 units has logarithms -11.70 and -2.29 and is reported as -11 to
    // -3, which Set turns back into 5 and 1250 units. Raising the bounds to at least 1 avoids the
    // logarithm of zero.
    if (b.logExposure) {
        // Rounded inwards, so that every step of the scale lies within the device's range.
        *minimum = std::int32_t(std::ceil(std::log2(std::max(1, info.minimum) * 1e-4)));
        *maximum = std::int32_t(std::floor(std::log2(std::max(1, info.maximum) * 1e-4)));
        *step = 1;
        *defaultValue = Log2SecondsFromUnits(info.defaultValue);
    } else {
        *minimum = info.minimum;
        *maximum = std::min(info.maximum, b.maximumCap);
        *step = info.step;
        *defaultValue = std::min(info.defaultValue, *maximum);
    }
    // A value the device only sets itself cannot be set by hand.
    *capsFlags = (info.readOnly ? 0 : VelcorFlagsManual) | (hasAuto ? VelcorFlagsAuto : 0);
    return kOk;
}

HResult PropertyMapper::Get(PropertySet set, std::int32_t property, std::int32_t* value,
                            std::int32_t* flags) const
{
    if (!value || !flags)
        return kPointer;
    const Binding b = Bind(set, property);
    std::int32_t raw = 0;
    ControlInfo info;
    // A control the device lacks gives kNotImpl, while one that exists but cannot be read gives
    // kFail.
    if (!b.value || !m_controls->Query(b.value, info))
        return kNotImpl;
    if (!m_controls->Read(b.value, raw))
        return kFail;
    *value = b.logExposure ? Log2SecondsFromUnits(raw) : raw;
    *flags = IsAutomatic(b) ? VelcorFlagsAuto : VelcorFlagsManual;
    return kOk;
}

HResult PropertyMapper::Set(PropertySet set, std::int32_t property, std::int32_t value, std::int32_t flags)
{
    const Binding b = Bind(set, property);
    ControlInfo info;
    if (!b.value || !m_controls->Query(b.value, info))
        return kNotImpl;
    // The automatic flag wins when both flags are set, and the value is then ignored. Without it
    // the call counts as manual.
    if (flags & VelcorFlagsAuto) {
        if (!b.automatic || !m_controls->Write(b.automatic, b.autoOn))
            return kInvalidArg;
        return kOk;
    }
    const std::int32_t raw = b.logExposure ? UnitsFromLog2Seconds(value) : value;
    // Tested in device units and before the mode is touched, so a value out of range leaves
    // automatic mode running. The cap matters for power line frequency: 3 is refused even if the
    // device offers it.
    if (raw < info.minimum || raw > std::min(info.maximum, b.maximumCap))
        return kInvalidArg;
    // The result of this write is not checked; the write of the value decides what the caller
    // gets.
    if (b.automatic)
        m_controls->Write(b.automatic, b.autoOff); // a manual value ends automatic mode
    return m_controls->Write(b.value, raw) ? kOk : kFail;
}

} // namespace velcor
