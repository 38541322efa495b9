// What the program shows at its default size of 1600 x 1000, in both editions and
// in a light and the dark style: the main window with an image and each of its
// panes, the camera pane with every group of every simulated camera, and the
// counting dialogs. No controls lie over one another, no text is cut, every button
// shows an icon or a text, every toolbar button has a tooltip and every input has
// a label (tests/support/WidgetChecks.h).
//
// The checks still find faults the program has (the exposure group's value
// buttons over their sliders, camera groups' unlabelled edits and long help texts
// in one line, toolbar boxes without tooltips, a status cell too narrow): they are
// switched off until those are mended; run them with
// --gtest_also_run_disabled_tests.

#include "tests/app/BrandFixtures.h"
#include "tests/support/WidgetChecks.h"
#include "app/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CaptureContract.h"
#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "counting/auto/CountAutoDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/settings/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/OwnedMenus.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "ui/UiStyle.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using velcor_test::WaitUntil;

// Problems let through, each with its reason.
const std::vector<WidgetCheckAllowance> kAllowed = {
    {"QMdiArea", "overlaps", "image windows may lie over one another"},
    {"CColorButton|ColorButton", "neither icon nor text", "paints its colour"},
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

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class LayoutChecksTest : public testing::TestWithParam<Look>
{
protected:
    void SetUp() override
    {
        qputenv("WRENLOX_MODELS", "all");
        qputenv("WRENLOX_SCENE", "still");
        qputenv("QUORBEL_MODELS", "QNC200,QNC210C,QNC300U,QNC400G,QNC410CG,QNC4K,QNC1080AF");
        qputenv("VELCOR_UVC_MODELS", "uvc,fbs,his1,sam,his10,his45,his60,nowb,a547his5,a547his10");
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"Workspace", "CameraPane", "CameraSidebar"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
        const bool astronomy = GetParam().astronomy;
        QFile xml(SourceDir() + (astronomy ? "/tools/brandfile/dev/calpenor.xml" : "/tools/brandfile/dev/norvane.xml"));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        const BrandOutcome read = ReadBrandXml(xml.readAll());
        ASSERT_TRUE(read.message.isEmpty()) << qPrintable(read.message);
        Brand() = read.info;
        g_bAstronomy = astronomy;
        static_cast<BrandLists&>(theApp) = read.lists;
        SetCameraGroupsHiddenByBrand({});
        if (!astronomy) {
            LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
            CurrentLengthUnit = 0;
        }
        delete g_countGlobals;
        g_countGlobals = new CountGlobals();
        InitUndoHistories();
        InstallUndoCallbacks();
        if (!g_quorbelSdk.module) {
            g_quorbelSdk.module = LoadLibraryByName(BinDir() + QStringLiteral("/libquorbel.so"));
            ASSERT_TRUE(g_quorbelSdk.module);
            ResolveQuorbelEntries(g_quorbelSdk);
        }
        InstallUiStyle(GetParam().style);
        main = std::make_unique<CMainFrame>();
        g_pMainFrame = main.get();
        ASSERT_TRUE(main->LoadFrame(astronomy ? 129 : 128));
        main->resize(1600, 1000);
        main->show();
        BrandInfo brand = Brand();
        brand.wrenloxSdk = QStringLiteral("libwrenlox.so");
        brand.quorbelSdk = QStringLiteral("libquorbel.so");
        brand.networkCameras = true;
        brand.videoClassCameras = true;
        const VelcorInitRecord record = MakeCaptureContractRecord(brand, false, false, main.get(), false);
        velcor_init(&record);
        EnumerateCameras();
        ProcessEvents();
    }

    void TearDown() override
    {
        if (main)
            for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
                child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        g_pMainFrame = nullptr;
        const VelcorInitRecord none{};
        velcor_init(&none);
        CameraPaneHooks() = {};
        InstallUiStyle(0);
    }

    static CVideoFrame* Live() { return qobject_cast<CVideoFrame*>(g_pLiveFrame.Get()); }

    CScopeView* OpenPicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        const QStringList args{"-size", "640x480", "xc:white", "-fill", "black", "-draw", "circle 320,240 380,240",
                               "PNG24:" + path};
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0);
        CScopeFrame* frame = theApp.OpenDocumentFile(path);
        ProcessEvents();
        return frame ? frame->View() : nullptr;
    }

    // Checks the widget and says where it was.
    static void ExpectLaidOut(const QWidget* widget, const QString& where)
    {
        const QStringList problems = CheckWidgetTree(widget, kAllowed);
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(where) << ":\n  " << qPrintable(problems.join("\n  "));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> main;
    MessageBoxRecorder m_boxes;
};

