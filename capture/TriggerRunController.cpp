/*
 * Drives software-triggered runs: single, loop and burst. The buttons start or stop a run, and
 * from then on each report to OnTriggerEvent decides whether to trigger again, move to the next
 * sequence step or finish. The current run is kept in TriggerRunState(), outside this class, and
 * is changed before the signals that announce it. One timer waits out the delay before a sequence
 * step; the other fires the trigger again when a frame is overdue.
 */
#include "capture/TriggerRunController.h"

#include "capture/LiveStatusPanes.h"

#include <algorithm>

TriggerRunController::TriggerRunController(TriggerRunTarget& target, QObject* parent)
    : QObject(parent), m_target(target)
{
    m_watchdog.setInterval(500);
    // This timer repeats until it is stopped, so OnStepDelay stops it on its first timeout.
    m_stepTimer.setSingleShot(false);
    connect(&m_watchdog, &QTimer::timeout, this, &TriggerRunController::OnWatchdog);
    connect(&m_stepTimer, &QTimer::timeout, this, &TriggerRunController::OnStepDelay);
}

void TriggerRunController::SetWatching(bool on)
{
    if (on)
        m_watchdog.start();
    else
        m_watchdog.stop();
}

// A sequence mode with an empty step list counts as no sequence.
bool TriggerRunController::SequenceActive() const
{
    return m_target.SequenceMode() != 0 && !m_target.SequenceSteps().empty();
}

// A step with exposure 0 takes over the nearest earlier one that is set. With 100, 0, 0, 50, step
// 2 gives 100, and step 9 is cut to the last step and gives 50. The result is 0 if nothing is set
// up to that step.
std::uint32_t TriggerRunController::StepExposure(const std::vector<SequenceStep>& steps, unsigned step)
{
    if (steps.empty())
        return 0;
    for (int i = int(std::min<std::size_t>(step, steps.size() - 1)); i >= 0; --i)
        if (steps[std::size_t(i)].exposure != 0)
            return steps[std::size_t(i)].exposure;
    return 0;
}

void TriggerRunController::TriggerOnce()
{
    // Noted before the trigger goes out, because the watchdog measures its waiting time from here.
    m_startTick = Now();
    m_target.Trigger(1);
}

bool TriggerRunController::StartRun(TriggerRun run)
{
    std::uint32_t exposure = 0;
    int gain = 0;
    // Sequence mode 2 does not read the edits; exposure and gain stay 0 and BeginRun does not use
    // them. If the edits are refused, nothing has changed yet and no run starts.
    if (m_target.SequenceMode() != 2 && !m_target.ReadRunEdits(exposure, gain))
        return false;
    BeginRun(run, exposure, gain);
    return true;
}

void TriggerRunController::BeginRun(TriggerRun run, std::uint32_t exposure, int gain)
{
    TriggerRunState() = run;
    emit runStarted(run);
    emit controlsChanged();
    emit frameRateChanged();
    m_target.PutTrigger(run);
    if (m_target.SequenceMode() == 2) {
        ClearProgress();
    } else {
        m_target.ApplyRunEdits(run, exposure, gain);
        emit progressChanged(exposure, 2);
    }
}

void TriggerRunController::StopRun(TriggerRun run)
{
    // The step timer goes first, so a delay still running cannot trigger the camera after the
    // stop.
    m_stepTimer.stop();
    m_target.Trigger(0);
    TriggerRunState() = TriggerIdle;
    emit runEnded(run);
    emit controlsChanged();
    emit frameRateChanged();
    ClearProgress();
}

// True only when a new run has begun, which tells the caller to send the first trigger. The same
// button again stops its run; another button during a run does nothing, so Loop pressed during a
// burst is ignored.
bool TriggerRunController::ToggleRun(TriggerRun run)
{
    if (!m_target.HasCamera() || !SoftwareAllowed())
        return false;
    if (TriggerRunState() == run) {
        StopRun(run);
        return false;
    }
    return TriggerRunState() == TriggerIdle && StartRun(run);
}

