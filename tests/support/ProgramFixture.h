#pragma once
// The whole program in the test's own process, brought up by the application
// object's own start-up (CScopeApp::InitInstance) as one of the built programs: the
// ordinary edition "norvane" or the astronomy edition "calpenor", each with its
// brand file, splash picture, translations and the simulated camera SDKs of the
// build, on the offscreen platform. Tests then work through the program's own
// windows, menus and commands.
//
// A process runs one edition once. Under ctest every test has a process of its
// own; a test run by hand after another edition started reruns itself in a fresh
// process and reports that run's outcome.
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

#include "platform/WinTypes.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

class CCameraPane;
class CMainFrame;
class CScopeApp;
class CScopeFrame;
class CVideoFrame;
class QAction;
class QWidget;

enum class Edition
{
    Ordinary,  // "norvane"
    Astronomy, // "calpenor"
};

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
};

class Program
{
public:
    // Brings the program up as that edition; true when it runs in this process.
    // False when another edition already runs here (nothing is done then).
    static bool Start(Edition edition, const SimulatedCameras& cameras = {});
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

namespace program_test_detail {
// Starts the edition here, or reruns the current test in a fresh process when
// another edition runs here. True when the test goes on in this process.
bool StartOrRerun(Edition edition, const SimulatedCameras& cameras);
} // namespace program_test_detail

// A test run on both editions (TEST_P, then INSTANTIATE_PROGRAM_TEST).
class ProgramTest : public testing::TestWithParam<Edition>
{
protected:
    void SetUp() override;
    void TearDown() override;
    SimulatedCameras cameras;
};

// A test of one edition (TEST_F).
template <Edition E>
class ProgramTestOf : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!program_test_detail::StartOrRerun(E, cameras))
            GTEST_SKIP() << "ran in a process of its own";
    }
    void TearDown() override
    {
        if (Program::Started())
            Program::CloseAllWindows();
    }
    SimulatedCameras cameras;
};
using OrdinaryProgramTest = ProgramTestOf<Edition::Ordinary>;
using AstronomyProgramTest = ProgramTestOf<Edition::Astronomy>;

std::string EditionTestName(const testing::TestParamInfo<Edition>& info);

#define INSTANTIATE_PROGRAM_TEST(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Editions, suite, testing::Values(Edition::Ordinary, Edition::Astronomy),              \
                             EditionTestName)
