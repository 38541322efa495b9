// The zoom box's texts: what a zoom shows as, and what a typed text asks for.

#include "core/ZoomText.h"

#include <gtest/gtest.h>

namespace {

// The order counts: the entry at index i is reported as fit mode -(i + 1), so Fit Window at index
// 2 gives -3.
const std::array<QString, 3> kFits = {"Fit Width", "Fit Height", "Fit Window"};

TEST(ZoomTextTest, TypedTextsAskForAFitOrAPercentageOrNothing)
{
    using Kind = ZoomBoxRequest::Kind;
    // Blanks may stand before the number and on both sides of the percent sign, but "150 " without
    // a sign is refused. A lone % means 0. The decimal sign must be the given separator, so
    // "66,7%" fails with a point. -5% comes back as it is: the parser sets no limits, which leaves
    // them to its caller. Fit names must match in case.
    struct Row
    {
        QString text;
        QChar separator;
        Kind kind;
        double value; // the fit mode or the percentage
    } rows[] = {
        {"150", u'.', Kind::Percent, 150},      {"150 %", u'.', Kind::Percent, 150},
        {" \t150%\t ", u'.', Kind::Percent, 150}, {"66.7%", u'.', Kind::Percent, 66.7},
        {"66,7 %", u',', Kind::Percent, 66.7},  {"1e2%", u'.', Kind::Percent, 100},
        {"-5%", u'.', Kind::Percent, -5},       {"%", u'.', Kind::Percent, 0},
        {"150 ", u'.', Kind::None, 0},          {"150%x", u'.', Kind::None, 0},
        {"150%%", u'.', Kind::None, 0},         {"66,7%", u'.', Kind::None, 0},
        {"abc", u'.', Kind::None, 0},           {"", u'.', Kind::None, 0},
        {" \t", u'.', Kind::None, 0},           {"Fit Width", u'.', Kind::Fit, -1},
        {"  Fit Height", u'.', Kind::Fit, -2},  {"Fit Window", u'.', Kind::Fit, -3},
        {"fit window", u'.', Kind::None, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        const ZoomBoxRequest request = ParseZoomBoxText(r.text, kFits, r.separator);
        EXPECT_EQ(request.kind, r.kind);
        // The fit mode is compared for fits and the percentage for percentages; a request of kind
        // None promises neither.
        if (r.kind == Kind::Fit) {
            EXPECT_EQ(request.fitMode, int(r.value));
        }
        if (r.kind == Kind::Percent) {
            EXPECT_DOUBLE_EQ(request.percent, r.value);
        }
    }
}

TEST(ZoomTextTest, ZoomsShowWholeOrWithOneDecimal)
{
    // 2/3 is 66.67 percent and is rounded to 66.7; a whole percentage such as 3/2 gets no decimal.
    struct Row
    {
        unsigned num, den;
        QChar separator;
        QString text;
    } rows[] = {
        {3, 2, u'.', "150%"}, {2, 3, u'.', "66.7%"}, {2, 3, u',', "66,7%"},
        {1, 20, u'.', "5%"},  {16, 1, u'.', "1600%"}, {1, 3, u'.', "33.3%"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ZoomBoxText(r.num, r.den, r.separator), r.text) << r.num << "/" << r.den;
}

} // namespace
