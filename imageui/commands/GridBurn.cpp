/*
 * Draws the view's grid into the pixels of a packed DIB, in place. A live picture comes in through
 * BurnGridLines and an opened image through MergeGridToImage; both read the grid style, where 1 is
 * the fixed grid and 2 or 3 the user's own lines. Helpers turn ruler steps or stored spacings into
 * pixel positions, and BurnGridLine paints each one a pixel wide. Only the merge touches the undo
 * history, and it must save the original before the first line is painted.
 */
#include "imageui/commands/GridBurn.h"

#include "core/BrandInfo.h"
#include "core/Magnifications.h"
#include "core/ProgramSettings.h"
#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "res/CommandIds.h"
#include "view/GridLine.h"
#include "view/LiveScale.h"
#include "view/LiveViewPart.h"
#include "view/RulerSteps.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewCommandContext.h"
#include "view/ViewGrid.h"
#include "view/ViewServices.h"
#include "view/ViewZoom.h"

#include <QAction>
#include <QMenu>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// biHeight is negative for a top-down DIB, so the sign is dropped before it serves as a row count.
int Height(const PackedDib* image) { return std::abs(image->biHeight); }

// The index of the table's entry nearest the colour (squared distance).
int NearestEntry(const PackedDib* image, COLORREF color)
{
    const RGBQUAD* table = DibColorTable(image);
    const int entries = int(DibColorTableSize(image));
    const int r = int(color & 0xff), g = int((color >> 8) & 0xff), b = int((color >> 16) & 0xff);
    int best = 0;
    long best2 = std::numeric_limits<long>::max();
    for (int i = 0; i < entries; ++i) {
        const long dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
        const long d2 = dr * dr + dg * dg + db * db;
        // The strict comparison lets the first of several equally near entries win. An empty table
        // would give 0, so GridPixel asks for a non-empty one first.
        if (d2 < best2) {
            best2 = d2;
            best = i;
        }
    }
    return best;
}

// What one pixel of the image becomes: up to six bytes, or none for a depth the
// grid leaves alone.
struct PixelValue
{
    std::uint8_t bytes[6]{};
    int size = 0;
};

PixelValue GridPixel(const PackedDib* image, COLORREF color)
{
    PixelValue v;
    const std::uint8_t r = std::uint8_t(color & 0xff), g = std::uint8_t((color >> 8) & 0xff),
                       b = std::uint8_t((color >> 16) & 0xff);
    const int bits = image->biBitCount;
    // A size of 0 tells BurnGridLine to paint nothing, as for any format not handled below.
    if (image->biCompression != BI_RGB)
        return v;
    if (DibIsHighDepth(bits)) {
        // A third of the bit count is the depth of one sample, and the shift lifts an 8-bit colour
        // to that range. With 48 bits the shift is 8, so 255 becomes 65280, stored low byte first.
        const int shift = bits / 3 - 8;
        const std::uint8_t c[3] = {b, g, r};
        for (int i = 0; i < 3; ++i) {
            const unsigned s = unsigned(c[i]) << shift;
            v.bytes[2 * i] = std::uint8_t(s & 0xff);
            v.bytes[2 * i + 1] = std::uint8_t(s >> 8);
        }
        v.size = 6;
    } else if (bits == 24 || bits == 32) {
        v.bytes[0] = b;
        v.bytes[1] = g;
        v.bytes[2] = r;
        // A 32-bit pixel also gets three bytes; its fourth keeps the value it had.
        v.size = 3;
    } else if (bits == 8 && DibColorTableSize(image) > 0) {
        v.bytes[0] = std::uint8_t(NearestEntry(image, color));
        v.size = 1;
    }
    return v;
}

void PutPixel(PackedDib* image, int x, int y, const PixelValue& v)
{
    // The step between pixels comes from the storage width, not from v.size, which can be smaller.
    // Nothing is range-checked here: x and y must already lie inside the image.
    const std::size_t pixelBytes = std::size_t(DibStorageBits(image->biBitCount) / 8);
    std::uint8_t* p = DibRow(image, y) + std::size_t(x) * pixelBytes;
    for (int i = 0; i < v.size; ++i)
        p[i] = v.bytes[i];
}

// Gives 0 for unit 0 or an index outside the table, which the callers take as "not calibrated".
double CurrentUnitFactor()
{
    const int unit = CurrentLengthUnit;
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}

