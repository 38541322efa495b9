// The live view's camera rectangles on the two camera SDKs, loaded by name as the
// program loads them: the camera object's areas, and a network camera's
// white-balance area in its capture size.

#include "ViewFixtures.h"

#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/camsdk/WrenloxExports.h"
#include "platform/Dpi.h"
#include "tests/libs/SdkLibrary.h"
#include "view/CameraRoi.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

SdkLibrary& SdkCameraRectWrenlox()
{
    // Loaded at the first call and kept for the rest of the run, so the library stays in place for
    // as long as a test holds a camera from it.
    static SdkLibrary library("libwrenlox.so");
    return library;
}

SdkLibrary& Quorbel()
{
    static SdkLibrary library("libquorbel.so");
    return library;
}

// Makes a live view whose video size is written in by hand, so that no stream has to run. The
// tests fill the camera link themselves and then ask the view to send its rectangles on.
class SdkCameraRectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        live = new CVideoFrame(main.settings);
        main.Add(live, QSize(720, 560));
        view = live->View();
        live->View()->Live()->Geometry().videoWidth = 640;
        live->View()->Live()->Geometry().videoHeight = 480;
    }
    void TearDown() override
    {
        // The network test leaves the address of its local entry table in the link. The link is
        // emptied here, before main and the frame are destroyed, so that nothing follows that
        // address later.
        live->CameraLink() = LiveCameraLink();
    }
    void SetRect(int kind, const QRectF& rect)
    {
        CameraOverlay& o = view->Live()->CameraRect(kind);
        o.shown = true;
        o.rect = rect;
    }

    TestMainWindow main;
    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
};

TEST_F(SdkCameraRectTest, TheCameraObjectTakesAllThreeAreas)
{
    ASSERT_TRUE(SdkCameraRectWrenlox().loaded()) << SdkCameraRectWrenlox().error();
    // Picks the model of the simulated camera, so it has to be set before Wrenlox_Open.
    setenv("WRENLOX_MODELS", "SCM1200C", 1);
    auto open = SdkCameraRectWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
    ASSERT_TRUE(open);
    camsdk::ICameraDevice* camera = open(nullptr);
    ASSERT_TRUE(camera);
    live->SetLiveSource(kSourceSdkCamera, 0, 0);
    LiveCameraLink& link = live->CameraLink();
    link.sourceKind = kSourceSdkCamera;
    link.camera = camera;

    // The three areas share no edge values, so an area sent to the wrong setter would show when
    // they are read back.
    SetRect(OverlayWhiteBalance, QRectF(QPointF(100, 80), QPointF(200, 160)));
    SetRect(OverlayBlackBalance, QRectF(QPointF(10, 20), QPointF(50, 60)));
    SetRect(OverlayExposure, QRectF(QPointF(300, 200), QPointF(420.4, 279.6)));
    // The false only holds back the network area; a camera object takes its white-balance area all
    // the same.
    view->Live()->ApplyWhiteBalanceRoi(false);
    view->Live()->ApplyBlackBalanceRoi();
    view->Live()->ApplyExposureRoi();
    camsdk::CameraRect wb{}, bb{}, ae{};
    ASSERT_EQ(camera->GetWhiteBalanceRect(&wb), 0);
    ASSERT_EQ(camera->GetBlackBalanceRect(&bb), 0);
    ASSERT_EQ(camera->GetExposureRect(&ae), 0);
    EXPECT_EQ((std::vector<int>{wb.left, wb.top, wb.right, wb.bottom}), (std::vector<int>{100, 80, 200, 160}));
    EXPECT_EQ((std::vector<int>{bb.left, bb.top, bb.right, bb.bottom}), (std::vector<int>{10, 20, 50, 60}));
    // Edges are rounded to the nearest pixel: 420.4 becomes 420 and 279.6 becomes 280.
    EXPECT_EQ((std::vector<int>{ae.left, ae.top, ae.right, ae.bottom}), (std::vector<int>{300, 200, 420, 280}));
    camera->Release();
}

TEST_F(SdkCameraRectTest, ANetworkCameraTakesItsWhiteBalanceAreaInItsCaptureSize)
{
    ASSERT_TRUE(Quorbel().loaded()) << Quorbel().error();
    setenv("QUORBEL_MODELS", "QNC4K", 1);
    QuorbelEntryPoints sdk;
    // Fills the table by looking up each function by name in the loaded library.
    camsdk::ResolveEntryPoints(sdk, [](const char* name) { return Quorbel().entry<void*>(name); });
    ASSERT_TRUE(sdk.OpenCamera && sdk.get_CapSize && sdk.put_Para && sdk.get_Para);
    QuorbelCamera* camera = sdk.OpenCamera(nullptr);
    ASSERT_TRUE(camera);
    int capWidth = 0, capHeight = 0;
    ASSERT_GE(sdk.get_CapSize(camera, &capWidth, &capHeight), 0);
    live->SetLiveSource(kSourceNetworkCamera, 0, 0);
    LiveCameraLink& link = live->CameraLink();
    link.sourceKind = kSourceNetworkCamera;
    link.network = camera;
    link.networkSdk = &sdk;
    link.sensor = QSize(capWidth / 2, capHeight / 2); // the video is half the capture size

    SetRect(OverlayWhiteBalance, QRectF(QPointF(10, 20), QPointF(60, 50)));
    // Reads the area back as four parameters. Each value starts at -1, so a read that fails shows
    // up in the comparison and doesn't repeat the value before it.
    auto read = [&] {
        std::vector<int> values;
        for (int id : {32, 33, 34, 35}) {
            int v = -1;
            sdk.get_Para(camera, id, &v);
            values.push_back(v);
        }
        return values;
    };
    // Without the capability the area stays where it was.
    const std::vector<int> before = read();
    view->Live()->ApplyWhiteBalanceRoi(true);
    EXPECT_EQ(read(), before);

    // Two things must now agree before the area is sent: this flag on the device and the caller's
    // true. Each is tried without the other before both are given.
    link.deviceFlags = kNetWhiteBalanceArea;
    view->Live()->ApplyWhiteBalanceRoi(false); // the caller did not allow the network area
    EXPECT_EQ(read(), before);
    view->Live()->ApplyWhiteBalanceRoi(true);
    // The scale is capture size over sensor size, here 2. The parameters hold left, top, width and
    // height, unlike the edges a camera object takes: 10 and 20 become 20 and 40, and the size of
    // 50 x 30 becomes 100 x 60.
    EXPECT_EQ(read(), (std::vector<int>{20, 40, 100, 60}));
    sdk.CloseCamera(camera);
}

} // namespace
