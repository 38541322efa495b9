#pragma once
// The view's grid burnt into pixels: into a frame captured with the grid, and into
// the image of a view by Merge to Image. Lines are one pixel wide, in the grid's
// colour, at image positions; a line never leaves the image.

#include "imaging/PackedDib.h"
#include "platform/WinTypes.h"

#include <vector>

class CScopeView;
struct LiveGeometry;
struct GridLine;

// One line across the image at `position` (an x for a vertical line, else a row
// counted from the top). Nothing at or below 0 or at or beyond the width (height).
// 24- and 32-bit pixels take the colour's blue, green and red bytes; high-depth
// pixels each byte shifted left by bits / 3 - 8; 8-bit pixels the index of the
// colour table's entry nearest the colour. Other depths stay as they are.
void BurnGridLine(PackedDib* image, int position, bool vertical, COLORREF color);

// The positions of a repeated line: int(k x spacing + 0.5) for k = 0, 1, ... while
// k x spacing < extent; none for a spacing outside 2..32767.
std::vector<int> RepeatedGridPositions(double spacing, int extent);

// The user lines (grid styles 2 and 3) burnt in: single lines at their positions,
// repeated lines every spacing, a calibrated spacing (outside the astronomy
// edition) times `resolution` and skipped when that is at most DBL_EPSILON.
void BurnUserGridLines(PackedDib* image, const std::vector<GridLine>& lines, double resolution, bool astronomy,
                       COLORREF color);

// The view's grid burnt into a captured frame: style 1 the fixed grid of the live
// picture, styles 2 and 3 the user lines with the current magnification's
// resolution for the capture's ratio pair (a, b).
void BurnGridLines(CScopeView* view, PackedDib* image, int a, int b);
// The fixed grid of a live picture: lines at the ruler's major steps in live
// pixels (every 100 pixels while uncalibrated); `measures`: the edition
// calibrates its pictures.
void BurnFixedGrid(const LiveGeometry& geometry, PackedDib* image, bool measures, COLORREF color);

// The positions of the fixed grid of an image view in image pixels, as the view
// draws it at its zoom: every tenth ruler step.
std::vector<int> ImageFixedGridPositions(int extent, int zoomNum, int zoomDen, double resolution, double unitFactor,
                                         int dpi);

// Merge to Image on an image view: the grid it shows goes into its pixels, with one
// undo entry; false when the view has no image or no grid to merge.
bool MergeGridToImage(CScopeView* view);

// Captures burn the grid, and image views get Merge to Image, from now on.
void InstallGridBurning();
// Adds Merge to Image to one view.
void AddGridBurnCommands(CScopeView* view);
