// Live focus stacking and live stitching in their own windows over a simulated
// camera opened through its real path, and the multi-image commands' rules.

#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraPane.h"
#include "camera/MarkerGeoPage.h"
#include "ui/ColorButton.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/focus/EdfView.h"
#include "compose/jobs/MultiImageCommands.h"
#include "compose/stitch/StitchView.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/EdfFrame.h"
#include "view/LiveCompositions.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/StitchFrame.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewGreyCalibration.h"
#include "view/ViewZoom.h"
#include "view/LiveViewPart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Variance of the Laplacian of the grey levels: larger for a sharper picture.
double LaplacianVariance(const PackedDib* image)
{
    // The picture must hold 24 bits a pixel, because the sampler below steps three bytes per
    // pixel. The sign of a DIB's height only tells the order of its rows, so the absolute value is
    // the row count.
    const int w = image->biWidth, h = std::abs(image->biHeight);
    auto grey = [&](int x, int y) {
        // Bytes lie in the order blue, green, red, hence the weight 0.114 on the first. The
        // weights add up to 1, so a white pixel of 255, 255, 255 gives grey 255.
        const std::uint8_t* p = DibRow(image, y) + 3 * x;
        return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    };
    double sum = 0, squares = 0;
    long n = 0;
    // The loops keep one pixel away from each border because the filter reads all four neighbours.
    // Stepping by 2 samples about a quarter of the pixels. The image must be at least 3 by 3: with
    // no sample n stays zero and the result is not a number.
    for (int y = 1; y < h - 1; y += 2)
        for (int x = 1; x < w - 1; x += 2) {
            const double l = grey(x - 1, y) + grey(x + 1, y) + grey(x, y - 1) + grey(x, y + 1) - 4 * grey(x, y);
            sum += l;
            squares += l * l;
            ++n;
        }
    // Variance as the mean of the squares less the square of the mean. Two samples of 4 and -4
    // have mean 0 and mean square 16, so the variance is 16; a flat picture gives 0.
    const double mean = sum / double(n);
    return squares / double(n) - mean * mean;
}

// Frames reach a stand-in of the library's feeds, which only counts them, so that
// the states and scores a test posts are the only ones.
std::atomic<int> g_stubFeeds{0};
// The signature has to match an entry of OlvoFeedTable, since tests assign this function straight
// into the table. It returns 0 and touches none of its arguments.
int StubFeed(void*, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, int)
{
    ++g_stubFeeds;
    return 0;
}

// The library's own feeds, each followed by a hold, so that a stop can come while
// a frame is being fed: a stop that did not wait for the feed would return first.
OlvoFeedTable g_libraryFeeds;
// Raised on the thread that feeds frames and read on the test's own thread, hence atomic.
std::atomic<bool> g_feedInside{false};
// A table entry is a plain function pointer and can carry no state, so the entry to forward to is
// a template argument and the library's table is a global. g_libraryFeeds must be filled before a
// wrapper is installed.
template <OlvoFrameFeed OlvoFeedTable::*Entry>
int HoldingFeed(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int reserved)
{
    g_feedInside = true;
    const int result = (g_libraryFeeds.*Entry)(object, a, b, c, d, reserved);
    // The flag stays up through this half second, which gives the test's thread time to see it and
    // to call the stop while the feed has not yet returned.
    QThread::msleep(500);
    g_feedInside = false;
    return result;
}

// What the replaced stop call was given. The -1 values mean that no call has come, and differ from
// the 0 and 1 the tests expect, so a stop that never happened cannot pass for one with either
// argument.
struct StopRecord
{
    int calls = 0;
    int keep = -1;
    int autoCrop = -1;
    bool returnPanorama = true;
};
StopRecord g_stop;
// Takes the place of the library's stop through SetStopCallForTest and ignores the stitch object.
// The 300 by 200 picture is a size the tests recognise in the document afterwards; with
// returnPanorama off it reports that there is none.
BITMAPINFOHEADER* RecordingStop(OstimarStitch, std::int32_t keep, std::int32_t autoCrop)
{
    ++g_stop.calls;
    g_stop.keep = keep;
    g_stop.autoCrop = autoCrop;
    if (!g_stop.returnPanorama)
        return nullptr;
    return reinterpret_cast<BITMAPINFOHEADER*>(DibCreate(300, 200, 24));
}

// The program with a camera of the camera SDK on a motorised stage: ten focus
// planes, and a field that moves 24 pixels a step.
class LiveCompositionTest : public OrdinaryProgramTest
{
protected:
    LiveCompositionTest()
    {
        // Google Test runs the constructor before SetUp, so the camera model and the settings of
        // the simulated stage are in place when the base class sets up.
        cameras.wrenloxModels = "SCM0800TS";
        qputenv("WRENLOX_FOCUS_FRAMES", "10");
        qputenv("WRENLOX_PAN_STEP", "24");
    }

