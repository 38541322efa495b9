// The live view's side of the capture library's traffic: its notices, the work of
// a stream start or size change, the live picture, the camera rectangles read from
// the source and drawn over the picture, and the zoom setter of live and playback
// views.

#include "view/LiveViewPart.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "view/counting/CountResultList.h"
#include "histogram/HistogramPane.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureChange.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "ui/Texts.h"
#include "view/CameraRectRules.h"
#include "view/CameraRoi.h"
#include "view/LiveCompositions.h"
#include "view/LiveNotifier.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewEvents.h"
#include "view/ViewDialogs.h"
#include "view/ViewGeometry.h"
#include "view/ViewGreyCalibration.h"
#include "view/ViewGuideRect.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"
#include "view/ViewPanes.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"
#include "view/ZoomSteps.h"

#include <QApplication>
#include <QPainter>
#include <QPointF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The capture library's own event code for a source that stopped; the others are
// the cameras' (camsdk::CameraEvent), forwarded unchanged.
constexpr int kEventStopped = -1;
// Busy bits of the camera pane.
constexpr std::uint32_t kBusyRecording = 0x1;
// OnStreamStarted takes this bit back once the stream's layout is done.
constexpr std::uint32_t kBusyStarting = 0x2;
// Follows what velcor_fbroadcasting reports, at a stream start and at each capture status.
constexpr std::uint32_t kBusyBroadcasting = 0x10;
// Model flags: a camera with a level range (second word).
constexpr std::uint32_t kModelLevelRange2 = 0x200;
// The label's room to the right of a rectangle, at 96 dpi.
constexpr int kLabelRoom = 512;

// Edges, not position and size. For a QRectF, right() is left plus width, so nothing is lost by
// one as it would be with a QRect.
CameraRectF ToFloats(const QRectF& r)
{
    return {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
}

// The array holds left, top, right, bottom, the same order ToFloats writes.
QRectF ToRectF(const CameraRectF& r) { return QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3])); }

QRectF ToRectF(const camsdk::CameraRect& r)
{
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

CVideoFrame* VideoFrameOf(CScopeFrame* frame) { return qobject_cast<CVideoFrame*>(frame); }

// The bits say which flags are meant and the value whether they are on; 0 clears them.
void NotifyBusy(const CScopeFrame* frame, int value, std::uint32_t bits)
{
    if (frame)
        emit frame->Notices().busyChanged(value, bits);
}

// W, H: the live size before rotation.
QSize LiveSizeBeforeRotation(const LiveGeometry& g)
{
    // The region's size while one is in force, otherwise the video's. A 640 x 480 region in a
    // wider video gives 640 x 480, also when the view is turned by a quarter.
    return g.roiOn ? QSize(g.roiWidth, g.roiHeight) : QSize(g.videoWidth, g.videoHeight);
}

QSize VideoSize(const LiveGeometry& g) { return QSize(g.videoWidth, g.videoHeight); }

// The video ratio pair of a source: (1, 1), or the camera's for its resolution.
std::pair<int, int> VideoRatio(const LiveCameraLink& link)
{
    // Sources other than an SDK camera keep 1:1.
    int first = 1, second = 1;
    if (link.sourceKind == kSourceSdkCamera && link.camera) {
        unsigned index = 0;
        link.camera->GetResolutionIndex(&index);
        link.camera->GetResolutionRatio(index, &first, &second);
    }
    return {first, second};
}

// The same flag that keeps the white-balance rectangle from being grabbed; such cameras have no
// white-balance area to read, send or draw.
bool IsMonochrome(const LiveCameraLink& link) { return (link.modelFlags & kModelNoWhiteBalanceArea) != 0; }

} // namespace

// --- Orientation -------------------------------------------------------------

LiveViewPart::LiveViewPart(CScopeView& view, ViewZoom& zoom)
    : ViewCollaborator(view)
    , m_frame(view.Frame())
    , m_zoom(zoom)
{
}

// Maps between picture and sensor orientation; toSensor true goes from the picture to the sensor.
// The flips are asked from the source at every call, so the answer follows a flip made elsewhere.
// The rectangle must be relative to the region in force, not to the sensor.
QRectF LiveViewPart::TransformSensorRect(const QRectF& rect, bool toSensor) const
{
    if (!m_frame)
        return rect;
    const LiveCameraLink& link = m_frame->CameraLink();
    SensorOrientation o;
    if (link.sourceKind == kSourceSdkCamera && link.camera) {
        link.camera->GetHFlip(&o.hflip);
        link.camera->GetVFlip(&o.vflip);
        link.camera->GetOption(camsdk::kOptionRotate, &o.rotation);
    } else if (link.sourceKind == kSourceCaptureDevice && link.subKind == kSubKindFbsBridge && link.capture) {
        velcor_get_fbs(link.capture, 3, &o.hflip);
        velcor_get_fbs(link.capture, 4, &o.vflip);
    } else if (link.sourceKind == kSourceCaptureDevice && link.deviceVersion != 0 && link.capture) {
        velcor_get_his(link.capture, 2, &o.hflip);
        velcor_get_his(link.capture, 3, &o.vflip);
    } else if (link.sourceKind == kSourceNetworkCamera && (link.deviceFlags & kNetWhiteBalanceArea) && link.network
               && link.networkSdk && link.networkSdk->get_Para) {
        link.networkSdk->get_Para(link.network, 37, &o.hflip);
        link.networkSdk->get_Para(link.network, 36, &o.vflip);
    } else {
        // A source matched by no branch gets its rectangle back unchanged, the view's rotation
        // included.
        return rect;
    }
    // The live size is the region's while one is on. Callers therefore take the region's offset
    // off before going to the picture, and add it after going to the sensor.
    const QSize size = LiveSizeBeforeRotation(m_geometry);
    return ToRectF(::TransformSensorRect(ToFloats(rect), toSensor, o, size.width(), size.height(),
                                         m_geometry.rotation));
}

// --- Notices -----------------------------------------------------------------

