#pragma once
// The two camera SDKs, loaded by file name (as the program's contract record
// names them) with their entry points looked up by name. A missing SDK or entry
// point only takes away the cameras it serves.

#include "libs/camsdk/SdkEntryPoints.h"

#include <QString>

#include <mutex>

namespace velcor {

// Each SDK's entry points, and whether those the capture library cannot do
// without were found.
struct WrenloxSdk : WrenloxEntryPoints
{
    bool loaded = false;
};

struct QuorbelSdk : QuorbelEntryPoints
{
    bool loaded = false;
};

// Loaded on first use: the file is looked for beside the program, in the
// installed copy's folder of libraries, in $NORVANE_BIN_DIR, then by the system's
// rules.
const WrenloxSdk& Wrenlox();
const QuorbelSdk& Quorbel();

// Whether RTSP streams carry their RTP inside the RTSP connection: bit 0 of the
// network SDK's private flags (set by the program from its brand file).
bool RtspOverTcp();

} // namespace velcor
