// The live view's camera rectangles: grabbing, moving and resizing them with the
// mouse, and sending them to the camera.

#include "view/LiveViewPart.h"

#include "core/LiveGeometry.h"
#include "view/AutofocusDisplay.h"
#include "view/CameraRoi.h"
#include "view/InteractionGeometry.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewMetrics.h"
#include "view/ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace {

// The order in which a press tries the camera rectangles.
constexpr int kGrabOrder[] = {OverlayWhiteBalance, OverlayBlackBalance, OverlayExposure, OverlaySensorRegion};

// Height floor for ResizeRectMinSize. The width floor is chosen at the call in DragCameraRect,
// since it depends on the chip and the rectangle.
constexpr double kMinHeight = 32;

// Floored at 1 because callers divide and multiply by it: a stored binning of 0 counts as no
// binning.
int Binning(const LiveGeometry& g) { return std::max(1, int(g.binning)); }

bool IsCaptureDevice(const LiveCameraLink& link, int subKind)
{
    return link.sourceKind == kSourceCaptureDevice && link.subKind == subKind;
}

} // namespace

// The rectangles are kept in unbinned picture pixels, so the display zoom is divided by the
// binning. At zoom 1/2 with binning 2 the scale is 1/4, and a left edge at 400 lands 100 pixels
// from the picture's left. The result is in document coordinates, before scrolling; compare it
// only with points that have the scroll position added.
QRect LiveViewPart::CameraRectViewRect(int kind) const
{
    const QRectF& r = m_cameraRects[std::size_t(kind)].rect;
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    const double scale = double(zoom.num) / zoom.den / Binning(m_geometry);
    return QRectF(r.topLeft() * scale, r.bottomRight() * scale)
        .toRect()
        .translated(m_view.GetImageDisplayRect().topLeft());
}

// The area a rectangle may cover, in the same unbinned pixels as the rectangle itself. The sensor
// region is held to the sensor's size, the others to the frame size scaled up by the binning.
QSizeF LiveViewPart::CameraRectBound(int kind) const
{
    if (kind == OverlaySensorRegion && m_frame)
        return QSizeF(m_frame->CameraLink().sensor);
    return QSizeF(m_view.FrameSize()) * Binning(m_geometry);
}

// Both the press and the cursor feedback ask this first. A hidden rectangle can't be grabbed, nor
// can the white-balance one of an SDK camera without such an area; the sensor region needs an
// editable region.
bool LiveViewPart::CameraRectGrabbable(int kind) const
{
    if (!m_frame || !m_cameraRects[std::size_t(kind)].shown)
        return false;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (kind == OverlayWhiteBalance)
        return !(link.sourceKind == kSourceSdkCamera && (link.modelFlags & kModelNoWhiteBalanceArea));
    if (kind == OverlaySensorRegion)
        return link.roiEditable;
    return true;
}

// --- The camera rectangles as the view's mouse handling sees them -------------------

void LiveViewPart::OnPictureClick(const QPoint& point) { ClickAutofocusZone(point); }

bool LiveViewPart::GrabRect(const QPoint& point) { return GrabCameraRect(point); }

bool LiveViewPart::HoldsRect() const { return GrabbedCameraRect() != -1; }

void LiveViewPart::DragRect(const QPoint& point) { DragCameraRect(point, false); }

// The last drag step must run before the handles are cleared, because DragCameraRect finds its
// rectangle by the handle. With released false the grab ends and nothing more is sent.
void LiveViewPart::ReleaseRect(bool released, const QPoint& point)
{
    if (released)
        DragCameraRect(point, true);
    ReleaseCameraRects();
}

void LiveViewPart::DropRect() { ReleaseCameraRects(); }

bool LiveViewPart::UpdateRectCursor(const QPoint& point)
{
    for (int kind : {OverlayWhiteBalance, OverlayExposure, OverlayBlackBalance, OverlaySensorRegion})
        if (UpdateCameraRectCursor(kind, point))
            return true;
    return false;
}

// The first rectangle in kGrabOrder that is hit wins, so where white balance and exposure overlap,
// white balance is taken.
bool LiveViewPart::GrabCameraRect(const QPoint& point)
{
    // Mouse points are viewport coordinates; the scroll position turns them into the document
    // coordinates that CameraRectViewRect uses.
    const QPoint doc = point + m_view.ScrollPosition();
    const QRect display = m_view.GetImageDisplayRect();
    for (int kind : kGrabOrder) {
        if (!CameraRectGrabbable(kind))
            continue;
        CameraOverlay& overlay = m_cameraRects[std::size_t(kind)];
        const int hit = HitTestRectHandle(doc, CameraRectViewRect(kind), display,
                                          CoversFrame(overlay.rect, CameraRectBound(kind)),
                                          CurrentViewMetrics().handleHalfSize);
        if (hit < 0)
            continue;
        // A handle other than -1 is the only mark of a held rectangle; GrabbedCameraRect, and
        // through it HoldsRect and DragCameraRect, look for it.
        overlay.handle = hit;
        m_dragLast = doc;
        m_view.CaptureMouse();
        if (const auto shape = GetTrackerCursor(hit))
            m_view.viewport()->setCursor(*shape);
        return true;
    }
    return false;
}