TEST_P(LayoutChecksTest, DISABLED_TheMainWindowWithAPictureAndEachOfItsPanes)
{
    ASSERT_TRUE(OpenPicture());
    ExpectLaidOut(main.get(), QStringLiteral("main window"));
    for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
        if (dock->isHidden())
            continue;
        dock->raise();
        ProcessEvents();
        ExpectLaidOut(dock, dock->windowTitle());
    }
}

TEST_P(LayoutChecksTest, DISABLED_EveryGroupOfEverySimulatedCamera)
{
    ASSERT_TRUE(EnumeratedCaptureDevices().has_value());
    const std::vector<CaptureDevice> devices = *EnumeratedCaptureDevices();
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

TEST_P(LayoutChecksTest, DISABLED_TheAutomaticCountDialog)
{
    if (GetParam().astronomy)
        GTEST_SKIP() << "counting is the ordinary edition's";
    CScopeView* view = OpenPicture();
    ASSERT_TRUE(view);
    AppCommands().Execute(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    ExpectLaidOut(dialog, QStringLiteral("automatic count"));
}

// Every item of the main menus and the main toolbar reaches a handler in at least
// one of the states a user gets the program into: nothing open, a picture, a live
// camera, a video file. An item that no state reaches is greyed for good.
TEST_P(LayoutChecksTest, EveryMenuItemReachesItsHandlerInSomeState)
{
    if (GetParam().style == kDarkUiStyle)
        GTEST_SKIP() << "the style changes no command";
    // The router's chain: the active window's view and the window, the main
    // window, the application.
    const auto chain = [&] {
        std::vector<CommandTarget*> targets;
        if (CScopeFrame* frame = main->ActiveScopeFrame()) {
            if (frame->View())
                targets.push_back(frame->View());
            targets.push_back(frame);
        }
        targets.push_back(main.get());
        targets.push_back(&theApp);
        return targets;
    };
    std::set<UINT> reached;
    QMap<UINT, QString> shown;
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString text = path + QStringLiteral(" > ") + action->text().remove(u'&');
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
    look();
    ASSERT_TRUE(OpenPicture());
    look();
    const std::vector<CaptureDevice> devices = EnumeratedCaptureDevices().value_or(std::vector<CaptureDevice>{});
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].kind != 1)
            continue;
        main->RunCommand(ID_DEVICE_FIRST + UINT(i));
        ASSERT_TRUE(WaitUntil([] { return Live() != nullptr; }, 15000));
        main->MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Live()->parentWidget()));
        ProcessEvents();
        look();
        Live()->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitUntil([] { return !Live(); }, 5000);
        break;
    }
    const QString video = m_dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(velcor_test::MakePatternVideo(video, 160, 120, 50, 10, {"-c:v", "ffv1"}));
    PostMessage(main.get(), wm::CreatePlaybackFrame, 0, 0, MakeBlock(video));
    ASSERT_TRUE(WaitUntil([] { return Live() != nullptr; }, 15000));
    ProcessEvents();
    look();

    QStringList never;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!reached.count(it.key()))
            never << QStringLiteral("%1 (%2)").arg(it.value()).arg(it.key());
    EXPECT_TRUE(never.isEmpty()) << "reached in no state:\n  " << qPrintable(never.join("\n  "));
}

INSTANTIATE_TEST_SUITE_P(Looks, LayoutChecksTest,
                         testing::Values(Look{false, 0}, Look{false, kDarkUiStyle}, Look{true, 0},
                                         Look{true, kDarkUiStyle}),
                         LookName);

} // namespace
