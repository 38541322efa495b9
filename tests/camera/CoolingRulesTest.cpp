// The cooling group's arithmetic and the correction groups' state word.

#include "camera/CoolingRules.h"
#include "camera/CorrectionState.h"

#include <gtest/gtest.h>

namespace {

using cooling::TargetError;

// One typed text with its unit and separator, and the outcome expected of it. The tenths count
// only in rows that expect no error; the 0 in a failing row is filler.
struct TargetCase
{
    const char* typed;
    bool celsius;
    QChar separator;
    TargetError error;
    int tenths;
};

} // namespace

// A typed target is converted to Celsius, cut toward zero to whole tenths and only then held
// against -30 to 40 °C, so a text slightly beyond a limit can still pass.
TEST(CoolingRulesTest, TypedTargetsBecomeTenthsOfADegreeCelsius)
{
    // The Fahrenheit rows show the same order of steps: 104.1 °F is 40.06 °C, cut to 400 and
    // accepted, while 104.5 °F is 40.28 °C, cut to 402 and refused. Cutting goes toward zero on
    // both sides, so -30.09 becomes -300 and -0.05 becomes 0.
    const TargetCase cases[] = {
        {"40", true, u'.', TargetError::None, 400},
        {"40.1", true, u'.', TargetError::OutOfRange, 0},
        {"40.05", true, u'.', TargetError::None, 400}, // truncated before the limit
        {"39.99", true, u'.', TargetError::None, 399},
        {"-0.05", true, u'.', TargetError::None, 0},
        {"-30", true, u'.', TargetError::None, -300},
        {"-30.09", true, u'.', TargetError::None, -300},
        {"-30.1", true, u'.', TargetError::OutOfRange, 0},
        {"  -10  ", true, u'.', TargetError::None, -100},
        {"+5", true, u'.', TargetError::None, 50},
        {"12a", true, u'.', TargetError::NotANumber, 0},
        {"1 2", true, u'.', TargetError::NotANumber, 0},
        {"nan", true, u'.', TargetError::NotANumber, 0},
        {"", true, u'.', TargetError::Empty, 0},
        {"   ", true, u'.', TargetError::Empty, 0},
        {"1e12", true, u'.', TargetError::OutOfRange, 0},  // no overflow into range
        {"-1e300", true, u'.', TargetError::OutOfRange, 0},
        {"12,5", true, u',', TargetError::None, 125},      // the user's separator
        {"12.5", true, u',', TargetError::None, 125},      // '.' always
        {"12,5", true, u'.', TargetError::NotANumber, 0},
        {"104", false, u'.', TargetError::None, 400},
        {"104.1", false, u'.', TargetError::None, 400},
        {"104.5", false, u'.', TargetError::OutOfRange, 0},
        {"-22", false, u'.', TargetError::None, -300},
        {"-22.5", false, u'.', TargetError::OutOfRange, 0},
        {"14", false, u'.', TargetError::None, -100},
    };
    for (const TargetCase& c : cases) {
        const cooling::TargetInput in = cooling::ParseTarget(QString::fromLatin1(c.typed), c.celsius, c.separator);
        EXPECT_EQ(in.error, c.error) << c.typed << (c.celsius ? " C" : " F");
        if (c.error == TargetError::None) {
            EXPECT_EQ(in.tenths, c.tenths) << c.typed << (c.celsius ? " C" : " F");
        }
    }
}

// Targets stay in tenths of a degree Celsius whatever unit is shown; Fahrenheit exists only in the
// text.
TEST(CoolingRulesTest, LimitsTargetsAndLabelsShowInTheUnit)
{
    EXPECT_EQ(cooling::LimitText(cooling::LowestShown(true)), "-30");
    EXPECT_EQ(cooling::LimitText(cooling::HighestShown(true)), "40");
    EXPECT_EQ(cooling::LimitText(cooling::LowestShown(false)), "-22");
    EXPECT_EQ(cooling::LimitText(cooling::HighestShown(false)), "104");

    // A target keeps one decimal even when it is zero: -100 is -10.0 °C, and -10 × 9 / 5 + 32
    // gives 14.0 °F.
    EXPECT_EQ(cooling::TargetText(-100, true, u'.'), "-10.0");
    EXPECT_EQ(cooling::TargetText(-100, false, u'.'), "14.0");
    EXPECT_EQ(cooling::TargetText(125, true, u','), "12,5");
    EXPECT_EQ(cooling::TargetText(0, true, u'.'), "0.0");

    // The unit goes in before the last colon, so an earlier colon stays untouched, and a label
    // without a colon comes back unchanged.
    EXPECT_EQ(cooling::LabelWithUnit("Target Temperature:", "°C"), "Target Temperature(°C):");
    EXPECT_EQ(cooling::LabelWithUnit("A: b:", "°F"), "A: b(°F):");
    EXPECT_EQ(cooling::LabelWithUnit("Target", "°C"), "Target");
}

