#pragma once
// A camera's own picture controls (brightness, contrast, gamma, saturation, hue,
// sharpness and noise reduction) as they act on an 8-bit B, G, R frame. The
// simulated video-class cameras and the bridge chips apply them after exposure
// and white balance; each value at its neutral setting leaves the frame as it is.

#include "libs/velcor/core/Picture.h"

namespace velcor {

struct PictureAdjustment
{
    int brightness = 0;       // levels added to every sample
    double contrast = 1.0;    // factor about mid-grey
    double gamma = 1.0;       // > 1 lifts the mid-tones
    double saturation = 1.0;  // 0 grey
    double hueDegrees = 0.0;  // rotation of the colour about the grey axis
    double detail = 0.0;      // > 0 sharpens (unsharp mask), < 0 smooths (-1 a full 3 x 3 mean)

    bool IsNeutral() const;
};

// In place on an 8-bit frame; other depths are left alone.
void ApplyPictureAdjustment(Picture& frame, const PictureAdjustment& adjustment);

} // namespace velcor
