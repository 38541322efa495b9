// The main window's workspace as a user arranges it: tab groups made and emptied
// from the tab menu, Window > Windows... tiling, panes auto-hidden as edge tabs
// that slide out, and the arrangement kept over a restart.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "app/WindowsManagerDialog.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"
#include "ui/AutoHideBars.h"
#include "ui/DockablePaneEx.h"
#include "ui/MdiTabGroups.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ViewLoader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Ids passed to frame->Pane(). The tests look for the histogram's edge tab at the bottom and for
// the camera's at the left, and the left edge must show no tabs until the camera pane is hidden.
constexpr UINT kHistogramPane = 505;
constexpr UINT kCameraPane = 407;

// Builds a fresh main window for each test over an emptied Workspace section. A test opens
// pictures with OpenImage, drives the tab menu with RightClickTab and then reads the groups back
// through Areas. The popup shower set in StartFrame and RightClickTab work together through shown
// and choose: one leaves the wanted item, the other triggers it and reports the texts. StartFrame
// and EndFrame stand apart from SetUp and TearDown so that a test can restart the window and keep
// what was stored.
class TabGroupsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The menu texts are compared in English, so the language is set before the frame is
        // built.
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The section is cleared here and not in StartFrame, because a restart inside a test must
        // still find the stored arrangement.
        AppProfile().DeleteSection("Workspace");
        StartFrame();
    }
    void TearDown() override
    {
        // The frame goes before the section is deleted, so nothing it stores while closing down is
        // left for the next test.
        EndFrame();
        AppProfile().DeleteSection("Workspace");
    }
    // Returns void because the ASSERT macros inside need it. The frame gets its size before the
    // docking layout is restored and shown, so the panes are laid out within 1200 by 800.
    void StartFrame()
    {
        frame = std::make_unique<CMainFrame>(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings());
        theApp.SetMainWindow(frame.get());
        ASSERT_TRUE(frame->LoadFrame(128));
        // The tab menu as it would pop up: its items, and the one the user picks.
        frame->SetPopupShower([this](QMenu& menu, const QPoint&) {
            // Cleared for each menu, so the list holds the items of the latest one and not a sum
            // of several.
            shown.clear();
            for (QAction* action : menu.actions()) {
                shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
                // The whole text must match, the ampersand included. The loop runs over a copy of
                // the action list, so a triggered item may rearrange windows while the remaining
                // texts are still collected.
                if (!choose.isEmpty() && action->text() == choose)
                    action->trigger();
            }
            // A choice serves one menu; without this the next plain right click would pick the
            // same item again.
            choose.clear();
        });
        frame->resize(1200, 800);
        frame->RestoreDockingLayout();
        frame->show();
        // Visibility, focus and geometry are checked later, and they mean something only once the
        // window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ProcessEvents();
    }
    void EndFrame()
    {
        // Lets TearDown call this even when no frame was made or it has already gone.
        if (!frame)
            return;
        // Deleted and not closed: a deleted window gets no close event, so an unsaved picture
        // raises no question here.
        for (QMdiSubWindow* child : frame->TabGroups()->SubWindowList())
            delete child;
        // Work queued by the deletions runs while the frame it may refer to still exists.
        ProcessEvents();
        frame.reset();
        velcor_fini();
        theApp.SetMainWindow(nullptr);
        theApp.OpenViewList.clear();
    }
    // Opens an untitled 64 by 48 picture through the frame, so it lands in whichever group is
    // active. What comes back is the MDI sub window around the image frame; that is why tests
    // compare ActiveScopeFrame() with widget() and not with the returned pointer.
    QMdiSubWindow* OpenImage()
    {
        auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame([&] { return CImageFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true));
        child->View()->Loader().InitImage(DibHandle(DibCreate(64, 48, 24)), QByteArray(), 1, 1, QString(), nullptr, false,
                                 0.0);
        ProcessEvents();
        return qobject_cast<QMdiSubWindow*>(child->parentWidget());
    }
    // A right click on the tab of `window`; picks `item` from the menu when given.
    QStringList RightClickTab(QMdiSubWindow* window, const QString& item = QString())
    {
        QMdiArea* area = window->mdiArea();
        QTabBar* tabs = area->findChild<QTabBar*>();
        // An ASSERT cannot be used in a function that returns a value, so a missing tab bar is
        // recorded as a failure and an empty list goes back.
        EXPECT_TRUE(tabs);
        if (!tabs)
            return {};
        // The list comes in creation order by default, which is taken as the order of the tabs. It
        // must be the window's own area, since an index counts within one group.
        const int index = int(area->subWindowList().indexOf(window));
        const QPoint at = tabs->tabRect(index).center();
        // If no menu pops up, the result is then empty and not the list from an earlier click.
        shown.clear();
        choose = item;
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
        // sendEvent delivers at once, so a chosen item has been triggered by the time it returns;
        // the event loop then settles the layout that follows.
        QCoreApplication::sendEvent(tabs, &event);
        ProcessEvents();
        return shown;
    }
    // Ask again after each menu pick: groups come and go, and a list kept from before may name an
    // area that no longer exists.
    QList<QMdiArea*> Areas() const { return frame->TabGroups()->Areas(); }

    std::unique_ptr<CMainFrame> frame;
    QStringList shown;
    // Text of the item to trigger in the next menu; empty picks nothing.
    QString choose;
};

