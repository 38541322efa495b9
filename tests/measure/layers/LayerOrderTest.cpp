// The drawing order of a layer's objects and Combine/Uncombine: each case is a
// small layer of objects named by letters, its groups, the selection and the
// command, with the order expected after it.

#include "measure/objects/LayerSet.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Shape.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Objects are single letters and a drawing order is a string, so a whole z-order step can be
// compared in one line. The fixture sets up two layers and works on the first; Build fills it and
// writes the selection, a command runs on the layer, and Order reads the objects back as letters.
// A HubRecorder created after Build checks which change codes the command raised. The fixture's
// letter map must be refilled whenever the layer is cleared, since it holds plain pointers to the
// objects.
enum class Op { Top, Bottom, Up, Down };

struct ZOrderCase
{
    const char* name;
    std::string order;                // initial drawing order, bottom first
    std::vector<std::string> groups;  // members in group order
    std::string selected;             // in selection order
    Op op;
    std::string expected;             // "" when nothing at all happens
};

// The layer under test is layer 0 of two. The tests create the objects and hand them to the layer;
// the fixture never deletes them itself.
class LayerOrderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        LayerSetInit(&m_set, &m_window, nullptr);
        m_layer = LayerSetAddLayer(&m_set);
        LayerSetAddLayer(&m_set);
        // Adding a layer makes it current, so the second one has to give way before the set's
        // commands can reach m_layer.
        LayerSetSetCurrentLayer(&m_set, 0);
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    // Objects 'A'.. in the given order, then the groups and the selection.
    void Build(const std::string& order, const std::vector<std::string>& groups, const std::string& selected)
    {
        // Objects are created alphabetically and added in the case's order, so creation order
        // cannot pass for drawing order.
        std::string sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (char c : sorted)
            m_byName[c] = new TestShape(ShapeKind::Line, {0, 0, 10, 10});
        for (char c : order)
            m_layer->AddShape(m_byName[c]);
        for (const std::string& g : groups) {
            ShapeGroup group;
            for (char c : g)
                group.members.push_back(m_byName[c]);
            m_layer->groups.push_back(group);
        }
        // Clearing first leaves exactly the case's letters selected. Their order matters, because
        // the first selected object decides what a command moves.
        m_set.selection->selected.clear();
        for (char c : selected)
            m_set.selection->selected.push_back(m_byName[c]);
    }
    // Looks each object's pointer up in the map. An object without a letter adds nothing, so a
    // stray one shows only through the missing letter.
    std::string Order() const
    {
        std::string order;
        for (const Shape* s : m_layer->shapes)
            for (const auto& [c, shape] : m_byName)
                if (shape == s)
                    order += c;
        return order;
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    std::map<char, Shape*> m_byName;
};

// The object the command works on is the first selected, and a grouped one takes its whole group
// along. With "ABCDE", group "DB" and B sent to the top, A, C, E remain and D, B follow in group
// order: "ACEDB". A step up or down passes one neighbour, or a whole contiguous group: X up in
// "XABCY" with group "ABC" gives "ABCXY".
TEST_F(LayerOrderTest, ZOrderCommandsMoveObjectsAndWholeGroups)
{
    // In the scattered cases the group gathers while stepping. Up, it lands above the first
    // non-member over its lowest member: "APBQR" with group "AB" passes P and gives "PABQR". Down,
    // it lands below the first non-member under its highest member: "PQARBS" with group "BA" goes
    // below R, giving "PQBARS".
    const ZOrderCase cases[] = {
        {"top of a single object", "ABCD", {}, "B", Op::Top, "ACDB"},
        {"bottom of a single object", "ABCD", {}, "C", Op::Bottom, "CABD"},
        {"top gathers a group in group order", "ABCDE", {"DB"}, "B", Op::Top, "ACEDB"},
        {"bottom gathers a group in group order", "ABCDE", {"DB"}, "D", Op::Bottom, "DBACE"},
        {"up of the topmost object", "ABC", {}, "C", Op::Up, "ABC"},
        {"down of the bottom object", "ABC", {}, "A", Op::Down, "ABC"},
        {"up one step", "ABCD", {}, "B", Op::Up, "ACBD"},
        {"down one step", "ABCD", {}, "C", Op::Down, "ACBD"},
        {"up past a contiguous three-member group", "XABCY", {"ABC"}, "X", Op::Up, "ABCXY"},
        {"down past a contiguous three-member group", "XABCY", {"ABC"}, "Y", Op::Down, "XYABC"},
        {"a contiguous group up", "PABQR", {"AB"}, "A", Op::Up, "PQABR"},
        {"a contiguous group down", "PQABR", {"AB"}, "B", Op::Down, "PABQR"},
        {"a scattered group up", "APBQR", {"AB"}, "B", Op::Up, "PABQR"},
        {"a scattered group down from its first member", "PQARBS", {"BA"}, "A", Op::Down, "PQBARS"},
        {"a scattered group at the top gathers", "PAQB", {"AB"}, "A", Op::Up, "PQAB"},
        {"several selected, all of the group", "ABCD", {"BC"}, "CB", Op::Top, "ADBC"},
        {"several selected, not all of the group", "ABCD", {"BC"}, "BD", Op::Top, ""},
        {"several selected, first ungrouped", "ABCD", {"CD"}, "AC", Op::Top, "BCDA"},
        {"nothing selected", "ABC", {}, "", Op::Up, ""},
    };
    for (const ZOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer->Clear();
        m_byName.clear();
        Build(c.order, c.groups, c.selected);
        // Created after Build so that only the command's own codes count; its constructor also
        // empties the list left by the previous case.
        HubRecorder hub;
        switch (c.op) {
        case Op::Top: m_layer->BringToTop(); break;
        case Op::Bottom: m_layer->SendToBottom(); break;
        case Op::Up: m_layer->MoveUp(); break;
        case Op::Down: m_layer->MoveDown(); break;
        }
        // An empty expected order is stricter than an unchanged one such as "ABC" for the topmost
        // object moved up: there the code is still raised, here none may be.
        if (c.expected.empty()) {
            EXPECT_EQ(Order(), c.order);
            EXPECT_TRUE(hub.Codes().empty());
            continue;
        }
        EXPECT_EQ(Order(), c.expected);
        ASSERT_EQ(hub.Codes(), std::vector<int>{MC_ZORDER}) << "raised even when nothing moved";
        // The recorder starts this field at -100, so 0 proves that the layer's position came with
        // the code.
        EXPECT_EQ(HubRecorder::Heard()[0].index, 0);
    }
}

