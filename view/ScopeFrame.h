#pragma once
// The frame of an image or video window, the content of one MDI child. It holds
// exactly one view, the rulers along its top and left, and, in playback and SER
// windows, the seek row along the bottom. Frame and view live and die together;
// commands reach the view first.

#include "imaging/PackedDib.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "view/ViewKind.h"
#include "view/WindowOffers.h"
#include "view/WindowServices.h"

#include <atomic>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class CMFCToolBarEx;
struct ImageMetadata;
struct ProgramSettings;
struct FitsWriters;
struct VelcorFrameInfo;
struct LiveCameraLink;
class CScopeRuler;
class CScopeView;
class LiveNotifier;
class QLabel;
class QSlider;

// Child ids of the frame's parts (their object names).
constexpr int kHorizontalRulerId = 0xE901;
constexpr int kVerticalRulerId = 0xE902;
constexpr int kViewId = 0xE903;
constexpr int kSeekSliderId = 0xE905;
constexpr int kPlaybackToolBarId = 0xE906;
constexpr int kSeekBackdropId = 0xE907;
// The playback toolbar.
constexpr UINT kPlaybackToolBarResource = 335;

// A still as the camera or the capture library hands it over: its pixels (or a
// compressed stream) and the bitmap header that describes them. The still
// callback copies both and posts the record to the main frame.
struct StillRecord
{
    QByteArray data;
    BITMAPINFOHEADER header{};
};
// The still callback given to the network SDK: copies the still and posts it to
// the main window (`context` is the action).
void OnStillCaptured(const void* data, unsigned size, const BITMAPINFOHEADER* header, void* context);

// A capture written as FITS: a raw one-plane frame through the one-plane writer,
// anything else through the image writer, with the metadata's fields and the
// exposure in seconds. True when written.
bool WriteCaptureFits(const PackedDib* image, const ImageMetadata* meta, int compression, int stretch,
                      const QString& path);
// The same through `writers`; false when they have none for it.
bool WriteCaptureFits(const FitsWriters& writers, const PackedDib* image, const ImageMetadata* meta,
                      int compression, int stretch, const QString& path);
// The same through the save dialog (FITS types only) when `dialog`, else straight
// to `path` with ("Settings", "FitsStretch"). A failed write shows
// "ids_savefilefail3". True when a file was written.
bool SaveFitsWithDialog(const PackedDib* image, const ImageMetadata* meta, bool dialog, const QString& path,
                        QWidget* parent = nullptr);

class CScopeFrame;
// Fills the capture metadata of a frame of the live window: each key only when its
// field is enabled. `info` (the grab's frame information) may be null.
void FillCaptureMetadata(CScopeFrame* frame, ImageMetadata* meta, const VelcorFrameInfo* info, bool still);
// The 32-bit value by which a drag record of the live picture names its frame.
std::uint32_t FrameDragHandle(const CScopeFrame* frame);

// What a kind of window adds to its view and rulers, chosen by its class as it is
// made.
struct FrameFeatures
{
    bool seekSlider = false;      // SER movies and videos played back
    bool playbackToolBar = false; // videos played back
    bool edfCommand = true;       // Process > EDF..., which a stitching window has not
};

class CScopeFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    ~CScopeFrame() override;

    ViewKind Kind() const { return m_kind; }
    // What the window offers, as the program decided it; its view and rulers ask it.
    const WindowOffers& Offers() const { return m_offers; }
    // What the program lends the window; its view reaches the tool choice here.
    const WindowServices& Services() const { return m_services; }
    // What a live window asks of the main window's live part: empty entries for a
    // frame made without one.
    const LiveWindowServices& LiveServices() const { return *m_services.live; }
    // The live side's notices of this window: to the main window's live part, or to
    // nobody once that went or for a frame made without one.
    LiveNotifier& Notices() const;
    // The run's settings, which the options pages change while the window is open:
    // its view and commands read them each time.
    ProgramSettings& Settings() const { return m_settings; }
    CScopeView* View() const { return m_view; }
    CScopeRuler* HorizontalRuler() const { return m_horizontalRuler; }
    CScopeRuler* VerticalRuler() const { return m_verticalRuler; }
    // Playback and SER windows; null in the others.
    QSlider* SeekSlider() const { return m_seekSlider; }
    // Playback windows; null in the others.
    QLabel* SeekBackdrop() const { return m_seekBackdrop; }
    CMFCToolBarEx* PlaybackToolBar() const { return m_playbackToolBar; }
    // Widths of the pause and the spare button of the playback toolbar (-1 before
    // the toolbar was loaded).
    int PauseButtonWidth() const { return m_pauseButtonWidth; }
    int SpareButtonWidth() const { return m_spareButtonWidth; }

    // The frame is the active MDI child.
    bool IsActiveChild() const { return m_active; }

    // The parts are made; only now does the frame lay them out and pass messages
    // on to the rulers.
    bool IsCreated() const { return m_created; }
    void RecalcLayout();
    // Thickness of the rulers and height of the seek slider, as start-up scaled
    // them for the screen.
    static int RulerThickness();
    // The text of the status bar's unit pane: the unit, with the decade the
    // rulers' labels leave out.
    QString UnitCaption() const;
    static int SliderHeight();

    // Shows the seek slider for `count` frames.
    void ShowSeekSlider(int count);
    void SetRulerResolution(double resolution);

    // Whether the window may close: never while its image is locked; an unsaved
    // image asks first.
    bool QueryClose();
    // Closes the window at once, without asking.
    void CloseWithoutCheck();

    // The live source.
    QString SourcePath() const { return m_sourcePath; }
    QString SourceDisplayName() const { return m_sourceDisplayName; }
    int SourceKind() const { return m_sourceKind; }
    int SourceSubKind() const { return m_sourceSubKind; }
    int BridgeVersion() const { return m_bridgeVersion; }
    bool IsSdkCamera() const;
    bool IsLibrarySourceSubKind1() const;
    bool SupportsExposureRoi() const;
    bool SupportsSensorRoi() const;
    bool SupportsWhiteBalanceRoi() const;
    bool IsCaptureBusy() const { return m_stillPending || m_timedCaptureRunning; }
    // A live source is open in the frame (its kind is set).
    bool HasOpenSource() const { return m_sourceKind != 0; }
    // The live window records the source it opened, and a pending still.
    void SetLiveSource(int kind, int subKind, int bridgeVersion)
    {
        m_sourceKind = kind;
        m_sourceSubKind = subKind;
        m_bridgeVersion = bridgeVersion;
    }
    void SetSourceNames(const QString& path, const QString& displayName)
    {
        m_sourcePath = path;
        m_sourceDisplayName = displayName;
    }
    void SetStillPending(bool pending) { m_stillPending = pending; }
    void SetTimedCaptureRunning(bool running) { m_timedCaptureRunning = running; }
    bool IsTimedCaptureRunning() const { return m_timedCaptureRunning; }
    // The open source's handles, through which the view's camera rectangles reach
    // the camera.
    LiveCameraLink& CameraLink();

    LRESULT OnMessage(Message& m) override;

signals:
    // The running timed capture is to stop (its window closes, or the camera
    // failed); the timed capture's owner stops it.
    void timedCaptureStopRequested();
    // WM_USER+302 reached the window: 1 the timed capture's failure box, 0 stop.
    void timedCaptureNotice(int code);

