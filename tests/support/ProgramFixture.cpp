#include "tests/support/ProgramFixture.h"

#include "core/BrandStartup.h"
#include "core/CaptureDeviceList.h"
#include "core/LiveFrameSlot.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/SideFile.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/OtherCommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "ui/MdiTabGroups.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct RunState
{
    bool starting = false;
    bool started = false;
    Edition edition = Edition::Ordinary;
    SimulatedCameras cameras;
};

RunState& State()
{
    static RunState state;
    return state;
}

// Start-up ends the process with code 0 when it fails; here that must not pass
// for a test that succeeded.
void FailAnEndedStartup()
{
    if (State().starting) {
        std::fprintf(stderr, "The program's start-up ended the process.\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// The program ends as its message loop's end would end it, before the test
// program takes the application object down.
class ProgramEnd : public testing::EmptyTestEventListener
{
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        if (!State().started)
            return;
        Program::CloseAllWindows();
        MessageBoxRecorder boxes(IDNO);
        Program::App().ExitInstance();
        State().started = false;
    }
};

// The menus from the menu bar down to `action`, outermost first; empty when the
// action is in none of them.
bool MenuPath(QMenu* menu, UINT id, std::vector<QMenu*>& path, QAction*& found)
{
    path.push_back(menu);
    // The menu fills and updates itself as it opens.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (MenuPath(sub, id, path, found))
                return true;
        } else if (CommandRouter::CommandId(action) == id && !action->isSeparator()) {
            found = action;
            return true;
        }
    }
    emit menu->aboutToHide();
    path.pop_back();
    return false;
}

QAction* FindMenuAction(UINT id)
{
    const CMainFrame* main = AppMainWindow();
    if (!main)
        return nullptr;
    std::vector<QMenu*> path;
    QAction* found = nullptr;
    for (QAction* top : main->menuBar()->actions()) {
        if (QMenu* menu = top->menu(); menu && MenuPath(menu, id, path, found)) {
            for (auto it = path.rbegin(); it != path.rend(); ++it)
                emit (*it)->aboutToHide();
            return found;
        }
    }
    return nullptr;
}

} // namespace

QString EditionProgramName(Edition edition)
{
    return edition == Edition::Astronomy ? QStringLiteral("calpenor") : QStringLiteral("norvane");
}

bool Program::Start(Edition edition, const ProgramSetup& setup)
{
    RunState& state = State();
    if (state.started)
        return state.edition == edition && state.cameras == setup.cameras && !setup.profileBeforeStart;
    const SimulatedCameras& cameras = setup.cameras;
    if (setup.profileBeforeStart) {
        // The profile start-up opens: the development brand files name the
        // built-in maker and products. Opening it again at start-up writes this
        // out first.
        OpenAppProfile(QString::fromLatin1(BuiltInNames::kMaker),
                       QString::fromLatin1(edition == Edition::Astronomy ? BuiltInNames::kAstronomyProduct
                                                                         : BuiltInNames::kProduct));
        setup.profileBeforeStart(AppProfile());
    }
    qputenv("WRENLOX_MODELS", cameras.wrenloxModels);
    qputenv("WRENLOX_SCENE", cameras.wrenloxScene);
    qputenv("VELCOR_UVC_MODELS", cameras.videoClassModels);
    qputenv("QUORBEL_MODELS", cameras.networkModels);
    SetProgramFilePath(BinDir() + u'/' + EditionProgramName(edition));
    static const bool guarded = std::atexit(&FailAnEndedStartup) == 0;
    (void)guarded;
    state.starting = true;
    {
        // A box at start-up is answered, as a user who wants to go on would.
        MessageBoxRecorder boxes;
        App().InitInstance();
        for (const QString& text : boxes.Texts())
            std::fprintf(stderr, "start-up box: %s\n", qUtf8Printable(text));
    }
    state.starting = false;
    state.started = true;
    state.edition = edition;
    state.cameras = cameras;
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramEnd);
    // What start-up posted to the main window (the device list, the panes).
    ProcessEvents(50);
    return true;
}

bool Program::Started()
{
    return State().started;
}

Edition Program::RunningEdition()
{
    return State().edition;
}

CScopeApp& Program::App()
{
    return *CScopeApp::Instance();
}

CMainFrame& Program::MainFrame()
{
    return *AppMainWindow();
}

QWidget* Program::MainWindow()
{
    return AppMainWindow();
}

CCameraPane* Program::CameraPane()
{
    const CMainFrame* main = AppMainWindow();
    return main ? main->CameraPane() : nullptr;
}

QAction* Program::MenuAction(UINT id)
{
    return FindMenuAction(id);
}

bool Program::IsEnabled(UINT id)
{
    QAction* action = MenuAction(id);
    return action && action->isEnabled();
}

