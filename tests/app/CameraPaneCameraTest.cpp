// The camera pane with the simulated cameras, opened in the live window as a user
// opens them: each camera gives its device type and layout, the pane remembers the
// last camera, tells the main window which overlays to show, and offers the
// export of a camera's settings.

#include "app/CameraSdks.h"
#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "browse/prefs/MiscPage.h"
#include "browse/prefs/PreferencesSheet.h"
#include "camera/BridgeExposureText.h"
#include "camera/CameraBalanceIds.h"
#include "camera/CameraCoolIds.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraFocusIds.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/CameraRoiDlg.h"
#include "camera/CameraTriggerIds.h"
#include "camera/ColourMiscIds.h"
#include "camera/CorrectionIds.h"
#include "camera/ExposureIds.h"
#include "camera/ExposureScale.h"
#include "camera/FeatureIds.h"
#include "camera/SampleFormatIds.h"
#include "core/ImageFormatRules.h"
#include "core/SequenceList.h"
#include "capture/CaptureSettings.h"
#include "core/AutoSavePath.h"
#include "core/SaveFolders.h"
#include "capture/TriggerOutput.h"
#include "capture/TriggerState.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/QuorbelExports.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QDir>

namespace {

// Records the overlay notices the pane posts to the main window.
class OverlayRecorder : public QObject
{
public:
    // Pairs of show flag and overlay number, in the order they arrive: {1, 2} asks for overlay 2
    // and {0, 2} takes it away. TakeNotices() empties the list.
    std::vector<std::pair<int, int>> notices;
    // Watches without consuming: returning false lets the main window handle the message as usual,
    // so recording does not change what the program does.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type has to be checked before the cast, because the filter also sees the main
        // window's paint, mouse and timer events, which are no MessageEvent.
        if (event->type() == MessageEvent::EventType()) {
            const Message& m = static_cast<MessageEvent*>(event)->message();
            if (m.id == wm::CameraOverlayVisibility)
                notices.emplace_back(int(m.wParam), int(m.lParam));
        }
        return false;
    }
};

// The ids of the groups in the pane, in pane order. Counting starts at 1, so group 0 is left out;
// the result is compared one to one with ExpectedGroupIds().
std::vector<int> GroupIds(const CCameraPane& pane)
{
    std::vector<int> ids;
    for (int group = 1; group < pane.GetGroupCount(); ++group)
        ids.push_back(int(pane.GetGroupUserData(group)));
    return ids;
}

// The groups the pane's layout rules give its current description.
std::vector<int> ExpectedGroupIds(const CCameraPane& pane)
{
    // The rules are fed with the pane's own device type, format, capabilities and dialogs, so the
    // tests compare the groups built with the groups the rules ask for and need no fixed list per
    // model. The callbacks hold the pane by reference, which is enough because the input lives no
    // longer than this call.
    CameraLayoutInput input;
    input.deviceType = pane.DeviceType();
    input.formatType = pane.FormatType();
    input.flags = pane.Capabilities();
    input.exists = [&pane](CameraDialog d) { return pane.Dialog(d) != nullptr; };
    input.shown = [&pane](int id) { return pane.IsGroupShown(id); };
    std::vector<int> ids;
    for (const CameraLayoutGroup& group : LayOutCameraGroups(input).groups)
        ids.push_back(group.id);
    return ids;
}

// Turns a group id into its index in the present layout. An index found is at least 1, and -1
// means that the layout has no such group; the tests use that answer both ways.
int GroupOf(const CCameraPane& pane, int id)
{
    for (int group = 1; group < pane.GetGroupCount(); ++group)
        if (int(pane.GetGroupUserData(group)) == id)
            return group;
    return -1;
}

// The program with cameras of each kind and device type: six of the camera SDK,
// six network cameras and ten video-class devices with their bridges.
class CameraPaneCameraTest : public OrdinaryProgramTest
{
protected:
    // Runs before SetUp(), which starts the program, so the simulated cameras are in place when
    // the devices are first listed.
    CameraPaneCameraTest()
    {
        cameras.wrenloxModels = "SCM1200C,SCM1200M,SCM2000T,SCM5000S,MCAF4K,MCMOTOR";
        cameras.wrenloxScene = "still";
        cameras.networkModels = "QNC200,QNC210C,QNC300U,QNC400G,QNC410CG,QNC4K";
        cameras.videoClassModels = "uvc,fbs,his1,sam,his10,his45,his60,nowb,a547his5,a547his10";
    }

    // When the base class skipped the test or the program did not start, this returns early and
    // main stays null; TearDown() and CloseAll() test for that.
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (!Program::Started() || IsSkipped())
            return;
        main = &Program::MainFrame();
        main->resize(1600, 1200);
        // Recording starts here, so notices posted during the program's start are not in the list.
        main->installEventFilter(&overlays);
        ASSERT_TRUE(theApp.Devices().List().has_value());
        ASSERT_TRUE(main->CameraPane());
    }

    void TearDown() override
    {
        if (main)
            main->removeEventFilter(&overlays);
        OrdinaryProgramTest::TearDown();
    }

    // Closes each window of the main window, the live one and those opened by frames.
    // subWindowList() returns a copy, so closing does not disturb the loop.
    void CloseAll()
    {
        if (!main)
            return;
        for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
            child->close();
        // Windows deleted with deleteLater() would otherwise live on until the event loop runs;
        // sending the deferred deletes now finishes them before the caller goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CCameraPane& Pane() { return *main->CameraPane(); }
    static CVideoFrame* Live() { return Program::LiveWindow(); }

    // Opens a camera by kind and key (a model name for kinds 1 and 2, the
    // simulation key for video-class cameras) and waits until the pane has it.
    bool Open(int kind, const char* key)
    {
        // The list is dereferenced unchecked because SetUp() has asserted that it has a value.
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        const QString k = QString::fromLatin1(key);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const CaptureDevice& d = devices[i];
            // The '#' before the key makes a video-class match exact: "his1" does not match a path
            // ending in "#his10", and "his10" does not match "#a547his10". Names are matched by
            // containment, so when a key is also part of a longer name, such as REV2019 in
            // REV2019NOMEM, the first device in the list wins.
            const bool match = kind == VELCOR_KIND_VIDEO_CLASS ? d.path.endsWith(u'#' + k) : d.name.contains(k);
            if (d.kind == kind && match) {
                // A device's command is its place in the list added to ID_DEVICE_FIRST, so the
                // third device (i = 2) has ID_DEVICE_FIRST + 2.
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                // The window and the pane's handle are both waited for, since the tests use both
                // straight away. A timeout gives false, which the callers assert on.
                return WaitUntil([this] { return Live() && Pane().CaptureHandle() != nullptr; }, 15000);
            }
        }
        // ADD_FAILURE records the failure but does not leave the test; the false returned makes
        // the caller's ASSERT_TRUE stop it.
        ADD_FAILURE() << "no device " << key;
        return false;
    }

    void Close()
    {
        // The video frame sits inside an MDI subwindow, its parent, and that is what has to be
        // closed. Without a live window this step is skipped, so a second call does no harm.
        if (CVideoFrame* live = Live())
            live->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the notices since the last call and empties the list. Messages still queued for the
    // main window are delivered first; otherwise they would turn up in the next call's result and
    // spoil an exact comparison.
    std::vector<std::pair<int, int>> TakeNotices()
    {
        QCoreApplication::sendPostedEvents(main, MessageEvent::EventType());
        return std::exchange(overlays.notices, {});
    }

    // Expands or collapses a group as a click on its caption does.
    void SetExpanded(int group, bool expanded)
    {
        // GroupIndex() and GroupOf() give -1 for an absent group, which must not reach the pane.
        // The assertion leaves just this helper: the test is marked as failed but runs on.
        ASSERT_GT(group, 0);
        Pane().CollapseGroup(group, !expanded);
        // The overlay check is called by hand so that the notices for the new state are already
        // posted when TakeNotices() is called next.
        Pane().UpdateOverlayVisibility();
    }

    // Finds a menu entry by the command number in its data. Null means that the menu does not
    // offer the command, which some tests expect.
    QAction* MenuItem(QMenu& menu, UINT id)
    {
        for (QAction* action : menu.actions())
            if (action->data().toUInt() == id)
                return action;
        return nullptr;
    }

    OverlayRecorder overlays;
    // Null until SetUp() has passed its early return.
    CMainFrame* main = nullptr;
};

