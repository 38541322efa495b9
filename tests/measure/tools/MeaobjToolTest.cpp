// The user's measurement objects in a real image view: the Custom menus, drawing a
// definition step by step into one group, and the ways a drawing is cancelled.

#include "measure/tools/MeaobjTool.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/Point.h"
#include "measure/objects/Rect.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/tools/ToolViewFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ViewMetrics.h"
#include "view/ViewMouseMode.h"
#include "view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QMenu>
#include <QTest>

namespace {

// The kind of list column that shows an object's name, as passed to MeasureListCellText.
constexpr int kNameKind = 1;
// The kind the shared choice reports while a definition is being drawn, whichever definition it
// is.
constexpr int kMeaobjKind = 42;

// Supplies two definitions: "Gap" with two steps, a line and a point, and "A&B" with a single
// point. The ampersand is there to test the menu text.
class MeaobjToolTest : public ToolViewFixture
{
protected:
    void SetUp() override
    {
        PrepareTools();
        // The table is a plain pointer filled before the view opens; TearDown has to delete it.
        measurement.tables.MeatypeTable = new std::list<Meatype>{{"gap-id", QStringLiteral("Gap"), {5, 2}},
                                              {"ab-id", QStringLiteral("A&B"), {2}}};
        OpenView(ToolViewPicture(200, 100, 128));
    }
    void TearDown() override
    {
        // The tool points into the table while a definition is active, so the view and the tools
        // go first and the table last. The exchange leaves null behind instead of a dangling
        // pointer. A test may already have emptied the table, in which case null is passed on.
        ToolViewFixture::TearDown();
        DeleteMeatypeList(std::exchange(measurement.tables.MeatypeTable, nullptr));
    }

    // Takes image coordinates, since ClickAt does the conversion to the viewport.
    void Click(QPoint at) { ClickAt(at.x(), at.y()); }
    void RightClick() { RightClickAt(50, 50); }
    // "Gap": a line by two clicks, then a point.
    void DrawGap(int y)
    {
        Click({10, y});
        Click({60, y});
        Click({100, y});
    }
    // Looks the current layer up on each call, because the first click of a drawing may create it
    // and a test may switch to another.
    CLayer* Layer() const { return set->currentLayer; }
};

// Rebuilds the same menu in the different states and compares id, text, enabled and checked state
// of the whole list at once.
TEST_F(MeaobjToolTest, CustomMenusListTheDefinitions)
{
    QMenu menu;
    const auto items = [&menu] {
        std::vector<std::tuple<UINT, QString, bool, bool>> out;
        for (QAction* a : menu.actions())
            out.emplace_back(CommandRouter::CommandId(a), a->text(), a->isEnabled(), a->isChecked());
        return out;
    };
    using Items = std::vector<std::tuple<UINT, QString, bool, bool>>;

    // No current layer: greyed, as in the main frame's menu without a view.
    BuildMeaobjMenu(measurement.tables, &menu, set, tools->meaobj.Definition());
    // The commands are numbered from the first id in table order. Qt reads a single & as the mark
    // of a shortcut letter, so the one in the name is doubled to be displayed.
    EXPECT_EQ(items(), (Items{{ID_MEASURE_CUSTOM_FIRST, "Gap", false, false},
                              {ID_MEASURE_CUSTOM_FIRST + 1, "A&&B", false, false}}));
    BuildMeaobjMenu(measurement.tables, &menu, nullptr, nullptr);
    // Still two entries after the second build, so the builder replaces the old ones and does not
    // append to them.
    EXPECT_EQ(items().size(), 2u);
    EXPECT_FALSE(menu.actions().front()->isEnabled());

    // With a current layer, the active definition checked in drawing mode.
    LayerSetAddLayer(set);
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST + 1);
    ASSERT_EQ(choice.Kind(), kMeaobjKind);
    BuildMeaobjMenu(measurement.tables, &menu, set, tools->meaobj.Definition());
    EXPECT_EQ(items(), (Items{{ID_MEASURE_CUSTOM_FIRST, "Gap", true, false},
                              {ID_MEASURE_CUSTOM_FIRST + 1, "A&&B", true, true}}));
    CommandUi ui(ID_MEASURE_CUSTOM_FIRST + 1);
    UpdateMeaobjCommand(measurement.tables, set, ui, tools->meaobj.Definition());
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_TRUE(ui.IsChecked());
    // With two definitions the valid ids are the first one plus 0 or 1; plus 2 is already past the
    // end.
    CommandUi beyond(ID_MEASURE_CUSTOM_FIRST + 2);
    UpdateMeaobjCommand(measurement.tables, set, beyond, tools->meaobj.Definition());
    EXPECT_FALSE(beyond.IsEnabled());

