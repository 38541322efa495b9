// The selection of a layer set, its notification rule, hit tests, moves of the
// selection, the focused geometry and the mapping between image and window.

#include "measure/objects/LayerSet.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Shape.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// Each test gets a fresh layer set bound to a window, with one layer of four overlapping shapes,
// and drives it through the LayerSet and ShapeSelection functions. Two results are compared after
// a call: the order of the selected list, and the codes a HubRecorder hears. A recorder is created
// or cleared after the preparing calls, so that their notifications don't mix with those of the
// call under test. The mapping and hit tests use the same set, whose selection also holds the
// zoom, the origin and the focus index.
class SelectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // The window is tied to the set here; WindowToImagePoint is later given just this window
        // and still finds the set's zoom and origin.
        LayerSetInit(&m_set, &m_window, nullptr);
        m_layer = LayerSetAddLayer(&m_set);
        // Four overlapping 10 x 10 squares, each 5 pixels right of the one before.
        for (int i = 0; i < 4; ++i) {
            // The squares span x 0-10, 5-15, 10-20 and 15-25, so x = 12 lies in squares 1 and 2
            // and x = 2 in square 0 alone.
            m_shapes[i] = new TestShape(ShapeKind::Line, {5 * i, 0, 5 * i + 10, 10});
            m_layer->AddShape(m_shapes[i]);
        }
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    // This is the live list, not a copy, so each call shows the selection as it stands at that
    // moment.
    std::vector<Shape*>& Selected() { return m_set.selection->selected; }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    // An index here is also the shape's index in the layer, which the notification and select-all
    // checks rely on. The pointers are borrowed; the fixture doesn't delete the shapes.
    TestShape* m_shapes[4] = {};
};

TEST_F(SelectionTest, AWholeGroupIsSelectedInGroupOrder)
{
    // The group's order 3, 1, 2 differs from the layer's order, so the result tells which of the
    // two orders is followed.
    m_layer->groups.push_back(ShapeGroup{nullptr, true, {m_shapes[3], m_shapes[1], m_shapes[2]}, QString(), {}});
    LayerSetSelect(&m_set, m_shapes[1], false, false);
    HubRecorder hub;
    // Selecting shape 2 with its group adds 3, 1, 2 in turn. Shape 1 is selected already, so it
    // keeps its first place and isn't repeated, which gives 1, 3, 2.
    ShapeSelectionSelect(m_set.selection, {m_shapes[2], true, true, true});
    EXPECT_EQ(Selected(), (std::vector<Shape*>{m_shapes[1], m_shapes[3], m_shapes[2]}));
    // Two shapes were added, yet the pair of codes comes once for the whole call.
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_SELECTION, MC_SELECTION_NONEMPTY}));
}

TEST_F(SelectionTest, OnlySelectWithAddSelectsTwice)
{
    LayerSetSelect(&m_set, m_shapes[0], false, false);
    HubRecorder hub;
    // Adding through LayerSetSelect and through ShapeSelectionSelectIfNew both look for the shape
    // first, so neither changes the list.
    LayerSetSelect(&m_set, m_shapes[0], true, false);
    ShapeSelectionSelectIfNew(m_set.selection, {m_shapes[0], true, true, false});
    EXPECT_EQ(Selected().size(), 1u);
    EXPECT_TRUE(hub.Codes().empty()) << "an unchanged selection raises nothing";

    // ShapeSelectionSelect with its add flag appends without looking for the shape, so callers
    // that need unique entries must check first.
    ShapeSelectionSelect(m_set.selection, {m_shapes[0], true, true, false});
    EXPECT_EQ(Selected(), (std::vector<Shape*>{m_shapes[0], m_shapes[0]}));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_SELECTION, MC_SELECTION_NONEMPTY}));

    hub.Clear();
    // Without the add flag the old list is replaced, so both entries for shape 0 collapse into
    // one. The list changed, so the codes are raised although the same shape stays selected.
    ShapeSelectionSelect(m_set.selection, {m_shapes[0], true, false, false});
    EXPECT_EQ(Selected(), std::vector<Shape*>{m_shapes[0]});
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_SELECTION, MC_SELECTION_NONEMPTY}));

    hub.Clear();
    LayerSetClearSelection(&m_set);
    EXPECT_TRUE(Selected().empty());
    // MC_SELECTION_NONEMPTY is left out when the selection ends up empty; a listener learns of the
    // clearing from MC_SELECTION alone.
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_SELECTION});
    hub.Clear();
    LayerSetClearSelection(&m_set);
    // A null shape given to ShapeSelectionSelectIfNew is ignored here: nothing is selected and
    // nothing is raised.
    ShapeSelectionSelectIfNew(m_set.selection, {nullptr, true, false, false});
    EXPECT_TRUE(hub.Codes().empty());
}

