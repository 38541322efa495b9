// Counting: what each method finds, how objects are measured and ordered, checked
// against the drawn scene and against OpenCV's own connected components.

#include "SegmTestScene.h"

#include "libs/ostimar/segm/SegmObjects.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ostimartest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The disc of the scene an object lies on, by its label (rows from the bottom).
const Disc* DiscAt(const CountObject& o)
{
    for (const Disc& d : SceneDiscs()) {
        const double bottomRow = kSceneHeight - 1 - d.centre.y;
        if (std::abs(o.labelX - d.centre.x) <= 1.0 && std::abs(o.labelY - bottomRow) <= 1.0)
            return &d;
    }
    return nullptr;
}

std::vector<int> RadiiOf(const std::vector<CountObject>& objects)
{
    std::vector<int> radii;
    for (const CountObject& o : objects)
        radii.push_back(DiscAt(o) ? DiscAt(o)->radius : -1);
    std::sort(radii.begin(), radii.end());
    return radii;
}

// The RGB category of the red discs, at both depths: levels and colours scaled
// by 256 on the 48-bit twin.
class RedDiscs : public ::testing::TestWithParam<int>
{
protected:
    int scale() const { return GetParam() == 48 ? 256 : 1; }
    double greyScale() const { return GetParam() == 48 ? 257.0 : 1.0; }
    SegmMethodBlock method() const
    {
        const int s = scale();
        return RgbMethod(200 * s, 255 * s, 0, 50 * s, 0, 50 * s);
    }
};

TEST_P(RedDiscs, AreCountedAndMeasuredAsDrawn)
{
    Segmentation segm(DiscScene(), GetParam());
    ASSERT_NE(segm.handle(), 0);
    ASSERT_EQ(segm.Run(method(), Render(0, 255 * scale(), 0)), 0);
    double total = 0;
    const std::vector<CountObject> objects = segm.Objects(&total);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(total, 480000.0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const CountObject& o = objects[i];
        EXPECT_EQ(o.id, int(i) + 1);
        EXPECT_EQ(o.category, 0);
        const Disc* d = DiscAt(o);
        ASSERT_NE(d, nullptr) << "object " << o.id << " at " << o.labelX << ", " << o.labelY;
        const double r = d->radius;
        EXPECT_NEAR(o.area, kPi * r * r, 0.05 * kPi * r * r) << r;
        EXPECT_NEAR(o.perimeter, 2 * kPi * r, 0.10 * 2 * kPi * r) << r;
        EXPECT_NEAR(o.meanIntensity, 80.0 * greyScale(), 0.01 * 80.0 * greyScale());
        EXPECT_EQ(o.shapeA, 0.0f);
        EXPECT_EQ(o.shapeB, 0.0f);
    }
    // Delivered top to bottom: the radius-80 disc lies lowest in the picture.
    EXPECT_EQ(DiscAt(objects.back())->radius, 80);
    for (std::size_t i = 1; i < objects.size(); ++i)
        EXPECT_GE(objects[i - 1].labelY, objects[i].labelY);

    // Painted filled in the render colour, the rest of the picture as it was.
    const cv::Mat shown = segm.Shown();
    const cv::Mat input = PixelsOf(segm.input());
    const int full = 255 * scale();
    for (const Disc& d : SceneDiscs()) {
        const cv::Point inside = d.centre + cv::Point(d.radius / 2, 0);
        if (shown.depth() == CV_8U)
            EXPECT_EQ(shown.at<cv::Vec3b>(inside), cv::Vec3b(0, std::uint8_t(full), 0));
        else
            EXPECT_EQ(shown.at<cv::Vec3w>(inside), cv::Vec3w(0, std::uint16_t(full), 0));
    }
    const cv::Rect square = SceneSquares()[0];
    EXPECT_EQ(cv::norm(shown(square), input(square), cv::NORM_INF), 0.0);

    // Area limits keep the larger discs only.
    ASSERT_EQ(segm.Run(method(), Render(0, 255 * scale(), 0, 10000, FLT_MAX)), 0);
    EXPECT_EQ(RadiiOf(segm.Objects()), (std::vector<int>{60, 70, 80}));
}

