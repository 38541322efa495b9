// The main window of both editions: its bars and panes, the saved docking layout,
// the Help menu, the close rules and the hot keys.

#include "core/BrandInfo.h"
#include "core/CaptureDeviceList.h"
#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "app/StatusLayouts.h"
#include "browse/BrowseHost.h"
#include "browse/FoldersPane.h"
#include "camera/CameraPane.h"
#include "counting/results/CountResultPane.h"
#include "histogram/HistogramPane.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/MeasureChange.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/LayerList.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/panes/PropertyPane.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DockablePaneEx.h"
#include "ui/ToolBarEx.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewFullScreen.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <set>

namespace {

// Sends the frame a close request; true when it closed.
bool TryClose(CMainFrame& frame)
{
    // Sent straight to the frame, the event bypasses QWidget::close(), so Qt neither hides nor
    // deletes the frame and the test can still examine it. Events start out accepted, so the
    // result is false only when a handler ignores this one.
    QCloseEvent event;
    QCoreApplication::sendEvent(&frame, &event);
    return event.isAccepted();
}

// Keeps the bar's order and leaves out actions that have no menu. Hidden drop-downs are listed
// too, because visibility is not looked at.
QStringList DropDownNames(QMenuBar* bar)
{
    QStringList names;
    for (const QAction* action : bar->actions())
        if (action->menu())
            names << action->menu()->objectName();
    return names;
}

// Gives the ids in menu order, so comparing with a vector checks both which entries show and how
// they are arranged.
std::vector<UINT> ShownCommands(const QMenu* menu)
{
    std::vector<UINT> ids;
    for (const QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            ids.push_back(CommandRouter::CommandId(action));
    return ids;
}

// Asks for a fixed list of ids, so a pane with an id outside that list does not appear in the
// result. A new pane needs its id added here before the tests can notice it.
std::set<UINT> PaneIds(const CMainFrame& frame)
{
    std::set<UINT> ids;
    for (UINT id : {407u, 420u, 421u, 489u, 505u, 520u, 535u, 541u})
        if (frame.Pane(id))
            ids.insert(id);
    return ids;
}

// The title of the current tab of the tabbed panes that include `pane`.
QString CurrentTabOf(const CMainFrame& frame, const CDockablePaneEx* pane)
{
    // Qt's tab bars carry no pointer to the dock widgets behind them, so the bar is found by the
    // pane's title. This needs titles that no other tab shares. The result is empty when the pane
    // is not tabbed with another.
    for (const QTabBar* tabs : frame.findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == pane->windowTitle())
                return tabs->tabText(tabs->currentIndex());
    return {};
}

// A frame that, as at exit, lets the capture library go before it goes itself.
struct FrameDeleter
{
    // The application's pointer is cleared only if it still names this frame, so a frame
    // registered later keeps its place. It is cleared before the delete, so the application is not
    // left holding a dangling pointer.
    void operator()(CMainFrame* frame) const
    {
        velcor_fini();
        if (AppMainWindow() == frame)
            theApp.SetMainWindow(nullptr);
        delete frame;
    }
};
using FramePtr = std::unique_ptr<CMainFrame, FrameDeleter>;

class MainFrameTest : public testing::Test
{
protected:
    // Puts the state shared by the whole program back to a known start: English texts, an empty
    // measurement context, no stored workspace and the ordinary brand. Without this a test would
    // depend on which ones ran before it.
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The frames here are made without start-up, whose measurement module
        // would lay the columns out in the language just loaded.
        theApp.Measurement() = MeasurementContext();
        AppProfile().DeleteSection("Workspace");
        UseBrand(false);
    }

    // Frames held by a test's local variables are gone by the time this runs. What remains is
    // global: the queues that the closing test fills with null jobs, the brand lists, and the
    // language that the help test switches to German.
    void TearDown() override
    {
        theApp.SetMainWindow(nullptr);
        theApp.OpenViewList.clear();
        theApp.SaveQueue.clear();
        theApp.VideoQueue.clear();
        UseBrand(false);
        parlo_init(SourceDir() + "/res/parlo", "en");
    }

    // The names of a development brand file; the edition it names.
    static Edition UseBrand(bool astronomy)
    {
        QFile xml(SourceDir() + (astronomy ? "/tools/brandfile/dev/calpenor.xml" : "/tools/brandfile/dev/norvane.xml"));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
        const BrandOutcome brand = ReadBrandXml(xml.readAll());
        EXPECT_TRUE(brand.message.isEmpty()) << qPrintable(brand.message);
        Brand() = brand.info;
        // The cast selects the assignment of the BrandLists base, so only the lists that come from
        // the brand file are replaced and the rest of the application object stays as it is. Lists
        // a test set by hand are lost here, so it must set them after the last UseBrand.
        static_cast<BrandLists&>(theApp) = brand.lists;
        return brand.astronomy ? Edition::Astronomy : Edition::Ordinary;
    }

    // A frame of the edition, made as start-up makes it.
    static FramePtr Load(Edition edition = Edition::Ordinary, CMainFrame* made = nullptr)
    {
        // A frame passed as made belongs to the returned pointer from here on. The edition
        // argument then chooses only the resource loaded, 129 for astronomy and 128 otherwise,
        // because such a frame already got its own edition in its constructor. The application
        // learns of the frame first, then its contents are loaded, and the saved layout is applied
        // last.
        FramePtr frame(made ? made : new CMainFrame(theApp.Sdks(), edition, theApp.Settings()));
        theApp.SetMainWindow(frame.get());
        EXPECT_TRUE(frame->LoadFrame(edition == Edition::Astronomy ? 129 : 128));
        frame->RestoreDockingLayout();
        return frame;
    }
};

// Runs the same checks for both editions from a table. Each round's frame is destroyed at the end
// of the loop body, before the next brand is read, so no two frames share the global commands and
// registrations.
TEST_F(MainFrameTest, EachEditionHasItsMenusBarsAndPanes)
{
    struct EditionCase
    {
        bool astronomy;
        QString title;
        QStringList dropDowns;
        std::set<UINT> panes;
    } editions[] = {
        {false, "Norvane",
         {"menu_file", "menu_edit", "menu_view", "menu_capture", "menu_setup", "menu_image", "menu_process",
          "menu_layer", "menu_measurements", "menu_options", "menu_window", "menu_help"},
         {407, 420, 421, 489, 505, 520, 535, 541}},
        {true, "Calpenor",
         {"menu_file", "menu_edit", "menu_view", "menu_capture", "menu_setup", "menu_image", "menu_process",
          "menu_options", "menu_browse", "menu_window", "menu_help"},
         {407, 420, 421, 505}},
    };
    for (const EditionCase& e : editions) {
        SCOPED_TRACE(e.title.toStdString());
        // UseBrand is evaluated before Load is entered, so the frame is built with the new brand
        // already in place and takes its title from it.
        const auto frame = Load(UseBrand(e.astronomy));
        EXPECT_EQ(frame->windowTitle(), e.title);

        QMenuBar* bar = frame->menuBar();
        EXPECT_EQ(DropDownNames(bar), e.dropDowns);
        if (e.astronomy) {
            // The astronomy bar has eleven drop-downs, so index 10 is the last one.
            EXPECT_EQ(DropDownNames(bar).indexOf("menu_help"), 10) << "the Help menu's place";
        }
        QMenu* window = bar->findChild<QMenu*>("menu_window");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ShownCommands(window),
                  (std::vector<UINT>{ID_WINDOW_ACTIVATE_VIDEO, ID_WINDOW_CLOSE_ALL, ID_WINDOW_MANAGER,
                                     ID_WINDOW_RESET_LAYOUT}))
            << "only handled commands show";
        // The last entry is taken from all the actions, hidden ones included, so this also shows
        // that no hidden command follows the reset entry.
        EXPECT_EQ(window->actions().back()->text(), "&Reset Window Layout");

        EXPECT_EQ(PaneIds(*frame), e.panes);
        ASSERT_NE(frame->Pane(407), nullptr);
        EXPECT_EQ(frame->Pane(407)->windowTitle(), "Camera");
        EXPECT_EQ(frame->dockWidgetArea(frame->Pane(505)), Qt::BottomDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(frame->Pane(421)), Qt::LeftDockWidgetArea);

        ASSERT_NE(frame->MainToolBar(), nullptr);
        EXPECT_EQ(frame->toolBarArea(frame->MainToolBar()), Qt::TopToolBarArea);
        const QList<QAction*> buttons = frame->MainToolBar()->actions();
        // Goes through the bar from left to right and remembers whether a visible button has been
        // passed. For a button, a separator and a button, the separator at index 1 has shownBefore
        // set by index 0 and finds index 2 in the search to its right, so it passes. With nothing
        // visible on one side, it fails.
        bool shownBefore = false;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QAction* button = buttons[i];
            if (!button->isSeparator()) {
                // Visibility has to match the handler in both directions: a button without a
                // handler must be hidden, and one with a handler must not be.
                EXPECT_EQ(button->isVisible(), HasCommandHandler(CommandRouter::CommandId(button)))
                    << "button " << CommandRouter::CommandId(button);
                shownBefore = shownBefore || button->isVisible();
                continue;
            }
            if (!button->isVisible())
                continue;
            const bool shownAfter = std::any_of(buttons.begin() + i + 1, buttons.end(), [](const QAction* a) {
                return !a->isSeparator() && a->isVisible();
            });
            EXPECT_TRUE(shownBefore && shownAfter) << "a separator with no button beside it at " << i;
            EXPECT_FALSE(buttons[i - 1]->isSeparator() && buttons[i - 1]->isVisible()) << "two separators at " << i;
        }
        EXPECT_EQ(frame->MainToolBar()->windowTitle(), "Toolbar");
        // The status pane's widget is found through its object name, which is the pane id written
        // as a decimal number.
        ASSERT_NE(frame->statusBar()->findChild<QWidget*>(QString::number(kDefaultPaneId)), nullptr) << "the default status pane";
    }
}

