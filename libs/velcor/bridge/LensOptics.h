#pragma once
// What a lens in front of the sensor does to the picture: out of focus it blurs
// in proportion to the distance from its sharpest position, and its zoom shows
// the centre of the field magnified. A lens in focus at 1x leaves the picture
// untouched and costs nothing.

#include "libs/velcor/core/Picture.h"

namespace velcor {

// How far out of focus a lens at `position` is when it is sharpest at `best` and
// travels over `range` steps: 0 sharp, growing in proportion to the distance, 1
// (the widest blur) a quarter of the travel away.
double LensDefocus(int position, int best, int range);

// Blurs the BGR picture by `defocus` (0..1) and magnifies its centre `zoom` times
// (1: the whole field). The mosaic, when there is one, is left as it is.
void ApplyLensOptics(Picture& frame, double defocus, double zoom);

} // namespace velcor
