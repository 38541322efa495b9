#pragma once
// One sample of a line profile: the red, green and blue values of a pixel, each
// in the scale of the image's depth (up to 65535).

#include <cstdint>

struct COLORREF16
{
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};
