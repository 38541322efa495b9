// Counting over the live picture, tried through the program as its start-up wires
// the counting dialogs: the live window leaves the count list empty and offers only
// the manual count, and only when its source can grab; the manual count's marks are
// drawn over the frames.

#include "counting/manual/CountManualDlg.h"
#include "counting/results/CountResultPane.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QAbstractButton>
#include <QImage>

namespace {

class LiveCountingTest : public OrdinaryProgramTest
{
};

TEST_F(LiveCountingTest, TheLiveWindowLeavesTheCountListEmptyAndCountsManuallyOnlyWhenItCanGrab)
{
    // An image window with a count list comes first.
    const QString path = TestHome() + "/dark.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(path));
    CScopeFrame* still = Program::OpenImage(path);
    ASSERT_TRUE(still);
    ProcessEvents();
    ASSERT_TRUE(CountResultPane());
    CMFCListCtrlCountResult* list = CountResultPane()->List();
    ASSERT_EQ(list->AttachedView(), still->View());

    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    EXPECT_EQ(list->AttachedView(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), 0);
    CountResultPane()->UpdateButtons();
    EXPECT_FALSE(CountResultPane()->Button(ID_PROCESS_COUNT_AUTO)->isEnabled());
    EXPECT_FALSE(Program::IsEnabled(ID_PROCESS_COUNT_AUTO));
    CommandUi automatic(ID_PROCESS_COUNT_AUTO);
    ASSERT_TRUE(view->RunUpdate(automatic));
    EXPECT_FALSE(automatic.IsEnabled());
    CommandUi manual(ID_PROCESS_COUNT_MANUAL);
    ASSERT_TRUE(view->RunUpdate(manual));
    EXPECT_EQ(manual.IsEnabled(), velcor_can_grab(live->CaptureHandle(), 0) != 0);
}

TEST_F(LiveCountingTest, ManualCountMarksAreDrawnOverTheFrames)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    ASSERT_NE(velcor_can_grab(live->CaptureHandle(), 0), 0);
    view->RunCommand(ID_PROCESS_COUNT_MANUAL);
    auto* dialog = dynamic_cast<CCountManualDlg*>(view->Dialogs().manualCount);
    ASSERT_TRUE(dialog) << "the manual count does not open over the live picture";
    ManualCountMarkType type;
    type.color = 0xFF00FF;
    type.sizeIndex = 7;
    type.marks = {QPoint(20, 20)};
    dialog->MarkTypes() = {type};
    dialog->FillTypeList();
    view->viewport()->repaint();
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(view->ImageToClientPoint(QPoint(20, 20)))), QColor(255, 0, 255));
    dialog->Close();
    ProcessEvents();
    EXPECT_EQ(view->Dialogs().manualCount, nullptr);
}

} // namespace
