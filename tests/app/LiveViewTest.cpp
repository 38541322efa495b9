// The live view with the simulated cameras: the camera rectangles read at a stream
// start, reset, drawn and mirrored; the library's notices; the live zoom; and the
// main frame's overlay and flip notices.

#include "app/ScopeApp.h"
#include "app/CaptureDevices.h"
#include "core/LiveFrameSlot.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraFocusIds.h"
#include "camera/CameraGroups.h"
#include "camera/CameraPane.h"
#include "camera/FeatureIds.h"
#include "capture/LiveStatusPanes.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrateIds.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/settings/MagnificationList.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/WinTypes.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/CameraRectRules.h"
#include "view/CameraRoi.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewGuideRect.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTest>

#include <cmath>

namespace {

// The program with cameras of each kind: three of the camera SDK, three video-class
// devices with their bridges and a network camera.
template <Edition E>
class LiveViewOf : public ProgramTestOf<E>
{
protected:
    // The device lists are set in the constructor because GoogleTest runs it before SetUp, so they
    // stand before the base fixture's SetUp begins.
    LiveViewOf()
    {
        // `cameras` belongs to a base that depends on the template parameter, so it is found just
        // through `this->`; the same holds for the other inherited names used here.
        this->cameras.wrenloxModels = "SCM1200C,SCM1200M,MCAF4K";
        this->cameras.wrenloxScene = "still";
        this->cameras.networkModels = "QNC4K";
        this->cameras.videoClassModels = "fbs,sam,his10";
    }

    void SetUp() override
    {
        ProgramTestOf<E>::SetUp();
        // When the base set-up skipped the test or the program did not start, `main` stays null
        // and nothing of the program may be touched.
        if (!Program::Started() || this->IsSkipped())
            return;
        main = &Program::MainFrame();
        // The tests read pixels and press the mouse inside the viewport, so it has to hold what
        // they draw: at 1/1 the test rectangles reach to (360, 280) from the picture's origin.
        main->resize(1600, 1200);
        ASSERT_TRUE(theApp.Devices().List().has_value());
    }

    // Null while no live window is open. View() goes through it without a check, so a test calls
    // it after Open has succeeded.
    static CVideoFrame* Live() { return Program::LiveWindow(); }
    static CScopeView* View() { return Live()->View(); }

    // Opens a device by kind and key and waits until its stream start was handled.
    bool Open(int kind, const char* key)
    {
        // SetUp has asserted that the list holds a value. The index in this list is also the
        // offset of the device's command, so the list must not change between the search and the
        // command.
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        const QString k = QString::fromLatin1(key);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const CaptureDevice& d = devices[i];
            // Video-class devices are found by the end of their path, the others by their exact
            // name. The '#' makes the key match as a whole and not as the tail of a longer one.
            const bool match = kind == VELCOR_KIND_VIDEO_CLASS ? d.path.endsWith(u'#' + k) : d.name == k;
            if (d.kind == kind && match) {
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                // The command returns before the stream runs, so this polls for up to 15 seconds.
                // The order of the conditions matters: the window must exist before its handle and
                // view are read. The guides' right edge comes last because the stream start sets
                // it, so a positive value means that the start was handled.
                return WaitUntil(
                    [] {
                        return Live() && Live()->CaptureHandle() && LivePicture().ImageWidth() > 0
                               && View()->GuideRect().Guides()[2] > 0;
                    },
                    15000);
            }
        }
        ADD_FAILURE() << "no device " << key;
        return false;
    }

    // The condition never holds, so the wait lasts its full 200 ms and leaves posted messages time
    // to be handled.
    static void Settle() { WaitUntil([] { return false; }, 200); }

    // The camera's right and bottom are the edges just past the area, and QRectF takes them so:
    // {120, 160, 180, 340} becomes 60 wide and 180 high, with no one added as for QRect.
    static QRectF FromCamera(const camsdk::CameraRect& r)
    {
        return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
    }