    void SetUp() override
    {
        // The base class may skip the test or leave the program unstarted. The early return then
        // leaves main null and m_programFeeds empty, and TearDown tests both before using them.
        OrdinaryProgramTest::SetUp();
        if (!Program::Started() || IsSkipped())
            return;
        // On purpose: a test may put stand-ins in place of the library's feeds (the
        // program's are put back after it).
        m_programFeeds = theApp.ProcessingFeeds();
        // These globals and the two test switches outlive a single test, so leftovers of an
        // earlier one are cleared here.
        g_stubFeeds = 0;
        g_stop = StopRecord();
        CStitchView::SetStopCallForTest(nullptr);
        CEdfView::SetStartGrabFailsForTest(false);
        // Stored preferences also outlive a test. With the entries gone the views fall back to
        // their defaults, which the expectations rely on: corner 1 and an inset of 25 percent.
        for (const char* key : {"Pos", "Size", "Method", "Res"})
            AppProfile().DeleteEntry(QStringLiteral("EDF"), QString::fromLatin1(key));
        // Here the defaults matter for following, which is eager without a ScrollMode entry, and
        // for the stop, which crops without an AutoCrop entry.
        for (const char* key : {"ScrollMode", "AutoCrop", "Background", "Res"})
            AppProfile().DeleteEntry(QStringLiteral("Stitch"), QString::fromLatin1(key));

        main = &Program::MainFrame();
        main->resize(1400, 1000);
        // OpenCamera dereferences this list without a check of its own, so a missing list has to
        // end the test here.
        ASSERT_TRUE(theApp.Devices().List().has_value());
    }
    void TearDown() override
    {
        CStitchView::SetStopCallForTest(nullptr);
        CEdfView::SetStartGrabFailsForTest(false);
        if (main) {
            // subWindowList returns a list of its own, so closing children does not disturb the
            // loop. CloseWithoutCheck is used because the tests leave modified images behind.
            for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
                if (auto* frame = qobject_cast<CScopeFrame*>(child->widget()))
                    frame->CloseWithoutCheck();
            // Qt destroys an object given to deleteLater only when its DeferredDelete event is
            // delivered. Sending those events now gets rid of the closed windows before the base
            // class tears down.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        OrdinaryProgramTest::TearDown();
        // The feeds go back only after the windows are closed, so no view still running is
        // switched to another feed halfway.
        if (m_programFeeds)
            theApp.ProcessingFeeds() = *m_programFeeds;
        // OpenCamera overwrites this variable with the scene of the test; the next test has to
        // find the fixture's own value.
        qputenv("WRENLOX_SCENE", cameras.wrenloxScene);
    }

    static CVideoFrame* Live() { return Program::LiveWindow(); }

    // Opens the first camera of the SDK kind by its menu command and waits up to 15 seconds for a
    // picture. It returns false when the list holds no such device or no frame comes in time.
    bool OpenCamera(const char* scene)
    {
        qputenv("WRENLOX_SCENE", scene);
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].kind == VELCOR_KIND_CAMERA_SDK) {
                // Device commands are numbered in list order from ID_DEVICE_FIRST, so the device
                // at index 2 is opened by ID_DEVICE_FIRST + 2.
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil(
                    [] {
                        // The live window is looked up afresh on each poll, since it may not exist
                        // yet. The order of the tests matters: the window is checked before its
                        // handle, and the handle before the state is asked for.
                        CVideoFrame* live = Live();
                        if (!live || !live->CaptureHandle() || velcor_get_state(live->CaptureHandle()) != 1 ||
                            LivePicture().ImageWidth() <= 0 || !live->CanSnap())
                            return false;
                        // A first frame has arrived.
                        DibHandle frame(live->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, false));
                        return frame != nullptr;
                    },
                    15000);
            }
        return false;
    }
    // Whether the composition commands are enabled depends on the active child window, so tests
    // call this before they ask for a state or run a command from the live window.
    void ActivateLive()
    {
        for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
            if (child->widget() == Live())
                main->MdiClient()->setActiveSubWindow(child);
        ProcessEvents();
    }
    // Goes the way a user does: activate the live window, ask whether the command is enabled, run
    // it, find the new view. The command is a toggle, so call this only while no stacking runs;
    // otherwise it would stop the running one. Null means disabled or not started.
    CEdfView* StartEdf()
    {
        ActivateLive();
        if (!UpdateEdfCommand())
            return nullptr;
        Live()->RunCommand(ID_PROCESS_EDF);
        ProcessEvents();
        return LiveCompositions().edfFrame ? dynamic_cast<CEdfView*>(LiveCompositions().edfFrame->View()) : nullptr;
    }
    // The counterpart of StartEdf, with the same rule: OnStitchCommand is a toggle too, and
    // calling this during live stitching would end it.
    CStitchView* StartStitch()
    {
        ActivateLive();
        if (!StitchCommandEnabled())
            return nullptr;
        OnStitchCommand(main);
        ProcessEvents();
        return LiveCompositions().stitchFrame ? dynamic_cast<CStitchView*>(LiveCompositions().stitchFrame->View())
                                              : nullptr;
    }
    // Bit 0x800 is set while focus stacking runs and 0x400 while stitching does. Without a camera
    // pane nothing counts as busy.
    std::uint32_t Busy() const { return main->CameraPane() ? main->CameraPane()->BusyBits() : 0; }
    // Asks the view for the state of a menu item, as a menu would before it is shown. The check
    // mark is the return value and the enabled state comes back through the reference.
    static bool UpdateChecked(CScopeView* view, UINT id, bool& enabled)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        enabled = ui.IsEnabled();
        return ui.IsChecked();
    }
    // The buttons argument is the state after the event, so a release passes Qt::NoButton while a
    // press and a move pass Qt::LeftButton. sendEvent delivers at once, so the effect can be
    // checked on the next line.
    static void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Null until SetUp has got past its early return; TearDown relies on that.
    CMainFrame* main = nullptr;
    // The library's own feeds, as start-up installed them.
    std::optional<OlvoFeedTable> m_programFeeds;
    // Collects the texts of message boxes. Tests clear it just before the step they watch, or
    // boxes of earlier steps would be counted.
    MessageBoxRecorder boxes{IDNO};
};

} // namespace

// --- Pure rules --------------------------------------------------------------

