// The capture rules without a window: which part of a frame a capture takes, the
// grab buffer, exposures in log2 seconds, fixed text fields and the frame
// information.

#include "view/CaptureRules.h"

#include "libs/tessaro/ImageMetadata.h"
#include "libs/velcor/velcor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The selection is in live pixels, the result in pixels of the captured frame. Strictly inside
// means that the far edge may not reach the live size: 540 + 100 = 640 takes the whole frame, 539
// + 100 = 639 is cut. An unusable selection falls back to the whole frame, or to the default
// region for a still that has one.
TEST(CaptureRulesTest, TheCutTakesASelectionStrictlyInsideTheLiveImageAndAStillsDefaultRegion)
{
    const QRect whole(0, 0, 640, 480);
    struct Row
    {
        const char* what;
        bool cut;
        // Format 1 is RAW and ignores both the selection and the region; 0 and 2 (RGB48) cut
        // alike.
        int format;
        QRect selection;
        bool still;
        // A frame without width yields a null rectangle, whatever its height.
        int frameWidth, frameHeight;
        QRect expected;
        // Rows that leave this out get a null rectangle, which means no default region. It must
        // stay the last member so that they can omit it.
        QRect region = QRect(); // the still resolution's default region
    };
    // Already in still pixels and therefore not scaled, unlike the selection. It spans 100 to 500
    // by 100 to 400, so the selection (400, 300), doubled to (800, 600), misses it and the region
    // itself is taken.
    const QRect centre(100, 100, 400, 300);
    const Row rows[] = {
        {"inside", true, 0, QRect(10, 20, 100, 50), false, 640, 480, QRect(10, 20, 100, 50)},
        {"inside, RGB48", true, 2, QRect(10, 20, 100, 50), false, 640, 480, QRect(10, 20, 100, 50)},
        {"RAW never cuts", true, 1, QRect(10, 20, 100, 50), false, 640, 480, whole},
        {"not asked to cut", false, 0, QRect(10, 20, 100, 50), false, 640, 480, whole},
        {"touches the right edge", true, 0, QRect(540, 20, 100, 50), false, 640, 480, whole},
        {"touches the bottom edge", true, 0, QRect(10, 430, 100, 50), false, 640, 480, whole},
        {"one short of the edges", true, 0, QRect(539, 429, 100, 50), false, 640, 480, QRect(539, 429, 100, 50)},
        {"empty", true, 0, QRect(10, 20, 0, 0), false, 640, 480, whole},
        {"none", true, 0, QRect(), false, 640, 480, whole},
        {"negative", true, 0, QRect(-5, 20, 100, 50), false, 640, 480, whole},
        {"still: scaled to the still size", true, 0, QRect(10, 20, 100, 50), true, 1280, 960,
         QRect(20, 40, 200, 100)},
        {"still without a selection", true, 0, QRect(), true, 1280, 960, QRect(0, 0, 1280, 960)},
        {"no frame", true, 0, QRect(), false, 0, 480, QRect()},
        // The selection (20, 40)-(220, 140) in still pixels against a default region.
        {"still: the part of the selection in the region", true, 0, QRect(10, 20, 100, 50), true, 1280, 960,
         QRect(100, 100, 120, 40), centre},
        {"still, RGB48: the same", true, 2, QRect(10, 20, 100, 50), true, 1280, 960, QRect(100, 100, 120, 40),
         centre},
        {"still: a selection inside the region stays", true, 0, QRect(60, 60, 50, 50), true, 1280, 960,
         QRect(120, 120, 100, 100), centre},
        {"still: a selection missing the region gives the region", true, 0, QRect(400, 300, 100, 50), true, 1280,
         960, centre, centre},
        {"still without a selection: the region", true, 0, QRect(), true, 1280, 960, centre, centre},
        {"still not asked to cut: the region", false, 0, QRect(10, 20, 100, 50), true, 1280, 960, centre, centre},
        {"still: the region clamped to the frame", true, 0, QRect(), true, 1280, 960, QRect(1200, 900, 80, 60),
         QRect(1200, 900, 200, 200)},
        {"still: a region beyond the frame is ignored", true, 0, QRect(), true, 1280, 960, QRect(0, 0, 1280, 960),
         QRect(1300, 0, 100, 100)},
        {"RAW still: no region", true, 1, QRect(), true, 1280, 960, QRect(0, 0, 1280, 960), centre},
        {"live frame: no region", true, 0, QRect(), false, 640, 480, whole, centre},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The live size is fixed at 640 x 480, so the 1280 x 960 stills scale a selection by 2 on
        // both axes.
        EXPECT_EQ(CaptureCutRect(row.cut, row.format, row.selection, 640, 480, row.still, row.frameWidth,
                                 row.frameHeight, row.region),
                  row.expected);
    }
}

