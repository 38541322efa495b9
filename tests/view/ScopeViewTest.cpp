// The view's zoom, scrolling, keys, wheel and panning, and the title mark.

#include "ViewFixtures.h"

#include "core/StartupSettings.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/ViewSelection.h"
#include "view/ViewUndo.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstring>

namespace {

// Gives each test its own main window with one image frame in it, and no image until the test
// calls Show. The frame and view pointers are null until SetUp has run, and the tests don't delete
// them.
class ScopeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests expect sizes and scroll positions in pixels, such as a view 500 wide, so the
        // resolution is fixed before the frame is made.
        SetScreenDpi(96, 96);
        frame = new CImageFrame(main.settings);
        main.Add(frame, QSize(520, 420)); // a 500 x 400 view
        view = frame->View();
    }
    void Show(int width, int height)
    {
        // Events are processed before returning, so that the layout and the scroll bar ranges have
        // caught up with the new image when a test sets or reads them.
        view->SetImage(PatternImage(width, height), CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    QPoint Scroll() const { return view->ScrollPosition(); }

    TestMainWindow main;
    CImageFrame* frame = nullptr;
    CScopeView* view = nullptr;
};

// The ratio is held between 1:20 and 16:1. 1:40 would be 2.5 % and is raised to 5 %, and 50:2
// would be 25 times and is cut to 16. A zero denominator leaves the last ratio in place.
TEST_F(ScopeViewTest, SetZoomRatioClampsAndTellsTheFrame)
{
    Show(100, 100);
    view->Zooming().SetRatio(1, 40);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 20}));
    view->Zooming().SetRatio(50, 2);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{16, 1}));
    view->Zooming().SetRatio(3, 0); // no ratio: ignored
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{16, 1}));
}

// A step goes to the nearest fixed ratio above or below the current value, which need not be one
// of the steps itself. 33:100 lies between 3:10 and 1:3, so stepping in gives 1:3 and stepping out
// 3:10. At either end of the range a further step changes nothing.
TEST_F(ScopeViewTest, ZoomInAndOutStepFromBetweenTheSteps)
{
    Show(100, 100);
    view->Zooming().SetRatio(33, 100);
    view->Zooming().StepIn();
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 3}));
    view->Zooming().SetRatio(33, 100);
    view->Zooming().StepOut();
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{3, 10}));
    view->Zooming().SetRatio(16, 1);
    view->Zooming().StepIn();
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{16, 1}));
    view->Zooming().SetRatio(1, 20);
    view->Zooming().StepOut();
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 20}));
}

TEST_F(ScopeViewTest, ZoomingKeepsTheImagePointUnderTheCentre)
{
    // Larger than the view both ways, so that both scroll bars have a range and the centre can be
    // kept by scrolling.
    Show(3000, 2000);
    view->horizontalScrollBar()->setValue(1000);
    view->verticalScrollBar()->setValue(700);
    QPoint before;
    ASSERT_TRUE(view->Zooming().CentreImagePoint(before));
    // At 1:1 one image pixel is one display pixel, so the point under the centre is the scroll
    // position plus half the viewport.
    EXPECT_EQ(before, QPoint(1000, 700) + QPoint(view->viewport()->width() / 2, view->viewport()->height() / 2));
    for (int i = 0; i < 3; ++i) {
        view->Zooming().StepIn();
        ProcessEvents();
        QPoint after;
        ASSERT_TRUE(view->Zooming().CentreImagePoint(after));
        // Compared with the point before the first step, not with the previous one, so rounding
        // errors that add up over the three steps would show.
        EXPECT_NEAR(after.x(), before.x(), 1);
        EXPECT_NEAR(after.y(), before.y(), 1);
    }
    view->Zooming().SetRatio(1, 2);
    ProcessEvents();
    QPoint after;
    ASSERT_TRUE(view->Zooming().CentreImagePoint(after));
    // At 1:2 one display pixel covers two image pixels, so the point can only be found again to
    // within 2.
    EXPECT_NEAR(after.x(), before.x(), 2);
    EXPECT_NEAR(after.y(), before.y(), 2);
}

