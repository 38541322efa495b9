#include "libs/velcor/core/DisplayImage.h"

#include "libs/velcor/core/RowBands.h"

#include <algorithm>
#include <vector>

namespace velcor {

QImage RenderDisplayImage(const VideoFrame& frame, const QRect& source, const QRect& destination,
                          const QRect& visible)
{
    const QRect area = visible.intersected(destination);
    if (area.isEmpty() || source.isEmpty() || destination.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Column and row maps: target offset -> source pixel, so that an integer ratio
    // takes every n-th pixel from the first.
    std::vector<int> columns(std::size_t(area.width()));
    const std::int64_t sw = source.width(), dw = destination.width();
    for (int x = 0; x < area.width(); ++x) {
        const std::int64_t dx = area.left() + x - destination.left();
        const int sx = source.left() + int(dx * sw / dw);
        columns[std::size_t(x)] = std::clamp(sx, 0, frame.Width() - 1);
    }
    const std::int64_t sh = source.height(), dh = destination.height();
    const bool wide = frame.BitsPerChannel() == 16;
    // Bands of the viewport's rows: each reads only the source rows it shows. The
    // image is detached here, once, not from the bands.
    std::uint8_t* const bits = image.bits();
    const std::size_t bytesPerLine = std::size_t(image.bytesPerLine());
    ForEachRowBand(area.height(), std::size_t(area.width()) * 4, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::int64_t dy = area.top() + y - destination.top();
            const int sy = std::clamp(source.top() + int(dy * sh / dh), 0, frame.Height() - 1);
            const std::uint8_t* row = frame.Row(sy);
            auto* out = reinterpret_cast<QRgb*>(bits + bytesPerLine * std::size_t(y));
            if (wide) {
                const auto* q = reinterpret_cast<const std::uint16_t*>(row);
                for (int x = 0; x < area.width(); ++x) {
                    const std::uint16_t* p = q + columns[std::size_t(x)] * 3;
                    out[x] = 0xFF000000u | (QRgb(p[2] >> 8) << 16) | (QRgb(p[1] >> 8) << 8) | QRgb(p[0] >> 8);
                }
            } else {
                for (int x = 0; x < area.width(); ++x) {
                    const std::uint8_t* p = row + columns[std::size_t(x)] * 3;
                    out[x] = 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | QRgb(p[0]);
                }
            }
        }
    });
    return image;
}

} // namespace velcor
