/*
 * Stateless rules that turn model flags, capture state and typed levels into what the sample
 * format and histogram controls offer or show. Two ladders of flag tests give the raw depth and
 * its option value, and RadioOfPixelFormat leads such a value back to a radio. The level functions
 * edit or summarise a Levels record that the caller owns, keeping low at or below high in the
 * channels they write.
 */
#include "camera/SampleFormatRules.h"

#include "libs/camsdk/CameraModel.h"

#include <algorithm>

namespace sf {

using namespace camsdk;

int SensorDepth(std::uint64_t flags)
{
    const int depth = HighBitRawDepth(flags);
    return depth != 0 ? depth : 16;
}

int HighBitRawDepth(std::uint64_t flags)
{
    if (flags & kModelFlagRaw10)
        return 10;
    if (flags & (kModelFlagRaw12 | kModelFlagRaw12Alt))
        return 12;
    if (flags & kModelFlagRaw14)
        return 14;
    if (flags & kModelFlagRaw16)
        return 16;
    return 0;
}

int HighBitRawOption(std::uint64_t flags)
{
    if (flags & kModelFlagRaw10)
        return 1;
    if (flags & kModelFlagRaw12)
        return 2;
    if (flags & kModelFlagRaw14)
        return 3;
    if (flags & kModelFlagRaw16)
        return 4;
    if (flags & kModelFlagRaw12Alt)
        return 10;
    return -1;
}

PixelRadio RadioOfPixelFormat(int value)
{
    // The values HighBitRawOption returns for a raw format (1 to 4 and 10) land on the high-bit
    // radio; an unlisted value selects no radio.
    switch (value) {
    case 0: return PixelRadio::Raw8;
    case 1: case 2: case 3: case 4: case 10: case 0x4000: case 0x8000: return PixelRadio::HighBitRaw;
    case 5: return PixelRadio::Yuv411;
    case 6: return PixelRadio::Yuv422;
    case 8: return PixelRadio::Rgb888;
    default: return PixelRadio::None;
    }
}

std::array<bool, 4> RotationEnables(std::uint8_t triggerRunState, std::uint32_t busyBits, int rotation)
{
    if (triggerRunState != 0)
        return {false, false, false, false};
    // At rotation 90 upright is false and the result is {false, true, false, true}, so 90 and 270
    // stay open.
    if (busyBits & kRotationBusyBits) {
        // A busy capture keeps its image size: only the angles of the same shape.
        const bool upright = rotation == 0 || rotation == 180;
        return {upright, !upright, upright, !upright};
    }
    return {true, true, true, true};
}

int RotationIndex(int degrees)
{
    switch (degrees) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return -1;
    }
}

bool ApplyLevelEdit(Levels& levels, int channel, bool low, unsigned value)
{
    const Levels before = levels;
    const auto level = std::uint16_t(std::min(value, 255u));
    if (channel >= 0 && channel < 4) {
        (low ? levels.low : levels.high)[channel] = level;
        // A low typed past the high swaps the two: with 10..200, a low of 220 gives 200..220.
        if (levels.low[channel] > levels.high[channel])
            std::swap(levels.low[channel], levels.high[channel]);
    } else if (channel == kAllColours) {
        // The end that was not typed comes from the widest colour range, so one edit gives the
        // three colours the same range; grey, index 3, is left alone.
        std::uint16_t l = low ? level : std::min({levels.low[0], levels.low[1], levels.low[2]});
        std::uint16_t h = low ? std::max({levels.high[0], levels.high[1], levels.high[2]}) : level;
        if (l > h)
            std::swap(l, h);
        for (int c = 0; c < 3; ++c) {
            levels.low[c] = l;
            levels.high[c] = h;
        }
    }
    return !(levels == before);
}

std::pair<unsigned, unsigned> ShowLevels(const Levels& levels, int channel)
{
    // Tested before the bounds check, since channel 4 has no entry in the arrays.
    if (channel == kAllColours)
        return {std::min({levels.low[0], levels.low[1], levels.low[2]}),
                std::max({levels.high[0], levels.high[1], levels.high[2]})};
    if (channel < 0 || channel > 3)
        return {0, 255};
    return {levels.low[channel], levels.high[channel]};
}

std::uint32_t PackSamLevels(const std::array<std::uint16_t, 4>& levels)
{
    // Levels {1, 2, 3, 4} pack to 0x04030201; bits above the low eight are dropped.
    std::uint32_t value = 0;
    for (int c = 0; c < 4; ++c)
        value |= std::uint32_t(levels[c] & 0xFF) << (8 * c);
    return value;
}

std::array<std::uint16_t, 4> UnpackSamLevels(std::uint32_t value)
{
    std::array<std::uint16_t, 4> levels{};
    for (int c = 0; c < 4; ++c)
        levels[c] = std::uint16_t((value >> (8 * c)) & 0xFF);
    return levels;
}

} // namespace sf
