#include "app/LiveDialogHooks.h"

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraGroups.h"
#include "core/LiveFrameAccess.h"
#include "camera/CameraPane.h"
#include "capture/LiveRecording.h"
#include "libs/velcor/velcor.h"
#include "view/AutofocusDisplay.h"
#include "view/VideoFrame.h"

void InstallLiveDialogHooks()
{
    // The live view's autofocus text shows what the camera pane last read.
    AutofocusStateSource() = [] {
        const CMainFrame* main = AppMainWindow();
        CCameraPane* pane = main ? main->CameraPane() : nullptr;
        return pane ? pane->GetAutoFocusState() : 0u;
    };
}