// The two editions are loaded one after the other, and the inner block destroys the ordinary frame
// before the astronomy frame is made.
TEST_F(MainFrameTest, OnlyTheAstronomyToolbarKeepsThePauseImages)
{
    {
        SCOPED_TRACE("ordinary edition: no pause buttons, nothing removed");
        const auto frame = Load();
        // An index of -1 stands for no image; a real index starts at 0, which is why the astronomy
        // checks below ask for at least 0.
        EXPECT_EQ(frame->ToolbarBoxes().PauseImage(), -1);
        EXPECT_EQ(frame->ToolbarBoxes().ResumeImage(), -1);
        // The table's buttons and the customise button at the end.
        EXPECT_EQ(frame->MainToolBar()->actions().size(),
                  qsizetype(FindToolbarResource(128)->commands.size()) + 1);
    }
    const auto frame = Load(UseBrand(true));
    const QList<QAction*> buttons = frame->MainToolBar()->actions();
    // Without the resume button, with the customise button.
    EXPECT_EQ(buttons.size(), qsizetype(FindToolbarResource(129)->commands.size()) - 1 + 1);
    EXPECT_TRUE(buttons.contains(AppCommands().Action(ID_VIDEO_PAUSE)));
    EXPECT_FALSE(buttons.contains(AppCommands().Action(ID_VIDEO_RESUME))) << "the resume button is taken off";
    const MainToolbarBoxes& boxes = frame->ToolbarBoxes();
    ASSERT_GE(boxes.PauseImage(), 0);
    ASSERT_GE(boxes.ResumeImage(), 0);
    EXPECT_NE(boxes.PauseImage(), boxes.ResumeImage());
    // Equal cache keys mean that both icons share the same data, so this finds the resume action's
    // own icon and not just one that looks like it. It must be there even though the resume button
    // itself has left the bar.
    EXPECT_EQ(boxes.ToolBarImage(boxes.ResumeImage()).cacheKey(), AppCommands().Action(ID_VIDEO_RESUME)->icon().cacheKey());
    EXPECT_FALSE(boxes.ToolBarImage(boxes.PauseImage()).isNull());
}

