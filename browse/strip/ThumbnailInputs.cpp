/*
 * Folds inputs into one capture flag and resolution (0.5, 0.5, 0.2 ends at 0.0), and accepts 2 or
 * 4 equal, non-empty sizes for comparing.
 */
#include "browse/strip/ThumbnailInputs.h"

void InputFold::Add(bool inputCaptured, double inputResolution)
{
    captured = captured && inputCaptured;
    if (count == 0)
        resolution = inputResolution;
    else if (inputResolution != resolution)
        resolution = 0.0;
    ++count;
}

bool IsCompareSet(const std::vector<QSize>& sizes)
{
    if (sizes.size() != 2 && sizes.size() != 4)
        return false;
    for (const QSize& size : sizes)
        if (size != sizes.front() || size.isEmpty())
            return false;
    return true;
}
