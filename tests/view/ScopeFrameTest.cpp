// Frames of each kind: their parts and layout, the live-frame pointer, the open
// view list, closing and activation.

#include "ViewFixtures.h"

#include "core/LiveFrameSlot.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowOffersSamples.h"
#include "ui/ToolBarEx.h"
#include "view/EdfFrame.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/PlaybackFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/StitchFrame.h"
#include "view/VideoFrame.h"
#include "view/ViewGrid.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <algorithm>

namespace {

// Every test gets a new fixture object, so the settings, the open view list and the recorded
// messages of main start afresh each time. The fixture outlives the test body, so frames built on
// the stack there are gone before main is destroyed.
class ScopeFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layout test checks exact pixel values, and these follow the DPI. Pinning it at 96
        // makes them the same whatever screen the tests run on.
        SetScreenDpi(96, 96);
        parlo_init(SourceDir() + "/res/parlo", "en");
    }
    TestMainWindow main;
};

// Compares addresses only and never dereferences view, because the first test also asks about a
// view whose frame it has just deleted.
bool Listed(const ScopeViewList& list, CScopeView* view)
{
    return std::find(list.begin(), list.end(), view) != list.end();
}

TEST_F(ScopeFrameTest, EachKindMakesItsFrameWithItsParts)
{
    // One frame kind: the factory that makes it, the kind that frame and view must both report,
    // and which optional parts and registrations to expect.
    struct Row
    {
        CScopeFrame* (*create)(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);
        ViewKind kind;
        // In each row exactly one of live and listed is true: a frame either enters the live-frame
        // slot or has its view in the open list.
        bool slider, backdrop, toolBar, live, listed;
    };
    const Row rows[] = {
        {&CImageFrame::CreateObject, ViewKindImage, false, false, false, false, true},
        {&CVideoFrame::CreateObject, ViewKindLive, false, false, false, true, false},
        {&CPlaybackFrame::CreateObject, ViewKindPlayback, true, true, true, true, false},
        {&CSerFrame::CreateObject, ViewKindSer, true, false, false, false, true},
        {&CStitchFrame::CreateObject, ViewKindLiveStitch, false, false, false, false, true},
        {&CEdfFrame::CreateObject, ViewKindLiveEdf, false, false, false, false, true},
    };
    // Either program's offers reach the view and its document as the frame got them,
    // and the view reads the settings the frame was given; a live window enters the
    // live frame the offers name.
    const auto liveFrame = std::make_shared<LiveFrameSlot>();
    // The offers are taken by value so that the shared slot can be put into them. The same slot
    // serves all the frames of both rounds, so each frame must leave it empty for the next.
    for (WindowOffers offers : {WindowOffers{}, TelescopeWindowOffers()}) {
        offers.liveFrame = liveFrame;
        for (const Row& r : rows) {
            CScopeFrame* frame = r.create(main.settings, offers, {});
            CScopeView* view = frame->View();
            // An assertion rather than an expectation, since the checks below dereference view.
            ASSERT_TRUE(view);
            EXPECT_TRUE(frame->Offers() == offers) << r.kind;
            EXPECT_TRUE(view->Offers() == offers) << r.kind;
            EXPECT_TRUE(view->Document()->Offers() == offers) << r.kind;
            // Addresses are compared, not contents: frame and view must refer to the very settings
            // object passed in, not to a copy of it.
            EXPECT_EQ(&frame->Settings(), &main.settings) << r.kind;
            EXPECT_EQ(&view->Settings(), &main.settings) << r.kind;
            EXPECT_TRUE(frame->IsCreated());
            EXPECT_EQ(frame->Kind(), r.kind);
            EXPECT_EQ(view->Kind(), r.kind);
            EXPECT_EQ(view->Frame(), frame);
            EXPECT_EQ(frame->HorizontalRuler()->GetOrientation(), CScopeRuler::Horizontal);
            EXPECT_EQ(frame->VerticalRuler()->GetOrientation(), CScopeRuler::Vertical);
            EXPECT_EQ(frame->SeekSlider() != nullptr, r.slider) << r.kind;
            EXPECT_EQ(frame->SeekBackdrop() != nullptr, r.backdrop) << r.kind;
            EXPECT_EQ(frame->PlaybackToolBar() != nullptr, r.toolBar) << r.kind;
            EXPECT_EQ(liveFrame->Get() == frame, r.live) << r.kind;
            EXPECT_EQ(Listed(main.openViews, view), r.listed) << r.kind;
            // These frames were never added to the main window, so the test deletes them itself.
            // Deletion alone has to take the view off the open list and empty the live slot.
            delete frame;
            EXPECT_FALSE(Listed(main.openViews, view)) << r.kind;
            EXPECT_EQ(liveFrame->Get(), nullptr) << r.kind;
        }
    }
}

