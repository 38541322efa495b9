#pragma once
// The arithmetic of anchored controls. A control is anchored by its top-left and
// bottom-right corners, each to a point given in percent of the client area's
// width and height, at a fixed pixel distance (margin) from that point. When the
// client area changes size, each corner keeps its margin to its moving point.
//
// Rectangles here are edge coordinates as the layout code uses them: right and
// bottom lie just past the last pixel (right - left is the width).

#include <QRect>

struct Anchor
{
    int x = 0; // percent of the client width
    int y = 0; // percent of the client height
    bool operator==(const Anchor&) const = default;
};

// The anchors the dialogs use.
constexpr Anchor kAnchorTopLeft{0, 0};
constexpr Anchor kAnchorTopRight{100, 0};
constexpr Anchor kAnchorBottomCenter{50, 100};
constexpr Anchor kAnchorBottomRight{100, 100};
// "No anchor" for the bottom-right corner: it follows the top-left anchor, so the
// control moves and keeps its size.
constexpr Anchor kAnchorNone{-1, -1};

struct EdgeRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const EdgeRect&) const = default;

    static EdgeRect FromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
};

struct AnchorPlacement
{
    Anchor topLeft;
    Anchor bottomRight;
    int marginLeft = 0, marginTop = 0;     // top-left corner from its anchor point
    int marginRight = 0, marginBottom = 0; // bottom-right corner from its anchor point
};

// Anchors a control lying at `control` (client coordinates) inside `client`.
// A bottom-right anchor of kAnchorNone becomes the top-left anchor.
AnchorPlacement MakeAnchorPlacement(const EdgeRect& client, const EdgeRect& control, Anchor topLeft,
                                    Anchor bottomRight);

// Where the control goes for the client rectangle. The percentages are taken in
// 32-bit integers, truncated toward zero, so the result depends only on the
// client size and the margins.
EdgeRect CalcControlRect(const AnchorPlacement& placement, const EdgeRect& client);
