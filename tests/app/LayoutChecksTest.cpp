// What the program shows at its default size of 1600 x 1000, in both editions and
// in a light and the dark style: the main window with an image and each of its
// panes, the camera pane with every group of every simulated camera, and the
// counting dialogs. No controls lie over one another, no text is cut, every button
// shows an icon or a text, every toolbar button has a tooltip and every input has
// a label (tests/support/WidgetChecks.h).

#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraPane.h"
#include "camera/CameraRoiDlg.h"
#include "counting/auto/CountAutoDlg.h"
#include "measure/panes/LayerList.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/OwnedMenus.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetChecks.h"
#include "ui/StatusBarMoreClick.h"
#include "ui/PropertySheet.h"
#include "ui/UiStyle.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QMenuBar>
#include <QToolBar>
#include <QDialog>
#include <QDockWidget>
#include <QListWidget>
#include <QFileDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWizard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Problems let through, each with its reason.
const std::vector<WidgetCheckAllowance> kAllowed = {
    {"QMdiArea", "overlaps", "image windows may lie over one another"},
    {"CColorButton|ColorButton", "neither icon nor text", "paints its colour"},
    {"QPushButton#(1266|1274|1284|1293)$", "neither icon nor text",
     "the curve's channel buttons show their channel's colour, named in their tooltips"},
};

struct Look
{
    bool astronomy;
    int style;
};

std::string LookName(const testing::TestParamInfo<Look>& info)
{
    return std::string(info.param.astronomy ? "Astronomy" : "Ordinary") +
           (info.param.style == kDarkUiStyle ? "Dark" : "Light");
}

// The program as the edition of the look, started in the look's style, with every
// simulated camera.
class LayoutChecksTest : public testing::TestWithParam<Look>
{
protected:
    void SetUp() override
    {
        ProgramSetup setup;
        setup.cameras.wrenloxModels = "all";
        setup.cameras.wrenloxScene = "still";
        setup.cameras.networkModels = "QNC200,QNC210C,QNC300U,QNC400G,QNC410CG,QNC4K,QNC1080AF";
        setup.cameras.videoClassModels = "uvc,fbs,his1,sam,his10,his45,his60,nowb,a547his5,a547his10";
        const int style = GetParam().style;
        setup.profileBeforeStart = [style](ProfileStore& profile) {
            profile.WriteInt(QStringLiteral("Settings"), QStringLiteral("UIStyle"), style);
        };
        const Edition edition = GetParam().astronomy ? Edition::Astronomy : Edition::Ordinary;
        if (!program_test_detail::StartOrRerun(edition, setup))
            GTEST_SKIP() << "ran in a process of its own";
        main = &Program::MainFrame();
        main->resize(1600, 1000);
        ProcessEvents();
    }

    void TearDown() override
    {
        if (Program::Started())
            Program::CloseAllWindows();
    }

    static CVideoFrame* Live() { return Program::LiveWindow(); }

    CScopeView* OpenPicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        const QStringList args{"-size", "640x480", "xc:white", "-fill", "black", "-draw", "circle 320,240 380,240",
                               "PNG24:" + path};
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0);
        CScopeFrame* frame = Program::OpenImage(path);
        return frame ? frame->View() : nullptr;
    }

    // Checks the widget and says where it was. What the program's own threads
    // deliver (a pane's figures, the picture's status) can arrive in the last
    // round of events and leave its relayout posted: the check looks at laid-out
    // widgets, and a problem counts when it is still there once the events due
    // shortly after have been handled.
    static void ExpectLaidOut(const QWidget* widget, const QString& where)
    {
        SettleLayouts();
        QStringList problems = CheckWidgetTree(widget, kAllowed);
        if (!problems.isEmpty()) {
            ProcessEvents(300);
            SettleLayouts();
            problems = CheckWidgetTree(widget, kAllowed);
        }
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(where) << ":\n  " << qPrintable(problems.join("\n  "));
    }

    // Handles the posted relayouts, and those that handling them posts in turn.
    static void SettleLayouts()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    QTemporaryDir m_dir;
    CMainFrame* main = nullptr;
    MessageBoxRecorder m_boxes;
};

