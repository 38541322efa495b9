#pragma once
// The view of an image or video window. It presents the window's document (the
// image, its record, layers and name: view/ImageDocument.h), shows it zoomed and
// scrolled, keeps the selection and the view state that the other parts of the
// program read, and tells its frame and rulers about every zoom and scroll change.

#include "measure/layers/LayerSet.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "counting/view/CountRecords.h"
#include "view/DisplayCopy.h"
#include "view/ImageDocument.h"
#include "view/GridLine.h"
#include "view/OpenImageRef.h"
#include "view/IScroll.h"
#include "view/ScrollTracker.h"
#include "view/StatusPaneTexts.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewCounting.h"
#include "view/ViewCrossHair.h"
#include "view/ViewDialogs.h"
#include "view/ViewDragOut.h"
#include "view/ViewGeometry.h"
#include "view/ViewGrid.h"
#include "view/ViewGuideRect.h"
#include "view/ViewImage.h"
#include "view/ViewSelection.h"
#include "view/ViewKind.h"
#include "view/ViewServices.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QDateTime>
#include <QLineF>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

class CScopeFrame;
class ViewEditCommands;
class ViewExtraCommands;
class ViewFileCommands;
class ViewMeasureCommands;
class ViewSaveCommands;
class ViewSerCommands;
class LiveViewPart;
class QGestureEvent;
class QMimeData;
class QPainter;
struct ImageMetadata;
struct LoadedImage;

class CScopeView : public MessageReceiver<QAbstractScrollArea>, public CommandTarget, public IScroll
{
    // The live part scrolls, zooms and lays out the view it belongs to.
    friend class LiveViewPart;

public:
    // The view's flags.
    enum : std::uint32_t
    {
        FlagSelection = 0x1,            // the selection rectangle is active
        FlagRubberBand = 0x2,           // a new selection is being dragged
        // The document's flags, as Flags() reports them with the view's.
        FlagLoadedFromFile = ImageDocument::FlagLoadedFromFile,
        FlagImageModified = ImageDocument::FlagImageModified,
        FlagLayersModified = ImageDocument::FlagLayersModified,
    };
    // Bits of UpdateAfterImageChange.
    enum : unsigned
    {
        UpdateGeometry = 0x1,     // the image's size changed
        UpdateCalibration = 0x2,  // its calibration changed
    };

    CScopeView(CScopeFrame* frame, ViewKind kind, QWidget* parent);
    ~CScopeView() override;