    // The viewport's picture with the rectangles at 1/1, scrolled to the origin.
    QImage Shot()
    {
        // Scrolling comes before the grab, which paints the viewport at once and so includes
        // rectangles changed just before. The zoom is left as it is, so a caller that compares
        // positions sets 1/1 first. RGB32 lets pixels be compared with opaque colours.
        View()->horizontalScrollBar()->setValue(0);
        View()->verticalScrollBar()->setValue(0);
        return View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Where the picture's pixel (0, 0) lies in viewport coordinates. It depends on the current
    // zoom and scroll position, so it has to be taken again after either changes.
    static QPoint Origin() { return View()->GetImageDisplayRect().topLeft() - View()->ScrollPosition(); }

    CMainFrame* main = nullptr;
};

using LiveViewTest = LiveViewOf<Edition::Ordinary>;
using AstronomyLiveViewTest = LiveViewOf<Edition::Astronomy>;

// First compares the rectangles the view holds with those the camera reports, then puts known
// rectangles in their place and samples single pixels of a shot, once without binning and once
// with it.
TEST_F(LiveViewTest, StreamStartReadsTheCameraRectanglesAndTheyAreDrawnInTheirColours)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    camsdk::ICameraDevice* camera = Live()->CameraLink().camera;
    ASSERT_TRUE(camera);
    camsdk::CameraRect wb{}, bb{}, ae{};
    ASSERT_GE(camera->GetWhiteBalanceRect(&wb), 0);
    ASSERT_GE(camera->GetBlackBalanceRect(&bb), 0);
    ASSERT_GE(camera->GetExposureRect(&ae), 0);
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, FromCamera(wb));
    EXPECT_EQ(View()->Live()->CameraRect(OverlayBlackBalance).rect, FromCamera(bb));
    EXPECT_EQ(View()->Live()->CameraRect(OverlayExposure).rect, FromCamera(ae));
    // No region is set on the camera here, so its sensor region is the whole picture, starting at
    // (0, 0).
    EXPECT_EQ(View()->Live()->CameraRect(OverlaySensorRegion).rect, QRectF(0, 0, LivePicture().ImageWidth(), LivePicture().ImageHeight()));
    const CameraRectF thirds = ThirdsRect(LivePicture().ImageWidth(), LivePicture().ImageHeight());
    EXPECT_EQ(View()->GuideRect().Guides(), thirds);

    // The kind-1 camera shows all four once the pane says so.
    for (int overlay = 0; overlay < 4; ++overlay)
        SendMessage(main, wm::CameraOverlayVisibility, 1, overlay);
    // The flags are read right after the messages, so the main frame has to pass them on to the
    // view before SendMessage returns.
    for (int overlay = 0; overlay < 4; ++overlay)
        EXPECT_TRUE(View()->Live()->IsOverlayShown(overlay));

    // The rectangles are in picture pixels and lie apart, so no edge or label falls on another's
    // samples: the columns start at 40 and 240, the label search is 110 wide, and the lower row's
    // label strip begins at 180, below the upper row's end at 120.
    struct Row
    {
        int kind;
        QRectF rect;
        QColor colour;
        const char* label;
    } rows[] = {
        {OverlayWhiteBalance, QRectF(40, 40, 120, 80), QColor(255, 0, 0), "ids_whitebalance"},
        {OverlayBlackBalance, QRectF(240, 40, 120, 80), QColor(255, 0, 128), "ids_blackbalance"},
        {OverlayExposure, QRectF(40, 200, 120, 80), QColor(0, 255, 0), "ids_exposure"},
        {OverlaySensorRegion, QRectF(240, 200, 120, 80), QColor(0, 0, 255), nullptr},
    };
    // At 1/1 a picture pixel is a view pixel, so the expected positions below are just the origin
    // plus the rectangle's coordinates.
    View()->Live()->SetZoom(1, 1, true);
    // The rectangles are written straight into the live part and are not sent to the camera; no
    // refresh may follow before the shot, as it would read the camera's own ones again.
    for (const Row& row : rows)
        View()->Live()->CameraRect(row.kind).rect = row.rect;
    QImage shot = Shot();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const QPoint o = Origin();
        const int l = o.x() + int(row.rect.left()), t = o.y() + int(row.rect.top());
        // Right and bottom are exclusive, so the last drawn column and row are one less. For the
        // first rectangle with the origin at (0, 0): left 40, right 40 + 120 - 1 = 159, top 40,
        // bottom 119, and the samples lie at row 60 and column 70.
        const int r = o.x() + int(row.rect.right()) - 1, b = o.y() + int(row.rect.bottom()) - 1;
        // Away from the handles: a quarter of the way along each edge.
        const int qy = t + int(row.rect.height()) / 4, qx = l + int(row.rect.width()) / 4;
        for (const QPoint& p : {QPoint(l, qy), QPoint(r, qy), QPoint(qx, t), QPoint(qx, b)})
            EXPECT_EQ(QColor(shot.pixel(p)), row.colour) << p.x() << "," << p.y();
        // The next pixel inwards shows the picture again: the line is one pixel wide and the
        // rectangle is not filled.
        EXPECT_NE(QColor(shot.pixel(l + 1, qy)), row.colour);
        // The label sits on the top edge in the rectangle's colour.
        int labelPixels = 0;
        // Counts pixels of the exact colour in the 20 rows above the edge, cut off at the top of
        // the shot. Smoothed text blends with the picture, so a few exact pixels are enough.
        for (int y = std::max(0, t - 20); y < t; ++y)
            for (int x = l; x < l + 110; ++x)
                labelPixels += QColor(shot.pixel(x, y)) == row.colour;
        EXPECT_GE(labelPixels, 3);
    }

    // Binning 2 at 1/1: 400 sensor pixels are 200 view pixels; the thirds are not
    // halved.
    View()->Live()->Geometry().binning = 2;
    // Halved by the binning, the rectangle starts at 50, 50 and measures 200 by 100 in the view.
    // Its left edge is column 50, its right edge 50 + 200 - 1 = 249, and row 75 is a quarter of
    // the way down; column 250 is already outside.
    View()->Live()->CameraRect(OverlayWhiteBalance).rect = QRectF(100, 100, 400, 200);
    shot = Shot();
    const QPoint o = Origin();
    EXPECT_EQ(QColor(shot.pixel(o.x() + 50, o.y() + 75)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(o.x() + 249, o.y() + 75)), QColor(255, 0, 0));
    EXPECT_NE(QColor(shot.pixel(o.x() + 250, o.y() + 75)), QColor(255, 0, 0));
    std::array<int, 4> guides{};
    // The guides are in picture pixels already, so at 1/1 their view rectangle is the thirds with
    // the fractions cut off.
    ASSERT_TRUE(View()->Live()->GetOverlayViewRect(OverlayGuides, guides));
    EXPECT_EQ(guides[0], int(thirds[0]));
    EXPECT_EQ(guides[2], int(thirds[2]));
    View()->Live()->Geometry().binning = 1;
}

