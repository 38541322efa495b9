/*
 * Spreads a measurement change, given as a numeric code and a window, to whatever has to follow
 * it. Unit and scale changes go to the main window and its descendants, while the panes of the
 * view concerned get every code. Nothing arrives until the hook is connected to the notifier.
 */
#include "app/MeasurementChangeHook.h"

#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "view/ViewPanes.h"

namespace {
constexpr int kUnitChanged = 17;
constexpr int kScaleChanged = 18;
constexpr int kObjectAdded = 10;
constexpr int kObjectFinished = 15;
constexpr WPARAM kPropertyPane = 535;
} // namespace

namespace {

// The image view or the view of `main`'s live window the window is, or null.
CScopeView* ViewOfWindow(QWidget* window, const CMainFrame* main)
{
    if (!window)
        return nullptr;
    // Only addresses are compared, so the window needs no cast to a view type.
    if (const ScopeViewList* views = AttachedOpenViewList())
        for (CScopeView* view : *views)
            if (view == window)
                return view;
    if (CScopeFrame* live = main ? main->LiveFrame().Get() : nullptr; live && live->View() == window)
        return live->View();
    return nullptr;
}

} // namespace

void MeasurementChangeHook(int code, QWidget* window, const void*)
{
    CMainFrame* main = AppMainWindow();
    if (main) {
        if (code == kUnitChanged || code == kScaleChanged) {
            SendMessageToDescendants(main, wm::UnitOrScaleChanged, WPARAM(code), 0);
            // The main window is not among its own descendants, so it needs a separate message.
            SendMessage(main, wm::UnitOrScaleChanged, WPARAM(code), 0);
        }
        if ((code == kObjectAdded || code == kObjectFinished) && main->Settings().startup.autoMeasurePane != 0)
            PostMessage(main, wm::ShowPane, kPropertyPane);
    }
    // Stands outside the check for a main window, so a listed view is still told without one.
    if (CScopeView* view = ViewOfWindow(window, main))
        view->Panes().OnMeasureChange(code);
}

void ConnectMeasurementChangeHook()
{
    // A local static is initialised once, so a repeated call adds no second connection, which
    // would run the hook twice per change.
    static const QMetaObject::Connection connection =
        QObject::connect(&MeasurementNotifier::Instance(), &MeasurementNotifier::changed, &MeasurementChangeHook);
    (void)connection;
}
