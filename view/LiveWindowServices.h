#pragma once
// What the live window needs of the windows above it: the panes that follow the
// live source and the main frame's status bar. The main frame fills the table when
// it is made; an empty entry does nothing, so a live window works without them
// (tests, and the parts that later issues bring).

#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"

#include <QString>

#include <cstdint>

class CVideoFrame;

struct LiveWindowServices
{
    // The camera pane attaches the source (nulls and 0 detach it); in the astronomy
    // edition the histogram pane takes the camera object and kind.
    void (*setCameraOfPanes)(HVELCOR handle, void* camera, int kind, std::uint32_t bridgeFlags,
                             const void* model) = nullptr;
    // The camera pane's busy bits: `bits` set when `value` is non-zero, else cleared.
    void (*notifyCaptureState)(int value, std::uint32_t bits) = nullptr;
    // A camera's event (code, value) to the camera pane's routing; its result.
    int (*forwardCameraEvent)(int event, int value) = nullptr;
    // A bridge chip's event bits to the camera pane.
    void (*bridgeNotify)(std::uint32_t bits) = nullptr;
    // The status-bar pane of a command id shows the text.
    void (*setStatusPaneText)(unsigned paneId, const QString& text) = nullptr;
    // The pane's tip; an empty text removes it.
    void (*setStatusPaneTip)(unsigned paneId, const QString& tip) = nullptr;
    // The pane's progress bar (range 100) at `percent`; below 0 it is switched off.
    void (*setStatusPaneProgress)(unsigned paneId, int percent) = nullptr;
    // The main toolbar's pause button shows the resume image while paused.
    void (*setPauseImage)(bool paused) = nullptr;
    // Full screen: the main window's toolbar and menu bar are hidden (true) or shown.
    void (*showBarsForFullScreen)(bool fullScreen) = nullptr;
    // Timer 64: the frame-rate pane and the other live status panes.
    void (*updateLiveStatus)(CVideoFrame* frame) = nullptr;
    // Timer 65: the camera's temperature.
    void (*updateTemperature)(CVideoFrame* frame) = nullptr;
    // The view's own parts that open dialogs over the live picture (count,
    // calibration, ST4 guiding) close before another source opens.
    void (*closeLiveDialogs)(CVideoFrame* frame) = nullptr;
    // The network-camera SDK's entry points (start-up loads them).
    const QuorbelEntryPoints* networkSdk = nullptr;
    // The camera pane keeps another camera object of the same source.
    void (*setPaneCamera)(void* camera) = nullptr;
    // Default regions of a camera-SDK model for velcor_start; null for none.
    const VelcorRect* (*defaultRois)(const void* model) = nullptr;
};

LiveWindowServices& LiveWindowHooks();

// The status-bar pane that shows the live source's name.
inline constexpr unsigned kSourceNamePaneId = 140;
// The camera pane's id in the main frame (WM_USER+903 shows it).
inline constexpr unsigned kLiveCameraPaneId = 407;
