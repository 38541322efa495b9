#pragma once
// The texts of the live window's status panes, as pure functions of the values the
// live frame reads from the capture library, the camera and the disk. The frame's
// timers gather those values; everything shown is decided here, so that every
// format can be checked without a camera or a clock.

#include "view/StatusPaneTexts.h"

#include <QString>

#include <cstdint>
#include <functional>


// Pane 140 while a recording runs or a batch recording pauses between recordings.
struct RecordingProgress
{
    bool batch = false;            // a batch recording (astronomy edition)
    bool pausing = false;          // a batch waiting for its next recording
    unsigned done = 0;             // recordings of the batch already finished
    unsigned total = 0;            // recordings of the batch
    unsigned elapsed = 0;          // seconds into the recording or the pause
    unsigned timeLimit = 0;        // seconds; 0 none (the pause length while pausing)
    unsigned frames = 0;           // frames written
    unsigned frameLimit = 0;       // 0 none
    std::uint64_t fileBytes = 0;   // size of the file written
    std::uint64_t freeBytes = 0;   // free space on its disk
};
QString FormatRecordingStatus(const RecordingProgress& p, const StatusTextLookup& text);

// Pane 140 while a timed capture runs: taken pictures (of `count`, 0 without a
// limit) and skipped ones, and with an open video writer the file's figures.
struct TimedCaptureProgress
{
    unsigned taken = 0;
    unsigned count = 0;
    unsigned skipped = 0;
    bool writerOpen = false;
    std::uint64_t fileBytes = 0;
    std::uint64_t freeBytes = 0;
};
QString FormatTimedCaptureStatus(const TimedCaptureProgress& p, const StatusTextLookup& text);

// Pane 140 with an open video writer outside a recording.
QString FormatVideoFileStatus(std::uint64_t fileBytes, std::uint64_t freeBytes, const StatusTextLookup& text);

// Pane 31263: the exposure (mode 1) or delay (mode 3) in progress. `total` is in
// tenths of a second per frame, `elapsedMs` the time since the frame started.
struct ExposureProgress
{
    bool shown = false;  // false: the bar is switched off and the text cleared
    int percent = 0;
    QString text;
};
ExposureProgress ComputeExposureProgress(int mode, unsigned total, unsigned frames, std::uint64_t elapsedMs,
                                         const StatusTextLookup& text);

// Pane 31260: a temperature in tenths of a degree Celsius, in Celsius or Fahrenheit.
QString FormatTemperature(int tenthsCelsius, bool centigrade, const StatusTextLookup& text);

// Pane 173. `triggerSource` is 0 outside a triggered series, else 1 software or
// 2 hardware; the rate and frame texts come from the capture library, empty when
// it gave none.
QString FormatFrameRateStatus(int triggerSource, unsigned triggered, unsigned expected, const QString& rate,
                              const QString& frames, const StatusTextLookup& text);