bool Program::Trigger(UINT id)
{
    QAction* action = MenuAction(id);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

bool Program::RunCommand(UINT id)
{
    return AppCommands().Execute(id);
}

CScopeFrame* Program::OpenImage(const QString& path)
{
    CScopeFrame* frame = App().OpenImageFile(path);
    ProcessEvents();
    return frame;
}

UINT Program::DeviceCommand(int kind, const QString& key)
{
    const CaptureDeviceList& devices = theApp.Devices().List();
    if (!devices)
        return 0;
    for (std::size_t i = 0; i < devices->size(); ++i) {
        const CaptureDevice& device = (*devices)[i];
        if (device.kind == kind &&
            (key.isEmpty() || device.path.endsWith(u'#' + key) || device.path.endsWith(u':' + key) ||
             device.name == key))
            return ID_DEVICE_FIRST + UINT(i);
    }
    return 0;
}

CVideoFrame* Program::OpenCamera(int kind, const QString& key)
{
    const UINT command = DeviceCommand(kind, key);
    if (command == 0 || !RunCommand(command))
        return nullptr;
    return WaitForLiveVideo() ? LiveWindow() : nullptr;
}

CVideoFrame* Program::LiveWindow()
{
    const CMainFrame* main = AppMainWindow();
    return main ? qobject_cast<CVideoFrame*>(main->LiveFrame().Get()) : nullptr;
}

const LiveGeometry& LivePicture()
{
    return GeometryOf(Program::LiveWindow());
}

bool Program::WaitForLiveVideo(int milliseconds)
{
    return WaitUntil(
        [] {
            CVideoFrame* live = LiveWindow();
            return live && live->CaptureHandle() && velcor_get_state(live->CaptureHandle()) == 1 &&
                   velcor_fsource(live->CaptureHandle());
        },
        milliseconds);
}

void Program::CloseAllWindows()
{
    const CMainFrame* main = AppMainWindow();
    if (!main)
        return;
    MessageBoxRecorder boxes(IDNO);
    // Dialogs left open by the test (modeless ones) go first.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    // The windows of every tab group: a test may have split the workspace, and the
    // first group is only one of them.
    const auto windows = [main] {
        return main->TabGroups() ? main->TabGroups()->SubWindowList() : main->MdiClient()->subWindowList();
    };
    for (QMdiSubWindow* child : windows())
        child->close();
    ProcessEvents();
    WaitUntil([&windows, main] { return windows().isEmpty() && !main->LiveFrame().Get(); }, 5000);
}

namespace program_test_detail {

namespace {

const char kFirstRunVariable[] = "NORVANE_TEST_FIRST_RUN";

// Runs the current test alone in another process of this program (with the
// variables given added to its environment); empty when it passed, else what it
// wrote.
std::optional<QString> RunTestInChild(const QProcessEnvironment& added = {})
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child makes its home in the temporary folder this process was given, as a
    // test started by ctest does, not inside this test's home: the paths it shows
    // are then as long as in a run of its own.
    if (const QString outer = qEnvironmentVariable("NORVANE_TEST_OUTER_TMPDIR"); !outer.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), outer);
    environment.insert(added);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    const bool finished = child.waitForFinished(180000 * kSlowBuildFactor);
    if (finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(child.readAll());
}

// Copies the files below `from` to the same places below `to`; how many.
int CopyTree(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int copied = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + u'/' + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        copied += QFile::copy(file, target) ? 1 : 0;
    }
    return copied;
}

} // namespace

bool StartOrRerun(Edition edition, const ProgramSetup& setup)
{
    if (Program::Start(edition, setup))
        return true;
    // The program runs in this process otherwise: this test runs alone in a fresh one.
    // A fatal failure: the fixture's SetUp returns false to skip the body here, and
    // gtest runs the body of a test that was skipped after it failed.
    if (const std::optional<QString> failed = RunTestInChild())
        [&] { FAIL() << "in a process of its own the test failed:\n" << failed->toStdString(); }();
    return false;
}

bool IsFirstRun()
{
    return qEnvironmentVariableIsSet(kFirstRunVariable);
}

QString FirstRunFolder()
{
    return IsFirstRun() ? qEnvironmentVariable(kFirstRunVariable) : TestHome() + QStringLiteral("/first-run");
}

bool StartAfterFirstRun(Edition edition, const ProgramSetup& setup)
{
    if (IsFirstRun())
        return Program::Start(edition, setup);
    if (Program::Started()) {
        // The second run starts the program afresh: not in this process.
        if (const std::optional<QString> failed = RunTestInChild())
            ADD_FAILURE() << "in a process of its own the test failed:\n" << failed->toStdString();
        return false;
    }
    const QString folder = FirstRunFolder();
    QDir().mkpath(folder);
    QProcessEnvironment first;
    first.insert(QString::fromLatin1(kFirstRunVariable), folder);
    if (const std::optional<QString> failed = RunTestInChild(first)) {
        ADD_FAILURE() << "the first run failed:\n" << failed->toStdString();
        return false;
    }
    // The first run's settings become this one's.
    if (CopyTree(folder + QStringLiteral("/config"), qEnvironmentVariable("XDG_CONFIG_HOME")) == 0) {
        ADD_FAILURE() << "the first run left no settings";
        return false;
    }
    if (!Program::Start(edition, setup)) {
        ADD_FAILURE() << "the program runs here already";
        return false;
    }
    return true;
}

bool EndFirstRun()
{
    if (CMainFrame* main = AppMainWindow(); main && !main->close())
        return false;
    ProcessEvents(100);
    // The program writes its profile out as it exits; this run copies it before the
    // process ends, so it writes it out first (the store delays its writes).
    if (!FlushAppProfile())
        return false;
    return CopyTree(qEnvironmentVariable("XDG_CONFIG_HOME"), FirstRunFolder() + QStringLiteral("/config")) > 0;
}

} // namespace program_test_detail

void ProgramTest::SetUp()
{
    if (!program_test_detail::StartOrRerun(GetParam(), {cameras, profileBeforeStart}))
        GTEST_SKIP() << "ran in a process of its own";
}

void ProgramTest::TearDown()
{
    if (Program::Started())
        Program::CloseAllWindows();
}

std::string EditionTestName(const testing::TestParamInfo<Edition>& info)
{
    return info.param == Edition::Astronomy ? "Astronomy" : "Ordinary";
}
