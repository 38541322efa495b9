// The segmentation as the view drives it: rendering, categories deleted, split
// lines and recorded states, the count region, the probes and histograms, the
// stroke drawing, and the refusals.

#include "SegmTestScene.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace ostimartest {
namespace {

const SegmMethodBlock kRed = RgbMethod(200, 255, 0, 50, 0, 50);
const SegmMethodBlock kBlue = RgbMethod(0, 50, 0, 50, 180, 255);

bool SameBytes(const PackedDib* a, const PackedDib* b)
{
    return DibBlockSize(a) == DibBlockSize(b) && std::memcmp(a, b, DibBlockSize(a)) == 0;
}

TEST(SegmState, RefusesWhatItCannotWorkOn)
{
    EXPECT_EQ(olvo_segm_init(nullptr, SegmSettings{1, 0, 0}), 0);
    DibHandle grey(DibCreate(40, 30, 8));
    EXPECT_EQ(olvo_segm_init(grey.get(), SegmSettings{1, 0, 0}), 0);
    DibHandle colour32(DibCreate(40, 30, 32));
    EXPECT_EQ(olvo_segm_init(colour32.get(), SegmSettings{1, 0, 0}), 0);
    DibHandle colour(DibCreate(40, 30, 24));
    EXPECT_EQ(olvo_segm_init(colour.get(), SegmSettings{3, 0, 0}), 0);
    EXPECT_EQ(olvo_segm_init(colour.get(), SegmSettings{1, 0, 5}), 0);
    olvo_test_fail_next_allocation();
    EXPECT_EQ(olvo_segm_init(colour.get(), SegmSettings{1, 0, 0}), 0);

    // Handles 0, unknown and ended are refused by every call.
    OlvoSegmHandle ended = olvo_segm_init(colour.get(), SegmSettings{1, 0, 0});
    ASSERT_NE(ended, 0);
    olvo_segm_fini(ended);
    olvo_segm_fini(ended);
    for (OlvoSegmHandle h : {OlvoSegmHandle(0), ended, OlvoSegmHandle(123456789)}) {
        BITMAPINFOHEADER* image = colour.get();
        EXPECT_LT(olvo_segm_split_add(h, image, nullptr, 0, 1), 0);
        EXPECT_LT(olvo_segm_split_uid(h, image, 1), 0);
        EXPECT_LT(olvo_segm_split_del(h, image, 1), 0);
        EXPECT_LT(olvo_segm_pro(h, image, 0, nullptr, nullptr), 0);
        EXPECT_LT(olvo_segm_render(h, image, kRed, Render(0, 0, 0)), 0);
        EXPECT_LT(olvo_segm_outimg(h, image), 0);
        EXPECT_LT(olvo_segm_inimg(h, image), 0);
        EXPECT_LT(olvo_segm_del(h, image, 0), 0);
        EXPECT_LT(olvo_segm_global(h, image, SegmSettings{1, 0, 0}), 0);
        EXPECT_EQ(olvo_segm_roi(h, image, 0, 0, 0, 0), 0);
        CountObject* objects = reinterpret_cast<CountObject*>(image);
        EXPECT_LE(olvo_segm_result(h, nullptr, &objects), 0);
        EXPECT_EQ(objects, nullptr);
        std::int32_t c0 = -1, c1 = -1, c2 = -1;
        EXPECT_LT(olvo_segm_pos(h, 1, 0, 0, 1, &c0, &c1, &c2), 0);
        EXPECT_EQ(c0, -1);
        std::vector<float> planes(3 * 256);
        std::int32_t suggested[3] = {};
        EXPECT_LT(olvo_segm_histogram_rgb(h, planes.data(), suggested), 0);
        EXPECT_LT(olvo_segm_histogram_hsv(h, planes.data(), suggested), 0);
    }

    // An image of another size or depth than the input is not rendered into.
    Segmentation segm(DiscScene());
    ASSERT_EQ(segm.Run(kRed, Render(0, 255, 0)), 0);
    DibHandle other(DibCreate(kSceneWidth, kSceneHeight - 1, 24));
    DibHandle deep(DibCreate(kSceneWidth, kSceneHeight, 48));
    for (BITMAPINFOHEADER* wrong : {other.get(), deep.get(), static_cast<BITMAPINFOHEADER*>(nullptr)}) {
        EXPECT_LT(olvo_segm_pro(segm.handle(), wrong, 0, nullptr, nullptr), 0);
        EXPECT_LT(olvo_segm_outimg(segm.handle(), wrong), 0);
        EXPECT_LT(olvo_segm_global(segm.handle(), wrong, SegmSettings{0, 0, 0}), 0);
        EXPECT_LT(olvo_segm_roi(segm.handle(), wrong, 10, 10, 100, 100), 0);
    }
    EXPECT_EQ(segm.Objects().size(), 5u);
    EXPECT_LT(olvo_segm_pro(segm.handle(), segm.image(), 2, nullptr, nullptr), 0);
    EXPECT_LT(olvo_segm_pro(segm.handle(), segm.image(), -1, nullptr, nullptr), 0);
    EXPECT_LT(olvo_segm_global(segm.handle(), segm.image(), SegmSettings{7, 0, 0}), 0);
    EXPECT_LT(olvo_segm_del(segm.handle(), segm.image(), 1), 0);
    EXPECT_EQ(segm.Objects().size(), 5u);
    EXPECT_LT(olvo_segm_result(segm.handle(), nullptr, nullptr), 0);
}

TEST(SegmState, CategoriesKeepTheirIndexes)
{
    Segmentation segm(DiscScene());
    // No categories: the input, no objects.
    ASSERT_EQ(segm.RunAll({kRed}, {Render(0, 255, 0)}), 0);
    ASSERT_EQ(segm.RunAll({}, {}), 0);
    EXPECT_TRUE(SameBytes(segm.image(), segm.input()));
    double total = 0;
    EXPECT_TRUE(segm.Objects(&total).empty());
    EXPECT_EQ(total, 480000.0);

    // A disabled category, an unknown method and a cube count without boxes find
    // nothing but keep their places.
    SegmMethodBlock disabled = kRed;
    disabled.enable = 0;
    SegmMethodBlock unknown = kRed;
    unknown.method = 6;
    SegmMethodBlock noBoxes = OtherMethod(2);
    noBoxes.cubeCount = 3; // with a null pointer: nothing is read
    ASSERT_EQ(segm.RunAll({disabled, unknown, noBoxes, kBlue, kRed},
                       {Render(1, 1, 1), Render(2, 2, 2), Render(3, 3, 3), Render(255, 255, 0), Render(0, 255, 0)}),
              0);
    std::vector<CountObject> objects = segm.Objects();
    ASSERT_EQ(objects.size(), 8u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].id, int(i) + 1);
        EXPECT_EQ(objects[i].category, i < 3 ? 3 : 4);
    }

    // Deleting category 1 of 3 moves the former category 2 down to 1.
    ASSERT_EQ(segm.RunAll({kBlue, kRed, kBlue}, {Render(255, 0, 0), Render(0, 255, 0), Render(0, 0, 255)}), 0);
    ASSERT_EQ(olvo_segm_del(segm.handle(), segm.image(), 1), 0);
    objects = segm.Objects();
    ASSERT_EQ(objects.size(), 6u);
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i].category, i < 3 ? 0 : 1);
    // The last category wins where categories overlap; no disc is painted any more.
    const cv::Mat shown = segm.Shown();
    EXPECT_EQ(shown.at<cv::Vec3b>(SceneSquares()[0].tl() + cv::Point(30, 30)), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(shown.at<cv::Vec3b>(SceneDiscs()[0].centre), cv::Vec3b(20, 20, 220));
}