TEST(LiveCompositionRules, InsetGeometryAndProfileValues)
{
    // The percentage falls by 5 for each index, from 40 at index 0 to 10 at index 6: index 3 gives
    // 40 - 3 * 5 = 25. Indices outside 0 to 6, here 7 and -1, fall back to 25.
    const int percents[] = {40, 35, 30, 25, 20, 15, 10, 25, 25};
    const int indices[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(CEdfView::InsetPercentForIndex(indices[i]), percents[i]) << indices[i];
    // Stored positions 1 to 4 are the corners themselves. 0 is taken as corner 1, while values out
    // of range, here 5 and -1, become corner 4.
    const int pos[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {-1, 4}};
    for (const auto& p : pos)
        EXPECT_EQ(CEdfView::CornerFromProfile(p[0]), p[1]) << p[0];

    // 800 x 600 client, 25 %, live 1280 x 960: 200 x 150.
    const QRect client(0, 0, 800, 600);
    // Corners are numbered 1 bottom left, 2 bottom right, 3 top left, 4 top right, and 0 is placed
    // like 1. The width is 800 * 25 / 100 = 200 and the height 200 * 960 / 1280 = 150, so the
    // right corners start at x = 600 and the bottom ones at y = 450.
    struct Row
    {
        int corner;
        QRect rect;
    } rows[] = {{1, QRect(0, 450, 200, 150)},
                {2, QRect(600, 450, 200, 150)},
                {3, QRect(0, 0, 200, 150)},
                {4, QRect(600, 0, 200, 150)},
                {0, QRect(0, 450, 200, 150)}};
    for (const Row& row : rows)
        EXPECT_EQ(CEdfView::InsetRectFor(row.corner, client, 25, 1280, 960), row.rect) << row.corner;
}

TEST(LiveCompositionRules, StitchModeFollowsTheModelFlags)
{
    // The deciding bit 0x10 lies in the upper half of the 64-bit flags. Mode 1 needs that bit, an
    // open handle, kind 1 and a clear bit 0x4. The low bits 0x3 make no difference, and 0x20 in
    // the upper half does not stand in for 0x10.
    constexpr std::uint64_t second10 = std::uint64_t(0x10) << 32;
    struct Row
    {
        bool handle;
        int kind;
        std::uint64_t flags;
        int mode;
    } rows[] = {
        {true, 1, second10, 1},          {true, 1, second10 | 0x4, 0}, {true, 1, 0, 0},
        {true, 1, second10 | 0x3, 1},    {false, 1, second10, 0},      {true, 2, second10, 0},
        {true, 1, std::uint64_t(0x20) << 32, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StitchModeFor(row.handle, row.kind, row.flags), row.mode) << std::hex << row.flags;
}

TEST(LiveCompositionRules, FollowingPerAxis)
{
    // One axis at a time. Centring puts the middle of the frame in the middle of the window: 500 +
    // 100 / 2 - 400 / 2 = 350. Lazy following keeps scroll 300, since the window then shows 300 to
    // 700 and the frame covers 500 to 600; from scroll 0 or 600 the frame is out of view.
    struct Row
    {
        int scroll, client, canvas, frame, position;
        bool eager;
        int expected;
    } rows[] = {
        {50, 1000, 800, 100, 300, true, 0},     // the window holds the whole canvas
        {50, 100, 800, 200, 300, true, 50},     // the frame is larger than the window
        {0, 400, 2000, 100, 500, true, 350},    // eager: centred
        {300, 400, 2000, 100, 500, false, 300}, // lazy: still in view
        {0, 400, 2000, 100, 500, false, 350},   // lazy: left the view, centred
        {600, 400, 2000, 100, 500, false, 350}, // lazy: left at the top
    };
    for (const Row& r : rows)
        EXPECT_EQ(FollowPosition(r.scroll, r.client, r.canvas, r.frame, r.position, r.eager), r.expected)
            << r.scroll << " " << r.position;

    // A window of 1000 is larger than the canvas of 400, so the span is the whole canvas, whatever
    // the scroll position says.
    EXPECT_EQ(VisibleCanvasSpan(10, 1000, 400, 1, 1).start, 0);
    EXPECT_EQ(VisibleCanvasSpan(10, 1000, 400, 1, 1).length, 400);
    // At a zoom of 1/2 a window pixel covers two canvas pixels: scroll 200 starts at 400 and a
    // window of 300 spans 600.
    EXPECT_EQ(VisibleCanvasSpan(200, 300, 1000, 1, 2).start, 400);
    EXPECT_EQ(VisibleCanvasSpan(200, 300, 1000, 1, 2).length, 600);
    // Past the canvas edge it is shifted back.
    EXPECT_EQ(VisibleCanvasSpan(450, 300, 1000, 1, 2).start, 400);
}

TEST(LiveCompositionRules, BrowserCommandRules)
{
    // Items are all 64 by 48, so in these cases only selection, bit depth, palette and the second
    // argument decide.
    auto item = [](const char* path, bool selected, int bits, bool grey = false, int order = 0) {
        BrowserItem i;
        i.path = QString::fromLatin1(path);
        i.selected = selected;
        i.width = 64;
        i.height = 48;
        i.bits = bits;
        i.greyPalette = grey;
        i.selectionOrder = order;
        return i;
    };
    BrowserItems one{item("/a.png", true, 24), item("/b.png", false, 24), item("/c.png", false, 24)};
    one[2].shortcutTarget = QStringLiteral("/real/c.png");
    // One selected: every file; shortcuts by their targets.
    EXPECT_EQ(BrowserPaths(one), (QStringList{"/a.png", "/b.png", "/real/c.png"}));
    // Exactly one selected item keeps the command off, although all three files have 24 bits. With
    // two selected only those two count, so the 8-bit item between them does not matter. With none
    // selected each item counts, which is why a single 48-bit one turns the command off.
    EXPECT_FALSE(BrowserEdfEnabled(one));
    BrowserItems two{item("/a.png", true, 24), item("/b.png", false, 8), item("/c.png", true, 24)};
    EXPECT_EQ(BrowserPaths(two), (QStringList{"/a.png", "/c.png"}));
    EXPECT_TRUE(BrowserEdfEnabled(two));
    two[2].bits = 8;
    EXPECT_FALSE(BrowserEdfEnabled(two));
    BrowserItems none{item("/a.png", false, 24), item("/b.png", false, 24)};
    EXPECT_TRUE(BrowserEdfEnabled(none));
    none[1].bits = 48;
    EXPECT_FALSE(BrowserEdfEnabled(none));
    // Stacking needs at least two pictures, so a lone item is refused even at the right depth.
    EXPECT_FALSE(BrowserEdfEnabled({item("/a.png", false, 24)}));

    // Composite: 8-bit items need the grey palette; the selection must be of one size.
    BrowserItems grey{item("/a.png", true, 8, true), item("/b.png", true, 8, true)};
    EXPECT_TRUE(BrowserColorCompositeEnabled(grey, true));
    // The second argument can turn the command off by itself: the same items were accepted a line
    // earlier.
    EXPECT_FALSE(BrowserColorCompositeEnabled(grey, false));
    grey[1].greyPalette = false;
    EXPECT_FALSE(BrowserColorCompositeEnabled(grey, true));

    // Images that agree on a resolution yield it. 2.5 and 3.0 do not agree, and the answer is then
    // 0 rather than either of them.
    OpenImageRefs same{{nullptr, {}, nullptr, 2.5}, {nullptr, {}, nullptr, 2.5}};
    EXPECT_DOUBLE_EQ(CommonResolution(same), 2.5);
    same[1].resolution = 3.0;
    EXPECT_DOUBLE_EQ(CommonResolution(same), 0.0);
}

// --- Focus stacking ------------------------------------------------------------

TEST_F(LiveCompositionTest, FocusStackingStacksDragsFreezesAndStops)
{
    ASSERT_TRUE(OpenCamera("focus"));
    const int w = LivePicture().ImageWidth(), h = LivePicture().ImageHeight();
    // Single frames of the sweep, for the sharpness to beat.
    std::vector<double> singles;
    for (int i = 0; i < 4; ++i) {
        DibHandle frame(Live()->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, false));
        ASSERT_TRUE(frame);
        singles.push_back(LaplacianVariance(frame.get()));
        // The pause leaves time for new frames, so the four samples need not show the same focus
        // plane.
        QThread::msleep(120);
    }

    CEdfView* view = StartEdf();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsLiveMode());
    EXPECT_EQ(view->Kind(), ViewKindLiveEdf);
    EXPECT_TRUE(view->Document()->Path().startsWith(parlo_string(QStringLiteral("ids_edf"))));
    EXPECT_TRUE(Busy() & 0x800);
    EXPECT_FALSE(view->HasImage()); // while live
    EXPECT_EQ(view->Corner(), 1);
    EXPECT_EQ(view->InsetPercent(), 25);
    const QSize client = view->viewport()->size();
    EXPECT_EQ(view->InsetRect(1).width(), client.width() * 25 / 100);
    // QRect::bottom is the last row inside the rectangle, so an inset flush with the lower edge
    // ends at height - 1.
    EXPECT_EQ(view->InsetRect(1).bottom(), client.height() - 1);
    // Stitching cannot start beside it.
    EXPECT_FALSE(StitchCommandEnabled());

    // A whole sweep and a bit.
    ASSERT_TRUE(WaitUntil([view] { return view->FedFrames() >= 24; }, 30000));
    ProcessEvents();

    // Dragging to the top right.
    QWidget* port = view->viewport();
    // A press inside the inset starts the drag, and HotCorner then names the corner the inset
    // would go to. Corner itself changes only on release.
    Mouse(port, QEvent::MouseButtonPress, view->InsetRect(1).center(), Qt::LeftButton);
    EXPECT_TRUE(view->IsDragging());
    EXPECT_EQ(view->HotCorner(), 1);
    Mouse(port, QEvent::MouseMove, QPoint(client.width() / 2, client.height() / 2), Qt::LeftButton);
    EXPECT_EQ(view->HotCorner(), 1); // the middle keeps the corner as the target
    Mouse(port, QEvent::MouseMove, view->InsetRect(4).center(), Qt::LeftButton);
    EXPECT_EQ(view->HotCorner(), 4);
    // A key cancels.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(view, &key);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(view->Corner(), 1);
    // Released over the middle: unchanged.
    Mouse(port, QEvent::MouseButtonPress, view->InsetRect(1).center(), Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, QPoint(client.width() / 2, client.height() / 2), Qt::LeftButton);
    Mouse(port, QEvent::MouseButtonRelease, QPoint(client.width() / 2, client.height() / 2), Qt::NoButton);
    EXPECT_EQ(view->Corner(), 1);
    // Released in the top right.
    Mouse(port, QEvent::MouseButtonPress, view->InsetRect(1).center(), Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, view->InsetRect(4).center(), Qt::LeftButton);
    Mouse(port, QEvent::MouseButtonRelease, view->InsetRect(4).center(), Qt::NoButton);
    EXPECT_EQ(view->Corner(), 4);
    EXPECT_EQ(view->HotCorner(), 0);

    // The preferences change the inset size: at once.
    AppProfile().WriteInt(QStringLiteral("EDF"), QStringLiteral("Size"), 0);
    PostMessage(view, wm::EdfInsetChanged);
    ProcessEvents();
    EXPECT_EQ(view->InsetRect(4).width(), client.width() * 40 / 100);

    // Freeze: no frame is fed, the item is checked.
    bool enabled = false;
    EXPECT_FALSE(UpdateChecked(view, ID_SETUP_FREEZE, enabled));
    EXPECT_TRUE(enabled);
    view->RunCommand(ID_SETUP_FREEZE);
    EXPECT_TRUE(UpdateChecked(view, ID_SETUP_FREEZE, enabled));
    // A frame already past the check when the freeze came is still counted.
    ASSERT_TRUE(WaitUntil([view] { return view->FeedsRunning() == 0; }, 10000));
    // The count is read only once no feed is running; read earlier, a late frame could raise it
    // and fail the comparison below.
    const unsigned frozenAt = view->FedFrames();
    QThread::msleep(400);
    ProcessEvents();
    EXPECT_EQ(view->FedFrames(), frozenAt);
    view->RunCommand(ID_SETUP_FREEZE);
    // Releasing the freeze has to bring at least three more frames, which shows a steady flow and
    // not one leftover frame.
    ASSERT_TRUE(WaitUntil([view, frozenAt] { return view->FedFrames() > frozenAt + 2; }, 10000));
    ProcessEvents();

    // The command again stops, keeping the stacked picture.
    ActivateLive();
    ASSERT_TRUE(UpdateEdfCommand());
    // The stop takes effect within the command, so the next lines check it without processing
    // events. The window is no longer registered as the live one but stays open with its picture,
    // and view remains valid.
    Live()->RunCommand(ID_PROCESS_EDF);
    EXPECT_FALSE(view->IsLiveMode());
    EXPECT_EQ(LiveCompositions().edfFrame, nullptr);
    EXPECT_FALSE(Busy() & 0x800);
    ASSERT_TRUE(view->HasImage());
    EXPECT_EQ(view->Document()->Image()->biWidth, w);
    EXPECT_EQ(std::abs(view->Document()->Image()->biHeight), h);
    // The result exists only in memory, so it is marked as modified.
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("EDF"), QStringLiteral("Pos"), 0), 4);
    // After the stop the freeze item reads as checked and is disabled, so the view cannot be set
    // running again from it.
    EXPECT_TRUE(UpdateChecked(view, ID_SETUP_FREEZE, enabled));
    EXPECT_FALSE(enabled);
    // Each part of the stacked picture should come from its sharpest plane, so it must beat every
    // one of the single frames taken earlier.
    const double stacked = LaplacianVariance(view->Document()->Image());
    for (double single : singles)
        EXPECT_GT(stacked, single);
}

