// The context menu of the MDI tabs: the window commands of the tab's child, in
// the form its kind of window offers them.

#include "app/MainFrame.h"

#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "ui/MdiTabColors.h"
#include "ui/MenuResource.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/ScopeFrame.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

namespace {

constexpr UINT kScopeTabMenu = 314;
constexpr UINT kOtherTabMenu = 315;

bool IsTabGroupCommand(UINT id) { return id >= ID_MDI_NEW_HORZ_TAB_GROUP && id <= ID_MDI_MOVE_TO_PREV_GROUP; }

// No separator at either end and never two in a row.
void TidySeparators(QMenu& menu)
{
    QAction* previous = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu.removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu.removeAction(previous);
}

} // namespace

void CMainFrame::WatchMdiTabBars()
{
    for (QTabBar* tabs : m_mdiArea->findChildren<QTabBar*>()) {
        if (tabs->property("norvaneTabMenu").toBool())
            continue;
        tabs->setProperty("norvaneTabMenu", true);
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& point) {
            // A right click activates the tab it hits, as the class library's tabs do.
            const int index = tabs->tabAt(point);
            if (index >= 0 && index != tabs->currentIndex())
                tabs->setCurrentIndex(index);
            OnShowMDITabContextMenu(tabs->mapToGlobal(point), 0, false);
        });
    }
}

bool CMainFrame::OnShowMDITabContextMenu(const QPoint& point, unsigned allowedItems, bool tabDrop)
{
    Q_UNUSED(allowedItems); // the tab-group flags: a QMdiArea has no tab groups
    if (tabDrop)
        return false;
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    if (!active)
        return false;
    const bool scopeChild = qobject_cast<CScopeFrame*>(active->widget()) != nullptr;
    std::unique_ptr<QMenu> menu = BuildPopupMenu(scopeChild ? kScopeTabMenu : kOtherTabMenu, this);
    if (!menu)
        return false;
    // Without tab groups their four items go with their separator, and so do the
    // items the active child does not offer now.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const UINT id = CommandRouter::CommandId(action);
        if (IsTabGroupCommand(id)) {
            menu->removeAction(action);
            continue;
        }
        CommandUi ui(id);
        const bool decided = AppCommands().RunUpdate(ui);
        if (!HasCommandHandler(id) || (decided && !ui.IsEnabled()))
            menu->removeAction(action);
    }
    TidySeparators(*menu);
    parlo_menu(menu.get());
    ShowPopup(*menu, point);
    return true;
}

void CMainFrame::RegisterTabMenuCommands()
{
    // Close and Close All But This of the image and video windows; the other child
    // windows answer them themselves.
    OnCommand(ID_MDI_CLOSE, [this] {
        if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
            active->close();
    });
    OnCommand(ID_MDI_CLOSE_ALL_BUT_THIS, [this] {
        if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
            CloseChildWindows(active);
    });
}

// --- Tab colours and restyling ------------------------------------------------

void CMainFrame::ApplyMdiTabButtonImages()
{
    const bool dark = InstalledVisualManager().IsDarkStyle();
    for (QTabBar* tabs : m_mdiArea->findChildren<QTabBar*>())
        SetMdiTabButtonImages(tabs, dark);
}

void CMainFrame::ApplyMdiTabAutoColors()
{
    const bool dark = InstalledVisualManager().IsDarkStyle();
    for (QTabBar* tabs : m_mdiArea->findChildren<QTabBar*>())
        SetMdiTabAutoColors(tabs, dark);
}

void CMainFrame::RecolorPanes()
{
    // The undo list, the folders tree and the camera pane with its dialogs follow
    // the style through their own listeners; the frame does the tabs and the rest.
    ApplyMdiTabButtonImages();
    ApplyMdiTabAutoColors();
    m_mdiArea->setBackground(InstalledVisualManager().Colors().mainClientArea);
    if (QLayout* frameLayout = layout())
        frameLayout->invalidate();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    update();
}
