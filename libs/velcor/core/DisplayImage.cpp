#include "libs/velcor/core/DisplayImage.h"

#include "libs/velcor/core/RowBands.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace velcor {

QImage RenderDisplayImage(const Picture& frame, const QRect& source, const QRect& destination,
                          const QRect& visible, QImage reuse)
{
    const QRect area = visible.intersected(destination);
    if (area.isEmpty() || source.isEmpty() || destination.isEmpty())
        return {};
    QImage image;
    if (reuse.size() == area.size() && reuse.format() == QImage::Format_RGB32 && reuse.isDetached())
        image = std::move(reuse);
    else
        image = QImage(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Column and row maps: target offset -> source pixel, so that an integer ratio
    // takes every n-th pixel from the first. The columns are kept as byte offsets
    // into a row.
    std::vector<std::size_t> columns(std::size_t(area.width()));
    const std::int64_t sw = source.width(), dw = destination.width();
    const std::size_t bytesPerPixel = std::size_t(frame.BitsPerPixel() / 8);
    for (int x = 0; x < area.width(); ++x) {
        const std::int64_t dx = area.left() + x - destination.left();
        const int sx = source.left() + int(dx * sw / dw);
        columns[std::size_t(x)] = std::size_t(std::clamp(sx, 0, frame.Width() - 1)) * bytesPerPixel;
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
                for (int x = 0; x < area.width(); ++x) {
                    const auto* p = reinterpret_cast<const std::uint16_t*>(row + columns[std::size_t(x)]);
                    out[x] = 0xFF000000u | (QRgb(p[2] >> 8) << 16) | (QRgb(p[1] >> 8) << 8) | QRgb(p[0] >> 8);
                }
            } else if constexpr (std::endian::native == std::endian::little) {
                // B, G, R and the next byte in one load; the fourth byte becomes the
                // opaque alpha. The frame keeps spare bytes after its last row, so
                // the load never leaves its memory.
                for (int x = 0; x < area.width(); ++x) {
                    std::uint32_t bgr;
                    std::memcpy(&bgr, row + columns[std::size_t(x)], sizeof bgr);
                    out[x] = 0xFF000000u | bgr;
                }
            } else {
                for (int x = 0; x < area.width(); ++x) {
                    const std::uint8_t* p = row + columns[std::size_t(x)];
                    out[x] = 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | QRgb(p[0]);
                }
            }
        }
    });
    return image;
}

} // namespace velcor