TEST_F(LiveCompositionTest, FocusStackingErrorsBlackStartAndClosing)
{
    // Set before the camera opens and the mode starts, so no frame of this test reaches the
    // library's own stacking.
    theApp.ProcessingFeeds().edf = &StubFeed;
    ASSERT_TRUE(OpenCamera("still"));
    CEdfView::SetStartGrabFailsForTest(true);
    CEdfView* view = StartEdf();
    ASSERT_NE(view, nullptr);
    // A failed start grab: black at the live size.
    ASSERT_NE(view->Document()->Image(), nullptr);
    EXPECT_EQ(view->Document()->Image()->biWidth, LivePicture().ImageWidth());
    EXPECT_EQ(view->Document()->Image()->biBitCount, 24);
    EXPECT_EQ(DibBits(view->Document()->Image())[0], 0);
    ASSERT_TRUE(WaitUntil([view] { return view->FedFrames() > 0; }, 10000));

    // The close question pauses the feeding; Cancel keeps the window and feeds again.
    bool acceptingDuringQuestion = true;
    // The handler runs inside close(), so it sees the view while the question is open. The flag
    // starts as true: if the question never came, the check below would fail.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest&) {
        acceptingDuringQuestion = view->IsAccepting();
        return IDCANCEL;
    });
    LiveCompositions().edfFrame->close();
    SetMessageBoxHandler(previous);
    EXPECT_FALSE(acceptingDuringQuestion);
    EXPECT_TRUE(view->IsAccepting());
    ASSERT_NE(LiveCompositions().edfFrame, nullptr);

    // An error of the library: the mode stops keeping the image; later news is ignored.
    boxes.Clear();
    // A failure of the library reaches the view as a posted message with the code as its argument.
    // The test posts one itself, and exactly one box has to follow.
    PostMessage(view, wm::EdfError, 2);
    ProcessEvents();
    EXPECT_FALSE(view->IsLiveMode());
    EXPECT_TRUE(view->HasImage());
    ASSERT_EQ(boxes.Texts().size(), 1);
    boxes.Clear();
    // Messages queued before a stop can still arrive after it. The stopped view has to drop them,
    // without another box and without turning live again.
    PostMessage(view, wm::EdfError, 1);
    PostMessage(view, wm::LiveDataReady);
    ProcessEvents();
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Another start, and the live window closes: the mode stops, the image stays.
    CEdfView::SetStartGrabFailsForTest(false);
    // The first view stays open as an ordinary image window, so the new start has to make a view
    // of its own.
    CEdfView* second = StartEdf();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, view);
    Live()->CloseWithoutCheck();
    ProcessEvents();
    // Delivers the deferred deletion of the live window, so the checks below hold with that window
    // really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second->IsLiveMode());
    EXPECT_TRUE(second->HasImage());
    EXPECT_FALSE(Busy() & 0x800);
}

