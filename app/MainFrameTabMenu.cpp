// The context menu of the MDI tabs: the window commands of the tab's child, in
// the form its kind of window offers them, and the tab groups they arrange.

#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"

#include "libs/parlo/parlo.h"
#include "app/ScopeApp.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MdiTabColors.h"
#include "ui/MenuResource.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <QFileInfo>

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

namespace {

constexpr UINT kScopeTabMenu = 314;
constexpr UINT kOtherTabMenu = 315;

bool IsTabGroupCommand(UINT id) { return id >= ID_MDI_NEW_HORZ_TAB_GROUP && id <= ID_MDI_MOVE_TO_PREV_GROUP; }

// The group flag that lets the tab menu offer a tab-group command.
unsigned TabGroupFlag(UINT id)
{
    switch (id) {
    case ID_MDI_NEW_HORZ_TAB_GROUP: return MdiGroupLayout::AllowHorizontalGroup;
    case ID_MDI_NEW_VERT_TAB_GROUP: return MdiGroupLayout::AllowVerticalGroup;
    case ID_MDI_MOVE_TO_NEXT_GROUP: return MdiGroupLayout::AllowMoveToNext;
    default: return MdiGroupLayout::AllowMoveToPrevious;
    }
}

const QString kMainFrameTabMenuWorkspaceSection = QStringLiteral("Workspace");
const QString kTabGroupsEntry = QStringLiteral("TabGroups");

// The file an image window shows, when the window can be opened from it again.
QString ReopenableFile(QMdiSubWindow* window)
{
    auto* frame = qobject_cast<CScopeFrame*>(window->widget());
    const CScopeView* view = frame ? frame->View() : nullptr;
    if (!view || view->Document()->PathIsUrl() || view->Document()->Path().isEmpty() || !QFileInfo(view->Document()->Path()).isFile())
        return QString();
    return view->Document()->Path();
}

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
    for (QTabBar* tabs : m_tabGroups->findChildren<QTabBar*>()) {
        if (tabs->property("norvaneTabMenu").toBool())
            continue;
        tabs->setProperty("norvaneTabMenu", true);
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& point) {
            // A right click activates the tab it hits, as the class library's tabs
            // do, and with it the tab's group.
            const int index = tabs->tabAt(point);
            if (index >= 0 && index != tabs->currentIndex())
                tabs->setCurrentIndex(index);
            if (auto* area = qobject_cast<QMdiArea*>(tabs->parentWidget()))
                if (QMdiSubWindow* current = area->currentSubWindow())
                    m_tabGroups->Activate(current);
            OnShowMDITabContextMenu(tabs->mapToGlobal(point), m_tabGroups->AllowedItems(), false);
        });
    }
}

bool CMainFrame::OnShowMDITabContextMenu(const QPoint& point, unsigned allowedItems, bool tabDrop)
{
    if (tabDrop)
        return false;
    QMdiSubWindow* active = m_tabGroups->ActiveSubWindow();
    if (!active)
        return false;
    const bool scopeChild = qobject_cast<CScopeFrame*>(active->widget()) != nullptr;
    std::unique_ptr<QMenu> menu = BuildPopupMenu(scopeChild ? kScopeTabMenu : kOtherTabMenu, this);
    if (!menu)
        return false;
    // The tab-group items the groups do not allow now go, and so do the items the
    // active child does not offer now.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const UINT id = CommandRouter::CommandId(action);
        if (IsTabGroupCommand(id)) {
            if (!(allowedItems & TabGroupFlag(id)))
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
        if (QMdiSubWindow* active = m_tabGroups->ActiveSubWindow())
            active->close();
    });
    OnCommand(ID_MDI_CLOSE_ALL_BUT_THIS, [this] {
        if (QMdiSubWindow* active = m_tabGroups->ActiveSubWindow())
            CloseChildWindows(active);
    });
    using Alignment = MdiGroupLayout::Alignment;
    OnCommand(ID_MDI_NEW_HORZ_TAB_GROUP, [this] { m_tabGroups->NewGroup(Alignment::Horizontal); });
    OnCommand(ID_MDI_NEW_VERT_TAB_GROUP, [this] { m_tabGroups->NewGroup(Alignment::Vertical); });
    OnCommand(ID_MDI_MOVE_TO_NEXT_GROUP, [this] { m_tabGroups->MoveToNextGroup(); });
    OnCommand(ID_MDI_MOVE_TO_PREV_GROUP, [this] { m_tabGroups->MoveToPreviousGroup(); });
    OnUpdateCommandRange(ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_MOVE_TO_PREV_GROUP, [this](CommandUi& ui) {
        ui.Enable((m_tabGroups->AllowedItems() & TabGroupFlag(ui.Id())) != 0);
    });
}

