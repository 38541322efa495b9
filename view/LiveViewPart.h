#pragma once
// The live side of a live or playback window's view: the capture library's
// notices, the picture drawn from the live source, the live zoom, the camera
// rectangles (exposure, white and black balance, region of interest) read from the
// camera, drawn over the picture, dragged with the mouse and sent back, the region
// the camera reads out, and the autofocus zone a click picks. The view of a live
// window owns one; a still image's view has none, so the view itself knows nothing
// of cameras and asks its part only where it must (paint, hit tests, messages).
// The live window owns the part and hands its view the picture side of it.

#include "core/LiveGeometry.h"
#include "imaging/PackedDib.h"
#include "platform/PostedMessage.h"
#include "platform/WinTypes.h"
#include "view/ViewCollaborator.h"
#include "view/ViewPicture.h"
#include "view/ZoomSteps.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>

class CHistogramPane;
class CScopeFrame;
class QColor;
class QMimeData;
class QPainter;
class ViewZoom;

// A live camera rectangle over the picture: whether it is shown, where it lies in
// sensor pixels and which of its handles the mouse holds (-1 none).
struct CameraOverlay
{
    bool shown = false;
    QRectF rect;
    int handle = -1;
};

// Overlay kinds, as the hit tests and the live window number them.
enum OverlayKind : int
{
    OverlayExposure = 0,
    OverlayWhiteBalance = 1,
    OverlaySensorRegion = 2,
    OverlayBlackBalance = 3,
    OverlayGuides = 4,
};

class LiveViewPart final : private ViewCollaborator, public ViewPicture
{
public:
    // The part of `view`, whose frame is the live window; `zoom` is the view's,
    // which keeps the live zoom's ratio too.
    LiveViewPart(CScopeView& view, ViewZoom& zoom);

    CScopeView& View() const { return m_view; }

    // --- The view's picture (ViewPicture) ----------------------------------------
    bool HasContent() const override;
    // The live window has its source open.
    bool HasSource() const override;
    bool OnPictureKey(int key, Qt::KeyboardModifiers modifiers) override;
    void OnPictureClick(const QPoint& point) override;
    bool GrabRect(const QPoint& point) override;
    bool HoldsRect() const override;
    void DragRect(const QPoint& point) override;
    void ReleaseRect(bool released, const QPoint& point) override;
    void DropRect() override;
    bool UpdateRectCursor(const QPoint& point) override;

    // --- Notices of the capture library (LiveViewPart.cpp) --------------------
    // The live window's messages to its view; false for one that is not live.
    bool OnMessage(const Message& m) override;
    // WM_USER+1100: a new frame of the live source (wParam 1: repaint).
    void OnLiveFrameReady(WPARAM repaint);
    // WM_USER+104, +107, +102 and +106 of the capture library.
    void OnCameraEvent(int code, int value);
    void OnStreamStarted(WPARAM wParam, LPARAM lParam);
    void OnCaptureStatus(int state);
    void OnSourceOpened();

    // --- Painting ---------------------------------------------------------------
    // The live source's current frame through the capture library into `dest`,
    // black until a frame arrives; `display` is the image's display rectangle.
    void PaintPicture(QPainter& painter, const QRect& display) override;
    // The camera rectangles over the picture whose display rectangle is `imageRect`,
    // shown while the live window has its source open.
    bool ShowsCameraRects() const override { return HasSource(); }
    void DrawCameraRects(QPainter& painter, const QRect& imageRect) override;
    // After every paint of the view: the live window and the thumbnail strip follow.
    void OnPainted() override;
    // The centre marker and the autofocus zones.
    std::span<const ViewOverlaySlot> OwnOverlays() const override;
    // An overlay kind's rectangle in view pixels (before the image's offset).
    bool GetOverlayViewRect(int kind, std::array<int, 4>& out) const;

