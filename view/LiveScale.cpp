/*
 * Converts lengths to live view pixels and picks the round lengths and labels of the scale bars
 * and the ruler tick. ComputeLiveScale gathers the current unit, spacing option and dpi;
 * ComputeLiveScaleBar then has NiceUnitStep choose a step and decade and turns that pair into
 * pixels and text. Calibration is in pixels per metre and a unit factor in units per metre, so
 * their quotient is pixels per unit.
 */
#include "view/LiveScale.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScaleBarLength = 180.0; // pixels at 96 dpi

double Divided(double numerator, double denominator)
{
    return denominator == 0.0 ? 0.0 : numerator / denominator;
}

// The length in binned sensor pixels is scaled by video over sensor size, then by the zoom. A
// ratio pair with both values set replaces the two sizes, first for sensor and second for video. A
// zero divisor makes the length 0, so the result is then -offset.
double LiveUnitsToPixels(const LiveGeometry& g, double length, double unitFactor, int offset, int video, int sensor)
{
    double x = 0.0;
    const double perBin = Divided(length * g.calibration, g.binning);
    if (g.videoRatioFirst != 0 && g.videoRatioSecond != 0)
        x = Divided(perBin * g.videoRatioSecond, double(g.videoRatioFirst) * unitFactor);
    else
        x = Divided(perBin * video, double(sensor) * unitFactor);
    return Divided(double(g.zoomNumerator) * x, g.zoomDenominator) - offset;
}

// 10^e, exact for the small decades the bars use.
double LiveScaleDecade(int e)
{
    return e == 2 ? 100.0 : std::pow(10.0, e);
}

std::int64_t LiveScaleWholeDecade(int e)
{
    std::int64_t v = 1;
    for (int i = 0; i < e; ++i)
        v *= 10;
    return v;
}

// Moves tens of the mantissa into the exponent first: 20 with exponent -1 becomes 2 with 0 and
// prints 2, while 5 with -2 prints as the fraction 5/100 with the unit in brackets.
QString ScaleLabel(int a, int e, const LiveScaleInput& input)
{
    while (a > 9) {
        a /= 10;
        ++e;
    }
    if (e < 0)
        return QStringLiteral("%1/%2(%3)").arg(a).arg(LiveScaleWholeDecade(-e)).arg(input.abbreviation);
    return QStringLiteral("%1%2%3")
        .arg(std::int64_t(a) * LiveScaleWholeDecade(e))
        .arg(input.unitSpacing ? QStringLiteral(" ") : QString())
        .arg(input.abbreviation);
}

} // namespace

double LiveUnitsToPixelsX(const LiveGeometry& g, double length, double unitFactor, int offset)
{
    return LiveUnitsToPixels(g, length, unitFactor, offset, g.videoWidth, g.sensorWidth);
}

double LiveUnitsToPixelsY(const LiveGeometry& g, double length, double unitFactor, int offset)
{
    return LiveUnitsToPixels(g, length, unitFactor, offset, g.videoHeight, g.sensorHeight);
}

namespace {
// Slot 0 and out-of-range units give 0, which sends ComputeLiveScaleBar down its pixel branch.
double CurrentUnitFactor()
{
    const int unit = CurrentLengthUnit;
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}
} // namespace

double LiveUnitsToPixelsX(const LiveGeometry& g, const double* length, int offset)
{
    return LiveUnitsToPixelsX(g, length ? *length : 0.0, CurrentUnitFactor(), offset);
}

double LiveUnitsToPixelsY(const LiveGeometry& g, const double* length, int offset)
{
    return LiveUnitsToPixelsY(g, length ? *length : 0.0, CurrentUnitFactor(), offset);
}

// Turns the 180 px target into units, splits off the decade and rounds the mantissa down, so with
// mult 1 the bar covers over 40 % of the target and does not exceed it. With a = 1, b = 2,
// resolution equal to unitFactor and 96 dpi, f is 360, or 3.6 with exponent 2: the step 2 means
// 200 units, drawn 100 px long.
int NiceUnitStep(double a, double b, double resolution, int mult, int& exponent, double unitFactor, int dpi)
{
    exponent = 0;
    double f = Divided(kScaleBarLength * dpi / 96.0 * unitFactor, resolution) * Divided(b, a);
    // Zero or infinity would keep the loops below from ending; the negated test also catches NaN.
    if (!(f > 0.0) || !std::isfinite(f))
        return 1;
    while (f >= 10.0) {
        f /= 10.0;
        ++exponent;
    }
    while (f < 1.0) {
        f *= 10.0;
        --exponent;
    }
    int v = 1;
    // The extra tens go into the returned step, not the exponent: 3.6 times 3 is 10.8, returned as
    // 10.
    if (mult > 1) {
        f *= mult;
        while (f > 10.0) {
            v *= 10;
            f /= 10.0;
        }
    }
    return f < 2.0 ? v : f < 5.0 ? 2 * v : 5 * v;
}

