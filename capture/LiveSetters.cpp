/*
 * Applies codec, resolution, binning, rotation and region changes to the live source and keeps the
 * live geometry in step with it. The functions take a general window, look for the video frame and
 * camera behind it, and return quietly when the source does not fit. Changes that alter the
 * picture go through RelayoutLive, which is given the geometry update and, for camera options, the
 * call to the device. The factory functions only bring the geometry and view back to defaults and
 * set nothing on the camera. The last functions convert a sensor region into a selection on the
 * view.
 */
#include "capture/LiveSetters.h"

#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "measure/objects/MeasureChange.h"
#include "view/CameraRectRules.h"
#include "view/CameraRoi.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned kOptionBinning = 23;
constexpr unsigned kOptionRotation = 24;

CVideoFrame* LiveVideoFrame(CScopeFrame* live)
{
    return qobject_cast<CVideoFrame*>(live);
}

// The live part of the live window's view, or null.
LiveViewPart* LivePart(CVideoFrame* frame)
{
    return frame && frame->View() ? frame->View()->Live() : nullptr;
}

// The camera object of a camera-SDK source, or null.
camsdk::ICameraDevice* SdkCamera(CVideoFrame* frame)
{
    if (!frame || frame->SourceKind() != kSourceSdkCamera)
        return nullptr;
    return frame->CameraLink().camera;
}

// The entry of a video-class capability list with the packed size; for the
// preview list one of the current FourCC first. -1 when there is none.
int CapabilityIndexOfSize(HVELCOR handle, int packed, bool still)
{
    // The width is in the low 16 bits and the height in the next 16: 0x04380780 is 1920 by 1080.
    const int width = packed & 0xFFFF, height = (packed >> 16) & 0xFFFF;
    VelcorCapability* list = nullptr;
    const int count = still ? velcor_get_still_capability(handle, &list) : velcor_get_capability(handle, &list);
    if (count <= 0 || !list)
        return -1;
    const std::uint32_t fourcc = still ? 0 : velcor_get_fourcc(handle);
    int found = -1;
    for (int i = 0; i < count; ++i) {
        const VelcorCapability& c = list[i];
        if (c.width != width || c.height != height)
            continue;
        // The first entry of the right size is kept as a fallback. If entry 2 has the size in
        // another format and entry 5 has it in the current one, the result is 5; without entry 5
        // it is 2. For stills the first match ends the search.
        if (found < 0)
            found = c.index;
        if (still || c.fourcc == fourcc) {
            found = c.index;
            break;
        }
    }
    velcor_free_capability(list);
    return found;
}

// The re-layout of a camera option that changes the displayed picture.
bool OptionUnchanged(camsdk::ICameraDevice* camera, unsigned option, int preset, int value)
{
    // A failed read counts as unchanged, so an option the camera cannot report is left alone
    // unless the caller forces it. The preset is the value compared if the read succeeds without
    // filling it in.
    int current = preset;
    return camera->GetOption(option, &current) < 0 || current == value;
}

} // namespace

void SetLiveCodec(CScopeFrame* window, int codec)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    if (!frame)
        return;
    const int kind = frame->SourceKind();
    HVELCOR handle = frame->CaptureHandle();
    // Camera-SDK sources are left out here.
    if ((kind != kSourceNetworkCamera && kind != kSourceCaptureDevice) || !handle)
        return;
    velcor_put_codec(handle, codec);
    if (kind == kSourceNetworkCamera)
        frame->RefetchCameraObject();
}

