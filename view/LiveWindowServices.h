#pragma once
// What a live window asks of the main window's live part above it: the network
// camera's SDK, the camera presets' default regions and the camera pane's capture
// format and still road. The main window's live part fills one as it is made and
// hands it to the windows it makes (view/WindowServices.h); an empty entry gives
// nothing, so a live window works without it. What the window tells the parts
// above goes by signals (view/VideoFrame.h, view/LiveNotifier.h).

#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"

#include <functional>

class CScopeFrame;
class LiveNotifier;

struct LiveWindowServices
{
    // The network-camera SDK's entry points (start-up loads them).
    const QuorbelEntryPoints* networkSdk = nullptr;
    // Default regions of a camera-SDK model for velcor_start; null for none. The
    // presets of the camera pane lie above the view, and the window asks for them.
    // The list lasts until the next call: the library reads it within its call.
    std::function<const VelcorRect*(const void* model)> defaultRois;
    // The camera pane's capture format of the frame's camera: 0 RGB24, 1 RAW, 2
    // RGB48. Without it a live view grabs in RGB24.
    std::function<int(const CScopeFrame* frame)> captureFormat;
    // Snapshots go through the still road (the still path, or a network camera that
    // takes stills itself). Without it a live view takes no stills.
    std::function<bool(const CScopeFrame* frame)> usesStillRoad;
    // Where the live side's notices go (CScopeFrame::Notices).
    LiveNotifier* notices = nullptr;
};

// The status-bar pane that shows the live source's name.
inline constexpr unsigned kSourceNamePaneId = 140;
// The camera pane's id in the main frame (WM_USER+903 shows it).
inline constexpr unsigned kLiveCameraPaneId = 407;