bool LiveViewPart::OnMessage(const Message& m)
{
    // A new frame of the live source, or its size is known now.
    switch (m.id) {
    case wm::CaptureNewFrame:
        OnLiveFrameReady(m.wParam);
        return true;
    case wm::CaptureStreamStarted:
        OnStreamStarted(m.wParam, m.lParam);
        return true;
    case wm::CaptureCameraEvent:
        // The cast to int brings back negative codes: the stop code -1 arrives as a huge unsigned
        // WPARAM.
        OnCameraEvent(int(m.wParam), int(m.lParam));
        return true;
    case wm::CaptureMessage3:
        OnCaptureStatus(int(m.wParam));
        return true;
    case wm::StartSource:
        OnSourceOpened();
        return true;
    case wm::CaptureDeviceTrigger:
        if (m_frame)
            m_frame->OnDeviceCaptureRequest(int(m.lParam));
        return true;
    case wm::CaptureBridgeNotify:
        if (CVideoFrame* frame = VideoFrameOf(m_frame))
            emit frame->bridgeNotified(std::uint32_t(m.wParam));
        return true;
    // False tells the caller that the message was not one of the live view's.
    default:
        return false;
    }
}

// Only a repaint value of 1 redraws; the signals below go out for every notice that has a capture
// handle.
void LiveViewPart::OnLiveFrameReady(WPARAM repaint)
{
    if (repaint == 1) {
        // Only the picture changes with a frame: the workspace around it is not
        // filled again thirty times a second.
        const QRect picture =
            m_view.GetImageDisplayRect().translated(-m_view.ScrollPosition()) & m_view.viewport()->rect();
        // Empty when the picture lies wholly outside the viewport or has no size yet; the whole
        // viewport is then redrawn.
        if (picture.isEmpty())
            m_view.viewport()->update();
        else
            m_view.viewport()->update(picture);
        // The live composition windows draw the same live frame.
        for (CScopeView* view : {LiveStitchView(), LiveEdfView()})
            if (view)
                view->viewport()->update();
    }
    CVideoFrame* frame = VideoFrameOf(m_frame);
    if (!frame || !frame->CaptureHandle())
        return;
    if (frame->BridgeVersion() != 0) {
        // The his bridge: the trigger group and the white-balance group count it.
        emit frame->triggerFrame(true);
    } else if (frame->SourceKind() == kSourceSdkCamera) {
        // The arrival is announced before the trigger group moves on, so a frame is known before
        // the run it belongs to advances.
        emit frame->sdkFrameArrived(&m_view);
        // In trigger mode every frame moves the trigger group's run on.
        if (g_liveSourceValues.triggerMode != 0)
            emit frame->triggerFrame(true);
    }
    // The line profile follows the video.
    emit ViewEvents::Instance().profileLineChanged(&m_view);
}

// Sorts the camera's notices by source. A network camera's codes are passed on unread, apart from
// the stop, while the other sources' codes are turned into signals of their own. Without a capture
// handle nothing is done.
void LiveViewPart::OnCameraEvent(int code, int value)
{
    CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    if (!handle)
        return;
    const int kind = frame->SourceKind();
    if (kind == kSourceNetworkCamera) {
        // The library is stopped before the event is passed on, so its receivers meet a source
        // already told to stop.
        if (code == kEventStopped)
            velcor_stop(handle, 0);
        emit frame->cameraEvent(code, value);
        return;
    }
    // Mode 0 switches the exposure progress off; no further exposure is coming.
    if (kind == kSourceSdkCamera && code == kEventStopped) {
        emit frame->exposureProgressStarted(0, 0);
        return;
    }
    switch (code) {
    case camsdk::kCameraEventTriggerNoFrame:
        // A trigger brought no frame: the trigger group may trigger again.
        if (g_liveSourceValues.triggerMode != 0)
            emit frame->triggerFrame(false);
        break;
    case camsdk::kCameraEventFlatField:
        emit frame->flatFieldChanged();
        break;
    case camsdk::kCameraEventDarkField:
        emit frame->darkFieldChanged();
        break;
    case camsdk::kCameraEventFrameRateRange:
        emit frame->frameRateChanged();
        break;
    case camsdk::kCameraEventLevelRange: {
        // The model's flags are 64 bits wide. The shift picks the upper word, so 0x200 tests bit
        // 41 of the whole.
        const auto* model = static_cast<const camsdk::CameraModel*>(frame->Model());
        if (kind == kSourceSdkCamera && frame->CameraLink().camera && model
            && (std::uint32_t(model->flags >> 32) & kModelLevelRange2))
            emit frame->levelRangeChanged();
        break;
    }
    case camsdk::kCameraEventFocusPosition:
        emit frame->cameraEvent(code, value);
        break;
    case camsdk::kCameraEventSizeChanged:
        OnLiveSizeChange();
        break;
    case camsdk::kCameraEventError:
    case camsdk::kCameraEventDisconnected:
    case camsdk::kCameraEventNoFrameTimeout:
    case camsdk::kCameraEventExposureTimeout:
        // The camera reports a failure.
        if (kind == kSourceSdkCamera) {
            // Timed capture is asked to stop before the source is, so that it does not go on
            // waiting for frames. The event's own code goes along with the stop.
            if (frame->IsTimedCaptureRunning())
                emit frame->timedCaptureStopRequested();
            velcor_stop(handle, code);
        }
        break;
    default:
        break;
    }
}

// The geometry is written only at the end, once the library has given a still size. An early
// return keeps the former still size and ratio together.
void LiveViewPart::ReadLiveStillSize()
{
    CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    std::int32_t w = 0, h = 0;
    if (!handle || !velcor_still_size(handle, &w, &h))
        return;
    // The ratio stays 1:1 for sources other than SDK cameras, and for a camera without separate
    // still resolutions.
    int first = 1, second = 1;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (link.sourceKind == kSourceSdkCamera && link.camera) {
        void* still = nullptr;
        // A successful query hands over a reference, which the Release below gives back; keep
        // every path between the two free of returns.
        if (link.camera->QueryInterface(camsdk::kIidCameraStillResolution, &still) >= 0 && still) {
            auto* stills = static_cast<camsdk::ICameraStillResolution*>(still);
            if (stills->GetStillResolutionCount() != 0) {
                unsigned index = 0;
                stills->GetStillResolution(&index);
                link.camera->GetResolutionRatio(index, &first, &second);
            }
            stills->Release();
        }
    }
    LiveGeometry& g = m_geometry;
    g.stillWidth = w;
    g.stillHeight = h;
    g.stillRatioFirst = first;
    g.stillRatioSecond = second;
}

