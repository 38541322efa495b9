#pragma once
// What a view shows: a still picture (its document's image) or the live window's
// picture (a camera's frames or a video played back). The view asks its picture,
// not its kind, wherever the two differ: the picture's size, painting it, keys and
// messages, and the camera rectangles the mouse grabs over a live picture. A
// still view makes its own; the live window hands its view the live part.

#include "imaging/PackedDib.h"
#include "platform/PostedMessage.h"
#include "view/ViewOverlays.h"
#include "view/ZoomSteps.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <functional>
#include <span>

class CHistogramPane;
class ImageDocument;
class QString;
struct ImageMetadata;
class QMimeData;
class QPainter;
class QRect;

class ViewPicture
{
public:
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;

    // Whether there is a picture to show, and whether the view has a source at all
    // (a live window's source may be open before its first frame).
    virtual bool HasContent() const = 0;
    virtual bool HasSource() const = 0;
    // The picture's size in its own pixels, and at the view's zoom.
    virtual QSize PictureSize() const = 0;
    virtual QSize ZoomedSize() const = 0;
    // Paints the visible part of the picture whose display rectangle is `display`.
    virtual void PaintPicture(QPainter& painter, const QRect& display) = 0;
    // After every paint of the view.
    virtual void OnPainted() {}
    // The camera's rectangles over the picture whose display rectangle is
    // `imageRect` (none over a still image), and whether they show.
    virtual bool ShowsCameraRects() const { return false; }
    virtual void DrawCameraRects(QPainter& painter, const QRect& imageRect) {}
    // The overlays that show over this picture only, in their order, after those
    // over every picture (none over a still image).
    virtual std::span<const ViewOverlaySlot> OwnOverlays() const { return {}; }
    // A key the picture handles itself; false when it leaves it to the view.
    virtual bool OnPictureKey(int key, Qt::KeyboardModifiers modifiers) { return false; }
    // A message of the view's window that the picture follows.
    virtual bool OnMessage(const Message& m) { return false; }

    // --- Rectangles over the picture that the mouse moves -------------------------
    // A click on the picture (not in drawing mode).
    virtual void OnPictureClick(const QPoint& point) {}
    // A press near the picture grabs a rectangle's handle; false when none is hit.
    virtual bool GrabRect(const QPoint& point) { return false; }
    // Whether a rectangle is held, moving it to the point, letting it go (applied
    // when `released`), or dropping the hold without applying anything.
    virtual bool HoldsRect() const { return false; }
    virtual void DragRect(const QPoint& point) {}
    virtual void ReleaseRect(bool released, const QPoint& point) {}
    virtual void DropRect() {}
    // Hover feedback over a rectangle's handles; false when none is under the mouse.
    virtual bool UpdateRectCursor(const QPoint& point) { return false; }

    // --- Zoom --------------------------------------------------------------------
    // The zoom the picture is shown at.
    virtual ZoomRatio Zoom() const = 0;
    // Shows the picture at a new zoom (n / d), about the window's centre.
    virtual void ApplyZoom(ZoomRatio zoom) = 0;
    // The zoom the status pane shows; none (a zero term) for a still image
    // without a zoom yet.
    virtual ZoomRatio ShownZoom() const { return Zoom(); }
    // Where the part of the picture the source reads out begins in the whole
    // picture (a camera's sensor region); 0, 0 for a whole picture.
    virtual QPoint SensorRegionOrigin() const { return {}; }

    // --- The source the picture comes from -------------------------------------
    // Whether a capture is open behind the picture, and whether it has a frame to
    // draw (a still picture has no capture).
    virtual bool HasCaptureHandle() const { return false; }
    virtual bool HasFrameSource() const { return false; }
    // Whether the picture may be fitted and its zoom shown: a still image, or a
    // live source with its capture open (its first frame may come later).
    virtual bool HasOpenPicture() const { return HasContent(); }
    // The window's caption is the document's; a live window sets its own.
    virtual bool TitledByDocument() const { return true; }
    // The histogram pane follows the active picture: `fill` asks it to show this
    // one. False leaves the pane to the view, which shows the document's image.
    virtual bool FeedHistogramPane(CHistogramPane& pane, bool fill) const { return false; }

