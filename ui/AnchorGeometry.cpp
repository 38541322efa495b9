/*
 * Turns a control's rectangle into pixel margins from percentage points of the client area, and
 * those margins back into a rectangle for a client of another size. Both directions round through
 * Share, so an unchanged client size gives back the original rectangle exactly.
 */
#include "ui/AnchorGeometry.h"

#include <cstdint>

namespace {

// percent * length / 100 in 32-bit integers, as the anchors have always been
// computed (integer division truncates toward zero).
int Share(int percent, int length)
{
    return std::int32_t(percent * length) / 100;
}

} // namespace

AnchorPlacement MakeAnchorPlacement(const EdgeRect& client, const EdgeRect& control, Anchor topLeft,
                                    Anchor bottomRight)
{
    if (bottomRight == kAnchorNone)
        bottomRight = topLeft;
    const int w = client.Width();
    const int h = client.Height();
    // The control relative to the client rectangle's origin.
    const EdgeRect b{control.left - client.left, control.top - client.top, control.right - client.left,
                     control.bottom - client.top};
    AnchorPlacement p;
    p.topLeft = topLeft;
    p.bottomRight = bottomRight;
    p.marginLeft = b.left - Share(topLeft.x, w);
    p.marginTop = b.top - Share(topLeft.y, h);
    // Negative when the corner lies before its anchor point: with anchor 100, width 400 and
    // b.right 390 the margin is -10, so at width 500 the edge lands at 490.
    p.marginRight = b.right - Share(bottomRight.x, w);
    p.marginBottom = b.bottom - Share(bottomRight.y, h);
    return p;
}

EdgeRect CalcControlRect(const AnchorPlacement& p, const EdgeRect& client)
{
    const int w = client.Width();
    const int h = client.Height();
    return {Share(p.topLeft.x, w) + p.marginLeft + client.left, Share(p.topLeft.y, h) + p.marginTop + client.top,
            Share(p.bottomRight.x, w) + p.marginRight + client.left,
            Share(p.bottomRight.y, h) + p.marginBottom + client.top};
}
