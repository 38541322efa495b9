// Live focus stacking and live stitching, headless: frames go in through the feeds
// of olvo_init's table from a thread of the test, as the capture library's frame
// hook would hand them on.

#include "tests/libs/ostimar/LiveTestFrames.h"

#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace live_test;

namespace {

// Handed to olvo_init as its allocator. The panoramas that ostimar_stitch_stop returns are
// released here through DibHandle or DibFree, so the memory behind them has to come from the
// matching DibAllocate.
void* ProgramAllocate(std::size_t bytes)
{
    return DibAllocate(bytes);
}

// The feeds take the pixel address as an integer, so no type or length travels with it. The caller
// keeps the buffer alive and passes a width, height and depth that fit it.
std::uintptr_t Value(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

// ---------------------------------------------------------------------------
// Focus stacking

struct EdfEvents
{
    // Raised last in OnReady, so a test woken by it finds the calling thread already listed in
    // threads.
    Counter ready;
    std::atomic<int> errors{0};
    // Guards threads, which the stacker's callback fills while the test may read it; errors is
    // atomic and needs no lock.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

void OnReady(void* user)
{
    auto* e = static_cast<EdfEvents*>(user);
    {
        // The lock ends with this block, before the counter is raised, so a woken waiter does not
        // run into a mutex still held here.
        std::lock_guard lock(e->mutex);
        e->threads.push_back(std::this_thread::get_id());
    }
    e->ready.Add();
}

void OnError(void* user, std::int32_t)
{
    ++static_cast<EdfEvents*>(user)->errors;
}

// Frames in a focus series and also the horizontal bands of a frame: 240 rows give bands of 30
// rows.
constexpr int kBands = 8;

// Frame k of a specimen: sharp in band k (rows from the top), blurred elsewhere.
std::vector<cv::Mat> FocusSeries(const cv::Mat& specimen)
{
    cv::Mat blurred;
    cv::GaussianBlur(specimen, blurred, cv::Size(), 3.0);
    // Integer division: rows left over when the height is no multiple of kBands stay blurred in
    // every frame. The 240 rows used here divide evenly.
    const int band = specimen.rows / kBands;
    std::vector<cv::Mat> frames;
    for (int k = 0; k < kBands; ++k) {
        // A cv::Mat copy shares its pixels, so without clone() every frame would be the same
        // buffer and end up sharp in all bands.
        cv::Mat frame = blurred.clone();
        // For k = 2 and a band of 30, rows 60 to 89 are taken from the specimen. Both ranges are
        // views, so copyTo writes straight into the frame.
        specimen.rowRange(k * band, (k + 1) * band).copyTo(frame.rowRange(k * band, (k + 1) * band));
        frames.push_back(frame);
    }
    return frames;
}

// Stacks the frames with the method, one frame after the last was merged, from a
// thread of the test; the image read back, top row first.
cv::Mat StackFocus(int method, const std::vector<cv::Mat>& frames, EdfEvents& events, std::thread::id& feeder)
{
    // The events must be fresh for each run, because the feeding loop waits for absolute counts
    // starting at 1. The frames must not be empty either, since the first one gives the size of
    // the result.
    const OlvoFeedTable feeds = olvo_init(&ProgramAllocate);
    void* stacker = ostimar_edf_new(method, &OnReady, &OnError, &events);
    EXPECT_TRUE(stacker);
    EXPECT_EQ(ostimar_edf_start(stacker), 0);
    std::thread feeding([&] {
        // Written on the feeding thread and read by the caller only after join(), which orders the
        // two accesses without a lock.
        feeder = std::this_thread::get_id();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The rows live for one turn of the loop, and the wait at its end keeps them in place
            // until the stacker has reported this frame.
            const std::vector<std::uint8_t> rows = FrameRows(frames[i]);
            const int bits = frames[i].depth() == CV_16U ? 16 : 8;
            EXPECT_EQ(feeds.edf(stacker, Value(rows.data()), std::uintptr_t(frames[i].cols),
                                std::uintptr_t(frames[i].rows), std::uintptr_t(bits), 0),
                      0);
            // Feeding the next frame only after this one is reported makes the number of merged
            // frames certain: after frame i the count has to reach i + 1.
            EXPECT_TRUE(events.ready.WaitFor(int(i) + 1));
        }
    });
    feeding.join();
    const cv::Size size = frames[0].size();
    // Rows of 24-bit pixels are padded to a multiple of four bytes: 320 pixels are 7680 bits,
    // hence 960 bytes, while 321 pixels would need 963 and take 964.
    const std::size_t rowBytes = ((std::size_t(size.width) * 24 + 31) / 32) * 4;
    std::vector<std::uint8_t> rows(rowBytes * std::size_t(size.height));
    // The image is read while the stacker is still running, ahead of stop and delete; a deleted
    // handle no longer yields any data.
    EXPECT_EQ(ostimar_edf_readdata(stacker, rows.data(), std::int32_t(rowBytes)), 0);
    EXPECT_EQ(ostimar_edf_stop(stacker), 0);
    ostimar_edf_delete(stacker);
    return PictureOf(rows.data(), size);
}

// Runs each method on an 8-bit series and on the same series at 16 bits. The result must beat
// every input in overall sharpness, come close to the sharp frame within each band, and hardly
// depend on the input depth.
TEST(LiveFocusStacking, EveryMethodKeepsTheSharpestBandOfEachFrame)
{
    const cv::Mat specimen = TexturedScene({320, 240}, 11);
    const std::vector<cv::Mat> frames = FocusSeries(specimen);
    std::vector<cv::Mat> deepFrames;
    for (const cv::Mat& f : frames) {
        cv::Mat deep;
        // A factor of 257 maps the full 8-bit range onto 16 bits: 255 becomes 65535 and 1 becomes
        // 257, so the high byte of each sample is the original value.
        f.convertTo(deep, CV_16UC3, 257.0);
        deepFrames.push_back(deep);
    }
    const int band = specimen.rows / kBands;
    const int margin = 4; // the seams between bands belong to no band
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        EdfEvents events;
        std::thread::id feeder;
        const cv::Mat stacked = StackFocus(method, frames, events, feeder);
        EXPECT_EQ(events.errors.load(), 0);
        {
            std::lock_guard lock(events.mutex);
            // Without this check the loop below would pass on an empty list and prove nothing
            // about the thread the callbacks run on.
            ASSERT_FALSE(events.threads.empty());
            for (const std::thread::id& id : events.threads)
                EXPECT_NE(id, feeder);
        }
        // Each input is sharp in only one eighth of its rows, so a stack that merely returned one
        // of its inputs would fail this comparison.
        const double whole = Sharpness(stacked);
        for (const cv::Mat& f : frames)
            EXPECT_GT(whole, Sharpness(f));
        for (int k = 0; k < kBands; ++k) {
            // With bands of 30 rows and a margin of 4, band 1 is judged on rows 34 to 55; the end
            // of a cv::Range is exclusive.
            const cv::Range rows(k * band + margin, (k + 1) * band - margin);
            EXPECT_GE(Sharpness(stacked.rowRange(rows)), 0.75 * Sharpness(frames[k].rowRange(rows))) << "band " << k;
        }

        // A second event record is needed because StackFocus counts from zero; the first already
        // holds a result for each 8-bit frame.
        EdfEvents deepEvents;
        const cv::Mat fromDeep = StackFocus(method, deepFrames, deepEvents, feeder);
        cv::Mat difference;
        cv::absdiff(stacked, fromDeep, difference);
        double largest = 0;
        // minMaxLoc finds positions only in single-channel data, so reshape(1) lays the three
        // channels side by side. The limit then applies to the worst single channel value, not to
        // an average.
        cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
        EXPECT_LE(largest, 2.0);
    }
}

TEST(LiveFocusStacking, FramesOfAnotherSizeAndCallsOnUnknownHandlesAreIgnored)
{
    const OlvoFeedTable feeds = olvo_init(&ProgramAllocate);
    EdfEvents events;
    void* stacker = ostimar_edf_new(0, &OnReady, &OnError, &events);
    ASSERT_EQ(ostimar_edf_start(stacker), 0);
    // Two rows of 64 pixels at three bytes each; 192 bytes is already a multiple of four, so the
    // rows need no padding.
    std::uint8_t rows[64 * 3 * 2] = {};
    EXPECT_LT(ostimar_edf_readdata(stacker, rows, 64 * 3), 0); // nothing stacked yet
    ASSERT_EQ(feeds.edf(stacker, Value(rows), 64, 2, 8, 0), 0);
    ASSERT_TRUE(events.ready.WaitFor(1));
    // The return value is left unchecked here. What counts is that no second ready event follows,
    // which the count after the sleep shows.
    feeds.edf(stacker, Value(rows), 32, 2, 8, 0); // another size
    // A depth of 12 bits is refused with a negative result, although the handle and the size are
    // the right ones.
    EXPECT_LT(feeds.edf(stacker, Value(rows), 64, 2, 12, 0), 0);
    // The address of a local int stands for a handle the library never issued; calls on it have to
    // fail with a negative number.
    int unknown = 0;
    EXPECT_LT(feeds.edf(&unknown, Value(rows), 64, 2, 8, 0), 0);
    EXPECT_LT(feeds.stitch(stacker, Value(rows), 64, 2, 8, 0), 0); // not a stitcher
    EXPECT_LT(ostimar_edf_start(&unknown), 0);
    // Results arrive on another thread, so a wrongly accepted frame would be reported late. The
    // pause gives it time to show before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.ready.Count(), 1);
    ostimar_edf_stop(stacker);
    ostimar_edf_delete(stacker);
    EXPECT_LT(ostimar_edf_readdata(stacker, rows, 64 * 3), 0); // deleted
}

// ---------------------------------------------------------------------------
// Stitching

struct StitchResult
{
    // The callback's first two values become the origin. The tests expect the first frame's
    // bottom-left corner there, in canvas pixels, and measure x and y of later frames against it.
    std::int32_t originX, originY, canvasWidth, canvasHeight, x, y, state, changed, resized;
    float score;
};

struct StitchEvents
{
    // Grows over all stitchers of a test and is never reset, so waits are made relative to a count
    // taken beforehand.
    Counter results;
    std::mutex mutex;
    std::vector<StitchResult> all;
    std::vector<std::int32_t> statuses;