// These texts serve both for picking an item and for finding it, so they must equal the menu's
// texts to the letter, mnemonic marks included.
const QString kNewHorizontal = QStringLiteral("New &Horizontal Tab Group");
const QString kNewVertical = QStringLiteral("New &Vertical Tab Group");
const QString kMoveNext = QStringLiteral("Move to Ne&xt Tab Group");
const QString kMovePrevious = QStringLiteral("Move to P&revious Tab Group");

// Every group shows its current window filling the group, the way one tab of a
// tabbed view shows; a window left in its small frame shows no picture.
void ExpectEveryGroupFilled(const QList<QMdiArea*>& areas)
{
    for (int g = 0; g < areas.size(); ++g) {
        QMdiSubWindow* current = areas[g]->currentSubWindow();
        // Stops here for a group without a current window, as the checks below use the pointer.
        ASSERT_TRUE(current) << "group " << g;
        EXPECT_EQ(areas[g]->viewMode(), QMdiArea::TabbedView) << "group " << g;
        EXPECT_TRUE(current->isVisible()) << "group " << g;
        EXPECT_TRUE(current->isMaximized()) << "group " << g;
        // A sub window's geometry is relative to the viewport, so it can be compared with the
        // viewport's own rectangle directly.
        EXPECT_EQ(current->geometry(), areas[g]->viewport()->rect()) << "group " << g;
    }
}

// Keeps just the four group items, in the fixed order of this list and not in menu order, so other
// menu entries do not disturb a comparison.
QStringList GroupItems(const QStringList& menu)
{
    QStringList items;
    for (const QString& text : {kNewHorizontal, kNewVertical, kMoveNext, kMovePrevious})
        if (menu.contains(text))
            items << text;
    return items;
}

TEST_F(TabGroupsTest, TheTabMenuMakesGroupsSideBySideAndNewWindowsJoinTheActiveOne)
{
    QMdiSubWindow* a = OpenImage();
    EXPECT_EQ(GroupItems(RightClickTab(a)), QStringList()) << "one window has nowhere to go";
    QMdiSubWindow* before1 = OpenImage();
    QMdiSubWindow* before2 = OpenImage();
    QMdiSubWindow* b = OpenImage();
    const QStringList menu = RightClickTab(b);
    EXPECT_EQ(GroupItems(menu), (QStringList{kNewHorizontal, kNewVertical}));
    EXPECT_NE(menu.last(), QStringLiteral("-"));

    RightClickTab(b, kNewVertical);
    ASSERT_EQ(Areas().size(), 2);
    EXPECT_EQ(Areas()[0]->subWindowList(), (QList<QMdiSubWindow*>{a, before1, before2}));
    ExpectEveryGroupFilled(Areas());
    EXPECT_EQ(b->mdiArea(), Areas()[1]);
    EXPECT_EQ(a->mdiArea(), Areas()[0]);
    // A splitter's orientation is the direction its widgets are lined up in, so a vertical tab
    // group goes with Qt::Horizontal.
    EXPECT_EQ(frame->TabGroups()->Splitter()->orientation(), Qt::Horizontal) << "side by side";
    EXPECT_LT(Areas()[0]->geometry().right(), Areas()[1]->geometry().left());
    EXPECT_EQ(Areas()[0]->geometry().top(), Areas()[1]->geometry().top());
    EXPECT_EQ(frame->ActiveScopeFrame(), b->widget());
    // Alone in the last group, b can neither split off a new group nor move on to a next one.
    EXPECT_EQ(GroupItems(RightClickTab(b)), QStringList{kMovePrevious});

    // A new window opens into the active group; the first group offers only the
    // same alignment again and the way to the next group.
    QMdiSubWindow* c = OpenImage();
    EXPECT_EQ(c->mdiArea(), Areas()[1]);
    ExpectEveryGroupFilled(Areas());
    // The second group now holds b and c, so splitting is offered again, but only in the alignment
    // already in use.
    EXPECT_EQ(GroupItems(RightClickTab(c)), (QStringList{kNewVertical, kMovePrevious}));
    EXPECT_EQ(GroupItems(RightClickTab(a)), (QStringList{kNewVertical, kMoveNext}))
        << "the click made the first group active";
    EXPECT_EQ(frame->ActiveScopeFrame(), a->widget());
    // MdiClient() follows the active group, so the next picture opens there.
    EXPECT_EQ(frame->MdiClient(), Areas()[0]);
    QMdiSubWindow* d = OpenImage();
    EXPECT_EQ(d->mdiArea(), Areas()[0]);
    // Four windows from the start plus c and d, counted over both groups.
    EXPECT_EQ(frame->TabGroups()->SubWindowList().size(), 6);
    ExpectEveryGroupFilled(Areas());
}

