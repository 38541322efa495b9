#include "view/CentreMarkers.h"

#include <algorithm>

CentreMarkerShape CentreMarkerGeometry(int style, const QRect& image, const QPoint& point, int gapX, int gapY)
{
    CentreMarkerShape shape;
    const int X = point.x(), Y = point.y();
    const int top = image.top(), bottom = image.top() + image.height();
    const int W = image.width(), H = image.height();
    switch (style) {
    case 1:
        // Two pairs of 45-degree diagonals through the point's neighbourhood, from the
        // image's top to its bottom: x = y + (X - Y) +- g and x = (X + Y) +- g - y.
        for (int g : {-gapX, gapX}) {
            shape.lines.emplace_back(top + (X - Y) + g, top, bottom + (X - Y) + g, bottom);
            shape.lines.emplace_back((X + Y) + g - top, top, (X + Y) + g - bottom, bottom);
        }
        break;
    case 2:
        shape.lines.emplace_back(X - W / 4, Y, X + W / 4, Y);
        shape.lines.emplace_back(X, Y - H / 4, X, Y + H / 4);
        break;
    case 3:
        // The cross leaves the point itself free.
        shape.lines.emplace_back(X - W / 4, Y, X - gapX, Y);
        shape.lines.emplace_back(X + gapX, Y, X + W / 4, Y);
        shape.lines.emplace_back(X, Y - H / 4, X, Y - gapY);
        shape.lines.emplace_back(X, Y + gapY, X, Y + H / 4);
        break;
    default:
        return shape;
    }
    if (style == 2 || style == 3) {
        const int m = std::min(W, H);
        shape.circles.push_back({point, m / 16});
        shape.circles.push_back({point, m / 12});
    }
    return shape;
}
