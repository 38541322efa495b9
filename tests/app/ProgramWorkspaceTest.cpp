// The main window's workspace in the program as its start-up builds it, arranged as
// a user does: tab groups made and emptied from the tab's menu, Window > Windows...
// tiling the groups' windows, panes auto-hidden as edge tabs that slide out with
// their title, and the arrangement back after the program is started again.

#include "app/MainFrame.h"
#include "app/WindowsManagerDialog.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/AutoHideBars.h"
#include "ui/DockablePaneEx.h"
#include "ui/MdiTabGroups.h"
#include "view/ScopeFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr UINT kHistogramPane = 505;
constexpr UINT kCameraPane = 407;
constexpr UINT kFoldersPane = 421;
constexpr int kTileHorizontally = 16924;
constexpr int kTileVertically = 16928;

const QString kNewHorizontal = QStringLiteral("New &Horizontal Tab Group");
const QString kNewVertical = QStringLiteral("New &Vertical Tab Group");
const QString kMoveNext = QStringLiteral("Move to Ne&xt Tab Group");
const QString kMovePrevious = QStringLiteral("Move to P&revious Tab Group");

CMdiTabGroups& Workspace() { return *Program::MainFrame().TabGroups(); }
QList<QMdiArea*> Groups() { return Workspace().Areas(); }

// A picture file of that name in `folder`, opened as File > Open does; its window.
QMdiSubWindow* OpenPicture(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    if (!QFile::exists(path)) {
        QImage image(96, 64, QImage::Format_RGB32);
        image.fill(qRgb(60, 110, 170));
        if (!image.save(path))
            return nullptr;
    }
    CScopeFrame* frame = Program::OpenImage(path);
    return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

// The window's tab right-clicked: the enabled items of the menu that pops up, and
// `item` picked from it (none: the menu is closed).
QStringList RightClickTab(QMdiSubWindow* window, const QString& item = {})
{
    QMdiArea* area = window->mdiArea();
    QTabBar* tabs = area ? area->findChild<QTabBar*>() : nullptr;
    if (!tabs) {
        ADD_FAILURE() << "the window's group shows no tabs";
        return {};
    }
    QStringList shown;
    QTimer popup;
    popup.setInterval(10);
    QObject::connect(&popup, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        popup.stop();
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
                continue;
            shown << action->text();
            if (action->text() == item)
                pick = action;
        }
        if (pick) {
            // Clicked as the user clicks it: the menu closes itself and then runs it.
            const QPoint on = menu->actionGeometry(pick).center();
            QTest::mouseMove(menu, on);
            QTest::mouseClick(menu, Qt::LeftButton, {}, on);
        }
        if (menu->isVisible())
            menu->close();
    });
    popup.start();
    const QPoint at = tabs->tabRect(int(area->subWindowList().indexOf(window))).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
    QCoreApplication::sendEvent(tabs, &event);
    popup.stop();
    ProcessEvents(50);
    return shown;
}

QStringList GroupItems(const QStringList& menu)
{
    QStringList items;
    for (const QString& text : {kNewHorizontal, kNewVertical, kMoveNext, kMovePrevious})
        if (menu.contains(text))
            items << text;
    return items;
}

// Window > Windows..., where `act` clicks what the user would before OK.
void InWindowsDialog(const std::function<void(CMFCWindowsManagerDialogEx&)>& act)
{
    bool found = false;
    QTimer wait;
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CMFCWindowsManagerDialogEx*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            wait.stop();
            found = true;
            act(*dialog);
            dialog->findChild<QPushButton*>(QString::number(IDOK))->click();
            return;
        }
    });
    wait.start();
    EXPECT_TRUE(Program::Trigger(ID_WINDOW_MANAGER));
    wait.stop();
    EXPECT_TRUE(found) << "Window > Windows... shows no dialog";
    ProcessEvents(50);
}

