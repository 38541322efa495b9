// Stitching and exposure fusion of stored images, on a textured scene that
// ImageMagick makes and on crops and exposures made from it.

#include "FilterImages.h"
#include "libs/ostimar/MatBlockReuse.h"
#include "libs/ostimar/olvo.h"
#include "tests/support/EventLoop.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace ostimartest;

namespace {

void* ProgramAllocate(std::size_t bytes)
{
    return DibAllocate(bytes);
}

const cv::Mat& Scene()
{
    static const cv::Mat scene = MagickPicture("-seed 7 -size 1600x700 plasma:fractal");
    return scene;
}

// The wizard's options, in the order of olvo_stitch.
struct Options
{
    int projection = 1;
    int seamFinder = 2;
    int exposureCompensation = 2;
    int bundleAdjustment = 0;
    int matchConfidence = 65;
    int confidenceThreshold = 100;
    int blendStrength = 5;
    int matchStrength = 25;
    int direction = 0;
};

template <class... Handles>
std::vector<DibHandle> List(Handles&&... handles)
{
    std::vector<DibHandle> images;
    (images.push_back(std::move(handles)), ...);
    return images;
}

std::vector<DibHandle> PackAll(const std::vector<cv::Mat>& pixels, int bitCount = 0)
{
    std::vector<DibHandle> images;
    for (const cv::Mat& m : pixels)
        images.push_back(Pack(m, bitCount));
    return images;
}

DibHandle Stitch(const Options& o, const std::vector<DibHandle>& images, OlvoStitchProgress progress = nullptr,
                 void* user = nullptr, const volatile std::int32_t* cancel = nullptr)
{
    std::vector<BITMAPINFOHEADER*> pointers;
    for (const DibHandle& image : images)
        pointers.push_back(image.get());
    return DibHandle(olvo_stitch(o.projection, 0, o.seamFinder, o.exposureCompensation, o.bundleAdjustment,
                                 o.matchConfidence, o.confidenceThreshold, o.blendStrength, o.matchStrength,
                                 pointers.data(), std::int32_t(pointers.size()), o.direction, progress, user,
                                 cancel));
}

// Three crops of `scene`, each as high as the scene, `width` wide and overlapping
// by `overlap`.
std::vector<cv::Mat> Crops(const cv::Mat& scene, int width, int overlap)
{
    std::vector<cv::Mat> crops;
    for (int i = 0; i < 3; ++i)
        crops.push_back(scene(cv::Rect(i * (width - overlap), 0, width, scene.rows)).clone());
    return crops;
}

// The mean absolute difference between a panorama registered onto the scene (by
// features and a homography) and the scene, over the area the panorama covers;
// negative when the panorama cannot be registered.
double DifferenceOnScene(const cv::Mat& panorama, const cv::Mat& scene)
{
    auto sift = cv::SIFT::create(4000, 3, 0.01);
    std::vector<cv::KeyPoint> kp1, kp2;
    cv::Mat d1, d2;
    sift->detectAndCompute(panorama, cv::noArray(), kp1, d1);
    sift->detectAndCompute(scene, cv::noArray(), kp2, d2);
    if (d1.rows < 2 || d2.rows < 2)
        return -1.0;
    std::vector<std::vector<cv::DMatch>> pairs;
    cv::BFMatcher(cv::NORM_L2).knnMatch(d1, d2, pairs, 2);
    std::vector<cv::Point2f> from, to;
    for (const auto& pair : pairs)
        if (pair.size() == 2 && pair[0].distance < 0.7f * pair[1].distance) {
            from.push_back(kp1[std::size_t(pair[0].queryIdx)].pt);
            to.push_back(kp2[std::size_t(pair[0].trainIdx)].pt);
        }
    if (from.size() < 8)
        return -1.0;
    const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 2.0);
    if (h.empty())
        return -1.0;
    cv::Mat registered, covered;
    cv::warpPerspective(panorama, registered, h, scene.size());
    cv::Mat grey;
    cv::cvtColor(panorama, grey, cv::COLOR_BGR2GRAY);
    cv::warpPerspective(grey > 0, covered, h, scene.size(), cv::INTER_NEAREST);
    cv::erode(covered, covered, cv::Mat(), cv::Point(-1, -1), 4);
    if (cv::countNonZero(covered) < scene.size().area() / 2)
        return -1.0;
    cv::Mat difference;
    cv::absdiff(registered, scene, difference);
    return cv::mean(difference, covered)[0] / 3 + cv::mean(difference, covered)[1] / 3 +
           cv::mean(difference, covered)[2] / 3;
}

class OstimarStitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        olvo_init(&ProgramAllocate);
        if (Scene().empty())
            SkipOrFailWithoutTool("ImageMagick is missing");
    }
};

TEST_F(OstimarStitch, PlaneProjectionRebuildsTheSceneAndTheDefaultsMakeAWidePanorama)
{
    const std::vector<DibHandle> crops = PackAll(Crops(Scene(), 700, 250));
    Options plane;
    plane.projection = 0;
    DibHandle flat = Stitch(plane, crops);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->biBitCount, 24);
    EXPECT_NEAR(flat->biWidth, 1600, 80);
    EXPECT_NEAR(flat->biHeight, 700, 35);
    EXPECT_EQ(flat->biXPelsPerMeter, 3780); // the first image's resolution
    EXPECT_EQ(DibBlockSize(flat.get()), DibComputeSize(flat.get()));
    const double difference = DifferenceOnScene(Unpack(flat.get()), Scene());
    EXPECT_GE(difference, 0.0);
    EXPECT_LE(difference, 10.0);

    DibHandle cylinder = Stitch(Options{}, crops);
    ASSERT_TRUE(cylinder);
    EXPECT_GE(cylinder->biWidth, 1400);
    EXPECT_LE(cylinder->biHeight, 900);
}

// Every option over its range (the sliders in steps) and beyond it, the others at
// their defaults: an image or null, never a crash; values out of range behave as
// the nearer end.
TEST_F(OstimarStitch, EveryOptionValueGivesAnImageOrNullAndOutOfRangeValuesClamp)
{
    cv::Mat small;
    cv::resize(Scene(), small, cv::Size(), 0.4, 0.4, cv::INTER_AREA);
    const std::vector<DibHandle> crops = PackAll(Crops(small, 280, 100));

    struct Row
    {
        const char* name;
        int Options::*field;
        int low, high, step;
    };
    const Row rows[] = {
        {"projection", &Options::projection, 0, 6, 1},
        {"seam finder", &Options::seamFinder, 0, 3, 1},
        {"exposure compensation", &Options::exposureCompensation, 0, 2, 1},
        {"bundle adjustment", &Options::bundleAdjustment, 0, 1, 1},
        {"match confidence", &Options::matchConfidence, 1, 100, 33},
        {"confidence threshold", &Options::confidenceThreshold, 1, 100, 33},
        {"blend strength", &Options::blendStrength, 0, 100, 25},
        {"match strength", &Options::matchStrength, 0, 100, 25},
        {"direction", &Options::direction, 0, 2, 1},
    };
    auto run = [&](const Row& row, int value) {
        Options o;
        o.*row.field = value;
        return Stitch(o, crops);
    };
    // The same panorama: the matcher's randomized search trees may pick other
    // matches from one run to the next, so the sizes agree within 2 %.
    auto same = [](const DibHandle& a, const DibHandle& b) {
        if (!a || !b)
            return !a && !b;
        return std::abs(a->biWidth - b->biWidth) <= a->biWidth / 50 &&
               std::abs(a->biHeight - b->biHeight) <= a->biHeight / 50;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int made = 0;
        DibHandle lowest, highest;
        for (int v = row.low; v <= row.high; v = v == row.high ? v + 1 : std::min(v + row.step, row.high)) {
            DibHandle result = run(row, v);
            if (result) {
                ++made;
                EXPECT_EQ(DibBlockSize(result.get()), DibComputeSize(result.get())) << v;
            }
            if (v == row.low)
                lowest = std::move(result);
            else if (v == row.high)
                highest = std::move(result);
        }
        EXPECT_GT(made, 0);
        EXPECT_TRUE(same(run(row, row.low - 5), lowest));
        EXPECT_TRUE(same(run(row, row.high + 7), highest));
    }
}

