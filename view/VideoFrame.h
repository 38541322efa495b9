#pragma once
// The window of a live camera or stream: the process-wide live frame from its
// creation until its destruction (at most one video window exists). It receives
// one source description, opens the source in the capture library, starts it, sets
// the camera up by source kind, hands it to the panes, names the window and keeps
// its timers; it owns the capture library's handle of its source.

#include "core/CaptureDeviceList.h"
#include "core/SequenceList.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/velcor/velcor.h"
#include "platform/KeepAwake.h"
#include "view/ScopeFrame.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class LiveViewPart;

// What the main frame is told when a source does not start (WM_USER+405).
struct LiveStartFailure
{
    QString name;          // the source's display name
    bool isFile = false;   // a video file (kind 4)
    std::uint32_t code = 0;
};

// Values of the live source that the trigger, input/output and UART pages read.
struct LiveSourceValues
{
    std::uint8_t triggerMode = 0;  // 0 video, 1 software trigger, 2 external trigger
    std::uint8_t triggerState = 0;
    std::uint8_t triggerMix = 0;   // the software buttons also work in external mode
    bool uartSupported = false;
    bool ioOptionCapable = false;  // option 58 answers
    bool ioControlCapable = false; // input/output control 47 answers
};
extern LiveSourceValues g_liveSourceValues;

// The frame's UART settings (kind-1 cameras with a UART).
struct LiveUartSettings
{
    std::uint8_t enable = 0;
    std::uint8_t lineMode = 0;
    std::uint8_t baudRateIndex = 0;
};

// Reads an option of the live frame's camera object: the capture library's
// threads call it (demosaicing) within a visit of the live frame.
bool ReadLiveCameraOption(CScopeFrame* frame, int option, int& value);

// The capture library can grab a frame of the live source now, in the camera
// pane's capture format (velcor_can_grab); false for any other window.
bool CanGrabLiveFrame(const CScopeFrame* frame);
// The capture library can grab a still of the live source now
// (velcor_can_grab_still); false for any other window.
bool CanGrabLiveStill(const CScopeFrame* frame);

// The capture library's session handle travels in the window's signals as it is.
Q_DECLARE_OPAQUE_POINTER(HVELCOR)

class CVideoFrame : public CScopeFrame
{
    Q_OBJECT
public:
    explicit CVideoFrame(ProgramSettings& settings, const WindowOffers& offers = {}, const WindowServices& services = {});
    ~CVideoFrame() override;
    static CScopeFrame* CreateObject(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services);

    // The capture library's handle of the window's source; null while none is open.
    // The library's callbacks read it on their threads while they visit the window.
    HVELCOR CaptureHandle() const { return m_captureHandle.load(); }
    // Takes over the handle of a newly opened source; one held before is freed.
    void SetCaptureHandle(HVELCOR handle);

    // The camera object of the source: the camera SDK's ICameraDevice (kind 1) or
    // the network camera's handle (kind 2); null otherwise.
    void* GetCaptureInterface() const { return m_camera; }
    const void* Model() const { return m_model; }
    // A network source's camera object may change with its codec or resolution:
    // takes the library's current one into the frame, its camera link and the
    // camera pane.
    void RefetchCameraObject();
    const camsdk::NetDeviceInfo& NetDevice() const { return m_netDevice; }
    bool NetworkStill() const { return m_networkStill; }
    int HisZoneColumns() const { return m_hisZoneGrid[0]; }
    int HisZoneRows() const { return m_hisZoneGrid[1]; }
    const SequenceItem& TriggerSequence() const { return m_triggerSequence; }
    void SetTriggerSequence(SequenceItem item) { m_triggerSequence = std::move(item); }
    // What the trigger options sheet edits in place.
    SequenceItem& TriggerSequenceRef() { return m_triggerSequence; }
    std::uint8_t& SequenceModeRef() { return m_sequenceMode; }
    LiveUartSettings& UartSettingsRef() { return m_uart; }
    // How the active trigger sequence runs: 0 none, 1 stepped by the program,
    // 2 by the camera's own sequencer.
    std::uint8_t SequenceMode() const { return m_sequenceMode; }
    void SetSequenceMode(std::uint8_t mode) { m_sequenceMode = mode; }
    // The trigger group's burst: frames asked for and frames received.
    unsigned BurstTotal() const { return m_burstTotal; }
    unsigned BurstDone() const { return m_burstDone; }
    void SetBurst(unsigned total, unsigned done)
    {
        m_burstTotal = total;
        m_burstDone = done;
    }
    const LiveUartSettings& UartSettings() const { return m_uart; }
    std::uint32_t BridgeFlags() const { return m_bridgeFlags; }