// A window in its own frame shows its title bar above its picture.
bool HasTitleBar(QMdiSubWindow* window)
{
    return window->isVisible() && !window->isMaximized() && window->widget() &&
           window->widget()->geometry().top() >= 12;
}

class WorkspaceTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        folder = TestHome() + QStringLiteral("/workspace");
        QDir().mkpath(folder);
    }
    QString folder;
};

TEST_F(WorkspaceTest, AGroupEmptiedByAMoveGoesAndClosingTheActiveGroupsLastWindowActivatesTheNext)
{
    QMdiSubWindow* a = OpenPicture(folder, "a.png");
    QMdiSubWindow* b = OpenPicture(folder, "b.png");
    QMdiSubWindow* c = OpenPicture(folder, "c.png");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(GroupItems(RightClickTab(c)), (QStringList{kNewHorizontal, kNewVertical}));

    RightClickTab(c, kNewHorizontal);
    ASSERT_EQ(Groups().size(), 2);
    EXPECT_EQ(Workspace().Splitter()->orientation(), Qt::Vertical) << "one above the other";
    EXPECT_EQ(c->mdiArea(), Groups()[1]);
    EXPECT_EQ(Program::MainFrame().ActiveScopeFrame(), c->widget());
    // A new window opens into the active group.
    QMdiSubWindow* d = OpenPicture(folder, "d.png");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mdiArea(), Groups()[1]);
    RightClickTab(d, kMovePrevious);
    RightClickTab(c, kMovePrevious);
    EXPECT_EQ(Groups().size(), 1) << "the group emptied by the moves is still there";
    EXPECT_EQ(Program::MainFrame().ActiveScopeFrame(), c->widget());

    // Groups [a, c, d] and [b] side by side; the first group's windows close.
    RightClickTab(b, kNewVertical);
    ASSERT_EQ(Groups().size(), 2);
    EXPECT_EQ(Workspace().Splitter()->orientation(), Qt::Horizontal) << "side by side";
    EXPECT_LT(Groups()[0]->geometry().right(), Groups()[1]->geometry().left());
    RightClickTab(a);
    ASSERT_EQ(Program::MainFrame().ActiveScopeFrame(), a->widget()) << "the click made the first group active";
    for (QMdiSubWindow* window : {a, c, d}) {
        window->close();
        ProcessEvents(50);
    }
    ASSERT_EQ(Groups().size(), 1);
    EXPECT_EQ(Workspace().ActiveSubWindow(), b) << "the next group's window is not active";
    EXPECT_EQ(Program::MainFrame().ActiveScopeFrame(), b->widget());
}

// The fault a user met: picked from the tab's own menu, a new tab group took the
// window but the menu, closing, gave the old group back its activation.
TEST_F(WorkspaceTest, PickedFromTheTabMenuANewTabGroupTakesTheWindowAndBecomesTheActiveGroup)
{
    struct Case
    {
        QString item;
        Qt::Orientation splitter;
    };
    const Case cases[] = {{kNewHorizontal, Qt::Vertical}, {kNewVertical, Qt::Horizontal}};
    QMdiSubWindow* a = OpenPicture(folder, "a.png");
    QMdiSubWindow* b = OpenPicture(folder, "b.png");
    ASSERT_TRUE(a && b);
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.item));
        ASSERT_EQ(Groups().size(), 1);
        RightClickTab(a, c.item);
        ASSERT_EQ(Groups().size(), 2);
        EXPECT_EQ(Workspace().Splitter()->orientation(), c.splitter);
        EXPECT_EQ(a->mdiArea(), Groups()[1]);
        // Once the menu is gone and the main window had its activation back.
        ProcessEvents(100);
        EXPECT_EQ(Workspace().Layout().ActiveGroup(), 1) << "the old group is still the active one";
        EXPECT_EQ(Workspace().ActiveSubWindow(), a);
        EXPECT_EQ(Program::MainFrame().ActiveScopeFrame(), a->widget());
        EXPECT_TRUE(a->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == a)
            << "the keyboard goes to " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        // The next window opens beside the moved one.
        QMdiSubWindow* next = OpenPicture(folder, QStringLiteral("next%1.png").arg(++opened));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->mdiArea(), a->mdiArea()) << "the new window opened into the old group";
        // Both back into the first group for the next case.
        for (QMdiSubWindow* window : {next, a})
            if (window->mdiArea() == Groups().value(1))
                RightClickTab(window, kMovePrevious);
        ASSERT_EQ(Groups().size(), 1);
    }
}