// A window moved into another group, and the group it left, fill their groups
// still when the groups' shares change (the splitter dragged, the main window
// resized).
TEST_F(TabGroupsTest, MovedWindowsStillFillTheirGroupsWhenTheGroupsShareChanges)
{
    QMdiSubWindow* a = OpenImage();
    QMdiSubWindow* b = OpenImage();
    QMdiSubWindow* c = OpenImage();
    QSplitter* splitter = frame->TabGroups()->Splitter();
    // Gives the first group a percentage of the width and the second the remainder, so rounding
    // loses no pixel: 30 percent of 1101 is 330, leaving 771. It expects exactly two groups.
    const auto share = [&](int percentOfFirst) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        splitter->setSizes({total * percentOfFirst / 100, total - total * percentOfFirst / 100});
        ProcessEvents();
    };
    RightClickTab(c, kNewVertical);
    ASSERT_EQ(Areas().size(), 2);
    for (int percent : {30, 70}) {
        share(percent);
        // Names the percentage in failures reported from inside the helper.
        SCOPED_TRACE(percent);
        ExpectEveryGroupFilled(Areas());
    }
    // Into the other group, beside the window there.
    RightClickTab(a, kMoveNext);
    ASSERT_EQ(a->mdiArea(), Areas()[1]);
    for (int percent : {60, 25}) {
        share(percent);
        SCOPED_TRACE(percent);
        ExpectEveryGroupFilled(Areas());
    }
    // Groups are now [b] and [c, a]: b must fill its group although the window beside it left.
    EXPECT_EQ(Areas()[0]->subWindowList(), QList<QMdiSubWindow*>{b});
}

TEST_F(TabGroupsTest, AnEmptiedGroupGoesAndClosingTheActiveGroupsLastWindowActivatesTheNext)
{
    QMdiSubWindow* a = OpenImage();
    QMdiSubWindow* b = OpenImage();
    QMdiSubWindow* c = OpenImage();
    RightClickTab(c, kNewHorizontal);
    ASSERT_EQ(Areas().size(), 2);
    EXPECT_EQ(frame->TabGroups()->Splitter()->orientation(), Qt::Vertical) << "one above the other";
    RightClickTab(c, kMovePrevious);
    EXPECT_EQ(Areas().size(), 1) << "the group emptied by the move is gone";
    EXPECT_EQ(c->mdiArea(), Areas()[0]);
    EXPECT_EQ(frame->ActiveScopeFrame(), c->widget());
    EXPECT_EQ(GroupItems(RightClickTab(c)), (QStringList{kNewHorizontal, kNewVertical}))
        << "one group again takes either alignment";

    // Groups [a, c] and [b]; the first group's windows close one by one.
    RightClickTab(b, kNewVertical);
    ASSERT_EQ(Areas().size(), 2);
    // No item is picked; the click alone makes a and its group active, which the closing steps
    // below start from.
    RightClickTab(a);
    ASSERT_EQ(frame->ActiveScopeFrame(), a->widget());
    // The pictures were never saved: each close asks, and the answer keeps none.
    MessageBoxRecorder boxes(IDNO);
    a->close();
    ProcessEvents();
    EXPECT_EQ(Areas().size(), 2);
    EXPECT_EQ(frame->ActiveScopeFrame(), c->widget()) << "the group's other window";
    c->close();
    ProcessEvents();
    ASSERT_EQ(Areas().size(), 1);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(frame->TabGroups()->ActiveSubWindow(), b) << "the next group's window is active";
    EXPECT_EQ(frame->ActiveScopeFrame(), b->widget());
}