// Opens the cameras one after another in a single run of the program, so each row also shows that
// the pane changes over from the previous camera's layout.
TEST_F(CameraPaneCameraTest, EveryDeviceTypeOpensWithItsLayoutWhichStaysAfterClosing)
{
    struct Row
    {
        // The kind is 1 for the camera SDK, 2 for network cameras and 3 for video-class devices,
        // and decides how Open() reads the key.
        int kind;
        const char* key;
        int deviceType;
    };
    // The rows cover device types 0 to 14, one row for each. The type does not follow from the
    // kind alone: the camera SDK's models here give 0, 8 and 13.
    const Row rows[] = {
        {1, "SCM1200C", 0}, {3, "uvc", 1},       {2, "QNC200", 2},   {2, "QNC210C", 3},
        {2, "QNC300U", 4},  {3, "fbs", 5},       {2, "QNC400G", 6},  {2, "QNC410CG", 7},
        {1, "SCM2000T", 8}, {3, "nowb", 9},      {3, "his1", 10},    {2, "QNC4K", 11},
        {3, "sam", 12},     {1, "SCM5000S", 13}, {3, "his10", 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(Open(row.kind, row.key));
        EXPECT_EQ(Pane().SourceKind(), row.kind);
        EXPECT_EQ(Pane().DeviceType(), row.deviceType);
        // The type is also in the profile, from where a later start without a camera can rebuild
        // the layout, as CameraPaneRestartTest checks.
        EXPECT_EQ(AppProfile().GetInt("CameraPane", "DeviceType", -1), row.deviceType);
        // Kept for the comparison after closing, when there is no camera left to derive it from.
        const std::vector<int> layout = GroupIds(Pane());
        EXPECT_EQ(layout, ExpectedGroupIds(Pane()));
        EXPECT_EQ(Pane().BusyBits(), 0u);
        // The network and video-class cameras offer no settings export.
        QMenu menu;
        Pane().OnBeforeShowPaneMenu(&menu);
        EXPECT_EQ(MenuItem(menu, ID_CAMERA_EXPORT_SETTINGS_FILE) != nullptr, row.kind == 1);
        // Throws away the notices that opening caused, so that the check for an empty list after
        // Close() speaks of closing alone.
        TakeNotices();

        // Closing attaches nulls: the layout stays and no overlay notice goes out.
        Pane().NotifyCaptureState(1, 0x40);
        Close();
        EXPECT_EQ(Pane().CaptureHandle(), nullptr);
        EXPECT_EQ(Pane().SourceKind(), 0);
        // The capture state notified just before closing must leave no busy bit behind once the
        // camera is gone.
        EXPECT_EQ(Pane().BusyBits(), 0u);
        // Handle and source kind are reset on closing, but the device type, and with it the
        // groups, are those of the camera that was open last.
        EXPECT_EQ(Pane().DeviceType(), row.deviceType);
        EXPECT_EQ(GroupIds(Pane()), layout);
        EXPECT_TRUE(TakeNotices().empty());
    }
}

TEST_F(CameraPaneCameraTest, TheSameCameraAgainWritesNothing)
{
    ASSERT_TRUE(Open(1, "SCM2000T"));
    // The profile entries that describe a camera. Reading with -1 as the default tells a missing
    // entry from one that holds 0.
    const QStringList keys = {"DeviceType", "FormatType", "ColorMode", "IsCool", "IsSampling", "IsHeat",
                              "SupportBps", "SupportLightSource", "SupportAF", "SupportAFDM", "SupportMotor",
                              "SupportCG", "Precise", "SupportNR", "SupportHDR", "SupportCodec", "IsBlackLevel"};
    for (const QString& key : keys)
        EXPECT_NE(AppProfile().GetInt("CameraPane", key, -1), -1) << key.toStdString();
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "DeviceType", -1), 8);
    const std::vector<int> layout = GroupIds(Pane());
    Close();

    // A key taken away stays away when the same model comes again: nothing is
    // written, and an expanded group stays expanded (no rebuild).
    AppProfile().DeleteEntry("CameraPane", "SupportHDR");
    // An index from 2 up, the range in which the loop at the end of this test expects a rebuild to
    // leave the groups collapsed; an expanded group here therefore proves that no rebuild took
    // place.
    const int group = 2;
    SetExpanded(group, true);
    ASSERT_TRUE(Open(1, "SCM2000T"));
    // The deleted entry is the probe: had the pane written its description again, SupportHDR would
    // be back.
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "SupportHDR", -1), -1);
    EXPECT_FALSE(Pane().IsGroupCollapsed(group));
    EXPECT_EQ(GroupIds(Pane()), layout);

    // Another model rewrites the description and rebuilds (every group collapsed).
    Close();
    // SCM1200C has device type 0 where SCM2000T has 8, so the stored description no longer fits.
    // The deleted SupportHDR entry comes back with the rewrite.
    ASSERT_TRUE(Open(1, "SCM1200C"));
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "DeviceType", -1), 0);
    EXPECT_NE(AppProfile().GetInt("CameraPane", "SupportHDR", -1), -1);
    for (int g = 2; g < Pane().GetGroupCount(); ++g)
        EXPECT_TRUE(Pane().IsGroupCollapsed(g));
}

// The pane's groups, one id a line.
QString LayoutText(const std::vector<int>& ids)
{
    // Gives a layout a text form that can be kept in a file and compared as a whole: ids 3 and 7
    // become two lines, with no line end after the last, and an empty layout gives an empty text.
    QStringList lines;
    for (int id : ids)
        lines << QString::number(id);
    return lines.join(u'\n');
}

// The program with the same cameras, started again after a first run.
class CameraPaneRestartTest : public OrdinaryRestartTest
{
protected:
    CameraPaneRestartTest()
    {
        cameras.wrenloxModels = "SCM1200C,SCM1200M,SCM2000T,SCM5000S,MCAF4K,MCMOTOR";
        cameras.wrenloxScene = "still";
    }

    static CCameraPane& Pane() { return *Program::CameraPane(); }
    // Lies in the folder of the first run, so the second start can read what the first one wrote.
    static QString LayoutFile() { return FirstRunFolder() + QStringLiteral("/layout.txt"); }
};

TEST_F(CameraPaneRestartTest, TheLastLayoutComesBackAfterARestart)
{
    // The body runs in both starts of the program and takes this branch in the first. What the
    // second start has to know goes through the profile or the layout file, not through variables.
    if (IsFirstRun()) {
        // The colour camera, opened and closed, leaves its description and layout.
        const UINT command = Program::DeviceCommand(VELCOR_KIND_CAMERA_SDK, QStringLiteral("SCM1200C"));
        // DeviceCommand() gives 0 when no device fits; checking it here gives a clear failure
        // instead of a command that does nothing.
        ASSERT_NE(command, 0u);
        ASSERT_TRUE(Program::RunCommand(command));
        ASSERT_TRUE(WaitUntil([] { return Program::LiveWindow() && Pane().CaptureHandle() != nullptr; }, 15000));
        EXPECT_EQ(AppProfile().GetInt("CameraPane", "DeviceType", -1), 0);
        QFile layout(LayoutFile());
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        // Written while the camera is still open, so the second run is compared with the layout of
        // the live camera.
        layout.write(LayoutText(GroupIds(Pane())).toUtf8());
        layout.close();
        Program::CloseAllWindows();
        ASSERT_TRUE(EndFirstRun());
        return;
    }

    // A restart without a camera shows the last camera's layout.
    QFile layout(LayoutFile());
    // Without the file the comparison below would have nothing to stand on, so the test stops here
    // with its own message.
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly)) << "the first run left no layout";
    const QString colourLayout = QString::fromUtf8(layout.readAll());
    // No camera is opened in this run, so the type and the groups can come from nothing but the
    // kept description.
    EXPECT_EQ(Pane().DeviceType(), 0);
    EXPECT_EQ(LayoutText(GroupIds(Pane())), colourLayout);
}

// The trigger group of a device-type-8 camera in the live window: the frame of a
// single trigger reaches it through the live view, and a triggered recording
// writes the triggered frames until Record is clicked again.
TEST_F(CameraPaneCameraTest, TheTriggerGroupRunsOnTheLiveCamera)
{
    // The profile is prepared before the camera opens. Source 5 is what makes the trigger radio
    // below give TriggerMode() 1; the test of external triggers stores 0 and gets mode 2.
    AppProfile().DeleteSection("CameraTrigger");
    AppProfile().WriteInt("CameraTrigger", "IoSource", 5); // software trigger
    // With these two values the clicks on Record below start and end a recording directly; nothing
    // in this test is there to answer a dialog.
    AppProfile().WriteInt("Record", "QuickRecord", 1);
    AppProfile().WriteInt("Record", "ShowRenameDlg", 0);
    // The stream's start ends any run; the runs below begin after it.
    struct StartSpy : QObject
    {
        // Set once the start message is seen and not cleared again, so it does not matter whether
        // the message comes during Open() or later.
        bool started = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == MessageEvent::EventType() &&
                static_cast<MessageEvent*>(event)->message().id == wm::CaptureStreamStarted)
                started = true;
            return false;
        }
    } spy;
    // Installed on the application because the window that receives the message does not exist
    // yet, and before Open() so that an early message is not missed.
    qApp->installEventFilter(&spy);
    // Every second software trigger of the camera is lost and reported (event 7).
    qputenv("WRENLOX_LOSE_TRIGGER", "2");
    const bool opened = Open(1, "SCM2000T");
    // Dropped before the result is asserted: a failed opening leaves the test at the ASSERT, and
    // the variable must not stay set for later tests.
    qunsetenv("WRENLOX_LOSE_TRIGGER");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(WaitUntil([&] { return spy.started; }, 15000));
    qApp->removeEventFilter(&spy);
    ASSERT_EQ(Pane().DeviceType(), 8);
    // Trigger1 is the dialog of device type 8. Trigger2, used further down, belongs to another
    // type but exists at the same time.
    auto* trigger = static_cast<CCameraTriggerDlg*>(Pane().Dialog(CameraDialog::Trigger1));
    ASSERT_TRUE(trigger);
    trigger->findChild<QRadioButton*>(QString::number(trigger_ids::kTriggerRadio))->click();
    ASSERT_EQ(TriggerMode(), 1);
    // RAW on a camera with on-camera processing takes the still road when the
    // camera and the library allow it.
    trigger->findChild<QComboBox*>(QString::number(trigger_ids::kFormat))->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt keeps for choices made by
    // the user, so the signal is sent by hand for the group to take the new format.
    emit trigger->findChild<QComboBox*>(QString::number(trigger_ids::kFormat))->activated(1);
    ASSERT_EQ(trigger->CaptureFormat(), 1);
    // The expectation is read from the library, so the check holds whether or not the camera's own
    // processing is on.
    EXPECT_EQ(Pane().UsesStillCapture(), velcor_en_isp(Live()->CaptureHandle()) != 0);
    auto* single = trigger->findChild<QPushButton*>(QString::number(trigger_ids::kSingle));
    // The button reads "Stop" during a run; its first caption is kept to check that it comes back.
    const QString caption = single->text();
    single->click();
    // The run states seen in this test are 0 for no run, 1 for a single trigger, 3 for a triggered
    // recording and 4 for a burst.
    EXPECT_EQ(TriggerRunState(), 1);
    EXPECT_EQ(single->text(), "Stop");
    // Nothing here ends the run by hand: the state falls back to 0 when the triggered frame
    // arrives.
    ASSERT_TRUE(WaitUntil([] { return TriggerRunState() == 0; }, 15000));
    EXPECT_EQ(single->text(), caption);

    HVELCOR handle = Live()->CaptureHandle();
    auto* record = trigger->findChild<QPushButton*>(QString::number(trigger_ids::kRecord));
    ASSERT_TRUE(record->isEnabled());
    record->click();
    EXPECT_EQ(TriggerRunState(), 3);
    EXPECT_TRUE(velcor_fcapturing(handle));
    EXPECT_TRUE(Pane().BusyBits() & 0x1);
    // Waits for three frames so that the recording is really under way when the second click ends
    // it.
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_framecount(handle) >= 3; }, 15000));
    record->click();
    EXPECT_EQ(TriggerRunState(), 0);
    EXPECT_FALSE(velcor_fcapturing(handle));
    EXPECT_FALSE(Pane().BusyBits() & 0x1);
    // The library tells where the recording went; the file is removed so the test leaves none
    // behind.
    char16_t path[260] = {};
    ASSERT_EQ(velcor_filepath(handle, path), 0);
    QFile::remove(QString::fromUtf16(path));

    // Only the group of the current device type watches a run.
    auto* other = static_cast<CCameraTriggerDlg*>(Pane().Dialog(CameraDialog::Trigger2));
    ASSERT_TRUE(other);
    // A fixed time far beyond the start tick of either group makes a run look overdue at once.
    // Both groups get the same clock, so a difference in what they do comes from the device type
    // alone.
    const std::uint64_t later = std::uint64_t(1) << 40;
    other->RunController().SetClock([later] { return later; });
    trigger->RunController().SetClock([later] { return later; });
    const std::uint64_t otherStart = other->RunController().StartTick();
    // TriggerRunState() returns a reference to a state that both groups share, so this one
    // assignment puts a run in front of both watchdogs.
    TriggerRunState() = 4; // a burst whose frame is missing
    other->OnWatchdog();
    // An unchanged start tick shows that the other group did not trigger again, while the group of
    // the current type takes the tick of the test clock.
    EXPECT_EQ(other->RunController().StartTick(), otherStart);
    trigger->OnWatchdog();
    EXPECT_EQ(trigger->RunController().StartTick(), later);
    // That trigger was the camera's second and is lost; its event 7 reaches the
    // group through the live view, which triggers again (the clock stands still,
    // so the watchdog does not), and the frame comes.
    ASSERT_TRUE(WaitUntil([] { return TriggerRunState() == 0; }, 15000));
    // The clocks set by the test are taken out again before the groups are used further.
    trigger->RunController().SetClock({});
    other->RunController().SetClock({});

    // Back to video mode before closing; the mode must still be 0 once the window is gone.
    trigger->findChild<QRadioButton*>(QString::number(trigger_ids::kVideoRadio))->click();
    EXPECT_EQ(TriggerMode(), 0);
    Close();
    EXPECT_EQ(TriggerMode(), 0);
}