TEST_F(WorkspaceTest, TheWindowsDialogTilesEveryGroupInRowsOrInColumnsWithTitleBars)
{
    QMdiSubWindow* a = OpenPicture(folder, "a.png");
    QMdiSubWindow* b = OpenPicture(folder, "b.png");
    QMdiSubWindow* c = OpenPicture(folder, "c.png");
    ASSERT_TRUE(a && b && c);
    RightClickTab(c, kNewVertical);
    ASSERT_EQ(Groups().size(), 2);
    const auto geometries = [] {
        QList<QRect> rects;
        for (QMdiSubWindow* window : Workspace().SubWindowList())
            rects << window->geometry();
        return rects;
    };

    InWindowsDialog([](CMFCWindowsManagerDialogEx& dialog) {
        dialog.findChild<QPushButton*>(QString::number(kTileHorizontally))->click();
    });
    for (QMdiSubWindow* window : {a, b, c})
        EXPECT_TRUE(HasTitleBar(window)) << qPrintable(window->windowTitle()) << " has no title bar";
    const QList<QRect> rows = geometries();
    EXPECT_EQ(a->geometry().width(), b->geometry().width());
    EXPECT_LT(a->geometry().bottom(), b->geometry().top()) << "not in rows";

    InWindowsDialog([](CMFCWindowsManagerDialogEx& dialog) {
        dialog.findChild<QPushButton*>(QString::number(kTileVertically))->click();
    });
    for (QMdiSubWindow* window : {a, b, c})
        EXPECT_TRUE(HasTitleBar(window)) << qPrintable(window->windowTitle()) << " has no title bar";
    EXPECT_EQ(a->geometry().height(), b->geometry().height());
    EXPECT_LT(a->geometry().right(), b->geometry().left()) << "not in columns";
    EXPECT_NE(geometries(), rows);
    // The single window of the other group fills its group either way.
    EXPECT_EQ(c->geometry(), Groups()[1]->viewport()->rect());
}

