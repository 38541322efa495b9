// The unit menu of the rulers and the status bar.

#include "measure/units/UnitMenu.h"

#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <ostream>
#include <set>
#include <vector>

namespace {

// Reduces a filled unit menu to plain rows of id, text and check mark, and compares them with what
// the unit table and the current unit call for. A test first writes LengthUnitTable and
// CurrentLengthUnit, then calls FillUnitMenu, then reads the actions back through Items. Both
// globals outlive a test, so the fixture copies them and puts them back.
struct Item
{
    UINT id;
    QString text;
    bool checked;
    bool operator==(const Item&) const = default;
};

std::vector<Item> Items(const QMenu& menu)
{
    std::vector<Item> items;
    // A separator becomes {0, "-", false}, so an expected list can spell it out and its place is
    // compared too.
    for (const QAction* action : menu.actions())
        items.push_back(action->isSeparator() ? Item{0, "-", false}
                                              : Item{CommandRouter::CommandId(action), action->text(), action->isChecked()});
    return items;
}

// googletest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// Item's namespace.
void PrintTo(const Item& item, std::ostream* os)
{
    *os << item.id << " \"" << qPrintable(item.text) << "\"" << (item.checked ? " checked" : "");
}

class UnitMenuTest : public testing::Test
{
protected:
    UnitMenuTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
    }
    // The tests write over the program's units, which loading the table again
    // does not bring back: the next test finds the table as this one did.
    ~UnitMenuTest() override
    {
        LengthUnitTable = m_table;
        CurrentLengthUnit = m_current;
    }

    // Default initializers run before the constructor's body, so both members hold the values from
    // before LoadLengthUnits. They must stay copies: a reference would follow the tests' writes.
    const LengthUnitSlots m_table = LengthUnitTable;
    const int m_current = CurrentLengthUnit;
};

// Units 1-5 defined: the pixel, five units and the three fixed items. A user's
// name keeps its ampersand visible.
TEST_F(UnitMenuTest, ListsThePixelTheDefinedUnitsAndTheOptions)
{
    for (int i = 6; i < kLengthUnitSlots; ++i)
        LengthUnitTable[std::size_t(i)] = LengthUnit{};
    LengthUnitTable[5] = LengthUnit{0, 1, 2.0, "a&b", "x&y", "x&y"};
    CurrentLengthUnit = 3;
    QMenu menu;
    menu.addAction("left over");
    FillUnitMenu(&menu);
    const std::vector<Item> expected = {
        {ID_UNITX1, "Pixel", false},
        {0, "-", false},
        {ID_UNITX1 + 1, "Meter (m)", false},
        {ID_UNITX1 + 2, "Centimeter (cm)", false},
        {ID_UNITX1 + 3, "Millimeter (mm)", true},
        {ID_UNITX1 + 4, QStringLiteral("Micrometer (µm)"), false},
        {ID_UNITX1 + 5, "a&&b (x&&y)", false},
        {0, "-", false},
        {ID_UINT_CUSTOMIZE, "Customize...", false},
        {0, "-", false},
        {ID_ANGLE_UNIT, "Angle Unit...", false},
    };
    EXPECT_EQ(Items(menu), expected);

    CurrentLengthUnit = 0;
    FillUnitMenu(&menu);
    EXPECT_TRUE(Items(menu)[0].checked) << "the pixel's mark";
    // Rows count separators: 0 is the pixel, 1 a separator, 2 to 4 the meter, centimeter and
    // millimeter.
    EXPECT_FALSE(Items(menu)[4].checked) << "refilled, the old mark goes";
}

TEST_F(UnitMenuTest, UnitsBeyondElevenTakeTheirOwnRange)
{
    for (int i = kBuiltInUnitCount; i < kLengthUnitSlots; ++i)
        LengthUnitTable[std::size_t(i)] = LengthUnit{0, 1, double(i), QStringLiteral("U%1").arg(i), "u", "u"};
    CurrentLengthUnit = 14;
    QMenu menu;
    FillUnitMenu(&menu);
    const std::vector<Item> items = Items(menu);
    // The pixel and its separator make 2, units 1 to 23 make 23, and two separators, Customize and
    // Angle Unit make 4.
    ASSERT_EQ(items.size(), 2u + 23u + 4u);
    std::set<UINT> ids;
    for (int n = 0; n < kLengthUnitSlots; ++n) {
        // The separator after the pixel shifts the other units by one row: unit 0 is row 0, unit
        // 14 is row 15.
        const Item& item = items[std::size_t(n == 0 ? 0 : n + 1)];
        EXPECT_EQ(item.id, UnitCommandId(n));
        EXPECT_EQ(UnitOfCommand(item.id), n);
        EXPECT_EQ(item.checked, n == 14);
        ids.insert(item.id);
    }
    EXPECT_EQ(ids.size(), 24u);
    EXPECT_EQ(ids.count(ID_UINT_CUSTOMIZE), 0u);
    EXPECT_EQ(UnitCommandId(11), ID_UNITX12);
    EXPECT_EQ(UnitCommandId(12), ID_UNITX13);
    EXPECT_EQ(UnitCommandId(23), ID_UNITX24);
    EXPECT_EQ(UnitCommandId(24), 0u);
    // These ids lie just outside the two unit ranges or belong to another command, so none may map
    // to a unit.
    for (UINT other : {ID_UNITX1 - 1, ID_UNITX12 + 1, ID_UINT_CUSTOMIZE, ID_UNITX13 - 1, ID_UNITX24 + 1})
        EXPECT_EQ(UnitOfCommand(other), -1) << other;
}

} // namespace