TEST_F(CameraPaneCameraTest, ExternalTriggersAreSavedOpenedOrOnlyShownAsTheOutputSays)
{
    // Declared first and so destroyed last: the scope guards below close the windows and end the
    // saving before the folder is removed.
    QTemporaryDir folder;
    // The windows the frames open close without asking, before the answers go.
    MessageBoxRecorder boxes(IDNO);
    AppProfile().DeleteSection("CameraTrigger");
    AppProfile().WriteInt("CameraTrigger", "IoSource", 0); // the first input line
    AppProfile().WriteString("Auto", "Path", folder.filePath("auto"));
    // The captures copy the four values now, before the test changes them. The guard puts them
    // back even when an assertion leaves the test early.
    const auto restore = qScopeGuard([saved = theApp.Settings().sequence, title = theApp.AutoSaveTitle,
                                      extension = theApp.AutoSaveExtension, style = theApp.AutoSaveNameStyle] {
        theApp.Settings().sequence = saved;
        theApp.AutoSaveTitle = title;
        theApp.AutoSaveExtension = extension;
        theApp.AutoSaveNameStyle = style;
    });
    // The camera's thread reads the naming until its window closes: the values go
    // back only after that.
    const auto closeWindows = qScopeGuard([this] { CloseAll(); });
    // What the output page stores for "trig", name format 6, numbers from 5, png.
    AutoCaptureNamingValues naming{"trig", "png", 6, 0};
    SetAutoSaveNaming(naming, ImageFormatFromExtension("png"));
    // The mode decides what happens to a triggered frame: 0 shows it, 1 opens a window for it, 2
    // saves it. It is read while the camera runs, so the test switches between the three without
    // opening the camera again.
    theApp.Settings().sequence.seqMode = 0;
    theApp.Settings().sequence.seqEnable = true;
    theApp.Settings().sequence.seqStart = 5;

    ASSERT_TRUE(Open(1, "SCM2000T"));
    ASSERT_EQ(Pane().DeviceType(), 8);
    auto* trigger = static_cast<CCameraTriggerDlg*>(Pane().Dialog(CameraDialog::Trigger1));
    ASSERT_TRUE(trigger);
    // The capture format stays what the user chose last, in this program perhaps
    // RAW: these frames are saved as the output page says.
    auto* format = trigger->findChild<QComboBox*>(QString::number(trigger_ids::kFormat));
    // The row is looked up by its value 0, not by its position in the list. The signal is then
    // sent by hand, since a change from code does not emit activated().
    format->setCurrentIndex(format->findData(0));
    emit format->activated(format->currentIndex());
    ASSERT_EQ(trigger->CaptureFormat(), 0);
    trigger->findChild<QRadioButton*>(QString::number(trigger_ids::kTriggerRadio))->click();
    // Mode 2 goes with the input line stored above; a software source gives 1.
    ASSERT_EQ(TriggerMode(), 2);
    // Sorted by name, which is also the order of the numbers because they are padded to four
    // digits. A folder that does not exist yet gives an empty list.
    const auto files = [&] { return QDir(folder.filePath("auto")).entryList(QDir::Files, QDir::Name); };
    const auto windows = [this] { return main->MdiClient()->subWindowList().size(); };

    // Only shown: the camera triggers itself every 200 ms, nothing is kept.
    const int shownWindows = windows();
    // The condition is never true, so this simply lets the program run for 700 ms, time for about
    // three of the camera's triggers.
    WaitUntil([] { return false; }, 700);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(windows(), shownWindows);

    // Saved with the running numbers of the output.
    theApp.Settings().sequence.seqMode = 2;
    ASSERT_TRUE(WaitUntil([&] { return files().size() >= 3; }, 15000));
    theApp.Settings().sequence.seqMode = 0;
    // The frames already queued are written a moment later: wait until the folder
    // has stopped changing (a loaded machine may take a while).
    QStringList saved = files();
    // The folder counts as settled after five rounds in a row without a change, about 1.5 seconds;
    // a new file sets the count back to 0. The deadline of 30 seconds ends the loop if files keep
    // coming.
    const QDeadlineTimer settleBy(30000);
    for (int still = 0; still < 5 && !settleBy.hasExpired();) {
        WaitUntil([] { return false; }, 300);
        const QStringList now = files();
        still = now == saved ? still + 1 : 0;
        saved = now;
    }
    ASSERT_GE(saved.size(), 3);
    // No number may be missing or used twice: counting from 5, the first file is trig0005.png and
    // the fourth trig0008.png.
    for (int i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i], QStringLiteral("trig%1.png").arg(5 + i, 4, 10, QLatin1Char('0')));

    // Each opens a window of its own.
    theApp.Settings().sequence.seqMode = 1;
    // Two windows more than before show that a second frame gets its own window and does not
    // replace the first.
    ASSERT_TRUE(WaitUntil([&] { return windows() >= shownWindows + 2; }, 15000));
    theApp.Settings().sequence.seqMode = 0;
    // Frames that open windows are not saved as well, so the folder is exactly as it was when it
    // settled.
    EXPECT_EQ(files(), saved);

    trigger->findChild<QRadioButton*>(QString::number(trigger_ids::kVideoRadio))->click();
    EXPECT_EQ(TriggerMode(), 0);
}

TEST_F(CameraPaneCameraTest, TheNextSourceStartReadsTheSerialPortAndTheActiveSequence)
{
    // Exposure, gain and delay of each step. Steps made wholly or partly of zeros are included
    // because they must come back as they are, neither dropped nor filled in.
    const std::vector<SequenceStep> steps = {{0, 0, 0}, {1000, 100, 0}, {0, 0, 500}, {2000, 0, 0}};
    // The first row's rate index 3 is read back as 3, while 9 is read back as 4. The second row
    // has two steps after the first row's four, so steps left over from the earlier start would
    // show up in the size.
    struct Row
    {
        int enable, baud, line;
        std::uint8_t baudRead;
        std::size_t sequenceSteps;
    } rows[] = {{1, 3, 1, 3, 4}, {0, 9, 0, 4, 2}};
    for (const Row& row : rows) {
        AppProfile().WriteInt("Settings", "UartEnable", row.enable);
        AppProfile().WriteInt("Settings", "UartBaudrate", row.baud);
        AppProfile().WriteInt("Settings", "UartLinemode", row.line);
        const std::vector<SequenceStep> active(steps.begin(), steps.begin() + std::ptrdiff_t(row.sequenceSteps));
        // The sequences are stored under the model's name as a list; here the list holds one item
        // without a name, which is the one the live window takes up.
        AppProfile().WriteBinary("Sequencer", "SCM2000T", WriteSequenceList({SequenceItem{QString(), active}}));
        // The values are in the profile before the camera opens because the start of the source is
        // what reads them. The camera is closed at the end of each row so that the next row brings
        // a new start.
        ASSERT_TRUE(Open(1, "SCM2000T"));
        EXPECT_EQ(Live()->UartSettings().enable, row.enable);
        EXPECT_EQ(Live()->UartSettings().baudRateIndex, row.baudRead);
        EXPECT_EQ(Live()->UartSettings().lineMode, row.line);
        const SequenceItem& read = Live()->TriggerSequenceRef();
        // Asserted, not just expected, because the loop below uses the same index for both lists.
        ASSERT_EQ(read.steps.size(), row.sequenceSteps);
        for (std::size_t i = 0; i < read.steps.size(); ++i) {
            EXPECT_EQ(read.steps[i].exposure, active[i].exposure) << i;
            EXPECT_EQ(read.steps[i].gain, active[i].gain) << i;
            EXPECT_EQ(read.steps[i].delay, active[i].delay) << i;
        }
        Close();
    }
    // Removes the stored sequence so that a later start of this model does not pick it up.
    AppProfile().DeleteSection("Sequencer");
}

