#pragma once
// The plain geometry of two-point objects: the dimension line of a three-point
// line, arrowheads in view pixels and the perimeter of an ellipse. Nothing here
// draws or knows a window.

#include <QPoint>
#include <QPointF>

// Below this offset a three-point line has no extension lines (2^-23).
inline constexpr double kDimensionOffsetMin = 1.0 / 8388608.0;

// The feet of the perpendiculars from p1 and p2 on the line through p3 parallel
// to p1-p2, in image pixels.
struct DimensionLine
{
    QPointF d1;
    QPointF d2;
    // |p1 d1|: the distance of the dimension line from the measured one.
    double offset = 0.0;
};
DimensionLine DimensionLineFeet(const QPoint& p1, const QPoint& p2, const QPoint& p3);

// The point `length` beyond `to` on the ray from `from` through `to`; `to`
// itself when the two coincide.
QPointF ExtendBeyond(const QPointF& from, const QPointF& to, double length);

// Arrowhead types: 0 none, 1 open, 2 filled, 3 bar, 4 open and bar, 5 filled and bar.
enum ArrowHeadType : int
{
    kHeadNone = 0,
    kHeadOpen = 1,
    kHeadFilled = 2,
    kHeadBar = 3,
    kHeadOpenBar = 4,
    kHeadFilledBar = 5,
};

// One line with its heads in integer view pixels: `empty` when its ends
// coincide (nothing is drawn then); the head vector (ux, uy), 16 pixels long,
// points from p2 to p1; the bases stay at the ends whose type is 0.
struct ArrowLineLayout
{
    bool empty = true;
    int ux = 0;
    int uy = 0;
    QPoint base1;
    QPoint base2;
};
ArrowLineLayout LayoutArrowLine(const QPoint& p1, const QPoint& p2, int type1, int type2);

// The parts of one head at `tip` with its base, for the head vector (ux, uy).
struct ArrowHeadLayout
{
    bool open = false;
    bool filled = false;
    bool bar = false;
    QPoint tip;
    QPoint wing1;
    QPoint wing2;
    QPoint barStart;
    QPoint barEnd;
};
ArrowHeadLayout LayoutArrowHead(int type, int ux, int uy, const QPoint& tip, const QPoint& base);

// The same head vector for a line of doubles that carries one head, at its end:
// `empty` when the line is shorter than one pixel; `end` is the base.
struct EndArrowLayout
{
    bool empty = true;
    double ux = 0.0;
    double uy = 0.0;
    QPointF end;
};
EndArrowLayout LayoutEndArrow(const QPointF& start, const QPointF& end, int type);

// The perimeter of an ellipse of semi-axes a and b (Ramanujan's second
// approximation); 4b or 4a when the other is 0.
double RamanujanPerimeter(double a, double b);
