/*
 * Turns udev actions into device-change events, and events into rescans spread over time. The
 * watcher maps each action to an event and emits it; the timers raise a pending count per timer id
 * in OnDeviceChange and work it off in OnTimer. Nothing here joins the two, so their owner must
 * pass the signal on and feed the host's ticks to OnTimer.
 */
#include "platform/DeviceChanges.h"

#include <QSocketNotifier>

#include <cstring>

#include <libudev.h>

namespace {

constexpr int kArrivalInterval = 500;
struct TimerPeriod
{
    int id;
    int milliseconds;
};
constexpr TimerPeriod kRemovalTimers[] = {{1164, 300}, {1165, 600}, {1166, 1200}};

} // namespace

DeviceChangeTimers::DeviceChangeTimers(TimerHost& host, std::function<void()> rescan)
    : m_host(host), m_rescan(std::move(rescan))
{
}

void DeviceChangeTimers::Add(int id, int milliseconds)
{
    // Ids index the counts from 1164, so 1168 takes slot 4, the last. Only a count leaving zero
    // starts the timer: a second removal 100 ms after the first leaves 1164 on its running 300 ms
    // period with count 2.
    int& count = m_counts[std::size_t(id - kFirstTimerId)];
    if (count++ <= 0)
        m_host.StartTimer(id, milliseconds);
}

void DeviceChangeTimers::OnDeviceChange(std::uint32_t event)
{
    if (event == DBT_DEVICEARRIVAL) {
        Add(kArrivalTimerId, kArrivalInterval);
    } else if (event == DBT_DEVICEREMOVECOMPLETE || event == DBT_DEVNODES_CHANGED) {
        for (const TimerPeriod& t : kRemovalTimers)
            Add(t.id, t.milliseconds);
    }
}

bool DeviceChangeTimers::OnTimer(int id)
{
    if (id < kFirstTimerId || id > kArrivalTimerId)
        return false;
    if (m_rescan)
        m_rescan();
    // Taken off after the rescan, so an event arriving during it finds the count above zero and
    // the timer keeps running. A tick at count 0 still rescans, and -1 is put back to 0.
    int& count = m_counts[std::size_t(id - kFirstTimerId)];
    if (--count <= 0) {
        count = 0;
        m_host.KillTimer(id);
    }
    return true;
}

int DeviceChangeTimers::PendingCount(int id) const
{
    return id >= kFirstTimerId && id <= kArrivalTimerId ? m_counts[std::size_t(id - kFirstTimerId)] : 0;
}

struct DeviceWatcher::Monitor
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Monitor()
    {
        // The notifier goes first because it watches the descriptor that belongs to the monitor.
        notifier.reset();
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent), m_monitor(std::make_unique<Monitor>())
{
    Monitor& m = *m_monitor;
    m.context = udev_new();
    if (!m.context)
        return;
    m.monitor = udev_monitor_new_from_netlink(m.context, "udev");
    if (!m.monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(m.monitor, "video4linux", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(m.monitor, "usb", nullptr);
    if (udev_monitor_enable_receiving(m.monitor) < 0) {
        udev_monitor_unref(m.monitor);
        m.monitor = nullptr;
        return;
    }
    m.notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m.monitor), QSocketNotifier::Read);
    connect(m.notifier.get(), &QSocketNotifier::activated, this, [this] {
        while (udev_device* device = udev_monitor_receive_device(m_monitor->monitor)) {
            // The action string belongs to the device, so it is translated before the unref.
            const std::uint32_t event = EventOfAction(udev_device_get_action(device));
            udev_device_unref(device);
            if (event)
                emit deviceChanged(event);
        }
    });
}

DeviceWatcher::~DeviceWatcher() = default;

// The notifier is made last, so it exists only when receiving was enabled.
bool DeviceWatcher::IsWatching() const { return m_monitor->notifier != nullptr; }

std::uint32_t DeviceWatcher::EventOfAction(const char* action)
{
    if (!action)
        return 0;
    if (std::strcmp(action, "add") == 0)
        return DBT_DEVICEARRIVAL;
    if (std::strcmp(action, "remove") == 0)
        return DBT_DEVICEREMOVECOMPLETE;
    if (std::strcmp(action, "change") == 0)
        return DBT_DEVNODES_CHANGED;
    return 0;
}
