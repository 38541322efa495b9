/*
 * Holds the arithmetic behind pointing and dragging in an image view: conversion between client
 * and image coordinates, hit tests, bounded moves and resizes, cross hairs and grid zones. The
 * functions keep no state between calls; all they need comes in as arguments. Client and image
 * coordinates are tied together by the zoom ratio, the scroll position and the display origin. A
 * handle code decides which edges the resize functions move, and ResizeRectClamped changes that
 * code when an edge crosses its opposite, so it must be carried into the next step of the drag.
 */
#include "view/InteractionGeometry.h"

#include "platform/WinTypes.h"

#include <Qt>

#include <algorithm>
#include <cmath>

namespace {

// Integer division rounded towards minus infinity.
int FloorDiv(long long a, long long b)
{
    // C++ division cuts towards zero, which would turn -1 / 2 into 0. With a remainder and
    // differing signs the quotient is lowered to -1, so a point just left of the image is not
    // taken for its first column.
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int(q);
}

// 2^-23: a float's relative precision near 1, the tolerance of "the whole frame".
constexpr double kFrameTolerance = 1.0 / 8388608.0;

// Each corner is listed in one horizontal and one vertical test of these four, so dragging it
// moves two edges; the move code is in none.
bool MovesLeft(int h) { return h == RectHitTopLeft || h == RectHitBottomLeft || h == RectHitLeft; }
bool MovesRight(int h) { return h == RectHitTopRight || h == RectHitBottomRight || h == RectHitRight; }
bool MovesTop(int h) { return h == RectHitTopLeft || h == RectHitTop || h == RectHitTopRight; }
bool MovesBottom(int h) { return h == RectHitBottomLeft || h == RectHitBottom || h == RectHitBottomRight; }

} // namespace

bool ClientToImagePoint(const QPoint& client, const QPoint& scroll, const QPoint& displayOrigin,
                        const ZoomRatio& zoom, const QSize& image, QPoint& imagePoint)
{
    if (zoom.num <= 0 || zoom.den <= 0)
        return false;
    const QPoint d = client + scroll - displayOrigin;
    // Widened before the product against overflow. At zoom 2:1, scroll 100 and origin 0, client x
    // 51 gives 151 / 2, image column 75. The point is set even when it lies outside the image;
    // only a zoom not above zero leaves it untouched.
    imagePoint = QPoint(FloorDiv(static_cast<long long>(d.x()) * zoom.den, zoom.num),
                        FloorDiv(static_cast<long long>(d.y()) * zoom.den, zoom.num));
    return imagePoint.x() >= 0 && imagePoint.x() < image.width() && imagePoint.y() >= 0
           && imagePoint.y() < image.height();
}

// Gives the near corner of an image pixel, so the trip there and back need not end on the same
// client pixel: column 75 at zoom 2:1 and scroll 100 comes back as 50, though 51 also lies in it.
// Without a usable zoom the answer is where the image's origin stands.
QPoint ImageToClientPoint(const QPoint& imagePoint, const QPoint& scroll, const QPoint& displayOrigin,
                          const ZoomRatio& zoom)
{
    if (zoom.num <= 0 || zoom.den <= 0)
        return displayOrigin - scroll;
    return QPoint(MulDiv(imagePoint.x(), zoom.num, zoom.den), MulDiv(imagePoint.y(), zoom.num, zoom.den))
           + displayOrigin - scroll;
}

int HitTestRectHandle(const QPoint& point, const QRect& rect, const QRect& display, bool coversFrame,
                      int halfSize)
{
    const int l = rect.x(), t = rect.y();
    // Computed from the size because QRect::right() and bottom() lie one pixel short of the edge.
    const int r = rect.x() + rect.width(), b = rect.y() + rect.height();
    const int mx = l + (r - l) / 2, my = t + (b - t) / 2;
    // The order fixes the returned code, 1 at the top left and clockwise to 8 at the left middle.
    // Handles are tested before the interior, and where those of a small rectangle overlap the
    // earlier one wins.
    const QPoint handles[8] = {{l, t}, {mx, t}, {r, t}, {r, my}, {r, b}, {mx, b}, {l, b}, {l, my}};
    for (int i = 0; i < 8; ++i) {
        if (std::abs(point.x() - handles[i].x()) <= halfSize && std::abs(point.y() - handles[i].y()) <= halfSize)
            return i + 1;
    }
    // The interior is drawn in by halfSize: with edges at 0 and 100 and halfSize 4, x from 4 to 95
    // is inside. A point on the border between two handles hits nothing.
    const bool inside = point.x() >= l + halfSize && point.x() < r - halfSize && point.y() >= t + halfSize
                        && point.y() < b - halfSize;
    if (!inside)
        return RectHitNone;
    // A rectangle that fills the display or the frame has no room to move, so its interior reports
    // no hit.
    const bool coversDisplay = rect.width() >= display.width() && rect.height() >= display.height();
    return coversDisplay || coversFrame ? RectHitNone : RectHitMove;
}

