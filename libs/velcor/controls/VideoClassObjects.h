#pragma once
// The objects behind the video-class interfaces that velcor_get_interface hands
// out. Each carries its own reference count and shares the device's controls, so
// an interface stays usable even when the caller keeps it past the source.

#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/controls/DeviceControls.h"

#include <memory>

namespace velcor {

// A new interface `iid` over the controls with one reference, or null when the iid
// is not one of the four video-class interfaces.
void* CreateVideoClassInterface(std::shared_ptr<DeviceControls> controls, const camsdk::CameraIid& iid);

} // namespace velcor