TEST_F(LiveViewTest, ARectangleOutsideTheRoiIsCentredAndSentAndAMonoCameraHasNoWhiteBalance)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    camsdk::ICameraDevice* camera = Live()->CameraLink().camera;
    // The region starts at (100, 100), 100 wide and 300 high, so it covers 100 to 200 across and
    // 100 to 400 down. The white balance window set next ends at 64 and lies wholly outside it.
    ASSERT_GE(camera->SetRoi(100, 100, 100, 300), 0);
    const camsdk::CameraRect outside{0, 0, 64, 64};
    ASSERT_GE(camera->SetWhiteBalanceRect(&outside), 0);
    // The region is read before the rectangles, because these are judged against it and converted
    // to its origin.
    View()->Live()->RefreshLiveRoi();
    ASSERT_TRUE(LivePicture().roiOn);
    View()->Live()->RefreshCameraRects();
    // 100 x 300: the margin is 0.2 of each side.
    camsdk::CameraRect wb{};
    ASSERT_GE(camera->GetWhiteBalanceRect(&wb), 0);
    // The camera keeps sensor coordinates: 100 + 20 = 120 to 200 - 20 = 180 across and 100 + 60 =
    // 160 to 400 - 60 = 340 down. The view counts from the region's corner, so its copy is 100
    // less in both directions.
    EXPECT_EQ(FromCamera(wb), QRectF(QPointF(120, 160), QPointF(180, 340)));
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, QRectF(QPointF(20, 60), QPointF(80, 240)));
    camera->SetRoi(0, 0, 0, 0);
    // The parent is the MDI child window. Closing it leaves the deletion pending, and the next
    // line carries it out at once; otherwise the next Open could still meet the old live window.
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200M"));
    // An arbitrary rectangle that serves as a mark: if it survives the refresh, no white balance
    // area was read for the mono camera.
    const QRectF marker(1, 2, 3, 4);
    View()->Live()->CameraRect(OverlayWhiteBalance).rect = marker;
    SendMessage(main, wm::CameraOverlayVisibility, 1, OverlayWhiteBalance);
    View()->Live()->RefreshCameraRects();
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, marker);
    QRectF shown;
    EXPECT_TRUE(GetLiveOverlayRect(View(), OverlayWhiteBalance, shown)); // the flag is set, but...
    const QImage shot = Shot();
    // A mono picture is grey and has no pure red of its own, so a red pixel could come just from
    // the white balance overlay. Sampling every second pixel both ways keeps the search short.
    int red = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            red += QColor(shot.pixel(x, y)) == QColor(255, 0, 0);
    EXPECT_EQ(red, 0); // ...nothing of it is drawn.
}

