/*
 * Converts 8-bit RGB to and from CMYK, HLS and HSI, and shifts bright or dark pixels by an offset.
 * Hue is in degrees, the other HLS and HSI values are fractions of 1, and a hue of -1 marks a grey
 * without hue. Results on the way back to RGB are rounded and pass through ClampToByte.
 */
#include "imaging/ColorModels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kDegreesPerRadian = 57.29577951308238;

// Cuts off the fraction, so callers that want rounding add 0.5 first.
std::uint8_t ClampToByte(double v)
{
    if (!(v > 0)) // also NaN, which no comparison clamps
        return 0;
    return std::uint8_t(std::min(v, 255.0));
}

std::uint8_t ClampToByte(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Each channel is clamped by itself, so a shift can change the tint: 250, 240, 200 plus 20 gives
// 255, 255, 220.
void OffsetRgb(int offset, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    red = ClampToByte(red + offset);
    green = ClampToByte(green + offset);
    blue = ClampToByte(blue + offset);
}

} // namespace

void RgbToCmyk(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
               std::uint8_t& cyan, std::uint8_t& magenta, std::uint8_t& yellow, std::uint8_t& black)
{
    // Black is the distance of the largest channel from 255, so the three subtractions below can't
    // go under zero. For 200, 100, 50: black 55, cyan 0, magenta 100, yellow 150.
    black = std::uint8_t(255 - std::max({red, green, blue}));
    cyan = std::uint8_t(255 - red - black);
    magenta = std::uint8_t(255 - green - black);
    yellow = std::uint8_t(255 - blue - black);
}

void ConvertRgbToHls(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     double& hue, double& lightness, double& saturation)
{
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    lightness = (mx + mn) * 0.5;
    // Grey leaves here, before the divisions by d, which would be zero.
    if (mx == mn) {
        saturation = 0;
        hue = -1;
        return;
    }
    const double d = mx - mn;
    saturation = lightness < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel picks the sector: red around 0, green around 120, blue around 240
    // degrees. Red with more blue than green comes out negative and is wrapped: 255, 0, 128 gives
    // about -30, so 330.
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = 2 + (b - r) / d;
    else
        hue = 4 + (r - g) / d;
    hue *= 60;
    if (hue < 0)
        hue += 360;
    else if (hue > 360)
        hue -= 360;
}

// One channel as a trapezoid over the hue: rising to 60, flat at m2 to 180, falling to 240, then
// flat at m1. A single wrap is enough for hues from 0 to 360 shifted by 120 either way.
double HlsChannel(double m1, double m2, double hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    double v;
    if (hue < 60)
        v = m1 + (m2 - m1) * hue / 60;
    else if (hue < 180)
        v = m2;
    else if (hue < 240)
        v = m1 + (m2 - m1) * (240 - hue) / 60;
    else
        v = m1;
    return std::trunc(v * 255 + 0.5);
}

void ConvertHlsToRgb(double hue, double lightness, double saturation,
                     std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    if (saturation == 0) {
        red = green = blue = ClampToByte(std::trunc(lightness * 255 + 0.5));
        return;
    }
    const double m2 = lightness <= 0.5 ? lightness * (1 + saturation)
                                       : lightness + saturation - lightness * saturation;
    const double m1 = 2 * lightness - m2;
    // The channels read the same curve 120 degrees apart. Hue 0, lightness 0.5, saturation 1 gives
    // m2 = 1 and m1 = 0, hence 255, 0, 0.
    red = ClampToByte(HlsChannel(m1, m2, hue + 120));
    green = ClampToByte(HlsChannel(m1, m2, hue));
    blue = ClampToByte(HlsChannel(m1, m2, hue - 120));
}

void RgbToHsi(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
              double& hue, double& saturation, double& intensity)
{
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double sum = r + g + b;
    intensity = sum / 3;
    const double mn = std::min({r, g, b});
    // The threshold keeps black from dividing by a zero sum.
    saturation = intensity < 0.00001 ? 0 : 1 - 3 * mn / sum;
    // With equal channels the root below would be zero, so greys return first.
    if (mn == std::max({r, g, b})) {
        saturation = 0;
        hue = -1;
        return;
    }
    const double q = 0.5 * ((r - g) + (r - b)) / std::sqrt((r - g) * (r - g) + (g - b) * (r - b));
    // Rounding can push q slightly past 1 or -1, where acos gives NaN.
    const double theta = q > 1 ? 0 : q < -1 ? kPi : std::acos(q);
    hue = theta * kDegreesPerRadian;
    // acos covers only 0 to 180 degrees; more blue than green means the other half of the circle.
    if (b > g)
        hue = 360 - hue;
}

void HsiToRgb(double hue, double saturation, double intensity,
              std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    if (saturation == 0) {
        if (hue == -1)
            red = green = blue = ClampToByte(std::trunc(intensity * 255 + 0.5));
        return;
    }
    if (hue > 360)
        hue -= 360;
    if (hue < 0)
        hue += 360;
    const double sixty = 60 / kDegreesPerRadian;
    // The share of the sector's leading channel. The three shares add up to 1, so the last one is
    // found by subtraction.
    const auto c = [saturation, sixty](double degrees) {
        const double x = degrees / kDegreesPerRadian;
        return (1 + saturation * std::cos(x) / std::cos(sixty - x)) / 3;
    };
    const double t = (1 - saturation) / 3;
    double r, g, b;
    if (hue > 0 && hue <= 120) {
        b = t;
        r = c(hue);
        g = 1 - (r + b);
    } else if (hue > 120 && hue <= 240) {
        r = t;
        g = c(hue - 120);
        b = 1 - (r + g);
    } else {
        g = t;
        b = c(hue - 240);
        r = 1 - (g + b);
    }
    double k = 3 * intensity;
    const double mx = std::max({r, g, b});
    // If the largest channel would pass full scale, all three are scaled down together, which
    // keeps their ratio. Hue 0, saturation 1, intensity 1 gives k = 1 instead of 3, hence 255, 0,
    // 0.
    if (3 * intensity * mx > 1)
        k = 1 / mx;
    red = ClampToByte(std::trunc(r * 255 * k + 0.5));
    green = ClampToByte(std::trunc(g * 255 * k + 0.5));
    blue = ClampToByte(std::trunc(b * 255 * k + 0.5));
}

void OffsetBrightRgb(int offset, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    // A sum over 510 is an average above 170; exactly 170, 170, 170 stays unchanged.
    if (red + green + blue > 510)
        OffsetRgb(offset, red, green, blue);
}

void OffsetDarkRgb(int offset, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    // The counterpart for averages below 85, again with the limit itself left out.
    if (red + green + blue < 255)
        OffsetRgb(offset, red, green, blue);
}