TEST_F(TabGroupsTest, TheWindowsDialogTilesInRowsAndInColumns)
{
    for (int i = 0; i < 3; ++i)
        OpenImage();
    // Shown without a modal loop, so the test itself can press the buttons, found by their command
    // id as object name.
    CMFCWindowsManagerDialogEx dialog(frame->TabGroups(), frame.get());
    dialog.show();
    // Reads the rectangles in window list order, which is also the order expected from top to
    // bottom and from left to right.
    const auto geometries = [this] {
        QList<QRect> rects;
        for (QMdiSubWindow* window : frame->TabGroups()->SubWindowList())
            rects << window->geometry();
        return rects;
    };
    dialog.findChild<QPushButton*>(QString::number(CMFCWindowsManagerDialogEx::kTileHorizontallyId))->click();
    ProcessEvents();
    // Without the tab strip the windows have the whole area.
    const QRect area = Areas()[0]->viewport()->rect();
    QList<QRect> rows = geometries();
    ASSERT_EQ(rows.size(), 3);
    for (const QRect& r : rows) {
        EXPECT_EQ(r.left(), area.left());
        EXPECT_EQ(r.width(), area.width());
        // One pixel is allowed for rounding: in an area 700 high the share is 233, and a row of
        // 234 still passes.
        EXPECT_LE(r.height(), area.height() / 3 + 1);
    }
    // QRect::bottom() is the last row inside the rectangle, so a strict comparison proves there is
    // no overlap even when windows touch.
    EXPECT_LT(rows[0].bottom(), rows[1].top());
    EXPECT_LT(rows[1].bottom(), rows[2].top());

    dialog.findChild<QPushButton*>(QString::number(CMFCWindowsManagerDialogEx::kTileVerticallyId))->click();
    ProcessEvents();
    const QList<QRect> columns = geometries();
    for (const QRect& r : columns) {
        EXPECT_EQ(r.top(), area.top());
        EXPECT_EQ(r.height(), area.height());
        EXPECT_LE(r.width(), area.width() / 3 + 1);
    }
    EXPECT_LT(columns[0].right(), columns[1].left());
    EXPECT_LT(columns[1].right(), columns[2].left());
}

