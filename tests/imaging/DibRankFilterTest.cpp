/*
 * Checks the rank filter against a hand-worked window, against OpenCV's median, and against itself
 * on its two paths. The tests build an image with the shared helpers, filter a clone or the image
 * in place, and compare bytes with a snapshot taken before. Two rules run through the comparisons:
 * pixels whose window would reach over the edge keep their old bytes, and a refused call returns 0
 * and changes nothing. The rank is a percentage, so 50 is the median that OpenCV computes.
 */
#include "imaging/DibRankFilter.h"

#include "FilterImages.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

using namespace filter_test;

namespace {

TEST(DibRankFilter, RankPicksItsElementOfTheSortedWindow)
{
    // The centre's window holds 0 to 8, and the expected values fit (9 - 1) * rank / 100 cut to a
    // whole number: rank 30 gives 2.4, so element 2. The first element is spelled as a pair
    // because the bare braces after it cannot fix the list's type.
    for (const auto& [rank, want] : {std::pair{50, 4}, {0, 0}, {100, 8}, {30, 2}}) {
        const DibHandle image = MakeImage(3, 3, 8, [](int x, int y, int) { return 3 * y + x; });
        const Bytes before = PixelBytes(image.get());
        ASSERT_EQ(DibRankFilter(image.get(), 3, 1, rank), 1);
        EXPECT_EQ(At(image.get(), 1, 1), want) << rank;
        // Everything but the centre is the margin band.
        Bytes after = PixelBytes(image.get());
        // Offset stride + 1 is the centre pixel, since the middle of three rows comes second
        // whichever way the rows are stored. Putting its old value back lets one comparison cover
        // the other eight pixels.
        after[DibStride(image.get()) + 1] = before[DibStride(image.get()) + 1];
        EXPECT_EQ(after, before);
    }
}

TEST(DibRankFilter, MedianAgreesWithOpenCvInsideTheMargin)
{
    for (const int bits : {8, 24})
        for (const int window : {3, 5, 7}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, window " + std::to_string(window));
            const DibHandle before = RandomImage(29, 19, bits, unsigned(window));
            const DibHandle image = Clone(before.get());
            ASSERT_EQ(DibRankFilter(image.get(), window, 1, 50), 1);
            cv::Mat median;
            cv::medianBlur(ToMat(before.get()), median, window);
            const cv::Mat result = ToMat(image.get()), original = ToMat(before.get());
            const int r = window / 2, channels = bits / 8;
            for (int y = 0; y < 19; ++y)
                for (int i = 0; i < 29 * channels; ++i) {
                    const int x = i / channels;
                    // With window 7 the radius is 3, so columns 3 to 25 and rows 3 to 15 are
                    // compared with OpenCV. The rest must equal the source, because OpenCV fills
                    // in pixels beyond the border while this filter leaves the band alone.
                    const bool inside = x >= r && x < 29 - r && y >= r && y < 19 - r;
                    ASSERT_EQ(result.ptr(y)[i], (inside ? median : original).ptr(y)[i]) << x << ", " << y;
                }
        }
}

// Images wide enough for the vector path, of odd widths, with noise and with few
// distinct values (many ties): the vector path gives what the sliding histogram
// gives, border band and row padding included, for every rank. The tall ones are
// split among threads, whose slices meet at rows the neighbours still read.
TEST(DibRankFilter, VectorPathMatchesThePlainPath)
{
    const struct
    {
        int width, height, bits;
    } sizes[] = {{263, 11, 8}, {97, 13, 24}, {258, 9, 8}, {261, 9, 8}, {88, 8, 24}, {1001, 7, 24}, {300, 181, 8}, {121, 150, 24}};
    for (const auto& size : sizes)
        for (const int window : {3, 5, 7})
            for (const bool ties : {false, true}) {
                std::mt19937 random(unsigned(size.width * window));
                const DibHandle before = MakeImage(size.width, size.height, size.bits, [&](int, int, int) {
                    return ties ? int(random() % 3) * 100 : int(random() & 0xFF);
                });
                for (const int rank : {0, 10, 50, 73, 100}) {
                    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at " +
                                 std::to_string(size.bits) + " bits, window " + std::to_string(window) + ", rank " +
                                 std::to_string(rank) + (ties ? ", ties" : ""));
                    const DibHandle vector = Clone(before.get()), plain = Clone(before.get());
                    // Two passes make the second read what the first wrote, so a wrong byte in the
                    // first can also spread to its neighbours.
                    ASSERT_EQ(DibRankFilter(vector.get(), window, 2, rank, DibPath::Fastest), 1);
                    ASSERT_EQ(DibRankFilter(plain.get(), window, 2, rank, DibPath::Plain), 1);
                    ASSERT_EQ(PixelBytes(vector.get()), PixelBytes(plain.get()));
                }
            }
}

TEST(DibRankFilter, WideMedianAgreesWithOpenCv)
{
    for (const int bits : {8, 24})
        for (const int window : {3, 5, 7}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, window " + std::to_string(window));
            const DibHandle before = RandomImage(613, 17, bits, unsigned(window + bits));
            const DibHandle image = Clone(before.get());
            ASSERT_EQ(DibRankFilter(image.get(), window, 1, 50), 1);
            cv::Mat median;
            cv::medianBlur(ToMat(before.get()), median, window);
            const int r = window / 2;
            const cv::Rect inside(r, r, 613 - 2 * r, 17 - 2 * r);
            // The infinity norm is the largest difference of two bytes, so 0 means that they all
            // agree.
            EXPECT_EQ(cv::norm(ToMat(image.get())(inside), median(inside), cv::NORM_INF), 0.0);
        }
}

TEST(DibRankFilter, PassesAndRefusals)
{
    const DibHandle image = RandomImage(12, 9, 24, 6);
    const DibHandle twice = Clone(image.get());
    ASSERT_EQ(DibRankFilter(twice.get(), 3, 2, 40), 1);
    ASSERT_EQ(DibRankFilter(image.get(), 3, 1, 40), 1);
    ASSERT_EQ(DibRankFilter(image.get(), 3, 1, 40), 1);
    EXPECT_EQ(PixelBytes(twice.get()), PixelBytes(image.get()));

    const Bytes before = PixelBytes(image.get());
    // No passes counts as success, unlike the even window and the ranks outside 0 to 100 below,
    // which are refused with 0.
    EXPECT_EQ(DibRankFilter(image.get(), 3, 0, 50), 1);
    EXPECT_EQ(DibRankFilter(image.get(), 4, 1, 50), 0);
    EXPECT_EQ(DibRankFilter(image.get(), 3, 1, 101), 0);
    EXPECT_EQ(DibRankFilter(image.get(), 3, 1, -1), 0);
    EXPECT_EQ(DibRankFilter(image.get(), 13, 1, 50), 1); // larger than the image
    // The failure hits the next allocation, so this must stand directly before the call under
    // test.
    DibFailNextAllocation();
    EXPECT_EQ(DibRankFilter(image.get(), 3, 1, 50), 0);
    // One comparison covers all the calls since the snapshot.
    EXPECT_EQ(PixelBytes(image.get()), before);
    EXPECT_EQ(DibRankFilter(nullptr, 3, 1, 50), 0);
}

TEST(CompareBytes, OrdersAscending)
{
    // The value 200 lies above 127: read as signed bytes it would be -56 and the order would turn
    // round.
    const std::uint8_t a = 3, b = 200, c = 3;
    EXPECT_EQ(CompareBytes(&a, &b), -1);
    EXPECT_EQ(CompareBytes(&b, &a), 1);
    EXPECT_EQ(CompareBytes(&a, &c), 0);
}

} // namespace
