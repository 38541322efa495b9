#pragma once
// Drawing a packed image with a painter: the source rectangle (image pixels, top
// row first) stretched onto the destination rectangle (the painter's coordinates)
// without smoothing, as a colour-on-colour stretch shows it.

#include "imaging/PackedDib.h"

#include <QRect>

class QPainter;

// Only the part of the destination that the painter can show (its clip and its
// device) is converted and drawn, so a paint costs what it shows, not what the
// image holds. The painter's transform must be a translation. Returns the number
// of destination rows drawn; 0 for no image, an empty rectangle or an image the
// renderer cannot show.
int DrawDib(const PackedDib* dib, QPainter& painter, const QRect& dest, const QRect& source);