TEST(SegmState, GlobalSettingsChooseHowObjectsArePainted)
{
    Segmentation segm(DiscScene());
    ASSERT_EQ(segm.Run(kRed, Render(0, 255, 0)), 0);
    const Disc disc = SceneDiscs()[4];
    const cv::Point centre = disc.centre;
    const cv::Point edge = centre + cv::Point(disc.radius, 0); // the disc's rightmost pixel
    const cv::Vec3b green(0, 255, 0), red(20, 20, 220);

    ASSERT_EQ(olvo_segm_global(segm.handle(), segm.image(), SegmSettings{0, 0, 0}), 0);
    cv::Mat shown = segm.Shown();
    EXPECT_EQ(shown.at<cv::Vec3b>(centre), red);
    EXPECT_EQ(shown.at<cv::Vec3b>(centre + cv::Point(disc.radius - 3, 0)), red);
    EXPECT_EQ(shown.at<cv::Vec3b>(edge), green);
    EXPECT_EQ(shown.at<cv::Vec3b>(edge + cv::Point(1, 0)), cv::Vec3b(0, 0, 0));
    // Each outline is one closed ring of pixels: as many as the disc's edge pixels.
    cv::Mat ring;
    cv::inRange(shown, green, green, ring);
    cv::Mat discMask = cv::Mat::zeros(shown.size(), CV_8UC1), inner;
    cv::circle(discMask, centre, disc.radius, cv::Scalar(255), cv::FILLED);
    cv::erode(discMask, inner, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}));
    EXPECT_EQ(cv::countNonZero(ring(cv::Rect(0, 300, 300, 300))), cv::countNonZero(discMask - inner));

    ASSERT_EQ(olvo_segm_global(segm.handle(), segm.image(), SegmSettings{1, 0, 0}), 0);
    shown = segm.Shown();
    EXPECT_EQ(shown.at<cv::Vec3b>(centre), green);
    EXPECT_EQ(shown.at<cv::Vec3b>(edge), green);

    ASSERT_EQ(olvo_segm_global(segm.handle(), segm.image(), SegmSettings{2, 0, 0}), 0);
    EXPECT_TRUE(SameBytes(segm.image(), segm.input()));
    EXPECT_EQ(segm.Objects().size(), 5u);
}

