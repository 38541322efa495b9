// The live view's camera rectangles: grabbing, moving and resizing them with the
// mouse, and sending them to the camera.

#include "view/ScopeView.h"

#include "app/LiveGeometry.h"
#include "view/CameraRoi.h"
#include "view/InteractionGeometry.h"
#include "view/ScopeFrame.h"
#include "view/ViewMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

// The order in which a press tries the camera rectangles.
constexpr int kGrabOrder[] = {OverlayWhiteBalance, OverlayBlackBalance, OverlayExposure, OverlaySensorRegion};

// Like the camera rectangles themselves, this counts in unbinned pixels, not in pixels of the live
// picture.
constexpr double kMinHeight = 32;

// At least 1, because CameraRectViewRect divides by it: a binning of 0 counts as unbinned.
int Binning() { return std::max(1, int(g_liveGeometry.binning)); }

bool IsCaptureDevice(const LiveCameraLink& link, int subKind)
{
    return link.sourceKind == kSourceCaptureDevice && link.subKind == subKind;
}

} // namespace

// Maps a camera rectangle, kept in unbinned pixels, to document coordinates, so callers add the
// scroll position to a client point before comparing. At zoom 1:2 and binning 2 the scale is 0.25:
// an edge at 400 lies 100 pixels into the displayed image.
QRect CScopeView::CameraRectViewRect(int kind) const
{
    const QRectF& r = m_cameraRects[std::size_t(kind)].rect;
    const ZoomRatio zoom = DisplayZoom();
    const double scale = double(zoom.num) / zoom.den / Binning();
    return QRectF(r.topLeft() * scale, r.bottomRight() * scale).toRect().translated(GetImageDisplayRect().topLeft());
}

// The limits a drag is clamped to, in the rectangles' unbinned pixels. The sensor region may span
// the whole sensor; the others stay within the current picture, so a frame 1000 wide at binning 2
// gives a bound of 2000.
QSizeF CScopeView::CameraRectBound(int kind) const
{
    if (kind == OverlaySensorRegion && m_frame)
        return QSizeF(m_frame->CameraLink().sensor);
    return QSizeF(FrameSize()) * Binning();
}

// Pressing and hovering both ask this, so the cursor never promises a grab that a press would
// refuse. A hidden rectangle can't be grabbed, nor can one the camera doesn't let the user set.
bool CScopeView::CameraRectGrabbable(int kind) const
{
    if (!IsVideoViewKind(m_kind) || !m_frame || !m_cameraRects[std::size_t(kind)].shown)
        return false;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (kind == OverlayWhiteBalance)
        return !(link.sourceKind == kSourceSdkCamera && (link.modelFlags & kModelNoWhiteBalanceArea));
    if (kind == OverlaySensorRegion)
        return link.roiEditable;
    return true;
}

// Starts a drag on the first rectangle in kGrabOrder that is hit, so where two overlap the white
// balance one wins over the exposure one. A miss returns false and changes nothing.
bool CScopeView::GrabCameraRect(const QPoint& point)
{
    const QPoint doc = point + ScrollPosition();
    const QRect display = GetImageDisplayRect();
    for (int kind : kGrabOrder) {
        if (!CameraRectGrabbable(kind))
            continue;
        CameraOverlay& overlay = m_cameraRects[std::size_t(kind)];
        const int hit = HitTestRectHandle(doc, CameraRectViewRect(kind), display,
                                          CoversFrame(overlay.rect, CameraRectBound(kind)),
                                          CurrentViewMetrics().handleHalfSize);
        if (hit < 0)
            continue;
        // A handle other than -1 is what marks the rectangle as grabbed: GrabbedCameraRect
        // searches for it. DragCameraRect leaves it set even on release, so the grab lasts until
        // the handle is put back to -1.
        overlay.handle = hit;
        m_dragLast = doc;
        CaptureMouse();
        if (const auto shape = GetTrackerCursor(hit))
            viewport()->setCursor(*shape);
        return true;
    }
    return false;
}

