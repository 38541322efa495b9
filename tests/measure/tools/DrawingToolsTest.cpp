// Points and the select tool in a real image view: what the layers draw, the
// clicks, drags, keys and hovers that create and edit objects, and the ends of a
// tool's interaction.

#include "measure/tools/DrawingTools.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/LayerSetRender.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/Point.h"
#include "measure/objects/Rect.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/tools/ToolViewFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ExportRender.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewOverlays.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

// The images are filled with this one colour, so a pixel that still reads kGrey shows that no
// overlay painted there.
constexpr QRgb kGrey = 0xFF6496C8; // (100, 150, 200)
// Each channel of kGrey subtracted from 255: 100, 150, 200 become 155, 105, 55, which is 0x9B,
// 0x69, 0x37. The selection handle is recognised by this value.
constexpr QRgb kInverted = 0xFF9B6937;
constexpr QRgb kPointColour = 0xFF003EFF; // RGB(0, 62, 255)

// Builds a 24-bit DIB whose pixels are stored blue, green, red, three bytes each. The picture is
// uniform, so the tests do not depend on whether row 0 is the top or the bottom one.
DibHandle GreyImage(int width, int height)
{
    DibHandle dib(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = qBlue(kGrey);
            row[3 * x + 1] = qGreen(kGrey);
            row[3 * x + 2] = qRed(kGrey);
        }
    }
    return dib;
}

