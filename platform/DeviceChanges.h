#pragma once
// Device arrivals and removals, in place of the system's device-change broadcast:
// a watcher over udev's monitor (video devices and USB) gives the events, and the
// staggered rescans after each event run on timers of their own.

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The device-change events the program acts on.
constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVNODES_CHANGED = 0x0007;

// Starts and kills timers by id; a started timer calls back on every period until
// killed. The main frame gives QTimers, the tests a clock of their own.
class TimerHost
{
public:
    virtual ~TimerHost() = default;
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
};

// The rescans after device events. An arrival runs timer 1168 (500 ms); a removal
// or a change of the device tree runs timers 1164, 1165 and 1166 (300, 600 and
// 1200 ms). Each event adds one to the pending count of each timer of its set;
// every tick asks for one rescan and takes one off its count, and the timer stops
// when its count reaches 0. So every event gives one rescan per timer of its set
// and a burst of events is not lost.
class DeviceChangeTimers
{
public:
    static constexpr int kFirstTimerId = 1164;
    static constexpr int kArrivalTimerId = 1168;

    DeviceChangeTimers(TimerHost& host, std::function<void()> rescan);

    // WM_DEVICECHANGE: other events are ignored.
    void OnDeviceChange(std::uint32_t event);
    // WM_TIMER of the main frame: false for ids that are not these timers'.
    bool OnTimer(int id);
    int PendingCount(int id) const;

private:
    void Add(int id, int milliseconds);

    TimerHost& m_host;
    std::function<void()> m_rescan;
    std::array<int, 5> m_counts{};
};

// Watches udev's monitor for "video4linux" and "usb" devices and reports each as a
// device-change event: "add" as an arrival, "remove" as a removal, "change" as a
// change of the device tree. Without udev it reports nothing.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;
    bool IsWatching() const;
    // The event of a udev action, 0 for actions that are not reported.
    static std::uint32_t EventOfAction(const char* action);

signals:
    void deviceChanged(std::uint32_t event);

private:
    struct Monitor;
    std::unique_ptr<Monitor> m_monitor;
};