TEST_F(LiveCompositionTest, FocusStackingErrorCodeOtherThanMemoryShowsTheGenericText)
{
    theApp.ProcessingFeeds().edf = &StubFeed;
    ASSERT_TRUE(OpenCamera("still"));
    CEdfView* view = StartEdf();
    ASSERT_NE(view, nullptr);
    boxes.Clear();
    PostMessage(view, wm::EdfError, 1);
    ProcessEvents();
    // Comparing the whole list checks the text and also that only one box appeared.
    EXPECT_EQ(boxes.Texts(), QStringList{parlo_string(QStringLiteral("ids_errgeneric"))});
}

TEST_F(LiveCompositionTest, StoppingWhileAFrameIsFedWaitsForTheFeed)
{
    // The copy has to be taken before the wrappers go in. Taken afterwards, the table would hold
    // the wrappers themselves and HoldingFeed would call itself without end.
    g_libraryFeeds = theApp.ProcessingFeeds();
    theApp.ProcessingFeeds().edf = &HoldingFeed<&OlvoFeedTable::edf>;
    theApp.ProcessingFeeds().stitch = &HoldingFeed<&OlvoFeedTable::stitch>;
    ASSERT_TRUE(OpenCamera("still"));
    // Both modes go through the same steps, so each row holds only how to start and how to stop
    // it; the loop needs no more than the shared view interface.
    struct Mode
    {
        const char* name;
        std::function<ILiveCompositionView*()> start;
        std::function<void()> stop;
    } modes[] = {
        {"focus stacking", [this] { return StartEdf(); }, [this] { Live()->RunCommand(ID_PROCESS_EDF); }},
        {"stitching", [this] { return StartStitch(); }, [this] { OnStitchCommand(main); }},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        ILiveCompositionView* view = mode.start();
        ASSERT_NE(view, nullptr);
        ActivateLive();
        ASSERT_TRUE(WaitUntil([] { return g_feedInside.load(); }, 20000));
        // Sampled right before the stop. If no feed were running at that moment, the check after
        // the stop would prove nothing, so this is expected to be true as well.
        const bool insideAtStop = g_feedInside.load();
        mode.stop();
        EXPECT_TRUE(insideAtStop);
        // The flag falls only at the end of the hold, so finding it down right after the stop
        // shows that the stop waited for the feed.
        EXPECT_FALSE(g_feedInside.load());
        EXPECT_FALSE(view->IsLiveMode());
        // 0xC00 is 0x400 and 0x800 together, which covers both modes with one check.
        EXPECT_FALSE(Busy() & 0xC00);
        ProcessEvents();
    }
}

// --- Stitching -------------------------------------------------------------------

