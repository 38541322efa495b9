// The frame matcher and the reference chooser on 24-bit rows (bottom-up, padded
// to 4 bytes) cut from a textured scene.

#include "FilterImages.h"
#include "libs/ostimar/olvo.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

using namespace ostimartest;

namespace {

// Runs the matcher and the reference chooser on crops of one generated picture, which is made on
// first use, from a fixed seed, and kept for later tests. ToRows packs a crop into the bottom-up
// padded rows the library takes, and FromRows unpacks a result so that it can be compared with the
// crop it should match. The matcher works in place on its first buffer, so tests keep the
// reference or an untouched copy beside it. A negative result means that nothing was aligned.
const cv::Mat& AlignmentScene()
{
    static const cv::Mat scene = MagickPicture("-seed 7 -size 1600x700 plasma:fractal");
    return scene;
}

// Rounds the row up to a multiple of 4 bytes: 641 pixels take 1923 bytes and get 1924, while 640
// take 1920 and need no padding.
std::size_t Stride(int width)
{
    return (std::size_t(width) * 3 + 3) & ~std::size_t(3);
}

// Bottom-up rows with padding bytes of 0xCD.
std::vector<std::uint8_t> ToRows(const cv::Mat& bgr)
{
    const std::size_t stride = Stride(bgr.cols);
    // The fill value stays in the padding, since the loop copies only pixel bytes; a later check
    // can then see whether the library wrote there.
    std::vector<std::uint8_t> rows(stride * std::size_t(bgr.rows), 0xCD);
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(rows.data() + stride * std::size_t(bgr.rows - 1 - y), bgr.ptr(y), std::size_t(bgr.cols) * 3);
    return rows;
}

cv::Mat FromRows(const std::vector<std::uint8_t>& rows, int width, int height)
{
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        std::memcpy(bgr.ptr(y), rows.data() + Stride(width) * std::size_t(height - 1 - y), std::size_t(width) * 3);
    return bgr;
}

// Mean absolute difference per channel, averaged over the three channels. The area must lie inside
// both images.
double MeanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area)
{
    cv::Mat difference;
    cv::absdiff(a(area), b(area), difference);
    const cv::Scalar m = cv::mean(difference);
    return (m[0] + m[1] + m[2]) / 3;
}

class OstimarAlignment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (AlignmentScene().empty())
            SkipOrFailWithoutTool("ImageMagick is missing");
    }
};

// A crop of the scene and the same crop from the scene shifted by (7, -4) and
// turned by 1 degree; the matcher brings the second back onto the first.
TEST_F(OstimarAlignment, MatcherUndoesAShiftAndASmallTurnAlsoOnPaddedRows)
{
    // One width without padding and one with a single padding byte in each row.
    for (int width : {640, 641}) {
        SCOPED_TRACE(width);
        const cv::Rect crop(400, 100, width, 480);
        const cv::Point2f centre(crop.x + width / 2.f, crop.y + 240.f);
        cv::Mat moved = cv::getRotationMatrix2D(centre, 1.0, 1.0);
        // The shift is added to the last column of the matrix, so it applies after the turn about
        // the crop's centre.
        moved.at<double>(0, 2) += 7;
        moved.at<double>(1, 2) += -4;
        cv::Mat turned;
        // The whole scene is moved and cropped afterwards, so the crop's edges show real scene
        // content and not a filled border.
        cv::warpAffine(AlignmentScene(), turned, moved, AlignmentScene().size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        const cv::Mat reference = AlignmentScene()(crop).clone();
        const cv::Mat current = turned(crop).clone();

        std::vector<std::uint8_t> copy = ToRows(current);
        const std::vector<std::uint8_t> referenceRows = ToRows(reference);
        EXPECT_GE(olvo_matcher(copy.data(), referenceRows.data(), width, 480), 0);
        const cv::Mat aligned = FromRows(copy, width, 480);
        // Leaves out the rim, where the moved crop lacks part of the reference. A corner is about
        // 400 pixels from the centre, so 1 degree moves it by about 7 and the shift by about 8
        // more, well within 30.
        const cv::Rect overlap(30, 30, width - 60, 420);
        const double before = MeanDifference(current, reference, overlap);
        const double after = MeanDifference(aligned, reference, overlap);
        EXPECT_LE(after, before / 4) << "before " << before << " after " << after;
        // A width divisible by 4 has no padding byte to look at, so the loop does not run for 640.
        for (int y = 0; y < 480 && width % 4 != 0; ++y) // the padding is left alone
            ASSERT_EQ(copy[Stride(width) * std::size_t(y) + std::size_t(width) * 3], 0xCD);
    }
}

TEST_F(OstimarAlignment, MatcherLeavesRowsItCannotAlignUntouched)
{
    const cv::Mat reference = AlignmentScene()(cv::Rect(400, 100, 640, 480)).clone();
    cv::Mat noise(480, 640, CV_8UC3);
    // Random pixels share no features with the scene, so there is nothing to match, and the buffer
    // must come back byte for byte.
    cv::randu(noise, 0, 256);
    std::vector<std::uint8_t> copy = ToRows(noise);
    const std::vector<std::uint8_t> untouched = copy;
    EXPECT_LT(olvo_matcher(copy.data(), ToRows(reference).data(), 640, 480), 0);
    EXPECT_EQ(copy, untouched);

    EXPECT_LT(olvo_matcher(nullptr, untouched.data(), 640, 480), 0);
    EXPECT_LT(olvo_matcher(copy.data(), untouched.data(), 0, 480), 0);
}

TEST_F(OstimarAlignment, ReferenceChooserPicksTheSharpImage)
{
    const int width = 321, height = 240; // rows with padding
    const cv::Mat sharp = AlignmentScene()(cv::Rect(200, 200, width, height)).clone();
    cv::Mat blurred;
    cv::GaussianBlur(sharp, blurred, cv::Size(), 2.0);
    struct Case
    {
        int sharpIndex;
        bool reordered;
    };
    // The sharp image is at index 2 in one case and first in the other. When the first is already
    // the best there is nothing to reorder, and the result is 0 or less.
    for (const Case c : {Case{2, true}, Case{0, false}}) {
        std::vector<std::vector<std::uint8_t>> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back(ToRows(i == c.sharpIndex ? sharp : blurred));
        // These pointers borrow the buffers in rows, which must stay alive and unchanged until the
        // call returns.
        std::vector<const std::uint8_t*> pointers;
        for (const auto& r : rows)
            pointers.push_back(r.data());
        const std::int32_t chosen = olvo_entropy(pointers.data(), 5, width, height);
        if (c.reordered)
            EXPECT_EQ(chosen, c.sharpIndex);
        else
            EXPECT_LE(chosen, 0);
    }
}

} // namespace
