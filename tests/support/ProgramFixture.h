#pragma once
// The whole program in the test's own process, brought up by the application
// object's own start-up (CScopeApp::InitInstance) as one of the built programs: the
// ordinary edition "norvane" or the astronomy edition "calpenor", each with its
// brand file, splash picture, translations and the simulated camera SDKs of the
// build, on the offscreen platform. Tests then work through the program's own
// windows, menus and commands.
//
// A process runs one edition once. Under ctest every test has a process of its
// own; a test run by hand after another edition, other simulated cameras or
// another profile started the program reruns itself in a fresh process and
// reports that run's outcome.
//
// Test programs using it are APP tests (norvane_test(... APP ...)) linking
// norvane_test_program.
//
//   class MyTest : public ProgramTest {};             // both editions
//   TEST_P(MyTest, Something) { Program::Trigger(ID_FILE_OPEN); ... }
//
// ProcessEvents and WaitUntil (tests/support/EventLoop.h) drive its event loop.
//   INSTANTIATE_PROGRAM_TEST(MyTest);
//
//   class MyOrdinaryTest : public OrdinaryProgramTest {};   // one edition
//   TEST_F(MyOrdinaryTest, Something) { ... }
//
//   class MyAstronomyTest : public MyTest {};          // what one edition has
//   TEST_P(MyAstronomyTest, Something) { ... }
//   INSTANTIATE_PROGRAM_TEST_FOR(MyAstronomyTest, Astronomy);
//
//   // one edition over a table of cases
//   class MyCaseTest : public ProgramTestOf<Edition::Ordinary, testing::TestWithParam<Case>> {};
//
// A fixture sets `cameras` (and `profileBeforeStart` for what start-up reads from
// the profile) in its constructor, before SetUp starts the program.

#include "core/Edition.h"
#include "platform/WinTypes.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <compare>

#include <functional>
#include <string>

class CCameraPane;
class CMainFrame;
class CScopeApp;
class CScopeFrame;
class CVideoFrame;
struct LiveGeometry;
class ProfileStore;
class QAction;
class QWidget;

// The program's file name of the edition.
QString EditionProgramName(Edition edition);

// What the simulated cameras are, read by the simulated SDKs as they load; set
// before the program starts (in the fixture's constructor or SetUp before
// ProgramTest::SetUp).
struct SimulatedCameras
{
    QByteArray wrenloxModels = "SCM1200C";   // the camera SDK's models
    QByteArray wrenloxScene = "still";       // its picture
    QByteArray videoClassModels = "uvc";     // video-class devices and their bridges
    QByteArray networkModels;                // the network cameras' models (none)

    bool operator==(const SimulatedCameras&) const = default;
};

// What the program finds as it starts.
struct ProgramSetup
{
    SimulatedCameras cameras;
    // Writes to the edition's profile before start-up reads it (for a test of what
    // start-up makes of a setting); such a test needs a start of its own.
    std::function<void(ProfileStore&)> profileBeforeStart;
};

class Program
{
public:
    // Brings the program up as that edition; true when it runs in this process.
    // False when the program already runs here as another edition, with other
    // cameras or for a setup that writes the profile (nothing is done then).
    static bool Start(Edition edition, const ProgramSetup& setup = {});
    static bool Started();
    static Edition RunningEdition();

    static CScopeApp& App();
    static CMainFrame& MainFrame();
    // The main window as a widget, for what needs no more of it.
    static QWidget* MainWindow();
    // The main window's camera pane, or null in a build without one.
    static CCameraPane* CameraPane();

    // The main menu's item of a command (searched through every submenu), or null
    // when the menus have none.
    static QAction* MenuAction(UINT id);
    // Whether the command is enabled now, as its menu would show it when opened.
    static bool IsEnabled(UINT id);
    // Picks the command from the main menu as a user does: its state is brought up
    // to date first; false when the menus have no such item or it is disabled.
    static bool Trigger(UINT id);
    // Routes the command as a toolbar button or a shortcut would; false when no
    // part of the program handles it.
    static bool RunCommand(UINT id);

