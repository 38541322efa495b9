// What each filter does to images made for it: noise removed, detail lifted,
// contrast spread, fields rebuilt. One row per filter and image.

#include "FilterImages.h"
#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

using namespace ostimartest;

namespace {

using Filter = std::function<std::int32_t(PackedDib*)>;

// Runs a filter on a copy of `pixels` packed as 8-bit grey or 24 bits and returns
// the result's pixels.
cv::Mat Filtered(const cv::Mat& pixels, const Filter& filter)
{
    DibHandle dib = Pack(pixels);
    // A failure is recorded but does not stop the test, so the caller's measurements still run on
    // whatever the image then holds.
    EXPECT_GE(filter(dib.get()), 0);
    return Unpack(dib.get());
}

double Percentile(const cv::Mat& grey, double share)
{
    std::vector<std::uint8_t> v(grey.begin<std::uint8_t>(), grey.end<std::uint8_t>());
    // Only the wanted position has to be in sorted order, so a full sort is not needed. For 128 x
    // 128 pixels and a share of 0.95 the index is 15563. The matrix must have one channel and at
    // least one pixel.
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(share * (v.size() - 1)), v.end());
    return v[std::size_t(share * (v.size() - 1))];
}

// Leaving out 5% at each end keeps a few extreme pixels from passing as contrast.
double Spread(const cv::Mat& grey) { return Percentile(grey, 0.95) - Percentile(grey, 0.05); }

// Takes the first channel only, which is blue in a colour image.
double MeanOf(const cv::Mat& m) { return cv::mean(m)[0]; }

double Variance(const cv::Mat& m)
{
    cv::Scalar mean, deviation;
    cv::meanStdDev(m, mean, deviation);
    // Like MeanOf, this covers the first channel only; meanStdDev gives the deviation, so it is
    // squared here.
    return deviation[0] * deviation[0];
}

