#pragma once
// The numbering of triggered captures: the run's settings (ProgramSettings) hold
// them.

#include <atomic>
#include <cstdint>

// The output page sets these on the window's thread while the camera's event
// thread reads them for each triggered frame (and takes the next number), so each
// value is atomic on its own; a copy reads them one by one.
struct SequenceSettings
{
    std::atomic<std::uint8_t> seqMode{0}; // ("Auto", "seqmode"): 0-2
    std::atomic<int> seqStart{1};         // ("Sequence", "SeqStart")
    std::atomic<bool> seqEnable{false};   // ("Sequence", "SeqEnable")

    SequenceSettings() = default;
    SequenceSettings(const SequenceSettings& other) { *this = other; }
    SequenceSettings& operator=(const SequenceSettings& other)
    {
        seqMode = other.seqMode.load();
        seqStart = other.seqStart.load();
        seqEnable = other.seqEnable.load();
        return *this;
    }
};
