// The autofocus zones of a bridge camera in the program as start-up assembles it:
// a click on the live picture picks the zone under it only while the camera
// focuses on zones, sends it to the bridge and outlines it for three seconds; the
// focus state the camera pane reads stands beside it while the focus group is open.

#include "camera/CameraPane.h"
#include "libs/velcor/velcor.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/AutofocusDisplay.h"
#include "view/CameraRoi.h"
#include "view/InteractionGeometry.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewZoom.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The camera pane's focus group.
constexpr int kFocusGroupId = 27;

class AutofocusZoneTest : public OrdinaryProgramTest
{
protected:
    AutofocusZoneTest() { cameras.videoClassModels = "his60"; }

    // Opens the bridge camera, frozen so that the picture under the marks stays.
    void Open()
    {
        live = Program::OpenCamera(VELCOR_KIND_VIDEO_CLASS, QStringLiteral("his60"));
        ASSERT_TRUE(live);
        view = live->View();
        capture = live->CaptureHandle();
        ASSERT_TRUE(capture);
        const std::uint32_t grid = live->CameraLink().afZoneGrid;
        columns = int(grid >> 16);
        rows = int(grid & 0xFFFF);
        ASSERT_GT(columns, 1);
        ASSERT_GT(rows, 1);
        ASSERT_TRUE(live->RunCommand(ID_SETUP_FREEZE));
        ASSERT_TRUE(WaitUntil([this] { return velcor_get_state(capture) == 2; }));
        // The new window takes its place in its tab group first (which fits the
        // picture to it), then the picture is set to 100 %.
        ProcessEvents(100);
        view->Zooming().SetRatio(1, 1);
        ProcessEvents(100);
    }
    // The client point of a picture point at 100 %.
    QPoint Client(int x, int y) const
    {
        return view->GetImageDisplayRect().topLeft() - view->ScrollPosition() + QPoint(x, y);
    }
    QRect Zone(int zone) const { return AfZoneRect(zone, columns, rows, QSize(LivePicture().ImageWidth(), LivePicture().ImageHeight())); }
    int SentZone() const
    {
        std::int32_t zone = -1;
        velcor_get_his(capture, 35, &zone);
        return zone;
    }
    QImage Shot() const { return view->viewport()->grab().toImage(); }
    // Pure red pixels of the top right of the picture's visible part, where the
    // focus state is written.
    int RedInTopRight() const
    {
        const QImage shot = Shot();
        const QRect picture = QRect(Client(0, 0), QSize(LivePicture().ImageWidth(), LivePicture().ImageHeight())) & shot.rect();
        int red = 0;
        for (int y = picture.top(); y < picture.top() + 40; ++y)
            for (int x = picture.right() - 120; x <= picture.right(); ++x)
                red += shot.pixelColor(x, y) == QColor(Qt::red);
        return red;
    }
    static int FocusGroup()
    {
        CCameraPane* pane = Program::CameraPane();
        if (!pane)
            return -1;
        for (int group = 1; group < pane->GetGroupCount(); ++group)
            if (int(pane->GetGroupUserData(group)) == kFocusGroupId)
                return group;
        return -1;
    }

    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
    HVELCOR capture = nullptr;
    int columns = 0;
    int rows = 0;
};

TEST_F(AutofocusZoneTest, AClickPicksTheZoneOnlyWhileTheCameraFocusesOnZones)
{
    Open();
    const QRect zone = Zone(columns + 2); // row 1, column 2
    ASSERT_FALSE(zone.isEmpty());
    ASSERT_EQ(velcor_put_his(capture, 34, 0), 0);
    // The view starts from the zone the camera had.
    const int cameras = SentZone();
    ASSERT_NE(cameras, columns + 2);
    EXPECT_EQ(view->Live()->AutofocusZone(), cameras);

    // Manual focus: the click picks nothing and outlines nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Client(zone.center().x(), zone.center().y()));
    EXPECT_EQ(view->Live()->AutofocusZone(), cameras);
    EXPECT_LT(view->Live()->AutofocusClickTime(), 0);
    EXPECT_EQ(SentZone(), cameras);

    ASSERT_EQ(velcor_put_his(capture, 34, 1), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Client(zone.center().x(), zone.center().y()));
    EXPECT_EQ(view->Live()->AutofocusZone(), columns + 2);
    EXPECT_EQ(SentZone(), columns + 2);
    EXPECT_GE(view->Live()->AutofocusClickTime(), 0) << "the zone is not shown";
}

TEST_F(AutofocusZoneTest, TheClickedZoneIsOutlinedForThreeSecondsBesideTheFocusState)
{
    Open();
    ASSERT_EQ(velcor_put_his(capture, 34, 1), 0);
    const QRect zone = Zone(columns + 2);
    const QPoint edge = Client(zone.left(), zone.center().y());
    const QColor before = Shot().pixelColor(edge);
    ASSERT_NE(before, QColor(Qt::red));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Client(zone.center().x(), zone.center().y()));
    ASSERT_EQ(view->Live()->AutofocusZone(), columns + 2);
    EXPECT_EQ(Shot().pixelColor(edge), QColor(Qt::red));

    // Shown while less than three seconds went by since the click, gone at three.
    view->Live()->SetAutofocusClickTime(AutofocusClock() - 2500);
    EXPECT_EQ(Shot().pixelColor(edge), QColor(Qt::red));
    view->Live()->SetAutofocusClickTime(AutofocusClock() - 3000);
    EXPECT_EQ(Shot().pixelColor(edge), before);

    // The state the camera pane reads while its focus group is open stands in
    // the top right; with the group closed the pane reads none.
    const int group = FocusGroup();
    ASSERT_GT(group, 0) << "no focus group for the bridge";
    CCameraPane* pane = Program::CameraPane();
    pane->CollapseGroup(group, true);
    pane->UpdateOverlayVisibility();
    ProcessEvents(100);
    ASSERT_EQ(pane->GetAutoFocusState(), 0u);
    const int without = RedInTopRight();
    pane->CollapseGroup(group, false);
    pane->UpdateOverlayVisibility();
    const auto state = [pane] { return pane->GetAutoFocusState(); };
    ASSERT_TRUE(WaitUntil([&] { return state() >= 1 && state() <= 5; }, 3000)) << state();
    EXPECT_GT(RedInTopRight(), without) << "no focus state shown";
    pane->CollapseGroup(group, true);
    pane->UpdateOverlayVisibility();
    ProcessEvents(100);
    EXPECT_EQ(RedInTopRight(), without);
}

} // namespace
