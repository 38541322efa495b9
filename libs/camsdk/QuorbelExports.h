#pragma once
// Entry points of the network-camera SDK (libquorbel.so), looked up by name.
//
// Network cameras: "Quorbel_Enum" lists the cameras present, "Quorbel_OpenCamera"
// opens one (the handle is the camera object of a network source),
// "Quorbel_StartPullMode" starts its stream on the SDK's thread: the callback gets
// kQuorbelEventImage when a frame is ready (fetch it with "Quorbel_PullImage"; a
// frame not pulled before the next one is dropped), a parameter id with the new
// value whenever the camera changes a parameter itself (automatic exposure, white
// balance, focus) or another client does, and kQuorbelEventDisconnected when the
// camera goes away. "Quorbel_CloseCamera" stops everything; no callback runs after
// it returns. Which simulated cameras are present is chosen by QUORBEL_MODELS
// (comma-separated model names, "all" for every one; none by default).
//
// The file player ("Quorbel_Open" ... "Quorbel_Stop") plays a video file one frame
// per "Quorbel_Step", handing each frame as a bottom-up 24-bit image to the push
// callback on the player's thread, and a call with null pointers at the end.
//
// Negative results are failures.

#include "imaging/PackedDib.h"
#include "libs/camsdk/NetDeviceInfo.h"

extern "C" {

struct QuorbelCamera;   // a network camera
struct QuorbelPlayer;   // a video file being played

struct QuorbelDeviceEntry
{
    char16_t displayName[64];
    char id[64];
};

constexpr int kQuorbelMaxDevices = 16;
constexpr int kQuorbelEventImage = 0x10000;
constexpr int kQuorbelEventDisconnected = -1;

using QuorbelEventCallback = void (*)(int event, int value, void* context);
// A finished still: pixels (size bytes) described by a bottom-up BITMAPINFOHEADER.
using QuorbelStillCallback = void (*)(const void* data, unsigned size, const BITMAPINFOHEADER* header,
                                      void* context);
// A played frame (24-bit, bottom-up), or (null, null) at the end of the file.
using QuorbelPushCallback = void (*)(const void* bits, const BITMAPINFOHEADER* header, void* context);

// --- The 24 entry points the program looks up at start-up ---
using QuorbelOpenFn = QuorbelPlayer* (*)(const char* path);
using QuorbelPriFlagFn = unsigned (*)(unsigned value, unsigned mask);
using QuorbelStartPushModeFn = int (*)(QuorbelPlayer* player, QuorbelPushCallback callback, int reserved,
                                       void* context);
using QuorbelStopFn = int (*)(QuorbelPlayer* player);             // stops and frees the player
using QuorbelGetChromeFn = int (*)(QuorbelCamera* camera, int* grey);
using QuorbelGetDurationFn = int (*)(QuorbelPlayer* player, int* milliseconds);
using QuorbelGetHFlipFn = int (*)(QuorbelCamera* camera, int* on);
using QuorbelGetDeviceFn = camsdk::NetDeviceInfo (*)(QuorbelCamera* camera);
using QuorbelGetNegativeFn = int (*)(QuorbelCamera* camera, int* on);
using QuorbelGetParaFn = int (*)(QuorbelCamera* camera, int id, int* value);
using QuorbelGetSizeFn = int (*)(QuorbelCamera* camera, int* width, int* height);
using QuorbelGetCapSizeFn = int (*)(QuorbelCamera* camera, int* width, int* height);
using QuorbelGetVFlipFn = int (*)(QuorbelCamera* camera, int* on);
using QuorbelPutChromeFn = int (*)(QuorbelCamera* camera, int grey);
using QuorbelPutVFlipFn = int (*)(QuorbelCamera* camera, int on);
using QuorbelPutHFlipFn = int (*)(QuorbelCamera* camera, int on);
using QuorbelPutNegativeFn = int (*)(QuorbelCamera* camera, int on);
using QuorbelPutParaFn = int (*)(QuorbelCamera* camera, int id, int value);
using QuorbelGetPosFn = int (*)(QuorbelPlayer* player, int* milliseconds);
// Takes a still at the camera's still size (resolution index 0: the fixed still
// size, or the video size) and hands it to the callback on the SDK's thread.
using QuorbelCaptureFn = int (*)(QuorbelCamera* camera, int resolution, QuorbelStillCallback callback,
                                 void* context);
// Fills up to 64 pointers with the codec names (owned by the SDK); returns the count.
using QuorbelGetCodecFn = int (*)(QuorbelCamera* camera, const char** names);
// Subtracts the camera's dark field from a 24-bit bottom-up still in place.
using QuorbelDfcFn = int (*)(QuorbelCamera* camera, void* bits, int width, int height);
using QuorbelStepFn = int (*)(QuorbelPlayer* player);             // asks for the next frame
using QuorbelGetSizeByIdFn = int (*)(const camsdk::NetDeviceInfo* info, int index, int* width, int* height);

// --- Cameras for the capture library ---
using QuorbelEnumFn = unsigned (*)(QuorbelDeviceEntry* list);     // up to kQuorbelMaxDevices
using QuorbelOpenCameraFn = QuorbelCamera* (*)(const char* id);   // null or "" opens the first
using QuorbelCloseCameraFn = void (*)(QuorbelCamera* camera);
using QuorbelStartPullModeFn = int (*)(QuorbelCamera* camera, QuorbelEventCallback callback, void* context);
// Copies the newest frame as 24-bit B, G, R rows padded to 4 bytes, bottom row
// first; 1 when no new frame was waiting, 0 on success.
using QuorbelPullImageFn = int (*)(QuorbelCamera* camera, void* buffer, int* width, int* height);

} // extern "C"
