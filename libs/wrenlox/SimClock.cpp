/*
 * Gives simulated cameras their time, either from the machine's steady clock or from a tick count
 * moved by hand.
 */
#include "libs/wrenlox/SimClock.h"

namespace wrenlox {

namespace {

class SteadyClock final : public SimClock
{
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace

std::shared_ptr<const SimClock> SimClock::steady()
{
    // Created on first use; the language makes this initialisation thread-safe.
    static const auto clock = std::make_shared<const SteadyClock>();
    return clock;
}

ManualClock::ManualClock(time_point start)
    : m_ticks(start.time_since_epoch().count())
{
}

SimClock::time_point ManualClock::now() const
{
    return time_point(duration(m_ticks.load()));
}

void ManualClock::advance(duration by)
{
    // An atomic addition, so simultaneous advances are all counted.
    m_ticks += by.count();
}

} // namespace wrenlox
