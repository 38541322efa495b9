#pragma once
// One open source (the handle of velcor_device and velcor_file). It owns the
// source and takes every frame on the frame thread through the pipeline:
// correction capture and correction, region of interest, flips, grey and
// negative, the displayed size, the hooks and the tap; then it publishes the frame
// for drawing and grabbing, feeds the recording, the broadcast and the triggered
// captures, and posts the notices. Everything else is called from the UI thread.

#include "libs/velcor/bridge/BridgeChip.h"
#include "libs/velcor/broadcast/MjpegServer.h"
#include "libs/velcor/core/FrameHooks.h"
#include "libs/velcor/core/FramePool.h"
#include "libs/velcor/core/Notices.h"
#include "libs/velcor/correction/FieldCorrection.h"
#include "libs/velcor/overlay/OverlayState.h"
#include "libs/velcor/record/Recorder.h"
#include "libs/velcor/sources/FrameSource.h"
#include "libs/velcor/velcor.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace velcor {

struct SessionIdentity
{
    int kind = 0;
    int subKind = 0;
    QString path;
    QString name;
    void* model = nullptr;
};

class LiveSession final : public FrameSink, public BridgeHost
{
public:
    LiveSession(QObject* frame, QObject* view, SessionIdentity identity);
    ~LiveSession() override;
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    const SessionIdentity& Identity() const { return m_identity; }
    // The source, or null with the reason velcor_start reports.
    void SetSource(std::unique_ptr<FrameSource> source);
    void SetOpenError(HResult error) { m_openError = error; }
    FrameSource* Source() const { return m_source.get(); }

    // State: 0 none, 1 running, 2 paused, 3 ended.
    HResult Start();
    HResult Stop(int code);
    int State() const { return m_state.load(); }
    HResult PutState(int state);
    HResult Step();
    // Moves a video file (100 ns units); a paused file shows the frame it lands on.
    HResult Seek(std::int64_t position);
    // Stops everything for velcor_fini (the handle stays valid).
    void Shutdown();
    bool HasFrameSource() const;

    // Sizes.
    bool VideoSize(int& width, int& height) const;
    bool StillSize(int& width, int& height) const;
    HResult PutDisplaySize(int width, int height);
    HResult GetRoi(int& x, int& y, int& width, int& height) const;
    HResult PutRoi(int x, int y, int width, int height);

    // Processing by the library.
    int Flip() const;
    HResult PutFlip(int value, int mask);
    int Chrome() const;
    HResult PutChrome(int grey);
    int Negative() const;
    HResult PutNegative(int on);

    // Frames.
    ConstFramePtr DisplayedFrame() const;
    ConstFramePtr StillFrame() const;
    FrameHooks& Hooks() { return m_hooks; }
    HResult InstallTap(VelcorFrameTap tap, void* context, VelcorOutputRoute* route);
    HResult SetHistogramCallback(VelcorHistogramCallback callback, void* context);

    // Capture.
    bool CanGrab(int format) const;
    HResult Grab(PackedDib* buffer, VelcorFrameInfo* info, std::uint32_t bytes, int format, bool still);
    HResult GrabStill(bool raw, int action);
    HResult PutCaptureFormat(int format);
    int CaptureFormat() const { return m_captureFormat.load(); }
    HResult PutTrigger(int mode, int state);
    HResult ControlFrameRate(bool on);

    // Recording.
    HResult StartRecording(const RecordingRequest& request);
    HResult StopRecording();
    const Recorder& Recording() const { return m_recorder; }
    bool IsRecording() const { return m_recorder.IsRunning(); }
    double MeasuredFrameRate() const;
    std::uint64_t FramesShown() const { return m_framesShown.load(); }

    // Broadcast.
    HResult StartBroadcast();
    HResult StopBroadcast();
    bool IsBroadcasting() const;

    // Correction.
    FieldCorrection& Dark() { return m_dark; }
    FieldCorrection& Flat() { return m_flat; }
    HResult CaptureDark(int frames);
    HResult CaptureFlat(int frames);

    OverlayState& Overlays() { return m_overlays; }
    int Speed() const { return m_speed.load(); }
    void SetSpeed(int speed) { m_speed = speed; }

