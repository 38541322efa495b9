#pragma once
// Starting and stopping video recordings of the live window: a single recording,
// a batch of recordings, and broadcasting the live video to the network. The
// camera pane's busy bits follow each (0x1 recording, 0x10 broadcasting).

#include <QString>

#include <cstdint>

class CScopeFrame;
struct CaptureOffers;

// The batch of recordings of the live window: how many are done of how many, and
// the pause in seconds between them. One live window exists at a time.
struct BatchRecordState
{
    const CScopeFrame* frame = nullptr; // the live window it runs in; null: none runs
    unsigned done = 0;
    unsigned total = 0;
    unsigned interval = 0;
    std::uint32_t pauseStartTick = 0;
    // A recording runs under the batch and is not counted yet. The record command
    // and the library's end notice both report the end of one recording: only
    // the first of them counts it.
    bool recording = false;
};
BatchRecordState& LiveBatchRecording();
// A batch runs in the frame.
bool IsBatchRecording(const CScopeFrame* frame);

// The library's capture-state notice reached the live view (code 1: a recording
// ended): a batch goes on with its pause. A recording that stopped on a failure
// ends the batch and says why, once: one box and the capture pane.
void OnRecordingStopped(CScopeFrame* frame, int code);
// The pause of a batch is over: its next recording starts when it may.
void OnBatchPauseElapsed(CScopeFrame* frame);


// The reason of a recording's failure (velcor_get_capture_error): the system's
// text, else the generic text with the code.
QString RecordingFailureReason(int failure);

// A recording may start: the live window has a capture handle and view kind 1, the
// source runs, no still is pending, no timed capture runs and it is not
// broadcasting.
bool RecordingMayStart(const CScopeFrame* frame);

// The record command: stops a running recording, else starts one when it may. A
// telescope camera's recording is named with MakeRecordFilePath; any other lets the
// capture library name the file (quick with `quick` or ("Record", "QuickRecord")).
// Busy bit 0x1 then follows the library.
void ToggleLiveRecording(CScopeFrame* frame, bool quick, const CaptureOffers& offers);

// The batch command: stops a running batch (and its recording), else starts one of
// ("BatchRecord", "Number") recordings, 2 to 10000, ("BatchRecord", "Inteval")
// seconds apart (at most 36000), with its first recording.
void ToggleBatchRecording(CScopeFrame* frame);
// The settings of a batch as the batch command reads them.
unsigned BatchRecordCount(int stored);
unsigned BatchRecordInterval(int stored);

// The broadcast command: stops or starts broadcasting; busy bit 0x10 follows.
void ToggleBroadcast(CScopeFrame* frame);