TEST_F(CameraPaneCameraTest, ExpandedGroupsAskTheMainWindowForTheirOverlays)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    // At attach: every overlay of a collapsed layout is off (the exposure group's
    // set-up reports its box first).
    const auto atAttach = TakeNotices();
    // Overlay 0 appears twice: first from the set-up of the exposure group, then at the end of the
    // pass over the four overlays, which runs 1, 2, 3, 0.
    EXPECT_EQ(atAttach, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}}));

    const struct { WatchedGroup group; int overlay; } rows[] = {
        {WatchWhiteBalance, 1}, {WatchRoi, 2}, {WatchAbbRgb, 3}};
    for (const auto& row : rows) {
        // The index is looked up through the watched group, because a group's place depends on the
        // camera's layout.
        const int group = Pane().GroupIndex(row.group);
        SetExpanded(group, true);
        // The comparison is exact: expanding one group posts one notice for its own overlay and
        // none for the others.
        EXPECT_EQ(TakeNotices(), (std::vector<std::pair<int, int>>{{1, row.overlay}})) << row.overlay;
        SetExpanded(group, false);
        EXPECT_EQ(TakeNotices(), (std::vector<std::pair<int, int>>{{0, row.overlay}})) << row.overlay;
    }
    // A group that did not change posts nothing.
    Pane().UpdateOverlayVisibility();
    // Asking again without a change must stay silent, so the pane compares with the state it
    // reported last.
    EXPECT_TRUE(TakeNotices().empty());
    Close();

    // A monochrome camera never shows the white-balance rectangle.
    ASSERT_TRUE(Open(1, "SCM1200M"));
    EXPECT_EQ(Pane().GroupIndex(WatchWhiteBalance), -1);
    // The other overlays may be reported either way; for overlay 1 a notice is allowed as long as
    // it says hide.
    for (const auto& [show, overlay] : TakeNotices()) {
        if (overlay == 1) {
            EXPECT_EQ(show, 0);
        }
    }
    Close();

    // The sam bridge shows it when its "ROI" choice is checked.
    ASSERT_TRUE(Open(3, "sam"));
    TakeNotices();
    auto* roi = Pane().Dialog(CameraDialog::WBSam)->findChild<QRadioButton*>(QString::number(balance_ids::kRoi));
    ASSERT_TRUE(roi);
    roi->setChecked(true);
    // The choice is checked before the group opens, so it is the opening that has to ask for the
    // rectangle.
    SetExpanded(Pane().GroupIndex(WatchWhiteBalance), true);
    const auto notices = TakeNotices();
    // Looks for the one notice that matters, since checking the radio may have added others around
    // it.
    EXPECT_NE(std::find(notices.begin(), notices.end(), std::pair<int, int>{1, 1}), notices.end());
    Pane().Dialog(CameraDialog::WBSam)->findChild<QRadioButton*>(QString::number(balance_ids::kManual))->setChecked(true);
}

TEST_F(CameraPaneCameraTest, WhiteBalanceModesDriveTheRectangleAndTheCameraNotices)
{
    // The mode radios of a network camera post the rectangle's state.
    ASSERT_TRUE(Open(2, "QNC4K"));
    auto* group = static_cast<CCameraNetHisWBDlg*>(Pane().Dialog(CameraDialog::NetHisWB));
    ASSERT_TRUE(group);
    SetExpanded(Pane().GroupIndex(WatchWhiteBalance), true);
    // Drops the notices that expanding caused, so that the next comparison sees just the click on
    // the radio.
    TakeNotices();
    group->findChild<QRadioButton*>(QString::number(balance_ids::kRoi))->click();
    EXPECT_EQ(TakeNotices(), (std::vector<std::pair<int, int>>{{1, 1}}));
    group->findChild<QRadioButton*>(QString::number(balance_ids::kManual))->click();
    EXPECT_EQ(TakeNotices(), (std::vector<std::pair<int, int>>{{0, 1}}));
    Close();

    // A network camera's notices of 4 and 5 reach the temperature and tint sliders.
    ASSERT_TRUE(Open(2, "QNC200"));
    // The notices are handed straight to the pane, so the sliders can have the new values from
    // nowhere but the notice.
    CCameraBaseDlg* wb = Pane().Dialog(CameraDialog::NetOnceWB);
    ASSERT_TRUE(wb);
    Pane().OnCameraParamChanged(4, 5200);
    Pane().OnCameraParamChanged(5, 1100);
    EXPECT_EQ(wb->findChild<QSlider*>(QString::number(balance_ids::kTemperatureSlider))->value(), 5200);
    EXPECT_EQ(wb->findChild<QSlider*>(QString::number(balance_ids::kTintSlider))->value(), 1100);
    Close();

    // The his chip's gains are read only while the group is open.
    ASSERT_TRUE(Open(3, "his10"));
    auto* his = static_cast<CCameraWBHisDlg*>(Pane().Dialog(CameraDialog::WBHis));
    ASSERT_TRUE(his);
    HVELCOR handle = Live()->CaptureHandle();
    // The gains are the chip's own to change in this mode, which is why the group has to read them
    // back; the check makes sure the test starts from it.
    ASSERT_TRUE(his->findChild<QRadioButton*>(QString::number(balance_ids::kGlobalAuto))->isChecked());
    SetExpanded(Pane().GroupIndex(WatchWhiteBalance), false);
    ASSERT_GE(velcor_put_his(handle, 29, 90), 0); // the green gain: the chip keeps it
    // The timer handler is called directly instead of waiting for a tick. With the group collapsed
    // it must skip the read, so the gain written behind its back stays unknown.
    his->OnTimer(1);
    EXPECT_NE(his->GreenGain(), 90);
    SetExpanded(Pane().GroupIndex(WatchWhiteBalance), true);
    his->OnTimer(1);
    EXPECT_EQ(his->GreenGain(), 90);
}

TEST_F(CameraPaneCameraTest, TheAutofocusStateIsTheCamerasWhileItsGroupIsOpen)
{
    ASSERT_TRUE(Open(1, "MCAF4K"));
    EXPECT_TRUE(Pane().Capabilities()[CapSupportAF]);
    // 27 is the id of the focus group in the layout, not its index, so it has to be turned into
    // one first.
    const int group = GroupOf(Pane(), 27);
    ASSERT_GT(group, 1);
    EXPECT_EQ(Pane().GetAutoFocusState(), 0u);
    SetExpanded(group, true);
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    int expected = -1;
    // The state is read from the camera as well, so the test does not depend on which state the
    // simulated lens happens to be in.
    ASSERT_GE(camera->GetOption(camsdk::kOptionAutoFocusState, &expected), 0);
    EXPECT_EQ(Pane().GetAutoFocusState(), std::uint32_t(expected));
    Close();

    // A focus motor instead of autofocus, and a layout without a focus group.
    ASSERT_TRUE(Open(1, "MCMOTOR"));
    EXPECT_TRUE(Pane().Capabilities()[CapSupportMotor]);
    EXPECT_FALSE(Pane().Capabilities()[CapSupportAF]);
    Close();
    ASSERT_TRUE(Open(1, "SCM1200C"));
    // Expands the whole layout, which rules out a collapsed group as the reason for the 0: this
    // camera has no focus group at all.
    Pane().CollapseAllGroups(false);
    EXPECT_EQ(Pane().GetAutoFocusState(), 0u);
}

TEST_F(CameraPaneCameraTest, ABridgesAutofocusStateIsReadOnceAndThenEverySecond)
{
    struct Row
    {
        const char* key;
        CameraCapability flag;
    };
    // The two cameras reach the same focus group through different capability flags.
    for (const Row& row : {Row{"his45", CapSupportAF}, Row{"his60", CapSupportAFDM}}) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(Open(3, row.key));
        EXPECT_TRUE(Pane().Capabilities()[row.flag]);
        HVELCOR handle = Live()->CaptureHandle();
        std::int32_t state = 0;
        // Value 36 is the focus state, read here past the pane to know what the pane must report.
        ASSERT_GE(velcor_get_his(handle, 36, &state), 0);
        const int group = GroupOf(Pane(), 27);
        ASSERT_GT(group, 1);
        EXPECT_EQ(Pane().GetAutoFocusState(), 0u) << "collapsed";
        SetExpanded(group, true);
        // Checked without waiting: expanding the group reads the state at once, and the timer
        // serves the changes that come later.
        EXPECT_EQ(Pane().GetAutoFocusState(), std::uint32_t(state));
        // Manual focus makes the bridge report "defocused"; the pane's timer
        // catches up within a second.
        ASSERT_GE(velcor_put_his(handle, 34, 0), 0);
        std::int32_t changed = 0;
        ASSERT_GE(velcor_get_his(handle, 36, &changed), 0);
        // If the state had not changed, the wait below would succeed with the old value and prove
        // nothing.
        ASSERT_NE(changed, state);
        // Three seconds leave room for the one-second timer on a busy machine.
        EXPECT_TRUE(WaitUntil([&] { return Pane().GetAutoFocusState() == std::uint32_t(changed); }, 3000));
        Close();
    }
}

TEST_F(CameraPaneCameraTest, A547CamerasTakeTheBridgeCodecListWhereTheLayoutHasACodecGroup)
{
    ASSERT_TRUE(Open(3, "a547his5"));
    EXPECT_EQ(Pane().DeviceType(), 10);
    // Masked, because the bridge may report other flags beside this one.
    EXPECT_EQ(Pane().BridgeFlags() & 0x100, 0x100u);
    EXPECT_TRUE(Pane().Capabilities()[CapSupportCodec]);
    // The camera has the codec capability, but the layout of device type 10 holds no group 30; the
    // same vendor's type 14 below does. The flag and the group are therefore checked separately.
    EXPECT_EQ(GroupOf(Pane(), 30), -1);
    Close();
    ASSERT_TRUE(Open(3, "a547his10"));
    EXPECT_EQ(Pane().DeviceType(), 14);
    EXPECT_EQ(Pane().BridgeFlags() & 0x100, 0x100u);
    EXPECT_GT(GroupOf(Pane(), 30), 1);
    Close();
    // Another vendor's nxp camera gets neither.
    ASSERT_TRUE(Open(3, "his1"));
    EXPECT_EQ(Pane().BridgeFlags() & 0x100, 0u);
    EXPECT_FALSE(Pane().Capabilities()[CapSupportCodec]);
}

TEST_F(CameraPaneCameraTest, BridgeAndCameraNoticesReachTheirGroups)
{
    // The sam bridge's flip event sets both boxes from the bridge's values.
    ASSERT_TRUE(Open(3, "sam"));
    HVELCOR handle = Live()->CaptureHandle();
    // Value 22 is the horizontal flip and 21 the vertical one. The vertical box is then set to the
    // opposite of the bridge's value, so the event has real work to do.
    ASSERT_GE(velcor_put_sam(handle, 22, 1), 0);
    ASSERT_GE(velcor_put_sam(handle, 21, 0), 0);
    CCameraBaseDlg* flip = Pane().Dialog(CameraDialog::Flip);
    flip->findChild<QCheckBox*>(QString::number(sample_format_ids::kVertical))->setChecked(true);
    Pane().OnBridgeNotify(0x20);
    EXPECT_TRUE(flip->findChild<QCheckBox*>(QString::number(sample_format_ids::kHorizontal))->isChecked());
    EXPECT_FALSE(flip->findChild<QCheckBox*>(QString::number(sample_format_ids::kVertical))->isChecked());
    Close();

    // The live view forwards camera events to the pane's routing.
    ASSERT_TRUE(Open(2, "QNC200"));
    ASSERT_TRUE(Live()->View());
    CCameraBaseDlg* mode = Pane().Dialog(CameraDialog::Mode);
    // SendMessage returns after the view has handled the event, so the radio can be checked on the
    // next line without waiting. Event 38 carries 1 for grey and 0 for colour.
    SendMessage(Live()->View(), wm::CaptureCameraEvent, 38, 1);
    EXPECT_TRUE(mode->findChild<QRadioButton*>(QString::number(sample_format_ids::kGrey))->isChecked());
    SendMessage(Live()->View(), wm::CaptureCameraEvent, 38, 0);
    EXPECT_TRUE(mode->findChild<QRadioButton*>(QString::number(sample_format_ids::kColour))->isChecked());
}

