// The Capture menu over a simulated camera in both editions: the texts and states
// of record, batch record, time lapse and broadcast in each state of the live
// window, recording into a file that ffprobe reads, a batch's recordings and pauses,
// broadcasting with its busy bit, and the folder commands.

#include "app/CaptureDevices.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "app/MainFrame.h"
#include "app/MainFrameCapture.h"
#include "app/ScopeApp.h"
#include "browse/FoldersPane.h"
#include "imagefiles/MetadataDefs.h"
#include "camera/CameraPane.h"
#include "capture/CaptureSettings.h"
#include "capture/LiveRecording.h"
#include "capture/LiveStatusPanes.h"
#include "capture/RecordNaming.h"
#include "capture/AutoSheet.h"
#include "core/AutoSavePath.h"
#include "core/SaveFolders.h"
#include "capture/SaveFailures.h"
#include "capture/SaveQueue.h"
#include "capture/TimedCapture.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"
#include "libs/velcor/record/RecordSettings.h"
#include "ui/DockablePaneEx.h"
#include "view/GridPresets.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/LiveViewPart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace {

struct ItemState
{
    bool enabled;
    const char* text; // null: not looked at
    bool operator==(const ItemState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ItemState& s)
{
    return out << (s.enabled ? "enabled" : "disabled") << " " << (s.text ? s.text : "-");
}

// The program as the edition of the parameter with its camera of the camera SDK,
// recording into the test's folders.
class CaptureMenuTest : public ProgramTest
{
protected:
    CaptureMenuTest() { cameras.networkModels = "QNC200"; }

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* section : {"Record", "BatchRecord", "Autoastro"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
        AppProfile().WriteString("Record", "Path", dir.filePath("records"));
        AppProfile().WriteInt("Record", "QuickRecord", 1);
        AppProfile().WriteString("Autoastro", "Path", dir.filePath("astro"));
        AppRecordSettings() = RecordSettings();
        AppRecordSettings().subfolderMode = 0;
        AppRecordSettings().nameFormat = 6;
        AppRecordSettings().title = "M42";
        AppAutoastroSettings() = AutoastroSettings();
        AppAutoastroSettings().subfolderMode = 0;
        main = &Program::MainFrame();
        main->resize(1400, 1000);
        ASSERT_TRUE(theApp.Devices().List().has_value());
        opened = SetShellOpenHandler([this](const QString& path) {
            shellOpened << path;
            return true;
        });
    }

    void TearDown() override
    {
        SetShellOpenHandler(opened);
        if (CVideoFrame* live = Live()) {
            const HVELCOR handle = live->CaptureHandle();
            if (handle && velcor_fcapturing(handle))
                velcor_stop_capture(handle);
            if (handle && velcor_fbroadcasting(handle))
                velcor_stop_broadcast(handle);
            live->SetStillPending(false);
            live->SetTimedCaptureRunning(false);
        }
        LiveBatchRecording() = BatchRecordState();
        if (Program::Started())
            Program::CloseAllWindows();
    }

    bool Astronomy() const { return GetParam() == Edition::Astronomy; }
    static CVideoFrame* Live() { return Program::LiveWindow(); }
    static HVELCOR Handle() { return Live() ? Live()->CaptureHandle() : nullptr; }

    bool OpenCamera()
    {
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].kind == VELCOR_KIND_CAMERA_SDK && devices[i].name.contains("SCM1200C")) {
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil([] { return Handle() && LivePicture().ImageWidth() > 0 && velcor_can_grab(Handle(), 0); },
                                 15000);
            }
        }
        ADD_FAILURE() << "no simulated camera";
        return false;
    }

    ItemState State(UINT id, bool withText = true)
    {
        CommandUi ui(id);
        main->RunUpdate(ui);
        texts[id] = ui.Text();
        return {ui.IsEnabled(), withText && ui.TextSet() ? Key(ui.Text()) : nullptr};
    }

    // The text key of a shown text.
    static const char* Key(const QString& text)
    {
        for (const char* key : {"ids_videostartrecord", "ids_videostoprecord", "ids_startbroadcast", "ids_stopbroadcast",
                                "ids_startacapture", "ids_stopacapture", "ids_videostarttimelapse",
                                "ids_videostoptimelapse"})
            if (parlo_string(QString::fromLatin1(key)) == text)
                return key;
        return "?";
    }

    std::uint32_t BusyBits() const { return main->CameraPane() ? main->CameraPane()->BusyBits() : 0; }

    QTemporaryDir dir;
    CMainFrame* main = nullptr;
    std::map<UINT, QString> texts;
    QStringList shellOpened;
    ShellOpenHandler opened;
};

// What one edition has: the astronomy edition's batch recording, the ordinary
// edition's broadcasting.
class AstronomyCaptureMenuTest : public CaptureMenuTest
{
};
class OrdinaryCaptureMenuTest : public CaptureMenuTest
{
};

