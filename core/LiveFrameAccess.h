#pragma once
// What the capture library's callbacks (app/CaptureContract) need of the live
// window: the program hands them its own two steps; tests hand recorders.
//
// The callbacks call these on the library's threads, within a visit of the live
// frame's slot (LiveFrameSlot::Visit()): the window cannot go while they run, and
// they must not wait for the UI thread.

class CScopeFrame;

struct LiveFrameAccess
{
    // A triggered frame is ready: grab and queue it, or run one step of an automatic
    // capture.
    void (*runTriggeredCapture)(CScopeFrame* frame) = nullptr;
    // Reads an option of the frame's camera object; false without one or when the
    // camera does not answer.
    bool (*readCameraOption)(CScopeFrame* frame, int option, int& value) = nullptr;
};
