#pragma once
// The zoom of a view: the ratio a still image is shown at, the fits, the percent
// and step commands with their keys, a pinch's change, and the first zoom of a new
// window. Live and playback views zoom through their live part. The view owns one
// and keeps its scroll bars and rulers in step with every change.

#include "imaging/PackedDib.h"
#include "view/ViewCollaborator.h"
#include "view/ZoomSteps.h"

#include <Qt>

#include <optional>

class IViewScrolling;
class QPoint;
class QPointF;

class ViewZoom : private ViewCollaborator
{
public:
    // Fit modes: the whole picture, its width or its height.
    enum : int { FitWhole = 0, FitWidth = -1, FitHeight = -2 };

    ViewZoom(CScopeView& view, IViewScrolling& scrolling);

    // The zoom menu, the fit and step commands and their check states.
    void RegisterCommands();

    // The still image's zoom.
    ZoomRatio Ratio() const { return m_ratio; }
    // Takes a ratio without any relayout (the live part has the view laid out for
    // it with LayOutLive once its own zoom is set).
    void Store(ZoomRatio ratio) { m_ratio = ratio; }
    // Sets the scroll ranges and steps for the live zoom `zoom` and, given a live
    // pixel, scrolls to keep that pixel under the centre of the window.
    void LayOutLive(ZoomRatio zoom, const std::optional<QPointF>& kept);
    // The scroll ranges and steps for a live picture of this zoomed size.
    void SetLiveScrollSizes(const QSize& total);
    // The zoom the picture is shown at: the live zoom in live views.
    ZoomRatio DisplayRatio() const;
    // The zoom held within 1/20 .. 16/1, keeping the image point under the centre.
    void SetRatio(int num, int den);
    // The still picture's own zoom change (SetRatio of a view that shows its own
    // image).
    void ZoomImage(ZoomRatio zoom);
    // FitWidth, FitHeight, any other value the whole image.
    void Fit(int mode);
    // n < 0 fits (Fit(n)); else n percent.
    void SetPercent(int percent);
    void StepIn();
    void StepOut();
    // Sets the zoom that fits an image of this size into the main window.
    void FitToMdiClient(const PackedDib* image);
    // The image point under the centre of the window; false off the image.
    bool CentreImagePoint(QPoint& imagePoint) const;
    void ScrollToImagePoint(const QPoint& imagePoint);
    // The zoom keys (keypad * and /, Ctrl with 0 to 5, +, = and -); false for any
    // other key.
    bool OnZoomKey(int key, Qt::KeyboardModifiers modifiers);
    // A pinch changes the zoom by the change of the fingers' distance in pixels
    // against the screen's height. False when the gesture changed nothing.
    bool OnPinch(bool begin, int delta);

private:
    // One step (ZoomStepUp or ZoomStepDown) of a still image about the centre of
    // the window.
    void Step(bool (*step)(ZoomRatio&));
    // One live step (LiveZoomStepUp or LiveZoomStepDown) of a live picture.
    void StepLive(int (*step)(int));

    IViewScrolling& m_scrolling;
    ZoomRatio m_ratio;
};

// The first zoom of a window showing an image of this size: fitted into the MDI
// area the view lies in (the screen's work area when it has none), less 28 pixels
// at 96 dpi each way and the caption's height.
ZoomRatio FitImageToMdiClient(const CScopeView* view, int width, int height, bool allowDeepZoom);