TEST_F(SelectionTest, SelectAllListAndRubberBand)
{
    HubRecorder hub;
    LayerSetSelectAll(&m_set);
    EXPECT_EQ(Selected(), m_layer->shapes);
    // The second call finds everything selected and stays silent, so the recorder still holds one
    // pair of codes.
    LayerSetSelectAll(&m_set);
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_SELECTION, MC_SELECTION_NONEMPTY}));

    hub.Clear();
    // The given list is shorter and in another order, but it neither narrows nor reorders a
    // selection that already holds all its members.
    ShapeSelectionSetShapes(m_set.selection, {m_shapes[2], m_shapes[1]});
    EXPECT_TRUE(hub.Codes().empty()) << "every given object is selected already";
    LayerSetClearSelection(&m_set);
    // Starting from an empty selection, a shape named twice in the list is entered once.
    ShapeSelectionSetShapes(m_set.selection, {m_shapes[2], m_shapes[2]});
    EXPECT_EQ(Selected(), std::vector<Shape*>{m_shapes[2]});

    // At 2/1 with the image's origin at (100, 50) the band (100, 50)-(140, 70)
    // covers image pixels (0, 0)-(20, 10): the first three squares.
    m_set.selection->zoomNum = 2;
    m_set.selection->originX = 100;
    m_set.selection->originY = 50;
    m_layer->groups.push_back(ShapeGroup{nullptr, true, {m_shapes[0], m_shapes[3]}, QString(), {}});
    hub.Clear();
    // The band selects squares it encloses: square 3 spans x 15-25 and would just overlap the
    // band's 0-20. It comes in through its group with square 0, right after it, and squares 1 and
    // 2 follow.
    m_layer->SelectInRect({100, 50, 140, 70}, false);
    EXPECT_EQ(Selected(), (std::vector<Shape*>{m_shapes[0], m_shapes[3], m_shapes[1], m_shapes[2]}));
    // The leading MC_SELECTION belongs to dropping shape 2, selected until now; the pair after it
    // announces the new selection.
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_SELECTION, MC_SELECTION, MC_SELECTION_NONEMPTY}));
}

TEST_F(SelectionTest, SelectingAPart)
{
    m_shapes[1]->part = 2;
    // The point (7, 5) lies in square 1, which answers its part number 2; the call selects the
    // shape and passes that number on.
    EXPECT_EQ(ShapeSelectionSelectPart(m_set.selection, m_shapes[1], QPoint(7, 5)), 2);
    EXPECT_EQ(Selected(), std::vector<Shape*>{m_shapes[1]});
    EXPECT_EQ(ShapeSelectionSelectPart(m_set.selection, m_shapes[1], QPoint(90, 5)), -1);
    EXPECT_TRUE(Selected().empty()) << "a miss leaves nothing selected";
    m_set.selection->focusIndex = 4;
    // With a null shape no hit test takes place and the current focus index, 4, is answered, even
    // though nothing is selected.
    EXPECT_EQ(ShapeSelectionSelectPart(m_set.selection, nullptr, QPoint()), 4);
}

