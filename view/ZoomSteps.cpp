#include "view/ZoomSteps.h"

#include <cstdint>

const std::array<ZoomRatio, 30> ZoomSteps = {{
    {1, 20}, {1, 10}, {1, 8}, {1, 5}, {1, 4}, {3, 10}, {1, 3}, {4, 10}, {1, 2}, {6, 10},
    {2, 3}, {7, 10}, {3, 4}, {4, 5}, {9, 10}, {1, 1}, {3, 2}, {2, 1}, {3, 1}, {4, 1},
    {5, 1}, {6, 1}, {7, 1}, {8, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
}};

const std::array<int, 18> LiveZoomSteps = {10, 20, 25, 30, 33, 40, 50, 60, 67, 70, 75, 80, 90, 100, 150, 200, 300, 400};

bool ZoomLess(const ZoomRatio& a, const ZoomRatio& b)
{
    return std::int64_t(a.num) * b.den < std::int64_t(b.num) * a.den;
}

bool ZoomStepUp(ZoomRatio& ratio)
{
    for (const ZoomRatio& step : ZoomSteps) {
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
