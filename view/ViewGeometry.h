#pragma once
// Where an image lies in a view and which part of it a paint draws, as plain
// functions of sizes, the zoom and the scroll position, so that the mapping is the
// same for every view and can be checked without a window.
//
// Document coordinates are the view's client coordinates before scrolling: the
// zoomed image spans (0, 0) .. zoomed size when it is larger than the client area.

#include "view/ZoomSteps.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// The image size scaled by the zoom, each side rounded (MulDiv).
QSize ZoomedSize(const QSize& image, const ZoomRatio& zoom);

// The display rectangle D: the zoomed image in document coordinates, centred in
// each direction in which it is smaller than the client area; empty without image.
QRect ImageDisplayRect(const QSize& zoomed, const QSize& client);

// One paint's rectangles: `dest` in zoomed-image coordinates (add D's origin for
// document coordinates), `source` in pixels of the drawn image, top row first.
struct BlitRects
{
    QRect dest;
    QRect source;
};

// The part of the drawn image (the image itself, or a display copy of size D when
// `copyOfDisplaySize`) that a paint blits. When the zoomed image exceeds the client
// area in both directions, only the client-sized window at the scroll position is
// blitted; at a zoom other than 1/1 without such a copy its source is widened to
// whole zoom cycles with a margin, so that partial blits line up while scrolling.
BlitRects ComputeBlitRects(const QRect& display, const QSize& client, const QPoint& scroll,
                           const QSize& drawn, const ZoomRatio& zoom, bool copyOfDisplaySize);

// The source span [start, end) of the display span [start, end), widened to whole
// zoom cycles with at least 128 source pixels of margin where the image allows.
struct Span
{
    int start = 0;
    int end = 0;
};
Span SnapToZoomCycles(int displayStart, int displayEnd, int limit, const ZoomRatio& zoom);

// The image point under the client centre before a zoom change: scrolled views take
// the centre of the visible part, views that show the whole width (or height) the
// image's middle.
QPoint CentreImagePointForZoom(const QSize& image, const ZoomRatio& zoom, const QSize& client,
                               const QPoint& scroll);

// The scroll position that brings an image point back under the client centre
// after a zoom change; 0 in a direction in which the client shows the whole image.
QPoint ScrollForCentre(const QPoint& imagePoint, const ZoomRatio& zoom, const QSize& zoomed,
                       const QSize& client);

// The scroll position that brings an image point to the client centre (the centre
// point of a zoom step); may be negative, the scroll bars bound it.
QPoint ScrollToImagePointPosition(const QPoint& imagePoint, const ZoomRatio& zoom, const QSize& zoomed,
                                  const QSize& client);

// The image point at the client centre for an unchanged zoom; false when the
// centre is off the image.
bool CenterImagePoint(const QRect& display, const QSize& image, const QSize& client,
                      const QPoint& scroll, QPoint& imagePoint);

// Fitting the image into the view. `client` is the viewport; each scroll bar that
// is shown gives its size back to the area, since fitting may make it go away.
enum class FitMode
{
    Width = -1,
    Height = -2,
    Whole = 0,
};
struct ScrollBarState
{
    bool horizontalShown = false;
    bool verticalShown = false;
    int verticalWidth = 0;     // width of a vertical bar
    int horizontalHeight = 0;  // height of a horizontal bar
};
// The zoom in percent; 0 for an empty image.
int FitZoomPercent(FitMode mode, const QSize& image, const QSize& client, const ScrollBarState& bars);

// Page and line steps of a scroll bar whose page (the visible extent) is `page`:
// half the page and a twentieth of it; false for pages under 20 pixels, which keep
// their previous steps.
bool ScrollStepsForPage(int page, int& pageStep, int& lineStep);
