/*
 * Moves zoom ratios along fixed tables and picks the zoom at which an image fits its window.
 * Ratios are compared through ZoomLess, which holds only for positive denominators, so
 * IsUsableZoom belongs before stepping or clamping. The step functions rely on ascending tables:
 * they scan from the near end and take the first hit.
 */
#include "view/ZoomSteps.h"

#include <cstdint>

// The order must stay ascending, and the two ends must agree with kMinZoom and kMaxZoom.
const std::array<ZoomRatio, 30> ZoomSteps = {{
    {1, 20}, {1, 10}, {1, 8}, {1, 5}, {1, 4}, {3, 10}, {1, 3}, {4, 10}, {1, 2}, {6, 10},
    {2, 3}, {7, 10}, {3, 4}, {4, 5}, {9, 10}, {1, 1}, {3, 2}, {2, 1}, {3, 1}, {4, 1},
    {5, 1}, {6, 1}, {7, 1}, {8, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
}};

const std::array<int, 18> LiveZoomSteps = {10, 20, 25, 30, 33, 40, 50, 60, 67, 70, 75, 80, 90, 100, 150, 200, 300, 400};

bool ZoomLess(const ZoomRatio& a, const ZoomRatio& b)
{
    // Widened to 64 bits so that the products cannot overflow. 3/10 is below 1/3 because 3 * 3 = 9
    // is less than 1 * 10 = 10.
    return std::int64_t(a.num) * b.den < std::int64_t(b.num) * a.den;
}

bool ZoomStepUp(ZoomRatio& ratio)
{
    for (const ZoomRatio& step : ZoomSteps) {
        // A ratio between steps moves to the next one, 5/2 to 3/1. An equal ratio in other terms
        // does not count as above: 4/8 goes to 6/10, not to 1/2.
        if (ZoomLess(ratio, step)) {
            ratio = step;
            return true;
        }
    }
    return false;
}

bool ZoomStepDown(ZoomRatio& ratio)
{
    for (auto it = ZoomSteps.rbegin(); it != ZoomSteps.rend(); ++it) {
        if (ZoomLess(*it, ratio)) {
            ratio = *it;
            return true;
        }
    }
    return false;
}

bool IsUsableZoom(const ZoomRatio& ratio) { return ratio.den > 0; }

ZoomRatio ClampZoomRatio(const ZoomRatio& ratio)
{
    if (ZoomLess(ratio, kMinZoom))
        return kMinZoom;
    if (ZoomLess(kMaxZoom, ratio))
        return kMaxZoom;
    return ratio;
}

int LiveZoomStepUp(int percent)
{
    for (int step : LiveZoomSteps)
        if (step > percent)
            return step;
    return -1;
}

int LiveZoomStepDown(int percent)
{
    for (auto it = LiveZoomSteps.rbegin(); it != LiveZoomSteps.rend(); ++it)
        if (*it < percent)
            return *it;
    return -1;
}

ZoomRatio ChooseFitZoomStep(int n, int s, bool allowDeepZoom)
{
    // Products in 64 bits: a long side times 100 leaves the range of int.
    const std::int64_t size = n;
    const std::int64_t space = s;
    if (allowDeepZoom) {
        // The larger factor is tested first, as a side over 20 times too large is also over 10
        // times.
        if (size > 20 * space)
            return {1, 20};
        if (size > 10 * space)
            return {1, 10};
    }
    if (size <= space)
        return {1, 1};
    struct Step
    {
        int num, den;
    };
    // Descending, so the first hit is the largest that fits. For 1000 pixels into 700, 3/4 fails
    // (3000 > 2800) and 7/10 fits (7000 <= 7000).
    static constexpr Step kSteps[] = {{9, 10}, {4, 5},   {3, 4},   {7, 10},   {2, 3},  {6, 10},
                                      {55, 100}, {1, 2}, {45, 100}, {4, 10}, {1, 3},  {3, 10},
                                      {1, 4},  {1, 5},   {15, 100}};
    for (const Step& step : kSteps)
        if (step.num * size <= step.den * space)
            return {step.num, step.den};
    // The floor of the table, returned even when the side is still too long at this zoom.
    return {1, 10};
}

ZoomRatio FitImageToArea(int width, int height, const FitArea& area, bool allowDeepZoom)
{
    const int availableWidth = area.width - area.marginWidth;
    const int availableHeight = area.height - area.marginHeight - area.captionHeight;
    if (availableWidth <= 0 || availableHeight <= 0)
        return {1, 1};
    // Each side is fitted alone: 2000 x 1000 into 1000 x 900 gives 1/2 and 9/10, and the smaller
    // 1/2 lets both fit.
    const ZoomRatio byWidth = ChooseFitZoomStep(width, availableWidth, allowDeepZoom);
    const ZoomRatio byHeight = ChooseFitZoomStep(height, availableHeight, allowDeepZoom);
    return ZoomLess(byWidth, byHeight) ? byWidth : byHeight;
}
