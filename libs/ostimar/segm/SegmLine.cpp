// olvo_line: a segment of a split stroke drawn straight into the image's rows.
// Only the pixels on the line are touched, so a stroke over a large image costs
// no copy of it.

#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/segm/SegmPixels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

extern "C" std::int32_t olvo_line(BITMAPINFOHEADER* image, OlvoPoint from, OlvoPoint to, std::int32_t blue,
                                  std::int32_t green, std::int32_t red)
{
    return ostimar::Guarded([&]() -> std::int32_t {
        using ostimar::PixelForm;
        ostimar::PixelLayout layout;
        if (!ostimar::ReadLayout(image, layout))
            return OSTIMAR_E_ARGUMENT;
        const auto level = [&](std::int32_t v) { return std::clamp(v, 0, layout.maxLevel); };
        const int b = level(blue), g = level(green), r = level(red);
        int bytes = 0;
        switch (layout.form) {
        case PixelForm::Grey8: bytes = 1; break;
        case PixelForm::Rgb24: bytes = 3; break;
        case PixelForm::Rgb32: bytes = 4; break;
        case PixelForm::Deep: bytes = 6; break;
        default: return OSTIMAR_E_ARGUMENT;
        }
        auto* pixels = reinterpret_cast<std::uint8_t*>(image) + layout.pixelOffset;
        // Rows counted from the bottom are the stored rows.
        cv::LineIterator line(cv::Size(layout.width, layout.height), cv::Point(from.x, from.y),
                              cv::Point(to.x, to.y), 8);
        for (int i = 0; i < line.count; ++i, ++line) {
            const cv::Point p = line.pos();
            std::uint8_t* d = pixels + layout.stride * std::size_t(p.y) + std::size_t(p.x) * std::size_t(bytes);
            switch (layout.form) {
            case PixelForm::Grey8: d[0] = std::uint8_t(ostimar::segm::GreyLevel(b, g, r)); break;
            case PixelForm::Deep: {
                const std::uint16_t samples[3] = {std::uint16_t(b), std::uint16_t(g), std::uint16_t(r)};
                std::memcpy(d, samples, sizeof samples);
                break;
            }
            default: d[0] = std::uint8_t(b), d[1] = std::uint8_t(g), d[2] = std::uint8_t(r); break;
            }
        }
        return 0;
    });
}
