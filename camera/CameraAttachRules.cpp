/*
 * Derives a camera's device type, format type and capability flags from its kind, flag words and
 * probe answers. DeriveCameraAttach copies the caller's values into the outcome, then one helper
 * per kind adjusts that copy, so whatever a helper leaves alone keeps the caller's value. Nothing
 * here calls a camera or keeps state between calls.
 */
#include "camera/CameraAttachRules.h"

namespace {

constexpr std::int32_t kNotImplemented = std::int32_t(0x80004001u);

// Model flags the pane reads.
constexpr std::uint64_t kMono = 0x10;
constexpr std::uint64_t kBinSkip = 0x20;
constexpr std::uint64_t kTec = 0x80;
constexpr std::uint64_t kCameraAttachRulesFan = 0x10000;
constexpr std::uint64_t kTriggers = 0x180000;
constexpr std::uint64_t kBlackLevel = 0x400000;
constexpr std::uint64_t kConversionGain = 0x4000000;
constexpr std::uint64_t kFocus = 0x2000000000;
constexpr std::uint64_t kPrecise = 0x4000000000;
constexpr std::uint64_t kHeater = 0x8000000000;
constexpr std::uint64_t kLightSource = 0x80000000000;
constexpr std::uint64_t kBitDepthChoice = 0x200000000;

// Bridge flags.
constexpr std::uint32_t kCameraAttachRulesBridgeFbs = 0x1;
constexpr std::uint32_t kCameraAttachRulesBridgeHisFamily = 0x2;
constexpr std::uint32_t kCameraAttachRulesBridgeSam = 0x8;
constexpr std::uint32_t kCameraAttachRulesBridgeHis = 0x10;
constexpr std::uint32_t kCameraAttachRulesBridgeAutoFocus = 0x40;
constexpr std::uint32_t kCameraAttachRulesBridgeAutoFocusZoom = 0x80;
constexpr std::uint32_t kCameraAttachRulesBridgeCodecList = 0x100;

// Network record flags.
constexpr std::uint32_t kCameraAttachRulesNetWbCheck = 0x10;
constexpr std::uint32_t kCameraAttachRulesNetUvc = 0x20;
constexpr std::uint32_t kCameraAttachRulesNetWbGain = 0x40;
constexpr std::uint32_t kCameraAttachRulesNetAutoFocus = 0x100;
constexpr std::uint32_t kCameraAttachRulesNetWbHis = 0x800;
constexpr std::uint32_t kCameraAttachRulesNetAutoFocusZoom = 0x8000;

void DeriveSdkCamera(const CameraAttachInput& in, CameraAttachOutcome& out)
{
    const std::uint64_t m = in.modelFlags;
    CameraCapabilities& f = out.flags;
    // Replaces the caller's format type; the other two kinds leave it as passed in.
    out.formatType = FormatTypeOfModel(m);
    // The one place where a capability is cleared. Elsewhere flags are only switched on, so a flag
    // that arrives true stays true.
    if (m & kMono)
        f[CapColorMode] = false;
    if (m & (kTec | kCameraAttachRulesFan))
        f[CapIsCool] = true;
    if (m & kBinSkip)
        f[CapIsSampling] = true;
    if (m & kBlackLevel)
        f[CapIsBlackLevel] = true;
    if (m & kHeater)
        f[CapIsHeat] = true;
    // The probe answer counts only under this flag. Its default of 0 would otherwise read as
    // autofocus on a model without focus.
    if (m & kFocus) {
        // Only "not implemented" means a focus motor; any other answer, a failure
        // included, means autofocus.
        if (in.probes.focusModeAnswer == kNotImplemented)
            f[CapSupportMotor] = true;
        else
            f[CapSupportAF] = true;
    }
    if (m & kConversionGain)
        f[CapSupportCG] = true;
    if (m & kPrecise)
        f[CapPrecise] = true;
    if (in.probes.noiseReductionOption)
        f[CapSupportNR] = true;
    if (in.probes.hdrOption)
        f[CapSupportHDR] = true;

    // Without a trigger flag the device type stays 0; with one, the still count picks between 13
    // and 8.
    if (m & kTriggers)
        out.deviceType = in.stillCount != 0 ? 13 : 8;
    if (m & kLightSource)
        f[CapSupportLightSource] = true;
}

void DeriveNetworkCamera(const CameraAttachInput& in, CameraAttachOutcome& out)
{
    // A missing record is treated as a default-constructed one, so the code below needs no null
    // checks.
    static const camsdk::NetDeviceInfo kNone{};
    const camsdk::NetDeviceInfo& record = in.netDevice ? *in.netDevice : kNone;
    CameraCapabilities& f = out.flags;
    if (camsdk::NetParamSupported(record, camsdk::kNetBitRate))
        f[CapSupportBps] = true;
    if (camsdk::NetParamSupported(record, camsdk::kNetCodec))
        f[CapSupportCodec] = true;
    // The zoom variant wins when both bits are set, so this chain switches on just one of the two
    // capabilities.
    if (record.flags & kCameraAttachRulesNetAutoFocusZoom)
        f[CapSupportAFDM] = true;
    else if (record.flags & kCameraAttachRulesNetAutoFocus)
        f[CapSupportAF] = true;

    const std::uint32_t r = record.flags;
    // The first match decides, so the order matters: 0x60 gives 4 although the gain bit is set,
    // 0x50 gives 7, 0x10 gives 3, and 0x840 gives 11 because the gain bit is not consulted there.
    if (r & kCameraAttachRulesNetUvc)
        out.deviceType = 4;
    else if (r & kCameraAttachRulesNetWbCheck)
        out.deviceType = (r & kCameraAttachRulesNetWbGain) ? 7 : 3;
    else if (r & kCameraAttachRulesNetWbHis)
        out.deviceType = 11;
    else
        out.deviceType = (r & kCameraAttachRulesNetWbGain) ? 6 : 2;
    if (camsdk::NetParamSupported(record, camsdk::kNetLightSource))
        f[CapSupportLightSource] = true;
}

void DeriveVideoClassCamera(const CameraAttachInput& in, CameraAttachOutcome& out)
{
    const std::uint32_t b = in.bridgeFlags;
    const CameraProbeAnswers& p = in.probes;
    CameraCapabilities& f = out.flags;
    // A bridge may carry several bits, and the more specific his bit has to be tested before the
    // family bit: 0x12 gives 14, where the reverse order would give 10.
    if (b & kCameraAttachRulesBridgeFbs) {
        out.deviceType = 5;
    } else if (b & kCameraAttachRulesBridgeHis) {
        out.deviceType = 14;
        if (p.hisBitRateRange)
            f[CapSupportBps] = true;
        if (b & kCameraAttachRulesBridgeAutoFocusZoom)
            f[CapSupportAFDM] = true;
        else if (b & kCameraAttachRulesBridgeAutoFocus)
            f[CapSupportAF] = true;
    } else if (b & kCameraAttachRulesBridgeHisFamily) {
        out.deviceType = 10;
    } else if (b & kCameraAttachRulesBridgeSam) {
        out.deviceType = 12;
    } else {
        // No known bridge bit is set, so the white-balance answer decides: either automatic or
        // manual control gives 1, neither gives 9.
        out.deviceType = (p.whiteBalanceCaps & 0x3) ? 1 : 9;
    }

    // Runs independently of the device type chosen above, and in another order. Flags 0x12 give
    // type 14 and still reach the family's light source and codec checks here.
    if (b & kCameraAttachRulesBridgeSam) {
        if (p.samLightSourceRange)
            f[CapSupportLightSource] = true;
        // One codec or none leaves the codec capability as it came in.
        if (p.samCodecCount >= 2)
            f[CapSupportCodec] = true;
    } else if (b & kCameraAttachRulesBridgeHisFamily) {
        if (p.hisLightSourceRange)
            f[CapSupportLightSource] = true;
        if (p.vendorA547) {
            // Written to the outcome only, so callers must go on with its bridge flags and not
            // with those they passed in.
            out.bridgeFlags |= kCameraAttachRulesBridgeCodecList;
            f[CapSupportCodec] = true;
        }
    }
}

} // namespace

