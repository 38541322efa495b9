#pragma once
// The software side of a trigger run, without a window: which run is going, the
// burst's count and frames done, the sequence steps and their delays, and the
// watchdog that triggers again when a frame does not come in time. It reaches the
// camera and the live frame through a TriggerRunTarget and tells the group what
// to show by signals. UI thread only.

#include "core/SequenceList.h"
#include "capture/TriggerState.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <vector>

// What a run reaches: the camera, the live frame's sequence and the group's edits.
class TriggerRunTarget
{
public:
    virtual ~TriggerRunTarget() = default;
    virtual bool HasCamera() const = 0;
    // The camera offers any trigger at all.
    virtual bool HasAnyTrigger() const = 0;
    // The group belongs to the attached camera's device type.
    virtual bool IsCurrentGroup() const = 0;
    // The camera takes one trigger per frame (no continuous triggering).
    virtual bool NeedsSingleTriggers() const = 0;
    virtual void TriggerTimeout(unsigned& percent, unsigned& extraMs, unsigned& minimumMs) const = 0;
    // The trigger exposure last given to the camera, in microseconds.
    virtual std::uint32_t TriggerExposure() const = 0;
    virtual void Trigger(unsigned short count) = 0;
    // Tells the capture library the run state.
    virtual void PutTrigger(int state) = 0;
    // 0 none, 1 software steps, 2 the camera's own sequencer.
    virtual int SequenceMode() const = 0;
    // The live frame's sequence steps; empty without one.
    virtual std::vector<SequenceStep> SequenceSteps() const = 0;
    // Gives the camera a step's own exposure and gain (0 keeps the current one).
    virtual void ApplyStepValues(const SequenceStep& step) = 0;
    // The live frame's burst counter.
    virtual void SetBurst(unsigned count, unsigned done) = 0;
    // Reads the time and gain edits; false (after a message) when they hold no valid values.
    virtual bool ReadRunEdits(std::uint32_t& exposure, int& gain) = 0;
    // Gives the camera the edits' time and gain as `run` starts.
    virtual void ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain) = 0;
    // Reads and checks the burst count (after the edits; the first sequence step
    // takes them); false (after a message) when the burst cannot start.
    virtual bool PrepareBurst(std::uint32_t exposure, int gain, unsigned& count) = 0;
};

class TriggerRunController : public QObject
{
    Q_OBJECT
public:
    // The continuous-trigger count (the camera triggers until told 0).
    static constexpr unsigned short kContinuous = 0xFFFF;

    explicit TriggerRunController(TriggerRunTarget& target, QObject* parent = nullptr);

    // Tests install their own clock; an empty one uses TriggerNow().
    void SetClock(TriggerClockFn clock) { m_clock = std::move(clock); }
    // When the last trigger of this group's runs was issued, in milliseconds of the
    // clock: the watchdog's reference. 64 bits of a monotonic clock, so it never
    // wraps.
    std::uint64_t StartTick() const { return m_startTick; }

    // The user's clicks: each starts its run, or stops it when it is going.
    void OnSingle();
    void OnLoop();
    // `start` false only sets the burst up (external trigger waits for the camera).
    void StartBurst(bool start);

    // Sets `run` going once its edits were read: state, captions, progress.
    bool StartRun(TriggerRun run);
    // The state part of a start whose edits were read and checked.
    void BeginRun(TriggerRun run, std::uint32_t exposure, int gain);
    // Stops the run that is going; `run` names the button whose caption returns.
    void StopRun(TriggerRun run);
    // One trigger, with the watchdog's reference set.
    void TriggerOnce();

    // A new live frame (true) or a trigger that brought no frame.
    void OnTriggerEvent(bool frame);
    // The watchdog's tick: triggers again once the allowed time has passed.
    void OnWatchdog();
    // The step delay ended.
    void OnStepDelay();
    void StartNextSequenceStep();
    void ApplySequenceStep(unsigned step);

    void SetWatching(bool on);
    void CancelStepDelay() { m_stepTimer.stop(); }

    void SetBurstCount(std::uint16_t count) { m_burstCount = count; }
    std::uint16_t BurstCount() const { return m_burstCount; }
    std::uint16_t BurstFramesDone() const { return m_burstDone; }
    const QTimer& WatchdogTimer() const { return m_watchdog; }
    const QTimer& StepTimer() const { return m_stepTimer; }

    static bool SoftwareAllowed() { return TriggerMode() == 1 || TriggerMix() != 0; }
    bool SequenceActive() const;
    // The exposure a step runs with: its own, or the last one set before it.
    static std::uint32_t StepExposure(const std::vector<SequenceStep>& steps, unsigned step);

signals:
    // `run` began: its button reads "Stop".
    void runStarted(TriggerRun run);
    // `run` ended: its button gets its caption back.
    void runEnded(TriggerRun run);
    // A burst counted its last frame.
    void burstDone();
    // `mode` 1 and 2 count microseconds, 3 milliseconds; 0 clears.
    void progressChanged(std::uint32_t time, int mode);
    void frameRateChanged();
    void controlsChanged();

private:
    // A click on Single or Loop: with a camera that takes software triggers, stops
    // `run` when it is the one going, else starts it from idle. True when it started.
    bool ToggleRun(TriggerRun run);

    std::uint64_t Now() const { return m_clock ? m_clock() : TriggerNow(); }
    void ClearProgress() { emit progressChanged(0, 0); }

    TriggerRunTarget& m_target;
    TriggerClockFn m_clock;
    std::uint64_t m_startTick = 0;
    std::uint16_t m_burstDone = 0;
    std::uint16_t m_burstCount = 1;
    QTimer m_watchdog;  // timer 1
    QTimer m_stepTimer; // timer 2
};
