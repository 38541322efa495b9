/*
 * Draws a fixed picture of discs and squares, fills the blocks that the olvo segmentation calls
 * take, and holds one segmentation handle for a test. A Segmentation packs the scene twice: the
 * library renders into one copy, and the other stays as packed for comparison. Objects and Shown
 * read back what RunAll left in the handle and in the image.
 */
#include "SegmTestScene.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>

namespace ostimartest {

const std::vector<Disc>& SceneDiscs()
{
    static const std::vector<Disc> discs = {
        {{100, 100}, 40}, {{250, 110}, 50}, {{420, 120}, 60}, {{640, 140}, 70}, {{150, 430}, 80},
    };
    return discs;
}

const std::vector<cv::Rect>& SceneSquares()
{
    static const std::vector<cv::Rect> squares = {{320, 380, 60, 60}, {460, 380, 60, 60}, {600, 400, 60, 60}};
    return squares;
}

cv::Mat DiscScene()
{
    cv::Mat scene = cv::Mat::zeros(kSceneHeight, kSceneWidth, CV_8UC3);
    // LINE_8 draws without smoothing, so each pixel of a disc has exactly the fill colour and no
    // blended edge blurs a colour range.
    for (const Disc& d : SceneDiscs())
        cv::circle(scene, d.centre, d.radius, kDiscRed, cv::FILLED, cv::LINE_8);
    for (const cv::Rect& r : SceneSquares())
        cv::rectangle(scene, r, kSquareBlue, cv::FILLED);
    return scene;
}

SegmMethodBlock RgbMethod(int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    SegmMethodBlock m{};
    m.enable = 1;
    m.method = 0;
    m.rmin = rmin, m.rmax = rmax, m.gmin = gmin, m.gmax = gmax, m.bmin = bmin, m.bmax = bmax;
    return m;
}

SegmMethodBlock HsvMethod(int vmin, int vmax, int smin, int smax, int hmin, int hmax)
{
    // HSV limits travel in the RGB fields: value in rmin and rmax, saturation in gmin and gmax,
    // hue in bmin and bmax. Only method 1 tells them apart.
    SegmMethodBlock m = RgbMethod(vmin, vmax, smin, smax, hmin, hmax);
    m.method = 1;
    return m;
}

SegmMethodBlock OtherMethod(int method)
{
    SegmMethodBlock m{};
    m.enable = 1;
    m.method = method;
    return m;
}

SegmRenderBlock Render(std::uint32_t blue, std::uint32_t green, std::uint32_t red, double smallestArea,
                       double largestArea)
{
    SegmRenderBlock r{};
    r.blue = blue, r.green = green, r.red = red;
    r.largestArea = largestArea;
    r.smallestArea = smallestArea;
    // The perimeter range is left wide open, so the area limits alone decide here.
    r.largestPerimeter = FLT_MAX;
    r.smallestPerimeter = 0;
    r.labelColor = 0x00FF00;
    return r;
}

Segmentation::Segmentation(const cv::Mat& scene, int bitCount, SegmSettings settings)
    : m_input(Pack(scene, bitCount))
    , m_image(Pack(scene, bitCount))
{
    m_handle = olvo_segm_init(m_image.get(), settings);
}

Segmentation::~Segmentation()
{
    // Runs before the members are destroyed, so m_image still exists while the handle is ended.
    olvo_segm_fini(m_handle);
}

std::int32_t Segmentation::RunAll(const std::vector<SegmMethodBlock>& methods,
                               const std::vector<SegmRenderBlock>& renders)
{
    return olvo_segm_pro(m_handle, m_image.get(), std::int32_t(methods.size()),
                         methods.empty() ? nullptr : methods.data(), renders.empty() ? nullptr : renders.data());
}

std::vector<CountObject> Segmentation::Objects(double* totalArea) const
{
    CountObject* block = nullptr;
    const std::int32_t n = olvo_segm_result(m_handle, totalArea, &block);
    std::vector<CountObject> out;
    if (n > 0)
        out.assign(block, block + n);
    // The objects are copied out first. With no block this frees a null pointer, which does
    // nothing.
    std::free(block);
    return out;
}

cv::Mat Segmentation::Shown() const
{
    return PixelsOf(m_image.get());
}

cv::Mat PixelsOf(const PackedDib* image)
{
    const bool deep = DibIsHighDepth(image->biBitCount);
    cv::Mat out(image->biHeight, image->biWidth, deep ? CV_16UC3 : CV_8UC3);
    // Copies row by row because DIB rows are padded to four bytes: 10 pixels of 24 bits hold 30
    // bytes but take up 32.
    for (int y = 0; y < out.rows; ++y)
        std::memcpy(out.ptr(y), DibRow(image, y), out.cols * out.elemSize());
    return out;
}

} // namespace ostimartest