TEST_F(ScopeFrameTest, PlaybackToolBarDropsItsSpareButtonAfterMeasuringIt)
{
    CPlaybackFrame frame(main.settings);
    CMFCToolBarEx* bar = frame.PlaybackToolBar();
    std::vector<UINT> ids; // 0 for a separator
    for (QAction* a : bar->actions())
        ids.push_back(a->isSeparator() ? 0 : CommandRouter::CommandId(a));
    // The whole sequence is compared, so order, the separator's place and the absence of a further
    // button are all checked at once.
    EXPECT_EQ(ids, (std::vector<UINT>{ID_PLAYBACK_SLOWER, ID_PLAYBACK_FASTER, ID_PLAYBACK_NORMAL, 0, ID_VIDEO_PAUSE,
                                      ID_PLAYBACK_STEP}));
    // The spare button's width is still known although the bar no longer holds the button.
    EXPECT_GT(frame.PauseButtonWidth(), 0);
    EXPECT_GT(frame.SpareButtonWidth(), 0);
    EXPECT_FALSE(frame.SeekSlider()->isVisible()); // until a count is known
    EXPECT_EQ(frame.SeekSlider()->maximum(), 100);
}

TEST_F(ScopeFrameTest, LayoutPlacesRulersViewAndSeekRowAtTheScreensScale)
{
    auto* image = new CImageFrame(main.settings);
    main.Add(image, QSize(400, 300));
    // At 96 DPI a ruler is 20 pixels thick, which leaves the view 400 - 20 = 380 by 300 - 20 =
    // 280.
    EXPECT_EQ(image->HorizontalRuler()->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(image->VerticalRuler()->geometry(), QRect(0, 20, 20, 280));
    EXPECT_EQ(image->View()->geometry(), QRect(20, 20, 380, 280));

    auto* ser = new CSerFrame(main.settings);
    main.Add(ser, QSize(400, 300));
    // A count of 12 gives the slider the range 1 to 12 and opens the seek row. The row takes 20
    // pixels from the bottom, so the view's height falls to 300 - 20 - 20 = 260 and the slider
    // starts at y = 280.
    ser->ShowSeekSlider(12);
    EXPECT_EQ(ser->SeekSlider()->geometry(), QRect(20, 280, 380, 20));
    EXPECT_EQ(ser->SeekSlider()->minimum(), 1);
    EXPECT_EQ(ser->SeekSlider()->maximum(), 12);
    EXPECT_EQ(ser->View()->geometry(), QRect(20, 20, 380, 260));

    // The sizes follow the screen's DPI.
    SetScreenDpi(144, 144);
    // 144 DPI is 1.5 times 96, so rulers and seek row grow from 20 to 30 pixels and the view
    // shrinks to 400 - 30 = 370 by 300 - 30 - 30 = 240.
    ser->RecalcLayout();
    EXPECT_EQ(ser->HorizontalRuler()->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(ser->View()->geometry(), QRect(30, 30, 370, 240));
    SetScreenDpi(96, 96);
}

TEST_F(ScopeFrameTest, ALockedImageRefusesToCloseUnlessClosedWithoutTheCheck)
{
    MessageBoxRecorder boxes;
    auto* frame = new CImageFrame(main.settings);
    // A QPointer turns null when its object is destroyed, so it tells whether the window really
    // went away.
    QPointer<QMdiSubWindow> sub = main.Add(frame);
    frame->View()->Document()->SetLocked(1);

    sub->close();
    ProcessEvents();
    // The refused close must leave the window alive, as the second half of the test still sends a
    // message to its frame.
    ASSERT_TRUE(sub);
    EXPECT_EQ(boxes.Texts(), QStringList({parlo_string("ids_filelock")}));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);

    SendMessage(frame, wm::CloseWithoutCheck);
    ProcessEvents();
    EXPECT_FALSE(sub);
    // Still the one box from the refused close: this way out asks nothing. The count below
    // likewise covers both attempts, so the refused one must not have reported a destroyed frame.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(main.CountOf(wm::ChildFrameDestroyed), 1);
}

TEST_F(ScopeFrameTest, FileCloseClosesAnUnlockedFrame)
{
    auto* frame = new CImageFrame(main.settings);
    QPointer<QMdiSubWindow> sub = main.Add(frame);
    EXPECT_TRUE(frame->RunCommand(ID_FILE_CLOSE));
    ProcessEvents();
    EXPECT_FALSE(sub);
}

TEST_F(ScopeFrameTest, ActivationTellsTheMainWindowWhichStatusLayoutToShow)
{
    auto* image = new CImageFrame(main.settings);
    QMdiSubWindow* imageSub = main.Add(image);
    auto* live = new CVideoFrame(main.settings);
    main.Add(live);
    main.area->setActiveSubWindow(imageSub);
    ProcessEvents();

    // image on, image off, live on, live off, image on
    std::vector<std::pair<UINT, WPARAM>> layouts;
    // Other messages are recorded too, so only the two layout messages are kept, in the order they
    // arrived.
    for (const auto& m : main.messages)
        if (m.id == wm::StatusLayoutImage || m.id == wm::StatusLayoutLive)
            layouts.emplace_back(m.id, m.wParam);
    // Adding image gives the first entry, adding live the next two, and activating imageSub the
    // last two. The frame losing activation reports 0 before the other reports 1, so the last
    // message always names the layout to show.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {wm::StatusLayoutImage, 1}, {wm::StatusLayoutImage, 0}, {wm::StatusLayoutLive, 1},
        {wm::StatusLayoutLive, 0}, {wm::StatusLayoutImage, 1}};
    EXPECT_EQ(layouts, expected);
}

