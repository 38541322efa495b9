#pragma once
// Timed capture of the live window: single frames at an interval (timer 3) or at
// the camera's own frame rate (the capture library calls back once per frame),
// saved through the save queue or written into a video file. Also the live
// window's step for a triggered frame, which either saves it or runs one tick of a
// timed capture. Busy bit 0x8 of the camera pane is set while a timed capture runs.

#include <QString>

#include <atomic>
#include <climits>
#include <thread>

class CScopeFrame;
struct SequenceSettings;
struct CaptureOffers;

// What the wizard edits and the capture reads (section "Auto" of the profile).
struct AutoCaptureSettings
{
    bool avi = false;       // 0 image sequence, 1 video file
    bool mjpg = false;      // video file: MJPG, else uncompressed
    bool numbered = false;  // name format 6: numbers from firstNumber
    int captureAll = 0;     // 1: every frame (frame-rate control), else at the interval
    int limit = 1;          // the count limits the capture
    int interval = 6;       // seconds, 1..86400
    int count = 100;        // 1..99999
    int firstNumber = 1;    // running number of the next image
    int quality = 100;      // MJPG quality, 25..100
    int frameRate = 5;      // of the video file, 1..30
    QString path;           // image folder or video file
};

// The settings as stored, each value clamped to its range. The numbering is off
// and starts at 1 until the wizard's image page sets it.
AutoCaptureSettings LoadAutoCaptureSettings();
// The settings the live window keeps between captures.
AutoCaptureSettings& LiveAutoCaptureSettings();

inline constexpr int kIntervalMax = 86400;
inline constexpr int kCountMax = 99999;

// The counters of a running timed capture. The UI thread and the capture library's
// frame thread both tick, so every counter is atomic; remaining is taken with one
// decrement, so that a count of N never gives N + 1 images.
struct TimedCaptureState
{
    std::atomic<int> remaining{0};
    std::atomic<int> skipped{0};
    std::atomic<int> taken{0};
    std::atomic<int> number{0};       // the next running number
    std::atomic<bool> videoFile{false};
    std::atomic<bool> numbering{false};
    int count = 0;                    // INT_MAX without a limit
    std::atomic<bool> failedWrite{false}; // a failed write stopped this run
    // Set by the tick that ends the capture, so that the ticks of the frame thread
    // that follow before the UI thread has stopped it neither stop it again nor
    // show the failure box twice.
    std::atomic<bool> stopping{false};
    std::atomic<std::thread::id> uiThread{};
};
TimedCaptureState& LiveTimedCapture();

// Starts a timed capture, or stops the running one. A start does nothing while a
// still is pending, a view is full screen, a batch runs or a video file is still
// being written. A telescope camera captures by the astronomy automatic-capture
// settings; any other asks the wizard first.
void ToggleAutoCapture(CScopeFrame* frame, const CaptureOffers& offers);

// One tick: timer 3 on the UI thread, or the capture library's frame thread in
// frame-rate-control mode. From another thread it only posts WM_USER+302.
void OnAutoCaptureTick(CScopeFrame* frame);

// WM_USER+302 to the live window: 1 shows the failure box, 0 stops a running
// timed capture.
void OnAutoCaptureMessage(CScopeFrame* frame, int code);

// A frame is ready on the capture library's frame thread: saved when the trigger
// group is in a saving state, else one tick of a running timed capture.
void RunTriggeredCapture(CScopeFrame* frame);

// The next number of the triggered output's sequence: ("Sequence", "SeqStart")
// counting on from the last one given.
int NextTriggerSequenceNumber(SequenceSettings& sequence);

// A save of the save queue failed (UI thread). A running timed capture stops at
// its first failed write and the frame counts as discarded, as do the frames of
// that run still being saved. True when the failure is to be shown: once a run,
// and every time outside one.
bool OnCaptureSaveFailed(CScopeFrame* frame);

// The video writer closed the file of a timed capture (WM_USER+1115): the capture
// has ended.
void OnTimedCaptureVideoClosed(CScopeFrame* frame);
