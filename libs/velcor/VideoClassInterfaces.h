#pragma once
// Interfaces of video-class cameras handed out by velcor_get_interface: the
// maker's exposure and processing-amplifier controls, and the standard camera
// control and video processing-amplifier property sets. All four reach the same
// device controls; callers ask for the maker's first.
//
// Values and flags follow the usual conventions of these property sets: flags 1
// automatic, 2 manual; ranges report minimum, maximum, step, default and the
// capability flags (1 automatic possible, 2 manual possible). Exposure is in the
// log2-seconds scale: n means 2^n seconds (-3 is 1/8 s). Every call returns 0 on
// success, E_NOTIMPL (0x80004001) for a property the device lacks, E_POINTER for a
// missing output, E_INVALIDARG for a value out of range.

#include "libs/camsdk/CameraDevice.h"

#include <cstdint>

namespace velcor_iid {
constexpr camsdk::CameraIid kExposureControl = {0x2BA1785D, 0x4D1B, 0x44EF, {0x85, 0xE8, 0xC7, 0xF1, 0xD3, 0xF2, 0x01, 0x84}};
constexpr camsdk::CameraIid kProcAmpControl = {0x4050560E, 0x42A7, 0x413A, {0x85, 0xC2, 0x09, 0x26, 0x9A, 0x2D, 0x0F, 0x44}};
constexpr camsdk::CameraIid kAMCameraControl = {0xC6E13370, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
constexpr camsdk::CameraIid kAMVideoProcAmp = {0xC6E13360, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
} // namespace velcor_iid

// Property numbers of the two standard sets.
enum VideoProcAmpProperty : std::int32_t {
    VideoProcAmp_Brightness = 0,
    VideoProcAmp_Contrast = 1,
    VideoProcAmp_Hue = 2,
    VideoProcAmp_Saturation = 3,
    VideoProcAmp_Sharpness = 4,
    VideoProcAmp_Gamma = 5,
    VideoProcAmp_ColorEnable = 6,
    VideoProcAmp_WhiteBalance = 7,
    VideoProcAmp_BacklightCompensation = 8,
    VideoProcAmp_Gain = 9,
    VideoProcAmp_PowerLineFrequency = 13, // 0 disabled, 1 50 Hz, 2 60 Hz
};
enum CameraControlProperty : std::int32_t {
    CameraControl_Pan = 0,
    CameraControl_Tilt = 1,
    CameraControl_Roll = 2,
    CameraControl_Zoom = 3,
    CameraControl_Exposure = 4,
    CameraControl_Iris = 5,
    CameraControl_Focus = 6,
    CameraControl_LowLightCompensation = 19,
};
enum : std::int32_t { VelcorFlagsAuto = 1, VelcorFlagsManual = 2 };

// A property set: IAMCameraControl and IAMVideoProcAmp share this form.
class IVelcorPropertySet : public camsdk::ICameraUnknown
{
public:
    virtual HRESULT GetRange(std::int32_t property, std::int32_t* minimum, std::int32_t* maximum,
                             std::int32_t* step, std::int32_t* defaultValue, std::int32_t* capsFlags) = 0;
    virtual HRESULT Set(std::int32_t property, std::int32_t value, std::int32_t flags) = 0;
    virtual HRESULT Get(std::int32_t property, std::int32_t* value, std::int32_t* flags) = 0;

protected:
    ~IVelcorPropertySet() = default;
};

class IAMCameraControl : public IVelcorPropertySet
{
protected:
    ~IAMCameraControl() = default;
};

class IAMVideoProcAmp : public IVelcorPropertySet
{
protected:
    ~IAMVideoProcAmp() = default;
};

class IExposureControl : public camsdk::ICameraUnknown
{
public:
    virtual HRESULT GetRange(std::int32_t* minimum, std::int32_t* maximum, std::int32_t* step,
                             std::int32_t* defaultValue, std::int32_t* capsFlags) = 0;
    virtual HRESULT Set(std::int32_t value, std::int32_t flags) = 0;
    virtual HRESULT Get(std::int32_t* value, std::int32_t* flags) = 0;

protected:
    ~IExposureControl() = default;
};

// The maker's processing amplifier: one triple of calls per property.
class IProcAmpControl : public camsdk::ICameraUnknown
{
public:
#define VELCOR_PROCAMP_PROPERTY(Name)                                                                   \
    virtual HRESULT Get##Name(std::int32_t* value, std::int32_t* flags) = 0;                            \
    virtual HRESULT Set##Name(std::int32_t value, std::int32_t flags) = 0;                              \
    virtual HRESULT Get##Name##Range(std::int32_t* minimum, std::int32_t* maximum, std::int32_t* step, \
                                     std::int32_t* defaultValue, std::int32_t* capsFlags) = 0;
    VELCOR_PROCAMP_PROPERTY(Brightness)
    VELCOR_PROCAMP_PROPERTY(Contrast)
    VELCOR_PROCAMP_PROPERTY(Hue)
    VELCOR_PROCAMP_PROPERTY(Saturation)
    VELCOR_PROCAMP_PROPERTY(Sharpness)
    VELCOR_PROCAMP_PROPERTY(Gamma)
    VELCOR_PROCAMP_PROPERTY(WhiteBalance)
    VELCOR_PROCAMP_PROPERTY(Gain)
    VELCOR_PROCAMP_PROPERTY(PowerLineFrequency)
#undef VELCOR_PROCAMP_PROPERTY

protected:
    ~IProcAmpControl() = default;
};
