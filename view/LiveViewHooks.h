#pragma once
// What the live view's event handlers hand to parts above the view: the camera
// pane's groups, the live window's capture features and the panes. The main frame
// fills the entries its parts have; an empty entry does nothing.

class CScopeFrame;
class CScopeView;

struct LiveViewHooks
{
    // The trigger group registers a frame (event 7 with the trigger on).
    void (*onLiveFrame)(bool frameArrived) = nullptr;
    // A frame of a camera-SDK source arrived (WM_USER+1100): the exposure
    // progress restarts, and a frame the trigger group waits for is counted and
    // handled as its capture sequence says.
    void (*sdkFrameArrived)(CScopeView* view) = nullptr;
    // Events 9, 10 and 11: the flat-field and dark-field groups refresh their
    // state, the frame-rate group reloads its values.
    void (*refreshFfcState)() = nullptr;
    void (*refreshDfcState)() = nullptr;
    void (*reloadFrameRateValues)() = nullptr;
    // Event 12 on a camera with a level range: the histogram group compares and
    // shows the camera's levels.
    void (*levelRangeChanged)() = nullptr;
    // Timed capture stops (it runs when this is called).
    void (*toggleAutoCapture)(CScopeFrame* frame) = nullptr;
    // WM_USER+302 reached the live window: 1 the failure box, 0 stop.
    void (*autoCaptureNotice)(CScopeFrame* frame, int code) = nullptr;
    // The exposure progress display restarts with (tenths of a second per frame,
    // mode: 0 off, 1 exposure, 3 delay).
    void (*startExposureProgress)(CScopeFrame* frame, int tenths, int mode) = nullptr;
    // The capture state code of WM_USER+102 (1: a recording ended).
    void (*onRecordingStopped)(CScopeFrame* frame, int state) = nullptr;
    // The view's automatic counting dialog closes.
    void (*destroyCountDialog)(CScopeView* view) = nullptr;
    // A source opened into the view: the count-result list forgets its view and
    // the histogram pane recomputes.
    void (*resetCountResults)() = nullptr;
    void (*updateHistogramPane)(CScopeView* view) = nullptr;
    // The camera pane's ROI group shows the region's size.
    void (*updateRoiSizeText)() = nullptr;
    // The dark-field (flat false) or flat-field group shows a capture's progress
    // ("done / total"); a total of 0 ends it.
    void (*fieldCaptureProgress)(bool flat, unsigned done, unsigned total) = nullptr;
    // The calibration line goes back to its start (the calibration dialog's part).
    void (*resetCalibrationLine)(CScopeView* view) = nullptr;
};

LiveViewHooks& LiveViewHookTable();