TEST_F(LiveViewTest, BridgeWindowsFollowTheirValidityRules)
{
    // fbs: a 47-pixel window is ignored; the central area stays and is not sent.
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "fbs"));
    HVELCOR h = Live()->CaptureHandle();
    // These are four edges, not a position and a size: the window is 57 - 10 = 47 wide and 50 - 10
    // = 40 high.
    const int fbs[4] = {10, 57, 10, 50}; // ids 113 left, 114 right, 115 top, 116 bottom
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(velcor_put_fbs(h, 113 + i, fbs[i]), 0);
    View()->Live()->RefreshCameraRects();
    // For this bridge the central area is taken from the video size, while the sam case below uses
    // the picture's size.
    const QSize video(LivePicture().videoWidth, LivePicture().videoHeight);
    const CameraRectF central = CentralArea(video.width(), video.height());
    const QRectF centralRect(QPointF(central[0], central[1]), QPointF(central[2], central[3]));
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, centralRect);
    // The bridge still holds the values put above, which shows that the central area was not
    // written to it. Starting from -1 keeps a failed read from passing.
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = -1;
        velcor_get_fbs(h, 113 + i, &v);
        EXPECT_EQ(v, fbs[i]);
    }
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // sam: an invalid window is replaced by the central area, which is sent.
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "sam"));
    h = Live()->CaptureHandle();
    for (int id : {14, 15})
        velcor_put_sam(h, id, 0);
    for (int id : {16, 17})
        velcor_put_sam(h, id, 8); // 8 x 8: too small
    View()->Live()->RefreshCameraRects();
    const QSize live(LivePicture().ImageWidth(), LivePicture().ImageHeight());
    const CameraRectF samCentral = CentralArea(live.width(), live.height());
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect,
              QRectF(QPointF(samCentral[0], samCentral[1]), QPointF(samCentral[2], samCentral[3])));
    std::int32_t left = -1, right = -1;
    velcor_get_sam(h, 14, &left);
    velcor_get_sam(h, 16, &right);
    // The bridge holds whole numbers while the central area can have fractions, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(left, samCentral[0], 2);
    EXPECT_NEAR(right, samCentral[2], 2);
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // his: the window read through values 6, 7, 8 and 10; a flip mirrors it.
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "his10"));
    h = Live()->CaptureHandle();
    ASSERT_NE(Live()->BridgeVersion(), 0);
    // Pairs of value id and value. Unlike the two bridges above, this one gives a position and a
    // size: 6 is the left side, 7 the width, 8 the top and 10 the height.
    const int his[4][2] = {{6, 64}, {7, 96}, {8, 32}, {10, 48}};
    for (const auto& v : his)
        ASSERT_GE(velcor_put_his(h, v[0], v[1]), 0);
    View()->Live()->ReadHisWhiteBalanceRect();
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, QRectF(64, 32, 96, 48));
    // A horizontal flip moves the rectangle to the mirrored place without changing its size: its
    // old right edge, 64 + 96 = 160, becomes the new left edge at w - 160. Top and height stay.
    SendMessage(main, wm::LiveFlip, 1, 0);
    const int w = LivePicture().videoWidth;
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, QRectF(w - 160, 32, 96, 48));
}