void LiveViewPart::ReleaseCameraRects()
{
    for (CameraOverlay& overlay : m_cameraRects)
        overlay.handle = -1;
}

// Returns the lowest kind with a handle set, or -1. A grab sets one handle and stops, so normally
// there is at most one to find.
int LiveViewPart::GrabbedCameraRect() const
{
    for (int kind = 0; kind < int(m_cameraRects.size()); ++kind)
        if (m_cameraRects[std::size_t(kind)].handle != -1)
            return kind;
    return -1;
}

// Makes the same hit test as GrabCameraRect, so the cursor promises what a press would do. False
// lets UpdateRectCursor try the next kind.
bool LiveViewPart::UpdateCameraRectCursor(int kind, const QPoint& point)
{
    if (!CameraRectGrabbable(kind))
        return false;
    const int hit = HitTestRectHandle(point + m_view.ScrollPosition(), CameraRectViewRect(kind),
                                      m_view.GetImageDisplayRect(),
                                      CoversFrame(m_cameraRects[std::size_t(kind)].rect, CameraRectBound(kind)),
                                      CurrentViewMetrics().handleHalfSize);
    const auto shape = GetTrackerCursor(hit);
    if (!shape)
        return false;
    m_view.viewport()->setCursor(*shape);
    return true;
}

// Works step by step from the last accepted point. A movement too small for IsDragStep leaves
// m_dragLast alone, so slow movements add up until they count.
void LiveViewPart::DragCameraRect(const QPoint& point, bool released)
{
    const int kind = GrabbedCameraRect();
    if (kind < 0 || !m_frame)
        return;
    CameraOverlay& overlay = m_cameraRects[std::size_t(kind)];
    const LiveCameraLink& link = m_frame->CameraLink();

    const QPoint doc = point + m_view.ScrollPosition();
    // From picture pixels to the rectangle's unbinned pixels: at zoom 1/2 and binning 2, ten mouse
    // pixels become 20 picture pixels and a delta of 40.
    QPointF delta = DragDelta(point) * Binning(m_geometry);
    const bool moved = doc != m_dragLast && IsDragStep(delta.x(), delta.y());
    if (!moved) {
        // A click on a rectangle still applies what the camera takes only on
        // release.
        if (!released)
            return;
        // The switch below holds back white balance for a nonzero device version, and exposure on
        // the Sam bridge, until release. Without this branch a drag whose last step came before
        // the button went up would never reach them.
        if (kind == OverlayWhiteBalance
            && (link.deviceVersion != 0
                || (link.sourceKind == kSourceNetworkCamera && (link.deviceFlags & kNetWhiteBalanceArea))))
            ApplyWhiteBalanceRoi(true);
        else if (kind == OverlayExposure && IsCaptureDevice(link, kSubKindSamBridge))
            ApplyExposureRoi();
        return;
    }
    m_dragLast = doc;

    const QSizeF bound = CameraRectBound(kind);
    // Kept so that roiSizeChanged is emitted only when the clamped result differs; pulling against
    // the edge of the bound emits nothing.
    const QRectF before = overlay.rect;
    if (overlay.handle == RectHitMove) {
        overlay.rect = MoveRectClamped(overlay.rect, delta.x(), delta.y(), bound);
    } else if (link.sourceKind == kSourceSdkCamera || kind == OverlaySensorRegion) {
        overlay.rect = ResizeRectClamped(overlay.rect, delta.x(), delta.y(), overlay.handle, bound);
    } else {
        // Bridge chips and network cameras refuse small areas; the fbs chip's
        // white-balance and exposure areas need 48 pixels of width.
        const bool wide = kind != OverlayBlackBalance && IsCaptureDevice(link, kSubKindFbsBridge);
        overlay.rect =
            ResizeRectMinSize(overlay.rect, delta.x(), delta.y(), overlay.handle, wide ? 48 : 32, kMinHeight, bound);
    }
    m_view.viewport()->update();

    switch (kind) {
    case OverlayWhiteBalance:
        // Device version 0 gets every step of the drag; other versions get only the final
        // rectangle.
        if (released || link.deviceVersion == 0)
            ApplyWhiteBalanceRoi(true);
        break;
    case OverlayBlackBalance:
        if (released || link.deviceVersion == 0)
            ApplyBlackBalanceRoi();
        break;
    case OverlayExposure:
        // The Sam bridge takes the exposure area on release only, every other source at each step.
        if (released || !IsCaptureDevice(link, kSubKindSamBridge))
            ApplyExposureRoi();
        break;
    case OverlaySensorRegion:
        // The region itself goes to the camera with the live window's region code.
        if (overlay.rect != before)
            if (CVideoFrame* video = qobject_cast<CVideoFrame*>(m_frame))
                emit video->roiSizeChanged();
        break;
    default:
        break;
    }
}

