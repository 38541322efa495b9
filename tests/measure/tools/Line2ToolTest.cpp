// The line tool in a real image view: the parallel and perpendicular kinds drawn
// with clicks and modifier keys, the right button that ends their lists, and one
// object of every kind on screen.

#include "measure/tools/DrawingTools.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Line2.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "tests/measure/tools/ToolViewFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <numbers>

namespace {

// Opens a 200 x 150 picture at 1:1, so that distances in image pixels equal distances on screen.
// The angle unit is a global setting and is set here so that the tests start from a known value.
class Line2ToolTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        AngleUnit = 1;
        OpenView(ToolViewPicture(200, 150));
        // A fatal failure in SetUp keeps the test body from running, so no position is checked at
        // another zoom.
        ASSERT_EQ(set->selection->zoomNum, set->selection->zoomDen);
    }
    static std::vector<double> Distances(const Shape* shape)
    {
        std::vector<double> out;
        // Takes one length per segment. The variable starts again at 0.0 in each round, so a value
        // from the segment before cannot be carried over.
        for (unsigned i = 0; i < shape->GetSegmentCount(); ++i) {
            double d = 0.0;
            shape->GetSegmentLength(i, d);
            out.push_back(d);
        }
        return out;
    }
};



// The first line is held horizontal by Ctrl: the click at y 30 is stored with y 20. The second
// line follows its direction, so the click at (100, 75) ends at (100, 60).
TEST_F(Line2ToolTest, ParallelFourPointsWithCtrlLabelsItsDistanceOnTheDimensionLine)
{
    Choose(ID_MEASURE_PARALLEL_4POINTS);
    ClickAt(20, 20);
    ClickAt(120, 30, Qt::ControlModifier);
    ClickAll({{30, 60}, {100, 75}});
    auto* shape = Only<Line2>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(tools->line2.pending, nullptr);
    EXPECT_TRUE(shape->finished);
    EXPECT_EQ(shape->pt[1], QPoint(120, 20));
    EXPECT_EQ(shape->pt[3], QPoint(100, 60));
    // The lines lie at y 20 and y 60, which gives the distance 40.
    EXPECT_EQ(Value(shape, T("ids_sheet9")), Px("40.00"));
    Grab();
    // The label starts at x 70, the middle between 20 and 120, and is centred on y 40, halfway
    // between the lines. One pixel of tolerance covers a label height that does not halve evenly.
    EXPECT_EQ(shape->labelRect.left, At(70, 40).x());
    EXPECT_NEAR((shape->labelRect.top + shape->labelRect.bottom) / 2.0, At(70, 40).y(), 1.0);
}

// A list object has no fixed number of points, so the right button has to end it. The point that
// still follows the mouse is dropped, and the object is kept if enough placed points remain.
TEST_F(Line2ToolTest, TheRightButtonEndsOrDiscardsALists)
{
    Choose(ID_MEASURE_PARALLEL);
    ClickAll({{10, 10}, {110, 10}, {60, 20}, {60, 35}, {60, 55}});
    MoveTo(At(60, 90));
    RightClickAt(60, 90);
    auto* shape = Only<Line2>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(tools->line2.pending, nullptr);
    EXPECT_TRUE(shape->finished);
    // The base line is at y 10 and the list at 20, 35 and 55, so the steps are 10, 15 and 20. The
    // moving point at y 90 would have added a fourth distance of 35.
    EXPECT_EQ(Distances(shape), (std::vector<double>{10.0, 15.0, 20.0}));

    // Three list points, the third the moving one: the right button discards it.
    Choose(ID_MEASURE_VERTICAL);
    ClickAll({{10, 10}, {110, 10}});
    MoveTo(At(40, 60));
    RightClickAt(40, 60);
    EXPECT_EQ(set->currentLayer->shapes.size(), 0u);
    EXPECT_EQ(tools->line2.pending, nullptr);
    // Four: it is kept with three.
    ClickAll({{10, 10}, {110, 10}, {40, 60}});
    RightClickAt(70, 90);
    shape = Only<Line2>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->pointList.size(), 3u);
    EXPECT_TRUE(shape->finished);
    // Without an object the right button ends drawing.
    RightClickAt(70, 90);
    EXPECT_EQ(choice.Kind(), 1);
}