// Each block plays one run of the program. The frame is destroyed at the end of its block, so the
// next one can learn of a moved pane only from state that outlives the frame.
TEST_F(MainFrameTest, TheDockingLayoutLastsUntilItIsReset)
{
    // The recorder answers message boxes with Yes in place of a user, so a question asked on
    // closing or resetting cannot hold up the test.
    MessageBoxRecorder boxes(IDYES);
    {
        SCOPED_TRACE("first run");
        const auto frame = Load();
        EXPECT_EQ(CurrentTabOf(*frame, frame->Pane(407)), "Camera") << "the camera pane is the active tab";
        // These three panes start auto-hidden. The next run moves away from that for pane 505
        // only, while 489 is left alone to show that one pane's change does not spill over to
        // another.
        for (UINT id : {489u, 505u, 541u})
            EXPECT_TRUE(frame->Pane(id)->IsAutoHide()) << id;
        EXPECT_FALSE(frame->Pane(407)->IsAutoHide());

        // The user moves the histogram to the right and pins it.
        frame->addDockWidget(Qt::RightDockWidgetArea, frame->Pane(505));
        frame->Pane(505)->SetAutoHide(false);
        // The frame gets a real close request before it is destroyed, as it would when a user
        // leaves the program, so that the work done on closing takes place.
        ASSERT_TRUE(TryClose(*frame));
    }
    {
        SCOPED_TRACE("the next run");
        const auto frame = Load();
        EXPECT_EQ(frame->dockWidgetArea(frame->Pane(505)), Qt::RightDockWidgetArea);
        EXPECT_FALSE(frame->Pane(505)->IsAutoHide());
        EXPECT_TRUE(frame->Pane(489)->IsAutoHide()) << "the count pane stays as it was";
    }
    {
        SCOPED_TRACE("Reset Window Layout, then a start");
        // No frame is alive at this point, so the command has to work without one. The reset and
        // the version step both come before Load, because the frame restores its layout while it
        // is being loaded.
        ASSERT_TRUE(AppCommands().Execute(ID_WINDOW_RESET_LAYOUT));
        theApp.ApplyLayoutVersion();
        const auto frame = Load();
        EXPECT_EQ(frame->dockWidgetArea(frame->Pane(505)), Qt::BottomDockWidgetArea);
        EXPECT_TRUE(frame->Pane(505)->IsAutoHide());
        EXPECT_EQ(CurrentTabOf(*frame, frame->Pane(407)), "Camera");
    }
}

// The development brand file with a "camerapane" list that hides the ROI group.
QByteArray BrandXmlHidingRoi()
{
    QFile xml(SourceDir() + "/tools/brandfile/dev/norvane.xml");
    if (!xml.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = xml.readAll();
    // The last "</" in the file begins the root's closing tag, so text inserted there becomes the
    // root's last child. The list names one known group and one unknown one, to show that an
    // unknown name is passed over and does not spoil the rest.
    const int close = text.lastIndexOf("</");
    text.insert(close, "  <camerapane><g e=\"roi\" /><g e=\"nosuchgroup\" /></camerapane>\n");
    return text;
}

TEST_F(MainFrameTest, TheCameraPaneKeepsItsGroupsFromOneRunToTheNext)
{
    MessageBoxRecorder boxes(IDYES);
    // Stored group settings are removed before and after the test: before, so the first run finds
    // none, and after, so that no later test sees groups opened or hidden here.
    for (const char* section : {"CameraPane", "CameraSidebar"})
        AppProfile().DeleteSection(section);
    const BrandOutcome brand = ReadBrandXml(BrandXmlHidingRoi());
    ASSERT_TRUE(brand.message.isEmpty()) << qPrintable(brand.message);
    static_cast<BrandLists&>(theApp) = brand.lists;
    // Only "roi" leaves an entry, 11. The unknown name adds nothing, which the exact comparison
    // checks.
    ASSERT_EQ(theApp.CameraPaneGroups, (std::vector<std::int32_t>{11}));

    // Finds where a group stands now from its fixed id, or gives -1 when it is not in the pane.
    // Positions move when a group is hidden or shown, so the checks below look the id up afresh.
    // The search starts at 1, so group 0 is not considered.
    auto groupOf = [](const CCameraPane& pane, int id) {
        for (int group = 1; group < pane.GetGroupCount(); ++group)
            if (int(pane.GetGroupUserData(group)) == id)
                return group;
        return -1;
    };
    {
        SCOPED_TRACE("first run");
        const auto frame = Load();
        CCameraPane* pane = frame->CameraPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(frame->Pane(407)->widget(), pane);
        EXPECT_FALSE(pane->IsGroupCollapsed(0));
        EXPECT_FALSE(pane->IsGroupCollapsed(1));
        for (int group = 2; group < pane->GetGroupCount(); ++group)
            EXPECT_TRUE(pane->IsGroupCollapsed(group)) << group;
        EXPECT_EQ(groupOf(*pane, 11), -1) << "the brand hides the ROI group";
        // Opens a group that starts collapsed. Found open in the next run, it can only have got
        // that way from a stored state, since the default would have it collapsed.
        pane->CollapseGroup(groupOf(*pane, 13), false);
        ASSERT_TRUE(TryClose(*frame));
    }
    {
        SCOPED_TRACE("the next run");
        // Written before Load so that the frame is built with it. The user's 1 for group 11 wins
        // over the brand's wish to hide that group.
        AppProfile().WriteInt("CameraSidebar", "11", 1);
        const auto frame = Load();
        CCameraPane* pane = frame->CameraPane();
        EXPECT_FALSE(pane->IsGroupCollapsed(groupOf(*pane, 13)));
        EXPECT_TRUE(pane->IsGroupCollapsed(groupOf(*pane, 3)));
        EXPECT_NE(groupOf(*pane, 11), -1) << "the user shows it again";

        // Hides the one group that was open beyond the first two. After the rebuild every group
        // from index 2 on must be collapsed, which shows that the open state went with group 13
        // and did not pass to the group that moved into its position.
        AppProfile().WriteInt("CameraSidebar", "13", 0);
        SendMessage(frame.get(), wm::RebuildCameraGroups);
        EXPECT_EQ(groupOf(*pane, 13), -1);
        for (int group = 2; group < pane->GetGroupCount(); ++group)
            EXPECT_TRUE(pane->IsGroupCollapsed(group)) << group;

        // A fixed list of two devices replaces the current one, so the result does not depend on
        // the cameras connected. After the refill, task 3 of group 0 carries the second device's
        // name. The list is taken away again below so that later code does not find these devices.
        theApp.Devices().Replace(std::vector<CaptureDevice>{{"a", "SCM1200C", 1, 0}, {"b", "SCM1200M", 1, 0}});
        SendMessage(frame.get(), wm::RefillDeviceList, 0, 1);
        EXPECT_EQ(pane->GetTaskText(0, 3), "SCM1200M");
        theApp.Devices().Replace(std::nullopt);
    }
    for (const char* section : {"CameraPane", "CameraSidebar"})
        AppProfile().DeleteSection(section);
    static_cast<BrandLists&>(theApp) = BrandLists();
}

// A frame whose camera pane cannot be made.
class FrameWithoutCameraPane : public CMainFrame
{
public:
    FrameWithoutCameraPane() : CMainFrame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings()) {}

protected:
    CDockablePaneEx* CreatePane(UINT paneId, const QString& captionKey, int width) override
    {
        // Refuses the camera pane only; every other id goes to the base class, so the rest of the
        // frame is built as usual.
        return paneId == kCameraPaneId ? nullptr : CMainFrame::CreatePane(paneId, captionKey, width);
    }
};

