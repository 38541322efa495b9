#pragma once
// The pixel values along the selected line-like measurement object of a view,
// which the line profile dialog shows: the points of the line as a DDA walks them,
// and the samples read at those points from the view's image or, for live and
// playback views, from the capture library's current frame.

#include "imaging/PackedDib.h"
#include "imaging/ProfileSample.h"

#include <QPoint>

#include <algorithm>
#include <vector>

class CScopeView;
struct ShapeGeometry;

// The walk of a line: calls `visit(x, y)` for every point from `from` up to, but not
// including, `to` (nothing when the two are equal).
template <typename Visit>
void LineDda(QPoint from, QPoint to, Visit&& visit)
{
    const long long dx = (long long)to.x() - from.x();
    const long long dy = (long long)to.y() - from.y();
    const long long ax = dx < 0 ? -dx : dx;
    const long long ay = dy < 0 ? -dy : dy;
    const long long n = std::max(ax, ay);
    // Point i lies at i x d / n from the start on each axis, rounded half away
    // from the start: (2 i |d| + n) / 2n, kept as a running quotient and remainder.
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    long long qx = 0, rx = n, qy = 0, ry = n;
    for (long long i = 0; i < n; ++i) {
        visit(int(from.x() + sx * qx), int(from.y() + sy * qy));
        rx += 2 * ax;
        if (rx >= 2 * n) {
            ++qx;
            rx -= 2 * n;
        }
        ry += 2 * ay;
        if (ry >= 2 * n) {
            ++qy;
            ry -= 2 * n;
        }
    }
}

// Appends the point unless it repeats the last one.
void LineDdaCollect(int x, int y, std::vector<QPoint>& points);

// Shape type ids that can be a profile line: straight lines, polygons, curves and
// multi-segment lines.
bool IsProfileLineType(int typeId);
// The points a profile samples along a line-like geometry: type 2 its one segment,
// the others each segment between consecutive points, and the two closed outlines
// (6 and 26) the closing segment as well; each segment without its end point,
// consecutive repeats dropped.
std::vector<QPoint> ProfileLinePoints(const ShapeGeometry& geometry);

// Appends the samples of the points that lie inside the image (red, green, blue in
// the scale of its depth). The full scale: 1023, 4095, 16383 or 65535 for the
// high depths, 255 for the rest; 0 when no point was inside or the depth is not one
// this reads.
int SampleImageAlong(const PackedDib* image, const std::vector<QPoint>& points, std::vector<COLORREF16>& samples);

// The samples of SampleImageAlong(image, ProfileLinePoints(geometry), samples),
// appended with the same full scale; direct-colour images (24, 32 bits and the high
// depths) are read walking the pixels without a point list.
int SampleLineProfile(const PackedDib* image, const ShapeGeometry& geometry, std::vector<COLORREF16>& samples);

// The view's layer set has a current layer and exactly one selected object, which
// is line-like; the selection's focus goes to it.
bool HasProfileLine(CScopeView* view);
// Fills `samples` with the samples of the view's profile line: the full scale, 0
// when there is nothing to sample, -1 without a profile line.
int GetLineProfile(CScopeView* view, std::vector<COLORREF16>& samples);

// Every view's line-profile callback answers with GetLineProfile from now on.
void InstallLineProfile();
