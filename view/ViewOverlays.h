#pragma once
// What other parts of the program draw over the image of a view. The view draws
// its image, then these overlays in a fixed order with its own selection among
// them; any overlay that has something to show makes the view compose its picture
// with overlays rather than blit the image alone. The parts that own an overlay
// install it once at start-up.

#include <QRect>

#include <functional>

class CScopeView;
class QPainter;

// The drawing order; the view draws its own grid after the count marks, then its
// selection, then the camera rectangles.
enum class ViewOverlaySlot
{
    Layers,          // the measurement layers' objects
    CountMarks,      // the marks of manual counting
    CameraRects,     // white balance, black balance, exposure and sensor region
    CalibrationLine,
    CentreMarker,    // live views
    AfZones,         // live views: the autofocus zone grid
    AfStatus,        // live views: the autofocus state, over the finished picture
    Count
};

struct ViewOverlay
{
    // Whether the overlay has something to draw on the view now.
    std::function<bool(const CScopeView& view)> active;
    // Draws in the view's document coordinates; `display` is the image's display
    // rectangle there.
    std::function<void(QPainter& painter, CScopeView& view, const QRect& display)> paint;
};

void SetViewOverlay(ViewOverlaySlot slot, ViewOverlay overlay);
// The installed overlay (empty functions when none is).
const ViewOverlay& GetViewOverlay(ViewOverlaySlot slot);
// Whether the overlay is installed and active on the view.
bool IsViewOverlayActive(ViewOverlaySlot slot, const CScopeView& view);
