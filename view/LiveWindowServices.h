#pragma once
// What the live window asks of the parts above it: the network camera's SDK and
// the camera presets' default regions. Start-up fills the table; an empty entry
// gives nothing, so a live window works without it. What the window tells the
// parts above goes by signals (view/VideoFrame.h, view/LiveNotifier.h).

#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"

struct LiveWindowServices
{
    // The network-camera SDK's entry points (start-up loads them).
    const QuorbelEntryPoints* networkSdk = nullptr;
    // Default regions of a camera-SDK model for velcor_start; null for none. The
    // presets of the camera pane lie above the view, and the window asks for them.
    const VelcorRect* (*defaultRois)(const void* model) = nullptr;
};

LiveWindowServices& LiveWindowHooks();

// The status-bar pane that shows the live source's name.
inline constexpr unsigned kSourceNamePaneId = 140;
// The camera pane's id in the main frame (WM_USER+903 shows it).
inline constexpr unsigned kLiveCameraPaneId = 407;