QMdiArea* CMainFrame::MdiClient() const { return m_tabGroups->ActiveArea(); }

void CMainFrame::OnTabGroupsChanged()
{
    // A new group's tabs get the menu, the tooltips and the colours of the others.
    WatchMdiTabBars();
    TranslateMdiTabButtons();
    if (InstalledVisualManager().IsOffice2007() && InstalledVisualManager().IsDarkStyle())
        ApplyMdiTabButtonImages();
    ApplyMdiTabAutoColors();
}

QByteArray CMainFrame::TabGroupsRecord() const
{
    // A single group is the workspace as it starts: its windows are not opened again.
    if (m_tabGroups->Layout().GroupCount() < 2)
        return QByteArray();
    return m_tabGroups->SaveArrangement(&ReopenableFile);
}

void CMainFrame::SaveTabGroups()
{
    if (!m_created)
        return;
    if (m_closingTabGroups.isEmpty())
        AppProfile().DeleteEntry(kMainFrameTabMenuWorkspaceSection, kTabGroupsEntry);
    else
        AppProfile().WriteBinary(kMainFrameTabMenuWorkspaceSection, kTabGroupsEntry, m_closingTabGroups);
}

void CMainFrame::RestoreTabGroups()
{
    const std::optional<QByteArray> record = AppProfile().GetBinary(kMainFrameTabMenuWorkspaceSection, kTabGroupsEntry);
    MdiGroupLayout::Arrangement arrangement;
    if (!record || !MdiGroupLayout::ReadArrangement(*record, arrangement))
        return;
    for (int g = 0; g < arrangement.files.size(); ++g) {
        bool first = true;
        for (const QString& path : arrangement.files[g]) {
            // A file gone meanwhile is left out quietly: the user did not ask for it now.
            CScopeFrame* frame = QFileInfo(path).isFile() ? theApp.OpenImageFile(path) : nullptr;
            auto* window = frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
            if (!window)
                continue;
            // The group's first window starts the group after the one filled before.
            // That window is named, not taken as the active one: while the main
            // window is still being activated, its areas may make another window
            // active again.
            if (first && g > 0 && m_tabGroups->Layout().GroupCount() <= g) {
                m_tabGroups->Activate(window);
                m_tabGroups->NewGroup(arrangement.alignment);
            }
            first = false;
        }
    }
    m_tabGroups->ApplySizes(arrangement.sizes);
}

// --- Tab colours and restyling ------------------------------------------------

void CMainFrame::ApplyMdiTabButtonImages()
{
    const bool dark = InstalledVisualManager().IsDarkStyle();
    for (QTabBar* tabs : m_tabGroups->findChildren<QTabBar*>())
        SetMdiTabButtonImages(tabs, dark);
}

void CMainFrame::ApplyMdiTabAutoColors()
{
    const bool dark = InstalledVisualManager().IsDarkStyle();
    for (QTabBar* tabs : m_tabGroups->findChildren<QTabBar*>())
        SetMdiTabAutoColors(tabs, dark);
}

void CMainFrame::RecolorPanes()
{
    // The undo list, the folders tree and the camera pane with its dialogs follow
    // the style through their own listeners; the frame does the tabs and the rest.
    ApplyMdiTabButtonImages();
    ApplyMdiTabAutoColors();
    m_tabGroups->SetBackground(InstalledVisualManager().Colors().mainClientArea);
    if (QLayout* frameLayout = layout())
        frameLayout->invalidate();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    update();
}
