// What the live window asks of the rest of the program, tried through the program
// as its start-up wires it: a Shift-drag out of the live picture carries the
// camera's still; the calibration and guiding dialogs close when the source
// changes, closes or goes full screen; a newly opened camera leaves the count
// list without a view and fills the histogram pane the user pinned; the region group's size follows a drag; the camera's record button
// starts and stops a recording and the preview group's Record button still works.
// A live source that goes leaves nothing behind: the histogram pane lets go of its
// camera and clears, the exposure display stops, and a new source in the window is
// fitted afresh.

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/CameraPreviewDlg.h"
#include "camera/CameraRoiDlg.h"
#include "camera/SampleFormatIds.h"
#include "compose/composite/DyeingCommand.h"
#include "capture/LiveStatusPanes.h"
#include "view/counting/CountResultList.h"
#include "histogram/HistogramCtrl.h"
#include "histogram/HistogramPane.h"
#include "libs/velcor/bridge/BridgeChip.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "ui/AutoHideBars.h"
#include "ui/DockablePaneEx.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveDragFormat.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewDragOut.h"
#include "view/ViewFullScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QMenuBar>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr UINT kHistogramPaneId = 505;

// The visible top-level dialogs of that class.
int VisibleDialogs(const char* className)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(className))
            ++count;
    return count;
}

// A point well inside the live picture, in the view's viewport.
QPoint PointOnPicture(CScopeView* view)
{
    const QRect shown = view->GetImageDisplayRect().translated(-view->ScrollPosition());
    return shown.intersected(view->viewport()->rect()).center();
}

class LiveStillDragTest : public OrdinaryProgramTest
{
};

TEST_F(LiveStillDragTest, AShiftDragOutOfTheLivePictureCarriesTheCamerasStillUnlessOneIsOnItsWay)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    const QPoint point = PointOnPicture(view);

    // Not while a still is on its way.
    live->SetStillPending(true);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    EXPECT_FALSE(view->DragOut().IsPending());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    live->SetStillPending(false);

    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    ASSERT_TRUE(view->DragOut().IsPending()) << "a Shift-drag of the live picture does not start";
    std::unique_ptr<QMimeData> data(view->DragOut().BuildData());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    ASSERT_TRUE(data);
    const QByteArray record = data->data(kLiveDragFormat);
    ASSERT_EQ(record.size(), 8);
    std::uint32_t handle = 0, still = 0;
    std::memcpy(&handle, record.constData(), 4);
    std::memcpy(&still, record.constData() + 4, 4);
    EXPECT_EQ(handle, FrameDragHandle(live));
    EXPECT_EQ(still, 1u);
}

// The dialog each edition opens over the live picture: the calibration dialog of
// the ordinary edition, the guiding dialog of a guiding camera in the astronomy
// edition.
class LiveDialogsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        if (GetParam() == Edition::Astronomy)
            cameras.wrenloxModels = "ATR3CMOS08300KPA";
        ProgramTest::SetUp();
    }

    UINT DialogCommand() const { return GetParam() == Edition::Astronomy ? ID_SETUP_ST4_TEST : ID_OPTIONS_CALIBRATE; }
    const char* DialogClass() const { return GetParam() == Edition::Astronomy ? "CSt4Dlg" : "CCalibrateDlg"; }
    static ICalibrationDialog* Open(CScopeView* view)
    {
        ViewDialogs& d = view->Dialogs();
        return d.calibration ? d.calibration : d.guiding;
    }

    // The live window with its dialog open.
    CVideoFrame* OpenWithDialog()
    {
        CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
        if (!live)
            return nullptr;
        live->View()->Live()->SetZoom(1, 1, true);
        MessageBoxRecorder boxes(IDYES);
        if (!Program::RunCommand(DialogCommand()))
            return nullptr;
        ProcessEvents();
        return Open(live->View()) && VisibleDialogs(DialogClass()) == 1 ? live : nullptr;
    }
};