// The same images and options give the same panorama, to the byte, from one call
// to the next, whatever ran before: the matches are found by an exact search.
TEST_F(OstimarStitch, TheSameImagesGiveTheSamePanoramaEveryTime)
{
    cv::Mat small;
    cv::resize(Scene(), small, cv::Size(), 0.4, 0.4, cv::INTER_AREA);
    const std::vector<DibHandle> crops = PackAll(Crops(small, 280, 100));
    Options reprojection;
    reprojection.bundleAdjustment = 1;
    for (const Options& o : {Options{}, reprojection}) {
        DibHandle first = Stitch(o, crops);
        ASSERT_TRUE(first);
        for (int again = 0; again < 2; ++again) {
            DibHandle next = Stitch(o, crops);
            ASSERT_TRUE(next);
            ASSERT_EQ(DibBlockSize(next.get()), DibBlockSize(first.get()));
            EXPECT_EQ(std::memcmp(next.get(), first.get(), DibBlockSize(first.get())), 0)
                << "bundle adjustment " << o.bundleAdjustment;
        }
    }
}

struct ProgressLog
{
    std::mutex lock;
    std::condition_variable reported;
    std::vector<int> values;
};

std::int32_t LogProgress(void* user, std::int32_t percent)
{
    auto* log = static_cast<ProgressLog*>(user);
    {
        std::lock_guard<std::mutex> hold(log->lock);
        log->values.push_back(percent);
    }
    log->reported.notify_all();
    return 0;
}

TEST_F(OstimarStitch, ProgressRisesToOneHundredAndACancelFromAnotherThreadEndsTheCallSoon)
{
    const std::vector<DibHandle> crops = PackAll(Crops(Scene(), 700, 250));
    ProgressLog log;
    volatile std::int32_t cancel = 0;
    DibHandle done = Stitch(Options{}, crops, &LogProgress, &log, &cancel);
    ASSERT_TRUE(done);
    ASSERT_FALSE(log.values.empty());
    EXPECT_TRUE(std::is_sorted(log.values.begin(), log.values.end()));
    EXPECT_EQ(log.values.back(), 100);
    EXPECT_GE(log.values.front(), 0);

    ProgressLog second;
    std::atomic<std::chrono::steady_clock::time_point> cancelledAt{};
    std::thread canceller([&] {
        std::unique_lock<std::mutex> hold(second.lock);
        second.reported.wait(hold, [&] { return !second.values.empty(); });
        hold.unlock();
        cancelledAt = std::chrono::steady_clock::now();
        cancel = 1;
    });
    DibHandle cancelled = Stitch(Options{}, crops, &LogProgress, &second, &cancel);
    const auto returned = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_FALSE(cancelled);
    EXPECT_LT(returned - cancelledAt.load(), std::chrono::seconds(1) * kSlowBuildFactor);
    EXPECT_TRUE(second.values.empty() || second.values.back() < 100);
}

