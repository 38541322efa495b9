#pragma once
// What the camera pane makes of a camera at attach: its format type, its device
// type (which picks the layout of groups) and the capability flags that switch
// optional groups on. Pure: the answers of the camera's probes come in as values
// (CameraProbes.h asks the SDKs for them).

#include "camera/CameraGroups.h"
#include "libs/camsdk/NetDeviceInfo.h"

#include <cstdint>

// What the SDKs answered about the attached camera.
struct CameraProbeAnswers
{
    // Kind 1: the answer of option 37 (asked only of a model with a focus), and
    // whether options 53 and 87 could be read.
    std::int32_t focusModeAnswer = 0;
    bool noiseReductionOption = false;
    bool hdrOption = false;
    // Kind 3: the his bridge's values 50 (bit rate) and 51 (light source) have a
    // range whose maximum lies above its minimum; the sam bridge's value 39 has a
    // range; the sam codec list's length (0 without a live frame).
    bool hisBitRateRange = false;
    bool hisLightSourceRange = false;
    bool samLightSourceRange = false;
    int samCodecCount = 0;
    // Kind 3 without a bridge: the white-balance capability flags (1 automatic,
    // 2 manual; 0 when neither control answers).
    std::int32_t whiteBalanceCaps = 0;
    // The live frame's device path names vendor a547.
    bool vendorA547 = false;
};

struct CameraAttachInput
{
    int kind = 0;
    // Kind 1: the model record's flags and its count of still resolutions (the
    // field at offset 24).
    std::uint64_t modelFlags = 0;
    std::uint32_t stillCount = 0;
    // Kind 2: the network device record.
    const camsdk::NetDeviceInfo* netDevice = nullptr;
    std::uint32_t bridgeFlags = 0;
    // The values before the camera's own: the format type, the colour flag and the
    // capability flags.
    std::uint8_t formatType = 1;
    CameraCapabilities flags = DefaultCapabilities();
    CameraProbeAnswers probes;
};

struct CameraAttachOutcome
{
    CameraDeviceType deviceType = 0;
    std::uint8_t formatType = 1;
    CameraCapabilities flags = DefaultCapabilities();
    // The bridge flags with 0x100 added for an a547 camera behind the nxp bridge.
    std::uint32_t bridgeFlags = 0;
};

// The format type of a camera-SDK model: 0 no choice, 1 a choice of bit depth,
// 2 a choice of pixel formats.
std::uint8_t FormatTypeOfModel(std::uint64_t modelFlags);

// Device type, format type and capabilities of a camera of kind 1, 2 or 3.
CameraAttachOutcome DeriveCameraAttach(const CameraAttachInput& input);

// The capability flags, the device type and the format type are those stored (the
// flags compared as booleans).
bool SameCameraDescription(CameraDeviceType typeA, std::uint8_t formatA, const CameraCapabilities& flagsA,
                           CameraDeviceType typeB, std::uint8_t formatB, const CameraCapabilities& flagsB);