TEST_P(LiveDialogsTest, CloseWhenTheSourceChangesClosesOrGoesFullScreen)
{
    // Another device chosen for the live window.
    CVideoFrame* live = OpenWithDialog();
    ASSERT_TRUE(live) << DialogClass() << " does not open over the live picture";
    ASSERT_TRUE(Program::RunCommand(Program::DeviceCommand(VELCOR_KIND_CAMERA_SDK)));
    ProcessEvents(100);
    EXPECT_FALSE(Open(live->View())) << "source changed";
    EXPECT_EQ(VisibleDialogs(DialogClass()), 0) << "source changed";

    // Full screen.
    MessageBoxRecorder boxes(IDYES);
    ASSERT_TRUE(Program::RunCommand(DialogCommand()));
    ProcessEvents();
    ASSERT_TRUE(Open(live->View()));
    ASSERT_TRUE(Program::RunCommand(ID_VIEW_FULLSCREEN));
    ProcessEvents();
    EXPECT_TRUE(live->View()->FullScreen().IsOn());
    EXPECT_FALSE(Open(live->View())) << "full screen";
    EXPECT_EQ(VisibleDialogs(DialogClass()), 0) << "full screen";
    live->View()->FullScreen().Toggle();
    ProcessEvents();

    // The live window closed.
    ASSERT_TRUE(Program::RunCommand(DialogCommand()));
    ProcessEvents();
    ASSERT_EQ(VisibleDialogs(DialogClass()), 1);
    auto* window = qobject_cast<QMdiSubWindow*>(live->parentWidget());
    ASSERT_TRUE(window);
    window->close();
    ASSERT_TRUE(WaitUntil([] { return Program::LiveWindow() == nullptr; }));
    EXPECT_EQ(VisibleDialogs(DialogClass()), 0) << "source closed";
}

INSTANTIATE_PROGRAM_TEST(LiveDialogsTest);

// The main window follows what the live window does: full screen hides the menu
// and the toolbar, which come back with the framed window.
class LiveWindowMainBarsTest : public OrdinaryProgramTest
{
};

TEST_F(LiveWindowMainBarsTest, FullScreenHidesTheMenuAndTheToolbarUntilTheWindowIsFramedAgain)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CMainFrame& main = Program::MainFrame();
    QWidget* toolbar = main.MainToolBar();
    ASSERT_TRUE(toolbar);
    ASSERT_FALSE(main.menuBar()->isHidden());
    ASSERT_FALSE(toolbar->isHidden());

    ASSERT_TRUE(Program::RunCommand(ID_VIEW_FULLSCREEN));
    ProcessEvents();
    ASSERT_TRUE(live->View()->FullScreen().IsOn());
    EXPECT_TRUE(main.menuBar()->isHidden());
    EXPECT_TRUE(toolbar->isHidden());

    // A close request (Alt+F4) leaves full screen.
    live->View()->close();
    ProcessEvents();
    ASSERT_FALSE(live->View()->FullScreen().IsOn());
    EXPECT_FALSE(main.menuBar()->isHidden());
    EXPECT_FALSE(toolbar->isHidden());
}

// The main frame's histogram pane, made now if it waited to be first shown.
CHistogramPane* HistogramPane()
{
    return dynamic_cast<CHistogramPane*>(Program::MainFrame().HistogramPane()->Content());
}

// The histogram pane, which a first run keeps as a tab on the window's bottom
// edge, slid out over its tab and pinned as the user does; false when that fails.
bool PinHistogramPane()
{
    CMainFrame& frame = Program::MainFrame();
    CAutoHideBars* bars = frame.AutoHideBars();
    QTabBar* bottom = bars ? bars->EdgeTabs(Qt::BottomDockWidgetArea) : nullptr;
    if (!bottom || !bottom->isVisible())
        return false;
    int tab = -1;
    for (int i = 0; i < bottom->count(); ++i)
        if (bottom->tabData(i).value<QObject*>() == frame.Pane(kHistogramPaneId))
            tab = i;
    if (tab < 0)
        return false;
    QTest::mouseMove(bottom, bottom->tabRect(tab).center());
    if (!WaitUntil([&] { return bars->SlidOutPane() == frame.Pane(kHistogramPaneId); }))
        return false;
    auto* pin = bars->Panel()->findChild<QToolButton*>(QStringLiteral("autoHidePanelPin"));
    if (!pin)
        return false;
    pin->click();
    ProcessEvents();
    return HistogramPane() && HistogramPane()->IsShown();
}

class NewCameraTest : public OrdinaryProgramTest
{
};

TEST_F(NewCameraTest, LeavesTheCountListWithoutAView)
{
    // The count list on an image.
    const QString path = TestHome() + "/cells.png";
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 160));
    ASSERT_TRUE(image.save(path));
    CScopeFrame* still = Program::OpenImage(path);
    ASSERT_TRUE(still);
    ProcessEvents();
    ASSERT_TRUE(CountResultList());
    ASSERT_EQ(CountResultList()->AttachedView(), still->View());

    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    EXPECT_EQ(CountResultList()->AttachedView(), nullptr);
}

TEST_F(NewCameraTest, FillsTheHistogramPaneTheUserPinned)
{
    ASSERT_TRUE(PinHistogramPane()) << "the histogram pane cannot be pinned from its edge tab";
    EXPECT_EQ(HistogramPane()->Source(), nullptr);

    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    ASSERT_TRUE(WaitUntil([&] { return HistogramPane()->Source() != nullptr; }, 5000))
        << "the shown histogram pane stays empty for the new camera";
    EXPECT_EQ(HistogramPane()->Source(), live->GetCaptureInterface());
    EXPECT_EQ(HistogramPane()->SourceKind(), VELCOR_KIND_CAMERA_SDK);
}