    // Needs at least one stored result, since back() on an empty vector is undefined. It returns a
    // copy, so the caller can use it after the lock is released.
    StitchResult Last()
    {
        std::lock_guard lock(mutex);
        return all.back();
    }
};

void OnStitchResult(void* view, std::intptr_t a, std::intptr_t b, std::int32_t width, std::int32_t height,
                    std::intptr_t, std::intptr_t, std::int32_t, std::int32_t x, std::int32_t y, std::int32_t state,
                    float score, std::int32_t changed, std::int32_t resized)
{
    auto* e = static_cast<StitchEvents*>(view);
    {
        std::lock_guard lock(e->mutex);
        // The initializer follows the field order of StitchResult, not the order of the
        // parameters: score arrives before changed and resized but is stored last. Moving a field
        // means changing this line too.
        e->all.push_back({std::int32_t(a), std::int32_t(b), width, height, x, y, state, changed, resized, score});
    }
    // Comes after the push, so that a waiter woken by the count finds its result through Last().
    e->results.Add();
}

// Status codes do not raise the results counter; they are only collected under the mutex and
// judged at the end of a path.
void OnStitchStatus(void* view, std::int32_t code)
{
    auto* e = static_cast<StitchEvents*>(view);
    std::lock_guard lock(e->mutex);
    e->statuses.push_back(code);
}

const cv::Size kLive(320, 240);

// Feeds the frame cut from the scene at (x, y) (top-left, rows from the top) and
// waits for its result.
StitchResult FeedCut(const OlvoFeedTable& feeds, void* stitcher, StitchEvents& events, const cv::Mat& scene,
                     cv::Point at, bool deep = false)
{
    // A view into the scene without a copy. The whole rectangle must lie inside the scene, or
    // OpenCV throws.
    cv::Mat cut = scene(cv::Rect(at, kLive));
    // The type changes, so convertTo gives cut a buffer of its own and the shared scene stays
    // untouched.
    if (deep)
        cut.convertTo(cut, CV_16UC3, 257.0);
    const std::vector<std::uint8_t> rows = FrameRows(cut);
    // Taken before the feed: the result may arrive before the feed returns, and a count read
    // afterwards would then wait for a result that never comes.
    const int before = events.results.Count();
    EXPECT_EQ(feeds.stitch(stitcher, Value(rows.data()), std::uintptr_t(kLive.width), std::uintptr_t(kLive.height),
                           deep ? 16 : 8, 0),
              0);
    EXPECT_TRUE(events.results.WaitFor(before + 1));
    return events.Last();
}

// Every test gets a new fixture, so events start empty. Stitchers made within one test share them
// and must be deleted before the fixture goes, because the callbacks hold its address.
class LiveStitching : public testing::Test
{
protected:
    void SetUp() override { feeds = olvo_init(&ProgramAllocate); }
    void* NewStitcher(std::uint32_t background = 2)
    {
        void* s = ostimar_stitch_new(1, kLive.width, kLive.height, background, &OnStitchResult, &OnStitchStatus,
                                     &events);
        EXPECT_TRUE(s);
        EXPECT_EQ(ostimar_stitch_start(s), 0);
        return s;
    }
    OlvoFeedTable feeds;
    StitchEvents events;
    const cv::Point start{100, 100};
};

TEST_F(LiveStitching, FollowsAPathGrowsTheCanvasAndKeepsTheScene)
{
    const cv::Mat scene = TexturedScene({2000, 1500}, 21);
    void* stitcher = NewStitcher();
    std::vector<cv::Point> path;
    for (int dx = 0; dx <= 1200; dx += 8)
        path.push_back(start + cv::Point(dx, 0));
    // The bound lets dy reach 904, which std::min cuts to 900, so the path ends exactly 900 rows
    // down with a last step of 4 instead of 8.
    for (int dy = 8; dy < 900 + 8; dy += 8)
        path.push_back(start + cv::Point(1200, std::min(dy, 900)));
    bool resized = false;
    for (const cv::Point& at : path) {
        // The origin comes from the same result as the position, so the comparison holds whether
        // or not the canvas has grown since the first frame.
        const StitchResult r = FeedCut(feeds, stitcher, events, scene, at);
        ASSERT_EQ(r.state, 1) << at;
        // Rows of the canvas count from its bottom: going down the scene lowers y.
        EXPECT_NEAR(r.x, r.originX + (at.x - start.x), 2) << at;
        EXPECT_NEAR(r.y, r.originY - (at.y - start.y), 2) << at;
        // The flag belongs to a single result, so it is gathered over the whole path rather than
        // read from the last frame.
        resized = resized || r.resized;
    }
    const StitchResult last = events.Last();
    EXPECT_TRUE(resized);
    // The path covers 1200 + 320 columns and 900 + 240 rows; the canvas may be larger but not
    // smaller.
    EXPECT_GE(last.canvasWidth, 1520);
    EXPECT_GE(last.canvasHeight, 1140);
    {
        std::lock_guard lock(events.mutex);
        // Equal counts show that every 3 has its 0, and the next check allows no other codes.
        EXPECT_EQ(std::count(events.statuses.begin(), events.statuses.end(), 3), // expanding, then done
                  std::count(events.statuses.begin(), events.statuses.end(), 0));
        EXPECT_EQ(std::count_if(events.statuses.begin(), events.statuses.end(), [](int c) { return c != 0 && c != 3; }),
                  0);
    }

    // The canvas at half scale against the scene halved: the horizontal leg, then
    // the vertical one (canvas areas from their bottom row).
    struct Leg
    {
        cv::Rect scene;
        cv::Point canvas;
    };
    // Each leg pairs a scene rectangle, given by its top-left corner, with the bottom-left corner
    // of the same area on the canvas. The vertical leg ends 900 rows below the first frame, hence
    // originY - 900.
    const Leg legs[] = {{{start.x, start.y, 1520, 240}, {last.originX, last.originY}},
                        {{start.x + 1200, start.y, 320, 1140}, {last.originX + 1200, last.originY - 900}}};
    for (const Leg& leg : legs) {
        const cv::Size half = leg.scene.size() / 2;
        std::vector<std::uint8_t> rows(((std::size_t(half.width) * 24 + 31) / 32) * 4 * std::size_t(half.height));
        // The source area is twice the target in both directions, so the library scales while
        // reading: 1520 x 240 becomes 760 x 120. INTER_AREA averages the scene in the same
        // proportion for comparison.
        ASSERT_EQ(ostimar_stitch_readdata(stitcher, rows.data(), half.width, half.height, leg.canvas.x, leg.canvas.y,
                                          leg.scene.width, leg.scene.height),
                  0);
        cv::Mat expected, difference;
        cv::resize(scene(leg.scene), expected, half, 0, 0, cv::INTER_AREA);
        cv::absdiff(PictureOf(rows.data(), half), expected, difference);
        EXPECT_LE(cv::mean(difference.reshape(1))[0], 8.0) << leg.scene;
    }

    // A frame of another scene matches nothing; the place stays.
    const cv::Mat elsewhere = TexturedScene({400, 300}, 99);
    const StitchResult lost = FeedCut(feeds, stitcher, events, elsewhere, {0, 0});
    EXPECT_EQ(lost.state, 3);
    EXPECT_EQ(lost.x, last.x);
    EXPECT_EQ(lost.y, last.y);

    // Stopping hands over ownership of the panorama, and the handle frees it. Cropping is on, so
    // the size is that of the covered path, not of the larger canvas.
    DibHandle panorama(ostimar_stitch_stop(stitcher, 1, 1));
    ASSERT_TRUE(panorama);
    EXPECT_NEAR(panorama.get()->biWidth, 1520, 4);
    EXPECT_NEAR(panorama.get()->biHeight, 1140, 4);
    EXPECT_EQ(panorama.get()->biBitCount, 24);
    // Baseline for the stopped stitcher: the feed below must be refused, and no result may trickle
    // in afterwards.
    const int afterStop = events.results.Count();
    const std::vector<std::uint8_t> again = FrameRows(scene(cv::Rect(start, kLive)));
    EXPECT_LT(feeds.stitch(stitcher, Value(again.data()), std::uintptr_t(kLive.width), std::uintptr_t(kLive.height), 8,
                           0),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(events.results.Count(), afterStop);
    ostimar_stitch_delete(stitcher);
}

TEST_F(LiveStitching, StopKeepsTheCroppedOrWholeCanvasOrNothing)
{
    const cv::Mat scene = TexturedScene({800, 600}, 5);
    struct Case
    {
        int keep, autoCrop;
        bool panorama, whole;
    };
    // The first two cases keep the panorama, cropped and whole; the third keeps nothing and must
    // return null even with cropping on.
    for (const Case c : {Case{1, 1, true, false}, Case{1, 0, true, true}, Case{0, 1, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.keep << c.autoCrop);
        void* stitcher = NewStitcher();
        for (int dx = 0; dx <= 64; dx += 8)
            FeedCut(feeds, stitcher, events, scene, start + cv::Point(dx, 0));
        const StitchResult last = events.Last();
        DibHandle panorama(ostimar_stitch_stop(stitcher, c.keep, c.autoCrop));
        ASSERT_EQ(bool(panorama), c.panorama);
        if (panorama) {
            // Nine frames in steps of 8 move 64 pixels in all, so the cropped picture is exactly
            // 384 x 240.
            EXPECT_EQ(panorama.get()->biWidth, c.whole ? last.canvasWidth : 320 + 64);
            EXPECT_EQ(panorama.get()->biHeight, c.whole ? last.canvasHeight : 240);
        }
        ostimar_stitch_delete(stitcher);
    }
}

TEST_F(LiveStitching, FramesOfSixteenBitsAreStitchedAtEight)
{
    const cv::Mat scene = TexturedScene({400, 300}, 8);
    void* stitcher = NewStitcher();
    EXPECT_EQ(FeedCut(feeds, stitcher, events, scene, {10, 10}, true).state, 1);
    const StitchResult second = FeedCut(feeds, stitcher, events, scene, {18, 10}, true);
    EXPECT_EQ(second.state, 1);
    // The second cut starts at column 18 against 10 for the first, a shift of 8 pixels to the
    // right.
    EXPECT_NEAR(second.x, second.originX + 8, 2);
    std::vector<std::uint8_t> rows(((320 * 24 + 31) / 32) * 4 * 240);
    // Reads the first frame's area at full size, so it compares directly with the 8-bit cut at
    // (10, 10), although the frames went in at 16 bits.
    ASSERT_EQ(ostimar_stitch_readdata(stitcher, rows.data(), 320, 240, second.originX, second.originY, 320, 240), 0);
    cv::Mat difference;
    cv::absdiff(PictureOf(rows.data(), kLive), scene(cv::Rect({10, 10}, kLive)), difference);
    EXPECT_LE(cv::mean(difference.reshape(1))[0], 1.0);
    // A missing buffer and, in the next call, a source area of zero width are both refused with a
    // negative result.
    EXPECT_LT(ostimar_stitch_readdata(stitcher, nullptr, 320, 240, 0, 0, 320, 240), 0);
    EXPECT_LT(ostimar_stitch_readdata(stitcher, rows.data(), 320, 240, 0, 0, 0, 240), 0);
    // The returned pointer is owned by the caller, so it is freed at once even though the picture
    // is not looked at.
    DibFree(ostimar_stitch_stop(stitcher, 1, 1));
    ostimar_stitch_delete(stitcher);
}

TEST_F(LiveStitching, UncoveredCanvasShowsTheBackground)
{
    const cv::Mat scene = TexturedScene({400, 300}, 7);
    struct Case
    {
        std::uint32_t background;
        bool white, black;
    };
    for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{0, true, false}}) {
        SCOPED_TRACE(c.background);
        void* stitcher = NewStitcher(c.background);
        FeedCut(feeds, stitcher, events, scene, {0, 0});
        // The canvas's bottom-left corner: the first frame sits at (2W, 2H).
        std::vector<std::uint8_t> rows(64 * 3 * 64);
        // With frames of 320 x 240 the first one starts at (640, 480), so this 64 x 64 corner
        // holds nothing but background.
        ASSERT_EQ(ostimar_stitch_readdata(stitcher, rows.data(), 64, 64, 0, 0, 64, 64), 0);
        const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
        // A highest value of 255 is expected for backgrounds 1 and 0 and must be absent for 2,
        // whose lowest value has to be 0.
        EXPECT_EQ(*highest == 255, c.white || c.background == 0);
        EXPECT_EQ(*lowest == 0, c.black);
        if (c.background == 0) { // a chequer: two levels
            EXPECT_TRUE(*lowest > 0 && *lowest < 255);
        }
        // With keep at 0 no panorama is returned, so there is nothing to free.
        ostimar_stitch_stop(stitcher, 0, 0);
        ostimar_stitch_delete(stitcher);
    }
}

} // namespace