// Runs the tests on a 200 x 100 image at which the select tool is already chosen. Message boxes
// are answered by the fixture instead of being shown, so a command that asks something cannot
// block the run.
class DrawingToolsTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        // The handler captures this and reads m_answer at the time of the question, so a test can
        // change the answer between two key presses. Because of the captured pointer it has to be
        // taken out again before the fixture is destroyed.
        m_previousBox = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_asked.push_back(r.text);
            return m_answer;
        });
        OpenView(GreyImage(200, 100));
        ChooseKind(kShapeKindSelect);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the handler is still installed, so a question raised
        // while the view closes is still answered here. The previous handler comes back last.
        ToolViewFixture::TearDown();
        SetMessageBoxHandler(m_previousBox);
    }

    // What the Measurements menu's kind commands do to the view.
    void ChooseKind(int kind)
    {
        // The kind is set before the mouse mode, so the view enters tool mode with the wanted kind
        // already chosen. The mode is then set in both places that hold it, the view and the
        // shared choice.
        choice.SetKind(kind);
        view->MouseMode().Set(MouseModeTool);
        choice.SetMouseMode(MouseModeTool);
    }
    // Where the image's top left corner lies in the coordinates of the label rectangles. A label's
    // expected place is this origin plus the image position, at a zoom of 1:1.
    QPoint Origin() const { return QPoint(set->selection->originX, set->selection->originY); }
    Point* AddPoint(QPoint at, std::uint64_t labelMix = 0)
    {
        // Adds the point directly to the layer, without the tool, so no click, beep or selection
        // is involved. The first call in a test also makes the layer.
        if (!set->currentLayer)
            LayerSetAddLayer(set);
        auto* point = new Point(at);
        // A COLORREF keeps red in its lowest byte, so 0xFF3E00 means red 0, green 62, blue 255.
        // This is kPointColour in the opposite byte order.
        point->logpen.color = 0xFF3E00;
        point->labelMix = labelMix;
        set->currentLayer->AddShape(point);
        return point;
    }
    // A reference to the live list and not a snapshot: each call shows the selection as it is at
    // that moment.
    std::vector<Shape*>& Selected() { return set->selection->selected; }
    void Click(QPoint at, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(Port(), Qt::LeftButton, mods, at); }
    // Presses and moves but leaves the button down, so a test can look at the state in mid-drag.
    // Call Release afterwards, or end the interaction in another way. With two steps from x 30 to
    // x 40 the moves arrive at 35 and 40; the last one lands exactly on the target.
    void Drag(QPoint from, QPoint to, int steps = 4)
    {
        QTest::mousePress(Port(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(Port(), from + (to - from) * i / steps);
    }
    void Release(QPoint at) { QTest::mouseRelease(Port(), Qt::LeftButton, {}, at); }
    // The only object of the current layer, as a two-point object.
    Rect* OnlyRect()
    {
        // No layer, no object, or more than one object gives null, and the cast below gives null
        // for an object of another type. A test that asserts the result therefore checks the count
        // and the type together.
        if (!set->currentLayer || set->currentLayer->shapes.size() != 1)
            return nullptr;
        return dynamic_cast<Rect*>(set->currentLayer->shapes.front());
    }

    // No is the default, so a test must set IDYES before a deletion can go through.
    int m_answer = IDNO;
    std::vector<QString> m_asked;
    MessageBoxHandler m_previousBox;
};

// Samples single pixels around the centre, first without and then with the selection, at 1:1 and
// 2:1. The cross grows with the zoom while the handle keeps its size in screen pixels.
TEST_F(DrawingToolsTest, APointDrawsItsCrossAndAnInvertedHandleAtEveryZoom)
{
    Point* point = AddPoint({100, 50});
    for (int zoom : {1, 2}) {
        view->Zooming().SetRatio(zoom, 1);
        ProcessEvents();
        // In the second pass the point is still selected from the first one, and its handle would
        // cover part of the cross.
        LayerSetClearSelection(set);
        QImage image = Grab();
        const QPoint c = At(100, 50);
        // The arm is 8 image pixels: 8 on screen at 1:1 and 16 at 2:1. The line covers the offsets
        // from -arm to arm - 1, which is why arm - 1 is the last one sampled in colour.
        const int arm = 8 * zoom;
        // The cross in the point colour; as the system's lines, without their last pixel.
        for (int d : {-arm, -1, 1, arm - 1}) {
            EXPECT_EQ(image.pixel(c.x() + d, c.y()), kPointColour) << zoom << " dx " << d;
            EXPECT_EQ(image.pixel(c.x(), c.y() + d), kPointColour) << zoom << " dy " << d;
        }
        EXPECT_EQ(image.pixel(c.x() - arm - 1, c.y()), kGrey);
        EXPECT_EQ(image.pixel(c.x() + arm + 1, c.y()), kGrey);
        // The diagonal neighbour of the centre stays grey at both zooms, so the lines are one
        // screen pixel wide and do not thicken with the zoom.
        EXPECT_EQ(image.pixel(c.x() + 1, c.y() + 1), kGrey);

        LayerSetSelect(set, point, false, false);
        image = Grab();
        // A 7 x 7 square of inverted pixels at either zoom.
        for (QPoint corner : {QPoint(-3, -3), QPoint(3, -3), QPoint(3, 3), QPoint(-3, 3), QPoint(-3, 2)})
            EXPECT_EQ(image.pixel(c + corner), kInverted) << zoom << " " << corner.x() << "," << corner.y();
        // The offset (-2, -2) lies inside the square and is still grey, so the handle is an
        // outline and not a filled block. The other three lie one pixel beyond its border, which
        // runs from -3 to 3.
        for (QPoint outside : {QPoint(-4, -4), QPoint(4, 4), QPoint(-2, -2), QPoint(4, -3)})
            EXPECT_EQ(image.pixel(c + outside), kGrey) << zoom << " " << outside.x() << "," << outside.y();
    }
}

// Label rectangles are filled in by painting, so each check of one follows a Grab. The expected
// size is computed from the label font and the built text, which keeps the test independent of the
// installed fonts.
TEST_F(DrawingToolsTest, LabelsSitAboveThePointAndNameItsValues)
{
    Point* first = AddPoint({100, 50}, (1u << 11) | (1u << 1));
    Point* second = AddPoint({20, 80}, 1u << 11);
    Grab();
    EXPECT_EQ(first->labelRect.left, Origin().x() + 100);
    // The label's bottom edge touches the top end of the cross: y 50 minus the arm length of 8
    // gives 42.
    EXPECT_EQ(first->labelRect.bottom, Origin().y() + 42);
    const QFontMetrics metrics(LabelFont());
    QString text;
    BuildLabelText(*first, text);
    EXPECT_EQ(first->labelRect.right - first->labelRect.left, metrics.horizontalAdvance(text));
    EXPECT_EQ(first->labelRect.bottom - first->labelRect.top, metrics.height());
    // The same string is passed again without being emptied. It must then hold the second label
    // alone, so building a label replaces the earlier text.
    ASSERT_TRUE(BuildLabelText(*second, text));
    EXPECT_EQ(text, QStringLiteral("Pt2"));
    // The name item alone without automatic names: no label at all.
    MeasureOptions().autoName = false;
    Grab();
    EXPECT_TRUE(second->labelRect.IsEmpty());
}

// Starts without any layer to show that the click creates what it needs. After the click nothing
// is pending, which is what makes a point different from the objects drawn with several clicks.
TEST_F(DrawingToolsTest, ThePointToolMakesOneFinishedSelectedPointPerClickInTheImage)
{
    ChooseKind(ShapeKind::Point);
    ASSERT_TRUE(set->layers.empty());
    Click(At(30, 40));
    ASSERT_EQ(set->layers.size(), 1u); // a first layer is made
    ASSERT_EQ(set->currentLayer->shapes.size(), 1u);
    auto* point = dynamic_cast<Point*>(set->currentLayer->shapes[0]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Position(), QPoint(30, 40));
    EXPECT_TRUE(point->finished);
    EXPECT_EQ(point->len, 8);
    EXPECT_EQ(Selected(), std::vector<Shape*>{point});
    EXPECT_EQ(tools->point.pending, nullptr);
    // Ending the interaction removes nothing: a point is complete from its click.
    tools->EndInteraction(set);
    EXPECT_EQ(set->currentLayer->shapes.size(), 1u);

    // Twenty pixels left of the image: the tool beeps and the layer keeps its single point.
    Click(At(-20, 10));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(set->currentLayer->shapes.size(), 1u);
}

// Follows the commands through the view's own routing, both for running them and for their enabled
// state. The order of the shapes vector is the stacking order, with the bottom object first.
TEST_F(DrawingToolsTest, TheArrangementCommandsOfTheViewCombineAndReorder)
{
    Point* a = AddPoint({30, 30});
    Point* b = AddPoint({60, 30});
    Point* c = AddPoint({150, 70});
    // RunUpdate must report that the view handled the id. Without that check an unrouted command
    // could not be told from one that was deliberately left as it was.
    const auto enabled = [this](UINT id) {
        CommandUi ui(id);
        EXPECT_TRUE(view->RunUpdate(ui));
        return ui.IsEnabled();
    };
    EXPECT_FALSE(enabled(ID_LAYER_COMBINE));
    EXPECT_FALSE(enabled(ID_LAYER_ORDER_TOP)) << "nothing selected";
    Click(At(30, 30));
    // Picks the first and the third object and leaves out b between them, so that the reordering
    // below has a gap to close.
    Click(At(150, 70), Qt::ShiftModifier);
    ASSERT_EQ(Selected(), (std::vector<Shape*>{a, c}));
    EXPECT_TRUE(enabled(ID_LAYER_COMBINE));
    EXPECT_FALSE(enabled(ID_LAYER_UNCOMBINE));
    ASSERT_TRUE(view->RunCommand(ID_LAYER_COMBINE));
    ASSERT_EQ(set->currentLayer->groups.size(), 1u);
    // The whole selection is now one group, so there is nothing more to combine and the two
    // commands swap their states.
    EXPECT_FALSE(enabled(ID_LAYER_COMBINE));
    EXPECT_TRUE(enabled(ID_LAYER_UNCOMBINE));

    // The group moves as one: below b, gathered.
    ASSERT_TRUE(enabled(ID_LAYER_ORDER_BOTTOM));
    // From a, b, c with a and c grouped, the move to the bottom gives a, c, b: the members come
    // together and keep their order. One step up then carries both past b and gives b, a, c.
    ASSERT_TRUE(view->RunCommand(ID_LAYER_ORDER_BOTTOM));
    EXPECT_EQ(set->currentLayer->shapes, (std::vector<Shape*>{a, c, b}));
    ASSERT_TRUE(view->RunCommand(ID_LAYER_ORDER_UP));
    EXPECT_EQ(set->currentLayer->shapes, (std::vector<Shape*>{b, a, c}));

    ASSERT_TRUE(view->RunCommand(ID_LAYER_UNCOMBINE));
    // Uncombining dissolves the group and leaves its members in the layer, so the count below is
    // still three.
    EXPECT_TRUE(set->currentLayer->groups.empty());
    EXPECT_EQ(set->currentLayer->shapes.size(), 3u);

    // The Layer menu: every dialog but New needs a layer.
    EXPECT_TRUE(enabled(ID_LAYER_NEW));
    EXPECT_TRUE(enabled(ID_LAYER_REMOVE));
    LayerSetClear(set);
    EXPECT_TRUE(enabled(ID_LAYER_NEW));
    for (UINT id : {ID_LAYER_RENAME, ID_LAYER_REMOVE, ID_LAYER_SHOW_HIDE, ID_LAYER_CURRENT})
        EXPECT_FALSE(enabled(id)) << id;
}

// Covers the three ways to select with the mouse: a plain click replaces the selection, a click
// with Shift adds to it, and a drag from an empty spot encloses objects.
TEST_F(DrawingToolsTest, TheSelectToolClicksShiftClicksAndBands)
{
    Point* a = AddPoint({30, 30});
    Point* b = AddPoint({60, 30});
    Point* c = AddPoint({150, 70});
    // One pixel off the centre in both directions still hits the point, so the hit test has some
    // tolerance.
    Click(At(31, 29));
    EXPECT_EQ(Selected(), std::vector<Shape*>{a});
    Click(At(150, 72), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<Shape*>{a, c}));
    Click(At(100, 90));
    EXPECT_TRUE(Selected().empty());

    // The band runs from (15, 15) to (75, 45). The crosses of a and b reach from x 22 to 68 and
    // from y 22 to 38 and lie fully inside; c at (150, 70) is outside.
    Drag(At(15, 15), At(75, 45));
    EXPECT_TRUE(Selected().empty()); // the band selects at the release
    Release(At(75, 45));
    EXPECT_EQ(Selected(), (std::vector<Shape*>{a, b}));
}