bool CoversFrame(const QRectF& rect, const QSizeF& frame)
{
    // Only the sizes are compared; the position plays no part.
    return std::fabs(rect.width() - frame.width()) <= kFrameTolerance
           && std::fabs(rect.height() - frame.height()) <= kFrameTolerance;
}

bool HitTestLine(const QPointF& point, const QPointF& a, const QPointF& b, double tolerance)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    // Both ends in one place give no direction, and the division below would be by zero.
    if (length == 0.0)
        return false;
    // |cross product| / length: the distance to the line through a and b.
    const double distance = std::fabs(dx * (point.y() - a.y()) - dy * (point.x() - a.x())) / length;
    return distance <= tolerance;
}

bool HitTestLineEnd(const QPointF& point, const QPointF& end, double halfSize)
{
    return std::fabs(point.x() - end.x()) <= halfSize && std::fabs(point.y() - end.y()) <= halfSize;
}

QRectF EdgesToRect(const std::array<float, 4>& edges)
{
    // The array runs left, top, right, bottom; RectToEdges writes the same order, narrowed to
    // float.
    return QRectF(QPointF(edges[0], edges[1]), QPointF(edges[2], edges[3]));
}

std::array<float, 4> RectToEdges(const QRectF& rect)
{
    return {float(rect.left()), float(rect.top()), float(rect.right()), float(rect.bottom())};
}

bool IsDragStep(double dx, double dy)
{
    // One axis is enough: 0.01 across and 0 down is a step, 0.009 on both is not.
    return std::fabs(dx) >= 0.01 || std::fabs(dy) >= 0.01;
}

// A difference needs neither scroll nor origin, only the scale, and fractions are kept: 3 client
// pixels at zoom 2:1 are 1.5 image pixels. zoom.num must not be 0.
QPointF ImageDragDelta(const QPoint& from, const QPoint& to, const ZoomRatio& zoom)
{
    const QPoint d = to - from;
    return QPointF(double(d.x()) * zoom.den / zoom.num, double(d.y()) * zoom.den / zoom.num);
}

// Accepts a drag in any direction and cuts it to the display. From (50, 40) to (10, 20) on a
// display at (20, 0) of 100 x 100, the result starts at (20, 20) and is 30 x 20. A click without
// movement, or a drag wholly outside, has no area and returns false with an empty rectangle.
bool NormalizeDragRect(const QPoint& start, const QPoint& end, const QRect& display, QRect& out)
{
    const int l = std::max(std::min(start.x(), end.x()), display.x());
    const int t = std::max(std::min(start.y(), end.y()), display.y());
    const int r = std::min(std::max(start.x(), end.x()), display.x() + display.width());
    const int b = std::min(std::max(start.y(), end.y()), display.y() + display.height());
    if (l >= r || t >= b) {
        out = QRect();
        return false;
    }
    out = QRect(l, t, r - l, b - t);
    return true;
}

QRectF MoveRectClamped(const QRectF& rect, double dx, double dy, const QSizeF& bound)
{
    // The step is shortened, never the rectangle: with left at 3, a step of -5 becomes -3. If the
    // left edge already lies below 0, the limit of 0.0 stops the move instead of pushing the
    // rectangle back.
    if (dx < 0 && rect.left() + dx < 0)
        dx = std::min(0.0, -rect.left());
    else if (dx > 0 && rect.right() + dx > bound.width())
        dx = std::max(0.0, bound.width() - rect.right());
    if (dy < 0 && rect.top() + dy < 0)
        dy = std::min(0.0, -rect.top());
    else if (dy > 0 && rect.bottom() + dy > bound.height())
        dy = std::max(0.0, bound.height() - rect.bottom());
    return rect.translated(dx, dy);
}

