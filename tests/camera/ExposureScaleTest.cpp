/*
 * Checks the conversions between exposure times in microseconds, slider positions and text, along
 * with the rule that suspends auto exposure during certain modes. The slider tests go both ways
 * through one scale, whose ends depend on the exposure range. The text tests cover display as well
 * as typed entries, where the kind of error matters as much as the value. The suspension tests use
 * a profile store in a temporary directory and depend on call order, since the object remembers
 * whether it was the one that switched auto exposure off.
 */
#include "camera/ExposureScale.h"

#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Range in microseconds, 0.1 ms to 1 s, for the basic scale checks.
constexpr unsigned kMin = 100;
constexpr unsigned kMax = 1000000;

// The top position is the maximum in whole milliseconds, and the time grows with the cube of the
// position: at 500 of 1000 it is 1000000 × 0.5³ = 125000.
TEST(ExposureScale, SliderRangeAndEnds)
{
    EXPECT_EQ(ExposureSliderMin(kMin, kMax), 47u);
    EXPECT_EQ(ExposureSliderMax(kMax), 1000u);

    // Position 48 gives 110.592, cut to 110. Position 47 would give 103 by the cube, but the
    // lowest position has to reach the minimum exactly, so it gives 100.
    struct { unsigned position, time; } const toTime[] = {
        {47, 100}, {48, 110}, {500, 125000}, {1000, 1000000},
    };
    for (const auto& c : toTime)
        EXPECT_EQ(SliderToExposure(c.position, kMin, kMax), c.time) << c.position;

    // Times outside the range land on the nearest end: 50 goes to 47 and 2000000 to 1000.
    struct { unsigned time, position; } const toSlider[] = {
        {50, 47}, {2000000, 1000}, {125000, 500}, {1000000, 1000},
    };
    for (const auto& c : toSlider)
        EXPECT_EQ(ExposureToSlider(c.time, kMin, kMax), c.position) << c.time;
}

TEST(ExposureScale, EveryPositionStaysInsideTheRangeAndGrows)
{
    // 100 us to 15 s, the widest simulated range.
    const unsigned min = 100, max = 15000000;
    unsigned previous = 0;
    // Walks each position from bottom to top. Neighbours may share a time after rounding, so the
    // time must not fall but need not rise.
    for (unsigned p = ExposureSliderMin(min, max); p <= ExposureSliderMax(max); ++p) {
        const unsigned t = SliderToExposure(p, min, max);
        // ASSERT ends the walk at the first bad position instead of reporting a failure for each
        // one after it.
        ASSERT_GE(t, min);
        ASSERT_LE(t, max);
        ASSERT_GE(t, previous) << p;
        previous = t;
    }
    // The last position visited must yield the maximum itself, or the longest exposure could not
    // be set with the slider.
    EXPECT_EQ(previous, max);
}

TEST(ExposureScale, ShortMaximumHasOnePositionMeaningTheMinimum)
{
    // Below 1 ms the scale would divide by zero; it keeps one position instead.
    EXPECT_TRUE(ExposureScaleIsDegenerate(999));
    // 1000 µs is the smallest maximum that makes one whole millisecond, and with it a usable top
    // position.
    EXPECT_FALSE(ExposureScaleIsDegenerate(1000));
    EXPECT_EQ(ExposureSliderMax(500), 1u);
    // With a single position the time does not matter; going back from it yields the minimum, here
    // 10.
    EXPECT_EQ(ExposureToSlider(200, 10, 500), ExposureSliderMin(10, 500));
    EXPECT_EQ(SliderToExposure(1, 10, 500), 10u);
    // The lowest position is tested first: when it equals the top, it is the minimum.
    EXPECT_EQ(ExposureSliderMin(999, 1000), 1u);
    EXPECT_EQ(ExposureSliderMax(1000), 1u);
    EXPECT_EQ(SliderToExposure(1, 999, 1000), 999u);
}