// The faults a user met: after Tile or Cascade every window opened later came up
// as a bare title bar with its picture hidden, Cascade made every window one, and
// the tabs (with their menu and its group commands) never came back, not even
// after Close All.
TEST_F(WorkspaceTest, ArrangedGroupsTakeNewWindowsWholeAndGiveTheirTabsBackOnMaximizeOrWhenEmptied)
{
    constexpr int kCascade = 16926;
    struct Case
    {
        int button;
        const char* name;
    };
    const Case cases[] = {{kTileHorizontally, "tile horizontally"},
                          {kTileVertically, "tile vertically"},
                          {kCascade, "cascade"}};
    // Whole: a frame with its title bar and a picture of a fair share of the group.
    const auto whole = [](QMdiSubWindow* window) {
        const QSize space = window->mdiArea()->viewport()->size();
        return HasTitleBar(window) && window->widget()->isVisible() &&
               window->width() >= space.width() / 3 && window->height() >= space.height() / 3 &&
               window->mdiArea()->viewport()->rect().contains(window->geometry());
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMdiSubWindow* a = OpenPicture(folder, QStringLiteral("a%1.png").arg(opened));
        QMdiSubWindow* b = OpenPicture(folder, QStringLiteral("b%1.png").arg(opened));
        QMdiSubWindow* d = OpenPicture(folder, QStringLiteral("d%1.png").arg(opened++));
        ASSERT_TRUE(a && b && d);
        RightClickTab(d, kNewVertical);
        ASSERT_EQ(Groups().size(), 2);
        InWindowsDialog([&](CMFCWindowsManagerDialogEx& dialog) {
            dialog.findChild<QPushButton*>(QString::number(c.button))->click();
        });
        for (QMdiSubWindow* window : {a, b, d})
            EXPECT_TRUE(whole(window)) << qPrintable(window->windowTitle()) << " " << window->width() << "x"
                                       << window->height();
        if (c.button == kCascade)
            EXPECT_EQ(b->geometry().topLeft() - a->geometry().topLeft(),
                      QPoint(b->geometry().top() - a->geometry().top(), b->geometry().top() - a->geometry().top()))
                << "not a step down and to the right";

        // A window opened now joins its group's arrangement, whole.
        Workspace().Activate(a);
        QMdiSubWindow* e = OpenPicture(folder, QStringLiteral("e%1.png").arg(opened));
        ASSERT_TRUE(e);
        ProcessEvents(50);
        EXPECT_EQ(e->mdiArea(), Groups()[0]);
        for (QMdiSubWindow* window : {a, b, e})
            EXPECT_TRUE(whole(window)) << qPrintable(window->windowTitle()) << " " << window->width() << "x"
                                       << window->height();

        // Maximized from its title bar's menu, a window brings its group's tabs
        // back, and with them the tab menu and its group commands.
        QAction* maximize = nullptr;
        for (QAction* action : e->systemMenu()->actions())
            if (action->isVisible() && action->isEnabled() && action->text().remove(u'&') == QLatin1String("Maximize"))
                maximize = action;
        ASSERT_TRUE(maximize) << "the window's menu offers no Maximize";
        maximize->trigger();
        EXPECT_TRUE(WaitUntil([] { return Groups()[0]->viewMode() == QMdiArea::TabbedView; }, 2000));
        EXPECT_TRUE(e->isMaximized());
        EXPECT_EQ(Workspace().ActiveSubWindow(), e);
        EXPECT_EQ(GroupItems(RightClickTab(e)), (QStringList{kNewVertical, kMoveNext}));
        EXPECT_EQ(Groups()[1]->viewMode(), QMdiArea::SubWindowView) << "the other group keeps its arrangement";

        // Close All empties the groups: the next window comes up as a tab.
        ASSERT_TRUE(Program::Trigger(ID_WINDOW_CLOSE_ALL));
        ProcessEvents(50);
        ASSERT_EQ(Groups().size(), 1);
        EXPECT_EQ(Groups()[0]->viewMode(), QMdiArea::TabbedView);
        QMdiSubWindow* f = OpenPicture(folder, QStringLiteral("f%1.png").arg(opened));
        ASSERT_TRUE(f);
        ProcessEvents(50);
        EXPECT_TRUE(f->isMaximized());
        EXPECT_EQ(f->geometry(), Groups()[0]->viewport()->rect());
        EXPECT_FALSE(RightClickTab(f).isEmpty());
        ASSERT_TRUE(Program::Trigger(ID_WINDOW_CLOSE_ALL));
        ProcessEvents(50);
    }
}

// The folders-pane setting is on unless the user switched it off: View > Browse
// brings back the folders pane the user had closed.
TEST_F(WorkspaceTest, BrowseShowsTheClosedFoldersPaneWhileTheSettingIsAtItsDefault)
{
    ASSERT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AutoFoldersPane"), -1), -1)
        << "the profile is not a fresh one";
    CDockablePaneEx* folders = Program::MainFrame().Pane(kFoldersPane);
    ASSERT_TRUE(folders);
    if (!folders->isHidden())
        ASSERT_TRUE(Program::Trigger(ID_VIEW_FOLDERS_PANE));
    ASSERT_TRUE(folders->isHidden());
    ASSERT_TRUE(Program::Trigger(ID_VIEW_BROWSE));
    ProcessEvents(50);
    EXPECT_FALSE(folders->isHidden());
}

