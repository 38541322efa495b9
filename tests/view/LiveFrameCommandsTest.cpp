// Freeze and full screen of the live window on a simulated video-class camera.

#include "ViewFixtures.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewFullScreen.h"
#include "view/ViewZoom.h"
#include "tests/support/WindowOffersSamples.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <string>

namespace {

class LiveFrameCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The offers are handed over here and not in a constructor, so a derived fixture can set
        // them first.
        live = new CVideoFrame(main.settings, offers);
        main.Add(live, QSize(640, 480));
        view = live->View();

        // The descriptor points into these strings, so they must outlive the call that opens the
        // device.
        std::u16string path = u"sim:vid_5a50&pid_0100#his60", name = u"sim";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
        HVELCOR capture = velcor_device(&sink, &sink, &desc);
        // A fatal failure here ends SetUp and skips the test body, so no test runs without a
        // started camera.
        ASSERT_TRUE(capture);
        ASSERT_EQ(velcor_start(capture, nullptr), 0);
        live->SetCaptureHandle(capture);
        live->SetLiveSource(VELCOR_KIND_VIDEO_CLASS, 0, 0);
        // The live geometry gets its size from the opened camera. It must be set before the view
        // is told to update, since the layout is worked out from it.
        std::int32_t width = 0, height = 0;
        velcor_video_size(capture, &width, &height);
        live->View()->Live()->Geometry().videoWidth = width;
        live->View()->Live()->Geometry().videoHeight = height;
        view->UpdateAfterImageChange(CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, hence the null check. A view still in full
        // screen is a window of its own and is brought back before the main window goes.
        if (view && view->FullScreen().IsOn())
            view->FullScreen().Toggle();
    }
    // Asks the frame first and the view only if the frame does not handle the command. When
    // neither does, the expectation fails, so a false result cannot hide an unknown command.
    bool Enabled(UINT id) const
    {
        CommandUi ui(id);
        EXPECT_TRUE(live->RunUpdate(ui) || view->RunUpdate(ui));
        return ui.IsEnabled();
    }
    HVELCOR Capture() const { return live->CaptureHandle(); }

    TestMainWindow main;
    QObject sink;
    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
    WindowOffers offers;
};

TEST_F(LiveFrameCommandsTest, FreezePausesWithACommandStateNoticeAndResumes)
{
    // State 1 is running and 2 is paused.
    ASSERT_EQ(velcor_get_state(Capture()), 1);
    ASSERT_TRUE(Enabled(ID_SETUP_FREEZE));
    ASSERT_TRUE(live->RunCommand(ID_SETUP_FREEZE));
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(Capture()), 2);
    EXPECT_EQ(main.CountOf(wm::UpdateCommandStates), 1);

    live->RunCommand(ID_SETUP_FREEZE);
    ProcessEvents();
    EXPECT_EQ(velcor_get_state(Capture()), 1);
    // Still one: the notice goes out on freezing, and resuming adds none.
    EXPECT_EQ(main.CountOf(wm::UpdateCommandStates), 1);
    // The main toolbar's pause image follows in the program: ProgramLiveFrameCommandsTest.
    // The pause button belongs to playback windows only.
    EXPECT_FALSE(live->HandlesCommand(ID_VIDEO_PAUSE));
}

class AstronomyLiveFrameCommandsTest : public LiveFrameCommandsTest
{
protected:
    // Runs before SetUp, so the frame is already built with these offers.
    AstronomyLiveFrameCommandsTest() { offers = TelescopeWindowOffers(); }
};

TEST_F(LiveFrameCommandsTest, FreezeIsOfferedWhileTheVideoRuns)
{
    EXPECT_TRUE(Enabled(ID_SETUP_FREEZE));
}

TEST_F(AstronomyLiveFrameCommandsTest, FreezeWaitsForARecording)
{
    // The camera runs just as in the base fixture; the offers alone make the difference.
    EXPECT_FALSE(Enabled(ID_SETUP_FREEZE));
}

TEST_F(LiveFrameCommandsTest, APinchOnTheLivePictureStepsFromTheLiveZoom)
{
    // The divisor comes first and the multiplier second, so 1, 2 is a ratio of 2/1.
    view->Live()->SetZoom(1, 2, true); // 200 %
    ProcessEvents();
    const int screenHeight = view->screen()->geometry().height();
    // Fingers moving apart by a quarter of the screen's height: fifty percent more.
    EXPECT_TRUE(view->Zooming().OnPinch(false, 50 * screenHeight / 200 + 1));
    const ZoomRatio zoom = view->Zooming().DisplayRatio();
    // 200 plus 50 percentage points, not 200 times one and a half.
    EXPECT_EQ(zoom.num * 100 / zoom.den, 250);
}

