// Commands of the main window tried through the program as its start-up wires
// them: a unit chosen from the unit menu or the toolbar's unit box becomes current,
// shows in the box and reaches every window once; the service commands open their
// dialogs only while the space bar is held, the camera ones only over a live
// window of the camera SDK; the hot keys capture from the live window and bring it
// up; closing the program while the live window runs a time-lapse asks first.

#include "app/MainFrame.h"
#include "dialogs/ServiceDlgs.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/units/UnitMenu.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/VideoFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QMdiArea>
#include <QComboBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// A window inside the main window that notes the unit and scale changes it hears.
class UnitListener : public MessageReceiver<QWidget>
{
public:
    using MessageReceiver<QWidget>::MessageReceiver;
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::UnitOrScaleChanged)
            ++heard;
        return 0;
    }
    int heard = 0;
};

class UnitCommandsTest : public OrdinaryProgramTest
{
protected:
    void TearDown() override
    {
        CurrentLengthUnit = 0;
        OrdinaryProgramTest::TearDown();
    }
};

TEST_F(UnitCommandsTest, AUnitFromTheMenuOrTheToolbarBoxBecomesCurrentAndReachesEveryWindowOnce)
{
    CMainFrame& frame = Program::MainFrame();
    QComboBox* box = frame.ToolbarBoxes().Box(ID_TOOLBAR_UNIT);
    ASSERT_TRUE(box);
    ASSERT_GE(DefinedUnitCount(), 3);
    auto* listener = new UnitListener(&frame);

    ASSERT_TRUE(Program::RunCommand(UnitCommandId(2)));
    EXPECT_EQ(CurrentLengthUnit, 2);
    EXPECT_EQ(box->currentIndex(), 2) << "the toolbar's unit box does not follow the unit menu";
    EXPECT_EQ(listener->heard, 1);
    // The current unit again, or a free slot of the table: nothing changes.
    Program::RunCommand(UnitCommandId(2));
    ASSERT_LT(DefinedUnitCount(), 23);
    Program::RunCommand(UnitCommandId(23));
    EXPECT_EQ(CurrentLengthUnit, 2);
    EXPECT_EQ(listener->heard, 1) << "no change is announced";

    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_EQ(CurrentLengthUnit, 1);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(listener->heard, 2) << "the new unit is announced once";
    delete listener;
}

// Runs the command; whether a modal dialog of type T opened (it is cancelled).
template <class T>
bool OpensModal(UINT command)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = opened || dynamic_cast<T*>(modal) != nullptr;
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    poll.start();
    Program::RunCommand(command);
    poll.stop();
    return opened;
}

class ServiceCommandsTest : public OrdinaryProgramTest
{
protected:
    // The key reaches the main window through the application, whose message filter
    // follows the space bar.
    void SpaceBar(QEvent::Type type)
    {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&Program::MainFrame(), &key);
    }
    void TearDown() override
    {
        SpaceBar(QEvent::KeyRelease);
        OrdinaryProgramTest::TearDown();
    }
};

TEST_F(ServiceCommandsTest, TheServiceSettingsNeedTheSpaceBar)
{
    EXPECT_FALSE(OpensModal<CSecretDlg>(ID_SERVICE_SETTINGS));
    SpaceBar(QEvent::KeyPress);
    EXPECT_TRUE(OpensModal<CSecretDlg>(ID_SERVICE_SETTINGS));
    SpaceBar(QEvent::KeyRelease);
    EXPECT_FALSE(OpensModal<CSecretDlg>(ID_SERVICE_SETTINGS)) << "the accelerator alone opens nothing";
}

