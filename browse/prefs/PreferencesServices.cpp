/*
 * Points three service entries at whichever SDK camera the live frame shows. Each closure shares
 * ownership of the frame slot and looks the camera up anew on every call, so a frame change needs
 * no second registration; without such a camera the setters do nothing.
 */
#include "browse/prefs/PreferencesServices.h"

#include "core/LiveFrameSlot.h"
#include "libs/camsdk/CameraDevice.h"
#include "view/VideoFrame.h"

namespace {

// The camera object of the live frame when it shows a camera of the camera SDK.
camsdk::ICameraDevice* LiveSdkCameraDevice(const LiveFrameSlot& liveFrame)
{
    // The cast gives null for a null pointer as for another kind of frame, so one test covers
    // both.
    auto* video = qobject_cast<CVideoFrame*>(liveFrame.Get());
    if (!video || !video->IsSdkCamera())
        return nullptr;
    return static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface());
}

} // namespace

void AddLiveCameraServices(PreferencesServices& services, std::shared_ptr<const LiveFrameSlot> liveFrame)
{
    PreferencesServices& hooks = services;
    hooks.liveSdkCamera = [liveFrame] { return LiveSdkCameraDevice(*liveFrame) != nullptr; };
    hooks.setLiveCameraOption = [liveFrame](unsigned option, int value) {
        if (camsdk::ICameraDevice* camera = LiveSdkCameraDevice(*liveFrame))
            camera->SetOption(option, value);
    };
    hooks.setLiveAutoExposureLimits = [liveFrame](unsigned maxTimeUs, unsigned short maxGain) {
        if (camsdk::ICameraDevice* camera = LiveSdkCameraDevice(*liveFrame))
            camera->SetAutoExposureLimits(maxTimeUs, maxGain);
    };
}
