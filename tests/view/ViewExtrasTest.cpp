// The view's smaller commands: centre markers, white balance, deep copy, renaming
// and the external program's command state.

#include "ViewFixtures.h"

#include "core/BrandInfo.h"
#include "core/StartupSettings.h"
#include "libs/camsdk/WrenloxExports.h"
#include "core/LiveGeometry.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "ui/FileNameDlg.h"
#include "view/CentreMarkers.h"
#include "view/ImageFrame.h"
#include "view/LiveViewPart.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewLoader.h"
#include "view/ViewMouseMode.h"
#include "view/ViewZoom.h"
#include "tests/support/WindowOffersSamples.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <vector>

namespace {

// The marker's shape is worked out from numbers alone, without a window. The image starts at (10,
// 20) rather than at the origin, so a mix-up of image and view coordinates would show in the
// expected lines.
TEST(CentreMarkerGeometry, TheThreeStylesAboutThePoint)
{
    const QRect image(10, 20, 320, 240); // W 320, H 240
    const QPoint p(100, 80);
    // The arms reach a quarter of the image each way from the point: 320 / 4 = 80 gives x from 20
    // to 180, and 240 / 4 = 60 gives y from 20 to 140.
    const CentreMarkerShape cross = CentreMarkerGeometry(2, image, p, 3, 3);
    ASSERT_EQ(cross.lines.size(), 2u);
    EXPECT_EQ(cross.lines[0], QLine(20, 80, 180, 80));
    EXPECT_EQ(cross.lines[1], QLine(100, 20, 100, 140));
    ASSERT_EQ(cross.circles.size(), 2u);
    EXPECT_EQ(cross.circles[0].radius, 15); // 240 / 16
    EXPECT_EQ(cross.circles[1].radius, 20); // 240 / 12
    EXPECT_EQ(cross.circles[0].centre, p);

    // The last two arguments are the horizontal and the vertical gap. With 3 and 4 the arms stop
    // at 100 - 3 = 97 and 80 - 4 = 76, and go on at 103 and 84. Two different values catch swapped
    // axes.
    const CentreMarkerShape broken = CentreMarkerGeometry(3, image, p, 3, 4);
    ASSERT_EQ(broken.lines.size(), 4u);
    EXPECT_EQ(broken.lines[0], QLine(20, 80, 97, 80));
    EXPECT_EQ(broken.lines[1], QLine(103, 80, 180, 80));
    EXPECT_EQ(broken.lines[2], QLine(100, 20, 100, 76));
    EXPECT_EQ(broken.lines[3], QLine(100, 84, 100, 140));
    EXPECT_EQ(broken.circles.size(), 2u);

    // Style 1: diagonals from the image's top (20) to its bottom (260).
    const CentreMarkerShape doubleX = CentreMarkerGeometry(1, image, p, 3, 3);
    ASSERT_EQ(doubleX.lines.size(), 4u);
    EXPECT_TRUE(doubleX.circles.empty());
    for (const QLine& line : doubleX.lines) {
        EXPECT_EQ(line.y1(), 20);
        EXPECT_EQ(line.y2(), 260);
        EXPECT_EQ(std::abs(line.dx()), 240); // 45 degrees
    }
    // x = y + (X - Y) - g at y = Y lies g left of the point.
    EXPECT_EQ(doubleX.lines[0].x1() + (80 - 20), 100 - 3);
    // The mirrored diagonal loses x as y grows. It starts 60 rows above the point at x = 163, so
    // at y = 80 it is at 103, which is g to the right.
    EXPECT_EQ(doubleX.lines[3].x1() - (80 - 20), 100 + 3);
    EXPECT_TRUE(CentreMarkerGeometry(0, image, p, 3, 3).lines.empty());
}

// Gives each test a live view of 640 x 480 pixels with no picture arriving. The frame belongs to
// the main window's MDI area, so `live` and `view` are plain pointers and TearDown has nothing to
// delete.
class LiveMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        live = new CVideoFrame(main.settings, TelescopeWindowOffers());
        main.Add(live, QSize(720, 560));
        view = live->View();
        // No source reports a size here, so the geometry is filled in by hand. This must come
        // before UpdateAfterImageChange, which makes the view lay itself out by it.
        live->View()->Live()->Geometry().videoWidth = 640;
        live->View()->Live()->Geometry().videoHeight = 480;
        live->SetLiveSource(1, 0, 0);
        view->UpdateAfterImageChange(CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    void TearDown() override
    {
    }
    // True only for a command that is both enabled and checked, so a false result may also mean
    // that it is disabled.
    bool Checked(UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled() && ui.IsChecked();
    }
    // The window's centre in live pixels.
    QPoint WindowCentre() const
    {
        const QSize client = view->ClientSize();
        // Adding the scroll position and taking off the image's corner gives a place in the zoomed
        // image. Multiplying by den / num then undoes the zoom: at 2/1, a distance of 300 on the
        // screen is live pixel 150.
        const QPoint c = QPoint((client.width() - 1) / 2, (client.height() - 1) / 2) + view->ScrollPosition() -
                         view->GetImageDisplayRect().topLeft();
        const ZoomRatio zoom = view->Zooming().DisplayRatio();
        return QPoint(MulDiv(c.x(), zoom.den, zoom.num), MulDiv(c.y(), zoom.den, zoom.num));
    }

    TestMainWindow main;
    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
};

TEST_F(LiveMarkerTest, CrosshairsTwiceTakesTheMarkerAwayAndCircleKeepsThePoint)
{
    // A point outside the image makes the command choose the window's centre. The later (40, 30)
    // lies inside the 640 x 480 image and is therefore kept.
    view->CentreMarker().SetPoint(QPoint(-1, -1));
    view->RunCommand(ID_VIEW_CROSSHAIRS);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeCrossMarker);
    EXPECT_EQ(view->CentreMarker().Style(), 1);
    EXPECT_EQ(view->CentreMarker().Point(), WindowCentre());
    EXPECT_TRUE(Checked(ID_VIEW_CROSSHAIRS));

