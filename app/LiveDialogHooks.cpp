#include "app/LiveDialogHooks.h"

#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/CameraRoiDlg.h"
#include "capture/LiveRecording.h"
#include "counting/view/CountResultList.h"
#include "libs/velcor/velcor.h"
#include "view/AutofocusDisplay.h"
#include "view/CameraRoi.h"
#include "view/LiveViewHooks.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <utility>

namespace {

void CloseAutoCountDialog(CScopeView* view)
{
    if (!view)
        return;
    if (IAutoCountDialog*& dialog = view->Dialogs().autoCount)
        std::exchange(dialog, nullptr)->Close();
}

// The calibration and guiding dialogs work on the picture and the camera of the
// source they were opened on; one showing a message box stays until it is answered.
void CloseLiveDialogs(CVideoFrame* frame)
{
    CScopeView* view = frame ? frame->View() : nullptr;
    if (!view)
        return;
    CloseAutoCountDialog(view);
    ViewDialogs& dialogs = view->Dialogs();
    if (ICalibrationDialog* calibration = dialogs.calibration; calibration && !calibration->IsShowingMessage()) {
        dialogs.calibration = nullptr;
        calibration->Close();
        view->Calibration().Reset();
    }
    if (ICalibrationDialog* guiding = dialogs.guiding; guiding && !guiding->IsShowingMessage()) {
        dialogs.guiding = nullptr;
        guiding->Close();
    }
}

void RefreshRoiSizeText()
{
    CCameraPane* pane = g_pMainFrame ? g_pMainFrame->CameraPane() : nullptr;
    if (auto* group = pane ? static_cast<CCameraRoiDlg*>(pane->Dialog(CameraDialog::Roi)) : nullptr)
        group->UpdateRoiSizeText();
}

} // namespace

void InstallLiveDialogHooks()
{
    LiveWindowHooks().closeLiveDialogs = &CloseLiveDialogs;

    LiveViewHooks& view = LiveViewHookTable();
    view.destroyCountDialog = &CloseAutoCountDialog;
    view.resetCalibrationLine = [](CScopeView* v) {
        if (v)
            v->Calibration().Reset();
    };
    // A newly opened source: the count list lets go of the view it showed, and the
    // histogram pane takes the new source when it is shown.
    view.resetCountResults = [] {
        if (ICountResultList* list = CountResultList())
            list->SetView(nullptr, true);
    };
    view.updateHistogramPane = [](CScopeView* v) {
        if (v)
            v->Panes().UpdateHistogramPane(true);
    };

    RectChangeHooks().refreshRoiSize = &RefreshRoiSizeText;
    // The live view's autofocus text shows what the camera pane last read.
    AutofocusStateSource() = [] { return GetAutoFocusState(); };
}
