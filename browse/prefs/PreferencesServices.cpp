#include "browse/prefs/PreferencesServices.h"

#include "core/LiveFrameSlot.h"
#include "libs/camsdk/CameraDevice.h"
#include "view/VideoFrame.h"

namespace {

// The camera object of the live frame when it shows a camera of the camera SDK.
camsdk::ICameraDevice* LiveSdkCameraDevice()
{
    auto* video = qobject_cast<CVideoFrame*>(g_pLiveFrame.Get());
    if (!video || !video->IsSdkCamera())
        return nullptr;
    return static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface());
}

} // namespace

void AddLiveCameraServices(PreferencesServices& services)
{
    PreferencesServices& hooks = services;
    hooks.liveSdkCamera = [] { return LiveSdkCameraDevice() != nullptr; };
    hooks.setLiveCameraOption = [](unsigned option, int value) {
        if (camsdk::ICameraDevice* camera = LiveSdkCameraDevice())
            camera->SetOption(option, value);
    };
    hooks.setLiveAutoExposureLimits = [](unsigned maxTimeUs, unsigned short maxGain) {
        if (camsdk::ICameraDevice* camera = LiveSdkCameraDevice())
            camera->SetAutoExposureLimits(maxTimeUs, maxGain);
    };
}
