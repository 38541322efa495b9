// The colour, miscellaneous, HDR and dynamic-defect groups' rules without a window.

#include "camera/ColourAdjustRules.h"

#include <gtest/gtest.h>

using namespace colour;

TEST(ColourAdjustRules, TextsListsAndPackedOptions)
{
    // Gamma: decimal with the user's separator in the SDK and network group, plain elsewhere.
    EXPECT_EQ(GammaText(100, true, QLatin1Char('.')), "1.00");
    EXPECT_EQ(GammaText(180, true, QLatin1Char(',')), "1,80");
    EXPECT_EQ(GammaText(100, false, QLatin1Char(',')), "100");

    // Demosaic: the list is bilinear, EA, VNG, AHD; unknown values select bilinear.
    const struct { int value, index; } demosaic[] = {{0, 0}, {4, 1}, {1, 2}, {3, 3}, {2, 0}, {-1, 0}, {99, 0}};
    for (const auto& c : demosaic)
        EXPECT_EQ(DemosaicIndex(c.value), c.index) << c.value;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DemosaicIndex(kDemosaicValues[std::size_t(i)]), i);

    // Tone curve: logarithmic, polynomial, off are 2, 1, 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ToneValueOfIndex(i), 2 - i);
        EXPECT_EQ(ToneIndexOfValue(ToneValueOfIndex(i)), i);
    }
    EXPECT_EQ(ToneIndexOfValue(7), 0);

    // Dynamic defect: threshold x 10 high, value x 100 low.
    const int defaults = Pack(kDefectThresholdDefault, kDefectValueDefault);
    EXPECT_EQ(defaults, (13 << 16) | 100);
    EXPECT_EQ(DefectThresholdText(HighHalf(defaults)), "1.3");
    EXPECT_EQ(DefectValueText(LowHalf(defaults)), "1.00");
    EXPECT_EQ(Pack(kDefectThresholdOff, kDefectValueOff), 10 << 16);
    EXPECT_EQ(DefectValueText(0), "0.00");

    // HDR: the threshold's 16 bits survive a K near the top, and a packed -1 splits cleanly.
    const int hdr = Pack(25500, 65535);
    EXPECT_EQ(HighHalf(hdr), 25500);
    EXPECT_EQ(LowHalf(hdr), 65535);
    EXPECT_EQ(HdrThresholdText(250), "2.50");
    EXPECT_EQ(HighHalf(-1), 0xFFFF);
    EXPECT_EQ(LowHalf(Pack(3, 70000)), 70000 & 0xFFFF);
}

TEST(ColourAdjustRules, VideoClassControlsOfferedOnlyWhenManualOnly)
{
    EXPECT_TRUE(VideoClassOffered(true, 2));
    EXPECT_FALSE(VideoClassOffered(true, 3)) << "an automatic mode makes the control not offered";
    EXPECT_FALSE(VideoClassOffered(true, 1));
    EXPECT_FALSE(VideoClassOffered(false, 2));
}
