#pragma once
// The interval of a held repeat button after its first repeat: one keyboard
// repeat at the desktop's rate, kept between the slowest and the fastest rate a
// keyboard offers (400 and 29 ms); 250 ms when the rate is unknown (0 or less).

#include <algorithm>

constexpr int RepeatIntervalMs(int ratePerSecond)
{
    return ratePerSecond <= 0 ? 250 : std::clamp(1000 / ratePerSecond, 29, 400);
}

// The delay before a held repeat button's first repeat.
constexpr int kRepeatFirstDelayMs = 1000;