// Fixed-grid lines of the live picture along one axis.
void BurnLiveAxis(const LiveGeometry& g, PackedDib* image, bool vertical, bool calibrated, COLORREF color)
{
    const int extent = vertical ? image->biWidth : Height(image);
    if (!calibrated) {
        // An extent of 250 gets lines at 100 and 200.
        for (int x = 100; x < extent; x += 100)
            BurnGridLine(image, x, vertical, color);
        return;
    }
    int e = 0;
    const int s = vertical ? ComputeVideoRulerStepX(g, e) : ComputeVideoRulerStepY(g, e);
    for (int m = 10;; m += 10) {
        // m rises by ten, so each round adds one whole step of s times ten to the power e: s = 5
        // with e = -1 gives 0.5, 1.0, 1.5. Each position is rounded from its full length, so
        // rounding errors do not add up.
        const double length = m * s / 10.0 * std::pow(10.0, e);
        const double pixels = vertical ? LiveUnitsToPixelsX(g, &length, 0) : LiveUnitsToPixelsY(g, &length, 0);
        const int x = int(pixels + 0.5);
        if (x >= extent)
            break;
        if (x <= 0) {
            // A step that comes out at no distance would never reach the edge.
            if (m > 10 * extent + 10)
                break;
            continue;
        }
        BurnGridLine(image, x, vertical, color);
    }
}

QString MergeLabel()
{
    // The label is the menu item's text as the user reads it.
    QMenu menu;
    // The item starts without text and carries only its command id; the label is read back after
    // parlo_menu has run. The menu owns the action, so the text is copied out before both go.
    QAction* action = menu.addAction(QString());
    action->setData(int(ID_GRID_MERGE_TO_IMAGE));
    parlo_menu(&menu);
    return action->text().remove(QLatin1Char('&'));
}

void BurnForView(CScopeView* view, PackedDib* image, int a, int b)
{
    BurnGridLines(view, image, a, b);
}

} // namespace

void BurnGridLine(PackedDib* image, int position, bool vertical, COLORREF color)
{
    // Position 0 is refused, so the first column or row is never painted. With the upper check
    // below, this keeps PutPixel inside the image, and callers may pass positions that fall
    // outside.
    if (!image || position <= 0)
        return;
    const int width = image->biWidth;
    const int height = Height(image);
    if (position >= (vertical ? width : height))
        return;
    // Worked out once per line, so the colour table is not searched again for every pixel.
    const PixelValue v = GridPixel(image, color);
    if (v.size == 0)
        return;
    if (vertical) {
        for (int y = 0; y < height; ++y)
            PutPixel(image, position, y, v);
    } else {
        for (int x = 0; x < width; ++x)
            PutPixel(image, x, position, v);
    }
}

std::vector<int> RepeatedGridPositions(double spacing, int extent)
{
    std::vector<int> positions;
    // Written as a negation so that NaN is refused too. The lower limit of 2 also keeps the loop
    // finite.
    if (!(spacing >= 2.0 && spacing <= 32767.0))
        return positions;
    // The list starts at 0 and rounding can reach the extent itself: spacing 33.3 over 100 gives
    // 0, 33, 67 and 100. BurnGridLine drops the first and the last.
    for (int k = 0; k * spacing < extent; ++k)
        positions.push_back(int(k * spacing + 0.5));
    return positions;
}

void BurnUserGridLines(PackedDib* image, const std::vector<GridLine>& lines, double resolution, bool astronomy,
                       COLORREF color)
{
    if (!image)
        return;
    for (const GridLine& line : lines) {
        const bool vertical = (line.flags & GridLine::Vertical) != 0;
        if (!line.IsDivide()) {
            BurnGridLine(image, line.position, vertical, color);
            continue;
        }
        double spacing = line.position;
        // A calibrated spacing is a length, turned into pixels by the resolution: 50 at 1.5 pixels
        // per unit gives 75. In astronomy mode the stored position serves as the pixel spacing
        // instead.
        if ((line.flags & GridLine::Calibrated) && !astronomy) {
            if (!(resolution > DBL_EPSILON))
                continue;
            spacing = line.spacing * resolution;
        }
        // A dividing line repeats along both axes with the same spacing, whatever its Vertical
        // flag says.
        for (const int x : RepeatedGridPositions(spacing, image->biWidth))
            BurnGridLine(image, x, true, color);
        for (const int y : RepeatedGridPositions(spacing, Height(image)))
            BurnGridLine(image, y, false, color);
    }
}

