// Lengths on the live picture: units to view pixels, the scale bars the capture
// library draws and the tick of its ruler, over one geometry at 96 dpi.

#include "core/LiveGeometry.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/units/LengthUnitTable.h"
#include "view/LiveScale.h"

#include <gtest/gtest.h>

namespace {

constexpr double kLiveScaleMicrometre = 1e6; // units per metre
constexpr double kMillimetre = 1e3;

// A 640 x 480 camera at one sensor pixel per micrometre.
LiveGeometry Camera()
{
    LiveGeometry g;
    g.sensorWidth = g.videoWidth = 640;
    g.sensorHeight = g.videoHeight = 480;
    g.calibration = 1e6;
    return g;
}

TEST(LiveScaleTest, UnitsBecomeViewPixelsThroughZoomAndBinning)
{
    LiveGeometry g = Camera();
    const double length = 100.0;
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsX(g, length, kLiveScaleMicrometre, 0), 100.0);
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsY(g, length, kLiveScaleMicrometre, 0), 100.0);
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsX(g, length, kLiveScaleMicrometre, 30), 70.0);
    g.zoomNumerator = 2;
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsX(g, length, kLiveScaleMicrometre, 0), 200.0);
    g.zoomNumerator = 1;
    g.binning = 2;
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsX(g, length, kLiveScaleMicrometre, 0), 50.0);
    // The ratio pair, when set, stands for the sizes.
    g.binning = 1;
    g.videoRatioFirst = 2;
    g.videoRatioSecond = 1;
    EXPECT_DOUBLE_EQ(LiveUnitsToPixelsY(g, length, kLiveScaleMicrometre, 0), 50.0);

    // Zero denominators give 0, not a division by zero.
    for (LiveGeometry broken : {LiveGeometry{}, Camera(), Camera()}) {
        if (broken.sensorWidth)
            broken.binning = 0;
        EXPECT_EQ(LiveUnitsToPixelsX(broken, length, kLiveScaleMicrometre, 0), 0.0);
    }
    EXPECT_EQ(LiveUnitsToPixelsX(Camera(), length, 0.0, 0), 0.0);
}

TEST(LiveScaleTest, ScaleBarsAndTickOfACalibratedCamera)
{
    LiveScaleInput micrometres{false, kLiveScaleMicrometre, QStringLiteral("µm"), false, 96};
    LiveScale scale = ComputeLiveScaleBar(Camera(), micrometres);
    EXPECT_DOUBLE_EQ(scale.videoPixels, 100.0);
    EXPECT_EQ(scale.videoText, QStringLiteral("100µm"));
    EXPECT_DOUBLE_EQ(scale.tick, 10.0);
    // No still sizes: no still bar.
    EXPECT_EQ(scale.stillPixels, 0);
    EXPECT_TRUE(scale.stillText.isEmpty());

    micrometres.unitSpacing = true;
    EXPECT_EQ(ComputeLiveScaleBar(Camera(), micrometres).videoText, QStringLiteral("100 µm"));

    const LiveScaleInput millimetres{false, kMillimetre, QStringLiteral("mm"), false, 96};
    scale = ComputeLiveScaleBar(Camera(), millimetres);
    EXPECT_DOUBLE_EQ(scale.videoPixels, 100.0);
    EXPECT_EQ(scale.videoText, QStringLiteral("1/10(mm)"));

    LiveGeometry stills = Camera();
    stills.stillSensorWidth = stills.stillWidth = 1280;
    stills.stillSensorHeight = stills.stillHeight = 960;
    scale = ComputeLiveScaleBar(stills, micrometres);
    EXPECT_EQ(scale.stillPixels, 100);
    EXPECT_EQ(scale.stillText, QStringLiteral("100 µm"));
}

// The live bars take the measurements' unit-spacing option, as the measurements'
// own labels do.
TEST(LiveScaleTest, TheLiveBarsFollowTheMeasurementsUnitSpacing)
{
    LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
    const int unit = CurrentLengthUnit;
    const MeasureSettings options = MeasureOptions();
    CurrentLengthUnit = 4; // micrometres
    MeasureOptions().unitSpace = false;
    const QString plain = ComputeLiveScale(Camera(), true).videoText;
    MeasureOptions().unitSpace = true;
    const QString spaced = ComputeLiveScale(Camera(), true).videoText;
    MeasureOptions() = options;
    CurrentLengthUnit = unit;
    const QString symbol = LengthUnitTable[4].abbreviation;
    ASSERT_FALSE(symbol.isEmpty());
    EXPECT_EQ(plain, "100" + symbol);
    EXPECT_EQ(spaced, "100 " + symbol);
}

TEST(LiveScaleTest, UncalibratedOrAstronomyGivesNoBarsAndAPixelTick)
{
    LiveGeometry g = Camera();
    g.zoomNumerator = 2;
    const LiveScaleInput rows[] = {
        {true, kLiveScaleMicrometre, QStringLiteral("µm"), false, 96}, // astronomy edition
        {false, 0.0, QString(), false, 96},                   // the pixel unit
    };
    for (const LiveScaleInput& input : rows) {
        const LiveScale scale = ComputeLiveScaleBar(g, input);
        EXPECT_EQ(scale.videoPixels, 0.0);
        EXPECT_TRUE(scale.videoText.isEmpty());
        EXPECT_DOUBLE_EQ(scale.tick, RulerPixelStep(2, 1) * 2.0);
    }
    EXPECT_EQ(RulerPixelStep(1, 1), 10);
    EXPECT_EQ(RulerPixelStep(1, 100), 500);
    EXPECT_EQ(RulerPixelStep(16, 1), 1);
}

} // namespace
