#pragma once
// The two camera SDKs: shared libraries loaded by file name at start-up, their
// entry points looked up by name and kept for the whole run. Both libraries are
// required; an entry point a library lacks stays null and the camera code tests it
// before use.

#include "app/StartupSettings.h"

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <memory>

struct WrenloxSdk
{
    std::unique_ptr<QLibrary> module;
    QFunctionPointer DllPrefix = nullptr;  // the prefix of the three names below
    QFunctionPointer deBayerV2 = nullptr;  // "<prefix>_deBayerV2"
    QFunctionPointer write_UART = nullptr; // "<prefix>_write_UART"
    QFunctionPointer read_UART = nullptr;  // "<prefix>_read_UART"
    QFunctionPointer DllputPrivateFlag = nullptr;
    QFunctionPointer DllgetPrivateFlag = nullptr;
    QFunctionPointer DllGetDefAE = nullptr;
    QFunctionPointer DllAwbOnce = nullptr;
};

struct QuorbelSdk
{
    std::unique_ptr<QLibrary> module;
    QFunctionPointer Open = nullptr;
    QFunctionPointer PriFlag = nullptr;
    QFunctionPointer StartPushMode = nullptr;
    QFunctionPointer Stop = nullptr;
    QFunctionPointer get_Chrome = nullptr;
    QFunctionPointer get_Duration = nullptr;
    QFunctionPointer get_HFlip = nullptr;
    QFunctionPointer get_Device = nullptr;
    QFunctionPointer get_Negative = nullptr;
    QFunctionPointer get_Para = nullptr;
    QFunctionPointer get_Size = nullptr;
    QFunctionPointer get_CapSize = nullptr;
    QFunctionPointer get_VFlip = nullptr;
    QFunctionPointer put_Chrome = nullptr;
    QFunctionPointer put_VFlip = nullptr;
    QFunctionPointer put_HFlip = nullptr;
    QFunctionPointer put_Negative = nullptr;
    QFunctionPointer put_Para = nullptr;
    QFunctionPointer get_Pos = nullptr;
    QFunctionPointer Capture = nullptr;
    QFunctionPointer get_Codec = nullptr;
    QFunctionPointer Dfc = nullptr;
    QFunctionPointer Step = nullptr;
    QFunctionPointer get_Size_ById = nullptr;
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