TEST_F(SelectionTest, HitTestsAnswerTheObjectDrawnLast)
{
    // The point lies in squares 1 and 2. The later one in the layer wins, as it is drawn over the
    // earlier one.
    EXPECT_EQ(LayerSetHitTest(&m_set, QPoint(12, 5)), m_shapes[2]);
    EXPECT_EQ(LayerSetHitTest(&m_set, QPoint(2, 5)), m_shapes[0]);
    EXPECT_EQ(LayerSetHitTest(&m_set, QPoint(50, 5)), nullptr);

    m_shapes[0]->labelMix = 0x800;
    m_shapes[1]->labelMix = 0x800;
    m_shapes[0]->labelRect = {100, 100, 150, 120};
    m_shapes[1]->labelRect = {120, 100, 170, 120};
    m_shapes[2]->labelRect = {100, 100, 170, 120}; // no label item shown
    int part = -1;
    // All three label rectangles contain this point. Shape 2 is passed over because its labelMix
    // is unset, and shape 1 comes before shape 0 as the later one.
    EXPECT_EQ(LayerSetHitTestLabel(&m_set, QPoint(130, 110), &part), m_shapes[1]);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(LayerSetHitTestLabel(&m_set, QPoint(105, 110), &part), m_shapes[0]);
    EXPECT_EQ(LayerSetHitTestLabel(&m_set, QPoint(150, 110), &part), m_shapes[1]) << "right edge is outside";

    m_layer->visible = false;
    // Hiding the layer stops label hits but not shape hits, so a caller that wants visible shapes
    // alone must check the layer itself.
    EXPECT_EQ(LayerSetHitTest(&m_set, QPoint(12, 5)), m_shapes[2]);
    EXPECT_EQ(LayerSetHitTestLabel(&m_set, QPoint(130, 110), &part), nullptr);
}

TEST_F(SelectionTest, MovesOfTheSelection)
{
    // With an empty selection there is nothing to move and the answer is false.
    EXPECT_FALSE(LayerSetMoveSelection(&m_set, QPoint(1, 1), 0));
    LayerSetSelect(&m_set, m_shapes[0], false, false);
    LayerSetSelect(&m_set, m_shapes[2], true, false);
    EXPECT_TRUE(LayerSetMoveSelection(&m_set, QPoint(3, -1), kShapeFlagKeyboard));
    ASSERT_EQ(m_shapes[0]->moves.size(), 1u);
    EXPECT_EQ(m_shapes[2]->moves[0].dx, 3);
    EXPECT_EQ(m_shapes[2]->moves[0].flags, kShapeFlagKeyboard);
    EXPECT_TRUE(m_shapes[1]->moves.empty());

    LayerSetMoveSelectedLabel(&m_set, QPoint(4, 4), 1);
    EXPECT_TRUE(m_shapes[0]->labelMoves.empty()) << "labels move only for one selected object";
    ShapeSelectionSelect(m_set.selection, {m_shapes[2], true, false, false});
    LayerSetMoveSelectedLabel(&m_set, QPoint(4, 5), 1);
    // The single entry also shows that the earlier call, made with two shapes selected, didn't
    // reach this one.
    ASSERT_EQ(m_shapes[2]->labelMoves.size(), 1u);
    EXPECT_EQ(m_shapes[2]->labelMoves[0].dy, 5);
}

TEST_F(SelectionTest, InvalidatingSelectedResults)
{
    LayerSetSelect(&m_set, m_shapes[1], false, false);
    HubRecorder hub;
    LayerSetInvalidateSelectedResults(&m_set);
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    EXPECT_EQ(HubRecorder::Heard()[0].indices, std::vector<int>{1}) << "the object raises its own";

    LayerSetSelect(&m_set, m_shapes[0], true, false);
    LayerSetSelect(&m_set, m_shapes[3], true, false);
    // A made-up cached count; the invalidation must turn it into -1, the value that marks the
    // statistics as not measured.
    m_shapes[3]->intensity.count = 9;
    hub.Clear();
    LayerSetInvalidateSelectedResults(&m_set);
    ASSERT_EQ(hub.Codes(), std::vector<int>{MC_RESULTS});
    const HeardChange& h = HubRecorder::Heard()[0];
    EXPECT_EQ(h.info.flag, 0);
    // With several shapes selected one summary is raised for all of them: the count is 3, and no
    // layer or shape index is given.
    EXPECT_EQ(h.info.count, 3);
    EXPECT_EQ(h.info.layerIndex, -1);
    EXPECT_TRUE(h.indices.empty());
    EXPECT_EQ(m_shapes[3]->intensity.count, -1);
}