TEST_F(NewCameraTest, DyeingTintsTheLiveFramesUntilChosenAgain)
{
    int asked = 0;
    const DyeColorPicker previous = std::exchange(Program::App().Composites().dyePicker, [&](QWidget*, COLORREF, QString*) {
        ++asked;
        return COLORREF(0x0000FF);
    });
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    EXPECT_TRUE(Program::RunCommand(ID_PROCESS_DYEING));
    EXPECT_EQ(asked, 1);
    // The view keeps its tint: chosen again, the command stops it without asking.
    EXPECT_TRUE(Program::RunCommand(ID_PROCESS_DYEING));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Program::RunCommand(ID_PROCESS_DYEING));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Program::RunCommand(ID_PROCESS_DYEING));
    Program::App().Composites().dyePicker = previous;
}

class HistogramPaneProgramTest : public OrdinaryProgramTest
{
};

TEST_F(HistogramPaneProgramTest, PinnedWithoutACameraItCountsTheActiveImage)
{
    const QString path = TestHome() + "/grey.png";
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    ASSERT_TRUE(image.save(path));
    ASSERT_TRUE(Program::OpenImage(path));
    ProcessEvents();
    ASSERT_TRUE(HistogramPane());
    const auto counted = [] {
        std::uint64_t total = 0;
        for (const std::uint32_t bin : HistogramPane()->Bins())
            total += bin;
        return total;
    };
    EXPECT_EQ(counted(), 0u) << "the pane out of sight counts nothing";
    ASSERT_TRUE(PinHistogramPane()) << "the histogram pane cannot be pinned from its edge tab";
    EXPECT_TRUE(WaitUntil([&] { return counted() > 0; }, 5000)) << "the shown pane stays empty over the image";
}

// The live window closed as the user closes its tab.
bool CloseLiveWindow(CVideoFrame* live)
{
    auto* tab = qobject_cast<QMdiSubWindow*>(live->parentWidget());
    if (!tab)
        return false;
    tab->close();
    if (!WaitUntil([] { return Program::LiveWindow() == nullptr; }))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessEvents();
    return true;
}

// What a live source leaves when it goes, in both editions (the astronomy edition
// hands the camera to the histogram pane as it opens, the ordinary one as the pane
// shows it).
class LiveSourceEndTest : public ProgramTest
{
};

TEST_P(LiveSourceEndTest, TheHistogramPaneLetsGoOfTheClosedCameraAndClears)
{
    ASSERT_TRUE(PinHistogramPane()) << "the histogram pane cannot be pinned from its edge tab";
    CHistogramPane* pane = HistogramPane();
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    ASSERT_TRUE(WaitUntil([&] { return pane->Source() && pane->Control()->HasData(); }, 10000))
        << "the camera's histogram does not reach the pane";

    ASSERT_TRUE(CloseLiveWindow(live));
    EXPECT_EQ(pane->Source(), nullptr) << "the pane keeps the closed camera";
    EXPECT_TRUE(pane->Bins().empty()) << "the pane shows the closed camera's histogram";
    // What reinstalls the camera's callback: the pane hidden and shown again, pause
    // and resume.
    pane->hide();
    pane->show();
    pane->OnCommand(ID_HISTOGRAM_PAUSE);
    pane->OnCommand(ID_HISTOGRAM_PAUSE);
    ProcessEvents(200);
    EXPECT_EQ(pane->Source(), nullptr);
    EXPECT_TRUE(pane->Bins().empty());

    // The next camera feeds the pane again.
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));
    EXPECT_TRUE(WaitUntil([&] { return pane->Source() && pane->Control()->HasData(); }, 10000));
}

TEST_P(LiveSourceEndTest, ClosingTheWindowStopsTheExposureDisplay)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    // A long exposure set in the camera's exposure group shows its progress.
    emit live->exposureProgressStarted(45, 1);
    ASSERT_NE(LiveStatus().exposureMode, 0);
    ASSERT_TRUE(CloseLiveWindow(live));
    EXPECT_EQ(LiveStatus().exposureMode, 0) << "the closed camera's exposure still counts down";
}