    // No definitions: one disabled "none" item.
    DeleteMeatypeList(std::exchange(measurement.tables.MeatypeTable, nullptr));
    BuildMeaobjMenu(measurement.tables, &menu, set, tools->meaobj.Definition());
    EXPECT_EQ(items(), (Items{{ID_MEASURE_CUSTOM_FIRST, parlo_string(QStringLiteral("ids_none")), false, false}}));
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST);
    EXPECT_EQ(tools->meaobj.Definition(), nullptr) << "nothing to choose";
}

// Follows "Gap" through its three clicks: two for the line and one for the point. The group opens
// with the first object and is complete when the last step ends.
TEST_F(MeaobjToolTest, DrawingADefinitionLeavesOneCompleteGroup)
{
    MeasureOptions().showSubobj = false;
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST);
    EXPECT_EQ(choice.Kind(), kMeaobjKind);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTool);

    HubRecorder hub;
    Click({10, 20});
    Click({60, 20});
    ASSERT_TRUE(Layer());
    ASSERT_EQ(Layer()->groups.size(), 1u);
    EXPECT_FALSE(Layer()->groups.front().complete);
    // The step counts from 0, so 1 means that the line is done and the point comes next.
    EXPECT_EQ(tools->meaobj.step, 1);
    EXPECT_EQ(choice.Kind(), kMeaobjKind);
    EXPECT_EQ(Layer()->GetMeasureRowCount(), 0) << "an open group has no row";

    Click({100, 20});
    // A reference into the layer's groups, read before the clicks further down add another group.
    const ShapeGroup& group = Layer()->groups.front();
    EXPECT_TRUE(group.complete);
    ASSERT_EQ(group.members.size(), 2u);
    EXPECT_EQ(group.members[0]->GetKind(), ShapeKind::Line);
    EXPECT_EQ(group.members[1]->GetKind(), ShapeKind::Point);
    double length = 0.0;
    EXPECT_TRUE(group.members[0]->GetLength(length));
    // From x 10 to x 60 at the same height, so 50 pixels.
    EXPECT_DOUBLE_EQ(length, 50.0) << "the line follows the mouse to its second click";
    EXPECT_EQ(std::string(group.meaobjId), "gap-id");
    EXPECT_EQ(set->selection->selected, group.members) << "selected whole";
    // Back at the first step with the definition still active, which lets the next click begin a
    // new group without another command.
    EXPECT_EQ(tools->meaobj.step, 0);
    EXPECT_NE(std::find(hub.Codes().begin(), hub.Codes().end(), int(MC_MEAOBJ_DONE)), hub.Codes().end());

    // Two objects but one row: with showSubobj off the group is listed as a whole.
    ASSERT_EQ(Layer()->GetMeasureRowCount(), 1);
    std::vector<MeasureRowItem> items;
    Layer()->CollectRowItems(items);
    EXPECT_EQ(MeasureListCellText(Layer(), items, 0, kNameKind), "Gap1");

    // The next clicks start a second group.
    Click({10, 60});
    Click({60, 60});
    ASSERT_EQ(Layer()->groups.size(), 2u);
    EXPECT_FALSE(Layer()->groups.back().complete);
    Click({100, 60});
    EXPECT_TRUE(Layer()->groups.back().complete);
    EXPECT_EQ(Layer()->GetMeasureRowCount(), 2);

    // Another kind forgets the definition.
    view->RunCommand(ID_MEASURE_POINT);
    EXPECT_EQ(tools->meaobj.Definition(), nullptr);
}

