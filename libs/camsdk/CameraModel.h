#pragma once
// Records that travel between the camera SDK, the capture library and the camera
// pane: the camera model record, its capability flags, the per-frame information
// and the focus range. Their layouts are part of the SDK's binary interface, so
// every field has a fixed width and offset.

#include <cstddef>
#include <cstdint>

namespace camsdk {

// One preview or still resolution of a model.
struct CameraResolution
{
    std::uint32_t width;
    std::uint32_t height;
};
static_assert(sizeof(CameraResolution) == 8);

constexpr int kMaxResolutions = 16;

// The model record (176 bytes). The SDK owns every record it hands out; a record
// stays valid until the SDK is unloaded, so device lists and live sources may keep
// the pointer.
struct CameraModel
{
    const char16_t* name;          //   0: model name, NUL-terminated UTF-16
    std::uint64_t flags;           //   8: capability bits (kModelFlag...)
    std::uint32_t maxSpeed;        //  16: greatest USB speed level (GetMaxSpeed)
    std::uint32_t previewCount;    //  20: number of preview resolutions in res
    std::uint32_t stillCount;      //  24: number of still resolutions of its own (0: none)
    std::uint32_t maxFanSpeed;     //  28: greatest fan speed (0: no fan)
    std::uint32_t ioLineCount;     //  32: configurable input/output lines (0: none)
    float pixelSizeX;              //  36: pixel width in micrometres
    float pixelSizeY;              //  40: pixel height in micrometres
    CameraResolution res[kMaxResolutions]; // 44: preview resolutions, largest first
    std::uint32_t reserved;        // 172
};
static_assert(sizeof(void*) == 8, "the model record is laid out for 64-bit processes");
static_assert(sizeof(CameraModel) == 176);
static_assert(offsetof(CameraModel, flags) == 8);
static_assert(offsetof(CameraModel, stillCount) == 24);
static_assert(offsetof(CameraModel, res) == 44);

// Capability bits of CameraModel::flags. The first flag word is bits 0-31, the
// second flag word bits 32-63 (so "second word 0x20" is 0x20ull << 32).
enum : std::uint64_t {
    kModelFlagCmos = 0x1,                  // black level follows the sensor's bit depth
    kModelFlagInterlaced = 0x4,            // frames are not progressive
    kModelFlagMono = 0x10,                 // monochrome sensor
    kModelFlagBinSkip = 0x20,              // sampling: bin or skip
    kModelFlagTec = 0x80,                  // thermoelectric cooler
    kModelFlagLevelRangeV2 = 0x200,        // extended level interface (GetLevelRangeV2)
    kModelFlagGetTemperature = 0x400,      // sensor temperature can be read
    kModelFlagHighFullWell = 0x800,        // option 85
    kModelFlagRaw10 = 0x1000,
    kModelFlagRaw12 = 0x2000,
    kModelFlagRaw14 = 0x4000,
    kModelFlagRaw16 = 0x8000,
    kModelFlagFan = 0x10000,
    kModelFlagTecOnOff = 0x20000,          // the cooler can be switched and given a target
    kModelFlagIsp = 0x40000,               // on-camera processing of raw stills
    kModelFlagTriggerSoftware = 0x80000,
    kModelFlagTriggerExternal = 0x100000,
    kModelFlagTriggerSingle = 0x200000,    // external trigger takes one frame per trigger only
    kModelFlagBlackLevel = 0x400000,       // option 21
    kModelFlagAutoFocus = 0x800000,        // focus modes (option 37) besides the position
    kModelFlagCg = 0x4000000,              // conversion gain LCG/HCG (option 25)
    kModelFlagYuv411 = 0x8000000,
    kModelFlagYuv422 = 0x10000000,
    kModelFlagRgb888 = 0x40000000,
    kModelFlagRaw8 = 0x80000000,
    // Second flag word.
    kModelFlagRaw10Pack = 0x1ull << 32,
    kModelFlagRaw12Alt = 0x2ull << 32,     // a second 12-bit flag (bit-depth choice)
    kModelFlagRaw12Pack = 0x4ull << 32,
    kModelFlagCgHdr = 0x8ull << 32,        // conversion gain HDR (option 25 = 2)
    kModelFlagLiveStitch = 0x10ull << 32,  // frames suit live stitching directly
    kModelFlagFocusMotor = 0x20ull << 32,  // focus position (option 36), focus range
    kModelFlagPrecise = 0x40ull << 32,     // precise frame rate and bandwidth (options 44-46, 50)
    kModelFlagHeater = 0x80ull << 32,      // options 54 and 55
    kModelFlagLowNoise = 0x100ull << 32,   // option 56
    kModelFlagLevelRange = 0x200ull << 32, // the camera reports its level range
    kModelFlagLightSource = 0x800ull << 32,// options 66 and 67
    kModelFlagTemperatureModes = 0x1E000ull << 32,
};
constexpr std::uint64_t kModelFlagsTrigger =
    kModelFlagTriggerSoftware | kModelFlagTriggerExternal | kModelFlagTriggerSingle;

// FourCC with the first letter in the lowest byte.
constexpr std::uint32_t MakeFourCc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8)
        | (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

// Mosaic codes of raw frames (GetRawFormat, deBayerV2, the compression field of a
// one-plane raw image). A code names the 2 x 2 cell of a bottom-up sample buffer
// column by column: its letters are (row 0, column 0), (row 1, column 0),
// (row 0, column 1), (row 1, column 1) of the buffer as stored, row 0 being the
// bottom row of the picture. For a sensor of even height whose top-left cell reads
// R G / G B from the top, the code is therefore "GRBG"; top-down GRBG gives "BGGR",
// GBRG gives "RGGB" and BGGR gives "GBRG". "YYYY" is a monochrome sensor.
constexpr std::uint32_t kFourCcRggb = MakeFourCc('R', 'G', 'G', 'B');
constexpr std::uint32_t kFourCcGrbg = MakeFourCc('G', 'R', 'B', 'G');
constexpr std::uint32_t kFourCcGbrg = MakeFourCc('G', 'B', 'R', 'G');
constexpr std::uint32_t kFourCcBggr = MakeFourCc('B', 'G', 'G', 'R');
constexpr std::uint32_t kFourCcMono = MakeFourCc('Y', 'Y', 'Y', 'Y');

// Information that comes with every frame (40 bytes; the same layout as the
// capture library's frame information).
struct FrameInfo
{
    std::uint32_t width;           //  0
    std::uint32_t height;          //  4
    std::uint32_t flags;           //  8: kFrameInfo...
    std::uint32_t sequence;        // 12: frame number since the stream started
    std::uint64_t timestampUs;     // 16: microseconds since the stream started
    std::uint32_t shutterSequence; // 24: trigger number in trigger mode
    std::uint32_t exposureUs;      // 28
    std::uint16_t gain;            // 32: percent
    std::uint16_t blackLevel;      // 34
    std::uint32_t reserved;        // 36
};
static_assert(sizeof(FrameInfo) == 40);
enum : std::uint32_t {
    kFrameInfoTimestamp = 0x2,     // sequence and timestamp are set
    kFrameInfoExposure = 0x4,
    kFrameInfoGain = 0x8,
    kFrameInfoBlackLevel = 0x10,
    kFrameInfoShutterSequence = 0x20,
    kFrameInfoStill = 0x8000,
};

// Focus position range of a focus motor (seven 32-bit values).
struct FocusRange
{
    std::int32_t greatest;         // greatest focus position
    std::int32_t smallest;         // smallest focus position
    std::int32_t step;             // positions per step of the motor
    std::int32_t distanceAtGreatestUm;
    std::int32_t distanceAtSmallestUm;
    std::int32_t defaultPosition;
    std::int32_t reserved;
};
static_assert(sizeof(FocusRange) == 28);

// A rectangle in sensor pixels (absolute, unflipped, unrotated).
struct CameraRect
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(CameraRect) == 16);

// A camera preset record is 480 bytes: 256 bytes of UTF-16 name, then the camera's
// own parameter block.
constexpr int kCameraPresetSize = 480;
constexpr int kCameraPresetNameBytes = 256;

} // namespace camsdk