TEST(CoolingRulesTest, PowerTextFollowsTheCooler)
{
    // "<kept>" stands for a missing result, which must stay distinct from an empty text: the first
    // leaves the display as it was, the second clears it.
    const auto text = [](bool camera, bool switchable, bool present, bool on = false,
                         std::optional<int> maximum = {}, std::optional<int> now = {}) {
        cooling::PowerReading r;
        r.camera = camera;
        r.switchable = switchable;
        r.present = present;
        r.on = on;
        r.maximum = maximum;
        r.now = now;
        return cooling::PowerText(r).value_or("<kept>");
    };
    // A missing camera wins over the other readings, even valid ones.
    EXPECT_EQ(text(false, true, true, true, 1200, 300), "");
    EXPECT_EQ(text(true, false, false), "");
    EXPECT_EQ(text(true, false, true), "100%");
    EXPECT_EQ(text(true, true, true, false), "0%");
    // The share is now / maximum with one decimal, 300 / 1200 being 25.0%, and a reading above the
    // maximum is capped at 100.0%.
    EXPECT_EQ(text(true, true, true, true, 1200, 300), "25.0%");
    EXPECT_EQ(text(true, true, true, true, 1200, 1500), "100.0%");
    EXPECT_EQ(text(true, true, true, true, 3, 1), "33.3%");
    // A zero maximum cannot be divided by, so it is handled like a reading that is absent.
    EXPECT_EQ(text(true, true, true, true, 0, 300), "<kept>");
    EXPECT_EQ(text(true, true, true, true, std::nullopt, 300), "<kept>");
    EXPECT_EQ(text(true, true, true, true, 1200, std::nullopt), "<kept>");
}

TEST(CorrectionStateTest, FrameCountsStayWithinOneTo99)
{
    // Text that is no number, or is below the range, gives 1; anything above gives 99.
    const std::pair<const char*, unsigned> cases[] = {
        {"0", 1}, {"1", 1}, {"5", 5}, {"99", 99}, {"100", 99}, {"150", 99}, {"", 1}, {"x", 1}, {"-3", 1}};
    for (const auto& [typed, count] : cases)
        EXPECT_EQ(correction::FrameCountOfText(QString::fromLatin1(typed)), count) << typed;
    // The word carries 0xFF in its top byte and the count at the bottom. The cast is needed
    // because the literal is unsigned and the word is signed.
    EXPECT_EQ(correction::CaptureWord(5), std::int32_t(0xFF000005u));
}

TEST(CorrectionStateTest, TheStateWordShowsEnableAndProgress)
{
    struct Row
    {
        std::int32_t word;
        std::optional<correction::EnableState> enable;
        const char* progress;
    };
    // The low byte selects the enable state, the next holds the frames done and the third the
    // total. 0x00050301 is therefore state 1 with 3 of 5 done, and 0x63 is a total of 99. A total
    // of 0 gives no progress text, and the top byte does not disturb the progress.
    const Row rows[] = {
        {0x00050301, correction::EnableState{true, true}, "3 / 5"},
        {0x00000002, correction::EnableState{false, true}, ""},
        {0x00000000, correction::EnableState{false, false}, ""},
        {0x00000007, std::nullopt, ""},
        {0x00630000, correction::EnableState{false, false}, "0 / 99"},
        {std::int32_t(0xFF050403), std::nullopt, "4 / 5"},
    };
    for (const Row& r : rows) {
        const auto enable = correction::EnableOf(r.word);
        // This must be an ASSERT: r.enable is dereferenced below on the strength of the two sides
        // agreeing.
        ASSERT_EQ(enable.has_value(), r.enable.has_value()) << std::hex << r.word;
        if (enable) {
            EXPECT_EQ(enable->ticked, r.enable->ticked) << std::hex << r.word;
            EXPECT_EQ(enable->enabled, r.enable->enabled) << std::hex << r.word;
        }
        EXPECT_EQ(correction::ProgressText(r.word), r.progress) << std::hex << r.word;
    }
}