// The capture handle is used without a test here, because OnCameraEvent has already made it.
// Another caller must do the same.
void LiveViewPart::OnLiveSizeChange()
{
    CVideoFrame* frame = VideoFrameOf(m_frame);
    std::int32_t w = 0, h = 0;
    bool changed = false;
    if (velcor_video_size(frame->CaptureHandle(), &w, &h)) {
        // Compared before SetVideoSize overwrites the old values; afterwards the two would always
        // be equal.
        changed = w != m_geometry.videoWidth || h != m_geometry.videoHeight;
        const auto [first, second] = VideoRatio(m_frame->CameraLink());
        m_geometry.SetVideoSize(w, h, first, second);
    }
    ReadLiveStillSize();
    // The zoom is fitted again only for a different size, so a notice repeating the same size
    // keeps the user's zoom.
    if (changed)
        FitLiveZoom();
}

// Runs in two ways. With a nonzero parameter it first reads the video size, and leaves if that is
// unreadable or unchanged. With both parameters 0 it skips the reading and only lays the view out
// again for the geometry as it stands.
void LiveViewPart::OnStreamStarted(WPARAM wParam, LPARAM lParam)
{
    CVideoFrame* frame = VideoFrameOf(m_frame);
    if (!frame)
        return;
    HVELCOR handle = frame->CaptureHandle();
    LiveGeometry& g = m_geometry;
    if (wParam != 0 || lParam != 0) {
        std::int32_t w = 0, h = 0;
        // A size that cannot be read, or the same size, changes nothing.
        if (!handle || !velcor_video_size(handle, &w, &h))
            return;
        const auto [first, second] = VideoRatio(m_frame->CameraLink());
        if (m_geometry.SetVideoSize(w, h, first, second) == 1)
            return;
        // Sources that did not know their size at the start take it now.
        if (g.sensorWidth <= 0 || g.sensorHeight <= 0) {
            g.sensorWidth = w;
            g.sensorHeight = h;
        }
        if (m_view.CentreMarker().Style() != 0 && m_geometry.ImageWidth() > 0 && m_geometry.ImageHeight() > 0) {
            const QPoint marker = m_view.CentreMarker().Point();
            m_view.CentreMarker().SetPoint(QPoint(marker.x() * g.videoWidth / m_geometry.ImageWidth(),
                                                  marker.y() * g.videoHeight / m_geometry.ImageHeight()));
        }
        // The region is read before the size goes to the library, because the picture's size
        // depends on it.
        RefreshLiveRoi();
        // Forgets the last zoom, so the end of this function fits the new picture instead of
        // restoring a zoom chosen for another size.
        m_lastZoom = {0, 0};
        velcor_put_size(handle, m_geometry.ImageWidth(), m_geometry.ImageHeight());
    }

    m_view.GuideRect().SetGuides(ThirdsRect(m_geometry.ImageWidth(), m_geometry.ImageHeight()));
    if (IAutoCountDialog* count = std::exchange(m_view.Dialogs().autoCount, nullptr))
        count->Close();

    // A marker outside the new picture, say at x 900 in a picture 640 wide, is replaced by the
    // stored position. If that lies beyond the right or bottom edge too, (-1, -1) is used, which
    // is also what missing profile entries give.
    if (m_view.MarksCentre() && ShowsCamera()) {
        const QPoint c = m_view.CentreMarker().Point();
        if (c.x() < 0 || c.y() < 0 || c.x() > m_geometry.ImageWidth() || c.y() > m_geometry.ImageHeight()) {
            const ProfileStore& profile = AppProfile();
            QPoint loaded(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("ptxDrawCrossCircle"), -1),
                          profile.GetInt(QStringLiteral("Settings"), QStringLiteral("ptyDrawCrossCircle"), -1));
            if (loaded.x() > m_geometry.ImageWidth() || loaded.y() > m_geometry.ImageHeight())
                loaded = QPoint(-1, -1);
            m_view.CentreMarker().SetPoint(loaded);
        }
    }

    // An active selection may reach beyond the new picture, so it is pulled back in.
    if (m_view.Selection().IsActive())
        m_view.Selection().Clamp();
    RefreshCameraRects();
    // RefreshCameraRects does not read the white-balance window of a source with a bridge version,
    // so it is read here, after the others.
    ReadHisWhiteBalanceRect();

    // The stream is up, so the starting bit goes. Recording and broadcasting are asked from the
    // library, since they may be running already.
    NotifyBusy(m_frame, 0, kBusyStarting);
    if (handle) {
        NotifyBusy(m_frame, velcor_fcapturing(handle), kBusyRecording);
        NotifyBusy(m_frame, velcor_fbroadcasting(handle), kBusyBroadcasting);
    }

    // The measurements belonged to the former picture. They are cleared and the change is
    // announced before the new size and resolution go in and are announced in turn, so listeners
    // see an empty set in between and not old objects on a new picture.
    if (m_view.Measures()) {
        LayerSet* set = &m_view.Document()->Layers();
        LayerSetClear(set);
        LayerSetClearSelection(set);
        LayerSetSetCurrentLayer(set, -1);
        LayerSetSetImageRect(set, {0, 0, 0, 0});
        LayerSetSetResolution(set, 0.0);
        NotifyMeasurementChange(set, 1, nullptr);
        LayerSetSetImageRect(set, {0, 0, m_geometry.ImageWidth(), m_geometry.ImageHeight()});
        const LiveFrameRatio ratio = m_geometry.FrameRatio();
        // The resolution follows from the current magnification and the ratio of the live frame,
        // so it must be set after the video size and region are known.
        LayerSetSetResolution(set, CurrentMagnificationResolution(ratio.first, ratio.second));
        LayerSetInvalidate(set);
        NotifyMeasurementChange(set, 3, nullptr);
    }

    ReadLiveStillSize();
    PostMessage(m_frame, wm::CaptureStreamStarted, 0, 0);
    // Denominator first, as SetZoom takes it. Zeros mean that no zoom is remembered, and the
    // picture is fitted.
    if (m_lastZoom[0] != 0 && m_lastZoom[1] != 0)
        SetZoom(m_lastZoom[0], m_lastZoom[1], false);
    else
        FitLiveZoom();
}