// The mean of the first frame the live source grabs at this exposure time (the
// frames already under way were exposed at the old one); -1 when none comes.
double LiveMeanAt(HVELCOR handle, unsigned exposureUs)
{
    int width = 0, height = 0;
    if (!velcor_video_size(handle, &width, &height))
        return -1;
    // A row of a 24-bit image is padded to a multiple of four bytes: 2048 pixels take 6144 bytes
    // as they are, while 414 pixels take 1242 and are padded to 1244.
    const std::size_t bytes = DibStride(width, 24) * std::size_t(height);
    DibHandle dib(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    if (!dib)
        return -1;
    QElapsedTimer timer;
    timer.start();
    // The limit grows with kSlowBuildFactor, so slower builds get more time for the same frames.
    while (timer.elapsed() < 10000 * kSlowBuildFactor) {
        VelcorFrameInfo info{};
        // The exposure in the frame information counts only when its flag is set. The match is
        // exact, so callers must pass the time the camera reports, which may differ from the one
        // they asked for.
        if (velcor_grab(handle, dib.get(), &info, std::uint32_t(bytes), VELCOR_FORMAT_RGB24, 0, 0, 0, 0, 0) >= 0 &&
            (info.flags & VELCOR_FRAMEINFO_EXPOSURE) && info.exposureUs == exposureUs) {
            // A 24-bit image has no colour table, so the pixels follow the header directly. The
            // mean is taken over the three channels together, row padding included.
            const auto* pixels = reinterpret_cast<const std::uint8_t*>(dib.get()) + sizeof(BITMAPINFOHEADER);
            double sum = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                sum += pixels[i];
            return sum / double(bytes);
        }
        // Lets the program work between two attempts; without it the new exposure and the next
        // frames might not get through.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return -1;
}

TEST_F(CameraPaneCameraTest, TheTimeTrackbarOfTheLiveCameraMakesItsFramesBrighter)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* group = Pane().Dialog(CameraDialog::Exposure);
    ASSERT_TRUE(group);
    auto* automatic = group->findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
    auto* time = group->findChild<QSlider*>(QString::number(exposure_ids::kTimeSlider));
    auto* button = group->findChild<QPushButton*>(QString::number(exposure_ids::kTimeValue));
    ASSERT_TRUE(automatic && time && button);
    // With automatic exposure on, the camera would change the time by itself; unchecking the box
    // also leaves the slider enabled, which is checked next.
    if (automatic->isChecked())
        automatic->click();
    ASSERT_TRUE(time->isEnabled());
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    ASSERT_TRUE(camera);
    // Moves the trackbar as the user does; the time the camera then has.
    const auto drag = [&](unsigned us) {
        // The slider has its own scale between 100 and 15000000 microseconds, so the time reached
        // can differ a little from the time asked for. That is why the camera's own time is
        // returned.
        time->setSliderPosition(int(ExposureToSlider(us, 100, 15000000)));
        // Moving the position from code is not yet a user's move; the action is what tells the
        // group that the slider was dragged.
        time->triggerAction(QAbstractSlider::SliderMove);
        unsigned set = 0;
        camera->GetExposureTime(&set);
        return set;
    };

    const double dark = LiveMeanAt(Live()->CaptureHandle(), drag(1000));
    const unsigned us = drag(8000);
    EXPECT_EQ(us, SliderToExposure(unsigned(time->value()), 100, 15000000));
    EXPECT_EQ(button->text(), FormatExposureTime(us, theApp.DecimalSeparator()));
    const double bright = LiveMeanAt(Live()->CaptureHandle(), us);
    // Must come before the comparison: with no dark frame the value is -1, and a brightness above
    // -1.5 would pass for nothing.
    ASSERT_GE(dark, 0);
    // The exposure is eight times as long, but a factor of 1.5 is enough, which leaves room for
    // parts of the picture that are already saturated.
    EXPECT_GT(bright, dark * 1.5) << dark << " -> " << bright;
}

TEST_F(CameraPaneCameraTest, ANetworkCamerasAutomaticExposureReachesItsGroupThroughTheLiveView)
{
    ASSERT_TRUE(Open(2, "QNC400G"));
    CCameraBaseDlg* group = Pane().Dialog(CameraDialog::Exposure);
    ASSERT_TRUE(group);
    auto* time = group->findChild<QSlider*>(QString::number(exposure_ids::kTimeSlider));
    auto* button = group->findChild<QPushButton*>(QString::number(exposure_ids::kTimeValue));
    ASSERT_TRUE(time && button);
    // For a network camera the capture interface is a QuorbelCamera and for the camera SDK an
    // ICameraDevice. The cast is unchecked, so it has to match the kind that was opened.
    auto* camera = static_cast<QuorbelCamera*>(Live()->GetCaptureInterface());
    ASSERT_GE(Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetAutoExposure, 1), 0);
    // Read after automatic exposure is on and before the target is raised, so that a later
    // difference shows the camera at work.
    int start = 0;
    ASSERT_GE(Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetExposureTime, &start), 0);
    // A far brighter target makes the camera lengthen its time, frame by frame.
    ASSERT_GE(Program::App().Sdks().quorbel.put_Para(camera, camsdk::kNetAeTarget, 220), 0);
    const auto cameraTime = [&] {
        int value = 0;
        Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetExposureTime, &value);
        return value;
    };
    EXPECT_TRUE(WaitUntil([&] { return cameraTime() != start; }, 10000));
    // Once the camera settles, the group shows the time it reported last.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Read again at each attempt, because the camera may still be changing its time: the
            // wait ends when slider and text both agree with the value of that moment. The upper
            // limit here is 1000000, not the 15000000 of the camera SDK's models.
            const int now = cameraTime();
            return time->value() == int(ExposureToSlider(unsigned(now), 100, 1000000)) &&
                   button->text() == FormatExposureTime(unsigned(now), theApp.DecimalSeparator());
        },
        10000));
}

// Models whose firmware dates and settings memory differ.
constexpr char kExportCatalogue[] = R"({"models": [
  {"name": "REV2019", "default": true, "scene": "cells", "flags": ["Cmos", "Raw8"], "revision": "20190101",
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30},
  {"name": "REV2019NOMEM", "scene": "cells", "flags": ["Cmos", "Raw8"], "revision": "20190101",
   "settingsMemory": false,
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30},
  {"name": "REV2017", "scene": "cells", "flags": ["Cmos", "Raw8"], "revision": "20170101",
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30},
  {"name": "REV2017NOMEM", "scene": "cells", "flags": ["Cmos", "Raw8"], "revision": "20170101",
   "settingsMemory": false,
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30},
  {"name": "NOREVISION", "scene": "cells", "flags": ["Cmos", "Raw8"], "revision": "", "settingsMemory": false,
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30}
]})";

// The three openers of the preferences, each at its page; the options page's
// threshold reaches the live camera through OK.
TEST_F(CameraPaneCameraTest, ThePreferencesOpenAtTheirPagesAndReachTheLiveCamera)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    QMenu menu;
    Pane().OnBeforeShowPaneMenu(&menu);
    QAction* settings = MenuItem(menu, ID_CAMERA_SETTINGS);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->text(), parlo_string(QStringLiteral("ids_settings")) + QStringLiteral("..."));

    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    int before = 0;
    ASSERT_GE(camera->GetOption(camsdk::kOptionAutoExposureThreshold, &before), 0);
    // Picks a value that differs from the present one, 9 or, if it is 9 already, 8. Otherwise the
    // check after OK would pass without a change.
    const int wanted = before == 9 ? 8 : 9;
    int shownPage = -1;
    // Must be called before the command that opens the sheet: the command does not return while
    // the sheet is open, and the timer fires inside the sheet's own event loop. The action is
    // copied into the timer because this call is over by then.
    const auto onSheet = [&](std::function<void(CPreferencesSheet&)> act) {
        QTimer::singleShot(0, [&shownPage, act] {
            // If no sheet is open the action is skipped and shownPage keeps -1, so the check of
            // the page fails.
            auto* sheet = qobject_cast<CPreferencesSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            shownPage = sheet->GetActiveIndex();
            act(*sheet);
        });
    };
    onSheet([wanted](CPreferencesSheet& sheet) {
        CMiscPage* page = sheet.MiscPage();
        page->Tree()->SetItemValueText(page->ItemByKey(QStringLiteral("ids_threshold")), QString::number(wanted));
        sheet.Button(IDOK)->click();
    });
    // Returns after the action has pressed OK, so the camera and the profile can be read right
    // after it.
    Pane().OnPaneMenuCommand(ID_CAMERA_SETTINGS);
    EXPECT_EQ(shownPage, 7);
    int after = 0;
    ASSERT_GE(camera->GetOption(camsdk::kOptionAutoExposureThreshold, &after), 0);
    EXPECT_EQ(after, wanted);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("AeThreshold"), 0), wanted);

    const std::pair<UINT, int> openers[] = {{ID_OPTIONS_PREFERENCES, 0}, {ID_GRID_SETTINGS, 4}};
    for (const auto& [command, page] : openers) {
        // Reset for each opener, so a sheet that does not appear cannot pass with the page of the
        // one before.
        shownPage = -1;
        onSheet([](CPreferencesSheet& sheet) { sheet.Button(IDCANCEL)->click(); });
        main->RunCommand(command);
        EXPECT_EQ(shownPage, page) << command;
    }
}

class CameraSettingsExportTest : public CameraPaneCameraTest
{
protected:
    // Every model of the test's catalogue (the simulated SDK reads it whenever it
    // lists its models, the first time at start-up).
    CameraSettingsExportTest() { cameras.wrenloxModels = "all"; }