int CScopeView::GrabbedCameraRect() const
{
    for (int kind = 0; kind < int(m_cameraRects.size()); ++kind)
        if (m_cameraRects[std::size_t(kind)].handle != -1)
            return kind;
    return -1;
}

// Runs the same hit test as GrabCameraRect but grabs nothing. False means the cursor was left as
// it was.
bool CScopeView::UpdateCameraRectCursor(int kind, const QPoint& point)
{
    if (!CameraRectGrabbable(kind))
        return false;
    const int hit = HitTestRectHandle(point + ScrollPosition(), CameraRectViewRect(kind), GetImageDisplayRect(),
                                      CoversFrame(m_cameraRects[std::size_t(kind)].rect, CameraRectBound(kind)),
                                      CurrentViewMetrics().handleHalfSize);
    const auto shape = GetTrackerCursor(hit);
    if (!shape)
        return false;
    viewport()->setCursor(*shape);
    return true;
}

// Carries on the drag GrabCameraRect began: takes the step since the last position, moves or
// resizes the rectangle within its bound, then sends it at the moment the camera accepts it.
// Without a grabbed rectangle it does nothing.
void CScopeView::DragCameraRect(const QPoint& point, bool released)
{
    const int kind = GrabbedCameraRect();
    if (kind < 0 || !m_frame)
        return;
    CameraOverlay& overlay = m_cameraRects[std::size_t(kind)];
    const LiveCameraLink& link = m_frame->CameraLink();

    const QPoint doc = point + ScrollPosition();
    // The step is scaled to the rectangles' unbinned pixels: 10 at binning 2 becomes 20.
    QPointF delta = DragDelta(point) * Binning();
    const bool moved = doc != m_dragLast && IsDragStep(delta.x(), delta.y());
    if (!moved) {
        // A click on a rectangle still applies what the camera takes only on
        // release.
        if (!released)
            return;
        // A drag whose last move already reached the release point also ends here, as the release
        // adds no step; the rectangle held back during the moves is sent now.
        if (kind == OverlayWhiteBalance
            && (link.deviceVersion != 0
                || (link.sourceKind == kSourceNetworkCamera && (link.deviceFlags & kNetWhiteBalanceArea))))
            ApplyWhiteBalanceRoi(true);
        else if (kind == OverlayExposure && IsCaptureDevice(link, kSubKindSamBridge))
            ApplyExposureRoi();
        return;
    }
    // Advances only with an accepted step; a move that IsDragStep turns down keeps the old
    // position for the next comparison.
    m_dragLast = doc;

    const QSizeF bound = CameraRectBound(kind);
    const QRectF before = overlay.rect;
    if (overlay.handle == RectHitMove) {
        overlay.rect = MoveRectClamped(overlay.rect, delta.x(), delta.y(), bound);
    } else if (link.sourceKind == kSourceSdkCamera || kind == OverlaySensorRegion) {
        // The sensor region takes this branch whatever the source, so the minimum sizes below
        // never apply to it.
        overlay.rect = ResizeRectClamped(overlay.rect, delta.x(), delta.y(), overlay.handle, bound);
    } else {
        // Bridge chips and network cameras refuse small areas; the fbs chip's
        // white-balance and exposure areas need 48 pixels of width.
        const bool wide = kind != OverlayBlackBalance && IsCaptureDevice(link, kSubKindFbsBridge);
        overlay.rect =
            ResizeRectMinSize(overlay.rect, delta.x(), delta.y(), overlay.handle, wide ? 48 : 32, kMinHeight, bound);
    }
    viewport()->update();

    // With deviceVersion 0 the balance rectangles are sent at every step, otherwise only on
    // release. Exposure follows every step except on the SamBridge capture device, which gets it
    // on release.
    switch (kind) {
    case OverlayWhiteBalance:
        if (released || link.deviceVersion == 0)
            ApplyWhiteBalanceRoi(true);
        break;
    case OverlayBlackBalance:
        if (released || link.deviceVersion == 0)
            ApplyBlackBalanceRoi();
        break;
    case OverlayExposure:
        if (released || !IsCaptureDevice(link, kSubKindSamBridge))
            ApplyExposureRoi();
        break;
    case OverlaySensorRegion:
        // The region itself goes to the camera with the live window's region code.
        if (overlay.rect != before && RectChangeHooks().refreshRoiSize)
            RectChangeHooks().refreshRoiSize();
        break;
    default:
        break;
    }
}

