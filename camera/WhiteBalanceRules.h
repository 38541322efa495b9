#pragma once
// The rules of the white- and black-balance groups that need no window: which
// controls each group enables for a camera, the packing of the nxp chip's two
// gains into one value, the black-offset range for a sample depth and the
// video-class default. The groups feed them what they read from the camera.

#include <cstdint>

namespace wb {

// Device capability bits of a network camera that shape its white balance.
enum : std::uint32_t {
    kNetCheck = 0x10, // automatic white balance is a switch
    kNetUvc = 0x20,   // one temperature, like a video-class camera
    kNetGain = 0x40,  // three gains
    kNetHis = 0x800,  // Global Auto / Manual / ROI
};

// Bridge flags of a video-class camera.
enum : std::uint32_t {
    kBridgeFbs = 0x1,
    kBridgeHis = 0x2,
    kBridgeSam = 0x8,
    kBridgeHisSeparate = 0x10, // the his chip with separate red, green, blue
};

// Bridge and network modes.
enum : int { kModeManual = 0, kModeGlobalAuto = 1, kModeRoi = 2, kModeSamOnePush = 3 };

// One network parameter entry as the groups use it.
struct NetEntry
{
    bool supported = false;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
};

// What a group knows of its camera.
struct WbCamera
{
    int kind = 0;            // 0 none, 1 SDK, 2 network, 3 video class
    bool usable = false;     // attached and colour
    std::uint32_t netFlags = 0;
    NetEntry temperature;    // entry 4
    NetEntry tint;           // entry 5
    NetEntry mode;           // entry 12
};

// Network temperature and tint may be set by hand: neither entry is unsupported,
// and an unsupported mode entry does not default to automatic.
bool NetManualAllowed(const WbCamera& camera);

// The controls of the temperature and tint groups.
struct TempTintEnables
{
    bool sliders = false;    // temperature, tint and Defaults
    bool whiteBalance = false;
    bool autoBox = false;
    bool manualAllowed = true;
};
enum class TempTintForm { Sdk, NetOnce, NetCheck };
TempTintEnables TempTintEnablesFor(const WbCamera& camera, TempTintForm form);

// The network gain groups: settable channels (red, green, blue), the one push,
// the automatic box, the radios and Defaults.
struct NetGainEnables
{
    bool settable[3] = {false, false, false};
    bool defaults = false;
    bool whiteBalance = false; // the one-push form
    bool autoBox = false;      // the check form
    bool radios = false;       // the mode form
};
NetGainEnables NetGainEnablesFor(const WbCamera& camera, const bool channelSupported[3]);

// The video-class temperature group for its capability bits (bit 0 automatic,
// bit 1 manual) and the automatic box.
struct UvcEnables
{
    bool box = false;
    bool boxForcedOff = false; // no capability: the box is unchecked
    bool slider = false;
    bool defaults = false;
};
UvcEnables UvcEnablesFor(std::uint32_t capabilityBits, bool boxChecked);
// The network form of the same group.
UvcEnables NetUvcEnablesFor(const WbCamera& camera, bool boxChecked);

// The camera's white-balance default, replaced by 6503 outside its range.
int UvcDefault(int defaultValue, int minimum, int maximum);

// Bridge groups: sliders, one push and Defaults for a mode.
struct BridgeEnables
{
    bool sliders = false;
    bool whiteBalance = false;
    bool defaults = false;
};
BridgeEnables FbsHisEnablesFor(int mode);
BridgeEnables SamEnablesFor(int mode);

// The nxp chip keeps red in bits 0-7 and blue in bits 8-15 of one value.
constexpr int PackNxp(int red, int blue)
{
    return blue * 256 + red;
}
constexpr int NxpRed(int packed)
{
    return packed & 0xff;
}
constexpr int NxpBlue(int packed)
{
    return (packed >> 8) & 0xff;
}

// The largest black offset: 255, or the sensor's full scale in high-depth mode.
int BlackBalanceMaximum(bool highBitDepth, int maxBitDepth);

} // namespace wb
