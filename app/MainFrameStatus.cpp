// The main frame's status bar (app/MainStatusBar.h): when its layout changes, and
// what a click on a pane does.

#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"

#include "core/BrandInfo.h"
#include "core/MainWindowTitle.h"
#include "app/StatusLayouts.h"
#include "libs/parlo/parlo.h"
#include "measure/units/UnitMenu.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/StatusBarMoreClick.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPanes.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

// The pane of the image layout that shows the SER frame and the frame count.
constexpr UINT kSerFramePane = 159;

} // namespace

void CMainFrame::CreateStatusBar()
{
    m_status->Create();
}

void CMainFrame::SetStatusMeasures(int maximizedWidth, const QFont& font)
{
    m_status->SetMeasures(maximizedWidth, font);
}

void CMainFrame::RegisterStatusPaneUpdates()
{
    OnUpdateCommand(kDefaultPaneId, [](CommandUi& ui) {
        ui.SetText(MainWindowTitle(Brand(), {}, QString()).value_or(QStringLiteral("Norvane")));
    });
    // The browse window writes its panes through its own update handlers; the frame
    // answers for them so that they stay as they are without one.
    OnUpdateCommand(kBrowseOtherPaneId, [](CommandUi&) {});
}

void CMainFrame::UpdateStatusPanes()
{
    m_status->UpdatePanes();
}

QString CMainFrame::StatusPaneText(UINT paneId) const
{
    return m_status->PaneText(paneId);
}

void CMainFrame::SetStatusPaneText(UINT paneId, const QString& text)
{
    m_status->SetPaneText(paneId, text);
}

void CMainFrame::OnSerFramePosition(int index, int count)
{
    SetStatusPaneText(kSerFramePane, QString::asprintf("%d/%d", index + 1, count));
    SetStatusPaneTip(kSerFramePane, QString());
}

void CMainFrame::SetStatusPaneTip(UINT paneId, const QString& tip)
{
    m_status->SetPaneTip(paneId, tip);
}

void CMainFrame::SetStatusPaneProgress(UINT paneId, int percent)
{
    m_status->SetPaneProgress(paneId, percent);
}

void CMainFrame::OnStatusLayoutMessage(UINT message, WPARAM wParam)
{
    const int layout = StatusLayoutOfMessage(message);
    if (layout < 0 || m_creatingChild)
        return;
    if (layout == kStatusLayoutDefault) {
        // A child frame went: the remaining active window keeps its layout, and an
        // image window refreshes the histogram from its image.
        if (QMdiSubWindow* active = m_tabGroups->ActiveSubWindow()) {
            if (auto* frame = qobject_cast<CScopeFrame*>(active->widget()))
                if (CScopeView* view = frame->View())
                    view->Panes().UpdateHistogramPane(true);
            return;
        }
        if (m_status->Layout() != kStatusLayoutDefault)
            ApplyDefaultStatusLayout();
        return;
    }
    const bool reopenedCamera = message == wm::StatusLayoutLive && wParam == 2;
    if (layout == m_status->Layout() && !reopenedCamera)
        return;
    if (wParam == 0)
        return; // a deactivation: the docking layout alone is laid out again
    ApplyStatusLayout(layout);
}

void CMainFrame::ApplyStatusLayout(int layout)
{
    m_status->ApplyLayout(layout);
}

void CMainFrame::ApplyDefaultStatusLayout()
{
    m_status->ApplyDefaultLayout();
}

void CMainFrame::SetPaneIconEx(int index, const QIcon& icon)
{
    m_status->SetPaneIcon(index, icon);
}

void CMainFrame::SetStitchStatusIcon(int state)
{
    m_status->SetStitchIcon(state);
}

void CMainFrame::OnStatusPaneRightClick(UINT paneId, LPARAM point)
{
    const UINT menu = PaneContextMenu(paneId);
    CMFCStatusBarMoreClick* bar = m_status->Bar();
    if (menu == 0 || !bar)
        return;
    const QPoint local{short(LOWORD(std::uintptr_t(point))), short(HIWORD(std::uintptr_t(point)))};
    ShowPopupMenu(menu, bar->mapToGlobal(local), [menu](QMenu& popup) {
        if (menu != 221)
            return;
        // The ruler menu's first item lists the units.
        for (QAction* action : popup.actions()) {
            if (QMenu* units = action->menu()) {
                FillUnitMenu(units);
                break;
            }
        }
    });
}

void CMainFrame::ShowPopupMenu(UINT menuResource, const QPoint& screenPoint,
                               const std::function<void(QMenu&)>& prepare)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(menuResource, this);
    if (!menu)
        return;
    if (prepare)
        prepare(*menu);
    parlo_menu(menu.get());
    ShowPopup(*menu, screenPoint);
}

void CMainFrame::ShowPopup(QMenu& menu, const QPoint& screenPoint)
{
    if (m_popupShower) {
        m_popupShower(menu, screenPoint);
        return;
    }
    menu.exec(screenPoint);
}