TEST_P(CaptureMenuTest, ItemStatesFollowTheLiveWindow)
{
    const bool astro = Astronomy();
    const char* start = astro ? "ids_startacapture" : "ids_videostarttimelapse";
    const char* stop = astro ? "ids_stopacapture" : "ids_videostoptimelapse";
    struct Row
    {
        const char* state;
        ItemState record, batch, timeLapse, broadcast;
    };
    const Row rows[] = {
        {"no live window", {false, "ids_videostartrecord"}, {false, nullptr}, {false, start}, {false, "ids_startbroadcast"}},
        {"previewing", {true, "ids_videostartrecord"}, {true, nullptr}, {true, start}, {true, "ids_startbroadcast"}},
        {"still pending", {false, "ids_videostartrecord"}, {false, nullptr}, {false, start}, {false, "ids_startbroadcast"}},
        {"timed capture", {false, "ids_videostartrecord"}, {false, nullptr}, {true, stop}, {false, "ids_startbroadcast"}},
        {"recording", {true, "ids_videostoprecord"}, {false, nullptr}, {true, start}, {false, "ids_startbroadcast"}},
        {"broadcasting", {false, "ids_videostartrecord"}, {false, nullptr}, {true, start}, {true, "ids_stopbroadcast"}},
    };
    for (const Row& row : rows) {
        const std::string state = row.state;
        if (state == "previewing") {
            ASSERT_TRUE(OpenCamera());
        }
        if (state == "still pending") {
            Live()->SetStillPending(true);
        }
        if (state == "timed capture") {
            Live()->SetStillPending(false);
            Live()->SetTimedCaptureRunning(true);
        }
        if (state == "recording") {
            Live()->SetTimedCaptureRunning(false);
            main->RunCommand(ID_CAPTURE_RECORD);
            ASSERT_TRUE(WaitUntil([] { return velcor_fcapturing(Handle()) != 0; }, 10000));
        }
        if (state == "broadcasting") {
            main->RunCommand(ID_CAPTURE_RECORD);
            ASSERT_TRUE(WaitUntil([] { return velcor_fcapturing(Handle()) == 0; }, 10000));
            // The recorder may still be closing its file a moment after it stops.
            ASSERT_TRUE(WaitUntil([] { return velcor_start_broadcast(Handle()) == S_OK; }, 10000));
        }
        EXPECT_EQ(State(ID_CAPTURE_RECORD), row.record) << state;
        EXPECT_EQ(State(ID_CAPTURE_TIMELAPSE), row.timeLapse) << state;
        if (astro) {
            const ItemState batch = State(ID_CAPTURE_BATCH_RECORD, false);
            EXPECT_EQ(batch, row.batch) << state;
        } else {
            EXPECT_EQ(State(ID_CAPTURE_BROADCAST), row.broadcast) << state;
        }
    }
}

TEST_P(CaptureMenuTest, RecordWritesAFileThatFfprobeReadsAndBusyBitFollows)
{
    ASSERT_TRUE(OpenCamera());
    main->RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(velcor_fcapturing(Handle()));
    EXPECT_TRUE(BusyBits() & 0x1);
    char16_t buffer[260] = {};
    velcor_filepath(Handle(), buffer);
    const QString path = QString::fromUtf16(buffer);
    if (Astronomy()) {
        // Named by the record settings, in the record folder.
        EXPECT_EQ(path, QDir(dir.filePath("records")).absoluteFilePath("M42-0001.ser"));
    }
    ASSERT_TRUE(WaitUntil([] { return velcor_get_framecount(Handle()) >= 5; }, 15000));
    main->RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(WaitUntil([] { return velcor_fcapturing(Handle()) == 0; }, 10000));
    EXPECT_FALSE(BusyBits() & 0x1);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    if (!path.endsWith(".ser")) {
        EXPECT_GE(velcor_test::Probe(path, "nb_read_frames").toInt(), 5) << path.toStdString();
    }
}

TEST_P(AstronomyCaptureMenuTest, BatchStartsItsFirstRecordingWithClampedSettings)
{
    EXPECT_EQ(BatchRecordCount(1), 2u);
    EXPECT_EQ(BatchRecordCount(20000), 10000u);
    EXPECT_EQ(BatchRecordInterval(-5), 36000u);
    EXPECT_EQ(BatchRecordInterval(40000), 36000u);
    EXPECT_EQ(BatchRecordInterval(10), 10u);
    ASSERT_TRUE(OpenCamera());
    AppProfile().WriteInt("BatchRecord", "Number", 1);
    AppProfile().WriteInt("BatchRecord", "Inteval", -5);
    main->RunCommand(ID_CAPTURE_BATCH_RECORD);
    EXPECT_TRUE(IsBatchRecording(Live()));
    EXPECT_EQ(LiveBatchRecording().total, 2u);
    EXPECT_EQ(LiveBatchRecording().interval, 36000u);
    EXPECT_TRUE(velcor_fcapturing(Handle()));
    EXPECT_TRUE(BusyBits() & 0x1);
    CommandUi ui(ID_CAPTURE_BATCH_RECORD);
    main->RunUpdate(ui);
    EXPECT_TRUE(ui.IsChecked());
    EXPECT_TRUE(ui.IsEnabled());
    // Again: the batch and its recording stop.
    main->RunCommand(ID_CAPTURE_BATCH_RECORD);
    EXPECT_FALSE(IsBatchRecording(Live()));
    ASSERT_TRUE(WaitUntil([] { return velcor_fcapturing(Handle()) == 0; }, 10000));
    EXPECT_FALSE(BusyBits() & 0x1);
}