    // The order matters: the catalogue has to be on disk, closed, and named in the environment
    // before the base class starts the program, which lists the models.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kExportCatalogue);
        file.close();
        qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
        CameraPaneCameraTest::SetUp();
    }
    void TearDown() override
    {
        // The program ends first and the variable goes last, so the catalogue stays reachable as
        // long as the simulated SDK may read it.
        CameraPaneCameraTest::TearDown();
        SetMessageBoxHandler({});
        qunsetenv("WRENLOX_CATALOGUE");
    }

    // Chooses the path in the save dialog the next command opens.
    void AnswerSaveDialog(const QString& path)
    {
        // To be called before the command: the save dialog blocks its caller, and the timer fires
        // in the dialog's own event loop. Dialogs that exist but are hidden are passed over, and
        // the first visible one is answered.
        QTimer::singleShot(0, [path] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                    dialog->selectFile(path);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(dialog, "accept");
                    return;
                }
        });
    }

    // Holds the catalogue and the files the tests export, and disappears with the fixture.
    QTemporaryDir folder;
};

TEST_F(CameraSettingsExportTest, TheExportIntoTheCameraFollowsTheRevisionAndTheSettingsMemory)
{
    std::vector<QString> shown;
    // Replaces the message boxes, so that a failure text is recorded and answered at once instead
    // of waiting for a click.
    SetMessageBoxHandler([&shown](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        EXPECT_EQ(request.type & MB_ICONMASK, UINT(MB_ICONSTOP));
        return IDOK;
    });
    struct Row
    {
        const char* model;
        bool enabled;
        bool fails;
    };
    // With the 2019 revision the menu entry follows the settings memory, so REV2019NOMEM has it
    // disabled. With the 2017 revision or none it stays enabled even without the memory, and the
    // lack shows as a failed export.
    const Row rows[] = {{"REV2019", true, false},    {"REV2019NOMEM", false, true}, {"REV2017", true, false},
                        {"REV2017NOMEM", true, true}, {"NOREVISION", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        ASSERT_TRUE(Open(1, row.model));
        QMenu menu;
        Pane().OnBeforeShowPaneMenu(&menu);
        QAction* toFile = MenuItem(menu, ID_CAMERA_EXPORT_SETTINGS_FILE);
        QAction* toCamera = MenuItem(menu, ID_CAMERA_EXPORT_SETTINGS_CAMERA);
        ASSERT_TRUE(toFile && toCamera);
        EXPECT_EQ(toFile->text(), parlo_string(QStringLiteral("ids_exsf")));
        EXPECT_EQ(toCamera->text(), parlo_string(QStringLiteral("ids_exse")));
        EXPECT_TRUE(toFile->isEnabled());
        EXPECT_EQ(toCamera->isEnabled(), row.enabled);

        shown.clear();
        // The command is sent directly, so it also runs for the model whose entry is disabled and
        // must report the failure there too.
        Pane().OnPaneMenuCommand(ID_CAMERA_EXPORT_SETTINGS_CAMERA);
        // Asserted before shown[0] is read; a working export shows no box at all.
        ASSERT_EQ(shown.size(), row.fails ? 1u : 0u);
        if (row.fails) {
            EXPECT_EQ(shown[0], parlo_string(QStringLiteral("ids_dfcexportfail")));
        }
        Close();
    }
}

TEST_F(CameraSettingsExportTest, FilesWrittenThroughTheMenuHoldTheCamerasExposureAndGain)
{
    ASSERT_TRUE(Open(1, "REV2019"));
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    // Switched off first, or the camera might move away from the exposure time and gain set next.
    ASSERT_GE(camera->SetAutoExposure(0), 0);
    ASSERT_GE(camera->SetExposureTime(23456), 0);
    ASSERT_GE(camera->SetGain(345), 0);

    const QString ini = folder.filePath(QStringLiteral("settings.ini"));
    // The answer is queued before the command, which does not return until the dialog is closed.
    AnswerSaveDialog(ini);
    Pane().OnPaneMenuCommand(ID_CAMERA_EXPORT_SETTINGS_FILE);
    QFile iniFile(ini);
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QString iniText = QString::fromUtf8(iniFile.readAll());
    // The line ends on both sides make this a match of a whole line: "Gain=345" must not be found
    // inside "Gain=3450" or behind a longer name.
    EXPECT_TRUE(iniText.contains(QStringLiteral("\nExposureTime=23456\n"))) << iniText.toStdString();
    EXPECT_TRUE(iniText.contains(QStringLiteral("\nGain=345\n"))) << iniText.toStdString();

    // The same command writes the other format here; the extension chosen in the dialog is the one
    // thing that differs.
    const QString json = folder.filePath(QStringLiteral("settings.json"));
    AnswerSaveDialog(json);
    Pane().OnPaneMenuCommand(ID_CAMERA_EXPORT_SETTINGS_FILE);
    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(jsonFile.readAll()).object();
    EXPECT_EQ(object.value("ExposureTime").toInt(), 23456);
    EXPECT_EQ(object.value("Gain").toInt(), 345);

    // A cancelled dialog writes nothing.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
    });
    Pane().OnPaneMenuCommand(ID_CAMERA_EXPORT_SETTINGS_FILE);
    // The three files are the catalogue from SetUp() and the two exports above; a fourth would
    // mean that cancelling had written something.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
}

} // namespace

TEST_F(CameraPaneCameraTest, AntiFlickerChoicesReachTheCameraAndTheExposureGroupReadsAgain)
{
    // A camera-SDK camera: the exposure group shows the time the camera has after a change.
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* ls = Pane().Dialog(CameraDialog::Ls);
    CCameraBaseDlg* exposure = Pane().Dialog(CameraDialog::Exposure);
    ASSERT_TRUE(ls && exposure);
    EXPECT_EQ(ls->findChild<QLabel*>(QString::number(anti_flicker_ids::kNote))->text(), CCameraLsDlg::NoteText());
    auto* camera = static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface());
    int mode = -1;
    ASSERT_EQ(camera->GetAntiFlicker(&mode), 0);
    // The ids of the radios in the order of the camera's modes, so mode 1 expects 1124 to be
    // checked. The range check on the next line keeps the index inside the array.
    const int shown[] = {1127, 1124, 1121};
    ASSERT_TRUE(mode >= 0 && mode <= 2);
    EXPECT_TRUE(ls->findChild<QRadioButton*>(QString::number(shown[mode]))->isChecked());
    auto* automatic = exposure->findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
    // Automatic exposure could change the time between reading it from the camera and comparing it
    // with the group's text.
    if (automatic->isChecked())
        automatic->click();
    camera->SetExposureTime(12345); // behind the group's back
    ls->findChild<QRadioButton*>(QString::number(kFlickerRadio50))->click();
    ASSERT_EQ(camera->GetAntiFlicker(&mode), 0);
    EXPECT_EQ(mode, 1);
    unsigned now = 0;
    // Read after the choice, because the anti-flicker mode may itself have altered the time; the
    // group has to show what the camera has now.
    camera->GetExposureTime(&now);
    auto* button = exposure->findChild<QPushButton*>(QString::number(exposure_ids::kTimeValue));
    EXPECT_TRUE(WaitUntil([&] { return button->text() == FormatExposureTime(now, theApp.DecimalSeparator()); }, 5000))
        << qPrintable(button->text());
    Close();

    // A network camera that asks for automatic exposure with a mains frequency.
    ASSERT_TRUE(Open(2, "QNC400G"));
    CCameraBaseDlg* lsUvc = Pane().Dialog(CameraDialog::LsUvc);
    exposure = Pane().Dialog(CameraDialog::Exposure);
    ASSERT_TRUE(lsUvc && exposure);
    automatic = exposure->findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
    // The box has to start clear, so that finding it checked later is the effect of the 50 Hz
    // choice.
    if (automatic->isChecked())
        automatic->click();
    auto* net = static_cast<QuorbelCamera*>(Live()->GetCaptureInterface());
    lsUvc->findChild<QRadioButton*>(QString::number(kFlickerRadio50))->click();
    int value = -1;
    Program::App().Sdks().quorbel.get_Para(net, camsdk::kNetAntiFlicker, &value);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(WaitUntil([&] { return automatic->isChecked(); }, 5000));
    // The camera's notice of 14 checks the radio.
    Pane().OnCameraParamChanged(camsdk::kNetAntiFlicker, 2);
    EXPECT_TRUE(lsUvc->findChild<QRadioButton*>(QString::number(kFlickerRadioDc))->isChecked());
}

TEST_F(CameraPaneCameraTest, ThePanesExposureOfBridgeCamerasFollowsTheAutomaticBox)
{
    // The chips count in different units: the fbs and his10 values are milliseconds, so 50000
    // microseconds become 50 and 40000 become 40, while sam keeps 40000 as it is.
    const struct
    {
        const char* key;
        int timeValue;         // the chip's time value
        unsigned time;         // microseconds given
        int expected;          // the value the chip then holds
        // The read function of the same bridge, so one loop can check three chips whose functions
        // differ.
        int (*get)(HVELCOR, std::int32_t, std::int32_t*);
    } rows[] = {
        {"fbs", 12, 50000, 50, velcor_get_fbs},
        {"his10", 17, 40000, 40, velcor_get_his},
        {"sam", 6, 40000, 40000, velcor_get_sam},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(Open(3, row.key));
        auto* group = static_cast<CCameraExposureFbsHisSamDlg*>(Pane().Dialog(CameraDialog::ExposureFbsHisSam));
        ASSERT_TRUE(group);
        HVELCOR handle = Live()->CaptureHandle();
        auto* box = group->findChild<QCheckBox*>(QString::number(exposure_ids::kAutoBox));
        // Reads the chip itself and not the group, so a time that was just displayed would not
        // pass. A read that fails gives -1, which matches none of the expected values.
        auto held = [&] {
            int v = -1;
            row.get(handle, row.timeValue, &v);
            return v;
        };
        if (!box->isChecked())
            box->click();
        // Checked and automatic wanted: nothing.
        const int before = held();
        // The last argument says whether automatic exposure is wanted; the first is the time in
        // microseconds.
        Pane().ApplyExposure(row.time, 0, 1);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(held(), before);
        // Checked and a time given: unchecked, then the time applied.
        Pane().ApplyExposure(row.time, 0, 0);
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(held(), row.expected);
        // Clear and automatic wanted: checked, nothing applied.
        Pane().ApplyExposure(row.time * 2, 0, 1);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(held(), row.expected);
        Close();
    }
}

