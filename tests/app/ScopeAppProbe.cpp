// Starts the program's real start-up in a process of its own and reports what it
// did on standard output, one line each: "step <stage>: <effect>" for every start-up
// and exit stage, "box: <text>" for every message box (answered at once), "sdk: ..."
// for the camera SDK entry points found, "started" once start-up has ended. A line
// break inside a box's text is written as "\n".
//
// The environment chooses the run:
//   NORVANE_PROBE_FAIL_FRAME  the main frame cannot be loaded
//   NORVANE_PROBE_RUN         run the message loop until standard input closes
//   NORVANE_PROBE_WORKERS     exit while a save worker writes a job and three wait
//   NORVANE_PROBE_TEMPFILE    leave a file in the product's temporary folder
//   NORVANE_PROBE_BURST       write 1,000 profile values as a dragged slider does
//                             and report "burst writes <n>", the profile's file
//                             writes meanwhile
//   NORVANE_PROBE_CALIBRATE=a before exit, define two length units ("Furlong",
//                             "Light year"), make unit 11 current and a the angle
//                             unit, and store one magnification ("10x", at
//                             2.5e6 x (a + 1))
//   NORVANE_PROBE_MEASURE     before exit, set every object default off its factory
//                             value
//   NORVANE_PROBE_READONLY    exit as a user who may not write to the data folder
//                             (the test makes the folder read-only; root loses the
//                             capability that would pass over that)
//   NORVANE_PROBE_PRELOAD     report "<library> at start: loaded" or "not loaded" for
//                             each library start-up leaves for later ("video module":
//                             OpenCV's; "processing module": libnorvane_ostimar.so;
//                             "photo module": OpenCV's, which that one brings); at
//                             start, also "first use <library> at start: loaded" or
//                             "not loaded" for each library the program opens on the
//                             first call into it. Then, where a file was opened from
//                             the command line, run Image > Decolorization on it at
//                             once and report "decolorized: <bits before> to <bits
//                             after>" and the libraries "after the first command";
//                             else run the message loop until the processing module
//                             is loaded, at most 5 seconds after the first paint, and
//                             report them "after the first paint"
//   NORVANE_PROBE_RECORD=ext  open the simulated camera SCM1200C in the live window
//                             and start its record command (quick recording, the
//                             container of the extension "ser", "avi" or "mp4", into
//                             NORVANE_PROBE_RECORD_DIR); report "recording <path>",
//                             then "frames <n>" as they are written, and run the
//                             message loop until the program is ended ("ended")
//
// After start-up the ordinary edition reports its units as
// "units: <count> current <n> angle <a> user <name>|<name>..." and its
// magnifications as "magnifications: <count> current <index>", and its object
// defaults as "measure defaults: factory", "changed" (NORVANE_PROBE_MEASURE's) or
// "other".
// A run that gets through start-up and exit ends with code 3, distinct from the 0 of
// a start-up that ended early.

#include "core/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CommandLineFiles.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/StartupRecorder.h"
#include "core/CaptureDeviceList.h"
#include "app/CaptureDevices.h"
#include "core/LiveFrameSlot.h"
#include "libs/velcor/record/RecordSettings.h"
#include "libs/velcor/velcor.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/support/EventLoop.h"
#include "view/ImageDocument.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/ObjectDefaults.h"
#include "platform/KnownFolders.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "tests/support/MeasureDefaultsSamples.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <link.h>
#include <unistd.h>

namespace {

void PrintLine(const QString& line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

bool Env(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

// The libraries start-up leaves to their first use, by the names the probe
// reports them under and their files.
struct LateLibrary
{
    const char* name;
    const char* file;
};
constexpr LateLibrary kLateLibraries[] = {
    {"video module", "libopencv_video.so"},
    {"processing module", "libnorvane_ostimar.so"},
    {"photo module", "libopencv_photo.so"},
};

// Whether a library whose file name contains `file` is in the process.
bool Loaded(const char* file)
{
    return ::dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void* wanted) {
                   return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(wanted)) ? 1 : 0;
               },
               const_cast<char*>(file))
           != 0;
}

