#pragma once
// The plain geometry behind hit tests, moves, line angles and labels, shared by
// every measurement object. Nothing here knows a window or a layer: the callers
// pass the pick tolerance in image pixels and the pen width.

#include "measure/objects/ShapeTypes.h"

#include <QPoint>
#include <QPointF>

#include <array>

// Whether the point lies in the box spanned by two corners; an axis narrower than
// the tolerance `t` is widened to it around its middle. Edges are included.
bool PointInTolerantBox(const QPointF& a, const QPointF& b, const QPointF& p, double t);
// The normalised rectangle grown by half the pen width (integer halves) on every
// side, then tested as PointInTolerantBox.
bool PointInPenBox(const ShapeRect& corners, const QPoint& p, int penWidth, double t);
// Near a segment: inside its pen box, and the distance to the line through its
// ends is at most the tolerance or half the pen width, whichever is larger.
bool PointNearSegment(const QPoint& a, const QPoint& b, const QPoint& p, int penWidth, double t);
bool PointNearSegmentD(const QPointF& a, const QPointF& b, const QPointF& p, int penWidth, double t);

// Clamps an offset for rectangle r so that r moves no further out of the union of
// r and `bounds` than it already is; true when some movement remains.
bool ClampOffsetToRect(int& dx, int& dy, const ShapeRect& r, const ShapeRect& bounds);

// The direction of the line through p and q in [0, pi), counted upwards from the
// x axis with y growing downwards.
double LineAngle(const QPoint& p, const QPoint& q);
// The acute angle between two segments, in [0, pi/2].
double AngleBetweenLines(const QPointF& a0, const QPointF& a1, const QPointF& b0, const QPointF& b1);

// Label alignment codes of GetLabelAnchor: 0 no label, 1 the anchor is the
// top-left corner, 4 the bottom-left corner, 7 the left middle.
enum LabelAlign : int
{
    kLabelNone = 0,
    kLabelTopLeft = 1,
    kLabelBottomLeft = 4,
    kLabelLeftMiddle = 7,
};
// Places a box of the rectangle's size (its right and bottom hold width and height
// on entry, its left and top the anchor) by the code; returns the vertical text
// alignment (Qt::AlignTop, AlignBottom or AlignVCenter).
int AlignLabelRect(ShapeRect& rect, int code);

// The guide line through points[index] perpendicular to points[0]-points[1],
// clipped to the rectangle of two corners: start, the point itself, end.
std::array<QPoint, 3> ExtensionLinePoints(const QPoint& corner1, const QPoint& corner2,
                                          const std::array<QPoint, 2>& points, int index);
