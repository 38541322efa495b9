#pragma once
// The device record of a network camera (1672 bytes), returned by value by
// Quorbel_get_Device. Texts are NUL-terminated UTF-8.
//
// Ranges and defaults of the exposure group live in the parameter entries:
// exposure time (µs) is parameter 1, gain parameter 2, automatic-exposure target
// parameter 3, exposure compensation parameter 17 (its fixed flag: the camera has
// no compensation), the default automatic-exposure state is parameter 11's default.

#include <cstddef>
#include <cstdint>

namespace camsdk {

// Parameter ids of Quorbel_get_Para / Quorbel_put_Para and of the camera's
// parameter-change events.
enum NetParam : int {
    kNetExposureTime = 1,
    kNetGain = 2,
    kNetAeTarget = 3,
    kNetTemperature = 4,
    kNetTint = 5,
    kNetContrast = 6,
    kNetHue = 7,
    kNetSaturation = 8,
    kNetBrightness = 9,
    kNetGamma = 10,
    kNetAutoExposure = 11,
    kNetWhiteBalanceMode = 12,     // 0 manual, 1 automatic or one push, 2 automatic in the ROI
    kNetSampling = 13,             // 0 bin, 1 skip
    kNetAntiFlicker = 14,          // 0 60 Hz, 1 50 Hz, 2 DC
    kNetBitRate = 15,
    kNetCompensation = 17,
    kNetSharpness = 18,
    kNetRedGain = 19,
    kNetGreenGain = 20,
    kNetBlueGain = 21,
    kNetDenoise = 22,
    kNetCodec = 24,
    kNetFocusPosition = 25,
    kNetFocusMode = 26,            // 0 manual, 1 automatic, 2 once, 3 calibration / lens reset
    kNetAfZone = 27,
    kNetAfState = 28,              // read only: 1 focused, 2 focusing, 3 defocused, 4 up, 5 down
    kNetFocusDistance = 29,        // entry only: distances (µm) at the smallest and greatest position
    kNetWbRoiX = 32,
    kNetWbRoiY = 33,
    kNetWbRoiWidth = 34,
    kNetWbRoiHeight = 35,
    kNetVFlip = 36,
    kNetHFlip = 37,
    kNetChrome = 38,               // 0 colour, 1 grey
    kNetResolution = 39,           // index into the record's size list
    kNetLightSource = 40,
    kNetZoom = 41,                 // tenths (15 = 1.5x)
    kNetParamCount = 64,
    // Read only: how the camera's stills must still be processed by the receiver.
    kNetStillGrey = 0x80,
    kNetStillVFlip = 0x81,
    kNetStillHFlip = 0x82,
    kNetStillNegative = 0x83,
};

// Capability bits of NetDeviceInfo::flags.
enum : std::uint32_t {
    kNetFlagStill = 0x8,           // stills through Quorbel_Capture
    kNetFlagWbCheck = 0x10,        // automatic white balance is a switch
    kNetFlagUvc = 0x20,            // video-class style controls
    kNetFlagWbGain = 0x40,         // white balance as three gains
    kNetFlagAutoFocus = 0x100,
    kNetFlagAutoExposureOn = 0x4000, // automatic exposure may be switched on by request
    kNetFlagWbHis = 0x800,         // white-balance mode Global Auto / Manual / ROI
    kNetFlagAutoFocusZoom = 0x8000,
};

// One parameter: fixed (non-zero: not supported, cannot be set), bounds, default.
struct NetParamEntry
{
    std::int32_t fixed;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t defaultValue;
};
static_assert(sizeof(NetParamEntry) == 16);

struct NetSize
{
    std::uint32_t width;
    std::uint32_t height;
};

constexpr int kNetMaxSizes = 16;

struct NetDeviceInfo
{
    char name[64];                 //    0: display name
    char serial[128];              //   64
    char model[64];                //  192
    char firmware[32];             //  256
    char address[64];              //  288
    std::uint32_t compensation;    //  352: takes parameter 17 instead of 3
    std::uint32_t noManualExposure;//  356: automatic exposure only
    std::uint32_t afGrid;          //  360: autofocus zones, columns << 16 | rows
    std::uint32_t hflipCalls;      //  364: Quorbel_get_HFlip / put_HFlip instead of parameter 37
    std::uint32_t vflipCalls;      //  368: Quorbel_get_VFlip / put_VFlip instead of parameter 36
    std::uint32_t antiFlickerUnsupported; // 372
    std::uint32_t sizeCount;       //  376: entries of sizes
    NetSize sizes[kNetMaxSizes];   //  380: video sizes, index = parameter 39
    std::uint32_t stillWidth;      //  508: fixed still size (0: stills at the video size)
    std::uint32_t stillHeight;     //  512
    std::uint8_t reserved[128];    //  516
    std::uint32_t flags;           //  644: kNetFlag...
    NetParamEntry params[kNetParamCount]; // 648 + 16 x id
};
static_assert(sizeof(NetDeviceInfo) == 1672);
static_assert(offsetof(NetDeviceInfo, serial) == 64);
static_assert(offsetof(NetDeviceInfo, model) == 192);
static_assert(offsetof(NetDeviceInfo, flags) == 644);
static_assert(offsetof(NetDeviceInfo, params) == 648);

inline bool NetParamSupported(const NetDeviceInfo& info, int id)
{
    return id >= 0 && id < kNetParamCount && info.params[id].fixed == 0;
}

} // namespace camsdk