// Fit(-1) fits the width alone and Fit(0) the whole image.
TEST_F(ScopeViewTest, FitWidthGivesTheScrollBarItsRoom)
{
    Show(1000, 4000);
    view->Zooming().Fit(-1);
    const int bar = view->verticalScrollBar()->sizeHint().width();
    // At this width the image is still far taller than the view, so the vertical bar takes part of
    // the 500 pixels. The percentage is cut, not rounded: a bar 16 wide leaves 484, which is 48.4
    // % and gives 48:100.
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{int(float(500 - bar) / 1000 * 100), 100}));
    ProcessEvents();
    view->Zooming().Fit(0);
    ProcessEvents();
    // The height decides here: 400 / 4000 is 10 %, while the width alone would allow 50 %. The
    // whole image then fits, so no bar has to be allowed for.
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{10, 100}));
}

TEST_F(ScopeViewTest, FitWithoutAnImageDoesNothing)
{
    view->Zooming().SetRatio(3, 2);
    // Counted after SetRatio, so that a message from that call is not taken for one from Fit.
    const std::size_t before = main.messages.size();
    view->Zooming().Fit(0);
    view->Zooming().Fit(-1);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{3, 2}));
    EXPECT_EQ(main.messages.size(), before);
}

TEST_F(ScopeViewTest, SelectionRectWithoutASelectionIsAllZero)
{
    Show(100, 100);
    EXPECT_EQ(view->Selection().PixelRect(), QRect(0, 0, 0, 0));
    view->Selection().Set(QRectF(QPointF(10.4f, 20.5f), QPointF(30.6f, 40.2f)));
    // The edges are rounded, not the size: 10.4 to 30.6 becomes 10 to 31, which is 21 wide,
    // although the width of 20.2 would round to 20. Likewise 20.5 to 40.2 becomes 21 to 40, which
    // is 19 high.
    EXPECT_EQ(view->Selection().PixelRect(), QRect(10, 21, 31 - 10, 40 - 21));
    view->Zooming().SetRatio(2, 1);
    // Display coordinates: each rounded edge doubled, plus the centred origin.
    const QRect display = view->GetImageDisplayRect();
    EXPECT_EQ(view->Selection().DisplayRect(), QRect(20, 42, 62 - 20, 80 - 42).translated(display.topLeft()));
}

TEST_F(ScopeViewTest, DraggingPansTheImageWithTheMouse)
{
    Show(2000, 2000);
    view->horizontalScrollBar()->setValue(100);
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(vp, QPoint(230, 150));
    // The image follows the mouse, so 30 to the right takes 30 off the scroll position: 100 - 30 =
    // 70.
    EXPECT_EQ(Scroll().x(), 70);
    QTest::mouseMove(vp, QPoint(400, 150)); // 200 to the right: stops at 0
    EXPECT_EQ(Scroll().x(), 0);
    QTest::mouseMove(vp, QPoint(180, 160)); // 220 back to the left, 10 down
    // Each move counts from the last mouse position, not from the press. From x = 400 to 180 is
    // 220 to the left, so 0 becomes 220; counted from the press at 200 it would be 120. The 10
    // down would scroll above the top, so y stays 0.
    EXPECT_EQ(Scroll(), QPoint(220, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(180, 160));
    QTest::mouseMove(vp, QPoint(100, 100)); // no button: nothing moves
    EXPECT_EQ(Scroll(), QPoint(220, 0));
}

TEST_F(ScopeViewTest, DraggingDoesNotPanAnAxisWithoutAScrollBar)
{
    Show(300, 2000); // only a vertical bar
    // 300 pixels fit into the width of 500, so the -30 has no bar to move. A negative delta
    // scrolls forward, here by 40; the later 100 back stops at 0.
    view->ScrollByDelta(-30, -40);
    EXPECT_EQ(Scroll(), QPoint(0, 40));
    view->ScrollByDelta(30, 100);
    EXPECT_EQ(Scroll(), QPoint(0, 0));
}

TEST_F(ScopeViewTest, KeysScrollAndZoom)
{
    Show(4000, 4000);
    struct Row
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        ZoomRatio zoom;
    };
    // The rows run in order and each starts from the zoom the last one left: Ctrl+= steps from
    // 33:100 to 1:3, and Ctrl+- from there to 3:10. The order must be kept when a row is added.
    const Row rows[] = {
        {Qt::Key_2, Qt::ControlModifier, {50, 100}},
        {Qt::Key_3, Qt::ControlModifier, {33, 100}},
        {Qt::Key_Equal, Qt::ControlModifier, {1, 3}},
        {Qt::Key_Minus, Qt::ControlModifier, {3, 10}},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {1, 3}},
        {Qt::Key_Plus, Qt::ControlModifier, {1, 3}}, // only the keypad's plus
        {Qt::Key_1, Qt::ControlModifier, {100, 100}},
        {Qt::Key_Asterisk, Qt::KeypadModifier, {10, 100}},
        {Qt::Key_Slash, Qt::KeypadModifier, {100, 100}},
        {Qt::Key_5, Qt::ControlModifier, {20, 100}},
        {Qt::Key_0, Qt::ControlModifier, {10, 100}},
    };
    for (const Row& r : rows) {
        QTest::keyClick(view, Qt::Key(r.key), r.modifiers);
        EXPECT_EQ(view->Zooming().Ratio(), r.zoom) << r.key;
    }
    // The last row left the zoom at 10:100. Back at 1:1 the vertical bar has the range that the
    // value 1000 needs.
    view->Zooming().SetRatio(1, 1);
    ProcessEvents();
    view->verticalScrollBar()->setValue(1000);
    const int page = view->viewport()->height();
    QTest::keyClick(view, Qt::Key_PageDown);
    // Page Down moves by half the viewport height and Up by a twentieth, both cut to whole pixels.
    // With a height of 384 that is 192 and 19, so the position goes to 1192 and then to 1173.
    EXPECT_EQ(Scroll().y(), 1000 + page / 2);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(Scroll().y(), 1000 + page / 2 - page / 20);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(Scroll().y(), view->verticalScrollBar()->maximum());
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(Scroll().y(), 0);
}