// The flag tells listeners whether a move is still going on: 1 during the drag, 0 for the last
// message after the release.
TEST_F(DrawingToolsTest, DraggingTheSelectionMovesItWithStepsAndOneFinalInvalidation)
{
    Point* a = AddPoint({30, 30});
    Point* b = AddPoint({60, 30});
    LayerSetSelectAll(set);
    // Created after the selection was made, so the recording starts with the drag.
    HubRecorder hub;
    Drag(At(30, 30), At(40, 35), 2);
    std::vector<int> flags;
    for (const HeardChange& h : HubRecorder::Heard())
        if (h.code == MC_RESULTS)
            flags.push_back(h.info.flag);
    // Two mouse moves with two selected points give four messages, all flagged as still moving.
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1}));
    hub.Clear();
    Release(At(40, 35));
    // The release sends a single message, whatever the number of objects moved. The recorder was
    // cleared just before so that this can be checked exactly.
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(HubRecorder::Heard()[0].info.flag, 0);
    EXPECT_EQ(a->Position(), QPoint(40, 35));
    // The second point was never touched by the mouse but moves by the same (10, 5) as the one
    // that was grabbed.
    EXPECT_EQ(b->Position(), QPoint(70, 35));
}

// The keys go to the view itself, not to its viewport as the mouse events do.
TEST_F(DrawingToolsTest, KeysNudgeSelectAllAndDeleteAfterAsking)
{
    Point* a = AddPoint({30, 30});
    AddPoint({60, 30});
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(a->Position(), QPoint(30, 30)); // nothing selected: not handled
    LayerSetSelect(set, a, false, false);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Left);
    // One image pixel per key press: three presses take x from 30 to 27.
    EXPECT_EQ(a->Position(), QPoint(27, 30));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected().size(), 2u);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(m_asked, std::vector<QString>{parlo_string(QStringLiteral("ids_removeitem"))});
    // The answer was No, so both points are still there although the question has been asked.
    EXPECT_EQ(set->currentLayer->shapes.size(), 2u);
    m_answer = IDYES;
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(set->currentLayer->shapes.empty());
    EXPECT_TRUE(Selected().empty());
}

