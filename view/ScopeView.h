#pragma once
// The view of an image or video window. It presents the window's document (the
// image, its record, layers and name: view/ImageDocument.h), shows it zoomed and
// scrolled, keeps the selection and the view state that the other parts of the
// program read, and tells its frame and rulers about every zoom and scroll change.

#include "imaging/PackedDib.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "view/DisplayCopy.h"
#include "view/IScroll.h"
#include "view/IViewScrolling.h"
#include "view/ModifierSides.h"
#include "view/ScrollTracker.h"
#include "view/ViewCommandContext.h"
#include "view/ViewDialogs.h"
#include "view/ViewKind.h"
#include "view/WindowOffers.h"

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

// The view holds its collaborators by pointer: files that use one include its header.
class CScopeFrame;
class ImageDocument;
class LiveViewPart;
class QMimeData;
class QPainter;
class StillPicture;
class ToolChoice;
class ViewCalibrationLine;
class ViewCentreMarker;
class ViewCommandSet;
class ViewCounting;
class ViewCrossHair;
class ViewDragOut;
class ViewFullScreen;
class ViewGreyCalibration;
class ViewGrid;
class ViewGuideRect;
class ViewLoader;
class ViewMouseMode;
class ViewPanes;
class ViewPicture;
class ViewSelection;
class ViewTouch;
class ViewZoom;
struct ImageMetadata;
struct LoadedImage;
struct ProgramSettings;