TEST_P(LayoutChecksTest, TheMainWindowWithAPictureAndEachOfItsPanes)
{
    ASSERT_TRUE(OpenPicture());
    ExpectLaidOut(main, QStringLiteral("main window"));
    for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
        if (dock->isHidden())
            continue;
        dock->raise();
        ProcessEvents();
        ExpectLaidOut(dock, dock->windowTitle());
    }
}

TEST_P(LayoutChecksTest, EveryGroupOfEverySimulatedCamera)
{
    ASSERT_TRUE(theApp.Devices().List().has_value());
    const std::vector<CaptureDevice> devices = *theApp.Devices().List();
    ASSERT_FALSE(devices.empty());
    CCameraPane* pane = main->CameraPane();
    ASSERT_TRUE(pane);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const QString name = devices[i].name + QStringLiteral(" (") + devices[i].path + u')';
        SCOPED_TRACE(qPrintable(name));
        main->RunCommand(ID_DEVICE_FIRST + UINT(i));
        if (!WaitUntil([&] { return Live() && pane->CaptureHandle() != nullptr; }, 15000)) {
            ADD_FAILURE() << "did not open";
            continue;
        }
        if (auto* dock = qobject_cast<QDockWidget*>(pane->parentWidget() ? pane->parentWidget() : nullptr)) {
            dock->show();
            dock->raise();
        }
        pane->CollapseAllGroups(false);
        ProcessEvents();
        ExpectLaidOut(pane, name);
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitUntil([] { return !Live(); }, 5000);
    }
}

// Counting is the ordinary edition's.
class CountLayoutChecksTest : public LayoutChecksTest
{
};

TEST_P(CountLayoutChecksTest, TheAutomaticCountDialog)
{
    CScopeView* view = OpenPicture();
    ASSERT_TRUE(view);
    AppCommands().Execute(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    ExpectLaidOut(dialog, QStringLiteral("automatic count"));
}

// Every dialog, property sheet and wizard that a menu item opens while a picture
// is open, each of their pages laid out as the checks ask.
TEST_P(LayoutChecksTest, EveryDialogAMenuItemOpens)
{
    ASSERT_TRUE(OpenPicture());
    // The items that open a window ("..."), as a user finds them enabled.
    std::vector<std::pair<QString, QPointer<QAction>>> items;
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        emit menu->aboutToShow();
        AppCommands().UpdateAll();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString text = path + QStringLiteral(" > ") + action->text().remove(u'&');
            if (QMenu* sub = action->menu())
                walk(sub, text);
            else if (action->isEnabled() && action->text().contains(QStringLiteral("...")))
                items.emplace_back(text, action);
        }
    };
    for (QAction* top : main->menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && top->isVisible())
            walk(menu, top->text().remove(u'&'));
    ASSERT_FALSE(items.empty());

    const auto topLevels = [] {
        QSet<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.insert(w);
        return shown;
    };
    // Each page of a sheet, a tabbed dialog or a wizard in turn.
    const auto checkPages = [&](QWidget* dialog, const QString& where) {
        ProcessEvents();
        ExpectLaidOut(dialog, where);
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int i = 1; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                ProcessEvents();
                ExpectLaidOut(dialog, where + QStringLiteral(" / ") + tabs->tabText(i));
            }
        // A sheet's page initialises itself when it is chosen from the sheet's list,
        // as a user chooses it; shown any other way it would stand untranslated.
        auto* sheet = qobject_cast<CMFCPropertySheet*>(dialog);
        if (sheet)
            for (int i = 1; i < sheet->GetPageCount(); ++i) {
                sheet->NavigationList()->setCurrentRow(i);
                ProcessEvents();
                ExpectLaidOut(dialog, where + QStringLiteral(" / ") + sheet->GetPage(i)->Caption());
            }
        for (QStackedWidget* stack : dialog->findChildren<QStackedWidget*>())
            for (int i = 1; i < stack->count() && !(sheet && stack == sheet->PageArea()); ++i) {
                stack->setCurrentIndex(i);
                ProcessEvents();
                ExpectLaidOut(dialog, where + QStringLiteral(" / page ") + QString::number(i));
            }
        if (auto* wizard = qobject_cast<QWizard*>(dialog))
            for (int step = 0; step < 10; ++step) {
                const int was = wizard->currentId();
                wizard->next();
                ProcessEvents();
                if (wizard->currentId() == was)
                    break;
                ExpectLaidOut(dialog, where + QStringLiteral(" / step ") + QString::number(step + 2));
            }
    };
    int opened = 0;
    for (const auto& item : items) {
        // Plain references, not a structured binding: the lambda below uses them,
        // and clang 14 does not let a lambda capture a structured binding.
        const auto& path = item.first;
        const auto& action = item.second;
        if (!action || !action->isEnabled())
            continue;
        const QSet<QWidget*> before = topLevels();
        bool done = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || !dialog->isVisible() || before.contains(w))
                    continue;
                timer.stop();
                if (!qobject_cast<QFileDialog*>(dialog)) {
                    ++opened;
                    checkPages(dialog, path);
                }
                // Some dialogs refuse Escape; the base class's ending closes any.
                dialog->QDialog::done(QDialog::Rejected);
                dialog->hide();
                done = true;
                return;
            }
            if (++ticks > 100) {
                timer.stop();
                done = true;
            }
        });
        timer.start();
        action->trigger();
        WaitUntil([&] { return done; }, 3000);
        timer.stop();
        // Whatever stayed open goes before the next item.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && w != main)
                w->close();
        ProcessEvents();
    }
    EXPECT_GT(opened, 10);
}