// The point tool has no object in progress, so the right button has nothing to cancel. It then
// clears the selection and hands over to the select tool.
TEST_F(DrawingToolsTest, ARightClickWithNothingPendingClearsTheSelectionAndSelects)
{
    Point* a = AddPoint({30, 30});
    LayerSetSelect(set, a, false, false);
    ChooseKind(ShapeKind::Point);
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(100, 60));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);
}

// The cursor depends on what lies under the mouse: a selected object, an unselected one, a label
// or empty image. Point a is selected and labelled, the second point is neither.
TEST_F(DrawingToolsTest, HoverCursorsShowWhatAPressWouldDo)
{
    Point* a = AddPoint({30, 30}, 1u << 1);
    AddPoint({100, 50});
    Grab(); // lays out the labels
    LayerSetSelect(set, a, false, false);
    const auto cursorAt = [this](QPoint at) {
        // A move without a button, as mouse tracking delivers it.
        QMouseEvent move(QEvent::MouseMove, at, Port()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Port(), &move);
        return Port()->cursor();
    };
    // Bitmap cursors are compared by the cache key of their pixmap. A cursor without a pixmap has
    // a null one, and two null pixmaps share the same key, so the comparisons below would pass
    // without meaning if loading had failed.
    for (int id : {536, 555, 273, 272})
        ASSERT_EQ(cursors.Cursor(id).shape(), Qt::BitmapCursor) << id;
    ASSERT_EQ(ViewCursors()[CursorLine].shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursorAt(At(33, 30)).shape(), Qt::SizeAllCursor);
    const QCursor overObject = cursorAt(At(102, 50));
    EXPECT_EQ(overObject.pixmap().cacheKey(), ViewCursors()[CursorLine].pixmap().cacheKey());
    // Label rectangles are already in viewport coordinates, so this position is used without At().
    // Two pixels inward keep it clear of the border.
    const QPoint label(a->labelRect.left + 2, a->labelRect.top + 2);
    const QCursor overLabel = cursorAt(label);
    EXPECT_EQ(overLabel.pixmap().cacheKey(), cursors.Cursor(536).pixmap().cacheKey());
    EXPECT_EQ(cursorAt(At(150, 90)).shape(), Qt::ArrowCursor);
}