INSTANTIATE_TEST_SUITE_P(Depths, RedDiscs, ::testing::Values(24, 48));

// The same threshold through OpenCV alone gives the same objects, centres and
// pixel counts (the pixel count is the filled outline's area within a boundary).
TEST(SegmCount, AgreesWithOpenCvConnectedComponents)
{
    cv::Mat scene = DiscScene();
    // Some noise, irregular blobs and a ring, so that the outlines are not all round.
    cv::RNG random(5);
    for (int i = 0; i < 60; ++i)
        cv::ellipse(scene, {random.uniform(0, kSceneWidth), random.uniform(0, kSceneHeight)},
                    {random.uniform(2, 25), random.uniform(2, 25)}, random.uniform(0, 180), 0, 360, kDiscRed,
                    cv::FILLED);
    Segmentation segm(scene, 24, SegmSettings{1, 1, 0});
    ASSERT_EQ(segm.Run(RgbMethod(200, 255, 0, 50, 0, 50), Render(0, 0, 255)), 0);
    const std::vector<CountObject> objects = segm.Objects();

    cv::Mat mask, labels, stats, centroids;
    cv::inRange(scene, cv::Scalar(0, 0, 200), cv::Scalar(50, 50, 255), mask);
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S) - 1;
    ASSERT_EQ(int(objects.size()), n);
    std::vector<bool> matched(std::size_t(n + 1), false);
    for (const CountObject& o : objects) {
        const int x = int(std::lround(o.labelX)), topRow = kSceneHeight - 1 - int(std::lround(o.labelY));
        int label = 0;
        for (int l = 1; l <= n; ++l)
            if (std::abs(centroids.at<double>(l, 0) - o.labelX) < 0.01 &&
                std::abs(kSceneHeight - 1 - centroids.at<double>(l, 1) - o.labelY) < 0.01)
                label = l;
        ASSERT_GT(label, 0) << "no component centred at " << x << ", " << topRow;
        EXPECT_FALSE(matched[std::size_t(label)]);
        matched[std::size_t(label)] = true;
        // The outline runs through the edge pixels' centres: its area is the pixel
        // count less about half a pixel per edge pixel.
        const double pixels = stats.at<int>(label, cv::CC_STAT_AREA);
        EXPECT_LE(o.area, pixels);
        EXPECT_GE(o.area, pixels - o.perimeter / 2 - 2);
    }
}