// The factory switch a user sets stays for the rest of the run: the dialog opened
// again shows it, and setting it back tells the camera libraries again.
TEST_F(ServiceCommandsTest, TheFactorySwitchStaysForTheRun)
{
    // Runs the service settings with the space bar held; `act` acts on the open
    // dialog, which is then cancelled unless `act` ended it.
    const auto runSettings = [this](const std::function<void(CSecretDlg&)>& act) {
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = dynamic_cast<CSecretDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                act(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
            }
        });
        poll.start();
        SpaceBar(QEvent::KeyPress);
        Program::RunCommand(ID_SERVICE_SETTINGS);
        SpaceBar(QEvent::KeyRelease);
        poll.stop();
        return opened;
    };
    const auto choose = [](int id) {
        return [id](CSecretDlg& dialog) {
            dialog.findChild<QRadioButton*>(CDialog::ControlName(id))->setChecked(true);
            dialog.accept();
        };
    };
    bool disableChecked = false;
    const auto look = [&disableChecked](CSecretDlg& dialog) {
        disableChecked = dialog.findChild<QRadioButton*>(CDialog::ControlName(CSecretDlg::kDisableId))->isChecked();
    };

    ASSERT_TRUE(runSettings(look));
    EXPECT_TRUE(disableChecked) << "every run starts with factory mode off";
    ASSERT_TRUE(runSettings(choose(CSecretDlg::kEnableId)));
    ASSERT_TRUE(runSettings(look));
    EXPECT_FALSE(disableChecked) << "the dialog forgot the factory mode it switched on";
    ASSERT_TRUE(runSettings(choose(CSecretDlg::kDisableId)));
    ASSERT_TRUE(runSettings(look));
    EXPECT_TRUE(disableChecked);
}

TEST_F(ServiceCommandsTest, TheCameraServiceCommandsNeedTheSpaceBarAndACameraSdkLiveWindow)
{
    const auto both = [] {
        return int(OpensModal<CVenReqDlg>(ID_SERVICE_VENDOR_REQUEST)) +
               10 * int(OpensModal<CAdOffsetDlg>(ID_SERVICE_AD_OFFSET));
    };
    SpaceBar(QEvent::KeyPress);
    EXPECT_EQ(both(), 0) << "no live window";
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_VIDEO_CLASS));
    EXPECT_EQ(both(), 0) << "a video-class live window";
    Program::CloseAllWindows();

    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    EXPECT_EQ(both(), 11);
    SpaceBar(QEvent::KeyRelease);
    EXPECT_EQ(both(), 0) << "the accelerators alone open nothing";
}

class HotKeysTest : public OrdinaryProgramTest
{
};

TEST_F(HotKeysTest, TheCaptureKeySnapsFromTheLiveWindowAndTheOtherBringsItUp)
{
    CMainFrame& frame = Program::MainFrame();
    ASSERT_NE(frame.CaptureHotKey(), 0);
    ASSERT_NE(frame.ActivateHotKey(), 0);
    EXPECT_NE(frame.CaptureHotKey(), frame.ActivateHotKey());
    const auto press = [&frame](int id) {
        PostMessage(&frame, WM_HOTKEY, WPARAM(id));
        ProcessEvents(50);
    };
    const auto windows = [&frame] { return frame.MdiClient()->subWindowList().size(); };

    // Without a live window nothing happens.
    press(frame.CaptureHotKey());
    press(frame.ActivateHotKey());
    EXPECT_EQ(windows(), 0);

    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    const QString path = TestHome() + "/other.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path));
    CScopeFrame* image = Program::OpenImage(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(frame.ActiveScopeFrame(), image);
    MessageBoxRecorder boxes;
    press(frame.CaptureHotKey());
    EXPECT_TRUE(WaitUntil([&] { return windows() == 3; }, 10000)) << "the capture key captures nothing";
    EXPECT_NE(frame.ActiveScopeFrame(), live) << "capturing does not bring up the live window";
    press(frame.ActivateHotKey());
    EXPECT_EQ(frame.ActiveScopeFrame(), live);
    EXPECT_EQ(windows(), 3) << "bringing it up captures nothing";
}

class ClosingTest : public OrdinaryProgramTest
{
};

TEST_F(ClosingTest, ClosingWhileTheLiveWindowRunsATimeLapseAsksFirst)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    live->SetTimedCaptureRunning(true);
    MessageBoxRecorder boxes(IDNO);
    QCloseEvent close;
    QCoreApplication::sendEvent(&Program::MainFrame(), &close);
    live->SetTimedCaptureRunning(false);
    EXPECT_FALSE(close.isAccepted()) << "the user chose to go on";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], parlo_string("ids_exacp"));
    EXPECT_EQ(boxes.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Program::LiveWindow(), live) << "the live window stays";
}

} // namespace
