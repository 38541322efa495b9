#pragma once
// The plain geometry of point-list objects: areas and lengths of outlines, the
// snapping of a point onto a line or its perpendicular, line intersections, the
// angle at a vertex, and the circles and ellipses fitted to clicked points.
// Nothing here draws or knows a window; the fits only answer whether a result
// exists.

#include <QPoint>
#include <QPointF>

// The shoelace area of a closed outline of n points; 0 for n = 0.
double PolygonArea(const QPoint* points, int n);
// The sum of the segment lengths for n >= 2; `closed` adds the segment from the
// last point back to the first.
double PolylineLength(const QPoint* points, int n, bool closed);

// The point of the line a-b chosen by p: a horizontal line keeps p's x, a
// vertical one p's y; otherwise the coordinate along the line's steeper axis is
// p's and the other is computed (plus 0.5, truncated).
QPoint SnapToLine(const QPoint& a, const QPoint& b, const QPoint& p);
// The same on the perpendicular to a-b through b.
QPoint SnapPerpendicular(const QPoint& a, const QPoint& b, const QPoint& p);

// `value` lies between a and b, compared on x (on y when a and b share their x);
// either bound may be the larger.
bool IsBetween(const QPointF& value, const QPointF& a, const QPointF& b);
// The intersection of the line p1-p2 with the line p3-p4; false for parallel
// lines or a result that is not finite.
bool IntersectLines(QPointF& out, const QPointF& p1, const QPointF& p2, const QPointF& p3, const QPointF& p4);
// The angle at b between the rays to a and to c, in [0, pi]; 0 when two of the
// points coincide. A reflex corner gives its supplement to 2 pi.
double VertexAngle(const QPoint& a, const QPoint& b, const QPoint& c);

// Neither a NaN nor an infinity.
bool IsFiniteDouble(double v);

// The circle through three points; false when they are collinear or coincide.
bool CircleThrough3(const QPoint points[3], QPointF& centre, double& radius);

// The arc through three points from its start to its end in the direction of
// increasing angle (clockwise on the screen, image y growing downwards), always
// through the middle point.
struct ArcFit
{
    QPointF centre;
    QPointF start;
    QPointF end;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    // The angle swept from the start to the end, in (0, 2 pi].
    double Sweep() const;
};
bool ArcThrough3(const QPoint points[3], ArcFit& out);

// A fitted ellipse: a >= b, theta the direction of the major axis in image
// coordinates; the foci lie at centre +- sqrt(a^2 - b^2) (cos theta, sin theta).
struct EllipseFit
{
    QPointF centre;
    QPointF focus1;
    QPointF focus2;
    double a = 0.0;
    double b = 0.0;
    double theta = 0.0;
};
// The ellipse inscribed in the rectangle whose sides are P0-P1 and P1-P2; false
// when P1 coincides with P0 or with P2.
bool EllipseFrom3Points(const QPoint points[3], EllipseFit& out);
// The ellipse through five points, as the conic a1 x^2 + a2 xy + a3 y^2 + a4 x +
// a5 y + 1 = 0; false when the points admit none (among them every conic through
// the image origin, which that form cannot describe).
bool EllipseThrough5Points(const QPoint points[5], EllipseFit& out);

// The perimeter of an ellipse of semi-axes a and b in either order (Ramanujan's
// second approximation); a + b = 0 gives no number.
double EllipsePerimeter(double a, double b);
