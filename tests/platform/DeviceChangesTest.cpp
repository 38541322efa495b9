// The rescans after device changes, on a clock of the test's own: each event gives
// one rescan per timer of its set at the timer's period, and bursts are not lost.

#include "platform/DeviceChanges.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Timers on a simulated clock: Run fires every due tick in time order.
class FakeTimers final : public TimerHost
{
public:
    void StartTimer(int id, int milliseconds) override { m_timers[id] = {milliseconds, now + milliseconds}; }
    void KillTimer(int id) override { m_timers.erase(id); }

    void Run(DeviceChangeTimers& timers, int until)
    {
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (next == m_timers.end() || it->second.due < next->second.due)
                    next = it;
            if (next == m_timers.end() || next->second.due > until)
                break;
            now = next->second.due;
            next->second.due += next->second.period;
            timers.OnTimer(next->first);
        }
        now = until;
    }

    int now = 0;

private:
    struct Timer
    {
        int period;
        int due;
    };
    std::map<int, Timer> m_timers;
};

struct Fixture
{
    FakeTimers host;
    std::vector<int> rescans;
    DeviceChangeTimers timers{host, [this] { rescans.push_back(host.now); }};
};

TEST(DeviceChangesTest, ARemovalRescansAtThreeStaggeredTimes)
{
    for (const std::uint32_t event : {DBT_DEVICEREMOVECOMPLETE, DBT_DEVNODES_CHANGED}) {
        Fixture f;
        f.timers.OnDeviceChange(event);
        f.host.Run(f.timers, 10000);
        EXPECT_EQ(f.rescans, (std::vector<int>{300, 600, 1200}));
        for (int id = 1164; id <= 1168; ++id)
            EXPECT_EQ(f.timers.PendingCount(id), 0);
    }
}

TEST(DeviceChangesTest, TwoQuickRemovalsGiveSixRescans)
{
    Fixture f;
    f.timers.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    f.host.Run(f.timers, 100);
    f.timers.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(f.timers.PendingCount(1165), 2);
    f.host.Run(f.timers, 10000);
    // Each timer keeps its period and fires once per event.
    EXPECT_EQ(f.rescans, (std::vector<int>{300, 600, 600, 1200, 1200, 2400}));
}

TEST(DeviceChangesTest, AnArrivalRescansOnceAndOtherEventsNever)
{
    Fixture f;
    f.timers.OnDeviceChange(DBT_DEVICEARRIVAL);
    f.timers.OnDeviceChange(0x8001); // a query, not a change
    f.host.Run(f.timers, 10000);
    EXPECT_EQ(f.rescans, (std::vector<int>{500}));
    EXPECT_FALSE(f.timers.OnTimer(1));
}

TEST(DeviceChangesTest, UdevActionsMapToDeviceEvents)
{
    EXPECT_EQ(DeviceWatcher::EventOfAction("add"), DBT_DEVICEARRIVAL);
    EXPECT_EQ(DeviceWatcher::EventOfAction("remove"), DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(DeviceWatcher::EventOfAction("change"), DBT_DEVNODES_CHANGED);
    EXPECT_EQ(DeviceWatcher::EventOfAction("bind"), 0u);
    EXPECT_EQ(DeviceWatcher::EventOfAction(nullptr), 0u);
}

} // namespace