// The bit-depth flag settles the answer at once, whatever other formats are present. Otherwise the
// formats are counted: 0x1000 alone gives 0, 0x3000 has two and gives 1, 0x7000 has three and
// gives 2.
std::uint8_t FormatTypeOfModel(std::uint64_t modelFlags)
{
    if (modelFlags & kBitDepthChoice)
        return 1;
    static constexpr std::uint64_t kFormats[] = {0x80000000,  0x1000,      0x2000,      0x4000,
                                                 0x8000,      0x8000000,   0x10000000,  0x40000000,
                                                 0x100000000, 0x200000000, 0x400000000};
    int count = 0;
    for (std::uint64_t flag : kFormats)
        count += (modelFlags & flag) ? 1 : 0;
    return count >= 3 ? 2 : count == 2 ? 1 : 0;
}

CameraAttachOutcome DeriveCameraAttach(const CameraAttachInput& in)
{
    CameraAttachOutcome out;
    out.formatType = in.formatType;
    out.flags = in.flags;
    out.bridgeFlags = in.bridgeFlags;
    switch (in.kind) {
    case 1:
        DeriveSdkCamera(in, out);
        break;
    case 2:
        DeriveNetworkCamera(in, out);
        break;
    case 3:
        DeriveVideoClassCamera(in, out);
        break;
    // An unknown kind returns the caller's format type and flags unchanged, with device type 0.
    default:
        break;
    }
    return out;
}

bool SameCameraDescription(CameraDeviceType typeA, std::uint8_t formatA, const CameraCapabilities& flagsA,
                           CameraDeviceType typeB, std::uint8_t formatB, const CameraCapabilities& flagsB)
{
    return typeA == typeB && formatA == formatB && flagsA == flagsB;
}
