#pragma once
// The pictures and helpers of the segmentation tests: scenes drawn with OpenCV
// (top row first, B, G, R), a segmentation of one of them held for a test, and its
// objects read back as a vector.

#include "FilterImages.h"

#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>

#include <cfloat>
#include <vector>

namespace ostimartest {

struct Disc
{
    cv::Point centre; // picture rows
    int radius;
};

// 800 x 600, black, with five red (220, 20, 20) discs of radii 40 to 80 and three
// blue (20, 20, 200) squares of 60 x 60.
constexpr int kSceneWidth = 800;
constexpr int kSceneHeight = 600;
const std::vector<Disc>& SceneDiscs();
const std::vector<cv::Rect>& SceneSquares();
cv::Mat DiscScene();
inline const cv::Scalar kDiscRed(20, 20, 220);
inline const cv::Scalar kSquareBlue(200, 20, 20);

// Method and render blocks.
SegmMethodBlock RgbMethod(int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
SegmMethodBlock HsvMethod(int vmin, int vmax, int smin, int smax, int hmin, int hmax);
SegmMethodBlock OtherMethod(int method);
// Painted in (blue, green, red); every object kept unless limits are given.
SegmRenderBlock Render(std::uint32_t blue, std::uint32_t green, std::uint32_t red, double smallestArea = 0,
                       double largestArea = FLT_MAX);

// A segmentation of an image of the scene at the given depth, ended with the test.
class Segmentation
{
public:
    explicit Segmentation(const cv::Mat& scene, int bitCount = 24, SegmSettings settings = {1, 0, 0});
    ~Segmentation();
    Segmentation(const Segmentation&) = delete;
    Segmentation& operator=(const Segmentation&) = delete;

    OlvoSegmHandle handle() const { return m_handle; }
    // The view's image: the library renders into it.
    BITMAPINFOHEADER* image() { return m_image.get(); }
    // A fresh copy of the input image as it was packed.
    const PackedDib* input() const { return m_input.get(); }

    std::int32_t RunAll(const std::vector<SegmMethodBlock>& methods, const std::vector<SegmRenderBlock>& renders);
    std::int32_t Run(const SegmMethodBlock& method, const SegmRenderBlock& render) { return RunAll({method}, {render}); }
    // The objects of olvo_segm_result, the block freed.
    std::vector<CountObject> Objects(double* totalArea = nullptr) const;
    // The view's image's pixels, top row first, as 8- or 16-bit B, G, R.
    cv::Mat Shown() const;

private:
    DibHandle m_input;
    DibHandle m_image;
    OlvoSegmHandle m_handle = 0;
};

// Pixels of a 24-bit or deep image, top row first.
cv::Mat PixelsOf(const PackedDib* image);

} // namespace ostimartest