TEST_F(SelectionTest, FocusedGeometry)
{
    ShapeGeometry geometry;
    // The structure is filled with old values so that the failing call below can be seen to reset
    // it, not just to answer -1.
    geometry.typeId = 22;
    geometry.points = {QPointF(1, 1)};
    geometry.points2 = {QPointF(2, 2)};
    geometry.name = QStringLiteral("old");
    EXPECT_EQ(LayerSetGetFocusedGeometry(&m_set, &geometry), -1);
    EXPECT_EQ(geometry.typeId, -1);
    EXPECT_TRUE(geometry.points.empty());
    EXPECT_TRUE(geometry.points2.empty());
    EXPECT_TRUE(geometry.name.isEmpty());

    LayerSetSelect(&m_set, m_shapes[0], false, false);
    LayerSetSelect(&m_set, m_shapes[2], true, false);
    // The focus index counts within the selected list, not within the layer: in the selection 0, 2
    // index 1 means shape 2.
    m_set.selection->focusIndex = 1;
    m_shapes[2]->SetName(QStringLiteral("Gap"));
    EXPECT_EQ(LayerSetGetFocusedGeometry(&m_set, &geometry), 1);
    EXPECT_EQ(geometry.bounds, m_shapes[2]->bounds);
    EXPECT_EQ(geometry.name, QStringLiteral("Gap"));
    // Index 2 is one past the end of the two selected shapes and counts as no focus.
    m_set.selection->focusIndex = 2;
    EXPECT_EQ(LayerSetGetFocusedGeometry(&m_set, &geometry), -1);
}

TEST_F(SelectionTest, MappingFollowsMulDiv)
{
    // At the initial zoom and origin the way to the window and back loses nothing, for negative
    // coordinates too.
    for (const QPoint p : {QPoint(0, 0), QPoint(-7, 13), QPoint(1234, -5678)}) {
        QPoint window = LayerSetImageToWindowPoint(&m_set, p);
        WindowToImagePoint(window, &m_window);
        EXPECT_EQ(window, p);
    }

    m_set.selection->zoomNum = 3;
    m_set.selection->zoomDen = 2;
    m_set.selection->originX = 7;
    m_set.selection->originY = -5;
    struct Row
    {
        QPoint window;
        QPoint image;
    };
    // x: (wx - 7) * 2 / 3, y: (wy + 5) * 2 / 3, each rounded half away from zero.
    const Row rows[] = {
        {{7, -5}, {0, 0}},   {{8, -4}, {1, 1}},    // 2/3 rounds up
        {{10, -2}, {2, 2}},  {{5, -7}, {-1, -1}},  // -4/3
        {{4, -8}, {-2, -2}}, {{6, -6}, {-1, -1}},  // -6/3 exactly, -2/3
        {{-2, 4}, {-6, 6}},
    };
    // For the window point (5, -7), x gives -2 * 2 / 3 = -1.33, so -1, and y gives the same.
    // Flooring would give -2.
    for (const Row& r : rows) {
        QPoint p = r.window;
        WindowToImagePoint(p, &m_window);
        EXPECT_EQ(p, r.image) << r.window.x() << "," << r.window.y();
    }
    // Image to window: v * 3 / 2 + origin; halves go away from zero.
    ShapeRect rect{1, -1, 3, -3};
    // The edges 1, -1, 3, -3 scale to 1.5, -1.5, 4.5, -4.5, round to 2, -2, 5, -5, and then the
    // origin is added. Each edge is mapped by itself, so a bottom above the top stays so.
    LayerSetImageToWindowRect(&m_set, rect);
    EXPECT_EQ(rect, (ShapeRect{2 + 7, -2 - 5, 5 + 7, -5 - 5}));
    QPoint scaled(5, -5);
    // Scaling a point leaves the origin out: 5 * 3 / 2 = 7.5 becomes 8 and -7.5 becomes -8.
    ShapeSelectionScalePoint(m_set.selection, scaled);
    EXPECT_EQ(scaled, QPoint(8, -8));

    QWidget stranger;
    QPoint untouched(3, 4);
    // A window that belongs to no layer set has no mapping, and the point is left as it was.
    WindowToImagePoint(untouched, &stranger);
    EXPECT_EQ(untouched, QPoint(3, 4));
}

} // namespace
