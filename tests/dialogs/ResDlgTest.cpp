// The resolution dialog: units, magnifications and the checks of typed values.

#include "dialogs/ResDlg.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Checks the resolution dialog on a fixed set of units and magnifications built here. Values are
// held in micrometres and shown in the selected unit, so the tests compare the text in the edit
// with Value() after OK. The selected unit is kept in the profile under ResDlgCombo, which the
// fixture deletes before each test. Message boxes are recorded by the fixture, which lets refused
// input be checked without anyone answering.
ResolutionChoices Choices()
{
    ResolutionChoices c;
    // The number is the unit's size in micrometres: 0.5 divided by 0.001 shows as 500 nm. The
    // position in this list is what the profile stores, so the tests depend on the order.
    c.units = {{"Nanometer", "nm", 0.001}, {"Micrometer", "um", 1}, {"Millimeter", "mm", 1000},
               {"Micrometer (x1)", "um", 1}, {"Inch", "in", 25400}};
    c.magnifications = {{"4x", 1.6}, {"10x", 0.65}, {"", 9}, {"40x", 0.16}}; // the table ends at the empty name
    c.decimalPlaces = 3;
    return c;
}

struct ResDlgTest : testing::Test
{
    // A member, so that the recorder is in place for the whole test, whichever dialog opens a box.
    MessageBoxRecorder boxes;
    ResDlgTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        AppProfile().DeleteEntry("Settings", "ResDlgCombo");
    }
};

TEST_F(ResDlgTest, OpensWithTheStoredUnitHeldToTheListAndOkDisabled)
{
    // The row without a stored value must come first, as the later rows write the entry and it
    // stays. With nothing stored, index 3 is selected; 99 is held to 4, the last of five units,
    // and -3 to 0.
    const std::pair<int, int> stored[] = {{-1000, 3}, {99, 4}, {-3, 0}, {2, 2}}; // -1000: none stored
    for (const auto& [value, expected] : stored) {
        if (value != -1000)
            AppProfile().WriteInt("Settings", "ResDlgCombo", value);
        CResDlg dialog(0.5, Choices());
        dialog.open();
        EXPECT_EQ(dialog.UnitBox()->currentIndex(), expected) << value;
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << value;
    }
    AppProfile().WriteInt("Settings", "ResDlgCombo", 1);
    CResDlg dialog(0.5, Choices());
    dialog.open();
    EXPECT_EQ(dialog.UnitBox()->itemText(0), "Nanometer (nm)");
    EXPECT_EQ(dialog.ValueEdit()->text(), "0.500"); // in micrometres, 3 places
    dialog.UnitBox()->setCurrentIndex(0);
    EXPECT_EQ(dialog.ValueEdit()->text(), "500.000");
    // The custom entry, 4x and 10x. The 40x after the empty name is not listed.
    EXPECT_EQ(dialog.MagnificationBox()->count(), 3);
    EXPECT_EQ(dialog.MagnificationBox()->itemText(0), Text(u"ids_custom"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QString::number(CResDlg::kPixelLabelId))->text(), Text(u"ids_px") + " /");
}

TEST_F(ResDlgTest, TypedValuesAreCheckedBeforeTheDialogEnds)
{
    struct Case
    {
        const char* typed;
        int unit;
        const char16_t* refusal; // null: accepted
        double value;
    };
    // Zero and negative numbers are accepted and both give 0. In millimetres, 0.25 times 1000
    // gives 250. The last three rows are refused, one for its range and two because they are no
    // number.
    const Case cases[] = {
        {"0", 1, nullptr, 0},       {"-2.5", 1, nullptr, 0},    {"0.25", 2, nullptr, 250},
        {"1e40", 1, u"ids_outofrange", 0}, {"12ab", 1, u"ids_inputv", 0}, {" ", 1, u"ids_inputv", 0},
    };
    for (const Case& c : cases) {
        boxes.SetAnswer(0);
        // The recorder keeps the boxes of earlier rows, so a new one is found by comparing the
        // count.
        const size_t before = boxes.Boxes().size();
        CResDlg dialog(0.5, Choices());
        dialog.open();
        dialog.UnitBox()->setCurrentIndex(c.unit);
        dialog.ValueEdit()->setText(c.typed);
        // OK is enabled for any edit, even a blank; the text is checked on the click.
        EXPECT_TRUE(dialog.OkButton()->isEnabled()) << c.typed;
        dialog.OkButton()->click();
        // The unit is stored even when the value is refused.
        EXPECT_EQ(AppProfile().GetInt("Settings", "ResDlgCombo", -1), c.unit) << c.typed;
        if (c.refusal) {
            EXPECT_TRUE(dialog.isVisible()) << c.typed;
            ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.typed;
            EXPECT_EQ(boxes.Boxes().back().text, Text(c.refusal)) << c.typed;
            EXPECT_EQ(boxes.Boxes().back().type & MB_ICONMASK, MB_ICONSTOP) << c.typed;
            // A refused value leaves the resolution passed to the constructor.
            EXPECT_EQ(dialog.Value(), 0.5) << c.typed;
        } else {
            EXPECT_EQ(dialog.result(), IDOK) << c.typed;
            EXPECT_DOUBLE_EQ(dialog.Value(), c.value) << c.typed;
        }
    }
}

TEST_F(ResDlgTest, AMagnificationGivesItsPixelSize)
{
    CResDlg dialog(0.5, Choices());
    dialog.open();
    dialog.UnitBox()->setCurrentIndex(1);
    // The custom entry takes index 0, so the magnifications start at 1.
    dialog.MagnificationBox()->setCurrentIndex(2); // 10x
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.ValueEdit()->isEnabled());
    EXPECT_EQ(dialog.ValueEdit()->text(), "0.650");

    dialog.MagnificationBox()->setCurrentIndex(0); // back to custom
    EXPECT_TRUE(dialog.ValueEdit()->isEnabled());
    // Back on custom, OK is disabled again, as it is when the dialog opens.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.MagnificationBox()->setCurrentIndex(1); // 4x
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    // The pixel size of 4x is taken in micrometres from the table.
    EXPECT_DOUBLE_EQ(dialog.Value(), 1.6);
}

TEST_F(ResDlgTest, WithoutUnitsNothingCanBeApplied)
{
    ResolutionChoices none;
    CResDlg dialog(0.5, none);
    dialog.open();
    EXPECT_EQ(dialog.UnitBox()->currentIndex(), -1);
    dialog.ValueEdit()->setText("3");
    // Called directly, because a click on the disabled OK button would do nothing.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(AppProfile().GetInt("Settings", "ResDlgCombo", -1), -1);
}

} // namespace