TEST_F(MainFrameTest, APaneThatCannotBeMadeIsLeftOut)
{
    // Load takes ownership of the raw pointer as its first step, so the frame is deleted in the
    // usual order even if a check inside Load fails. The expected ids below are the ordinary
    // edition's full set without 407.
    const FramePtr frame = Load(Edition::Ordinary, new FrameWithoutCameraPane);
    EXPECT_EQ(PaneIds(*frame), (std::set<UINT>{420, 421, 489, 505, 520, 535, 541}));
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(421)), Qt::LeftDockWidgetArea) << "the folders pane takes its place";
    EXPECT_TRUE(frame->tabifiedDockWidgets(frame->Pane(421)).contains(frame->Pane(420)));
}

TEST_F(MainFrameTest, TitleAndExtraProgramsComeFromTheBrandFile)
{
    // Set after SetUp has read the brand file and before Load builds the frame. English is the
    // current language, so "Lab Scope" must win although the German title stands first in the
    // list.
    theApp.TitlesByLanguage = {{"de", "Mikroskop"}, {"en", "Lab Scope"}};
    theApp.ExtraPrograms = {{"a.exe", "a64.exe", {{"en", "Tool A"}, {"de", "Werkzeug A"}}},
                            {"b.exe", "b64.exe", {{"en", "Tool B"}}}};
    // The programs' commands are handled by the application.
    DeclareCommandHandlers(ID_EXTRA_PROGRAM_FIRST, ID_EXTRA_PROGRAM_LAST);
    {
        const auto frame = Load();
        EXPECT_EQ(frame->windowTitle(), "Lab Scope");
        QMenu* setup = frame->menuBar()->findChild<QMenu*>("menu_setup");
        ASSERT_NE(setup, nullptr);
        // Programs take consecutive ids from ID_EXTRA_PROGRAM_FIRST in list order: Tool A gets the
        // first and Tool B the next. Handlers were declared for the whole range, yet only the two
        // ids that have a program show.
        EXPECT_EQ(ShownCommands(setup),
                  (std::vector<UINT>{ID_SETUP_VIDEO_OVERLAY, ID_EXTRA_PROGRAM_FIRST, ID_EXTRA_PROGRAM_FIRST + 1}));
        EXPECT_EQ(AppCommands().Action(ID_EXTRA_PROGRAM_FIRST)->text(), "Tool A");
        EXPECT_EQ(AppCommands().Action(ID_EXTRA_PROGRAM_FIRST + 1)->text(), "Tool B");
    }
    // The astronomy edition offers no extra programs.
    const auto frame = Load(Edition::Astronomy);
    QMenu* setup = frame->menuBar()->findChild<QMenu*>("menu_setup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(ShownCommands(setup), (std::vector<UINT>{ID_SETUP_VIDEO_OVERLAY}));
}

// The help folder the running program looks in, made and removed by the test.
class HelpFolder
{
public:
    HelpFolder() : m_dir(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../help"))
    {
        // True only if the folder was absent and could be created. The destructor removes the
        // folder on this condition alone, so help files that were already there are not deleted.
        m_made = !QDir(m_dir).exists() && QDir().mkpath(m_dir);
    }
    ~HelpFolder()
    {
        if (m_made)
            QDir(m_dir).removeRecursively();
    }
    bool Usable() const { return m_made; }
    QString Add(const QString& name)
    {
        const QString path = m_dir + '/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // A PDF's opening line is content enough, because the test replaces the handler that would
        // open the file.
        file.write("%PDF-1.4\n");
        return path;
    }
    void Remove(const QString& name) { QFile::remove(m_dir + '/' + name); }

private:
    QString m_dir;
    bool m_made = false;
};

// One test: the help folder is shared by the whole test program.
TEST_F(MainFrameTest, HelpContentsOpensTheLanguagesFileOrGoesAway)
{
    HelpFolder help;
    if (!help.Usable())
        GTEST_SKIP() << "a help folder exists beside the test programs";
    // About and Diagnose are handled by the application's other parts.
    DeclareCommandHandlers(ID_APP_ABOUT, ID_APP_ABOUT);
    DeclareCommandHandlers(ID_HELP_DIAGNOSE, ID_HELP_DIAGNOSE);
    QStringList opened;
    // Records the path and reports success, so no viewer is started. The handler that was set
    // before is kept and put back at the end of the test, since this one writes to a local list.
    const ShellOpenHandler previous = SetShellOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    QTemporaryDir texts;
    QFile germanTexts(texts.path() + "/de.txt");
    ASSERT_TRUE(germanTexts.open(QIODevice::WriteOnly));
    germanTexts.write("[language]\ncode = de\nname = German\n");
    // Closing writes the buffered text to disk, which has to happen before parlo_init reads the
    // folder.
    germanTexts.close();
    parlo_init(texts.path(), "de");
    ASSERT_EQ(parlo_current()->code, "de");

    {
        SCOPED_TRACE("neither the language's file nor English: Help keeps About");
        const auto frame = Load();
        QMenu* menu = frame->menuBar()->findChild<QMenu*>("menu_help");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->menuAction()->isVisible()) << "Help is still a drop-down";
        EXPECT_EQ(ShownCommands(menu), (std::vector<UINT>{ID_HELP_DIAGNOSE, ID_APP_ABOUT}));
        // The entry is hidden, but the command can still be run by its id. Running it with no file
        // present must open nothing.
        AppCommands().Execute(ID_HELP_CONTENTS);
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        SCOPED_TRACE("the language's own file");
        // Both files exist here, so opening the German one shows that it is preferred and not
        // merely the only choice. They are added before Load, so the frame finds them when it sets
        // up the Help menu.
        const QString german = help.Add("de.pdf");
        help.Add("en.pdf");
        const auto frame = Load();
        QMenu* menu = frame->menuBar()->findChild<QMenu*>("menu_help");
        EXPECT_EQ(ShownCommands(menu), (std::vector<UINT>{ID_HELP_CONTENTS, ID_HELP_DIAGNOSE, ID_APP_ABOUT}));
        ASSERT_TRUE(AppCommands().Execute(ID_HELP_CONTENTS));
        EXPECT_EQ(opened, QStringList{german});
    }
    {
        SCOPED_TRACE("English when the language has none");
        // The English file is still there from the block before; only the German one goes. The
        // recorded paths are cleared so that the count of one below belongs to this block.
        help.Remove("de.pdf");
        opened.clear();
        const auto frame = Load();
        ASSERT_TRUE(AppCommands().Execute(ID_HELP_CONTENTS));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].endsWith("/help/en.pdf")) << qPrintable(opened[0]);
    }
    SetShellOpenHandler(previous);
}