// The same notices are sent to a camera of each kind, and the capture state (1 means running) and
// the exposure display tell which of them took effect.
TEST_F(LiveViewTest, CameraEventsStopOnlyTheSourcesTheyConcern)
{
    // A running exposure display: the SDK camera's stop notice ends it.
    const auto exposureShown = [] { return LiveStatus().exposureMode != 0; };
    const auto showExposure = [] { StartExposureProgress(Live(), 45, 1); };
    // A forwarded notice reaches the camera pane's groups: the focus group reads
    // the camera's focus position when told it moved, the codec group shows the
    // codec the network camera reports.
    const auto group = [this](CameraDialog which) {
        // The groups are expanded before one is asked for, so that its window exists; a null
        // result then means that the pane has no such group for this camera.
        main->CameraPane()->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
        return main->CameraPane()->Dialog(which);
    };

    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "MCAF4K"));
    showExposure();
    ASSERT_TRUE(exposureShown());
    // For an SDK camera -1 ends the exposure display but leaves the capture running; code 129,
    // sent further down, stops the capture.
    SendMessage(View(), wm::CaptureCameraEvent, WPARAM(-1), 0);
    EXPECT_FALSE(exposureShown());
    EXPECT_EQ(velcor_get_state(Live()->CaptureHandle()), 1);
    {
        CCameraBaseDlg* focus = group(CameraDialog::Af);
        ASSERT_TRUE(focus) << "the autofocus camera shows no focus group";
        auto* slider = focus->findChild<QSlider*>(QString::number(focus_ids::kSlider));
        ASSERT_TRUE(slider);
        int position = -1;
        ASSERT_GE(Live()->CameraLink().camera->GetOption(camsdk::kOptionFocusPosition, &position), 0);
        // The slider runs against the camera's value: position 0 stands at the slider's maximum.
        const int shown = slider->maximum() - position;
        {
            // The slider is first moved away from the expected value, so that just the notice can
            // bring it back. Its signals are blocked meanwhile, or the group could take the move
            // for a user's and send it to the camera.
            const QSignalBlocker quiet(slider);
            slider->setValue(shown == slider->minimum() ? slider->maximum() : slider->minimum());
        }
        // The expected value comes from the position read from the camera and not from the 5 sent
        // along.
        SendMessage(View(), wm::CaptureCameraEvent, camsdk::kCameraEventFocusPosition, 5);
        EXPECT_EQ(slider->value(), shown) << "the focus notice did not reach the focus group";
    }
    SendMessage(View(), wm::CaptureCameraEvent, 129, 0);
    EXPECT_NE(velcor_get_state(Live()->CaptureHandle()), 1);
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A video-class camera ignores the failure codes; a network camera stops on -1.
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "fbs"));
    for (int code : {128, 130, 133})
        SendMessage(View(), wm::CaptureCameraEvent, WPARAM(code), 0);
    EXPECT_EQ(velcor_get_state(Live()->CaptureHandle()), 1);
    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC4K"));
    // The exposure display is started for a network camera too, to show that its stop leaves the
    // display alone. The capture ignores 129, which stopped the SDK camera, and ends on -1.
    showExposure();
    SendMessage(View(), wm::CaptureCameraEvent, 129, 0);
    EXPECT_EQ(velcor_get_state(Live()->CaptureHandle()), 1);
    SendMessage(View(), wm::CaptureCameraEvent, WPARAM(-1), 0);
    EXPECT_NE(velcor_get_state(Live()->CaptureHandle()), 1);
    EXPECT_TRUE(exposureShown()) << "only the SDK camera's stop ends the exposure display";
    {
        CCameraBaseDlg* codecs = group(CameraDialog::Codec);
        ASSERT_TRUE(codecs) << "the network camera shows no codec group";
        auto* combo = codecs->findChild<QComboBox*>(QString::number(stream_ids::kCodecList));
        ASSERT_TRUE(combo);
        ASSERT_GE(combo->count(), 2);
        // Picks an index that is not the current one, so the check cannot pass without a change.
        // Having at least two entries makes 0 and 1 both valid.
        const int other = combo->currentIndex() == 1 ? 0 : 1;
        SendMessage(View(), wm::CaptureCameraEvent, WPARAM(camsdk::kNetCodec), other);
        EXPECT_EQ(combo->currentIndex(), other) << "the codec notice did not reach the codec group";
    }
}