void TriggerRunController::OnSingle()
{
    if (ToggleRun(TriggerSingle))
        TriggerOnce();
}

void TriggerRunController::OnLoop()
{
    if (!ToggleRun(TriggerLoop))
        return;
    // In the first case each further trigger is sent by OnTriggerEvent after a frame. In the
    // second, one continuous command covers the whole run.
    if (SequenceActive() || m_target.NeedsSingleTriggers())
        TriggerOnce();
    else
        m_target.Trigger(kContinuous);
}

// With start false the burst is only prepared: count and values are set, but the run state stays
// as it is and no trigger is sent.
void TriggerRunController::StartBurst(bool start)
{
    if (!m_target.HasCamera() || TriggerMode() == 0)
        return;
    if (TriggerRunState() == TriggerBurst && SoftwareAllowed()) {
        StopRun(TriggerBurst);
        return;
    }
    // A software burst needs the idle state, so it cannot push out a single or loop run. Trigger
    // mode 2 passes here whatever the run state.
    if (!((SoftwareAllowed() && TriggerRunState() == TriggerIdle) || TriggerMode() == 2))
        return;
    std::uint32_t exposure = 0;
    int gain = 0;
    if (m_target.SequenceMode() != 2 && !m_target.ReadRunEdits(exposure, gain))
        return;
    unsigned count = 0;
    if (!m_target.PrepareBurst(exposure, gain, count))
        return;
    m_burstCount = std::uint16_t(count);
    if (start && SoftwareAllowed()) {
        TriggerRunState() = TriggerBurst;
        emit runStarted(TriggerBurst);
    }
    emit controlsChanged();
    m_target.SetBurst(count, 0);
    m_target.PutTrigger(TriggerRunState());
    // Must be zero before the first step, since StartNextSequenceStep picks the step from it.
    m_burstDone = 0;
    emit frameRateChanged();
    // In this mode each step brings its own values, so the edits are not applied and the first
    // trigger comes from the step itself.
    if (SoftwareAllowed() && m_target.SequenceMode() == 1) {
        if (start)
            StartNextSequenceStep();
        return;
    }
    if (m_target.SequenceMode() == 2) {
        ClearProgress();
    } else {
        if (SoftwareAllowed())
            emit progressChanged(exposure, 2);
        else
            ClearProgress();
        m_target.ApplyRunEdits(TriggerBurst, exposure, gain);
    }
    if (start && SoftwareAllowed()) {
        m_startTick = Now();
        emit progressChanged(m_target.TriggerExposure(), 2);
        m_target.Trigger(1);
    }
}

void TriggerRunController::StartNextSequenceStep()
{
    const std::vector<SequenceStep> steps = m_target.SequenceSteps();
    if (SoftwareAllowed() && m_target.SequenceMode() == 1 && !steps.empty()) {
        // The steps repeat when the burst is longer than the list: 7 frames over 3 steps run 0, 1,
        // 2, 0, 1, 2, 0.
        const unsigned step = m_burstDone % steps.size();
        const std::uint32_t delay = steps[step].delay;
        if (delay > 0) {
            m_stepTimer.start(int(delay));
            emit progressChanged(delay, 3);
        } else {
            ApplySequenceStep(step);
        }
        return;
    }
    emit progressChanged(m_target.TriggerExposure(), 2);
    TriggerOnce();
}

void TriggerRunController::ApplySequenceStep(unsigned step)
{
    const std::vector<SequenceStep> steps = m_target.SequenceSteps();
    // Checked again because the camera or the step list may have changed while the delay ran.
    if (!m_target.HasCamera() || step >= steps.size())
        return;
    emit progressChanged(StepExposure(steps, step), 2);
    // The values must reach the camera before the trigger that is to use them.
    m_target.ApplyStepValues(steps[step]);
    TriggerOnce();
}