// The library's end notices of recordings, counted as they reach the live view
// (which hands them to the recording).
class EndNoticeCounter : public QObject
{
public:
    explicit EndNoticeCounter(QObject* liveView) { liveView->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == MessageEvent::EventType()) {
            const Message& m = static_cast<MessageEvent*>(event)->message();
            if (m.id == wm::CaptureMessage3 && m.wParam == 1)
                ++count;
        }
        return false;
    }

    int count = 0;
};

// The live window's timer of a batch's pause, or null before the first pause.
QTimer* BatchPauseTimer(CScopeFrame* live)
{
    return live ? live->findChild<QTimer*>("batchPauseTimer", Qt::FindDirectChildrenOnly) : nullptr;
}

bool BatchPauses(CScopeFrame* live)
{
    const QTimer* timer = BatchPauseTimer(live);
    return timer && timer->isActive();
}

// The clock the batch and the capture library count their milliseconds on.
std::uint32_t ClockTick()
{
    return std::uint32_t(LiveStatusClock());
}

QString RecordingFile(HVELCOR handle)
{
    char16_t buffer[260] = {};
    velcor_filepath(handle, buffer);
    return QString::fromUtf16(buffer);
}

TEST_P(AstronomyCaptureMenuTest, BatchRecordsItsCountWithPausesOfItsInterval)
{
    ASSERT_TRUE(OpenCamera());
    AppRecordSettings().limitFrameOn = true;
    AppRecordSettings().limitFrame = 20;
    AppProfile().WriteInt("BatchRecord", "Number", 3);
    AppProfile().WriteInt("BatchRecord", "Inteval", 1);
    main->RunCommand(ID_CAPTURE_BATCH_RECORD);
    QStringList files;
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(velcor_fcapturing(Handle())) << i;
        EXPECT_TRUE(BusyBits() & 0x1);
        files << RecordingFile(Handle());
        // The frame limit ends the recording; the library's notice continues the batch.
        const std::uint32_t before = ClockTick();
        ASSERT_TRUE(WaitUntil([&] { return LiveBatchRecording().done > i || !IsBatchRecording(Live()); }, 30000))
            << i;
        const std::uint32_t after = ClockTick();
        EXPECT_FALSE(BusyBits() & 0x1);
        if (i == 2)
            break;
        EXPECT_EQ(LiveBatchRecording().done, i + 1);
        ASSERT_TRUE(BatchPauseTimer(Live()));
        EXPECT_EQ(BatchPauseTimer(Live())->interval(), 1000);
        const std::uint32_t pauseStart = LiveBatchRecording().pauseStartTick;
        EXPECT_LE(before, pauseStart);
        EXPECT_LE(pauseStart, after);
        // The pause's end starts the next recording, no sooner than its interval.
        ASSERT_TRUE(WaitUntil([] { return velcor_fcapturing(Handle()) != 0; }, 15000)) << i;
        EXPECT_GE(velcor_get_capstarttime(Handle()) - pauseStart, 1000u) << i;
    }
    EXPECT_FALSE(IsBatchRecording(Live()));
    // No pause follows the last recording.
    EXPECT_FALSE(BatchPauses(Live()));
    CommandUi ui(ID_CAPTURE_BATCH_RECORD);
    main->RunUpdate(ui);
    EXPECT_FALSE(ui.IsChecked());
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 3);
    for (const QString& file : files) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(velcor_test::Probe(file, "nb_read_frames").toInt(), 20) << file.toStdString();
    }
}

TEST_P(AstronomyCaptureMenuTest, BatchRecordingStoppedByRecordCountsOnceAndItsPauseEndsWithTheBatch)
{
    ASSERT_TRUE(OpenCamera());
    // A pause far longer than the test, so that only the batch command ends it.
    AppProfile().WriteInt("BatchRecord", "Number", 3);
    AppProfile().WriteInt("BatchRecord", "Inteval", 600);
    EndNoticeCounter notices(Live()->View());
    main->RunCommand(ID_CAPTURE_BATCH_RECORD);
    ASSERT_TRUE(velcor_fcapturing(Handle()));
    ASSERT_TRUE(WaitUntil([] { return velcor_get_framecount(Handle()) >= 3; }, 15000));
    // The record command and the library's notice both see this end.
    main->RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return notices.count >= 1; }, 15000));
    EXPECT_FALSE(velcor_fcapturing(Handle()));
    EXPECT_EQ(LiveBatchRecording().done, 1u);
    ASSERT_TRUE(BatchPauses(Live()));
    EXPECT_EQ(BatchPauseTimer(Live())->interval(), 600000);
    // The batch command during the pause ends it; the pause's end records nothing.
    main->RunCommand(ID_CAPTURE_BATCH_RECORD);
    EXPECT_FALSE(IsBatchRecording(Live()));
    EXPECT_FALSE(BatchPauses(Live()));
    OnBatchPauseElapsed(Live());
    EXPECT_FALSE(velcor_fcapturing(Handle()));
    EXPECT_FALSE(BusyBits() & 0x1);
}

TEST_P(OrdinaryCaptureMenuTest, BroadcastStartsAndStopsWithItsBusyBit)
{
    ASSERT_TRUE(OpenCamera());
    main->RunCommand(ID_CAPTURE_BROADCAST);
    EXPECT_TRUE(velcor_fbroadcasting(Handle()));
    EXPECT_TRUE(BusyBits() & 0x10);
    main->RunCommand(ID_CAPTURE_BROADCAST);
    EXPECT_FALSE(velcor_fbroadcasting(Handle()));
    EXPECT_FALSE(BusyBits() & 0x10);
}