// A kind with a fixed number of clicks finishes by itself. The right button in between must
// neither cancel it nor count as one of its clicks.
TEST_F(Line2ToolTest, OtherKindsIgnoreTheRightButtonWhileDrawn)
{
    Choose(ID_MEASURE_VERTICAL_3POINTS);
    ClickAll({{20, 20}, {120, 20}});
    RightClickAt(70, 80);
    EXPECT_NE(tools->line2.pending, nullptr);
    ClickAt(70, 80);
    auto* shape = Only<Line2>();
    ASSERT_NE(shape, nullptr);
    // The foot of the perpendicular from (70, 80) on the line at y 20 is (70, 20), and the
    // distance between the two is 60.
    EXPECT_EQ(shape->pt[3], QPoint(70, 20));
    EXPECT_EQ(Value(shape, T("ids_sheet5")), Px("60.00"));
    EXPECT_EQ(tools->line2.pending, nullptr);
}

// Draws the kinds side by side in one layer and checks that they finish, can be measured and are
// painted.
TEST_F(Line2ToolTest, EveryKindOnScreen)
{
    struct Case
    {
        UINT command;
        std::vector<QPoint> clicks;
        // True for the kinds whose points form a list; these need the right button at the end.
        bool list;
    };
    // The clicks fill a grid of three columns and three rows, starting near x 5, 75 and 140 and
    // near y 5, 55 and 105, so the objects stay apart within the picture.
    const Case cases[] = {
        {ID_MEASURE_PARALLEL_4POINTS, {{5, 5}, {60, 10}, {10, 30}, {60, 30}}, false},
        {ID_MEASURE_VERTICAL_4POINTS, {{75, 5}, {130, 5}, {100, 12}, {100, 40}}, false},
        {ID_MEASURE_VERTICAL_3POINTS, {{140, 10}, {195, 20}, {160, 45}}, false},
        {ID_MEASURE_PARALLEL_8POINTS, {{5, 55}, {60, 55}, {5, 65}, {60, 68}, {5, 80}, {60, 80}, {5, 92}, {60, 92}}, false},
        {ID_MEASURE_PROFILE_DEGREE, {{75, 55}, {125, 55}, {75, 70}, {135, 72}}, false},
        {ID_MEASURE_FLATNESS_RATIO, {{140, 55}, {190, 55}, {140, 75}, {180, 80}}, false},
        {ID_MEASURE_PARALLEL, {{5, 105}, {60, 105}, {30, 115}, {30, 130}}, true},
        {ID_MEASURE_PARALLEL_3POINTS, {{75, 105}, {125, 110}, {95, 135}}, false},
        {ID_MEASURE_VERTICAL, {{140, 105}, {195, 105}, {150, 120}, {180, 140}}, true},
    };
    std::vector<Line2*> shapes;
    for (const Case& c : cases) {
        ASSERT_TRUE(view->RunCommand(c.command));
        ClickAll(c.clicks);
        if (c.list) {
            // Moves the following point one pixel to the right of the last click before the right
            // button drops it.
            MoveTo(At(c.clicks.back().x() + 1, c.clicks.back().y()));
            RightClickAt(c.clicks.back().x() + 1, c.clicks.back().y());
        }
        EXPECT_EQ(tools->line2.pending, nullptr) << c.command;
    }
    ASSERT_EQ(set->currentLayer->shapes.size(), 9u);
    for (Shape* s : set->currentLayer->shapes) {
        auto* line = dynamic_cast<Line2*>(s);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->IsMeasurable()) << line->subKind;
        line->auxShown = line->subKind == Line2SubKind::Parallel3 ? 0 : 1;
    }
    // Selection handles would be painted over the lines whose colours are searched for below.
    LayerSetClearSelection(set);
    // The fields were changed directly on the objects, which tells the view nothing, so the
    // repaint is requested by hand.
    view->viewport()->update();
    const QImage image = Grab();
    // Saves the picture for a look by eye when the variable names a file. The result of the test
    // does not depend on it.
    if (const QByteArray path = qgetenv("NORVANE_LINE2_SHOT"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));
    // Each object's pen colour reaches the screen.
    for (Shape* s : set->currentLayer->shapes) {
        const COLORREF c = s->logpen.color;
        // The pen colour has red in the low byte and QRgb has it in the third, so the channels are
        // taken apart and put together again.
        const QRgb rgb = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        // One pixel of exactly this colour is enough, and the search stops at the first one.
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixel(x, y) == rgb;
        EXPECT_TRUE(found) << static_cast<Line2*>(s)->subKind;
    }
}

} // namespace
