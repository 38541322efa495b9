/*
 * Builds a run of colours by converting both ends to hue, lightness and saturation, adding a fixed
 * step to each component and converting every position back to RGB. The palette function takes its
 * entries from the same run and pads them to a full colour table.
 */
#include "imageui/dialogs/GradientColors.h"

#include "imaging/DibTone.h"

#include <algorithm>

namespace {

struct Hls
{
    float hue = 0;
    float lightness = 0;
    float saturation = 0;
};

Hls ToHls(GradientColor c)
{
    RgbHls color;
    color.red = c.red;
    color.green = c.green;
    color.blue = c.blue;
    RgbToHls(&color);
    return {color.hue >= 360.0f ? 0.0f : color.hue, color.lightness, color.saturation};
}

GradientColor ToRgb(const Hls& h)
{
    RgbHls color;
    color.hue = h.hue;
    color.lightness = h.lightness;
    color.saturation = h.saturation;
    HlsToRgb(&color);
    return {color.red, color.green, color.blue};
}

} // namespace

std::vector<GradientColor> GradientColors(GradientColor first, GradientColor last, int count)
{
    std::vector<GradientColor> colors;
    if (count < 1)
        return colors;
    colors.reserve(std::size_t(count));
    Hls current = ToHls(first);
    const Hls end = ToHls(last);
    // A single colour divides by 1 instead of 0 and yields just the first colour. For hues 0 and
    // 240 and five colours, steps is 4 and the hue advances by 60: 0, 60, 120, 180, 240.
    const float steps = count > 1 ? float(count - 1) : 1.0f;
    const Hls step{(end.hue - current.hue) / steps, (end.lightness - current.lightness) / steps,
                   (end.saturation - current.saturation) / steps};
    for (int i = 0; i < count; ++i) {
        colors.push_back(ToRgb(current));
        // The clamp absorbs float rounding, so the added-up steps cannot carry a component past
        // its range before the next conversion.
        current.hue = std::clamp(current.hue + step.hue, 0.0f, 360.0f);
        current.lightness = std::clamp(current.lightness + step.lightness, 0.0f, 1.0f);
        current.saturation = std::clamp(current.saturation + step.saturation, 0.0f, 1.0f);
    }
    return colors;
}

std::vector<RGBQUAD> GradientPalette(GradientColor first, GradientColor last, int count)
{
    std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
    // The table has 256 entries: a larger count must not run past them.
    const int n = count <= 0 ? 256 : std::min(count, 256);
    const std::vector<GradientColor> colors = GradientColors(first, last, n);
    for (std::size_t i = 0; i < colors.size(); ++i)
        table[i] = RGBQUAD{colors[i].blue, colors[i].green, colors[i].red, 0};
    return table;
}