TEST_F(ScopeFrameTest, RulersFollowTheViewsZoomAndOriginOnceTheFrameIsMade)
{
    auto* frame = new CImageFrame(main.settings);
    // The 20-pixel rulers leave a view of 400 by 300 inside this size.
    main.Add(frame, QSize(420, 320));
    frame->View()->SetImage(PatternImage(200, 100), CScopeView::UpdateGeometry);
    ProcessEvents();
    // The image, smaller than the 400 x 300 view, sits centred: (100, 100).
    EXPECT_EQ(frame->HorizontalRuler()->Origin(), QPoint(100, 100));
    // At 3:2 the image measures 300 by 150, so its centred origin moves to ((400 - 300) / 2, (300
    // - 150) / 2) = (50, 75). No events are processed before the checks, so the rulers must follow
    // at once.
    frame->View()->Zooming().SetRatio(3, 2);
    EXPECT_EQ(frame->HorizontalRuler()->ZoomNumerator(), 3);
    EXPECT_EQ(frame->VerticalRuler()->ZoomDenominator(), 2);
    EXPECT_EQ(frame->VerticalRuler()->Origin(), QPoint(50, 75));
    frame->SetRulerResolution(2.5);
    EXPECT_EQ(frame->HorizontalRuler()->Resolution(), 2.5);
}

TEST_F(ScopeFrameTest, LiveViewsTurnThePipetteIntoTracking)
{
    // Declared before the frames, which hold a pointer to it through their services, so that it is
    // destroyed after them.
    ToolChoice tools;
    tools.SetMouseMode(MouseModePipette);
    CImageFrame image(main.settings, {}, {&tools});
    CVideoFrame live(main.settings, {}, {&tools});
    EXPECT_EQ(image.View()->MouseMode().Current(), MouseModePipette);
    EXPECT_EQ(live.View()->MouseMode().Current(), MouseModeTrack);
    // The second image frame is built after this change and starts in the newly chosen mode.
    tools.SetMouseMode(MouseModeSelect);
    CImageFrame second(main.settings, {}, {&tools});
    EXPECT_EQ(second.View()->MouseMode().Current(), MouseModeSelect);
}

TEST_F(ScopeFrameTest, AWindowMadeWithoutTheProgramsToolChoiceKeepsItsOwn)
{
    ToolChoice tools;
    CImageFrame shared(main.settings, {}, {&tools});
    CImageFrame alone(main.settings);
    CImageFrame other(main.settings);
    EXPECT_EQ(&shared.View()->Tools(), &tools);
    EXPECT_EQ(&shared.View()->Tools(), shared.Services().tools);
    EXPECT_NE(&alone.View()->Tools(), &other.View()->Tools());
    // A change made in one window's own tools must show neither in another such window nor in the
    // program's shared choice; both stay at 0.
    alone.View()->Tools().SetKind(5);
    EXPECT_EQ(other.View()->Tools().Kind(), 0);
    EXPECT_EQ(tools.Kind(), 0);
}

TEST_F(ScopeFrameTest, GridStyleAndGridLinesComeFromTheProfile)
{
    // A stored grid style and its line records, followed by the style and the number of lines the
    // view should end up with.
    struct Row
    {
        int stored;
        QByteArray lines;
        int style;
        std::size_t count;
    };
    // A manual line (vertical at 10) and a divide record (every 25 pixels).
    const QByteArray manual = QByteArray::fromHex("01000000" "0a000000" "0000000000000000");
    const QByteArray divide = QByteArray::fromHex("02000000" "19000000" "0000000000000000");
    // A record is 16 bytes, so manual + manual is 32 bytes and yields two lines, even though they
    // are identical. In the last row the 20 bytes begin with a whole record, yet nothing is kept:
    // a bad length rejects the entire value.
    const Row rows[] = {
        {7, divide, 3, 1},                  // clamped to 3, which keeps a divide record
        {-2, manual, 0, 0},                 // clamped to 0: no lines read
        {2, manual + manual, 2, 2},
        {2, divide, 2, 0},                  // style 2 drops a divided grid
        {3, manual, 3, 0},                  // style 3 drops manual lines
        {2, manual + QByteArray(4, 0), 2, 0}, // 20 bytes: not a multiple of 16
    };
    for (const Row& r : rows) {
        AppProfile().WriteInt("Ruler", "Grid", r.stored);
        AppProfile().WriteBinary("Ruler", "GridLineV2", r.lines);
        // Built after the profile is written, because the new view takes its grid from there.
        CImageFrame frame(main.settings);
        EXPECT_EQ(frame.View()->Grid().GridStyle(), r.style) << r.stored;
        EXPECT_EQ(frame.View()->Grid().GridLines().size(), r.count) << r.stored;
    }
    // The profile outlasts this test, so the entries are removed to keep them from shaping views
    // made by later ones.
    AppProfile().DeleteEntry("Ruler", "Grid");
    AppProfile().DeleteEntry("Ruler", "GridLineV2");
}

} // namespace
