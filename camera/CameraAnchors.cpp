/*
 * Computes a control's new left edge and width from recorded rectangles alone, without touching a
 * widget. Results are always measured from the initial rectangle, so repeated resizing does not
 * accumulate rounding errors.
 */
#include "camera/CameraAnchors.h"

#include <algorithm>

namespace {

// Window rectangles count their right edge exclusively, as the recorded ones do.
int RightOf(const QRect& r)
{
    return r.x() + r.width();
}

} // namespace

AnchoredSpan AnchorSpan(int anchor, const QRect& control, const QRect& initial, const QRect& current)
{
    const int l = control.x();
    const int r = RightOf(control);
    const int w = r - l;
    const int dR = RightOf(current) - RightOf(initial);
    // C++ division truncates toward zero, as the layout asks.
    const int hS = initial.width() / 2;
    const int hN = current.width() / 2;
    const int dHalf = hN - hS;
    switch (anchor) {
    case AnchorNone:
        return {l, w, false, false};
    case AnchorStretch:
        return {l, w + dR, false, true};
    case AnchorRight:
        return {l + dR, w, true, false};
    case AnchorCentre:
        return {(current.width() - w) / 2, w, true, false};
    case AnchorLeftHalf:
        return {l, w + dHalf, false, true};
    case AnchorRightHalf:
        return {l + dHalf, (r + dR) - (l + dHalf), true, true};
    // The left edge stops at the middle while the right edge keeps following. With a dialog going
    // from 200 to 80 wide, a control at 150 of width 40 would start at 30; it starts at 40 instead
    // and shrinks to 30.
    case AnchorRightMiddle: {
        const int left = std::max(l + dR, current.x() + hN);
        return {left, (r + dR) - left, true, true};
    }
    case AnchorRightToo:
        return {l + dR, w, true, true};
    default:
        return {l, w, false, false};
    }
}