TEST_F(MainFrameTest, ClosingAsksAboutCapturesAndQueuedJobs)
{
    // The question is a text key, and a null one means that no box may appear. In that row the
    // answer is No, so an unexpected question would also keep the frame open and fail the test
    // twice over.
    struct Case
    {
        bool saveJob, videoJob;
        int answer;
        const char* question; // null: nothing is asked
        bool closes;
    } cases[] = {
        // A running time-lapse of the live window ("ids_exacp"): ClosingTest, on
        // the program, whose live window tells whether one runs.
        {false, false, IDNO, nullptr, true},
        {true, false, IDNO, "ids_exdeq", false},
        {false, true, IDYES, "ids_exdeq", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question ? c.question : "nothing");
        theApp.SaveQueue.clear();
        theApp.VideoQueue.clear();
        if (c.saveJob)
            theApp.SaveQueue.push_back(nullptr);
        if (c.videoJob)
            theApp.VideoQueue.push_back(nullptr); // closes the video file: still a job
        // Built directly and without LoadFrame, as closing needs neither bars nor panes. It lives
        // on the stack and so has no FrameDeleter, which is why the application's pointer is
        // cleared by hand at the end of the round.
        CMainFrame frame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings());
        theApp.SetMainWindow(&frame);
        auto* child = frame.MdiClient()->addSubWindow(new QWidget);
        // With this attribute a closed child is deleted, and the QPointer turns null when that
        // happens. Together they let the test tell a closed child from one that was left alone.
        child->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QMdiSubWindow> watched(child);

        MessageBoxRecorder boxes(c.answer);
        EXPECT_EQ(TryClose(frame), c.closes);
        if (c.question) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Texts()[0], parlo_string(c.question));
            EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        // Qt puts off the deletion of a closed window until events are processed, and no event
        // loop runs here. Without this call the pointer would still be set even after a successful
        // close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(watched.isNull(), c.closes) << "the child windows close only when the program does";
        theApp.SetMainWindow(nullptr);
    }
}