// The top and bottom middles have no horizontal opposite and come back unchanged, as do codes that
// are no handle.
int MirrorHandleHorizontally(int handle)
{
    switch (handle) {
    case RectHitTopLeft: return RectHitTopRight;
    case RectHitTopRight: return RectHitTopLeft;
    case RectHitLeft: return RectHitRight;
    case RectHitRight: return RectHitLeft;
    case RectHitBottomLeft: return RectHitBottomRight;
    case RectHitBottomRight: return RectHitBottomLeft;
    default: return handle;
    }
}

int MirrorHandleVertically(int handle)
{
    switch (handle) {
    case RectHitTopLeft: return RectHitBottomLeft;
    case RectHitBottomLeft: return RectHitTopLeft;
    case RectHitTop: return RectHitBottom;
    case RectHitBottom: return RectHitTop;
    case RectHitTopRight: return RectHitBottomRight;
    case RectHitBottomRight: return RectHitTopRight;
    default: return handle;
    }
}

// Each moved edge is held between 0 and the bound, which must not be negative for std::clamp. The
// opposite edge stays where it is.
QRectF ResizeRectClamped(const QRectF& rect, double dx, double dy, int& handle, const QSizeF& bound)
{
    double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    if (MovesLeft(handle))
        l = std::clamp(l + dx, 0.0, bound.width());
    if (MovesRight(handle))
        r = std::clamp(r + dx, 0.0, bound.width());
    if (MovesTop(handle))
        t = std::clamp(t + dy, 0.0, bound.height());
    if (MovesBottom(handle))
        b = std::clamp(b + dy, 0.0, bound.height());
    // With edges at 10 and 50, dragging the left one by 60 puts it at 70; the swap gives 50 to 70
    // and the handle becomes the right one, so the drag goes on with the edge under the pointer.
    // Edges that just meet keep their handle.
    if (l > r) {
        std::swap(l, r);
        handle = MirrorHandleHorizontally(handle);
    }
    if (t > b) {
        std::swap(t, b);
        handle = MirrorHandleVertically(handle);
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QRectF ResizeRectMinSize(const QRectF& rect, double dx, double dy, int handle, double minWidth,
                         double minHeight, const QSizeF& bound)
{
    // Edges stop short of each other here, so the handle never changes. With 10 to 50 and a
    // minimum of 20, moving the left edge by 35 stops at 30. With the right edge at 15 it stops at
    // 0, leaving a width of 15.
    double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // The bounds win over the minimum where both cannot hold.
    if (MovesLeft(handle))
        l = std::max(0.0, std::min(l + dx, r - minWidth));
    if (MovesRight(handle))
        r = std::min(bound.width(), std::max(r + dx, l + minWidth));
    if (MovesTop(handle))
        t = std::max(0.0, std::min(t + dy, b - minHeight));
    if (MovesBottom(handle))
        b = std::min(bound.height(), std::max(b + dy, t + minHeight));
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// An end moves alone and is held inside the image, which may change length and angle; the whole
// line gets one shortened step and keeps both. Any other part leaves the line as it was.
QLineF MoveCalibrationLine(const QLineF& line, double dx, double dy, int part, const QSizeF& image)
{
    const double w = image.width(), h = image.height();
    auto moveEnd = [&](const QPointF& p) {
        return QPointF(std::clamp(p.x() + dx, 0.0, w), std::clamp(p.y() + dy, 0.0, h));
    };
    switch (part) {
    case CalibrationFirstEnd:
        return QLineF(moveEnd(line.p1()), line.p2());
    case CalibrationSecondEnd:
        return QLineF(line.p1(), moveEnd(line.p2()));
    case CalibrationWholeLine: {
        const double minX = std::min(line.x1(), line.x2()), maxX = std::max(line.x1(), line.x2());
        const double minY = std::min(line.y1(), line.y2()), maxY = std::max(line.y1(), line.y2());
        // A line from 20 to 90 in a width of 100 can move by -20 to 10. The zeros keep the range
        // valid for std::clamp when the line already sticks out, and a step of 0 then stays 0.
        dx = std::clamp(dx, std::min(0.0, -minX), std::max(0.0, w - maxX));
        dy = std::clamp(dy, std::min(0.0, -minY), std::max(0.0, h - maxY));
        return line.translated(dx, dy);
    }
    default:
        return line;
    }
}

// One pixel per key, with y growing downwards; other keys give a null step.
QPoint ArrowKeyStep(int key)
{
    switch (key) {
    case Qt::Key_Left: return {-1, 0};
    case Qt::Key_Right: return {1, 0};
    case Qt::Key_Up: return {0, -1};
    case Qt::Key_Down: return {0, 1};
    default: return {};
    }
}

// A negative setting draws nothing and 0 draws one cross through the point. A positive one draws
// two pairs, that many pixels to either side: 5 at (100, 80) gives verticals at 95 and 105,
// horizontals at 75 and 85.
std::vector<QLine> CrossHairLines(int setting, const QPoint& point, const QRect& client)
{
    std::vector<QLine> lines;
    if (setting < 0 || client.isEmpty())
        return lines;
    const int l = client.left(), t = client.top();
    const int r = client.left() + client.width() - 1, b = client.top() + client.height() - 1;
    if (setting == 0) {
        lines.emplace_back(point.x(), t, point.x(), b);
        lines.emplace_back(l, point.y(), r, point.y());
        return lines;
    }
    for (int offset : {-setting, setting})
        lines.emplace_back(point.x() + offset, t, point.x() + offset, b);
    for (int offset : {-setting, setting})
        lines.emplace_back(l, point.y() + offset, r, point.y() + offset);
    return lines;
}

QLineF PlaceCalibrationLine(const QRect& display, const QPoint& scroll, const QSize& client, int numerator,
                            int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return {};
    // The line is laid out in display pixels and turned into image pixels by this factor, the
    // inverse of the zoom.
    const double toImage = double(denominator) / numerator;
    // Half the client height, measured from the scrolled image when it is taller than the window,
    // else from the top of the display rectangle.
    const double y = display.height() > client.height() ? scroll.y() + client.height() / 2
                                                        : client.height() / 2 - display.top();
    double x1, x2;
    if (display.width() > client.width()) {
        // Covers the middle 80 % of what is visible: with client width 800, scroll 200 and zoom
        // 2:1, x runs from 280 * 0.5 = 140 to 920 * 0.5 = 460.
        x1 = (scroll.x() + 0.1 * client.width()) * toImage;
        x2 = (scroll.x() + 0.9 * client.width()) * toImage;
    } else {
        x1 = 0.1 * display.width() * toImage;
        x2 = 0.9 * display.width() * toImage;
    }
    return QLineF(x1, y * toImage, x2, y * toImage);
}

namespace {

// Zone sizes in whole pixels; zero when the grid is finer than the image.
QSize AfZoneSize(int columns, int rows, const QSize& image)
{
    // Keeps the divisions from a zero count. A default QSize is -1 by -1, which both callers
    // reject just like a zero size.
    if (columns < 1 || rows < 1)
        return {};
    return QSize(image.width() / columns, image.height() / rows);
}

} // namespace

int AfZoneFromPoint(const QPoint& livePoint, int columns, int rows, const QSize& image)
{
    const QSize zone = AfZoneSize(columns, rows, image);
    if (zone.width() <= 0 || zone.height() <= 0)
        return -1;
    // Whole-pixel zones can leave a rest at the far edge: 1000 pixels in 7 columns make zones of
    // 142, and x 997 would land in column 7. The clamp gives such points to the last zone, and
    // negative ones to the first.
    const int column = std::clamp(int(float(livePoint.x()) / float(zone.width())), 0, columns - 1);
    const int row = std::clamp(int(float(livePoint.y()) / float(zone.height())), 0, rows - 1);
    return row * columns + column;
}

QRect AfZoneRect(int zone, int columns, int rows, const QSize& image)
{
    const QSize size = AfZoneSize(columns, rows, image);
    if (zone < 0 || size.isEmpty() || zone >= columns * rows)
        return {};
    // Zones count row by row, as in AfZoneFromPoint: with 7 columns, zone 9 is column 2 of row 1.
    // The size check above has already ruled out a column count of 0.
    const int column = zone % columns, row = zone / columns;
    return QRect(column * size.width(), row * size.height(), size.width(), size.height());
}
