#pragma once
// The two camera SDKs: shared libraries loaded by file name at start-up, their
// entry points looked up by name and kept for the whole run. Both libraries are
// required; an entry point a library lacks stays null and the camera code tests it
// before use.

#include "app/StartupSettings.h"
#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/WrenloxExports.h"

#include <QLibrary>
#include <QString>

#include <memory>

struct WrenloxSdk
{
    std::unique_ptr<QLibrary> module;
    WrenloxDllPrefixFn DllPrefix = nullptr;      // the prefix of the three names below
    WrenloxDeBayerV2Fn deBayerV2 = nullptr;      // "<prefix>_deBayerV2"
    WrenloxWriteUartFn write_UART = nullptr;     // "<prefix>_write_UART"
    WrenloxReadUartFn read_UART = nullptr;       // "<prefix>_read_UART"
    WrenloxPutPrivateFlagFn DllputPrivateFlag = nullptr;
    WrenloxGetPrivateFlagFn DllgetPrivateFlag = nullptr;
    WrenloxGetDefAEFn DllGetDefAE = nullptr;
    WrenloxAwbOnceFn DllAwbOnce = nullptr;
};

struct QuorbelSdk
{
    std::unique_ptr<QLibrary> module;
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
};

extern WrenloxSdk g_wrenloxSdk;
extern QuorbelSdk g_quorbelSdk;

// Loads a library by its file name: from the program's folder first, then from the
// system's library path; a name with a folder is loaded from there. Null when it
// cannot be loaded.
std::unique_ptr<QLibrary> LoadLibraryByName(const QString& fileName);

// Looks up the entry points of a loaded SDK.
void ResolveWrenloxEntries(WrenloxSdk& sdk);
void ResolveQuorbelEntries(QuorbelSdk& sdk);

// The automatic-exposure defaults the camera SDK gives ("DllGetDefAE", exposure in
// microseconds made milliseconds), or 350 ms and 500 % when it has no such entry
// point or it fails.
AeDefaults CameraSdkAeDefaults(const WrenloxSdk& sdk);
