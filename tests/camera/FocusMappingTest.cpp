/*
 * Checks the conversions behind the focus and zoom controls, with no widget or camera involved. A
 * `FocusScale` ties a range of lens positions to a range of distances in micrometres, and the
 * first tests take it from position to distance, back again, and on to display text. The slider
 * tests cover the reversed direction of travel. The entry tests feed in typed text and expect
 * either a value in the units the controls use or the id of an error message. Each call depends on
 * its arguments alone, so the tests can run in any order.
 */
#include "camera/FocusMapping.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// The order is highest position, lowest position, then the distances at the lowest and at the
// highest position. Here 1000 positions span 50000 um, so one position is 50 um.
const FocusScale kLens{1000, 0, 0, 50000};

TEST(FocusMapping, PositionAndDistanceDisplay)
{
    // 500 positions of 50 um are 25000 um, shown in millimetres with two decimals.
    EXPECT_EQ(FocusDistanceText(kLens, 500), QStringLiteral("25.00mm"));
    EXPECT_EQ(FocusDistanceText(kLens, 0), QStringLiteral("0.00mm"));
    // 0.05 of a position is 2.5 um: below 5 um shows as 0, never "-0.00mm".
    EXPECT_EQ(FocusDistanceText(FocusScale{1000, 0, -3, 50000}, 0), QStringLiteral("0.00mm"));
    // With a near end that is not 0, the offset counts too: 20000 + 700 * 130000 / 1000 = 111000
    // um.
    EXPECT_EQ(FocusDistanceText(FocusScale{1000, 0, 20000, 150000}, 700), QStringLiteral("111.00mm"));
    EXPECT_TRUE(FocusDistanceText(FocusScale{0, 0, 0, 0}, 0).isEmpty()); // no range, no distance
    EXPECT_EQ(FocusPositionText(500), QStringLiteral("500"));
}