// Compares the two ways of drawing the same layer: a hidden layer is left out on screen but
// appears in the rendering for an export, where the selection handle is left out instead.
TEST_F(DrawingToolsTest, HiddenLayersAndHandlesOnScreenAndInAnExport)
{
    Point* point = AddPoint({100, 50}, 1u << 1);
    LayerSetSelect(set, point, false, false);
    LayerSetAddLayer(set); // the hidden one must not be current
    set->layers[0]->visible = false;
    const QImage screen = Grab();
    // Five pixels left of the centre lies on the cross's arm, so grey here means the point was not
    // drawn.
    EXPECT_EQ(screen.pixel(At(95, 50)), kGrey);

    QImage exported(200, 100, QImage::Format_RGB32);
    exported.fill(kGrey);
    QPainter painter(&exported);
    LayerSetRender(set, &painter, true, 20, 1);
    // The painter must be finished before the pixels of the image it paints on are read.
    painter.end();
    EXPECT_EQ(exported.pixel(95, 50), kPointColour);
    // The offset (-3, -3) from the centre is a corner of the handle on screen, and the point is
    // still selected.
    EXPECT_EQ(exported.pixel(97, 47), kGrey); // no handle in an export
    QFont font(LabelFont().family());
    font.setPixelSize(PointsToPixelsY(20));
    font.setBold(true);
    // The export laid the label out again with the size 20 passed to the render call, in bold, so
    // the rectangle now has the height of that font and not of the screen's.
    EXPECT_EQ(point->labelRect.bottom - point->labelRect.top, QFontMetrics(font).height());
}