// The live window owns the live part its view draws and drags with: closing the
// window while the mouse holds a camera rectangle takes both down without a crash,
// and the next live window starts with nothing held.
TEST_F(LiveViewTest, ClosingTheWindowWhileARectangleIsDraggedLeavesNothingHeld)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    SendMessage(main, wm::CameraOverlayVisibility, 1, OverlayWhiteBalance);
    View()->Live()->SetZoom(1, 1, true);
    View()->Live()->CameraRect(OverlayWhiteBalance).rect = QRectF(40, 40, 120, 80);
    QWidget* viewport = View()->viewport();
    // The rectangle's centre: 40 + 120 / 2 = 100 and 40 + 80 / 2 = 80. A press there gives handle
    // 0, whereas -1 means that nothing is held.
    const QPoint middle = Origin() + QPoint(100, 80);
    QTest::mousePress(viewport, Qt::LeftButton, {}, middle);
    ASSERT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).handle, 0);
    // The button is not released before the window closes, so the capture and the held handle are
    // both live when the view is destroyed.
    QTest::mouseMove(viewport, middle + QPoint(10, 6));
    ASSERT_TRUE(View()->HasMouseCapture());

    Live()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main frame's slot must be empty by now, as a pointer left in it would lead to a
    // destroyed window.
    EXPECT_EQ(main->LiveFrame().Get(), nullptr);

    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    EXPECT_FALSE(View()->HasMouseCapture());
    for (int overlay = 0; overlay < 4; ++overlay)
        EXPECT_EQ(View()->Live()->CameraRect(overlay).handle, -1) << overlay;
    // The new window's rectangles take the mouse as the first one's did.
    SendMessage(main, wm::CameraOverlayVisibility, 1, OverlayWhiteBalance);
    View()->Live()->SetZoom(1, 1, true);
    View()->Live()->CameraRect(OverlayWhiteBalance).rect = QRectF(40, 40, 120, 80);
    // The position is worked out afresh from the new view, whose origin need not be the old one's.
    const QPoint again = Origin() + QPoint(100, 80);
    QTest::mousePress(View()->viewport(), Qt::LeftButton, {}, again);
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).handle, 0);
    QTest::mouseRelease(View()->viewport(), Qt::LeftButton, {}, again);
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).handle, -1);
    EXPECT_FALSE(View()->HasMouseCapture());
}