class CScopeView : public MessageReceiver<QAbstractScrollArea>,
                   public CommandTarget,
                   public IScroll,
                   private IViewScrolling
{
public:
    // The view's flags.
    enum : std::uint32_t
    {
        FlagSelection = 0x1,            // the selection rectangle is active
        FlagRubberBand = 0x2,           // a new selection is being dragged
        // The document's flags, as Flags() reports them with the view's (the same
        // values as ImageDocument's, checked where the view is built).
        FlagLoadedFromFile = 0x4,
        FlagImageModified = 0x10000000,
        FlagLayersModified = 0x20000000,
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
    // What the window offers; whether the view's layers hold measurements and its
    // image a length calibration.
    const WindowOffers& Offers() const { return m_offers; }
    bool Measures() const { return m_offers.measures; }
    bool MarksCentre() const { return m_offers.marksCentre; }
    CScopeFrame* Frame() const { return m_frame; }
    // The program's drawing tool choice, which its frame hands it: the tool the
    // mouse works in drawing mode, and the mode of the next view.
    ToolChoice& Tools() const { return m_tools; }
    // The run's settings, as the view's frame was given them.
    ProgramSettings& Settings() const { return m_settings; }
    // Whether the view shows an image of its own (a still image, a SER movie's
    // frame, a composition), fixed when it is made; a live or playback view shows
    // its source's picture instead.
    bool ShowsOwnImage() const { return m_showsOwnImage; }
    // The live side of a live or playback window's view (its camera's notices,
    // picture, zoom and rectangles); null for every other view.
    LiveViewPart* Live() const { return m_live; }
    // The live window hands its view the live part it owns as it makes the view,
    // and takes it back (null) before the part goes: the view then shows its
    // picture instead of the document's image.
    void SetLivePart(LiveViewPart* live);
    // What the view shows (view/ViewPicture.h): its own still picture, or the live
    // part's. The view's parts ask it wherever a still and a live picture differ.
    ViewPicture& Picture() const { return *m_picture; }
    // ID_VIEW_FULLSCREEN: the live or playback view in a frameless window of its own
    // (view/ViewFullScreen.h).
    ViewFullScreen& FullScreen() const { return *m_fullScreen; }

    // After the frame has made its parts: the scroll state and the grid lines of
    // grid styles 2 and 3.
    virtual void OnInitialUpdate();

    // --- The document ----------------------------------------------------------
    // What the window shows; shared with the workers that read it.
    const std::shared_ptr<ImageDocument>& Document() const { return m_document; }
    // Takes the image (null clears it) and runs the full update with the flags;
    // still-image views mark it modified. With an undo kind other than -1 the image
    // starts a new undo history: kind 0 with the opened state "ids_open", other
    // kinds with an entry of that kind.
    void SetImage(DibHandle image, unsigned updateFlags, int undoKind = -1);
    // Drops the content: path, flags, file record, image (with its display copy)
    // and the SER file.
    void ClearImage();
    // Runs an operation on the image slot. Nothing is redrawn; the caller relayouts
    // or marks as its command requires. Returns the operation's result.
    int RunOnImageSlot(const std::function<int(PackedDib**)>& operation);

    // The view's own parts and command classes and the libraries above the views
    // (the Image and Process commands, as each view is made) add their commands
    // through these, each under its context: of two handlers for one command the
    // one of the earlier context runs, and a context's second handler for a
    // command is refused (false, nothing registered).
    bool OnCommand(ViewCommandContext context, UINT id, std::function<void()> handler)
    {
        return CommandTarget::OnCommand(id, std::move(handler), CommandRank(context));
    }
    bool OnCommandRange(ViewCommandContext context, UINT first, UINT last, std::function<void(UINT)> handler)
    {
        return CommandTarget::OnCommandRange(first, last, std::move(handler), CommandRank(context));
    }
    bool OnUpdateCommand(ViewCommandContext context, UINT id, std::function<void(CommandUi&)> handler)
    {
        return CommandTarget::OnUpdateCommand(id, std::move(handler), CommandRank(context));
    }
    bool OnUpdateCommandRange(ViewCommandContext context, UINT first, UINT last,
                              std::function<void(CommandUi&)> handler)
    {
        return CommandTarget::OnUpdateCommandRange(first, last, std::move(handler), CommandRank(context));
    }

    // --- Loading --------------------------------------------------------------
    // Files, URLs and images made elsewhere come in through the loader
    // (view/ViewLoader.h).
    ViewLoader& Loader() const { return *m_loader; }
    // Copies an image of the same width, height and bit count into the view's
    // image; other images are ignored.
    void CopyPixelsFrom(const PackedDib* source);
    // Sets the pixel size (pixels per unit; below DBL_EPSILON uncalibrated); marks
    // the image modified unless the value stays within DBL_EPSILON.
    void SetCalibration(double resolution);

    virtual bool HasImage() const;
    virtual bool CanEditImage() const;
    virtual bool ShouldDrawImage() const;
    // Whether the view has something to show: an image, or a live picture size.
    bool HasContent() const;

    // Another block (or one of another size or calibration) is shown: the view
    // lays itself out anew. Pixels edited in place are the document's news
    // (ImageDocument::NotifyPixelsChanged), which the view follows by itself.
    void UpdateAfterImageChange(unsigned flags);
    // Drops the display copy.
    void InvalidateImageCaches();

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
    ViewSelection& Selection() const { return *m_selection; }

    // --- Zoom and scrolling --------------------------------------------------
    // The zoom, its commands and keys (view/ViewZoom.h).
    ViewZoom& Zooming() const { return *m_zoom; }
    // Two-finger pans and pinches (view/ViewTouch.h).
    ViewTouch& Touch() const { return *m_touch; }
    void ScrollByDelta(int dx, int dy) override;
    void UpdateScrollSteps();
    // Tells the rulers where the image's origin lies (D's origin minus the scroll
    // position, in the view's client coordinates).
    void UpdateRulerOrigin(int x, int y);

    // The scrolling and zoom keys, which other views hand on as well; false for a
    // key the view leaves to the default handling.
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
    // The view's flags with the document's.
    std::uint32_t Flags() const;
    // What the left button does, and the mode commands (view/ViewMouseMode.h).
    ViewMouseMode& MouseMode() const { return *m_mouseMode; }
    // The panes that follow the active view (view/ViewPanes.h).
    ViewPanes& Panes() const { return *m_panes; }
    // The grid over the picture (view/ViewGrid.h).
    ViewGrid& Grid() const { return *m_grid; }
    // The calibration line and the Calibrate command (view/ViewCalibrationLine.h).
    ViewCalibrationLine& Calibration() const { return *m_calibration; }
    // The thirds guides (view/ViewGuideRect.h).
    ViewGuideRect& GuideRect() const { return *m_guideRect; }
    // The cross hair of drawing mode (view/ViewCrossHair.h).
    ViewCrossHair& CrossHair() const { return *m_crossHair; }
    // The centre marker of the astronomy live view (view/ViewCentreMarker.h).
    ViewCentreMarker& CentreMarker() const { return *m_centreMarker; }
    // A drag out of the view (view/ViewDragOut.h).
    ViewDragOut& DragOut() const { return *m_dragOut; }
    // Counting on the image: segmentation, marks, split strokes (view/ViewCounting.h).
    ViewCounting& Counting() const { return *m_counting; }
    // Setup > Gray Calibration over the picture (view/ViewGreyCalibration.h).
    ViewGreyCalibration& GreyCalibration() const { return *m_greyCalibration; }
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

    // The view's command classes (view/ViewCommandSet.h).
    ViewCommandSet& Commands() const { return *m_commands; }

    // --- Predicates -------------------------------------------------------------
    // CanEditImage and no high-depth RGB image: what the processing commands ask.
    bool CanProcessImage() const;

    // --- Mouse modes and interaction (ScopeViewMouse.cpp) --------------------
    // Live views: the frame has an open source; others: the view holds an image.
    bool HasImageOrSource() const;
    // Ordinary edition and the layer set has a current layer.
    bool HasActiveLayer() const;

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

    // The modeless dialogs open on this view, and whether a modal dialog started
    // from them runs.
    ViewDialogs& Dialogs() { return m_dialogs; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close request (Alt+F4) leaves full screen; the view itself never closes.
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // While the calibration dialog is open, Ctrl or Shift with an arrow moves an end
    // of the line by a pixel: the first end with a left-hand key, the second with
    // right-hand ones only. False for any other key.
    bool OnCalibrationKey(int key, Qt::KeyboardModifiers modifiers);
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
    // The seek slider's keys over a SER movie's picture (MoviePicture).
    bool OnMovieKey(int key, Qt::KeyboardModifiers modifiers);
    void RegisterCommands();
    void UpdateTitle();
    // The document's pixels changed in place: the display copy goes, the picture
    // is painted again.
    void OnPixelsChanged();
    // The zoom and full screen set the bars through these (view/IViewScrolling.h).
    void SetScrollSizes(const QSize& total) override;
    void ScrollTo(const QPoint& position) override;
    void KeepScrollPosition() override;
    bool HasScrollBar() const;

    // The image to blit for a display size (a display copy, or the image).
    const PackedDib* GetDrawableImage(int width, int height);
    void EraseBackground(QPainter& painter, const QRect& display);
    void PaintBuffered(QPainter& painter, const QRect& display);
    // Blits the visible part of the document's image into `painter` (the still
    // picture's painting; the display copies are the view's).
    void PaintImage(QPainter& painter, const QRect& display);

    // Mouse handling (ScopeViewMouse.cpp).
    bool GrabOverlay(const QPoint& point);
    // True when the point is over an overlay's handle, whose cursor it shows.
    bool UpdateHoverCursor(const QPoint& point);
    void SendRulerCursor(const QPoint& point);

    ViewKind m_kind;
    const WindowOffers m_offers;
    ToolChoice& m_tools;
    const bool m_showsOwnImage;
    CScopeFrame* m_frame;
    ProgramSettings& m_settings;
    // The live window's part, which the live window owns; null in other views.
    LiveViewPart* m_live = nullptr;
    std::shared_ptr<ImageDocument> m_document;
    bool m_displayCopiesAllowed = true;
    DisplayCopy m_displayCopy;
    QPoint m_lastScrollPosition;

    // Mouse interaction.
    bool m_mouseCaptured = false;
    ModifierSides m_modifierSides;
    ViewDialogs m_dialogs;

    // The view's collaborators, each with one job. A const view hands them out for
    // use as Qt's widgets hand out their scroll bars.
    // The zoom first: the overlays map image points with it.
    const std::unique_ptr<ViewZoom> m_zoom;
    const std::unique_ptr<ViewMouseMode> m_mouseMode;
    const std::unique_ptr<ViewGrid> m_grid;
    const std::unique_ptr<ViewCalibrationLine> m_calibration;
    const std::unique_ptr<ViewGuideRect> m_guideRect;
    const std::unique_ptr<ViewCrossHair> m_crossHair;
    const std::unique_ptr<ViewCentreMarker> m_centreMarker;
    const std::unique_ptr<ViewDragOut> m_dragOut;
    const std::unique_ptr<ViewSelection> m_selection;
    const std::unique_ptr<ViewCounting> m_counting;
    const std::unique_ptr<ViewGreyCalibration> m_greyCalibration;
    const std::unique_ptr<ViewFullScreen> m_fullScreen;
    const std::unique_ptr<ViewPanes> m_panes;
    const std::unique_ptr<ViewTouch> m_touch;
    const std::unique_ptr<ViewLoader> m_loader;
    // What the view shows: its own still picture, or the live part's picture.
    const std::unique_ptr<StillPicture> m_still;
    ViewPicture* m_picture;

    CScrollTracker m_scrollTracker;
    // Made in the constructor; its commands are the view's own (ViewCommandContext::View).
    std::unique_ptr<ViewCommandSet> m_commands;
    // Page and line steps of the scroll bars (the bars' own page is the view).
    int m_pageStep[2] = {0, 0};
    int m_lineStep[2] = {0, 0};
};


// The workspace colour around images: the MDI area's background, or the system's.
QColor GetWorkspaceColor(const QWidget* widget);
