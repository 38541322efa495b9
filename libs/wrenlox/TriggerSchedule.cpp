/*
 * Keeps the count of frames owed in trigger mode, fed by software requests and timed input pulses
 * and drained by consume. A separate frame number picks the sequencer's step.
 */
#include "libs/wrenlox/TriggerSchedule.h"

#include "libs/camsdk/CameraDevice.h"

#include <algorithm>

namespace wrenlox {

namespace {

constexpr std::chrono::milliseconds kInputPulsePeriod{200};

} // namespace

void TriggerSchedule::armInput(time_point now)
{
    m_nextInputPulse = now + kInputPulsePeriod;
}

void TriggerSchedule::restart(time_point now)
{
    cancel();
    m_frameNumber = 0;
    armInput(now);
}

void TriggerSchedule::cancel()
{
    m_pending = 0;
    m_continuous = false;
}

void TriggerSchedule::request(unsigned short count)
{
    if (count == 0)
        cancel();
    else if (count == 0xFFFF)
        m_continuous = true;
    else
        m_pending += count;
}

void TriggerSchedule::takeInputPulse(time_point now, int framesPerTrigger)
{
    // A late call yields one burst only; missed periods are not made up, as the next pulse is
    // timed from now.
    if (now < m_nextInputPulse)
        return;
    m_pending += unsigned(std::max(1, framesPerTrigger));
    m_nextInputPulse = now + kInputPulsePeriod;
}

void TriggerSchedule::consume()
{
    // In a continuous run nothing may be pending, and an unsigned decrement from 0 would wrap.
    if (m_pending > 0)
        --m_pending;
}

void TriggerSchedule::applySequencerStep(const CameraSettings& s, CameraSettings& frame) const
{
    using namespace camsdk;
    if (s.triggerMode == 0 || !s.sequencer || s.sequencerSteps <= 1)
        return;
    // With 3 steps, frame 5 uses step 2, while frame 3 is step 0 and keeps the ordinary settings.
    // Call this before takeFrameNumber, which moves the number on.
    const unsigned step = m_frameNumber % unsigned(s.sequencerSteps);
    if (step == 0)
        return;
    const auto exposure = s.sequenceSteps.find(kOptionSequenceExposure | step);
    const auto gain = s.sequenceSteps.find(kOptionSequenceGain | step);
    if (exposure != s.sequenceSteps.end() && exposure->second > 0)
        frame.exposureUs[1] = unsigned(exposure->second);
    if (gain != s.sequenceSteps.end() && gain->second > 0)
        frame.gain = std::uint16_t(gain->second);
}

} // namespace wrenlox