TEST_P(LiveSourceEndTest, ANewSourceInTheWindowIsFittedInsteadOfTakingTheOldZoom)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    const std::array<int, 2> fitted = view->Live()->LastZoom();
    view->Live()->SetZoom(1, 4, true); // 400 %
    ASSERT_NE(fitted, view->Live()->LastZoom());

    // The source ends (a camera that stopped); choosing the camera again opens it
    // anew in the same window.
    ASSERT_GE(velcor_stop(live->CaptureHandle(), 0), 0);
    ASSERT_EQ(velcor_get_state(live->CaptureHandle()), 3);
    ASSERT_TRUE(Program::RunCommand(Program::DeviceCommand(VELCOR_KIND_CAMERA_SDK)));
    ASSERT_TRUE(Program::WaitForLiveVideo());
    ASSERT_EQ(Program::LiveWindow(), live);
    ProcessEvents(200);
    EXPECT_EQ(view->Live()->LastZoom(), fitted) << "the new source keeps the old one's 400 %";
}

INSTANTIATE_PROGRAM_TEST(LiveSourceEndTest);

class RoiSizeTest : public OrdinaryProgramTest
{
};

TEST_F(RoiSizeTest, TheRegionGroupsSizeFollowsTheRegionWhileItIsDragged)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    CCameraPane* pane = Program::MainFrame().CameraPane();
    ASSERT_TRUE(pane);
    // The camera pane's menu: Expand All, which opens the region group and shows
    // the region over the picture.
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ASSERT_TRUE(WaitUntil([&] { return view->Live()->CameraRect(OverlaySensorRegion).shown; }));
    auto* group = static_cast<CCameraRoiDlg*>(pane->Dialog(CameraDialog::Roi));
    ASSERT_TRUE(group);
    QAbstractButton* size = group->findChild<QAbstractButton*>(QString::number(CCameraRoiDlg::kSizeId));
    ASSERT_TRUE(size);
    ProcessEvents(100);
    const QString before = size->text();

    // The region's bottom-right corner, dragged up and left in the viewport.
    const QRectF region = view->Live()->CameraRect(OverlaySensorRegion).rect;
    const QRect shown = view->GetImageDisplayRect().translated(-view->ScrollPosition());
    const double scaleX = double(shown.width()) / LivePicture().ImageWidth();
    const double scaleY = double(shown.height()) / LivePicture().ImageHeight();
    const QPoint corner = shown.topLeft() + QPoint(int(region.right() * scaleX) - 1, int(region.bottom() * scaleY) - 1);
    ASSERT_TRUE(view->viewport()->rect().contains(corner));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, corner);
    ASSERT_GE(view->Live()->CameraRect(OverlaySensorRegion).handle, 0) << "the region's corner is not grabbed";
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(view->viewport(), corner - QPoint(30 * step, 20 * step));
    const QRectF dragged = view->Live()->CameraRect(OverlaySensorRegion).rect;
    const QString during = size->text();
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, corner - QPoint(120, 80));
    ASSERT_NE(dragged.size(), region.size());
    EXPECT_NE(during, before) << "the size text stays while the region is dragged";
    EXPECT_TRUE(during.startsWith(QString::number(qRound(dragged.width())))) << qPrintable(during);
}

class CameraRecordButtonTest : public OrdinaryProgramTest
{
protected:
    CameraRecordButtonTest() { cameras.videoClassModels = "sam"; }
};

TEST_F(CameraRecordButtonTest, StartsAndStopsARecordingAndLeavesTheRecordButtonWorking)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_VIDEO_CLASS, QStringLiteral("sam"));
    ASSERT_TRUE(live);
    const HVELCOR handle = live->CaptureHandle();
    CCameraPane* pane = Program::MainFrame().CameraPane();
    ASSERT_TRUE(pane);
    auto* preview = static_cast<CCameraPreviewDlg*>(pane->Dialog(CameraDialog::Preview));
    ASSERT_TRUE(preview);
    auto* record = preview->findChild<QAbstractButton*>(QString::number(preview_ids::kRecord));
    ASSERT_TRUE(record);

    ASSERT_GT(velcor::BridgeChip::PressButtonsOfOpenCameras(velcor::kBridgeEventRecord), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fcapturing(handle) != 0; }))
        << "the camera's record button records nothing";
    ProcessEvents(200);
    velcor::BridgeChip::PressButtonsOfOpenCameras(velcor::kBridgeEventRecord);
    ASSERT_TRUE(WaitUntil([&] { return velcor_fcapturing(handle) == 0; }))
        << "the camera's record button does not stop the recording";

    // The group's own button, without the name dialog.
    AppProfile().WriteInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 1);
    ASSERT_TRUE(WaitUntil([&] { return record->isEnabled(); }));
    record->click();
    ASSERT_TRUE(WaitUntil([&] { return velcor_fcapturing(handle) != 0; }))
        << "the Record button is ignored after the camera's button was used";
    ProcessEvents(200);
    record->click();
    EXPECT_TRUE(WaitUntil([&] { return velcor_fcapturing(handle) == 0; }));
}

} // namespace
