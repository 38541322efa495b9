// Zooming the live window as a user zooms it, in the program as start-up assembles
// it: the simulated camera opened through its device command, then the zoom keys,
// the wheel, the View menu's Best Fit and Actual Size, and a zoom typed into the
// toolbar's box. The live picture steps along its own percentages, and a typed
// fraction of a percent stays a fraction, as it does for a still image.

#include "app/MainFrame.h"
#include "app/MainToolbarBoxes.h"
#include "app/ScopeApp.h"
#include "libs/velcor/velcor.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewGuideRect.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace live_zoom_test {

class LiveZoomProgramTest : public ProgramTest
{
protected:
    // The simulated camera's live view once its stream start has fitted the
    // picture into the window, with the keyboard's focus.
    CScopeView* OpenLiveView()
    {
        CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
        if (!live)
            return nullptr;
        CScopeView* view = live->View();
        if (!WaitUntil([view] { return view->GuideRect().Guides()[2] > 0; }))
            return nullptr;
        ProcessEvents();
        view->window()->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        return QApplication::focusWidget() == view ? view : nullptr;
    }

    static int Percent(const CScopeView* view)
    {
        const ZoomRatio zoom = view->Live()->Zoom();
        return zoom.num * 100 / zoom.den;
    }
    static MainToolbarBoxes& Boxes() { return Program::MainFrame().ToolbarBoxes(); }
    // Types a zoom into the toolbar's box and presses Enter.
    static void TypeZoom(const QString& text)
    {
        auto* box = qobject_cast<QComboBox*>(Boxes().Box(ID_TOOLBAR_ZOOM));
        ASSERT_TRUE(box);
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        ProcessEvents();
    }
    // The wheel turned one notch over the picture.
    static void Wheel(CScopeView* view, int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at = QRectF(view->viewport()->rect()).center();
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    }
    // A key pressed as the user presses it: the program's shortcuts first.
    static void Press(int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        ProcessEvents();
    }
};

