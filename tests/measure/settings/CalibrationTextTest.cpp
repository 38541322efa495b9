// What the calibration and magnification dialogs read and show, and the editing
// steps on the magnification table, without any window.

#include "measure/settings/CalibrationText.h"
#include "measure/settings/MagnificationList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <optional>

namespace {

TEST(CalibrationText, TypedNumbersArePlainDecimalsWithTheUsersSeparatorOrAPoint)
{
    struct Case
    {
        const char* text;
        char separator;
        std::optional<double> value;
    };
    // Surrounding blanks, tabs and newlines are ignored, and exponents are allowed. The point is
    // accepted beside a user's comma, but not both in one number, and a comma is refused unless it
    // is the user's separator. Hexadecimal, "inf" and "nan" are refused although many number
    // parsers take them.
    const Case cases[] = {
        {"100", '.', 100},       {" 100 ", '.', 100},  {"\t-5\n", '.', -5},  {"1e3", '.', 1000},
        {".5", '.', 0.5},        {"2.", '.', 2},       {"1,5", ',', 1.5},    {"1.5", ',', 1.5},
        {"100 µm", '.', {}},     {"", '.', {}},        {"  ", '.', {}},      {"0x10", '.', {}},
        {"inf", '.', {}},        {"nan", '.', {}},     {"1,5", '.', {}},     {"1,5.2", ',', {}},
        {"1.2.3", '.', {}},      {"--1", '.', {}},     {"1e", '.', {}},      {"+7", '.', 7},
    };
    for (const Case& c : cases) {
        // None of the cases expects -123, so a parser that reported success without storing a
        // value would be caught.
        double value = -123;
        const bool read = ParsePlainNumber(QString::fromUtf8(c.text), QChar(c.separator), value);
        EXPECT_EQ(read, c.value.has_value()) << c.text;
        if (read && c.value)
            EXPECT_DOUBLE_EQ(value, *c.value) << c.text;
    }
}

TEST(CalibrationText, BareNumbersBecomeMagnificationNamesEndingInX)
{
    // Only a complete number, with or without one x directly behind it, is rewritten. In "40 x"
    // the blank and in "40xx" the second x leave something that is no number, so the name stays as
    // typed. Other names only lose their outer blanks.
    const std::pair<const char*, const char*> cases[] = {
        {"40", "40X"},   {"40x", "40X"},    {" 40 ", "40X"},      {"40X", "40X"},   {"2.5x", "2.5X"},
        {"40 x", "40 x"}, {"Objective", "Objective"}, {"x", "x"}, {"", ""},         {"   ", ""},
        {"40xx", "40xx"}, {"0x10", "0x10"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(NormaliseMagnificationName(QString::fromUtf8(typed), u'.'), QString::fromUtf8(stored)) << typed;
    // The user's separator counts as part of a number.
    EXPECT_EQ(NormaliseMagnificationName(QStringLiteral("2,5x"), u','), QStringLiteral("2,5X"));
}

TEST(CalibrationText, ResolutionFromTheLineTheLengthAndTheUnit)
{
    struct Case
    {
        double pixels;
        const char* length;
        double factor;
        CalibrationOutcome outcome;
        double resolution;
    };
    // The result is pixels divided by length, times the units per metre, and it must fit a float.
    // 1000 / 1e-40 is 1e43, above the float maximum of about 3.4e38, and 1 / 1e40 is below the
    // smallest normal float of about 1.2e-38. A length of 0 divides to infinity, and -5 gives a
    // negative result, which counts as too small.
    const Case cases[] = {
        // 1000 pixels over 100 units of which 1e6 make a metre: 10 px per unit.
        {1000, "100", 1e6, CalibrationOutcome::Resolution, 1e7},
        {1000, " 100 ", 1e6, CalibrationOutcome::Resolution, 1e7},
        {1000, "100 µm", 1e6, CalibrationOutcome::NoNumber, -1},
        {1000, "0", 1e6, CalibrationOutcome::TooBig, -1},
        {1000, "-5", 1e6, CalibrationOutcome::TooSmall, -1},
        // A line of no length gives a quotient of 0.
        {0, "10", 1e6, CalibrationOutcome::TooBig, -1},
        // An infinite length also gives 0 per unit.
        {1000, "1e400", 1, CalibrationOutcome::TooBig, -1},
        {1000, "1e-40", 1, CalibrationOutcome::TooBig, -1},
        {1, "1e40", 1, CalibrationOutcome::TooSmall, -1},
    };
    for (const Case& c : cases) {
        // Starts at 0, so the -1 expected on failure has to be written by the function.
        double resolution = 0;
        EXPECT_EQ(ComputeCalibration(c.pixels, QString::fromUtf8(c.length), c.factor, u'.', resolution), c.outcome)
            << c.length;
        EXPECT_DOUBLE_EQ(resolution, c.resolution) << c.length;
    }
    EXPECT_EQ(CalibrationOutcomeKey(CalibrationOutcome::TooBig), QStringLiteral("ids_calibratedlgtoobig"));
    EXPECT_EQ(CalibrationOutcomeKey(CalibrationOutcome::TooSmall), QStringLiteral("ids_calibratedlgtoosmall"));
    // No message key belongs to this outcome, so a caller must be ready for an empty one.
    EXPECT_TRUE(CalibrationOutcomeKey(CalibrationOutcome::NoNumber).isEmpty());
}

TEST(CalibrationText, StorableResolutionsLieStrictlyInsideTheFloatRange)
{
    EXPECT_TRUE(IsStorableResolution(1e7));
    // Both float limits are themselves refused, as are 0 and negative values.
    for (double r : {0.0, -1.0, double(FLT_MIN), double(FLT_MAX), 1e300})
        EXPECT_FALSE(IsStorableResolution(r)) << r;
}

TEST(CalibrationText, LineLabelAndResolutionTexts)
{
    EXPECT_EQ(CalibrationLineLabel(1000, "pixels", " 100 ", "um", u'.'), QStringLiteral("1000.000 pixels, 100.000 um"));
    // A length that is no number counts as 0; three decimals always.
    EXPECT_EQ(CalibrationLineLabel(12.3456, "px", "abc", "mm", u','), QStringLiteral("12.346 px, 0.000 mm"));
    // Large values are written out in full, without exponent or digit grouping. Below, decimals
    // beyond 6 are reduced to 6.
    EXPECT_EQ(FormatFixedDecimals(1e7, 2, u','), QStringLiteral("10000000,00"));
    EXPECT_EQ(FormatFixedDecimals(1.5, 0, u'.'), QStringLiteral("2"));
    EXPECT_EQ(FormatFixedDecimals(1.5, 9, u'.'), QStringLiteral("1.500000"));
}

// --- The magnification table ---------------------------------------------------------

class MagnificationListTest : public testing::Test
{
protected:
    MagnificationListTest() : table(std::make_unique<MagnificationTable>())
    {
        // An all-zero table has no used entries, which is what makes the three appends below land
        // in slots 0, 1 and 2. The tests rely on those positions.
        std::memset(static_cast<void*>(table->data()), 0, sizeof(MagnificationTable));
        for (const char* name : {"10X", "40X", "100X"})
            AppendMagnification(*table, QString::fromLatin1(name), QStringLiteral("um"), 1e6);
    }
    // Lists the used entries in table order, so one comparison checks count, order and names.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < UsedMagnificationCount(*table); ++i)
            names << MagnificationName((*table)[std::size_t(i)]);
        return names;
    }
    std::unique_ptr<MagnificationTable> table;
};

TEST_F(MagnificationListTest, DeletingMovesTheLaterEntriesUpAndFreesTheLast)
{
    DeleteMagnification(*table, 1);
    EXPECT_EQ(Names(), (QStringList{"10X", "100X"}));
    // The old last slot must be emptied after the move, or "100X" would be in the table twice.
    EXPECT_TRUE(MagnificationUnit((*table)[2]).isEmpty());
    // Index 1 now means "100X", which moved up with the first deletion.
    DeleteMagnification(*table, 1);
    DeleteMagnification(*table, 5); // not a used entry: nothing
    EXPECT_EQ(Names(), QStringList{"10X"});
}

TEST_F(MagnificationListTest, SwappingNeedsTwoUsedEntries)
{
    EXPECT_TRUE(SwapMagnifications(*table, 0, 1));
    EXPECT_EQ(Names(), (QStringList{"40X", "10X", "100X"}));
    // Slot 3 is the first unused one. Swapping with it would leave a gap among the used entries.
    EXPECT_FALSE(SwapMagnifications(*table, 2, 3));
    EXPECT_FALSE(SwapMagnifications(*table, -1, 0));
    EXPECT_EQ(Names(), (QStringList{"40X", "10X", "100X"}));
}

TEST_F(MagnificationListTest, NamesAreFoundIgnoringCaseExceptTheSkippedEntry)
{
    EXPECT_EQ(FindMagnificationName(*table, "40x"), 1);
    // The last argument is an index to leave out of the search. "40X" is only in slot 1, so
    // skipping that slot finds nothing.
    EXPECT_EQ(FindMagnificationName(*table, "40x", 1), -1);
    EXPECT_EQ(FindMagnificationName(*table, "100x", 1), 2);
    EXPECT_EQ(FindMagnificationName(*table, "20X"), -1);
}

TEST_F(MagnificationListTest, AFullTableTakesNoMoreAndLongTextsAreCut)
{
    // Appending returns the slot it filled, so the loop also checks that the table fills without
    // gaps up to its last entry.
    for (int i = UsedMagnificationCount(*table); i < kMagEntryCount; ++i)
        ASSERT_EQ(AppendMagnification(*table, QString::number(i), "mm", 1.0), i);
    EXPECT_EQ(AppendMagnification(*table, "more", "mm", 1.0), -1);

    MagEntry entry{};
    // The setters cut on their own, to 31 characters for a name and 15 for a unit; the entry here
    // is in no table.
    SetMagnificationName(entry, QString(40, u'n'));
    SetMagnificationUnit(entry, QString(20, u'u'));
    EXPECT_EQ(MagnificationName(entry), QString(31, u'n'));
    EXPECT_EQ(MagnificationUnit(entry), QString(15, u'u'));
}

} // namespace
