// The live view's part in a change of the live source's geometry: what it clears
// before, how it lays itself out after, and the region of interest it applies to
// the camera or clears.

#include "view/LiveViewPart.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "libs/camsdk/CameraDevice.h"
#include "measure/objects/MeasureChange.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"
#include "view/CameraRectRules.h"
#include "view/CameraRoi.h"
#include "view/ViewDialogs.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCounting.h"
#include "view/ViewGuideRect.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"

namespace {

// Null for no frame and for a frame that is not a CVideoFrame, so callers need to test only the
// handle.
HVELCOR CaptureOf(CScopeFrame* frame)
{
    CVideoFrame* video = qobject_cast<CVideoFrame*>(frame);
    return video ? video->CaptureHandle() : nullptr;
}

} // namespace

// Ends whatever was tied to the old picture. RelayoutLive calls it before the geometry changes,
// while the old sizes still hold.
void LiveViewPart::ClearLiveOverlays()
{
    // The slot is emptied before Close, so code that runs during the closing no longer finds the
    // dialog there.
    if (IAutoCountDialog* count = std::exchange(m_view.Dialogs().autoCount, nullptr))
        count->Close();
    ICalibrationDialog* calibration = m_view.Dialogs().calibration;
    // A dialog with its message box open must stay until the box is answered.
    if (!calibration || !calibration->IsShowingMessage()) {
        if (calibration) {
            m_view.Dialogs().calibration = nullptr;
            calibration->Close();
        }
        // The line shares its dialog's fate: it is reset when no dialog is open or once it is
        // closed, but left alone while a message box waits.
        m_view.Calibration().Reset();
    }
    if (ICalibrationDialog* guiding = m_view.Dialogs().guiding; guiding && !guiding->IsShowingMessage())
        std::exchange(m_view.Dialogs().guiding, nullptr)->Close();
    m_view.Selection().DropDrag();
    m_view.Counting().ApplyRoi();
    // Ends a drag in progress; later mouse moves find no held rectangle.
    for (CameraOverlay& overlay : m_cameraRects)
        overlay.handle = -1;
}

// The scroll sizes must be set before the display rectangle and scroll position are read, since
// the origin of rulers and layers is worked out from those two.
void LiveViewPart::UpdateLiveScroll()
{
    const int w = m_geometry.ImageWidth(), h = m_geometry.ImageHeight();
    m_view.GuideRect().SetGuides(ThirdsRect(w, h));
    m_zoom.SetLiveScrollSizes(QSize(m_geometry.ZoomedWidth(), m_geometry.ZoomedHeight()));
    const QRect display = m_view.GetImageDisplayRect();
    const QPoint scroll = m_view.ScrollPosition();
    // Where the picture's corner lies in the viewport: display left 0 and scroll 120 give -120.
    const QPoint offset(display.left() - scroll.x(), display.top() - scroll.y());
    if (m_view.Measures()) {
        LayerSet* set = &m_view.Document()->Layers();
        // Without a picture size the layers keep their former image rectangle; only the origin
        // moves.
        if (w > 0 && h > 0) {
            LayerSetSetImageRect(set, {0, 0, w, h});
            NotifyMeasurementChange(set, 4, nullptr);
        }
        LayerSetSetOrigin(set, offset.x(), offset.y());
        set->redraw = true;
    }
    m_view.UpdateRulerOrigin(offset.x(), offset.y());
    m_view.RepaintFrameRulersAndView();
}

// Runs a geometry change in a fixed order: clear overlays, change the geometry, give the library
// the new size, change the camera, then read the rectangles back and lay out. The rectangles come
// after the camera because they are read from it. Either callback may be empty.
void LiveViewPart::RelayoutLive(const std::function<void()>& changeGeometry, const std::function<void()>& changeCamera)
{
    const int oldWidth = m_geometry.ImageWidth(), oldHeight = m_geometry.ImageHeight();
    ClearLiveOverlays();
    if (changeGeometry)
        changeGeometry();
    const int width = m_geometry.ImageWidth(), height = m_geometry.ImageHeight();
    if (HVELCOR handle = CaptureOf(m_frame); handle && (width != oldWidth || height != oldHeight))
        velcor_put_size(handle, width, height);
    if (changeCamera)
        changeCamera();
    RefreshCameraRects();
    UpdateLiveScroll();
}

