#pragma once
// The camera pane's state as every camera group sees it: nine pointers into the
// pane, read-only for the groups, written only by the pane, and what the program
// offers its captures, the decimal separator, the run's settings, the camera SDK's
// serial-port calls, the main window's live frame and the network cameras' SDK,
// which the pane was made with.

#include "capture/CameraUart.h"
#include "core/CaptureOffers.h"
#include "core/LiveFrameSlot.h"
#include "libs/camsdk/SdkEntryPoints.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <memory>

struct StartupSettings;

// How the attached camera is driven.
enum CameraKind : std::int32_t {
    CameraKindNone = 0,
    CameraKindSdk = 1,        // through the camera SDK's device object
    CameraKindNetwork = 2,    // a network camera
    CameraKindVideoClass = 3, // a video-class camera through the capture library
};

// Picks the layout of the camera pane's groups; 0 to 14.
using CameraDeviceType = std::int32_t;
constexpr CameraDeviceType kDeviceTypeCount = 15;

// The two records a camera brings along, kept byte for byte.
using NetDeviceRecord = std::array<std::uint8_t, 1672>;
using CameraModelRecord = std::array<std::uint8_t, 176>;

struct CameraState
{
    const std::int32_t* kind = nullptr;            // CameraKind; 0 when none
    void* const* captureHandle = nullptr;          // the capture library's open source
    void* const* camera = nullptr;                 // device object or network handle
    const std::uint32_t* busyBits = nullptr;       // CaptureBusyFlags
    const std::int32_t* colour = nullptr;          // 1 colour camera, 0 monochrome
    const NetDeviceRecord* netDevice = nullptr;
    const CameraModelRecord* model = nullptr;
    const std::uint32_t* bridgeFlags = nullptr;
    const std::uint8_t* formatType = nullptr;      // current value, then the previous one
    CaptureOffers offers;
    QChar decimalSeparator = u'.';                 // the user's, for every number shown
    // The run's settings (the temperature unit, the white-balance groups), which the
    // options page changes while the pane lives.
    const StartupSettings* settings = nullptr;
    CameraUartCalls uart;                          // the camera SDK's serial port
    // The live window, while one is open; no slot for a pane made without a main
    // window (a group tested alone).
    std::shared_ptr<const LiveFrameSlot> liveFrame;
    // The network cameras' SDK (start-up loads it); none for a pane made without it.
    const QuorbelEntryPoints* networkSdk = nullptr;

    CScopeFrame* LiveFrame() const { return liveFrame ? liveFrame->Get() : nullptr; }
};
