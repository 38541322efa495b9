#pragma once
// The colours of a gradient between two colours, run in hue, lightness and
// saturation: each of the three advances by an equal step per column (or table
// entry) and is held to its range (hue 0..360, the others 0..1). Hue runs as a plain
// number, not around the colour circle: from 350 to 10 it passes every hue. Pure
// red, which the conversion names 360, starts and ends a gradient as hue 0.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <vector>

struct GradientColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const GradientColor&) const = default;
};

// `count` colours from `first` to `last` (count ≥ 1).
std::vector<GradientColor> GradientColors(GradientColor first, GradientColor last, int count);

// The colour table of a gradient: always 256 entries (blue, green, red, 0); the
// first n = count (256 for 0, at most 256) hold the gradient, the rest stay 0.
std::vector<RGBQUAD> GradientPalette(GradientColor first, GradientColor last, int count);