TEST_F(WorkspaceTest, AnAutoHiddenPaneSlidesOutFromItsEdgeTabWithItsTitle)
{
    CMainFrame& frame = Program::MainFrame();
    CAutoHideBars* bars = frame.AutoHideBars();
    ASSERT_TRUE(bars);
    CDockablePaneEx* histogram = frame.Pane(kHistogramPane);
    ASSERT_TRUE(histogram && histogram->IsAutoHide()) << "auto-hidden on a first run";
    QTabBar* bottom = bars->EdgeTabs(Qt::BottomDockWidgetArea);
    ASSERT_TRUE(bottom && bottom->isVisible());
    int tab = -1;
    for (int i = 0; i < bottom->count(); ++i)
        if (bottom->tabData(i).value<QObject*>() == histogram)
            tab = i;
    ASSERT_GE(tab, 0);
    EXPECT_EQ(bottom->tabText(tab), histogram->windowTitle());

    QTest::mouseMove(bottom, bottom->tabRect(tab).center());
    ASSERT_TRUE(WaitUntil([&] { return bars->SlidOutPane() == histogram; }, 3000));
    QFrame* panel = bars->Panel();
    ASSERT_TRUE(WaitUntil([&] { return panel->height() > 100; }, 3000));
    // The panel's caption names the pane, readable above its content.
    QLabel* title = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == histogram->windowTitle() && label->isVisible())
            title = label;
    QStringList labels;
    for (QLabel* label : panel->findChildren<QLabel*>())
        labels << QStringLiteral("'%1' %2 %3x%4+%5+%6")
                      .arg(label->text())
                      .arg(label->isVisible())
                      .arg(label->width())
                      .arg(label->height())
                      .arg(label->x())
                      .arg(label->y());
    ASSERT_TRUE(title) << "the slid-out pane shows no title: " << qPrintable(labels.join(u'|'));
    EXPECT_GE(title->height(), title->fontMetrics().height());
    EXPECT_TRUE(panel->rect().contains(title->geometry()));
    // In the window, over the workspace: the panes tabbed away or tucked in their
    // edge tabs (parked outside the window) do not stretch it.
    const QRect inWindow = frame.rect();
    EXPECT_TRUE(inWindow.contains(panel->geometry()))
        << panel->x() << "," << panel->y() << " " << panel->width() << "x" << panel->height();
    // The pane in sight on the left is the camera pane, or the folders pane when an
    // earlier test of this program brought it forward; the other is parked outside.
    const QWidget* inSight = nullptr;
    for (const auto id : {kCameraPane, kFoldersPane})
        if (const QWidget* pane = frame.Pane(id); pane && pane->isVisible() && inWindow.contains(pane->geometry()))
            inSight = pane;
    ASSERT_TRUE(inSight) << "no pane in sight on the left";
    EXPECT_EQ(panel->geometry().left(), inSight->geometry().left()) << "under the pane in sight";
    EXPECT_EQ(panel->geometry().right(), frame.centralWidget()->geometry().right());
    ASSERT_TRUE(histogram->Content());
    EXPECT_GE(histogram->Content()->geometry().top(), title->geometry().bottom()) << "the content covers the title";

    bars->SlideBack();
    ProcessEvents(50);
    EXPECT_FALSE(panel->isVisible());
}

// The restart: a first run of the program, in a process of its own, arranges the
// workspace and quits; this process then starts the program on the settings that
// run left.
using WorkspaceRestartTest = OrdinaryRestartTest;

