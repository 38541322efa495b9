/*
 * Computes ruler ticks, tick labels and unit captions from zoom and calibration, and reads the
 * spacing typed for a divided grid. A plan function picks a label step and its decade and stores a
 * function that gives the offset of tick i; RulerTicks then walks that function along the ruler,
 * and RulerLabelText writes a value with the plan's exponent. The caption functions repeat the
 * step computation to learn which decade to name. Uncalibrated pictures take a separate path that
 * counts in pixels.
 */
#include "view/RulerSteps.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/WinTypes.h"
#include "view/LiveScale.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

double Decade(int e)
{
    double v = 1.0;
    for (int i = 0; i < std::abs(e); ++i)
        v *= 10.0;
    return e < 0 ? 1.0 / v : v;
}

// Stops at 10^18, the largest power of ten a signed 64-bit integer holds. A negative exponent
// gives 1, so callers negate it first.
std::int64_t WholeDecade(int e)
{
    std::int64_t v = 1;
    for (int i = 0; i < e && i < 18; ++i)
        v *= 10;
    return v;
}

int RulerStepsScreenDpi()
{
    const int dpi = ScreenDpiY();
    return dpi > 0 ? dpi : 96;
}

// A factor of 0 stands for pixels: unit 0 and an index outside the table both end there, and
// IsLiveUncalibrated tests for it.
double CurrentFactor()
{
    const int unit = CurrentLengthUnit;
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}

// Passes the zoom as a fraction that includes the scaling from sensor to video. With a sensor
// width of 4000, a video width of 2000 and a zoom of 1/2, the fraction is 2000 / 8000, a quarter.
// When both ratio fields are set they replace the sizes, for X and Y alike. Binning 0 gives a
// calibration of 0 instead of a division by zero.
int VideoStep(const LiveGeometry& g, double unitFactor, int& exponent, int dpi, bool x)
{
    const bool ratio = g.videoRatioFirst != 0 && g.videoRatioSecond != 0;
    const double a = (ratio ? g.videoRatioFirst : (x ? g.sensorWidth : g.sensorHeight)) * double(g.zoomDenominator);
    const double b = ratio ? g.videoRatioSecond : (x ? g.videoWidth : g.videoHeight);
    const double perBin = g.binning != 0 ? g.calibration / g.binning : 0.0;
    return NiceUnitStep(b * g.zoomNumerator, a, perBin, 1, exponent, unitFactor, dpi);
}

} // namespace

int ComputeVideoRulerStepX(const LiveGeometry& g, double unitFactor, int& exponent, int dpi)
{
    return VideoStep(g, unitFactor, exponent, dpi, true);
}

int ComputeVideoRulerStepY(const LiveGeometry& g, double unitFactor, int& exponent, int dpi)
{
    return VideoStep(g, unitFactor, exponent, dpi, false);
}

int ComputeVideoRulerStepX(const LiveGeometry& g, int& exponent)
{
    return ComputeVideoRulerStepX(g, CurrentFactor(), exponent, RulerStepsScreenDpi());
}

int ComputeVideoRulerStepY(const LiveGeometry& g, int& exponent)
{
    return ComputeVideoRulerStepY(g, CurrentFactor(), exponent, RulerStepsScreenDpi());
}

// The negated comparisons also catch NaN, which a plain "<= 0" test would let through as
// calibrated.
bool IsLiveUncalibrated(const LiveGeometry& g, double unitFactor, bool astronomy)
{
    return astronomy || !(unitFactor > 0.0) || !(g.calibration > 0.0) || g.sensorWidth == 0 ||
           g.sensorHeight == 0 || g.videoWidth == 0 || g.videoHeight == 0;
}

bool IsLiveUncalibrated(const LiveGeometry& g, bool measures)
{
    return IsLiveUncalibrated(g, CurrentFactor(), !measures);
}

// With value 50, exponent 2 gives "5000" and exponent -2 gives "0.50": the number of decimals
// equals the decade, so labels along one ruler have the same precision.
QString RulerLabelText(int value, int exponent, QChar decimalSeparator)
{
    if (exponent == 0 || value == 0)
        return QString::number(value);
    if (exponent >= 1 && exponent <= 3)
        return QString::number(std::int64_t(value) * WholeDecade(exponent));
    if (exponent >= -3 && exponent <= -1) {
        QString text = QString::number(value / Decade(-exponent), 'f', -exponent);
        return text.replace(QLatin1Char('.'), decimalSeparator);
    }
    return QString::number(value);
}

RulerTickPlan ImageRulerPlan(int zoomNum, int zoomDen, double resolution, double unitFactor, int dpi)
{
    RulerTickPlan plan;
    if (zoomNum <= 0 || zoomDen <= 0)
        zoomNum = zoomDen = 1;
    // A resolution of 0, or one that is not finite (read from a file), shows pixels.
    const bool calibrated = resolution > 0.0 && std::isfinite(resolution) && unitFactor > 0.0 && std::isfinite(unitFactor);
    if (!calibrated) {
        const int step = RulerPixelStep(zoomNum, zoomDen, dpi);
        plan.labelStep = step * 10;
        // Tick i stands for i * step image pixels, scaled by the zoom: with a step of 20 at zoom
        // 1/2, tick 3 is image pixel 60 and lies at offset 30.
        plan.offset = [=](int i) { return MulDiv(i * step, zoomNum, zoomDen); };
        return plan;
    }
    int e = 0;
    const int t = NiceUnitStep(zoomNum, zoomDen, resolution, 1, e, unitFactor, dpi);
    plan.labelStep = t;
    plan.exponent = e;
    // Ten ticks make one label step. For t = 20 and e = 1 a tick is 20 units and the tenth stands
    // for 200, labelled from value 20 and exponent 1. Dividing by 10.0 keeps the fraction when t
    // is not a multiple of ten.
    const double minor = t / 10.0 * Decade(e);
    // Ruler pixels per unit: pixels per metre over units per metre, times the zoom.
    const double scale = double(zoomNum) / zoomDen * resolution / unitFactor;
    plan.offset = [=](int i) { return int(i * minor * scale + 0.5); };
    return plan;
}

