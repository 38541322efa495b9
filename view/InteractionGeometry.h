#pragma once
// The geometry of the view's mouse handling as plain functions: mapping between
// client and image points, the hit tests of rectangles and of the calibration
// line, and the clamped moves and resizes of the rectangles that lie over an
// image. They know nothing of windows, so the rules are the same for every view
// and can be checked without one.
//
// Rectangles in client or document pixels are QRects whose right and bottom edges
// are exclusive (x + width, y + height); rectangles in image pixels are QRectFs of
// left, top, right and bottom edges.

#include "view/ZoomSteps.h"

#include <QLine>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <array>
#include <vector>

// --- Points ------------------------------------------------------------------

// The image point under a client point: client plus scroll, less the display
// origin, times denominator over numerator in whole pixels (rounded towards minus
// infinity, so that a point left of or above the image never maps onto its first
// column or row). True when the point lies in 0..width-1, 0..height-1.
bool ClientToImagePoint(const QPoint& client, const QPoint& scroll, const QPoint& displayOrigin,
                        const ZoomRatio& zoom, const QSize& image, QPoint& imagePoint);
// The inverse: the image point times numerator over denominator (rounded), plus the
// display origin, less the scroll position.
QPoint ImageToClientPoint(const QPoint& imagePoint, const QPoint& scroll, const QPoint& displayOrigin,
                          const ZoomRatio& zoom);

// --- Edges ---------------------------------------------------------------------

// A rectangle kept as its four edges (left, top, right, bottom) in floats, as the
// selection and the thirds guides hold theirs, and back.
QRectF EdgesToRect(const std::array<float, 4>& edges);
std::array<float, 4> RectToEdges(const QRectF& rect);

// --- Hit tests ---------------------------------------------------------------

// What a point hits on a rectangle: 1 to 8 the handle squares (top-left, top-middle,
// top-right, right-middle, bottom-right, bottom-middle, bottom-left, left-middle),
// 0 the inside, -1 nothing.
enum RectHit : int
{
    RectHitNone = -1,
    RectHitMove = 0,
    RectHitTopLeft = 1,
    RectHitTop = 2,
    RectHitTopRight = 3,
    RectHitRight = 4,
    RectHitBottomRight = 5,
    RectHitBottom = 6,
    RectHitBottomLeft = 7,
    RectHitLeft = 8,
};

// The hit of `point` on `rect`: the handle squares reach `halfSize` pixels each
// way from the corners and the middles of the edges; the inside is the rectangle
// shrunk by `halfSize`. A rectangle that covers the display rectangle, or that
// `coversFrame` says covers the whole image, has no inside to grab (it could not
// move anyway), only its handles.
int HitTestRectHandle(const QPoint& point, const QRect& rect, const QRect& display, bool coversFrame,
                      int halfSize);
// Whether a rectangle in image pixels spans the whole frame (within 2^-23).
bool CoversFrame(const QRectF& rect, const QSizeF& frame);

// Whether the point lies within `tolerance` pixels of the infinite line through
// both ends. A line whose ends coincide has no direction and is never hit as a
// line (its end squares still grab it).
bool HitTestLine(const QPointF& point, const QPointF& a, const QPointF& b, double tolerance);
// Whether the point lies in the square of `halfSize` pixels each way around `end`.
bool HitTestLineEnd(const QPointF& point, const QPointF& end, double halfSize);

// --- Dragging ------------------------------------------------------------------

// A drag step in image pixels counts once it reaches 0.01 in one axis; smaller
// steps are rounding noise of the zoom.
bool IsDragStep(double dx, double dy);
// The step of a drag in image pixels between two document points at a zoom.
QPointF ImageDragDelta(const QPoint& from, const QPoint& to, const ZoomRatio& zoom);

// The rectangle spanned by two points (either order), clipped to the display
// rectangle; false when nothing of it is left.
bool NormalizeDragRect(const QPoint& start, const QPoint& end, const QRect& display, QRect& out);

// Moves the rectangle by (dx, dy); an edge that would leave 0..bound stops there,
// so the rectangle keeps its size.
QRectF MoveRectClamped(const QRectF& rect, double dx, double dy, const QSizeF& bound);
// The grabbed edges of `handle` (1 to 8) follow (dx, dy), clamped to 0..bound. An
// edge dragged across its opposite edge swaps with it, and the handle becomes its
// mirror, so that the drag goes on with the same edge under the mouse.
QRectF ResizeRectClamped(const QRectF& rect, double dx, double dy, int& handle, const QSizeF& bound);
// As ResizeRectClamped without swapping: the width never falls below `minWidth`
// and the height never below `minHeight`.
QRectF ResizeRectMinSize(const QRectF& rect, double dx, double dy, int handle, double minWidth,
                         double minHeight, const QSizeF& bound);
// The handle that mirrors `handle` across the vertical axis (1 <-> 3, 8 <-> 4,
// 7 <-> 5) or the horizontal axis (1 <-> 7, 2 <-> 6, 3 <-> 5).
int MirrorHandleHorizontally(int handle);
int MirrorHandleVertically(int handle);

// The parts of the calibration line that a drag moves.
enum CalibrationPart : int
{
    CalibrationNone = -1,
    CalibrationFirstEnd = 0,
    CalibrationSecondEnd = 1,
    CalibrationWholeLine = 2,
};
// Moves one end (each coordinate clamped to 0..width, 0..height) or the whole
// line, whose step is shortened so that neither end leaves the image and the line
// keeps its length.
QLineF MoveCalibrationLine(const QLineF& line, double dx, double dy, int part, const QSizeF& image);

// Where a new calibration line goes, in image pixels: at the middle of the visible
// height, from 10 % to 90 % of the visible width. `display` is the image's
// rectangle in the client area, `scroll` the scroll position, `client` the client
// size and `numerator` / `denominator` the zoom.
QLineF PlaceCalibrationLine(const QRect& display, const QPoint& scroll, const QSize& client, int numerator,
                            int denominator);

// The autofocus zone (row x columns + column) of a live image point in a grid of
// `columns` x `rows` zones over an image of `image` pixels; -1 for a grid with no
// zones or with more zones across than the image has pixels.
int AfZoneFromPoint(const QPoint& livePoint, int columns, int rows, const QSize& image);
// The outline of `zone` in live image pixels; empty for a zone outside the grid.
QRect AfZoneRect(int zone, int columns, int rows, const QSize& image);

// The step of an arrow key (a Qt::Key): one pixel left, up, right or down; (0, 0)
// for any other key.
QPoint ArrowKeyStep(int key);

// --- Cross hair ----------------------------------------------------------------

// The lines of the cross hair setting around `point` in the client rectangle:
// none for -1; for 0 one vertical and one horizontal line through the point; for
// n in 1..5 two vertical lines at x - n and x + n and two horizontal lines at
// y - n and y + n. Every line spans the client rectangle.
std::vector<QLine> CrossHairLines(int setting, const QPoint& point, const QRect& client);
