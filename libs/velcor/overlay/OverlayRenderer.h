#pragma once
// Draws a source's overlays with a painter whose transform maps image pixels
// (top-down) to the target: the water mark, the marker with its graduation, and
// the text block (date, scale bar with the magnification, clarity).

#include "libs/velcor/overlay/OverlayState.h"

class QPainter;

namespace velcor {

void DrawOverlays(QPainter& painter, const OverlaySnapshot& overlays, int imageWidth, int imageHeight,
                  bool antialias);

// A focus measure of an 8-bit or 16-bit frame: the mean squared gradient of the
// grey values on a sparse grid (bigger is sharper).
class Picture;
double MeasureClarity(const Picture& frame);

} // namespace velcor