// Turns a click into a point of the live image and lets SendAutofocusZone ask, through the
// callback, which zone of its columns and rows holds that point.
void CScopeView::ClickAutofocusZone(const QPoint& point)
{
    if (!IsVideoViewKind(m_kind) || !m_frame || !IsPointOnImage(point))
        return;
    struct Pick
    {
        QPoint livePoint;
    } pick;
    // The live image point: the offset into the display times the live zoom.
    const QPoint offset = point + ScrollPosition() - GetImageDisplayRect().topLeft();
    const ZoomRatio zoom = DisplayZoom();
    // Multiplying before the integer division keeps precision: an offset of 301 at zoom 2:1 gives
    // 150, and 300 at 1:2 gives 600.
    pick.livePoint = QPoint(offset.x() * zoom.den / zoom.num, offset.y() * zoom.den / zoom.num);
    // The callback captures nothing and gets the point through the context pointer. `pick` lives
    // on this stack frame, so the pointer must not be kept after the call.
    const int zone = SendAutofocusZone(
        m_frame->CameraLink(),
        [](int columns, int rows, void* context) {
            const AutofocusZoneHooks& hooks = AutofocusZones();
            return hooks.zoneFromPoint ? hooks.zoneFromPoint(static_cast<Pick*>(context)->livePoint, columns, rows)
                                       : -1;
        },
        &pick);
    // A negative zone, which the callback also gives when no zoneFromPoint hook is set, keeps the
    // previous zone and its display.
    if (zone < 0)
        return;
    m_autofocusZone = zone;
    if (AutofocusZones().showZones)
        AutofocusZones().showZones(this);
}

namespace {

// The rectangle as the camera takes it: in sensor orientation, shifted by the
// region's offset while a region is in force.
QRect SensorRectForCamera(const CScopeView& view, const QRectF& rect)
{
    const QRectF s = view.TransformSensorRect(rect, true);
    // The edges are rounded and the size taken from them, so both edges stay within half a pixel:
    // 10.4 to 20.6 becomes 10 to 21, width 11, where rounding the width of 10.2 would give 10.
    const int l = int(std::lround(s.left())), t = int(std::lround(s.top()));
    QRect r(QPoint(l, t), QSize(int(std::lround(s.right())) - l, int(std::lround(s.bottom())) - t));
    // With a region starting at x 100, a left edge of 40 is sent as 140.
    if (g_liveGeometry.roiOn)
        r.translate(g_liveGeometry.roiX, g_liveGeometry.roiY);
    return r;
}

} // namespace

void CScopeView::ApplyWhiteBalanceRoi(bool network)
{
    if (!IsVideoViewKind(m_kind) || !m_frame)
        return;
    const QRect r = SensorRectForCamera(*this, m_cameraRects[OverlayWhiteBalance].rect);
    // The gains are refreshed only after SendWhiteBalanceRect reports success, and only if the
    // hook is set.
    if (SendWhiteBalanceRect(m_frame->CameraLink(), r, network) && RectChangeHooks().refreshGains)
        RectChangeHooks().refreshGains();
}

void CScopeView::ApplyBlackBalanceRoi()
{
    if (!IsVideoViewKind(m_kind) || !m_frame)
        return;
    SendBlackBalanceRect(m_frame->CameraLink(), SensorRectForCamera(*this, m_cameraRects[OverlayBlackBalance].rect));
}

// Called for each drag step or just on release, as DragCameraRect decides; the rectangle is
// converted anew each time, so a change of region offset is taken into account.
void CScopeView::ApplyExposureRoi()
{
    if (!IsVideoViewKind(m_kind) || !m_frame)
        return;
    SendExposureRect(m_frame->CameraLink(), SensorRectForCamera(*this, m_cameraRects[OverlayExposure].rect));
}