int RulerPixelStep(int numerator, int denominator, int dpi)
{
    const int base = MulDiv(100, 96, dpi > 0 ? dpi : 96);
    // Zoom in percent, lowered on denser screens: 1:1 gives 100 and step 10 at 96 dpi, but 50 and
    // step 50 at 192 dpi.
    const double x = denominator == 0 ? base : double(base) * numerator / denominator;
    const struct { double limit; int step; } steps[] = {{2, 500}, {4, 200}, {10, 100}, {50, 50}, {80, 20},
                                                        {200, 10}, {400, 5}, {800, 2}};
    for (const auto& s : steps)
        if (x <= s.limit)
            return s.step;
    return 1;
}

LiveScale ComputeLiveScaleBar(const LiveGeometry& g, const LiveScaleInput& input)
{
    LiveScale scale;
    const bool calibrated = !input.astronomy && input.unitFactor > 0.0 && g.sensorWidth != 0 &&
                            g.sensorHeight != 0 && g.videoWidth != 0 && g.videoHeight != 0 && g.calibration > 0.0;
    const double zoom = Divided(g.zoomNumerator, g.zoomDenominator);
    // Without a calibration only the tick is set, 10 at 1:1 and 96 dpi; both bars keep length 0
    // and an empty text.
    if (!calibrated) {
        scale.tick = RulerPixelStep(g.zoomNumerator, g.zoomDenominator, input.dpi) * zoom;
        return scale;
    }
    const double perBin = Divided(g.calibration, g.binning);
    const bool ratio = g.videoRatioFirst != 0 && g.videoRatioSecond != 0;

    // The ruler tick: a tenth of the live ruler's step.
    int e = 0;
    // The zoom enters only the tick's step; the bars below are sized in unzoomed picture pixels.
    const double a = (ratio ? g.videoRatioFirst : g.sensorWidth) * double(g.zoomDenominator);
    const double b = (ratio ? g.videoRatioSecond : g.videoWidth) * double(g.zoomNumerator);
    const int step = NiceUnitStep(b, a, perBin, 1, e, input.unitFactor, input.dpi);
    scale.tick = LiveUnitsToPixelsX(g, step / 10.0 * LiveScaleDecade(e), input.unitFactor, 0);

    // The video bar.
    const double w = ratio ? g.videoRatioSecond : g.videoWidth;
    const double s = ratio ? g.videoRatioFirst : g.sensorWidth;
    // Whole multiples of 768 rows lengthen the bar on tall video: 1535 rows give 1, 1536 give 2.
    const int mult = std::max(g.videoHeight / 768, 1);
    int videoExponent = 0;
    const int videoStep = NiceUnitStep(w, s, perBin, mult, videoExponent, input.unitFactor, input.dpi);
    scale.videoPixels = perBin * Divided(videoStep * LiveScaleDecade(videoExponent) * w, s * input.unitFactor);
    scale.videoText = ScaleLabel(videoStep, videoExponent, input);

    // The still bar.
    if (g.stillWidth != 0 && g.stillHeight != 0 && g.stillSensorWidth != 0 && g.stillSensorHeight != 0) {
        const bool stillRatio = g.stillRatioFirst != 0 && g.stillRatioSecond != 0;
        const double sw = stillRatio ? g.stillRatioSecond : g.stillWidth;
        const double ss = stillRatio ? g.stillRatioFirst : g.stillSensorWidth;
        int stillExponent = 0;
        // Takes the calibration undivided by the binning, unlike the video bar.
        const int stillStep = NiceUnitStep(sw, ss, g.calibration, 1, stillExponent, input.unitFactor, input.dpi);
        scale.stillPixels = int(g.calibration * Divided(stillStep * LiveScaleDecade(stillExponent) * sw,
                                                        input.unitFactor * ss) + 0.5);
        scale.stillText = ScaleLabel(stillStep, stillExponent, input);
    }
    return scale;
}

LiveScale ComputeLiveScale(const LiveGeometry& g, bool measures)
{
    LiveScaleInput input;
    input.astronomy = !measures;
    input.unitFactor = CurrentUnitFactor();
    if (CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots)
        input.abbreviation = LengthUnitTable[std::size_t(CurrentLengthUnit)].abbreviation;
    // The measurements' unit-spacing option puts a blank between value and unit.
    input.unitSpacing = MeasureOptions().unitSpace;
    input.dpi = ScreenDpiY() > 0 ? ScreenDpiY() : 96;
    return ComputeLiveScaleBar(g, input);
}