// A recording that cannot start, or cannot go on, says why in one box (and the
// capture pane), and keeps what it wrote as a file that reads whole: into a folder
// nobody may write to, and onto a disk that fills while it records.
TEST_P(CaptureMenuTest, RecordingFailuresSayWhyOnceAndKeepTheFile)
{
    const QString folder = dir.filePath("records");
    ASSERT_TRUE(QDir().mkpath(folder));
    velcor::RecordSettings library = velcor::RecordSettings::Load();
    const velcor::RecordSettings saved = library;
    library.folder = folder;
    library.Save();
    const auto restore = qScopeGuard([&] { saved.Save(); });
    ASSERT_TRUE(OpenCamera());
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    MessageBoxRecorder boxes;
    {
        ReadOnlyFolder readOnly(folder);
        if (readOnly.Holds()) {
            main->RunCommand(ID_CAPTURE_RECORD);
            EXPECT_FALSE(velcor_fcapturing(Handle()));
            EXPECT_FALSE(BusyBits() & 0x1);
            EXPECT_EQ(boxes.Texts(), QStringList{parlo_string("ids_recordnostart").arg(reason(EACCES))});
        }
    }
    boxes.Clear();

    // Room for a few frames of the camera's SER file, or a second or so of MP4.
    FileSizeLimit full(rlim_t(Astronomy() ? 3 * LivePicture().ImageWidth() * LivePicture().ImageHeight() * 2 + 178 : 3000 * 1000));
    ASSERT_TRUE(full.Holds());
    main->RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(velcor_fcapturing(Handle()));
    char16_t buffer[261] = {};
    velcor_filepath(Handle(), buffer);
    const QString path = QString::fromUtf16(buffer);
    ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(Handle()) && !boxes.Texts().isEmpty(); }, 90000));
    full.Release();
    WaitUntil([] { return false; }, 500); // any second notice would arrive now
    EXPECT_EQ(boxes.Texts(),
              QStringList{parlo_string("ids_recordstopped").arg(reason(EFBIG), QDir::toNativeSeparators(path))});
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION);
    EXPECT_FALSE(BusyBits() & 0x1);
    EXPECT_EQ(main->StatusPaneText(140), parlo_string("ids_recordstoppedshort").arg(reason(EFBIG)));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    if (path.endsWith(".ser")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(178);
        std::int32_t counted = 0, width = 0, height = 0, depth = 0;
        std::memcpy(&width, header.constData() + 26, 4);
        std::memcpy(&height, header.constData() + 30, 4);
        std::memcpy(&depth, header.constData() + 34, 4);
        std::memcpy(&counted, header.constData() + 38, 4);
        EXPECT_GT(counted, 0);
        // Whole frames, then their times where the full disk left room for them.
        const qint64 frames = 178 + qint64(counted) * width * height * (depth > 8 ? 2 : 1);
        EXPECT_TRUE(file.size() == frames || file.size() == frames + qint64(counted) * 8)
            << file.size() << " bytes for " << counted << " frames";
    } else {
        const velcor_test::Decoded decoded = velcor_test::DecodeWithFfmpeg(path);
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.errors, QString()) << decoded.errors.toStdString();
        EXPECT_GT(velcor_test::Probe(path, "nb_read_frames").toInt(), 0);
    }
}

TEST_P(CaptureMenuTest, FolderCommandsOpenTheirFolders)
{
    main->RunCommand(ID_BROWSE_RECORD_FOLDER);
    main->RunCommand(ID_BROWSE_IMAGE_FOLDER);
    ASSERT_EQ(shellOpened.size(), 2);
    EXPECT_EQ(shellOpened[0], dir.filePath("records"));
    EXPECT_EQ(shellOpened[1], dir.filePath("astro"));
    EXPECT_TRUE(QFileInfo(dir.filePath("astro")).isDir());
    // The folder button drops its menu down unless something records.
    EXPECT_FALSE(main->OnGotoButton());
    EXPECT_EQ(WatermarkTransparency(300), 44);
    EXPECT_EQ(WatermarkTransparency(120), 99);
    EXPECT_EQ(WatermarkTransparency(50), 50);
}

TEST_P(CaptureMenuTest, FailedSaveAndClosedVideoFileReachTheFrame)
{
    MessageBoxRecorder boxes;
    LiveSaveFailures() = SaveFailureBurst(); // no burst of an earlier test goes on
    PostMessage(main, wm::SaveFailed, 0, 0, MakeBlock(QString("/x/%s.tif")));
    QCoreApplication::sendPostedEvents(main);
    // The box comes once the failures queued behind the first are gathered.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().isEmpty(); }, 5000));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], parlo_string("ids_savefilefail2").replace("%s", "/x/%s.tif"));
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION);

    ASSERT_TRUE(OpenCamera());
    Live()->SetTimedCaptureRunning(true);
    Program::CameraPane()->NotifyCaptureState(1, 0x8);
    PostMessage(main, wm::RecordingClosed);
    QCoreApplication::sendPostedEvents(main);
    EXPECT_FALSE(Live()->IsTimedCaptureRunning());
    EXPECT_FALSE(BusyBits() & 0x8);
}

