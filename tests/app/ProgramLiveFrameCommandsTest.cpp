// The live window's commands in the program as start-up assembles it: Freeze in
// the astronomy edition, whose toolbar keeps a pause and a resume image (the pause
// button shows the resume image while a recording is frozen and the pause image
// again once it runs on), and the capture pane of the status bar, whose double
// click opens the folder the capture writes to.

#include "app/MainFrame.h"
#include "app/MainFrameCapture.h"
#include "capture/LiveStatusPanes.h"
#include "capture/RecordNaming.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "libs/velcor/velcor.h"
#include "platform/ShellOpen.h"
#include "ui/StatusBarMoreClick.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LiveFreezeProgramTest : public AstronomyProgramTest
{
protected:
    bool Enabled(CVideoFrame* live, UINT id)
    {
        CommandUi ui(id);
        EXPECT_TRUE(live->RunUpdate(ui) || live->View()->RunUpdate(ui)) << id;
        return ui.IsEnabled();
    }
};

TEST_F(LiveFreezeProgramTest, FreezingARecordingShowsTheResumeImageOnThePauseButton)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppProfile().WriteString("Record", "Path", dir.path());
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    HVELCOR handle = live->CaptureHandle();
    ASSERT_TRUE(handle);
    QAction* pause = AppCommands().Action(ID_VIDEO_PAUSE);
    const qint64 pauseImage = pause->icon().cacheKey();
    const qint64 resumeImage = AppCommands().Action(ID_VIDEO_RESUME)->icon().cacheKey();
    ASSERT_NE(pauseImage, resumeImage);
    EXPECT_FALSE(Enabled(live, ID_SETUP_FREEZE)) << "the astronomy edition freezes recordings only";

    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_RECORD));
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) != 0; }));
    ASSERT_TRUE(Enabled(live, ID_SETUP_FREEZE));
    ASSERT_TRUE(live->RunCommand(ID_SETUP_FREEZE));
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(handle), 2);
    EXPECT_EQ(pause->icon().cacheKey(), resumeImage) << "frozen: the resume image";

    live->RunCommand(ID_SETUP_FREEZE);
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(handle), 1);
    EXPECT_EQ(pause->icon().cacheKey(), pauseImage) << "running again: the pause image";

    Program::RunCommand(ID_CAPTURE_RECORD);
    EXPECT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) == 0; }));
}

// Double-clicks the live window's capture pane as the user does; the folders the
// program asked the desktop to open.
QStringList DoubleClickCapturePane()
{
    auto* bar = qobject_cast<CMFCStatusBarMoreClick*>(Program::MainFrame().statusBar());
    QStringList opened;
    if (!bar) {
        ADD_FAILURE() << "no status bar";
        return opened;
    }
    const ShellOpenHandler previous = SetShellOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    QWidget* pane = bar->PaneWidget(bar->CommandToIndex(kCapturePaneId));
    if (!pane)
        ADD_FAILURE() << "the status bar shows no capture pane";
    else
        QTest::mouseDClick(bar, Qt::LeftButton, {}, pane->geometry().center());
    ProcessEvents(50);
    SetShellOpenHandler(previous);
    return opened;
}

TEST_F(LiveFreezeProgramTest, ADoubleClickOnTheCapturePaneOpensTheFolderTheCaptureWritesTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString records = QDir(dir.path()).absoluteFilePath("records");
    const QString images = QDir(dir.path()).absoluteFilePath("images");
    AppProfile().WriteString("Record", "Path", records);
    AppProfile().WriteString("Autoastro", "Path", images);
    // The folders are read from the profile when none is known yet: an earlier
    // recording of this program may have chosen one.
    AppRecordSettings().folder.clear();
    AppRecordSettings().subfolderMode = 0;
    AppAutoastroSettings().folder.clear();
    AppAutoastroSettings().subfolderMode = 0;
    AppAutoastroSettings().countLimited = false;
    AppAutoastroSettings().interval = 3600;
    AppAutoastroSettings().allFrames = false;
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    HVELCOR handle = live->CaptureHandle();
    ASSERT_TRUE(handle);

    // A recording: the folder of its file.
    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_RECORD));
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) != 0; }));
    EXPECT_EQ(DoubleClickCapturePane(), QStringList{GetRecordFolder()});
    EXPECT_TRUE(GetRecordFolder().startsWith(records)) << GetRecordFolder().toStdString();
    Program::RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) == 0; }));

    // A time lapse: the folder its images go to.
    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_TIMELAPSE));
    ASSERT_TRUE(live->IsTimedCaptureRunning());
    EXPECT_EQ(DoubleClickCapturePane(), QStringList{AstronomyImageFolder()});
    EXPECT_TRUE(AstronomyImageFolder().startsWith(images)) << AstronomyImageFolder().toStdString();
    Program::RunCommand(ID_CAPTURE_TIMELAPSE);
    EXPECT_FALSE(live->IsTimedCaptureRunning());
}

