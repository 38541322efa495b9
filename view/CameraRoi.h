#pragma once
// What the live view's camera rectangles (white balance, black balance, exposure
// area) send to the camera. Each kind of live source takes them its own way: the
// camera SDK's object as measuring rectangles, the capture library's bridge chips
// as register values under the chip's size rules, a network camera as parameters
// in its capture size. Rectangles here are in sensor pixels and orientation.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "libs/velcor/velcor.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace camsdk {
class ICameraDevice;
}

// Live source kinds.
constexpr int kSourceSdkCamera = 1;
constexpr int kSourceNetworkCamera = 2;
constexpr int kSourceCaptureDevice = 3;
constexpr int kSourceVideoFile = 4;
// Sub-kinds of a capture-library device that carry a bridge chip.
constexpr int kSubKindFbsBridge = 1;
constexpr int kSubKindSamBridge = 3;
// A network camera that takes a white-balance area.
constexpr std::uint32_t kNetWhiteBalanceArea = 0x800;
// A camera-SDK model whose white balance has no area to move.
constexpr std::uint32_t kModelNoWhiteBalanceArea = 0x10;

// The open live source as the live window records it; the camera rectangles
// reach the camera only through this.
struct LiveCameraLink
{
    int sourceKind = 0;
    int subKind = 0;
    int deviceVersion = 0;             // the device's version byte
    HVELCOR capture = nullptr;         // capture-library devices
    camsdk::ICameraDevice* camera = nullptr;
    std::uint32_t modelFlags = 0;      // camera-SDK model
    QuorbelCamera* network = nullptr;
    const QuorbelEntryPoints* networkSdk = nullptr;
    std::uint32_t deviceFlags = 0;     // network camera capabilities
    QSize sensor;                      // the sensor (or delivered video) size
    bool roiEditable = false;          // the source lets the user move its region
    // The autofocus zone grid: columns in bits 16 to 23, rows in bits 0 to 15.
    std::uint32_t afZoneGrid = 0;
};

// Each returns whether the rectangle went to the camera. `network` is the flag
// with which the caller allows a network camera's area.
bool SendWhiteBalanceRect(const LiveCameraLink& link, const QRect& rect, bool network);
bool SendBlackBalanceRect(const LiveCameraLink& link, const QRect& rect);
bool SendExposureRect(const LiveCameraLink& link, const QRect& rect);

// Sends a chosen autofocus zone when the camera's autofocus mode is 1 (zones):
// through the network camera's parameters 26 and 27, or the his chip's values 34
// and 35 of a device of version 40 or later. `pick` maps the grid's columns and
// rows to a zone, -1 for none; it runs only when the camera takes zones. Returns
// the zone sent, -1 when none was.
int SendAutofocusZone(const LiveCameraLink& link, int (*pick)(int columns, int rows, void* context),
                      void* context);