TEST_F(CameraPaneCameraTest, BitDepthWidensTheBlackBalanceAndTheCaptureFormats)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* depth = Pane().Dialog(CameraDialog::BitDepth);
    CCameraBaseDlg* blackBalance = Pane().Dialog(CameraDialog::AbbRgb);
    CCameraBaseDlg* preview = Pane().Dialog(CameraDialog::Preview);
    ASSERT_TRUE(depth && blackBalance && preview);
    // Reads the list afresh at each call, because the entries change with the bit depth. A missing
    // combo box gives an empty list.
    auto formats = [preview] {
        QStringList texts;
        auto* combo = preview->findChild<QComboBox*>(QString::number(preview_ids::kFormat));
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    auto* slider = blackBalance->findChild<QSlider*>(QString::number(balance_ids::kRedSlider));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_FALSE(formats().contains(QStringLiteral("RGB48")));
    depth->findChild<QRadioButton*>(QString::number(sample_format_ids::kDepthHigh))->click();
    // The click itself changes the camera; the other groups hear of it through posted messages,
    // which are delivered here so that the checks need no waiting.
    QCoreApplication::sendPostedEvents(nullptr, MessageEvent::EventType());
    int option = 0;
    static_cast<camsdk::ICameraDevice*>(Pane().Camera())->GetOption(camsdk::kOptionHighBitDepth, &option);
    EXPECT_EQ(option, 1);
    // 4095 is the largest 12-bit value, as 255 is the largest 8-bit one: the slider covers the
    // camera's range at the chosen depth.
    EXPECT_EQ(slider->maximum(), 4095);
    EXPECT_TRUE(formats().contains(QStringLiteral("RGB48")));
    depth->findChild<QRadioButton*>(QString::number(sample_format_ids::kDepth8))->click();
    QCoreApplication::sendPostedEvents(nullptr, MessageEvent::EventType());
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_FALSE(formats().contains(QStringLiteral("RGB48")));
}

TEST_F(CameraPaneCameraTest, RotationTurnsTheLiveVideoAndTheHistogramFlowsWhileExpanded)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* rotate = Pane().Dialog(CameraDialog::Rotate);
    ASSERT_TRUE(rotate);
    rotate->findChild<QRadioButton*>(QString::number(sample_format_ids::kRotations[1]))->click();
    int option = 0;
    static_cast<camsdk::ICameraDevice*>(Pane().Camera())->GetOption(camsdk::kOptionRotate, &option);
    EXPECT_EQ(option, 90);
    // The camera's 2048 x 1536 picture comes out as 1536 x 2048 after a quarter turn. The size
    // changes with the first turned frame, hence the wait.
    EXPECT_TRUE(WaitUntil([] { return LivePicture().ImageWidth() == 1536 && LivePicture().ImageHeight() == 2048; }, 5000))
        << LivePicture().ImageWidth() << " x " << LivePicture().ImageHeight();
    rotate->findChild<QRadioButton*>(QString::number(sample_format_ids::kRotations[0]))->click();
    EXPECT_TRUE(WaitUntil([] { return LivePicture().ImageWidth() == 2048; }, 5000));

    auto* histogram = static_cast<CCameraHistogramDlg*>(Pane().Dialog(CameraDialog::Histogram));
    ASSERT_TRUE(histogram);
    const int group = Pane().GroupIndex(WatchHistogram);
    ASSERT_GT(group, 0);
    // The sum over the graph's first plane: above 0 as soon as one histogram has arrived, and 0
    // after Clear().
    auto counted = [histogram] {
        double sum = 0;
        for (float v : histogram->Graph()->Planes[0])
            sum += v;
        return sum;
    };
    SetExpanded(group, true);
    EXPECT_TRUE(WaitUntil([&] { return counted() > 0; }, 15000));
    SetExpanded(group, false);
    // Messages posted before the group collapsed are delivered first and the graph is cleared
    // after that; the other way round, a late one could fill it again and look like a new
    // histogram.
    QCoreApplication::sendPostedEvents(histogram, MessageEvent::EventType());
    histogram->Graph()->Clear(false);
    QElapsedTimer clock;
    clock.start();
    // Runs the program for half a second with the group collapsed, time enough for frames to bring
    // a histogram if they still did.
    WaitUntil([&] { return clock.elapsed() > 500; }, 2000);
    EXPECT_EQ(counted(), 0) << "collapsed: no more histograms";
}

// Binning chosen in its group shrinks the live image, and the capture group's Live
// box says the size the camera now delivers.
TEST_F(CameraPaneCameraTest, BinningShowsTheDeliveredSizeInTheLiveBox)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* binning = Pane().Dialog(CameraDialog::Binning);
    CCameraBaseDlg* capture = Pane().Dialog(CameraDialog::Preview);
    ASSERT_TRUE(binning && capture);
    auto* number = binning->findChild<QComboBox*>(QString::number(feature_ids::kBinningNumber));
    auto* live = capture->findChild<QComboBox*>(QString::number(preview_ids::kPreview));
    ASSERT_TRUE(number && live);
    const QString times = parlo_string(QStringLiteral("ids_mul"));
    // The sign between the numbers is a translated text, so the expected string is built with it
    // and fits whatever language the program runs in.
    EXPECT_EQ(live->currentText(), QStringLiteral("2048 %1 1536").arg(times));
    // The second entry halves both sides: 2048 x 1536 becomes 1024 x 768. The signal is sent by
    // hand because setCurrentIndex() does not emit activated().
    number->setCurrentIndex(1);
    emit number->activated(1);
    EXPECT_TRUE(WaitUntil([] { return LivePicture().ImageWidth() == 1024 && LivePicture().ImageHeight() == 768; }, 5000))
        << LivePicture().ImageWidth() << " x " << LivePicture().ImageHeight();
    EXPECT_EQ(live->currentText(), QStringLiteral("1024 %1 768").arg(times));
    number->setCurrentIndex(0);
    emit number->activated(0);
    EXPECT_EQ(live->currentText(), QStringLiteral("2048 %1 1536").arg(times));
}

// A region drawn from an odd left edge: the region group's size shows what the
// camera will deliver, and does after Apply.
TEST_F(CameraPaneCameraTest, TheRegionGroupShowsTheSizeTheCameraDelivers)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    CCameraBaseDlg* region = Pane().Dialog(CameraDialog::Roi);
    ASSERT_TRUE(region);
    auto* size = region->findChild<QAbstractButton*>(QString::number(CCameraRoiDlg::kSizeId));
    auto* apply = region->findChild<QAbstractButton*>(QString::number(CCameraRoiDlg::kApplyId));
    ASSERT_TRUE(size && apply);
    // A click on a disabled button does nothing, so this has to hold before the click further down
    // can mean something.
    ASSERT_TRUE(apply->isEnabled());
    const QString times = parlo_string(QStringLiteral("ids_mul"));
    // As a drag over the live view leaves it, and tells the pane.
    Live()->View()->Live()->SetSensorRoiRect(QRectF(101, 51, 414, 328));
    Pane().RefreshRoiSize();
    EXPECT_EQ(size->text(), QStringLiteral("414 %1 328").arg(times));
    apply->click();
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    ASSERT_TRUE(camera);
    unsigned x = 0, y = 0, width = 0, height = 0;
    ASSERT_GE(camera->GetRoi(&x, &y, &width, &height), 0);
    // The odd corner 101, 51 moves to the even 100, 50, while the width and height stay 414 x 328,
    // the size the group already showed before Apply.
    EXPECT_EQ(QRect(int(x), int(y), int(width), int(height)), QRect(100, 50, 414, 328));
    EXPECT_TRUE(WaitUntil([] { return LivePicture().ImageWidth() == 414 && LivePicture().ImageHeight() == 328; }, 5000))
        << LivePicture().ImageWidth() << " x " << LivePicture().ImageHeight();
    // A second refresh starts from the region now in force; the size must not shrink by being
    // rounded again.
    Pane().RefreshRoiSize();
    EXPECT_EQ(size->text(), QStringLiteral("414 %1 328").arg(times));
}

TEST_F(CameraPaneCameraTest, ANetworkCameraBalancesTheRectangleTheLiveViewSends)
{
    ASSERT_TRUE(Open(2, "QNC4K"));
    auto* group = static_cast<CCameraNetHisWBDlg*>(Pane().Dialog(CameraDialog::NetHisWB));
    ASSERT_TRUE(group);
    SetExpanded(Pane().GroupIndex(WatchWhiteBalance), true);
    group->findChild<QRadioButton*>(QString::number(balance_ids::kRoi))->click();
    CScopeView* view = Live()->View();
    ASSERT_TRUE(view);
    // A rectangle in the top-left corner, away from the camera's own centre.
    const QRect corner(40, 40, 240, 160);
    // The rectangle is first put into the live view's overlay, as a drag would leave it, and the
    // next call sends it to the camera.
    view->Live()->CameraRect(OverlayWhiteBalance).rect = QRectF(corner);
    view->Live()->ApplyWhiteBalanceRoi(true);
    auto* camera = static_cast<QuorbelCamera*>(Pane().Camera());
    int x = -1, width = -1;
    Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetWbRoiX, &x);
    Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetWbRoiWidth, &width);
    EXPECT_GT(width, 0);
    // The corner rectangle starts at 40, so a left edge below 200 tells it from one in the middle
    // of the picture, without asking for the exact value.
    EXPECT_LT(x, 200) << "the camera's rectangle is the corner";
    int y = -1, height = -1;
    Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetWbRoiY, &y);
    Program::App().Sdks().quorbel.get_Para(camera, camsdk::kNetWbRoiHeight, &height);
    // The picture inside the camera's rectangle turns neutral.
    const QRect sensor(x, y, width, height);
    // The largest channel sum inside the rectangle divided by the smallest: 1.0 is a neutral grey,
    // and sums of 120, 100 and 100 would give 1.2. When no picture comes it returns 99, so the
    // wait goes on.
    auto spread = [&] {
        DibHandle dib = velcor_test::Grab(static_cast<HVELCOR>(Live()->CaptureHandle()));
        if (!dib)
            return 99.0;
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.get());
        const int w = header->biWidth, h = std::abs(header->biHeight);
        std::array<double, 3> sum{0, 0, 0};
        // bottom() and right() of a QRect are the last row and column inside it, hence <=. The
        // second condition keeps the loop within the picture if the rectangle reaches past it.
        for (int row = sensor.top(); row <= sensor.bottom() && row < h; ++row)
            for (int column = sensor.left(); column <= sensor.right() && column < w; ++column)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += DibRow(dib.get(), row)[std::size_t(column) * 3 + size_t(c)];
        // The divisor is at least 1, so a black rectangle does not divide by zero.
        return std::max({sum[0], sum[1], sum[2]}) / std::max(1.0, std::min({sum[0], sum[1], sum[2]}));
    };
    EXPECT_TRUE(WaitUntil([&] { return spread() < 1.05; }, 15000)) << spread();
    group->findChild<QRadioButton*>(QString::number(balance_ids::kManual))->click();
}