TEST_F(OstimarStitch, InputFormsDecideTheResultForm)
{
    const std::vector<cv::Mat> colour = Crops(Scene(), 700, 250);
    const std::vector<DibHandle> colourImages = PackAll(colour);
    const Options defaults;

    // One image, or 8-bit and 24-bit images together: nothing to stitch.
    EXPECT_FALSE(Stitch(defaults, List(Pack(colour[0]))));
    std::vector<cv::Mat> grey(3);
    for (int i = 0; i < 3; ++i)
        cv::cvtColor(colour[std::size_t(i)], grey[std::size_t(i)], cv::COLOR_BGR2GRAY);
    EXPECT_FALSE(Stitch(defaults, List(Pack(grey[0]), Pack(colour[1]))));
    EXPECT_FALSE(olvo_stitch(1, 0, 2, 2, 0, 65, 100, 5, 25, nullptr, 3, 0, nullptr, nullptr, nullptr));

    DibHandle greyResult = Stitch(defaults, PackAll(grey));
    ASSERT_TRUE(greyResult);
    EXPECT_EQ(greyResult->biBitCount, 8);
    EXPECT_TRUE(DibIsGrayPalette(greyResult.get()));
    EXPECT_GE(greyResult->biWidth, 1400);

    // 48-bit twins: every sample x 257.
    DibHandle deep = Stitch(defaults, PackAll(colour, 48));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->biBitCount, 48);
    EXPECT_GE(deep->biWidth, 1400);
    EXPECT_EQ(DibBlockSize(deep.get()), DibComputeSize(deep.get()));

    // 8-bit images with a colour table are stitched through it into 24 bits: a
    // table that swaps the levels gives the negative of the grey panorama.
    std::vector<DibHandle> inverted = PackAll(grey);
    for (DibHandle& image : inverted) {
        RGBQUAD* table = DibColorTable(image.get());
        for (int i = 0; i < 256; ++i)
            table[i] = {std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0};
    }
    DibHandle throughTable = Stitch(defaults, inverted);
    ASSERT_TRUE(throughTable);
    EXPECT_EQ(throughTable->biBitCount, 24);
    EXPECT_GE(throughTable->biWidth, 1400);
    const cv::Mat pixels = Unpack(throughTable.get());
    const cv::Rect middle(pixels.cols / 2 - 50, pixels.rows / 2 - 50, 100, 100);
    cv::Mat middleGrey;
    cv::cvtColor(pixels(middle), middleGrey, cv::COLOR_BGR2GRAY);
    // The middle of the scene is bright where the negative is dark and so on:
    // compare with the scene's middle, inverted.
    cv::Mat sceneGrey;
    cv::cvtColor(Scene(), sceneGrey, cv::COLOR_BGR2GRAY);
    EXPECT_NEAR(cv::mean(middleGrey)[0], 255.0 - cv::mean(sceneGrey)[0], 40.0);
}

// Exposures of a synthetic radiance map whose brightness spans two decades from
// left to right, with the scene's texture on it.
std::vector<cv::Mat> Exposures(const std::vector<double>& gains, cv::Size size = cv::Size(480, 320))
{
    cv::Mat texture;
    cv::resize(Scene(), texture, size, 0, 0, cv::INTER_AREA);
    cv::Mat radiance(texture.size(), CV_32FC3);
    for (int y = 0; y < texture.rows; ++y)
        for (int x = 0; x < texture.cols; ++x) {
            const double level = 6.0 * std::pow(100.0, double(x) / texture.cols);
            const cv::Vec3b t = texture.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                radiance.at<cv::Vec3f>(y, x)[c] = float(level * (0.4 + 1.2 * t[c] / 255.0));
        }
    std::vector<cv::Mat> exposures;
    for (double gain : gains) {
        cv::Mat e;
        radiance.convertTo(e, CV_8U, gain); // saturates at 255
        exposures.push_back(e);
    }
    return exposures;
}

int Clipped(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return cv::countNonZero(grey == 0) + cv::countNonZero(grey == 255);
}

double Deviation(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    return deviation[0];
}

DibHandle Hdr(const std::vector<DibHandle>& images)
{
    std::vector<BITMAPINFOHEADER*> pointers;
    for (const DibHandle& image : images)
        pointers.push_back(image.get());
    return DibHandle(olvo_hdr(pointers.data(), std::int32_t(pointers.size())));
}