TEST(SegmState, InputAndResultCanBeShownInTurn)
{
    Segmentation segm(DiscScene(), 48);
    ASSERT_EQ(segm.Run(RgbMethod(51200, 65280, 0, 12800, 0, 12800), Render(0, 0, 65280)), 0);
    std::vector<std::uint8_t> result(reinterpret_cast<const std::uint8_t*>(segm.image()),
                                     reinterpret_cast<const std::uint8_t*>(segm.image()) + DibBlockSize(segm.image()));
    ASSERT_FALSE(SameBytes(segm.image(), segm.input()));
    ASSERT_EQ(olvo_segm_inimg(segm.handle(), segm.image()), 0);
    EXPECT_TRUE(SameBytes(segm.image(), segm.input()));
    ASSERT_EQ(olvo_segm_outimg(segm.handle(), segm.image()), 0);
    EXPECT_EQ(std::memcmp(segm.image(), result.data(), result.size()), 0);

    // A preview shows one method alone and leaves the result as it was.
    ASSERT_EQ(olvo_segm_render(segm.handle(), segm.image(), RgbMethod(0, 12800, 0, 12800, 46080, 65535),
                               Render(65535, 65535, 65535)),
              0);
    const cv::Mat preview = segm.Shown();
    EXPECT_EQ(preview.at<cv::Vec3w>(SceneSquares()[1].tl() + cv::Point(5, 5)), cv::Vec3w(65535, 65535, 65535));
    EXPECT_EQ(preview.at<cv::Vec3w>(SceneDiscs()[0].centre), cv::Vec3w(20 * 257, 20 * 257, 220 * 257));
    EXPECT_EQ(segm.Objects().size(), 5u);
    ASSERT_EQ(olvo_segm_outimg(segm.handle(), segm.image()), 0);
    EXPECT_EQ(std::memcmp(segm.image(), result.data(), result.size()), 0);
}

