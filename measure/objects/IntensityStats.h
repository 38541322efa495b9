#pragma once
// Pixel statistics of an outlined area: the luminance of one pixel at every
// depth a packed image can have, and the scans that count the pixels inside a
// disc, a ring, an axis ellipse, a rectangle, a polygon, a rotated rectangle or a
// focal ellipse. Plain C++ over the raw block, so that it runs without a window.
//
// Every scan walks its bounding box (right and bottom excluded), leaves out the
// pixels outside the image and outside the shape, and then makes a second pass
// over the same pixels for the deviation. Fewer than two pixels give no
// statistics.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <vector>

// Pixel statistics of the area of an object; count -1 means not measured (stale).
struct IntensityStats
{
    int count = -1;
    int min = 2147483647;
    int max = -2147483647 - 1;
    double mean = 0.0;
    double stdDev = 0.0;
    double sampleStdDev = 0.0;
    bool operator==(const IntensityStats&) const = default;
};

// A box of pixels: left and top included, right and bottom excluded.
struct ScanBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ScanPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct ScanVertex
{
    int x = 0;
    int y = 0;
};

// How often the luminance weight tables were built in this process (at most
// once, by the first scan).
int LuminanceTableBuilds();

// Whether the image's pixels have a luminance here: 1, 2, 4 and 8 bits through
// the colour table, 24 and more bits directly, and the high-depth forms.
// Images of 9 to 23 bits (such as 16-bit grey) have none.
bool HasLuminance(const PackedDib* image);
// The luminance of pixel (x, y), row 0 at the top; false outside the image or
// without a luminance.
bool PixelLuminance(const PackedDib* image, int x, int y, unsigned& value);

// The winding rule with 64-bit products: true when the vertices wind around the
// pixel (x, y) a non-zero number of times. A pixel on an edge gains nothing from
// that edge.
bool PointInPolygon(const std::vector<ScanVertex>& vertices, int x, int y);

// The scans. Each answers true and fills `out` when at least two pixels counted.
bool ScanDisc(const PackedDib* image, const ScanBox& box, ScanPoint centre, double r2, IntensityStats& out);
bool ScanRing(const PackedDib* image, const ScanBox& box, ScanPoint centre, double rin2, double rout2,
              IntensityStats& out);
bool ScanAxisEllipse(const PackedDib* image, const ScanBox& box, ScanPoint centre, double a2, double b2,
                     IntensityStats& out);
bool ScanRect(const PackedDib* image, const ScanBox& box, IntensityStats& out);
bool ScanPolygon(const PackedDib* image, const ScanBox& box, const std::vector<ScanVertex>& vertices,
                 IntensityStats& out);
// A pixel counts when x c - y s lies strictly between u0 and u1 and y c + x s
// strictly between v0 and v1 (either order).
struct RotatedRanges
{
    double u0 = 0.0;
    double u1 = 0.0;
    double v0 = 0.0;
    double v1 = 0.0;
};
bool ScanRotatedRect(const PackedDib* image, const ScanBox& box, double c, double s, const RotatedRanges& ranges,
                     IntensityStats& out);
// A pixel counts when its distances to the foci add up to less than `twoA`.
bool ScanFocalEllipse(const PackedDib* image, const ScanBox& box, ScanPoint f1, ScanPoint f2, double twoA,
                      IntensityStats& out);

// The boxes of the scans: the disc (and ring) box around a centre, and the box of
// a vertex list (its largest x and y excluded).
ScanBox DiscBox(ScanPoint centre, double r);
ScanBox VertexBox(const std::vector<ScanVertex>& vertices);