    // --- What the view's commands ask of the picture -----------------------------
    // Whether an image can be taken from the picture (Deep Copy).
    virtual bool CanGrabFrame() const = 0;
    // Whether Copy may run: a still image copies its selection's layer or the
    // image (`documentCopy`, the view's answer); a live picture a grabbed frame.
    virtual bool CanCopy(bool documentCopy) const { return documentCopy; }
    // The image Copy puts on the clipboard: the document's, or a frame grabbed
    // into `grabbed` for this copy; null when there is none.
    virtual const PackedDib* CopySource(DibHandle& grabbed) const = 0;
    // Whether there is a frame to count on or to report; an open automatic count
    // keeps the manual count off a still image.
    virtual bool HasFrameToCount(bool autoCountOpen) const = 0;
    // A drag out of the picture: whether it may start with these modifiers (and
    // whether it carries a still), and what it carries.
    virtual bool CanDragOut(Qt::KeyboardModifiers modifiers, bool& still) const = 0;
    virtual QMimeData* DragOutData(bool still) const = 0;
    // Where a multi-image dialog reads the picture: the document's image slot
    // (null without an image), or the live source's marker.
    virtual PackedDib** CompareSlot(ImageDocument& document) const = 0;
    // Whether the camera behind the picture has a guide port.
    virtual bool HasGuidePort() const { return false; }
    // Whether the picture is a camera's live picture (not a video played back),
    // which the astronomy centre marker marks.
    virtual bool ShowsCamera() const { return false; }

    // --- Saving ------------------------------------------------------------------
    // Save, Save As and Quick Save: a still picture saves its document
    // (`saveDocument`); a live picture stores its current frame instead.
    enum class SaveCommand { Save, SaveAs, QuickSave };
    virtual void RunSave(SaveCommand command, const std::function<void()>& saveDocument) { saveDocument(); }
    // Whether Save and Save As, and Quick Save, may run; `documentAnswer` is what
    // the document's state allows.
    virtual bool CanSave(bool documentAnswer) const { return documentAnswer; }
    virtual bool CanQuickSave(bool documentAnswer) const { return documentAnswer; }
    // Whether closing the window asks to save the document's changes; a live
    // window's frames are saved as they are taken.
    virtual bool AsksToSaveChanges() const { return true; }
    // The image a manual count exports, with its record and whether it was
    // captured: the document's, or a frame grabbed into `grabbed`.
    virtual const PackedDib* CountExportSource(DibHandle& grabbed, ImageMetadata* metadata, bool* captured) const = 0;
    // External Application: whether it is offered, and running it. A still image
    // is quick-saved and its file opened (`openDocument`); a live frame is
    // quick-saved and that file opened (`openFile`), or grabbed as a still that is
    // opened once it arrives.
    virtual bool OffersExternalApp() const { return true; }
    virtual void OpenInExternalApp(const std::function<void()>& openDocument,
                                   const std::function<void(const QString&)>& openFile)
    {
        openDocument();
    }
    // Whether the pixels may be edited (a SER movie's frames are read only).
    virtual bool CanEditPixels() const { return true; }
    // Edit > Delete: whether it may run (`objectsAnswer`: whether the current
    // layer has objects to delete) and running it. A SER movie's picture deletes
    // the frame shown (`deleteFrame`), any other the objects (`deleteObjects`).
    virtual bool CanDelete(bool objectsAnswer) const { return objectsAnswer; }
    virtual void RunDelete(const std::function<void()>& deleteObjects, const std::function<void()>& deleteFrame)
    {
        deleteObjects();
    }

    // --- Calibration, grid and grey readout ----------------------------------------
    // Whether lengths on the picture use the document's pixel size; a live
    // picture's come from the camera and the magnification.
    virtual bool CalibratedByDocument() const { return true; }
    // Whether a calibration line drawn on the picture may be used: asks the user
    // where the picture is shrunk, refuses where it cannot be trusted.
    virtual bool AllowsCalibration() const = 0;
    // The calibration line is placed anew when the document's image changes size;
    // a live picture's line follows its geometry changes instead.
    virtual bool CalibrationFollowsDocument() const { return true; }
    // The rulers tick at the live scale, grid style 1 is spaced at their major
    // ticks, and new grid lines are dragged in from anywhere over the window, not
    // only over the image.
    virtual bool FollowsLiveScale() const { return false; }
    // Whether the grey readout may start, may be switched on now, and the grey
    // over an area of the picture in tenths (-1 none).
    virtual bool CanStartGreyReadout() const = 0;
    virtual bool CanShowGreyReadout() const { return CanStartGreyReadout(); }
    virtual int MeasureGrey(const QRect& area) const = 0;

protected:
    ViewPicture() = default;
    // Virtual: a view holds its still or movie picture as a StillPicture.
    virtual ~ViewPicture() = default;
};