void BurnFixedGrid(const LiveGeometry& g, PackedDib* image, bool measures, COLORREF color)
{
    if (!image || g.ImageWidth() < 1 || g.ImageHeight() < 1)
        return;
    const double factor = CurrentUnitFactor();
    BurnLiveAxis(g, image, true, !IsLiveUncalibrated(g, measures), color);
    // Each axis settles its calibration separately, so one may follow the ruler while the other
    // falls back to 100-pixel steps.
    const bool calibratedY = measures && factor > 0.0 && g.sensorWidth != 0 && g.sensorHeight != 0 &&
                             g.videoWidth != 0 && g.videoHeight != 0 && g.calibration > 0.0;
    BurnLiveAxis(g, image, false, calibratedY, color);
}

void BurnGridLines(CScopeView* view, PackedDib* image, int a, int b)
{
    if (!view || !image)
        return;
    const COLORREF color = view->Settings().view.gridColor;
    const int style = view->Grid().GridStyle();
    if (style == 1)
        BurnFixedGrid(GeometryOf(view), image, view->Measures(), color);
    else if (style == 2 || style == 3)
        BurnUserGridLines(image, view->Grid().GridLines(), CurrentMagnificationResolution(a, b), !view->Measures(), color);
}

std::vector<int> ImageFixedGridPositions(int extent, int zoomNum, int zoomDen, double resolution, double unitFactor,
                                         int dpi)
{
    std::vector<int> positions;
    if (zoomNum <= 0 || zoomDen <= 0)
        return positions;
    const bool calibrated = resolution > 0.0 && std::isfinite(resolution) && unitFactor > 0.0;
    if (!calibrated) {
        const int n = RulerPixelStep(zoomNum, zoomDen, dpi) * 10;
        // The wide counter cannot overflow when a step is added near the top of the int range, and
        // n > 0 guards against an endless loop.
        for (long long p = n; n > 0 && p < extent; p += n)
            positions.push_back(int(p));
        return positions;
    }
    int e = 0;
    const int t = NiceUnitStep(zoomNum, zoomDen, resolution, 1, e, unitFactor, dpi);
    // The step in image pixels: t = 5, e = 1, resolution 3 and unit factor 1 give 150, so an
    // extent of 400 gets lines at 150 and 300.
    const double step = t * std::pow(10.0, e) * resolution / unitFactor;
    // The view draws a line at least every screen pixel; in image pixels at this zoom.
    if (!(step * zoomNum / zoomDen >= 1.0))
        return positions;
    for (int k = 1;; ++k) {
        // When zoomed in, a step may be under one image pixel, so positions can repeat or be 0.
        // Repeats paint the same line again and BurnGridLine skips 0.
        const int p = int(k * step + 0.5);
        if (p >= extent)
            break;
        positions.push_back(p);
    }
    return positions;
}

bool MergeGridToImage(CScopeView* view)
{
    if (!view || !IsImageViewKind(view->Kind()) || !view->CanEditImage() || !view->Document()->Image())
        return false;
    const int style = view->Grid().GridStyle();
    if (style < 1 || style > 3)
        return false;
    // Comes after every refusal, so a merge that does not run leaves the history alone, and before
    // any painting, while the pixels are still unchanged.
    view->Document()->Undo().SaveOriginal(view->Document()->Image());
    PackedDib* image = view->Document()->Image();
    const COLORREF color = view->Settings().view.gridColor;
    if (style == 1) {
        const ZoomRatio zoom = view->Zooming().Ratio();
        const double factor = CurrentUnitFactor();
        const int dpi = ScreenDpiY() > 0 ? ScreenDpiY() : 96;
        for (const bool vertical : {true, false}) {
            const int extent = vertical ? image->biWidth : Height(image);
            for (const int p : ImageFixedGridPositions(extent, zoom.num, zoom.den, view->Document()->Resolution(), factor, dpi))
                BurnGridLine(image, p, vertical, color);
        }
    } else {
        BurnUserGridLines(image, view->Grid().GridLines(), view->Document()->Resolution(), !view->Measures(), color);
    }
    // Pushed once all lines are in, so the undo step is given the finished picture; the document
    // and the view are told afterwards.
    view->Document()->Undo().Push(MergeLabel(), image, 0, 0);
    view->Document()->NotifyPixelsChanged();
    view->UpdateAfterImageChange(0);
    return true;
}

// The handler holds the bare view pointer, so it must not run once the view is gone.
void AddGridBurnCommands(CScopeView* view)
{
    view->OnCommand(ViewCommandContext::Imaging, ID_GRID_MERGE_TO_IMAGE, [view] { MergeGridToImage(view); });
}

void InstallGridBurning() { ViewServicesTable().burnGridLines = &BurnForView; }
