#pragma once
// The centre markers of the astronomy live view as geometry: what each style
// draws about the marker point over the displayed live image.

#include <QLine>
#include <QPoint>
#include <QRect>

#include <vector>

struct CentreMarkerShape
{
    std::vector<QLine> lines;
    struct Circle
    {
        QPoint centre;
        int radius;
    };
    std::vector<Circle> circles;
};

// `image` is the displayed image (W by H; its bottom is top + H), `point` the
// marker in the same coordinates and `gapX`, `gapY` the gap of 3 pixels at 96 dpi
// scaled to the screen. Style 1 is the double X, 2 the cross with circles, 3 the
// broken cross with circles; other styles draw nothing.
CentreMarkerShape CentreMarkerGeometry(int style, const QRect& image, const QPoint& point, int gapX, int gapY);
