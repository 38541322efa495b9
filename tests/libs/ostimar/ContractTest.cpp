// The records shared with the callers and the entry points of the calls that are
// still to be built: callers rely on their layout and on a clear "no".

#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// These numbers are a binary contract: inserting, widening or reordering a field moves what
// callers read, so such a change must fail here first. Offsets are checked beside sizes because
// swapping two fields of equal width leaves sizeof unchanged.
TEST(OstimarContract, SharedRecordsHaveTheCallersLayout)
{
    EXPECT_EQ(sizeof(SegmSettings), 12u);
    EXPECT_EQ(sizeof(SegmCubeRange), 28u);
    EXPECT_EQ(offsetof(SegmMethodBlock, cubeCount), 32u);
    EXPECT_EQ(offsetof(SegmMethodBlock, cubes), 40u);
    EXPECT_EQ(sizeof(SegmMethodBlock), 48u);
    EXPECT_EQ(sizeof(SegmRenderBlock), 56u);
    EXPECT_EQ(offsetof(SegmRenderBlock, smallestPerimeter), 40u);
    EXPECT_EQ(sizeof(CountObject), 48u);
    // With area at 32, perimeter at 40 and the record ending at 48, swapping the two would keep
    // the size and fail only on the offsets.
    EXPECT_EQ(offsetof(CountObject, area), 32u);
    EXPECT_EQ(offsetof(CountObject, perimeter), 40u);
}

// Missing handles and images, and live objects asked for with arguments out of
// range, get a failure the callers handle: no handle, no image, a negative result.
TEST(OstimarContract, CallsStillToBeBuiltAnswerNo)
{
    // Supplies a non-null buffer where a call takes one. A 4 x 4 image fits even at 24 bits, which
    // needs 48 of the 64 bytes.
    std::uint8_t rows[64] = {};
    EXPECT_EQ(olvo_segm_init(nullptr, SegmSettings{1, 0, 0}), 0);
    // There is no result to check: the test only needs this to return on handle 0, as with the
    // delete calls on null further down.
    olvo_segm_fini(0);
    EXPECT_LT(olvo_segm_split_add(0, nullptr, nullptr, 0, 1), 0);
    EXPECT_LT(olvo_segm_split_uid(0, nullptr, 1), 0);
    EXPECT_LT(olvo_segm_split_del(0, nullptr, 1), 0);
    EXPECT_LT(olvo_segm_pro(0, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_LT(olvo_segm_render(0, nullptr, SegmMethodBlock{}, SegmRenderBlock{}), 0);
    EXPECT_LT(olvo_segm_outimg(0, nullptr), 0);
    EXPECT_LT(olvo_segm_inimg(0, nullptr), 0);
    EXPECT_LT(olvo_segm_del(0, nullptr, 0), 0);
    EXPECT_LT(olvo_segm_global(0, nullptr, SegmSettings{}), 0);
    EXPECT_EQ(olvo_segm_roi(0, nullptr, 0, 0, 0, 0), 0);
    // Starts as a non-null address so that the null check after the call proves the pointer was
    // written, not merely left alone. The test itself never reads through it.
    CountObject* objects = reinterpret_cast<CountObject*>(rows);
    EXPECT_LE(olvo_segm_result(0, nullptr, &objects), 0);
    EXPECT_EQ(objects, nullptr);
    // -1 serves as a mark: c0 must still hold it afterwards, so a failed call may not leave a
    // made-up position there.
    std::int32_t c0 = -1, c1 = -1, c2 = -1;
    EXPECT_LT(olvo_segm_pos(0, 1, 0, 0, 1, &c0, &c1, &c2), 0);
    EXPECT_EQ(c0, -1);
    float planes[3 * 256] = {};
    std::int32_t suggested[3] = {};
    EXPECT_LT(olvo_segm_histogram_rgb(0, planes, suggested), 0);
    EXPECT_LT(olvo_segm_histogram_hsv(0, planes, suggested), 0);
    EXPECT_LT(olvo_line(nullptr, OlvoPoint{0, 0}, OlvoPoint{1, 1}, 0, 0, 0), 0);

    EXPECT_EQ(olvo_stitch(0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(olvo_hdr(nullptr, 0), nullptr);
    EXPECT_LT(olvo_matcher(rows, rows, 4, 4), 0);
    const std::uint8_t* images[2] = {rows, rows};
    EXPECT_LE(olvo_entropy(images, 2, 4, 4), 0);

    EXPECT_EQ(ostimar_edf_new(3, nullptr, nullptr, nullptr), nullptr);
    EXPECT_LT(ostimar_edf_start(nullptr), 0);
    EXPECT_LT(ostimar_edf_readdata(nullptr, rows, 12), 0);
    EXPECT_LT(ostimar_edf_stop(nullptr), 0);
    ostimar_edf_delete(nullptr);
    EXPECT_EQ(ostimar_stitch_new(0, 0, 480, 0, nullptr, nullptr, nullptr), nullptr);
    // The second argument is now 640, so this refusal cannot come from the zero that the call
    // above passes in that place.
    EXPECT_EQ(ostimar_stitch_new(0, 640, 480, 3, nullptr, nullptr, nullptr), nullptr);
    EXPECT_LT(ostimar_stitch_start(nullptr), 0);
    EXPECT_LT(ostimar_stitch_readdata(nullptr, rows, 4, 4, 0, 0, 4, 4), 0);
    EXPECT_EQ(ostimar_stitch_stop(nullptr, 1, 1), nullptr);
    ostimar_stitch_delete(nullptr);
    EXPECT_EQ(ostimar_livestack_new(0, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(ostimar_livestack_new(1, 3, nullptr, nullptr), nullptr);
    EXPECT_LT(ostimar_livestack_setalign(nullptr, 1), 0);
    EXPECT_LT(ostimar_livestack_setnum(nullptr, 5), 0);
    EXPECT_LT(ostimar_livestack_start(nullptr), 0);
    EXPECT_LT(ostimar_livestack_add(nullptr, rows, 4, 4, 24), 0);
    EXPECT_LT(ostimar_livestack_stop(nullptr), 0);
    ostimar_livestack_delete(nullptr);
}

} // namespace
