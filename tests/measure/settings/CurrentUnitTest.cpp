// Choosing the current unit: what counts as a change and who hears of it.

#include "measure/settings/CurrentUnit.h"

#include "core/BrandInfo.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/LayerSet.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ShapeRows.h"
#include "tests/measure/objects/TestShapes.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace {

// Checks that choosing a length unit changes the index and announces it just when there is a real
// change and no file is loading. A listener registered by the fixture writes the codes it hears
// here; its callback captures nothing, hence the global. The unit index and the loading flag are
// globals as well, so the fixture sets them around a test.
std::vector<int> g_heard;

class CurrentUnitTest : public testing::Test
{
protected:
    CurrentUnitTest()
    {
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 3;
        // The listener member exists before this body runs, so clearing last drops anything heard
        // during the setup.
        g_heard.clear();
    }
    ~CurrentUnitTest() override
    {
        // The flag is global; left set, it would silence the announcements in later tests.
        LoadingMsm = false;
    }
    // What the hub announces.
    MeasurementChangeListener listener{[](int code, QWidget*, const void*) { g_heard.push_back(code); }};
};

TEST_F(CurrentUnitTest, AnotherDefinedUnitRaisesCode18Once)
{
    SetCurrentUnit(9);
    EXPECT_EQ(CurrentLengthUnit, 9);
    EXPECT_EQ(g_heard, std::vector<int>{18});
    // Index 0 is a valid choice and not a sign for "no unit".
    SetCurrentUnit(0);
    EXPECT_EQ(CurrentLengthUnit, 0) << "the pixel may be chosen";
}

TEST_F(CurrentUnitTest, AFreeSlotOrTheCurrentUnitChangesNothing)
{
    // 3 is the current unit, 10 the first free slot, 23 the last slot, 24 one past the table and
    // -1 below it.
    for (int n : {3, 10, 23, 24, -1}) {
        SCOPED_TRACE(n);
        SetCurrentUnit(n);
        EXPECT_EQ(CurrentLengthUnit, 3);
    }
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(CurrentUnitTest, WhileAFileLoadsOnlyTheIndexChanges)
{
    LoadingMsm = true;
    SetCurrentUnit(4);
    EXPECT_EQ(CurrentLengthUnit, 4);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(CurrentUnitTest, AChosenUnitShowsInTheNextTextOfAnObject)
{
    SetCurrentUnit(0);
    MeasureOptions() = MeasureSettings();
    QWidget window;
    LayerSet set;
    LayerSetInit(&set, &window, nullptr);
    LayerSetAddLayer(&set);
    set.resolution = 2000.0; // pixels per metre
    // 10 pixels wide at 2000 pixels per metre is 0.005 m, hence 5.00 mm and 0.50 cm below.
    auto* shape = new TestShape(ShapeKind::Rect2, {0, 0, 10, 4});
    LayerSetAddShape(&set, shape);
    // The row is built afresh on each call, so the text follows the unit current at that moment.
    const auto width = [shape] {
        ShapeDetails details;
        AddWidthRow(*shape, &details);
        return details.rows.at(0).value;
    };
    EXPECT_EQ(width(), QStringLiteral("10px"));
    SetCurrentUnit(3);
    EXPECT_EQ(width(), QStringLiteral("5.00mm"));
    SetCurrentUnit(2);
    EXPECT_EQ(width(), QStringLiteral("0.50cm"));
    LayerSetDestroy(&set);
}

} // namespace
