// The view's keys that move things, in the program as start-up assembles it, sent
// to the picture that has the keyboard's focus: Ctrl or Shift with an arrow moves
// an end of the calibration line (which end the hand of the key says), the
// capture library's marker and water mark in a live window, and a SER movie's
// picture steps through the frames with the keys its seek slider takes.

#include "app/MainFrame.h"
#include "imaging/PackedDib.h"
#include "libs/velcor/velcor.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrateIds.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewGuideRect.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace view_keys_test {

// The key symbols of the modifier keys, as X11 and Wayland report them.
constexpr quint32 kLeftShift = 0xffe1;
constexpr quint32 kRightShift = 0xffe2;
constexpr quint32 kLeftCtrl = 0xffe3;
constexpr quint32 kRightCtrl = 0xffe4;

// A modifier key held down: its key and its symbol.
struct HeldKey
{
    Qt::Key key;
    quint32 symbol;
};

Qt::KeyboardModifiers ModifierOf(const HeldKey& held)
{
    return held.key == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier;
}

// Gives the widget the keyboard's focus; false when it did not get it.
bool Focus(QWidget* widget)
{
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    ProcessEvents();
    return QApplication::focusWidget() == widget;
}

// Sends one key event to the widget with the focus, as the keyboard does.
void SendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 symbol = 0)
{
    QKeyEvent event(type, key, modifiers, 0, symbol, 0);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
}

// Presses the modifier keys in order, `key` with all of them (and `extra`, held
// since before the window had the focus) `times` times, then lets go of them.
void PressWith(const std::vector<HeldKey>& held, int key, Qt::KeyboardModifiers extra = {}, int times = 1)
{
    Qt::KeyboardModifiers modifiers = extra;
    for (const HeldKey& h : held) {
        modifiers |= ModifierOf(h);
        SendKey(QEvent::KeyPress, h.key, modifiers, h.symbol);
    }
    for (int i = 0; i < times; ++i) {
        SendKey(QEvent::KeyPress, key, modifiers);
        SendKey(QEvent::KeyRelease, key, modifiers);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        modifiers &= ~ModifierOf(*it);
        SendKey(QEvent::KeyRelease, it->key, modifiers, it->symbol);
    }
    ProcessEvents();
}

// --- The calibration line ------------------------------------------------------------

class CalibrationKeysProgramTest : public OrdinaryProgramTest
{
protected:
    CScopeView* OpenPicture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        EXPECT_TRUE(image.save(path));
        CScopeFrame* frame = Program::OpenImage(path);
        if (!frame)
            return nullptr;
        // At full size: below it Calibrate asks first.
        frame->View()->Zooming().SetRatio(1, 1);
        ProcessEvents();
        return frame->View();
    }
    static QString PixelsShown(CScopeView* view)
    {
        auto* dialog = dynamic_cast<CCalibrateDlg*>(view->Dialogs().calibration);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QString::number(calibrate_ids::kPixels)) : nullptr;
        return edit ? edit->text() : QString();
    }

    QTemporaryDir dir;
};