    ViewKind Kind() const { return m_kind; }
    CScopeFrame* Frame() const { return m_frame; }
    // The live side of a live or playback window's view (its camera's notices,
    // picture, zoom and rectangles); null for every other view.
    LiveViewPart* Live() const { return m_live.get(); }
    // The live window gives its view the part as it makes it.
    void SetLivePart(std::unique_ptr<LiveViewPart> live);
    // ID_VIEW_FULLSCREEN: the live or playback view moves into a frameless window over
    // the main window's screen, and back.
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }
    QDateTime CreatedAt() const { return m_createdAt; }

    // After the frame has made its parts: the scroll state and the grid lines of
    // grid styles 2 and 3.
    virtual void OnInitialUpdate();

    // --- The document ----------------------------------------------------------
    // What the window shows; shared with the workers that read it.
    const std::shared_ptr<ImageDocument>& Document() const { return m_document; }
    // The document's image, layers, path and title, which most callers ask for.
    const PackedDib* Image() const { return m_document->Image(); }
    PackedDib* Image() { return m_document->Image(); }
    // Takes the image (null clears it) and runs the full update with the flags;
    // still-image views mark it modified. With an undo kind other than -1 the image
    // starts a new undo history: kind 0 with the opened state "ids_open", other
    // kinds with an entry of that kind.
    void SetImage(DibHandle image, unsigned updateFlags, int undoKind = -1);
    // Drops the content: path, flags, file record, image (with its display copy)
    // and the SER file.
    void ClearImage();
    // The image slot: an operation may free the block and store another one in it,
    // which the view then holds.
    PackedDib** ImageSlot() { return m_document->ImageSlot(); }
    // Runs an operation on the image slot. Nothing is redrawn; the caller relayouts
    // or marks as its command requires. Returns the operation's result.
    int RunOnImageSlot(const std::function<int(PackedDib**)>& operation);

    // The view's command classes (view/View*Commands.h) and the commands of
    // libraries above the views (the Image and Process commands, through
    // ViewServices::installViewCommands) hook into each view through these. The
    // first handler registered for an id is the one that runs.
    void AddViewCommand(UINT id, std::function<void()> handler) { OnCommand(id, std::move(handler)); }
    void AddViewUpdate(UINT id, std::function<void(CommandUi&)> handler) { OnUpdateCommand(id, std::move(handler)); }
    void AddViewCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
    {
        OnCommandRange(first, last, std::move(handler));
    }
    void AddViewUpdateRange(UINT first, UINT last, std::function<void(CommandUi&)> handler)
    {
        OnUpdateCommandRange(first, last, std::move(handler));
    }

    // --- Loading --------------------------------------------------------------
    // Loads a file or URL into the view (WM_USER+101 carries the path) through
    // the image loader, which picks the reader by edition and name. A load that
    // fails says why and closes the window. True when the view holds an image.
    bool LoadFile(const QString& path);
    // Attaches an image made elsewhere (a capture, a paste, a composition) to a
    // fresh view. A name beginning with '*' is only shown; an empty name makes the
    // view untitled. Both zoom values non-zero set the zoom, else the image is
    // fitted. The measurement block (".msm" form, may be empty) goes to the layers.
    PackedDib* InitImage(DibHandle image, const QByteArray& measurements, int zoomDen, int zoomNum,
                         const QString& name, const ImageMetadata* metadata, bool captured, double resolution);
    // Sets the zoom that fits an image of this size into the main window.
    void FitZoomForImage(const PackedDib* image);
    // Copies an image of the same width, height and bit count into the view's
    // image; other images are ignored.
    void CopyPixelsFrom(const PackedDib* source);
    // The pixel size (pixels per unit; below DBL_EPSILON uncalibrated). Setting it
    // marks the image modified unless the value stays within DBL_EPSILON.
    double Resolution() const { return m_document->Resolution(); }
    // The texts of the status-bar panes that describe the image (all empty without
    // one), in the current unit, decimals and decimal separator.
    ViewStatusTexts StatusTexts() const;
    // The live window's magnification pane: the current magnification in the
    // current length unit.
    static QString MagnificationPaneText();
    void SetCalibration(double resolution);
    // The undo history's way back: the view's image becomes a copy of the bytes;
    // 1 when done.
    static int RestoreUndoImage(CScopeView* view, const std::uint8_t* bytes, std::size_t size);

    // --- Undo history (view/ScopeViewUndo.cpp) -------------------------------
    // The history's apply callback: puts an entry's state into the view; nonzero
    // when applied.
    static int ApplyUndoEntry(CScopeView* view, const QString& label, const PackedDib* image, std::size_t size,
                              unsigned kind, int originX, int originY, unsigned id);
    // The history's callback for a deleted split entry.
    static void OnUndoSplitRemoved(CScopeView* view, unsigned kind, unsigned id);
    // The full-scale value of the image with the samples along the line selection,
    // or -1 without one.
    int GetLineProfile(void* samples) const;

    // The measurement layers of the image.
    LayerSet& Layers() { return m_document->Layers(); }
    const LayerSet& Layers() const { return m_document->Layers(); }
    // Offers the image to a composition job: false without an image. A requested
    // depth (bits non-zero) must match exactly; with 0 the image must be deep RGB,
    // 24 or 8 bits, and bits receives its depth.
    bool GetImageSource(OpenImageRef& source, int& bits);
    // Offers the view to a compare window: a live view always, with the live
    // marker (kLiveImageMarker) in place of the image; other views only with an
    // image. The path is the view's file, empty for an image never saved and for a
    // camera.
    bool GetCompareSource(OpenImageRef& source);

    virtual bool HasImage() const;
    virtual bool CanEditImage() const;
    virtual bool ShouldDrawImage() const;
    // Whether the view has something to show: an image, or a live picture size.
    bool HasContent() const;

    // Every change of the image goes through one of these two.
    void UpdateAfterImageChange(unsigned flags);
    void MarkImageModified(bool endSegmentation);
    // Drops the display copy.
    void InvalidateImageCaches();

    // The image to blit for a display size (a display copy, or the image).
    const PackedDib* GetDrawableImage(int width, int height);
    bool DisplayCopiesAllowed() const { return m_displayCopiesAllowed; }
    void SetDisplayCopiesAllowed(bool allowed);
    const DisplayCopy& DisplayCopyCache() const { return m_displayCopy; }

    // --- Geometry ------------------------------------------------------------
    // D: the displayed image in document coordinates (client before scrolling).
    QRect GetImageDisplayRect() const;
    QSize ZoomedSize() const;
    QSize ClientSize() const;
    QPoint ScrollPosition() const;
    bool IsPointOnImage(const QPoint& client) const;
    // The same with D grown by the selection handles' half size.
    bool IsPointNearImage(const QPoint& client) const;

    // The selection rectangle (view/ViewSelection.h).
    ViewSelection& Selection() { return m_selection; }
    const ViewSelection& Selection() const { return m_selection; }

    // --- Zoom and scrolling --------------------------------------------------
    ZoomRatio Zoom() const { return m_zoom; }
    // The zoom the picture is shown at: the live zoom in live views.
    ZoomRatio DisplayZoom() const;
    // The zoom held within 1/20 .. 16/1, keeping the image point under the centre.
    void SetZoomRatio(int num, int den);
    // -1 fits the width, -2 the height, any other value the whole image.
    void ZoomToFit(int mode);
    // n < 0 fits (ZoomToFit(n)); else n percent.
    void SetZoomPercent(int percent);
    void ZoomIn();
    void ZoomOut();
    bool GetCenterImagePoint(QPoint& imagePoint) const;
    void ScrollToImagePoint(const QPoint& imagePoint);
    void ScrollByDelta(int dx, int dy) override;
    void UpdateScrollSteps();
    // Touch gestures: a pan scrolls by (to - from); a pinch changes the zoom by the
    // change of the fingers' distance in pixels against the screen's height. False
    // when the gesture changed nothing and is left to others.
    bool OnGesturePan(const QPoint& from, const QPoint& to);
    bool OnGestureZoom(bool begin, int delta);

    // Tells the rulers where the image's origin lies (D's origin minus the scroll
    // position, in the view's client coordinates).
    void UpdateRulerOrigin(int x, int y);

    // Keys that other views hand on as well; false for a key the view leaves to
    // the default handling.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // --- Virtual operations of the kinds -------------------------------------
    virtual void OnZoomChanged() {}
    // The scroll position changed (or, forced, may have).
    virtual void OnScrollChanged(bool force);
    // A rectangle of the client area the view's buffered paint leaves alone, and
    // the corner of the visible image it occupies; empty and 0 by default.
    virtual QRect GetExcludedRect(int& code) const;
    virtual bool WantsBufferedPaint() const;
    virtual void DrawExtra(QPainter& painter, const QRect& visible);

    // --- Window and state ----------------------------------------------------
    QString Path() const { return m_document->Path(); }
    QString Title() const { return m_document->Title(); }
    void UpdateTitle();
    // The layer set's change callback: marks the measurements modified.
    static void OnLayerSetChanged(QWidget* owner);
    // A change of the measurements reached through the application: code 8 (the
    // current layer) ends the mode that no longer fits; codes 6 and 8 refresh the
    // line profile.
    void OnMeasureChange(int code);
    // The last change code OnMeasureChange was given, -1 for none.
    int LastMeasureChange() const { return m_lastMeasureChange; }
    // The view's flags with the document's.
    std::uint32_t Flags() const { return m_selection.Flags() | m_document->Flags(); }
    int Locked() const { return m_locked; }
    void SetLocked(int locked) { m_locked = locked; }
    int MouseMode() const { return m_mouseMode; }
    // Set while the view marks the mouse position for the counting histogram page;
    // ClearPointerMark clears it.
    bool PointerMark() const { return m_pointerMark; }
    void SetPointerMark(bool mark) { m_pointerMark = mark; }
    // The grid over the picture (view/ViewGrid.h).
    ViewGrid& Grid() { return m_grid; }
    const ViewGrid& Grid() const { return m_grid; }
    // The calibration line and the Calibrate command (view/ViewCalibrationLine.h).
    ViewCalibrationLine& Calibration() { return m_calibration; }
    const ViewCalibrationLine& Calibration() const { return m_calibration; }
    // The thirds guides (view/ViewGuideRect.h).
    ViewGuideRect& GuideRect() { return m_guideRect; }
    const ViewGuideRect& GuideRect() const { return m_guideRect; }
    // The cross hair of drawing mode (view/ViewCrossHair.h).
    const ViewCrossHair& CrossHair() const { return m_crossHair; }
    // The centre marker of the astronomy live view (view/ViewCentreMarker.h).
    ViewCentreMarker& CentreMarker() { return m_centreMarker; }
    const ViewCentreMarker& CentreMarker() const { return m_centreMarker; }
    // A drag out of the view (view/ViewDragOut.h).
    const ViewDragOut& DragOut() const { return m_dragOut; }
    // Counting on the image: segmentation, marks, split strokes (view/ViewCounting.h).
    ViewCounting& Counting() { return m_counting; }
    const ViewCounting& Counting() const { return m_counting; }
    // Repaints the view, its frame and the frame's rulers (the grid's lines show in all).
    void RepaintFrameRulersAndView();

    // --- What the interaction controllers share --------------------------------
    // The picture's size: the image's, or the live picture's in live views.
    QSize FrameSize() const;
    // The view holds the mouse for a drag until the button goes up.
    bool HasMouseCapture() const { return m_mouseCaptured; }
    void CaptureMouse() { m_mouseCaptured = true; }
    void ReleaseMouseCapture() { m_mouseCaptured = false; }
    // Shows one of the view's cursors (ViewCursors() by slot).
    void SetViewCursor(int slot);

    LRESULT OnMessage(Message& m) override;

    // The document's image-modified flag; a change updates the caption.
    void SetImageModifiedFlag(bool modified) { m_document->SetImageModifiedFlag(modified); }

    // --- The view's commands (view/View*Commands.h) ------------------------------
    // Save, Save As, Quick Save, the close question and the export rendering.
    ViewSaveCommands& SaveCommands() { return *m_saveCommands; }
    // Cut, Copy, Paste, Delete, the image's resolution and DPI.
    ViewEditCommands& EditCommands() { return *m_editCommands; }
    // The SER frame stepping and seek slider.
    ViewSerCommands& SerCommands() { return *m_serCommands; }
    // The tab menu's file commands, the reports and the database insert.
    ViewFileCommands& FileCommands() { return *m_fileCommands; }
    // The measurement kinds, scale bar, drawing order and layer dialogs.
    ViewMeasureCommands& MeasureCommands() { return *m_measureCommands; }
    // External Application, Deep Copy, white balance, Rename and ST4 Test.
    ViewExtraCommands& ExtraCommands() { return *m_extraCommands; }

    // --- Activation and the panes (ScopeViewActivate.cpp) ---------------------
    // The MDI child of the view became active: the panes, the zoom box, the tools
    // and an open manual count dialog follow the activated view.
    void OnActivateView(bool activate, CScopeView* activated, CScopeView* deactivated);
    // Fills the histogram pane from the image (or attaches it to the camera of a
    // camera-SDK source); `show` false clears or detaches it.
    void UpdateHistogramPane(bool show);
    // The main toolbar's zoom box shows this view's zoom.
    void ShowZoom();
    // The line-profile dialog redraws when it shows this view.
    void RefreshLineProfile();

    // --- Predicates -------------------------------------------------------------
    // CanEditImage and no high-depth RGB image: what the processing commands ask.
    bool CanProcessImage() const;
    // A segmentation runs on the view, or it may start one.
    bool CanSegment() const;

    // --- Mouse modes and interaction (ScopeViewMouse.cpp) --------------------
    // Live views: the frame has an open source; others: the view holds an image.
    bool HasImageOrSource() const;
    // Ordinary edition and the layer set has a current layer.
    bool HasActiveLayer() const;
    // The mode commands; each does nothing without an image or open source.
    void OnMouseModeNone();
    void OnMouseModeSelect();
    void OnMouseModePipette();
    // Sets the view's mode only (tests).
    void SetMouseMode(int mode) { m_mouseMode = mode; }
    // Makes a mode the view's and the next view's, ending what the old one showed.
    void SwitchMouseMode(int mode);

    // The image (or live frame) point under a client point; true when inside.
    bool ClientToImagePoint(const QPoint& client, QPoint& imagePoint) const;
    QPoint ImageToClientPoint(const QPoint& imagePoint) const;

    // The button and move handlers, in client pixels. WM_USER+120 calls
    // HandleLButtonUp with released = false.
    void OnLButtonDown(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers flags, const QPoint& point);
    void HandleLButtonUp(Qt::KeyboardModifiers flags, bool released, const QPoint& point);
    void OnRButtonDown(Qt::KeyboardModifiers flags, const QPoint& point);
    void OnRButtonUp(Qt::KeyboardModifiers flags, const QPoint& point);
    // WM_USER+120: closes the view dialogs, ends every tool action and ends the
    // current drag as it stands.
    LRESULT OnCancelAction();

    // The modeless dialogs open on this view.
    ViewDialogs& Dialogs() { return m_dialogs; }
    // False while a modal dialog started from the view's tool dialogs runs.
    bool IsInteractive() const { return m_interactive; }
    void SetInteractive(bool interactive) { m_interactive = interactive; }

    // --- Grey calibration (ScopeViewGreyCalibration.cpp) ----------------------
    // Setup > Gray Calibration: the mean grey of the thirds area shown as a label.
    void OnGreyCalibration();
    bool CanGreyCalibrate() const;
    bool IsGreyCalibrationOn() const { return m_greyCalibration; }
    // The label: "<Gray Scale> (<Average>: value)"; false when nothing could be
    // measured (then neither label nor rectangle is drawn).
    bool FormatGreyCalibrationText(QString& text) const;
    // The measured area (the thirds guides of the picture) in its pixels.
    QRect GreyCalibrationRect() const;
    // The labelled rectangle over the picture whose display rectangle is `imageRect`.
    void DrawGreyCalibration(QPainter& painter, const QRect& imageRect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request (Alt+F4) leaves full screen; the view itself never closes.
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Drawing mode's keys: Ctrl or Shift alone repeat the mouse move for the tool,
    // others go to the tool. False when the view handles the key itself.
    bool OnToolKey(QKeyEvent* event, bool pressed);
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void OnMButtonDown(Qt::KeyboardModifiers modifiers);
    bool OnGestureEvent(QGestureEvent* event);
    void RegisterCommands();
    void RegisterFullScreenCommand();
    void RegisterCentreMarkerCommands();
    // A manual count dialog open on another view comes to this one.
    void TakeOverManualCountDialog();
    // One zoom step (ZoomStepUp or ZoomStepDown) about the centre of the window.
    void StepZoom(bool (*step)(ZoomRatio&));
    LRESULT OnOpenPath(Message& m);
    // Shows what the document took from the loader: zoom, seek slider, rulers.
    void ShowLoadedImage(LoadedImage&& loaded);
    // After any reader that left an image: recent files, undo history, panes.
    void FinishLoad(const QString& path);
    void StartUndoHistory(int undoKind);
    void CloseAfterFailedLoad();
    void SetScrollSizes(const QSize& total);
    void ScrollTo(const QPoint& position);
    void UpdateZoomedGeometry();
    bool HasScrollBar() const;

    void EraseBackground(QPainter& painter, const QRect& display);
    void PaintDirect(QPainter& painter, const QRect& display);
    void PaintBuffered(QPainter& painter, const QRect& display);
    // Blits the visible part of the image (or the live picture) into `painter`.
    void PaintPicture(QPainter& painter, const QRect& display);

    // Mouse handling (ScopeViewMouse.cpp).
    void RegisterMouseCommands();
    void ClearMouseModeState();
    bool GrabOverlay(const QPoint& point);
    void ShowPipetteText(const QPoint& point);
    // True when the point is over an overlay's handle, whose cursor it shows.
    bool UpdateHoverCursor(const QPoint& point);
    void SendRulerCursor(const QPoint& point);
    // The delta in image pixels from the last drag point to `point` (plus scroll).
    QPointF DragDelta(const QPoint& point);

    ViewKind m_kind;
    CScopeFrame* m_frame;
    std::unique_ptr<LiveViewPart> m_live;
    QDateTime m_createdAt;
    int m_mouseMode = 0;
    bool m_pointerMark = false;
    // The fingers' distance of the touch in progress and the one the last pinch
    // step used, in pixels (0 without two fingers).
    qreal m_touchDistance = 0;
    qreal m_pinchDistance = 0;
    std::shared_ptr<ImageDocument> m_document;
    int m_lastMeasureChange = -1;
    bool m_displayCopiesAllowed = true;
    DisplayCopy m_displayCopy;
    int m_locked = 0;
    ZoomRatio m_zoom;
    QPoint m_lastScrollPosition;
    // Full screen: the zoom pair and scroll position to return to.
    bool m_fullScreen = false;
    int m_fullScreenZoomNum = 1;
    int m_fullScreenZoomDen = 1;
    QPoint m_fullScreenScroll;
    std::array<int, 4> m_fullScreenState{};
    bool m_greyCalibration = false;

    // Mouse interaction.
    bool m_mouseCaptured = false;
    QPoint m_dragLast;              // the last drag point, client plus scroll
    ViewDialogs m_dialogs;
    bool m_interactive = true;

    ViewGrid m_grid{*this};
    ViewCalibrationLine m_calibration{*this};
    ViewGuideRect m_guideRect{*this};
    ViewCrossHair m_crossHair{*this};
    ViewCentreMarker m_centreMarker{*this};
    ViewDragOut m_dragOut{*this};
    ViewSelection m_selection{*this};
    ViewCounting m_counting{*this};

    CScrollTracker m_scrollTracker;
    // The command classes, made in the constructor in the order their commands
    // take precedence (the first handler registered for an id is the one that runs).
    std::unique_ptr<ViewSaveCommands> m_saveCommands;
    std::unique_ptr<ViewEditCommands> m_editCommands;
    std::unique_ptr<ViewSerCommands> m_serCommands;
    std::unique_ptr<ViewFileCommands> m_fileCommands;
    std::unique_ptr<ViewMeasureCommands> m_measureCommands;
    std::unique_ptr<ViewExtraCommands> m_extraCommands;
    // Page and line steps of the scroll bars (the bars' own page is the view).
    int m_pageStep[2] = {0, 0};
    int m_lineStep[2] = {0, 0};
};


// The workspace colour around images: the MDI area's background, or the system's.
QColor GetWorkspaceColor(const QWidget* widget);

// The refresh that processing dialogs hand to the undo history: the full update
// without geometry change (nothing for no view).
void RefreshViewCallback(CScopeView* view);
// A heap copy of the view's image, of the image block's own size; null without an
// image or memory. The undo history keeps it as the state of an entry.
PackedDib* CopyViewImage(const CScopeView* view);
// Opens a copy of an undo state in a new untitled image window.
CScopeView* OpenUndoImageInNewWindow(const PackedDib* image);
// The line-profile entry of the undo callbacks.
int LineProfileCallback(CScopeView* view, void* samples);

// The first zoom of a window showing an image of this size: fitted into the MDI
// area the view lies in (the screen's work area when it has none), less 28 pixels
// at 96 dpi each way and the caption's height.
ZoomRatio FitImageToMdiClient(const CScopeView* view, int width, int height, bool allowDeepZoom);
