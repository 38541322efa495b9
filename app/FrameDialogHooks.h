#pragma once
// Windows that the main frame's commands open but that other parts of the program
// make: each part sets its entry when it starts. A command whose entry is not set
// does nothing.

class QWidget;

struct FrameDialogHooks
{
    // Shows the browse window (View > Browse).
    void (*showBrowseFrame)() = nullptr;
    // The auto-correction dialog, modal.
    void (*autoCorrection)(QWidget* parent) = nullptr;
    // The service settings dialog, modal; true when it ended with OK and changed
    // the service switch it edits.
    bool (*serviceSettings)(QWidget* parent) = nullptr;
    // The camera's vendor-request and A/D-offset dialogs, modal.
    void (*vendorRequest)(QWidget* parent) = nullptr;
    void (*adOffset)(QWidget* parent) = nullptr;
};

FrameDialogHooks& FrameDialogs();