// The view is set to 2:1 first. If its zoom leaked into the export, the arm would start at a
// different column.
TEST_F(DrawingToolsTest, AnExportedImageCarriesThePointsAtOneToOne)
{
    AddPoint({100, 50});
    view->Zooming().SetRatio(2, 1);
    ProcessEvents();
    DibHandle grey = GreyImage(200, 100);
    DibHandle exported(RenderImageWithOverlays(view->Document().get(), grey.get(), ExportOptions{11, 0}));
    ASSERT_TRUE(exported);
    // The cross's left arm at image scale, whatever the view's zoom.
    const std::uint8_t* row = DibRow(exported.get(), 50);
    // The arm starts at 100 - 8 = 92, so the pixel's bytes begin at 3 * 92 = 276 in the order
    // blue, green, red.
    EXPECT_EQ(qRgb(row[3 * 92 + 2], row[3 * 92 + 1], row[3 * 92]), kPointColour);
    // Rendering at 1:1 must leave the zoom that the view works with as it was.
    EXPECT_EQ(set->selection->zoomNum, 2);
}

// The cancel message arrives while the button is held and no release follows. The band is
// completed as a release would do it, and the tool must also forget that the button is down, or
// the next move would count as a drag.
TEST_F(DrawingToolsTest, EndingTheInteractionDuringABandSelectsWhatItEnclosed)
{
    Point* a = AddPoint({30, 30});
    AddPoint({150, 70});
    Drag(At(15, 15), At(45, 45));
    SendMessage(view, wm::CancelDrawing);
    EXPECT_EQ(Selected(), std::vector<Shape*>{a});
    EXPECT_FALSE(tools->select.ButtonDown());
}

TEST_F(DrawingToolsTest, HideMovingHidesADraggedLabelUntilTheRelease)
{
    MeasureOptions().hideMoving = true;
    Point* a = AddPoint({30, 50}, 1u << 1);
    LayerSetSelect(set, a, false, false);
    Grab();
    // Makes sure there was a label to hide; otherwise the check during the drag would prove
    // nothing.
    ASSERT_FALSE(a->labelRect.IsEmpty());
    Drag(At(30, 50), At(40, 60), 2);
    // The rectangle changes with the painting and not with the mouse move, hence a Grab before
    // each check.
    Grab();
    EXPECT_TRUE(a->labelRect.IsEmpty());
    Release(At(40, 60));
    Grab();
    EXPECT_FALSE(a->labelRect.IsEmpty());
}

