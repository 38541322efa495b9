#pragma once
// The test scene a simulated sensor looks at: a tileable picture at the sensor's
// full resolution (cells on a bright, unevenly lit background for microscopes,
// stars on a dark sky for telescopes). Frames sample it at a moving offset, so the
// picture drifts slowly and wraps around.

#include "libs/wrenlox/ModelCatalogue.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace wrenlox {

class SceneTexture
{
public:
    // One shared texture per model and size; built on first use.
    static std::shared_ptr<const SceneTexture> forModel(const ModelSpec& model);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Linear radiance 0..65535 of pixel (x, y), wrapped into the texture; planes
    // blue, green, red.
    const std::uint16_t* pixel(int x, int y) const
    {
        x %= m_width;
        y %= m_height;
        if (x < 0)
            x += m_width;
        if (y < 0)
            y += m_height;
        return &m_pixels[(std::size_t(y) * m_width + x) * 3];
    }

    // The same with every other copy of the tile mirrored, so that a long pan
    // never meets the same picture shifted.
    const std::uint16_t* mirroredPixel(int x, int y) const
    {
        return pixel(Mirror(x, m_width), Mirror(y, m_height));
    }
    // The picture far out of focus (made on first use).
    const std::uint16_t* blurredPixel(int x, int y) const;

    SceneTexture(SceneKind kind, int width, int height);

private:
    static int Mirror(int v, int size)
    {
        const int tile = v >= 0 ? v / size : -((-v - 1) / size) - 1;
        const int inside = v - tile * size;
        return (tile & 1) ? size - 1 - inside : inside;
    }

    int m_width;
    int m_height;
    std::vector<std::uint16_t> m_pixels;
    mutable std::once_flag m_blurOnce;
    mutable std::vector<std::uint16_t> m_blurred;
};

} // namespace wrenlox
