#pragma once
// What the strip's multi-image commands fold over their inputs, without a window:
// the capture flag and common resolution of a run, and whether the selected images
// form a compare set.

#include "view/OpenImageRef.h"

#include <QSize>

#include <vector>

// One command run over its inputs. The depth starts at 0 and the first accepted
// view fixes it (the views' GetImageSource keeps it); the capture flag holds only
// when every input was captured; the resolution is the first input's, or 0 once
// two inputs differ (uncalibrated).
struct InputFold
{
    int depth = 0;
    bool captured = true;
    double resolution = -1.0;
    int count = 0;

    void Add(bool inputCaptured, double inputResolution);
};

// The accepted images of a run, in strip order, with what the fold gave.
struct MultiImageInputs
{
    OpenImageRefs sources;
    bool captured = true;
    double resolution = -1.0;
};

// Sizes of the selected thumbnails in strip order: a compare set is 2 or 4 images
// of one size.
bool IsCompareSet(const std::vector<QSize>& sizes);