TEST_F(LiveCompositionTest, StitchingCanvasOutlineScoreFollowingAndStop)
{
    theApp.ProcessingFeeds().stitch = &StubFeed;
    ASSERT_TRUE(OpenCamera("still"));
    const int w = LivePicture().ImageWidth(), h = LivePicture().ImageHeight();
    CStitchView* view = StartStitch();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Document()->Path().startsWith(parlo_string(QStringLiteral("ids_stitch"))));
    EXPECT_TRUE(Busy() & 0x400);
    // The canvas starts at four times the live picture each way, with the frame's corner at its
    // middle. A live picture of 1280 by 960 would give a canvas of 5120 by 3840 and a frame at
    // 2560, 1920.
    EXPECT_EQ(view->CanvasWidth(), 4 * w);
    EXPECT_EQ(view->CanvasHeight(), 4 * h);
    EXPECT_EQ(view->FrameX(), 2 * w);
    EXPECT_EQ(view->FrameY(), 2 * h);
    EXPECT_FALSE(view->HasImage());
    // The document already has an image header of the canvas size although HasImage says no: while
    // live it only describes the canvas.
    ASSERT_NE(view->Document()->Image(), nullptr);
    EXPECT_EQ(view->Document()->Image()->biWidth, 4 * w);
    ASSERT_TRUE(WaitUntil([] { return g_stubFeeds.load() > 0; }, 10000));
    ActivateLive();
    EXPECT_FALSE(UpdateEdfCommand()); // focus stacking cannot start beside it
    main->MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->Frame()->parentWidget()));
    ProcessEvents();

    // Delivers a result the way the library's news arrives. The record is taken by value, so the
    // caller can change its own copy between posts, and the events are processed before returning
    // so that checks can follow directly.
    auto post = [view](StitchResultRecord r) {
        PostMessage(view, wm::LiveDataReady, 0, 0, MakeBlock(r));
        ProcessEvents();
    };
    // A zoom that leaves the canvas larger than the window.
    view->Zooming().SetRatio(1, 2);
    ProcessEvents();
    StitchResultRecord r{4 * w, 4 * h, 0, 2 * w, 2 * h, 1, 87.5f, 1, 0};
    post(r);
    EXPECT_EQ(view->State(), 1);
    EXPECT_FLOAT_EQ(view->Score(), 87.5f);
    EXPECT_EQ(main->StitchIconState(), 1);

    // Outline colours, probed on the picture.
    struct Colour
    {
        int state;
        QRgb rgb;
    } colours[] = {{1, qRgb(0, 255, 0)}, {2, qRgb(255, 255, 0)}, {4, qRgb(255, 255, 0)}, {3, qRgb(255, 0, 0)}};
    for (const Colour& c : colours) {
        r.state = c.state;
        post(r);
        const QImage shot = view->viewport()->grab().toImage();
        // LiveRect is in coordinates of the zoomed picture. Taking off the scroll position and
        // adding the origin of the display area turns it into viewport coordinates, which the
        // grabbed image uses.
        const QRect live = view->LiveRect().translated(-view->ScrollPosition() + view->GetImageDisplayRect().topLeft());
        // The outline is drawn just outside the live rectangle, so the probe sits one pixel above
        // the middle of its top edge.
        const QPoint probe(live.center().x(), live.top() - 1);
        ASSERT_TRUE(shot.rect().contains(probe));
        // The mask drops the alpha byte, leaving only the colour to compare.
        EXPECT_EQ(shot.pixel(probe) & 0xFFFFFF, c.rgb & 0xFFFFFF) << c.state;
    }

    // Eager following: a move of more than 16 canvas pixels re-centres.
    const QPoint before = view->ScrollPosition();
    // 10 pixels are within the 16 that are tolerated, so the view stays. The next move to 40 is
    // over the limit, whether counted from the start or from this step.
    r.frameX = 2 * w + 10;
    post(r);
    EXPECT_EQ(view->ScrollPosition(), before);
    r.frameX = 2 * w + 40;
    post(r);
    EXPECT_NE(view->ScrollPosition().x(), before.x());
    // A zoom reads the display buffer again.
    view->viewport()->grab();
    const int reads = view->BufferReads();
    view->Zooming().SetRatio(1, 3);
    view->viewport()->grab();
    EXPECT_GT(view->BufferReads(), reads);
    view->Zooming().SetRatio(1, 2);
    ProcessEvents();

    // Freeze stops following.
    view->RunCommand(ID_SETUP_FREEZE);
    const QPoint frozen = view->ScrollPosition();
    r.frameX = 2 * w + 400;
    // A move of this size would re-centre a running view, so an unchanged position shows that the
    // freeze holds.
    post(r);
    EXPECT_EQ(view->ScrollPosition(), frozen);
    view->RunCommand(ID_SETUP_FREEZE);

    // Lazy following: only when the frame leaves the view.
    AppProfile().WriteInt(QStringLiteral("Stitch"), QStringLiteral("ScrollMode"), 0);
    r.frameX += 2;
    post(r); // re-centres (the frame moved while frozen)
    const QPoint lazy = view->ScrollPosition();
    // 20 pixels would re-centre under eager following, which tolerates 16, but the frame is still
    // in view, so only lazy following leaves the position alone.
    r.frameX += 20;
    post(r);
    EXPECT_EQ(view->ScrollPosition(), lazy);
    r.frameX = 20;
    post(r);
    EXPECT_LT(view->ScrollPosition().x(), lazy.x());

    // Library status 3: the expansion text; a resize grows the canvas description.
    r.resized = 1;
    r.canvasWidth = 5 * w;
    post(r);
    EXPECT_EQ(view->Document()->Image()->biWidth, 5 * w);
    EXPECT_EQ(view->CanvasWidth(), 5 * w);

    // The command again stops, keeping the panorama with the capture DPI.
    AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CaptureDPI"), 300);
    // Put in just before the stop, so the panorama comes from RecordingStop and its arguments can
    // be checked.
    CStitchView::SetStopCallForTest(&RecordingStop);
    ActivateLive();
    OnStitchCommand(main);
    ProcessEvents();
    EXPECT_EQ(g_stop.calls, 1);
    // The command stops with keep set. AutoCrop was deleted in SetUp, so the 1 below is its
    // default.
    EXPECT_EQ(g_stop.keep, 1);
    EXPECT_EQ(g_stop.autoCrop, 1);
    EXPECT_FALSE(view->IsLiveMode());
    EXPECT_FALSE(Busy() & 0x400);
    ASSERT_TRUE(view->HasImage());
    EXPECT_EQ(view->Document()->Image()->biWidth, 300);
    EXPECT_EQ(view->Document()->Image()->biXPelsPerMeter, 300);
    EXPECT_EQ(view->Document()->Image()->biYPelsPerMeter, 300);
    const UndoHistory& history = view->Document()->Undo();
    // The history begins with the finished panorama as a single entry labelled as an opened
    // picture; nothing from the live phase can be undone.
    ASSERT_EQ(history.Entries().size(), 1u);
    EXPECT_EQ(history.Entries().front().label, parlo_string(QStringLiteral("ids_open")));
    // SetUp does not clear this entry, so the test has to remove it itself.
    AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("CaptureDPI"));
}

TEST_F(LiveCompositionTest, StitchingStopsOnLibraryCodesAndByItsWindows)
{
    theApp.ProcessingFeeds().stitch = &StubFeed;
    ASSERT_TRUE(OpenCamera("still"));
    CStitchView::SetStopCallForTest(&RecordingStop);
    AppProfile().WriteInt(QStringLiteral("Stitch"), QStringLiteral("AutoCrop"), 0);
    // Codes 2 and 4 both lead to the memory text, and 1 to the generic one.
    struct Row
    {
        int code;
        const char* key;
    } rows[] = {{1, "ids_errgeneric"}, {2, "ids_memoryx86"}, {4, "ids_memoryx86"}};
    for (const Row& row : rows) {
        CStitchView* view = StartStitch();
        ASSERT_NE(view, nullptr) << row.code;
        boxes.Clear();
        // Reset after the start, so the record holds only the stop that the error causes. The stop
        // keeps the panorama, and the AutoCrop entry of 0 reaches the library call.
        g_stop = StopRecord();
        PostMessage(view, wm::StitchError, WPARAM(row.code));
        ProcessEvents();
        EXPECT_FALSE(view->IsLiveMode());
        EXPECT_EQ(g_stop.keep, 1);
        EXPECT_EQ(g_stop.autoCrop, 0);
        EXPECT_TRUE(view->HasImage());
        EXPECT_EQ(boxes.Texts(), QStringList{parlo_string(QString::fromLatin1(row.key))}) << row.code;
        // Later news is ignored.
        PostMessage(view, wm::StitchError, 1);
        ProcessEvents();
        EXPECT_EQ(boxes.Texts().size(), 1);
        // A stopped window stays open with its picture, so it is closed here and its deletion
        // delivered before the next row starts.
        view->Frame()->CloseWithoutCheck();
        ProcessEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A kept stop without a panorama leaves no image, not the pixel-less canvas.
    g_stop = StopRecord();
    // Set after the reset, because a fresh StopRecord returns a panorama again.
    g_stop.returnPanorama = false;
    CStitchView* empty = StartStitch();
    ASSERT_NE(empty, nullptr);
    OnStitchCommand(main);
    EXPECT_FALSE(empty->IsLiveMode());
    EXPECT_EQ(empty->Document()->Image(), nullptr);
    EXPECT_FALSE(empty->HasImage());
    g_stop.returnPanorama = true;

    // Closing the stitch window stops without keeping.
    CStitchView* closing = StartStitch();
    ASSERT_NE(closing, nullptr);
    // Reset once stitching runs, so the single call counted below is the one made by closing the
    // window.
    g_stop = StopRecord();
    closing->Frame()->CloseWithoutCheck();
    ProcessEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_stop.calls, 1);
    EXPECT_EQ(g_stop.keep, 0);
    EXPECT_EQ(LiveCompositions().stitchFrame, nullptr);

    // Closing the live window keeps.
    CStitchView* kept = StartStitch();
    ASSERT_NE(kept, nullptr);
    g_stop = StopRecord();
    // The stitch window itself survives the closing of its source, so kept can still be examined
    // after the deferred deletions.
    Live()->CloseWithoutCheck();
    ProcessEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_stop.keep, 1);
    EXPECT_TRUE(kept->HasImage());
    AppProfile().DeleteEntry(QStringLiteral("Stitch"), QStringLiteral("AutoCrop"));
}

