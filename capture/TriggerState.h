#pragma once
// The process-wide trigger values: the mode and run state that the live frame, the
// live view, the save queue and the camera groups read, and what the trigger group
// keeps beside them. One live source exists at a time, so one set of values serves.
// UI thread only.

#include "view/VideoFrame.h"

#include <cstdint>
#include <functional>

// 0 video (free running), 1 software trigger, 2 external trigger.
inline std::uint8_t& TriggerMode() { return g_liveSourceValues.triggerMode; }
// 0 idle, 1 single frame, 2 loop, 3 triggered recording, 4 burst.
inline std::uint8_t& TriggerRunState() { return g_liveSourceValues.triggerState; }

enum TriggerRun : std::uint8_t {
    TriggerIdle = 0,
    TriggerSingle = 1,
    TriggerLoop = 2,
    TriggerRecording = 3,
    TriggerBurst = 4,
};

// The software trigger buttons also work in external trigger mode.
inline std::uint8_t& TriggerMix() { return g_liveSourceValues.triggerMix; }
// The camera answers option 51 (its sequencer), read at source start.
inline bool CameraHasSequencer() { return g_liveSourceValues.uartSupported; }
// The hidden start-up switch: the trigger mode carries over between runs.
bool MagicSwitch();

// Whether an arriving frame answers a trigger the group waits for: an external
// trigger while idle, or a burst run by software (or by both with the mix flag).
bool IsWaitingForTrigger();

// Milliseconds of a monotonic clock; tests give the run controller their own.
using TriggerClockFn = std::function<std::uint64_t()>;
std::uint64_t TriggerNow();

// The time the watchdog allows a trigger of `exposureUs` before it triggers again,
// from the camera's timeout figures: the larger of percent of the exposure plus
// `extraMs`, and the exposure plus `minimumMs`. 64-bit throughout.
std::uint64_t TriggerAllowedMs(std::uint32_t exposureUs, std::uint32_t percent, std::uint32_t extraMs,
                               std::uint32_t minimumMs);