// The libraries the program opens on the first call into them, which start-up
// makes none of (libjpeg is not among them: Qt's JPEG plugin, which start-up loads
// with the other image plugins, links it).
constexpr LateLibrary kFirstUseLibraries[] = {
    {"TIFF", "libtiff.so"},
    {"WebP", "libwebp.so"},
    {"JPEG 2000", "libopenjp2.so"},
    {"GIF", "libgif.so"},
    {"Exiv2", "libexiv2.so"},
    {"LibRaw", "libraw_r.so"},
    {"OpenCV core", "libopencv_core.so"},
    {"bzip2", "libbz2.so"},
    {"zip", "libzip.so"},
    {"xlsxwriter", "libxlsxwriter.so"},
    {"ODBC", "libodbc.so"},
    {"secret store", "libsecret-1.so"},
    {"FFTW", "libfftw3f.so"},
    {"LuaJIT", "libluajit-5.1.so"},
    {"v4l", "libv4lconvert.so"},
    {"printing", "libQt6PrintSupport.so"},
};

void ReportLateLibraries(const QString& when)
{
    for (const LateLibrary& library : kLateLibraries)
        PrintLine(QStringLiteral("%1 %2: %3").arg(library.name, when, Loaded(library.file) ? "loaded" : "not loaded"));
}

void ReportFirstUseLibraries()
{
    for (const LateLibrary& library : kFirstUseLibraries)
        PrintLine(QStringLiteral("first use %1 at start: %2").arg(library.name, Loaded(library.file) ? "loaded" : "not loaded"));
}

// Handles events until the processing module and the OpenCV module it brings are
// loaded (where start-up loads them after the first paint), at most 5 seconds. The
// loader lists a library before it has mapped what the library needs, so seeing
// the processing module alone can be a moment too early.
void ReportLateLibrariesAfterFirstPaint()
{
    WaitUntil([] { return Loaded("libnorvane_ostimar.so") && Loaded("libopencv_photo.so"); }, 5000);
    ReportLateLibraries(QStringLiteral("after the first paint"));
}

// The bits per pixel of the active view's picture, 0 where none is shown.
int ActiveImageBits()
{
    const CMainFrame* main = AppMainWindow();
    const CScopeFrame* frame = main ? main->ActiveScopeFrame() : nullptr;
    const CScopeView* view = frame ? frame->View() : nullptr;
    return view && view->HasImage() ? view->Document()->Image()->biBitCount : 0;
}

// A processing command on the file opened from the command line, routed as its
// shortcut routes it as soon as the window that shows it is active: the library
// it needs is opened by the call.
void DecolorizeAtOnce()
{
    WaitUntil([] { return ActiveImageBits() != 0; }, 20000);
    const int before = ActiveImageBits();
    AppCommands().Execute(ID_IMAGE_DECOLORIZATION);
    PrintLine(QStringLiteral("decolorized: %1 to %2").arg(before).arg(ActiveImageBits()));
    ReportLateLibraries(QStringLiteral("after the first command"));
}

class FrameThatCannotLoad : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;
    bool LoadFrame(UINT) override { return false; }
};

class ProbeApp : public CScopeApp
{
public:
    using CScopeApp::CScopeApp;

protected:
    CMainFrame* CreateMainFrame(const CameraSdks& sdks, Edition edition, ProgramSettings& settings) override
    {
        return Env("NORVANE_PROBE_FAIL_FRAME") ? new FrameThatCannotLoad(sdks, edition, settings)
                                               : CScopeApp::CreateMainFrame(sdks, edition, settings);
    }
};