// An image window whose user keeps it (or that is busy): it does not close.
class KeptWindow : public QWidget
{
protected:
    // A sub-window asks the widget inside it to close and stays open if that refuses, so ignoring
    // the event here keeps the whole child window.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(MainFrameTest, AWindowThatStaysOpenKeepsTheProgramRunning)
{
    CMainFrame frame(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings());
    QMdiSubWindow* closes = frame.MdiClient()->addSubWindow(new QWidget);
    QMdiSubWindow* kept = frame.MdiClient()->addSubWindow(new KeptWindow);
    // Widgets start out hidden, so both windows are shown first; otherwise isHidden could not tell
    // a closed window from one that was never opened.
    closes->show();
    kept->show();
    MessageBoxRecorder boxes;
    // The refusing child was added after the willing one. The frame must report that it stays
    // open, while the willing child is closed all the same.
    EXPECT_FALSE(TryClose(frame));
    EXPECT_TRUE(boxes.Boxes().empty()) << "no further question";
    EXPECT_TRUE(closes->isHidden()) << "the other windows closed";
    EXPECT_FALSE(kept->isHidden());
}

// The hot keys that capture and bring up the live window: HotKeysTest, on the
// program, whose live window captures for real.

TEST_F(MainFrameTest, CommandsReachTheActiveImageWindowFirst)
{
    const auto frame = Load();
    frame->show();
    // (Unless an earlier test of this program made a view.)
    if (!HasCommandHandler(ID_VIEW_BEST_FIT)) {
        EXPECT_FALSE(AppCommands().Action(ID_VIEW_BEST_FIT)->isVisible()) << "no window handles it yet";
    }
    // With no image window open the command finds nobody to carry it out, so Execute returns
    // false. The same call succeeds below once a window exists, which makes the pair a check of
    // the routing and not of the command itself.
    EXPECT_FALSE(AppCommands().Execute(ID_VIEW_BEST_FIT)) << "no window to handle it";

    // The frame calls the function it is given to make the child, and the new child becomes the
    // active one, to which commands go first.
    QWidget* image = frame->CreateChildFrame([&] { return new CImageFrame(frame->Settings()); }, 0, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(frame->ActiveScopeFrame(), image);
    EXPECT_TRUE(AppCommands().Action(ID_VIEW_BEST_FIT)->isVisible()) << "image windows handle it";
    EXPECT_TRUE(AppCommands().Execute(ID_VIEW_BEST_FIT));

    // The tab of the new window explains its close button in the current language.
    const QList<QTabBar*> tabs = frame->MdiClient()->findChildren<QTabBar*>();
    ASSERT_EQ(tabs.size(), 1);
    ASSERT_EQ(tabs[0]->count(), 1);
    // The side that carries the close button depends on the platform's style, so the style is
    // asked. A fixed side would find no button on some systems.
    const QTabBar::ButtonPosition side =
        QTabBar::ButtonPosition(tabs[0]->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabs[0]));
    ASSERT_NE(tabs[0]->tabButton(0, side), nullptr);
    EXPECT_EQ(tabs[0]->tabButton(0, side)->toolTip(), "Close");
}

// Notes the commands posted to a window.
class CommandRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Commands arrive as posted message events, with the command id in wParam. Returning false
        // lets each event travel on to the window, so it still acts on what is recorded here.
        if (event->type() == MessageEvent::EventType()) {
            const Message& m = static_cast<MessageEvent*>(event)->message();
            if (m.id == WM_COMMAND)
                commands.push_back(UINT(m.wParam));
        }
        return false;
    }
    std::vector<UINT> commands;
};

TEST_F(MainFrameTest, EscapeEndsTheLiveWindowsFullScreen)
{
    const auto frame = Load();
    // Made with the frame's offers, the window is the frame's live frame.
    QWidget* live = frame->CreateChildFrame([&frame] { return new CVideoFrame(frame->Settings(), frame->Offers()); }, 0, false);
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(frame->LiveFrame().Get(), live);
    CommandRecorder recorder;
    live->installEventFilter(&recorder);

    // The key goes to the area around the child windows, not to the live window. The command that
    // answers it is posted, so it is delivered by hand before the test looks at the recorder.
    const auto pressEscape = [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(frame->MdiClient(), &escape);
        QCoreApplication::sendPostedEvents(live);
    };
    pressEscape();
    EXPECT_TRUE(recorder.commands.empty()) << "not in full screen";
    CScopeView* view = static_cast<CScopeFrame*>(live)->View();
    view->FullScreen().Toggle();
    ASSERT_TRUE(IsAnyViewFullScreen());
    pressEscape();
    // Exactly one command is expected: the press made before full screen left nothing in the list,
    // and this one adds a single entry.
    EXPECT_EQ(recorder.commands, std::vector<UINT>{ID_VIEW_FULLSCREEN});
    // The recorder passed the command on, so full screen may already be over. Toggling without
    // asking could switch it on again and leave it on for later tests.
    if (view->FullScreen().IsOn())
        view->FullScreen().Toggle();
}

