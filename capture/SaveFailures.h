#pragma once
// Failed writes of the save queue as the user hears of them. A running time-lapse
// stops at its first failed write and says so once (TimedCapture). Outside one the
// failures come in bursts: a camera's triggered captures into a full or read-only
// folder fail one after the other. The first failure of a burst is told in one box,
// after a short wait that gathers the failures queued behind it, with how many
// captures were lost and why; the later ones of the burst are only counted, in the
// capture pane. A burst ends when a save succeeds again, or when no save has
// failed for a while.

#include <QString>

#include <cstdint>

#include <atomic>

class CScopeFrame;

struct SaveFailureBurst
{
    unsigned lost = 0;              // captures of the burst that were not saved
    QString firstPath;              // the file of its first failure
    int error = 0;                  // the system's reason of the first (errno), 0 when none
    std::uint64_t savedAtStart = 0; // the queues' count of saved files when the burst began
    std::int64_t lastFailureMs = 0; // steady clock of its last failure
    bool boxDue = false;            // its box waits for the gathering time
    bool boxOpen = false;
};
SaveFailureBurst& LiveSaveFailures();

// How long the failures behind the first are gathered before the box shows them.
constexpr int kSaveFailureGatherMs = 400;
// A failure this long after the last one begins a new burst.
constexpr int kSaveFailureQuietMs = 10000;

// A save of the save queue failed (UI thread, the main window's notice): `error`
// is the system's errno, 0 when there is none.
void ReportCaptureSaveFailure(CScopeFrame* liveFrame, const QString& path, int error);

// The burst still runs: failures were counted, no save has succeeded since it
// began and the last failure is recent. The capture pane then shows its count.
bool SaveFailureBurstRuns();

// The capture pane's text of a running burst: "Discarded: n; reason".
QString SaveFailurePaneText();