// The fault a user met: while recording the capture pane read "Record: Time=00:0..."
// and during a time lapse its count did not show, cut by panes that kept room they
// had no text for. On a screen 1024 pixels wide, the window maximized on it, the
// pane shows its whole text.
TEST_F(LiveFreezeProgramTest, TheCapturePaneShowsItsWholeTextWhileRecordingAndInATimeLapse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppProfile().WriteString("Record", "Path", dir.filePath("records"));
    AppProfile().WriteString("Autoastro", "Path", dir.filePath("images"));
    AppAutoastroSettings().countLimited = false;
    AppAutoastroSettings().interval = 3600;
    AppAutoastroSettings().allFrames = false;
    CMainFrame& main = Program::MainFrame();
    CMFCStatusBarMoreClick* bar = main.StatusBar();
    ASSERT_TRUE(bar);
    main.SetStatusMeasures(1024, bar->font());
    main.showNormal();
    main.resize(1024, 740);
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    HVELCOR handle = live->CaptureHandle();
    // The live layout made again for the screen's width, as a new camera makes it.
    SendMessage(&main, wm::StatusLayoutLive, 2);
    ProcessEvents(50);
    const auto shownWhole = [bar](const QString& start) {
        QWidget* pane = bar->PaneWidget(bar->CommandToIndex(140));
        const QString text = bar->PaneTextById(kCapturePaneId);
        return pane && pane->isVisible() && text.startsWith(start) &&
               pane->fontMetrics().horizontalAdvance(text) <= pane->width() - 2 * DpiScaleX(3);
    };
    // The layout's own widths of the other panes leave the capture pane too little
    // for its text: only panes that give up the room they have no text for let it
    // show whole.
    const auto tooNarrowAtTheLayoutsWidths = [bar] {
        int others = 0;
        for (int i = 0; i < bar->GetCount(); ++i)
            if (bar->GetItemID(i) != 140)
                others += bar->GetPaneWidth(i);
        const QString text = bar->PaneTextById(kCapturePaneId);
        return others + bar->fontMetrics().horizontalAdvance(text) > bar->width();
    };
    const auto state = [bar] {
        QWidget* pane = bar->PaneWidget(bar->CommandToIndex(140));
        return QStringLiteral("\"%1\" in %2 pixels").arg(bar->PaneTextById(kCapturePaneId)).arg(pane ? pane->width() : -1).toStdString();
    };

    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_RECORD));
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return shownWhole(parlo_string("ids_record")); }, 5000)) << state();
    EXPECT_TRUE(tooNarrowAtTheLayoutsWidths()) << "the test shows nothing on this screen";
    Program::RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(WaitUntil([handle] { return velcor_fcapturing(handle) == 0; }));

    ASSERT_TRUE(Program::RunCommand(ID_CAPTURE_TIMELAPSE));
    EXPECT_TRUE(WaitUntil([&] { return shownWhole(parlo_string("ids_autocapture")); }, 5000)) << state();
    EXPECT_TRUE(tooNarrowAtTheLayoutsWidths()) << "the test shows nothing on this screen";
    Program::RunCommand(ID_CAPTURE_TIMELAPSE);
    EXPECT_FALSE(live->IsTimedCaptureRunning());
}

} // namespace