    // The open handlers (WM_USER+125, +126, +134) and the start (WM_USER+106).
    void OnOpenDevice(LiveSourceDesc desc);
    void OnOpenFile(const QString& path, bool url);
    void OnOpenStream(const QString& url);
    void OnStartSource();

    void UpdateLiveTitle(bool opened);
    // Fills the live geometry after a start; then the rulers, the scale and the
    // library's drawing size follow it.
    void ReadLiveGeometry();
    // The calibration of the current magnification (WM_USER+114).
    void RefreshLiveCalibration();
    // The capture library's stream-started notice (WM_USER+107).
    void OnRedrawRulers();
    // Hands the scale bars and the ruler tick to the capture library.
    void ApplyCalibrationScale();
    // Moves the seek slider to the playback position.
    void UpdateSeekPosition();
    // A playback window's seek slider moved by the user: the video follows.
    void OnSeekAction(int action);
    // Pause and freeze (ID_SETUP_FREEZE and, in playback windows, ID_VIDEO_PAUSE).
    void OnFreeze();
    bool CanFreeze() const;
    // The water mark's move and rotate commands (dialogs and back to zero).
    void RegisterWaterMarkCommands();
    // The video-marker pane: a video file's position, else while the source runs
    // the marker's and the water mark's placement.
    QString VideoMarkerText() const;
    // The video-class driver dialogs (ID_SETUP_VIDEO_PROPERTIES controls, ID_SETUP_VIDEO_FORMAT format).
    void RegisterDriverDialogCommands();
    // The pause button's image follows the source's state (1 running, 2 paused).
    void UpdatePauseButton();
    // The view's dialogs that work on the live picture (count, calibration, ST4
    // guiding) close, unless one shows a message box.
    void CloseLiveDialogs();

    // The frame's timers by their ids, for the tests.
    const QTimer& Timer(int id) const;