TEST(CaptureRulesTest, TheGrabBufferHasRowsOfTheHeightForAQuarterTurnedStill)
{
    EXPECT_EQ(CaptureBufferBytes(641, 480, 24, false), std::size_t(1924 * 480)); // 641 x 3 padded to 1924
    // 641 x 6 = 3846 bytes, padded to the next multiple of four.
    EXPECT_EQ(CaptureBufferBytes(641, 480, 48, false), std::size_t(3848 * 480));
    // 480 x 3 = 1440 needs no padding, and there are 641 such rows. Sizing by the unturned layout
    // would give 1924 x 480 = 923520 bytes, 480 more than this one.
    EXPECT_EQ(CaptureBufferBytes(641, 480, 24, true), std::size_t(1440 * 641));  // rows of the height
    EXPECT_EQ(CaptureBufferBytes(0, 480, 24, false), 0u);
}

// A negative value n gives 1 / 2^-n, so -3 is 1/8 second; zero and above give 2^n / 1. The
// fraction stays exact in integers.
TEST(CaptureRulesTest, DirectShowExposuresArePowersOfTwoSeconds)
{
    struct Row
    {
        int value;
        std::int32_t numerator, denominator;
    };
    const Row rows[] = {{-3, 1, 8}, {0, 1, 1}, {2, 4, 1}, {-13, 1, 8192}};
    for (const Row& row : rows) {
        // Neither start value is a valid result, so an output left unwritten shows.
        std::int32_t n = -1, d = -1;
        DirectShowExposure(row.value, n, d);
        EXPECT_EQ(n, row.numerator) << row.value;
        EXPECT_EQ(d, row.denominator) << row.value;
    }
}

TEST(CaptureRulesTest, TextsAreCutAtACharacterBoundaryAndAlwaysEndInANul)
{
    char field[8];
    // Filling the field first makes a missing NUL visible, since zeroed memory would hide it.
    std::memset(field, 'x', sizeof field);
    CopyMetadataText(field, sizeof field, "abc");
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(field[7], '\0');

    CopyMetadataText(field, sizeof field, "abcdefghij");
    // Eight bytes hold seven of text and the NUL.
    EXPECT_STREQ(field, "abcdefg");

    // "abcdef" then "é" (2 bytes) would leave half of it before the NUL: the whole
    // character goes.
    CopyMetadataText(field, sizeof field, "abcdef\xC3\xA9");
    EXPECT_STREQ(field, "abcdef");
    // A three-byte character crossing the end.
    CopyMetadataText(field, sizeof field, "abcde\xE2\x82\xAC");
    // Five bytes and three make eight, one too many, so the three go together; keeping two would
    // leave invalid UTF-8.
    EXPECT_STREQ(field, "abcde");
    // One that just fits stays.
    CopyMetadataText(field, sizeof field, "abcde\xC3\xA9");
    // Five and two make seven, which leaves exactly the byte for the NUL.
    EXPECT_STREQ(field, "abcde\xC3\xA9");

    // A null text empties the field instead of leaving the previous text in it.
    CopyMetadataText(field, sizeof field, nullptr);
    EXPECT_STREQ(field, "");
}

