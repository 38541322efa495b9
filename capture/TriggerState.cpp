/*
 * Decides from the shared trigger values whether an arriving frame answers a trigger, and works
 * out the watchdog's time limit.
 */
#include "capture/TriggerState.h"

#include "core/StartupValues.h"

#include <algorithm>
#include <chrono>

bool MagicSwitch() { return SeveralInstancesSwitchOn(); }

bool IsWaitingForTrigger()
{
    const std::uint8_t mode = TriggerMode(), run = TriggerRunState();
    return (mode == 2 && run == TriggerIdle) || (run == TriggerBurst && (mode == 1 || TriggerMix() != 0));
}

std::uint64_t TriggerNow()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t TriggerAllowedMs(std::uint32_t exposureUs, std::uint32_t percent, std::uint32_t extraMs,
                               std::uint32_t minimumMs)
{
    const std::uint64_t t = exposureUs;
    // Summed in microseconds, then cut to milliseconds: 150 percent of 200000 us plus 100 ms gives
    // 400, while a minimum of 500 makes the plain form 700, which wins.
    const std::uint64_t scaled = (std::uint64_t(percent) * t / 100 + std::uint64_t(extraMs) * 1000) / 1000;
    const std::uint64_t plain = t / 1000 + minimumMs;
    return std::max(scaled, plain);
}
