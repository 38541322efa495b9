/*
 * Checks the conversion of 24-bit images to 8-bit grey against a plain weighted grey computed
 * here. Matrices are packed into images, passed to olvo_decolor and unpacked again, so that
 * contrast and exact levels can be compared with OpenCV. The fixture registers the program's
 * allocator before each test, since the result is a new block that a DibHandle takes over.
 */
#include "FilterImages.h"
#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace ostimartest;

namespace {

// The allocator start-up hands over: the program's own blocks, which a DibHandle
// frees with DibFree.
void* DecolorProgramAllocate(std::size_t bytes)
{
    return DibAllocate(bytes);
}

class OstimarDecolor : public ::testing::Test
{
protected:
    void SetUp() override { olvo_init(&DecolorProgramAllocate); }
};

cv::Mat PlainGrey(const cv::Mat& bgr)
{
    cv::Mat grey(bgr.size(), CV_8UC1);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            // The weights add up to 100 and the division truncates, so the result stays within
            // 0..255. B, G, R of 40, 180, 90 gives (2700 + 10620 + 440) / 100 = 137.
            grey.at<std::uint8_t>(y, x) = std::uint8_t((30 * p[2] + 59 * p[1] + 11 * p[0]) / 100);
        }
    return grey;
}

double DecolorDeviation(const cv::Mat& m)
{
    cv::Scalar mean, deviation;
    cv::meanStdDev(m, mean, deviation);
    return deviation[0];
}

TEST_F(OstimarDecolor, KeepsMoreContrastThanThePlainGreyInAnImageOfTheProgramsOwn)
{
    // The picture comes from an external tool; without it a synthetic scene is used, so the test
    // still runs.
    cv::Mat rose = MagickPicture("rose:");
    if (rose.empty())
        rose = SmoothScene(70, 46, 3);
    DibHandle source = Pack(rose);
    std::int32_t status = 0;
    DibHandle grey(olvo_decolor(source.get(), &status));
    ASSERT_TRUE(grey);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(grey->biBitCount, 8);
    EXPECT_TRUE(DibIsGrayPalette(grey.get()));
    EXPECT_EQ(grey->biWidth, rose.cols);
    EXPECT_EQ(grey->biHeight, rose.rows);
    EXPECT_EQ(grey->biXPelsPerMeter, 3780);
    // Pack gives the two axes different resolutions, so swapping them on the way to the result
    // would show.
    EXPECT_EQ(grey->biYPelsPerMeter, 3781);
    EXPECT_EQ(DibBlockSize(grey.get()), DibComputeSize(grey.get()));
    EXPECT_GT(DecolorDeviation(Unpack(grey.get())), DecolorDeviation(PlainGrey(rose)));
    // The source is left as it was; the DibHandle frees the result with DibFree.
    EXPECT_EQ(cv::norm(Unpack(source.get()), rose, cv::NORM_INF), 0.0);
}

TEST_F(OstimarDecolor, FlatColoursFallBackToThePlainGrey)
{
    for (const cv::Mat& flat : {cv::Mat(20, 30, CV_8UC3, cv::Scalar(40, 180, 90)), [] {
             // Two flat halves whose plain greys are 48 and 85; the result must match these
             // exactly.
             cv::Mat two(20, 30, CV_8UC3, cv::Scalar(200, 30, 30));
             two(cv::Rect(0, 0, 15, 20)).setTo(cv::Scalar(20, 30, 220));
             return two;
         }()}) {
        DibHandle source = Pack(flat);
        std::int32_t status = 0;
        DibHandle grey(olvo_decolor(source.get(), &status));
        ASSERT_TRUE(grey);
        EXPECT_EQ(cv::norm(Unpack(grey.get()), PlainGrey(flat), cv::NORM_INF), 0.0);
    }
}

TEST_F(OstimarDecolor, RefusesOtherDepthsAndMissingMemory)
{
    for (int bits : {8, 32, 48}) {
        DibHandle source = RandomImage(16, 8, bits);
        std::int32_t status = 0;
        EXPECT_EQ(olvo_decolor(source.get(), &status), nullptr) << bits;
        EXPECT_EQ(status, OSTIMAR_E_ARGUMENT) << bits;
    }
    std::int32_t status = 0;
    EXPECT_EQ(olvo_decolor(nullptr, &status), nullptr);
    EXPECT_EQ(status, OSTIMAR_E_ARGUMENT);

    DibHandle source = RandomImage(16, 8, 24);
    // Armed only after the source exists, right before the call that has to meet the failure.
    olvo_test_fail_next_allocation();
    status = 0;
    EXPECT_EQ(olvo_decolor(source.get(), &status), nullptr);
    EXPECT_EQ(status, OSTIMAR_E_MEMORY);
}

} // namespace
