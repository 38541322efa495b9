#pragma once
// What the camera owes in trigger mode: frames asked for by software triggers,
// a continuous run, and the pulses of the simulated trigger input, which arrive
// at a steady period and ask for a burst of frames each. It also numbers the
// triggered frames, which the sequencer's steps follow. Plain state: the camera
// calls it under its lock, with the stream's (real) time.

#include "libs/wrenlox/CameraSettings.h"

#include <chrono>

namespace wrenlox {

class TriggerSchedule
{
public:
    using time_point = std::chrono::steady_clock::time_point;

    // The next input pulse comes one period from now.
    void armInput(time_point now);
    // A new trigger mode starts afresh: nothing owed, frames numbered from 0.
    void restart(time_point now);
    // Forgets what is owed (a zero trigger count, or the stream stopping).
    void cancel();
    // A software trigger: `count` frames more, or 0xFFFF to run until cancelled.
    void request(unsigned short count);

    bool owesFrames() const { return m_pending > 0 || m_continuous; }
    time_point nextInputPulse() const { return m_nextInputPulse; }
    // When the input's pulse is due, it asks for `framesPerTrigger` frames.
    void takeInputPulse(time_point now, int framesPerTrigger);
    // One owed frame is being made.
    void consume();

    // Number of the next triggered frame; the sequencer's step of a frame follows it.
    unsigned takeFrameNumber() { return m_frameNumber++; }
    // The sequencer's exposure and gain for the next triggered frame, written
    // over `frame` (the settings it is rendered with).
    void applySequencerStep(const CameraSettings& s, CameraSettings& frame) const;

private:
    unsigned m_pending = 0;
    bool m_continuous = false;
    time_point m_nextInputPulse;
    unsigned m_frameNumber = 0;
};

} // namespace wrenlox