    view->CentreMarker().SetPoint(QPoint(40, 30));
    // Another marker's command changes the style in one step, without passing through the state
    // with no marker. Only the same command given twice ends in style 0 and the track mode.
    view->RunCommand(ID_VIEW_CIRCLE);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeCircleMarker);
    EXPECT_EQ(view->CentreMarker().Style(), 2);
    EXPECT_EQ(view->CentreMarker().Point(), QPoint(40, 30));
    EXPECT_FALSE(Checked(ID_VIEW_CROSSHAIRS));
    EXPECT_TRUE(Checked(ID_VIEW_CIRCLE));

    view->RunCommand(ID_VIEW_CIRCLE);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTrack);
    EXPECT_EQ(view->CentreMarker().Style(), 0);
}

TEST_F(LiveMarkerTest, APointOutsideTheLiveImageMovesToTheCentreAndCenterScrolls)
{
    view->CentreMarker().SetPoint(QPoint(700, 100)); // beyond the 640 pixels
    view->RunCommand(ID_VIEW_CIRCLE_HOLE);
    EXPECT_EQ(view->CentreMarker().Style(), 3);
    EXPECT_EQ(view->CentreMarker().Point(), WindowCentre());

    // Zoomed in and scrolled, Center follows the scroll position.
    view->Live()->SetZoom(1, 4, true);
    ProcessEvents();
    view->RunCommand(ID_VIEW_CENTER);
    // Kept for the comparison below. Without it, scroll bars that had no range would leave the
    // centre where it was, and the equality alone would still hold.
    const QPoint unscrolled = view->CentreMarker().Point();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    ProcessEvents();
    view->RunCommand(ID_VIEW_CENTER);
    // Read while the view exists, because WindowCentre asks the view for its size, scroll position
    // and zoom. The profile is compared with this value after the view is gone.
    const QPoint centre = WindowCentre();
    EXPECT_EQ(view->CentreMarker().Point(), centre);
    EXPECT_GT(centre.x(), unscrolled.x());
    EXPECT_GT(centre.y(), unscrolled.y());

    // The point is kept for the next live window.
    delete live;
    // The view went with its frame, so from here on neither `view` nor the helpers that use it may
    // be touched.
    live = nullptr;
    // The default of -1 stands for a missing entry and cannot equal the expected centre, so the
    // check fails if nothing was written.
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("ptxDrawCrossCircle"), -1), centre.x());
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("ptyDrawCrossCircle"), -1), centre.y());
}