// With a single step, each click both opens and completes a group, so two clicks give two groups
// of one point.
TEST_F(MeaobjToolTest, OneStepDefinitionsCompleteAGroupPerObject)
{
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST + 1);
    Click({10, 10});
    Click({30, 10});
    ASSERT_EQ(Layer()->groups.size(), 2u);
    for (const ShapeGroup& group : Layer()->groups) {
        EXPECT_TRUE(group.complete);
        EXPECT_EQ(group.members.size(), 1u);
    }
}

// The first right click throws away the group in progress and keeps the definition; the second
// finds nothing in progress and leaves the mode.
TEST_F(MeaobjToolTest, TheRightButtonRestartsOrLeaves)
{
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST);
    Click({10, 20});
    Click({60, 20});
    ASSERT_EQ(Layer()->shapes.size(), 1u);

    // At the second step: the line goes and "Gap" starts again.
    HubRecorder hub;
    RightClick();
    EXPECT_TRUE(Layer()->shapes.empty());
    EXPECT_TRUE(Layer()->groups.empty());
    ASSERT_FALSE(hub.Heard().empty());
    EXPECT_EQ(hub.Heard().front().code, MC_OBJECT_REMOVED);
    // The message carries the place the object had in the layer, here 0 as it was the sole one.
    EXPECT_EQ(hub.Heard().front().indices, std::vector<int>{0});
    EXPECT_EQ(choice.Kind(), kMeaobjKind);
    EXPECT_EQ(tools->meaobj.step, 0);
    ASSERT_NE(tools->meaobj.Definition(), nullptr);

    // At the first step with nothing pending: the mode ends for the select tool.
    RightClick();
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);
    EXPECT_EQ(tools->meaobj.Definition(), nullptr);
}

// The line belongs to the layer in which it was begun. When the next click finds another current
// layer, the tool gives up the definition instead of spreading one group over two layers.
TEST_F(MeaobjToolTest, AnotherCurrentLayerAbortsTheStepBeingDrawn)
{
    view->RunCommand(ID_MEASURE_CUSTOM_FIRST);
    Click({10, 20});
    CLayer* first = Layer();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->shapes.size(), 1u);
    LayerSetAddLayer(set);
    LayerSetSetCurrentLayer(set, 1);
    ASSERT_NE(Layer(), first);

    Click({60, 20});
    EXPECT_EQ(tools->meaobj.Definition(), nullptr);
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);
    // Neither layer keeps a group, neither the one where the drawing began nor the new current
    // one.
    EXPECT_TRUE(first->groups.empty());
    EXPECT_TRUE(Layer()->groups.empty());
}

} // namespace

namespace {

// Replacing the table invalidates the tool's pointer, so the tool must look its definition up
// again by id when typesReplaced arrives.
TEST_F(MeaobjToolTest, ReplacedTypesKeepOrDropTheActiveOne)
{
    LayerSetAddLayer(set);
    ASSERT_TRUE(tools->meaobj.Choose(0));

    // The same id in a new table: the tool follows it.
    auto* copy = new std::list<Meatype>(*measurement.tables.MeatypeTable);
    DeleteMeatypeList(std::exchange(measurement.tables.MeatypeTable, copy));
    // The old table has been deleted by now. The signal has to follow at once, before anything
    // uses the tool's old pointer.
    emit MeasurementNotifier::Instance().typesReplaced();
    EXPECT_EQ(tools->meaobj.definition, &measurement.tables.MeatypeTable->front());
    EXPECT_EQ(choice.Kind(), kMeaobjKind);

    // Gone: the tool forgets it and object selection takes over.
    measurement.tables.MeatypeTable->pop_front();
    emit MeasurementNotifier::Instance().typesReplaced();
    EXPECT_EQ(tools->meaobj.definition, nullptr);
    EXPECT_EQ(tools->meaobj.step, 0);
    EXPECT_EQ(choice.Kind(), kShapeKindSelect);
    // The global flag has to fall together with the tool's own state.
    EXPECT_FALSE(MeaobjDefinitionActive);
}

} // namespace