    // --- Panes -------------------------------------------------------------------
    // The histogram pane follows the live window's camera: `attach` gives it a
    // camera-SDK source to read, else it is detached and keeps what it shows. A
    // playback window has no camera and leaves the pane alone. Always true: the
    // pane never shows the document's image of a live view.
    bool FeedHistogramPane(CHistogramPane& pane, bool attach) const override;

    // --- What the view's commands ask of the source (LiveViewCommands.cpp) ------
    // The live window's camera or stream, not a video file played back.
    bool ShowsCamera() const override;
    // The live window sets its own caption.
    bool TitledByDocument() const override { return false; }
    // Whether a frame can be grabbed in the camera pane's capture format (a copy,
    // a deep copy, a drag out), and a frame grabbed so for a copy.
    bool CanGrabFrame() const override;
    DibHandle GrabFrame() const;
    // Copy takes a frame grabbed for it while the capture is open and not busy.
    bool CanCopy(bool documentCopy) const override;
    const PackedDib* CopySource(DibHandle& grabbed) const override;
    // Whether a frame can be grabbed in the library's own format to count on or
    // to report.
    bool CanGrabCountFrame() const;
    bool HasFrameToCount(bool autoCountOpen) const override { return CanGrabCountFrame(); }
    // Multi-image dialogs read the live source itself.
    PackedDib** CompareSlot(ImageDocument& document) const override;
    // Whether the camera has a guide port the guide-port dialog drives.
    bool HasGuidePort() const override;
    // A drag out of the picture (a still with `still`): whether it may start, and
    // the record it carries to the window it is dropped on. Shift drags a still.
    bool CanDragOut(bool still) const;
    bool CanDragOut(Qt::KeyboardModifiers modifiers, bool& still) const override;
    QMimeData* DragOutData(bool still) const override;
    // Whether a calibration line on the picture measures what it says: refused
    // unless the picture is the sensor's full frame unbinned, asked when zoomed out.
    bool AllowsCalibration() const override;
    // Lengths come from the camera and the magnification; the calibration line
    // follows the live geometry; the rulers and the grid follow the live scale.
    bool CalibratedByDocument() const override { return false; }
    bool CalibrationFollowsDocument() const override { return false; }
    bool FollowsLiveScale() const override { return true; }

    // --- Saving (LiveViewSaving.cpp) -----------------------------------------------
    // Save and Save As store the current frame, Quick Save under the next name;
    // both need a source that can snap. Closing asks nothing.
    void RunSave(SaveCommand command, const std::function<void()>& saveDocument) override;
    bool CanSave(bool documentAnswer) const override;
    bool CanQuickSave(bool documentAnswer) const override;
    bool AsksToSaveChanges() const override { return false; }
    // A manual count exports a frame grabbed for it, counted as captured.
    const PackedDib* CountExportSource(DibHandle& grabbed, ImageMetadata* metadata, bool* captured) const override;
    // External Application opens a quick-saved frame.
    bool OffersExternalApp() const override;
    void OpenInExternalApp(const std::function<void()>& openDocument,
                           const std::function<void(const QString&)>& openFile) override;

    // --- Grey calibration -----------------------------------------------------------
    // Whether the source has a capture handle, whether it has a frame to draw, and
    // whether it previews or records.
    bool HasCaptureHandle() const override;
    bool HasFrameSource() const override;
    bool HasOpenPicture() const override { return HasCaptureHandle(); }
    bool IsStreaming() const;
    // The grey readout starts on a previewing or recording source and shows while
    // the capture is open.
    bool CanStartGreyReadout() const override { return IsStreaming(); }
    bool CanShowGreyReadout() const override { return HasCaptureHandle(); }
    // The live frame's mean grey over an area of live pixels, in tenths; -1 none.
    int MeasureGrey(const QRect& area) const override;

    // --- Geometry ---------------------------------------------------------------
    // What the live picture is: sizes, region, binning, rotation, zoom and
    // calibration. A new part starts from nothing known; the live window fills it
    // in as its source opens and changes.
    const LiveGeometry& Geometry() const { return m_geometry; }
    LiveGeometry& Geometry() { return m_geometry; }