// Gives each test an image window without an image, and answers message boxes in code. A real box
// would be modal and hold up the test, so the handler keeps the text in `boxes` and returns IDOK.
class ImageExtrasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        frame = new CImageFrame(main.settings);
        main.Add(frame, QSize(520, 420));
        view = frame->View();
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        SetMessageBoxHandler(previous);
    }
    bool Enabled(UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }

    TestMainWindow main;
    CImageFrame* frame = nullptr;
    CScopeView* view = nullptr;
    MessageBoxHandler previous;
    std::vector<QString> boxes;
};

// Image > White Balance is tried in the program, with the camera SDK it loads
// (ViewProgramTest).

TEST_F(ImageExtrasTest, DeepCopyPutsTheImageOnTheClipboard)
{
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    // Emptied first, so that an image left by an earlier test cannot pass for the copy.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(Enabled(ID_EDIT_DEEP_COPY));
    view->RunCommand(ID_EDIT_DEEP_COPY);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && HasDibMimeData(data));
    // The image is rebuilt from the clipboard's bytes, which checks that they form a whole DIB and
    // not only that the format is offered.
    const QByteArray bytes = DibBytesFromMimeData(data);
    DibHandle copy(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->biWidth, 16);
    // The sign of a DIB's height only tells the order of its rows, so the size is compared without
    // it.
    EXPECT_EQ(std::abs(copy->biHeight), 8);
}

TEST_F(ImageExtrasTest, RenameRefusesAColonAndNamesTheUntitledImage)
{
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    ASSERT_TRUE(Enabled(ID_WINDOW_RENAME));
    bool refused = false;
    // RunCommand does not return until the rename dialog is closed. The timer is therefore set
    // beforehand and fires inside the dialog's own event loop, where it can type and accept as a
    // user would.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFileNameDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->NameEdit()->setText(QStringLiteral("a:b"));
        dialog->accept();
        // A refusal means that the dialog is still open after accept and that exactly one box,
        // with this text, was shown. The second accept then closes the dialog and lets RunCommand
        // return.
        refused = dialog->isVisible() && boxes == std::vector<QString>{parlo_string(QStringLiteral("ids_filenr"))};
        dialog->NameEdit()->setText(QStringLiteral("Sample 7"));
        dialog->accept();
    });
    view->RunCommand(ID_WINDOW_RENAME);
    EXPECT_TRUE(refused);
    EXPECT_EQ(view->Document()->Path(), QStringLiteral("Sample 7"));
    EXPECT_TRUE(view->Document()->IsNamedByUser());
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("Sample 7")));

    // A view with a file extension keeps its name.
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QStringLiteral("/data/cells.tif"), nullptr, false, 0);
    EXPECT_FALSE(Enabled(ID_WINDOW_RENAME) && view->Document()->HasFileExtension());
}

TEST_F(ImageExtrasTest, ExternalApplicationNeedsAProgram)
{
    view->Loader().InitImage(PatternImage(16, 8), {}, 1, 1, QString(), nullptr, false, 0);
    ProcessEvents();
    EXPECT_FALSE(Enabled(ID_FILE_EXTERNAL_APP));
    // Set after the frame was made and still seen by the next update, so the view reads these
    // settings at the time of asking. Only the command's state is checked; the program is not
    // started.
    main.settings.startup.externalProgram = QStringLiteral("/bin/true");
    EXPECT_TRUE(Enabled(ID_FILE_EXTERNAL_APP));
}

} // namespace
