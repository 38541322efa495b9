// Cameras that fail as cameras do, in the program as its start-up assembles it:
// their cable pulled, a frame that never comes, another program holding them,
// frames that arrive short or damaged, and the cable plugged in again. The faults
// are told to the simulated camera SDK and the simulated network-camera SDK
// through their own entry points and to the simulated video-class camera through
// its line, in the middle of the live video, a recording (SER in the astronomy edition, the
// ordinary edition's video file) and a time-lapse; nothing may hang, every file
// must be finished, and the camera must work again once it is back.

#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraPane.h"
#include "capture/AutoSheet.h"
#include "capture/RecordNaming.h"
#include "capture/SaveQueue.h"
#include "capture/TimedCapture.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/record/RecordSettings.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/VideoFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The network camera of these tests and its id in the network SDK.
constexpr const char* kNetworkModel = "QNC200";
constexpr const char* kNetworkCameraId = "quorbel:192.168.7.20";

// The faults of the simulated SDKs' WrenloxSim_Fault and QuorbelSim_Fault.
enum Fault : int { Replug = 0, Unplug = 1, FrameTimeout = 2, Busy = 3, ShortFrame = 4, DamagedFrame = 5 };

// The simulated SDK the program loaded, reached by its own entry point.
int TellSdkCamera(Fault fault)
{
    static SdkLibrary sdk("libwrenlox.so");
    using FaultFn = int (*)(const char*, int);
    const auto apply = sdk.entry<FaultFn>("WrenloxSim_Fault");
    return apply ? apply("wrenlox:SCM1200C", int(fault)) : -1;
}

// The simulated network-camera SDK the program loaded, reached by its own entry
// point: the network camera listed first.
int TellNetworkCamera(Fault fault)
{
    static SdkLibrary sdk("libquorbel.so");
    using FaultFn = int (*)(const char*, int);
    const auto apply = sdk.entry<FaultFn>("QuorbelSim_Fault");
    return apply ? apply(kNetworkCameraId, int(fault)) : -1;
}

// The simulated video-class camera's line.
int TellVideoClassCamera(Fault fault)
{
    const std::shared_ptr<velcor::SimulatedLine> line = velcor::SimulatedLineOf(QStringLiteral("uvc"));
    switch (fault) {
    case Replug:
        line->Replug();
        break;
    case Unplug:
        line->unplugged = true;
        break;
    case FrameTimeout:
        line->stalled = true;
        break;
    case Busy:
        line->busy = true;
        break;
    case ShortFrame:
    case DamagedFrame:
        ++line->badFrames;
        break;
    }
    return 0;
}

// A camera the test can fail.
struct FailingCamera
{
    const char* name;
    int kind;
    int (*tell)(Fault);
};

const FailingCamera kCameras[] = {
    {"camera SDK", VELCOR_KIND_CAMERA_SDK, TellSdkCamera},
    {"video class", VELCOR_KIND_VIDEO_CLASS, TellVideoClassCamera},
    {"network camera", VELCOR_KIND_NETWORK, TellNetworkCamera},
};

// A SER file's header count and the frames its data holds (-1 when the file
// cannot be a SER file).
struct SerCounts
{
    qint64 header = -1;
    qint64 data = -1;
    bool timed = false; // the frames' times follow them
};

SerCounts ReadSerCounts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 178)
        return {};
    const QByteArray head = file.read(178);
    const auto field = [&head](int offset) {
        return qint64(std::uint32_t(std::uint8_t(head[offset])) | std::uint32_t(std::uint8_t(head[offset + 1])) << 8 |
                      std::uint32_t(std::uint8_t(head[offset + 2])) << 16 |
                      std::uint32_t(std::uint8_t(head[offset + 3])) << 24);
    };
    const qint64 colour = field(18), width = field(26), height = field(30), depth = field(34);
    const qint64 planes = colour >= 100 ? 3 : 1;
    const qint64 frameBytes = width * height * planes * (depth > 8 ? 2 : 1);
    if (frameBytes <= 0)
        return {};
    SerCounts counts;
    counts.header = field(38);
    // Whole frames, then (optionally) one 8-byte time stamp for each of them.
    const qint64 body = file.size() - 178;
    counts.data = body / frameBytes;
    if (body % frameBytes != 0 && (body - counts.header * 8) % frameBytes == 0)
        counts.data = (body - counts.header * 8) / frameBytes;
    counts.timed = counts.header > 0 && body == counts.header * (frameBytes + 8);
    return counts;
}