// A texture around a level: a fine sine pattern of the given amplitude.
cv::Mat Texture(int width, int height, double level, double amplitude)
{
    cv::Mat out(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.at<std::uint8_t>(y, x) =
                cv::saturate_cast<std::uint8_t>(level + amplitude * std::sin(x * 0.7) * std::cos(y * 0.5));
    return out;
}

// Pairs a test name with a check that makes its own image and carries its own expectations. The
// check returns void, which the ASSERT macros inside some of them require.
struct QualityCase
{
    const char* name;
    std::function<void()> check;
};

// Names the case in test listings, rather than dumping its bytes.
void PrintTo(const QualityCase& c, std::ostream* os)
{
    *os << c.name;
}

// Compares both the noisy and the filtered image with the same clean scene. The gain is in
// decibels of PSNR: a gain of 3 means the mean squared error has been about halved.
void ExpectDenoises(int channels, const Filter& filter, double gain)
{
    const cv::Mat clean = SmoothScene(128, 128, channels);
    const cv::Mat noisy = WithNoise(clean, 20.0);
    const cv::Mat result = Filtered(noisy, filter);
    EXPECT_GE(Psnr(result, clean) - Psnr(noisy, clean), gain);
}

// Discs and bars on a flat ground.
cv::Mat Shapes()
{
    cv::Mat scene(96, 128, CV_8UC3, cv::Scalar(70, 90, 110));
    for (int i = 0; i < 6; ++i)
        cv::circle(scene, {15 + i * 20, 20 + (i % 3) * 25}, 6 + i, cv::Scalar(200 - 20 * i, 60 + 25 * i, 120),
                   cv::FILLED, cv::LINE_AA);
    // Narrow bars every 8 pixels give dense edges, on which blurring and sharpening show clearly.
    for (int x = 8; x < 120; x += 8)
        cv::line(scene, {x, 70}, {x, 90}, cv::Scalar::all(220), 2);
    return scene;
}

// Blurs a sharp scene first, so there is lost detail to bring back, and does so in colour and in
// grey. The filter must raise the mean gradient by a fifth while the overall level stays within 2,
// so plain brightening or added contrast alone does not satisfy both.
void ExpectSharpens(const Filter& filter)
{
    for (const cv::Mat& source : {Shapes(), [] {
             cv::Mat grey;
             cv::cvtColor(Shapes(), grey, cv::COLOR_BGR2GRAY);
             return grey;
         }()}) {
        cv::Mat blurred;
        cv::GaussianBlur(source, blurred, cv::Size(), 2.0);
        const cv::Mat result = Filtered(blurred, filter);
        EXPECT_GE(MeanGradient(result), 1.2 * MeanGradient(blurred));
        EXPECT_NEAR(MeanOf(result), MeanOf(blurred), 2.0);
    }
}

// Flat halves at 60 and 210 with noise of sigma 12, split by a vertical step.
cv::Mat NoisyStep() { return WithNoise([] {
        // Both levels leave room for the noise: 60 is five sigmas above black and 210 is 3.75
        // below white, so clipping hardly shifts the halves' means.
        cv::Mat m(96, 128, CV_8UC3, cv::Scalar::all(60));
        m(cv::Rect(64, 0, 64, 96)).setTo(cv::Scalar::all(210));
        return m;
    }(), 12.0); }

void ExpectSmoothsKeepingEdges(std::int32_t kind)
{
    const cv::Mat noisy = NoisyStep();
    const cv::Mat result =
        Filtered(noisy, [kind](PackedDib* d) { return olvo_edgepreservingsmooth(d, kind, 60, 40); });
    // Covers columns 8 to 47, well inside the dark half, so the variance there is noise and not
    // the step.
    const cv::Rect flat(8, 8, 40, 80);
    EXPECT_LE(Variance(result(flat)), Variance(noisy(flat)) / 2);
    // Height of the step, measured 10 px to each side of it.
    const double height = MeanOf(result(cv::Rect(64 + 10, 8, 1, 80))) - MeanOf(result(cv::Rect(64 - 11, 8, 1, 80)));
    // The clean step is 210 - 60 = 150. A filter that smeared the edge ten pixels out would lower
    // the measured height and fail, however well it removed noise.
    EXPECT_NEAR(height, 150.0, 15.0);
}

// Even picture rows from a picture, odd rows from it shifted by 8 px.
cv::Mat Combed(int height)
{
    // The scene is 8 columns wider than the result so that the shifted odd rows still have 128
    // pixels to copy.
    const cv::Mat picture = SmoothScene(128 + 8, height, 3);
    cv::Mat out(height, 128, CV_8UC3);
    for (int y = 0; y < height; ++y)
        picture(cv::Rect(y % 2 ? 8 : 0, y, 128, 1)).copyTo(out.row(y));
    return out;
}

double RowDifference(const cv::Mat& m)
{
    cv::Mat d;
    // Subtracts each row from the one below it; a comb of shifted rows gives large values here, a
    // repaired picture small ones.
    cv::absdiff(m.rowRange(1, m.rows), m.rowRange(0, m.rows - 1), d);
    return MeanOf(d);
}

const QualityCase kQualityCases[] = {
    {"NlmGrey", [] { ExpectDenoises(1, [](PackedDib* d) { return olvo_nlm(d, 20, 20, 7, 21); }, 3.0); }},
    {"NlmColour", [] { ExpectDenoises(3, [](PackedDib* d) { return olvo_nlm(d, 20, 20, 7, 21); }, 3.0); }},
    {"BilateralGrey", [] { ExpectDenoises(1, [](PackedDib* d) { return olvo_bilateral(d, 5, 20); }, 3.0); }},
    {"BilateralColour", [] { ExpectDenoises(3, [](PackedDib* d) { return olvo_bilateral(d, 5, 20); }, 3.0); }},
    {"WienerGrey", [] { ExpectDenoises(1, olvo_awf, 3.0); }},
    {"WienerColour", [] { ExpectDenoises(3, olvo_awf, 3.0); }},
    {"Bm3dGrey", [] { ExpectDenoises(1, [](PackedDib* d) { return olvo_bm3d(d, 2, 8, 17); }, 5.0); }},
    {"LaplacianSharpen", [] { ExpectSharpens(olvo_laplaciansharp); }},
    {"UnsharpMask", [] { ExpectSharpens([](PackedDib* d) { return olvo_unsharp_mask(d, 1, 5, 1); }); }},
    {"ClaheSpreadsNarrowLevels",
     [] {
         cv::Mat grey(128, 128, CV_8UC1);
         for (int y = 0; y < 128; ++y)
             for (int x = 0; x < 128; ++x)
                 grey.at<std::uint8_t>(y, x) = std::uint8_t(100 + (x + y) * 40 / 254 + (x * 7 + y * 3) % 3);
         const double before = Spread(grey);
         const double at40 = Spread(Filtered(grey, [](PackedDib* d) { return olvo_clahe(d, 40); }));
         const double at200 = Spread(Filtered(grey, [](PackedDib* d) { return olvo_clahe(d, 200); }));
         // The filter must at least double the spread, and a higher limit may not give less than a
         // lower one.
         EXPECT_GE(at40, 2 * before);
         EXPECT_GE(at200, at40);
     }},
    {"ClaheKeepsGreyGrey",
     [] {
         cv::Mat colour = SmoothScene(128, 128, 3);
         cv::Mat grey = SmoothScene(128, 64, 1);
         // The target region already has the right size and type, so cvtColor writes into the
         // colour image itself. Its upper 64 rows become grey while the lower half stays coloured,
         // so the image as a whole is not grey.
         cv::cvtColor(grey, colour(cv::Rect(0, 0, 128, 64)), cv::COLOR_GRAY2BGR);
         const cv::Mat result = Filtered(colour, [](PackedDib* d) { return olvo_clahe(d, 40); });
         for (int y = 0; y < 64; ++y)
             for (int x = 0; x < 128; ++x) {
                 const cv::Vec3b p = result.at<cv::Vec3b>(y, x);
                 ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
             }
         // An unchanged image would pass the loop above, so the filter must also have altered
         // something.
         EXPECT_NE(cv::norm(result, colour, cv::NORM_L1), 0.0);
     }},
    // The tiles fall on the picture as the user sees it, whichever way up the image
    // is stored: grey as 8 bits and as 24 bits gives what OpenCV gives on the
    // picture's rows top first. 100 rows do not split into 8 equal tiles, so a
    // picture upside down would be tiled otherwise.
    {"ClaheTilesThePictureTopFirst",
     [] {
         const cv::Mat grey = SmoothScene(120, 100, 1);
         cv::Mat expected;
         // The limit and the 8 x 8 tiles are the reference the filter is held to; changing either
         // here without the filter breaks the comparison.
         cv::createCLAHE(40, cv::Size(8, 8))->apply(grey, expected);
         const cv::Mat asGrey = Filtered(grey, [](PackedDib* d) { return olvo_clahe(d, 40); });
         EXPECT_EQ(cv::norm(asGrey, expected, cv::NORM_INF), 0.0);
         cv::Mat colour;
         cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
         cv::Mat asColour = Filtered(colour, [](PackedDib* d) { return olvo_clahe(d, 40); });
         cv::Mat expectedColour;
         cv::cvtColor(expected, expectedColour, cv::COLOR_GRAY2BGR);
         // The colour path may differ by one level per sample, while the grey path above must
         // match exactly.
         EXPECT_LE(cv::norm(asColour, expectedColour, cv::NORM_INF), 1.0);
     }},
    // Non-local means reads grey and 24-bit images as they are stored: its result
    // must be OpenCV's on the picture top first, byte for byte, at an odd and an
    // even height.
    {"NonLocalMeansAsOpenCvOnThePicture",
     [] {
         for (int height : {61, 64}) {
             const cv::Mat colour = WithNoise(SmoothScene(90, height, 3), 12.0);
             cv::Mat expected;
             cv::fastNlMeansDenoisingColored(colour, expected, 10, 10, 7, 21);
             const cv::Mat result = Filtered(colour, [](PackedDib* d) { return olvo_nlm(d, 10, 10, 7, 21); });
             EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0.0) << height;
             cv::Mat grey;
             cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
             // The grey call takes a single strength, whereas the colour one takes separate
             // strengths for luminance and colour.
             cv::fastNlMeansDenoising(grey, expected, 10, 7, 21);
             const cv::Mat greyResult = Filtered(grey, [](PackedDib* d) { return olvo_nlm(d, 10, 10, 7, 21); });
             EXPECT_EQ(cv::norm(greyResult, expected, cv::NORM_INF), 0.0) << height;
         }
     }},
    {"LocalColourCorrection",
     [] {
         // Left levels range from 25 to 55 and right ones from 195 to 225, so the halves differ by
         // about 170 and neither texture is clipped.
         cv::Mat halves(96, 128, CV_8UC1);
         Texture(64, 96, 40, 15).copyTo(halves(cv::Rect(0, 0, 64, 96)));
         Texture(64, 96, 210, 15).copyTo(halves(cv::Rect(64, 0, 64, 96)));
         const cv::Mat strong = Filtered(halves, [](PackedDib* d) { return olvo_llc(d, 1); });
         const cv::Mat weak = Filtered(halves, [](PackedDib* d) { return olvo_llc(d, 100); });
         const cv::Rect left(0, 0, 64, 96), right(64, 0, 64, 96);
         // The filter has to bring the two halves closer by at least 30 levels, lifting the dark
         // one, lowering the bright one, or both.
         EXPECT_GE((MeanOf(halves(right)) - MeanOf(halves(left))) - (MeanOf(strong(right)) - MeanOf(strong(left))),
                   30.0);
         // A smaller argument means a stronger correction: 1 must change the image more than 100
         // does.
         EXPECT_GT(cv::norm(strong, halves, cv::NORM_L1), cv::norm(weak, halves, cv::NORM_L1));
     }},
    {"RetinexLiftsDarkScene",
     [] {
         cv::Mat dark;
         SmoothScene(128, 128, 3).convertTo(dark, CV_8UC3, 0.25);
         dark = WithNoise(dark, 2.0);
         // Confirms the scene really is dark before the filter is judged. On failure the check
         // ends here, as later comparisons would say little.
         ASSERT_NEAR(MeanOf(dark), 30.0, 8.0);
         const cv::Mat result = Filtered(dark, olvo_amsr);
         EXPECT_GT(MeanOf(result), MeanOf(dark));
         // Local contrast (deviation from the 7 x 7 mean) over the darkest quarter.
         cv::Mat greyBefore, greyAfter;
         cv::cvtColor(dark, greyBefore, cv::COLOR_BGR2GRAY);
         cv::cvtColor(result, greyAfter, cv::COLOR_BGR2GRAY);
         // The mask is taken once, from the image before filtering, so both contrasts are measured
         // over the same pixels even though the filter changes their levels.
         const cv::Mat darkest = greyBefore <= Percentile(greyBefore, 0.25);
         auto localContrast = [&](const cv::Mat& g) {
             cv::Mat f, mean, deviation;
             g.convertTo(f, CV_32F);
             cv::blur(f, mean, {7, 7});
             cv::absdiff(f, mean, deviation);
             return cv::mean(deviation, darkest)[0];
         };
         EXPECT_GT(localContrast(greyAfter), localContrast(greyBefore));
     }},
    {"RetinexTreatsChannelsAlike",
     [] {
         cv::Mat grey;
         SmoothScene(96, 64, 1).convertTo(grey, CV_8UC1, 0.25);
         cv::Mat colour;
         cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
         std::vector<cv::Mat> planes;
         // The input has equal channels, so any difference between the output planes comes from
         // the filter; one level is allowed for rounding.
         cv::split(Filtered(colour, olvo_amsr), planes);
         EXPECT_LE(cv::norm(planes[0], planes[1], cv::NORM_INF), 1.0);
         EXPECT_LE(cv::norm(planes[2], planes[1], cv::NORM_INF), 1.0);
     }},
    {"EdgePreservingRecursive", [] { ExpectSmoothsKeepingEdges(1); }},
    {"EdgePreservingNormalised", [] { ExpectSmoothsKeepingEdges(2); }},
    {"DetailEnhance",
     [] {
         const cv::Mat scene = SmoothScene(128, 96, 3);
         const cv::Mat result = Filtered(scene, [](PackedDib* d) { return olvo_detailenhance(d, 60, 40); });
         // Uses the squared gradient, so strengthened edges weigh more than a slight change spread
         // over flat areas.
         EXPECT_GT(GradientEnergy(result), GradientEnergy(scene));
     }},
    {"DeinterlaceRepairsComb",
     [] {
         for (int height : {96, 97}) { // the top picture row is stored last either way
             const cv::Mat comb = Combed(height);
             const cv::Mat result = Filtered(comb, olvo_deinterlace);
             // Halving the row difference shows the comb is gone; the next two checks show that
             // rows 0 and 2 came through exactly, so a blur over all rows would not do.
             EXPECT_LE(RowDifference(result), RowDifference(comb) / 2) << height;
             EXPECT_EQ(cv::norm(result.row(0), comb.row(0), cv::NORM_INF), 0.0) << height;
             EXPECT_EQ(cv::norm(result.row(2), comb.row(2), cv::NORM_INF), 0.0) << height;
         }
     }},
};

class OstimarFilterQuality : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(OstimarFilterQuality, ImprovesItsImage)
{
    // An ASSERT that fails inside a check returns only from the check itself, so nothing that
    // depends on its outcome should follow here.
    GetParam().check();
}

// The case name becomes part of the test's name, so each must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Filters, OstimarFilterQuality, ::testing::ValuesIn(kQualityCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
