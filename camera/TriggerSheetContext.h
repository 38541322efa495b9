#pragma once
// What the pages of the trigger options sheet act on: the live frame's camera and
// its trigger values, and the ways back to the trigger group and the main window.
// The trigger group fills it when it opens the sheet.

#include "capture/CameraUart.h"
#include "core/CaptureOffers.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

class CMFCPropertySheet;
class QWidget;
struct LiveUartSettings;
struct SequenceItem;
struct SequenceSettings;

namespace camsdk {
class ICameraDevice;
}

struct TriggerSheetContext
{
    int captureFormat = 0;                 // 0 RGB24, 1 RAW, 2 RGB48
    camsdk::ICameraDevice* camera = nullptr;
    int lineCount = 0;                     // the model's input/output lines
    int videoHeight = 0;                   // the live picture's, the last line a signal may name
    QString modelName;                     // the camera model's name (the profile key of its sequence)
    std::uint8_t* sequenceMode = nullptr;  // the live frame's
    SequenceItem* activeSequence = nullptr; // the live frame's
    LiveUartSettings* uart = nullptr;      // the live frame's
    SequenceSettings* sequence = nullptr;  // the run's numbering of triggered captures
    CameraUartCalls uartCalls;             // the camera SDK's, of the camera pane
    QWidget* mainWindow = nullptr;         // receives WM_USER+130
    CaptureOffers offers;                  // of the camera pane
    QChar decimalSeparator = u'.';         // of the camera pane
    // The trigger group: a sequence of n steps was applied; the software-trigger
    // switch changed.
    std::function<void(unsigned)> sequenceApplied;
    std::function<void()> triggerMixChanged;
    // Set by the sheet for its pages.
    CMFCPropertySheet* sheet = nullptr;
};