void TriggerRunController::OnStepDelay()
{
    ClearProgress();
    m_stepTimer.stop();
    const std::size_t n = m_target.SequenceSteps().size();
    // The run may have ended, or the sequence changed, during the delay. The test for n also keeps
    // the modulo from dividing by zero.
    if (TriggerRunState() == TriggerBurst && SoftwareAllowed() && m_burstDone < m_burstCount &&
        m_target.SequenceMode() == 1 && n > 0)
        ApplySequenceStep(unsigned(m_burstDone % n));
}

void TriggerRunController::OnTriggerEvent(bool frame)
{
    if (!m_target.HasCamera())
        return;
    if (!frame) {
        // The camera reports a trigger that brought no frame: trigger again.
        if (!SoftwareAllowed() || !m_target.HasAnyTrigger())
            return;
        const int run = TriggerRunState();
        // A retry does not advance m_burstDone, so a burst still delivers its full number of
        // frames. A loop under the continuous command needs no retry from here.
        const bool again = run == TriggerSingle ||
                           ((run == TriggerLoop || run == TriggerRecording) &&
                            (SequenceActive() || m_target.NeedsSingleTriggers())) ||
                           (run == TriggerBurst && m_burstDone < m_burstCount);
        if (again) {
            emit progressChanged(m_target.TriggerExposure(), 2);
            m_target.Trigger(1);
        }
        return;
    }
    switch (TriggerRunState()) {
    case TriggerIdle:
        // An external trigger's frame counts toward the camera's own burst.
        if (TriggerMode() == 2 && m_burstCount != 0) {
            ++m_burstDone;
            // Tested for equality, so frames beyond the burst do not announce its end again.
            if (m_burstDone == m_burstCount)
                emit frameRateChanged();
        }
        break;
    case TriggerSingle:
        // Idle is set before the signals, so a slot that reads the state sees the run as over.
        TriggerRunState() = TriggerIdle;
        emit controlsChanged();
        ClearProgress();
        emit runEnded(TriggerSingle);
        emit frameRateChanged();
        break;
    case TriggerLoop:
    case TriggerRecording:
        if (LiveStatus().exposureMode == 1 && LiveStatus().exposureTotal != 0)
            emit progressChanged(m_target.TriggerExposure(), 2);
        if (!SequenceActive() && !m_target.NeedsSingleTriggers())
            break;
        TriggerOnce();
        break;
    case TriggerBurst:
        ++m_burstDone;
        m_target.SetBurst(m_burstCount, m_burstDone);
        if (m_burstDone >= m_burstCount) {
            TriggerRunState() = TriggerIdle;
            emit controlsChanged();
            ClearProgress();
            emit runEnded(TriggerBurst);
            emit frameRateChanged();
            // Sent last, when the state is idle and the other signals are out.
            emit burstDone();
        } else {
            emit frameRateChanged();
            StartNextSequenceStep();
        }
        break;
    default:
        break;
    }
}

void TriggerRunController::OnWatchdog()
{
    if (!m_target.HasCamera() || !m_target.IsCurrentGroup() || !m_target.HasAnyTrigger() || !SoftwareAllowed())
        return;
    const int run = TriggerRunState();
    // A burst stepping through a sequence is left out: m_startTick stands still during a step's
    // delay, and a long delay would look like a missing frame.
    const bool watch = ((run >= TriggerSingle && run <= TriggerRecording) &&
                        (SequenceActive() || m_target.NeedsSingleTriggers())) ||
                       (run == TriggerBurst && m_burstDone < m_burstCount && !SequenceActive());
    if (!watch)
        return;
    unsigned percent = 102, extra = 4000, minimum = 8000;
    m_target.TriggerTimeout(percent, extra, minimum);
    const std::uint64_t allowed = TriggerAllowedMs(m_target.TriggerExposure(), percent, extra, minimum);
    const std::uint64_t now = Now();
    // A clock that went back (a test's, or a restarted run) is no reason to fire.
    if (now < m_startTick || now - m_startTick <= allowed)
        return;
    emit progressChanged(m_target.TriggerExposure(), 2);
    // Restarts the waiting time, so the next retry comes after the full allowance and not at the
    // next 500 ms check.
    m_startTick = now;
    m_target.Trigger(1);
}