// The one stitching test that runs on the library's own feed without a hold or posted records: the
// scene moves 24 pixels a step until the frame needs more room than the first canvas offers.
TEST_F(LiveCompositionTest, StitchingGrowsTheCanvasAsTheStageMoves)
{
    ASSERT_TRUE(OpenCamera("pan"));
    CStitchView* view = StartStitch();
    ASSERT_NE(view, nullptr);
    const int width = view->CanvasWidth(), height = view->CanvasHeight();
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The view learns of a new canvas size through posted messages, so the condition
            // handles events itself before it looks. Growth along either axis is enough, and the
            // wait ends after 40 seconds.
            ProcessEvents();
            return view->CanvasWidth() > width || view->CanvasHeight() > height;
        },
        40000))
        << view->State() << " " << view->FrameX() << "," << view->FrameY();
    EXPECT_GT(view->FedFrames(), 0u);
}

// --- Commands over open images ---------------------------------------------------

TEST_F(LiveCompositionTest, EnableRulesOverOpenImages)
{
    // Opens a 40 by 30 picture in its own window; a test varies only depth, captured state and
    // resolution.
    auto open = [this](int bits, bool captured, double resolution) {
        DibHandle image(DibCreate(40, 30, bits));
        return theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, captured, resolution, true, 0, 0, QString());
    };
    EXPECT_FALSE(UpdateEdfCommand());
    ASSERT_NE(open(24, true, 2.0), nullptr);
    EXPECT_FALSE(UpdateEdfCommand());
    ASSERT_NE(open(8, true, 2.0), nullptr);
    EXPECT_FALSE(UpdateEdfCommand()); // one 24-bit image
    EXPECT_FALSE(StitchCommandEnabled()); // the first fixes 24 bits
    ASSERT_NE(open(24, false, 3.0), nullptr);
    // Two 24-bit images are now open. The 8-bit one between them does not stand in the way, nor do
    // the different resolution and captured state of the last.
    EXPECT_TRUE(UpdateEdfCommand());
    EXPECT_TRUE(StitchCommandEnabled());
    EXPECT_TRUE(HdrCommandEnabled());

    // The live window active: EDF and stitching exclude each other.
    theApp.ProcessingFeeds() = OlvoFeedTable{&StubFeed, &StubFeed};
    ASSERT_TRUE(OpenCamera("still"));
    ActivateLive();
    EXPECT_TRUE(UpdateEdfCommand());
    EXPECT_TRUE(StitchCommandEnabled());
    ASSERT_NE(StartStitch(), nullptr);
    ActivateLive();
    EXPECT_FALSE(UpdateEdfCommand());
    Live()->RunCommand(ID_PROCESS_EDF); // does nothing
    EXPECT_EQ(LiveCompositions().edfFrame, nullptr);
    OnStitchCommand(main); // stops
    ActivateLive();
    ASSERT_NE(StartEdf(), nullptr);
    ActivateLive();
    // The same command ends a running stacking, so it must stay enabled, while stitching is
    // refused for as long as that lasts.
    EXPECT_TRUE(UpdateEdfCommand()); // to stop it
    EXPECT_TRUE(StitchCommandEnabled() == false);
}

TEST_F(LiveCompositionTest, BrowserCompositeOpensInSelectionOrderAndStopsAtAFailure)
{
    auto item = [](const char* path, int order) {
        BrowserItem i;
        i.path = QString::fromLatin1(path);
        i.selected = true;
        i.width = 40;
        i.height = 30;
        i.bits = 24;
        i.selectionOrder = order;
        return i;
    };
    const BrowserItems items{item("/a.png", 2), item("/b.png", 1), item("/c.png", 3), item("/d.png", 0)};
    QStringList asked;
    std::vector<CScopeView*> views;
    // The callback takes the place of opening a file, so the paths need not exist. It notes each
    // request and refuses /c.png, so /d.png is never asked for.
    BrowserColorComposite(items, true, [&](const QString& path) -> CScopeView* {
        asked.push_back(path);
        if (path == QStringLiteral("/c.png"))
            return nullptr;
        DibHandle image(DibCreate(40, 30, 24));
        CScopeView* view =
            theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, QString());
        views.push_back(view);
        return view;
    }, main, theApp.Composites());
    // The failure ends the opening; the windows opened stay and compose.
    EXPECT_EQ(asked, (QStringList{"/a.png", "/b.png", "/c.png"}));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_NE(Program::App().Composites().Files().Window(), nullptr);
    // Images taken into a composite are locked; the two opened before the failure have to be.
    for (CScopeView* view : views)
        EXPECT_NE(view->Document()->Locked(), 0);
    if (QWidget* window = Program::App().Composites().Files().Window())
        window->close();
    ProcessEvents();
}

TEST_F(LiveCompositionTest, OverlayMessagePassesTheMarkersToTheSource)
{
    ASSERT_TRUE(OpenCamera("still"));
    HVELCOR handle = Live()->CaptureHandle();
    // The marker settings are shared by the whole program, so the old ones are kept and put back
    // at the end.
    MarkerGeo saved{};
    marker_get_geo(&saved);
    MarkerGeo geo = saved;
    geo.type = 1;
    geo.size1 = geo.size2 = 10;
    geo.offsetX = 0;
    marker_set_geo(&geo);
    SendMessage(Live(), wm::VideoOverlaySettings, 1);
    // A move by 0, 0 is used here just to read the marker's position from the source. SendMessage
    // returns only after the window has handled it, so the new settings have arrived.
    const std::int64_t centred = velcor_markergeo_move(handle, 0, 0);
    geo.offsetX = 20;
    marker_set_geo(&geo);
    SendMessage(Live(), wm::VideoOverlaySettings, 1);
    // Only the horizontal offset changed between the two readings, so a different position shows
    // that the message carried the new offset to the source.
    EXPECT_NE(velcor_markergeo_move(handle, 0, 0), centred);
    marker_set_geo(&saved);
}

