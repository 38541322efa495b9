#include "app/MeasurementChangeHook.h"

#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"

namespace {
constexpr int kUnitChanged = 17;
constexpr int kScaleChanged = 18;
constexpr int kObjectAdded = 10;
constexpr int kObjectFinished = 15;
constexpr WPARAM kPropertyPane = 535;
} // namespace

void MeasurementChangeHook(int code, QWidget*, const MeasureChangeInfo*)
{
    if (!g_pMainFrame)
        return;
    if (code == kUnitChanged || code == kScaleChanged) {
        SendMessageToDescendants(g_pMainFrame, wm::UnitOrScaleChanged, WPARAM(code), 0);
        SendMessage(g_pMainFrame, wm::UnitOrScaleChanged, WPARAM(code), 0);
        return;
    }
    if ((code == kObjectAdded || code == kObjectFinished) && g_startupSettings.autoMeasurePane != 0)
        PostMessage(g_pMainFrame, wm::ShowPane, kPropertyPane);
    // The views' own handling of the change comes with the image views.
}
