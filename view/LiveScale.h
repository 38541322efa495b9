#pragma once
// The live picture's lengths: a length in the current unit as live view pixels,
// the scale bars the capture library draws into the video and still pictures, and
// the tick of the live ruler it draws, all from the one live geometry.

#include <QString>

struct LiveGeometry;

// A length in units of `unitFactor` per metre as zoomed live view pixels, minus the
// offset. A zero denominator (no sensor or video size, no ratio, no unit factor,
// no zoom) gives 0 rather than a division by zero.
double LiveUnitsToPixelsX(const LiveGeometry& g, double length, double unitFactor, int offset);
double LiveUnitsToPixelsY(const LiveGeometry& g, double length, double unitFactor, int offset);
// The same in the current length unit.
double LiveUnitsToPixelsX(const LiveGeometry& g, const double* length, int offset);
double LiveUnitsToPixelsY(const LiveGeometry& g, const double* length, int offset);

// The step mantissa 1, 2 or 5 (times powers of ten above a scale factor of 1) of a
// length near 180 px at `dpi`, with its decade in `exponent`: a displayed size `a`
// of the full size `b` at `resolution` pixels per metre in units of `unitFactor`.
int NiceUnitStep(double a, double b, double resolution, int mult, int& exponent, double unitFactor, int dpi = 96);
// The ruler step in image pixels for a zoom: 500 down to 1.
int RulerPixelStep(int numerator, int denominator, int dpi = 96);

struct LiveScaleInput
{
    bool astronomy = false;
    double unitFactor = 0.0;   // units per metre; 0 or less for the pixel unit
    QString abbreviation;
    bool unitSpacing = false;
    int dpi = 96;
};

struct LiveScale
{
    double videoPixels = 0.0;
    QString videoText;
    int stillPixels = 0;
    QString stillText;
    double tick = 0.0;         // ruler tick in view pixels
};

// The two scale bars and the ruler tick of the geometry.
LiveScale ComputeLiveScaleBar(const LiveGeometry& g, const LiveScaleInput& input);
// The same in the edition and the current unit.
LiveScale ComputeLiveScale(const LiveGeometry& g);