// The program with its camera of the camera SDK, recording into the test's folder.
class CameraFaultTest : public ProgramTest
{
protected:
    CameraFaultTest() { cameras.networkModels = kNetworkModel; }

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(TellSdkCamera(Replug), 0) << "the simulated SDK takes no faults";
        ASSERT_EQ(TellNetworkCamera(Replug), 0) << "the simulated network SDK takes no faults";
        // The ordinary edition lists the network camera (the astronomy edition
        // lists none): its rows below must not pass by skipping it.
        if (GetParam() == Edition::Ordinary)
            ASSERT_NE(Program::DeviceCommand(VELCOR_KIND_NETWORK), 0u) << "the network camera is not listed";
        TellVideoClassCamera(Replug);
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
    }

    void TearDown() override
    {
        TellSdkCamera(Replug);
        TellNetworkCamera(Replug);
        TellVideoClassCamera(Replug);
        if (Handle() && velcor_fcapturing(Handle()))
            velcor_stop_capture(Handle());
        if (Program::Started() && Program::LiveWindow() && Program::LiveWindow()->IsTimedCaptureRunning())
            Program::RunCommand(ID_CAPTURE_TIMELAPSE);
        LiveTimedCapture().remaining = 0;
        ProgramTest::TearDown();
    }

    static CVideoFrame* Live() { return Program::LiveWindow(); }
    static HVELCOR Handle() { return Live() ? Live()->CaptureHandle() : nullptr; }
    static std::uint32_t BusyBits()
    {
        CCameraPane* pane = Program::CameraPane();
        return pane ? pane->BusyBits() : 0;
    }
    static bool Ended() { return Handle() && velcor_get_state(Handle()) == 3; }
    static QString RecordingFile()
    {
        char16_t buffer[260] = {};
        velcor_filepath(Handle(), buffer);
        return QString::fromUtf16(buffer);
    }

    // Starts a recording from the Capture menu and waits for its first frames;
    // the file it writes.
    static QString StartRecording()
    {
        Program::RunCommand(ID_CAPTURE_RECORD);
        EXPECT_TRUE(velcor_fcapturing(Handle()));
        EXPECT_TRUE(WaitUntil([] { return velcor_get_framecount(Handle()) >= 5; }, 15000));
        return RecordingFile();
    }

    // A finished recording: a SER header that counts the frames it holds, or a
    // video file that FFmpeg decodes without an error.
    static void ExpectFinished(const QString& path, int atLeast)
    {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        if (path.endsWith(".ser")) {
            const SerCounts counts = ReadSerCounts(path);
            EXPECT_GE(counts.header, atLeast);
            EXPECT_EQ(counts.header, counts.data);
            EXPECT_TRUE(counts.timed) << "no time for each frame";
        } else {
            EXPECT_GE(velcor_test::Probe(path, "nb_read_frames").toInt(), atLeast);
            const velcor_test::Decoded decoded = velcor_test::DecodeWithFfmpeg(path);
            EXPECT_EQ(decoded.exitCode, 0);
            // The frames carry their own times; FFmpeg's null output, which runs at
            // a fixed rate, complains of frames closer than its tick, which says
            // nothing of the file.
            QStringList errors = decoded.errors.split('\n', Qt::SkipEmptyParts);
            errors.removeIf([](const QString& line) {
                return line.contains("non monotonically increasing dts") || line.contains("Last message repeated");
            });
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        }
    }

    // Starts the Capture menu's time-lapse at one frame a second until a
    // thousand: the astronomy edition from its settings, the ordinary edition
    // through its wizard as a user fills it in, into an uncompressed video file
    // (returned; empty in the astronomy edition).
    QString StartTimeLapse()
    {
        if (GetParam() == Edition::Astronomy) {
            AppAutoastroSettings().count = 1000;
            AppAutoastroSettings().countLimited = true;
            AppAutoastroSettings().interval = 1;
            AppAutoastroSettings().allFrames = false;
            Program::RunCommand(ID_CAPTURE_TIMELAPSE);
            return {};
        }
        const QString file = dir.filePath(QStringLiteral("lapse%1.avi").arg(++m_lapses));
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&user, &file] {
            auto* sheet = qobject_cast<CAutoSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            user.stop();
            const auto control = [sheet](int id) {
                return sheet->currentPage()->findChild<QWidget*>(QString::number(id));
            };
            qobject_cast<QRadioButton*>(control(CAutoStep1Page::kAvi))->setChecked(true);
            qobject_cast<QRadioButton*>(control(CAutoStep1Page::kAtInterval))->click();
            qobject_cast<QLineEdit*>(control(CAutoStep1Page::kInterval))->setText("1");
            qobject_cast<QCheckBox*>(control(CAutoStep1Page::kCountCheck))->setChecked(true);
            qobject_cast<QLineEdit*>(control(CAutoStep1Page::kCount))->setText("1000");
            sheet->button(QWizard::NextButton)->click();
            qobject_cast<QLineEdit*>(control(CAutoStep3Page::kFile))->setText(file);
            qobject_cast<QRadioButton*>(control(CAutoStep3Page::kUncompressed))->click();
            qobject_cast<QLineEdit*>(control(CAutoStep3Page::kFrameRate))->setText("10");
            sheet->button(QWizard::FinishButton)->click();
        });
        user.start();
        Program::RunCommand(ID_CAPTURE_TIMELAPSE);
        return file;
    }

    // Whether the edition lists cameras of that kind (the astronomy edition has no
    // video-class cameras).
    static bool Listed(const FailingCamera& camera) { return Program::DeviceCommand(camera.kind) != 0; }

    // The camera is back: picked again from the device list, its video runs.
    static void ExpectUsableAgain(const FailingCamera& camera)
    {
        ASSERT_EQ(camera.tell(Replug), 0);
        ASSERT_TRUE(Program::OpenCamera(camera.kind)) << "the camera does not come back";
        EXPECT_EQ(velcor_get_state(Handle()), 1);
        EXPECT_EQ(Program::CameraPane()->SourceKind(), camera.kind);
    }

    QTemporaryDir dir;
    int m_lapses = 0;
    // No box may wait for a user.
    MessageBoxRecorder boxes{IDOK};
};