    // What velcor_draw_gdi drew last (UI thread only): drawn again without work
    // while neither the frame nor the geometry changed.
    struct DrawCache
    {
        ConstFramePtr frame;
        QRect source, destination, visible;
        QImage image;
    };
    DrawCache& Cache() { return m_drawCache; }
    // The display image of a new frame is made on the frame's thread, at the
    // geometry the last paint asked for, before the program hears of the frame:
    // the paint on the UI thread then only blits it. A paint asks for its
    // geometry (UI thread); while the paints take none of the images made, the
    // frame thread stops making them until a paint asks again.
    void RequestDisplay(const QRect& source, const QRect& destination, const QRect& visible);
    // The image made for `frame` at that geometry, if there is one; the UI
    // thread's previous image goes back to be reused.
    bool TakePreparedDisplay(const ConstFramePtr& frame, const QRect& source, const QRect& destination,
                             const QRect& visible, QImage& image);
    Notices& Notifier() { return m_notices; }
    // A short description of the session for the diagnosis dialog.
    QString Describe() const;

    // FrameSink
    FramePool& Pool() override { return m_pool; }
    void OnFrame(FramePtr frame) override;
    void OnStill(FramePtr frame) override;
    void OnEnded(HResult reason) override;
    void OnCameraEvent(int code, int value) override;
    void OnBridgeEvent(std::uint32_t bits) override;

    // BridgeHost
    int FlatFieldState() override { return m_flat.StateWord(); }
    void SwitchFlatField(bool on) override { m_flat.Enable(on); }
    bool CaptureFlatField(int frames) override { return CaptureFlat(frames) >= 0; }

private:
    struct Processing
    {
        int roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
        int displayWidth = 0, displayHeight = 0;
        int flip = 0;
        bool grey = false;
        bool negative = false;
    };
    FramePtr Process(FramePtr frame, const Processing& p, bool applyRoi);
    FramePtr Cut(FramePtr frame, int x, int y, int width, int height);
    void TakeCorrection(const Picture& frame);
    // True when the frame counted towards the correction's running capture.
    bool AccumulateField(FieldCorrection& correction, const Picture& frame, void (Notices::*postProgress)(int, int),
                         int finishedEvent);
    HResult BeginFieldCapture(FieldCorrection& correction, int frames);
    bool IsSamBridge() const;
    void EndRecordingNotice();
    static void RouteFrame(void* route, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t bitsPerPixel);
    void PutRoutedFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);

    SessionIdentity m_identity;
    Notices m_notices;
    FramePool m_pool;
    std::unique_ptr<FrameSource> m_source;
    HResult m_openError = 0;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_shutdown{false};

    mutable std::mutex m_settingsMutex;
    Processing m_processing;

    mutable std::mutex m_framesMutex;
    ConstFramePtr m_current;
    ConstFramePtr m_still;
    ConstFramePtr m_routed;   // a processed frame handed back through the tap's route
    int m_videoWidth = 0;     // of the frames the source delivers
    int m_videoHeight = 0;
    bool m_streamStarted = false;
    int m_pendingStillAction = -1;
    bool m_stillFromSource = false;

    FrameHooks m_hooks;
    FrameTap m_tap;
    std::mutex m_histMutex;
    VelcorHistogramCallback m_histCallback = nullptr;
    void* m_histContext = nullptr;

    std::atomic<int> m_captureFormat{0};
    std::atomic<int> m_triggerMode{0};
    std::atomic<int> m_triggerState{0};
    std::atomic<bool> m_controlFrameRate{false};

    Recorder m_recorder;
    MjpegServer m_broadcast;
    FieldCorrection m_dark{FieldCorrection::Kind::Dark};
    FieldCorrection m_flat{FieldCorrection::Kind::Flat};
    OverlayState m_overlays;

    std::atomic<int> m_speed{0};
    DrawCache m_drawCache;

    // Frame thread: the display image of a published frame, when a paint wants one.
    void PrepareDisplay(const ConstFramePtr& frame);
    std::mutex m_displayMutex;
    bool m_displayWanted = false;
    QRect m_wantedSource, m_wantedDestination, m_wantedVisible;
    DrawCache m_prepared;       // the last image made and not yet taken
    QImage m_spareDisplay;      // an image the UI thread is done with, to be drawn into again
    int m_untakenDisplays = 0;  // images made in a row that no paint took
    std::atomic<std::uint64_t> m_framesShown{0};
    mutable std::mutex m_rateMutex;
    std::chrono::steady_clock::time_point m_rateStart{};
    std::uint64_t m_rateFrames = 0;
    double m_frameRate = 0;
};

} // namespace velcor
