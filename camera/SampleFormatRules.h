#pragma once
// How a camera delivers its samples, as rules without windows: the sensor depth
// and the pixel-format values of the model flags, the rotation choices that the
// capture state leaves open, and the level range edits of the histogram group.

#include <array>
#include <cstdint>
#include <utility>

namespace sf {

// The depth the bit-depth group offers besides 8: 10, 12 (either 12-bit flag),
// 14, else 16.
int SensorDepth(std::uint64_t modelFlags);

// The pixel-format radios, in the order of their template.
enum class PixelRadio { Raw8, HighBitRaw, Yuv411, Yuv422, Rgb888, None };

// The depth of the high-bit RAW radio's label: the first of the 10-, 12- (either
// flag), 14- and 16-bit flags that is set; 0 when none is.
int HighBitRawDepth(std::uint64_t modelFlags);
// Option 26 of the high-bit RAW radio: 1, 2, 3 or 4, or 10 for a sensor marked
// only by the second 12-bit flag; -1 when the sensor has no high-bit format.
int HighBitRawOption(std::uint64_t modelFlags);
// The radio that an option-26 read-back selects.
PixelRadio RadioOfPixelFormat(int value);

// Busy bits whose change re-decides the rotation choices, and those during which
// only the angles that keep the image size may be chosen.
constexpr std::uint32_t kRotationWatchedBits = 0xE97;
constexpr std::uint32_t kRotationBusyBits = 0xE15;
// Which of 0, 90, 180, 270 degrees may be chosen.
std::array<bool, 4> RotationEnables(std::uint8_t triggerRunState, std::uint32_t busyBits, int rotation);
// The radio of a rotation (0 to 3), -1 for any other value.
int RotationIndex(int degrees);

// The camera's level range: blue, green, red, then grey.
struct Levels
{
    std::array<std::uint16_t, 4> low{0, 0, 0, 0};
    std::array<std::uint16_t, 4> high{255, 255, 255, 255};
    bool operator==(const Levels&) const = default;
};
// Channel 4 edits the three colour channels at once.
constexpr int kAllColours = 4;

// A typed level (clamped to 0..255) for one channel or for channel 4. Returns
// true when any level changed.
bool ApplyLevelEdit(Levels& levels, int channel, bool low, unsigned value);
// The low and high level shown for a channel: channel 4 shows the smallest colour
// low and the largest colour high.
std::pair<unsigned, unsigned> ShowLevels(const Levels& levels, int channel);

// A sam bridge value holding one level per channel, channel 0 in the lowest byte.
std::uint32_t PackSamLevels(const std::array<std::uint16_t, 4>& levels);
std::array<std::uint16_t, 4> UnpackSamLevels(std::uint32_t value);

} // namespace sf