// Seconds appear only from 1 s on, and trailing zeros are dropped.
TEST(ExposureScale, TimeTexts)
{
    // After a seconds part the 0 before the separator is left out: 1000010 is "1s.01ms", while 50
    // alone is "0.05ms". Zeros after the separator stay, since 2000007 must read .007 and not .7.
    struct { std::uint32_t time; const char* text; } const cases[] = {
        {0, "0ms"},           {7000, "7ms"},          {500, "0.5ms"},
        {50, "0.05ms"},       {999, "0.999ms"},       {1005, "1.005ms"},
        {1500, "1.5ms"},      {1020, "1.02ms"},       {1000000, "1s"},
        {3004000, "3s4ms"},   {1000010, "1s.01ms"},   {2000500, "2s.5ms"},
        {2000007, "2s.007ms"}, {2003500, "2s3.5ms"},  {2003040, "2s3.04ms"},
        {12345678, "12s345.678ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExposureTime(c.time, QLatin1Char('.')), QString::fromLatin1(c.text)) << c.time;
    EXPECT_EQ(FormatExposureTime(1500, QLatin1Char(',')), QStringLiteral("1,5ms"));
    EXPECT_EQ(FormatExposureTime(2003500, QLatin1Char(',')), QStringLiteral("2s3,5ms"));
}

// Plain milliseconds without a unit, with only the decimals needed: 2050 gives 2.05 and 2000 gives
// 2.
TEST(ExposureScale, MillisecondTexts)
{
    struct { std::uint32_t time; const char* text; } const cases[] = {
        {2000, "2"}, {2050, "2.05"}, {2001, "2.001"}, {1500, "1.5"}, {0, "0"}, {10, "0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMilliseconds(c.time, QLatin1Char('.')), QString::fromLatin1(c.text)) << c.time;
    EXPECT_EQ(FormatMilliseconds(2050, QLatin1Char(',')), QStringLiteral("2,05"));
}

// Gives each test its own empty profile, so defaults hold until the test writes a value. The
// directory must be declared before the profile: it is needed to build the store's path and is
// destroyed after it.
class ProfileFixture : public testing::Test
{
protected:
    QTemporaryDir dir;
    ProfileStore profile{std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane"};
};

using AutoExposureBlock = ProfileFixture;

// Bit 0x400 is governed by "Stitch" and bit 0x800 by "Edf"; a value of 1, or none, blocks auto
// exposure.
TEST_F(AutoExposureBlock, FollowsTheModesProfileValue)
{
    EXPECT_FALSE(AutoExposureBlockedByMode(0x2, profile));
    EXPECT_TRUE(AutoExposureBlockedByMode(0x400, profile)); // default 1
    EXPECT_TRUE(AutoExposureBlockedByMode(0x800, profile));
    profile.WriteInt("Stitch", "DisableAutoExpo", 0);
    EXPECT_FALSE(AutoExposureBlockedByMode(0x400, profile));
    EXPECT_FALSE(AutoExposureBlockedByMode(0xC00, profile)); // only "Stitch" is read
    EXPECT_TRUE(AutoExposureBlockedByMode(0x800, profile));
    // The two values are now swapped. With both bits set the answer follows "Stitch" again, which
    // shows that "Edf" is not consulted there.
    profile.WriteInt("Stitch", "DisableAutoExpo", 1);
    profile.WriteInt("Edf", "DisableAutoExpo", 0);
    EXPECT_TRUE(AutoExposureBlockedByMode(0xC00, profile));
    EXPECT_FALSE(AutoExposureBlockedByMode(0x800, profile));
}

// The first argument names the mode bit that changed and the second the bits now set, so 0x400
// with 0x400 is a start and 0x400 with 0 an end. The third tells whether auto exposure is on.
TEST_F(AutoExposureBlock, SuspensionSwitchesOffAndBackUnlessTheUserClicked)
{
    using Action = AutoExposureSuspension::Action;
    AutoExposureSuspension s;
    EXPECT_EQ(s.OnCaptureStateChanged(0x2, 0x2, true, profile), Action::None); // not a blocking mode
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0x400, false, profile), Action::None); // already manual
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0x400, true, profile), Action::SwitchOff);
    s.Forget(); // the box's handler ran
    // Has to come after Forget(): the other way round, the note would be erased and auto exposure
    // would stay off when the mode ends.
    s.NoteSwitchedOff();
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0, false, profile), Action::SwitchOn);

    s.NoteSwitchedOff();
    s.Forget(); // the user clicked the box in between
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0, false, profile), Action::None);

    s.NoteSwitchedOff();
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0, true, profile), Action::None); // already on again
    // With blocking disabled in the profile, a starting mode leaves auto exposure alone.
    profile.WriteInt("Stitch", "DisableAutoExpo", 0);
    EXPECT_EQ(s.OnCaptureStateChanged(0x400, 0x400, true, profile), Action::None);
}