// Thousands of objects, measured on several threads, come out as OpenCV's own
// chain finds them one by one: the same objects in the order of their centres,
// each with the area and perimeter of its outline and the mean grey level of its
// pixels (holes filled: the filled outline), and painted on exactly those pixels.
// The width is odd and objects lie on the picture's outermost rows and columns.
TEST(SegmCount, ManyObjectsAgreeOneByOneWithOpenCvsChain)
{
    constexpr int width = 1001, height = 703;
    cv::Mat scene(height, width, CV_8UC3);
    cv::RNG random(17);
    random.fill(scene, cv::RNG::UNIFORM, 0, 40);
    for (int i = 0; i < 2500; ++i) {
        const cv::Scalar red(random.uniform(0, 50), random.uniform(0, 50), random.uniform(200, 256));
        cv::circle(scene, {random.uniform(-3, width + 3), random.uniform(-3, height + 3)}, random.uniform(1, 7), red,
                   cv::FILLED, cv::LINE_8);
    }
    for (int x = 0; x < width; x += 9) // single pixels and short runs along the border
        scene.at<cv::Vec3b>(x % 2 ? 0 : height - 1, x) = {10, 10, 230};

    Segmentation segm(scene, 24, SegmSettings{1, 0, 0});
    ASSERT_EQ(segm.Run(RgbMethod(200, 255, 0, 50, 0, 50), Render(0, 255, 0, 2)), 0);
    const std::vector<CountObject> objects = segm.Objects();

    cv::Mat mask, labels, stats, centroids;
    cv::inRange(scene, cv::Scalar(0, 0, 200), cv::Scalar(50, 50, 255), mask);
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat filled = cv::Mat::zeros(mask.size(), CV_8UC1);
    for (std::size_t i = 0; i < outlines.size(); ++i)
        if (cv::contourArea(outlines[i]) >= 2)
            cv::drawContours(filled, outlines, int(i), cv::Scalar(255), cv::FILLED, cv::LINE_8);
    const int n = cv::connectedComponentsWithStats(filled, labels, stats, centroids, 8, CV_32S);
    std::vector<double> grey(std::size_t(n), 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const cv::Vec3b p = scene.at<cv::Vec3b>(y, x);
            grey[std::size_t(labels.at<int>(y, x))] += 30 * p[2] + 59 * p[1] + 11 * p[0];
        }
    struct Expected
    {
        double x, y, area, perimeter, mean;
    };
    std::vector<Expected> expected;
    for (const std::vector<cv::Point>& outline : outlines) {
        const double area = cv::contourArea(outline);
        if (area < 2)
            continue;
        const int label = labels.at<int>(outline.front());
        const double pixels = stats.at<int>(label, cv::CC_STAT_AREA);
        expected.push_back({centroids.at<double>(label, 0), centroids.at<double>(label, 1), area,
                            cv::arcLength(outline, true), grey[std::size_t(label)] / (100 * pixels)});
    }
    std::sort(expected.begin(), expected.end(),
              [](const Expected& a, const Expected& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });

    ASSERT_GT(expected.size(), 1500u);
    ASSERT_EQ(objects.size(), expected.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const CountObject& o = objects[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(testing::Message() << "object " << i + 1 << " at " << e.x << ", " << e.y);
        EXPECT_EQ(o.id, int(i) + 1);
        EXPECT_NEAR(o.labelX, e.x, 1e-3);
        EXPECT_NEAR(o.labelY, height - 1 - e.y, 1e-3);
        EXPECT_EQ(o.area, e.area);
        EXPECT_EQ(o.perimeter, e.perimeter);
        EXPECT_NEAR(o.meanIntensity, e.mean, 1e-9);
    }
    cv::Mat painted = scene.clone();
    painted.setTo(cv::Scalar(0, 255, 0), filled);
    cv::Mat difference;
    cv::absdiff(segm.Shown(), painted, difference);
    EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0);
}