TEST_P(LiveZoomProgramTest, TheZoomKeysAndTheWheelStepTheLivePicture)
{
    CScopeView* view = OpenLiveView();
    ASSERT_TRUE(view);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    struct Case
    {
        const char* what;
        int from; // the live percent before
        std::function<void()> act;
        int expected;
    } cases[] = {
        {"Ctrl+=", 100, [] { Press(Qt::Key_Equal, Qt::ControlModifier); }, 150},
        {"Ctrl+keypad +", 100, [&] { Press(Qt::Key_Plus, ctrl | keypad); }, 150},
        {"Ctrl+-", 100, [&] { Press(Qt::Key_Minus, ctrl); }, 90},
        {"Ctrl+keypad -", 100, [&] { Press(Qt::Key_Minus, ctrl | keypad); }, 90},
        {"the wheel forwards", 100, [&] { Wheel(view, 1, ctrl); }, 150},
        {"the wheel backwards", 100, [&] { Wheel(view, -1, ctrl); }, 90},
        // Between two steps the next one up or down.
        {"in from 12 %", 12, [] { Press(Qt::Key_Equal, Qt::ControlModifier); }, 20},
        {"out from 12 %", 12, [&] { Press(Qt::Key_Minus, ctrl); }, 10},
        {"in from 300 %", 300, [] { Press(Qt::Key_Equal, Qt::ControlModifier); }, 400},
        // The ends of the live steps.
        {"in at 400 %", 400, [] { Press(Qt::Key_Equal, Qt::ControlModifier); }, 400},
        {"the wheel at 400 %", 400, [&] { Wheel(view, 1, ctrl); }, 400},
        {"out at 10 %", 10, [&] { Press(Qt::Key_Minus, ctrl); }, 10},
        {"the wheel at 10 %", 10, [&] { Wheel(view, -1, ctrl); }, 10},
        // The fixed zooms.
        {"Ctrl+1", 50, [&] { Press(Qt::Key_1, ctrl); }, 100},
        {"keypad /", 50, [&] { Press(Qt::Key_Slash, keypad); }, 100},
        {"Ctrl+2", 100, [&] { Press(Qt::Key_2, ctrl); }, 50},
        {"Ctrl+3", 100, [&] { Press(Qt::Key_3, ctrl); }, 33},
        {"Ctrl+4", 100, [&] { Press(Qt::Key_4, ctrl); }, 25},
        {"Ctrl+5", 100, [&] { Press(Qt::Key_5, ctrl); }, 20},
        {"View > Actual Size", 400, [] { ASSERT_TRUE(Program::Trigger(ID_VIEW_ACTUAL_SIZE)); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->Live()->SetZoom(100, c.from, false);
        ProcessEvents();
        ASSERT_EQ(Percent(view), c.from);
        c.act();
        ProcessEvents();
        EXPECT_EQ(Percent(view), c.expected);
        EXPECT_EQ(Boxes().ZoomText(), QString::number(c.expected) + u'%') << "the toolbar shows the zoom";
        EXPECT_EQ(view->ZoomedSize().width(), MulDiv(view->Live()->PictureSize().width(), c.expected, 100))
            << "the picture is laid out at the zoom";
    }
}

TEST_P(LiveZoomProgramTest, BestFitAndActualSizeAreOfferedAndFitTheLivePicture)
{
    CScopeView* view = OpenLiveView();
    ASSERT_TRUE(view);
    view->Live()->SetZoom(100, 100, false);
    ProcessEvents();
    EXPECT_TRUE(Program::IsEnabled(ID_VIEW_ACTUAL_SIZE)) << "offered at 100 % as well";
    EXPECT_TRUE(Program::IsEnabled(ID_VIEW_BEST_FIT));

    // Best Fit from the menu and from the keys: the whole picture in the window,
    // one percent more would not fit.
    const std::function<void()> fits[] = {
        [] { ASSERT_TRUE(Program::Trigger(ID_VIEW_BEST_FIT)); },
        [] { Press(Qt::Key_0, Qt::ControlModifier); },
        [] { Press(Qt::Key_Asterisk, Qt::KeypadModifier); },
    };
    for (const auto& fit : fits) {
        view->Live()->SetZoom(100, 400, false);
        ProcessEvents();
        fit();
        const QSize picture = view->Live()->PictureSize();
        const QSize area = view->ClientSize() +
                           QSize(view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0,
                                 view->horizontalScrollBar()->isVisible() ? view->horizontalScrollBar()->height() : 0);
        const int p = Percent(view);
        EXPECT_LT(p, 400);
        EXPECT_LE(picture.width() * p / 100, area.width());
        EXPECT_LE(picture.height() * p / 100, area.height());
        EXPECT_TRUE(picture.width() * (p + 1) / 100.0 > area.width() ||
                    picture.height() * (p + 1) / 100.0 > area.height())
            << p << " % leaves room";
    }
}

TEST_P(LiveZoomProgramTest, AZoomTypedIntoTheBoxKeepsItsTenthOfAPercent)
{
    CScopeView* view = OpenLiveView();
    ASSERT_TRUE(view);
    const QString point(theApp.DecimalSeparator());
    struct Case
    {
        QString typed;
        ZoomRatio expected;
        QString shown;
    } cases[] = {
        {"12" + point + "5%", {125, 1000}, "12" + point + "5%"},
        {"33" + point + "34 %", {333, 1000}, "33" + point + "3%"},
        {"250", {2500, 1000}, "250%"},
        // Beyond the largest zoom: the largest, however large the number.
        {"5000%", {16, 1}, "1600%"},
        {"1e30%", {16, 1}, "1600%"},
        {"0" + point + "01%", {1, 20}, "5%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        view->Live()->SetZoom(100, 100, false);
        ProcessEvents();
        TypeZoom(c.typed);
        const ZoomRatio zoom = view->Live()->Zoom();
        EXPECT_EQ(std::int64_t(zoom.num) * c.expected.den, std::int64_t(c.expected.num) * zoom.den)
            << zoom.num << "/" << zoom.den;
        EXPECT_EQ(Boxes().ZoomText(), c.shown);
    }
    // Typed text that is no zoom leaves the picture alone.
    view->Live()->SetZoom(100, 75, false);
    TypeZoom(QStringLiteral("75 x"));
    EXPECT_EQ(Percent(view), 75);
}

INSTANTIATE_PROGRAM_TEST(LiveZoomProgramTest);

// A still image zooms to the tenth of a percent typed, and a number beyond the
// largest zoom gives the largest zoom instead of overflowing.
class ImageZoomBoxProgramTest : public OrdinaryProgramTest
{
protected:
    QTemporaryDir dir;
};

TEST_F(ImageZoomBoxProgramTest, AHugeTypedZoomIsTheLargestZoom)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(path));
    CScopeFrame* frame = Program::OpenImage(path);
    ASSERT_TRUE(frame);
    for (const char* typed : {"1e30%", "99999999999"}) {
        SCOPED_TRACE(typed);
        frame->View()->Zooming().SetRatio(1, 1);
        auto* box = qobject_cast<QComboBox*>(Program::MainFrame().ToolbarBoxes().Box(ID_TOOLBAR_ZOOM));
        ASSERT_TRUE(box);
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(typed));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        const ZoomRatio zoom = frame->View()->Zooming().Ratio();
        EXPECT_EQ(zoom.num, 16 * zoom.den);
    }
}

} // namespace live_zoom_test