// The busy bits are read afresh and sent before the state code, so receivers of
// captureStateChanged find them up to date.
void LiveViewPart::OnCaptureStatus(int state)
{
    CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    if (!handle)
        return;
    NotifyBusy(m_frame, velcor_fcapturing(handle), kBusyRecording);
    NotifyBusy(m_frame, velcor_fbroadcasting(handle), kBusyBroadcasting);
    emit frame->captureStateChanged(state);
}

void LiveViewPart::OnSourceOpened()
{
    // The measurement panes follow the view whose layers hold measurements.
    if (m_view.Measures())
        SetActiveLayerSet(&m_view);
    // The count list lets go of the view it showed, and the histogram pane takes
    // the new source when it is shown.
    if (ICountResultList* list = CountResultList())
        list->SetView(nullptr, true);
    m_view.Panes().UpdateHistogramPane(true);
}

// True also when nothing was set. Attaching is limited to SDK cameras; for other sources the pane
// is left as it is.
bool LiveViewPart::FeedHistogramPane(CHistogramPane& pane, bool attach) const
{
    if (!ShowsCamera() || !m_frame)
        return true;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (!attach)
        pane.SetSource(link.camera, 0); // detaches, keeping what is shown
    else if (m_frame->SourceKind() == kSourceSdkCamera && link.camera)
        pane.SetSource(link.camera, m_frame->SourceKind());
    return true;
}

// --- Reading the rectangles --------------------------------------------------

void LiveViewPart::RefreshCameraRects()
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    const LiveGeometry& g = m_geometry;
    const QSize live = LiveSizeBeforeRotation(m_geometry);
    const QSize video = VideoSize(m_geometry);
    // These are references into m_cameraRects. The Reset functions called below write to the same
    // rectangles, so their results are seen here without being passed back.
    QRectF& wb = m_cameraRects[OverlayWhiteBalance].rect;
    QRectF& bb = m_cameraRects[OverlayBlackBalance].rect;
    QRectF& ae = m_cameraRects[OverlayExposure].rect;
    QRectF& roi = m_cameraRects[OverlaySensorRegion].rect;

    // The order matters. All rectangles are first read in raw sensor pixels and tested against the
    // region in the same pixels. Only then are they shifted by the region's offset and turned to
    // the picture's orientation. A test made later would compare different units.
    if (link.sourceKind == kSourceSdkCamera && link.camera) {
        camsdk::ICameraDevice* camera = link.camera;
        const bool mono = IsMonochrome(link);
        // A read that fails leaves the central area, which the inside test keeps
        // or replaces like any other rectangle.
        const QRectF central = ToRectF(CentralArea(video.width(), video.height()));
        // The member pointer lets one reader serve all three getters, with the same fallback.
        auto read = [&](HRESULT (camsdk::ICameraDevice::*get)(camsdk::CameraRect*), QRectF& out) {
            camsdk::CameraRect r{};
            out = (camera->*get)(&r) >= 0 ? ToRectF(r) : central;
        };
        // A monochrome camera's white-balance rectangle keeps its former value; it is neither read
        // nor drawn.
        if (!mono)
            read(&camsdk::ICameraDevice::GetWhiteBalanceRect, wb);
        read(&camsdk::ICameraDevice::GetBlackBalanceRect, bb);
        read(&camsdk::ICameraDevice::GetExposureRect, ae);

        unsigned x = 0, y = 0, w = 0, h = 0;
        camera->GetRoi(&x, &y, &w, &h);
        // A camera that reports no size has the whole video as its region.
        if (w == 0 || h == 0) {
            x = y = 0;
            w = unsigned(video.width());
            h = unsigned(video.height());
        }
        // Raw sensor pixels for now: x 100 and w 640 give the edges 100 and 740. ResetCameraRect
        // counts on this form, so the region must not be changed to picture pixels before the
        // tests are done.
        roi = QRectF(QPointF(x, y), QPointF(x + w, y + h));
        const CameraRectF roiF = ToFloats(roi);
        // The reset centres the rectangle in the region, sends it to the camera and leaves the
        // result in raw sensor pixels, so the steps below apply to it as to one that was read.
        if (!mono && !LiesInside(ToFloats(wb), roiF))
            ResetWhiteBalanceRect();
        if (!LiesInside(ToFloats(bb), roiF))
            ResetBlackBalanceRect();
        if (!LiesInside(ToFloats(ae), roiF))
            ResetExposureRect();

        // With the region at (200, 100), a left edge at sensor pixel 260 becomes 60. This comes
        // before the transform, which works on region-relative rectangles.
        if (g.roiOn) {
            const QPointF offset(g.roiX, g.roiY);
            if (!mono)
                wb.translate(-offset);
            bb.translate(-offset);
            ae.translate(-offset);
        }
        // From here on the region is the whole live picture in picture pixels, with its sides
        // swapped by a quarter turn: 640 x 480 becomes 480 x 640.
        roi = m_geometry.RotatedQuarter() ? QRectF(0, 0, live.height(), live.width())
                                      : QRectF(0, 0, live.width(), live.height());
        if (!mono)
            wb = TransformSensorRect(wb, false);
        bb = TransformSensorRect(bb, false);
        ae = TransformSensorRect(ae, false);
    } else if (link.sourceKind == kSourceCaptureDevice) {
        roi = QRectF(0, 0, live.width(), live.height());
        HVELCOR h = link.capture;
        if (link.subKind == kSubKindFbsBridge) {
            // Set first and replaced only if all four edges are read and make a valid window.
            wb = ToRectF(CentralArea(video.width(), video.height()));
            // The edges are read as left, right, top, bottom but checked as left, top, right,
            // bottom.
            std::int32_t l = 0, r = 0, t = 0, b = 0;
            if (h && velcor_get_fbs(h, 113, &l) >= 0 && velcor_get_fbs(h, 114, &r) >= 0
                && velcor_get_fbs(h, 115, &t) >= 0 && velcor_get_fbs(h, 116, &b) >= 0
                && IsValidFbsWindow(l, t, r, b, video.width(), video.height()))
                wb = TransformSensorRect(QRectF(QPointF(l, t), QPointF(r, b)), false);
        } else if (link.subKind == kSubKindSamBridge) {
            // Reads one window of the Sam bridge. True means the bridge held a valid one; false
            // leaves the central area, which the bridge does not know of yet.
            auto readSam = [&](int idL, int idR, int idT, int idB, QRectF& out) {
                std::int32_t l = 0, r = 0, t = 0, b = 0;
                if (h && velcor_get_sam(h, idL, &l) >= 0 && velcor_get_sam(h, idR, &r) >= 0
                    && velcor_get_sam(h, idT, &t) >= 0 && velcor_get_sam(h, idB, &b) >= 0
                    && IsValidSamWindow(l, t, r, b, live.width(), live.height(), g.roiX, g.roiY)) {
                    // The bridge counts from the sensor's corner and the view from the region's:
                    // with roiX 200, l = 260 becomes 60.
                    out = QRectF(QPointF(l - g.roiX, t - g.roiY), QPointF(r - g.roiX, b - g.roiY));
                    return true;
                }
                out = ToRectF(CentralArea(live.width(), live.height()));
                return false;
            };
            // After a failed read the central area is sent, so the camera and the drawn rectangle
            // agree.
            if (!readSam(9, 11, 10, 12, ae))
                ApplyExposureRoi();
            if (!readSam(14, 16, 15, 17, wb))
                ApplyWhiteBalanceRoi(true);
        }
    } else if (link.sourceKind == kSourceNetworkCamera && (link.deviceFlags & kNetWhiteBalanceArea)) {
        // Stays in place if a parameter can't be read or the window reaches outside the video.
        wb = ToRectF(CentralArea(video.width(), video.height()));
        const QuorbelEntryPoints* sdk = link.networkSdk;
        int x = 0, y = 0, w = 0, hgt = 0;
        if (link.network && sdk && sdk->get_Para && sdk->get_Para(link.network, 32, &x) >= 0
            && sdk->get_Para(link.network, 33, &y) >= 0 && sdk->get_Para(link.network, 34, &w) >= 0
            && sdk->get_Para(link.network, 35, &hgt) >= 0) {
            // The camera counts in its capture size, which can differ from the video shown. With a
            // capture 1920 wide and a video 960 wide, x = 400 becomes 200. An unknown or zero
            // capture size leaves the values unscaled, which also avoids a division by zero.
            int cw = 0, ch = 0;
            if (sdk->get_CapSize && sdk->get_CapSize(link.network, &cw, &ch) >= 0 && cw != 0 && ch != 0
                && (cw != video.width() || ch != video.height())) {
                x = MulDiv(x, video.width(), cw);
                w = MulDiv(w, video.width(), cw);
                y = MulDiv(y, video.height(), ch);
                hgt = MulDiv(hgt, video.height(), ch);
            }
            // Checked after the scaling, against the video's size, and before the orientation is
            // applied.
            if (x >= 0 && y >= 0 && x + w <= video.width() && y + hgt <= video.height())
                wb = TransformSensorRect(QRectF(QPointF(x, y), QPointF(x + w, y + hgt)), false);
        }
    }

    // The region may have changed with the reading, so the display of its size is told.
    if (g.sensorRoi)
        if (CVideoFrame* frame = VideoFrameOf(m_frame))
            emit frame->roiSizeChanged();
    m_view.viewport()->update();
}

