#pragma once
// Turns the visible part of a frame into an image the painter draws one to one:
// each target pixel takes the nearest source pixel. Only the visible pixels are
// computed, so a large frame drawn small, or a small part of it drawn large, costs
// what the screen shows and not what the frame holds.

#include "libs/velcor/core/Picture.h"

#include <QImage>
#include <QRect>

namespace velcor {

// source: the part of the frame (top-down pixels) that maps onto `destination`;
// visible: the part of `destination` to compute. The result (RGB32) covers
// `visible` and is null when there is nothing to draw. `reuse`, the image made for
// the previous frame, lends its pixels when it has the size and nobody else holds
// it: a live view then draws every frame into the same memory.
QImage RenderDisplayImage(const Picture& frame, const QRect& source, const QRect& destination,
                          const QRect& visible, QImage reuse = {});

} // namespace velcor