    // --- Zoom ---------------------------------------------------------------------
    // The live picture's zoom (100 % before the first one is set), its size in live
    // pixels and its zoomed size.
    ZoomRatio Zoom() const override;
    // A live zoom not yet set shows as 100 %.
    ZoomRatio ShownZoom() const override;
    // SetZoom about the window's centre.
    void ApplyZoom(ZoomRatio zoom) override { SetZoom(zoom.den, zoom.num, false); }
    QSize PictureSize() const override;
    QSize ZoomedSize() const override;
    // The zoom setter of live and playback views (n / d).
    void SetZoom(int denominator, int numerator, bool keepScroll);
    void FitLiveZoom();
    // Where the region the sensor reads out begins, in the displayed orientation
    // (0, 0 without a region).
    QPoint SensorRegionOrigin() const override;
    // The pair last given to SetZoom: denominator, numerator.
    std::array<int, 2> LastZoom() const { return m_lastZoom; }
    // A new source opened: its first stream start fits its picture into the window
    // instead of taking the zoom the user chose for the old one.
    void ClearLastZoom() { m_lastZoom = {0, 0}; }

    // --- Keys -----------------------------------------------------------------------
    // An arrow key with Ctrl or Shift moves what the capture library draws over the
    // frames: Ctrl+Shift+Left and +Right turn the water mark by a degree, Ctrl+arrow
    // moves the marker and Shift+arrow the water mark by a pixel. False for any
    // other key, or without a capture handle.
    bool OnOverlayKey(int key, Qt::KeyboardModifiers modifiers);

    // --- Camera rectangles ----------------------------------------------------------
    // Reads every camera rectangle of the open source.
    void RefreshCameraRects();
    // Kind-1 cameras: the area centred in the sensor ROI, sent and read back.
    void ResetWhiteBalanceRect();
    void ResetBlackBalanceRect();
    void ResetExposureRect();
    // The his bridge's white-balance window.
    void ReadHisWhiteBalanceRect();
    // The main frame's WM_USER+128 (a show flag, as the source kind allows it) and
    // WM_USER+130 (the rectangles re-read after a flip; a device with a version
    // has its white-balance rectangle mirrored).
    void OnOverlayVisibility(bool shown, int overlay);
    void OnLiveFlip(unsigned flipBits);
    // The four show flags (exposure, white balance, ROI, black balance).
    void SetOverlayShown(int kind, bool shown);
    bool IsOverlayShown(int kind) const { return m_cameraRects[std::size_t(kind)].shown; }
    CameraOverlay& CameraRect(int kind) { return m_cameraRects[std::size_t(kind)]; }
    const CameraOverlay& CameraRect(int kind) const { return m_cameraRects[std::size_t(kind)]; }
    // Maps a rectangle between the camera's sensor orientation and the displayed
    // one (toSensor false: sensor to display) with the open source's flips and
    // rotation.
    QRectF TransformSensorRect(const QRectF& rect, bool toSensor) const;
    // Send the rectangle to the camera (also called by the camera dialogs);
    // `network` allows a network camera's white-balance area.
    void ApplyWhiteBalanceRoi(bool network);
    void ApplyBlackBalanceRoi();
    void ApplyExposureRoi();

    // --- Mouse ------------------------------------------------------------------------
    // A press on a camera rectangle's handle grabs it; false when none is hit.
    bool GrabCameraRect(const QPoint& point);
    // The grabbed rectangle's kind, -1 none; ReleaseCameraRects lets go of it.
    int GrabbedCameraRect() const;
    void ReleaseCameraRects();
    // Moves or resizes the grabbed camera rectangle to the point; `released` ends
    // the drag and applies the rectangle as its kind wants.
    void DragCameraRect(const QPoint& point, bool released);
    // Hover feedback over a camera rectangle's handles; false when none is hit.
    bool UpdateCameraRectCursor(int kind, const QPoint& point);
    // A click on a live picture whose camera focuses on zones picks the zone under
    // it; the zone is kept and the grid shown.
    void ClickAutofocusZone(const QPoint& point);
    int AutofocusZone() const { return m_autofocusZone; }
    void SetAutofocusZone(int zone) { m_autofocusZone = zone; }
    // When the zone was last clicked (the autofocus clock); -1 never.
    std::int64_t AutofocusClickTime() const { return m_autofocusClickTime; }
    void SetAutofocusClickTime(std::int64_t time) { m_autofocusClickTime = time; }

