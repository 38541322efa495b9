#pragma once
// The USB line of each simulated camera, by device id, for the life of the
// library: whether the camera is plugged in, whether another program holds it,
// and a fault its stream is to show at its next frame. Tests pull the plug
// through the library's own entry point (WrenloxSim_Fault), as a user would pull
// the cable; the camera objects of that id see it at once.

#include <atomic>
#include <memory>
#include <string>

namespace wrenlox {

// What a test may do to a camera's line; the numbers are those of
// WrenloxSim_Fault.
enum class LineFault {
    Replug = 0,       // plugged in again, free, no fault pending
    Unplug = 1,       // the cable is pulled: the stream reports it and stops
    FrameTimeout = 2, // the sensor stalls: the stream reports a frame time-out and stops
    Busy = 3,         // another program holds the camera: starting it fails
    ShortFrame = 4,   // the next frame arrives short and cannot be pulled
    DamagedFrame = 5, // the next frame fails its check and cannot be pulled
};

struct DeviceLine
{
    std::atomic<bool> unplugged{false};
    std::atomic<bool> busy{false};
    // A fault of the stream (FrameTimeout, ShortFrame, DamagedFrame), or Replug.
    std::atomic<int> pending{int(LineFault::Replug)};
};

// The line of that device id (made on first use).
std::shared_ptr<DeviceLine> LineOf(const std::string& id);
// False for an unknown fault number.
bool ApplyLineFault(const std::string& id, int fault);

} // namespace wrenlox