// Puts a rectangle in the middle of the region, sends it and reads back what the camera made of
// it. It needs the sensor region in raw sensor pixels, the form RefreshCameraRects gives it before
// its inside tests, and it leaves its own result in that form too. Sources other than an open SDK
// camera are left alone.
void LiveViewPart::ResetCameraRect(int kind)
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (link.sourceKind != kSourceSdkCamera || !link.camera)
        return;
    // The ROI as the reading left it: raw sensor pixels.
    QRectF centred = ToRectF(CentredInRoi(ToFloats(m_cameraRects[OverlaySensorRegion].rect)));
    const LiveGeometry& g = m_geometry;
    if (g.roiOn)
        centred.translate(-g.roiX, -g.roiY);
    QRectF& rect = m_cameraRects[std::size_t(kind)].rect;
    // Stored in picture pixels for the moment, because the Apply functions below take the
    // rectangle from m_cameraRects and convert it to sensor pixels themselves.
    rect = TransformSensorRect(centred, false);
    camsdk::CameraRect back{};
    // Negative means failed. Without a usable answer the rectangle sent is itself turned back to
    // raw sensor pixels, so the caller gets the same unit either way.
    HRESULT read = -1;
    switch (kind) {
    case OverlayWhiteBalance:
        ApplyWhiteBalanceRoi(false);
        read = link.camera->GetWhiteBalanceRect(&back);
        break;
    case OverlayBlackBalance:
        ApplyBlackBalanceRoi();
        read = link.camera->GetBlackBalanceRect(&back);
        break;
    default:
        ApplyExposureRoi();
        read = link.camera->GetExposureRect(&back);
        break;
    }
    // What the camera took, in raw sensor pixels like the other reads.
    rect = read >= 0 ? ToRectF(back) : TransformSensorRect(rect, true).translated(g.roiOn ? g.roiX : 0,
                                                                                  g.roiOn ? g.roiY : 0);
}

// A monochrome camera is passed over, so that no white-balance area is sent to it.
void LiveViewPart::ResetWhiteBalanceRect()
{
    if (m_frame && !IsMonochrome(m_frame->CameraLink()))
        ResetCameraRect(OverlayWhiteBalance);
}

void LiveViewPart::ResetBlackBalanceRect() { ResetCameraRect(OverlayBlackBalance); }

void LiveViewPart::ResetExposureRect() { ResetCameraRect(OverlayExposure); }

// Reads the white-balance window of a source with a bridge version. A window that can't be read or
// is not valid is replaced by the central area, which is also sent.
void LiveViewPart::ReadHisWhiteBalanceRect()
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (m_frame->BridgeVersion() == 0 || !link.capture)
        return;
    const QSize video = VideoSize(m_geometry);
    // Position and size are read per axis, x with w and then y with h, but checked as x, y, w, h.
    std::int32_t x = 0, w = 0, y = 0, h = 0;
    QRectF& wb = m_cameraRects[OverlayWhiteBalance].rect;
    if (velcor_get_his(link.capture, 6, &x) >= 0 && velcor_get_his(link.capture, 7, &w) >= 0
        && velcor_get_his(link.capture, 8, &y) >= 0 && velcor_get_his(link.capture, 10, &h) >= 0
        && IsValidHisWindow(x, y, w, h, video.width(), video.height())) {
        wb = TransformSensorRect(QRectF(x, y, w, h), false);
        return;
    }
    wb = ToRectF(CentralArea(video.width(), video.height()));
    // Sent so that the bridge works with the area the view draws.
    ApplyWhiteBalanceRoi(true);
}

