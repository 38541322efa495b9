#pragma once
// Texts of the video-class exposure groups and the power-line frequency codes of
// each camera path. Pure functions, no window needed.

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

// A sam chip's time in microseconds as the bridge group shows it: "0ms",
// "0.005ms", "0.05ms", "2.5ms", "2ms" (whole milliseconds drop the fraction);
// the decimal point becomes `decimalSeparator`.
QString SamTimeText(std::uint32_t microseconds, QChar decimalSeparator);

// A video-class exposure value (log2 seconds) as milliseconds with three decimals.
QString VideoClassTimeText(int value);

// The three anti-flicker choices and the paths that carry them, each with its
// own codes.
enum class FlickerChoice { Ac50, Ac60, Dc };
enum class FlickerPath { CameraSdk, Network, Fbs, His, VideoClass };

int FlickerValue(FlickerPath path, FlickerChoice choice);
// The choice a value read from the camera stands for; none for an unknown code.
std::optional<FlickerChoice> FlickerChoiceOf(FlickerPath path, int value);

// Radio buttons of the anti-flicker groups.
constexpr int kFlickerRadio50 = 1124, kFlickerRadio60 = 1127, kFlickerRadioDc = 1121;
int FlickerRadio(FlickerChoice choice);
std::optional<FlickerChoice> FlickerChoiceOfRadio(int radioId);
