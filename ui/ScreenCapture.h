#pragma once
// Packed images from what the system shows: a bitmap of the window system (a
// QImage here) turned into a packed image, and grabs of a screen rectangle or of a
// window's client area. The grabs read the screen through the window system, which
// an X11 display (Xvfb included) allows; under Wayland a program cannot read the
// screen and they give none.

#include "imaging/PackedDib.h"

#include <QRect>

class QImage;
class QWidget;

// A new packed image of the bitmap, bottom row first: a one-bit image gives a
// 1-bit image with its two colours, an indexed image an 8-bit image with its colour
// table (256 entries, black past the image's own), every other format a 24-bit
// image. Null for a null bitmap or without memory.
PackedDib* DibFromBitmap(const QImage& bitmap);

// A new 24-bit image of the screen rectangle (global coordinates), clipped to the
// screen. Null for an empty rectangle or one wholly off the screen, where the
// screen cannot be read, or when a step fails.
PackedDib* CaptureScreenRect(const QRect& rect);

// A new 24-bit image of the window's client area as it shows on the screen, with
// whatever covers it. Null without a window and as for CaptureScreenRect.
PackedDib* CaptureWindowDib(const QWidget* window);