TEST(SegmState, SplitLinesAndRecordedStates)
{
    Segmentation segm(DiscScene());
    ASSERT_EQ(olvo_segm_split_add(segm.handle(), segm.image(), nullptr, 0, 1), 0);
    ASSERT_EQ(segm.Run(kRed, Render(0, 255, 0)), 0);
    ASSERT_EQ(segm.Objects().size(), 5u);

    // A stroke across the radius-80 disc, rows from the bottom, drawn as the view
    // draws it while the mouse moves, then handed over.
    const Disc big = SceneDiscs()[4];
    const int bottom = kSceneHeight - 1 - big.centre.y;
    const std::vector<OlvoPoint> stroke = {{big.centre.x - 100, bottom + 10},
                                           {big.centre.x, bottom},
                                           {big.centre.x + 100, bottom - 10}};
    for (std::size_t i = 1; i < stroke.size(); ++i)
        ASSERT_EQ(olvo_line(segm.image(), stroke[i - 1], stroke[i], 0, 0, 0), 0);
    EXPECT_EQ(segm.Shown().at<cv::Vec3b>(big.centre), cv::Vec3b(0, 0, 0));
    ASSERT_EQ(olvo_segm_split_add(segm.handle(), segm.image(), stroke.data(), std::int32_t(stroke.size()), 2), 0);
    std::vector<CountObject> objects = segm.Objects();
    ASSERT_EQ(objects.size(), 6u);
    // The two halves lie above and below the stroke.
    int halves = 0;
    for (const CountObject& o : objects)
        if (std::abs(o.labelX - big.centre.x) < 5 && std::abs(std::abs(o.labelY - bottom) - 34) < 5)
            ++halves;
    EXPECT_EQ(halves, 2);

    EXPECT_EQ(olvo_segm_split_uid(segm.handle(), segm.image(), 1), 0);
    EXPECT_EQ(segm.Objects().size(), 5u);
    EXPECT_EQ(olvo_segm_split_uid(segm.handle(), segm.image(), 2), 0);
    EXPECT_EQ(segm.Objects().size(), 6u);
    // Lines stay through a new run of the categories.
    ASSERT_EQ(segm.Run(kRed, Render(0, 255, 0)), 0);
    EXPECT_EQ(segm.Objects().size(), 6u);
    EXPECT_EQ(olvo_segm_split_del(segm.handle(), segm.image(), 2), 0);
    EXPECT_EQ(segm.Objects().size(), 5u);
    // The state recorded under 2 still holds its line.
    EXPECT_EQ(olvo_segm_split_uid(segm.handle(), segm.image(), 2), 0);
    EXPECT_EQ(segm.Objects().size(), 6u);

    // Unknown ids, a line id given twice, a stroke of one point: refused, nothing
    // changes.
    EXPECT_LT(olvo_segm_split_uid(segm.handle(), segm.image(), 99), 0);
    EXPECT_LT(olvo_segm_split_del(segm.handle(), segm.image(), 99), 0);
    EXPECT_LT(olvo_segm_split_add(segm.handle(), segm.image(), stroke.data(), 3, 2), 0);
    EXPECT_LT(olvo_segm_split_add(segm.handle(), segm.image(), stroke.data(), 1, 3), 0);
    EXPECT_LT(olvo_segm_split_add(segm.handle(), segm.image(), nullptr, 2, 3), 0);
    EXPECT_EQ(segm.Objects().size(), 6u);
    // A stroke from the far ends of the coordinates crosses the picture diagonally.
    const OlvoPoint far[] = {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    EXPECT_EQ(olvo_segm_split_add(segm.handle(), segm.image(), far, 2, 3), 0);
    EXPECT_GT(segm.Objects().size(), 6u);
}

TEST(SegmState, CountRegionLimitsTheObjectsAndTheTotal)
{
    Segmentation segm(DiscScene());
    ASSERT_EQ(segm.Run(kRed, Render(0, 255, 0)), 0);
    // Around the discs of radii 40 and 50 (picture rows 50 to 170): rows from the
    // bottom 429 up to 551, the second not included.
    const int x0 = 40, x1 = 320, y0 = kSceneHeight - 171, y1 = kSceneHeight - 49;
    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), x0, y0, x1, y1), 1);
    double total = 0;
    std::vector<CountObject> objects = segm.Objects(&total);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(total, double((x1 - x0) * (y1 - y0)));
    for (const CountObject& o : objects)
        EXPECT_TRUE(o.labelY > y0 && o.labelY < y1);
    // The other discs are not painted.
    EXPECT_EQ(segm.Shown().at<cv::Vec3b>(SceneDiscs()[4].centre), cv::Vec3b(20, 20, 220));
    EXPECT_EQ(segm.Shown().at<cv::Vec3b>(SceneDiscs()[0].centre), cv::Vec3b(0, 255, 0));

    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), x0, y0, x1, y1), 0);
    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), x1, y1, x0, y0), 0); // the same corners swapped
    // A region cutting a disc counts the part inside.
    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), 0, 0, 150, 600), 1);
    objects = segm.Objects(&total);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(total, 150.0 * 600);

    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), 0, 0, 0, 0), 1);
    EXPECT_EQ(segm.Objects(&total).size(), 5u);
    EXPECT_EQ(total, 480000.0);
    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), 0, 0, kSceneWidth, kSceneHeight), 0);
    // A region off the image counts nothing.
    EXPECT_EQ(olvo_segm_roi(segm.handle(), segm.image(), 900, 0, 1000, 100), 1);
    EXPECT_TRUE(segm.Objects(&total).empty());
    EXPECT_EQ(total, 0.0);
}

