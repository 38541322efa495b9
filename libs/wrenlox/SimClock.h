#pragma once
// The time a simulated camera lives by. The camera reads it for what follows the
// passing of time (the sensor's temperature, a guide pulse's end, the frames' time
// stamps and the moving scene); a test hands in a ManualClock to move time on at
// will instead of waiting for it. The stream thread still paces its frames in
// real time: a thread cannot sleep on a clock that someone else moves.

#include <atomic>
#include <chrono>
#include <memory>

namespace wrenlox {

class SimClock
{
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~SimClock() = default;
    virtual time_point now() const = 0;

    // The machine's steady clock, shared by every camera that is given no other.
    static std::shared_ptr<const SimClock> steady();
};

// Stands still until advanced; any thread may read it while another advances it.
class ManualClock final : public SimClock
{
public:
    explicit ManualClock(time_point start = std::chrono::steady_clock::now());
    time_point now() const override;
    void advance(duration by);

private:
    std::atomic<duration::rep> m_ticks;
};

} // namespace wrenlox
