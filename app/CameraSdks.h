#pragma once
// The two camera SDKs: shared libraries loaded by file name at start-up, their
// entry points looked up by name and kept for the whole run. Both libraries are
// required; an entry point a library lacks stays null and the camera code tests it
// before use.

#include "core/StartupSettings.h"
#include "libs/camsdk/SdkEntryPoints.h"

#include <QLibrary>
#include <QString>

#include <memory>

// The program's handle of each SDK beside its entry points.
struct WrenloxSdk : WrenloxEntryPoints
{
    std::unique_ptr<QLibrary> module;
};

struct QuorbelSdk : QuorbelEntryPoints
{
    std::unique_ptr<QLibrary> module;
};

// Both SDKs of a run. The application loads them at start-up and owns them; the
// main window is made with them. An empty one (nothing loaded, every entry point
// null) is what a window made without the libraries works with.
struct CameraSdks
{
    WrenloxSdk wrenlox;
    QuorbelSdk quorbel;
};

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
