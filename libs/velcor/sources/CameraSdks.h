#pragma once
// The two camera SDKs, loaded by file name (as the program's contract record
// names them) with their entry points looked up by name. A missing SDK or entry
// point only takes away the cameras it serves.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/WrenloxExports.h"

#include <QString>

#include <mutex>

namespace velcor {

struct WrenloxSdk
{
    bool loaded = false;
    WrenloxEnumV2Fn enumerate = nullptr;
    WrenloxOpenFn open = nullptr;
    WrenloxDeBayerV2Fn deBayer = nullptr;
};

struct QuorbelSdk
{
    bool loaded = false;
    QuorbelEnumFn enumerate = nullptr;
    QuorbelOpenCameraFn open = nullptr;
    QuorbelCloseCameraFn close = nullptr;
    QuorbelStartPullModeFn startPullMode = nullptr;
    QuorbelPullImageFn pullImage = nullptr;
    QuorbelGetSizeFn getSize = nullptr;
    QuorbelPutParaFn putPara = nullptr;
    QuorbelGetParaFn getPara = nullptr;
    QuorbelPriFlagFn priFlag = nullptr;
};

// Loaded on first use: the file is looked for beside the program, in
// $NORVANE_BIN_DIR, then by the system's rules.
const WrenloxSdk& Wrenlox();
const QuorbelSdk& Quorbel();

// Whether RTSP streams carry their RTP inside the RTSP connection: bit 0 of the
// network SDK's private flags (set by the program from its brand file).
bool RtspOverTcp();

} // namespace velcor