// Collects the flips, rotation and region in force, and leaves the conversion of the drawn
// rectangle to ComputeSensorRoiRect. False means there is no frame or no usable region.
bool LiveViewPart::ComputeSensorRoi(std::array<int, 4>& out) const
{
    if (!m_frame)
        return false;
    const LiveCameraLink& link = m_frame->CameraLink();
    const LiveGeometry& g = m_geometry;
    SensorRoiSource source;
    source.kind = m_frame->SourceKind();
    if (source.kind == kSourceSdkCamera && link.camera) {
        link.camera->GetHFlip(&source.hflip);
        link.camera->GetVFlip(&source.vflip);
    } else if (source.kind == kSourceCaptureDevice && link.capture) {
        // Bit 0 is the horizontal flip, bit 1 the vertical one; a value of 2 means vertical only.
        const std::int32_t flip = velcor_get_flip(link.capture);
        source.hflip = flip & 1;
        source.vflip = (flip >> 1) & 1;
    }
    source.rotation = g.rotation;
    source.roiOn = g.roiOn != 0;
    source.roiX = g.roiX;
    source.roiY = g.roiY;
    source.roiWidth = g.roiWidth;
    source.roiHeight = g.roiHeight;
    source.videoWidth = g.videoWidth;
    source.videoHeight = g.videoHeight;
    const QRectF r = SensorRoiRect();
    const CameraRectF selection{float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
    return ComputeSensorRoiRect(selection, source, out);
}

// Takes left, top, right, bottom with right and bottom outside: {100, 50, 740, 530} is a region of
// 640 x 480 at (100, 50). Empty or reversed rectangles are ignored.
void LiveViewPart::ApplyRoi(const std::array<int, 4>& rect)
{
    if (!m_frame)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    HVELCOR handle = CaptureOf(m_frame);
    const bool sdk = m_frame->SourceKind() == kSourceSdkCamera;
    if (sdk ? !link.camera : !handle)
        return;
    const int x = rect[0], y = rect[1], w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (w <= 0 || h <= 0)
        return;
    // The wanted width and height are positive here, so -1 cannot match: an SDK camera whose
    // region can't be read is set anyway.
    std::int32_t cx = -1, cy = -1, cw = -1, ch = -1;
    if (sdk) {
        unsigned ux = 0, uy = 0, uw = 0, uh = 0;
        if (link.camera->GetRoi(&ux, &uy, &uw, &uh) >= 0) {
            cx = std::int32_t(ux);
            cy = std::int32_t(uy);
            cw = std::int32_t(uw);
            ch = std::int32_t(uh);
        }
    } else {
        velcor_get_roi(handle, &cx, &cy, &cw, &ch);
    }
    // An unchanged region stops here, because a relayout would close dialogs and drop drags for
    // nothing.
    if (cx == x && cy == y && cw == w && ch == h)
        return;
    // The geometry takes size first and offset second, while both camera calls take the offset
    // first.
    RelayoutLive([&] { m_geometry.SetRoi(w, h, x, y); },
                 [&] {
                     if (sdk)
                         link.camera->SetRoi(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
                     else
                         velcor_put_roi(handle, x, y, w, h);
                 });
}

// Takes the region an SDK camera reports into the geometry. Other sources, and a failed read,
// leave no region there.
void LiveViewPart::RefreshLiveRoi()
{
    if (m_frame && m_frame->SourceKind() == kSourceSdkCamera && m_frame->CameraLink().camera) {
        unsigned x = 0, y = 0, w = 0, h = 0;
        if (m_frame->CameraLink().camera->GetRoi(&x, &y, &w, &h) >= 0) {
            m_geometry.SetRoi(int(w), int(h), int(x), int(y));
            return;
        }
    }
    m_geometry.ClearRoi();
}

// Turning on applies the drawn rectangle, or tells the user it can't be used. Turning off does
// nothing when no region is in force, which spares a relayout.
void LiveViewPart::SetRoi(bool set)
{
    if (!m_frame)
        return;
    if (set) {
        std::array<int, 4> sensor{};
        if (ComputeSensorRoi(sensor))
            ApplyRoi(sensor);
        else
            AfxMessageBox(Text(u"ids_roitosmall"), MB_OK | MB_ICONSTOP);
        return;
    }
    if (!m_geometry.roiOn)
        return;
    const LiveCameraLink& link = m_frame->CameraLink();
    HVELCOR handle = CaptureOf(m_frame);
    const bool sdk = m_frame->SourceKind() == kSourceSdkCamera;
    // Four zeros drop the region on either kind of source. The geometry forgets it first, so the
    // size given to the library is already that of the full picture.
    RelayoutLive([this] { m_geometry.ClearRoi(); },
        [&] {
            if (sdk) {
                if (link.camera)
                    link.camera->SetRoi(0, 0, 0, 0);
            } else if (handle) {
                velcor_put_roi(handle, 0, 0, 0, 0);
            }
        });
}