void PrintSdkEntries()
{
    const WrenloxSdk& w = theApp.Sdks().wrenlox;
    const QuorbelSdk& q = theApp.Sdks().quorbel;
    const auto found = [](auto... entries) { return (int(entries != nullptr) + ...); };
    const int quorbelFound =
        found(q.Open, q.PriFlag, q.StartPushMode, q.Stop, q.get_Chrome, q.get_Duration, q.get_HFlip, q.get_Device,
              q.get_Negative, q.get_Para, q.get_Size, q.get_CapSize, q.get_VFlip, q.put_Chrome, q.put_VFlip,
              q.put_HFlip, q.put_Negative, q.put_Para, q.get_Pos, q.Capture, q.get_Codec, q.Dfc, q.Step,
              q.get_Size_ById);
    PrintLine(QStringLiteral("sdk: prefixed %1%2%3 flags %4%5 ae %6 awb %7 quorbel %8")
                  .arg(w.deBayerV2 != nullptr)
                  .arg(w.write_UART != nullptr)
                  .arg(w.read_UART != nullptr)
                  .arg(w.DllputPrivateFlag != nullptr)
                  .arg(w.DllgetPrivateFlag != nullptr)
                  .arg(w.DllGetDefAE != nullptr)
                  .arg(w.DllAwbOnce != nullptr)
                  .arg(quorbelFound));
}

void PrintUnitsAndMagnifications()
{
    QStringList user;
    for (int i = kBuiltInUnitCount; i < DefinedUnitCount(); ++i)
        user << LengthUnitTable[std::size_t(i)].name;
    PrintLine(QStringLiteral("units: %1 current %2 angle %3 user %4")
                  .arg(DefinedUnitCount())
                  .arg(CurrentLengthUnit)
                  .arg(AngleUnit)
                  .arg(user.isEmpty() ? QStringLiteral("none") : user.join(u'|')));
    PrintLine(QStringLiteral("magnifications: %1 current %2")
                  .arg(UsedMagnificationCount(Magnifications()))
                  .arg(CurrentMagIndex));
}

void Calibrate(int angleUnit)
{
    LengthUnitTable[10] = LengthUnit{0, 1, 0.004970969537898672, "Furlong", "fur", "fur"};
    LengthUnitTable[11] = LengthUnit{0, 1, 1.0570008340246154e-16, "Light year", "ly", "ly"};
    CurrentLengthUnit = 11;
    AngleUnit = angleUnit;
    const QString name = QStringLiteral("10x");
    std::copy(name.utf16(), name.utf16() + name.size(), Magnifications()[0].name);
    Magnifications()[0].resolution = 2.5e6 * (angleUnit + 1);
    CurrentMagIndex = 0;
}

// A save worker as the capture code runs it: it tests WorkersRun after every wake-up
// and before taking a job, and finishes the job it has taken.
void StartSaveWorker(CScopeApp& app, int& written)
{
    {
        std::lock_guard lock(app.SaveQueueMutex);
        for (int i = 0; i < 4; ++i)
            app.SaveQueue.push_back(nullptr);
    }
    app.SaveWorkerThreads[0] = std::thread([&app, &written] {
        for (;;) {
            std::unique_lock lock(app.SaveQueueMutex);
            app.SaveQueueCondition.wait(lock, [&] { return !app.WorkersRun || !app.SaveQueue.empty(); });
            if (!app.WorkersRun)
                return;
            app.SaveQueue.pop_front();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // writing
            ++written;
        }
    });
    // Exit comes while the first job is being written.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

HVELCOR LiveHandle()
{
    const CMainFrame* main = AppMainWindow();
    const auto* live = main ? qobject_cast<const CVideoFrame*>(main->LiveFrame().Get()) : nullptr;
    return live ? live->CaptureHandle() : nullptr;
}

// A recording of the live window, started by its command, that runs until the
// program is ended from outside.
void RecordUntilEnded(CScopeApp& app)
{
    const QString container = qEnvironmentVariable("NORVANE_PROBE_RECORD");
    velcor::RecordSettings settings = velcor::RecordSettings::Load();
    settings.container = container == QLatin1String("ser") ? 0 : container == QLatin1String("avi") ? 1 : 2;
    settings.folder = qEnvironmentVariable("NORVANE_PROBE_RECORD_DIR");
    settings.Save();
    AppProfile().WriteInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 1);
    if (!theApp.Devices().List())
        app.EnumerateCameras();
    const CaptureDeviceList& devices = theApp.Devices().List();
    for (std::size_t i = 0; devices && i < devices->size(); ++i)
        if ((*devices)[i].kind == VELCOR_KIND_CAMERA_SDK && (*devices)[i].name.contains(QLatin1String("SCM1200C"))) {
            AppMainWindow()->RunCommand(ID_DEVICE_FIRST + UINT(i));
            break;
        }
    if (!WaitUntil([] { return LiveHandle() && velcor_can_grab(LiveHandle(), 0); }, 20000)) {
        PrintLine(QStringLiteral("no live window"));
        return;
    }
    AppMainWindow()->RunCommand(ID_CAPTURE_RECORD);
    const HVELCOR handle = LiveHandle();
    char16_t path[261] = {};
    velcor_filepath(handle, path);
    PrintLine(QStringLiteral("recording %1").arg(QString::fromUtf16(path)));
    QTimer progress;
    int shown = -1;
    QObject::connect(&progress, &QTimer::timeout, [&shown] {
        const HVELCOR live = LiveHandle();
        const int frames = live ? velcor_get_framecount(live) : shown;
        if (frames != shown)
            PrintLine(QStringLiteral("frames %1").arg(shown = frames));
    });
    progress.start(50);
    app.exec();
    PrintLine(QStringLiteral("ended"));
}

} // namespace