RulerTickPlan LiveRulerPlan(const LiveGeometry& g, double unitFactor, bool uncalibrated, bool horizontal, int dpi)
{
    RulerTickPlan plan;
    const int num = g.zoomNumerator > 0 ? g.zoomNumerator : 1;
    const int den = g.zoomDenominator > 0 ? g.zoomDenominator : 1;
    if (uncalibrated) {
        const int step = RulerPixelStep(num, den, dpi);
        plan.labelStep = step * 10;
        plan.offset = [=](int i) { return MulDiv(i * step, num, den); };
        return plan;
    }
    int e = 0;
    const int t = horizontal ? ComputeVideoRulerStepX(g, unitFactor, e, dpi) : ComputeVideoRulerStepY(g, unitFactor, e, dpi);
    plan.labelStep = t;
    plan.exponent = e;
    const double minor = t / 10.0 * Decade(e);
    // The capture copies the geometry, so the plan stays valid after the caller's geometry changes
    // or goes.
    plan.offset = [=](int i) {
        const double x = horizontal ? LiveUnitsToPixelsX(g, i * minor, unitFactor, 0)
                                    : LiveUnitsToPixelsY(g, i * minor, unitFactor, 0);
        return int(x + 0.5);
    };
    return plan;
}

// The base is negative when the image's origin lies before the ruler's start. With base -30,
// offsets 0, 20, 40 and skipBelow 0, the first two ticks fall at -30 and -10 and are passed over;
// the third is kept at 10 with its own index, so major ticks and values stay tied to the image.
std::vector<RulerTick> RulerTicks(const RulerTickPlan& plan, int base, int length, int skipBelow)
{
    std::vector<RulerTick> ticks;
    if (!plan.offset)
        return ticks;
    int previous = INT_MIN;
    for (int i = 0;; ++i) {
        const int offset = plan.offset(i);
        // A step that does not advance (a broken geometry) would never end.
        if (offset <= previous)
            break;
        previous = offset;
        const long long position = (long long)offset + base;
        if (position > length)
            break;
        if (position < skipBelow)
            continue;
        RulerTick tick;
        tick.position = int(position);
        tick.major = i % 10 == 0;
        // Exact for major ticks, where i is a multiple of ten; between them the division may
        // truncate.
        tick.value = int((long long)i * plan.labelStep / 10);
        ticks.push_back(tick);
    }
    return ticks;
}

QString ImageUnitCaption(const QString& unitName, const QString& pixelName, int zoomNum, int zoomDen,
                         double resolution, double unitFactor, bool unitChosen, int dpi)
{
    if (!unitChosen || !(resolution > 0.0) || !std::isfinite(resolution))
        return pixelName;
    int e = 0;
    NiceUnitStep(zoomNum, zoomDen, resolution, 1, e, unitFactor, dpi);
    if (std::abs(e) < 3)
        return unitName;
    return e < 1 ? QStringLiteral("%1 1/%2").arg(unitName).arg(WholeDecade(-e))
                 : QStringLiteral("%1 x%2").arg(unitName).arg(WholeDecade(e));
}

QString VideoUnitCaption(const QString& unitName, const QString& pixelName, const LiveGeometry& g,
                         double unitFactor, bool uncalibrated, int dpi)
{
    if (uncalibrated)
        return pixelName;
    int e = 0;
    ComputeVideoRulerStepX(g, unitFactor, e, dpi);
    // Decades -3 to 3 are already written out in the labels by RulerLabelText, so the caption
    // names the decade from 4 on: "x10000" for 4, "1/10000" for -4.
    if (std::abs(e) < 4)
        return unitName;
    return e < 1 ? QStringLiteral("%1 1/%2").arg(unitName).arg(WholeDecade(-e))
                 : QStringLiteral("%1 x%2").arg(unitName).arg(WholeDecade(e));
}

// Writes the spacing that belongs to the mode, and only when it returns Ok. With a comma as
// separator and a factor of 1000, "2,5" gives 0.0025, while "2.5" is Invalid because a point is
// not accepted beside another separator.
DivideInput ParseDivideSpacing(const QString& text, bool pixels, double unitFactor, QChar decimalSeparator,
                               int& pixelSpacing, double& lengthSpacing)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return DivideInput::Invalid;
    if (pixels) {
        bool ok = false;
        const qlonglong value = trimmed.toLongLong(&ok, 10);
        if (!ok)
            return DivideInput::Invalid;
        if (value < 2 || value > 32767)
            return DivideInput::OutOfRange;
        pixelSpacing = int(value);
        return DivideInput::Ok;
    }
    QString number = trimmed;
    if (decimalSeparator != QLatin1Char('.')) {
        if (number.contains(QLatin1Char('.')))
            return DivideInput::Invalid;
        number.replace(decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !(unitFactor > 0.0))
        return DivideInput::Invalid;
    const double quotient = value / unitFactor;
    // Zero, negative numbers and NaN fail these negated tests too, so they count as out of range.
    if (!(quotient < FLT_MAX) || !(quotient > FLT_MIN))
        return DivideInput::OutOfRange;
    lengthSpacing = quotient;
    return DivideInput::Ok;
}
