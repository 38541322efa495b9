#pragma once
// A window whose content can be scrolled by a delta: the image view, the compare
// view. Dragging a scroll tracker drives it.

class IScroll
{
public:
    virtual ~IScroll() = default;
    // Moves the content by (dx, dy) pixels: a positive delta brings the part to
    // the left (above) into view, as the content follows the mouse.
    virtual void ScrollByDelta(int dx, int dy) = 0;
};
