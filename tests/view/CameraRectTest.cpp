// The live view's camera rectangles on the capture library's simulated
// video-class cameras: what each bridge chip receives, and when.

#include "ViewFixtures.h"

#include "libs/velcor/velcor.h"
#include "platform/Dpi.h"
#include "view/CameraRoi.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>

namespace {

class CameraRectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        live = new CVideoFrame(main.settings);
        main.Add(live, QSize(720, 560));
        view = live->View();
    }
    void TearDown() override
    {
        if (capture)
            velcor_free(capture);
        live->CameraLink() = LiveCameraLink();
    }
    // Opens a simulated camera of the model `key` as the live window would and
    // records it in the frame's link.
    void Open(const char16_t* key, int subKind, int deviceVersion)
    {
        std::u16string path = std::u16string(u"sim:vid_5a50&pid_0100#") + key, name = u"sim";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        capture = velcor_device(&sink, &sink, &desc);
        ASSERT_TRUE(capture);
        ASSERT_EQ(velcor_start(capture, nullptr), 0);
        std::int32_t width = 0, height = 0;
        velcor_video_size(capture, &width, &height);
        ASSERT_GT(width, 0);
        live->View()->Live()->Geometry().videoWidth = width;
        live->View()->Live()->Geometry().videoHeight = height;
        live->SetLiveSource(kSourceCaptureDevice, subKind, deviceVersion);
        LiveCameraLink& link = live->CameraLink();
        link.sourceKind = kSourceCaptureDevice;
        link.subKind = subKind;
        link.deviceVersion = deviceVersion;
        link.capture = capture;
        link.sensor = QSize(width, height);
        view->UpdateAfterImageChange(CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    void ShowWhiteBalance(const QRectF& rect)
    {
        CameraOverlay& wb = view->Live()->CameraRect(OverlayWhiteBalance);
        wb.shown = true;
        wb.rect = rect;
    }
    // The client point of a sensor point (zoom 1/1, no binning).
    QPoint Client(int x, int y) const
    {
        return view->GetImageDisplayRect().topLeft() - view->ScrollPosition() + QPoint(x, y);
    }
    template <class Get>
    std::vector<std::int32_t> Read(Get get, std::initializer_list<std::int32_t> ids)
    {
        std::vector<std::int32_t> values;
        for (std::int32_t id : ids) {
            std::int32_t v = -1;
            get(capture, id, &v);
            values.push_back(v);
        }
        return values;
    }

    TestMainWindow main;
    QObject sink; // the library's notices go nowhere
    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
    HVELCOR capture = nullptr;
};

TEST_F(CameraRectTest, TheSamBridgeTakesTheWhiteBalanceAreaWhileItIsDragged)
{
    // What the white-balance group shows afterwards is the program's: see
    // ProgramCameraNoticesTest.
    Open(u"sam", kSubKindSamBridge, 0);
    ShowWhiteBalance(QRectF(QPointF(100, 80), QPointF(200, 160)));

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(150, 120));
    ASSERT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).handle, 0);
    QTest::mouseMove(view->viewport(), Client(160, 125));
    // Device version 0: applied during the drag already; left, right, top, bottom.
    EXPECT_EQ(Read(velcor_get_sam, {14, 16, 15, 17}), (std::vector<std::int32_t>{110, 210, 85, 165}));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(170, 125));
    EXPECT_EQ(Read(velcor_get_sam, {14, 16, 15, 17}), (std::vector<std::int32_t>{120, 220, 85, 165}));
    EXPECT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).handle, -1);
}

TEST_F(CameraRectTest, TheFbsBridgeRefusesAreasNarrowerThan48)
{
    Open(u"fbs", kSubKindFbsBridge, 0);
    const std::vector<std::int32_t> before = Read(velcor_get_fbs, {113, 114, 115, 116});
    ShowWhiteBalance(QRectF(QPointF(100, 80), QPointF(140, 112)));
    view->Live()->ApplyWhiteBalanceRoi(true);
    EXPECT_EQ(Read(velcor_get_fbs, {113, 114, 115, 116}), before);

    ShowWhiteBalance(QRectF(QPointF(100, 80), QPointF(148, 112)));
    view->Live()->ApplyWhiteBalanceRoi(true);
    EXPECT_EQ(Read(velcor_get_fbs, {113, 114, 115, 116}), (std::vector<std::int32_t>{100, 148, 80, 112}));

    // Resizing by a handle keeps the chip's minimum width.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(148, 96)); // right-middle
    ASSERT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).handle, 4);
    QTest::mouseMove(view->viewport(), Client(110, 96));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(110, 96));
    EXPECT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).rect, QRectF(QPointF(100, 80), QPointF(148, 112)));
}

TEST_F(CameraRectTest, AClickWithoutMovementAppliesWhiteBalanceOnVersionedDevices)
{
    Open(u"his5", 2, 5);
    ShowWhiteBalance(QRectF(QPointF(60, 40), QPointF(160, 120)));
    const std::vector<std::int32_t> before = Read(velcor_get_his, {6, 7, 8, 10});
    ASSERT_NE(before, (std::vector<std::int32_t>{60, 100, 40, 80}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Client(110, 80));
    // left, width, top, height
    EXPECT_EQ(Read(velcor_get_his, {6, 7, 8, 10}), (std::vector<std::int32_t>{60, 100, 40, 80}));
}

TEST_F(CameraRectTest, RectanglesOutsideTheSensorAreNotSent)
{
    Open(u"sam", kSubKindSamBridge, 0);
    const QSize sensor = live->CameraLink().sensor;
    const std::vector<std::int32_t> before = Read(velcor_get_sam, {14, 16, 15, 17});
    ShowWhiteBalance(QRectF(QPointF(sensor.width() - 40, 10), QPointF(sensor.width() + 10, 60)));
    view->Live()->ApplyWhiteBalanceRoi(true);
    EXPECT_EQ(Read(velcor_get_sam, {14, 16, 15, 17}), before);
}

// The autofocus zones a click picks and outlines beside the camera's focus state:
// ProgramAutofocusZoneTest.

TEST_F(CameraRectTest, OnlyRectanglesTheSourceLetsTheUserMoveAreGrabbed)
{
    Open(u"sam", kSubKindSamBridge, 0);
    CameraOverlay& roi = view->Live()->CameraRect(OverlaySensorRegion);
    roi.shown = true;
    roi.rect = QRectF(QPointF(200, 100), QPointF(400, 300));

    // A region the source does not let the user edit stays put.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(300, 200));
    EXPECT_EQ(roi.handle, -1);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(300, 200));

    live->CameraLink().roiEditable = true;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(300, 200));
    EXPECT_EQ(roi.handle, 0);
    QTest::mouseMove(view->viewport(), Client(310, 190));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(310, 190));
    EXPECT_EQ(roi.rect, QRectF(QPointF(210, 90), QPointF(410, 290)));
    // The region group's size text following the drag is the program's wiring:
    // tests/app/ProgramLiveHooksTest.cpp drags it in the program.
    roi.shown = false;

    // A camera-SDK model whose white balance has no area never grabs it.
    LiveCameraLink& link = live->CameraLink();
    link.sourceKind = kSourceSdkCamera;
    link.modelFlags = kModelNoWhiteBalanceArea;
    ShowWhiteBalance(QRectF(QPointF(100, 80), QPointF(200, 160)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(150, 120));
    EXPECT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).handle, -1);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(150, 120));
    link.modelFlags = 0;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Client(150, 120));
    EXPECT_EQ(view->Live()->CameraRect(OverlayWhiteBalance).handle, 0);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, Client(150, 120));
}

} // namespace