void SetLiveResolution(CScopeFrame* window, int index, bool still)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    if (!frame)
        return;
    const int kind = frame->SourceKind();
    HVELCOR handle = frame->CaptureHandle();
    if (kind < kSourceSdkCamera || kind > kSourceCaptureDevice || !handle)
        return;
    CScopeView* view = frame->View();
    camsdk::ICameraDevice* camera = SdkCamera(frame);

    // Holds one default region per preview resolution, and only for a preview change of a
    // camera-SDK source. It is both handed to the library and used below to find the region of the
    // chosen index, so it must live until the relayout is done.
    std::vector<VelcorRect> rois;
    if (kind == kSourceSdkCamera && !still) {
        unsigned current = 0;
        // Choosing the resolution already in use would restart nothing useful; the focus still
        // goes back to the view, as on the later exits.
        if (camera && camera->GetResolutionIndex(&current) >= 0 && int(current) == index) {
            view->setFocus();
            return;
        }
        if (frame->Model() && frame->LiveServices().defaultRois)
            if (const VelcorRect* list = frame->LiveServices().defaultRois(frame->Model())) {
                const auto* model = static_cast<const camsdk::CameraModel*>(frame->Model());
                rois.assign(list, list + std::min<unsigned>(model->previewCount, camsdk::kMaxResolutions));
            }
    }
    // A video-class source names its entry by size; the library takes its index.
    const int entry = kind == kSourceCaptureDevice ? CapabilityIndexOfSize(handle, index, still) : index;
    // An entry of -1 or a refusal by the library leaves the geometry untouched, so the view keeps
    // describing the picture it still has.
    if (entry < 0 || velcor_put_esize(handle, entry, still ? 1 : 0, rois.empty() ? nullptr : rois.data()) < 0) {
        view->setFocus();
        return;
    }

    LiveGeometry& g = view->Live()->Geometry();
    if (still) {
        std::int32_t w = 0, h = 0;
        // A preview relayout is not needed for stills; only the still fields and the calibration
        // follow, and only when the size really changed.
        if (velcor_still_size(handle, &w, &h) && (w != g.stillWidth || h != g.stillHeight)) {
            int first = 1, second = 1;
            void* object = nullptr;
            // QueryInterface hands over a reference that has to be released. The ratio stays 1:1
            // when the camera lacks this interface or has no still resolutions.
            if (camera && camera->QueryInterface(camsdk::kIidCameraStillResolution, &object) >= 0 && object) {
                auto* stills = static_cast<camsdk::ICameraStillResolution*>(object);
                unsigned stillIndex = 0;
                if (stills->GetStillResolutionCount() != 0 && stills->GetStillResolution(&stillIndex) >= 0)
                    camera->GetResolutionRatio(stillIndex, &first, &second);
                stills->Release();
            }
            g.stillWidth = w;
            g.stillHeight = h;
            g.stillRatioFirst = first;
            g.stillRatioSecond = second;
            frame->ApplyCalibrationScale();
        }
        view->setFocus();
        return;
    }

    const VelcorRect* region = nullptr;
    if (index >= 0 && std::size_t(index) < rois.size()) {
        const VelcorRect& r = rois[std::size_t(index)];
        // An empty rectangle in the list means this resolution has no default region.
        if (r.right > r.left && r.bottom > r.top)
            region = &r;
    }
    if (!region && kind == kSourceNetworkCamera)
        frame->RefetchCameraObject();
    // The new video size, the region the camera now has (or its default region),
    // and the view laid out for them.
    view->Live()->RelayoutLive(
        [&] {
            std::int32_t w = 0, h = 0;
            // The library learns a network camera's new size from its next frames;
            // the camera knows it now.
            const LiveCameraLink& link = frame->CameraLink();
            int nw = 0, nh = 0;
            const bool network = kind == kSourceNetworkCamera && link.network && link.networkSdk &&
                                 link.networkSdk->get_Size && link.networkSdk->get_Size(link.network, &nw, &nh) >= 0 &&
                                 nw > 0 && nh > 0;
            if (network) {
                g.SetVideoSize(nw, nh, 0, 0);
            } else if (velcor_video_size(handle, &w, &h)) {
                int first = 1, second = 1;
                unsigned current = 0;
                // The ratio belongs to the resolution index the camera reports now, not to the
                // requested one. Without a camera object or an index both parts are 0.
                if (camera && camera->GetResolutionIndex(&current) >= 0)
                    camera->GetResolutionRatio(current, &first, &second);
                else
                    first = second = 0;
                g.SetVideoSize(w, h, first, second);
            }
            if (camera) {
                // A camera without a region reports none or the whole video.
                unsigned x = 0, y = 0, rw = 0, rh = 0;
                // A failed query or a region with a zero side clears the region fields instead of
                // leaving those of the old resolution in force.
                if (camera->GetRoi(&x, &y, &rw, &rh) >= 0 && rw != 0 && rh != 0)
                    g.SetRoi(int(rw), int(rh), int(x), int(y));
                else
                    g.ClearRoi();
            }
            // Comes last so that the default region overrides what the camera reported. A
            // rectangle from (100, 50) to (740, 530) becomes 640 by 480 at (100, 50).
            if (region)
                g.SetRoi(region->right - region->left, region->bottom - region->top, region->left, region->top);
        },
        nullptr);
    frame->ApplyCalibrationScale();
    view->setFocus();
}