// Holes are filled object by object; the result is what filling every outer
// outline at once gives: rings, islands in their holes, objects cut by the
// picture's edge, on an odd width.
TEST(SegmCount, HolesFilledOneByOneAsAllAtOnce)
{
    cv::Mat mask = cv::Mat::zeros(377, 513, CV_8UC1);
    cv::RNG random(3);
    for (int i = 0; i < 400; ++i) {
        const cv::Point centre(random.uniform(-5, mask.cols + 5), random.uniform(-5, mask.rows + 5));
        const int radius = random.uniform(2, 14);
        cv::circle(mask, centre, radius, cv::Scalar(255), cv::FILLED, cv::LINE_8);
        if (radius > 4)
            cv::circle(mask, centre, radius / 2, cv::Scalar(0), cv::FILLED, cv::LINE_8);
        if (radius > 10)
            cv::circle(mask, centre, 1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    }
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(mask, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat expected = mask.clone();
    cv::drawContours(expected, outer, -1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    ASSERT_GT(cv::countNonZero(expected != mask), 1000); // there were holes

    cv::Mat filled = mask.clone();
    ostimar::segm::FillHoles(filled);
    EXPECT_EQ(cv::countNonZero(filled != expected), 0);
}

TEST(SegmCount, ColourCubeCountsTheBoxesLessTheInvertedOnes)
{
    // One disc of a slightly different red.
    cv::Mat scene = DiscScene();
    const Disc odd = SceneDiscs()[1];
    cv::circle(scene, odd.centre, odd.radius, cv::Scalar(20, 20, 236), cv::FILLED, cv::LINE_8);
    Segmentation segm(scene);

    std::vector<SegmCubeRange> cubes = {{210, 240, 10, 30, 10, 30, 0}};
    SegmMethodBlock cube = OtherMethod(2);
    cube.cubeCount = std::uint32_t(cubes.size());
    cube.cubes = cubes.data();
    ASSERT_EQ(segm.Run(cube, Render(255, 0, 0)), 0);
    EXPECT_EQ(RadiiOf(segm.Objects()), (std::vector<int>{40, 50, 60, 70, 80}));

    cubes.push_back({233, 239, 15, 25, 15, 25, 1});
    cube.cubeCount = std::uint32_t(cubes.size());
    cube.cubes = cubes.data();
    ASSERT_EQ(segm.Run(cube, Render(255, 0, 0)), 0);
    EXPECT_EQ(RadiiOf(segm.Objects()), (std::vector<int>{40, 60, 70, 80}));
    // The boxes were copied: the category stays when the caller's vector goes.
    cubes.assign(cubes.size(), SegmCubeRange{});
    ASSERT_EQ(olvo_segm_outimg(segm.handle(), segm.image()), 0);
    EXPECT_EQ(segm.Objects().size(), 4u);
}

TEST(SegmCount, HsvCategoryOnTheBlueHueCountsTheSquares)
{
    Segmentation segm(DiscScene());
    // Blue (20, 20, 200): hue two thirds of the scale (170), saturation 230, value 200.
    ASSERT_EQ(segm.Run(HsvMethod(150, 255, 150, 255, 160, 180), Render(0, 255, 255)), 0);
    const std::vector<CountObject> objects = segm.Objects();
    ASSERT_EQ(objects.size(), 3u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const cv::Rect& r = SceneSquares()[i];
        EXPECT_NEAR(objects[i].labelX, r.x + (r.width - 1) / 2.0, 0.01);
        EXPECT_NEAR(objects[i].labelY, kSceneHeight - 1 - (r.y + (r.height - 1) / 2.0), 0.01);
    }
}

TEST(SegmCount, OtsuDarkAndBrightCountTheTwoPopulations)
{
    // Three dark bands and two bright ones, side by side.
    cv::Mat scene(300, 500, CV_8UC3, cv::Scalar::all(40));
    cv::rectangle(scene, cv::Rect(100, 0, 100, 300), cv::Scalar::all(190), cv::FILLED);
    cv::rectangle(scene, cv::Rect(300, 0, 100, 300), cv::Scalar::all(190), cv::FILLED);
    Segmentation segm(scene);
    ASSERT_EQ(segm.RunAll({OtherMethod(4), OtherMethod(5)}, {Render(255, 0, 0), Render(0, 0, 255)}), 0);
    const std::vector<CountObject> objects = segm.Objects();
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), [](const CountObject& o) { return o.category == 0; }), 3);
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), [](const CountObject& o) { return o.category == 1; }), 2);
    for (const CountObject& o : objects)
        EXPECT_NEAR(o.meanIntensity, o.category == 0 ? 40.0 : 190.0, 1e-9);
}

TEST(SegmCount, WatershedSeparatesTouchingDiscsThatOtsuKeepsTogether)
{
    // Two radius-50 discs overlapping by 10 pixels, and one apart.
    cv::Mat scene = cv::Mat::zeros(300, 400, CV_8UC3);
    cv::circle(scene, {100, 120}, 50, cv::Scalar::all(200), cv::FILLED);
    cv::circle(scene, {190, 120}, 50, cv::Scalar::all(200), cv::FILLED);
    cv::circle(scene, {320, 220}, 40, cv::Scalar::all(200), cv::FILLED);
    for (int bitCount : {24, 48}) {
        Segmentation segm(scene, bitCount);
        ASSERT_EQ(segm.Run(OtherMethod(5), Render(0, 0, 255)), 0);
        EXPECT_EQ(segm.Objects().size(), 2u) << bitCount;
        ASSERT_EQ(segm.Run(OtherMethod(3), Render(0, 0, 255)), 0);
        const std::vector<CountObject> objects = segm.Objects();
        ASSERT_EQ(objects.size(), 3u) << bitCount;
        // Each keeps its disc less the cap beyond the middle of the overlap (x 145):
        // centres about 1 pixel inwards of the discs' own.
        std::vector<float> xs;
        for (const CountObject& o : objects)
            if (o.labelY > 100)
                xs.push_back(o.labelX);
        ASSERT_EQ(xs.size(), 2u);
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(xs[0], 99, 1);
        EXPECT_NEAR(xs[1], 191, 1);
        for (const CountObject& o : objects)
            EXPECT_GT(o.area, 0.85 * kPi * 40 * 40);
    }
}

