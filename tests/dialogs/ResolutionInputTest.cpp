// Reading the resolution a user types, and showing it in a unit.

#include "dialogs/ResolutionInput.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(ResolutionInput, TypedNumbersAreCheckedAndScaledByTheUnit)
{
    struct Case
    {
        const char* text;
        double factor;
        ResolutionInput expected;
        double value; // when accepted
    };
    const Case cases[] = {
        {"0.5", 1, ResolutionInput::Accepted, 0.5},
        {"  2.5\t", 1000, ResolutionInput::Accepted, 2500},
        {"1e-3", 1, ResolutionInput::Accepted, 0.001},
        {".25", 1, ResolutionInput::Accepted, 0.25},
        {"0", 1, ResolutionInput::Accepted, 0},   // no resolution
        {"-3", 1, ResolutionInput::Accepted, 0},  // negative: no resolution
        {"1e-320", 1, ResolutionInput::Accepted, 0}, // below the smallest normal double
        {"1e40", 1, ResolutionInput::OutOfRange, 0},
        {"1e400", 1, ResolutionInput::OutOfRange, 0},
        {"3.4028234663852886e38", 1, ResolutionInput::OutOfRange, 0},
        {"1e-38", 1, ResolutionInput::OutOfRange, 0}, // below the float range
        {"2e-38", 1, ResolutionInput::Accepted, 2e-38},
        {"12ab", 1, ResolutionInput::NotANumber, 0},
        {"", 1, ResolutionInput::NotANumber, 0},
        {"1,5", 1, ResolutionInput::NotANumber, 0},
        {"nan", 1, ResolutionInput::NotANumber, 0},
        {"inf", 1, ResolutionInput::NotANumber, 0},
        {"0x10", 1, ResolutionInput::NotANumber, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        EXPECT_EQ(ParseCustomResolution(c.text, c.factor, value), c.expected) << c.text;
        if (c.expected == ResolutionInput::Accepted)
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -99) << c.text; // a refused text leaves the value alone
    }
}

TEST(ResolutionInput, NumbersUseAPointWhateverTheLocale)
{
    // The user's locale may write decimals with a comma; the dialog does not.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    double value = 0;
    EXPECT_EQ(ParseCustomResolution("0.5", 1, value), ResolutionInput::Accepted);
    EXPECT_DOUBLE_EQ(value, 0.5);
    EXPECT_EQ(FormatResolution(0.5, 1, 2), "0.50");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ResolutionInput, ShownInTheUnitWithTheMeasurementDecimals)
{
    EXPECT_EQ(FormatResolution(0.5, 1, 3), "0.500");
    EXPECT_EQ(FormatResolution(2600, 1000, 0), "3");
    EXPECT_EQ(FormatResolution(1.23456789, 1, 6), "1.234568");
    EXPECT_EQ(FormatResolution(1, 3, 9), "0.333333"); // at most 6 places
    EXPECT_EQ(FormatResolution(0, 1000, 2), "0.00");
}

TEST(ResolutionInput, StoredUnitSelectionIsHeldToTheUnits)
{
    EXPECT_EQ(ClampUnitSelection(3, 10), 3);
    EXPECT_EQ(ClampUnitSelection(99, 10), 9);
    EXPECT_EQ(ClampUnitSelection(-4, 10), 0);
    EXPECT_EQ(ClampUnitSelection(3, 0), -1);
}

} // namespace
