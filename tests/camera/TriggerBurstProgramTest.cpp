// A triggered burst run from the camera pane's trigger group in the program as its
// start-up assembles it: the frames come through the live window, and the live
// window's frame-rate pane counts them against the burst's length.

#include "camera/CameraPane.h"
#include "camera/CameraTriggerDlg.h"
#include "capture/TriggerState.h"
#include "libs/velcor/velcor.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "ui/StatusBarMoreClick.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The live window's frame-rate pane.
constexpr UINT kFrameRatePane = 173;

class TriggerBurstProgramTest : public OrdinaryProgramTest
{
protected:
    TriggerBurstProgramTest() { cameras.wrenloxModels = "SCM0800TS"; }
};

TEST_F(TriggerBurstProgramTest, ASoftwareBurstCountsItsFramesInTheFrameRatePane)
{
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK, QStringLiteral("SCM0800TS")));
    CCameraPane* pane = Program::CameraPane();
    ASSERT_TRUE(pane);
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ProcessEvents(50);
    auto* group = dynamic_cast<CCameraTriggerDlg*>(pane->Dialog(CameraDialog::Trigger1));
    if (!group)
        group = dynamic_cast<CCameraTriggerDlg*>(pane->Dialog(CameraDialog::Trigger2));
    ASSERT_TRUE(group) << "the pane shows no trigger group for the camera";
    const auto item = [group](int id) { return group->findChild<QWidget*>(QString::number(id)); };

    // Trigger mode, 10 ms a frame, seven frames, then the burst.
    qobject_cast<QRadioButton*>(item(1461))->click();
    qobject_cast<QLineEdit*>(item(1434))->setText(QStringLiteral("0"));
    qobject_cast<QLineEdit*>(item(1480))->setText(QStringLiteral("10"));
    qobject_cast<QLineEdit*>(item(1435))->setText(QStringLiteral("0"));
    qobject_cast<QLineEdit*>(item(1474))->setText(QStringLiteral("7"));
    auto* burst = qobject_cast<QPushButton*>(item(1471));
    ASSERT_TRUE(burst && burst->isEnabled());
    burst->click();
    ASSERT_NE(TriggerRunState(), 0) << "the burst did not start";

    // The main window's status bar, where the live window's panes show.
    auto* bar = Program::MainWindow()->findChild<CMFCStatusBarMoreClick*>();
    ASSERT_TRUE(bar);
    QString shown;
    const bool counted = WaitUntil(
        [&] {
            shown = bar->PaneTextById(kFrameRatePane);
            return shown.startsWith(QLatin1String("SW: ")) && shown.contains(QLatin1String("/7"));
        },
        15000);
    EXPECT_TRUE(counted) << shown.toStdString();
    EXPECT_TRUE(WaitUntil([] { return TriggerRunState() == 0; }, 20000)) << "the burst did not end";
    EXPECT_EQ(group->BurstFramesDone(), 7);
}

} // namespace
