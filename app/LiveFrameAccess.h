#pragma once
// What the main frame, the views and the capture library's callbacks need of the
// live window.
// The live window's subsystem fills this table when it is built; until then, and
// while no live window exists (g_pLiveFrame is null), every question is answered as
// if nothing ran.
//
// The callbacks of the capture library call these on the library's threads,
// within g_pLiveFrame.Visit(): the window cannot go while they run, and they must
// not wait for the UI thread. The table is filled before any source opens.

class CScopeFrame;

struct LiveFrameAccess
{
    // A timed automatic capture runs in the frame.
    bool (*timedCaptureRunning)(const CScopeFrame* frame) = nullptr;
    // Captures one frame (the capture hot key).
    void (*snap)(CScopeFrame* frame) = nullptr;
    // A triggered frame is ready: grab and queue it, or run one step of an automatic
    // capture.
    void (*runTriggeredCapture)(CScopeFrame* frame) = nullptr;
    // Reads an option of the frame's camera object; false without one or when the
    // camera does not answer.
    bool (*readCameraOption)(CScopeFrame* frame, int option, int& value) = nullptr;
    // The capture library can grab a still now (velcor_can_grab_still).
    bool (*canGrabStill)(const CScopeFrame* frame) = nullptr;
    // The capture library can grab a frame in the camera pane's capture format
    // (velcor_can_grab).
    bool (*canGrab)(const CScopeFrame* frame) = nullptr;
};

LiveFrameAccess& LiveFrameHooks();