// The ordinary frame is destroyed at the end of the first block. The astronomy checks therefore
// also show that the lists and the maker it registered were withdrawn with it and do not linger.
TEST_F(MainFrameTest, TheMeasurementSheetHoldsTheListAndItsToolbarInTheOrdinaryEditionOnly)
{
    {
        const auto frame = Load();
        auto* sheet = qobject_cast<CMeasurementPane*>(frame->Pane(541));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), "pane541");
        EXPECT_EQ(RegisteredMeasureList(), sheet->List());
        // The count is asserted because the next line reads the first column's heading.
        ASSERT_EQ(sheet->List()->header()->count(), 13);
        EXPECT_EQ(sheet->List()->model()->headerData(0, Qt::Horizontal).toString(), parlo_string("ids_index"));
        std::vector<UINT> shown;
        for (QAction* action : sheet->ToolBar()->actions())
            if (action->isVisible() && !action->isSeparator())
                shown.push_back(CommandRouter::CommandId(action));
        EXPECT_EQ(shown, (std::vector<UINT>{ID_SHEET_EXPORT_EXCEL, ID_SHEET_EXPORT_CSV, ID_SHEET_EXPORT_HTML,
                                            ID_SHEET_CSV_LOG, ID_SHEET_SHOW_SUBOBJ, ID_SHEET_SETTINGS}));

        // The layer pane keeps the name saved layouts know it by and lists the
        // active image's layers.
        auto* layers = qobject_cast<CLayerPane*>(frame->Pane(520));
        ASSERT_NE(layers, nullptr);
        EXPECT_EQ(layers->objectName(), "pane520");
        EXPECT_EQ(RegisteredLayerList(), layers->List());

        // The dark style recolours the list at once.
        ApplyUiStyle(kDarkUiStyle, AppProfile(), frame.get());
        EXPECT_EQ(sheet->List()->palette().color(QPalette::Base), ToQColor(GetThemeBackColor()));
        EXPECT_EQ(sheet->List()->palette().color(QPalette::Text), ToQColor(GetThemeTextColor()));
        EXPECT_EQ(layers->List()->palette().color(QPalette::Base), ToQColor(GetThemeBackColor()));
        // The style is global to the program, so it is set back to 0 before the frame goes and
        // later tests do not start with dark colours.
        ApplyUiStyle(0, AppProfile(), frame.get());
    }
    const auto frame = Load(UseBrand(true));
    EXPECT_EQ(frame->Pane(520), nullptr);
    EXPECT_EQ(CMeasurementPane::Instance(), nullptr);
    EXPECT_FALSE(LayerListMaker()) << "no layer pane is left to make its list";
    EXPECT_EQ(RegisteredLayerList(), nullptr);
    EXPECT_EQ(RegisteredMeasureList(), nullptr);
}

// The folder the folders pane remembers, as the profile stores it (UTF-16LE).
QByteArray StoredFolder(const QString& path)
{
    QByteArray bytes;
    for (const QChar c : path) {
        // The low byte comes first: "A", U+0041, becomes 41 00, and U+4E2D becomes 2D 4E. No
        // terminating zero is added, so an empty path gives an empty array.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

TEST_F(MainFrameTest, PanesOutOfSightAreMadeWhenFirstShownOrAskedFor)
{
    QTemporaryDir dir;
    // The canonical path resolves symbolic links, which some systems have in their temporary
    // folder. Without it the stored and the expected folder could differ in spelling.
    const QString folder = QDir(dir.path()).canonicalPath();
    // Remembered with a trailing slash; selecting it writes it back without one.
    AppProfile().WriteBinary("titleext", "bdir", StoredFolder(folder + "/"));
    AppProfile().WriteInt("Settings", "SaveCurrentDirectory", 1);
    AppProfile().WriteInt("Settings", "DblclickFolders", 1);
    const auto frame = Load();
    frame->show();
    // Whether a pane is in sight decides if its content is made, so the window must really be on
    // screen before the panes are examined.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    // Behind the camera pane's tab and auto-hidden at the bottom: not made yet.
    CDockablePaneEx* folders = frame->Pane(kFoldersPaneId);
    for (UINT id : {kFoldersPaneId, kCountPaneId, kHistogramPaneId})
        EXPECT_TRUE(frame->Pane(id)->IsContentPending()) << id;
    EXPECT_FALSE(frame->Pane(kCameraPaneId)->IsContentPending());
    // Start-up has taken the folders pane's settings and written the folder back.
    EXPECT_EQ(AppProfile().GetBinary("titleext", "bdir"), StoredFolder(folder));

    // Settings changed before the pane is first shown do not reach it: it is the
    // pane start-up made, and selecting the folder again writes nothing.
    AppProfile().WriteInt("Settings", "DblclickFolders", 0);
    AppProfile().WriteInt("Settings", "SaveCurrentDirectory", 0);
    // Blanking the stored folder makes a later write visible: if showing the pane selected the
    // folder anew and stored it, the value would no longer be empty at the check further down.
    AppProfile().WriteBinary("titleext", "bdir", QByteArray());
    AppProfile().WriteInt("Settings", "SaveCurrentDirectory", 1);
    QTabBar* tabs = nullptr;
    for (QTabBar* bar : frame->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == folders->windowTitle())
                tabs = bar;
    ASSERT_TRUE(tabs);
    // Choosing the tab does what a user's click would do. The content must exist as soon as the
    // call returns, since the next line checks it without processing events.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == folders->windowTitle())
            tabs->setCurrentIndex(i);
    ASSERT_FALSE(folders->IsContentPending());
    auto* pane = qobject_cast<CFoldersPane*>(folders->widget());
    ASSERT_TRUE(pane);
    EXPECT_EQ(CurrentFoldersPane(), pane);
    EXPECT_TRUE(pane->isVisible());
    QString selected;
    ASSERT_TRUE(pane->GetSelectedFolder(selected));
    EXPECT_EQ(selected, folder + "/");
    EXPECT_FALSE(pane->Tree()->expandsOnDoubleClick()) << "a double click opens the browse window";
    // The history holds the folder once and without the slash, although the selection keeps the
    // slash it was remembered with. A second entry would mean that showing the pane had selected
    // the folder again.
    EXPECT_EQ(pane->BackHistory(), std::deque<QString>{folder});
    EXPECT_EQ(AppProfile().GetBinary("titleext", "bdir"), QByteArray());
    // Made after the capture library started, the record button names the folder
    // it opens (the library's, not its default before it started).
    const QString record = RecordFolder();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(pane->Action(ID_FOLDERS_EXPLORE_RECORD)->toolTip(), parlo_string("ids_open") + " " + record);

    // The accessors make the panes they reach; auto hide keeps them out of sight.
    CCountResultPane* count = CountResultPane();
    ASSERT_TRUE(count);
    EXPECT_EQ(frame->Pane(kCountPaneId)->Content(), count);
    EXPECT_FALSE(count->isVisible());
    CHistogramPane* histogram = dynamic_cast<CHistogramPane*>(frame->HistogramPane()->Content());
    ASSERT_TRUE(histogram);
    EXPECT_FALSE(histogram->isVisible());
    frame->Pane(kHistogramPaneId)->SetAutoHide(false);
    EXPECT_EQ(frame->Pane(kHistogramPaneId)->widget(), histogram);
    EXPECT_TRUE(histogram->isVisible());
    // The same pointer as before the pane was pinned shows that coming into sight used the
    // existing content and did not build a second one.
    EXPECT_EQ(frame->HistogramPane()->Content(), histogram) << "made once";
}

TEST_F(MainFrameTest, APaneShownByItsCommandOrARestoredLayoutIsMadeAtOnce)
{
    MessageBoxRecorder boxes(IDYES);
    {
        const auto frame = Load();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // View > Histogram hides the auto-hidden pane; again shows it, still auto-hidden.
        ASSERT_TRUE(AppCommands().Execute(ID_VIEW_HISTOGRAM));
        EXPECT_TRUE(frame->Pane(kHistogramPaneId)->isHidden());
        ASSERT_TRUE(AppCommands().Execute(ID_VIEW_HISTOGRAM));
        EXPECT_FALSE(frame->Pane(kHistogramPaneId)->isHidden());
        EXPECT_TRUE(frame->Pane(kHistogramPaneId)->IsContentPending());
        // Pinned on the right, the count pane is in sight and made.
        frame->addDockWidget(Qt::RightDockWidgetArea, frame->Pane(kCountPaneId));
        frame->Pane(kCountPaneId)->SetAutoHide(false);
        EXPECT_FALSE(frame->Pane(kCountPaneId)->IsContentPending());
        ASSERT_TRUE(TryClose(*frame));
    }
    // The first frame was closed and destroyed above, so the count pane's place on the right comes
    // from the stored layout. Its content must be made without any command or click, because the
    // layout puts it in sight.
    const auto frame = Load();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(kCountPaneId)), Qt::RightDockWidgetArea);
    ASSERT_FALSE(frame->Pane(kCountPaneId)->IsContentPending()) << "restored in sight";
    EXPECT_TRUE(frame->Pane(kCountPaneId)->widget()->isVisible());
    EXPECT_TRUE(frame->Pane(kHistogramPaneId)->IsContentPending());
}