public:
    // --- Capturing a frame of the live source ---
    // The current frame (still: the last still, at the still size) in a capture
    // format (0 RGB24, 1 RAW, 2 RGB48), cut to the view's selection when `cut`, with
    // its capture metadata when `meta` is given; null when there is none. The
    // caller owns the image.
    PackedDib* GrabLiveFrame(bool still, int format, ImageMetadata* meta, void* unused, bool cut);
    // What a capture takes along: the measurements burnt in or as a block, and the
    // grid.
    void ApplyCaptureOverlays(PackedDib** dib, QByteArray* msm, bool still);
    // Grabs a frame, then opens it in a new window, or for RAW saves it.
    void SnapLiveFrame(bool still);
    // The capture command: a still when the camera takes them, else a snapshot.
    void Snap();
    bool CanSnap() const;
    bool CanRecord() const;
    // The status text after a quick save of a capture.
    void SetQuickSaveStatus(const QString& path);
    QString QuickSaveStatus() const { return m_quickSaveStatus; }
    // Counts quick saves, so that the status pane sees each new one.
    unsigned QuickSaveCount() const { return m_quickSaveCount; }
    bool IsStillPending() const { return m_stillPending; }
    // The still road: asks the camera for a separate still (action 0 open in a new
    // window, 1 save as, 2 quick save, 3 quick save and open with the external
    // program); the still arrives later through OnStillReady.
    void GrabStill(int action);
    // A still has arrived (the main frame's still message).
    void OnStillReady(const StillRecord& still, int action);
    // The camera's own capture button asked for a capture (the view's device
    // request) once the library holds the still.
    void OnDeviceCaptureRequest(int action);
    // Later features that block captures while they run.
    void SetBatchRecording(bool on) { m_batchRecording = on; }
    void SetFullScreenCapture(bool on) { m_fullScreen = on; }
    bool IsFullScreenCapture() const { return m_fullScreen; }

protected:
    using ViewFactory = CScopeView* (*)(CScopeFrame* frame, ViewKind kind, QWidget* parent);
    // `makeView` makes the view of kinds with a view class of their own.
    CScopeFrame(ViewKind kind, ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services, ViewFactory makeView = nullptr,
                FrameFeatures parts = {});

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The status-bar layout the main frame is told of on activation.
    virtual UINT StatusLayoutMessage() const;
    // The unit pane's text for a unit (`factor` units per metre; `chosen` unless it
    // is the pixel): an image window's at its rulers' zoom and resolution, a live
    // window's at the live scale.
    virtual QString UnitCaptionOf(const QString& unit, const QString& pixel, double factor, bool chosen,
                                  int dpi) const;
    // After the layout message of an activation.
    virtual void OnActivated() {}
    // The close question of a close request (QueryClose by default).
    virtual bool AgreeToClose();
    // Deletes the view ahead of the frame's own destruction, for a window whose
    // parts the view uses while it goes (the live window's live part).
    void DeleteView();

private:
    void CreateParts(ViewFactory makeView, FrameFeatures parts);
    void CreatePlaybackToolBar();
    void WatchSubWindow();
    void OnMdiActivate(bool active);
    void CloseWindow();
    // The window the MDI area lies in (the main frame), once the frame is in one.
    QWidget* MainWindow();

    ViewKind m_kind;
    const WindowOffers m_offers;
    // What the frame keeps of its own where it was made without the program's.
    struct OwnServices;
    std::unique_ptr<OwnServices> m_own;
    WindowServices m_services;
    ProgramSettings& m_settings;
    CScopeView* m_view = nullptr;
    bool m_created = false;
    CScopeRuler* m_horizontalRuler = nullptr;
    CScopeRuler* m_verticalRuler = nullptr;
    QSlider* m_seekSlider = nullptr;
    QLabel* m_seekBackdrop = nullptr;
    CMFCToolBarEx* m_playbackToolBar = nullptr;
    int m_pauseButtonWidth = -1;
    int m_spareButtonWidth = -1;
    bool m_stillPending = false;
    // Read by the capture library's frame thread during a timed capture.
    std::atomic<bool> m_timedCaptureRunning{false};
    bool m_batchRecording = false;
    bool m_fullScreen = false;
    QString m_quickSaveStatus;
    unsigned m_quickSaveCount = 0;
    QString m_sourcePath;
    QString m_sourceDisplayName;
    int m_sourceKind = 0;
    int m_sourceSubKind = 0;
    int m_bridgeVersion = 0;

    bool m_closeWithoutCheck = false;
    bool m_active = false;
    QPointer<QWidget> m_subWindow;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<LiveCameraLink> m_cameraLink;
};