// Settings of 0 and below give the cross, and a value beyond the known ones, here 5, gives the
// same cursor as 3.
TEST_F(DrawingToolsTest, DrawingCursorsFollowTheSetting)
{
    struct Row
    {
        int setting;
        int id; // 0: the cross
    };
    for (const Row row : {Row{-1, 0}, Row{0, 0}, Row{1, 555}, Row{2, 273}, Row{3, 272}, Row{5, 272}}) {
        MeasureOptions().cursor = row.setting;
        tools->point.SetDrawingCursor(view);
        const QCursor cursor = Port()->cursor();
        if (row.id == 0)
            EXPECT_EQ(cursor.shape(), Qt::CrossCursor) << row.setting;
        else
            EXPECT_EQ(cursor.pixmap().cacheKey(), cursors.Cursor(row.id).pixmap().cacheKey()) << row.setting;
    }
}

// --- Two-point objects and three-point lines ----------------------------------------------

TEST_F(DrawingToolsTest, TwoClicksDrawEachTwoPointKindWithItsKeyConstraints)
{
    struct Kind
    {
        UINT command;
        int kind;
        int subKind;
    };
    const Kind kinds[] = {{ID_MEASURE_LINE, 5, RectSubKind::Line},
                          {ID_MEASURE_RECT_2POINTS, 6, RectSubKind::Rectangle},
                          {ID_MEASURE_ELLIPSE_2POINTS, 7, RectSubKind::Ellipse},
                          {ID_MEASURE_ARROW, 26, RectSubKind::Arrow},
                          {ID_MEASURE_LINE_VERTICAL, 19, RectSubKind::VLine},
                          {ID_MEASURE_LINE_HORIZONTAL, 20, RectSubKind::HLine}};
    // Ctrl holds the line horizontal and Shift holds it vertical. The last entry presses both to
    // settle which one wins.
    const Qt::KeyboardModifiers keys[] = {{}, Qt::ControlModifier, Qt::ShiftModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    for (const Kind& k : kinds) {
        for (const Qt::KeyboardModifiers mods : keys) {
            // The objects of the earlier rounds would make OnlyRect return null.
            if (set->currentLayer)
                set->currentLayer->Clear();
            ASSERT_TRUE(view->RunCommand(k.command));
            ASSERT_EQ(choice.Kind(), k.kind);
            Click(At(20, 20));
            // From the first click to the last one the view is registered as the window that
            // draws.
            EXPECT_EQ(DrawingWindow, view);
            MoveTo(At(70, 40), mods);
            MoveTo(At(120, 70), mods);
            Click(At(120, 70), mods);
            Rect* shape = OnlyRect();
            ASSERT_TRUE(shape) << k.kind;
            EXPECT_EQ(shape->subKind, k.subKind);
            QPoint p2(120, 70);
            // Ctrl is tested first and overrides both Shift and the vertical kind: a VLine without
            // keys ends at (20, 70), but with Ctrl at (120, 20). An HLine ends at (120, 20)
            // whichever keys are held.
            if (mods.testFlag(Qt::ControlModifier) || k.subKind == RectSubKind::HLine)
                p2.setY(20);
            else if (mods.testFlag(Qt::ShiftModifier) || k.subKind == RectSubKind::VLine)
                p2.setX(20);
            EXPECT_EQ(shape->P1(), QPoint(20, 20)) << k.kind << " keys " << int(mods);
            EXPECT_EQ(shape->P2(), p2) << k.kind << " keys " << int(mods);
            EXPECT_EQ(Selected(), std::vector<Shape*>{shape});
            EXPECT_TRUE(shape->finished);
            EXPECT_EQ(DrawingWindow, nullptr);
            EXPECT_EQ(tools->rect.pending, nullptr);
        }
    }
}

// Destroys the tool set in the middle of a drawing and builds a new one. The view and the choice
// outlive it, so neither may keep a pointer to a tool that is gone.
TEST_F(DrawingToolsTest, TheViewsLetGoOfToolsThatGoAndTakeTheNextOnes)
{
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_LINE));
    Click(At(20, 20));
    MoveTo(At(60, 60));
    ASSERT_TRUE(OnlyRect());
    ASSERT_EQ(DrawingWindow, view);

    // The half-drawn line stays; the view clicks and paints without the tools.
    tools.reset();
    EXPECT_EQ(DrawingWindow, nullptr);
    EXPECT_EQ(MeasurementTools(), nullptr);
    EXPECT_EQ(dynamic_cast<CMeasureTool*>(choice.CurrentTool()), nullptr);
    Click(At(100, 50));
    Grab();
    EXPECT_TRUE(OnlyRect());

    tools = std::make_unique<MeasureToolSet>(choice, cursors, measurement.tables);
    // The chosen kind survived in the choice, so the new set's line tool becomes the current one
    // without a new command.
    EXPECT_EQ(choice.CurrentTool(), &tools->rect);
    EXPECT_NE(MeasurementTools(), nullptr);
}