TEST_F(WorkspaceRestartTest, GroupsAndAutoHiddenPanesComeBackAfterARestart)
{
    CMainFrame& frame = Program::MainFrame();
    if (IsFirstRun()) {
        // The first run: pictures in two groups side by side, the camera pane
        // auto-hidden, then the main window closed.
        const QString pictures = FirstRunFolder();
        for (const char* name : {"left1.png", "left2.png", "right.png"})
            ASSERT_TRUE(OpenPicture(pictures, QString::fromLatin1(name)));
        RightClickTab(Workspace().ActiveSubWindow(), kNewVertical);
        ASSERT_EQ(Groups().size(), 2);
        ASSERT_TRUE(frame.Pane(kCameraPane));
        frame.Pane(kCameraPane)->SetAutoHide(true);
        ProcessEvents(50);
        ASSERT_TRUE(frame.AutoHideBars()->EdgeTabs(Qt::LeftDockWidgetArea)->isVisible());
        ASSERT_TRUE(frame.close()) << "the program did not quit";
        ASSERT_TRUE(EndFirstRun());
        return;
    }

    ProcessEvents(100);
    ASSERT_EQ(Groups().size(), 2) << "the groups did not come back";
    EXPECT_EQ(Workspace().Splitter()->orientation(), Qt::Horizontal);
    const auto titles = [](QMdiArea* area) {
        QStringList names;
        for (QMdiSubWindow* window : area->subWindowList())
            names << window->windowTitle();
        return names;
    };
    EXPECT_EQ(titles(Groups()[0]), (QStringList{"left1.png", "left2.png"}));
    EXPECT_EQ(titles(Groups()[1]), QStringList{"right.png"});
    for (QMdiArea* group : Groups())
        EXPECT_TRUE(group->currentSubWindow() && group->currentSubWindow()->isMaximized());
    ASSERT_TRUE(frame.Pane(kCameraPane));
    EXPECT_TRUE(frame.Pane(kCameraPane)->IsAutoHide());
    EXPECT_TRUE(frame.AutoHideBars()->EdgeTabs(Qt::LeftDockWidgetArea)->isVisible());
    EXPECT_TRUE(frame.Pane(kHistogramPane)->IsAutoHide());
}

// The fault a user met: on the second start of a fresh profile the left pane came
// back narrowed, its captions cut, and the bottom edge's tabs of the auto-hidden
// panes squeezed to a sliver with scroll arrows. The window, its panes and the
// edge tabs come back as the first run left them.
TEST_F(WorkspaceRestartTest, ThePanesComeBackAtTheSizesTheFirstRunLeftThem)
{
    CMainFrame& frame = Program::MainFrame();
    // What the user sees of the layout, by the same names in both runs.
    const auto measures = [&frame] {
        QMap<QString, int> m;
        m["window width"] = frame.width();
        m["window height"] = frame.height();
        m["camera pane width"] = frame.Pane(kCameraPane)->width();
        m["workspace width"] = frame.centralWidget()->width();
        m["workspace height"] = frame.centralWidget()->height();
        QTabBar* bottom = frame.AutoHideBars()->EdgeTabs(Qt::BottomDockWidgetArea);
        m["bottom edge tabs"] = bottom->count();
        m["bottom edge tabs shown whole"] = bottom->isVisible() && bottom->width() >= bottom->sizeHint().width();
        return m;
    };
    const QString record = FirstRunFolder() + QStringLiteral("/measures.txt");
    if (IsFirstRun()) {
        // A fresh profile: a picture opened, then the program closed.
        ASSERT_TRUE(OpenPicture(FirstRunFolder(), QStringLiteral("picture.png")));
        ProcessEvents(100);
        const QMap<QString, int> first = measures();
        EXPECT_EQ(first["bottom edge tabs"], 3);
        EXPECT_EQ(first["bottom edge tabs shown whole"], 1);
        QFile out(record);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            out.write(QStringLiteral("%1=%2\n").arg(it.key()).arg(it.value()).toUtf8());
        out.close();
        ASSERT_TRUE(frame.close()) << "the program did not quit";
        ASSERT_TRUE(EndFirstRun());
        return;
    }

    QFile in(record);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, int> first;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (const int eq = line.indexOf('='); eq > 0)
            first[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toInt();
    ProcessEvents(100);
    const QMap<QString, int> second = measures();
    ASSERT_FALSE(first.isEmpty());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_EQ(second.value(it.key(), -1), it.value()) << qPrintable(it.key());
}

} // namespace