TEST(FocusMapping, ValueAndDistanceMapBothWaysClampedAndRounded)
{
    // One position is 130 um on this scale, which gives 20130 for position 1. Positions outside 0
    // to 1000 take the distance of the nearer end.
    const FocusScale lens{1000, 0, 20000, 150000};
    struct { int value, distance; } const cases[] = {
        {-5, 20000}, {0, 20000}, {1, 20130}, {700, 111000}, {1000, 150000}, {1200, 150000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusValueToDistance(lens, c.value), c.distance) << c.value;
    // The way back rounds to the nearest position: 20064 lies 64 um above the start, just under
    // half of 130, and gives 0, while 20065 is exactly half and gives 1. Distances beyond either
    // end are clamped.
    struct { int distance, value; } const back[] = {
        {0, 0}, {20000, 0}, {20064, 0}, {20065, 1}, {111000, 700}, {150000, 1000}, {900000, 1000},
    };
    for (const auto& c : back)
        EXPECT_EQ(FocusDistanceToValue(lens, c.distance), c.value) << c.distance;
}

TEST(FocusMapping, SlidersInvert)
{
    // The slider runs against the value: 1000 - 300 = 700. Applying the same function twice gives
    // the value back, so one function serves both directions.
    EXPECT_EQ(FocusSliderPosition(1000, 300), 700);
    EXPECT_EQ(FocusSliderPosition(1000, FocusSliderPosition(1000, 300)), 300);
    // With a lower end other than 0 the mirror is minimum + maximum - value: 10 + 100 - 11 = 99.
    EXPECT_EQ(ZoomSliderPosition(10, 100, 11), 99);
    EXPECT_EQ(ZoomSliderPosition(10, 100, 100), 10);
}

TEST(FocusMapping, ZoomTexts)
{
    // Zoom is held in tenths, so 15 is 1.5 times. The text for the entry field leaves out the X,
    // which the entry check would refuse.
    EXPECT_EQ(ZoomText(15), QStringLiteral("1.5X"));
    EXPECT_EQ(ZoomText(10), QStringLiteral("1.0X"));
    EXPECT_EQ(ZoomText(100), QStringLiteral("10.0X"));
    EXPECT_EQ(ZoomEntryText(15), QStringLiteral("1.5"));
}

TEST(FocusMapping, DistanceEntry)
{
    // A null error marks text that must be accepted. Typed millimetres become micrometres: 12.5
    // gives 12500, and 0.0019 is 1.9 um, cut to 1 and then shown as 0.00mm.
    struct { const char* text; const char16_t* error; int micrometres; const char* result; } const cases[] = {
        {"12.5", nullptr, 12500, "12.50mm"},
        {"  12,5 ", nullptr, 12500, "12.50mm"}, // the user's separator
        {"50", nullptr, 50000, "50.00mm"},
        {"0.0019", nullptr, 1, "0.00mm"},       // truncated, not rounded
        {"12.5mm", u"ids_inputv", 0, ""},
        {"abc", u"ids_inputv", 0, ""},
        {"60", u"ids_outofrange", 0, ""},
        {"-1", u"ids_outofrange", 0, ""},
        {"1e12", u"ids_outofrange", 0, ""},     // would overflow an int before the check
        {"-1e12", u"ids_outofrange", 0, ""},
    };
    for (const auto& c : cases) {
        // The separator passed is a comma, yet the rows with a point must be read as well. The
        // limits are in micrometres, so 60 mm is 60000 and exceeds 50000.
        const FocusEntry entry = CheckDistanceEntry(QString::fromLatin1(c.text), 0, 50000, QLatin1Char(','));
        if (c.error) {
            ASSERT_FALSE(entry.ok()) << c.text;
            EXPECT_EQ(QString::fromUtf16(entry.error), QString::fromUtf16(c.error)) << c.text;
        } else {
            ASSERT_TRUE(entry.ok()) << c.text;
            EXPECT_EQ(entry.value, c.micrometres) << c.text;
            EXPECT_EQ(entry.text, QString::fromLatin1(c.result)) << c.text;
        }
    }
}

TEST(FocusMapping, PositionAndZoomEntries)
{
    // Positions are whole numbers and have their own message for unreadable text, unlike distance
    // and zoom, which share ids_inputv.
    EXPECT_EQ(QString::fromUtf16(CheckPositionEntry(QStringLiteral("abc"), 0, 1000).error),
              QStringLiteral("ids_integerinvalid"));
    EXPECT_EQ(QString::fromUtf16(CheckPositionEntry(QStringLiteral("1001"), 0, 1000).error),
              QStringLiteral("ids_outofrange"));
    EXPECT_EQ(CheckPositionEntry(QStringLiteral(" 1000 "), 0, 1000).value, 1000);

    // 1.55 is 15.5 tenths and is cut to 15, not rounded to 16.
    EXPECT_EQ(CheckZoomEntry(QStringLiteral("1.55"), 10, 100, QLatin1Char('.')).value, 15);
    EXPECT_EQ(QString::fromUtf16(CheckZoomEntry(QStringLiteral("1.5X"), 10, 100, QLatin1Char('.')).error),
              QStringLiteral("ids_inputv"));
    EXPECT_EQ(QString::fromUtf16(CheckZoomEntry(QStringLiteral("0.9"), 10, 100, QLatin1Char('.')).error),
              QStringLiteral("ids_outofrange"));
    // A number far beyond the int range must still be reported as out of range, not as unreadable.
    EXPECT_EQ(QString::fromUtf16(CheckZoomEntry(QStringLiteral("1e300"), 10, 100, QLatin1Char('.')).error),
              QStringLiteral("ids_outofrange"));
}

TEST(FocusMapping, RepeatIntervalFollowsTheKeyboardRate)
{
    // In between, the interval is 1000 / rate, as 30 gives 33 ms. Rate 1 is held to 400 rather
    // than 1000, rate 100 to 29 rather than 10, and zero or a negative rate gives 250.
    struct { int rate, ms; } const cases[] = {{1, 400}, {3, 333}, {30, 33}, {100, 29}, {0, 250}, {-1, 250}};
    for (const auto& c : cases)
        EXPECT_EQ(RepeatIntervalMs(c.rate), c.ms) << c.rate;
}

} // namespace
