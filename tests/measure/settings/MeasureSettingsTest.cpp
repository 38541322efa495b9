// The general measurement settings read at start-up, with their defaults and
// rules, and the module's start-up steps.

#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Shape.h"
#include "measure/settings/MeasurementModule.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Two things outlast a test here: the process-wide MeasureOptions() and the values under
// MeasureSettingsKey() in the user store. The fixture clears the key on both sides of a test, so
// one test's stored values never reach the next.
class MeasureSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        AppUserStore().DeleteKey(MeasureSettingsKey());
    }
    void TearDown() override
    {
        // Loading does not touch the decimal separator, so a test that changes it has to have it
        // put back by hand, as does the screen DPI.
        AppUserStore().DeleteKey(MeasureSettingsKey());
        SetScreenDpi(96, 96);
        MeasureOptions().decimalSeparator = u'.';
    }
    void Store(const char* name, const RegValue& value)
    {
        AppUserStore().SetValue(MeasureSettingsKey(), QString::fromLatin1(name), value);
    }
    // The result refers to the live settings and is no copy: a second Load changes what an earlier
    // reference shows.
    const MeasureSettings& Load()
    {
        LoadGeneralMeasureSettings(AppUserStore(), MeasureSettingsKey());
        return MeasureOptions();
    }
};

TEST_F(MeasureSettingsTest, AnEmptyKeyGivesTheDefaults)
{
    // Both values differ from a fresh record. The 5 must be overwritten with the default 2, while
    // the comma must survive the load.
    MeasureOptions().decimals = 5;
    MeasureOptions().decimalSeparator = u',';
    // This makes the key exist without holding any setting, so the defaults come from missing
    // values and not from a missing key.
    Store("Unrelated", RegValue::FromDword(1));
    const MeasureSettings& s = Load();
    EXPECT_EQ(s.decimalSeparator, u',') << "the user's separator is no stored setting";
    EXPECT_EQ(s.decimals, 2);
    EXPECT_TRUE(s.showUnit);
    EXPECT_FALSE(s.unitSpace);
    EXPECT_FALSE(s.showAllAngle);
    EXPECT_EQ(s.labelFontSize, DefaultLabelFontSize());
    EXPECT_EQ(s.labelColor, 0x0000FFu);
    EXPECT_TRUE(s.autoName);
    EXPECT_EQ(s.cursor, 0);
    EXPECT_FALSE(s.hideMoving);
    EXPECT_TRUE(s.showSubobj);
    EXPECT_FALSE(s.staCount || s.staMean || s.staPopulation || s.staMax || s.staMin || s.staSample);
}

TEST_F(MeasureSettingsTest, ValuesAreHeldToTheirRanges)
{
    // The pointer to member lets one loop check different fields: Load().*(r.field) reads
    // whichever int the row names.
    struct Row
    {
        const char* name;
        RegValue stored;
        int MeasureSettings::*field;
        int expected;
    };
    // The stored number is read as signed before it is clamped: -3 is kept as 4294967293, yet
    // gives the lower limit 0 and not the upper limit 6. A value of another type counts as absent
    // and gives the default 2, even a binary one of four bytes, the size of a DWORD.
    const Row rows[] = {
        {"Decimal", RegValue::FromDword(9), &MeasureSettings::decimals, 6},
        {"Decimal", RegValue::FromDword(std::uint32_t(-3)), &MeasureSettings::decimals, 0},
        {"Decimal", RegValue::FromDword(4), &MeasureSettings::decimals, 4},
        {"Decimal", RegValue::FromString(QStringLiteral("4")), &MeasureSettings::decimals, 2},
        {"Decimal", RegValue::FromBinary(QByteArray(4, '\x04')), &MeasureSettings::decimals, 2},
        {"Cursor", RegValue::FromDword(std::uint32_t(-1)), &MeasureSettings::cursor, 0},
        {"Cursor", RegValue::FromDword(7), &MeasureSettings::cursor, 3},
        {"Label_FontSize", RegValue::FromDword(200), &MeasureSettings::labelFontSize, 144},
        {"Label_FontSize", RegValue::FromDword(1), &MeasureSettings::labelFontSize, 4},
        {"Label_FontSize", RegValue::FromDword(20), &MeasureSettings::labelFontSize, 20},
    };
    for (const Row& r : rows) {
        // Without this, a value stored by an earlier row would still be there when the next row
        // loads.
        AppUserStore().DeleteKey(MeasureSettingsKey());
        Store(r.name, r.stored);
        EXPECT_EQ(Load().*(r.field), r.expected) << r.name;
    }
}

TEST_F(MeasureSettingsTest, FlagsAndColour)
{
    // The stored flags are the opposite of their defaults, so a flag that was not read would fail.
    // The 5 shows that a number other than 0 and 1 also turns a flag on.
    Store("DrawSize_Unit", RegValue::FromDword(0));
    Store("DrawSize_Space", RegValue::FromDword(5));
    Store("Auto_Name", RegValue::FromDword(0));
    Store("ShowSubobj", RegValue::FromDword(0));
    Store("StaSample", RegValue::FromDword(1));
    Store("Label_Color", RegValue::FromDword(0x123456));
    const MeasureSettings& s = Load();
    EXPECT_FALSE(s.showUnit);
    EXPECT_TRUE(s.unitSpace);
    EXPECT_FALSE(s.autoName);
    EXPECT_FALSE(s.showSubobj);
    EXPECT_TRUE(s.staSample);
    EXPECT_EQ(s.labelColor, 0x123456u);
}

TEST_F(MeasureSettingsTest, StartUpReadsTheKeyAndTheLabelItemsHaveTheirTitles)
{
    // The value must be stored before the module is built, because it is the constructor that
    // reads the key.
    Store("Decimal", RegValue::FromDword(3));
    MeasurementContext context;
    const MeasurementModule module(context);
    EXPECT_EQ(MeasureOptions().decimals, 3);
    // Item 22 still has a title and 23 has none. An index outside the range gives an empty string,
    // so callers need no check of their own.
    EXPECT_EQ(LabelItemTitle(0), parlo_string(QStringLiteral("ids_none")));
    EXPECT_EQ(LabelItemTitle(22), parlo_string(QStringLiteral("ids_avgdistance")));
    EXPECT_EQ(LabelItemTitle(23), QString());
    EXPECT_EQ(LabelItemTitle(-1), QString());
}

TEST_F(MeasureSettingsTest, TheObjectsDrawingSizesFollowTheScreenDpi)
{
    // The pick tolerance stays a fraction, 3.2 x 1.5 = 4.8, while the two pixel sizes are rounded
    // to whole numbers. The return to 96 at the end shows that the sizes are worked out from the
    // current DPI and not kept from the first call.
    struct Case
    {
        int dpi;
        double pickTolerance;
        int angleMarkerRadius;
        int handleHalfSize;
    };
    // 13 x 1.5 = 19.5 and 3 x 1.5 = 4.5 round up.
    for (const Case& c : {Case{96, 3.2, 13, 3}, Case{144, 4.8, 20, 5}, Case{96, 3.2, 13, 3}}) {
        SetScreenDpi(c.dpi, c.dpi);
        EXPECT_DOUBLE_EQ(ShapePickTolerance(), c.pickTolerance) << c.dpi;
        EXPECT_EQ(ShapeAngleMarkerRadius(), c.angleMarkerRadius) << c.dpi;
        EXPECT_EQ(ShapeHandleHalfSize(), c.handleHalfSize) << c.dpi;
    }
}

} // namespace
