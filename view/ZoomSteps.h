#pragma once
// The zoom model of image and live views: a ratio of two integers, bounded by the
// table of zoom steps, and the percent steps of live views.

#include <array>

struct ZoomRatio
{
    int num = 1;
    int den = 1;

    friend bool operator==(const ZoomRatio&, const ZoomRatio&) = default;
};

// a < b, compared by cross-multiplication (ratios are kept unreduced).
bool ZoomLess(const ZoomRatio& a, const ZoomRatio& b);

// The 30 steps, ascending, stored as listed; the first and last are the limits of
// image views (5 % and 1600 %).
extern const std::array<ZoomRatio, 30> ZoomSteps;
constexpr ZoomRatio kMinZoom{1, 20};
constexpr ZoomRatio kMaxZoom{16, 1};

// Replaces the ratio by the first step strictly above it; false when there is none.
bool ZoomStepUp(ZoomRatio& ratio);
// Replaces the ratio by the last step strictly below it; false when there is none.
bool ZoomStepDown(ZoomRatio& ratio);

// The ratio held within 1/20 .. 16/1.
ZoomRatio ClampZoomRatio(const ZoomRatio& ratio);
// A ratio needs a positive denominator before it can be clamped or applied: a zero
// one would divide by zero in every mapping, a negative one turn them around.
bool IsUsableZoom(const ZoomRatio& ratio);

// Live views zoom in percent along these 18 steps.
extern const std::array<int, 18> LiveZoomSteps;
// The first live step above the percent, or -1 (none at 400 or above).
int LiveZoomStepUp(int percent);
// The last live step below the percent, or -1 (none at 10 or below).
int LiveZoomStepDown(int percent);

// The zoom at which an image side of n pixels fits into s available pixels: 1/1
// when it fits, else the largest of the fitting fractions 9/10 .. 15/100 (1/10
// below them); with deep zoom, sides more than 10 or 20 times too large get 1/10
// or 1/20 at once.
ZoomRatio ChooseFitZoomStep(int n, int s, bool allowDeepZoom);

// The first zoom of a new window: the image fitted into an area less the window's
// margins (and, in height, its caption), the smaller of the two sides' zooms (the
// height's when equal); 1/1 when nothing of the area is left.
struct FitArea
{
    int width = 0, height = 0;               // the area
    int marginWidth = 0, marginHeight = 0;   // taken from each side's total
    int captionHeight = 0;
};
ZoomRatio FitImageToArea(int width, int height, const FitArea& area, bool allowDeepZoom);