// Pure red pixels of an RGB24 frame within `radius` of its centre.
int RedPixelsNearCentre(const PackedDib* frame, int radius)
{
    // The square has 2 * radius + 1 pixels a side: radius 12 looks at 25 by 25 = 625. Nothing is
    // clipped, so the frame must be larger than that, with 24 bits a pixel.
    const int w = frame->biWidth, h = std::abs(frame->biHeight);
    int count = 0;
    for (int y = h / 2 - radius; y <= h / 2 + radius; ++y)
        for (int x = w / 2 - radius; x <= w / 2 + radius; ++x) {
            const std::uint8_t* p = DibRow(frame, y) + 3 * x;
            // Bytes are blue, green, red. The thresholds leave room for slight colour shifts, and
            // the comparison adds 1 or 0 to the count.
            count += p[2] > 200 && p[1] < 60 && p[0] < 60;
        }
    return count;
}

TEST_F(LiveCompositionTest, MarkerPageAppliedShowsTheCrossInTheNextFrames)
{
    ASSERT_TRUE(OpenCamera("still"));
    MarkerGeo saved{};
    marker_get_geo(&saved);
    const std::int32_t savedAfter = marker_get_captureafter();
    MarkerGeo none = saved;
    // The marker is switched off first, so the frame grabbed as a baseline cannot already show a
    // cross from earlier settings.
    none.type = 0;
    marker_set_geo(&none);
    SendMessage(Live(), wm::VideoOverlaySettings, 1);
    marker_set_captureafter(1);
    const auto grab = [] { return DibHandle(Live()->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, false)); };
    DibHandle before = grab();
    ASSERT_TRUE(before);

    CMarkerGeoPage page([this]() -> QWidget* { return main; });
    page.OnSetActive();
    page.TypeList()->setCurrentIndex(1);
    page.SizeEdit(0)->setText(QStringLiteral("20"));
    page.SizeEdit(1)->setText(QStringLiteral("20"));
    page.OffsetXEdit()->setText(QStringLiteral("0"));
    page.OffsetYEdit()->setText(QStringLiteral("0"));
    page.ColorButton()->SetColor(kAutomaticColor);
    ASSERT_TRUE(page.OnApply());
    ProcessEvents(); // the main frame hands the marker to the live window
    int red = 0;
    // Frames already on their way may lack the marker, so the test polls for up to 5 seconds. A
    // grab that returns nothing counts as no red.
    EXPECT_TRUE(WaitUntil(
        [&] {
            DibHandle frame = grab();
            red = frame ? RedPixelsNearCentre(frame.get(), 12) : 0;
            return red > 20;
        },
        5000));
    // The baseline must hold almost no red at the centre; otherwise the red found above could
    // belong to the scene and not to the cross.
    EXPECT_LT(RedPixelsNearCentre(before.get(), 12), 3);
    // Optional: a picture of the live window is saved when the variable names a file. The result
    // of the test does not depend on it.
    if (const QByteArray shot = qgetenv("NORVANE_OVERLAY_SHOT"); !shot.isEmpty())
        Live()->grab().save(QString::fromLocal8Bit(shot));
    marker_set_captureafter(savedAfter);
    marker_set_geo(&saved);
    SendMessage(Live(), wm::VideoOverlaySettings, 1);
}

TEST_F(LiveCompositionTest, GreyCalibrationOfAnImageAndOfTheLivePicture)
{
    DibHandle image(DibCreate(90, 60, 8));
    // Rows of a DIB are padded to a multiple of four bytes, so the fill goes by stride and not by
    // width: 90 pixels take 92 bytes, and 60 rows take 5520.
    std::memset(DibBits(image.get()), 100, DibStride(90, 8) * 60);
    CScopeView* view = theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, QString());
    ASSERT_NE(view, nullptr);
    bool enabled = false;
    EXPECT_FALSE(UpdateChecked(view, ID_VIEW_GRAY_CALIBRATION, enabled));
    EXPECT_TRUE(enabled);
    view->RunCommand(ID_VIEW_GRAY_CALIBRATION);
    EXPECT_TRUE(view->GreyCalibration().IsOn());
    QString text;
    ASSERT_TRUE(view->GreyCalibration().FormatText(text));
    // Every pixel holds 100, so the average is exactly 100.0 wherever the rectangle lies.
    EXPECT_EQ(text, QStringLiteral("%1 (%2: 100.0)")
                        .arg(parlo_string(QStringLiteral("ids_toolbargray")), parlo_string(QStringLiteral("ids_avg"))));
    view->viewport()->grab(); // draws the rectangle with its label
    view->RunCommand(ID_VIEW_GRAY_CALIBRATION);
    EXPECT_FALSE(view->GreyCalibration().IsOn());

    ASSERT_TRUE(OpenCamera("still"));
    CScopeView* live = Live()->View();
    live->RunCommand(ID_VIEW_GRAY_CALIBRATION);
    ASSERT_TRUE(live->GreyCalibration().IsOn());
    ASSERT_TRUE(live->GreyCalibration().FormatText(text));
    // Takes the number out of the label: from "name (avg: 100.0)" the part after the last colon is
    // " 100.0)", and dropping the bracket and the space leaves 100.0.
    const double shown = text.section(u':', -1).chopped(1).trimmed().toDouble();
    DibHandle frame(Live()->GrabLiveFrame(false, VELCOR_FORMAT_RGB24, nullptr, nullptr, false));
    ASSERT_TRUE(frame);
    const QRect area = live->GreyCalibration().Rect();
    double sum = 0;
    // QRect's bottom and right lie inside the rectangle, hence <= in both loops; that matches the
    // width times height used for the mean.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The rectangle counts rows from the top and DibRow from the bottom, so the row is
            // flipped: in a picture 960 high, y = 0 reads row 959.
            const std::uint8_t* p = DibRow(frame.get(), std::abs(frame->biHeight) - 1 - y) + 3 * x;
            sum += 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
        }
    const double mean = sum / double(area.width() * area.height());
    // The label and this grab may come from different frames, and the label is rounded, so some
    // difference is allowed: a mean of 100 tolerates 100 * 0.01 + 0.5 = 1.5.
    EXPECT_NEAR(shown, mean, mean * 0.01 + 0.5);
}