// A camera that leaves its stream: pulled out, or stalled on a frame.
struct LostCamera
{
    const FailingCamera& camera;
    Fault fault;
    const char* name;
};

const LostCamera kLostCameras[] = {
    {kCameras[0], Unplug, "camera SDK, unplugged"},
    {kCameras[0], FrameTimeout, "camera SDK, frame time-out"},
    {kCameras[1], Unplug, "video class, unplugged"},
    {kCameras[1], FrameTimeout, "video class, stalled"},
    {kCameras[2], Unplug, "network camera, unplugged"},
    {kCameras[2], FrameTimeout, "network camera, stalled until the SDK gives it up"},
};

// The stream ends, the recording's file is finished and the recording busy bit
// falls; the live window stays with its source ended, and the camera plugged in
// again opens as before.
TEST_P(CameraFaultTest, ACameraLostWhileRecordingEndsTheStreamAndFinishesTheFile)
{
    for (const LostCamera& row : kLostCameras) {
        SCOPED_TRACE(row.name);
        const FailingCamera& camera = row.camera;
        if (!Listed(camera))
            continue;
        ASSERT_TRUE(Program::OpenCamera(camera.kind));
        const QString path = StartRecording();
        EXPECT_TRUE(BusyBits() & 0x1);
        ASSERT_EQ(camera.tell(row.fault), 0);
        ASSERT_TRUE(WaitUntil(Ended, 10000)) << "the lost camera's stream goes on";
        EXPECT_TRUE(WaitUntil([] { return !(BusyBits() & 0x1); }, 5000));
        EXPECT_FALSE(velcor_fcapturing(Handle()));
        EXPECT_TRUE(Live()) << "the live window stays";
        ExpectFinished(path, 5);
        ExpectUsableAgain(camera);
        Program::CloseAllWindows();
    }
}