// --- Overlays ----------------------------------------------------------------

void LiveViewPart::SetOverlayShown(int kind, bool shown)
{
    // Kinds without a camera rectangle would index outside the array; they are ignored.
    if (kind >= 0 && kind < int(m_cameraRects.size()))
        m_cameraRects[std::size_t(kind)].shown = shown;
}

// OverlayNoticeApplies decides from the source's traits whether the notice concerns it. If not,
// the shown state stays as it was, though the picture may still be redrawn.
void LiveViewPart::OnOverlayVisibility(bool shown, int overlay)
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    OverlaySourceTraits source;
    source.kind = m_frame->SourceKind();
    source.subKind = m_frame->SourceSubKind();
    source.bridgeVersion = m_frame->BridgeVersion();
    source.supportsSensorRoi = m_frame->SupportsSensorRoi();
    source.networkWhiteBalanceArea = (link.deviceFlags & kNetWhiteBalanceArea) != 0;
    if (OverlayNoticeApplies(source, overlay))
        SetOverlayShown(overlay, shown);
    if (source.kind < kSourceSdkCamera || source.kind > kSourceCaptureDevice)
        return;
    // A region that has just been shown needs its size displayed, even though it did not change.
    if (overlay == OverlaySensorRegion && shown)
        if (CVideoFrame* frame = VideoFrameOf(m_frame))
            emit frame->roiSizeChanged();
    m_view.viewport()->update();
}

void LiveViewPart::OnLiveFlip(unsigned flipBits)
{
    RefreshCameraRects();
    // RefreshCameraRects has not read this source's white-balance window again, so the one at hand
    // is mirrored by the flip bits within the live area.
    if (m_frame && m_frame->BridgeVersion() != 0) {
        const LiveGeometry& g = m_geometry;
        const int w = g.roiOn ? g.roiWidth : g.videoWidth;
        const int h = g.roiOn ? g.roiHeight : g.videoHeight;
        QRectF& rect = m_cameraRects[OverlayWhiteBalance].rect;
        rect = ToRectF(MirrorWhiteBalanceRect(ToFloats(rect), flipBits, w, h));
    }
    m_view.viewport()->update();
}

// Returns a reference, so the answer for a missing view or live part is a static object that
// outlives the call.
const LiveGeometry& GeometryOf(const CScopeView* view)
{
    // Nothing is known of a picture no live part shows.
    static const LiveGeometry none;
    const LiveViewPart* live = view ? view->Live() : nullptr;
    return live ? live->Geometry() : none;
}

const LiveGeometry& GeometryOf(const CScopeFrame* frame)
{
    return GeometryOf(frame ? frame->View() : nullptr);
}

// Gives an overlay's rectangle in its own pixels, or false, with out left untouched, when there is
// nothing to show. Guides are answered for any view; the camera's rectangles need a live part
// showing the camera and the overlay switched on.
bool GetLiveOverlayRect(const CScopeView* view, int kind, QRectF& out)
{
    if (!view)
        return false;
    if (kind == OverlayGuides) {
        const auto& t = view->GuideRect().Guides();
        out = ToRectF(CameraRectF{t[0], t[1], t[2], t[3]});
        return true;
    }
    const LiveViewPart* live = view->Live();
    // The upper limit relies on OverlayBlackBalance being the last of the camera kinds; a kind
    // added after it would be refused here.
    if (kind < 0 || kind > OverlayBlackBalance || !live || !live->ShowsCamera() || !view->Frame()
        || !live->IsOverlayShown(kind))
        return false;
    CScopeFrame* frame = view->Frame();
    const LiveCameraLink& link = frame->CameraLink();
    // An SDK or network camera passes for every kind. For the rest the frame is asked by kind, and
    // black balance never exists there.
    bool exists = false;
    if (link.camera || link.network)
        exists = true;
    else if (kind == OverlayWhiteBalance)
        exists = frame->SourceKind() == kSourceCaptureDevice && frame->SupportsWhiteBalanceRoi();
    else if (kind == OverlayExposure)
        exists = frame->SourceKind() == kSourceCaptureDevice && frame->SupportsExposureRoi();
    else if (kind == OverlaySensorRegion)
        exists = frame->SupportsSensorRoi();
    if (!exists)
        return false;
    out = live->CameraRect(kind).rect;
    return true;
}

// Pixels relative to the picture's corner at the display zoom, with right and bottom outside;
// DrawCameraRects adds the picture's position.
bool LiveViewPart::GetOverlayViewRect(int kind, std::array<int, 4>& out) const
{
    QRectF rect;
    if (!GetLiveOverlayRect(&m_view, kind, rect))
        return false;
    const CameraRectF r = ToFloats(rect);
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // The guides are made from the picture's size and so are binned already. Camera rectangles are
    // in unbinned pixels and are divided by the binning.
    const int divisor = kind == OverlayGuides ? 1 : std::max(1, int(m_geometry.binning));
    out = OverlayToViewPixels(r, zoom.num, zoom.den, divisor);
    return true;
}