TEST(CaptureRulesTest, TheFrameInformationCountsOnlyWhereItsFlagIsSet)
{
    VelcorFrameInfo info{};
    info.sequence = 17;
    // Needs more than 32 bits, so a narrowed copy would come back as 2.
    info.timestamp = 0x1'0000'0002ull;
    info.exposureUs = 25000;
    info.gain = 0x12345;
    // The fields are filled but flags is still 0, so the values do not count. A null pointer is
    // read like a frame without flags.
    EXPECT_FALSE(ReadFrameInfo(&info).hasTime);
    EXPECT_FALSE(ReadFrameInfo(nullptr).hasExposure);

    info.flags = VELCOR_FRAMEINFO_TIME | VELCOR_FRAMEINFO_EXPOSURE | VELCOR_FRAMEINFO_GAIN;
    const FrameInfoValues all = ReadFrameInfo(&info);
    EXPECT_TRUE(all.hasTime);
    EXPECT_EQ(all.sequence, 17u);
    EXPECT_EQ(all.timestamp, 0x1'0000'0002ull);
    EXPECT_EQ(all.exposureUs, 25000u);
    EXPECT_EQ(all.gain, 0x2345); // the low 16 bits

    // The time and exposure values remain in the struct; clearing their flags is enough to hide
    // them.
    info.flags = VELCOR_FRAMEINFO_GAIN;
    const FrameInfoValues gainOnly = ReadFrameInfo(&info);
    EXPECT_FALSE(gainOnly.hasTime);
    EXPECT_FALSE(gainOnly.hasExposure);
    EXPECT_TRUE(gainOnly.hasGain);
}

TEST(CaptureRulesTest, AStillScalesTheResolutionByItsWidthOverTheVideoWidth)
{
    // Video 1296 wide at ratio 1:1, still 2592: twice the pixels per unit.
    EXPECT_DOUBLE_EQ(StillResolution(100.0, 2592, 1296, 1, 1), 200.0);
    // Without a video width there is nothing to divide by, and the resolution comes back
    // unchanged. A resolution of 0 stays 0 rather than gaining a value from the scale.
    EXPECT_DOUBLE_EQ(StillResolution(100.0, 2592, 0, 1, 1), 100.0);
    EXPECT_DOUBLE_EQ(StillResolution(0.0, 2592, 1296, 1, 1), 0.0);
}

} // namespace

// States 1 and 2 swap for either source. State 3 goes back to 1 for a video file but to 0
// otherwise, and 0 stays 0, so freezing does not start a stopped source.
TEST(CaptureRulesTest, FreezeTogglesRunningAndPausedAndRestartsOnlyAVideoFileAtItsEnd)
{
    struct Case
    {
        int state;
        bool videoFile;
        int next;
    } const cases[] = {
        {1, false, 2}, {2, false, 1}, {3, false, 0}, {0, false, 0},
        {1, true, 2},  {2, true, 1},  {3, true, 1},  {0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextFreezeState(c.state, c.videoFile), c.next) << c.state << " file " << c.videoFile;
}

// Playback enables freezing even without a preview. Otherwise a preview is needed, and an
// astronomy window needs a recording as well.
TEST(CaptureRulesTest, AstronomyLiveWindowsFreezeOnlyWhileRecording)
{
    struct Case
    {
        bool playback, astronomy, previewing, recording, enabled;
    } const cases[] = {
        {false, false, true, false, true},  {false, false, false, false, false},
        {false, true, true, false, false},  {false, true, true, true, true},
        {true, true, true, false, true},    {true, false, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreezeEnabled(c.playback, c.astronomy, c.previewing, c.recording), c.enabled)
            << c.playback << c.astronomy << c.previewing << c.recording;
}

// The product has to be formed without overflow: INT64_MAX x 100 does not fit in 64 bits, yet 100
// percent must return the duration itself. A double would not do either, since it cannot hold
// INT64_MAX exactly.
TEST(CaptureRulesTest, SeekTimesAreExactBeyondThirtyTwoBits)
{
    // 600 seconds of ten million units each. At 36 percent the result is 2,160,000,000, just above
    // the signed 32-bit limit of 2,147,483,647.
    const std::int64_t tenMinutes = 6'000'000'000; // 100 ns units
    struct Case
    {
        std::int64_t duration;
        int percent;
        // Halves go up: 199 x 50 / 100 = 99.5 becomes 100, where plain integer division would give
        // 99.
        std::int64_t time;
    } const cases[] = {
        {tenMinutes, 0, 0},
        {tenMinutes, 10, 600'000'000},
        {tenMinutes, 36, 2'160'000'000}, // past 3.5 minutes: beyond a 32-bit value
        {tenMinutes, 100, tenMinutes},
        {199, 50, 100},                  // rounded to nearest
        {INT64_MAX, 100, INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeekTime(c.duration, c.percent), c.time) << c.duration << " at " << c.percent;
}