void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(100, 100);
    // Only the angle delta is set, where 120 is one notch of a common wheel; the pixel delta stays
    // null. sendEvent delivers at once, so the caller can check the result without processing
    // events.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST_F(ScopeViewTest, TheWheelZoomsWithCtrlOrAlwaysWhenCtrlZoomIsOff)
{
    Show(4000, 4000);
    ASSERT_TRUE(main.settings.startup.ctrlZoom);
    Wheel(view->viewport(), -120, Qt::NoModifier);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 1}));
    EXPECT_GT(Scroll().y(), 0); // it scrolled
    Wheel(view->viewport(), 120, Qt::ControlModifier);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{3, 2}));
    // Changed in the settings the frame was made with, with no call to tell the view, so the view
    // must look at the flag for each wheel event. The same plain notch that scrolled before now
    // steps out from 3:2 to 1:1.
    main.settings.startup.ctrlZoom = false;
    Wheel(view->viewport(), -120, Qt::NoModifier);
    EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 1}));
}

TEST_F(ScopeViewTest, CopyViewImageDuplicatesTheWholeBlock)
{
    // No image has been set yet, so there is nothing to copy; a null view gives the same result.
    EXPECT_EQ(CopyViewImage(view), nullptr);
    EXPECT_EQ(CopyViewImage(nullptr), nullptr);
    Show(7, 3);
    // The copy belongs to the caller, so a handle takes it. It must equal the image byte for byte
    // over the whole block, yet lie at another address.
    DibHandle copy(CopyViewImage(view));
    ASSERT_TRUE(copy);
    ASSERT_EQ(DibBlockSize(copy.get()), DibBlockSize(view->Document()->Image()));
    EXPECT_EQ(std::memcmp(copy.get(), view->Document()->Image(), DibBlockSize(copy.get())), 0);
    EXPECT_NE(copy.get(), view->Document()->Image());
}

TEST_F(ScopeViewTest, AChangedImageMarksTheTitleExceptInSerWindows)
{
    Show(10, 10);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    EXPECT_TRUE(frame->windowTitle().endsWith(u'*'));

    auto* ser = new CSerFrame(main.settings);
    main.Add(ser);
    ser->View()->SetImage(PatternImage(10, 10), CScopeView::UpdateGeometry);
    // Setting an image is enough to mark an ordinary frame. The SER window gets a pixel change on
    // top of that and must still stay unmarked.
    ser->View()->Document()->NotifyPixelsChanged();
    EXPECT_FALSE(ser->View()->Flags() & CScopeView::FlagImageModified);
    EXPECT_FALSE(ser->windowTitle().endsWith(u'*'));
}

} // namespace