TEST_F(TabGroupsTest, AnAutoHiddenPaneIsAnEdgeTabThatSlidesOutAndBack)
{
    CAutoHideBars* bars = frame->AutoHideBars();
    ASSERT_TRUE(bars);
    CDockablePaneEx* histogram = frame->Pane(kHistogramPane);
    ASSERT_TRUE(histogram->IsAutoHide()) << "auto-hidden on a first run";
    QTabBar* bottom = bars->EdgeTabs(Qt::BottomDockWidgetArea);
    ASSERT_TRUE(bottom->isVisible());
    QStringList titles;
    for (int i = 0; i < bottom->count(); ++i)
        titles << bottom->tabText(i);
    ASSERT_TRUE(titles.contains(histogram->windowTitle())) << titles.join('|').toStdString();
    EXPECT_FALSE(bars->EdgeTabs(Qt::LeftDockWidgetArea)->isVisible());
    EXPECT_EQ(histogram->height(), 0) << "the pane gives up its place";

    // Hovering over its tab slides the pane out with its content.
    const QPoint tab = bottom->tabRect(int(titles.indexOf(histogram->windowTitle()))).center();
    QTest::mouseMove(bottom, tab);
    ProcessEvents();
    ASSERT_EQ(bars->SlidOutPane(), histogram);
    QFrame* panel = bars->Panel();
    ASSERT_TRUE(histogram->Content());
    // While slid out, the content is a child of the panel, not of its pane; it has to go back when
    // the panel closes.
    EXPECT_EQ(histogram->Content()->parentWidget(), panel);
    EXPECT_TRUE(histogram->Content()->isVisible());
    // The panel grows over time, so its height is polled before its position is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->height() > 100; }));
    EXPECT_EQ(panel->geometry().bottom(), frame->centralWidget()->geometry().bottom()) << "from the bottom edge";

    // A click gives it the focus; the focus going elsewhere slides it back.
    QTest::mouseClick(bottom, Qt::LeftButton, {}, tab);
    ProcessEvents();
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == panel);
    QMdiSubWindow* window = OpenImage();
    window->widget()->setFocus();
    ProcessEvents();
    EXPECT_EQ(bars->SlidOutPane(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(histogram->Content()->parentWidget(), histogram) << "the content is back in its pane";
    EXPECT_FALSE(histogram->Content()->isVisible());

    // Pinned from the panel, the pane takes its place again and its tab goes.
    bars->SlideOut(histogram, true);
    panel->findChild<QToolButton*>("autoHidePanelPin")->click();
    ProcessEvents();
    EXPECT_FALSE(histogram->IsAutoHide());
    EXPECT_GT(histogram->height(), 50);
    EXPECT_TRUE(histogram->Content()->isVisible());
    // Other panes may still have tabs on this edge, so titles are compared instead of expecting an
    // empty bar.
    for (int i = 0; i < bottom->count(); ++i)
        EXPECT_NE(bottom->tabText(i), histogram->windowTitle());
}

TEST_F(TabGroupsTest, GroupsAndAutoHiddenPanesComeBackAfterARestart)
{
    // Lives until the test ends, because the pictures are opened again from these paths after the
    // restart.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    for (const char* name : {"left1.bmp", "left2.bmp", "right.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        DibHandle image(DibCreate(40, 30, 24));
        ImageFileInfo info;
        ClearImageFileInfo(info);
        ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        ASSERT_TRUE(theApp.OpenImageFile(path));
        paths << path;
    }
    ProcessEvents();
    // The picture opened last is the active one, so right.bmp moves out and the two left pictures
    // stay in the first group.
    RightClickTab(frame->TabGroups()->ActiveSubWindow(), kNewVertical);
    ASSERT_EQ(Areas().size(), 2);
    frame->Pane(kCameraPane)->SetAutoHide(true);
    ProcessEvents();
    QCloseEvent close;
    // The close event is sent while the groups still stand; EndFrame deletes the windows, and
    // after that there is no arrangement left to keep.
    QCoreApplication::sendEvent(frame.get(), &close);
    ASSERT_TRUE(close.isAccepted());
    EndFrame();

    StartFrame();
    // StartFrame restores the docking layout but not the groups, so this separate call must follow
    // it.
    frame->RestoreTabGroups();
    ProcessEvents();
    ASSERT_EQ(Areas().size(), 2);
    EXPECT_EQ(frame->TabGroups()->Splitter()->orientation(), Qt::Horizontal);
    const auto titles = [](QMdiArea* area) {
        QStringList names;
        for (QMdiSubWindow* window : area->subWindowList())
            names << window->windowTitle();
        return names;
    };
    EXPECT_EQ(titles(Areas()[0]), (QStringList{"left1.bmp", "left2.bmp"}));
    EXPECT_EQ(titles(Areas()[1]), QStringList{"right.bmp"});
    EXPECT_TRUE(frame->Pane(kCameraPane)->IsAutoHide());
    EXPECT_TRUE(frame->AutoHideBars()->EdgeTabs(Qt::LeftDockWidgetArea)->isVisible());

    // Back to one group, the next start opens nothing again.
    RightClickTab(Areas()[1]->subWindowList().first(), kMovePrevious);
    ASSERT_EQ(Areas().size(), 1);
    QCloseEvent again;
    QCoreApplication::sendEvent(frame.get(), &again);
    ASSERT_TRUE(again.isAccepted());
    EndFrame();
    StartFrame();
    frame->RestoreTabGroups();
    ProcessEvents();
    // The files are still on disk, so an empty list cannot come from pictures that failed to open.
    EXPECT_TRUE(frame->TabGroups()->SubWindowList().isEmpty());
}

} // namespace