    LRESULT OnMessage(Message& m) override;

signals:
    // What the window and its live view tell the panes that follow the live
    // source; the main frame connects them as the window is made. Nothing
    // connected: nothing happens.
    // The window goes (the first step of its destruction): focus stacking and
    // stitching of its source stop, keeping what they made, and the dialogs that
    // compose its frames close.
    void sourceEnding();
    // The camera pane and the histogram pane take the source (nulls and 0 detach it).
    void cameraOfPanesChanged(HVELCOR handle, void* camera, int kind, std::uint32_t bridgeFlags,
                              const void* model);
    // A network source's camera object changed: the camera pane keeps the new one.
    void paneCameraChanged(void* camera);
    // A camera event (code, value) for the camera pane's groups to show.
    void cameraEvent(int event, int value);
    // A bridge chip's event bits.
    void bridgeNotified(std::uint32_t bits);
    // The source was paused (true) or runs again: the main toolbar's pause button.
    void pauseChanged(bool paused);
    // Timer 64: the frame-rate pane and the other live status panes are due; timer
    // 65: the camera's temperature.
    void liveStatusDue();
    void temperatureDue();
    // The capture pane's command (its double click): the folder the capture writes
    // to, or the source's own command, is asked for.
    void captureFolderRequested();
    // The trigger group counts a frame (true) or a trigger that brought none.
    void triggerFrame(bool frameArrived);
    // A frame of a camera-SDK source arrived in `view`.
    void sdkFrameArrived(CScopeView* view);
    // Camera events 9, 10, 11 and 12: the flat-field and dark-field state, the
    // frame-rate values and the camera's level range changed.
    void flatFieldChanged();
    void darkFieldChanged();
    void frameRateChanged();
    void levelRangeChanged();
    // The exposure progress restarts with (tenths of a second per frame, mode: 0 off,
    // 1 exposure, 3 delay).
    void exposureProgressStarted(int tenths, int mode);
    // The capture state code of WM_USER+102 (1: a recording ended).
    void captureStateChanged(int state);
    // The sensor region's size changed.
    void roiSizeChanged();
    // A white-balance rectangle went to the camera: the bridge group re-reads its gains.
    void whiteBalanceSent();
    // The capture library's dark-field (flat false) or flat-field capture progress
    // ("done / total"); a total of 0 ends it.
    void fieldCaptureProgress(bool flat, unsigned done, unsigned total);

protected:
    // Playback windows are video windows of their own kind.
    CVideoFrame(ViewKind kind, ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services, FrameFeatures parts);
    // The first step of the window's destruction, taken by the most derived
    // destructor while the whole window still exists: the capture library's
    // callbacks stop reaching the window, then the panes let the source go and the
    // source stops. Later calls do nothing.
    void EndLiveSource();
    // The status bar's live layout, and the unit pane at the live scale.
    UINT StatusLayoutMessage() const override;
    QString UnitCaptionOf(const QString& unit, const QString& pixel, double factor, bool chosen,
                          int dpi) const override;
    // A playback window follows the user's moves of its seek slider once its
    // video runs; a live camera's window has no slider to follow.
    virtual void FollowSeekSlider(QSlider& slider) {}
    // Whether freezing (or pausing) is offered while the source previews or
    // records: a telescope camera freezes only while recording.
    virtual bool FreezeAllowed(bool telescopeCamera, bool previewing, bool recording) const;
    // A playback window's own pause button shows the play image while paused.
    virtual void ShowPauseState(bool paused) {}
    void OnSeekReleased();

private:
    // The open handlers' common first step.
    void PrepareForSource();
    void SetUpCameraSdkCamera();
    void SetUpNetworkCamera();
    std::uint32_t ComputeBridgeFlags();
    void DetachPanes();
    void ReleaseCamera();
    // The handles through which the view's camera rectangles reach the source.
    void UpdateCameraLink();
    void ReadTriggerMode();
    void KeepAwake();
    QWidget* MainWindowOfFrame() const;
    void ApplySeekPosition(int percent);

    // The view's live side (its picture, zoom and camera rectangles): the window
    // owns it and its view uses it until the view goes.
    std::unique_ptr<LiveViewPart> m_livePart;
    // The slot of the offers the window is the live frame of; a share, as the window
    // may outlive the main window that made it. Null for a window tested alone.
    const std::shared_ptr<LiveFrameSlot> m_liveSlot;
    // What keeps the machine awake while this window runs video; made when first held.
    std::unique_ptr<::KeepAwake> m_keepAwake;
    std::atomic<HVELCOR> m_captureHandle{nullptr};
    void* m_camera = nullptr;
    const void* m_model = nullptr;
    camsdk::NetDeviceInfo m_netDevice{};
    bool m_networkStill = false;
    int m_hisZoneGrid[2] = {0, 0};
    SequenceItem m_triggerSequence;
    std::uint8_t m_sequenceMode = 0;
    unsigned m_burstTotal = 0;
    unsigned m_burstDone = 0;
    LiveUartSettings m_uart;
    std::uint32_t m_bridgeFlags = 0;
    bool m_windowsExist = true;
    bool m_sourceEnded = false;

    QTimer m_timer62; // keep awake
    QTimer m_timer63; // seek position
    QTimer m_timer64; // live status
    QTimer m_timer65; // temperature
};