// With several objects selected, a grouped first object counts only if the selection fits its
// group: C, B gives C, while C, A gives none. An ungrouped first object counts whatever follows
// it, so A, C gives A.
TEST_F(LayerOrderTest, SelectedObjectOfTheCommands)
{
    Build("ABCD", {"BC"}, "");
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), nullptr);
    m_set.selection->selected = {m_byName['D']};
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), m_byName['D']);
    m_set.selection->selected = {m_byName['C'], m_byName['B']};
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), m_byName['C']);
    m_set.selection->selected = {m_byName['C'], m_byName['A']};
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), nullptr);
    m_set.selection->selected = {m_byName['A'], m_byName['C']};
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), m_byName['A']);
    // The same single selection of A would count on layer 0; without a current layer there is no
    // selected object.
    LayerSetSetCurrentLayer(&m_set, -1);
    m_set.selection->selected = {m_byName['A']};
    EXPECT_EQ(LayerSetGetSelectedObject(&m_set), nullptr);
}

TEST_F(LayerOrderTest, CombineAndUncombine)
{
    Build("ABCDE", {}, "");
    // Writes the selection list directly, which raises no change code and so cannot disturb the
    // recorder below.
    const auto select = [this](const std::string& names) {
        m_set.selection->selected.clear();
        for (char c : names)
            m_set.selection->selected.push_back(m_byName[c]);
    };
    select("D");
    EXPECT_FALSE(LayerSetCanCombine(&m_set)) << "one object";
    select("DB");
    EXPECT_TRUE(LayerSetCanCombine(&m_set));
    EXPECT_FALSE(LayerSetCanUncombine(&m_set));

    HubRecorder hub;
    m_layer->GroupSelection(true);
    ASSERT_EQ(m_layer->groups.size(), 1u);
    // Refers to an element of the groups list, so use it only before the push_back calls below.
    const ShapeGroup& made = m_layer->groups.front();
    EXPECT_EQ(made.members, (std::vector<Shape*>{m_byName['D'], m_byName['B']})) << "selection order";
    EXPECT_TRUE(made.complete);
    EXPECT_EQ(made.meaobjId, nullptr);
    EXPECT_TRUE(made.name.isEmpty());
    EXPECT_EQ(Order(), "ABCDE") << "the drawing order stays";

    select("BDA");
    EXPECT_FALSE(LayerSetCanCombine(&m_set)) << "a member of a group";
    EXPECT_FALSE(LayerSetCanUncombine(&m_set)) << "more than the group";
    // The group was made as D, B; selecting B, D must still match it.
    select("BD");
    EXPECT_TRUE(LayerSetCanUncombine(&m_set)) << "the members as a set";

    // A group of a measurement object is not uncombined from the menu.
    static const char kDefinition[] = "def";
    m_layer->groups.push_back(ShapeGroup{kDefinition, true, {m_byName['A'], m_byName['C']}, QString(), {}});
    select("AC");
    EXPECT_FALSE(LayerSetCanUncombine(&m_set));

    // Uncombine drops the groups whose first member is selected, only those.
    m_layer->groups.push_back(ShapeGroup{nullptr, true, {m_byName['E'], m_byName['D']}, QString(), {}});
    // D and A are the first members of the first two groups, so both go, including the one with a
    // definition: only the menu's enabling spares that one. The third group starts with E and
    // stays although its member D is selected.
    select("DBA");
    m_layer->GroupSelection(false);
    ASSERT_EQ(m_layer->groups.size(), 1u);
    EXPECT_EQ(m_layer->groups.front().members.front(), m_byName['E']);
    EXPECT_EQ(m_layer->shapes.size(), 5u) << "the objects stay";
    EXPECT_TRUE(hub.Codes().empty()) << "neither raises a change code";
}

} // namespace