// Draws one overlay with its eight handles and its label, clipped to the picture. The painter's
// state is restored at the end, so neither the XOR mode nor the pen reaches the next overlay.
void DrawOverlayRect(QPainter& painter, const QRect& clip, const QColor& colour, const QString& label,
                     const QRect& rect)
{
    // Edges as left, top, right, bottom with right and bottom outside.
    int l = std::max(rect.left(), clip.left());
    int t = std::max(rect.top(), clip.top());
    // Left plus width is used because QRect::right() is one less: left 10 and width 100 give r =
    // 110. The limit is the clip's last column, so an edge along the picture's border stays
    // visible.
    int r = std::min(rect.left() + rect.width(), clip.left() + clip.width() - 1);
    int b = std::min(rect.top() + rect.height(), clip.top() + clip.height() - 1);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect paints one column more than the width given. For l = 10 and r
    // = 110 a width of 99 therefore covers columns 10 to 109.
    painter.setPen(QPen(colour, 1));
    // GDI's outline: columns l .. r - 1 and rows t .. b - 1.
    painter.drawRect(QRect(l, t, r - l - 1, b - t - 1));

    const int h = DpiScaleX(3);
    const int mx = (l + r) / 2, my = (t + b) / 2;
    // White in XOR mode inverts what lies below, so the handles stand out on dark and bright
    // pictures alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    // Corners and edge middles. With h = 3 each outline is 7 pixels wide, centred on its point.
    for (const QPoint& p : {QPoint(l, t), QPoint(mx, t), QPoint(r, t), QPoint(r, my), QPoint(r, b), QPoint(mx, b),
                            QPoint(l, b), QPoint(l, my)})
        painter.drawRect(QRect(p.x() - h, p.y() - h, 2 * h, 2 * h));
    // Back to normal drawing, or the label would be XORed with the picture and lose its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setPen(colour);
    painter.setFont(QApplication::font());
    // Single line, no prefix processing: an '&' shows as itself.
    const QRect labelRect(QPoint(l, 0), QPoint(r + DpiScaleX(kLabelRoom), t - 1));
    // The label sits on the top edge, starting at the left one. The extra room on the right keeps
    // a long label on a narrow rectangle from being cut.
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, label);
    painter.restore();
}

// The library's grey value for the area, or -1 without a capture handle.
int LiveViewPart::MeasureGrey(const QRect& area) const
{
    const CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    if (!handle)
        return -1;
    // The library's rectangle has right and bottom outside: left 10 and width 20 give 30, where
    // QRect::right() would give 29.
    const VelcorRect rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return velcor_get_greycalibration(handle, &rect);
}

// A source that records without a preview counts as streaming too.
bool LiveViewPart::IsStreaming() const
{
    const CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    return handle && (velcor_fpreviewing(handle) || velcor_fcapturing(handle));
}

bool LiveViewPart::HasCaptureHandle() const
{
    const CVideoFrame* frame = VideoFrameOf(m_frame);
    return frame && frame->CaptureHandle();
}

// Stricter than HasCaptureHandle: the library must also report a source behind the handle.
bool LiveViewPart::HasFrameSource() const
{
    const CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    return handle && velcor_fsource(handle);
}

// Picks the rectangles by what the source supports. Those that are switched off are dropped later,
// when GetOverlayViewRect returns false.
void LiveViewPart::DrawCameraRects(QPainter& painter, const QRect& imageRect)
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    const int kind = m_frame->SourceKind();
    auto draw = [&](int overlay, const QColor& colour, const QString& label) {
        std::array<int, 4> v{};
        if (!GetOverlayViewRect(overlay, v))
            return;
        // The values have right and bottom outside, while a QRect made from two points includes
        // its second one, hence the -1: edges 10 and 110 give a width of 100.
        const QRect r = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1)).translated(imageRect.topLeft());
        DrawOverlayRect(painter, imageRect, colour, label, r);
    };
    const QColor red(255, 0, 0), pink(255, 0, 128), green(0, 255, 0), blue(0, 0, 255);
    if (kind == kSourceSdkCamera) {
        if (!IsMonochrome(link))
            draw(OverlayWhiteBalance, red, parlo_string(QStringLiteral("ids_whitebalance")));
        draw(OverlayBlackBalance, pink, parlo_string(QStringLiteral("ids_blackbalance")));
        draw(OverlayExposure, green, parlo_string(QStringLiteral("ids_exposure")));
    } else if (kind == kSourceCaptureDevice) {
        const int sub = m_frame->SourceSubKind();
        if (sub == kSubKindFbsBridge || sub == kSubKindSamBridge || m_frame->BridgeVersion() != 0)
            draw(OverlayWhiteBalance, red, parlo_string(QStringLiteral("ids_whitebalance")));
        if (sub == kSubKindSamBridge)
            draw(OverlayExposure, green, parlo_string(QStringLiteral("ids_exposure")));
    } else if (kind == kSourceNetworkCamera && (link.deviceFlags & kNetWhiteBalanceArea)) {
        draw(OverlayWhiteBalance, red, parlo_string(QStringLiteral("ids_whitebalance")));
    }
    // Drawn for any kind of source, and last, so it lies over the others.
    if (m_geometry.sensorRoi) {
        // The label shows the size as the sensor sees it, so the rectangle is first turned back to
        // sensor orientation.
        const RoiLabelSize size = ComputeRoiLabelSize(ToFloats(TransformSensorRect(
                                                          m_cameraRects[OverlaySensorRegion].rect, true)),
                                                      m_geometry.rotation, m_geometry.binning);
        const QString label = QStringLiteral("%1 (%2%3%4)")
                                  .arg(parlo_string(QStringLiteral("ids_roi")))
                                  .arg(size.width)
                                  .arg(parlo_string(QStringLiteral("ids_mul")))
                                  .arg(size.height);
        draw(OverlaySensorRegion, blue, label);
    }
}

// --- Picture -----------------------------------------------------------------

void LiveViewPart::PaintPicture(QPainter& painter, const QRect& display)
{
    // Draws only the part of the live picture that the scroll position and client size leave
    // visible.
    const QSize live(m_geometry.ImageWidth(), m_geometry.ImageHeight());
    const BlitRects r =
        ComputeBlitRects(display, m_view.ClientSize(), m_view.ScrollPosition(), live, m_zoom.DisplayRatio(), false);
    // The computed target is relative to the display rectangle; the painter needs it at the
    // display's own position.
    const QRect dest = r.dest.translated(display.topLeft());
    // Until a frame arrives the live picture is black.
    if (DrawLiveFrame(painter, dest, r.source, live) == 1)
        painter.fillRect(dest, Qt::black);
}

void LiveViewPart::OnPainted()
{
    emit ViewEvents::Instance().livePainted(&m_view);
}