// Typed milliseconds are checked against 100 to 2000000 µs, both included.
TEST(TypedNumbers, MillisecondEntries)
{
    using E = ExposureEntry::Error;
    // "2000.001" is one microsecond too long. "5000000000" would not fit 32 bits in microseconds
    // and must be refused, not wrapped into range. A '.' is accepted beside the user's separator,
    // but ',' only when it is that separator.
    struct { const char* text; QChar separator; E error; std::uint32_t value; } const cases[] = {
        {"12.3456", '.', E::None, 12345},   {" 12.5 ", '.', E::None, 12500},
        {"12,5", ',', E::None, 12500},      {"12.5", ',', E::None, 12500},
        {"12,5", '.', E::Invalid, 0},       {"", '.', E::Empty, 0},
        {"   ", '.', E::Empty, 0},          {"12a", '.', E::Invalid, 0},
        {"abc", '.', E::Invalid, 0},        {".", '.', E::Invalid, 0},
        {"1e1", '.', E::None, 10000},       {"1e", '.', E::Invalid, 0},
        {"0.05", '.', E::OutOfRange, 0},    {"2000.001", '.', E::OutOfRange, 0},
        {"-1", '.', E::OutOfRange, 0},      {"5000000000", '.', E::OutOfRange, 0},
        {"0.1", '.', E::None, 100},         {"2000", '.', E::None, 2000000},
    };
    for (const auto& c : cases) {
        const ExposureEntry e = CheckExposureMilliseconds(QString::fromLatin1(c.text), 100, 2000000, c.separator);
        EXPECT_EQ(e.error, c.error) << c.text;
        // The value has a meaning only without an error.
        if (c.error == E::None) {
            EXPECT_EQ(e.value, c.value) << c.text;
        }
    }
}

// Seconds and milliseconds may have fractions, microseconds may not; the range applies to the sum,
// not to single parts.
TEST(TypedNumbers, TimeInParts)
{
    using E = ExposureEntry::Error;
    // 2 s, 3.5 ms and 7 µs make 2000000 + 3500 + 7 = 2003507. The last column is the unreadable
    // part, counted 0, 1, 2 from seconds to microseconds.
    struct { const char *s, *ms, *us; std::uint32_t min; E error; std::uint32_t value; int field; } const cases[] = {
        {"", "", "", 0, E::None, 0, 0},
        {"", "", "", 100, E::OutOfRange, 0, 0},
        {"1.5", "", "", 0, E::None, 1500000, 0},
        {"2", "3.5", "7", 0, E::None, 2003507, 0},
        {" 1 ", " 0 ", " 999 ", 0, E::None, 1000999, 0},
        {"1x", "", "", 0, E::Invalid, 0, 0},
        {"1", "2y", "", 0, E::Invalid, 0, 1},
        {"1x", "2y", "3.5", 0, E::Invalid, 0, 2}, // microseconds are read first and are whole
        {"16", "", "", 0, E::OutOfRange, 0, 0},
        {"5000", "", "", 0, E::OutOfRange, 0, 0}, // beyond 32 bits
    };
    for (const auto& c : cases) {
        const ExposureEntry e = CheckExposureParts(QString::fromLatin1(c.s), QString::fromLatin1(c.ms),
                                                   QString::fromLatin1(c.us), c.min, 15000000, QLatin1Char('.'));
        EXPECT_EQ(e.error, c.error) << c.s << '|' << c.ms << '|' << c.us;
        if (c.error == E::None) {
            EXPECT_EQ(e.value, c.value) << c.s << '|' << c.ms << '|' << c.us;
        }
        // The field number is compared only for unreadable text, as a range error belongs to no
        // single part.
        if (c.error == E::Invalid) {
            EXPECT_EQ(e.invalidField, c.field) << c.s << '|' << c.ms << '|' << c.us;
        }
    }
}

// Reading tells a number that is too large from text that is no number, so callers can report them
// differently.
TEST(TypedNumbers, UnsignedShorts)
{
    using S = UShortText::Status;
    // A sign is invalid, so "-1" cannot turn into 65535. A digit string too long even for 64 bits
    // still counts as too large.
    struct { const char* text; int base; S status; std::uint16_t value; } const cases[] = {
        {"", 10, S::Empty, 0},        {"  ", 10, S::Empty, 0},      {" 250 ", 10, S::Number, 250},
        {"65535", 10, S::Number, 65535}, {"65536", 10, S::TooLarge, 0}, {"70000", 10, S::TooLarge, 0},
        {"12a", 10, S::Invalid, 0},   {"-1", 10, S::Invalid, 0},    {"ff", 16, S::Number, 255},
        {"99999999999999999999999", 10, S::TooLarge, 0},
    };
    for (const auto& c : cases) {
        const UShortText r = ReadUShortText(QString::fromLatin1(c.text), c.base);
        EXPECT_EQ(r.status, c.status) << c.text;
        // Checked in failing rows too: the value must be 0 whenever no number was read.
        EXPECT_EQ(r.value, c.value) << c.text;
    }
}

} // namespace