TEST_F(MainFrameTest, TheMeasurementPanesWaitUntilNeededAndLeaveTheColumnTableAsTheyDid)
{
    // The program's layout, which the main frame's panes are made with.
    MeasureColumnTable& table = theApp.Measurement().columns;
    SetFactoryColumnLayout(table);
    // Stored widths outside the list's limits: a list made and gone stores them
    // back within the limits.
    table.width[1] = 1;
    table.width[2] = 100000;
    const MeasureColumnTable stored = table;
    {
        // The list lives only inside this block, and its end is what stores the corrected widths.
        // The result is kept as the model for the frame's behaviour below.
        CMeasureList list(theApp.Measurement());
        list.CreateColumns();
    }
    const MeasureColumnTable byAList = table;
    // Guards the later comparison: if the list had changed nothing, a table that was left alone
    // would pass as well. The uncorrected widths are then put back for the frame to start from.
    ASSERT_NE(byAList.width, stored.width);
    table = stored;

    {
        const auto frame = Load();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        for (UINT id : {kLayerPaneId, kPropertyPaneId, kMeasurementSheetPaneId})
            EXPECT_TRUE(frame->Pane(id)->IsContentPending()) << id;

        // A style chosen before a pane is made reaches it when it is made.
        ApplyUiStyle(kDarkUiStyle, AppProfile(), frame.get());
        auto* layers = qobject_cast<CLayerPane*>(frame->Pane(kLayerPaneId));
        ASSERT_TRUE(layers);
        QTabBar* tabs = nullptr;
        for (QTabBar* bar : frame->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == layers->windowTitle()) {
                    tabs = bar;
                    // Making the tab current brings the layer pane into sight and has its list
                    // made, after the dark style was applied. The list must still come up in dark
                    // colours, though it did not exist when the style changed.
                    bar->setCurrentIndex(i);
                }
        ASSERT_TRUE(tabs);
        ASSERT_FALSE(layers->IsContentPending());
        EXPECT_TRUE(layers->List()->isVisible());
        EXPECT_EQ(layers->List()->palette().color(QPalette::Base), ToQColor(GetThemeBackColor()));
        ApplyUiStyle(0, AppProfile(), frame.get());
        // Showing the layer pane must not draw the measurement sheet along with it; the check of
        // the widths below relies on the sheet's list never having been made.
        EXPECT_TRUE(frame->Pane(kMeasurementSheetPaneId)->IsContentPending());
    }
    // The sheet's list was never made; the table holds what it would have stored.
    EXPECT_EQ(table.width, byAList.width);

    // The change hub reaching for the sheet's list makes it, auto-hidden still.
    const auto frame = Load();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    auto* sheet = qobject_cast<CMeasurementPane*>(frame->Pane(kMeasurementSheetPaneId));
    ASSERT_TRUE(sheet && sheet->IsContentPending());
    // This call itself makes the list, so the sheet is checked as pending just before it and as
    // made just after it.
    MeasureListReceiver* list = RegisteredMeasureList();
    ASSERT_FALSE(sheet->IsContentPending());
    // The cast brings both sides to the same interface type, so the comparison holds even if that
    // base sits at an offset within the list object.
    EXPECT_EQ(list, static_cast<MeasureListReceiver*>(sheet->List()));
    EXPECT_FALSE(sheet->List()->isVisible());
}

} // namespace