TEST_F(LiveFrameCommandsTest, FullScreenCoversTheScreenAndReturnsToTheFramedZoomAndScroll)
{
    view->Live()->SetZoom(1, 2, false); // 200 %: the picture scrolls
    ProcessEvents();
    view->ScrollByDelta(30, 20);
    // Read back from the view, so the later comparison holds whatever the scroll range made of the
    // request.
    const QPoint scroll = view->ScrollPosition();
    const QRect framed = view->geometry();
    ASSERT_TRUE(Enabled(ID_VIEW_FULLSCREEN));

    // As the main frame's Esc filter and the menu send it.
    SendMessage(live, WM_COMMAND, ID_VIEW_FULLSCREEN);
    ProcessEvents();
    EXPECT_TRUE(IsAnyViewFullScreen());
    // Full screen takes the view out of its frame and makes it a top-level window, while the main
    // window is hidden.
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->geometry(), main.screen()->geometry());
    EXPECT_FALSE(main.isVisible());

    // A close request (Alt+F4) leaves full screen and closes nothing.
    view->close();
    ProcessEvents();
    EXPECT_FALSE(IsAnyViewFullScreen());
    EXPECT_FALSE(view->isWindow());
    // The view must return to the same frame as a child, otherwise the frame would be left without
    // its picture.
    EXPECT_EQ(view->parentWidget(), live);
    EXPECT_TRUE(main.isVisible());
    // The main window's menu and toolbar follow in the program: ProgramLiveHooksTest.
    EXPECT_EQ(view->Zooming().Ratio().num, 2);
    EXPECT_EQ(view->Zooming().Ratio().den, 1);
    EXPECT_EQ(view->geometry(), framed);
    // Checked after zoom and geometry because the scroll range depends on both.
    EXPECT_EQ(view->ScrollPosition(), scroll);

    // Outside full screen a close request is ignored.
    view->close();
    ProcessEvents();
    EXPECT_TRUE(view->isVisible());
}

TEST_F(LiveFrameCommandsTest, MoveToZeroBringsTheWaterMarkBackAndThenDisablesItself)
{
    EXPECT_FALSE(Enabled(ID_SETUP_WATERMARK_MOVE));
    // 40 bytes of header and 4 * 2 pixels of 4 bytes make 72. Filling everything with 0xFF leaves
    // the pixels white and opaque once the header is copied over the front.
    QByteArray block(40 + 4 * 2 * 4, char(0xFF)); // a 4 x 2 opaque white picture
    BITMAPINFOHEADER header{40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(block.data(), &header, 40);
    ASSERT_EQ(velcor_set_water(Capture(), nullptr, reinterpret_cast<const BITMAPINFOHEADER*>(block.constData()),
                               live->View()->Live()->Geometry().videoWidth, live->View()->Live()->Geometry().videoHeight, 0),
              0);
    EXPECT_TRUE(Enabled(ID_SETUP_WATERMARK_MOVE));
    // A fresh watermark is at its starting place, so there is nothing to bring back although
    // moving is allowed.
    EXPECT_FALSE(Enabled(ID_SETUP_WATERMARK_MOVE_ZERO));

    // Both an offset and an angle are set, as each has a command of its own that is enabled only
    // while there is something to undo.
    velcor_water_move(Capture(), 30, 40);
    velcor_water_rotate(Capture(), 15000);
    ASSERT_TRUE(Enabled(ID_SETUP_WATERMARK_MOVE_ZERO));
    ASSERT_TRUE(Enabled(ID_SETUP_WATERMARK_ROTATE_ZERO));
    live->RunCommand(ID_SETUP_WATERMARK_MOVE_ZERO);
    live->RunCommand(ID_SETUP_WATERMARK_ROTATE_ZERO);
    EXPECT_EQ(velcor_water_move(Capture(), 0, 0), 0);
    EXPECT_EQ(velcor_water_rotate(Capture(), 0), 0);
    EXPECT_FALSE(Enabled(ID_SETUP_WATERMARK_MOVE_ZERO));
    EXPECT_FALSE(Enabled(ID_SETUP_WATERMARK_ROTATE_ZERO));
}

TEST_F(LiveFrameCommandsTest, DriverDialogsNeedAVideoClassSourceAndNoPendingCapture)
{
    // The driver is asked directly, and the two commands must agree with its answer.
    const bool dialogs = velcor_fdialog(Capture()) != 0;
    ASSERT_TRUE(dialogs); // a video-class camera has driver dialogs
    EXPECT_EQ(Enabled(ID_SETUP_VIDEO_PROPERTIES), dialogs);
    EXPECT_EQ(Enabled(ID_SETUP_VIDEO_FORMAT), dialogs);
    // A pending still capture alone blocks both dialogs; the camera and its source are unchanged.
    live->SetStillPending(true);
    EXPECT_FALSE(Enabled(ID_SETUP_VIDEO_PROPERTIES));
    EXPECT_FALSE(Enabled(ID_SETUP_VIDEO_FORMAT));
    live->SetStillPending(false);
}

} // namespace
