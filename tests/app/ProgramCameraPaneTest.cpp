// The camera pane's groups in the program as its start-up builds them, with a
// simulated camera open, while the user drags the pane narrower and wider.

#include "app/MainFrame.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraGroups.h"
#include "camera/CameraLiveStackDlg.h"
#include "camera/CameraPane.h"
#include "libs/velcor/velcor.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WidgetChecks.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>

namespace {

class LiveStackGroupTest : public AstronomyProgramTest
{
};

// The live stacking group is laid out by a grid of its own, not placed by hand:
// at every width the pane is dragged to, its number box keeps its label beside it
// and no control lies over another.
TEST_F(LiveStackGroupTest, KeepsItsControlsInPlaceAsThePaneIsDraggedNarrowerAndWider)
{
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));
    CMainFrame& main = Program::MainFrame();
    CCameraPane* pane = main.CameraPane();
    ASSERT_TRUE(pane);
    auto* dock = qobject_cast<QDockWidget*>(pane->parentWidget());
    ASSERT_TRUE(dock);
    dock->show();
    dock->raise();
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ProcessEvents(100);
    CCameraBaseDlg* group = pane->Dialog(CameraDialog::LiveStack);
    ASSERT_TRUE(group);
    ASSERT_TRUE(group->isVisible());
    const auto* label = group->findChild<QLabel*>(QString::number(CCameraLiveStackDlg::kNumberLabel));
    const auto* number = group->findChild<QLineEdit*>(QString::number(CCameraLiveStackDlg::kNumber));
    ASSERT_TRUE(label && number);

    for (int width : {420, 280, 360, 300}) {
        SCOPED_TRACE(width);
        main.resizeDocks({dock}, {width}, Qt::Horizontal);
        ProcessEvents(50);
        ASSERT_NE(group->width(), 0);
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "the label \"Number:\" is cut";
        EXPECT_LE(label->geometry().right(), number->x()) << "the label runs into its box";
        const QStringList problems = CheckWidgetTree(group);
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(u'\n'));
    }
}

} // namespace