void SetLiveBinning(CScopeFrame* window, int value, bool force)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    camsdk::ICameraDevice* camera = SdkCamera(frame);
    if (!camera)
        return;
    if (!force && OptionUnchanged(camera, kOptionBinning, 1, value))
        return;
    CScopeView* view = frame->View();
    view->Document()->Layers().redraw = true;
    LiveGeometry& g = view->Live()->Geometry();
    // Only the low four bits go into the geometry as the divisor, while the camera gets the whole
    // value: 0x83 is stored as 3 but sent as 0x83.
    view->Live()->RelayoutLive([&g, value] { g.binning = value & 0xf; },
                               [camera, value] { camera->SetOption(kOptionBinning, value); });
    if (view->Measures()) {
        LayerSet* set = &view->Document()->Layers();
        // Read after the relayout, so the measurements get their resolution from the new geometry.
        const LiveFrameRatio ratio = g.FrameRatio();
        LayerSetSetResolution(set, CurrentMagnificationResolution(ratio.first, ratio.second));
        set->redraw = true;
        NotifyMeasurementChange(set, 3, nullptr);
    }
    view->Live()->UpdateLiveScroll();
    frame->ApplyCalibrationScale();
}

void SetLiveRotation(CScopeFrame* window, int degrees, bool force)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    camsdk::ICameraDevice* camera = SdkCamera(frame);
    if (!camera)
        return;
    if (!force && OptionUnchanged(camera, kOptionRotation, 0, degrees))
        return;
    LiveViewPart* live = LivePart(frame);
    LiveGeometry& g = live->Geometry();
    // The geometry and the camera option are passed together so that the view is laid out for the
    // angle the camera is set to.
    live->RelayoutLive([&g, degrees] { g.rotation = degrees; },
                       [camera, degrees] { camera->SetOption(kOptionRotation, degrees); });
}

void ApplyRoiToView(CScopeFrame* window, bool set)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    if (!frame)
        return;
    const int kind = frame->SourceKind();
    // A camera-SDK source needs its camera object, while a capture device is accepted without one;
    // network cameras are ignored.
    if ((kind == kSourceSdkCamera && frame->CameraLink().camera) || kind == kSourceCaptureDevice)
        LivePart(frame)->SetRoi(set);
}

bool GetRoiInSensorPixels(CScopeFrame* window, int* x, int* y, int* width, int* height)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    if (!frame || !x || !y || !width || !height)
        return false;
    const LiveViewPart* live = LivePart(frame);
    if (!live || frame->View()->Kind() != ViewKindLive)
        return false;
    // An empty selection means there is no region to report. The four outputs are written together
    // at the end, so on false they keep the caller's values.
    const QRectF r = live->SensorRoiRect();
    if (r.isEmpty())
        return false;
    const LiveCameraLink& link = frame->CameraLink();
    if (!link.camera && !link.network && !frame->SupportsSensorRoi())
        return false;
    const SensorRoiPixels p = RoiSelectionInSensorPixels(
        {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())}, live->Geometry().binning);
    *x = p.x;
    *y = p.y;
    *width = p.width;
    *height = p.height;
    return true;
}