TEST_F(LiveViewTest, StreamStartKeepsTheZoomOfAnUnchangedSizeAndRefitsTheLayers)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    CScopeView* view = View();

    // SetZoom: clamped, the pair stored in the geometry.
    view->Live()->SetZoom(40, 1, true);
    // SetZoom takes the denominator first: (40, 1) asks for 1/40 and is held at the smallest zoom,
    // 1/20. Likewise (1, 32) asks for 32 times and is held at 16.
    EXPECT_EQ(std::make_pair(LivePicture().zoomNumerator, LivePicture().zoomDenominator), std::make_pair(1, 20));
    view->Live()->SetZoom(1, 32, true);
    EXPECT_EQ(std::make_pair(LivePicture().zoomNumerator, LivePicture().zoomDenominator), std::make_pair(16, 1));

    // The image point under the client centre stays there.
    view->Live()->SetZoom(1, 2, true);
    // The scroll bars are moved after the zoom, since their ranges depend on it, and away from 0,
    // so that keeping the centre takes a real change of position.
    view->horizontalScrollBar()->setValue(300);
    view->verticalScrollBar()->setValue(200);
    // Gives the picture pixel under the middle of the client area: scroll position plus half the
    // client size, less the picture's offset, divided by the zoom. At 2/1 with scroll 300, client
    // width 1000 and no offset that is (300 + 500) / 2 = 400.
    auto centrePoint = [view] {
        const QRect d = view->GetImageDisplayRect();
        const QPoint s = view->ScrollPosition();
        const QSize c = view->ClientSize();
        return QPointF(double(s.x() + c.width() / 2 - d.left()) * LivePicture().zoomDenominator
                           / LivePicture().zoomNumerator,
                       double(s.y() + c.height() / 2 - d.top()) * LivePicture().zoomDenominator
                           / LivePicture().zoomNumerator);
    };
    const QPointF before = centrePoint();
    view->Live()->SetZoom(1, 4, false);
    const QPointF after = centrePoint();
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
    // The last zoom is kept in the order of SetZoom's arguments, so {1, 4} here is the pair 4/1 in
    // the geometry.
    EXPECT_EQ(view->Live()->LastZoom(), (std::array<int, 2>{1, 4}));

    // Non-zero parameters with the size unchanged: nothing happens.
    view->GuideRect().SetGuides({1, 2, 3, 4});
    // The layer and the odd guides are marks: both would be lost if the next message were handled
    // as a full stream start.
    LayerSetAddLayer(&view->Document()->Layers(), QStringLiteral("kept"));
    SendMessage(view, wm::CaptureStreamStarted, WPARAM(LivePicture().videoWidth), LivePicture().videoHeight);
    EXPECT_EQ(view->GuideRect().Guides(), (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(LayerSetLayerCount(&view->Document()->Layers()), 1u);

    // (0, 0): thirds, layers and the last zoom come back.
    std::vector<int> codes;
    {
        // The listener lives in this block alone, so it collects just the codes that the message
        // in it causes.
        const MeasurementChangeListener listener([&codes](int code, QWidget*, const void*) { codes.push_back(code); });
        SendMessage(view, wm::CaptureStreamStarted, 0, 0);
    }
    // Checks the order as well: code 3 is searched from the place of the first 1. If there is no
    // 1, that search has an empty range and fails too.
    const auto one = std::find(codes.begin(), codes.end(), 1);
    EXPECT_NE(one, codes.end());
    EXPECT_NE(std::find(one, codes.end(), 3), codes.end());
    const LiveFrameRatio ratio = LivePicture().FrameRatio();
    EXPECT_DOUBLE_EQ(view->Document()->Layers().resolution, CurrentMagnificationResolution(ratio.first, ratio.second));
    EXPECT_EQ(view->GuideRect().Guides(), ThirdsRect(LivePicture().ImageWidth(), LivePicture().ImageHeight()));
    EXPECT_EQ(LayerSetLayerCount(&view->Document()->Layers()), 0u);
    EXPECT_EQ(view->Document()->Layers().imageRect.right, LivePicture().ImageWidth());
    EXPECT_EQ(std::make_pair(LivePicture().zoomNumerator, LivePicture().zoomDenominator), std::make_pair(4, 1));

    // Event 32769 with a new size stores it and fits the zoom.
    camsdk::ICameraDevice* camera = Live()->CameraLink().camera;
    ASSERT_GT(camera->GetResolutionCount(), 1);
    int rw = 0, rh = 0;
    ASSERT_GE(camera->GetResolution(1, &rw, &rh), 0);
    ASSERT_GE(camera->SetResolution(1), 0);
    HVELCOR handle = Live()->CaptureHandle();
    std::int32_t w = 0, h = 0;
    // The camera changes its size while streaming, so the test waits until the library reports the
    // new width; the event sent earlier would find the old one.
    ASSERT_TRUE(WaitUntil([&] { return velcor_video_size(handle, &w, &h) && w == rw; }, 5000)) << w;
    // A zoom of 4/1 is set first, so that the fit done by the event shows as a change.
    view->Live()->SetZoom(1, 4, true);
    SendMessage(view, wm::CaptureCameraEvent, 32769, 0);
    EXPECT_EQ(LivePicture().videoWidth, rw);
    EXPECT_EQ(LivePicture().videoHeight, rh);
    const ZoomRatio fitted = FitImageToMdiClient(view, LivePicture().ImageWidth(), LivePicture().ImageHeight(), false);
    EXPECT_EQ(std::make_pair(LivePicture().zoomNumerator, LivePicture().zoomDenominator),
              std::make_pair(fitted.num, fitted.den));
}

TEST_F(LiveViewTest, ANetworkCamerasWhiteBalanceAreaIsScaledFromItsCaptureSize)
{
    ASSERT_TRUE(Open(VELCOR_KIND_NETWORK, "QNC4K"));
    const LiveCameraLink& link = Live()->CameraLink();
    ASSERT_TRUE(link.deviceFlags & kNetWhiteBalanceArea);
    ASSERT_TRUE(link.network && link.networkSdk && link.networkSdk->put_Para);
    int cw = 0, ch = 0;
    ASSERT_GE(link.networkSdk->get_CapSize(link.network, &cw, &ch), 0);
    const int vw = LivePicture().videoWidth, vh = LivePicture().videoHeight;
    ASSERT_NE(cw, vw); // the capture size differs: the area is scaled
    // The area is given in pixels of the capture size. With a capture width of 4000 and a video
    // width of 1000, an x of 400 would become 400 * 1000 / 4000 = 100.
    const int area[4] = {cw / 10, ch / 10, cw / 5, ch / 5}; // x, y, width, height (32 to 35)
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(link.networkSdk->put_Para(link.network, 32 + i, area[i]), 0);
    View()->Live()->RefreshCameraRects();
    // Position and size are each scaled on their own with the same rounding as the expected
    // rectangle needs; a width taken from two scaled edges could differ by one.
    const int x = MulDiv(area[0], vw, cw), y = MulDiv(area[1], vh, ch);
    const int w = MulDiv(area[2], vw, cw), h = MulDiv(area[3], vh, ch);
    EXPECT_EQ(View()->Live()->CameraRect(OverlayWhiteBalance).rect, QRectF(x, y, w, h)) << cw << "x" << ch << " " << vw;

}

TEST_F(AstronomyLiveViewTest, TheAstronomyReticleComesFromTheProfileWhenOutOfRange)
{
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    ProfileStore& profile = AppProfile();
    // Each row holds the marker before the start, the point in the profile and the result. One
    // coordinate out of range, below 0 or past the width, is enough to take the profile's point,
    // but that point has to lie in the picture too: in the third row it does not, and the marker
    // stays at (-1, -1).
    struct Row
    {
        QPoint centre, stored, expected;
    } rows[] = {
        {{-1, 5}, {40, 30}, {40, 30}},
        {{LivePicture().ImageWidth() + 1, 5}, {41, 31}, {41, 31}},
        {{-1, -1}, {LivePicture().ImageWidth() + 1, 31}, {-1, -1}},
        {{10, 12}, {40, 30}, {10, 12}}, // in range: kept
    };
    for (const Row& row : rows) {
        profile.WriteInt(QStringLiteral("Settings"), QStringLiteral("ptxDrawCrossCircle"), row.stored.x());
        profile.WriteInt(QStringLiteral("Settings"), QStringLiteral("ptyDrawCrossCircle"), row.stored.y());
        View()->CentreMarker().SetPoint(row.centre);
        // With zeros the message runs the full stream start; the unchanged size would be passed
        // over and the marker not looked at.
        SendMessage(View(), wm::CaptureStreamStarted, 0, 0);
        EXPECT_EQ(View()->CentreMarker().Point(), row.expected) << row.centre.x() << "," << row.centre.y();
    }
}

} // namespace

