/*
 * Paints a cell or star picture in floating point, stores it as 16-bit pixels and hands it out
 * through a cache keyed by model name. Painting and blurring both wrap around the edges, so shapes
 * continue on the opposite side. The random generators are seeded from the size, so the same size
 * yields the same picture on each run of a build. The blurred copy is made only when a caller
 * first asks for it.
 */
#include "libs/wrenlox/SceneTexture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

namespace wrenlox {

namespace {

// Gaussian blur that wraps around the edges, so the texture tiles seamlessly.
void BlurWrapped(cv::Mat& img, double sigma)
{
    // The margin covers the kernel's reach of about four sigma, so the pixels kept below are
    // computed from wrapped neighbours and never from the padded image's own border. A sigma of 4
    // gives 17 pixels.
    const int pad = int(std::ceil(sigma * 4)) + 1;
    cv::Mat padded;
    cv::copyMakeBorder(img, padded, pad, pad, pad, pad, cv::BORDER_WRAP);
    cv::GaussianBlur(padded, padded, cv::Size(0, 0), sigma);
    padded(cv::Rect(pad, pad, img.cols, img.rows)).copyTo(img);
}

// Draws a blob into every copy of the tile it touches, so the texture wraps.
void drawWrapped(cv::Mat& img, cv::Point c, int r, const cv::Scalar& colour, int thickness)
{
    // In a tile 640 wide, a circle at x = 2 with radius 5 also reaches columns 637 to 639 through
    // its copy at x = 642. OpenCV clips whatever falls outside.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            cv::circle(img, c + cv::Point(dx * img.cols, dy * img.rows), r, colour, thickness, cv::LINE_AA);
}

cv::Mat makeCells(int w, int h)
{
    // Bright background, brighter towards the right so that the picture is not
    // symmetric; cells of three stains with darker nuclei.
    cv::Mat img(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y) {
        auto* row = img.ptr<cv::Vec3f>(y);
        for (int x = 0; x < w; ++x) {
            const float lit = 0.55f + 0.35f * float(x) / float(w);
            row[x] = cv::Vec3f(lit, lit, lit);
        }
    }
    std::mt19937 rng(1234567u + unsigned(w) * 31u + unsigned(h));
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
    // Cell size and number follow the picture: 1920 x 1080 gives a scale of 18, radii of 18 to 36
    // and 106 * 60 / 40 = 159 cells.
    const int scale = std::max(4, std::min(w, h) / 60);
    std::uniform_int_distribution<int> radius(scale, scale * 2);
    const cv::Scalar stains[] = {{0.55, 0.25, 0.65}, {0.35, 0.55, 0.30}, {0.70, 0.45, 0.35}};
    const int count = std::max(20, (w / scale) * (h / scale) / 40);
    for (int i = 0; i < count; ++i) {
        const cv::Point c(px(rng), py(rng));
        const int r = radius(rng);
        drawWrapped(img, c, r, stains[i % 3], cv::FILLED);
        // The nucleus is the same stain at 45 % brightness. It must be drawn after its cell, which
        // would otherwise cover it.
        drawWrapped(img, c, std::max(2, r / 3), stains[i % 3] * 0.45, cv::FILLED);
    }
    BlurWrapped(img, std::max(1.0, scale / 6.0));
    return img;
}

cv::Mat makeStars(int w, int h)
{
    cv::Mat img(h, w, CV_32FC3, cv::Scalar(0.02, 0.02, 0.025));
    std::mt19937 rng(7654321u + unsigned(w) * 17u + unsigned(h));
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
    // A rate of 4 means an average of 0.25, so most stars are faint and a few are bright.
    std::exponential_distribution<float> brightness(4.0f);
    std::uniform_real_distribution<float> tint(0.8f, 1.2f);
    const int count = std::max(50, w * h / 4000);
    for (int i = 0; i < count; ++i) {
        const float b = std::min(1.0f, 0.1f + brightness(rng));
        const float t = tint(rng);
        // The tint moves red and blue in opposite directions: above 1 the star is redder, below 1
        // bluer. A channel may exceed 1 here; the conversion to 16 bits limits it. Braces fix the
        // order of the two draws, x before y, which keeps the sky repeatable.
        drawWrapped(img, {px(rng), py(rng)}, b > 0.6f ? 2 : 1, cv::Scalar(b / t, b, b * t), cv::FILLED);
    }
    // A bright marker in the upper left quarter keeps the sky asymmetric.
    drawWrapped(img, {w / 5, h / 4}, std::max(4, w / 80), cv::Scalar(0.9, 0.9, 0.9), cv::FILLED);
    BlurWrapped(img, 1.2);
    return img;
}

} // namespace

SceneTexture::SceneTexture(SceneKind kind, int width, int height)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * height * 3)
{
    cv::Mat img = kind == SceneKind::Stars ? makeStars(width, height) : makeCells(width, height);
    // This header wraps m_pixels without owning it. Size and type already match, so convertTo
    // writes straight into the vector instead of allocating.
    cv::Mat out(height, width, CV_16UC3, m_pixels.data());
    img.convertTo(out, CV_16UC3, 65535.0);
}

const std::uint16_t* SceneTexture::blurredPixel(int x, int y) const
{
    // Concurrent first callers wait here until one of them has filled m_blurred; if that one
    // throws, a later call tries again. After that the data is only read.
    std::call_once(m_blurOnce, [this] {
        // cv::Mat accepts only a non-const pointer; the sharp pixels are read and not changed.
        cv::Mat sharp(m_height, m_width, CV_16UC3, const_cast<std::uint16_t*>(m_pixels.data()));
        cv::Mat soft;
        sharp.convertTo(soft, CV_32FC3);
        BlurWrapped(soft, std::max(4.0, m_width / 160.0));
        m_blurred.resize(m_pixels.size());
        cv::Mat out(m_height, m_width, CV_16UC3, m_blurred.data());
        soft.convertTo(out, CV_16UC3);
    });
    x %= m_width;
    y %= m_height;
    if (x < 0)
        x += m_width;
    if (y < 0)
        y += m_height;
    return &m_blurred[(std::size_t(y) * m_width + x) * 3];
}

std::shared_ptr<const SceneTexture> SceneTexture::forModel(const ModelSpec& model)
{
    static std::mutex mutex;
    // Weak pointers let a texture go when its last user drops it; the next request builds it anew.
    static std::map<std::string, std::weak_ptr<const SceneTexture>> cache;
    // The lock is held while building, so two threads cannot make the same texture twice. Requests
    // for other models wait too.
    std::lock_guard lock(mutex);
    auto& slot = cache[model.name];
    if (auto existing = slot.lock())
        return existing;
    std::shared_ptr<const SceneTexture> texture;
    try {
        texture = std::make_shared<SceneTexture>(model.scene, int(model.resolutions[0].width),
                                                 int(model.resolutions[0].height));
    } catch (const std::exception&) {
        // The slot is still empty at this point, so a failed build is tried again on the next
        // call.
        return nullptr;
    }
    slot = texture;
    return texture;
}

} // namespace wrenlox