int main(int argc, char* argv[])
{
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        // One line per box: a line break of the text is written as "\\n".
        PrintLine(QStringLiteral("box: ") + QString(box.text).replace(u'\n', QStringLiteral("\\n")));
        return DefaultMessageBoxResult(box.type);
    });
    ProbeApp app(argc, argv, [](StartupStage stage, const QString& effect) {
        PrintLine(QStringLiteral("step %1: %2").arg(StartupStageName(stage), effect));
    });
    app.InitInstance();
    PrintSdkEntries();
    if (Measures(app.ProgramEdition())) {
        PrintUnitsAndMagnifications();
        ObjectDefaultsRecord changed;
        ChangeEveryRecord(changed);
        const ObjectDefaultsRecord& now = app.Measurement().defaults;
        PrintLine(QStringLiteral("measure defaults: %1")
                      .arg(now == ObjectDefaultsRecord() ? "factory" : now == changed ? "changed" : "other"));
    }
    PrintLine(QStringLiteral("started"));
    if (Env("NORVANE_PROBE_PRELOAD")) {
        ReportLateLibraries(QStringLiteral("at start"));
        ReportFirstUseLibraries();
        if (CommandLineFiles(app.arguments()).isEmpty())
            ReportLateLibrariesAfterFirstPaint();
        else
            DecolorizeAtOnce();
    }

    if (Env("NORVANE_PROBE_RUN")) {
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                app.quit();
        });
        app.exec();
    }
    if (Env("NORVANE_PROBE_TEMPFILE")) {
        const QString folder = QDir(TempFolder()).filePath(Brand().productName);
        QDir().mkpath(folder + QStringLiteral("/inner"));
        QFile(folder + QStringLiteral("/inner/leftover.tmp")).open(QIODevice::WriteOnly);
    }
    if (Env("NORVANE_PROBE_BURST")) {
        const int before = AppUserStore().WriteCount();
        for (int i = 0; i < 1000; ++i) {
            AppProfile().WriteInt(QStringLiteral("Burst"), QStringLiteral("V%1").arg(i), i);
            QCoreApplication::processEvents();
        }
        PrintLine(QStringLiteral("burst writes %1").arg(AppUserStore().WriteCount() - before));
    }
    if (Env("NORVANE_PROBE_RECORD"))
        RecordUntilEnded(app);
    int written = 0;
    if (Env("NORVANE_PROBE_WORKERS"))
        StartSaveWorker(app, written);

    if (Env("NORVANE_PROBE_CALIBRATE"))
        Calibrate(qEnvironmentVariableIntValue("NORVANE_PROBE_CALIBRATE"));
    if (Env("NORVANE_PROBE_MEASURE"))
        ChangeEveryRecord(app.Measurement().defaults);
    if (Env("NORVANE_PROBE_READONLY"))
        ReadOnlyFolder::SetPermissionOverride(false);

    app.ExitInstance();
    if (Env("NORVANE_PROBE_WORKERS"))
        PrintLine(QStringLiteral("written %1 left %2").arg(written).arg(app.SaveQueue.size()));
    return 3;
}
