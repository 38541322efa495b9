#pragma once

// What a camera group reads from its pane, held by the test, and a timer host
// whose timers the test fires by hand.

#include "camera/CameraState.h"
#include "core/StartupSettings.h"
#include "platform/DeviceChanges.h"

#include <cstdint>
#include <map>

class ManualTimers final : public TimerHost
{
public:
    void StartTimer(int id, int milliseconds) override { running[id] = milliseconds; }
    void KillTimer(int id) override { running.erase(id); }
    std::map<int, int> running;
};

struct PaneState
{
    std::int32_t kind = CameraKindNone;
    void* capture = nullptr;
    void* camera = nullptr;
    std::uint32_t busy = 0;
    std::int32_t colour = 1;
    NetDeviceRecord net{};
    CameraModelRecord model{};
    std::uint32_t bridge = 0;
    std::uint8_t format[2] = {1, 1};
    QChar decimalSeparator = u'.';
    StartupSettings settings;

    CameraState State()
    {
        CameraState s;
        s.kind = &kind;
        s.captureHandle = &capture;
        s.camera = &camera;
        s.busyBits = &busy;
        s.colour = &colour;
        s.netDevice = &net;
        s.model = &model;
        s.bridgeFlags = &bridge;
        s.formatType = format;
        s.decimalSeparator = decimalSeparator;
        s.settings = &settings;
        return s;
    }
};
