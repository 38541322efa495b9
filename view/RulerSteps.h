#pragma once
// What the rulers, the automatic grid and the unit caption compute without a
// window: the tick positions along a ruler, the label texts and the caption of
// the unit pane.

#include <QChar>
#include <QString>

#include <functional>
#include <vector>

struct LiveGeometry;

// A step near 180 px on the live picture, with its decade in `exponent`:
// the live counterparts of NiceUnitStep over the live geometry's widths (X) and
// heights (Y).
int ComputeVideoRulerStepX(const LiveGeometry& g, double unitFactor, int& exponent, int dpi = 96);
int ComputeVideoRulerStepY(const LiveGeometry& g, double unitFactor, int& exponent, int dpi = 96);
// The same in the current unit at the screen's resolution.
int ComputeVideoRulerStepX(const LiveGeometry& g, int& exponent);
int ComputeVideoRulerStepY(const LiveGeometry& g, int& exponent);

// The live picture shows pixels: the astronomy edition, the pixel unit, no
// calibration or no known size.
bool IsLiveUncalibrated(const LiveGeometry& g, double unitFactor, bool astronomy);
// The same in the current unit; `measures`: the edition calibrates its pictures.
bool IsLiveUncalibrated(const LiveGeometry& g, bool measures);

// The label of a tick value with its decade: full values for decades 1 to 3,
// decimals for -1 to -3 (with the user's decimal separator), the bare value
// otherwise.
QString RulerLabelText(int value, int exponent, QChar decimalSeparator);

struct RulerTick
{
    int position = 0; // along the ruler, in ruler pixels
    bool major = false;
    int value = 0;    // the label value of a major tick, with the plan's exponent
};

// How one ruler places its ticks: the offset of tick i from the image's origin.
struct RulerTickPlan
{
    std::function<int(int i)> offset;
    int labelStep = 0; // label value of tick i: i * labelStep / 10
    int exponent = 0;
};

// An image ruler's plan for a zoom and a calibration (resolution: pixels per
// metre; unitFactor: units per metre; both <= 0 or a unit index of 0 mean
// pixels).
RulerTickPlan ImageRulerPlan(int zoomNum, int zoomDen, double resolution, double unitFactor, int dpi = 96);
// A live ruler's plan (X for the horizontal ruler).
RulerTickPlan LiveRulerPlan(const LiveGeometry& g, double unitFactor, bool uncalibrated, bool horizontal, int dpi = 96);

// The ticks from `base` (the ruler position of the image's origin) up to
// `length`; those before `skipBelow` are passed over.
std::vector<RulerTick> RulerTicks(const RulerTickPlan& plan, int base, int length, int skipBelow);

// The caption of the unit pane: the unit's name, with the decade the rulers
// leave out of their labels ("%s x%d", "%s 1/%d").
QString ImageUnitCaption(const QString& unitName, const QString& pixelName, int zoomNum, int zoomDen,
                         double resolution, double unitFactor, bool unitChosen, int dpi = 96);
QString VideoUnitCaption(const QString& unitName, const QString& pixelName, const LiveGeometry& g,
                         double unitFactor, bool uncalibrated, int dpi = 96);

// Reads the spacing of a divided grid. Pixels: an integer from 2 to 32767.
// Lengths: a number with the user's decimal separator, divided by the unit's
// factor, inside the float range.
enum class DivideInput
{
    Ok,
    Invalid,    // blank or not a number: "ids_inputv"
    OutOfRange, // "ids_outofrange"
};
DivideInput ParseDivideSpacing(const QString& text, bool pixels, double unitFactor, QChar decimalSeparator,
                               int& pixelSpacing, double& lengthSpacing);
