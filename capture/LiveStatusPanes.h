#pragma once
// The live window's status panes kept current by its timers: frame rate (173),
// capture and recording progress (140), temperature (31260) and exposure progress
// (31263). Each update hands its text to the pane of its id through the live
// window's services, which do nothing when the main frame shows no such pane.

#include <QString>

#include <cstdint>
#include <functional>

class CScopeFrame;
class CScopeView;
class CVideoFrame;

// The capture and recording progress pane; a click on it opens the capture settings.
inline constexpr unsigned kCapturePaneId = 140;

// Milliseconds of a steady clock: the capture library's tick, on which its
// recording start times count.
std::int64_t LiveStatusClock();

// The frame's progress state that the camera dialogs, the trigger group and the
// batch recording set; one live frame exists at a time.
struct LiveStatusState
{
    int exposureMode = 0;           // 0 off, 1 exposure, 3 delay
    unsigned exposureTotal = 0;     // tenths of a second per frame
    unsigned exposureFrames = 1;
    std::int64_t exposureStart = 0; // clock at the start of the current frame
    int triggerSource = 0;          // a triggered series runs: 1 software, 2 hardware
    unsigned triggeredFrames = 0;
    unsigned expectedFrames = 0;
    unsigned refreshTick = 0;       // disk figures are re-read on every other tick
    std::int64_t freeBytes = -1;    // -1: not read yet
    std::int64_t quickSaveTime = -1;
    unsigned quickSaveSeen = 0;     // the frame's quick-save count last seen
    QString recordingNote;          // why the last recording stopped; until the next one
    // The start tick of the last recording whose failure was reported: the
    // library's end notice and the user's stop may both arrive for one recording.
    std::uint32_t reportedRecording = 0;
};
LiveStatusState& LiveStatus();

// Where the updates below go, and the clock they time the displays on.
struct LiveStatusOutput
{
    std::function<std::int64_t()> clock; // milliseconds, steady
    std::function<void(unsigned pane, const QString& text)> setText;
    std::function<void(unsigned pane, const QString& tip)> setTip;
    std::function<void(unsigned pane, int percent)> setProgress; // -1 hides the bar
};
// The program's: the status panes of the frame's main window (through its live
// notices) and LiveStatusClock(). The updates below without an output use it.
LiveStatusOutput LiveStatusPaneOutput(const CScopeFrame* frame);

// Shows why a recording stopped in the capture pane until the next one starts.
void SetRecordingNote(const CScopeFrame* frame, const QString& text);

void UpdateFrameRateStatus(CVideoFrame* frame, const LiveStatusOutput& out);
void UpdateFrameRateStatus(CVideoFrame* frame);
void UpdateCaptureStatus(CVideoFrame* frame, const LiveStatusOutput& out);
void UpdateCaptureStatus(CVideoFrame* frame);
void UpdateTemperatureStatus(CVideoFrame* frame);
// Mode 1 (exposure) or 3 (delay) with the tenths of a second per frame; mode 0
// and other kinds of frame switch the display off.
void StartExposureProgress(CScopeFrame* frame, unsigned tenths, int mode, const LiveStatusOutput& out);
void StartExposureProgress(CScopeFrame* frame, unsigned tenths, int mode);
void UpdateExposureProgress(CScopeFrame* frame, const LiveStatusOutput& out);
void UpdateExposureProgress(CScopeFrame* frame);

// A camera-SDK frame arrived at the live view: a running exposure display starts
// its next frame; a frame the trigger group waits for counts as triggered, and with
// the capture sequence set (or a RAW stream) the notices already queued behind it
// count too and are dropped (sequence 1 captures this frame first).
void OnSdkFrameArrived(CScopeView* view, const LiveStatusOutput& out);
void OnSdkFrameArrived(CScopeView* view);