namespace {

// The live window's calibration: the dialog has no Apply there; OK stores the
// magnification and the live window takes it through the main frame.
TEST_F(LiveViewTest, CalibratingTheLiveWindowGoesThroughTheMainFrame)
{
    // The magnification list and the unit are shared by the whole process, so the test empties
    // them first, as it expects exactly one entry at index 0, and clears them again at its end.
    ClearMagnifications();
    CurrentLengthUnit = 0;
    AppProfile().WriteInt("Settings", "Man2DlgCombo", 4);
    ASSERT_TRUE(Open(VELCOR_KIND_CAMERA_SDK, "SCM1200C"));
    // One picture pixel a screen pixel, so the calibration needs no question.
    View()->Live()->SetZoom(1, 1, true);
    // The recorder has to exist before the command runs, so that a message box is recorded; its
    // texts explain a missing dialog and must be empty at the end.
    MessageBoxRecorder boxes;
    View()->RunCommand(ID_OPTIONS_CALIBRATE);
    auto* dialog = dynamic_cast<CCalibrateDlg*>(View()->Dialogs().calibration);
    ASSERT_TRUE(dialog) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QString::number(calibrate_ids::kApply))->isHidden());
    // A line of 400 pixels is declared 100 units long, which is 4 pixels a unit. The live
    // calibration expected below is that value times a million, 4e6.
    dialog->SetLine({0, 0}, {400, 0});
    dialog->findChild<QLineEdit*>(QString::number(calibrate_ids::kLength))->setText("100");
    dialog->findChild<QComboBox*>(QString::number(calibrate_ids::kName))->setEditText("4");
    QMetaObject::invokeMethod(dialog, "accept");
    Settle();

    EXPECT_EQ(View()->Dialogs().calibration, nullptr);
    ASSERT_EQ(UsedMagnificationCount(Magnifications()), 1);
    // The name typed was just "4"; the X was added when it was stored.
    EXPECT_EQ(MagnificationName(Magnifications()[0]), "4X");
    EXPECT_EQ(CurrentMagIndex, 0);
    // The value reaches the live window through messages, so it is waited for. 4e6 is exact as a
    // double, which allows the plain comparison.
    EXPECT_TRUE(WaitUntil([] { return LivePicture().calibration == 4e6; }, 5000))
        << "the live window's calibration: " << LivePicture().calibration;
    EXPECT_TRUE(boxes.Boxes().empty());
    ClearMagnifications();
    CurrentLengthUnit = 0;
}

} // namespace
