#pragma once
// How a camera group's controls follow the pane's width. Each listed control has
// an anchor code; from the control's rectangle recorded at initialisation, the
// dialog's initial rectangle and its current one, the code gives the control's new
// left edge and width. Tops and heights never change. Halves are integer halves,
// truncated toward zero, so a one-pixel change from an even width moves nothing.

#include <QRect>

enum CameraAnchor : int {
    AnchorNone = 0,       // not moved; listed so that its rectangle is recorded
    AnchorStretch = 1,    // right edge follows the dialog's right edge
    AnchorRight = 2,      // moves with the right edge
    AnchorCentre = 4,     // centred horizontally
    AnchorLeftHalf = 32,  // left one of a pair: grows by half the change
    AnchorRightHalf = 64, // right one of a pair: left edge moves by half, right edge by all
    AnchorRightMiddle = 128, // follows the right edge, its left edge never left of the middle
    AnchorRightToo = 256, // same as AnchorRight
};

struct AnchoredSpan
{
    int left = 0;
    int width = 0;
    bool move = false;   // the left edge may have changed
    bool resize = false; // the width may have changed
};

// The new horizontal span of a control recorded at `control` in a dialog whose
// initial rectangle was `initial` and whose rectangle is now `current`. An unknown
// code moves nothing (move and resize both false).
AnchoredSpan AnchorSpan(int anchor, const QRect& control, const QRect& initial, const QRect& current);