// Every item of the main menus, the main toolbar and the right-click menus reaches
// a handler in at least one of the states a user gets the program into: nothing
// open, a picture, a live camera, a video file. An item that no state reaches is
// greyed for good.
// The style changes no command: the light looks only.
class MenuReachLayoutChecksTest : public LayoutChecksTest
{
};

TEST_P(MenuReachLayoutChecksTest, EveryMenuItemReachesItsHandlerInSomeState)
{
    // The router's chain: the active window's view and the window, the main
    // window, the application.
    const auto chain = [&] {
        std::vector<CommandTarget*> targets;
        if (CScopeFrame* frame = main->ActiveScopeFrame()) {
            if (frame->View())
                targets.push_back(frame->View());
            targets.push_back(frame);
        }
        targets.push_back(main);
        targets.push_back(&theApp);
        return targets;
    };
    std::set<UINT> reached;
    QMap<UINT, QString> shown;
    QMap<UINT, QString> hidden;
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = path + QStringLiteral(" > ") + action->text().remove(u'&');
            if (!action->isVisible()) {
                if (const UINT hiddenId = CommandRouter::CommandId(action); hiddenId && !action->menu())
                    hidden.insert(hiddenId, text);
                continue;
            }
            if (QMenu* sub = action->menu()) {
                walk(sub, text);
                continue;
            }
            const UINT id = CommandRouter::CommandId(action);
            if (id == 0)
                continue;
            shown.insert(id, text);
            if (ActionReachesHandler(action, chain()))
                reached.insert(id);
        }
    };
    const auto look = [&] {
        for (QAction* top : main->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu && top->isVisible())
                walk(menu, top->text().remove(u'&'));
        if (QToolBar* bar = main->MainToolBar())
            for (QAction* action : bar->actions())
                if (const UINT id = CommandRouter::CommandId(action); id && !action->isSeparator() && action->isVisible()) {
                    shown.insert(id, QStringLiteral("toolbar ") + action->text().remove(u'&'));
                    if (ActionReachesHandler(action, chain()))
                        reached.insert(id);
                }
    };
    // A right-click menu, opened by `open` as a click opens it, walked while it
    // shows: the main window hands its menus to the shower, the others run their
    // own loop, in which the timer finds them.
    const auto walkPopup = [&](const QString& where, const std::function<void()>& open) {
        bool seen = false;
        main->SetPopupShower([&](QMenu& menu, const QPoint&) {
            seen = true;
            walk(&menu, where);
        });
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                poll.stop();
                seen = true;
                walk(menu, where);
                menu->close();
            }
        });
        poll.start();
        open();
        ProcessEvents();
        poll.stop();
        main->SetPopupShower({});
        return seen;
    };
    const auto rightClick = [](QWidget* widget, const QPoint& at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    };
    // The right-click menus of the main window, its status cells, its window tabs,
    // the rulers of the active picture and the layer list.
    const auto lookAtPopups = [&] {
        EXPECT_TRUE(walkPopup(QStringLiteral("toolbar's menu"),
                              [&] { main->OnToolbarContextMenu(main->MainToolBar(), QPoint()); }));
        if (CMFCStatusBarMoreClick* bar = main->StatusBar())
            for (int i = 0; i < bar->GetCount(); ++i)
                walkPopup(QStringLiteral("status cell %1's menu").arg(bar->GetItemID(i)), [&] {
                    PostMessage(main, wm::StatusPaneRightClick, WPARAM(bar->GetItemID(i)), 0);
                });
        for (QTabBar* tabs : main->MdiClient()->findChildren<QTabBar*>())
            if (tabs->isVisible() && tabs->count() > 0) {
                EXPECT_TRUE(walkPopup(QStringLiteral("window tab's menu"), [&] {
                    emit tabs->customContextMenuRequested(tabs->tabRect(tabs->currentIndex()).center());
                }));
            }
        if (CScopeFrame* frame = main->ActiveScopeFrame())
            for (CScopeRuler* ruler : frame->findChildren<CScopeRuler*>())
                if (ruler->isVisible())
                    walkPopup(QStringLiteral("ruler's menu"), [&] { rightClick(ruler, QPoint(4, 4)); });
        for (CLayerList* list : main->findChildren<CLayerList*>()) {
            if (!list->isVisibleTo(main) || list->model()->rowCount() == 0)
                continue;
            EXPECT_TRUE(walkPopup(QStringLiteral("layer list's menu"), [&] {
                rightClick(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
            }));
        }
    };
    look();
    lookAtPopups();
    ASSERT_TRUE(OpenPicture());
    for (QDockWidget* dock : main->findChildren<QDockWidget*>())
        if (dock->findChild<CLayerList*>() && !dock->isHidden())
            dock->raise();
    ProcessEvents();
    look();
    lookAtPopups();
    const std::vector<CaptureDevice> devices = theApp.Devices().List().value_or(std::vector<CaptureDevice>{});
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].kind != 1)
            continue;
        main->RunCommand(ID_DEVICE_FIRST + UINT(i));
        ASSERT_TRUE(WaitUntil([] { return Live() != nullptr; }, 15000));
        main->MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Live()->parentWidget()));
        ProcessEvents();
        look();
        lookAtPopups();
        for (CMFCMenuButtonPreset* button : main->CameraPane()->findChildren<CMFCMenuButtonPreset*>())
            if (button->isEnabled()) {
                EXPECT_TRUE(walkPopup(QStringLiteral("region group's presets menu"), [&] { button->click(); }));
            }
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitUntil([] { return !Live(); }, 5000);
        break;
    }
    const QString video = m_dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(video, 160, 120, 50, 10, {"-c:v", "ffv1"}));
    PostMessage(main, wm::CreatePlaybackFrame, 0, 0, MakeBlock(video));
    ASSERT_TRUE(WaitUntil([] { return Live() != nullptr; }, 15000));
    ProcessEvents();
    look();

    QStringList never;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!reached.count(it.key()))
            never << QStringLiteral("%1 (%2)").arg(it.value()).arg(it.key());
    EXPECT_TRUE(never.isEmpty()) << "reached in no state:\n  " << qPrintable(never.join("\n  "));
    QStringList unseen;
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it)
        if (!shown.contains(it.key()))
            unseen << QStringLiteral("%1 (%2)").arg(it.value()).arg(it.key());
    EXPECT_TRUE(unseen.isEmpty()) << "shown in no state:\n  " << qPrintable(unseen.join("\n  "));
}

INSTANTIATE_TEST_SUITE_P(Looks, LayoutChecksTest,
                         testing::Values(Look{false, 0}, Look{false, kDarkUiStyle}, Look{true, 0},
                                         Look{true, kDarkUiStyle}),
                         LookName);
INSTANTIATE_TEST_SUITE_P(Looks, CountLayoutChecksTest, testing::Values(Look{false, 0}, Look{false, kDarkUiStyle}),
                         LookName);
INSTANTIATE_TEST_SUITE_P(Looks, MenuReachLayoutChecksTest, testing::Values(Look{false, 0}, Look{true, 0}), LookName);

} // namespace