TEST_P(CaptureMenuTest, PanesBarsAndGridPresetsOfTheFrame)
{
    // WM_USER+903: -1 brings the bars back, a pane id its pane.
    main->ShowBarsForFullScreen(true);
    ASSERT_FALSE(main->menuBar()->isVisible());
    PostMessage(main, wm::ShowPane, WPARAM(-1));
    QCoreApplication::sendPostedEvents(main);
    EXPECT_TRUE(main->menuBar()->isVisible());
    EXPECT_TRUE(main->MainToolBar()->isVisible());
    CDockablePaneEx* folders = main->Pane(kFoldersPaneId);
    ASSERT_TRUE(folders);
    folders->hide();
    PostMessage(main, wm::ShowPane, kFoldersPaneId);
    QCoreApplication::sendPostedEvents(main);
    EXPECT_TRUE(folders->isVisible());

    folders->hide();
    SelectFolderInFoldersPane(dir.path());
    EXPECT_TRUE(folders->isVisible());
    QString selected;
    ASSERT_TRUE(qobject_cast<CFoldersPane*>(folders->widget())->GetSelectedFolder(selected));
    EXPECT_EQ(QDir(selected).canonicalPath(), QDir(dir.path()).canonicalPath());

    // The preset submenu lists the presets, '&' doubled; none reads "None".
    QMenu* submenu = nullptr;
    for (QMenu* menu : main->menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(AppCommands().FindAction(ID_GRID_PRESET_NONE)))
            submenu = menu;
    ASSERT_TRUE(submenu);
    // The program's list, which the test empties and gives back.
    std::vector<GridPreset>& presets = *main->Services().gridPresets;
    const std::vector<GridPreset> saved = std::exchange(presets, {});
    emit submenu->aboutToShow();
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions()[0]->text(), parlo_string("ids_none"));
    EXPECT_FALSE(submenu->actions()[0]->isEnabled());
    presets.push_back({"Fine & Coarse", {}});
    presets.push_back({"Cross", {}});
    emit submenu->aboutToShow();
    ASSERT_EQ(submenu->actions().size(), 2);
    EXPECT_EQ(submenu->actions()[0]->text(), "Fine && Coarse");
    EXPECT_EQ(submenu->actions()[1]->text(), "Cross");
    // No image window is active: the presets cannot be applied.
    EXPECT_FALSE(submenu->actions()[1]->isEnabled());
    presets = saved;
}

// The live window's timer 3, or null before a time-lapse at an interval started.
QTimer* TickTimer()
{
    CVideoFrame* live = Program::LiveWindow();
    return live ? live->findChild<QTimer*>("autoCaptureTimer", Qt::FindDirectChildrenOnly) : nullptr;
}

bool TickTimerRuns()
{
    const QTimer* timer = TickTimer();
    return timer && timer->isActive();
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Drives the wizard offscreen: step 1, then the image step or the video step.
struct WizardInput
{
    bool avi = false;
    const char* interval = "1";
    const char* count = "3";
    QString folder, title, format;  // images
    int nameFormat = 6;
    bool sequence = false;
    const char* first = "1";
    QString file;                   // video
    bool mjpg = false;
    const char *quality = "80", *rate = "10";
};

void DriveWizard(const WizardInput& in, CAutoSheet& sheet)
{
    auto control = [&sheet](int id) { return sheet.currentPage()->findChild<QWidget*>(QString::number(id)); };
    qobject_cast<QRadioButton*>(control(in.avi ? CAutoStep1Page::kAvi : CAutoStep1Page::kImages))->setChecked(true);
    qobject_cast<QRadioButton*>(control(CAutoStep1Page::kAtInterval))->click();
    qobject_cast<QLineEdit*>(control(CAutoStep1Page::kInterval))->setText(in.interval);
    qobject_cast<QCheckBox*>(control(CAutoStep1Page::kCountCheck))->setChecked(true);
    qobject_cast<QLineEdit*>(control(CAutoStep1Page::kCount))->setText(in.count);
    sheet.button(QWizard::NextButton)->click();
    if (in.avi) {
        qobject_cast<QLineEdit*>(control(CAutoStep3Page::kFile))->setText(in.file);
        qobject_cast<QRadioButton*>(control(in.mjpg ? CAutoStep3Page::kMjpg : CAutoStep3Page::kUncompressed))->click();
        qobject_cast<QLineEdit*>(control(CAutoStep3Page::kQuality))->setText(in.quality);
        qobject_cast<QLineEdit*>(control(CAutoStep3Page::kFrameRate))->setText(in.rate);
    } else {
        qobject_cast<QLineEdit*>(control(CAutoStep2Page::kFolder))->setText(in.folder);
        qobject_cast<QLineEdit*>(control(CAutoStep2Page::kTitle))->setText(in.title);
        qobject_cast<QComboBox*>(control(CAutoStep2Page::kNameFormat))->setCurrentIndex(in.nameFormat);
        auto* formats = qobject_cast<QComboBox*>(control(CAutoStep2Page::kFormat));
        formats->setCurrentIndex(formats->findText(in.format, Qt::MatchStartsWith));
        qobject_cast<QCheckBox*>(control(CAutoStep2Page::kSequence))->setChecked(in.sequence);
        qobject_cast<QLineEdit*>(control(CAutoStep2Page::kFirstNumber))->setText(in.first);
    }
    sheet.button(QWizard::FinishButton)->click();
}

// Works the time-lapse wizard as the user would, each time the program opens it:
// with the input, or cancelled without one.
class WizardUser : public QObject
{
public:
    explicit WizardUser(std::optional<WizardInput> input = std::nullopt) : m_input(std::move(input))
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* sheet = qobject_cast<CAutoSheet*>(QApplication::activeModalWidget());
            if (!sheet || sheet == m_last)
                return;
            m_last = sheet;
            ++shown;
            if (m_input)
                DriveWizard(*m_input, *sheet);
            else
                sheet->reject();
        });
        m_poll.start();
    }

    int shown = 0;