TEST(SegmState, ColourProbe)
{
    for (int bitCount : {24, 48}) {
        const int s = bitCount == 48 ? 257 : 1;
        Segmentation segm(DiscScene(), bitCount);
        const Disc disc = SceneDiscs()[2];
        std::int32_t c[3];
        for (int neighbourhood : {0, 1, 2}) {
            std::fill(c, c + 3, -1);
            EXPECT_EQ(olvo_segm_pos(segm.handle(), 1, disc.centre.x, disc.centre.y, neighbourhood, &c[0], &c[1],
                                    &c[2]),
                      1);
            EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{220 * s, 20 * s, 20 * s})) << bitCount;
        }
        // At the edge the larger neighbourhood reaches further into the black.
        const int edgeX = disc.centre.x + disc.radius;
        std::int32_t wide[3];
        ASSERT_EQ(olvo_segm_pos(segm.handle(), 1, edgeX, disc.centre.y, 1, &c[0], &c[1], &c[2]), 1);
        ASSERT_EQ(olvo_segm_pos(segm.handle(), 1, edgeX, disc.centre.y, 2, &wide[0], &wide[1], &wide[2]), 1);
        EXPECT_GT(c[0], wide[0]);
        EXPECT_LT(c[0], 220 * s);
        // Hue, saturation and value: red is hue 0.
        ASSERT_EQ(olvo_segm_pos(segm.handle(), 0, disc.centre.x, disc.centre.y, 1, &c[0], &c[1], &c[2]), 1);
        const int full = bitCount == 48 ? 65535 : 255;
        EXPECT_EQ(c[0], 0);
        EXPECT_NEAR(c[1], 200.0 / 220.0 * full, 1);
        EXPECT_EQ(c[2], 220 * s);
        // The corner clips the window; outside the image the outputs stay.
        ASSERT_EQ(olvo_segm_pos(segm.handle(), 1, 0, 0, 2, &c[0], &c[1], &c[2]), 1);
        EXPECT_EQ(c[0], 0);
        for (const cv::Point p : {cv::Point(-1, 5), cv::Point(5, -1), cv::Point(kSceneWidth, 5),
                                  cv::Point(5, kSceneHeight)}) {
            std::fill(c, c + 3, -1);
            EXPECT_EQ(olvo_segm_pos(segm.handle(), 1, p.x, p.y, 1, &c[0], &c[1], &c[2]), 0);
            EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{-1, -1, -1}));
        }
        EXPECT_LT(olvo_segm_pos(segm.handle(), 1, 5, 5, 3, &c[0], &c[1], &c[2]), 0);
        EXPECT_LT(olvo_segm_pos(segm.handle(), 1, 5, 5, 1, &c[0], nullptr, &c[2]), 0);
    }
}