// A time-lapse running when the camera is lost stops with it, its busy bit and
// its timer with it: at once for a camera of the SDK, which reports the failure;
// at the next tick for a video-class or network camera, whose grab fails and says
// so. The
// ordinary edition's time-lapse writes a video file, which is finished.
TEST_P(CameraFaultTest, ACameraLostDuringATimeLapseStopsTheTimeLapse)
{
    for (const LostCamera& row : kLostCameras) {
        SCOPED_TRACE(row.name);
        const FailingCamera& camera = row.camera;
        if (!Listed(camera))
            continue;
        boxes.Clear();
        ASSERT_TRUE(Program::OpenCamera(camera.kind));
        LiveTimedCapture().taken = 0;
        const QString file = StartTimeLapse();
        ASSERT_TRUE(Live()->IsTimedCaptureRunning());
        ASSERT_TRUE(WaitUntil([] { return LiveTimedCapture().taken.load() >= 2; }, 10000));
        EXPECT_TRUE(BusyBits() & 0x8);
        ASSERT_EQ(camera.tell(row.fault), 0);
        ASSERT_TRUE(WaitUntil(Ended, 10000));
        EXPECT_TRUE(WaitUntil([] { return !Live()->IsTimedCaptureRunning(); }, 5000));
        EXPECT_FALSE(BusyBits() & 0x8);
        const QTimer* timer = Live()->findChild<QTimer*>("autoCaptureTimer", Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(timer && timer->isActive());
        // The failure's box comes by a posted message, after the stop.
        const qsizetype expected = camera.kind == VELCOR_KIND_CAMERA_SDK ? 0 : 1;
        const auto failures = [this] { return boxes.Texts().count(parlo_string("ids_videoautofail")); };
        WaitUntil([&] { return failures() > expected; }, 1000);
        EXPECT_EQ(failures(), expected) << boxes.Texts().join('|').toStdString();
        if (!file.isEmpty()) {
            CaptureQueues* queues = AppCaptureQueues();
            ASSERT_TRUE(WaitUntil([queues] { return !queues->HasVideoWriter(); }, 10000)) << "the file stays open";
            ExpectFinished(file, 2);
        }
        ExpectUsableAgain(camera);
        Program::CloseAllWindows();
    }
}

// A camera another program holds: the start fails with the busy text, the live
// window closes and the camera pane lets the camera go; once free it opens.
TEST_P(CameraFaultTest, ABusyCameraSaysSoAndOpensOnceFree)
{
    for (const FailingCamera& camera : kCameras) {
        SCOPED_TRACE(camera.name);
        if (!Listed(camera))
            continue;
        boxes.Clear();
        ASSERT_EQ(camera.tell(Busy), 0);
        const UINT command = Program::DeviceCommand(camera.kind);
        ASSERT_NE(command, 0u);
        ASSERT_TRUE(Program::RunCommand(command));
        ASSERT_TRUE(WaitUntil([this] { return !boxes.Texts().isEmpty(); }, 10000)) << "no message";
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_TRUE(boxes.Texts().front().contains(parlo_string("ids_ebusy"))) << boxes.Texts().front().toStdString();
        EXPECT_TRUE(WaitUntil([] { return !Program::LiveWindow(); }, 5000)) << "the live window stays";
        CCameraPane* pane = Program::CameraPane();
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->Camera(), nullptr);
        EXPECT_EQ(pane->CaptureHandle(), nullptr);
        ExpectUsableAgain(camera);
        Program::CloseAllWindows();
    }
}

// Frames that arrive short or damaged are dropped: the video and the recording
// go on, and the file holds only whole frames that its header counts.
TEST_P(CameraFaultTest, ShortAndDamagedFramesAreDroppedAndTheRecordingGoesOn)
{
    for (const FailingCamera& camera : kCameras) {
        SCOPED_TRACE(camera.name);
        if (!Listed(camera))
            continue;
        ASSERT_TRUE(Program::OpenCamera(camera.kind));
        const QString path = StartRecording();
        for (Fault fault : {ShortFrame, DamagedFrame, ShortFrame, DamagedFrame}) {
            const int before = velcor_get_framecount(Handle());
            ASSERT_EQ(camera.tell(fault), 0);
            EXPECT_TRUE(WaitUntil([before] { return velcor_get_framecount(Handle()) >= before + 3; }, 10000))
                << "the recording stops at a bad frame";
        }
        EXPECT_EQ(velcor_get_state(Handle()), 1);
        const int recorded = velcor_get_framecount(Handle());
        Program::RunCommand(ID_CAPTURE_RECORD);
        ASSERT_TRUE(WaitUntil([] { return !velcor_fcapturing(Handle()); }, 10000));
        EXPECT_FALSE(BusyBits() & 0x1);
        ExpectFinished(path, recorded);
        EXPECT_EQ(velcor_get_state(Handle()), 1) << "the video stopped";
        Program::CloseAllWindows();
    }
}

INSTANTIATE_PROGRAM_TEST(CameraFaultTest);

} // namespace