private:
    std::optional<WizardInput> m_input;
    QPointer<CAutoSheet> m_last;
    QTimer m_poll;
};

class TimedCaptureTest : public CaptureMenuTest
{
protected:
    void SetUp() override
    {
        CaptureMenuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppProfile().DeleteSection("Auto");
        AppProfile().WriteString("Auto", "Path", dir.filePath("auto"));
        theApp.AutoSaveTitle = "M42";
        theApp.AutoSaveExtension = "png";
        theApp.AutoSaveNameStyle = 6;
        theApp.AutoSaveSubfolder = 0;
    }
    void TearDown() override
    {
        if (CaptureQueues* queues = AppCaptureQueues())
            WaitUntil([queues] { return !queues->HasVideoWriter(); }, 10000);
        // Images still being written go into the test's folder before it goes.
        SavesDone();
        LiveTimedCapture().remaining = 0;
        CaptureMenuTest::TearDown();
    }
    static bool Running() { return Live() && Live()->IsTimedCaptureRunning(); }
    // Waits until the save workers have written every queued image.
    static bool SavesDone()
    {
        CaptureQueues* queues = AppCaptureQueues();
        const bool empty = WaitUntil([queues] {
            std::lock_guard lock(queues->SaveQueueMutex);
            return queues->SaveQueue.empty();
        }, 15000);
        // The last job taken is written a moment later.
        WaitUntil([] { return false; }, 200);
        return empty;
    }
    // Ticks of timer 3, each on the UI thread.
    static void Tick(int times)
    {
        for (int i = 0; i < times; ++i)
            OnAutoCaptureTick(Live());
    }
    // The Capture menu's time-lapse command; the interval of the timer it started
    // (0: none), which is then held back so that only Tick ticks.
    unsigned StartTimeLapse()
    {
        main->RunCommand(ID_CAPTURE_TIMELAPSE);
        QTimer* timer = TickTimer();
        if (!timer || !timer->isActive())
            return 0;
        const unsigned interval = unsigned(timer->interval());
        timer->start(24 * 3600 * 1000);
        return interval;
    }
    // The boxes of a time-lapse that took nothing.
    qsizetype Failures() const { return boxes.Texts().count(parlo_string("ids_videoautofail")); }

    // No box may wait for a user.
    MessageBoxRecorder boxes{IDOK};
};

// What one edition has: the astronomy edition's own settings and capture of every
// frame, the ordinary edition's wizard and its video file.
class AstronomyTimedCaptureTest : public TimedCaptureTest
{
};
class OrdinaryTimedCaptureTest : public TimedCaptureTest
{
};

TEST_P(AstronomyTimedCaptureTest, AstronomyCaptureAtTheIntervalTakesItsCountAndStops)
{
    ASSERT_TRUE(OpenCamera());
    AppAutoastroSettings().count = 3;
    AppAutoastroSettings().countLimited = true;
    AppAutoastroSettings().interval = 1;
    AppAutoastroSettings().allFrames = false;
    EXPECT_EQ(StartTimeLapse(), 1000u);
    ASSERT_TRUE(Running());
    EXPECT_TRUE(BusyBits() & 0x8);
    EXPECT_EQ(State(ID_CAPTURE_TIMELAPSE), (ItemState{true, "ids_stopacapture"}));
    Tick(2);
    EXPECT_TRUE(Running());
    // The third image ends it.
    Tick(1);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(BusyBits() & 0x8);
    EXPECT_FALSE(TickTimerRuns());
    Tick(1);
    const QString folder = dir.filePath("astro");
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(folder).size() >= 3; }, 15000)) << FilesIn(folder).join(',').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(FilesIn(folder).size(), 3) << FilesIn(folder).join(',').toStdString();
    EXPECT_EQ(LiveTimedCapture().taken.load(), 3);
    EXPECT_EQ(Failures(), 0);
}