TEST_F(CalibrationKeysProgramTest, CtrlOrShiftWithAnArrowMovesTheEndOfItsHand)
{
    CScopeView* view = OpenPicture(400, 300);
    ASSERT_TRUE(view);
    ASSERT_TRUE(Program::Trigger(ID_OPTIONS_CALIBRATE));
    ProcessEvents();
    ASSERT_TRUE(view->Dialogs().calibration);
    ASSERT_TRUE(Focus(view));

    const HeldKey leftCtrl{Qt::Key_Control, kLeftCtrl}, rightCtrl{Qt::Key_Control, kRightCtrl};
    const HeldKey leftShift{Qt::Key_Shift, kLeftShift}, rightShift{Qt::Key_Shift, kRightShift};
    struct Case
    {
        const char* what;
        std::vector<HeldKey> held;
        Qt::KeyboardModifiers heldBefore; // held since before the view had the focus
        int key;
        int end; // 0 the first, 1 the second
        QPointF step;
    } cases[] = {
        {"left Ctrl", {leftCtrl}, {}, Qt::Key_Left, 0, {-1, 0}},
        {"left Shift", {leftShift}, {}, Qt::Key_Up, 0, {0, -1}},
        {"right Ctrl", {rightCtrl}, {}, Qt::Key_Right, 1, {1, 0}},
        {"right Shift", {rightShift}, {}, Qt::Key_Down, 1, {0, 1}},
        {"right Ctrl and right Shift", {rightCtrl, rightShift}, {}, Qt::Key_Left, 1, {-1, 0}},
        {"right Ctrl and left Shift", {rightCtrl, leftShift}, {}, Qt::Key_Right, 0, {1, 0}},
        {"left Ctrl and right Shift", {rightShift, leftCtrl}, {}, Qt::Key_Down, 0, {0, 1}},
        {"a Ctrl whose hand is unknown", {}, Qt::ControlModifier, Qt::Key_Up, 0, {0, -1}},
        {"right Shift with a Ctrl whose hand is unknown", {rightShift}, Qt::ControlModifier, Qt::Key_Left, 0, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QLineF before = view->Calibration().Line();
        PressWith(c.held, c.key, c.heldBefore);
        const QLineF after = view->Calibration().Line();
        EXPECT_EQ(after.p1(), before.p1() + (c.end == 0 ? c.step : QPointF()));
        EXPECT_EQ(after.p2(), before.p2() + (c.end == 1 ? c.step : QPointF()));
        EXPECT_EQ(PixelsShown(view), QString::asprintf("%.3f", after.length())) << "the dialog measures the new line";
    }

    // The ends stay on the picture.
    PressWith({leftShift}, Qt::Key_Left, {}, 500);
    PressWith({rightCtrl}, Qt::Key_Down, {}, 500);
    EXPECT_EQ(view->Calibration().Line().x1(), 0);
    EXPECT_EQ(view->Calibration().Line().y2(), 300);

    // Without the dialog the keys leave the line alone.
    QMetaObject::invokeMethod(dynamic_cast<CCalibrateDlg*>(view->Dialogs().calibration), "reject");
    ProcessEvents();
    ASSERT_FALSE(view->Dialogs().calibration);
    ASSERT_TRUE(Focus(view));
    const QLineF closed = view->Calibration().Line();
    PressWith({leftCtrl}, Qt::Key_Right);
    EXPECT_EQ(view->Calibration().Line(), closed);
}

// --- The live window's marker and water mark -----------------------------------------

QPoint Unpack(std::int64_t pair)
{
    return QPoint(std::int32_t(std::uint32_t(pair)), std::int32_t(std::uint32_t(std::uint64_t(pair) >> 32)));
}

class OverlayKeysProgramTest : public ProgramTest
{
protected:
    void TearDown() override
    {
        if (m_markerSet)
            marker_set_geo(&m_savedMarker);
        ProgramTest::TearDown();
    }
    // Gives the source a cross marker through the program's overlay message.
    void ShowMarker(CVideoFrame* live)
    {
        marker_get_geo(&m_savedMarker);
        m_markerSet = true;
        MarkerGeo geo = m_savedMarker;
        geo.type = 1;
        geo.size1 = geo.size2 = 10;
        geo.offsetX = geo.offsetY = 0;
        marker_set_geo(&geo);
        SendMessage(live, wm::VideoOverlaySettings, 1);
    }

    MarkerGeo m_savedMarker{};
    bool m_markerSet = false;
};

TEST_P(OverlayKeysProgramTest, ArrowsWithCtrlOrShiftMoveTheMarkerAndTheWaterMark)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    ASSERT_TRUE(WaitUntil([view] { return view->GuideRect().Guides()[2] > 0; }));
    HVELCOR handle = live->CaptureHandle();
    ShowMarker(live);
    ASSERT_TRUE(velcor_markergeo_can(handle));
    QByteArray block(40 + 4 * 2 * 4, char(0xFF)); // a 4 x 2 opaque white picture
    const BITMAPINFOHEADER header{40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(block.data(), &header, 40);
    ASSERT_EQ(velcor_set_water(handle, nullptr, reinterpret_cast<const BITMAPINFOHEADER*>(block.constData()),
                               LivePicture().ImageWidth(), LivePicture().ImageHeight(), 0),
              0);
    velcor_water_move(handle, 20, 20);
    velcor_water_rotate(handle, 10000);
    // Zoomed in, so that the plain arrows have something to scroll.
    view->Live()->SetZoom(100, 400, false);
    ProcessEvents();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    ASSERT_TRUE(Focus(view));

    const auto marker = [handle] { return Unpack(velcor_markergeo_move(handle, 0, 0)); };
    const auto water = [handle] { return Unpack(velcor_water_move(handle, 0, 0)); };
    const auto angle = [handle] { return velcor_water_rotate(handle, 0); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case
    {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        int key;
        QPoint markerStep, waterStep;
        int turn;
        bool scrolls;
    } cases[] = {
        {"Ctrl+Left", ctrl, Qt::Key_Left, {-1, 0}, {}, 0, false},
        {"Ctrl+Down", ctrl, Qt::Key_Down, {0, 1}, {}, 0, false},
        {"Shift+Right", shift, Qt::Key_Right, {}, {1, 0}, 0, false},
        {"Shift+Up", shift, Qt::Key_Up, {}, {0, -1}, 0, false},
        {"Ctrl+Shift+Left", ctrl | shift, Qt::Key_Left, {}, {}, -1000, false},
        {"Ctrl+Shift+Right", ctrl | shift, Qt::Key_Right, {}, {}, 1000, false},
        {"Ctrl+Shift+Up", ctrl | shift, Qt::Key_Up, {}, {}, 0, false},
        {"Right alone scrolls", {}, Qt::Key_Right, {}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint markerBefore = marker(), waterBefore = water();
        const int angleBefore = angle();
        const int scrollBefore = view->horizontalScrollBar()->value();
        PressWith({}, c.key, c.modifiers);
        EXPECT_EQ(marker(), markerBefore + c.markerStep);
        EXPECT_EQ(water(), waterBefore + c.waterStep);
        EXPECT_EQ(angle(), angleBefore + c.turn);
        EXPECT_EQ(view->horizontalScrollBar()->value() != scrollBefore, c.scrolls);
    }
}

INSTANTIATE_PROGRAM_TEST(OverlayKeysProgramTest);

// --- SER movies ---------------------------------------------------------------------------

void PutInt32(QByteArray& bytes, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i));
}

// A mono movie whose frame i is filled with i + 1.
QByteArray Movie(int width, int height, int count)
{
    QByteArray bytes(178, '\0');
    std::memcpy(bytes.data(), "LUCAM-RECORDER", 14);
    PutInt32(bytes, 26, width);
    PutInt32(bytes, 30, height);
    PutInt32(bytes, 34, 8);
    PutInt32(bytes, 38, count);
    for (int i = 0; i < count; ++i)
        bytes.append(QByteArray(width * height, char(i + 1)));
    return bytes;
}

class SerKeysProgramTest : public AstronomyProgramTest
{
protected:
    CSerFrame* OpenMovie(int width, int height, int count)
    {
        const QString path = dir.filePath(QStringLiteral("movie.ser"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Movie(width, height, count));
        file.close();
        auto* frame = qobject_cast<CSerFrame*>(Program::OpenImage(path));
        ProcessEvents();
        return frame;
    }
    // Shows the frame at `index` as the slider's user would.
    static void GoTo(CSerFrame* frame, int index)
    {
        frame->SeekSlider()->setSliderPosition(index + 1);
        frame->SeekSlider()->triggerAction(QAbstractSlider::SliderMove);
        ProcessEvents();
    }
    static int Shown(CSerFrame* frame) { return DibRow(frame->View()->Document()->Image(), 0)[0] - 1; }

    QTemporaryDir dir;
};

TEST_F(SerKeysProgramTest, ThePictureStepsThroughTheFramesAsTheSliderDoes)
{
    constexpr int kFrames = 6, kStart = 2;
    CSerFrame* frame = OpenMovie(8, 8, kFrames);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    ASSERT_EQ(view->horizontalScrollBar()->maximum(), 0) << "the whole picture shows";
    ASSERT_EQ(view->verticalScrollBar()->maximum(), 0);
    struct Case
    {
        int key;
        int expected; // -1: as the slider
    } cases[] = {
        {Qt::Key_Right, kStart + 1}, {Qt::Key_Left, kStart - 1}, {Qt::Key_Home, 0}, {Qt::Key_End, kFrames - 1},
        {Qt::Key_Up, -1},           {Qt::Key_Down, -1},          {Qt::Key_PageUp, -1}, {Qt::Key_PageDown, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // With the slider's focus, then with the picture's.
        GoTo(frame, kStart);
        ASSERT_TRUE(Focus(frame->SeekSlider()));
        PressWith({}, c.key);
        const int bySlider = view->Document()->Ser().currentFrame;

        GoTo(frame, kStart);
        ASSERT_EQ(Shown(frame), kStart);
        ASSERT_TRUE(Focus(view));
        PressWith({}, c.key);
        const int index = view->Document()->Ser().currentFrame;
        EXPECT_EQ(index, bySlider);
        if (c.expected >= 0) {
            EXPECT_EQ(index, c.expected);
        }
        EXPECT_EQ(Shown(frame), index) << "the picture is that frame";
        EXPECT_EQ(frame->SeekSlider()->value(), index + 1);
        EXPECT_EQ(Program::MainFrame().StatusPaneText(159), QStringLiteral("%1/%2").arg(index + 1).arg(kFrames));
    }

    // Keys the slider does not take, or with Ctrl, stay with the picture.
    GoTo(frame, kStart);
    ASSERT_TRUE(Focus(view));
    PressWith({}, Qt::Key_Right, Qt::ControlModifier);
    PressWith({}, Qt::Key_Space);
    EXPECT_EQ(view->Document()->Ser().currentFrame, kStart);
}

TEST_F(SerKeysProgramTest, APictureLargerThanTheWindowScrollsWithTheKeysInstead)
{
    CSerFrame* frame = OpenMovie(400, 300, 4);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    view->Zooming().SetRatio(8, 1);
    ProcessEvents();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(Focus(view));
    PressWith({}, Qt::Key_Right);
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    PressWith({}, Qt::Key_End);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    EXPECT_EQ(view->Document()->Ser().currentFrame, 0) << "the movie stays at its frame";
}

} // namespace view_keys_test