    // --- Geometry changes (LiveViewGeometry.cpp) ------------------------------------
    // Before a geometry change: the count dialog closes, the calibration dialog too
    // (unless it shows a message) with its line reset, drags end, the count region
    // follows the selection and no camera rectangle is grabbed.
    void ClearLiveOverlays();
    // After a geometry change: thirds, scroll sizes, the layer set's image
    // rectangle and offset, the rulers' origin, repaint.
    void UpdateLiveScroll();
    // The re-layout around a change: overlays cleared, `changeGeometry`, the
    // library's displayed size when it changed, `changeCamera` (told whether the
    // displayed size changed), camera rectangles and scroll.
    void RelayoutLive(const std::function<void()>& changeGeometry, const std::function<void()>& changeCamera);
    // The ROI selection (displayed orientation, live pixels).
    QRectF SensorRoiRect() const { return m_cameraRects[OverlaySensorRegion].rect; }
    void SetSensorRoiRect(const QRectF& rect) { m_cameraRects[OverlaySensorRegion].rect = rect; }
    // The ROI selection in sensor pixels {left, top, right, bottom}; false when it is
    // below the source's minimum size.
    bool ComputeSensorRoi(std::array<int, 4>& out) const;
    // The geometry's region as the camera object reports it; cleared for other
    // sources or a failed read.
    void RefreshLiveRoi();
    // Sets a sensor region {left, top, right, bottom}; nothing when the camera has it.
    void ApplyRoi(const std::array<int, 4>& sensorRect);
    // Applies the ROI selection (set) or clears the region in force.
    void SetRoi(bool set);

private:
    int DrawLiveFrame(QPainter& painter, const QRect& dest, const QRect& source, const QSize& live);
    void ResetCameraRect(int kind);
    void OnLiveSizeChange();
    void ReadLiveStillSize();
    QRect CameraRectViewRect(int kind) const;
    QSizeF CameraRectBound(int kind) const;
    bool CameraRectGrabbable(int kind) const;
    // The delta in image pixels from the last drag point to `point` (plus scroll).
    QPointF DragDelta(const QPoint& point) const;

    CScopeFrame* m_frame;
    ViewZoom& m_zoom;
    LiveGeometry m_geometry;
    // The live camera rectangles by overlay kind (0 exposure, 1 white balance,
    // 2 region of interest, 3 black balance), in sensor pixels.
    std::array<CameraOverlay, 4> m_cameraRects;
    std::array<int, 2> m_lastZoom{0, 0};
    int m_autofocusZone = -1;
    std::int64_t m_autofocusClickTime = -1;
    QPoint m_dragLast; // the last camera-rectangle drag point, client plus scroll
};

// The geometry of a live or playback view's picture; for any other view, or none,
// a geometry with nothing known (every size 0).
const LiveGeometry& GeometryOf(const CScopeView* view);
// The same for the view of a frame.
const LiveGeometry& GeometryOf(const CScopeFrame* frame);

// The rectangle of an overlay kind in live pixels when it exists and is shown
// (the thirds guides of any view).
bool GetLiveOverlayRect(const CScopeView* view, int kind, QRectF& out);
// One labelled camera rectangle: outline clipped to `clip`, eight inverted
// handles, the label on its top edge.
void DrawOverlayRect(QPainter& painter, const QRect& clip, const QColor& colour, const QString& label,
                     const QRect& rect);
// Puts the camera rectangles into the view's overlay order (done by every live window).
void InstallCameraRectOverlay();