// Turns the click into a picture pixel and lets SendAutofocusZone ask, through the callback, which
// zone of the camera's grid holds it. A negative zone leaves the marked zone as it was.
void LiveViewPart::ClickAutofocusZone(const QPoint& point)
{
    if (!m_frame || !m_view.IsPointOnImage(point))
        return;
    // The callback captures nothing, so its data travels through the context pointer. It lives on
    // this function's stack and must not be kept after the call.
    struct Pick
    {
        QPoint livePoint;
        QSize picture;
    } pick;
    // The live image point: the offset into the display times the live zoom.
    const QPoint offset = point + m_view.ScrollPosition() - m_view.GetImageDisplayRect().topLeft();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // Integer division drops the fraction: at zoom 2/1 an offset of 101 gives pixel 50.
    pick.livePoint = QPoint(offset.x() * zoom.den / zoom.num, offset.y() * zoom.den / zoom.num);
    pick.picture = PictureSize();
    const int zone = SendAutofocusZone(
        m_frame->CameraLink(),
        [](int columns, int rows, void* context) {
            const Pick* p = static_cast<Pick*>(context);
            return AfZoneFromPoint(p->livePoint, columns, rows, p->picture);
        },
        &pick);
    if (zone < 0)
        return;
    m_autofocusZone = zone;
    ShowAfZones(&m_view);
}

namespace {

// The rectangle as the camera takes it: in sensor orientation, shifted by the
// region's offset while a region is in force.
QRect SensorRectForCamera(const LiveViewPart& live, const QRectF& rect)
{
    const QRectF s = live.TransformSensorRect(rect, true);
    const int l = int(std::lround(s.left())), t = int(std::lround(s.top()));
    // The size comes from the rounded edges, not from a rounded width, so both edges land on their
    // nearest pixel: 10.4 to 20.6 becomes 10 to 21, width 11, where rounding the width of 10.2
    // would give 10.
    QRect r(QPoint(l, t), QSize(int(std::lround(s.right())) - l, int(std::lround(s.bottom())) - t));
    const LiveGeometry& g = live.Geometry();
    // The shift follows the transform because the offset is in sensor orientation.
    // RefreshCameraRects undoes the two in reverse order: offset first, then orientation.
    if (g.roiOn)
        r.translate(g.roiX, g.roiY);
    return r;
}

} // namespace

// The network flag is passed on to SendWhiteBalanceRect; whiteBalanceSent goes out only if that
// call reports success.
void LiveViewPart::ApplyWhiteBalanceRoi(bool network)
{
    if (!m_frame)
        return;
    const QRect r = SensorRectForCamera(*this, m_cameraRects[OverlayWhiteBalance].rect);
    if (SendWhiteBalanceRect(m_frame->CameraLink(), r, network))
        if (CVideoFrame* video = qobject_cast<CVideoFrame*>(m_frame))
            emit video->whiteBalanceSent();
}

void LiveViewPart::ApplyBlackBalanceRoi()
{
    if (!m_frame)
        return;
    SendBlackBalanceRect(m_frame->CameraLink(), SensorRectForCamera(*this, m_cameraRects[OverlayBlackBalance].rect));
}

void LiveViewPart::ApplyExposureRoi()
{
    if (!m_frame)
        return;
    SendExposureRect(m_frame->CameraLink(), SensorRectForCamera(*this, m_cameraRects[OverlayExposure].rect));
}

// Picture pixels since the last accepted point, fractions kept: at zoom 3/1 one mouse pixel is a
// third of a pixel. Binning is left to the caller.
QPointF LiveViewPart::DragDelta(const QPoint& point) const
{
    const QPoint d = point + m_view.ScrollPosition() - m_dragLast;
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    return QPointF(double(d.x()) * zoom.den / zoom.num, double(d.y()) * zoom.den / zoom.num);
}