// The capture pane shows the run's count and discards; a disk that fills stops
// the run at its first failed write with one box that gives the reason, however
// many images were still waiting to be written.
TEST_P(AstronomyTimedCaptureTest, AFullDiskStopsTheTimeLapseWithOneMessage)
{
    ASSERT_TRUE(OpenCamera());
    AppAutoastroSettings().count = 100;
    AppAutoastroSettings().countLimited = true;
    AppAutoastroSettings().interval = 1;
    AppAutoastroSettings().allFrames = false;
    EXPECT_EQ(StartTimeLapse(), 1000u);
    ASSERT_TRUE(Running());
    Tick(1);
    const QString pane = parlo_string("ids_autocapture") + ": 1/100; " + parlo_string("ids_discard") + ": 0";
    EXPECT_TRUE(WaitUntil([&] { return main->StatusPaneText(140) == pane; }, 5000))
        << main->StatusPaneText(140).toStdString();
    ASSERT_TRUE(SavesDone());

    FileSizeLimit full(1024);
    ASSERT_TRUE(full.Holds());
    Tick(3);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().isEmpty(); }, 15000));
    SavesDone();
    WaitUntil([] { return false; }, 300);
    full.Release();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(BusyBits() & 0x8);
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(boxes.Texts()[0].endsWith("\n" + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << boxes.Texts()[0].toStdString();
    EXPECT_GE(LiveTimedCapture().skipped.load(), 3); // and any image still being written
    EXPECT_EQ(Failures(), 0);
}

TEST_P(AstronomyTimedCaptureTest, AstronomyCaptureOfEveryFrameRunsOnTheFrameThread)
{
    ASSERT_TRUE(OpenCamera());
    AppAutoastroSettings().count = 5;
    AppAutoastroSettings().countLimited = true;
    AppAutoastroSettings().allFrames = true;
    EXPECT_EQ(StartTimeLapse(), 0u);
    ASSERT_TRUE(Running());
    // The frame thread stops it through WM_USER+302.
    ASSERT_TRUE(WaitUntil([] { return !Running(); }, 15000));
    EXPECT_FALSE(BusyBits() & 0x8);
    const QString folder = dir.filePath("astro");
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(folder).size() >= 5; }, 15000));
    // Later frames take nothing more.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(FilesIn(folder).size(), 5) << FilesIn(folder).join(',').toStdString();
    EXPECT_EQ(Failures(), 0);
}

TEST_P(OrdinaryTimedCaptureTest, WizardImageSequenceNumbersItsFilesFromTheFirstNumber)
{
    ASSERT_TRUE(OpenCamera());
    WizardInput in;
    in.folder = dir.filePath("auto");
    in.title = "cell";
    in.format = "png";
    in.sequence = true;
    in.first = "7";
    WizardUser user(in);
    EXPECT_EQ(StartTimeLapse(), 1000u);
    EXPECT_EQ(user.shown, 1);
    ASSERT_TRUE(Running());
    EXPECT_EQ(State(ID_CAPTURE_TIMELAPSE), (ItemState{true, "ids_videostoptimelapse"}));
    Tick(3);
    EXPECT_FALSE(Running());
    const QStringList expected{"cell0007.png", "cell0008.png", "cell0009.png"};
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(in.folder).size() >= 3; }, 15000));
    EXPECT_EQ(FilesIn(in.folder), expected);
    EXPECT_EQ(AppProfile().GetInt("Auto", "SeqStart", 0), 7);
}

TEST_P(OrdinaryTimedCaptureTest, WizardVideoFileIsWrittenWholeAndEndsTheCapture)
{
    ASSERT_TRUE(OpenCamera());
    struct Row
    {
        bool mjpg;
        const char* codec;
    } rows[] = {{true, "mjpeg"}, {false, "rawvideo"}};
    // Plenty of memory, whatever the machine has free: a writer that falls behind
    // under load must not make the queue refuse a tick (a refused tick is counted
    // as skipped and the ten ticks would not reach the count that ends the capture).
    CaptureQueues* queues = AppCaptureQueues();
    const CaptureQueueProbes machine = queues->Probes;
    queues->Probes.workingSet = [] { return std::optional<std::uint64_t>(256u << 20); };
    queues->Probes.availableMemory = [] { return std::optional<std::uint64_t>(8ull << 30); };
    const auto restore = qScopeGuard([queues, machine] { queues->Probes = machine; });
    for (const Row& row : rows) {
        WizardInput in;
        in.avi = true;
        in.count = "10";
        in.file = dir.filePath(row.mjpg ? "mjpg.avi" : "plain.avi");
        in.mjpg = row.mjpg;
        in.quality = "80";
        in.rate = "10";
        WizardUser user(in);
        EXPECT_EQ(StartTimeLapse(), 1000u);
        ASSERT_TRUE(Running());
        ASSERT_TRUE(AppCaptureQueues()->HasVideoWriter());
        const int width = LivePicture().ImageWidth(), height = LivePicture().ImageHeight();
        for (int i = 0; i < 10; ++i) {
            Tick(1);
            // One frame per tick, as a timer would space them.
            WaitUntil([] { return velcor_can_grab(Handle(), 0) != 0; }, 1000);
        }
        EXPECT_EQ(LiveTimedCapture().skipped.load(), 0);
        // The writer closes the file and WM_USER+1115 ends the capture.
        ASSERT_TRUE(WaitUntil([] { return !AppCaptureQueues()->HasVideoWriter(); }, 15000));
        EXPECT_FALSE(Running());
        EXPECT_FALSE(BusyBits() & 0x8);
        EXPECT_EQ(velcor_test::Probe(in.file, "codec_name"), row.codec);
        EXPECT_EQ(velcor_test::Probe(in.file, "nb_read_frames").toInt(), 10);
        EXPECT_EQ(velcor_test::Probe(in.file, "width").toInt(), width);
        EXPECT_EQ(velcor_test::Probe(in.file, "height").toInt(), height);
        EXPECT_EQ(velcor_test::Probe(in.file, "r_frame_rate"), "10/1");
        EXPECT_EQ(AppProfile().GetInt("Auto", "Mjpg", -1), row.mjpg ? 1 : 0);
    }
}