TEST(SegmCount, FittedCirclesAndEllipses)
{
    Segmentation circles(DiscScene(), 24, SegmSettings{1, 0, 1});
    ASSERT_EQ(circles.Run(RgbMethod(200, 255, 0, 50, 0, 50), Render(0, 255, 0)), 0);
    const std::vector<CountObject> discs = circles.Objects();
    ASSERT_EQ(discs.size(), 5u);
    for (const CountObject& o : discs) {
        ASSERT_NE(DiscAt(o), nullptr);
        EXPECT_NEAR(o.shapeA, DiscAt(o)->radius, 0.05 * DiscAt(o)->radius);
        EXPECT_EQ(o.shapeB, 0.0f);
    }

    cv::Mat scene = cv::Mat::zeros(300, 400, CV_8UC3);
    cv::ellipse(scene, {200, 150}, {60, 30}, 30, 0, 360, kDiscRed, cv::FILLED);
    Segmentation ellipse(scene, 24, SegmSettings{1, 0, 2});
    ASSERT_EQ(ellipse.Run(RgbMethod(200, 255, 0, 50, 0, 50), Render(0, 255, 0)), 0);
    const std::vector<CountObject> objects = ellipse.Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NEAR(objects[0].shapeA, 60, 3);
    EXPECT_NEAR(objects[0].shapeB, 30, 1.5);

    // The shape follows the settings.
    ASSERT_EQ(olvo_segm_global(ellipse.handle(), ellipse.image(), SegmSettings{1, 0, 1}), 0);
    const std::vector<CountObject> asCircle = ellipse.Objects();
    ASSERT_EQ(asCircle.size(), 1u);
    EXPECT_GT(asCircle[0].shapeA, 30);
    EXPECT_LT(asCircle[0].shapeA, 60);
    EXPECT_EQ(asCircle[0].shapeB, 0.0f);
}

TEST(SegmCount, HolesAreFilledUnlessKept)
{
    cv::Mat scene = cv::Mat::zeros(200, 200, CV_8UC3);
    cv::circle(scene, {100, 100}, 60, kDiscRed, cv::FILLED);
    cv::circle(scene, {100, 100}, 30, cv::Scalar::all(0), cv::FILLED);
    cv::circle(scene, {100, 100}, 10, kDiscRed, cv::FILLED); // an island in the hole
    Segmentation filled(scene, 24, SegmSettings{1, 0, 0});
    ASSERT_EQ(filled.Run(RgbMethod(200, 255, 0, 50, 0, 50), Render(0, 255, 0)), 0);
    const std::vector<CountObject> one = filled.Objects();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].area, kPi * 60 * 60, 0.03 * kPi * 60 * 60);

    ASSERT_EQ(olvo_segm_global(filled.handle(), filled.image(), SegmSettings{1, 1, 0}), 0);
    const std::vector<CountObject> two = filled.Objects();
    ASSERT_EQ(two.size(), 2u);
    const double ring = kPi * (60 * 60 - 30 * 30);
    EXPECT_NEAR(std::max(two[0].area, two[1].area), ring, 0.05 * ring);
    EXPECT_NEAR(std::min(two[0].area, two[1].area), kPi * 100, 0.15 * kPi * 100);
}

} // namespace
} // namespace ostimartest