bool ResetLiveGeometryForFactory(CScopeFrame* window)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    camsdk::ICameraDevice* camera = SdkCamera(frame);
    LiveViewPart* live = LivePart(frame);
    if (!camera || !live)
        return false;
    unsigned index = 0;
    int first = 0, second = 0;
    // The results are not tested; index and ratio start at 0 for that reason.
    camera->GetResolutionIndex(&index);
    camera->GetResolutionRatio(index, &first, &second);
    LiveGeometry& g = live->Geometry();
    g.ClearRoi();
    g.binning = 1;
    g.rotation = 0;
    const camsdk::CameraModel* model = camera->GetModel();
    // The index is checked against both the model's count and the size of the table before it is
    // used. If it fails, the old video size stays, but the function still returns true because
    // region, binning and rotation were reset.
    if (model && index < model->previewCount && index < unsigned(camsdk::kMaxResolutions))
        g.SetVideoSize(int(model->res[index].width), int(model->res[index].height), first, second);
    return true;
}

void RelayoutLiveAfterFactory(CScopeFrame* window)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    if (!SdkCamera(frame))
        return;
    LiveViewPart* live = LivePart(frame);
    // The geometry is reset before the camera rectangles, the scroll range and the calibration are
    // refreshed, since they would otherwise follow the old binning, rotation and region.
    live->ClearLiveOverlays();
    ResetLiveGeometryForFactory(window);
    live->RefreshCameraRects();
    live->UpdateLiveScroll();
    frame->ApplyCalibrationScale();
}

void ApplyLiveSensorRoi(CScopeFrame* window, const std::array<int, 4>& sensorRect)
{
    if (LiveViewPart* live = LivePart(LiveVideoFrame(window)))
        live->ApplyRoi(sensorRect);
}

QRectF RoiSelectionFromSensor(unsigned x, unsigned y, unsigned width, unsigned height, int binning, int limitX,
                              int limitY)
{
    // A binning of 0 or less counts as 1, so the selection cannot collapse or turn negative.
    const float b = float(std::max(binning, 1));
    float left = b * float(x), top = b * float(y);
    float right = left + b * float(width), bottom = top + b * float(height);
    // A selection past the edge is moved back with its size kept, and shrinks only when it is
    // wider than the limit. With binning 2, x 100, width 50 and limit 280 it would span 200 to 300
    // and becomes 180 to 280.
    if (right > float(limitX)) {
        right = float(limitX);
        left = std::max(0.0f, float(limitX) - b * float(width));
    }
    if (bottom > float(limitY)) {
        bottom = float(limitY);
        top = std::max(0.0f, float(limitY) - b * float(height));
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void SetLiveRoiSelection(CScopeFrame* window, unsigned x, unsigned y, unsigned width, unsigned height)
{
    CVideoFrame* frame = LiveVideoFrame(window);
    LiveViewPart* live = LivePart(frame);
    if (!live)
        return;
    const LiveGeometry& g = live->Geometry();
    // The selection is limited to the region in force, or else to the whole video.
    int limitX = g.roiOn ? g.roiWidth : g.videoWidth;
    int limitY = g.roiOn ? g.roiHeight : g.videoHeight;
    // A quarter turn puts the picture on its side, so a 1920 by 1080 video gives limits of 1080
    // and 1920. At 180 degrees the sides keep their lengths.
    if (g.rotation == 90 || g.rotation == 270)
        std::swap(limitX, limitY);
    live->SetSensorRoiRect(RoiSelectionFromSensor(x, y, width, height, g.binning, limitX, limitY));
    frame->View()->viewport()->update();
}
