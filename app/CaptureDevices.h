#pragma once
// The capture devices the program knows, enumerated at start-up and again after
// every device change.

#include "core/BrandLists.h"
#include "core/CaptureDeviceList.h"

struct VelcorSourceDesc;

// The device list of the capture library's array (ended by an entry without a
// path): video-class cameras take the first name of `names` whose "pidvid" text
// occurs in their path; no value when the array holds no device.
CaptureDeviceList MakeCaptureDeviceList(const VelcorSourceDesc* devices, const std::vector<UvcCamera>& names);

// Enumerates the cameras of both camera SDKs and the video-class devices through
// the capture library into `devices` (video-class cameras named by `names`); true
// when the paths or names changed.
bool EnumerateCameras(CaptureDevices& devices, const std::vector<UvcCamera>& names);
