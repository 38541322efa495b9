#include "app/LiveDialogHooks.h"

#include "app/LiveFrameAccess.h"
#include "camera/CameraPane.h"
#include "capture/LiveRecording.h"
#include "libs/velcor/velcor.h"
#include "view/AutofocusDisplay.h"
#include "view/VideoFrame.h"

void InstallLiveDialogHooks()
{
    // The live view's autofocus text shows what the camera pane last read.
    AutofocusStateSource() = [] { return GetAutoFocusState(); };

    LiveFrameHooks().canGrabStill = [](const CScopeFrame* frame) {
        const auto* video = qobject_cast<const CVideoFrame*>(frame);
        const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
        return handle && velcor_can_grab_still(handle) != 0;
    };

    // The camera's record button: a quick recording of the live window, or its end.
    CameraPaneHooks().toggleLiveRecording = [](int quick) {
        if (CScopeFrame* live = g_pLiveFrame)
            ToggleLiveRecording(live, quick != 0);
    };
}