TEST_F(OstimarStitch, ExposureFusionKeepsTheShadowsAndTheHighlights)
{
    const std::vector<cv::Mat> exposures = Exposures({0.25, 1.0, 4.0});
    DibHandle fused = Hdr(PackAll(exposures));
    ASSERT_TRUE(fused);
    EXPECT_EQ(fused->biBitCount, 24);
    EXPECT_EQ(fused->biWidth, 480);
    EXPECT_EQ(fused->biHeight, 320);
    const cv::Mat pixels = Unpack(fused.get());
    EXPECT_LT(Clipped(pixels), Clipped(exposures[1]));
    const int fifth = pixels.cols / 5;
    EXPECT_GE(Deviation(pixels(cv::Rect(0, 0, fifth, pixels.rows))), 8.0);
    EXPECT_GE(Deviation(pixels(cv::Rect(pixels.cols - fifth, 0, fifth, pixels.rows))), 8.0);

    DibHandle deep = Hdr(PackAll(exposures, 48));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->biBitCount, 48);
    EXPECT_EQ(deep->biWidth, 480);
    EXPECT_EQ(DibBlockSize(deep.get()), DibComputeSize(deep.get()));

    std::vector<cv::Mat> grey(exposures.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
        cv::cvtColor(exposures[i], grey[i], cv::COLOR_BGR2GRAY);
    DibHandle greyFused = Hdr(PackAll(grey));
    ASSERT_TRUE(greyFused);
    EXPECT_EQ(greyFused->biBitCount, 8);
    EXPECT_TRUE(DibIsGrayPalette(greyFused.get()));
    const cv::Mat greyPixels = Unpack(greyFused.get());
    EXPECT_LT(cv::countNonZero(greyPixels == 0) + cv::countNonZero(greyPixels == 255),
              cv::countNonZero(grey[1] == 0) + cv::countNonZero(grey[1] == 255));
}

// The fused picture is written straight into the result's rows: it holds OpenCV's
// fused image brought to the result's depth, the right way up, sample for sample,
// with zeroed row padding, on widths whose rows have padding, on a 1-pixel band,
// and on a picture the fusion works through in several runs of pixels, the last
// one short.
TEST_F(OstimarStitch, ExposureFusionHoldsOpenCvsFusedPictureInEveryRow)
{
    const std::vector<cv::Mat> full = Exposures({0.25, 1.0, 4.0});
    for (const cv::Size size : {cv::Size(37, 23), cv::Size(61, 2), cv::Size(1, 9), cv::Size(181, 97)}) {
        for (const int bitCount : {8, 24, 48}) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << bitCount << " bits");
            std::vector<cv::Mat> inputs;
            for (const cv::Mat& e : full) {
                cv::Mat part = e(cv::Rect(cv::Point(100, 50), size)).clone();
                if (bitCount == 8)
                    cv::cvtColor(part, part, cv::COLOR_BGR2GRAY);
                inputs.push_back(part);
            }
            DibHandle fused = Hdr(PackAll(inputs, bitCount));
            ASSERT_TRUE(fused);
            ASSERT_EQ(fused->biBitCount, bitCount);
            // What the library computes, through a whole intermediate.
            std::vector<cv::Mat> working;
            for (const cv::Mat& m : inputs) {
                cv::Mat w;
                if (bitCount == 48) {
                    m.convertTo(w, CV_16U, 65535.0 / 255.0);
                    w.convertTo(w, CV_32F, 255.0 / 65535.0);
                } else {
                    w = m;
                }
                working.push_back(w);
            }
            cv::Mat reference, expected;
            cv::createMergeMertens()->process(working, reference);
            reference.convertTo(expected, bitCount == 48 ? CV_16UC3 : CV_MAKETYPE(CV_8U, inputs[0].channels()),
                                bitCount == 48 ? 65535.0 : 255.0);
            const std::size_t rowBytes = std::size_t(size.width) * expected.elemSize();
            const std::size_t stride = DibStride(fused.get());
            for (int y = 0; y < size.height; ++y) {
                const std::uint8_t* row = DibRow(fused.get(), y);
                ASSERT_EQ(std::memcmp(row, expected.ptr(y), rowBytes), 0) << "row " << y;
                for (std::size_t i = rowBytes; i < stride; ++i)
                    ASSERT_EQ(row[i], 0) << "padding of row " << y;
            }
        }
    }
}