TEST_F(DrawingToolsTest, AHalfDrawnLineGoesWithTheEndOfTheInteractionOrARightClick)
{
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_LINE));
    // The image is 200 pixels wide, so x 205 is just past its right edge. No drawing starts and no
    // window is registered.
    Click(At(205, 20)); // outside the image: a beep and nothing
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(DrawingWindow, nullptr);

    Click(At(20, 20));
    MoveTo(At(60, 60));
    ASSERT_TRUE(OnlyRect());
    // Other windows are shut out while this one draws.
    EXPECT_EQ(DrawingWindow, view);
    // The unfinished object is removed from the layer and not just dropped by the tool. The same
    // holds for the right button further down.
    SendMessage(view, wm::CancelDrawing);
    EXPECT_TRUE(set->currentLayer->shapes.empty());
    EXPECT_EQ(DrawingWindow, nullptr);
    EXPECT_EQ(tools->rect.pending, nullptr);

    Click(At(20, 20));
    MoveTo(At(60, 60));
    ASSERT_TRUE(OnlyRect());
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(60, 60));
    EXPECT_TRUE(set->currentLayer->shapes.empty());
    EXPECT_EQ(DrawingWindow, nullptr);
    EXPECT_EQ(choice.Kind(), 5); // the cancel keeps the tool
}

TEST_F(DrawingToolsTest, ThreeClicksPlaceAThreePointLineAndItsDimensionLine)
{
    struct Row
    {
        UINT command;
        int subKind;
        QPoint p2;
    };
    // The second point shows the constraint of each kind after a click at (120, 60): free, with y
    // kept at 20, or with x kept at 20.
    const Row rows[] = {{ID_MEASURE_LINE3P, RectSubKind::Line3p, {120, 60}},
                        {ID_MEASURE_LINE3P_HORIZONTAL, RectSubKind::HLine3p, {120, 20}},
                        {ID_MEASURE_LINE3P_VERTICAL, RectSubKind::VLine3p, {20, 60}}};
    for (const Row& r : rows) {
        if (set->currentLayer)
            set->currentLayer->Clear();
        ASSERT_TRUE(view->RunCommand(r.command));
        Click(At(20, 20));
        MoveTo(At(120, 60));
        Click(At(120, 60));
        Rect* line = OnlyRect();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->subKind, r.subKind);
        EXPECT_EQ(line->P2(), r.p2);
        // After the second click the third point already exists and follows the mouse, so the
        // object counts three points and the view is still drawing.
        EXPECT_EQ(line->pointCount, 3);
        EXPECT_EQ(DrawingWindow, view);
        MoveTo(At(150, 80));
        EXPECT_EQ(line->point3, QPoint(150, 80));
        EXPECT_EQ(line->P2(), r.p2); // the ends stay
        Click(At(150, 80));
        EXPECT_TRUE(line->finished);
        EXPECT_EQ(DrawingWindow, nullptr);
        // Each of the three kinds has its own tool, so all of them are checked for a leftover
        // object, not just the one in use.
        EXPECT_EQ(tools->line3p.pending, nullptr);
        EXPECT_EQ(tools->hline3p.pending, nullptr);
        EXPECT_EQ(tools->vline3p.pending, nullptr);
    }
}

} // namespace