TEST(SegmState, HistogramsOfTheInput)
{
    for (int bitCount : {24, 30, 48}) {
        const int levels = bitCount == 24 ? 256 : 1 << (bitCount / 3);
        Segmentation segm(DiscScene(), bitCount);
        for (bool hsv : {false, true}) {
            // A guard plane after the three shows nothing is written past them.
            std::vector<float> planes(4 * std::size_t(levels), -1.0f);
            std::int32_t suggested[3] = {-1, -1, -1};
            ASSERT_EQ(hsv ? olvo_segm_histogram_hsv(segm.handle(), planes.data(), suggested)
                          : olvo_segm_histogram_rgb(segm.handle(), planes.data(), suggested),
                      0);
            for (int p = 0; p < 3; ++p) {
                const float* plane = planes.data() + std::size_t(p) * levels;
                EXPECT_EQ(std::accumulate(plane, plane + levels, 0.0), 480000.0);
                EXPECT_GE(suggested[p], 0);
                EXPECT_LT(suggested[p], levels);
            }
            EXPECT_EQ(planes[3 * std::size_t(levels)], -1.0f);
            // Levels of the 8-bit scene as the test images scale them.
            const auto scaled = [&](int level) { return level * (levels - 1) / 255; };
            const auto at = [&](int plane, int level) {
                return planes[std::size_t(plane) * levels + std::size_t(scaled(level))];
            };
            if (!hsv) {
                // Red: the discs at 220, the rest at 0 and 20.
                const double squares = 3 * 3600;
                EXPECT_EQ(at(0, 0), 480000 - at(0, 220) - squares);
                EXPECT_EQ(at(2, 200), squares);
                // Otsu splits the red between the black and the discs.
                EXPECT_GE(suggested[0], scaled(20));
                EXPECT_LT(suggested[0], scaled(220));
            } else {
                // Value, saturation, hue: the squares at two thirds of the hue scale.
                EXPECT_EQ(at(2, 170), 3 * 3600.0);
                EXPECT_EQ(at(0, 200), 3 * 3600.0);
            }
        }
    }
}

TEST(SegmState, StrokeSegmentsAreDrawnInStoredRowsAndClipped)
{
    DibHandle image(DibCreate(20, 10, 24));
    std::memset(DibBits(image.get()), 0x80, DibStride(image.get()) * 10);
    // Row 0 from the bottom is the last picture row.
    ASSERT_EQ(olvo_line(image.get(), OlvoPoint{-5, 0}, OlvoPoint{30, 0}, 1, 2, 3), 0);
    const cv::Mat pixels = PixelsOf(image.get());
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(pixels.at<cv::Vec3b>(9, x), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(pixels.at<cv::Vec3b>(8, 0), cv::Vec3b(0x80, 0x80, 0x80));
    // Entirely off the image: nothing, and no failure.
    ASSERT_EQ(olvo_line(image.get(), OlvoPoint{-50, -50}, OlvoPoint{-10, -60}, 0, 0, 0), 0);
    EXPECT_EQ(cv::countNonZero(PixelsOf(image.get()).reshape(1) == 0), 0);
    // A diagonal in a deep image, 8-connected: one pixel a row.
    DibHandle deep(DibCreate(10, 10, 36));
    ASSERT_EQ(olvo_line(deep.get(), OlvoPoint{0, 0}, OlvoPoint{9, 9}, 5000, 4095, 0), 0);
    const cv::Mat d = PixelsOf(deep.get());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(d.at<cv::Vec3w>(9 - i, i), cv::Vec3w(4095, 4095, 0));
    EXPECT_EQ(cv::countNonZero(d.reshape(1) != 0), 20);
    DibHandle indexed(DibCreate(10, 10, 4));
    EXPECT_LT(olvo_line(indexed.get(), OlvoPoint{0, 0}, OlvoPoint{9, 9}, 0, 0, 0), 0);
    EXPECT_LT(olvo_line(nullptr, OlvoPoint{0, 0}, OlvoPoint{1, 1}, 0, 0, 0), 0);
}

} // namespace
} // namespace ostimartest