TEST_P(OrdinaryTimedCaptureTest, ClosingTheLiveWindowStopsTheCaptureAndClosesItsVideoFile)
{
    ASSERT_TRUE(OpenCamera());
    WizardInput in;
    in.avi = true;
    in.count = "10";
    in.file = dir.filePath("closed.avi");
    WizardUser user(in);
    EXPECT_EQ(StartTimeLapse(), 1000u);
    ASSERT_TRUE(Running());
    Tick(4);
    for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
        child->close();
    ASSERT_TRUE(WaitUntil([] { return !AppCaptureQueues()->HasVideoWriter(); }, 15000));
    EXPECT_FALSE(BusyBits() & 0x8);
    EXPECT_EQ(velcor_test::Probe(in.file, "nb_read_frames").toInt(), 4);
}

TEST_P(TimedCaptureTest, AFailedGrabShowsTheFailureOnceAndStops)
{
    ASSERT_TRUE(OpenCamera());
    AppAutoastroSettings().count = 10;
    AppAutoastroSettings().allFrames = false;
    WizardInput in;
    in.folder = dir.filePath("auto");
    in.title = "x";
    in.format = "png";
    in.count = "10";
    WizardUser user(in);
    StartTimeLapse();
    ASSERT_TRUE(Running());
    // The grab finds no memory for the frame.
    DibFailNextAllocation();
    Tick(2);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(BusyBits() & 0x8);
    QCoreApplication::sendPostedEvents(Live());
    QCoreApplication::processEvents();
    EXPECT_EQ(Failures(), 1);
}

TEST_P(TimedCaptureTest, StartIsRefusedWhileAnotherCaptureHoldsTheWindow)
{
    ASSERT_TRUE(OpenCamera());
    WizardInput in;
    in.folder = dir.filePath("auto");
    in.title = "x";
    in.format = "png";
    const struct
    {
        const char* what;
        std::function<void(bool)> set;
    } rows[] = {
        {"still pending", [](bool on) { Live()->SetStillPending(on); }},
        {"full screen", [](bool on) { Live()->SetFullScreenCapture(on); }},
        {"batch", [](bool on) { LiveBatchRecording().frame = on ? Live() : nullptr; }},
        {"writer open",
         [](bool on) {
             static int open;
             AppCaptureQueues()->SetVideoWriter(on ? reinterpret_cast<VelcorAviWriter*>(&open) : nullptr);
         }},
    };
    for (const auto& row : rows) {
        WizardUser user(in);
        row.set(true);
        ToggleAutoCapture(Live(), main->CaptureOffering());
        QCoreApplication::processEvents();
        EXPECT_FALSE(Running()) << row.what;
        EXPECT_EQ(user.shown, 0) << row.what;
        EXPECT_FALSE(TickTimerRuns()) << row.what;
        EXPECT_FALSE(BusyBits() & 0x8) << row.what;
        row.set(false);
    }
}

TEST_P(TimedCaptureTest, AFullQueueSkipsTicksAndTheCaptureGoesOn)
{
    ASSERT_TRUE(OpenCamera());
    AppAutoastroSettings().count = 10;
    AppAutoastroSettings().allFrames = false;
    WizardInput in;
    in.folder = dir.filePath("auto");
    in.title = "x";
    in.format = "png";
    in.count = "10";
    WizardUser user(in);
    StartTimeLapse();
    ASSERT_TRUE(Running());
    // Short of memory, with more than three jobs waiting: the queue refuses. The
    // waiting jobs are those of queues of the test's own, whose workers never start.
    CaptureQueues* queues = AppCaptureQueues();
    {
        CaptureQueues full;
        full.Probes.availableMemory = [] { return std::optional<std::uint64_t>(0); };
        full.SaveQueue.resize(4);
        // On purpose: a full queue of the test's own in place of the program's.
        SetAppCaptureQueues(&full);
        Tick(2);
        SetAppCaptureQueues(queues);
        full.SaveQueue.clear();
    }
    EXPECT_EQ(LiveTimedCapture().skipped.load(), 2);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Failures(), 0);
    Tick(1);
    EXPECT_EQ(LiveTimedCapture().taken.load(), 1);
    EXPECT_TRUE(SavesDone());
    main->RunCommand(ID_CAPTURE_TIMELAPSE);
    EXPECT_FALSE(Running());
}

INSTANTIATE_PROGRAM_TEST(CaptureMenuTest);
INSTANTIATE_PROGRAM_TEST_FOR(AstronomyCaptureMenuTest, Astronomy);
INSTANTIATE_PROGRAM_TEST_FOR(OrdinaryCaptureMenuTest, Ordinary);
INSTANTIATE_PROGRAM_TEST(TimedCaptureTest);
INSTANTIATE_PROGRAM_TEST_FOR(AstronomyTimedCaptureTest, Astronomy);
INSTANTIATE_PROGRAM_TEST_FOR(OrdinaryTimedCaptureTest, Ordinary);

} // namespace