    // Opens an image file as File > Open does for a chosen file; its window, or null.
    static CScopeFrame* OpenImage(const QString& path);
    // Opens the first listed device of that capture kind (and simulation key,
    // matched against the end of its path, when given) through its device command
    // and waits until its video runs; the live window, or null.
    static CVideoFrame* OpenCamera(int kind, const QString& key = {});
    // The device command of that device, or 0 when no such device is listed.
    static UINT DeviceCommand(int kind, const QString& key = {});
    // The live window, or null.
    static CVideoFrame* LiveWindow();
    // Waits until the live window's video runs and has drawn.
    static bool WaitForLiveVideo(int milliseconds = 15000);

    // Closes every child window without asking to save, leaving the main window
    // as start-up made it.
    static void CloseAllWindows();
};

// The geometry of the program's live window; the empty geometry while none is open.
const LiveGeometry& LivePicture();

namespace program_test_detail {
// Starts the edition here, or reruns the current test in a fresh process when the
// program runs here already in a way Start cannot reuse. True when the test goes
// on in this process.
bool StartOrRerun(Edition edition, const ProgramSetup& setup);
// The first run of a restart test (ProgramRestartTestOf): starts the program
// here. Otherwise runs the test's first run in a process of its own, takes the
// profile it left and starts the program on it (or reruns the test in a fresh
// process when the program runs here already). True when the test goes on in this
// process; a failed first run is a failure of the test.
bool StartAfterFirstRun(Edition edition, const ProgramSetup& setup);
bool IsFirstRun();
QString FirstRunFolder();
bool EndFirstRun();
} // namespace program_test_detail

// A test run on both editions (TEST_P, then INSTANTIATE_PROGRAM_TEST).
class ProgramTest : public testing::TestWithParam<Edition>
{
protected:
    void SetUp() override;
    void TearDown() override;
    SimulatedCameras cameras;
    std::function<void(ProfileStore&)> profileBeforeStart;
};

// A test of one edition (TEST_F; TEST_P with a parameterised base).
template <Edition E, class Base = testing::Test>
class ProgramTestOf : public Base
{
protected:
    void SetUp() override
    {
        if (!program_test_detail::StartOrRerun(E, {cameras, profileBeforeStart}))
            GTEST_SKIP() << "ran in a process of its own";
    }
    void TearDown() override
    {
        if (Program::Started())
            Program::CloseAllWindows();
    }
    SimulatedCameras cameras;
    std::function<void(ProfileStore&)> profileBeforeStart;
};
using OrdinaryProgramTest = ProgramTestOf<Edition::Ordinary>;
using AstronomyProgramTest = ProgramTestOf<Edition::Astronomy>;

// A test over a restart of the program (TEST_F). Its first run goes in a process of
// its own and ends as a user quits the program; the second run, in the test's own
// process, starts on the profile the first one left.
//
//   TEST_F(MyRestartTest, Something)
//   {
//       if (IsFirstRun()) {
//           ...                          // arranges what the restart keeps
//           ASSERT_TRUE(EndFirstRun());
//           return;
//       }
//       ...                              // the program as it comes back
//   }
template <Edition E>
class ProgramRestartTestOf : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!program_test_detail::StartAfterFirstRun(E, {cameras, {}}))
            GTEST_SKIP() << "ran in a process of its own";
    }
    void TearDown() override
    {
        if (Program::Started() && !IsFirstRun())
            Program::CloseAllWindows();
    }
    static bool IsFirstRun() { return program_test_detail::IsFirstRun(); }
    // A folder the first run may leave files in for the second (the same folder
    // in both runs).
    static QString FirstRunFolder() { return program_test_detail::FirstRunFolder(); }
    // Quits the program (its main window closed, unless the test closed it) and
    // hands its profile to the second run; false when the program did not quit or
    // the profile could not be handed over.
    static bool EndFirstRun() { return program_test_detail::EndFirstRun(); }
    SimulatedCameras cameras;
};
using OrdinaryRestartTest = ProgramRestartTestOf<Edition::Ordinary>;

std::string EditionTestName(const testing::TestParamInfo<Edition>& info);

#define INSTANTIATE_PROGRAM_TEST(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Editions, suite, testing::Values(Edition::Ordinary, Edition::Astronomy),              \
                             EditionTestName)

// A suite of ProgramTest run on the one edition that has what it tests (Ordinary or
// Astronomy), so that no test of it skips in the other.
#define INSTANTIATE_PROGRAM_TEST_FOR(suite, edition)                                                               \
    INSTANTIATE_TEST_SUITE_P(edition, suite, testing::Values(Edition::edition), EditionTestName)