// Returns 1 when there is nothing to draw with, which PaintPicture answers with black; otherwise
// the library's own result.
int LiveViewPart::DrawLiveFrame(QPainter& painter, const QRect& dest, const QRect& source, const QSize& live)
{
    const CVideoFrame* frame = VideoFrameOf(m_frame);
    HVELCOR handle = frame ? frame->CaptureHandle() : nullptr;
    if (!handle)
        return 1;
    // Right and bottom lie outside here and in the source part below, whose rows are turned over.
    // With a live height of 480, a source from row 100 and 200 rows high becomes 180 to 380.
    const VelcorRect destination{dest.left(), dest.top(), dest.left() + dest.width(), dest.top() + dest.height()};
    // The library counts the source's rows from the bottom of the frame; the whole
    // picture goes as the whole frame.
    const VelcorRect part{source.left(), live.height() - (source.top() + source.height()),
                          source.left() + source.width(), live.height() - source.top()};
    const bool whole = source == QRect(QPoint(0, 0), live);
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // The record points to local rectangles, so it is valid only for the call below. A null source
    // part stands for the whole frame.
    const VelcorDrawRecord record{&destination, &destination, whole ? nullptr : &part, live.width(), live.height(),
                                  zoom.num, zoom.den, 1};
    return velcor_draw_gdi(handle, &painter, &record);
}

// --- Zoom --------------------------------------------------------------------

ZoomRatio LiveViewPart::Zoom() const
{
    const LiveGeometry& g = m_geometry;
    // A zero denominator stands for 100 %.
    return g.zoomDenominator > 0 ? ZoomRatio{g.zoomNumerator, g.zoomDenominator} : ZoomRatio{1, 1};
}

// Unlike Zoom this also refuses a numerator of 0, so callers can divide by either number.
ZoomRatio LiveViewPart::ShownZoom() const
{
    const ZoomRatio zoom = Zoom();
    return zoom.num > 0 && zoom.den > 0 ? zoom : ZoomRatio{1, 1};
}

std::span<const ViewOverlaySlot> LiveViewPart::OwnOverlays() const
{
    // Static because the span only points at the array and is used after the return.
    static constexpr ViewOverlaySlot kLiveOverlays[] = {ViewOverlaySlot::CentreMarker, ViewOverlaySlot::AfZones};
    return kLiveOverlays;
}

bool LiveViewPart::HasContent() const { return !PictureSize().isEmpty(); }

bool LiveViewPart::HasSource() const { return m_frame && m_frame->HasOpenSource(); }

QSize LiveViewPart::PictureSize() const { return QSize(m_geometry.ImageWidth(), m_geometry.ImageHeight()); }

QSize LiveViewPart::ZoomedSize() const { return QSize(m_geometry.ZoomedWidth(), m_geometry.ZoomedHeight()); }

// The region's offset as the turned picture shows it: at 90 or 270 degrees (200, 100) becomes
// (100, 200). Without a region it is the origin.
QPoint LiveViewPart::SensorRegionOrigin() const
{
    const LiveGeometry& g = m_geometry;
    if (!g.roiOn)
        return {};
    const bool turned = g.rotation == 90 || g.rotation == 270;
    return turned ? QPoint(g.roiY, g.roiX) : QPoint(g.roiX, g.roiY);
}

// The denominator comes first: half size is SetZoom(2, 1). With keepScroll false the image point
// in the middle of the window stays there; with true no such point is handed to the layout.
// Unusable ratios are ignored, the rest clamped.
void LiveViewPart::SetZoom(int denominator, int numerator, bool keepScroll)
{
    if (!IsUsableZoom({numerator, denominator}))
        return;
    const ZoomRatio zoom = ClampZoomRatio({numerator, denominator});
    // Taken before the new zoom is stored, since the centre point must be worked out with the zoom
    // still on screen.
    const ZoomRatio old = m_zoom.DisplayRatio();
    std::optional<QPointF> kept;
    if (!keepScroll) {
        // The image point under the client centre, in live pixels.
        const QSize client = m_view.ClientSize();
        const QRect display = m_view.GetImageDisplayRect();
        const QPoint scroll = m_view.ScrollPosition();
        // With scroll 300, a client 800 wide, the display at 0 and an old zoom of 1/2, the centre
        // is live pixel (300 + 400) * 2 = 1400.
        kept = QPointF(double(scroll.x() + client.width() / 2 - display.left()) * old.den / old.num,
                       double(scroll.y() + client.height() / 2 - display.top()) * old.den / old.num);
    }
    m_zoom.Store(zoom);
    // Denominator first, the order in which OnStreamStarted hands it back to SetZoom.
    m_lastZoom = {zoom.den, zoom.num};
    m_geometry.zoomDenominator = zoom.den;
    m_geometry.zoomNumerator = zoom.num;
    m_zoom.LayOutLive(zoom, kept);
    // Read again after the layout, which may have moved both; the values taken above belong to the
    // old zoom.
    const QRect display = m_view.GetImageDisplayRect();
    const QPoint scroll = m_view.ScrollPosition();
    m_view.UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
    if (m_view.Measures()) {
        // Origin and zoom go to the layers together, so the measurements are redrawn in step with
        // the picture.
        LayerSetSetOrigin(&m_view.Document()->Layers(), display.left() - scroll.x(), display.top() - scroll.y());
        LayerSetSetZoom(&m_view.Document()->Layers(), zoom.num, zoom.den);
        m_view.Document()->Layers().redraw = true;
    }
    m_view.viewport()->update();
    // Posted, not sent: the frame handles it later, when the view is already laid out.
    PostMessage(m_frame, wm::ZoomChanged, WPARAM(zoom.num), LPARAM(zoom.den));
}

// The fitted ratio goes in with keepScroll true, as a centre point of the old zoom means nothing
// for a newly fitted picture.
void LiveViewPart::FitLiveZoom()
{
    const ZoomRatio zoom = FitImageToMdiClient(&m_view, m_geometry.ImageWidth(), m_geometry.ImageHeight(), false);
    SetZoom(zoom.den, zoom.num, true);
}

// Fills the overlay slot with a test and a draw function. The slot is active for either the
// camera's rectangles or the grey calibration.
void InstallCameraRectOverlay()
{
    SetViewOverlay(ViewOverlaySlot::CameraRects,
                   {[](const CScopeView& view) {
                        return view.Picture().ShowsCameraRects() || view.GreyCalibration().IsOn();
                    },
                    [](QPainter& painter, CScopeView& view, const QRect& display) {
                        // The grey calibration's label lies under the camera's rectangles.
                        view.GreyCalibration().Draw(painter, display);
                        // Called also when only the grey calibration is on; overlays that are not
                        // shown are left out by GetLiveOverlayRect.
                        view.Picture().DrawCameraRects(painter, display);
                    }});
}