// ---------------------------------------------------------------------------
// A cooled camera live in the live window

namespace {

class CooledCameraPaneTest : public CameraPaneCameraTest
{
protected:
    // Runs after the base constructor and replaces its list of camera SDK models; the other kinds
    // keep theirs.
    CooledCameraPaneTest() { cameras.wrenloxModels = "ATR3CMOS08300KPA"; }

    void TearDown() override
    {
        // The test switches the unit to Fahrenheit. It is put back while the program still exists,
        // before the base class takes it down.
        Program::App().Settings().startup.centigrade = true;
        CameraPaneCameraTest::TearDown();
    }
};

} // namespace

TEST_F(CooledCameraPaneTest, CoolingAndDarkFieldGroupsFollowTheLiveCamera)
{
    ASSERT_TRUE(Open(1, "ATR3CMOS08300KPA"));
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    auto* cool = static_cast<CCameraCoolDlg*>(Pane().Dialog(CameraDialog::Cool));
    ASSERT_TRUE(camera && cool);
    camera->SetTecOn(1);
    // The target is in tenths of a degree: -100 is -10.0 °C, which the group shows as 14.0 once
    // the unit is Fahrenheit (-10 x 1.8 + 32).
    camera->SetTargetTemperature(-100);

    // The power refreshes only while the group can be seen.
    const int group = Pane().KeptGroupIndex(CameraDialog::Cool);
    ASSERT_GT(group, 0);
    auto* power = cool->findChild<QLabel*>(QString::number(cool_ids::kPower));
    SetExpanded(group, false);
    // A mark the group would not write itself: if it is still there after the timer handler ran,
    // the refresh was skipped.
    power->setText(QStringLiteral("-"));
    cool->OnTimer(CCameraCoolDlg::kPowerTimer);
    EXPECT_EQ(power->text(), "-");
    SetExpanded(group, true);
    cool->OnTimer(CCameraCoolDlg::kPowerTimer);
    EXPECT_TRUE(power->text().endsWith(u'%')) << qPrintable(power->text());

    // The preferences' unit reaches the group through the pane.
    Program::App().Settings().startup.centigrade = false;
    Pane().RefreshTemperatureUnit();
    EXPECT_EQ(cool->findChild<QLineEdit*>(QString::number(cool_ids::kTarget))->text(), "14.0");
    EXPECT_TRUE(cool->findChild<QLabel*>(QString::number(cool_ids::kTargetLabel))->text().contains(parlo_string(QStringLiteral("ids_ufahrenheit"))));

    // A dark-field capture shows its progress through the live view's events.
    auto* dark = static_cast<CCameraDfcDlg*>(Pane().Dialog(CameraDialog::Dfc));
    ASSERT_TRUE(dark);
    dark->findChild<QLineEdit*>(QString::number(correction_ids::kCount))->setText(QStringLiteral("5"));
    dark->findChild<QPushButton*>(QString::number(correction_ids::kDarkCapture))->click();
    QStringList progress;
    auto* shown = dark->findChild<QLabel*>(QString::number(correction_ids::kProgress));
    // Each new text of the label is collected while waiting, since the progress is gone when the
    // capture ends. The wait needs both signs of the end: the camera's state 2 and an empty label.
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (!shown->text().isEmpty() && (progress.isEmpty() || progress.last() != shown->text()))
                progress << shown->text();
            int state = 0;
            camera->GetOption(camsdk::kOptionDarkField, &state);
            // The state is in the low byte of the option, so the other bits are masked off before
            // the comparison.
            return (state & 0xFF) == 2 && shown->text().isEmpty();
        },
        20000));
    EXPECT_FALSE(progress.isEmpty());
    for (const QString& p : progress)
        EXPECT_TRUE(p.endsWith(QStringLiteral(" / 5"))) << qPrintable(p);
    auto* enable = dark->findChild<QCheckBox*>(QString::number(correction_ids::kDarkEnable));
    // A finished capture makes the correction available but does not switch it on; that stays a
    // choice of the user.
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_FALSE(enable->isChecked());
    EXPECT_TRUE(dark->findChild<QPushButton*>(QString::number(correction_ids::kExport))->isEnabled());

    // The factory settings set both frame counts back to 5.
    auto* flat = Pane().Dialog(CameraDialog::Ffc);
    // The flat-field dialog may be missing, so it is tested for here and again below. Setting 9
    // first makes the return to 5 visible.
    if (flat)
        flat->findChild<QLineEdit*>(QString::number(correction_ids::kCount))->setText(QStringLiteral("9"));
    dark->findChild<QLineEdit*>(QString::number(correction_ids::kCount))->setText(QStringLiteral("9"));
    Pane().ReloadGroupValues(1);
    EXPECT_EQ(dark->findChild<QLineEdit*>(QString::number(correction_ids::kCount))->text(), "5");
    if (flat) {
        EXPECT_EQ(flat->findChild<QLineEdit*>(QString::number(correction_ids::kCount))->text(), "5");
    }
}

TEST_F(CameraPaneCameraTest, TheLensesOwnMovesReachTheAutofocusGroupThroughTheLiveWindow)
{
    ASSERT_TRUE(Open(1, "MCAF4K"));
    const int group = GroupOf(Pane(), 27);
    ASSERT_GT(group, 1);
    SetExpanded(group, true);
    auto* af = Pane().findChild<CCameraAfDlg*>();
    ASSERT_TRUE(af);
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    ASSERT_EQ(camera->SetOption(camsdk::kOptionFocusMode, 0), S_OK);
    ASSERT_EQ(camera->SetOption(camsdk::kOptionFocusPosition, 300), S_OK);
    // The mode and position were set past the group, so it has to read the camera again before its
    // slider can be checked.
    af->SetupFromCamera();
    auto* slider = af->findChild<QSlider*>(QString::number(focus_ids::kSlider));
    ASSERT_TRUE(slider);
    // The slider runs against the camera's scale: position 300 is shown as 700. The sharp
    // position, expected below as 500, is the middle and reads the same from both ends.
    EXPECT_EQ(slider->value(), 700);
    // "Auto": the camera walks its lens to the sharp position and reports each step.
    af->findChild<QAbstractButton*>(QString::number(focus_ids::kAuto))->click();
    EXPECT_TRUE(WaitUntil([&] { return slider->value() == 500; }, 15000)) << slider->value();
    // Read through the text property, so the check does not depend on the class of the control.
    EXPECT_EQ(af->findChild<QWidget*>(QString::number(focus_ids::kPosition))->property("text").toString(), "500");
}

TEST_F(CameraPaneCameraTest, ThePropertiesButtonOpensTheDriverDialogAndTheGroupsShowItsValues)
{
    ASSERT_TRUE(Open(3, "uvc"));
    CCameraBaseDlg* format = Pane().Dialog(CameraDialog::Format);
    CCameraBaseDlg* colour = Pane().Dialog(CameraDialog::HSBUvc);
    ASSERT_TRUE(format && colour);
    auto* properties = format->findChild<QPushButton*>(QString::number(video_format_ids::kProperties));
    auto* saturation = colour->findChild<QSlider*>(QString::number(colour_ids::kSaturationSlider));
    ASSERT_TRUE(properties && saturation);
    ASSERT_TRUE(properties->isEnabled());
    // If the saturation were 10 already, the last wait would pass without the dialog having done
    // anything.
    ASSERT_NE(saturation->value(), 10);

    // The library's dialog runs modally: move its saturation (the fourth slider,
    // after brightness, contrast and hue) and close it.
    bool seen = false;
    // Keeps ticking inside the dialog's own event loop, which is the way to reach a modal dialog
    // from here. A tick that finds no dialog, or one without its four sliders yet, leaves the work
    // to the next.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        const auto sliders = modal->findChildren<QSlider*>();
        if (sliders.size() < 4)
            return;
        // Set before the slider is moved, so that ticks arriving during the change or the closing
        // do not repeat it.
        seen = true;
        EXPECT_EQ(sliders[3]->maximum(), 128);
        sliders[3]->setValue(10);
        static_cast<QDialog*>(modal)->accept();
    });
    poll.start(20);
    properties->click();
    EXPECT_TRUE(WaitUntil([&] { return seen; }, 10000)) << "the command reached the live window";
    poll.stop();
    // The change was made in the driver's dialog and not in the group, so the slider gets there by
    // reading the camera again.
    EXPECT_TRUE(WaitUntil([&] { return saturation->value() == 10; }, 5000))
        << "the group read the value again once the dialog closed";
}

TEST_F(CooledCameraPaneTest, ANewFrameRateRangeReachesThePreciseGroupThroughTheLiveView)
{
    ASSERT_TRUE(Open(1, "ATR3CMOS08300KPA"));
    auto* camera = static_cast<camsdk::ICameraDevice*>(Pane().Camera());
    CCameraBaseDlg* precise = Pane().Dialog(CameraDialog::Precise);
    ASSERT_TRUE(camera && precise);
    auto* range = precise->findChild<QWidget*>(QString::number(stream_ids::kRateRange));
    ASSERT_TRUE(range);
    // Frames flow: the start of the stream has been shown (and the values read).
    unsigned us = 0;
    ASSERT_EQ(camera->GetExposureTime(&us), S_OK);
    // Waits for a frame exposed at the present time, which proves that the stream runs; the
    // brightness itself does not matter, and -1 would mean that no frame came.
    ASSERT_GE(LiveMeanAt(Live()->CaptureHandle(), us), 0);
    EXPECT_EQ(range->property("text").toString(), "[1.0, 20.0]");
    // The bandwidth changed behind the group's back: the camera's event brings the new range.
    ASSERT_EQ(camera->SetOption(camsdk::kOptionBandwidth, 50), S_OK);
    // Half the bandwidth halves the highest rate, from 20.0 to 10.0, while the lowest stays at
    // 1.0.
    EXPECT_TRUE(WaitUntil([&] { return range->property("text").toString() == "[1.0, 10.0]"; }, 15000))
        << qPrintable(range->property("text").toString());
    EXPECT_EQ(precise->findChild<QWidget*>(QString::number(stream_ids::kBandwidthValue))->property("text").toString(), "50%");
}
