#pragma once
// The entry points of the two camera SDKs that the program and the capture
// library look up by name, declared once for both. Each loader keeps its own
// handle of the library (the program a QLibrary, the capture library a dlopen
// handle) and fills these tables through its own look-up function. An entry point
// the library lacks stays null, and its user tests it before the call.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/WrenloxExports.h"

#include <string>

struct WrenloxEntryPoints
{
    WrenloxDllPrefixFn DllPrefix = nullptr;      // the prefix of the three names below
    WrenloxDeBayerV2Fn deBayerV2 = nullptr;      // "<prefix>_deBayerV2"
    WrenloxWriteUartFn write_UART = nullptr;     // "<prefix>_write_UART"
    WrenloxReadUartFn read_UART = nullptr;       // "<prefix>_read_UART"
    WrenloxPutPrivateFlagFn DllputPrivateFlag = nullptr;
    WrenloxGetPrivateFlagFn DllgetPrivateFlag = nullptr;
    WrenloxGetDefAEFn DllGetDefAE = nullptr;
    WrenloxAwbOnceFn DllAwbOnce = nullptr;
    WrenloxEnumV2Fn EnumV2 = nullptr;            // "Wrenlox_EnumV2"
    WrenloxOpenFn Open = nullptr;                // "Wrenlox_Open"
};

struct QuorbelEntryPoints
{
    // The file player and the camera calls the program looks up at start-up.
    QuorbelOpenFn Open = nullptr;
    QuorbelPriFlagFn PriFlag = nullptr;
    QuorbelStartPushModeFn StartPushMode = nullptr;
    QuorbelStopFn Stop = nullptr;
    QuorbelGetChromeFn get_Chrome = nullptr;
    QuorbelGetDurationFn get_Duration = nullptr;
    QuorbelGetHFlipFn get_HFlip = nullptr;
    QuorbelGetDeviceFn get_Device = nullptr;
    QuorbelGetNegativeFn get_Negative = nullptr;
    QuorbelGetParaFn get_Para = nullptr;
    QuorbelGetSizeFn get_Size = nullptr;
    QuorbelGetCapSizeFn get_CapSize = nullptr;
    QuorbelGetVFlipFn get_VFlip = nullptr;
    QuorbelPutChromeFn put_Chrome = nullptr;
    QuorbelPutVFlipFn put_VFlip = nullptr;
    QuorbelPutHFlipFn put_HFlip = nullptr;
    QuorbelPutNegativeFn put_Negative = nullptr;
    QuorbelPutParaFn put_Para = nullptr;
    QuorbelGetPosFn get_Pos = nullptr;
    QuorbelCaptureFn Capture = nullptr;
    QuorbelGetCodecFn get_Codec = nullptr;
    QuorbelDfcFn Dfc = nullptr;
    QuorbelStepFn Step = nullptr;
    QuorbelGetSizeByIdFn get_Size_ById = nullptr;
    // The cameras as the capture library streams them.
    QuorbelEnumFn Enum = nullptr;
    QuorbelOpenCameraFn OpenCamera = nullptr;
    QuorbelCloseCameraFn CloseCamera = nullptr;
    QuorbelStartPullModeFn StartPullMode = nullptr;
    QuorbelPullImageFn PullImage = nullptr;
};

namespace camsdk {

// `lookup(name)` gives the address of an exported name in the loaded library, or
// null (QLibrary::resolve, dlsym).
template <class Fn, class Lookup>
void ResolveEntry(Fn& entry, Lookup& lookup, const char* name)
{
    entry = reinterpret_cast<Fn>(lookup(name));
}

template <class Lookup>
void ResolveEntryPoints(WrenloxEntryPoints& sdk, Lookup lookup)
{
    sdk = {};
    ResolveEntry(sdk.DllPrefix, lookup, "DllPrefix");
    // The three prefixed names need the prefix the library reports.
    if (const char* prefix = sdk.DllPrefix ? sdk.DllPrefix() : nullptr) {
        const std::string p(prefix);
        ResolveEntry(sdk.deBayerV2, lookup, (p + "_deBayerV2").c_str());
        ResolveEntry(sdk.write_UART, lookup, (p + "_write_UART").c_str());
        ResolveEntry(sdk.read_UART, lookup, (p + "_read_UART").c_str());
    }
    ResolveEntry(sdk.DllputPrivateFlag, lookup, "DllputPrivateFlag");
    ResolveEntry(sdk.DllgetPrivateFlag, lookup, "DllgetPrivateFlag");
    ResolveEntry(sdk.DllGetDefAE, lookup, "DllGetDefAE");
    ResolveEntry(sdk.DllAwbOnce, lookup, "DllAwbOnce");
    ResolveEntry(sdk.EnumV2, lookup, "Wrenlox_EnumV2");
    ResolveEntry(sdk.Open, lookup, "Wrenlox_Open");
}

template <class Lookup>
void ResolveEntryPoints(QuorbelEntryPoints& sdk, Lookup lookup)
{
    sdk = {};
    ResolveEntry(sdk.Open, lookup, "Quorbel_Open");
    ResolveEntry(sdk.PriFlag, lookup, "Quorbel_PriFlag");
    ResolveEntry(sdk.StartPushMode, lookup, "Quorbel_StartPushMode");
    ResolveEntry(sdk.Stop, lookup, "Quorbel_Stop");
    ResolveEntry(sdk.get_Chrome, lookup, "Quorbel_get_Chrome");
    ResolveEntry(sdk.get_Duration, lookup, "Quorbel_get_Duration");
    ResolveEntry(sdk.get_HFlip, lookup, "Quorbel_get_HFlip");
    ResolveEntry(sdk.get_Device, lookup, "Quorbel_get_Device");
    ResolveEntry(sdk.get_Negative, lookup, "Quorbel_get_Negative");
    ResolveEntry(sdk.get_Para, lookup, "Quorbel_get_Para");
    ResolveEntry(sdk.get_Size, lookup, "Quorbel_get_Size");
    ResolveEntry(sdk.get_CapSize, lookup, "Quorbel_get_CapSize");
    ResolveEntry(sdk.get_VFlip, lookup, "Quorbel_get_VFlip");
    ResolveEntry(sdk.put_Chrome, lookup, "Quorbel_put_Chrome");
    ResolveEntry(sdk.put_VFlip, lookup, "Quorbel_put_VFlip");
    ResolveEntry(sdk.put_HFlip, lookup, "Quorbel_put_HFlip");
    ResolveEntry(sdk.put_Negative, lookup, "Quorbel_put_Negative");
    ResolveEntry(sdk.put_Para, lookup, "Quorbel_put_Para");
    ResolveEntry(sdk.get_Pos, lookup, "Quorbel_get_Pos");
    ResolveEntry(sdk.Capture, lookup, "Quorbel_Capture");
    ResolveEntry(sdk.get_Codec, lookup, "Quorbel_get_Codec");
    ResolveEntry(sdk.Dfc, lookup, "Quorbel_Dfc");
    ResolveEntry(sdk.Step, lookup, "Quorbel_Step");
    ResolveEntry(sdk.get_Size_ById, lookup, "Quorbel_get_Size_ById");
    ResolveEntry(sdk.Enum, lookup, "Quorbel_Enum");
    ResolveEntry(sdk.OpenCamera, lookup, "Quorbel_OpenCamera");
    ResolveEntry(sdk.CloseCamera, lookup, "Quorbel_CloseCamera");
    ResolveEntry(sdk.StartPullMode, lookup, "Quorbel_StartPullMode");
    ResolveEntry(sdk.PullImage, lookup, "Quorbel_PullImage");
}

} // namespace camsdk