// 8-bit exposures with colour tables are fused through their tables, and a grey
// one among them as colour: the result is 24-bit and holds OpenCV's fused
// picture of the colours.
TEST_F(OstimarStitch, ExposureFusionReadsColourTablesAndGreyAmongThem)
{
    std::vector<cv::Mat> grey;
    for (const cv::Mat& e : Exposures({0.25, 1.0, 4.0})) {
        cv::Mat g;
        cv::cvtColor(e(cv::Rect(100, 50, 37, 23)), g, cv::COLOR_BGR2GRAY);
        grey.push_back(g);
    }
    std::vector<DibHandle> inputs = PackAll(grey);
    std::vector<cv::Mat> colours{cv::Mat()};
    cv::cvtColor(grey[0], colours[0], cv::COLOR_GRAY2BGR);
    for (std::size_t i = 1; i < grey.size(); ++i) {
        // A warm table on the second, a cold one on the third.
        RGBQUAD* table = DibColorTable(inputs[i].get());
        cv::Mat lookup(1, 256, CV_8UC3);
        for (int v = 0; v < 256; ++v) {
            const auto warm = std::uint8_t(i == 1 ? v / 2 : v), cold = std::uint8_t(i == 1 ? v : v / 3);
            table[v] = RGBQUAD{warm, std::uint8_t(v), cold, 0};
            lookup.at<cv::Vec3b>(v) = cv::Vec3b(warm, std::uint8_t(v), cold);
        }
        cv::Mat c;
        cv::cvtColor(grey[i], c, cv::COLOR_GRAY2BGR);
        cv::LUT(c, lookup, c);
        colours.push_back(c);
    }
    DibHandle fused = Hdr(inputs);
    ASSERT_TRUE(fused);
    EXPECT_EQ(fused->biBitCount, 24);
    cv::Mat reference, expected;
    cv::createMergeMertens()->process(colours, reference);
    reference.convertTo(expected, CV_8UC3, 255.0);
    EXPECT_EQ(cv::norm(Unpack(fused.get()), expected, cv::NORM_INF), 0.0);
}

// Fusions on two threads at once, on pictures large enough that their working
// matrices come from the reused blocks: each holds OpenCV's fused picture, and
// once both are done OpenCV's default allocator is its own again and no block is
// kept.
TEST_F(OstimarStitch, TwoExposureFusionsAtOnceEachHoldOpenCvsFusedPicture)
{
    const std::vector<cv::Mat> exposures = Exposures({0.25, 1.0, 4.0}, Scene().size());
    cv::Mat reference, expected;
    cv::createMergeMertens()->process(exposures, reference);
    reference.convertTo(expected, CV_8UC3, 255.0);
    const std::vector<DibHandle> inputs = PackAll(exposures);

    cv::MatAllocator* const allocator = cv::Mat::getDefaultAllocator();
    std::atomic<int> ready{0};
    DibHandle fused[2];
    std::vector<std::thread> threads;
    for (DibHandle& result : fused)
        threads.emplace_back([&] {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            result = Hdr(inputs);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(cv::Mat::getDefaultAllocator(), allocator);
    EXPECT_EQ(ostimar::MatBlockReuse::KeptBytes(), 0u);
    for (const DibHandle& result : fused) {
        ASSERT_TRUE(result);
        EXPECT_EQ(cv::norm(Unpack(result.get()), expected, cv::NORM_INF), 0.0);
    }
}

TEST_F(OstimarStitch, ExposureFusionRefusesMismatchedInputs)
{
    const std::vector<cv::Mat> exposures = Exposures({0.5, 2.0});
    cv::Mat smaller = exposures[1](cv::Rect(0, 0, 400, 320)).clone();
    EXPECT_FALSE(Hdr(List(Pack(exposures[0]), Pack(smaller))));
    EXPECT_FALSE(Hdr(List(Pack(exposures[0]))));
    cv::Mat grey;
    cv::cvtColor(exposures[1], grey, cv::COLOR_BGR2GRAY);
    EXPECT_FALSE(Hdr(List(Pack(exposures[0]), Pack(grey))));
    EXPECT_FALSE(olvo_hdr(nullptr, 2));
}

} // namespace
